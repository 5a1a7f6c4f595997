// The texture browser: every record of the texture directory as a thumbnail with its facts; a
// double click shows one at full size with zoom; "Save as PNG…" writes the decoded texture.
#include <QAbstractListModel>
#include <QCache>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/formats.h"
#include "image/image.h"
#include "platform/qt/qtinternal.h"
#include "platform/qt/testhooks.h"
#include "views/textures.h"

namespace {

constexpr int kThumbnailSide = 96;
constexpr int kRecordsPerBatch = 32;  // decoded between two turns of the event loop

// The QImage constructor only wraps the caller's bytes, in rows of width * 4 without padding. The
// deep copy is needed because Displayed passes a temporary picture that is gone once the call
// ends. A picture without area gives a null image.
QImage ImageOf(const RgbaImage& picture) {
  if (picture.width <= 0 || picture.height <= 0) return QImage();
  QImage image(picture.rgba.data(), picture.width, picture.height, picture.width * 4,
               QImage::Format_RGBA8888);
  return image.copy();  // owns its texels
}

// The picture over a checkerboard, so see-through texels show as such.
QImage Displayed(const RgbaImage& picture) {
  // A sixteenth of the longer side, but at least 2: 256 x 128 gives 16, while 16 x 16 would give 1
  // and is raised to 2.
  const int cell = std::max(2, std::max(picture.width, picture.height) / 16);
  return ImageOf(OnCheckerboard(picture, cell));
}

QString CaptionOf(const TextureFacts& facts) {
  return QString::fromStdString(TextureCaption(facts));
}

QString ToolTipOf(const TextureFacts& facts) {
  // The key is padded to eight hexadecimal digits, so 0x1a2b reads 0x00001a2b.
  QString tip = QString("Record %1\nKey 0x%2\nPalette %3\nLevel %4")
                    .arg(facts.record)
                    .arg(facts.key, 8, 16, QChar('0'))
                    .arg(facts.palette)
                    .arg(facts.level);
  if (facts.decoded && facts.transparent)
    tip += QString("\n%1 see-through texels").arg(facts.transparentTexels);
  return tip;
}

// Asks for a file name and writes the record's decoded texture there.
void SaveAsPng(QWidget* parent, int record) {
  // The record is decoded afresh, so the file gets the texels with their own alpha rather than the
  // checkerboarded or scaled picture on screen.
  TextureFacts facts;
  RgbaImage picture;
  if (!DescribeTextureRecord(record, facts, picture)) {
    QMessageBox::warning(parent, "Save as PNG",
                         QString("Texture record %1 cannot be decoded: %2")
                             .arg(record)
                             .arg(QString::fromStdString(facts.refusal)));
    return;
  }
  // Record 7 suggests texture-0007.png; numbers above four digits keep all their digits.
  const QString suggested = QString("texture-%1.png").arg(record, 4, 10, QChar('0'));
  const QString path =
      QFileDialog::getSaveFileName(parent, "Save as PNG", suggested, "PNG images (*.png)");
  // An empty path means the file dialog was cancelled.
  if (path.isEmpty()) return;
  std::string error;
  // In the message both markers are filled by one arg call, so a "%2" inside the path is not taken
  // for the place of the error text.
  if (!WritePngFile(QFile::encodeName(path).toStdString(), picture, error))
    QMessageBox::warning(
        parent, "Save as PNG",
        QString("Could not write '%1': %2.").arg(path, QString::fromLocal8Bit(error.c_str())));
}

// One texture at full size; Ctrl + wheel or the buttons zoom by powers of two.
class TextureViewer : public QDialog {
 public:
  // The viewer keeps its own decoded picture and deletes itself on closing, so several can be open
  // at once, independent of the thumbnail cache. The label, scroll area and info line must exist
  // before the first Zoom, which writes to them.
  TextureViewer(QWidget* owner, int record) : QDialog(owner), record_(record) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    DescribeTextureRecord(record, facts_, picture_);
    setWindowTitle(QString("Texture %1").arg(record));

