// veldview-inspect heights LEVEL.swp --at X,Y [--at X,Y ...] [--grf G] [--pid P]: loads the
// level with the terrain switched on (no GL is needed for the heights), so the height field is
// rebuilt around the camera start, and prints its answers at the points as JSON.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "inspect.h"
#include "level/level.h"
#include "platform/platform.h"
#include "terrain/terrain.h"

namespace {

class Point {
 public:
  float x = 0, y = 0;
};

// A finite float that is the whole of text.
bool ParseFloat(const std::string& text, float& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtof(text.c_str(), &end);
  return errno == 0 && end == text.c_str() + text.size() && std::isfinite(out);
}

bool ParsePoint(const std::string& text, Point& point) {
  size_t comma = text.find(',');
  return comma != std::string::npos && ParseFloat(text.substr(0, comma), point.x) &&
         ParseFloat(text.substr(comma + 1), point.y);
}

// Nine significant digits give every float back exactly; JSON has no NaN or infinity.
std::string Number(float value) {
  if (!std::isfinite(value)) return "null";
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

std::string Numbers(std::initializer_list<float> values) {
  std::string out = "[";
  for (float value : values) {
    if (out.size() > 1) out += ',';
    out += Number(value);
  }
  return out + "]";
}

std::string HeightsJson(const std::vector<Point>& points) {
  std::string json = "{\"centre\":" + Numbers({gCameraPos.x, gCameraPos.y, gCameraPos.z}) +
                     ",\"origin\":" + Numbers({gHeightGrid.origin.x, gHeightGrid.origin.y}) +
                     ",\"samples\":[";
  for (size_t i = 0; i < points.size(); ++i) {
    const Point& p = points[i];
    Vector3 n = CellNormalAt(p.x, p.y);
    json += std::string(i ? "," : "") + "{\"x\":" + Number(p.x) + ",\"y\":" + Number(p.y) +
            ",\"height\":" + Number(HeightAt(p.x, p.y)) +
            ",\"normal\":" + Numbers({n.x, n.y, n.z}) + "}";
  }
  return json + "]}\n";
}

int RunHeights(const std::vector<std::string>& args);

const InspectCommand gHeightsCommand("heights",
                                     "LEVEL.swp --at X,Y [--at X,Y ...] [--grf G] [--pid P]",
                                     "loads the level with the terrain on and prints the height "
                                     "field's centre, origin, and height and cell normal at "
                                     "each point as JSON",
                                     RunHeights);

int RunHeights(const std::vector<std::string>& args) {
  LevelOptions options;
  std::string error;
  const std::vector<OptionRule> rules = {{"--at", true, true}};
  if (!ParseLevelOptions(args, rules, kGrfAndPidOptions, 1, options, error)) {
    return InspectUsageError(gHeightsCommand, error);
  }
  std::vector<Point> points;
  for (const auto& [name, value] : options.line.options) {
    Point point;
    if (!ParsePoint(value, point)) {
      return InspectUsageError(gHeightsCommand,
                               "--at needs X,Y with two finite numbers, not '" + value + "'");
    }
    points.push_back(point);
  }
  if (points.empty()) return InspectUsageError(gHeightsCommand, "no --at X,Y given");
  if (!LevelSwpReadable(options)) return kExitFailure;

  HeadlessPlatform platform;
  gTerrainEnabled = true;
  bool loaded = LoadLevelHeadless(options, platform);
  std::string json = HeightsJson(points);
  std::fwrite(json.data(), 1, json.size(), stdout);
  ReleaseLevelHeadless();
  return loaded ? 0 : 1;
}

}  // namespace
