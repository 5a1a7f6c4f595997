// veldview: the viewer on Qt.
#include <QApplication>
#include <QtGlobal>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "camera/camera.h"
#include "core/core.h"
#include "glsupport/glsupport.h"
#include "platform/qt/qtplatform.h"
#include "views/menu.h"

namespace {

const char kNoDisplay[] = "no display: set DISPLAY (X11) or WAYLAND_DISPLAY";

QtMessageHandler gQtMessages = nullptr;

bool HasEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Why the platform did not start, with what to do about it. The viewer asks for X11 (XWayland
// on a Wayland desktop), so a Wayland display alone is not enough.
std::string DisplayFailureHint() {
  if (HasEnvironment("DISPLAY")) {
    return std::string("the display '") + std::getenv("DISPLAY") +
           "' does not answer: is its X server running, and may this user connect to it?";
  }
  if (HasEnvironment("WAYLAND_DISPLAY") && !HasEnvironment("QT_QPA_PLATFORM")) {
    return "no X display: the viewer runs on Wayland through XWayland; set DISPLAY to "
           "XWayland's display";
  }
  if (HasEnvironment("QT_QPA_PLATFORM")) {
    return std::string("Qt's platform '") + std::getenv("QT_QPA_PLATFORM") + "' could not start";
  }
  return kNoDisplay;
}

// Qt ends the program with abort() when its platform cannot start (a display that does not
// answer, say); while the application is built that becomes a message and exit status 1.
void ExitOnPlatformFailure(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
  if (type != QtFatalMsg) {
    if (gQtMessages) {
      gQtMessages(type, context, message);
    } else {
      std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
    return;
  }
  std::fprintf(stderr, "veldview: %s\n", DisplayFailureHint().c_str());
  std::_Exit(1);
}

// Set while the program runs on its display. When the display goes away, Xlib and Qt end the
// program with exit(); the static objects' destructors would then call into Qt after its
// thread storage is gone. Such an exit ends here, before them.
bool gOnDisplay = false;

void EndAfterLostDisplay() {
  if (!gOnDisplay) return;
  LogMessage("\n *** The connection to the display was lost ***");
  std::fprintf(stderr, "veldview: the connection to the display was lost\n");
  std::fflush(stdout);
  std::_Exit(1);
}

// The last frame drawn into the --screenshot file; a message on standard error when it fails.
bool SaveLastFrame(const std::string& path) {
  if (gLastFrame.rgba.empty()) {
    std::fprintf(stderr, "veldview: no frame was drawn, so no screenshot was written to '%s'\n",
                 path.c_str());
    return false;
  }
  std::string error;
  if (SaveImageFile(path, gLastFrame.width, gLastFrame.height, gLastFrame.rgba, error)) return true;
  std::fprintf(stderr, "veldview: could not write the screenshot '%s': %s\n", path.c_str(),
               error.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  KeepHeapBetweenFrames();
  RunOptions options;
  std::string error;
  if (!ParseCommandLine(argc, argv, options, error)) {
    std::fprintf(stderr, "veldview: %s\n\n%s", error.c_str(), UsageText().c_str());
    return 2;
  }
  if (options.showHelp) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (options.showVersion) {
    std::printf("veldview %s\n", kVersionNumber);
    return 0;
  }
  if (!options.screenshotPath.empty() && !CanWriteImageFormat(options.screenshotPath)) {
    std::fprintf(stderr,
                 "veldview: cannot write '%s': its suffix names no image format this build "
                 "writes (use .png, .jpg or .bmp)\n",
                 options.screenshotPath.c_str());
    return 2;
  }
  if (!options.levelSwp.empty() && !CheckLevelFile(options.levelSwp, error)) {
    std::fprintf(stderr, "veldview: %s\n", error.c_str());
    return 1;
  }
  if (!HasEnvironment("DISPLAY") && !HasEnvironment("WAYLAND_DISPLAY") &&
      !HasEnvironment("QT_QPA_PLATFORM")) {
    std::fprintf(stderr, "veldview: %s\n", kNoDisplay);
    return 1;
  }
  // Mouse look re-centres the pointer, which Wayland does not let a program do: on a Wayland
  // desktop the viewer runs through XWayland unless the user chose a platform.
  if (HasEnvironment("WAYLAND_DISPLAY") && HasEnvironment("DISPLAY") &&
      !HasEnvironment("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "xcb", 1);

  int qtArgc = 1;
  gQtMessages = qInstallMessageHandler(ExitOnPlatformFailure);
  QApplication application(qtArgc, argv);
  qInstallMessageHandler(gQtMessages);
  // Qt set the C library's locale from the environment; numbers in files, logs, options and on
  // the clipboard keep their '.' (menus and dialogs stay in the user's language).
  std::setlocale(LC_NUMERIC, "C");
  // The desktop finds the installed entry, and with it the icon, by this name.
  QGuiApplication::setDesktopFileName("veldview");
  QtPlatform platform;
  platform.SetNonInteractive(options.frames > 0);
  SetPlatform(&platform);
  SetTextWindowHost(&platform);
  SetViewWindowHost(&platform);
  gRunOptions = options;

  std::atexit(EndAfterLostDisplay);
  gOnDisplay = true;
  int exitCode = WinMain();
  gOnDisplay = false;
  // Its Qt objects must go while the application exists.
  gPBuffer.Destroy();

  if (!options.screenshotPath.empty() && !SaveLastFrame(options.screenshotPath) && exitCode == 0)
    exitCode = 1;
  // Standard output lines of the program begin with their line feed; this one ends it too.
  if (options.frames > 0)
    std::printf("\ncamera %.4f,%.4f,%.4f,%.4f,%.4f\n", gCameraPos.x, gCameraPos.y, gCameraPos.z,
                gCameraYaw, gCameraPitch);
  SetViewWindowHost(nullptr);
  SetTextWindowHost(nullptr);
  SetPlatform(nullptr);
  return exitCode;
}