    auto* layout = new QVBoxLayout(this);
    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    // Created without a parent because setWidget hands it to the scroll area.
    label_ = new QLabel;
    scroll_->setWidget(label_);
    layout->addWidget(scroll_, 1);

    auto* row = new QHBoxLayout;
    info_ = new QLabel(this);
    row->addWidget(info_, 1);
    // The action is copied into both the button's connection and the shortcut, so the two do the
    // same. The lambda captures by reference and may only be used within this constructor.
    auto addButton = [&](const char* text, QKeySequence keys, auto action) {
      auto* button = new QPushButton(text, this);
      QObject::connect(button, &QPushButton::clicked, this, action);
      if (!keys.isEmpty()) new QShortcut(keys, this, action);
      row->addWidget(button);
      return button;
    };
    addButton("Zoom &Out", QKeySequence::ZoomOut, [this] { Zoom(zoom_ / 2); });
    addButton("&Actual Size", QKeySequence(Qt::CTRL | Qt::Key_0), [this] { Zoom(1); });
    addButton("Zoom &In", QKeySequence::ZoomIn, [this] { Zoom(zoom_ * 2); });
    addButton("&Save as PNG\u2026", QKeySequence::Save, [this] { SaveAsPng(this, record_); });
    // Rejecting hides the window, which then deletes itself; so do Escape and the close box.
    QPushButton* close = addButton("Close", QKeySequence(), [this] { reject(); });
    // The picture is only looked at: Return and Space go to "Close".
    close->setDefault(true);
    close->setFocus();
    layout->addLayout(row);

    image_ = Displayed(picture_);
    // Pictures of up to 64 texels a side open at four times their size, so 64 x 32 shows as 256 x
    // 128; larger ones open at 1.
    Zoom(picture_.width > 0 && std::max(picture_.width, picture_.height) <= 64 ? 4 : 1);
    // A 64-texel square at zoom 4 asks for 316 x 356 and gets 420 x 356; a width of 1024 at zoom 1
    // asks for 1084, gets 1000 and scrolls.
    resize(std::clamp(static_cast<int>(image_.width() * zoom_) + 60, 420, 1000),
           std::clamp(static_cast<int>(image_.height() * zoom_) + 100, 300, 800));
  }

 protected:
  void done(int result) override {
    // The base call hides the window and only schedules its deletion, so the object can still be
    // used on the next line.
    QDialog::done(result);
    ReturnFocusToOwner(this);
  }
  void wheelEvent(QWheelEvent* event) override {
    if (!(event->modifiers() & Qt::ControlModifier)) return QDialog::wheelEvent(event);
    Zoom(event->angleDelta().y() > 0 ? zoom_ * 2 : zoom_ / 2);
    event->accept();
  }

 private:
  // Buttons, shortcuts and the wheel all end here. The limits are themselves powers of two, so
  // stopping at 0.125 or 32 leaves later halving and doubling on exact steps.
  void Zoom(double zoom) {
    zoom_ = std::clamp(zoom, 0.125, 32.0);
    if (image_.isNull()) return;
    // A picture 4 texels high at zoom 0.125 would come to 0 pixels; a side is kept at 1 or more
    // because an empty size gives no pixmap.
    const QSize size(std::max(1, static_cast<int>(image_.width() * zoom_)),
                     std::max(1, static_cast<int>(image_.height() * zoom_)));
    // Texels stay sharp squares when enlarged.
    const Qt::TransformationMode mode =
        zoom_ >= 1 ? Qt::FastTransformation : Qt::SmoothTransformation;
    // Scaling starts from image_ each time, not from the last pixmap, so zooming out and in again
    // loses no detail. The scroll area does not resize its widget, hence the explicit resize.
    label_->setPixmap(QPixmap::fromImage(image_.scaled(size, Qt::IgnoreAspectRatio, mode)));
    label_->resize(size);
    // The caption's line breaks suit the list's grid; here they become spaces to keep the info on
    // one line.
    info_->setText(CaptionOf(facts_).replace('\n', "   ") + QString("   %1%").arg(zoom_ * 100));
  }

