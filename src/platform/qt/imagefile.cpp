// Images in the format their path's suffix names: the screenshots.
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

#include "core/safefile.h"
#include "platform/qt/qtplatform.h"

namespace {

QByteArray FormatOfSuffix(const QString& path) {
  return QFileInfo(path).suffix().toLower().toLatin1();
}

}  // namespace

bool CanWriteImageFormat(const std::string& path) {
  const QByteArray format = FormatOfSuffix(QString::fromStdString(path));
  return !format.isEmpty() && QImageWriter::supportedImageFormats().contains(format);
}

bool SaveImageFile(const std::string& path, int width, int height,
                   const std::vector<unsigned char>& rgba, std::string& error) {
  // The signs are tested first, since a negative int cast to size_t would become huge. A 2 x 2
  // frame must bring exactly 16 bytes.
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    error = "no frame was drawn";
    return false;
  }
  QImage image(rgba.data(), width, height, width * 4, QImage::Format_RGBA8888);
  QBuffer encoded;
  encoded.open(QIODevice::WriteOnly);
  QImageWriter writer(&encoded, FormatOfSuffix(QString::fromStdString(path)));
  // GL rows run bottom-up; JPEG and BMP have no alpha.
  if (!writer.write(image.mirrored().convertToFormat(QImage::Format_RGB888))) {
    error = writer.errorString().toStdString();
    return false;
  }
  const QByteArray& bytes = encoded.data();
  return WriteFileSafely(path, std::vector<uint8_t>(bytes.begin(), bytes.end()), &error);
}
