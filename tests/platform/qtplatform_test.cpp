/*
 * Opens a message box whose text holds markup, while a repeating timer looks for the visible box,
 * reads its label and presses OK so that the call can return.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include "platform/qt/qtplatform.h"

namespace {

QMessageBox* OpenMessageBox() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box && box->isVisible()) return box;
  }
  return nullptr;
}

// Markup in a path or a settings value is shown as it is written, not rendered.
TEST(QtPlatformTest, MessageBoxesShowTheirTextAsPlainText) {
  // Qt reads this when the application object is constructed, so it has to be set before.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "platform_qt_test";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  QtPlatform platform;
  const QString text =
      "Could not load GRF file\n'/tmp/<b>x</b>&amp;<img src=y>.grf': is a directory";
  QString labelText;
  // Differs from the expected format, so a label that is never found fails the test.
  Qt::TextFormat labelFormat = Qt::AutoText;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QMessageBox* box = OpenMessageBox();
    if (!box) return;
    for (QLabel* label : box->findChildren<QLabel*>()) {
      // A label returns its text as it was set, tags included, so only the format tells whether
      // markup would be rendered.
      if (label->text() == text) {
        labelText = label->text();
        labelFormat = label->textFormat();
      }
    }
    box->button(QMessageBox::Ok)->click();
  });
  poll.start(10);
  EXPECT_EQ(platform.MessageBox(text.toStdString(), "ERROR", kBoxOk), kIdOk);
  EXPECT_EQ(labelText, text);
  EXPECT_EQ(labelFormat, Qt::PlainText);
}

}  // namespace