  int record_;
  TextureFacts facts_;
  RgbaImage picture_;
  // The checkerboarded picture at its original size, from which each zoom is scaled.
  QImage image_;
  double zoom_ = 1;
  QScrollArea* scroll_ = nullptr;
  QLabel* label_ = nullptr;
  QLabel* info_ = nullptr;
};

// The records' facts, decoded a batch at a time; thumbnails are decoded again when a view asks
// for one that is not among the recently shown, so a directory of thousands of textures holds
// only a screenful of pictures.
class TextureListModel : public QAbstractListModel {
 public:
  explicit TextureListModel(QObject* parent) : QAbstractListModel(parent) {
    // Entries are inserted at the default cost of 1, so the limit is a number of pixmaps.
    thumbnails_.setMaxCost(kThumbnailsKept);
  }

  int rowCount(const QModelIndex& parent) const override {
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(facts_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount(QModelIndex())) return QVariant();
    const TextureFacts& facts = facts_[static_cast<size_t>(index.row())];
    switch (role) {
      case Qt::DisplayRole:
        return CaptionOf(facts);
      case Qt::ToolTipRole:
        return ToolTipOf(facts);
      case Qt::DecorationRole:
        // Asking for an icon may decode the texture on the spot. Records that could not be decoded
        // get no icon but keep their caption and tool tip.
        return facts.decoded ? QVariant(ThumbnailOf(facts.record)) : QVariant();
      case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignHCenter | Qt::AlignTop);
      case Qt::UserRole:
        // The way from a row to its record number for the browser's RecordOf.
        return facts.record;
      default:
        return QVariant();
    }
  }

  // Adds the facts of the next records; false once every record is in.
  bool AddBatch(int count) {
    // Records are appended in directory order, so the number of rows is also the next record to
    // read.
    const int first = rowCount(QModelIndex());
    // Inclusive, as beginInsertRows expects. With 70 records and batches of 32 the calls add 0 to
    // 31, 32 to 63 and 64 to 69, and the third returns false. An empty directory gives last = -1
    // and leaves before any row is announced.
    const int last = std::min(static_cast<int>(pid.records.size()), first + count) - 1;
    if (last < first) return false;
    beginInsertRows(QModelIndex(), first, last);
    for (int record = first; record <= last; ++record) {
      TextureFacts facts;
      // Decoded only to learn the facts, then dropped; ThumbnailOf decodes again when an icon is
      // wanted.
      RgbaImage picture;
      DescribeTextureRecord(record, facts, picture);
      facts_.push_back(facts);
    }
    endInsertRows();
    return last + 1 < static_cast<int>(pid.records.size());
  }

 private:
  static constexpr int kThumbnailsKept = 600;

  QPixmap ThumbnailOf(int record) const {
    // The cache owns the pixmap, so the caller gets a copy; a hit also marks the entry as recently
    // used.
    if (const QPixmap* kept = thumbnails_.object(record)) return *kept;
    TextureFacts facts;
    RgbaImage picture;
    DescribeTextureRecord(record, facts, picture);
    QImage image = Displayed(picture);
    // Pictures are fitted into the square in both directions: 256 x 128 shrinks smoothly to 96 x
    // 48, and 32 x 16 grows to 96 x 48 with sharp texels.
    const bool larger = image.width() > kThumbnailSide || image.height() > kThumbnailSide;
    auto* thumbnail = new QPixmap(QPixmap::fromImage(
        image.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio,
                     larger ? Qt::SmoothTransformation : Qt::FastTransformation)));
    // Copied before insert, which takes ownership and may delete the pixmap. QPixmap shares its
    // data, so the copy is cheap.
    const QPixmap result = *thumbnail;
    thumbnails_.insert(record, thumbnail);
    return result;
  }

  std::vector<TextureFacts> facts_;
  // Mutable because data() is const yet fills the cache.
  mutable QCache<int, QPixmap> thumbnails_;
};

