// `cmake --install` into a temporary prefix: the programs, a valid desktop entry whose Exec line
// starts the installed viewer, the icon, the MIME type of level files and the man pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "demolevel.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The text in single quotes for the shell.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// An install of its own per case (CTest runs the cases at the same time), under a prefix with a
// blank in its name.
class InstallTest : public ::testing::Test {
 protected:
  fs::path work, prefix;

  void SetUp() override {
    work = fs::current_path() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    prefix = work / "the prefix";
    fs::remove_all(work);
    fs::create_directories(work);
    ASSERT_EQ(Shell("cmake --install '" VV_BINARY_DIR "' --prefix '" + prefix.string() + "' >'" +
                    (work / "install.txt").string() + "' 2>&1"),
              0)
        << ReadFile(work / "install.txt");
  }
  fs::path Entry() const { return prefix / "share/applications/veldview.desktop"; }
  // The value of key in the entry, empty when missing.
  std::string Value(const std::string& key) {
    std::istringstream lines(ReadFile(Entry()));
    std::string line;
    while (std::getline(lines, line))
      if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "";
  }
};

TEST_F(InstallTest, ProgramsIconAndEntryAreInPlaceAndTheEntryIsValid) {
  for (const char* file :
       {"bin/veldview", "bin/veldview-inspect", "bin/veldview-demo-level",
        "share/icons/hicolor/scalable/apps/veldview.svg", "share/mime/packages/veldview-level.xml"})
    EXPECT_TRUE(fs::exists(prefix / file)) << file;
  ASSERT_EQ(Shell("desktop-file-validate '" + Entry().string() + "' >'" +
                  (work / "validate.txt").string() + "' 2>&1"),
            0)
      << ReadFile(work / "validate.txt");
  EXPECT_EQ(ReadFile(work / "validate.txt"), "");  // not even a hint
  EXPECT_EQ(Value("Icon"), "veldview");
  EXPECT_EQ(Value("MimeType"), "application/x-veldview-level;");
  EXPECT_NE(ReadFile(prefix / "share/icons/hicolor/scalable/apps/veldview.svg").find("<svg"),
            std::string::npos);
}

// The type a desktop gives each file once the installed MIME entry is in its database: a level's
// texel store by the game's name for it, never an editor's swap file that is also named *.swp.
TEST_F(InstallTest, TheMimeDatabaseKnowsLevelFilesByTheGamesNameOnly) {
  const fs::path mime = prefix / "share/mime";
  ASSERT_EQ(Shell("update-mime-database '" + mime.string() + "' >/dev/null 2>&1"), 0);
  const fs::path level = work / "demo";
  std::string error;
  ASSERT_TRUE(WriteDemoLevel(level.string(), error)) << error;
  const std::string swp = ReadFile(level / "demo-130.swp");
  ASSERT_FALSE(swp.empty());
  // What vim writes first into a swap file.
  const std::string vimSwap = std::string("b0VIM 9.0\0\0\0\0", 13) + std::string(4083, '\0');

  const struct {
    const char* name;
    const std::string& bytes;
    bool isLevel;
  } cases[] = {
      {"demo-130.swp", swp, true},
      {"DEMO-130.SWP", swp, true},  // a copy of the disc in capitals
      {"x.swp", vimSwap, false},
      {".notes.txt.swp", vimSwap, false},
  };
  for (const auto& file : cases) {
    WriteFile(work / "files" / file.name, file.bytes);
    // The installed prefix first, then the system's types; nothing of the user's own.
    const std::string type = (work / "type.txt").string();
    ASSERT_EQ(Shell("XDG_DATA_HOME='" + (work / "no-data").string() + "' XDG_DATA_DIRS='" +
                    (prefix / "share").string() +
                    ":/usr/share' GIO_USE_VFS=local gio info -a standard::content-type '" +
                    (work / "files" / file.name).string() + "' >'" + type + "' 2>&1"),
              0)
        << ReadFile(type);
    EXPECT_EQ(
        ReadFile(type).find("content-type: application/x-veldview-level\n") != std::string::npos,
        file.isLevel)
        << file.name << ": " << ReadFile(type);
  }
}

