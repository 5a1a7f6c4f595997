// The real program on the demo level under a virtual X server: what the first view shows, and
// a click in selection mode followed by V, which puts the clicked object's value table into the
// info window.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "demolevel.h"
#include "e2e/demo_view.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

const std::string kVeldview = std::string(VV_BINARY_DIR) + "/veldview";
const std::string kWithXvfb = std::string(VV_SOURCE_DIR) + "/tests/e2e/with_xvfb.sh";
const std::string kDrivePick = std::string(VV_SOURCE_DIR) + "/tests/render/drive_pick.sh";
const std::string kDriveTerrain = std::string(VV_SOURCE_DIR) + "/tests/render/drive_terrain.sh";

// One run of the program in a folder of its own: a driver script given the program, the level,
// the screenshot's name and extra arguments; what it leaves in the folder.
class DemoRun {
 public:
  fs::path dir;
  int exitCode = -1;
  std::string error;

  DemoRun(const std::string& name, const std::string& script, const std::string& extra)
      : dir(fs::current_path() / name) {
    fs::remove_all(dir);
    if (!WriteDemoLevel((dir / "level").string(), error)) return;
    std::string command =
        "cd '" + dir.string() + "' && XDG_CONFIG_HOME='" + (dir / "level/config").string() +
        "' WINEPREFIX='" + (dir / "no-wine").string() + "' timeout 120 " + kWithXvfb + " " +
        script + " " + kVeldview + " level/demo-130.swp shot.png " + extra + " >out.txt 2>err.txt";
    int status = std::system(command.c_str());
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    error = ReadFile(dir / "err.txt");
  }
  QImage Screenshot() const { return QImage(QString::fromStdString((dir / "shot.png").string())); }
};

void ExpectValueTableOfTheMonument(const std::string& info) {
  EXPECT_EQ(info.rfind("\n\nValueTable: ", 0), 0u) << info;
  for (const char* line : {" Name = Old Monument", " Tangible = true", " Diffuse = 1.000000f",
                           " Visible = true", " Class = CInstance"}) {
    EXPECT_NE(info.find(line), std::string::npos) << line << "\nin:\n" << info;
  }
  // Members print from the last to the first.
  EXPECT_LT(info.find("Name = "), info.find("Class = "));
}

void ExpectSkyTexturedObjectsCutOutsAndOutline(const QImage& image) {
  // Sky: the cloud texture, tinted blue and in places deep blue, never the white clear colour.
  const int band = 800 * (260 - 45);
  auto tinted = [](int r, int g, int b) { return b >= r + 5 && !(r == 255 && g == 255); };
  auto blue = [](int r, int, int b) { return b > r + 40; };
  EXPECT_GT(CountPixels(image, 0, 45, 800, 260, tinted), band * 6 / 10);
  EXPECT_GT(CountPixels(image, 0, 45, 800, 260, blue), band / 20);

  // The house's brick wall: red-brown, in more than one shade (a texture, not a colour).
  int x = 0, y = 0;
  Project(kDemoHouse + Vector3(0, 0, 2), x, y);
  auto brick = [](int r, int g, int b) { return r > g + 40 && r > b + 40; };
  auto darkBrick = [](int r, int g, int) { return r > g + 40 && r < 110; };
  auto lightBrick = [](int r, int g, int) { return r > g + 40 && r >= 120; };
  EXPECT_GT(CountPixels(image, x - 10, y - 10, x + 10, y + 10, brick), 250) << x << "," << y;
  EXPECT_GT(CountPixels(image, x - 10, y - 10, x + 10, y + 10, darkBrick), 10);
  EXPECT_GT(CountPixels(image, x - 10, y - 10, x + 10, y + 10, lightBrick), 10);

  // The nearest tree's crown: leaves, with the sky and the background showing through.
  int top = 0, bottom = 0, left = 0, right = 0;
  Project(kDemoTree + Vector3(-kDemoTreeCrownRadius * 0.7f, 0, kDemoTreeCrownTop - 1), left, top);
  Project(kDemoTree + Vector3(kDemoTreeCrownRadius * 0.7f, 0, kDemoTreeCrownBottom + 1), right,
          bottom);
  const int area = (right - left) * (bottom - top);
  auto leaf = [](int r, int g, int b) { return g > r + 20 && g > b + 10; };
  auto notLeaf = [&](int r, int g, int b) { return !leaf(r, g, b); };
  EXPECT_GT(CountPixels(image, left, top, right, bottom, leaf), area / 5) << left << "," << top;
  EXPECT_GT(CountPixels(image, left, top, right, bottom, notLeaf), area / 10) << left << "," << top;

  // The selected monument is outlined in pink.
  Project(kDemoMonument + Vector3(0, 0, 2.5f), x, y);
  auto outline = [](int r, int g, int b) { return r > 230 && g > 100 && g < 160 && b > 170; };
  EXPECT_GT(CountPixels(image, x - 30, y - 80, x + 30, y + 80, outline), 20) << x << "," << y;
}