class TextureBrowser : public QDialog {
 public:
  explicit TextureBrowser(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Textures");
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    model_ = new TextureListModel(this);
    list_ = new QListView(this);
    list_->setModel(model_);
    list_->setViewMode(QListView::IconMode);
    list_->setIconSize(QSize(kThumbnailSide, kThumbnailSide));
    // Cells of 176 x 156 leave room for the caption under a 96-pixel icon.
    list_->setGridSize(QSize(kThumbnailSide + 80, kThumbnailSide + 60));
    list_->setResizeMode(QListView::Adjust);
    list_->setMovement(QListView::Static);
    list_->setWordWrap(false);  // the captions break their own lines
    list_->setLayoutMode(QListView::Batched);
    layout->addWidget(list_, 1);
    QObject::connect(list_, &QListView::activated, this,
                     [this](const QModelIndex& index) { ShowFullSize(index); });
    list_->installEventFilter(this);

    auto* row = new QHBoxLayout;
    status_ = new QLabel(this);
    row->addWidget(status_, 1);
    save_ = new QPushButton("&Save as PNG\u2026", this);
    save_->setEnabled(false);
    QObject::connect(save_, &QPushButton::clicked, this, [this] {
      const QModelIndex index = list_->currentIndex();
      if (index.isValid()) SaveAsPng(this, RecordOf(index));
    });
    QObject::connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
                     [this](const QModelIndex& index) { save_->setEnabled(index.isValid()); });
    row->addWidget(save_);
    auto* close = new QPushButton("Close", this);
    QObject::connect(close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(close);
    layout->addLayout(row);
    resize(820, 600);
    PlaceBesideOwner(this, owner);

    // Queued so that the constructor returns and the window can be shown before decoding starts.
    // With this as context, a pending call is dropped when the dialog is destroyed.
    QTimer::singleShot(0, this, [this] { AddBatch(); });
  }

 protected:
  void done(int result) override {
    QDialog::done(result);
    ReturnFocusToOwner(this);
  }
  // The list passes on the Return that opened a texture, which would press a button too.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Handled here and withheld from the list, whose own activated signal would otherwise open a
      // second viewer.
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (list_->currentIndex().isValid()) ShowFullSize(list_->currentIndex());
        return true;
      }
    }
    return QDialog::eventFilter(watched, event);
  }

 private:
  static int RecordOf(const QModelIndex& index) { return index.data(Qt::UserRole).toInt(); }

  // Adds one batch per turn of the event loop and queues itself again while records remain, which
  // keeps the window responsive. MirrorTextureList runs once, after the last batch.
  void AddBatch() {
    const bool more = model_->AddBatch(kRecordsPerBatch);
    const int total = static_cast<int>(pid.records.size());
    const int listed = model_->rowCount(QModelIndex());
    status_->setText(more ? QString("Decoding %1 of %2 records\u2026").arg(listed).arg(total)
                          : QString("%1 texture records").arg(total));
    if (more) {
      QTimer::singleShot(0, this, [this] { AddBatch(); });
    } else {
      MirrorTextureList(*model_);
    }
  }

  void ShowFullSize(const QModelIndex& index) {
    // The browser is the viewer's parent, so closing the browser also destroys the viewers opened
    // from it.
    auto* viewer = new TextureViewer(this, RecordOf(index));
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
  }

  TextureListModel* model_ = nullptr;
  QListView* list_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* save_ = nullptr;
};

// Becomes null by itself when the dialog deletes itself on closing, so the next opening builds a
// new one.
QPointer<TextureBrowser> gTextureBrowser;

}  // namespace

void OpenTextureBrowserDialog(QWidget* owner) {
  if (!gTextureBrowser) {
    gTextureBrowser = new TextureBrowser(owner);
  }
  gTextureBrowser->show();
  gTextureBrowser->raise();
  gTextureBrowser->activateWindow();
}

// Without an open browser the pointer is null and the delete does nothing.
void CloseTextureBrowserDialog() {
  // Deleted now: its list must not read the next level's directory.
  delete gTextureBrowser.data();
}
