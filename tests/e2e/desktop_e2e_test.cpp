// The viewer as a desktop user meets it, on the demo level, each run on a private virtual X
// server: Escape and menus, the windows' Close buttons, scripted screenshots, the ground after
// Delete and with "Draw Outline", F12, text in its boxes, the save dialog and the mouse.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "demolevel.h"
#include "e2e/demo_run.h"
#include "e2e/demo_view.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

constexpr char kStartCamera[] = "\ncamera 0.0000,-20.0000,4.2000,-0.0000,0.0000\n";
// Options > Terrain > "Draw Outline" and Options > Renderer > "Shadows" through the keyboard, each
// key once its menu holds the keyboard.
const std::string kOutline =
    "press:alt+o menu:Options press:t menu:Terrain press:o no-menu handled ";
const std::string kShadows =
    "press:alt+o menu:Options press:Down press:Right menu:Renderer press:Down press:Return no-menu "
    "handled ";

// The lines the "windows" step printed, in order.
std::vector<std::string> WindowLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("windows ", 0) == 0) lines.push_back(line);
  return lines;
}

// Menus are windows without a name; the main window's GL surface is named "veldview".
int OpenMenus(const std::string& windowsLine) {
  int menus = 0;
  for (size_t at = windowsLine.find("\"veldview\""); at != std::string::npos;
       at = windowsLine.find("\"veldview\"", at + 1))
    ++menus;
  return menus - 1;
}

bool Shows(const std::string& windowsLine, const std::string& name) {
  return windowsLine.find("\"" + name) != std::string::npos;
}

bool FinalCamera(const std::string& out, float (&v)[5]) {
  const size_t at = out.rfind("camera ");
  return at != std::string::npos && std::sscanf(out.c_str() + at, "camera %f,%f,%f,%f,%f", &v[0],
                                                &v[1], &v[2], &v[3], &v[4]) == 5;
}

QImage Load(const fs::path& path) {
  return QImage(QString::fromStdString(path.string()));
}

// F12's pictures in the order they were written.
std::vector<fs::path> Screenshots(const fs::path& folder) {
  std::vector<fs::path> shots;
  for (const auto& entry : fs::directory_iterator(folder)) shots.push_back(entry.path());
  std::sort(shots.begin(), shots.end(), [](const fs::path& a, const fs::path& b) {
    return fs::last_write_time(a) < fs::last_write_time(b);
  });
  return shots;
}

bool IsCyan(QRgb pixel) {
  return qRed(pixel) < 100 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
}

// Pixels of rows [y0, y1) that differ by more than 12 in a channel, the terrain outline's cyan
// pixels of either picture aside.
int DifferingPixels(const QImage& a, const QImage& b, int y0, int y1) {
  int differing = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (IsCyan(p) || IsCyan(q)) continue;
      const int largest = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
      differing += largest > 12 ? 1 : 0;
    }
  return differing;
}

double MeanBrightness(const QImage& image, int x0, int y0, int x1, int y1) {
  double sum = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) sum += qGray(image.pixel(x, y));
  return sum / ((x1 - x0) * (y1 - y0));
}

// Text pixels (black) of rows [y0, y1) with a pixel within two to their right that is neither
// text nor the white box behind it.
int TextOutsideItsBox(const QImage& image, int y0, int y1) {
  auto text = [](QRgb p) { return qRed(p) < 40 && qGreen(p) < 40 && qBlue(p) < 40; };
  auto box = [](QRgb p) { return qRed(p) > 225 && qGreen(p) > 225 && qBlue(p) > 225; };
  int outside = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x + 2 < image.width(); ++x) {
      if (!text(image.pixel(x, y))) continue;
      for (int dx = 1; dx <= 2; ++dx) {
        const QRgb right = image.pixel(x + dx, y);
        if (!text(right) && !box(right)) ++outside;
      }
    }
  return outside;
}

