// The statistics window: the text of StatisticsText(), refreshed every second.
#include <QCloseEvent>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "core/core.h"
#include "platform/qt/qtinternal.h"
#include "platform/qt/testhooks.h"
#include "views/statistics.h"

namespace {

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
    // Rejecting hides the window, which then deletes itself; so do Escape and the close box.
    QObject::connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(close, 0, Qt::AlignRight);
    // The text is only read: Return and Space go to "Close".
    text_->setFocusPolicy(Qt::ClickFocus);
    close->setFocus();
    Refresh();
    resize(WidthForText(), 420);
    PlaceBesideOwner(this, owner);

    auto* timer = new QTimer(this);
    QObject::connect(timer, &QTimer::timeout, this, [this] { Refresh(); });
    timer->start(1000);
  }
  ~StatisticsDialog() override { StatisticsClosed(); }

 protected:
  void done(int result) override {
    QDialog::done(result);
    ReturnFocusToOwner(this);
  }

 private:
  // Wide enough for the longest line shown, and for the terrain's longest line with five-digit
  // counts (the frame's lines arrive after the window opens), without a horizontal scroll bar.
  int WidthForText() const {
    const QFontMetrics metrics(text_->font());
    int widest = metrics.horizontalAdvance(
        "Texture Quads - TotalLeaves: 00000, Drawn: 00000, Textured: 00000");
    for (const QString& line : text_->toPlainText().split('\n'))
      widest = std::max(widest, metrics.horizontalAdvance(line));
    const int frame =
        2 * text_->frameWidth() + 2 * static_cast<int>(text_->document()->documentMargin());
    const QMargins margins = layout()->contentsMargins();
    return std::max(360, widest + frame + text_->verticalScrollBar()->sizeHint().width() +
                             margins.left() + margins.right() + 8);
  }

  void Refresh() {
    const QString text = QString::fromStdString(StatisticsText(TimeNow()));
    text_->setPlainText(text);
    MirrorStatisticsText(text);
    if (isVisible() && WidthForText() > width()) resize(WidthForText(), height());
  }

  QPlainTextEdit* text_ = nullptr;
};

QPointer<StatisticsDialog> gStatisticsDialog;

}  // namespace

void OpenStatisticsDialog(QWidget* owner) {
  if (!gStatisticsDialog) {
    gStatisticsDialog = new StatisticsDialog(owner);
  }
  gStatisticsDialog->show();
  gStatisticsDialog->raise();
  gStatisticsDialog->activateWindow();
}
