#include <GL/gl.h>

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

void CallCharacterLists(const char* text, size_t length) {
  glPushAttrib(GL_LIST_BIT);
  glListBase(gFontBase - kFirstChar);
  glCallLists(static_cast<GLsizei>(length), GL_UNSIGNED_BYTE, text);
  glPopAttrib();
}

}  // namespace

void BuildFont() {
  gFontBase = glGenLists(kCharCount);
  FontRequest request;
  request.face = "Arial";
  request.height = -14;
  request.weight = 500;
  std::vector<GlyphBitmap> glyphs;
  if (!ThePlatform().CreateFont(request) ||
      !ThePlatform().GlyphBitmaps(kFirstChar, kCharCount, glyphs) || gFontBase == 0)
    return;
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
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
}

void KillFont() {
  if (gFontBase != 0) glDeleteLists(gFontBase, kCharCount);
  gFontBase = 0;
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
  ThePlatform().TextExtent(text, width, height);
  int x, y;
  RasterPosition(x, y);
  glRecti(x - 4, y - 4, x + width + 3, y + height - 1);
  CallCharacterLists(text, std::strlen(text));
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
  glPushAttrib(GL_LIST_BIT);
  glListBase(gFontBase - kFirstChar);
  for (const char* c = text; *c; ++c) {
    if (*c == '\n') {
      y -= kLineHeight;
      glRasterPos2i(x0, y);
    } else if (*c == '\t') {
      int cx, cy;
      RasterPosition(cx, cy);
      glRasterPos2i(x0 + ((cx - x0) / kTabWidth + 1) * kTabWidth, cy);
    } else {
      glCallLists(1, GL_UNSIGNED_BYTE, c);
    }
  }
  glPopAttrib();
}
