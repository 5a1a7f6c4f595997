// The overlay font: its glyphs as 1-bit bitmaps and the extent of a text.
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>

#include "platform/qt/qtplatformimpl.h"

bool QtPlatform::CreateFont(const FontRequest& request) {
  QFont font(QString::fromStdString(request.face));
  font.setPixelSize(request.height < 0 ? -request.height : request.height);
  font.setWeight(static_cast<QFont::Weight>(request.weight));
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  // The glyphs become 1-bit bitmaps.
  font.setStyleStrategy(QFont::NoAntialias);
  impl_->font.font = font;
  impl_->font.created = true;
  return true;
}

void QtPlatform::DeleteFont() {
  impl_->font.created = false;
}

bool QtPlatform::GlyphBitmaps(int firstChar, int count, std::vector<GlyphBitmap>& glyphs) {
  if (!impl_->font.created || count < 0) return false;
  const QFontMetrics metrics(impl_->font.font);
  glyphs.assign(static_cast<size_t>(count), GlyphBitmap());
  for (int i = 0; i < count; ++i) {
    const QChar character(static_cast<char16_t>(firstChar + i));
    GlyphBitmap& glyph = glyphs[static_cast<size_t>(i)];
    glyph.advance = static_cast<float>(metrics.horizontalAdvance(character));
    const QRect bounds = metrics.boundingRect(character);
    if (bounds.isEmpty()) continue;
    // One pixel of margin on every side; (originX, baseline) is the glyph origin in the image.
    const int width = bounds.width() + 2, height = bounds.height() + 2;
    const int originX = 1 - bounds.left(), baseline = 1 - bounds.top();
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(0);
    QPainter painter(&image);
    painter.setFont(impl_->font.font);
    painter.setPen(Qt::white);
    painter.drawText(QPoint(originX, baseline), QString(character));
    painter.end();
    glyph.width = width;
    glyph.height = height;
    glyph.xOrigin = static_cast<float>(originX);
    glyph.yOrigin = static_cast<float>(height - baseline);
    const size_t rowBytes = static_cast<size_t>((width + 7) / 8);
    glyph.bits.assign(rowBytes * static_cast<size_t>(height), 0);
    for (int row = 0; row < height; ++row) {
      const uchar* pixels = image.constScanLine(height - 1 - row);
      for (int x = 0; x < width; ++x)
        if (pixels[x] >= 128)
          glyph.bits[static_cast<size_t>(row) * rowBytes + static_cast<size_t>(x / 8)] |=
              static_cast<unsigned char>(0x80 >> (x % 8));
    }
  }
  return true;
}

// The width the glyphs' display lists cover: one advance per character, as GlyphBitmaps gives
// them, and the ink of a glyph that reaches past its advance (the last letter's, mostly).
void QtPlatform::TextExtent(const std::string& text, int& width, int& height) {
  const QFontMetrics metrics(impl_->font.font);
  int pen = 0, ink = 0;
  for (char byte : text) {
    const QChar character(static_cast<char16_t>(static_cast<unsigned char>(byte)));
    const QRect bounds = metrics.boundingRect(character);
    if (!bounds.isEmpty()) ink = std::max(ink, pen + bounds.right() + 1);
    pen += metrics.horizontalAdvance(character);
  }
  width = std::max(pen, ink);
  height = metrics.height();
}