// The options a program's usage text names ("--frames", "-o") and, after "commands:", the
// commands it lists.
std::set<std::string> OptionsOf(const std::string& usage) {
  std::set<std::string> options;
  const std::regex option(R"((^|[\s\[(|,])(--?[a-z][a-z-]*))");
  for (std::sregex_iterator it(usage.begin(), usage.end(), option), end; it != end; ++it)
    options.insert((*it)[2]);
  return options;
}
std::set<std::string> CommandsOf(const std::string& usage) {
  std::set<std::string> commands;
  const size_t listed = usage.find("commands:\n");
  if (listed == std::string::npos) return commands;
  const std::string list = usage.substr(listed);
  const std::regex command(R"(\n  ([a-z]+) )");
  for (std::sregex_iterator it(list.begin(), list.end(), command), end; it != end; ++it)
    commands.insert((*it)[1]);
  return commands;
}

// The page's text without its font changes, with its minus signs as the '-' they print.
std::string PlainPageText(const std::string& page) {
  return std::regex_replace(std::regex_replace(page, std::regex(R"(\\f[BIRP])"), ""),
                            std::regex(R"(\\-)"), "-");
}

bool NamesOption(const std::string& text, const std::string& option) {
  return std::regex_search(text, std::regex("(^|[^a-z-])" + option + "($|[^a-z-])"));
}

TEST_F(InstallTest, EveryProgramHasAManPageThatRendersCleanlyAndNamesWhatItsUsageNames) {
  for (const std::string program : {"veldview", "veldview-inspect", "veldview-demo-level"}) {
    SCOPED_TRACE(program);
    const fs::path page = prefix / "share/man/man1" / (program + ".1");
    ASSERT_TRUE(fs::exists(page));
    // As Debian's package checks render pages: every warning of groff on.
    const fs::path warnings = work / "warnings.txt";
    EXPECT_EQ(Shell("LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "
                    "-Z '" +
                    page.string() + "' >/dev/null 2>'" + warnings.string() + "'"),
              0);
    EXPECT_EQ(ReadFile(warnings), "");

    // Whatever its exit status, the usage it prints.
    const fs::path usageFile = work / "usage.txt";
    Shell("'" + (prefix / "bin" / program).string() + "' --help >'" + usageFile.string() +
          "' 2>&1");
    const std::string usage = ReadFile(usageFile);
    const std::set<std::string> options = OptionsOf(usage);
    ASSERT_FALSE(options.empty()) << usage;
    const std::string text = PlainPageText(ReadFile(page));
    for (const std::string& option : options)
      EXPECT_TRUE(NamesOption(text, option)) << option << " is not in the page";
    for (const std::string& command : CommandsOf(usage))
      EXPECT_NE(text.find("\n.SS \"" + command + " "), std::string::npos)
          << "the page has no section on " << command;
  }
}

TEST_F(InstallTest, TheExecLineStartsTheInstalledViewerOnALevel) {
  std::string exec = Value("Exec");
  const std::string quotedViewer = "\"" + (prefix / "bin/veldview").string() + "\" ";
  ASSERT_EQ(exec.rfind(quotedViewer, 0), 0u) << exec;
  const size_t field = exec.find("%f");
  ASSERT_NE(field, std::string::npos) << exec;

  const fs::path level = work / "demo";
  std::string error;
  ASSERT_TRUE(WriteDemoLevel(level.string(), error)) << error;
  // The file manager puts the level's path for %f; a frame limit makes the run end by itself.
  exec.replace(field, 2, "--frames 3 '" + (level / "demo-130.swp").string() + "'");
  const std::string command = "cd '" + work.string() + "' && HOME='" + work.string() +
                              "' XDG_CONFIG_HOME='" + (level / "config").string() +
                              "' timeout 60 " VV_SOURCE_DIR "/tests/e2e/with_xvfb.sh sh -c " +
                              ShellQuoted("exec " + exec) + " >run.txt 2>&1";
  ASSERT_EQ(Shell(command), 0) << ReadFile(work / "run.txt");
  // The run's final camera: the demo's player start.
  char camera[96];
  std::snprintf(camera, sizeof camera, "\ncamera %.4f,%.4f,%.4f,", kDemoPlayerStart.x,
                kDemoPlayerStart.y, kDemoPlayerStart.z);
  EXPECT_NE(ReadFile(work / "run.txt").find(camera), std::string::npos)
      << ReadFile(work / "run.txt");
  EXPECT_NE(ReadFile(work / "debuglog.txt").find("demo-130.swp"), std::string::npos);
}

}  // namespace
