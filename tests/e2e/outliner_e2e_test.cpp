// The outliner in the real program on a private virtual X server, in one run on the demo level:
// with the dock open, a pick in the view selects the object's row, a row selects its object
// (outlined in the view), a double-click flies the camera to it, and the filter box narrows the
// rows as the user types.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdio>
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

// The outline's pink, as the selection is drawn.
bool Pink(int red, int green, int blue) {
  return red > 200 && green > 90 && green < 170 && blue > 160 && blue < 240;
}

TEST(OutlinerEndToEnd, PickRowSelectionDoubleClickAndFilter) {
  DemoRun run("outliner", "--hide-help --screenshot last.png",
              "key:Escape key:alt+v key:o sleep:1 click-on:outliner.txt:view-middle sleep:1 "
              "copy:outliner.txt:picked.txt "
              "'click-on:outliner.txt:row Tower ' sleep:1 copy:outliner.txt:row.txt "
              "'double-click-on:outliner.txt:row Tower ' sleep:1.5 "
              "click-on:outliner.txt:filter type:rock sleep:1 copy:outliner.txt:filtered.txt");
  ASSERT_EQ(run.exitCode, 0) << run.error;

  // The monument in the middle of the view beside the dock was picked: its row is selected.
  const std::string picked = ReadFile(run.dir / "picked.txt");
  EXPECT_TRUE(picked.starts_with("outliner shown\n")) << picked;
  EXPECT_TRUE(Contains(picked, "group CInstance")) << picked;
  EXPECT_TRUE(Contains(picked, "group Terrain Layer 1")) << picked;
  EXPECT_TRUE(Contains(RowLine(picked, "Monument"), " demo_monument selected")) << picked;
  EXPECT_FALSE(Contains(RowLine(picked, "Tower"), "selected")) << picked;

  // The tower's row clicked: that row alone is selected.
  const std::string row = ReadFile(run.dir / "row.txt");
  EXPECT_TRUE(Contains(RowLine(row, "Tower"), " demo_tower selected")) << row;
  EXPECT_FALSE(Contains(RowLine(row, "Monument"), "selected")) << row;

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

  // The selected tower is outlined in the middle of the view the dock left.
  const QImage last(QString::fromStdString((run.dir / "last.png").string()));
  ASSERT_EQ(last.height(), 600);
  ASSERT_LT(last.width(), 800);  // the dock takes its part of the window
  const int w = last.width();
  EXPECT_GT(CountPixels(last, w / 4, 150, w * 3 / 4, 450, Pink), 200);
  EXPECT_EQ(CountPixels(last, 0, 0, w, 60, Pink), 0);  // nothing pink above the tower's top
}

}  // namespace
