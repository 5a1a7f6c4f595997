// The View menu in the real program on the demo level, each run on a private virtual X server:
// hiding a class, the statistics window while flying, the texture browser.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "demolevel.h"
#include "e2e/demo_run.h"
#include "e2e/demo_view.h"
#include "formats/formats.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// View menu item 2 is "CInstance": the house, the monument in the middle of the view and every
// other placed object go; a click there then selects nothing, so V dumps nothing.
TEST(ViewMenuEndToEnd, HidingCInstanceRemovesTheHouseAndLeavesNothingToPick) {
  DemoRun run("hide_instances", "--screenshot shot.png",
              "key:h view:2 key:Escape click-middle press:v focused:^Dialog$ focus-main");
  ASSERT_EQ(run.exitCode, 0) << run.error;
  EXPECT_EQ(ReadFile(run.dir / "info.txt"), "");
  QImage image(QString::fromStdString((run.dir / "shot.png").string()));
  ASSERT_EQ(image.width(), 800);

  int x = 0, y = 0;
  Project(kDemoHouse + Vector3(0, 0, 2), x, y);
  auto brick = [](int r, int g, int b) { return r > g + 40 && r > b + 40; };
  EXPECT_EQ(CountPixels(image, x - 10, y - 10, x + 10, y + 10, brick), 0) << x << "," << y;
  // The monument in the middle is gone, and nothing is outlined as selected.
  Project(kDemoMonument + Vector3(0, 0, 2.5f), x, y);
  auto purple = [](int r, int g, int b) { return r > g + 30 && b > g + 40; };
  auto outline = [](int r, int g, int b) { return r > 230 && g > 100 && g < 160 && b > 170; };
  EXPECT_EQ(CountPixels(image, x - 30, y - 80, x + 30, y + 80, purple), 0) << x << "," << y;
  EXPECT_EQ(CountPixels(image, 0, 0, 800, 600, outline), 0);
}

// The mean colour of [x0, x1) x [y0, y1).
void MeanColour(const QImage& image, int x0, int y0, int x1, int y1, double (&mean)[3]) {
  double sum[3] = {0, 0, 0};
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      QRgb pixel = image.pixel(x, y);
      sum[0] += qRed(pixel);
      sum[1] += qGreen(pixel);
      sum[2] += qBlue(pixel);
    }
  for (int c = 0; c < 3; ++c) mean[c] = sum[c] / ((x1 - x0) * (y1 - y0));
}

// The demo's path (layer 3) runs from the player's feet straight ahead, over the grass (layer 1).
// View menu items: 5 "Terrain", 6 to 8 "Terrain Layer 1" to "Terrain Layer 3".
TEST(ViewMenuEndToEnd, HidingTheTopTerrainLayerShowsTheGrassUnderThePath) {
  DemoRun shown("layers_shown", "--screenshot shot.png", "key:h");
  DemoRun hidden("layer_hidden", "--screenshot shot.png", "key:h view:8 handled");
  DemoRun noTerrain("terrain_hidden", "--screenshot shot.png", "key:h view:5 handled");
  ASSERT_EQ(shown.exitCode, 0) << shown.error;
  ASSERT_EQ(hidden.exitCode, 0) << hidden.error;
  ASSERT_EQ(noTerrain.exitCode, 0) << noTerrain.error;
  QImage withPath(QString::fromStdString((shown.dir / "shot.png").string()));
  QImage withoutPath(QString::fromStdString((hidden.dir / "shot.png").string()));
  QImage withoutGround(QString::fromStdString((noTerrain.dir / "shot.png").string()));
  ASSERT_EQ(withPath.width(), 800);
  ASSERT_EQ(withoutPath.width(), 800);
  ASSERT_EQ(withoutGround.width(), 800);

  double path[3], grass[3], none[3];
  MeanColour(withPath, 380, 560, 420, 600, path);
  MeanColour(withoutPath, 380, 560, 420, 600, grass);
  MeanColour(withoutGround, 380, 560, 420, 600, none);
  // Grass is green; the path is not, and hidden it leaves the grass below.
  EXPECT_GT(grass[1], grass[0] + 15) << grass[0] << "," << grass[1] << "," << grass[2];
  EXPECT_LT(path[1], path[0] + 15) << path[0] << "," << path[1] << "," << path[2];
  // Without the terrain only the white clear colour is left there.
  for (double channel : none) EXPECT_GT(channel, 250);
}

