// The Qt platform's services for the viewer's own features: its settings file, images, the
// window's title, the menu bar, the recent-levels menu, dropped files, scripted file answers and
// modifier keys. One process on a private X server.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QThread>
#include <QUrl>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/safefile.h"
#include "platform/qt/qtplatform.h"
#include "test_files.h"
#include "test_folder.h"
#include "ui/ui.h"

namespace {

namespace fs = std::filesystem;

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

bool gExportEnabled = false;

// A folder of its own with the log open and the viewer's settings under config/.
class QtServicesTest : public ::testing::Test {
 protected:
  fs::path dir;

  void SetUp() override {
    dir = fs::current_path() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    OpenLogFile((dir / "debuglog.txt").c_str());
  }
  void TearDown() override { CloseLogFile(); }

  fs::path SettingsFile() const { return dir / "config/VeldView/VeldView.ini"; }
  std::string Log() const { return ReadFile(dir / "debuglog.txt"); }
};

// The main window the platform made.
QMainWindow* MainWindowOf() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<QMainWindow*>(widget)) return window;
  return nullptr;
}

std::vector<WindowMessage> Messages(QtPlatform& platform) {
  std::vector<WindowMessage> messages;
  WindowMessage message;
  while (platform.PeekMessage(message)) messages.push_back(message);
  return messages;
}

TEST_F(QtServicesTest, SettingsLastAcrossRuns) {
  {
    QtPlatform platform;
    platform.WriteSetting("RecentLevels/1", "/levels/a b/x-130.swp");
    platform.WriteSetting("SavedViews/x/1", "1 2 3 4 5");
    platform.WriteSetting("SavedViews/x/1", "");
  }
  QtPlatform platform;
  EXPECT_EQ(platform.ReadSetting("RecentLevels/1"), "/levels/a b/x-130.swp");
  EXPECT_EQ(platform.ReadSetting("SavedViews/x/1"), "");
  EXPECT_EQ(platform.ReadSetting("Unknown/key"), "");
  EXPECT_TRUE(fs::exists(SettingsFile()));
  EXPECT_EQ(Log(), "");
}

// Settings files the viewer cannot read are ignored with one line and never written over.
TEST_F(QtServicesTest, SettingsThatCannotBeReadAreIgnoredWithOneLineAndLeftAsTheyAre) {
  const std::string big = "[RecentLevels]\n1=" + std::string(1 << 20, 'a') + "\n";
  const std::pair<std::string, const char*> cases[] = {
      {std::string("[RecentLevels]\n1=/a\0b\n", 20), "not text"},
      {"[RecentLevels]\n1=\xff\xfe\n", "not text"},
      {big, "larger than 1 MB"}};
  for (const auto& [damage, reason] : cases) {
    SCOPED_TRACE(reason);
    CloseLogFile();
    ASSERT_TRUE(OpenLogFile((dir / "debuglog.txt").c_str()));
    WriteFile(SettingsFile(), damage);
    QtPlatform platform;
    EXPECT_EQ(platform.ReadSetting("RecentLevels/1"), "");
    platform.WriteSetting("RecentLevels/1", "/b-130.swp");
    EXPECT_EQ(platform.ReadSetting("RecentLevels/1"), "/b-130.swp");  // for the run
    EXPECT_EQ(ReadFile(SettingsFile()), damage);
    EXPECT_EQ(Log(), "\nWARNING: the viewer's settings file '" + SettingsFile().string() +
                         "' cannot be read (" + reason + "); it is ignored.");
  }
}

// Valid text with one line that is no setting: what parsed serves the run, and the file, with
// its comments and the line, stays byte for byte.
TEST_F(QtServicesTest, ASettingsFileWithABadLineIsLeftByteForByte) {
  const std::string text =
      "; my notes\n[RecentLevels]\n1=/levels/a-130.swp\nthis line is no setting\n"
      "[SavedViews]\ndemo\\1=1 2 3 4 5\n";
  WriteFile(SettingsFile(), text);
  {
    QtPlatform platform;
    EXPECT_EQ(platform.ReadSetting("RecentLevels/1"), "/levels/a-130.swp");
    platform.WriteSetting("RecentLevels/1", "/b-130.swp");
    platform.WriteSetting("SavedViews/demo/2", "6 7 8 9 10");
    EXPECT_EQ(platform.ReadSetting("RecentLevels/1"), "/b-130.swp");
    EXPECT_EQ(platform.ReadSetting("SavedViews/demo/1"), "1 2 3 4 5");
  }
  EXPECT_EQ(ReadFile(SettingsFile()), text);
  EXPECT_EQ(Log(), "\nWARNING: the viewer's settings file '" + SettingsFile().string() +
                       "' has lines that cannot be read; it is left as it is and settings last "
                       "for this run only.");
}

