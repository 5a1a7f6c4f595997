#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "ui/ui.h"

unsigned gFontBase = 0;

namespace {

constexpr int kFirstChar = 32;
constexpr int kCharCount = 96;
constexpr int kLineHeight = 18;
constexpr int kTabWidth = 100;

// Formats into the 256-byte text buffer of one call; longer text is cut.
void FormatOverlayText(char (&buffer)[256], const char* format, va_list args) {
  std::vsnprintf(buffer, sizeof buffer, format, args);
}

void RasterPosition(int& x, int& y) {
  GLint position[4];
  glGetIntegerv(GL_CURRENT_RASTER_POSITION, position);
  x = position[0];
  y = position[1];
}

// The extents of the texts measured most recently: the read-outs repeat from frame to frame, and
// a platform's measuring is far slower (and allocates) than a comparison. A new text takes the
// place of the one unused for longest, so the texts of every frame stay.
class MeasuredText {
 public:
  char text[256];
  int width;
  int height;
  unsigned long long lastUse;  // 0: the place is free
};

constexpr int kMeasuredTexts = 8;
MeasuredText gMeasured[kMeasuredTexts];
unsigned long long gMeasureCount = 0;

// Counts the fonts built, so that a list compiled with an earlier font is known as such even when
// the new font's lists have the same names.
unsigned gFontGeneration = 0;

void ForgetMeasuredTexts() {
  for (MeasuredText& measured : gMeasured) measured.lastUse = 0;
}

void TextExtent(const char (&text)[256], int& width, int& height) {
  ++gMeasureCount;
  MeasuredText* oldest = &gMeasured[0];
  for (MeasuredText& measured : gMeasured) {
    if (measured.lastUse != 0 && std::strcmp(measured.text, text) == 0) {
      measured.lastUse = gMeasureCount;
      width = measured.width;
      height = measured.height;
      return;
    }
    if (measured.lastUse < oldest->lastUse) oldest = &measured;
  }
  ThePlatform().TextExtent(text, width, height);
  std::memcpy(oldest->text, text, sizeof text);
  oldest->width = width;
  oldest->height = height;
  oldest->lastUse = gMeasureCount;
}

// The font's glyphs, kept to compose runs of text into one bitmap; whole when every advance and
// origin is a whole number of pixels.
std::vector<GlyphBitmap> gGlyphs;
bool gGlyphsWhole = false;
std::vector<GLubyte> gComposed;  // reused from run to run

bool IsWhole(float v) {
  return std::fabs(v) < 1048576.0f && v == std::floor(v);
}

void KeepGlyphs(std::vector<GlyphBitmap>&& glyphs) {
  gGlyphs = std::move(glyphs);
  gGlyphsWhole = gGlyphs.size() == static_cast<size_t>(kCharCount);
  for (const GlyphBitmap& glyph : gGlyphs) {
    gGlyphsWhole = gGlyphsWhole && IsWhole(glyph.xOrigin) && IsWhole(glyph.yOrigin) &&
                   IsWhole(glyph.advance) && glyph.width >= 0 && glyph.height >= 0 &&
                   glyph.bits.size() >= static_cast<size_t>((glyph.width + 7) / 8) * glyph.height;
  }
}

bool BitAt(const GlyphBitmap& glyph, int x, int y) {
  return (glyph.bits[static_cast<size_t>(y) * ((glyph.width + 7) / 8) + x / 8] &
          (0x80 >> (x % 8))) != 0;
}

// Saves the pixel store and sets it for bitmaps of whole bytes, most significant bit first, rows
// one after the other; glPopClientAttrib restores it.
void PushTightBitmapUnpacking() {
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
}

// Draws the glyphs of text as one bitmap at the raster position, each where its own bitmap would
// fall, and moves the raster position by the sum of their advances: the pixels of the glyphs one
// after the other, since every one takes the raster colour. Needs whole-pixel metrics and raster
// position, so that every glyph's offset from the first is exact; false (nothing drawn) otherwise
// or for a byte without a glyph.
bool DrawComposed(const char* text, size_t length) {
  if (!gGlyphsWhole) return false;
  GLfloat raster[4];
  glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
  if (!IsWhole(raster[0]) || !IsWhole(raster[1])) return false;
  int left = 0, bottom = 0, right = 0, top = 0, pen = 0;
  bool inked = false;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte < kFirstChar || byte >= kFirstChar + kCharCount) return false;
    const GlyphBitmap& glyph = gGlyphs[byte - kFirstChar];
    if (!glyph.bits.empty() && glyph.width > 0 && glyph.height > 0) {
      const int x = pen - static_cast<int>(glyph.xOrigin), y = -static_cast<int>(glyph.yOrigin);
      left = inked ? std::min(left, x) : x;
      bottom = inked ? std::min(bottom, y) : y;
      right = inked ? std::max(right, x + glyph.width) : x + glyph.width;
      top = inked ? std::max(top, y + glyph.height) : y + glyph.height;
      inked = true;
    }
    pen += static_cast<int>(glyph.advance);
  }
  const int width = right - left, height = top - bottom;
  const size_t rowBytes = static_cast<size_t>((width + 7) / 8);
  gComposed.assign(std::max<size_t>(rowBytes * height, 1), 0);
  pen = 0;
  for (size_t i = 0; i < length; ++i) {
    const GlyphBitmap& glyph = gGlyphs[static_cast<unsigned char>(text[i]) - kFirstChar];
    if (!glyph.bits.empty() && glyph.width > 0 && glyph.height > 0) {
      const int x0 = pen - static_cast<int>(glyph.xOrigin) - left;
      const int y0 = -static_cast<int>(glyph.yOrigin) - bottom;
      for (int y = 0; y < glyph.height; ++y) {
        GLubyte* row = gComposed.data() + static_cast<size_t>(y0 + y) * rowBytes;
        for (int x = 0; x < glyph.width; ++x) {
          if (BitAt(glyph, x, y)) row[(x0 + x) / 8] |= static_cast<GLubyte>(0x80 >> ((x0 + x) % 8));
        }
      }
    }
    pen += static_cast<int>(glyph.advance);
  }
  PushTightBitmapUnpacking();
  glBitmap(width, height, static_cast<GLfloat>(-left), static_cast<GLfloat>(-bottom),
           static_cast<GLfloat>(pen), 0, gComposed.data());
  glPopClientAttrib();
  return true;
}

