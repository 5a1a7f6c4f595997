// veldview-inspect export LEVEL.swp -o OUT.glb [--object ID ...] [--no-terrain]
// [--terrain-error E] [--grf G] [--pid P]: loads the level as the viewer does and writes it as
// binary glTF, as glTF JSON (OUT.gltf) or to standard output (-o -).
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "export/export.h"
#include "inspect.h"
#include "platform/platform.h"

namespace {

// A finite number of at least 0 that is the whole of text, with a '.' decimal point whatever
// the locale.
bool ParseError(const std::string& text, float& value) {
  float parsed = 0;
  const char* end = text.data() + text.size();
  // Accepts no leading space or plus sign. Trailing text as in 0.05x leaves stop short of end, and
  // a number too large for a float sets failure.
  auto [stop, failure] = std::from_chars(text.data(), end, parsed);
  // The parser also reads inf and nan, hence the finite test. On refusal value is untouched and
  // keeps the caller's default.
  if (failure != std::errc() || stop != end || !std::isfinite(parsed) || parsed < 0) return false;
  value = parsed;
  return true;
}

// Prints what was left out, first by the load and then by the export, before looking at the
// result, so a failed export still lists it.
int ExportLoadedLevel(const std::string& output, const ExportOptions& options,
                      const std::vector<HeadlessPlatform::Box>& boxes) {
  ExportReport report;
  bool written = ExportGltf(output, options, report);
  // What the load refused is missing from the file as well.
  for (const HeadlessPlatform::Box& box : boxes) {
    std::fprintf(stderr, "veldview-inspect: skipped: %s: %s\n", box.title.c_str(),
                 box.text.c_str());
  }
  for (const std::string& line : report.skipped) {
    std::fprintf(stderr, "veldview-inspect: skipped: %s\n", line.c_str());
  }
  if (!written) return InspectFailure("%s: nothing written", report.error.c_str());
  // Standard output may be the file itself.
  std::fprintf(output == kStandardOutput ? stderr : stdout,
               "wrote %s: %zu objects, %zu meshes, %zu materials, %zu images, %zu bytes\n",
               output.c_str(), report.objects, report.meshes, report.materials, report.images,
               report.bytes);
  return 0;
}

// Declared early because gExportCommand and RunExport refer to each other.
int RunExport(const std::vector<std::string>& args);

const InspectCommand gExportCommand(
    "export",
    "LEVEL.swp -o OUT.glb|OUT.gltf|- [--object ID ...] [--no-terrain | --terrain-error E] "
    "[--grf G] [--pid P]",
    "loads the level as the viewer does and writes it (or only the objects given) as binary glTF "
    "2.0 (.glb, or - for standard output) or as glTF JSON with its buffer inside (.gltf); the "
    "terrain mesh is simplified while no point of the full grid lies more than E "
    "world units above or below it (0.05 unless given; 0: the full grid)",
    RunExport);

// Checks the whole command line before the level is loaded, so a usage error costs no load and
// leaves nothing to release.
int RunExport(const std::vector<std::string>& args) {
  LevelOptions level;
  std::string error;
  const std::vector<OptionRule> rules = {
      {"-o", true}, {"--object", true, true}, {"--no-terrain"}, {"--terrain-error", true}};
  if (!ParseLevelOptions(args, rules, kGrfAndPidOptions, 1, level, error)) {
    return InspectUsageError(gExportCommand, error);
  }
  const CommandLine& line = level.line;
  const std::string output = line.Value("-o");
  ExportOptions options;
  for (const auto& [name, value] : line.options) {
    int32_t id = 0;
    if (name == "--object") {
      if (!ParseIndex(value, id)) {
        return InspectUsageError(gExportCommand,
                                 "--object needs an object id, not '" + value + "'");
      }
      options.objectIds.push_back(id);
    } else if (name == "--terrain-error" && !ParseError(value, options.terrainError)) {
      return InspectUsageError(
          gExportCommand,
          "--terrain-error needs a number of world units of 0 or more, not '" + value + "'");
    }
  }
  options.terrain = !line.Has("--no-terrain");
  // Tested after the loop so that the conflict is found whichever of the two options comes first.
  if (!options.terrain && line.Has("--terrain-error")) {
    return InspectUsageError(gExportCommand,
                             "--terrain-error has no terrain to bound with --no-terrain");
  }
  if (output.empty()) return InspectUsageError(gExportCommand, "no -o OUT.glb given");
  // The suffix alone picks the format. Standard output has no file name to go by and gets the
  // binary form.
  options.json = FileSuffix(output) == ".gltf";
  if (output != kStandardOutput && !options.json && FileSuffix(output) != ".glb") {
    return InspectUsageError(gExportCommand, "cannot write '" + output +
                                                 "': the export is written as binary glTF (.glb) "
                                                 "or glTF JSON (.gltf)");
  }
  if (!LevelSwpReadable(level)) return kExitFailure;

  HeadlessPlatform platform;
  bool loaded = LoadLevelHeadless(level, platform);
  // The platform is a local object, so it is unset globally before it goes out of scope; its boxes
  // are still read below.
  SetPlatform(nullptr);
  // The boxes collected during the load serve both outcomes: after a successful load they are
  // listed as skipped, and after a failed one the last box gives the reason, or a general text if
  // there is none.
  int status = loaded ? ExportLoadedLevel(output, options, platform.boxes)
                      : InspectFailure("the level did not load (%s): nothing written",
                                       platform.boxes.empty() ? "the load failed"
                                                              : platform.boxes.back().text.c_str());
  // Released only after the export, which works on the loaded level, and on the failure path too.
  ReleaseLevelHeadless();
  return status;
}

}  // namespace
