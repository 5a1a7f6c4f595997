// veldview-inspect export LEVEL.swp -o OUT.glb [--object ID ...] [--no-terrain] [--grf G]
// [--pid P]: loads the level as the viewer does and writes it as binary glTF.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "export/export.h"
#include "inspect.h"
#include "platform/platform.h"

namespace {

constexpr const char* kUsage =
    "veldview-inspect export LEVEL.swp -o OUT.glb [--object ID ...] [--no-terrain]";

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
  std::printf("wrote %s: %zu objects, %zu meshes, %zu materials, %zu images, %zu bytes\n",
              output.c_str(), report.objects, report.meshes, report.materials, report.images,
              report.bytes);
  return 0;
}

int RunExport(const std::vector<std::string>& args) {
  LevelOptions level;
  std::string error;
  if (!ParseLevelOptions(args, {"-o", "--object"}, level, error)) {
    return InspectFailure("%s (usage: %s)", error.c_str(), kUsage);
  }
  std::string output;
  ExportOptions options;
  for (size_t i = 0; i < level.rest.size(); ++i) {
    const std::string& arg = level.rest[i];
    if (arg == "-o") {
      output = level.rest[++i];
    } else if (arg == "--object") {
      int32_t id = 0;
      if (!ParseIndex(level.rest[++i], id)) {
        return InspectFailure("--object needs an object id, not '%s'", level.rest[i].c_str());
      }
      options.objectIds.push_back(id);
    } else if (arg == "--no-terrain") {
      options.terrain = false;
    } else {
      return InspectFailure("unexpected argument '%s' (usage: %s)", arg.c_str(), kUsage);
    }
  }
  if (output.empty()) return InspectFailure("no -o OUT.glb given (usage: %s)", kUsage);
  if (!LevelSwpReadable(level)) return 1;

  HeadlessPlatform platform;
  bool loaded = LoadLevelHeadless(level, platform);
  SetPlatform(nullptr);
  int status = loaded ? ExportLoadedLevel(output, options, platform.boxes)
                      : InspectFailure("the level did not load (%s): nothing written",
                                       platform.boxes.empty() ? "the load failed"
                                                              : platform.boxes.back().text.c_str());
  ReleaseLevelHeadless();
  return status;
}

const InspectCommand gExportCommand("export",
                                    "LEVEL.swp -o OUT.glb [--object ID ...] [--no-terrain]",
                                    "loads the level as the viewer does and writes it (or only "
                                    "the objects given) as binary glTF 2.0",
                                    RunExport);

}  // namespace