TEST(ViewMenuEndToEnd, StatisticsWindowShowsTheLinesAndFollowsTheFlight) {
  DemoRun run("statistics", "",
              // The window's text is refreshed once a second, and the frames drawn per second are
              // counted over the last second: a refresh comes after a second's wait.
              "key:h press:ctrl+i full:stats.txt sleep:1.2 copy:stats.txt:before.txt focus-main "
              "hold:w:1.5 sleep:1.2 copy:stats.txt:after.txt");
  ASSERT_EQ(run.exitCode, 0) << run.error;
  const std::string before = ReadFile(run.dir / "before.txt");
  const std::string after = ReadFile(run.dir / "after.txt");
  char start[64];
  std::snprintf(start, sizeof start, "Position: <%.2f, %.2f, %.2f>", kDemoPlayerStart.x,
                kDemoPlayerStart.y, kDemoPlayerStart.z);
  EXPECT_NE(before.find(start), std::string::npos) << before;
  for (const char* line :
       {"Frame time: ", "Facing: <0.0, 1.0, 0.0>",
        "Terrain Quads - Total: ", "NumVerts: ", "NumTris: ", "NumDisplayLists: ",
        "\ngVisibleVerts: ", "\ngVisibleTris: ", "\ngRawRGBTexMem: ", "\ngRawRGBATexMem: ",
        "\ngNeighbourTriTex: ", "\ngTex256: ", "\ngTexOther: ", "\ngVisibleDisplayLists: ",
        "\ngTotalTris: ", "\nFrames drawn per second: "})
    EXPECT_NE(before.find(line), std::string::npos) << line << "\nin:\n" << before;
  EXPECT_EQ(before.find("Frames drawn per second: 0.0"), std::string::npos) << before;
  float x = 0, y = 0, z = 0;
  const size_t at = after.find("Position: <");
  ASSERT_NE(at, std::string::npos) << after;
  ASSERT_EQ(std::sscanf(after.c_str() + at, "Position: <%f, %f, %f>", &x, &y, &z), 3);
  // Flown forward along +y, by one frame's step at least (a tenth of a second at speed 3.3),
  // however few frames the machine drew while W was down.
  EXPECT_GT(y, kDemoPlayerStart.y + 0.3f);
  EXPECT_FLOAT_EQ(x, kDemoPlayerStart.x);
}

// View menu item 1 is "Textures…".
TEST(ViewMenuEndToEnd, TextureBrowserListsEveryRecord) {
  // The list is complete before the browser has painted it; nothing tells when it has.
  DemoRun run("textures", "",
              "key:h view:1 full:textures.txt focused:^Textures$ sleep:0.5 grab:screen.png");
  ASSERT_EQ(run.exitCode, 0) << run.error;
  PidFile directory;
  ASSERT_TRUE(directory.Load((run.dir / "level/data/demo-130.pid").string().c_str()));
  std::istringstream lines(ReadFile(run.dir / "textures.txt"));
  std::string line;
  size_t entries = 0;
  while (std::getline(lines, line)) {
    const TextureRecord& record = directory.records.at(entries);
    const std::string expected =
        "#" + std::to_string(entries) + "  " + std::to_string(record.width) + " x " +
        std::to_string(record.height) + ", " + std::to_string(record.bitsPerTexel) + " bit";
    EXPECT_EQ(line.rfind(expected, 0), 0u) << line;
    EXPECT_EQ(line.find("transparent") != std::string::npos, record.transparent != 0) << line;
    ++entries;
  }
  EXPECT_EQ(entries, directory.records.size());

  // The leaves' thumbnails show the checkerboard's two greys through their see-through texels.
  QImage screen(QString::fromStdString((run.dir / "screen.png").string()));
  ASSERT_FALSE(screen.isNull());
  auto grey = [](int level) {
    return [level](int r, int g, int b) { return r == level && g == level && b == level; };
  };
  EXPECT_GT(CountPixels(screen, 0, 0, screen.width(), screen.height(), grey(0x99)), 2000);
  EXPECT_GT(CountPixels(screen, 0, 0, screen.width(), screen.height(), grey(0xDD)), 2000);
}

}  // namespace
