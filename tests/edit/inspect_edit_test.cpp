// veldview-inspect edit on levels written into files: round trips through the scene dump, and
// bad input that must leave every file as it was.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "edit_fixture.h"
#include "scene/json.h"

namespace {

namespace fs = std::filesystem;

// A test calls Write() first, which sets the name that the path helpers build on, and then drives
// the tool through Inspect() and reads its exit status, out and err. Each Inspect() call replaces
// out and err, including the one hidden in SceneJson(), so output has to be checked or copied
// before the next call.
class InspectEditTest : public InspectTest {
 protected:
  std::string name;  // of the level written

  // Comes already wrapped in single quotes for the command line. Grf() and Out() return bare paths
  // because they are also handed to file functions, so commands must quote those two themselves.
  std::string Swp() const { return "'" + folder + "/" + name + "-130.swp'"; }
  std::string Grf() const { return folder + "/data/" + name + ".grf"; }
  std::string Out() const { return folder + "/out.grf"; }

  // Sets name along with the files; before that, Swp() and Grf() point to nothing. A failed write
  // ends only this function, as ASSERT does, and the calling test goes on with its failure
  // recorded.
  void Write(Level which) {
    std::string error;
    if (which == kDemo) {
      name = kDemoLevelName;
      ASSERT_TRUE(WriteDemoLevel(folder, error)) << error;
    } else if (which == kGenerated) {
      name = kGeneratedLevelName;
      ASSERT_TRUE(WriteGeneratedLevel(folder, 200, error, true)) << error;
    } else {
      name = "quirky";
      BuildQuirkyLevel(*level);
      ASSERT_TRUE(WriteLevelFiles(folder, name, *level, textures, error)) << error;
    }
  }

  // The scene JSON of the level, or of it with the archive grf.
  std::string SceneJson(const std::string& grf = "") {
    // Without an argument the dump shows the level's own archive; with one, the same SWP file is
    // read with that archive in its place. This is how an edited copy is viewed without touching
    // the level.
    EXPECT_EQ(Inspect("scene " + Swp() + (grf.empty() ? "" : " --grf '" + grf + "'")), 0) << err;
    return out;
  }

  // Every object of a scene dump as one line, without its id and with its model's name: the
  // lines of two dumps match where the objects do.
  static std::vector<std::string> ObjectLines(const std::string& json) {
    Json scene;
    std::string error;
    EXPECT_TRUE(ParseJson(json, scene, error)) << error;
    std::vector<std::string> lines;
    // The layer prefix is empty for mesh objects and "layer N: " for terrain, which lets callers
    // tell the two apart by the start of the line. Numbers go through std::to_string and so have
    // six decimals: 13 appears as 13.000000.
    auto add = [&](const Json& o, const std::string& layer) {
      std::string line = layer + o["name"].text + " h" + std::to_string(o["handle"].number) + " p" +
                         std::to_string(o["properties"].number) + " model " +
                         scene["models"][static_cast<size_t>(o["model"].number)]["name"].text;
      for (const char* key : {"position", "rotation", "bounds_min", "bounds_max", "centre"}) {
        line += std::string(" ") + key;
        for (const Json& v : o[key].items) line += " " + std::to_string(v.number);
      }
      for (const char* key : {"always_face", "casts_shadow", "unlit"}) {
        line += std::string(" ") + key + (o[key].boolean ? "1" : "0");
      }
      lines.push_back(line + " scale " + std::to_string(o["scale"].number) + " radius " +
                      std::to_string(o["radius"].number));
    };
    // Mesh objects come first, then terrain layer by layer. Ids() walks the dump in the same
    // order, so position i in one result belongs to position i in the other; change both together.
    for (const Json& o : scene["objects"].items) add(o, "");
    for (const Json& layer : scene["terrain_layers"].items) {
      for (const Json& o : layer["objects"].items) {
        add(o, "layer " + std::to_string(layer["key"].number) + ": ");
      }
    }
    return lines;
  }

