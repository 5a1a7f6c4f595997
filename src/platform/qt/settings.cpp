// The viewer's own settings file and its images.
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QStringDecoder>

#include "platform/qt/qtinternal.h"
#include "platform/qt/qtplatform.h"

namespace {

// Settings files are a few lines; anything larger is not ours.
constexpr qint64 kMaxSettingsBytes = qint64{1} << 20;

// Text that the settings file format can hold: UTF-8 without NUL bytes.
bool LooksLikeSettingsText(const QByteArray& bytes) {
  if (bytes.contains('\0')) return false;
  QStringDecoder decoder(QStringDecoder::Utf8);
  QString text = decoder(bytes);
  return !decoder.hasError();
}

QByteArray FormatOfSuffix(const QString& path) {
  return QFileInfo(path).suffix().toLower().toLatin1();
}

}  // namespace

ViewerSettings::ViewerSettings()
    : settings_(QSettings::IniFormat, QSettings::UserScope, "VeldView", "VeldView") {}

void ViewerSettings::Open() {
  if (opened_) return;
  opened_ = true;
  const QString path = settings_.fileName();
  const QFileInfo info(path);
  if (!info.exists()) return;
  QFile file(path);
  bool usable = info.isFile() && info.size() <= kMaxSettingsBytes && file.open(QIODevice::ReadOnly);
  if (usable) usable = LooksLikeSettingsText(file.readAll());
  if (usable) usable = settings_.status() == QSettings::NoError;
  if (!usable) {
    // Never written over: the user may want what is in it.
    inMemory_ = true;
    LogMessage("\nWARNING: the viewer's settings file '%s' cannot be read; it is ignored.",
               path.toLocal8Bit().constData());
  }
}

std::string ViewerSettings::Read(const std::string& key) {
  Open();
  if (inMemory_) {
    auto found = memory_.find(key);
    return found == memory_.end() ? std::string() : found->second;
  }
  return settings_.value(QString::fromStdString(key)).toString().toStdString();
}

void ViewerSettings::Write(const std::string& key, const std::string& value) {
  Open();
  if (inMemory_) {
    if (value.empty()) {
      memory_.erase(key);
    } else {
      memory_[key] = value;
    }
    return;
  }
  const QString name = QString::fromStdString(key);
  if (value.empty()) {
    settings_.remove(name);
  } else {
    settings_.setValue(name, QString::fromStdString(value));
  }
  settings_.sync();
  if (settings_.status() == QSettings::NoError) return;
  // Keep what the run set so far, from now on in memory only.
  for (const QString& known : settings_.allKeys())
    memory_[known.toStdString()] = settings_.value(known).toString().toStdString();
  if (value.empty()) {
    memory_.erase(key);
  } else {
    memory_[key] = value;
  }
  inMemory_ = true;
  LogMessage(
      "\nWARNING: the viewer's settings file '%s' cannot be written; settings last for "
      "this run only.",
      settings_.fileName().toLocal8Bit().constData());
}

QByteArray ViewerSettings::ReadBytes(const std::string& key) {
  Open();
  if (inMemory_) return QByteArray();
  return settings_.value(QString::fromStdString(key)).toByteArray();
}

void ViewerSettings::WriteBytes(const std::string& key, const QByteArray& bytes) {
  Open();
  if (inMemory_) return;
  settings_.setValue(QString::fromStdString(key), bytes);
  settings_.sync();
}

bool CanWriteImageFormat(const std::string& path) {
  const QByteArray format = FormatOfSuffix(QString::fromStdString(path));
  return !format.isEmpty() && QImageWriter::supportedImageFormats().contains(format);
}

bool SaveImageFile(const std::string& path, int width, int height,
                   const std::vector<unsigned char>& rgba, std::string& error) {
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    error = "no frame was drawn";
    return false;
  }
  const QString name = QString::fromStdString(path);
  QImage image(rgba.data(), width, height, width * 4, QImage::Format_RGBA8888);
  QImageWriter writer(name, FormatOfSuffix(name));
  // GL rows run bottom-up; JPEG and BMP have no alpha.
  if (writer.write(image.mirrored().convertToFormat(QImage::Format_RGB888))) return true;
  error = writer.errorString().toStdString();
  return false;
}
