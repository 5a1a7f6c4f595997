#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "inspect/inspect.h"
#include "levelkit/levelkit.h"

namespace {

struct ProgramRun {
  int status = -1;
  std::string out;
};

// Tests run side by side in one folder: each keeps its error output in a file of its own.
std::string ErrorFile() {
  return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".err";
}

// Runs veldview-inspect with the arguments; the standard error stream goes to ErrorFile().
ProgramRun Inspect(const std::string& args) {
  std::string command =
      VV_BINARY_DIR "/tools/inspect/veldview-inspect " + args + " 2>" + ErrorFile();
  ProgramRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) run.out.append(chunk, got);
  run.status = pclose(pipe);
  return run;
}

std::string ErrorText() {
  std::vector<uint8_t> bytes;
  ReadFileBytes(ErrorFile(), bytes);
  return std::string(bytes.begin(), bytes.end());
}

TEST(InspectBlocks, ListsCountsBlocksAndSymbols) {
  GrfBuilder builder;
  builder.AddBlock(".region", std::vector<uint8_t>(12, 1), 3);
  builder.AddBlock("Say \"hi\"\n", {}, kGrfMainBlock, 0x80000000);
  builder.Symbol("unused");
  ASSERT_TRUE(builder.Save("listed.grf"));

  ProgramRun run = Inspect("blocks listed.grf");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "archive \"listed.grf\"\n"
            "blocks 2\n"
            "symbols 3\n"
            "block 0 handle 0x00000000 type 3 size 12 name \".region\"\n"
            "block 1 handle 0x80000001 type 4 size 0 name \"Say \\\"hi\\\"\\x0a\"\n"
            "symbol handle 0x00100000 uses 1 text \".region\"\n"
            "symbol handle 0x00100010 uses 1 text \"Say \\\"hi\\\"\\x0a\"\n"
            "symbol handle 0x00100020 uses 1 text \"unused\"\n");
}

TEST(InspectBlocks, AFileThatDoesNotLoadGivesOneLineAndAFailure) {
  std::vector<uint8_t> notAnArchive(64, 0);
  ASSERT_TRUE(WriteFileBytes("zeros.grf", notAnArchive));
  for (const char* args : {"blocks zeros.grf", "blocks missing.grf"}) {
    ProgramRun run = Inspect(args);
    EXPECT_EQ(WEXITSTATUS(run.status), 1) << args;
    EXPECT_EQ(run.out, "") << args;
    std::string error = ErrorText();
    EXPECT_EQ(error.rfind("veldview-inspect: ", 0), 0u) << args;
    EXPECT_EQ(error.find('\n'), error.size() - 1) << args;
  }
  Inspect("blocks zeros.grf");
  EXPECT_EQ(ErrorText(), "veldview-inspect: zeros.grf: not a GRF archive (wrong magic)\n");
  Inspect("blocks missing.grf");
  EXPECT_EQ(ErrorText(), "veldview-inspect: missing.grf: No such file or directory\n");
}

TEST(InspectBlocks, JsonListsTheSameAsTheText) {
  GrfBuilder builder;
  builder.AddBlock(".region", std::vector<uint8_t>(12, 1), 3);
  builder.AddBlock("Say \"hi\"\n", {}, kGrfMainBlock, 0x80000000);
  ASSERT_TRUE(builder.Save("json.grf"));
  ProgramRun run = Inspect("blocks --json json.grf");
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_EQ(run.out,
            "{\"archive\":\"json.grf\",\"blocks\":["
            "{\"index\":0,\"handle\":0,\"type\":3,\"size\":12,\"name\":\".region\"},"
            "{\"index\":1,\"handle\":2147483649,\"type\":4,\"size\":0,"
            "\"name\":\"Say \\\"hi\\\"\\u000a\"}],\"symbols\":["
            "{\"handle\":1048576,\"uses\":1,\"text\":\".region\"},"
            "{\"handle\":1048592,\"uses\":1,\"text\":\"Say \\\"hi\\\"\\u000a\"}]}\n");
}