  // The ids of the scene dump in the order of ObjectLines.
  static std::vector<int32_t> Ids(const std::string& json) {
    Json scene;
    std::string error;
    EXPECT_TRUE(ParseJson(json, scene, error)) << error;
    std::vector<int32_t> ids;
    for (const Json& o : scene["objects"].items)
      ids.push_back(static_cast<int32_t>(o["id"].number));
    for (const Json& layer : scene["terrain_layers"].items) {
      for (const Json& o : layer["objects"].items) {
        ids.push_back(static_cast<int32_t>(o["id"].number));
      }
    }
    return ids;
  }
};

TEST_F(InspectEditTest, ARunThatChangesNothingWritesTheSameArchiveAndScene) {
  for (Level which : {kQuirky, kDemo, kGenerated}) {
    SCOPED_TRACE(which);
    // Clears the files of the previous level, including its out.grf, so that a run which writes
    // nothing cannot pass on an old result.
    fs::remove_all(folder);
    Write(which);
    const std::string scene = SceneJson();
    ASSERT_EQ(Inspect("edit " + Swp() + " -o '" + Out() + "'"), 0) << err;
    EXPECT_EQ(out, "");
    GrfFile original, written;
    ASSERT_TRUE(original.Load(Grf().c_str())) << original.loadError;
    ASSERT_TRUE(written.Load(Out().c_str())) << written.loadError;
    EXPECT_EQ(ArchiveDifference(original, written), "");
    // Compares the whole JSON text and not ObjectLines(), so ids and every other field must match
    // too.
    EXPECT_EQ(SceneJson(Out()), scene);
  }
}

TEST_F(InspectEditTest, EachEditChangesTheSceneDumpWhereExpectedAndNowhereElse) {
  Write(kDemo);
  const std::string json = SceneJson();
  const std::vector<std::string> before = ObjectLines(json);
  const std::vector<int32_t> ids = Ids(json);
  const int32_t tower = 3, rock = 4, terrain = ids.back();
  const size_t towerAt = 2, rockAt = 3, terrainAt = ids.size() - 1;
  // Also the index just past the last mesh object, which is where a duplicated mesh object must
  // appear.
  const size_t meshObjects =
      std::count_if(before.begin(), before.end(),
                    [](const std::string& line) { return line.rfind("layer ", 0) != 0; });
  // What an edit does to the list of lines. kSame is for an edit that alters the archive but not
  // the scene: removing Visible leaves the object shown. Then the row's position is not used.
  enum Expect { kChanged, kRemoved, kAdded, kSame };
  class Row {
   public:
    std::string edits;
    Expect expect;
    size_t at;
    const char* printed;  // the line of the change
  };
  auto on = [](int32_t id, const std::string& edit) {
    return "--object " + std::to_string(id) + " " + edit;
  };
  const Row rows[] = {
      {on(tower, "--move 1,2,3"), kChanged, towerAt,
       "object 3 (entry 4, \"Tower\"): position 13,16,3.5 -> 1,2,3\n"},
      {on(tower, "--offset 0,0,-1"), kChanged, towerAt,
       "object 3 (entry 4, \"Tower\"): position 13,16,3.5 -> 13,16,2.5\n"},
      {on(tower, "--rotate 0,0,45"), kChanged, towerAt,
       "object 3 (entry 4, \"Tower\"): rotation (degrees) 0,0,11.4592 -> 0,0,45\n"},
      {on(rock, "--scale 0.5"), kChanged, rockAt,
       "object 4 (entry 5, \"Rock\"): scale 1.2 -> 0.5\n"},
      {on(rock, "--add Shadow:bool=false"), kChanged, rockAt,
       "object 4 (entry 5, \"Rock\"): Shadow (none) -> false\n"},
      // The saved level shows no object for the entry: it has no id there.
      {on(tower, "--set Visible=false"), kRemoved, towerAt,
       "object - (entry 4, \"Tower\"): Visible true -> false\n"},
      {on(tower, "--remove Visible"), kSame, 0,
       "object 3 (entry 4, \"Tower\"): Visible true -> (none)\n"},
      {on(tower, "--delete"), kRemoved, towerAt, "object - (was entry 4, \"Tower\"): deleted\n"},
      {on(tower, "--duplicate 0,10,0"), kAdded, towerAt,
       "object 3 (entry 4, \"Tower\"): duplicated as object 47 (entry 48, \"Tower\") at offset "
       "0,10,0\n"},
      {on(terrain, "--move 5,6,7"), kChanged, terrainAt, "position"},
  };
  // Each run reads the original level and writes Out(), so the rows do not build on one another,
  // and every printed old value is that of the unedited level.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.edits);
    ASSERT_EQ(Inspect("edit " + Swp() + " -o '" + Out() + "' " + row.edits), 0) << err;
    // The terrain row gives only a fragment to look for; the other rows state the full output,
    // which also rules out additional lines.
    if (row.expect == kChanged && std::string(row.printed) == "position") {
      EXPECT_NE(out.find(row.printed), std::string::npos) << out;
    } else {
      EXPECT_EQ(out, row.printed);
    }
    const std::vector<std::string> after = ObjectLines(SceneJson(Out()));
    // The expected list is the old one with the single allowed change made to it, so the final
    // comparison fails if any other object differs. Lines carry no ids, so the renumbering after a
    // removal does not count as a change.
    std::vector<std::string> expected = before;
    if (row.expect == kRemoved) expected.erase(expected.begin() + row.at);
    if (row.expect == kAdded) {
      // The copy is the last mesh object, its properties a copy of the original's.
      ASSERT_EQ(after.size(), before.size() + 1);
      const std::string& copy = after[meshObjects];
      expected.insert(expected.begin() + meshObjects, copy);
      // Cutting at " p" keeps the name and handle, which the copy shares with its original. The
      // properties index is left out because the copy has a list of its own.
      EXPECT_EQ(copy.substr(0, copy.find(" p")), before[row.at].substr(0, copy.find(" p")));
      // The offset is added to the original's position: 13,16,3.5 plus 0,10,0 gives 13,26,3.5.
      EXPECT_NE(copy.find("position 13.000000 26.000000 3.500000"), std::string::npos) << copy;
    }
    if (row.expect == kChanged) {
      ASSERT_EQ(after.size(), before.size());
      EXPECT_NE(after[row.at], before[row.at]);
      // Taken over from the result once it is known to differ from the old line. The content of
      // the change is checked through the printed text above.
      expected[row.at] = after[row.at];
    }
    EXPECT_EQ(after, expected);
  }
}

