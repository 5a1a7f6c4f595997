// The properties panel's dock: the fields in a grid (check box, spin box or line edit by type),
// a remove button per property, a row that adds one and the message line. An edit is handed on
// when Return is pressed or the field is left; a check box at once.
#include "platform/qt/propertiespanel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSizePolicy>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/qt/qtplatformimpl.h"
#include "platform/qt/testhooks.h"

namespace {

// A spin box that keeps what the user typed last: text it cannot take is handed on as typed, so
// the program says why it refuses it (the box itself would quietly go back to its value).
template <typename Box>
class TypedSpinBox : public Box {
 public:
  explicit TypedSpinBox(QWidget* parent) : Box(parent) {
    this->setLocale(QLocale::c());
    this->setKeyboardTracking(false);
    this->setFocusPolicy(Qt::StrongFocus);  // no wheel steps while the panel scrolls past
    QObject::connect(this->lineEdit(), &QLineEdit::textEdited, this,
                     [this](const QString& text) { typed_ = text; });
  }

  // The text an edit hands on, once per edit.
  std::string EditedText() {
    QString text = this->cleanText();
    int at = 0;
    if (!typed_.isNull() && this->validate(typed_, at) != QValidator::Acceptable) text = typed_;
    typed_ = QString();
    return text.toStdString();
  }

 private:
  QString typed_;
};

// A float in its shortest exact form and read back whatever the user's locale: '.' decimals.
class FloatSpinBox : public TypedSpinBox<QDoubleSpinBox> {
 public:
  explicit FloatSpinBox(QWidget* parent) : TypedSpinBox(parent) {
    // Enough places that rounding to them keeps every float the box is given.
    setDecimals(60);
    const double largest = std::numeric_limits<float>::max();
    setRange(-largest, largest);
  }

  QString textFromValue(double value) const override {
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, static_cast<float>(value));
    return QString::fromLatin1(text, static_cast<int>(result.ptr - text));
  }

  double valueFromText(const QString& text) const override {
    double value = 0;
    const std::string latin = text.trimmed().toStdString();
    std::from_chars(latin.data(), latin.data() + latin.size(), value);
    return value;
  }

  QValidator::State validate(QString& input, int&) const override {
    static const QRegularExpression kPartial("^[-+]?[0-9]*\\.?[0-9]*([eE][-+]?[0-9]*)?$");
    const std::string latin = input.trimmed().toStdString();
    double value = 0;
    auto [end, code] = std::from_chars(latin.data(), latin.data() + latin.size(), value);
    if (!latin.empty() && code == std::errc() && end == latin.data() + latin.size() &&
        std::fabs(value) <= maximum())
      return QValidator::Acceptable;
    return kPartial.match(input.trimmed()).hasMatch() ? QValidator::Intermediate
                                                      : QValidator::Invalid;
  }
};

class IntSpinBox : public TypedSpinBox<QSpinBox> {
 public:
  explicit IntSpinBox(QWidget* parent) : TypedSpinBox(parent) {
    setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  }
};

// The dock's width when it shows.
constexpr int kDockWidth = 320;

}  // namespace

// The dock's widgets; rebuilt when the fields change, else their values set in place.
class PropertiesDock : public QDockWidget {
 public:
  PropertiesDock(QtPropertiesView& view, QWidget* parent);
  void Show(const PropertiesContent& content);
  void ShowMessage(const std::string& text);

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Escape leaves the panel for the 3-D view; the other keys no field takes go on to the main
  // window, whose shortcuts then work from the panel too.
  void keyPressEvent(QKeyEvent* event) override;
  // The editors' screen points change with the dock's place.
  void resizeEvent(QResizeEvent* event) override {
    QDockWidget::resizeEvent(event);
    mirror_.start();
  }

 private:
  class Row {
   public:
    PropertyField field;
    QWidget* editor = nullptr;
    std::vector<QWidget*> widgets;  // the row's label, editor and remove button
  };

  void Rebuild(const PropertiesContent& content);
  QWidget* Editor(const PropertyField& field);
  static void SetValue(const Row& row);
  void Edited(const PropertyField& field, const std::string& value);
  void Post(PropertyRequest request);
  void Add();
  // The test hook's text: each field with the screen point of its editor.
  void Mirror();

  QtPropertiesView& view_;
  int objectId_ = 0;
  QLabel* title_ = nullptr;
  QGridLayout* grid_ = nullptr;
  std::vector<Row> rows_;
  QWidget* addRow_ = nullptr;
  QLineEdit* addName_ = nullptr;
  QComboBox* addType_ = nullptr;
  QLineEdit* addValue_ = nullptr;
  QLabel* message_ = nullptr;
  QTimer mirror_;
};

