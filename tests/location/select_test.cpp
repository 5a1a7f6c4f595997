/*
 * Runs the search for a level's SWP, GRF and PID files against temporary directories and a
 * scripted platform. A test writes files and registry values, queues the answers for dialogs and
 * message boxes, calls SelectLevelFiles or FindLevelFiles, and compares the recorded requests, the
 * log and the path globals. Answers are used up in order, and a dialog that finds none left counts
 * as cancelled, so a queue must follow the order first SWP, GRF, PID. Many expected logs are whole
 * strings joined from the helpers at the top, so wording, line breaks and order of the messages
 * all matter.
 */
#include <functional>

#include "location_fixture.h"

namespace {

const char kFirstSwpTitle[] = "Load Veldmoor Level (needs .SWP file created by Veldmoor)";
const char kBanner[] = "\n\n    File Selection\n    ==============";
const char kPromptTitle[] = "Veldmoor Data Drive Not Found";
const char kMismatchText[] =
    "WARNING: file level names don't match. If the selected filesdon't represent the same level, "
    "VeldView may be unstable";

// The path goes in unchanged, so an empty data path gives "Datapath '' not found", which the test
// without registry values relies on.
std::string PromptText(const std::string& dataPath) {
  return "Datapath '" + dataPath +
         "' not found. Please insert the Veldmoor CD and press RETRY, or press CANCEL to select "
         "files manually";
}

// Unlike the other log pieces, this one ends in a newline. The piece after it starts with one, so
// the expected log has a blank line there.
std::string RegistryLines(const std::string& dataPath, const std::string& installPath) {
  return "\nRegistry settings:\n Data path:    '" + dataPath + "'\n Install path: '" + installPath +
         "'\n";
}

// The first literal is wrapped in std::string because it and kind are both character pointers,
// which + cannot join.
std::string FoundLine(const char* kind, const std::string& path) {
  return std::string("\nChecking for ") + kind + " file: '" + path + "'... found.";
}

// Here derived is the path that was looked for and chosen is the dialog's answer. A cancelled
// dialog logs a different last line, as the CancelTest rows show.
std::string ChosenLines(const char* kind, const std::string& derived, const std::string& chosen) {
  return std::string("\nChecking for ") + kind + " file: '" + derived +
         "'... not found.\n Attempting manual selection\n Manually selected file: '" + chosen + "'";
}

// Callers must first assert that the request exists, since the reference is taken from a vector by
// index. The checks do not stop at a failure, so one run reports all the fields that differ.
void ExpectRequest(const HeadlessPlatform::FileRequest& request, const std::string& directory,
                   const std::string& fileName, const std::string& title,
                   const std::string& description, const std::string& pattern) {
  EXPECT_EQ(request.initialDirectory, directory);
  EXPECT_EQ(request.initialFileName, fileName);
  EXPECT_EQ(request.title, title);
  EXPECT_EQ(request.filterDescription, description);
  EXPECT_EQ(request.filterPattern, pattern);
}

// A Wine prefix with the game installed to C:\Games\Veldmoor\ and its disc in drive d:.
class SelectTest : public LocationTest {
 protected:
  // All three end in a separator, so tests append file names directly, as in data + "alpha.grf".
  std::string disc, data, install;

  void SetUp() override {
    LocationTest::SetUp();
    MapDrive('c', "../drive_c");
    // Nothing is created under cdrom here, so d: points nowhere until a test writes a file or
    // directory below it.
    MapDrive('d', Path("cdrom"));
    install = Dir("wine/drive_c/Games/Veldmoor");
    disc = Path("cdrom/");
    data = disc + "data/";
  }

