/*
 * Turns a subcommand's argument strings into checked options, operands and level file paths, and
 * holds the command registry, the error messages and the output writing that subcommands share.
 * Command objects enter themselves in one list as they are constructed, and main looks the typed
 * name up there. ParseLevelOptions builds on ParseCommandLine: it adds the level options to the
 * caller's rules, splits the arguments, then takes the SWP path and the file options out, so the
 * subcommand is left with its own. The parsers print nothing; they return false with a message
 * that the caller can pass to InspectUsageError, whose result serves as the exit code.
 */
#include "inspect.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/safefile.h"
#include "formats/formats.h"
#include "level/level.h"

namespace {

// The list is built on the first call, so a static command in another source file can register
// whatever order the files are initialized in. A plain global vector might not be constructed yet
// at that moment.
std::vector<const InspectCommand*>& Registry() {
  static std::vector<const InspectCommand*> commands;
  return commands;
}

const OptionRule* FindRule(const std::vector<OptionRule>& rules, const std::string& name) {
  for (const OptionRule& rule : rules) {
    if (name == rule.name) return &rule;
  }
  return nullptr;
}

}  // namespace

InspectCommand::InspectCommand(const char* name, const char* usage, const char* summary, Run run)
    : name(name), usage(usage), summary(summary), run(run) {
  // Only the address is kept, so a command must outlive every lookup, as a static object does.
  Registry().push_back(this);
}

std::vector<const InspectCommand*> InspectCommands() {
  std::vector<const InspectCommand*> commands = Registry();
  std::sort(commands.begin(), commands.end(), [](const InspectCommand* a, const InspectCommand* b) {
    return std::strcmp(a->name, b->name) < 0;
  });
  return commands;
}

const InspectCommand* FindInspectCommand(const std::string& name) {
  for (const InspectCommand* command : Registry()) {
    if (name == command->name) return command;
  }
  return nullptr;
}

bool ParseIndex(const std::string& text, int32_t& value) {
  if (text.empty() || text[0] == '+' || text[0] == '-') return false;
  // strtol reports overflow through errno but does not clear it on success, so an old error would
  // reject a good number.
  errno = 0;
  char* end = nullptr;
  long parsed = std::strtol(text.c_str(), &end, 10);
  // "12x" leaves end at the 'x'. Where long has 64 bits, 2147483648 parses without an error and
  // only the last test refuses it.
  if (errno != 0 || *end != '\0' || parsed > INT32_MAX) return false;
  value = static_cast<int32_t>(parsed);
  return true;
}

int InspectFailure(const char* format, ...) {
  std::fputs("veldview-inspect: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  return kExitFailure;
}

int InspectUsageError(const InspectCommand& command, const std::string& message) {
  // The message goes in as an argument, not as the format, so a '%' typed by the user is printed
  // as it stands.
  InspectFailure("%s\nusage: veldview-inspect %s %s", message.c_str(), command.name, command.usage);
  return kExitUsage;
}

std::string QuotedText(const char* text) {
  if (!text) return "-";
  std::string out = "\"";
  for (const char* c = text; *c; ++c) {
    unsigned char byte = static_cast<unsigned char>(*c);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += *c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      // Room for the backslash, the 'x', two digits and the final zero. The unsigned byte keeps
      // 0xE9 at two digits; a negative char would be widened to ffffffe9.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      out += escape;
    } else {
      out += *c;
    }
  }
  return out + "\"";
}

std::string FileSuffix(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  // In "out.d/image" the last dot (3) lies before the last slash (5), so it belongs to the
  // directory and there is no suffix.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string suffix = path.substr(dot);
  for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return suffix;
}

bool WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  if (path != kStandardOutput) return WriteFileSafely(path, bytes, &error);
  // fwrite may only fill the buffer, so a full disk can show up as late as the flush.
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
      std::fflush(stdout) != 0) {
    error = std::string("cannot write to standard output: ") + std::strerror(errno);
    return false;
  }
  return true;
}

std::string LoadReason(const std::string& loadError) {
  const std::string prefix = "cannot open the file: ";
  return loadError.rfind(prefix, 0) == 0 ? loadError.substr(prefix.size()) : loadError;
}