PropertiesDock::PropertiesDock(QtPropertiesView& view, QWidget* parent)
    : QDockWidget("Properties", parent), view_(view) {
  setObjectName("PropertiesPanel");
  setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  auto* body = new QWidget(scroll);
  auto* layout = new QVBoxLayout(body);
  title_ = new QLabel(body);
  title_->setWordWrap(true);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  layout->addWidget(title_);
  grid_ = new QGridLayout();
  grid_->setColumnStretch(1, 1);
  layout->addLayout(grid_);

  addRow_ = new QWidget(body);
  auto* add = new QHBoxLayout(addRow_);
  add->setContentsMargins(0, 6, 0, 0);
  addName_ = new QLineEdit(addRow_);
  addName_->setPlaceholderText("Name");
  addType_ = new QComboBox(addRow_);
  addType_->addItems({"bool", "int", "float", "string"});
  addValue_ = new QLineEdit(addRow_);
  addValue_->setPlaceholderText("Value");
  auto* addButton = new QPushButton("Add", addRow_);
  for (QWidget* widget : {static_cast<QWidget*>(addName_), static_cast<QWidget*>(addType_),
                          static_cast<QWidget*>(addValue_), static_cast<QWidget*>(addButton)})
    add->addWidget(widget);
  connect(addButton, &QPushButton::clicked, this, [this] { Add(); });
  connect(addValue_, &QLineEdit::returnPressed, this, [this] { Add(); });
  layout->addWidget(addRow_);

  message_ = new QLabel(body);
  message_->setWordWrap(true);
  message_->setStyleSheet("color: #b00000");
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(message_);
  layout->addStretch(1);
  scroll->setWidget(body);
  setWidget(scroll);

  mirror_.setSingleShot(true);
  mirror_.setInterval(100);
  connect(&mirror_, &QTimer::timeout, this, [this] { Mirror(); });
}

void PropertiesDock::Show(const PropertiesContent& content) {
  bool same = content.objectId == objectId_ && content.fields.size() == rows_.size();
  for (size_t i = 0; same && i < rows_.size(); ++i) {
    const PropertyField& now = content.fields[i];
    const PropertyField& was = rows_[i].field;
    same = now.name == was.name && now.kind == was.kind && now.removable == was.removable;
  }
  // A new object, or the property just added: the row to add one is empty again.
  bool added = false;
  for (const PropertyField& field : content.fields)
    added = added || (field.removable && field.name == addName_->text().toStdString());
  if (content.objectId != objectId_ || added) {
    addName_->clear();
    addValue_->clear();
  }
  objectId_ = content.objectId;
  title_->setText(QString::fromStdString(content.title));
  addRow_->setEnabled(content.canAdd);
  if (same) {
    for (size_t i = 0; i < rows_.size(); ++i) {
      rows_[i].field = content.fields[i];
      SetValue(rows_[i]);
    }
  } else {
    Rebuild(content);
  }
  mirror_.start();
}

void PropertiesDock::ShowMessage(const std::string& text) {
  message_->setText(QString::fromStdString(text));
  mirror_.start();
}

void PropertiesDock::closeEvent(QCloseEvent* event) {
  QDockWidget::closeEvent(event);
  if (!event->isAccepted()) return;
  PropertyRequest closed;
  closed.kind = PropertyRequest::kClosed;
  Post(closed);
}

void PropertiesDock::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape) {
    QDockWidget::keyPressEvent(event);
    return;
  }
  view_.ReturnFocus();
  event->accept();
}

void PropertiesDock::Rebuild(const PropertiesContent& content) {
  for (Row& row : rows_) {
    for (QWidget* widget : row.widgets) {
      // A focused editor leaving sends no edit of the fields it no longer shows.
      widget->blockSignals(true);
      widget->hide();
      widget->deleteLater();
    }
  }
  rows_.clear();
  QWidget* body = title_->parentWidget();
  for (const PropertyField& field : content.fields) {
    Row row;
    row.field = field;
    const int line = static_cast<int>(rows_.size());
    auto* label = new QLabel(QString::fromStdString(field.name), body);
    row.editor = Editor(field);
    grid_->addWidget(label, line, 0);
    grid_->addWidget(row.editor, line, 1);
    row.widgets = {label, row.editor};
    if (field.removable) {
      auto* remove = new QPushButton("Remove", body);
      remove->setToolTip(QString::fromStdString("Remove " + field.name));
      const std::string name = field.name;
      connect(remove, &QPushButton::clicked, this, [this, name] {
        PropertyRequest request;
        request.kind = PropertyRequest::kRemove;
        request.name = name;
        Post(request);
      });
      grid_->addWidget(remove, line, 2);
      row.widgets.push_back(remove);
    }
    rows_.push_back(row);
    SetValue(rows_.back());
  }
}