// A named pipe, a directory or a device in the file's place is refused without being opened
// for reading; a pipe would otherwise block the viewer before its first window.
TEST_F(QtServicesTest, OnlyARegularFileIsReadAsSettings) {
  fs::create_directories(SettingsFile().parent_path());
  ASSERT_EQ(mkfifo(SettingsFile().c_str(), 0600), 0);
  {
    QtPlatform platform;
    EXPECT_EQ(platform.ReadSetting("RecentLevels/1"), "");
    platform.WriteSetting("RecentLevels/1", "/b-130.swp");
    EXPECT_EQ(platform.ReadSetting("RecentLevels/1"), "/b-130.swp");
  }
  EXPECT_EQ(fs::status(SettingsFile()).type(), fs::file_type::fifo);
  for (bool device : {true, false}) {
    fs::remove(SettingsFile());
    if (device) {
      fs::create_symlink("/dev/zero", SettingsFile());
    } else {
      fs::create_directory(SettingsFile());
    }
    QtPlatform platform;
    EXPECT_EQ(platform.ReadSetting("RecentLevels/1"), "");
  }
  const std::string start = "\nWARNING: the viewer's settings file '" + SettingsFile().string();
  EXPECT_EQ(Log(), start + "' cannot be read (a named pipe); it is ignored." + start +
                       "' cannot be read (a device); it is ignored." + start +
                       "' cannot be read (a directory); it is ignored.");
}

TEST_F(QtServicesTest, SettingsThatCannotBeWrittenLastForTheRunWithOneLine) {
  WriteFile(dir / "config/VeldView", "a file where the folder should be");
  QtPlatform platform;
  platform.WriteSetting("RecentLevels/1", "/a-130.swp");
  platform.WriteSetting("RecentLevels/2", "/b-130.swp");
  EXPECT_EQ(platform.ReadSetting("RecentLevels/1"), "/a-130.swp");
  EXPECT_EQ(platform.ReadSetting("RecentLevels/2"), "/b-130.swp");
  EXPECT_EQ(Count(Log(), "cannot be written; settings last for this run only."), 1u) << Log();
}

