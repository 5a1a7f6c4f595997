// What the user keeps of a view: screenshots, the nine saved views of a level, the camera as a
// command-line option.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "app/app.h"
#include "camera/camera.h"
#include "core/core.h"
#include "level/level.h"
#include "ui/ui.h"

// Takes screenshots on request and keeps camera positions as text. The screenshot command only
// raises a counter, and SaveScreenshot takes one request off it, reads the back buffer and writes
// a PNG under an unused name. A saved view is five numbers in the settings, written by SaveView
// and parsed by RecallView, with a key made from the level's name and the slot. The camera option
// formats the same five numbers through the same helper, so both forms keep the same precision.
int gScreenshotsPending = 0;

namespace {

// The fewest decimals that read back as the same float.
std::string FloatText(float value) {
  // Room for the longest finite float: a sign, 39 digits, the point and nine decimals make 50
  // characters.
  char text[64];
  for (int decimals = 0; decimals <= 9; ++decimals) {
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
    float back = 0;
    // The comparison is made as float, not double, so 0.1f stops at "0.1" instead of spelling out
    // its binary value.
    if (std::sscanf(text, "%f", &back) == 1 && back == value) break;
  }
  // A negative zero reads back as zero; it is written as such.
  return std::string(text) == "-0" ? "0" : text;
}

// Views are kept per level name, so a level keeps them when its folder moves.
std::string ViewKey(int slot) {
  // Case is folded and slashes are replaced, so the name stays one part of the key: level "Demo/A"
  // with slot 3 gives "SavedViews/demo_a/3". Levels whose names become the same text share their
  // views.
  std::string level = gLevelName.empty() ? "unnamed" : gLevelName;
  for (char& c : level) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '/' || c == '\\') c = '_';
  }
  return "SavedViews/" + level + "/" + std::to_string(slot);
}

bool ParseView(const std::string& text, Vector3& position, float& yaw, float& pitch) {
  char rest = 0;
  // The final %c catches text after the fifth number: the count is then 6 and the view is refused,
  // while trailing spaces still pass. The isfinite checks are needed because %f also accepts "nan"
  // and "inf". A refused text may already have filled some of the outputs.
  return std::sscanf(text.c_str(), "%f %f %f %f %f %c", &position.x, &position.y, &position.z, &yaw,
                     &pitch, &rest) == 5 &&
         std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z) &&
         std::isfinite(yaw) && std::isfinite(pitch);
}

// The pictures folder when it exists, else the current folder.
std::string ScreenshotFolder() {
  const std::string pictures = ThePlatform().PicturesFolder();
  if (DirectoryExists(pictures)) return pictures;
  std::error_code error;
  std::string current = std::filesystem::current_path(error).string();
  return error ? std::string(".") : current;
}

// A second screenshot within the same second gets "-2", "-3", … before the suffix.
std::string UnusedPath(const std::string& folder, const std::string& fileName) {
  std::string path = JoinPath(folder, fileName);
  // Cuts off the four characters of ".png", so fileName must end in that suffix.
  const std::string stem = path.substr(0, path.size() - 4);
  std::error_code error;
  for (int n = 2; std::filesystem::exists(path, error) && n < 1000; ++n)
    path = stem + "-" + std::to_string(n) + ".png";
  return path;
}

}  // namespace

void ResetViewerState() {
  ResetStatusLine();
  gScreenshotsPending = 0;
  gLevelLoaded = false;
}

std::string ScreenshotFileName(const std::string& levelName, long long unixTime) {
  const std::time_t when = static_cast<std::time_t>(unixTime);
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return "veldview-" + (levelName.empty() ? std::string("level") : levelName) + "-" + stamp +
         ".png";
}

bool SaveScreenshot() {
  // The request is used up before the write, so a failed screenshot is not tried again on the next
  // frame. The test keeps a call without a request from taking the counter below zero.
  if (gScreenshotsPending > 0) --gScreenshotsPending;
  FramePixels frame;
  ReadBackBuffer(frame);
  const std::string path =
      UnusedPath(ScreenshotFolder(),
                 ScreenshotFileName(gLevelName, static_cast<long long>(std::time(nullptr))));
  std::string error;
  if (!ThePlatform().SaveImage(path, frame.width, frame.height, frame.rgba, error)) {
    LogMessage("\n *** Screenshot not saved: '%s': %s ***", path.c_str(), error.c_str());
    ShowStatus("Screenshot not saved: " + path + ": " + error);
    return false;
  }
  LogMessage("\nScreenshot saved: '%s'", path.c_str());
  ShowStatus("Screenshot saved: " + path);
  return true;
}

bool SaveView(int slot) {
  if (slot < 1 || slot > kSavedViewCount) return false;
  // The order and the spaces must match what ParseView reads.
  ThePlatform().WriteSetting(ViewKey(slot),
                             FloatText(gCameraPos.x) + " " + FloatText(gCameraPos.y) + " " +
                                 FloatText(gCameraPos.z) + " " + FloatText(gCameraYaw) + " " +
                                 FloatText(gCameraPitch));
  ShowStatus("View " + std::to_string(slot) + " saved (F" + std::to_string(slot) +
             " goes back to it)");
  return true;
}

bool RecallView(int slot) {
  if (slot < 1 || slot > kSavedViewCount) return false;
  Vector3 position;
  float yaw = 0, pitch = 0;
  // Parsed into locals, so an empty or damaged setting leaves the camera where it is.
  if (!ParseView(ThePlatform().ReadSetting(ViewKey(slot)), position, yaw, pitch)) {
    ShowStatus("View " + std::to_string(slot) + " is not saved (Shift+F" + std::to_string(slot) +
               " saves it)");
    return false;
  }
  gCameraPos = position;
  gCameraYaw = yaw;
  // The stored text may hold any finite pitch, so it is brought back into the camera's range here.
  gCameraPitch = std::clamp(pitch, -kMaxPitch, kMaxPitch);
  ShowStatus("View " + std::to_string(slot));
  return true;
}

std::string CameraOption() {
  // Commas without spaces keep the five numbers one command-line argument.
  return "--camera " + FloatText(gCameraPos.x) + "," + FloatText(gCameraPos.y) + "," +
         FloatText(gCameraPos.z) + "," + FloatText(gCameraYaw) + "," + FloatText(gCameraPitch);
}

void SaveScreenshotCommand(int) {
  // Only counted here, because the picture is taken from a drawn frame; two requests before it
  // leave the counter at 2.
  ++gScreenshotsPending;
}

void CopyCameraCommand(int) {
  const std::string option = CameraOption();
  ThePlatform().SetClipboardText(option);
  ShowStatus("Copied: " + option);
}

void SaveViewCommand(int command) {
  // Command ids run upwards from slot 1: kCmdSaveView + 2 is slot 3. SaveView refuses a slot out
  // of range.
  SaveView(command - kCmdSaveView + 1);
}

void RecallViewCommand(int command) {
  RecallView(command - kCmdRecallView + 1);
}