QWidget* PropertiesDock::Editor(const PropertyField& field) {
  QWidget* body = title_->parentWidget();
  const std::string name = field.name;
  switch (field.kind) {
    case PropertyField::kBool: {
      auto* box = new QCheckBox(body);
      box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);  // a click on it is on its box
      connect(box, &QCheckBox::clicked, this,
              [this, field](bool checked) { Edited(field, checked ? "true" : "false"); });
      return box;
    }
    case PropertyField::kInt: {
      auto* box = new IntSpinBox(body);
      connect(box, &QSpinBox::editingFinished, this,
              [this, field, box] { Edited(field, box->EditedText()); });
      return box;
    }
    case PropertyField::kFloat: {
      auto* box = new FloatSpinBox(body);
      if (!field.removable && name == "Scale") box->setSingleStep(0.1);
      connect(box, &QDoubleSpinBox::editingFinished, this,
              [this, field, box] { Edited(field, box->EditedText()); });
      return box;
    }
    case PropertyField::kText: {
      auto* edit = new QLineEdit(body);
      connect(edit, &QLineEdit::editingFinished, this,
              [this, field, edit] { Edited(field, edit->text().toStdString()); });
      return edit;
    }
    default: {
      auto* label = new QLabel(body);
      label->setTextInteractionFlags(Qt::TextSelectableByMouse);
      return label;
    }
  }
}

void PropertiesDock::SetValue(const Row& row) {
  const QString value = QString::fromStdString(row.field.value);
  QSignalBlocker blocker(row.editor);
  if (auto* box = dynamic_cast<QCheckBox*>(row.editor)) {
    box->setChecked(row.field.value == "true");
  } else if (auto* floatBox = dynamic_cast<FloatSpinBox*>(row.editor)) {
    floatBox->setValue(floatBox->valueFromText(value));
  } else if (auto* intBox = dynamic_cast<QSpinBox*>(row.editor)) {
    intBox->setValue(value.toInt());
  } else if (auto* edit = dynamic_cast<QLineEdit*>(row.editor)) {
    edit->setText(value);
  } else if (auto* label = dynamic_cast<QLabel*>(row.editor)) {
    label->setText(value);
  }
}

void PropertiesDock::Edited(const PropertyField& field, const std::string& value) {
  for (const Row& row : rows_) {
    const PropertyField& shown = row.field;
    if (shown.name == field.name && shown.removable == field.removable && shown.value == value)
      return;  // nothing changed
  }
  PropertyRequest request;
  request.kind = PropertyRequest::kSet;
  request.name = field.name;
  request.placement = !field.removable;
  request.value = value;
  Post(request);
}

void PropertiesDock::Add() {
  PropertyRequest request;
  request.kind = PropertyRequest::kAdd;
  request.name = addName_->text().toStdString();
  request.type = addType_->currentText().toStdString();
  request.value = addValue_->text().toStdString();
  Post(request);
}

void PropertiesDock::Post(PropertyRequest request) {
  request.objectId = objectId_;
  view_.Request(request);
}

void PropertiesDock::Mirror() {
  QString text = "title " + title_->text() + "\n";
  for (const Row& row : rows_) {
    const QPoint centre = row.editor->mapToGlobal(row.editor->rect().center());
    text += QString::fromStdString(row.field.name + "\t" + row.field.value) +
            QString("\t%1 %2\n").arg(centre.x()).arg(centre.y());
  }
  text += "message " + message_->text() + "\n";
  MirrorPropertiesText(text);
}

void QtPropertiesView::SetVisible(bool visible) {
  visible_ = visible;
  QMainWindow* main = window_.mainWindow;
  if (!main) return;
  if (!dock_ && visible) {
    dock_ = new PropertiesDock(*this, main);
    window_.docks.Add(main, dock_, Qt::RightDockWidgetArea, kDockWidth);
    dock_->Show(content_);
    dock_->ShowMessage(message_);
  }
  if (dock_) dock_->setVisible(visible);
}

void QtPropertiesView::SetContent(const PropertiesContent& content) {
  content_ = content;
  if (dock_) dock_->Show(content);
}

void QtPropertiesView::SetMessage(const std::string& text) {
  message_ = text;
  if (dock_) dock_->ShowMessage(text);
}

void QtPropertiesView::ReturnFocus() {
  // The view's container takes the widget focus from the field, then its window the keys.
  if (window_.mainWindow && window_.mainWindow->centralWidget())
    window_.mainWindow->centralWidget()->setFocus(Qt::OtherFocusReason);
  window_.FocusSurface();
}

bool QtPropertiesView::TakeRequest(PropertyRequest& request) {
  if (requests_.empty()) return false;
  request = requests_.front();
  requests_.pop_front();
  return true;
}

void QtPropertiesView::Request(const PropertyRequest& request) {
  if (request.kind == PropertyRequest::kClosed) visible_ = false;
  requests_.push_back(request);
  window_.Post(kWmPropertiesEdit, 0, 0);
}

PropertiesView& QtPlatform::Properties() {
  return impl_->properties;
}
