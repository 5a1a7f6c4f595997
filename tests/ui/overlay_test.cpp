/*
 * Draws overlay text, boxes and display lists into a 400 x 300 off-screen buffer and checks them
 * by reading back pixels and the raster position. The tests share one GL context, made once for
 * the suite, while each gets its own platform, fresh matrices, a black picture and a newly built
 * font. The platform has to be set before BuildFont, which takes the glyphs from it. Some tests
 * swap in another platform, to count measurements or to supply awkward glyphs, and put the
 * fixture's back before their own goes out of scope.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "egl_context.h"
#include "platform/platform.h"
#include "ui/ui.h"

namespace {

constexpr int kWidth = 400, kHeight = 300;

class OverlayTest : public ::testing::Test {
 protected:
  static HeadlessGLContext* gl;
  HeadlessPlatform platform;  // glyphs 10 pixels wide, text 16 pixels high

  static void SetUpTestSuite() {
    gl = new HeadlessGLContext;
    ASSERT_TRUE(gl->Create(kWidth, kHeight));
  }
  static void TearDownTestSuite() {
    delete gl;
    gl = nullptr;
  }
  void SetUp() override {
    SetPlatform(&platform);
    glViewport(0, 0, kWidth, kHeight);
    // One unit is one pixel with the origin at the lower left, so the coordinates given to
    // glRasterPos2i are also those that Raster and IsWhite use.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, 0, kHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    BuildFont();
  }
  void TearDown() override {
    KillFont();
    // The platform is a member of the fixture, so the pointer to it must not outlive the test.
    SetPlatform(nullptr);
  }

  // The raster position in window pixels; after text it is where the next glyph would start.
  static void Raster(int& x, int& y) {
    GLint position[4];
    glGetIntegerv(GL_CURRENT_RASTER_POSITION, position);
    x = position[0];
    y = position[1];
  }
  static bool IsWhite(int x, int y) {
    GLubyte pixel[4];
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255;
  }
};

HeadlessGLContext* OverlayTest::gl = nullptr;

TEST_F(OverlayTest, FontIsArialOf14PixelsWithOneListPerCharacter) {
  EXPECT_EQ(platform.font.face, "Arial");
  EXPECT_EQ(platform.font.height, -14);
  EXPECT_EQ(platform.font.weight, 500);
  ASSERT_NE(gFontBase, 0u);
  EXPECT_TRUE(glIsList(gFontBase));
  // Base + 0 is the space, character 32, so base + 95 is character 127.
  EXPECT_TRUE(glIsList(gFontBase + 95));
}

TEST_F(OverlayTest, TabGoesToTheNextMultipleOf100FromTheLineStart) {
  struct Case {
    int charsBefore;  // 10 pixels each
    int expectedOffset;
  } cases[] = {{0, 100}, {3, 100}, {9, 100}, {10, 200}, {15, 200}, {20, 300}};
  // Stops count from the line's start at x = 50, not from the window's edge. Three characters end
  // 30 pixels in, and the tab goes to 100; ten end exactly on the stop at 100, and the tab goes on
  // to 200.
  for (const Case& c : cases) {
    glRasterPos2i(50, 200);
    PrintMultiline("%s\t", std::string(static_cast<size_t>(c.charsBefore), 'x').c_str());
    int x, y;
    Raster(x, y);
    EXPECT_EQ(x, 50 + c.expectedOffset) << c.charsBefore << " characters before the tab";
    EXPECT_EQ(y, 200);
  }
}

TEST_F(OverlayTest, LineFeedStartsTheNextLine18PixelsLower) {
  glRasterPos2i(30, 250);
  PrintMultiline("ab\ncd\n\te");
  int x, y;
  Raster(x, y);
  // The third line starts again at x = 30, the tab takes it to 130 and the "e" to 140.
  EXPECT_EQ(x, 30 + 100 + 10);
  EXPECT_EQ(y, 250 - 2 * 18);
}

TEST_F(OverlayTest, BoxedTextIsDrawnInTheRasterColourOnABoxOfTheCurrentColour) {
  // glRasterPos latches the current colour for bitmaps, so the text stays black although white is
  // set before printing.
  glColor3f(0, 0, 0);
  glRasterPos2i(20, 30);
  glColor3f(1, 1, 1);
  PrintBoxed("a%s", "bc");  // 30 x 16 pixels
  // The box covers (x - 4, y - 4) to (x + w + 3, y + h - 1).
  EXPECT_TRUE(IsWhite(16, 26));
  // With w = 30 and h = 16 the far corner is (53, 45), and a rectangle does not fill its far
  // edges, so (52, 44) is the last white pixel.
  EXPECT_TRUE(IsWhite(52, 44));
  EXPECT_FALSE(IsWhite(15, 26));
  EXPECT_FALSE(IsWhite(16, 25));
  EXPECT_FALSE(IsWhite(53, 44));
  EXPECT_FALSE(IsWhite(52, 45));
  // Glyphs are 9 pixels of ink and 1 of gap, in the black raster colour.
  EXPECT_FALSE(IsWhite(22, 35));
  // The "a" has ink from x = 20 to 28, so the box shows through at 29, and the "b" starts at 30.
  EXPECT_TRUE(IsWhite(29, 35));
  EXPECT_FALSE(IsWhite(30, 35));
  int x, y;
  Raster(x, y);
  EXPECT_EQ(x, 50);
}

TEST_F(OverlayTest, NullFormatDrawsNothing) {
  glRasterPos2i(20, 30);
  PrintBoxed(nullptr);
  PrintMultiline(nullptr);
  int x, y;
  Raster(x, y);
  EXPECT_EQ(x, 20);
  // This pixel would lie in the 4-pixel margin of a box, so even a box around no text would show.
  EXPECT_FALSE(IsWhite(17, 27));
}

// The headless platform, counting the texts it measures.
class MeasuringPlatform : public HeadlessPlatform {
 public:
  int measured = 0;
  void TextExtent(const std::string& text, int& width, int& height) override {
    ++measured;
    HeadlessPlatform::TextExtent(text, width, height);
  }
};

TEST_F(OverlayTest, RepeatedTextsAreMeasuredOnceUntilTheFontChanges) {
  MeasuringPlatform measuring;
  SetPlatform(&measuring);
  const char* texts[] = {"Location: 1.0", "Facing: 0.0", "60fps", "Location: 1.0", "60fps"};
  for (int frame = 0; frame < 3; ++frame) {
    for (const char* text : texts) {
      glRasterPos2i(20, 30);
      PrintBoxed("%s", text);
    }
  }
  // Fifteen calls, but three different texts.
  EXPECT_EQ(measuring.measured, 3);
  // A read-out that changes every frame does not push out the texts that repeat.
  for (int i = 0; i < 20; ++i) {
    // Used again before each new text, so it has to be kept by its last use and not by its age.
    // The read-outs run from 0fps to 19fps, so none of them is already known.
    PrintBoxed("Location: 1.0");
    PrintBoxed("%dfps", i);
  }
  EXPECT_EQ(measuring.measured, 3 + 20);
  PrintBoxed("Location: 1.0");
  EXPECT_EQ(measuring.measured, 3 + 20);
  // Eight other texts do.
  for (int i = 0; i < 8; ++i) PrintBoxed("text %d", i);
  PrintBoxed("Location: 1.0");
  EXPECT_EQ(measuring.measured, 3 + 20 + 8 + 1);
  KillFont();
  BuildFont();
  PrintBoxed("text 7");
  // "text 7" was measured a moment ago, but its size belonged to the font that was killed.
  EXPECT_EQ(measuring.measured, 3 + 20 + 8 + 1 + 1);
  SetPlatform(&platform);
}

// Counts the runs of DrawPanel, which tells a compilation from a replay of the list.
int gPanelDraws = 0;

// From x = 40, "ab" ends at 60, the tab goes to 140 and "c" is drawn there. The line feed returns
// to x = 40 at y = 182, and "d" leaves the raster position at (50, 182).
void DrawPanel() {
  ++gPanelDraws;
  glColor3f(1, 1, 1);
  glRasterPos2i(40, 200);
  PrintMultiline("ab\tc\nd");
  glRecti(10, 10, 20, 20);
}

TEST_F(OverlayTest, AnOverlayListIsCompiledOnceForAWindowSizeAndFontAndDrawsTheSame) {
  gPanelDraws = 0;
  OverlayList panel;
  panel.Draw(kWidth, kHeight, DrawPanel);
  EXPECT_EQ(gPanelDraws, 1);
  ASSERT_NE(panel.list, 0u);
  EXPECT_TRUE(IsWhite(140, 205));  // "c" after the tab, drawn while compiling
  int x, y;
  Raster(x, y);
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 182);

  // With the picture cleared and DrawPanel not run again, the pixels and the raster position below
  // can come only from the list.
  glClear(GL_COLOR_BUFFER_BIT);
  panel.Draw(kWidth, kHeight, DrawPanel);
  EXPECT_EQ(gPanelDraws, 1);
  EXPECT_TRUE(IsWhite(140, 205));
  EXPECT_TRUE(IsWhite(15, 15));
  Raster(x, y);
  EXPECT_EQ(x, 50);

  panel.Draw(kWidth - 1, kHeight, DrawPanel);  // another window size
  EXPECT_EQ(gPanelDraws, 2);
  KillFont();
  BuildFont();
  panel.Draw(kWidth - 1, kHeight, DrawPanel);  // another font
  EXPECT_EQ(gPanelDraws, 3);

  // Inside another list's compilation it draws without a list of its own.
  panel.Release();
  // GL does not allow glNewList while another list is being compiled, so the panel must call
  // DrawPanel directly. The glGetError check at the end would catch a nested attempt.
  GLuint outer = glGenLists(1);
  glNewList(outer, GL_COMPILE);
  panel.Draw(kWidth, kHeight, DrawPanel);
  glEndList();
  EXPECT_EQ(panel.list, 0u);
  EXPECT_EQ(gPanelDraws, 4);
  glDeleteLists(outer, 1);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Glyphs of uneven shapes that overlap their neighbours: random ink, origins left of and below
// the pen, advances shorter than the ink.
class UnevenFontPlatform : public HeadlessPlatform {
 public:
  bool GlyphBitmaps(int firstChar, int count, std::vector<GlyphBitmap>& glyphs) override {
    // The fixed seed gives the same glyphs at each BuildFont.
    std::mt19937 random(5);
    glyphs.assign(static_cast<size_t>(count), GlyphBitmap());
    for (int i = 0; i < count; ++i) {
      GlyphBitmap& glyph = glyphs[static_cast<size_t>(i)];
      glyph.advance = static_cast<float>(3 + random() % 7);
      // The space has an advance but no ink.
      if (firstChar + i == ' ') continue;
      glyph.width = 1 + static_cast<int>(random() % 12);
      glyph.height = 1 + static_cast<int>(random() % 15);
      // The remainder is unsigned, so it is made an int before 1 is taken off; otherwise 0 - 1
      // would wrap to a huge number. The origins run from -1 to 2.
      glyph.xOrigin = static_cast<float>(static_cast<int>(random() % 4) - 1);
      glyph.yOrigin = static_cast<float>(random() % 5);
      // Rows are padded to whole bytes: a glyph 12 pixels wide takes 2 bytes a row.
      glyph.bits.resize(static_cast<size_t>((glyph.width + 7) / 8) * glyph.height);
      for (unsigned char& byte : glyph.bits) byte = static_cast<unsigned char>(random());
    }
    return true;
  }
};

// The text as the glyph lists draw it one by one, line feeds and tabs as PrintMultiline has them.
void DrawGlyphByGlyph(const std::string& text) {
  int x0, y;
  GLint position[4];
  glGetIntegerv(GL_CURRENT_RASTER_POSITION, position);
  x0 = position[0];
  y = position[1];
  // With this base a character's own code selects its list, as the space, 32, lands on gFontBase.
  glListBase(gFontBase - 32);
  for (char c : text) {
    if (c == '\n') {
      y -= 18;
      glRasterPos2i(x0, y);
    } else if (c == '\t') {
      glGetIntegerv(GL_CURRENT_RASTER_POSITION, position);
      glRasterPos2i(x0 + ((position[0] - x0) / 100 + 1) * 100, position[1]);
    } else {
      glCallLists(1, GL_UNSIGNED_BYTE, &c);
    }
  }
  glListBase(0);
}

// The whole picture, for comparing two drawings. Rows of four-byte pixels need no padding at the
// default pack alignment.
std::vector<GLubyte> Screen() {
  std::vector<GLubyte> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

TEST_F(OverlayTest, TextDrawsThePixelsOfItsGlyphsOneByOne) {
  UnevenFontPlatform uneven;
  SetPlatform(&uneven);
  // SetUp built the font from the fixture's platform, so it is built again to take the uneven
  // glyphs.
  KillFont();
  BuildFont();
  const std::string text =
      "Keyboard Controls:\nH\tDisplay this help screen\n1-6\tSet movement "
      "speed\nW/S/A/D\tMove\n\tESC {|}~ !\"#$%&'()*+,-./ at the edge";
  // The last two starts test the window's edges. From (390, 20) the text runs off the right side,
  // and its third line, at y = -16, has an invalid raster position, where GL draws nothing.
  for (auto [x, y] : {std::pair{100, 200}, std::pair{2, 290}, std::pair{390, 20}}) {
    SCOPED_TRACE(testing::Message() << "from " << x << ", " << y);
    glColor3f(1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glRasterPos2i(x, y);
    DrawGlyphByGlyph(text);
    GLfloat expectedEnd[4], end[4];
    // Read as floats, so that a drift of less than a pixel shows as well.
    glGetFloatv(GL_CURRENT_RASTER_POSITION, expectedEnd);
    const std::vector<GLubyte> expected = Screen();
    glClear(GL_COLOR_BUFFER_BIT);
    glRasterPos2i(x, y);
    PrintMultiline("%s", text.c_str());
    glGetFloatv(GL_CURRENT_RASTER_POSITION, end);
    EXPECT_TRUE(Screen() == expected);
    EXPECT_EQ(end[0], expectedEnd[0]);
    EXPECT_EQ(end[1], expectedEnd[1]);
  }
  // The uneven platform ends with this body, before TearDown, so the fixture's platform and font
  // are restored here.
  KillFont();
  SetPlatform(&platform);
  BuildFont();
}

}  // namespace