// Selection by entry and by name; every line names the object as the saved file numbers it, so
// the ids after a hidden object are one lower and a copy's id is the one it has there.
TEST_F(InspectEditTest, EntryAndNameSelectAndTheLinesGiveTheSavedIds) {
  Write(kDemo);
  ASSERT_EQ(Inspect("edit " + Swp() + " -o '" + Out() +
                    "' --object 9 --set Visible=false --entry 11 --move 1,2,3 --name=Monument "
                    "--scale 2 --object 3 --duplicate 0,10,0"),
            0)
      << err;
  std::vector<std::string> lines;
  // Splits at each newline and drops anything after the last one. For "a\nbc\n" it takes
  // characters 0 to 1 and 2 to 4, then finds no further newline and stops.
  for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(out.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 4u) << out;
  // Hiding object 9, which is entry 10, removes its id, so entry 11 becomes object 9 in the next
  // line. Entry 8 lies before the gap and keeps id 7. The copy gets 46, where it would be 47 with
  // nothing hidden.
  EXPECT_EQ(lines[0], "object - (entry 10, \"Tree\"): Visible true -> false");
  EXPECT_EQ(lines[1].rfind("object 9 (entry 11, \"Tree\"): position ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "object 7 (entry 8, \"Monument\"): scale 1 -> 2");
  EXPECT_EQ(
      lines[3],
      "object 3 (entry 4, \"Tower\"): duplicated as object 46 (entry 48, \"Tower\") at offset "
      "0,10,0");

  // The same archive on standard output, the lines then on standard error.
  const std::string lineText = out;
  // Repeats the same edits with "-" as the target. Out() still holds the archive of the first run,
  // so the comparison shows that both ways of writing give identical bytes.
  ASSERT_EQ(Inspect("edit " + Swp() +
                    " -o - --object 9 --set Visible=false --entry 11 --move 1,2,3 --name=Monument "
                    "--scale 2 --object 3 --duplicate 0,10,0"),
            0)
      << err;
  EXPECT_EQ(out, ReadFile(Out()));
  EXPECT_NE(err.find(lineText), std::string::npos) << err;

  Json scene;
  std::string error;
  ASSERT_TRUE(ParseJson(SceneJson(Out()), scene, error)) << error;
  // The pointers refer into scene, so it must outlive the map and stay unmodified. The ids are
  // checked for presence first, since operator[] would insert a null pointer for a missing one.
  std::map<int, const Json*> byId;
  for (const Json& o : scene["objects"].items) byId[static_cast<int>(o["id"].number)] = &o;
  ASSERT_TRUE(byId.count(9) && byId.count(46));
  EXPECT_EQ((*byId[9])["entry"].number, 11);
  EXPECT_EQ((*byId[9])["position"][0].number, 1);
  EXPECT_EQ((*byId[7])["scale"].number, 2);
  EXPECT_EQ((*byId[46])["entry"].number, 48);
  EXPECT_EQ((*byId[46])["name"].text, "Tower");
}

// diff against the archive each edit wrote: the line names the change as the edit made it.
TEST_F(InspectEditTest, DiffDescribesEachEditOperation) {
  Write(kDemo);
  class Row {
   public:
    std::string edits;
    const char* line;  // "" for no difference
  };
  const Row rows[] = {
      {"", ""},
      {"--object 3 --move 1,2,3", "entry 4 \"Tower\": moved 13,16,3.5 -> 1,2,3\n"},
      {"--object 3 --rotate 0,0,45", "entry 4 \"Tower\": turned (degrees) 0,0,11.4592 -> 0,0,45\n"},
      {"--object 4 --scale 0.5", "entry 5 \"Rock\": scaled 1.2 -> 0.5\n"},
      {"--object 3 --set Visible=false", "entry 4 \"Tower\": property Visible set true -> false\n"},
      {"--object 4 --add Shadow:bool=false",
       "entry 5 \"Rock\": property Shadow added (none) -> false\n"},
      {"--object 3 --remove Visible",
       "entry 4 \"Tower\": property Visible removed true -> (none)\n"},
      {"--object 3 --delete", "entry 4 \"Tower\": deleted\n"},
      {"--object 3 --duplicate 0,10,0", "entry 48 \"Tower\": added at 13,26,3.5\n"},
      // Entries after a deleted one are paired with their new place: only the change shows.
      {"--entry 5 --delete --entry 9 --move 0,0,0",
       "entry 9 (now 8) \"Tree\": moved -3,1,2 -> 0,0,0\nentry 5 \"Rock\": deleted\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.edits);
    ASSERT_EQ(Inspect("edit " + Swp() + " -o '" + Out() + "' " + row.edits), 0) << err;
    // The exit status says whether there is a difference: 0 for none, 1 for at least one. An empty
    // line in the row stands for 0.
    EXPECT_EQ(Inspect("diff " + Swp() + " '" + Out() + "'"), *row.line ? 1 : 0) << err;
    EXPECT_EQ(out, row.line);
  }

  ASSERT_EQ(Inspect("edit " + Swp() + " -o '" + Out() + "' --object 3 --set Visible=false"), 0);
  EXPECT_EQ(Inspect("diff --json " + Swp() + " '" + Out() + "'"), 1);
  // The level appears as an absolute path, the other archive exactly as it was given. Old and new
  // values keep their JSON type, so the booleans have no quotes.
  EXPECT_EQ(out, "{\"level\":\"" + fs::absolute(Grf()).string() + "\",\"other\":\"" + Out() +
                     "\",\"same\":false,\"changes\":[{\"change\":\"property set\",\"entry\":4,"
                     "\"other_entry\":4,\"name\":\"Tower\",\"property\":\"Visible\",\"old\":true,"
                     "\"new\":false}]}\n");

  // A block that is not an object.
  GrfFile changed;
  // Loaded from the level's own archive, not from the edited one, so the block altered below is
  // the only difference that diff can report.
  ASSERT_TRUE(changed.Load(Grf().c_str()));
  GrfBlock& block = *std::find_if(changed.blocks.begin(), changed.blocks.end(), [](auto& b) {
    return b.size > 0 && b.Name() && b.Name()[0] != '.';
  });
  // Hides the fixture's member of the same name within this function. Swp() and Grf() still use
  // the member and go on naming the level.
  const std::string name = block.Name() ? block.Name() : "";
  // Four bytes longer than the block, so the size differs whatever the old content was. The old
  // size is later worked out as bytes.size() - 4, because the block has new data by then.
  const std::vector<uint8_t> bytes(block.size + 4, 7);
  block.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ASSERT_TRUE(changed.Save(Out().c_str()));
  EXPECT_EQ(Inspect("diff " + Swp() + " '" + Out() + "'"), 1) << err;
  EXPECT_EQ(out, "block \"" + name + "\": changed (" + std::to_string(bytes.size() - 4) + " -> " +
                     std::to_string(bytes.size()) + " bytes)\n");

  // Trouble: 2, as diff(1) has it.
  EXPECT_EQ(Inspect("diff " + Swp() + " '" + folder + "/none.grf'"), 2);
  EXPECT_EQ(err, "veldview-inspect: " + folder + "/none.grf: No such file or directory\n");
  // Wrong usage shares status 2 with an unreadable file, so a script can tell both from a plain
  // difference, which is 1. The last call lacks the second archive.
  EXPECT_EQ(Inspect("diff " + Swp() + " '" + Out() + "' --pid x.pid"), 2);
  EXPECT_NE(err.find("unknown option '--pid'"), std::string::npos) << err;
  EXPECT_EQ(Inspect("diff " + Swp()), 2);
}

TEST_F(InspectEditTest, BadInputSaysWhyAndWritesNothing) {
  Write(kDemo);
  const std::string grfBytes = ReadFile(Grf());
  class Row {
   public:
    std::string arguments;
    // 1 stands for a command that is well formed but fails on this level or on its output file.
    int status;  // 2: a usage error, found before the level loads
    const char* message;
  };
  // Has a space at both ends, so rows can append options directly. Rows that leave it out are the
  // ones that test the choice of target.
  const std::string o = " -o '" + Out() + "' ";
  const Row rows[] = {
      {o + "--object 999 --delete", 1, "--object 999: no object 999 in the scene"},
      {o + "--entry 999 --delete", 1, "--entry 999: the level has no entry 999 (it has 48)"},
      {o + "--name Nobody --delete", 1, "--name Nobody: no object of the scene has this name"},
      {o + "--name Tree --delete", 1,
       "--name Tree: 5 objects have this name, at entries 9 10 11 12 13 (--entry N selects one)"},
      {o + "--entry 0 --delete", 1, "--entry 0: entry 0 makes no object of the scene"},
      {o + "--object 3 --set Visible=maybe", 1, "'maybe' is not a bool"},
      {o + "--object 3 --set Diffuse=1", 1, "object 3 has no property Diffuse"},
      {o + "--object 3 --add Visible:bool=true", 1, "has a property Visible already"},
      {o + "--object 3 --add Big:huge=1", 2, "TYPE bool, int, float or string"},
      {o + "--move 1,2,3", 2, "--move needs an --object ID, --entry N or --name NAME before it"},
      {o + "--object 3 --move 1,2", 2, "--move needs X,Y,Z with three finite numbers"},
      {o + "--object 3 --scale nan", 2, "--scale needs a finite number above 0"},
      {o + "--object 3 --scale 0", 2, "--scale needs a finite number above 0, not '0'"},
      {o + "--entry x --delete", 2, "--entry needs an entry index"},
      {o + "-o x.grf --object 3 --delete", 2, "option -o is given more than once"},
      {"--object 3 --delete", 2, "give either -o OUT.grf or --in-place"},
      {o + "--in-place --object 3 --delete", 2, "give either -o OUT.grf or --in-place"},
      {" -o '" + folder + "/missing/out.grf' --object 3 --delete", 1, "No such file or directory"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments);
    EXPECT_EQ(Inspect("edit " + Swp() + " " + row.arguments), row.status);
    EXPECT_NE(err.find(row.message), std::string::npos) << err;
    // Holds also for the row whose output folder is missing. Its edit is valid and only the write
    // fails, so a change may not be reported before the archive is in place.
    EXPECT_EQ(out, "");
    // No row may create the output, so the file must be absent after each one; the rows need no
    // cleanup between them.
    EXPECT_FALSE(fs::exists(Out()));
    EXPECT_EQ(ReadFile(Grf()), grfBytes);
  }

  // A damaged level: cut short, it does not load.
  WriteFile(Grf(), grfBytes.substr(0, grfBytes.size() / 2));
  // Half an archive leads to the same refusal as an incomplete load in the operations themselves,
  // and again no output file appears.
  EXPECT_EQ(Inspect("edit " + Swp() + o + "--object 3 --delete"), 1);
  EXPECT_NE(err.find("cannot edit the level: the level did not load completely"), std::string::npos)
      << err;
  EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(InspectEditTest, InPlaceKeepsABakAndAFullDiskKeepsTheLevel) {
  Write(kDemo);
  const std::string grfBytes = ReadFile(Grf());
  const std::string pidBytes = ReadFile(folder + "/data/demo-130.pid");
  const std::string swpBytes = ReadFile(folder + "/demo-130.swp");

  // A file size limit makes writes fail as a full disk would (the signal ignored, they fail).
  rlimit saved{};
  // Only the soft limit is lowered. The hard limit stays, which is what allows an ordinary process
  // to raise the soft one again afterwards.
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 16384;
  // Checked before any process state changes: the archive must be larger than the limit or the
  // write would succeed, and a failure here returns with nothing to restore.
  ASSERT_LT(small.rlim_cur, grfBytes.size());
  // By default SIGXFSZ ends the process at the limit; ignored, it lets the write fail with "File
  // too large". Child processes inherit both the limit and the ignored signal.
  sighandler_t handler = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  // The status is only stored here and asserted after the limit and handler are back, so a failed
  // check cannot leave the restrictions in force for later tests.
  int status = Inspect("edit " + Swp() + " --in-place --object 3 --delete");
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, handler);
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("File too large"), std::string::npos) << err;
  EXPECT_EQ(ReadFile(Grf()), grfBytes);
  // Just the level's .grf and .pid may be left in the data folder: no partial file and no .bak
  // from the failed attempt.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder + "/data"), fs::directory_iterator()), 2);

  ASSERT_EQ(Inspect("edit " + Swp() + " --in-place --object 3 --delete"), 0) << err;
  EXPECT_EQ(ReadFile(Grf() + ".bak"), grfBytes);
  EXPECT_NE(ReadFile(Grf()), grfBytes);
  // The same command deletes another object, since the ids after the first deletion have moved
  // down by one. The .bak must still hold the archive from before both runs.
  ASSERT_EQ(Inspect("edit " + Swp() + " --in-place --object 3 --delete"), 0) << err;
  EXPECT_EQ(ReadFile(Grf() + ".bak"), grfBytes);  // an existing .bak stays
  EXPECT_EQ(ReadFile(folder + "/data/demo-130.pid"), pidBytes);
  EXPECT_EQ(ReadFile(folder + "/demo-130.swp"), swpBytes);
  // Two deletions separate the level from its backup. Counting lines in the backup also shows that
  // it is a loadable archive and not just equal bytes.
  EXPECT_EQ(ObjectLines(SceneJson()).size(), ObjectLines(SceneJson(Grf() + ".bak")).size() - 2);
}

}  // namespace

namespace {

// The targets edit may not write are refused with the reason, exit 1 and every file as it was;
// a symbolic link is followed and stays.
TEST_F(InspectEditTest, WritesOnlyRegularFilesOrNewNamesAndNeverTheLevelsOwn) {
  Write(kQuirky);
  const std::string grf = Grf(), pidPath = folder + "/data/quirky-130.pid",
                    swp = folder + "/quirky-130.swp";
  // Reads all three files on every call, so one comparison covers the whole level. The comparisons
  // use EXPECT_TRUE on ==, which keeps a failure from printing binary contents.
  auto levelFiles = [&] { return ReadFile(grf) + ReadFile(pidPath) + ReadFile(swp); };
  const std::string before = levelFiles(), archive = ReadFile(grf);
  const std::string edit = "edit " + Swp() + " --object 1 --move 4,5,6 ";

  class Target {
   public:
    const char* what;
    std::string path;
    // Runs just before the target is used. The level's own files exist already, so their rows
    // simply return true.
    std::function<bool()> make;  // false: the system cannot make it here
    const char* refusal;
  };
  const std::string other = folder + "/other.grf";
  // A pipe must be recognised before it is opened, since opening one for writing waits until a
  // reader appears. The link row uses an absolute target because a relative one is resolved from
  // the link's own folder. In the last row the text is written before the mode is set to 0444,
  // which would stop an ordinary user from writing it.
  const std::vector<Target> targets = {
      {"a named pipe", folder + "/pipe.grf",
       [&] { return mkfifo((folder + "/pipe.grf").c_str(), 0644) == 0; }, "is a named pipe"},
      {"a device node", folder + "/null.grf",
       [&] { return mknod((folder + "/null.grf").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
       "is a device"},
      {"a directory", folder + "/dir.grf",
       [&] { return fs::create_directory(folder + "/dir.grf"); }, "is a directory"},
      {"its own PID file", pidPath, [] { return true; }, "is the level's PID file"},
      {"its own SWP file", swp, [] { return true; }, "is the level's SWP file"},
      {"its own GRF file", grf, [] { return true; }, "is the level's GRF file"},
      {"a link to its SWP file", folder + "/link.grf",
       [&] { return symlink(fs::absolute(swp).c_str(), (folder + "/link.grf").c_str()) == 0; },
       "is the level's SWP file"},
      {"a read-only file", other,
       [&] { return WriteFile(other, "mine"), chmod(other.c_str(), 0444) == 0; },
       "is a read-only file"},
  };
  for (const Target& t : targets) {
    SCOPED_TRACE(t.what);
    // Creating a device node usually needs special privileges, so a row that cannot be set up is
    // reported and passed over instead of failing the test.
    if (!t.make()) {
      std::printf("skipped: %s cannot be made here\n", t.what);
      continue;
    }
    EXPECT_EQ(Inspect(edit + "-o '" + t.path + "'"), 1) << err;
    EXPECT_NE(err.find(t.refusal), std::string::npos) << err;
    EXPECT_EQ(out, "");
    EXPECT_TRUE(levelFiles() == before);
  }
  EXPECT_EQ(ReadFile(other), "mine");

  // A link is followed: the file it names is replaced, the link stays.
  const std::string link = folder + "/to-real.grf", real = folder + "/real.grf";
  WriteFile(real, "old");
  // The relative target is resolved from the folder of the link, where real.grf lies.
  ASSERT_EQ(symlink("real.grf", link.c_str()), 0);
  ASSERT_EQ(Inspect(edit + "-o '" + link + "'"), 0) << err;
  EXPECT_TRUE(fs::is_symlink(link));
  GrfFile written;
  EXPECT_TRUE(written.Load(real.c_str())) << written.loadError;
  EXPECT_EQ(ReadFile(link + ".bak"), "old");  // the file it named, under the name given

  // --in-place: a read-only archive is refused, one behind a link is replaced where it lies.
  chmod(grf.c_str(), 0444);
  // With the archive read-only, the edit must stop before anything is written. The mode is
  // restored afterwards because the next step needs a writable archive.
  EXPECT_EQ(Inspect(edit + "--in-place"), 1);
  EXPECT_NE(err.find("is a read-only file"), std::string::npos) << err;
  EXPECT_TRUE(levelFiles() == before);
  chmod(grf.c_str(), 0644);
  // Puts the real archive one folder up and a link in its old place. The target starts with "../"
  // because it is resolved from the data folder.
  fs::rename(grf, folder + "/moved.grf");
  ASSERT_EQ(symlink("../moved.grf", grf.c_str()), 0);
  ASSERT_EQ(Inspect(edit + "--in-place"), 0) << err;
  EXPECT_TRUE(fs::is_symlink(grf));
  // The backup appears beside the link, under the level's usual name, while the new content goes
  // to moved.grf. The original bytes come from the copy read at the start of the test.
  EXPECT_TRUE(ReadFile(grf + ".bak") == archive);
  EXPECT_FALSE(ReadFile(folder + "/moved.grf") == archive);
}

}  // namespace