bool LevelSwpReadable(const LevelOptions& options) {
  std::string reason;
  if (MayBeSwpFile(options.swpPath, reason)) return true;
  InspectFailure("%s: %s", options.swpPath.c_str(), LoadReason(reason).c_str());
  return false;
}

void LevelFilesBeside(const std::string& swpPath, std::string& grfPath, std::string& pidPath) {
  size_t slash = swpPath.find_last_of('/');
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::string directory = swpPath.substr(0, nameStart);
  std::string name = swpPath.substr(nameStart);
  // Searching the name alone keeps a '-' in a directory out of it. "maps/L1-130.swp" is cut at 2,
  // giving "maps/L1.grf" and "maps/L1-130.pid"; with neither '-' nor '.', the whole name is used.
  size_t cut = name.find_last_of('-');
  if (cut == std::string::npos) cut = name.find_last_of('.');
  std::string level = name.substr(0, cut);
  grfPath = directory + level + ".grf";
  pidPath = directory + level + "-130.pid";
}

bool CommandLine::Has(const std::string& name) const {
  for (const auto& option : options) {
    if (option.first == name) return true;
  }
  return false;
}

std::string CommandLine::Value(const std::string& name, const std::string& fallback) const {
  for (const auto& option : options) {
    if (option.first == name) return option.second;
  }
  return fallback;
}

bool ParseCommandLine(const std::vector<std::string>& args, const std::vector<OptionRule>& rules,
                      CommandLine& out, std::string& error) {
  out = CommandLine();
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      out.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Only names starting with "--" are split: "--at=1,2" gives "--at" and "1,2", while "-o=x" is
    // looked up whole. Without a split, npos makes substr take the full argument.
    size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    const OptionRule* rule = FindRule(rules, name);
    if (!rule) {
      error = "unknown option '" + name + "'";
      return false;
    }
    std::string value;
    if (equals != std::string::npos) {
      if (!rule->takesValue) {
        error = "option " + name + " takes no value";
        return false;
      }
      value = arg.substr(equals + 1);
    } else if (rule->takesValue) {
      if (i + 1 >= args.size()) {
        error = "option " + name + " needs a value";
        return false;
      }
      // The next argument is taken unseen, so a value may start with '-', as in "--at -5,3".
      value = args[++i];
    }
    if (!rule->repeatable && out.Has(name)) {
      error = "option " + name + " is given more than once";
      return false;
    }
    out.options.emplace_back(name, value);
  }
  return true;
}

bool ParseLevelOptions(const std::vector<std::string>& args, const std::vector<OptionRule>& rules,
                       int levelFiles, size_t operands, LevelOptions& out, std::string& error) {
  out = LevelOptions();
  std::vector<OptionRule> all = rules;
  if (levelFiles & kGrfOption) all.push_back({"--grf", true});
  if (levelFiles & kPidOption) all.push_back({"--pid", true});
  if (!ParseCommandLine(args, all, out.line, error)) return false;
  std::vector<std::string>& given = out.line.operands;
  if (given.empty()) {
    error = "no LEVEL.swp given";
    return false;
  }
  if (given.size() > operands) {
    // operands counts the SWP file too, so this index is the first argument too many: with
    // operands 1, "a.swp b" names "b".
    error = "unexpected argument '" + given[operands] + "'";
    return false;
  }
  if (given.size() < operands) {
    error = "too few arguments";
    return false;
  }
  out.swpPath = given.front();
  given.erase(given.begin());
  std::string grfFound, pidFound;
  FindLevelFiles(out.swpPath, grfFound, pidFound);
  out.grfPath = out.line.Value("--grf", grfFound);
  out.pidPath = out.line.Value("--pid", pidFound);
  auto& options = out.line.options;
  // A subcommand may walk what remains as its own options; heights reads each value as a point and
  // would reject a GRF path.
  options.erase(
      std::remove_if(options.begin(), options.end(),
                     [](const auto& o) { return o.first == "--grf" || o.first == "--pid"; }),
      options.end());
  return true;
}