TEST_F(QtServicesTest, ImagesInTheFormatTheirSuffixNames) {
  // 16 x 16, rows bottom-up: red below, blue above.
  std::vector<unsigned char> rgba;
  for (int row = 0; row < 16; ++row)
    for (int x = 0; x < 16; ++x)
      rgba.insert(rgba.end(), {static_cast<unsigned char>(row < 8 ? 255 : 0), 0,
                               static_cast<unsigned char>(row < 8 ? 0 : 255), 255});
  for (const char* name : {"a.png", "a.JPG", "a.bmp"}) {
    SCOPED_TRACE(name);
    const std::string path = (dir / name).string();
    EXPECT_TRUE(CanWriteImageFormat(path));
    std::string error;
    ASSERT_TRUE(SaveImageFile(path, 16, 16, rgba, error)) << error;
    QImage image(QString::fromStdString(path));
    ASSERT_EQ(image.size(), QSize(16, 16));
    EXPECT_GT(qBlue(image.pixel(8, 2)), 200);  // the top rows are the last ones of GL
    EXPECT_GT(qRed(image.pixel(8, 13)), 200);
  }
  EXPECT_FALSE(CanWriteImageFormat((dir / "a.xyz").string()));
  EXPECT_FALSE(CanWriteImageFormat((dir / "png").string()));

  std::string error;
  EXPECT_FALSE(SaveImageFile("/proc/a.png", 16, 16, rgba, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(SaveImageFile((dir / "b.png").string(), 0, 0, {}, error));
  EXPECT_EQ(error, "no frame was drawn");
}

// A full disk leaves the earlier screenshot byte for byte, no temporary file beside it, and says
// why.
TEST_F(QtServicesTest, AScreenshotOnAFullDiskKeepsTheEarlierFile) {
  const std::string path = (dir / "shot.png").string();
  WriteFile(path, "the earlier shot");
  std::vector<unsigned char> rgba(16 * 16 * 4, 200);
  SetSafeFileWriteLimit(40);
  std::string error;
  EXPECT_FALSE(SaveImageFile(path, 16, 16, rgba, error));
  SetSafeFileWriteLimit(-1);
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(path), "the earlier shot");
  EXPECT_TRUE(HiddenEntries(dir).empty());
}

TEST_F(QtServicesTest, TitleRecentMenuDropsAndModifierKeys) {
  QtPlatform platform;
  MenuItem recentLevels;
  recentLevels.kind = MenuItem::kRecentLevels;
  recentLevels.menu = "&File";
  recentLevels.text = "&Recent Levels";
  MenuItem separator;
  separator.kind = MenuItem::kSeparator;
  separator.menu = "&File/&Saved";
  MenuItem exportLevel;
  exportLevel.menu = "&File/&Saved";
  exportLevel.command = 41200;
  exportLevel.text = "&Export";
  exportLevel.shortcut = "Ctrl+E";
  exportLevel.enabled = [] { return gExportEnabled; };
  ASSERT_TRUE(platform.RegisterWindowClass({recentLevels, separator, exportLevel}, nullptr));
  WindowHandle window = platform.CreateMainWindow("title", 320, 240);
  ASSERT_NE(window, nullptr);
  QMainWindow* main = MainWindowOf();
  ASSERT_NE(main, nullptr);

  // The menus of the items' paths, in order; the shortcut is shown after the tab, the enabled
  // state asked for when the menu opens.
  ASSERT_EQ(main->menuBar()->actions().size(), 1);
  QMenu* file = main->menuBar()->actions()[0]->menu();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->title(), "&File");
  ASSERT_EQ(file->actions().size(), 2);
  QMenu* saved = file->actions()[1]->menu();
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->title(), "&Saved");
  ASSERT_EQ(saved->actions().size(), 2);
  EXPECT_TRUE(saved->actions()[0]->isSeparator());
  QAction* exportAction = saved->actions()[1];
  EXPECT_EQ(exportAction->text(), "&Export\tCtrl+E");
  EXPECT_FALSE(exportAction->isEnabled());
  gExportEnabled = true;
  emit saved->aboutToShow();
  EXPECT_TRUE(exportAction->isEnabled());
  Messages(platform);
  exportAction->trigger();
  std::vector<WindowMessage> triggered = Messages(platform);
  ASSERT_EQ(triggered.size(), 1u);
  EXPECT_EQ(triggered[0].wParam, 41200u);
  platform.SetWindowTitle(window, "title - demo");
  EXPECT_EQ(main->windowTitle(), "title - demo");

  QMenu* recent = nullptr;
  for (QMenu* menu : main->menuBar()->findChildren<QMenu*>())
    if (menu->title() == "&Recent Levels") recent = menu;
  ASSERT_NE(recent, nullptr);
  ASSERT_EQ(recent->actions().size(), 1);
  EXPECT_FALSE(recent->actions()[0]->isEnabled());  // "(none)"
  platform.SetRecentLevelsMenu(window, {"&1 a  (/x)", "&2 b  (/y)"}, 41010);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(recent->actions().size(), 2);
  EXPECT_EQ(recent->actions()[1]->text(), "&2 b  (/y)");
  Messages(platform);
  recent->actions()[1]->trigger();
  std::vector<WindowMessage> messages = Messages(platform);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, kWmCommand);
  EXPECT_EQ(messages[0].wParam, 41011u);

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/levels/a-130.swp"), QUrl("https://example.org/b.swp")});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(main, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(main, &drop);
  messages = Messages(platform);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, kWmDropFiles);
  EXPECT_EQ(platform.TakeDroppedFile(), "/levels/a-130.swp");
  EXPECT_EQ(platform.TakeDroppedFile(), "");

  // Ctrl went down here and up in a dialog: the next key brings its key-up first.
  QKeyEvent control(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
  QApplication::sendEvent(main, &control);
  QKeyEvent w(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, "w");
  QApplication::sendEvent(main, &w);
  messages = Messages(platform);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].message, kWmKeyDown);
  EXPECT_EQ(messages[0].wParam, static_cast<unsigned>(kVkControl));
  EXPECT_EQ(messages[1].message, kWmKeyUp);
  EXPECT_EQ(messages[1].wParam, static_cast<unsigned>(kVkControl));
  EXPECT_EQ(messages[2].message, kWmKeyDown);
  EXPECT_EQ(messages[2].wParam, static_cast<unsigned>('W'));
  EXPECT_TRUE(platform.DestroyMainWindow(window));
}

