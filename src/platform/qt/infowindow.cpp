#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextBlock>

#include "platform/qt/qtinternal.h"
#include "platform/qt/testhooks.h"

namespace {

// The edit control shows line breaks; the text arrives with the carriage returns it expects.
QString WithoutCarriageReturns(const std::string& text) {
  QString converted = QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
  converted.remove(QChar('\r'));
  return converted;
}

// Caption "Dialog", 380 x 238 dialog units, an editable text (control 1003) and "Close" (1).
// Only "Close" closes it; Escape and the close box of the caption do nothing.
class InfoDialog : public QDialog, public TextWindow {
 public:
  explicit InfoDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Dialog");
    setModal(false);
    setSizeGripEnabled(true);
    // Dialog units: a quarter of the average character width, an eighth of the line height.
    QFontMetrics metrics(font());
    auto x = [&](int units) { return units * metrics.averageCharWidth() / 4; };
    auto y = [&](int units) { return units * metrics.height() / 8; };
    resize(x(380), y(238));
    if (owner) move(owner->geometry().topLeft());

    edit_ = new QPlainTextEdit(this);
    edit_->setObjectName("1003");
    edit_->setGeometry(x(7), y(7), x(366), y(191));
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit_->setUndoRedoEnabled(false);
    MirrorInfoText(edit_);

    auto* close = new QPushButton("Close", this);
    close->setObjectName("1");
    close->setGeometry(x(323), y(217), x(50), y(14));
    close->setDefault(true);
    QObject::connect(close, &QPushButton::clicked, this, [this] {
      TextWindowClosed(this);
      hide();
      ReturnFocusToOwner(this);
      deleteLater();
    });
  }
  ~InfoDialog() override { TextWindowClosed(this); }

  void SetText(const std::string& text) override {
    edit_->setPlainText(WithoutCarriageReturns(text));
  }
  void ReplaceSelection(const std::string& text) override {
    QTextCursor cursor = edit_->textCursor();
    cursor.insertText(WithoutCarriageReturns(text));
    edit_->setTextCursor(cursor);
  }
  void ScrollToTop() override {
    QTextCursor cursor = edit_->textCursor();
    cursor.setPosition(std::min(1, edit_->document()->characterCount() - 1));
    edit_->setTextCursor(cursor);
    edit_->ensureCursorVisible();
    edit_->horizontalScrollBar()->setValue(0);
  }

 protected:
  void reject() override {}
  void closeEvent(QCloseEvent* event) override { event->ignore(); }

 private:
  QPlainTextEdit* edit_ = nullptr;
};

}  // namespace

TextWindow* CreateInfoDialog(QWidget* parent) {
  auto* dialog = new InfoDialog(parent);
  // In front with the keyboard, as a new window is: its Escape stays in it.
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  return dialog;
}