// The player start looks at the monument: a click in the middle of the view selects it.
TEST(DemoLevelEndToEnd, ClickAndVDumpTheObjectAndTheViewShowsTheLevel) {
  DemoRun run("demo_run", kDrivePick, "info.txt");
  ASSERT_EQ(run.exitCode, 0) << run.error;
  // The off-screen buffer of the terrain exists on the window system's GL.
  EXPECT_NE(ReadFile(run.dir / "debuglog.txt").find("Created a 128 x 128 pbuffer\n"),
            std::string::npos);
  ExpectValueTableOfTheMonument(ReadFile(run.dir / "info.txt"));
  QImage image(QString::fromStdString((run.dir / "shot.png").string()));
  ASSERT_EQ(image.width(), 800);
  ASSERT_EQ(image.height(), 600);
  ExpectSkyTexturedObjectsCutOutsAndOutline(image);
}

// The ground of the view: below the horizon, left of the help panel's place.
constexpr int kGroundTop = 340;

bool White(int r, int g, int b) {
  return r > 245 && g > 245 && b > 245;
}
// The background of a bake without layers.
bool ClearGrey(int r, int g, int b) {
  return std::abs(r - 204) < 8 && std::abs(g - 204) < 8 && std::abs(b - 204) < 8;
}
bool Cyan(int r, int g, int b) {
  return r < 80 && g > 200 && b > 200;
}
int Brightness(QRgb pixel) {
  return qRed(pixel) + qGreen(pixel) + qBlue(pixel);
}

// The ground is the baked terrain: grass and the path laid over it, never the window's white or
// the bake's grey; switching "Shadows" off through the menu takes the objects' shadows away.
TEST(DemoLevelEndToEnd, TheGroundIsTexturedAndShadowedUntilTheMenuTurnsShadowsOff) {
  DemoRun shadows("terrain_shadows", kDriveTerrain, "");
  ASSERT_EQ(shadows.exitCode, 0) << shadows.error;
  DemoRun plain("terrain_no_shadows", kDriveTerrain, "no-shadows");
  ASSERT_EQ(plain.exitCode, 0) << plain.error;
  const QImage image = shadows.Screenshot(), unshadowed = plain.Screenshot();
  ASSERT_EQ(image.size(), QSize(800, 600));
  ASSERT_EQ(unshadowed.size(), QSize(800, 600));

  const int ground = 800 * (600 - kGroundTop);
  auto grass = [](int r, int g, int b) { return g > r + 20 && g > b + 20; };
  auto path = [](int r, int g, int b) { return r > b + 30 && r >= g && r > 90; };
  auto bare = [](int r, int g, int b) { return White(r, g, b) || ClearGrey(r, g, b); };
  EXPECT_GT(CountPixels(image, 0, kGroundTop, 800, 600, grass), ground / 10);
  EXPECT_GT(CountPixels(image, 0, kGroundTop, 800, 600, path), ground / 5);
  EXPECT_LT(CountPixels(image, 0, kGroundTop, 800, 600, bare), ground / 100);

  // Shadowed texels keep at least half their brightness; unshadowed ones are the same.
  int darker = 0, brighter = 0;
  for (int y = 300; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      const int with = Brightness(image.pixel(x, y)), without = Brightness(unshadowed.pixel(x, y));
      darker += with < without * 8 / 10 ? 1 : 0;
      brighter += with > without + 30 ? 1 : 0;
    }
  }
  EXPECT_GT(darker, 200);
  EXPECT_LT(brighter, 50);
}

TEST(DemoLevelEndToEnd, DrawOutlineFromTheMenuTracesTheTerrainMeshInCyan) {
  DemoRun plain("terrain_plain", kDriveTerrain, "");
  ASSERT_EQ(plain.exitCode, 0) << plain.error;
  DemoRun outline("terrain_outline", kDriveTerrain, "outline");
  ASSERT_EQ(outline.exitCode, 0) << outline.error;
  EXPECT_LT(CountPixels(plain.Screenshot(), 0, kGroundTop, 800, 600, Cyan), 20);
  EXPECT_GT(CountPixels(outline.Screenshot(), 0, kGroundTop, 800, 600, Cyan), 2000);
  EXPECT_NE(ReadFile(outline.dir / "debuglog.txt").find("Created a 128 x 128 pbuffer\n"),
            std::string::npos);
}

}  // namespace
