// The docks beside the view on Qt's offscreen platform: the window grows by a dock's width as it
// shows and gives it back as it closes or floats, so the central widget keeps its size; a
// maximised window stays as it is.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QStyle>

#include "platform/qt/docksizing.h"

namespace {

class DockSizingQtTest : public ::testing::Test {
 protected:
  static QApplication* application;
  DockSizing sizing;
  QMainWindow* window = nullptr;
  QWidget* view = nullptr;
  QDockWidget* left = nullptr;
  QDockWidget* right = nullptr;

  static void SetUpTestSuite() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "docksizing_qt_test";
    static char* argv[] = {name, nullptr};
    application = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete application;
    application = nullptr;
  }
  void SetUp() override {
    window = new QMainWindow();
    view = new QWidget(window);
    view->setMinimumSize(1, 1);
    window->setCentralWidget(view);
    left = Dock("Left", 300);
    right = Dock("Right", 320);
    sizing.Add(window, left, Qt::LeftDockWidgetArea, 300);
    sizing.Add(window, right, Qt::RightDockWidgetArea, 320);
    window->resize(800, 600);
    window->show();
    Settle();
  }
  void TearDown() override { delete window; }

  QDockWidget* Dock(const char* title, int width) {
    auto* dock = new QDockWidget(title, window);
    auto* content = new QLabel(title, dock);
    content->setMinimumWidth(width - 20);
    dock->setWidget(content);
    return dock;
  }
  static void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
};

QApplication* DockSizingQtTest::application = nullptr;

TEST_F(DockSizingQtTest, TheViewKeepsItsSizeAsTheDocksShowCloseAndFloat) {
  ASSERT_EQ(view->size(), QSize(800, 600));
  const int separator = window->style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent);
  enum Step { kShowLeft, kShowRight, kCloseRight, kFloatLeft, kDockLeft, kHideLeft };
  const struct {
    Step step;
    const char* what;
    bool leftBeside, rightBeside;  // docked and shown
  } steps[] = {
      {kShowLeft, "left shown", true, false},     {kShowRight, "right shown", true, true},
      {kCloseRight, "right closed", true, false}, {kFloatLeft, "left floated", false, false},
      {kDockLeft, "left docked", true, false},    {kHideLeft, "left hidden", false, false}};
  for (const auto& s : steps) {
    switch (s.step) {
      case kShowLeft:
        left->show();
        break;
      case kShowRight:
        right->show();
        break;
      case kCloseRight:
        right->close();
        break;
      case kFloatLeft:
        left->setFloating(true);
        break;
      case kDockLeft:
        left->setFloating(false);
        break;
      case kHideLeft:
        left->hide();
        break;
    }
    Settle();
    EXPECT_EQ(view->size(), QSize(800, 600)) << s.what;
    const int grown = (s.leftBeside ? 300 + separator : 0) + (s.rightBeside ? 320 + separator : 0);
    EXPECT_EQ(window->width(), 800 + grown) << s.what;
    EXPECT_EQ(sizing.Grown(), grown) << s.what;
    if (s.leftBeside) {
      EXPECT_EQ(left->width(), 300) << s.what;
    }
    if (s.rightBeside) {
      EXPECT_EQ(right->width(), 320) << s.what;
    }
  }
  // The docks sit on their sides of the view.
  right->show();
  left->show();
  Settle();
  EXPECT_LT(left->geometry().right(), view->geometry().left());
  EXPECT_GT(right->geometry().left(), view->geometry().right());
}

TEST_F(DockSizingQtTest, AMaximisedWindowKeepsItsSize) {
  window->showMaximized();
  Settle();
  const QSize maximised = window->size();
  left->show();
  Settle();
  EXPECT_EQ(window->size(), maximised);
  EXPECT_EQ(sizing.Grown(), 0);
  // Back to its normal size, the window does not shrink for a dock it never grew for.
  left->hide();
  Settle();
  EXPECT_EQ(window->size(), maximised);
}

}  // namespace
