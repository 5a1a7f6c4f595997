// The export commands: the same export as veldview-inspect export.
#include <string>

#include "app/app.h"
#include "export/export.h"
#include "level/level.h"
#include "render/render.h"
#include "views/showhide.h"

namespace {

// Serves the whole-level and the selected-object export through one handler. It first turns away a
// request with nothing to export, then builds a default file name from the level and object names,
// asks for the path and gives it to ExportGltf together with the options. The report that
// ExportGltf fills supplies the text of the closing box, whether the export succeeded or failed.
constexpr const char* kFilterDescription = "glTF binary";
constexpr const char* kFilterPattern = "*.glb";

// The name of a file: letters, digits, '-' and '_' of text, anything else as '_'.
std::string FileNamePart(const std::string& text) {
  std::string part;
  for (unsigned char c : text) {
    // Works byte by byte, so a letter of two bytes in UTF-8 becomes two underscores: "Tür 1" gives
    // "T__r_1".
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_';
    part += plain ? static_cast<char>(c) : '_';
  }
  // Only empty text gets here with nothing in part, since each byte adds one character.
  return part.empty() ? "level" : part;
}

std::string WrittenText(const std::string& path, const ExportReport& report) {
  std::string text = "Written to " + path + "\n\n" + std::to_string(report.objects) + " objects, " +
                     std::to_string(report.meshes) + " meshes, " +
                     std::to_string(report.materials) + " materials, " +
                     std::to_string(report.images) + " textures, " + std::to_string(report.bytes) +
                     " bytes.";
  // An export can succeed and still have left something out, so the success box lists it.
  if (!report.skipped.empty()) {
    text += "\n\nLeft out:";
    for (const std::string& line : report.skipped) text += "\n- " + line;
  }
  return text;
}

}  // namespace

void ExportCommand(int command) {
  const bool selected = command == kCmdExportSelected;
  const char* title = selected ? kExportSelectedTitle : kExportLevelTitle;
  if (!gLevelLoaded) {
    ThePlatform().MessageBox("There is nothing to export: no level is loaded.", title,
                             kBoxOk | kBoxIconInformation | kBoxOwnedByMainWindow);
    return;
  }
  ExportOptions options;
  options.terrain = !gHidden.terrainHidden;  // as hidden classes and layers, it is left out
  std::string fileName = FileNamePart(gLevelName);
  if (selected) {
    if (!gSelected) {
      ThePlatform().MessageBox(
          "No object is selected. Press Esc for the selection mode and click an object first.",
          title, kBoxOk | kBoxIconInformation | kBoxOwnedByMainWindow);
      return;
    }
    options.objectIds.push_back(gSelected->id);
    fileName += '-';
    // Each name is cleaned by itself: object "tower#1" in level "demo" is offered as
    // "demo-tower_1.glb".
    fileName += FileNamePart(gSelected->name);
  }
  std::string path = ThePlatform().ChooseSaveFile("", fileName + ".glb", title, kFilterDescription,
                                                  kFilterPattern);
  // An empty path means no file was chosen; the command ends without a box.
  if (path.empty()) return;
  ExportReport report;
  if (ExportGltf(path, options, report)) {
    ThePlatform().MessageBox(WrittenText(path, report), title,
                             kBoxOk | kBoxIconInformation | kBoxOwnedByMainWindow);
  } else {
    ThePlatform().MessageBox("Nothing was written to " + path + ":\n" + report.error, title,
                             kBoxOk | kBoxIconStop | kBoxOwnedByMainWindow);
  }
}
