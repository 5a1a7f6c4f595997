// QtPlatform's own: its parts' lifetime, the settings, the pictures folder, screenshots and the
// clipboard. The rooms of its parts are listed in qtplatformimpl.h.
#include "platform/qt/qtplatform.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStandardPaths>

#include "platform/qt/qtplatformimpl.h"

QtPlatform::QtPlatform() : impl_(std::make_unique<Impl>()) {}

// The raw pointers in impl_'s parts are deleted while impl_ is still whole, since its members go
// only after this body ends. Offscreen contexts go before the surfaces, and the main context
// before the window, so no context outlasts what it may be current on.
QtPlatform::~QtPlatform() {
  for (QOpenGLContext* context : impl_->gl.offscreenContexts) delete context;
  for (QOffscreenSurface* surface : impl_->gl.offscreenSurfaces) delete surface;
  delete impl_->gl.context;
  delete impl_->window.mainWindow;
}

std::string QtPlatform::ReadSetting(const std::string& key) {
  return impl_->settings.Read(key);
}

// An empty value removes the key, so ReadSetting gives the same empty string for it as for a key
// never written.
void QtPlatform::WriteSetting(const std::string& key, const std::string& value) {
  impl_->settings.Write(key, value);
}

bool QtPlatform::SaveImage(const std::string& path, int width, int height,
                           const std::vector<unsigned char>& rgba, std::string& error) {
  return SaveImageFile(path, width, height, rgba, error);
}

// Empty when Qt can determine no such location; the folder itself may not exist yet.
std::string QtPlatform::PicturesFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation).toStdString();
}

void QtPlatform::SetClipboardText(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}