// The platform's main window, shown and on the screen, with the messages of that handled.
QMainWindow* ShownMainWindow(QtPlatform& platform, WindowHandle window) {
  platform.ShowMainWindow(window);
  QMainWindow* main = MainWindowOf();
  if (!main) return nullptr;
  for (int i = 0; i < 500 && !main->windowHandle()->isExposed(); ++i) {
    Messages(platform);
    QThread::msleep(10);
  }
  Messages(platform);
  return main;
}

// What the window procedure of the input-order test saw.
std::vector<unsigned> gHandledKeys;
bool gKeyHandledWhenTheMenuOpened = false;

long long RecordKeys(WindowHandle, unsigned message, unsigned long long wParam, long long) {
  if (message == kWmKeyDown) gHandledKeys.push_back(static_cast<unsigned>(wParam));
  return 0;
}

// A key for the view, then a click that opens a menu, both in one batch of events: the menu asks
// for its items' state only once the key is handled.
TEST_F(QtServicesTest, AMenuOpenedAfterAKeyOpensOnceTheKeyIsHandled) {
  QtPlatform platform;
  MenuItem undo;
  undo.menu = "&Edit";
  undo.command = 41300;
  undo.text = "&Undo";
  undo.enabled = [] {
    gKeyHandledWhenTheMenuOpened = !gHandledKeys.empty();
    return true;
  };
  ASSERT_TRUE(platform.RegisterWindowClass({undo}, RecordKeys));
  WindowHandle window = platform.CreateMainWindow("title", 320, 240);
  ASSERT_NE(window, nullptr);
  QMainWindow* main = ShownMainWindow(platform, window);
  ASSERT_NE(main, nullptr);
  QWindow* surface = nullptr;
  for (QWindow* candidate : QGuiApplication::allWindows())
    if (candidate->parent() && candidate->surfaceType() == QSurface::OpenGLSurface)
      surface = candidate;
  ASSERT_NE(surface, nullptr);
  gHandledKeys.clear();

  QApplication::postEvent(surface, new QKeyEvent(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, "z"));
  QMenuBar* bar = main->menuBar();
  const QPoint title = bar->mapTo(main, bar->actionGeometry(bar->actions()[0]).center());
  QApplication::postEvent(main->windowHandle(),
                          new QMouseEvent(QEvent::MouseButtonPress, title, bar->mapToGlobal(title),
                                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  WindowMessage message;
  while (platform.PeekMessage(message))
    RecordKeys(message.window, message.message, message.wParam, message.lParam);
  ASSERT_NE(QApplication::activePopupWidget(), nullptr);
  EXPECT_TRUE(gKeyHandledWhenTheMenuOpened);
  EXPECT_EQ(gHandledKeys, std::vector<unsigned>{'Z'});
  QApplication::activePopupWidget()->close();
  EXPECT_TRUE(platform.DestroyMainWindow(window));
}

// While a message is handled, input to a window that its handling opened (a dialog's event loop)
// does not handle the messages queued behind it: those wait for the main loop.
QMainWindow* gNestedMain = nullptr;
bool gHandledInsideTheDialog = false;

long long OpenADialogOnO(WindowHandle window, unsigned message, unsigned long long wParam,
                         long long lParam) {
  if (message != kWmKeyDown || wParam != 'O') return RecordKeys(window, message, wParam, lParam);
  const size_t before = gHandledKeys.size();
  QApplication::postEvent(
      gNestedMain->windowHandle(),
      new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 100), QPointF(5, 100), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier));
  QApplication::processEvents();
  gHandledInsideTheDialog = gHandledKeys.size() != before;
  return RecordKeys(window, message, wParam, lParam);
}

