// Every command the README shows runs as shown: the lines of its sh blocks and the commands of its
// tables, in its order, in a folder laid out as the README's commands expect it (build/ with the
// programs and the demo level, scripts/ and tests/ of the tree), each with the exit status it
// names.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_files.h"

namespace {

namespace fs = std::filesystem;

struct Command {
  std::string text;     // as the README shows it, without its comment
  std::string comment;  // the text after its '#', if any
  bool fromTable = false;
};

// The line up to a '#' that begins a shell comment (after a blank, outside quotes).
void SplitComment(const std::string& line, std::string& command, std::string& comment) {
  char quote = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '#' && (i == 0 || line[i - 1] == ' ')) {
      command = line.substr(0, i);
      comment = line.substr(i + 1);
      while (!command.empty() && command.back() == ' ') command.pop_back();
      return;
    }
  }
  command = line;
  comment.clear();
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0;
}

// A table's code span is a command when it starts with a program or script of the tree (not a
// folder) and names no placeholder (an upper-case word such as LEVEL or N, an optional [part], a
// choice a|b, ...).
bool IsRunnableTableCommand(const std::string& span) {
  static const std::regex placeholder(R"((^|[^$A-Za-z0-9_])[A-Z][A-Z0-9_]*\b|\[|\||\.\.\.|…)");
  for (const char* start : {"./scripts/", "scripts/", "build/", "tests/"}) {
    if (!StartsWith(span, start)) continue;
    const std::string program = span.substr(0, span.find(' '));
    return program.back() != '/' && !std::regex_search(span, placeholder);
  }
  return false;
}

std::vector<Command> CommandsOf(const std::string& markdown) {
  std::vector<Command> commands;
  std::istringstream lines(markdown);
  std::string line, pending;
  bool inShell = false, inOtherBlock = false;
  static const std::regex codeSpan("`([^`]+)`");
  while (std::getline(lines, line)) {
    if (StartsWith(line, "```")) {
      if (inShell || inOtherBlock) {
        inShell = inOtherBlock = false;
      } else {
        (line == "```sh" ? inShell : inOtherBlock) = true;
      }
      continue;
    }
    if (inShell) {
      if (!line.empty() && line.back() == '\\') {
        line.pop_back();
        pending += line;
        continue;
      }
      line = pending + line;
      pending.clear();
      Command command;
      SplitComment(line, command.text, command.comment);
      command.text = std::regex_replace(command.text, std::regex(" {2,}"), " ");
      if (!command.text.empty()) commands.push_back(command);
    } else if (!inOtherBlock && StartsWith(line, "|")) {
      for (std::sregex_iterator m(line.begin(), line.end(), codeSpan), end; m != end; ++m) {
        const std::string span = (*m)[1];
        if (IsRunnableTableCommand(span)) commands.push_back({span, "", true});
      }
    }
  }
  return commands;
}

// Why a command is not run here; empty when it is.
std::string ReasonToSkip(const std::string& command) {
  const struct {
    const char* start;
    const char* reason;
  } skipped[] = {
      {"./scripts/run.sh",
       "installs packages through sudo and starts the viewer for a user; its "
       "build is the one under test"},
      {"./scripts/test.sh", "runs this whole test suite and the sanitizer builds again"},
      {"scripts/install-deps.sh", "installs Debian packages through sudo"},
      {"cmake ",
       "configures, builds or installs a release build: tests/install installs this "
       "build"},
      {"update-mime-database", "refreshes an installed desktop's cache: tests/install does"},
      {"update-desktop-database", "refreshes an installed desktop's cache: tests/install does"},
  };
  for (const auto& skip : skipped) {
    if (StartsWith(command, skip.start)) return skip.reason;
  }
  return "";
}

// The exit status the comment names ("exit status 1: they differ"), else 0.
int ExpectedStatus(const std::string& comment) {
  std::smatch match;
  if (std::regex_search(comment, match, std::regex(R"(exit status (\d+))")))
    return std::stoi(match[1]);
  return 0;
}

// A viewer run waits for no user: it gets --frames when it has none, and a display of its own.
std::string AsRun(const std::string& command) {
  const std::string viewer = "build/veldview ";
  const std::string xvfb = "tests/e2e/with_xvfb.sh ";
  const bool runsViewer = StartsWith(command, viewer) || StartsWith(command, xvfb + viewer);
  if (!runsViewer) return command;
  std::string run = StartsWith(command, xvfb) ? command : xvfb + command;
  if (command.find("--frames") == std::string::npos) run += " --frames 1";
  return run;
}

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

