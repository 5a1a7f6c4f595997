/*
 * Runs the built command-line programs as child processes through the shell and checks their exit
 * status, standard output and error text; the last two tests call the option parser directly
 * instead. Inspect() collects standard output through a pipe and sends the error stream to a file,
 * which ErrorText() reads back afterwards. That file holds the latest run alone, so a test must
 * fetch its text before it starts another program. The archives and levels that the programs read
 * are first written to the current folder, by the builders or as raw bytes.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "inspect/inspect.h"
#include "levelkit/levelkit.h"

namespace {

// status is the raw value from pclose(), not the exit code: on Linux an exit with 2 arrives as
// 512, so WEXITSTATUS has to decode it. Comparing the raw value with 0 still means a normal exit
// with 0. It stays -1 when no pipe could be opened.
struct ProgramRun {
  int status = -1;
  std::string out;
};

// Tests run side by side in one folder: each keeps its error output in a file of its own.
std::string ErrorFile() {
  // The name leaves out the suite, so tests that may run at the same moment need names that differ
  // across suites too. Outside a running test there is no current_test_info() to ask.
  return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".err";
}

// Runs veldview-inspect with the arguments (or the command given); the standard error stream goes
// to ErrorFile(). No display: the viewer's refusals come before it would need one.
ProgramRun Inspect(const std::string& args, const std::string& program = "") {
  // popen() hands this text to the shell, which splits the arguments at spaces and interprets
  // quotes, so a file name with a space would need quoting by the caller. The variables are
  // removed for the child alone; the test process keeps its own.
  std::string command =
      "env -u DISPLAY -u WAYLAND_DISPLAY " +
      (program.empty() ? VV_BINARY_DIR "/tools/inspect/veldview-inspect " + args : program) +
      " 2>" + ErrorFile();
  // A given program replaces the whole command, and args is then ignored: its arguments must
  // already be part of the text.
  ProgramRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char chunk[4096];
  // Reading goes on until fread() gives 0, at the end of the stream, before the pipe is closed;
  // closing earlier could cut off a program that is still writing. Appending by length also keeps
  // zero bytes in the output.
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) run.out.append(chunk, got);
  // pclose() waits for the command to end, so the error file is complete once this function
  // returns.
  run.status = pclose(pipe);
  return run;
}

// The shell's 2> empties the file at the start of a run, so an earlier run's messages cannot show
// up here.
std::string ErrorText() {
  std::vector<uint8_t> bytes;
  ReadFileBytes(ErrorFile(), bytes);
  return std::string(bytes.begin(), bytes.end());
}

TEST(InspectBlocks, ListsCountsBlocksAndSymbols) {
  GrfBuilder builder;
  // The block's name becomes a symbol as well: two named blocks and the extra "unused" give the
  // three symbols expected below.
  builder.AddBlock(".region", std::vector<uint8_t>(12, 1), 3);
  // The quotes and the newline test the escaping, which must keep each entry on one line: the
  // newline is printed as \x0a. The handle expected is the given 0x80000000 plus the block's index
  // 1.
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
  // Both causes of failure, wrong contents and no file, must look alike to a caller: status 1,
  // nothing on standard output, one line of error.
  for (const char* args : {"blocks zeros.grf", "blocks missing.grf"}) {
    ProgramRun run = Inspect(args);
    EXPECT_EQ(WEXITSTATUS(run.status), 1) << args;
    EXPECT_EQ(run.out, "") << args;
    std::string error = ErrorText();
    // rfind() with position 0 can match at the start alone, so this tests for a prefix.
    EXPECT_EQ(error.rfind("veldview-inspect: ", 0), 0u) << args;
    // The first newline must be the last character, which means exactly one line. An empty text
    // would pass here, as npos equals 0 - 1 in size_t, but it fails the prefix check above.
    EXPECT_EQ(error.find('\n'), error.size() - 1) << args;
  }
  // The programs run again for their exact messages because the loop's second run has overwritten
  // the error text of the first.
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

// The conventions every program keeps: usage errors exit 2, failures 1, help on standard output
// with 0; messages start with the program's name; a missing file is named as given.
TEST(CommandLineConventions, ExitCodesAndMessages) {
  GrfBuilder builder;
  builder.AddBlock(".region", std::vector<uint8_t>(4, 0), 3);
  ASSERT_TRUE(builder.Save("conv.grf"));
  ASSERT_TRUE(WriteFileBytes("conv-130.swp", {1, 2, 3, 4}));
  // The builder writes an SWP file too; under another name it leaves the four bytes of
  // conv-130.swp as they are.
  ASSERT_TRUE(PidBuilder().Save("conv.pid", "conv-other.swp"));
  class Row {
   public:
    const char* program;  // under the build folder
    std::string args;
    int status;
    // Chooses the stream that start is compared with; the other stream must stay empty.
    bool onStandardOutput;
    // Compared as a prefix, so the rest of a long usage text may change freely. An empty string
    // accepts whatever was printed.
    std::string start;  // of what the program printed there
  };
  // The rows keep pointers from c_str(), so these strings must outlive the table and stay
  // unchanged.
  const std::string inspect = "tools/inspect/veldview-inspect", demo = "veldview-demo-level";
  const std::string level = "conv-130.swp";
  // Some rows fix less obvious rules. Help wins over a missing argument, as in "diff x -h". Both
  // spellings of an option count as the same one, so "--frames=1 --frames 2" is a repeat. A
  // missing level gives diff the status 2, where the other commands give 1. Comparing conv.grf
  // with itself must give 0.
  const Row rows[] = {
      {inspect.c_str(), "", 2, false, "usage: veldview-inspect COMMAND"},
      {inspect.c_str(), "--help", 0, true, "usage: veldview-inspect COMMAND"},
      {inspect.c_str(), "--version", 0, true, "veldview-inspect 0.0\n"},
      {inspect.c_str(), "nonsense", 2, false, "veldview-inspect: unknown command 'nonsense'"},
      {inspect.c_str(), "scene --help", 0, true, "usage: veldview-inspect scene LEVEL.swp"},
      {inspect.c_str(), "diff x -h", 0, true, "usage: veldview-inspect diff LEVEL.swp OTHER.grf"},
      {inspect.c_str(), "scene", 2, false,
       "veldview-inspect: no LEVEL.swp given\nusage: veldview-inspect scene"},
      {inspect.c_str(), "scene " + level + " --bogus", 2, false,
       "veldview-inspect: unknown option '--bogus'"},
      {inspect.c_str(), "scene " + level + " --grf a --grf=b", 2, false,
       "veldview-inspect: option --grf is given more than once"},
      {inspect.c_str(), "scene " + level + " extra", 2, false,
       "veldview-inspect: unexpected argument 'extra'"},
      {inspect.c_str(), "blocks --json", 2, false, "veldview-inspect: no FILE.grf given"},
      {inspect.c_str(), "texture " + level + " --record 0 -o t.png --grf g.grf", 2, false,
       "veldview-inspect: unknown option '--grf'"},
      {inspect.c_str(), "texture " + level + " --record 0 -o t.jpg", 2, false,
       "veldview-inspect: cannot write 't.jpg'"},
      {inspect.c_str(), "export " + level + " --no-terrain --terrain-error 1 -o x.glb", 2, false,
       "veldview-inspect: --terrain-error has no terrain"},
      {inspect.c_str(), "export " + level + " -o x.obj", 2, false,
       "veldview-inspect: cannot write 'x.obj'"},
      {inspect.c_str(), "heights " + level + " --at=x", 2, false,
       "veldview-inspect: --at needs X,Y"},
      {inspect.c_str(), "edit " + level + " -o x.grf --object 1 --scale 0", 2, false,
       "veldview-inspect: --scale needs a finite number above 0"},
      {inspect.c_str(), "properties " + level + " --object 1 --object 2", 2, false,
       "veldview-inspect: option --object is given more than once"},
      {inspect.c_str(), "diff " + level + " conv.grf --pid p.pid", 2, false,
       "veldview-inspect: unknown option '--pid'"},
      // Failures: the file named as it was given, not a name derived from it.
      {inspect.c_str(), "scene missing-130.swp", 1, false,
       "veldview-inspect: missing-130.swp: No such file or directory\n"},
      {inspect.c_str(), "edit missing-130.swp -o x.grf --object 1 --delete", 1, false,
       "veldview-inspect: missing-130.swp: No such file or directory\n"},
      {inspect.c_str(), "properties missing-130.swp", 1, false,
       "veldview-inspect: missing-130.swp: No such file or directory\n"},
      {inspect.c_str(), "textures missing-130.swp -o out", 1, false,
       "veldview-inspect: missing-130.swp: No such file or directory\n"},
      {inspect.c_str(), "scene conv.grf", 1, false,
       "veldview-inspect: conv.grf: is a GRF archive, not an SWP texel store\n"},
      {inspect.c_str(), "texture conv.pid --record 0 -o t.png", 1, false,
       "veldview-inspect: conv.pid: is a PID texture directory, not an SWP texel store\n"},
      {inspect.c_str(), "diff missing-130.swp conv.grf", 2, false,
       "veldview-inspect: missing-130.swp: No such file or directory\n"},
      {inspect.c_str(), "diff " + level + " conv.grf --grf conv.grf", 0, true, ""},
      {demo.c_str(), "--help", 0, true, "usage: veldview-demo-level [--objects N] FOLDER"},
      {demo.c_str(), "--version", 0, true, "veldview-demo-level 0.0\n"},
      {demo.c_str(), "", 2, false, "veldview-demo-level: no FOLDER given"},
      {demo.c_str(), "--objects=0 f", 2, false, "veldview-demo-level: --objects needs"},
      {demo.c_str(), "--objects 1 --objects 2 f", 2, false,
       "veldview-demo-level: option --objects is given more than once"},
      {demo.c_str(), "--bogus f", 2, false, "veldview-demo-level: unknown option '--bogus'"},
      {demo.c_str(), "a b", 2, false, "veldview-demo-level: unexpected argument 'b'"},
      {"veldview", "--help", 0, true, "Usage: veldview [OPTIONS] [LEVEL.swp]"},
      {"veldview", "--bogus", 2, false, "veldview: unknown option '--bogus'"},
      {"veldview", "--frames=1 --frames 2", 2, false,
       "veldview: option --frames is given more than once"},
      {"veldview", "missing-130.swp", 1, false,
       "veldview: missing-130.swp: No such file or directory\n"},
      {"veldview", "conv.grf", 1, false,
       "veldview: conv.grf: is a GRF archive, not an SWP texel store\n"},
  };
  for (const Row& row : rows) {
    const std::string command = std::string(VV_BINARY_DIR) + "/" + row.program + " " + row.args;
    SCOPED_TRACE(command);
    // The finished command goes in as the program, because these rows also run programs other than
    // veldview-inspect.
    ProgramRun run = Inspect("", command);
    const std::string printed = row.onStandardOutput ? run.out : ErrorText();
    // A program ended by a signal counts as -1, which matches no row. WEXITSTATUS alone could read
    // 0 from such a status and let a crash pass as success.
    EXPECT_EQ(WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1, row.status) << printed;
    EXPECT_EQ(printed.rfind(row.start, 0), 0u) << printed;
    // Output on the wrong stream fails here even when the text itself is right.
    EXPECT_EQ((row.onStandardOutput ? ErrorText() : run.out), "");
  }
}

TEST(InspectOptions, LevelFilesDefaultBesideTheSwpFile) {
  // No game settings, no Wine prefix: nothing but the SWP's folder to look in.
  setenv("XDG_CONFIG_HOME", "/nonexistent/config", 1);
  // Both settings last for the rest of this process, so a later test in the same process sees them
  // as well.
  setenv("WINEPREFIX", "/nonexistent/wine", 1);
  // The second field says that an option takes a value, so "5" and "x.png" are not taken for the
  // level's name; --raw leaves it out and stands alone.
  const std::vector<OptionRule> specs = {{"--record", true}, {"-o", true}, {"--raw"}};
  LevelOptions options;
  std::string error;
  ASSERT_TRUE(ParseLevelOptions({"--record", "5", "levels/alpha-130.swp", "-o", "x.png", "--raw"},
                                specs, kPidOption, 1, options, error));
  EXPECT_EQ(options.swpPath, "levels/alpha-130.swp");
  // The archive's name drops the "-130" of the level's name, while the PID keeps it and changes
  // just the extension.
  EXPECT_EQ(options.grfPath, "levels/alpha.grf");
  EXPECT_EQ(options.pidPath, "levels/alpha-130.pid");
  using Options = std::vector<std::pair<std::string, std::string>>;
  // The options stay in the order given, and one without a value is stored with an empty string.
  EXPECT_EQ(options.line.options, Options({{"--record", "5"}, {"-o", "x.png"}, {"--raw", ""}}));

  // The same options object is used again: its list must come back empty, so a parse may not keep
  // entries from the one before. --grf and --pid go to their own paths, not into that list.
  ASSERT_TRUE(ParseLevelOptions({"my-dir/beta.swp", "--grf=g.grf", "--pid", "p.pid"}, {},
                                kGrfAndPidOptions, 1, options, error));
  EXPECT_EQ(options.grfPath, "g.grf");
  EXPECT_EQ(options.pidPath, "p.pid");
  EXPECT_TRUE(options.line.options.empty());
  std::string grf, pid;
  // Without "-130" in the level's name the archive takes the plain stem, and the PID's name gains
  // the suffix: beta.swp gives beta.grf and beta-130.pid.
  LevelFilesBeside("my-dir/beta.swp", grf, pid);
  EXPECT_EQ(grf, "my-dir/beta.grf");
  EXPECT_EQ(pid, "my-dir/beta-130.pid");
}

TEST(InspectOptions, UsageErrorsAreRefusedWithTheReason) {
  // The third field lets an option be repeated: --at may come twice in the first row below, while
  // a second -o is refused.
  const std::vector<OptionRule> specs = {{"-o", true}, {"--at", true, true}, {"--raw"}};
  class Row {
   public:
    std::vector<std::string> args;
    const char* error;  // "" when the arguments are good
  };
  // A lone "-" is a good value for -o. After "--" nothing counts as an option, so "-odd-130.swp"
  // is taken as the level, and a later "--raw" is one argument too many.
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
    // Success and an empty message must go together; a refusal without a reason fails the next
    // check.
    EXPECT_EQ(parsed, *row.error == '\0') << row.args.back();
    EXPECT_EQ(error, row.error) << row.args.back();
  }
  LevelOptions options;
  std::string error;
  ASSERT_TRUE(
      ParseLevelOptions({"--", "-odd-130.swp"}, specs, kGrfAndPidOptions, 1, options, error));
  EXPECT_EQ(options.swpPath, "-odd-130.swp");
  // With kPidOption the parser does not know --grf, so it is refused like a misspelt option,
  // although a value follows.
  EXPECT_FALSE(ParseLevelOptions({"l.swp", "--grf", "g"}, specs, kPidOption, 1, options, error));
  EXPECT_EQ(error, "unknown option '--grf'");
}

}  // namespace