// The characters' display lists, or the same pixels as one composed bitmap where it can be had.
void DrawCharacters(const char* text, size_t length) {
  if (length == 0 || DrawComposed(text, length)) return;
  glPushAttrib(GL_LIST_BIT);
  glListBase(gFontBase - kFirstChar);
  glCallLists(static_cast<GLsizei>(length), GL_UNSIGNED_BYTE, text);
  glPopAttrib();
}

}  // namespace

void BuildFont() {
  KeepGlyphs({});
  ForgetMeasuredTexts();
  ++gFontGeneration;
  gFontBase = glGenLists(kCharCount);
  FontRequest request;
  request.face = "Arial";
  request.height = -14;
  request.weight = 500;
  std::vector<GlyphBitmap> glyphs;
  if (!ThePlatform().CreateFont(request) ||
      !ThePlatform().GlyphBitmaps(kFirstChar, kCharCount, glyphs) || gFontBase == 0)
    return;
  PushTightBitmapUnpacking();
  // A blank glyph still needs a bitmap, or the list does not move the raster position.
  static const GLubyte kBlank[1] = {0};
  for (size_t i = 0; i < glyphs.size() && i < kCharCount; ++i) {
    const GlyphBitmap& glyph = glyphs[i];
    const bool blank = glyph.bits.empty();
    glNewList(gFontBase + static_cast<GLuint>(i), GL_COMPILE);
    glBitmap(blank ? 0 : glyph.width, blank ? 0 : glyph.height, glyph.xOrigin, glyph.yOrigin,
             glyph.advance, 0, blank ? kBlank : glyph.bits.data());
    glEndList();
  }
  glPopClientAttrib();
  KeepGlyphs(std::move(glyphs));
}

void KillFont() {
  if (gFontBase != 0) glDeleteLists(gFontBase, kCharCount);
  KeepGlyphs({});
  gFontBase = 0;
  ForgetMeasuredTexts();
  ThePlatform().DeleteFont();
}

void PrintBoxed(const char* format, ...) {
  if (!format) return;
  char text[256];
  va_list args;
  va_start(args, format);
  FormatOverlayText(text, format, args);
  va_end(args);
  int width = 0, height = 0;
  TextExtent(text, width, height);
  int x, y;
  RasterPosition(x, y);
  glRecti(x - 4, y - 4, x + width + 3, y + height - 1);
  DrawCharacters(text, std::strlen(text));
}

void PrintMultiline(const char* format, ...) {
  if (!format) return;
  char text[256];
  va_list args;
  va_start(args, format);
  FormatOverlayText(text, format, args);
  va_end(args);
  int x0, y;
  RasterPosition(x0, y);
  for (const char* c = text; *c;) {
    if (*c == '\n') {
      y -= kLineHeight;
      glRasterPos2i(x0, y);
      ++c;
    } else if (*c == '\t') {
      int cx, cy;
      RasterPosition(cx, cy);
      glRasterPos2i(x0 + ((cx - x0) / kTabWidth + 1) * kTabWidth, cy);
      ++c;
    } else {
      // The characters up to the next line feed or tab at once.
      const size_t run = std::strcspn(c, "\n\t");
      DrawCharacters(c, run);
      c += run;
    }
  }
}

void OverlayList::Draw(int windowWidth, int windowHeight, void (*draw)()) {
  if (list != 0 && width == windowWidth && height == windowHeight && font == gFontGeneration) {
    glCallList(list);
    return;
  }
  Release();
  GLint compiling = 0;
  glGetIntegerv(GL_LIST_INDEX, &compiling);
  if (compiling == 0) list = glGenLists(1);
  if (list == 0) {
    draw();
    return;
  }
  // Compiled while it is drawn, so that what it reads back (the raster position) is current.
  glNewList(list, GL_COMPILE_AND_EXECUTE);
  draw();
  glEndList();
  width = windowWidth;
  height = windowHeight;
  font = gFontGeneration;
}

void OverlayList::Release() {
  if (list != 0) glDeleteLists(list, 1);
  list = 0;
}