int RunIn(const fs::path& folder, const std::string& command, const fs::path& output) {
  const std::string line = "cd " + ShellQuoted(folder.string()) + " && bash -o pipefail -c " +
                           ShellQuoted(command) + " >" + ShellQuoted(output.string()) + " 2>&1";
  const int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The folder the README's commands run in: build/ holds the programs where a build puts them and
// the demo level where ./scripts/run.sh writes it; scripts/ and tests/ are the tree's.
void LayOut(const fs::path& folder) {
  const fs::path build = folder / "build";
  fs::create_directories(build / "tools/inspect");
  for (const char* program : {"veldview", "veldview-demo-level", "tools/inspect/veldview-inspect"})
    fs::create_symlink(fs::path(VV_BINARY_DIR) / program, build / program);
  fs::create_directory_symlink(VV_GLTF_VALIDATOR_PREFIX, build / "node");
  for (const char* tree : {"scripts", "tests"})
    fs::create_directory_symlink(fs::path(VV_SOURCE_DIR) / tree, folder / tree);
  fs::create_directories(folder / "home");
}

TEST(Readme, CommandsAreFoundInShellBlocksAndTablesWithoutPlaceholders) {
  const std::string markdown =
      "| `build/veldview LEVEL.swp` | `scripts/x.sh [N]` | `build/a --b 1` | `--move X,Y,Z` | "
      "`build/` |\n"
      "```sh\n"
      "build/a one \\\n"
      "    two    # exit status 1: differs\n"
      "\n"
      "jq -r '.a | \"#\\(.b)\"' x.json\n"
      "```\n"
      "```ini\n"
      "[Section]\n"
      "```\n";
  const std::vector<Command> commands = CommandsOf(markdown);
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[0].text, "build/a --b 1");
  EXPECT_TRUE(commands[0].fromTable);
  EXPECT_EQ(commands[1].text, "build/a one two");
  EXPECT_EQ(ExpectedStatus(commands[1].comment), 1);
  EXPECT_EQ(commands[2].text, "jq -r '.a | \"#\\(.b)\"' x.json");
  EXPECT_EQ(AsRun("build/veldview x.swp"),
            "tests/e2e/with_xvfb.sh build/veldview x.swp --frames 1");
  EXPECT_EQ(AsRun("tests/e2e/with_xvfb.sh build/veldview x.swp --frames 9"),
            "tests/e2e/with_xvfb.sh build/veldview x.swp --frames 9");
}

TEST(Readme, EveryCommandRunsAsShown) {
  const fs::path folder = fs::current_path() / "readme";
  LayOut(folder);
  // As ./scripts/run.sh leaves it; no display but the virtual one a viewer run gets, no settings
  // of the user's.
  ASSERT_EQ(RunIn(folder, "build/veldview-demo-level build/demo", folder / "demo.txt"), 0)
      << ReadFile(folder / "demo.txt");
  setenv("HOME", (folder / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder / "home/.config").c_str(), 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");

  const std::vector<Command> commands = CommandsOf(ReadFile(fs::path(VV_SOURCE_DIR) / "README.md"));
  bool sawQuickStartEdit = false;
  int run = 0;
  for (const Command& command : commands) {
    const std::string reason = ReasonToSkip(command.text);
    if (!reason.empty()) {
      std::printf("skipped: %s (%s)\n", command.text.c_str(), reason.c_str());
      continue;
    }
    sawQuickStartEdit |=
        command.text.find("edit build/demo/demo-130.swp --in-place") != std::string::npos;
    const fs::path output = folder / ("command-" + std::to_string(++run) + ".txt");
    const int status = RunIn(folder, AsRun(command.text), output);
    std::printf("ran (exit status %d): %s\n", status, AsRun(command.text).c_str());
    EXPECT_EQ(status, ExpectedStatus(command.comment)) << command.text << "\n"
                                                       << ReadFile(output).substr(0, 4000);
  }
  EXPECT_TRUE(sawQuickStartEdit) << "the quick start's edit was not found among the commands";
}

}  // namespace
