// veldview-inspect texture LEVEL.swp --record N [--raw] -o FILE: texture record N decoded as the
// viewer decodes it (palette, transparency, colour spreading), written as a PNG image or, with
// --raw (or a .raw file), as two little-endian int32 (width, height) followed by the RGBA bytes,
// row 0 first. FILE "-" is standard output.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "formats/formats.h"
#include "geometry/geometry.h"
#include "image/image.h"
#include "inspect.h"
#include "render/texels.h"

namespace {

// Shifting the value out byte by byte gives the same order on any host: 0x0102 becomes 02 01 00
// 00.
void PutU32LittleEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The result is 8 + rgba.size() bytes long. The texels are copied as they are, so the row order is
// the one the decoder gave.
std::vector<uint8_t> Raw(int32_t width, int32_t height, const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> out;
  PutU32LittleEndian(out, static_cast<uint32_t>(width));
  PutU32LittleEndian(out, static_cast<uint32_t>(height));
  out.insert(out.end(), rgba.begin(), rgba.end());
  return out;
}

int RunTexture(const std::vector<std::string>& args);

const InspectCommand gTextureCommand(
    "texture", "LEVEL.swp --record N [--raw] -o FILE [--pid P]",
    "texture record N decoded (palette, transparency, colour spreading) as PNG (FILE.png), or "
    "with --raw or FILE.raw as int32 width and height followed by the RGBA bytes, row 0 first; "
    "-o - writes to standard output",
    RunTexture);

// The format the output's name asks for: raw or PNG; false with error for another suffix.
bool ChooseFormat(const std::string& output, bool rawAsked, bool& raw, std::string& error) {
  // Standard output has no suffix to judge by, so it gets PNG unless --raw was given.
  const std::string suffix = output == kStandardOutput ? "" : FileSuffix(output);
  // The option or the suffix alone is enough for raw. With --raw a name such as "a.bin" is
  // accepted, without it that name is refused below, and only "a.png" together with --raw is a
  // contradiction.
  raw = rawAsked || suffix == ".raw";
  if (rawAsked && suffix == ".png") {
    error = "--raw writes raw texels, not a PNG file: '" + output + "'";
    return false;
  }
  if (!raw && output != kStandardOutput && suffix != ".png") {
    error = "cannot write '" + output + "': the texture is written as PNG (.png) or raw (.raw)";
    return false;
  }
  return true;
}

int RunTexture(const std::vector<std::string>& args) {
  LevelOptions level;
  std::string error;
  // The entries marked true are options followed by a value, while --raw stands alone.
  const std::vector<OptionRule> rules = {{"--record", true}, {"-o", true}, {"--raw"}};
  if (!ParseLevelOptions(args, rules, kPidOption, 1, level, error)) {
    return InspectUsageError(gTextureCommand, error);
  }
  const CommandLine& line = level.line;
  if (!line.Has("--record")) return InspectUsageError(gTextureCommand, "no --record N given");
  if (!line.Has("-o")) return InspectUsageError(gTextureCommand, "no -o FILE given");
  const std::string recordText = line.Value("--record"), output = line.Value("-o");
  int32_t record = -1;
  if (!ParseIndex(recordText, record)) {
    return InspectUsageError(gTextureCommand,
                             "--record needs a record index, not '" + recordText + "'");
  }
  // The output name is judged before any level file is opened, so a bad suffix is reported as a
  // usage error without the cost of a load.
  bool raw = false;
  if (!ChooseFormat(output, line.Has("--raw"), raw, error)) {
    return InspectUsageError(gTextureCommand, error);
  }
  if (!LevelSwpReadable(level)) return kExitFailure;

  // pid is the shared texture directory that GetTexels reads from. The directory has to be loaded
  // before its texel store is opened, and both steps leave their reason in pid.loadError.
  if (!pid.Load(level.pidPath.c_str())) {
    return InspectFailure("%s: %s", level.pidPath.c_str(), LoadReason(pid.loadError).c_str());
  }
  if (!pid.OpenSwp(level.swpPath.c_str())) {
    return InspectFailure("%s: %s", level.swpPath.c_str(), LoadReason(pid.loadError).c_str());
  }
  // With 5 records the valid numbers are 0 to 4. The cast also turns a negative number into a huge
  // one, so it would be refused here too and never reach the indexing below.
  if (static_cast<size_t>(record) >= pid.records.size()) {
    return InspectFailure("no texture record %d: the directory has %zu", record,
                          pid.records.size());
  }
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
  // A record can exist and still not be decodable. The message then gives its stated size and
  // palette, taken from the directory and not from width and height, which belong to a successful
  // decode.
  if (!GetTexels(record, width, height, rgba)) {
    const TextureRecord& r = pid.records[record];
    return InspectFailure("texture record %d (%d x %d, palette %d) cannot be decoded", record,
                          r.width, r.height, r.palette);
  }
  std::vector<uint8_t> bytes;
  // The raw branch copies rgba and the PNG branch moves it away, so nothing after this point may
  // use rgba. From here on only bytes counts.
  if (raw) {
    bytes = Raw(width, height, rgba);
  } else if (!EncodePng(RgbaImage{width, height, std::move(rgba)}, bytes, error)) {
    return InspectFailure("%s", error.c_str());
  }
  if (!WriteOutput(output, bytes, error)) return InspectFailure("%s", error.c_str());
  return 0;
}

}  // namespace
