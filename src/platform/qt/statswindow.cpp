// The statistics window: the text of StatisticsText(), refreshed every second.
#include <QCloseEvent>
#include <QDialog>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "core/core.h"
#include "platform/qt/qtinternal.h"
#include "views/statistics.h"

namespace {

// Test hook: with VELDVIEW_STATS_TEXT naming a file, that file holds the text the statistics
// window shows.
void MirrorText(const QString& text) {
  const QString path = qEnvironmentVariable("VELDVIEW_STATS_TEXT");
  if (path.isEmpty()) return;
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly)) {
    file.write(text.toUtf8());
    file.commit();
  }
}

class StatisticsDialog : public QDialog {
 public:
  explicit StatisticsDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Statistics");
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(text_);
    auto* close = new QPushButton("Close", this);
    close->setDefault(true);
    QObject::connect(close, &QPushButton::clicked, this, &QDialog::close);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(360, 420);
    PlaceBesideOwner(this, owner);

    auto* timer = new QTimer(this);
    QObject::connect(timer, &QTimer::timeout, this, [this] { Refresh(); });
    timer->start(1000);
    Refresh();
  }
  ~StatisticsDialog() override { StatisticsClosed(); }

 protected:
  void reject() override { close(); }  // Escape closes, and so deletes, the window

 private:
  void Refresh() {
    const QString text = QString::fromStdString(StatisticsText(TimeNow()));
    text_->setPlainText(text);
    MirrorText(text);
  }

  QPlainTextEdit* text_ = nullptr;
};

QPointer<StatisticsDialog> gStatisticsDialog;

}  // namespace

void PlaceBesideOwner(QWidget* window, QWidget* owner) {
  if (!owner) return;
  const QRect frame = owner->frameGeometry();
  const QScreen* screen = owner->screen();
  const QRect room = screen ? screen->availableGeometry() : QRect();
  const int gap = 8;
  if (frame.right() + gap + window->width() <= room.right()) {
    window->move(frame.right() + gap, frame.top());
  } else {
    window->move(std::max(room.left(), frame.right() - window->width()), frame.top());
  }
}

void OpenStatisticsDialog(QWidget* owner) {
  if (!gStatisticsDialog) {
    gStatisticsDialog = new StatisticsDialog(owner);
  }
  gStatisticsDialog->show();
  gStatisticsDialog->raise();
  gStatisticsDialog->activateWindow();
}