TEST(InspectOptions, LevelFilesDefaultBesideTheSwpFile) {
  // No game settings, no Wine prefix: nothing but the SWP's folder to look in.
  setenv("XDG_CONFIG_HOME", "/nonexistent/config", 1);
  setenv("WINEPREFIX", "/nonexistent/wine", 1);
  const std::vector<OptionSpec> specs = {{"--record", true}, {"-o", true}, {"--raw"}};
  LevelOptions options;
  std::string error;
  ASSERT_TRUE(ParseLevelOptions({"--record", "5", "levels/alpha-130.swp", "-o", "x.png", "--raw"},
                                specs, kPidOption, 1, options, error));
  EXPECT_EQ(options.swpPath, "levels/alpha-130.swp");
  EXPECT_EQ(options.grfPath, "levels/alpha.grf");
  EXPECT_EQ(options.pidPath, "levels/alpha-130.pid");
  using Options = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(options.line.options, Options({{"--record", "5"}, {"-o", "x.png"}, {"--raw", ""}}));

  ASSERT_TRUE(ParseLevelOptions({"my-dir/beta.swp", "--grf=g.grf", "--pid", "p.pid"}, {},
                                kGrfAndPidOptions, 1, options, error));
  EXPECT_EQ(options.grfPath, "g.grf");
  EXPECT_EQ(options.pidPath, "p.pid");
  EXPECT_TRUE(options.line.options.empty());
  std::string grf, pid;
  LevelFilesBeside("my-dir/beta.swp", grf, pid);
  EXPECT_EQ(grf, "my-dir/beta.grf");
  EXPECT_EQ(pid, "my-dir/beta-130.pid");
}

TEST(InspectOptions, UsageErrorsAreRefusedWithTheReason) {
  const std::vector<OptionSpec> specs = {{"-o", true}, {"--at", true, true}, {"--raw"}};
  class Row {
   public:
    std::vector<std::string> args;
    const char* error;  // "" when the arguments are good
  };
  const Row rows[] = {
      {{"l.swp", "--at=1,2", "--at", "3,4", "-o", "-"}, ""},
      {{"--", "-odd-130.swp"}, ""},
      {{"--grf"}, "option --grf needs a value"},
      {{"--pid", "p.pid"}, "no LEVEL.swp given"},
      {{"l.swp", "--bogus"}, "unknown option '--bogus'"},
      {{"l.swp", "--bogus=1"}, "unknown option '--bogus'"},
      {{"l.swp", "-o", "a", "-o", "b"}, "option -o is given more than once"},
      {{"l.swp", "--grf", "a", "--grf=b"}, "option --grf is given more than once"},
      {{"l.swp", "--raw=yes"}, "option --raw takes no value"},
      {{"l.swp", "other.grf"}, "unexpected argument 'other.grf'"},
      {{"l.swp", "--", "--raw"}, "unexpected argument '--raw'"},
  };
  for (const Row& row : rows) {
    LevelOptions options;
    std::string error;
    const bool parsed = ParseLevelOptions(row.args, specs, kGrfAndPidOptions, 1, options, error);
    EXPECT_EQ(parsed, *row.error == '\0') << row.args.back();
    EXPECT_EQ(error, row.error) << row.args.back();
  }
  LevelOptions options;
  std::string error;
  ASSERT_TRUE(
      ParseLevelOptions({"--", "-odd-130.swp"}, specs, kGrfAndPidOptions, 1, options, error));
  EXPECT_EQ(options.swpPath, "-odd-130.swp");
  EXPECT_FALSE(ParseLevelOptions({"l.swp", "--grf", "g"}, specs, kPidOption, 1, options, error));
  EXPECT_EQ(error, "unknown option '--grf'");
}

}  // namespace
