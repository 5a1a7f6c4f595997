// veldview-inspect texture LEVEL.swp --record N [--raw] -o FILE: texture record N decoded as the
// viewer decodes it (palette, transparency, colour spreading), written as a PNG image or, with
// --raw, as two little-endian int32 (width, height) followed by the RGBA bytes, row 0 first.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/safefile.h"
#include "formats/formats.h"
#include "geometry/geometry.h"
#include "image/image.h"
#include "inspect.h"
#include "render/texels.h"

namespace {

void PutU32LittleEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

std::vector<uint8_t> Raw(int32_t width, int32_t height, const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> out;
  PutU32LittleEndian(out, static_cast<uint32_t>(width));
  PutU32LittleEndian(out, static_cast<uint32_t>(height));
  out.insert(out.end(), rgba.begin(), rgba.end());
  return out;
}

int RunTexture(const std::vector<std::string>& args) {
  const char* usage = "usage: veldview-inspect texture LEVEL.swp --record N [--raw] -o FILE";
  LevelOptions level;
  std::string error;
  if (!ParseLevelOptions(args, {"--record", "-o"}, level, error)) {
    return InspectFailure("%s\n%s", error.c_str(), usage);
  }
  std::string recordText, output;
  bool raw = false, haveRecord = false;
  for (size_t i = 0; i < level.rest.size(); ++i) {
    const std::string& arg = level.rest[i];
    if (arg == "--record") {
      recordText = level.rest[++i];
      haveRecord = true;
    } else if (arg == "-o") {
      output = level.rest[++i];
    } else if (arg == "--raw") {
      raw = true;
    } else {
      return InspectFailure("unknown argument '%s'\n%s", arg.c_str(), usage);
    }
  }
  int32_t record = -1;
  if (!haveRecord || output.empty()) return InspectFailure("%s", usage);
  if (!ParseIndex(recordText, record)) {
    return InspectFailure("--record needs a record index, not '%s'", recordText.c_str());
  }
  if (!LevelSwpReadable(level)) return 1;

  if (!pid.Load(level.pidPath.c_str())) {
    return InspectFailure("cannot load PID file '%s': %s", level.pidPath.c_str(),
                          pid.loadError.c_str());
  }
  if (!pid.OpenSwp(level.swpPath.c_str())) {
    return InspectFailure("cannot open SWP file '%s': %s", level.swpPath.c_str(),
                          pid.loadError.c_str());
  }
  if (static_cast<size_t>(record) >= pid.records.size()) {
    return InspectFailure("no texture record %d: the directory has %zu", record,
                          pid.records.size());
  }
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
  if (!GetTexels(record, width, height, rgba)) {
    const TextureRecord& r = pid.records[record];
    return InspectFailure("texture record %d (%d x %d, palette %d) cannot be decoded", record,
                          r.width, r.height, r.palette);
  }
  if (raw) {
    if (!WriteFileSafely(output, Raw(width, height, rgba), &error))
      return InspectFailure("%s", error.c_str());
    return 0;
  }
  RgbaImage image{width, height, std::move(rgba)};
  if (!WritePngFile(output, image, error)) return InspectFailure("%s", error.c_str());
  return 0;
}

const InspectCommand gTextureCommand(
    "texture", "LEVEL.swp --record N [--raw] -o FILE",
    "texture record N decoded (palette, transparency, colour spreading) as PNG, or with --raw as "
    "int32 width and height followed by the RGBA bytes, row 0 first",
    RunTexture);

}  // namespace