  // Kept out of SetUp so that tests can also run with no registry values at all.
  void InstallGame() const {
    WriteGameKey(
        "\"Data Drive\"=\"D:\\\\\"\n\"Installed Directory\"=\"C:\\\\Games\\\\Veldmoor\\\\\"");
  }
};

TEST_F(SelectTest, EverythingOnTheDiscNeedsOnlyTheFirstDialog) {
  InstallGame();
  Write("cdrom/data/alpha.grf");
  Write("cdrom/data/alpha-130.pid");
  // The GRF and PID names derive from this answer: alpha-130.swp gives the level name alpha, hence
  // alpha.grf, while the PID keeps the whole stem, alpha-130.pid.
  platform.fileAnswers = {Write("cdrom/data/alpha-130.swp")};

  ASSERT_TRUE(SelectLevelFiles());

  ASSERT_EQ(platform.fileRequests.size(), 1u);
  ExpectRequest(platform.fileRequests[0], install, "", kFirstSwpTitle, "SWP files", "*.swp");
  EXPECT_TRUE(platform.boxes.empty());
  // The SWP file is chosen first but logged last, after the two files that are derived from its
  // name.
  EXPECT_EQ(Log(), kBanner + RegistryLines(data, install) + FoundLine("GRF", data + "alpha.grf") +
                       FoundLine("PID", data + "alpha-130.pid") +
                       FoundLine("SWP", data + "alpha-130.swp"));
  EXPECT_EQ(gLevelName, "alpha");
  EXPECT_EQ(gGrfPath, data + "alpha.grf");
  EXPECT_EQ(gPidPath, data + "alpha-130.pid");
  EXPECT_EQ(gSwpPath, data + "alpha-130.swp");
}

TEST_F(SelectTest, WithoutDataDriveCancelAtThePromptFallsBackToTheInstallDirectory) {
  // Without a trailing separator, which the file names must not be glued to.
  WriteGameKey("\"Installed Directory\"=\"C:\\\\Games\\\\Veldmoor\"");
  // Cuts off the final separator to match the registry value above. The log and the dialog's
  // directory must show this raw form, while the paths of found files must still have a separator
  // before the name.
  const std::string installValue = install.substr(0, install.size() - 1);
  Write("wine/drive_c/Games/Veldmoor/alpha.grf");
  Write("wine/drive_c/Games/Veldmoor/alpha-130.pid");
  platform.fileAnswers = {Write("wine/drive_c/Games/Veldmoor/alpha-130.swp")};
  // One answer for each expected box: Retry causes a second check and a second box, and Cancel
  // ends the loop.
  platform.boxAnswers = {kIdRetry, kIdCancel};

  ASSERT_TRUE(SelectLevelFiles());

  // Retry tests the empty path again; Cancel gives up on it.
  ASSERT_EQ(platform.boxes.size(), 2u);
  for (const HeadlessPlatform::Box& box : platform.boxes) {
    EXPECT_EQ(box.text, PromptText(""));
    EXPECT_EQ(box.title, kPromptTitle);
    EXPECT_EQ(box.style, unsigned{kBoxRetryCancel});
  }
  // Appears twice in the expected log, for the first check and the one after Retry. Cancel adds
  // its own line without another check.
  const std::string notFound = "\nData path '' not found.\n Attempting manual selection";
  EXPECT_EQ(Log(), kBanner + std::string("\nWARNING: registry value not found.") +
                       RegistryLines("", installValue) + notFound + notFound +
                       "\n *** Retry insert CD cancelled ***" +
                       FoundLine("GRF", install + "alpha.grf") +
                       FoundLine("PID", install + "alpha-130.pid") +
                       FoundLine("SWP", install + "alpha-130.swp"));
  ASSERT_EQ(platform.fileRequests.size(), 1u);
  EXPECT_EQ(platform.fileRequests[0].initialDirectory, installValue);
  EXPECT_EQ(gGrfPath, install + "alpha.grf");
}

// Answers Retry after putting the disc in, the way a user would.
class InsertDiscOnPrompt : public HeadlessPlatform {
 public:
  // Must be set before the selection runs, because calling an empty std::function throws.
  std::function<void()> insertDisc;