TEST_F(QtServicesTest, InputToADialogOfAMessageLeavesTheMessagesBehindItQueued) {
  QtPlatform platform;
  ASSERT_TRUE(platform.RegisterWindowClass({}, OpenADialogOnO));
  WindowHandle window = platform.CreateMainWindow("title", 320, 240);
  ASSERT_NE(window, nullptr);
  gNestedMain = ShownMainWindow(platform, window);
  ASSERT_NE(gNestedMain, nullptr);
  gHandledKeys.clear();
  QApplication::postEvent(gNestedMain,
                          new QKeyEvent(QEvent::KeyPress, Qt::Key_O, Qt::NoModifier, "o"));
  QApplication::postEvent(gNestedMain,
                          new QKeyEvent(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, "z"));
  WindowMessage message;
  while (platform.PeekMessage(message))
    OpenADialogOnO(message.window, message.message, message.wParam, message.lParam);
  EXPECT_FALSE(gHandledInsideTheDialog);
  EXPECT_EQ(gHandledKeys, (std::vector<unsigned>{'O', 'Z'}));
  EXPECT_TRUE(platform.DestroyMainWindow(window));
}

TEST_F(QtServicesTest, ScriptedRunsAnswerFileDialogsFromTheAnswerFile) {
  WriteFile(dir / "answers.txt", "/levels/a-130.swp\n\n/levels/b-130.swp\n");
  setenv("VELDVIEW_FILE_ANSWERS", (dir / "answers.txt").c_str(), 1);
  QtPlatform platform;
  platform.SetNonInteractive(true);
  unsetenv("VELDVIEW_FILE_ANSWERS");
  EXPECT_EQ(platform.ChooseFile("", "", "Open Level", "SWP files", "*.swp"), "/levels/a-130.swp");
  EXPECT_EQ(platform.ChooseFile("", "", "Open Level", "SWP files", "*.swp"), "/levels/b-130.swp");
  EXPECT_EQ(platform.ChooseFile("", "", "Open Level", "SWP files", "*.swp"), "");
}

// The changes of the watched files seen within seconds, as the messages they became.
int FilesChangedMessages(QtPlatform& platform, double seconds) {
  int changed = 0;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < seconds * 1000) {
    for (const WindowMessage& message : Messages(platform))
      changed += message.message == kWmLevelFilesChanged ? 1 : 0;
    QThread::msleep(10);
  }
  return changed;
}

void Append(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

// A file written in several steps is one message once the writes settle; a file replaced by a
// rename stays watched, also while a hard link keeps the old one; a neighbour's change is posted
// too (the window procedure compares the level's files); nothing is posted once the watch is
// dropped.
TEST_F(QtServicesTest, TheLevelFilesWatchPostsOneMessagePerSettledChange) {
  QtPlatform platform;
  EXPECT_EQ(fs::path(platform.SettingsFolder()), dir / "config/VeldView");
  ASSERT_TRUE(platform.RegisterWindowClass({}, nullptr));
  WindowHandle window = platform.CreateMainWindow("title", 320, 240);
  ASSERT_NE(window, nullptr);
  const fs::path grf = dir / "level/demo.grf", pid = dir / "level/demo-130.pid";
  WriteFile(grf, "grf");
  WriteFile(pid, "pid");
  platform.WatchLevelFiles({grf.string(), pid.string()});
  EXPECT_EQ(FilesChangedMessages(platform, 0.6), 0);

  for (int i = 0; i < 3; ++i) {
    Append(grf, "more");
    QThread::msleep(60);
  }
  EXPECT_EQ(FilesChangedMessages(platform, 1.5), 1);
  // A backup linked to the old file keeps it: the watch must follow the path, not the file.
  fs::create_hard_link(grf, dir / "level/demo.grf.bak");
  EXPECT_EQ(FilesChangedMessages(platform, 1.5), 1);
  std::string error;
  ASSERT_TRUE(WriteFileSafely(grf.string(), {'n', 'e', 'w'}, &error)) << error;
  EXPECT_EQ(FilesChangedMessages(platform, 1.5), 1);
  Append(grf, "after the rename");
  EXPECT_EQ(FilesChangedMessages(platform, 1.5), 1);

  platform.WatchLevelFiles({});
  Append(pid, "unwatched");
  EXPECT_EQ(FilesChangedMessages(platform, 1), 0);
  EXPECT_TRUE(platform.DestroyMainWindow(window));
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  return RunTestsInTemporaryFolder();
}
