// veldview-inspect export LEVEL.swp -o OUT.glb [--object ID ...] [--no-terrain]
// [--terrain-error E] [--grf G] [--pid P]: loads the level as the viewer does and writes it as
// binary glTF.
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

constexpr const char* kUsage =
    "veldview-inspect export LEVEL.swp -o OUT.glb [--object ID ...] [--no-terrain] "
    "[--terrain-error E]";

// A finite number of at least 0 that is the whole of text, with a '.' decimal point whatever
// the locale.
bool ParseError(const std::string& text, float& value) {
  // Parsed into a local, so a refused text leaves value, and with it the caller's default, as it
  // was.
  float parsed = 0;
  const char* end = text.data() + text.size();
  // from_chars fails on empty text and stops at the first character that does not fit, so "0.05x"
  // is caught by the stop test. It does accept "inf" and "nan", which is why isfinite is needed
  // too.
  auto [stop, failure] = std::from_chars(text.data(), end, parsed);
  if (failure != std::errc() || stop != end || !std::isfinite(parsed) || parsed < 0) return false;
  value = parsed;
  return true;
}

int ExportLoadedLevel(const std::string& output, const ExportOptions& options,
                      const std::vector<HeadlessPlatform::Box>& boxes) {
  ExportReport report;
  // Runs first because it fills the report. The skipped lines are then printed whether or not the
  // file was written, as they may help to explain a failure.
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
  // Only this summary goes to standard output; what was skipped goes to standard error.
  std::printf("wrote %s: %zu objects, %zu meshes, %zu materials, %zu images, %zu bytes\n",
              output.c_str(), report.objects, report.meshes, report.materials, report.images,
              report.bytes);
  return 0;
}

int RunExport(const std::vector<std::string>& args) {
  LevelOptions level;
  std::string error;
  // Options listed here come back in rest with their value right behind them, which keeps each ++i
  // below in bounds. --no-terrain takes no value and is left out, or it would swallow the next
  // argument.
  if (!ParseLevelOptions(args, {"-o", "--object", "--terrain-error"}, level, error)) {
    return InspectFailure("%s (usage: %s)", error.c_str(), kUsage);
  }
  std::string output;
  ExportOptions options;
  for (size_t i = 0; i < level.rest.size(); ++i) {
    const std::string& arg = level.rest[i];
    if (arg == "-o") {
      // A repeated -o overrides the earlier one, whereas each --object adds to the list.
      output = level.rest[++i];
    } else if (arg == "--object") {
      int32_t id = 0;
      // The index moves on inside the call, so the message below quotes the value and not the
      // option.
      if (!ParseIndex(level.rest[++i], id)) {
        return InspectFailure("--object needs an object id, not '%s'", level.rest[i].c_str());
      }
      options.objectIds.push_back(id);
    } else if (arg == "--no-terrain") {
      options.terrain = false;
    } else if (arg == "--terrain-error") {
      if (!ParseError(level.rest[++i], options.terrainError)) {
        return InspectFailure(
            "--terrain-error needs a number of world units of 0 or more, not '%s'",
            level.rest[i].c_str());
      }
    } else {
      return InspectFailure("unexpected argument '%s' (usage: %s)", arg.c_str(), kUsage);
    }
  }
  if (output.empty()) return InspectFailure("no -o OUT.glb given (usage: %s)", kUsage);
  // LevelSwpReadable has already printed the reason, so only the exit code is left to return.
  if (!LevelSwpReadable(level)) return 1;

  HeadlessPlatform platform;
  bool loaded = LoadLevelHeadless(level, platform);
  // Takes the platform out of use before the export. The object itself lives on in this function,
  // so the boxes it recorded can still be read below.
  SetPlatform(nullptr);
  // After a failed load the last box recorded is given as the reason, with a general phrase if
  // there was none.
  int status = loaded ? ExportLoadedLevel(output, options, platform.boxes)
                      : InspectFailure("the level did not load (%s): nothing written",
                                       platform.boxes.empty() ? "the load failed"
                                                              : platform.boxes.back().text.c_str());
  // Has to follow the export, which works from the loaded level, and also clears up after a load
  // that stopped partway.
  ReleaseLevelHeadless();
  return status;
}

const InspectCommand gExportCommand(
    "export", "LEVEL.swp -o OUT.glb [--object ID ...] [--no-terrain] [--terrain-error E]",
    "loads the level as the viewer does and writes it (or only the objects given) as binary glTF "
    "2.0; the terrain mesh is simplified while no point of the full grid lies more than E "
    "world units above or below it (0.05 unless given; 0: the full grid)",
    RunExport);

}  // namespace