  // The base call is made to record the box, and its return value is dropped. Since the answer is
  // Retry each time, insertDisc has to make the data path appear, or the prompt would come again.
  int MessageBox(const std::string& text, const std::string& title, unsigned style) override {
    HeadlessPlatform::MessageBox(text, title, style);
    insertDisc();
    return kIdRetry;
  }
};

TEST_F(SelectTest, RetryFindsTheDiscOnceItIsInsertedAndReadsItsCapitals) {
  InstallGame();
  // The drive's link dangles until the disc is there.
  const std::string mountedData = Path("wine/dosdevices/d:/data/");
  InsertDiscOnPrompt prompt;
  // Writes upper-case names although the path asked for ends in data/, so the retry must restore
  // the letter case as well as find the disc.
  prompt.insertDisc = [this] {
    Write("cdrom/DATA/ALPHA.GRF");
    Write("cdrom/DATA/ALPHA-130.PID");
  };
  prompt.fileAnswers = {Write("wine/drive_c/Games/Veldmoor/alpha-130.swp")};
  // From here on, boxes and dialogs go through prompt, so the checks below read its lists and not
  // those of the fixture's platform.
  SetPlatform(&prompt);

  ASSERT_TRUE(SelectLevelFiles());

  ASSERT_EQ(prompt.boxes.size(), 1u);
  EXPECT_EQ(prompt.boxes[0].text, PromptText(mountedData));
  // The path still runs through the d: link, where tests with the disc present from the start
  // expect the resolved cdrom/ path. Only the case of the directory changes, from data to DATA.
  const std::string discData = Path("wine/dosdevices/d:/DATA/");
  EXPECT_EQ(Log(), kBanner + RegistryLines(mountedData, install) + "\nData path '" + mountedData +
                       "' not found.\n Attempting manual selection" +
                       FoundLine("GRF", discData + "ALPHA.GRF") +
                       FoundLine("PID", discData + "ALPHA-130.PID") +
                       FoundLine("SWP", install + "alpha-130.swp"));
}

TEST_F(SelectTest, UpperCaseDataDirectoryAndFilesAreFoundFromLowerCaseNames) {
  InstallGame();
  Write("cdrom/DATA/ALPHA.GRF");
  Write("cdrom/DATA/ALPHA-130.PID");
  platform.fileAnswers = {Write("wine/drive_c/Games/Veldmoor/alpha-130.swp")};

  ASSERT_TRUE(SelectLevelFiles());

  const std::string upperData = disc + "DATA/";
  EXPECT_EQ(platform.fileRequests.size(), 1u);
  EXPECT_TRUE(platform.boxes.empty());
  // The registry lines already show DATA/, so the letter case has to be restored before they are
  // logged, not just when the files are opened.
  EXPECT_EQ(Log(), kBanner + RegistryLines(upperData, install) +
                       FoundLine("GRF", upperData + "ALPHA.GRF") +
                       FoundLine("PID", upperData + "ALPHA-130.PID") +
                       FoundLine("SWP", install + "alpha-130.swp"));
  EXPECT_EQ(gLevelName, "alpha");
  EXPECT_EQ(gGrfPath, upperData + "ALPHA.GRF");
  EXPECT_EQ(gPidPath, upperData + "ALPHA-130.PID");
}

// The PID dialog opens in the lower-cased directory of the chosen GRF file; on Linux that
// directory is then looked up with its letter case restored where the lower-case one is absent.
class OtherDirectoryTest : public SelectTest,
                           public ::testing::WithParamInterface<std::vector<const char*>> {};

TEST_P(OtherDirectoryTest, DialogsOpenPreFilledAndThePidOneInTheGrfDirectory) {
  InstallGame();
  // The directory exists but stays empty: that avoids the disc prompt, yet neither derived file is
  // found, so both the GRF and the PID dialog open.
  Dir("cdrom/data");
  for (const char* directory : GetParam()) Dir(directory);
  const std::string swp = Write("wine/drive_c/Games/Veldmoor/alpha-130.swp");
  const std::string grf = Write("Levels/alpha.grf");
  const std::string pid = Write("Levels/alpha-130.pid");
  platform.fileAnswers = {swp, grf, pid};

  ASSERT_TRUE(SelectLevelFiles());

  // The last directory of the parameter is the expected one: {"Levels"} gives Levels/, and
  // {"Levels", "levels"} gives levels/, as the lower-case directory then exists and needs no
  // restoring.
  const std::string pidDirectory = Path(GetParam().back()) + "/";
  ASSERT_EQ(platform.fileRequests.size(), 3u);
  ExpectRequest(platform.fileRequests[1], data, "alpha.grf", "Load .GRF File", "GRF files",
                "*.grf");
  ExpectRequest(platform.fileRequests[2], pidDirectory, "alpha-130.pid", "Load .PID File",
                "PID files", "*.pid");
  EXPECT_EQ(Log(), kBanner + RegistryLines(data, install) +
                       ChosenLines("GRF", data + "alpha.grf", grf) +
                       ChosenLines("PID", data + "alpha-130.pid", pid) + FoundLine("SWP", swp));
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_EQ(gLevelName, "alpha");
  EXPECT_EQ(gGrfPath, grf);
  EXPECT_EQ(gPidPath, pid);
}

INSTANTIATE_TEST_SUITE_P(GrfDirectory, OtherDirectoryTest,
                         ::testing::Values(std::vector<const char*>{"Levels"},
                                           std::vector<const char*>{"Levels", "levels"}),
                         [](const ::testing::TestParamInfo<std::vector<const char*>>& info) {
                           // Names the case by the number of directories, so another parameter
                           // with two of them would get a duplicate name, which GoogleTest
                           // rejects.
                           return info.param.size() == 1 ? "OnlyCapitalised" : "AlsoLowerCase";
                         });

TEST_F(SelectTest, MismatchedNamesWarnOnceAndAreAccepted) {
  InstallGame();
  const std::string grf = Write("cdrom/data/alpha.grf");
  const std::string pid = Write("cdrom/data/alpha-130.pid");
  const std::string swp = Write("wine/drive_c/Games/Veldmoor/omega-130.swp");
  // The SWP name leads to omega.grf and omega-130.pid, which are not on the disc, so both dialogs
  // open and are answered with the alpha files.
  platform.fileAnswers = {swp, grf, pid};

  ASSERT_TRUE(SelectLevelFiles());

  // Two files disagree with the SWP name, but one box covers both. The selection still succeeds,
  // and the level name is taken from the SWP file.
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].text, kMismatchText);
  EXPECT_EQ(platform.boxes[0].title, "WARNING");
  EXPECT_EQ(platform.boxes[0].style, unsigned{kBoxOk});
  EXPECT_EQ(Log(), kBanner + RegistryLines(data, install) +
                       ChosenLines("GRF", data + "omega.grf", grf) +
                       ChosenLines("PID", data + "omega-130.pid", pid) + FoundLine("SWP", swp) +
                       "\n *** Level file names don't match ***");
  EXPECT_EQ(gLevelName, "omega");
  EXPECT_EQ(gGrfPath, grf);
  EXPECT_EQ(gSwpPath, swp);
}

