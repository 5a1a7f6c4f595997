/*
 * Turns the argument list into a RunOptions and tests whether a named level file is usable.
 * ParseCommandLine walks the arguments once, passing number texts to the strict parsers ahead of
 * it, which write their result only after the whole text has been accepted. Failures come back as
 * false plus a message in error; nothing here prints or exits. CheckLevelFile is separate because
 * parsing takes a level name as it stands, without looking at the disk.
 */
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

#include "app/app.h"
#include "formats/formats.h"
#include "location/location.h"

namespace {

// Signs are refused up front since strtoll would accept them; "12x" fails because end stops at the
// x, and "0" fails the range test.
bool ParseFrameCount(const std::string& text, long long& frames) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value <= 0) return false;
  frames = value;
  return true;
}

bool ParseFloat(const std::string& text, float& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoll reports overflow through errno but leaves it alone on success, so a stale value must
  // be cleared first.
  errno = 0;
  float parsed = std::strtof(text.c_str(), &end);
  // strtof also reads "inf" and "nan" without an error, hence the finite test.
  if (errno != 0 || *end != '\0' || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

// X,Y,Z[,YAW[,PITCH]]
bool ParseCamera(const std::string& text, RunOptions& options) {
  std::vector<float> values;
  std::stringstream fields(text);
  std::string field;
  while (std::getline(fields, field, ',')) {
    float value;
    if (!ParseFloat(field, value)) return false;
    values.push_back(value);
  }
  // getline yields no empty field after a final comma, so "1,2,3," would pass as three values
  // without this test. An empty field in the middle, as in "1,,3", already fails in ParseFloat.
  if (!text.empty() && text.back() == ',') return false;
  if (values.size() < 3 || values.size() > 5) return false;
  options.cameraGiven = true;
  options.cameraPos = Vector3(values[0], values[1], values[2]);
  options.yawGiven = values.size() > 3;
  if (options.yawGiven) options.cameraYaw = values[3];
  options.pitchGiven = values.size() > 4;
  if (options.pitchGiven) options.cameraPitch = values[4];
  return true;
}

}  // namespace

// The option list here is kept by hand; an option added to ParseCommandLine needs its line here
// too.
std::string UsageText() {
  return "Usage: veldview [OPTIONS] [LEVEL.swp]\n"
         "Flies through a Veldmoor level. Without LEVEL.swp the level files are looked up or\n"
         "asked for.\n"
         "\n"
         "  --frames N                 end after N frames; message boxes are then printed to\n"
         "                             standard error and take their default answer, file\n"
         "                             dialogs are cancelled\n"
         "  --screenshot FILE.png      save the last frame drawn as an image in the format its\n"
         "                             suffix names (.png, .jpg, .bmp, ...)\n"
         "  --camera X,Y,Z[,YAW[,PITCH]]\n"
         "                             start the camera there instead of the player start\n"
         "                             (angles in degrees; yaw 0 looks along +y and grows\n"
         "                             turning right; pitch positive looks down)\n"
         "  --hide-help                start with the help panel hidden\n"
         "  --help                     show this help and exit\n"
         "  --version                  show the version and exit\n"
         "\n"
         "With --frames the final camera is printed as 'camera X,Y,Z,YAW,PITCH'.\n"
         "--opt=value is --opt value; -- ends the options.\n"
         "Exit status: 0 when the run ended normally, 1 on a failure, 2 on a usage error.\n";
}

// On failure options may be partly filled, so callers should use it only after true.
bool ParseCommandLine(int argc, const char* const* argv, RunOptions& options, std::string& error) {
  options = RunOptions();
  bool levelGiven = false;
  bool optionsEnded = false;    // after "--" every argument is a file name
  std::set<std::string> given;  // the options that take a value
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (optionsEnded || arg.empty() || arg[0] != '-') {
      if (levelGiven) {
        error = "only one level can be opened";
        return false;
      }
      options.levelSwp = arg;
      levelGiven = true;
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // "--name=value" is "--name value".
    const size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const bool joined = equals != std::string::npos;
    // The value is copied before arg is cut. The first equals sign splits, so
    // "--screenshot=a=b.png" gives the file name "a=b.png".
    const std::string inlineValue = joined ? arg.substr(equals + 1) : "";
    if (joined) arg.resize(equals);
    // A new option with a value must be listed here, or its "=value" form is refused and repeats
    // go unnoticed.
    const bool takesValue = arg == "--frames" || arg == "--screenshot" || arg == "--camera";
    if (joined && !takesValue) {
      error = "option " + arg + " takes no value";
      return false;
    }
    if (takesValue && !given.insert(arg).second) {
      error = "option " + arg + " is given more than once";
      return false;
    }
    const bool hasValue = joined || i + 1 < argc;
    // Without a joined value this advances i, so call it at most once per option and only when
    // hasValue is true. The next argument is taken even if it starts with a dash, which lets
    // "--camera -10,0,5" work.
    auto value = [&]() -> std::string { return joined ? inlineValue : argv[++i]; };
    if (arg == "--help" || arg == "-h") {
      options.showHelp = true;
    } else if (arg == "--version") {
      options.showVersion = true;
    } else if (arg == "--hide-help") {
      options.hideHelp = true;
    } else if (arg == "--frames") {
      if (!hasValue || !ParseFrameCount(value(), options.frames)) {
        error = "--frames needs a positive whole number";
        return false;
      }
    } else if (arg == "--screenshot") {
      options.screenshotPath = hasValue ? value() : "";
      if (options.screenshotPath.empty()) {
        error = "--screenshot needs a file name";
        return false;
      }
    } else if (arg == "--camera") {
      if (!hasValue || !ParseCamera(value(), options)) {
        error = "--camera needs X,Y,Z[,YAW[,PITCH]] with finite numbers";
        return false;
      }
    } else {
      error = "unknown option '" + arg + "'";
      return false;
    }
  }
  return true;
}

bool CheckLevelFile(const std::string& path, std::string& error) {
  // The level's files are found ignoring letter case; so is this one.
  std::string reason;
  if (FileExists(path)) {
    if (MayBeSwpFile(ResolvePath(path), reason)) return true;
  } else if (IsReadableRegularFile(ResolvePath(path), reason)) {
    // The file passed this check although FileExists refused it, so a general reason is supplied.
    reason = "cannot be read";
  }
  error = path + ": " + reason;
  return false;
}
