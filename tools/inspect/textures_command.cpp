// veldview-inspect textures LEVEL.swp -o FOLDER: every texture record decoded as the viewer
// decodes it, one PNG per record, and index.json with the facts of each (a record that cannot
// be a texture is listed with the reason instead of a picture).
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/safefile.h"
#include "formats/formats.h"
#include "image/image.h"
#include "inspect.h"
#include "views/textures.h"

namespace {

// %04d pads to at least four digits and never cuts: record 7 gives texture-0007.png and record
// 12345 gives texture-12345.png. The longest int still fits in the 32 bytes. The loop in
// RunTextures and the index both take the name from here, which keeps them in agreement.
std::string PictureName(int record) {
  char name[32];
  std::snprintf(name, sizeof name, "texture-%04d.png", record);
  return name;
}

nlohmann::json FactsJson(const TextureFacts& facts) {
  nlohmann::json entry = {{"record", facts.record},
                          {"width", facts.width},
                          {"height", facts.height},
                          {"bits_per_texel", facts.bitsPerTexel},
                          {"transparent", facts.transparent},
                          {"palette", facts.palette},
                          {"key", facts.key},
                          {"level", facts.level}};
  // An entry has either "file" or "refused", never both, so the presence of "file" tells a reader
  // that there is a picture.
  if (facts.decoded) {
    entry["transparent_texels"] = facts.transparentTexels;
    entry["file"] = PictureName(facts.record);
  } else {
    entry["refused"] = facts.refusal;
  }
  return entry;
}

int RunTextures(const std::vector<std::string>& args);

const InspectCommand gTexturesCommand(
    "textures", "LEVEL.swp -o FOLDER [--pid P]",
    "every texture record decoded into FOLDER as texture-NNNN.png, with index.json listing each "
    "record's size, texel depth and transparency, or why it cannot be a texture",
    RunTextures);

int RunTextures(const std::vector<std::string>& args) {
  LevelOptions level;
  std::string error;
  if (!ParseLevelOptions(args, {{"-o", true}}, kPidOption, 1, level, error)) {
    return InspectUsageError(gTexturesCommand, error);
  }
  const std::string folder = level.line.Value("-o");
  // An empty folder must stop here, since folder + "/" would otherwise point at the root of the
  // file system.
  if (folder.empty()) return InspectUsageError(gTexturesCommand, "no -o FOLDER given");
  if (!LevelSwpReadable(level)) return 1;

  if (!pid.Load(level.pidPath.c_str())) {
    return InspectFailure("%s: %s", level.pidPath.c_str(), LoadReason(pid.loadError).c_str());
  }
  if (!pid.OpenSwp(level.swpPath.c_str())) {
    return InspectFailure("%s: %s", level.swpPath.c_str(), LoadReason(pid.loadError).c_str());
  }
  // The error code is tested and not the return value, because create_directories also returns
  // false when the folder already exists, which is fine here.
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  if (made) return InspectFailure("cannot create '%s': %s", folder.c_str(), made.message().c_str());

  nlohmann::json textures = nlohmann::json::array();
  // A record that cannot be decoded does not end the run: it gets an index entry without a
  // picture, so textures[i] describes record i throughout. A picture that cannot be written does
  // end it, and the pictures written before it stay in the folder.
  for (size_t record = 0; record < pid.records.size(); ++record) {
    TextureFacts facts;
    RgbaImage picture;
    DescribeTextureRecord(static_cast<int>(record), facts, picture);
    if (facts.decoded) {
      const std::string path = folder + "/" + PictureName(facts.record);
      if (!WritePngFile(path, picture, error)) return InspectFailure("%s", error.c_str());
    }
    textures.push_back(FactsJson(facts));
  }
  // "records" equals the length of "textures", as the loop adds one entry per record or leaves the
  // function.
  const nlohmann::json index = {
      {"pid", level.pidPath}, {"records", pid.records.size()}, {"textures", textures}};
  const std::string json = index.dump(2) + "\n";
  // The index is written last, so in a fresh folder its presence means that the pictures it names
  // were written first.
  if (!WriteFileSafely(folder + "/index.json", std::vector<uint8_t>(json.begin(), json.end()),
                       &error))
    return InspectFailure("%s", error.c_str());
  return 0;
}

}  // namespace
