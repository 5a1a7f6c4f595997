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

namespace {

namespace fs = std::filesystem;

const std::string kVeldview = std::string(VV_BINARY_DIR) + "/veldview";
const std::string kWithXvfb = std::string(VV_SOURCE_DIR) + "/tests/e2e/with_xvfb.sh";
const std::string kDrivePick = std::string(VV_SOURCE_DIR) + "/tests/render/drive_pick.sh";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Where a world point appears in the 800 x 600 view of the player start (yaw 0, pitch 0, 60
// degrees vertical field of view), image coordinates with the top row 0.
void Project(Vector3 point, int& x, int& y) {
  const float focal = 300 / std::tan(30 * 3.14159265f / 180);
  Vector3 d = point - kDemoPlayerStart;
  x = static_cast<int>(400 + d.x / d.y * focal);
  y = static_cast<int>(300 - d.z / d.y * focal);
}

// Counts the pixels of [x0, x1) x [y0, y1) for which test(red, green, blue) holds.
template <typename Test>
int Count(const QImage& image, int x0, int y0, int x1, int y1, Test test) {
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      QRgb pixel = image.pixel(x, y);
      count += test(qRed(pixel), qGreen(pixel), qBlue(pixel)) ? 1 : 0;
    }
  }
  return count;
}

// One run of the program: the info window's text and the screenshot of its last frame.
class DemoRun {
 public:
  fs::path dir = fs::current_path() / "demo_run";
  int exitCode = -1;
  std::string error;

  DemoRun() {
    fs::remove_all(dir);
    if (!WriteDemoLevel((dir / "level").string(), error)) return;
    std::string command = "cd '" + dir.string() + "' && XDG_CONFIG_HOME='" +
                          (dir / "level/config").string() + "' WINEPREFIX='" +
                          (dir / "no-wine").string() + "' timeout 120 " + kWithXvfb + " " +
                          kDrivePick + " " + kVeldview + " level/demo-130.swp shot.png info.txt" +
                          " >out.txt 2>err.txt";
    int status = std::system(command.c_str());
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    error = ReadFile(dir / "err.txt");
  }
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
  EXPECT_GT(Count(image, 0, 45, 800, 260, tinted), band * 6 / 10);
  EXPECT_GT(Count(image, 0, 45, 800, 260, blue), band / 20);

  // The house's brick wall: red-brown, in more than one shade (a texture, not a colour).
  int x = 0, y = 0;
  Project(kDemoHouse + Vector3(0, 0, 2), x, y);
  auto brick = [](int r, int g, int b) { return r > g + 40 && r > b + 40; };
  auto darkBrick = [](int r, int g, int) { return r > g + 40 && r < 110; };
  auto lightBrick = [](int r, int g, int) { return r > g + 40 && r >= 120; };
  EXPECT_GT(Count(image, x - 10, y - 10, x + 10, y + 10, brick), 250) << x << "," << y;
  EXPECT_GT(Count(image, x - 10, y - 10, x + 10, y + 10, darkBrick), 10);
  EXPECT_GT(Count(image, x - 10, y - 10, x + 10, y + 10, lightBrick), 10);

  // The nearest tree's crown: leaves, with the sky and the background showing through.
  int top = 0, bottom = 0, left = 0, right = 0;
  Project(kDemoTree + Vector3(-kDemoTreeCrownRadius * 0.7f, 0, kDemoTreeCrownTop - 1), left, top);
  Project(kDemoTree + Vector3(kDemoTreeCrownRadius * 0.7f, 0, kDemoTreeCrownBottom + 1), right,
          bottom);
  const int area = (right - left) * (bottom - top);
  auto leaf = [](int r, int g, int b) { return g > r + 20 && g > b + 10; };
  auto notLeaf = [&](int r, int g, int b) { return !leaf(r, g, b); };
  EXPECT_GT(Count(image, left, top, right, bottom, leaf), area / 5) << left << "," << top;
  EXPECT_GT(Count(image, left, top, right, bottom, notLeaf), area / 10) << left << "," << top;

  // The selected monument is outlined in pink.
  Project(kDemoMonument + Vector3(0, 0, 2.5f), x, y);
  auto outline = [](int r, int g, int b) { return r > 230 && g > 100 && g < 160 && b > 170; };
  EXPECT_GT(Count(image, x - 30, y - 80, x + 30, y + 80, outline), 20) << x << "," << y;
}

// The player start looks at the monument: a click in the middle of the view selects it.
TEST(DemoLevelEndToEnd, ClickAndVDumpTheObjectAndTheViewShowsTheLevel) {
  DemoRun run;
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

}  // namespace
