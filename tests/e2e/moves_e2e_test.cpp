// Moves in the view of the real program on the demo level, on a private virtual X server: G with
// an axis and a typed distance, moves cancelled by Escape and by a right click, the arrow and page
// keys, undo and redo across saves, R with a typed angle, and the ground repainted under the
// moved monument. The saved files are read back with the inspector's scene dump.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/demo_run.h"
#include "e2e/demo_view.h"

namespace {

namespace fs = std::filesystem;

const std::string kInspect = std::string(VV_BINARY_DIR) + "/tools/inspect/veldview-inspect";
const std::string kTitle = "Veldmoor Level Viewer (VeldView v0.0) - demo";

class Placement {
 public:
  float position[3] = {-99, -99, -99};
  float rotation[3] = {-99, -99, -99};
};

// The monument's position and rotation in the scene dump of the level with its GRF file replaced.
Placement MonumentIn(const fs::path& dir, const std::string& grf) {
  Placement placed;
  const std::string command = "cd '" + dir.string() + "' && " + kInspect +
                              " scene level/demo-130.swp --grf " + grf + " >scene.json 2>/dev/null";
  if (std::system(command.c_str()) != 0) return placed;
  const std::string json = ReadFile(dir / "scene.json");
  const size_t monument = json.find("\"name\":\"Monument\"");
  if (monument == std::string::npos) return placed;
  const size_t position = json.find("\"position\":[", monument);
  const size_t rotation = json.find("\"rotation\":[", monument);
  if (position == std::string::npos || rotation == std::string::npos) return placed;
  std::sscanf(json.c_str() + position, "\"position\":[%f,%f,%f", &placed.position[0],
              &placed.position[1], &placed.position[2]);
  std::sscanf(json.c_str() + rotation, "\"rotation\":[%f,%f,%f", &placed.rotation[0],
              &placed.rotation[1], &placed.rotation[2]);
  return placed;
}

void ExpectPlaced(const Placement& placed, Vector3 position, float degrees) {
  EXPECT_EQ(placed.position[0], position.x);
  EXPECT_EQ(placed.position[1], position.y);
  EXPECT_EQ(placed.position[2], position.z);
  EXPECT_EQ(placed.rotation[0], 0);
  EXPECT_EQ(placed.rotation[1], 0);
  EXPECT_NEAR(placed.rotation[2], degrees * 3.14159265f / 180, 1e-6f);
}

std::vector<std::string> Titles(const std::string& out) {
  std::vector<std::string> titles;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(kTitle, 0) == 0) titles.push_back(line.substr(kTitle.size()));
  return titles;
}

// Mean brightness of a small patch of ground around a world point of the start view.
double GroundBrightness(const QImage& image, Vector3 point) {
  int x = 0, y = 0;
  Project(point, x, y);
  double sum = 0;
  for (int row = y - 2; row < y + 2; ++row)
    for (int column = x - 10; column < x + 10; ++column) sum += qGray(image.pixel(column, row));
  return sum / 80;
}

std::vector<fs::path> Pictures(const fs::path& folder) {
  std::vector<fs::path> shots;
  for (const auto& entry : fs::directory_iterator(folder)) shots.push_back(entry.path());
  std::sort(shots.begin(), shots.end());
  return shots;
}

// One run, saved after each part: the monument in the middle of the view is selected and moved
// +2 along x (G X 2 Return); a move along y (G Y 5) is cancelled by Escape and a mouse move by a
// right click; Left, Up, Left and Page Up move it by the grid step; Ctrl+Z after a save, saved
// again, then Ctrl+Y; Page Down and G Y -7 bring it to the front of the path, where the pictures
// before and after show the ground; R 90 turns it, and last G moves it with the mouse. The camera
// never moves.
TEST(MovesEndToEnd, TypedMovesCancelsGridStepsUndoAcrossSavesAndTheGroundFollows) {
  const std::string save = "key:ctrl+s copy:level/data/demo.grf:";
  DemoRun run("moves", "--hide-help",
              "key:F12 key:Escape click-middle 'key:g x 2 Return' " + save +
                  "s1.grf title 'key:g y 5' key:Escape key:g mouse:80:0 button:3 "
                  "'key:Left Up Left Prior' " +
                  save + "s2.grf title key:ctrl+z title " + save +
                  "s3.grf title key:ctrl+y title " + save +
                  "s4.grf 'key:Next g y minus 7 Return' key:F12 'key:r 9 0 Return' " + save +
                  "s5.grf key:g mouse:100:0 button:1 " + save + "s6.grf");
  ASSERT_EQ(run.exitCode, 0) << run.error;

  const Vector3 start = kDemoMonument;
  ExpectPlaced(MonumentIn(run.dir, "s1.grf"), start + Vector3(2, 0, 0), 0);
  ExpectPlaced(MonumentIn(run.dir, "s2.grf"), start + Vector3(0, 1, 1), 0);
  ExpectPlaced(MonumentIn(run.dir, "s3.grf"), start + Vector3(0, 1, 0), 0);
  ExpectPlaced(MonumentIn(run.dir, "s4.grf"), start + Vector3(0, 1, 1), 0);
  ExpectPlaced(MonumentIn(run.dir, "s5.grf"), start + Vector3(0, -6, 0), 90);
  // G with the mouse: 100 pixels to the right at 20 units in front of the camera.
  const Placement dragged = MonumentIn(run.dir, "s6.grf");
  EXPECT_NEAR(dragged.position[0], 100 * 20 * std::tan(30 * 3.14159265f / 180) / 300, 0.05f);
  EXPECT_NEAR(dragged.position[1], start.y - 6, 0.01f);
  EXPECT_EQ(dragged.position[2], start.z);
  // Saved, saved, undone, saved, redone.
  EXPECT_EQ(Titles(run.out), (std::vector<std::string>{"", "", "*", "", "*"})) << run.out;
  EXPECT_NE(run.out.find("\ncamera 0.0000,-20.0000,4.2000,-0.0000,0.0000\n"), std::string::npos)
      << run.out;

  // The shadow falls on the ground behind the monument, to the right: gone from its old place,
  // there at the new one.
  const std::vector<fs::path> shots = Pictures(run.dir / "home/Pictures");
  ASSERT_EQ(shots.size(), 2u);
  const QImage before(QString::fromStdString(shots[0].string()));
  const QImage after(QString::fromStdString(shots[1].string()));
  ASSERT_EQ(before.size(), QSize(800, 600));
  ASSERT_EQ(after.size(), before.size());
  const Vector3 shadow(2.4f, 4, 0);
  const Vector3 oldShadow = start + shadow, newShadow = start + Vector3(0, -6, 0) + shadow;
  EXPECT_LT(GroundBrightness(before, oldShadow), 0.8 * GroundBrightness(after, oldShadow));
  EXPECT_LT(GroundBrightness(after, newShadow), 0.8 * GroundBrightness(before, newShadow));
}

}  // namespace
