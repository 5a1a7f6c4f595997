// veldview: the viewer on Qt.
#include <QApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "camera/camera.h"
#include "glsupport/glsupport.h"
#include "platform/qt/qtplatform.h"

namespace {

bool SaveLastFrame(const std::string& path) {
  if (gLastFrame.rgba.empty()) return false;
  QImage image(gLastFrame.rgba.data(), gLastFrame.width, gLastFrame.height, gLastFrame.width * 4,
               QImage::Format_RGBA8888);
  // GL rows run bottom-up.
  return image.mirrored().save(QString::fromStdString(path), "PNG");
}

}  // namespace

int main(int argc, char** argv) {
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
    std::puts(kVersionText);
    return 0;
  }
  // Mouse look re-centres the pointer, which Wayland does not let a program do: on a Wayland
  // desktop the viewer runs through XWayland unless the user chose a platform.
  if (std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "xcb", 1);

  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  // The desktop finds the installed entry, and with it the icon, by this name.
  QGuiApplication::setDesktopFileName("veldview");
  QtPlatform platform;
  platform.SetNonInteractive(options.frames > 0);
  SetPlatform(&platform);
  SetTextWindowHost(&platform);
  SetViewWindowHost(&platform);
  gRunOptions = options;

  int exitCode = WinMain();
  // Its Qt objects must go while the application exists.
  gPBuffer.Destroy();

  if (!options.screenshotPath.empty() && !SaveLastFrame(options.screenshotPath)) {
    std::fprintf(stderr, "veldview: could not write the screenshot '%s'\n",
                 options.screenshotPath.c_str());
    if (exitCode == 0) exitCode = 1;
  }
  // Standard output lines of the program begin with their line feed; this one ends it too.
  if (options.frames > 0)
    std::printf("\ncamera %.4f,%.4f,%.4f,%.4f,%.4f\n", gCameraPos.x, gCameraPos.y, gCameraPos.z,
                gCameraYaw, gCameraPitch);
  SetViewWindowHost(nullptr);
  SetTextWindowHost(nullptr);
  SetPlatform(nullptr);
  return exitCode;
}