// --frames 1 draws until the ground in view is painted; the long run is the reference. The read-
// outs' boxes hold their whole text.
TEST(DesktopEndToEnd, AScriptedScreenshotShowsTheWholeGroundAndTheTextInItsBoxes) {
  DemoRun one("frames_one", "--frames 1 --hide-help --screenshot shot.png", "");
  DemoRun many("frames_many", "--frames 120 --hide-help --screenshot shot.png", "");
  ASSERT_EQ(one.exitCode, 0) << one.error;
  ASSERT_EQ(many.exitCode, 0) << many.error;
  EXPECT_NE(one.out.find(kStartCamera), std::string::npos) << one.out;
  const QImage first = Load(one.dir / "shot.png"), later = Load(many.dir / "shot.png");
  ASSERT_EQ(first.size(), QSize(800, 600));
  ASSERT_EQ(later.size(), QSize(800, 600));

  // The ground strip below the objects: no black of an unpainted texture, as the long run.
  auto black = [](int r, int g, int b) { return r < 30 && g < 30 && b < 30; };
  EXPECT_EQ(CountPixels(first, 0, 400, 800, 600, black), 0);
  EXPECT_LT(DifferingPixels(first, later, 400, 600), 800 * 200 / 100);

  // Location and facing at the top left, frames per second at the top right.
  EXPECT_EQ(TextOutsideItsBox(first, 0, 45), 0);
  EXPECT_EQ(TextOutsideItsBox(later, 0, 45), 0);
  EXPECT_GT(CountPixels(first, 0, 0, 800, 45, black), 200);
}

// Escape closes the innermost menu; only in the view does it switch the mode. Mouse look shows
// the mode: 50 pixels right turn the camera by 20 degrees in flying mode, 25 down tilt it by 10.
TEST(DesktopEndToEnd, EscapeClosesOneMenuAtATimeAndSwitchesTheModeOnlyInTheView) {
  DemoRun run(
      "escape", "--hide-help",
      "key:Escape pointer-free press:alt+v menu:View press:Up press:Right 'menu:Saved Views' "
      "windows press:Escape menu:View windows press:Escape no-menu windows mouse:50:0 "
      "press:alt+v menu:View windows click-middle no-menu windows key:Escape centred mouse:0:25 "
      "press:b focused:^Dialog$ press:Escape focus-main windows mouse:50:0");
  ASSERT_EQ(run.exitCode, 0) << run.error;
  const std::vector<std::string> windows = WindowLines(run.out);
  ASSERT_EQ(windows.size(), 6u) << run.out;
  EXPECT_EQ(OpenMenus(windows[0]), 2) << windows[0];  // View > Saved Views
  EXPECT_EQ(OpenMenus(windows[1]), 1) << windows[1];
  EXPECT_EQ(OpenMenus(windows[2]), 0) << windows[2];
  EXPECT_EQ(OpenMenus(windows[3]), 1) << windows[3];
  EXPECT_EQ(OpenMenus(windows[4]), 0) << windows[4];  // the click in the view closed it
  // Escape leaves the info window open: the main window, given the keyboard after the Escape, has
  // handled its keys since.
  EXPECT_TRUE(Shows(windows[5], "Dialog")) << windows[5];
  float camera[5];
  ASSERT_TRUE(FinalCamera(run.out, camera)) << run.out;
  // Selection mode after the menus, flying after the Escape in the view, still flying after the
  // Escape in the info window.
  EXPECT_FLOAT_EQ(camera[3], 20);
  EXPECT_FLOAT_EQ(camera[4], 10);
}

// Each window closes by its "Close" button (click, Return, Space) and by Escape. Each key goes
// out once the window it is meant for has the keyboard: the statistics window or the texture
// browser once open, a full-size texture once open, the browser once that one is closed, the
// main window once the others are.
const std::string kStats = "focused:^Statistics$ ";
const std::string kNoStats = "gone:^Statistics$ focused:^Veldmoor ";
const std::string kBrowser = "focused:^Textures$ ";
const std::string kNoBrowser = "gone:^Textures$ focused:^Veldmoor ";
const std::string kTexture = "'focused:^Texture [0-9]' ";
const std::string kNoTexture = "'gone:^Texture [0-9]' focused:^Textures$ ";