TEST_F(SelectTest, NamesDifferingOnlyInCaseMatch) {
  InstallGame();
  Write("cdrom/data/Alpha.grf");
  Write("cdrom/data/alpha-130.pid");
  platform.fileAnswers = {Write("cdrom/data/ALPHA-130.swp")};

  ASSERT_TRUE(SelectLevelFiles());

  // The level name keeps the spelling of the SWP file, while the GRF path below has the spelling
  // found on disk, Alpha.grf, although ALPHA.grf was derived.
  EXPECT_EQ(gLevelName, "ALPHA");
  EXPECT_EQ(gGrfPath, data + "Alpha.grf");
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_EQ(Log().find("don't match"), std::string::npos);
}

class CancelCase {
 public:
  // Besides naming the test, this steers it: CancelTest compares it with "FirstSwp" and "Swp", so
  // renaming a row changes what is run and checked.
  const char* name;
  bool grfThere, pidThere, swpThere;
  const char* lastTitle;
  const char* logEnd;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CancelCase. Failures then print the case's name instead of its raw bytes.
void PrintTo(const CancelCase& c, std::ostream* out) {
  *out << c.name;
}

class CancelTest : public SelectTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelTest, CancelledDialogEndsTheSelection) {
  const CancelCase& c = GetParam();
  InstallGame();
  if (c.grfThere) Write("cdrom/data/alpha.grf");
  if (c.pidThere) Write("cdrom/data/alpha-130.pid");
  // The first answer is the SWP file; a missing one is offered again later.
  if (c.swpThere) Write("cdrom/data/alpha-130.swp");
  // For FirstSwp the queue stays empty, so the very first dialog is cancelled. The other cases
  // answer that one, and the next dialog to open finds nothing left. In the Swp case the answer
  // names a file that was not written.
  if (std::string(c.name) != "FirstSwp") platform.fileAnswers = {data + "alpha-130.swp"};

