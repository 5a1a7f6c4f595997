// The outliner in the real program on a private virtual X server, in one run on the demo level:
// with the dock open at the left of the view and the properties panel at its right, the view keeps
// its size; a pick in the view selects the object's row, a row selects its object (outlined in the
// view, shown in the panel), a double-click flies the camera to it, and the filter box narrows the
// rows as the user types; what reaches the screen beside the dock is the frame the program drew,
// shadows on the ground included.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "demo_run.h"
#include "demo_view.h"

namespace {

// The line of the outliner's state that shows the object's row ("  row Tower 4 demo_tower ...").
std::string RowLine(const std::string& state, const std::string& name) {
  const size_t at = state.find("  row " + name + " ");
  if (at == std::string::npos) return "";
  return state.substr(at, state.find('\n', at) - at);
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The screen x of the outliner's line that starts with what ("view-middle @X,Y"), or -1.
int OutlinerX(const std::string& state, const std::string& what) {
  const size_t line = state.find("\n" + what + " ");
  if (line == std::string::npos) return -1;
  const size_t at = state.find('@', line);
  return at == std::string::npos ? -1 : std::atoi(&state[at + 1]);
}

// The screen x of the properties panel's editor of the field ("Position X<tab>0<tab>X Y"), or -1.
int EditorX(const std::string& panel, const std::string& field) {
  const size_t line = panel.find("\n" + field + "\t");
  if (line == std::string::npos) return -1;
  const size_t at = panel.find('\t', line + field.size() + 2);
  return at == std::string::npos ? -1 : std::atoi(&panel[at + 1]);
}

// The mean grey of a 30 x 12 box of the view whose top left corner is at (x, y) in the image.
double MeanGrey(const QImage& image, int x, int y) {
  double sum = 0;
  for (int row = y; row < y + 12; ++row)
    for (int column = x; column < x + 30; ++column) sum += qGray(image.pixel(column, row));
  return sum / (30 * 12);
}

// The ground under the house's shadow, at the start camera, is darker than sunlit grass.
void ExpectHouseShadow(const QImage& image, int left, int top, const std::string& what) {
  ASSERT_GE(left, 0) << what;
  ASSERT_GE(top, 0) << what;
  ASSERT_LE(left + 300, image.width()) << what;
  ASSERT_LE(top + 452, image.height()) << what;
  EXPECT_LT(MeanGrey(image, left + 270, top + 320), 0.8 * MeanGrey(image, left + 20, top + 440))
      << what;
}

// The outline's pink, as the selection is drawn.
bool Pink(int red, int green, int blue) {
  return red > 200 && green > 90 && green < 170 && blue > 160 && blue < 240;
}

TEST(OutlinerEndToEnd, PickRowSelectionDoubleClickAndFilter) {
  DemoRun run("outliner", "--hide-help --screenshot last.png",
              "key:Escape press:alt+v menu:View press:o no-menu handled press:alt+v menu:View "
              "press:p no-menu handled click-on:outliner.txt:view-middle "
              "copy:outliner.txt:picked.txt grab:screen.png key:F12 'wait:home/Pictures/*.png' "
              "'click-on:outliner.txt:row Tower ' copy:outliner.txt:row.txt "
              "copy:properties.txt:panel.txt "
              // The flight to the tower lasts half a second of the clock.
              "'double-click-on:outliner.txt:row Tower ' sleep:1 handled "
              "click-on:outliner.txt:filter type:rock copy:outliner.txt:filtered.txt");
  ASSERT_EQ(run.exitCode, 0) << run.error;

  // The monument in the middle of the view beside the dock was picked: its row is selected.
  const std::string picked = ReadFile(run.dir / "picked.txt");
  EXPECT_TRUE(picked.starts_with("outliner shown\n")) << picked;
  EXPECT_TRUE(Contains(picked, "group CInstance")) << picked;
  EXPECT_TRUE(Contains(picked, "group Terrain Layer 1")) << picked;
  EXPECT_TRUE(Contains(RowLine(picked, "Monument"), " demo_monument selected")) << picked;
  EXPECT_FALSE(Contains(RowLine(picked, "Tower"), "selected")) << picked;

  // The tower's row clicked: that row alone is selected, and the panel shows the tower.
  const std::string row = ReadFile(run.dir / "row.txt");
  EXPECT_TRUE(Contains(RowLine(row, "Tower"), " demo_tower selected")) << row;
  EXPECT_FALSE(Contains(RowLine(row, "Monument"), "selected")) << row;
  const std::string panel = ReadFile(run.dir / "panel.txt");
  EXPECT_TRUE(panel.starts_with("title demo_tower (object ")) << panel;

  // The outliner's filter box lies left of the 800-pixel view, the panel's fields right of it.
  const int middle = OutlinerX(picked, "view-middle");
  ASSERT_GT(middle, 0) << picked;
  EXPECT_LT(OutlinerX(picked, "filter"), middle - 400) << picked;
  EXPECT_GT(EditorX(panel, "Position X"), middle + 400) << panel;

  // The screen beside the dock shows the frame drawn: the baked shadows on the ground as well.
  const size_t middleAt = picked.find("\nview-middle @");
  ASSERT_NE(middleAt, std::string::npos) << picked;
  const int middleY = std::atoi(&picked[picked.find(',', middleAt) + 1]);
  const QImage screen(QString::fromStdString((run.dir / "screen.png").string()));
  const int left = middle - 400, top = middleY - 300;
  ExpectHouseShadow(screen, left, top, "the screen");
  std::filesystem::path saved;
  for (const auto& entry : std::filesystem::directory_iterator(run.dir / "home/Pictures"))
    saved = entry.path();
  const QImage drawn(QString::fromStdString(saved.string()));
  ExpectHouseShadow(drawn, 0, 0, "the program's picture");
  if (!screen.isNull() && !drawn.isNull()) {
    EXPECT_NEAR(MeanGrey(screen, left + 270, top + 320), MeanGrey(drawn, 270, 320), 4);
  }

  // The filter keeps the rocks, by name in any case, and the group they are in.
  const std::string filtered = ReadFile(run.dir / "filtered.txt");
  EXPECT_TRUE(Contains(filtered, "\nfilter \"rock\"")) << filtered;
  EXPECT_TRUE(Contains(filtered, "\ngroup CInstance")) << filtered;
  EXPECT_FALSE(Contains(filtered, "group Terrain")) << filtered;
  EXPECT_FALSE(Contains(filtered, "row Tower")) << filtered;
  for (const char* model : {"demo_rock1", "demo_rock2", "demo_rock3"})
    EXPECT_TRUE(Contains(filtered, model)) << filtered;

  // The double-click flew the camera to look at the tower from near it.
  float v[5];
  const size_t at = run.out.rfind("camera ");
  ASSERT_NE(at, std::string::npos) << run.out;
  ASSERT_EQ(
      std::sscanf(run.out.c_str() + at, "camera %f,%f,%f,%f,%f", &v[0], &v[1], &v[2], &v[3], &v[4]),
      5);
  const Vector3 camera(v[0], v[1], v[2]);
  const float yaw = v[3] * 3.14159265f / 180, pitch = v[4] * 3.14159265f / 180;
  const Vector3 facing(std::sin(yaw) * std::cos(pitch), std::cos(yaw) * std::cos(pitch),
                       -std::sin(pitch));
  const Vector3 toTower = kDemoTower - camera;
  EXPECT_LT(Length(toTower), 25) << run.out;
  // It looks at the middle of the tower's bounds, above its foot.
  EXPECT_GT(Dot(toTower * (1 / Length(toTower)), facing), 0.9f) << run.out;

  // The selected tower is outlined in the middle of the view, whose size the docks kept: the
  // window grew by their widths.
  const QImage last(QString::fromStdString((run.dir / "last.png").string()));
  ASSERT_EQ(last.size(), QSize(800, 600));
  const int w = last.width();
  EXPECT_GT(CountPixels(last, w / 4, 150, w * 3 / 4, 450, Pink), 200);
  EXPECT_EQ(CountPixels(last, 0, 0, w, 60, Pink), 0);  // nothing pink above the tower's top
}

// Both docks open at the end of a run come back at the next start, the window grown around a view
// of 800 x 600; the window's size is saved without them, so the run after grows it no further.
// Runs that wait for a user (not --frames runs, which keep the window as scripted).
TEST(OutlinerEndToEnd, DocksOpenAtTheEndComeBackAroundAViewOfTheSameSize) {
  const std::string settings = "[View]\nOutliner=1\nProperties=1\n";
  DemoRun first("docks_first", "--hide-help --screenshot last.png", "geometry", settings, true);
  ASSERT_EQ(first.exitCode, 0) << first.error;
  const std::string saved = ReadFile(first.dir / "level/config/VeldView/VeldView.ini");
  DemoRun second("docks_second", "--hide-help --screenshot last.png", "geometry", saved, true);
  ASSERT_EQ(second.exitCode, 0) << second.error;

  int width = 0, height = 0;
  const size_t at = first.out.find("\nsize ");
  ASSERT_NE(at, std::string::npos) << first.out;
  ASSERT_EQ(std::sscanf(first.out.c_str() + at, "\nsize %dx%d", &width, &height), 2);
  EXPECT_GT(width, 800 + 2 * 300) << first.out;  // the outliner's and the panel's width
  EXPECT_NE(second.out.find("\nsize " + std::to_string(width) + "x"), std::string::npos)
      << second.out;
  for (const DemoRun* run : {&first, &second}) {
    const QImage last(QString::fromStdString((run->dir / "last.png").string()));
    EXPECT_EQ(last.size(), QSize(800, 600)) << run->dir;
  }
}

}  // namespace