TEST(DesktopEndToEnd, CloseButtonsAndEscapeCloseTheStatisticsAndTextureWindows) {
  DemoRun run("close", "--hide-help",
              "press:ctrl+i " + kStats + "windows press:Return " + kNoStats +
                  "windows press:ctrl+i " + kStats + "windows press:space " + kNoStats +
                  // The window widens at a refresh for a longer line; refreshes come once a
                  // second and say nothing, so the width is read after one more.
                  "windows press:ctrl+i full:stats.txt sleep:1.2 width:^Statistics$ "
                  "click-close:^Statistics$ " +
                  kNoStats + "windows press:ctrl+i " + kStats + "windows press:Escape " + kNoStats +
                  "windows press:ctrl+t full:textures.txt " + kBrowser +
                  "press:Down press:Return " + kTexture + "windows press:space " + kNoTexture +
                  "windows press:Return " + kTexture + "windows press:Return " + kNoTexture +
                  "windows press:Return " + kTexture + "windows 'click-close:^Texture [0-9]' " +
                  kNoTexture + "windows press:Return " + kTexture + "windows press:Escape " +
                  kNoTexture + "windows press:Escape " + kNoBrowser + "windows press:ctrl+t " +
                  kBrowser + "windows click-close:^Textures$ " + kNoBrowser +
                  "windows press:ctrl+t " + kBrowser + "windows press:shift+Tab press:Return " +
                  kNoBrowser + "windows press:ctrl+t " + kBrowser +
                  "windows press:shift+Tab press:space " + kNoBrowser + "windows");
  ASSERT_EQ(run.exitCode, 0) << run.error;
  const std::vector<std::string> windows = WindowLines(run.out);
  // Whether the statistics window, a full-size texture and the texture browser are open.
  const std::vector<std::string> expected = {
      "S--", "---", "S--", "---", "---", "S--", "---",                // statistics
      "-TB", "--B", "-TB", "--B", "-TB", "--B", "-TB", "--B", "---",  // full size, browser
      "--B", "---", "--B", "---", "--B", "---"};
  ASSERT_EQ(windows.size(), expected.size()) << run.out;
  for (size_t i = 0; i < windows.size(); ++i) {
    const std::string open = std::string(Shows(windows[i], "Statistics") ? "S" : "-") +
                             (Shows(windows[i], "Texture ") ? "T" : "-") +
                             (Shows(windows[i], "Textures") ? "B" : "-");
    EXPECT_EQ(open, expected[i]) << "step " << i << ": " << windows[i];
  }

  // The statistics window is wide enough for its longest line (about 7 pixels a character in
  // the fixed font, and its frame).
  size_t longest = 0;
  std::istringstream lines(ReadFile(run.dir / "stats.txt"));
  for (std::string line; std::getline(lines, line);) longest = std::max(longest, line.size());
  int width = 0;
  const size_t at = run.out.find("\nwidth ");
  ASSERT_NE(at, std::string::npos) << run.out;
  ASSERT_EQ(std::sscanf(run.out.c_str() + at, "\nwidth %d", &width), 1);
  EXPECT_GE(width, static_cast<int>(longest) * 7 + 40) << longest << " characters";
}

// F12 pictures in one run: the start view, with "Draw Outline", after deleting the monument in
// the middle (selected by a click in selection mode), three quick presses, then with Options >
// Renderer > "Shadows" off.
TEST(DesktopEndToEnd, TheGroundFollowsDeleteAndIgnoresTheOutlineAndEveryF12SavesAPicture) {
  DemoRun run("ground", "--hide-help",
              "key:Escape pointer-free key:F12 " + kOutline + "key:F12 " + kOutline +
                  "click-middle key:Delete key:F12 'key:F12 F12 F12' " + kShadows + "key:F12");
  ASSERT_EQ(run.exitCode, 0) << run.error;
  const std::vector<fs::path> shots = Screenshots(run.dir / "home/Pictures");
  ASSERT_EQ(shots.size(), 7u);
  const QImage start = Load(shots[0]), outlined = Load(shots[1]), deleted = Load(shots[2]);
  const QImage noShadows = Load(shots[6]);
  ASSERT_EQ(start.size(), QSize(800, 600));
  ASSERT_EQ(outlined.size(), start.size());
  ASSERT_EQ(deleted.size(), start.size());
  ASSERT_EQ(noShadows.size(), start.size());

  // The outline adds its cyan lines and changes nothing else of the ground (the status line at
  // the bottom aside).
  int cyan = 0;
  for (int y = 380; y < 560; ++y)
    for (int x = 0; x < 800; ++x) cyan += IsCyan(outlined.pixel(x, y)) ? 1 : 0;
  EXPECT_GT(cyan, 1000);
  EXPECT_EQ(DifferingPixels(start, outlined, 380, 560), 0);

  // The monument's shadow falls on the grass right of its foot, as a strip just above the band
  // of a tree's shadow; once the monument is deleted the strip is as bright as with no shadows.
  int x = 0, y = 0;
  Project(kDemoMonument, x, y);
  auto strip = [&](const QImage& image) {
    return MeanBrightness(image, x + 32, y - 7, x + 54, y - 3);
  };
  const double unshadowed = strip(noShadows);
  EXPECT_LT(strip(start), 0.8 * unshadowed) << "no shadow where the test looks: " << x << "," << y;
  EXPECT_GT(strip(deleted), 0.95 * unshadowed);
}