  EXPECT_FALSE(SelectLevelFiles());

  const std::string log = Log();
  EXPECT_TRUE(log.ends_with(c.logEnd)) << log;
  ASSERT_FALSE(platform.fileRequests.empty());
  EXPECT_EQ(platform.fileRequests.back().title, c.lastTitle);
  if (std::string(c.name) == "Swp") {
    // The repeated SWP dialog opens in the install directory, even though the missing file was
    // named in the data directory.
    ExpectRequest(platform.fileRequests.back(), install, "alpha-130.swp", "Load .SWP File",
                  "SWP files", "*.swp");
  }
  EXPECT_TRUE(platform.boxes.empty());
}

// Apart from FirstSwp, a row leaves out exactly one file, and that file's dialog is the one
// cancelled. The log ending must match the same file.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, CancelTest,
    ::testing::Values(
        CancelCase{"FirstSwp", true, true, true, kFirstSwpTitle,
                   "\n *** Initial SWP selection cancelled ***"},
        CancelCase{
            "Grf", false, true, true, "Load .GRF File",
            " not found.\n Attempting manual selection\n *** Manual GRF select cancelled ***"},
        CancelCase{
            "Pid", true, false, true, "Load .PID File",
            " not found.\n Attempting manual selection\n *** Manual PID select cancelled ***"},
        CancelCase{
            "Swp", true, true, false, "Load .SWP File",
            " not found.\n Attempting manual selection\n *** Manual SWP select cancelled ***"}),
    [](const ::testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

TEST_F(SelectTest, CommandLineLevelTakesThePlaceOfTheFirstDialog) {
  InstallGame();
  Write("cdrom/data/alpha.grf");
  Write("cdrom/data/alpha-130.pid");
  gCommandLineSwp = Write("cdrom/data/alpha-130.swp");

  ASSERT_TRUE(SelectLevelFiles());

  EXPECT_TRUE(platform.fileRequests.empty());
  EXPECT_EQ(gSwpPath, gCommandLineSwp);
  EXPECT_TRUE(Log().ends_with(FoundLine("SWP", gCommandLineSwp)));
}

TEST_F(SelectTest, MissingCommandLineLevelIsOfferedInTheSwpDialog) {
  InstallGame();
  Write("cdrom/data/alpha.grf");
  Write("cdrom/data/alpha-130.pid");
  // Names a file that is not written. The GRF and PID are still derived from this name and found,
  // and the dialog that follows is the later SWP one, not the initial one.
  gCommandLineSwp = data + "alpha-130.swp";
  const std::string chosen = Write("wine/drive_c/Games/Veldmoor/alpha-130.swp");
  platform.fileAnswers = {chosen};

  ASSERT_TRUE(SelectLevelFiles());

  ASSERT_EQ(platform.fileRequests.size(), 1u);
  ExpectRequest(platform.fileRequests[0], install, "alpha-130.swp", "Load .SWP File", "SWP files",
                "*.swp");
  EXPECT_TRUE(Log().ends_with(ChosenLines("SWP", gCommandLineSwp, chosen)));
  EXPECT_EQ(gSwpPath, chosen);
}

// Files copied into one folder: the GRF and PID beside the SWP, or in data/ beside it.
TEST_F(SelectTest, FilesBesideTheSwpNeedNoDataDirectoryNorDialog) {
  // Both layouts run in one test, so whatever the first pass leaves behind has to be cleared
  // before the second.
  for (const char* layout : {"", "data/"}) {
    SCOPED_TRACE(layout);
    ResetLocation();
    platform.boxes.clear();
    const std::string grf = Write(std::string("copy/") + layout + "Alpha.GRF");
    const std::string pid = Write(std::string("copy/") + layout + "alpha-130.pid");
    gCommandLineSwp = Write("copy/alpha-130.swp");
    ASSERT_TRUE(OpenLogFile(Path("debuglog.txt").c_str()));

    ASSERT_TRUE(SelectLevelFiles());

    EXPECT_TRUE(platform.boxes.empty());  // no registry values, yet no prompt for the disc
    EXPECT_TRUE(platform.fileRequests.empty());
    EXPECT_EQ(gGrfPath, grf);
    EXPECT_EQ(gPidPath, pid);
    const std::string log = Log();
    EXPECT_NE(log.find("\nData path '' not found; the level's files lie beside the SWP file."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\nChecking for GRF file: '" + grf + "'... found beside the SWP file."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\nChecking for PID file: '" + pid + "'... found beside the SWP file."),
              std::string::npos);
    // Without this, the first pass's files beside the SWP would still be there in the second,
    // which could then pass without looking in data/.
    std::filesystem::remove_all(Path("copy"));
  }
}

// A '-' in a folder's name is no part of a level name.
TEST_F(SelectTest, FoldersWithADashGiveNoMismatch) {
  // Cutting the whole path at its first '-' would end in "my". The name must come from the file
  // part alone, so alpha-130.swp gives alpha.
  const std::string grf = Write("my-levels/data/alpha.grf");
  const std::string pid = Write("my-levels/data/alpha-130.pid");
  gCommandLineSwp = Write("my-levels/alpha-130.swp");

  ASSERT_TRUE(SelectLevelFiles());

  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_EQ(Log().find("don't match"), std::string::npos) << Log();
  EXPECT_EQ(gLevelName, "alpha");
  EXPECT_EQ(gGrfPath, grf);
  EXPECT_EQ(gPidPath, pid);
}

TEST_F(SelectTest, TheDataDirectoryWinsOverFilesBesideTheSwp) {
  InstallGame();
  const std::string grf = Write("cdrom/data/alpha.grf");
  // A decoy: this GRF must lose to the one on the disc. The choice is made file by file, so the
  // PID can still come from this folder.
  Write("copy/alpha.grf");
  const std::string pidBeside = Write("copy/alpha-130.pid");
  gCommandLineSwp = Write("copy/alpha-130.swp");

  ASSERT_TRUE(SelectLevelFiles());

  EXPECT_EQ(gGrfPath, grf);
  EXPECT_EQ(gPidPath, pidBeside);  // missing from the disc
  EXPECT_NE(Log().find(FoundLine("GRF", grf)), std::string::npos);
  EXPECT_TRUE(platform.fileRequests.empty());
}

TEST_F(SelectTest, WithoutFilesBesideTheSwpTheDialogsComeAsBefore) {
  gCommandLineSwp = Write("copy/alpha-130.swp");
  Write("copy/alpha.grf");  // the PID is missing: the data directory is asked for as before
  // No answers are queued: the disc prompt ends after one box, and the unanswered PID dialog makes
  // the selection fail.
  ASSERT_FALSE(SelectLevelFiles());
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].title, kPromptTitle);
  // The GRF lies beside the SWP; the PID dialog opens (and is cancelled).
  ASSERT_EQ(platform.fileRequests.size(), 1u);
  EXPECT_EQ(platform.fileRequests[0].title, "Load .PID File");
}

// What veldview-inspect uses: the same places, no dialogs, names beside the SWP as the last word.
TEST_F(SelectTest, FindLevelFilesLooksInTheDataDirectoryThenBesideTheSwp) {
  InstallGame();
  const std::string grf = Write("cdrom/data/alpha.grf");
  const std::string pid = Write("copy/data/alpha-130.pid");
  std::string grfFound, pidFound;
  // The SWP file itself is not written here; its path alone is enough to derive the other two
  // names.
  FindLevelFiles(Path("copy/alpha-130.swp"), grfFound, pidFound);
  EXPECT_EQ(grfFound, grf);
  EXPECT_EQ(pidFound, pid);

  // Neither beta file exists, so the results are the names beside the SWP and do not prove that a
  // file is there. The same strings are passed again, so the earlier results must be overwritten.
  FindLevelFiles(Path("my-levels/beta-130.swp"), grfFound, pidFound);
  EXPECT_EQ(grfFound, Path("my-levels/beta.grf"));
  EXPECT_EQ(pidFound, Path("my-levels/beta-130.pid"));
  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_TRUE(platform.fileRequests.empty());
}

}  // namespace