// A flight along the demo's path, F12 at its end; then "Draw Outline" on and Options > Renderer >
// "Shadows" off and on again, which bakes every quad in range once more while the outline is
// drawn (the last frame's screenshot). The ground looking down from the end of the flight is the
// same in both pictures, the cyan lines aside.
TEST(DesktopEndToEnd, TheGroundBakedWhileTheOutlineIsDrawnIsTheGroundWithout) {
  DemoRun run("outline_bake", "--hide-help --screenshot last.png",
              "hold:2:0.1 hold:w:1 mouse:40:50 hold:a:0.5 key:F12 "
              "'wait:home/Pictures/veldview-*.png' " +
                  kOutline + kShadows + kShadows);
  ASSERT_EQ(run.exitCode, 0) << run.error;
  float camera[5];
  ASSERT_TRUE(FinalCamera(run.out, camera)) << run.out;
  // Flown forward from y = -20: at speed 1, by a tenth of a unit a frame at least, however few
  // frames the machine drew while W was down.
  EXPECT_GT(camera[1], -20 + 0.1f) << run.out;
  EXPECT_GT(camera[4], 10) << run.out;  // looking down: no sky below row 300
  const std::vector<fs::path> shots = Screenshots(run.dir / "home/Pictures");
  ASSERT_EQ(shots.size(), 1u);
  const QImage plain = Load(shots[0]), outlined = Load(run.dir / "last.png");
  ASSERT_EQ(plain.size(), QSize(800, 600));
  ASSERT_EQ(outlined.size(), plain.size());

  auto cyan = [](int r, int g, int b) { return IsCyan(qRgb(r, g, b)); };
  EXPECT_EQ(CountPixels(plain, 0, 300, 800, 560, cyan), 0);
  EXPECT_GT(CountPixels(outlined, 0, 300, 800, 560, cyan), 1000);
  EXPECT_EQ(DifferingPixels(plain, outlined, 300, 560), 0);
}

// Ctrl+E in flying mode gives a dialog the mouse can use: flying mode holds the pointer, the
// dialog frees it, and closing the dialog (a click on Cancel, at its bottom right) brings flying
// mode's hold back. The run waits for a user, so it is not a --frames run.
TEST(DesktopEndToEnd, TheSaveDialogOfAnExportFreesThePointer) {
  DemoRun run(
      "save_dialog", "--hide-help",
      "pointer press:ctrl+e focused:^Export\\ Level$ windows pointer "
      "click-close:^Export\\ Level$ gone:^Export\\ Level$ focused:^Veldmoor windows pointer",
      "", true);
  ASSERT_EQ(run.exitCode, 0) << run.error;
  const std::vector<std::string> windows = WindowLines(run.out);
  ASSERT_EQ(windows.size(), 2u) << run.out;
  EXPECT_TRUE(Shows(windows[0], "Export Level")) << windows[0];
  EXPECT_FALSE(Shows(windows[1], "Export Level")) << windows[1];
  std::vector<std::string> pointer;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("pointer ", 0) == 0) pointer.push_back(line.substr(8));
  EXPECT_EQ(pointer, (std::vector<std::string>{"grabbed", "free", "grabbed"})) << run.out;
}

}  // namespace
