
/*
 * Runs the inspector as a child process on levels written to disk, then checks its JSON, its error
 * stream and its exit status. A test fills the fixture's level and textures, writes them out as
 * GRF, PID and SWP files with related names, and calls Inspect, which leaves the results in out
 * and err until the next run replaces them. Two tests start the tool by other means: one measures
 * its peak memory, the other bounds a possible hang with a time limit. Files go into a folder
 * named after the running test, relative to the working directory.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "scene/json.h"
#include "scene/level_fixture.h"

namespace {

// Key order matters, because CheckSchema compares an object's keys in sequence. OBJ stands without
// quotes, so the text is not valid JSON until SceneSchema has replaced it in both places.
const char* kSceneSchema = R"({
  "level": "string",
  "camera": {"position": "number[3]", "yaw": "number"},
  "light_dir": "number[3]",
  "sky": {"nullable": {"record": "int", "transparent": "bool"}},
  "objects": [OBJ],
  "terrain_layers": [{"key": "int", "objects": [OBJ]}],
  "models": [{
    "handle": "int", "name": "string", "kind": "int",
    "vertices": ["number[8]"], "triangles": ["int[4]"],
    "materials": [{"name": "string", "textured": "bool", "special": "bool", "record": "int",
                   "transparent": "bool", "clampable": "bool", "colour": "number[4]"}],
    "material_params": "int[5]", "extents": "number[3]",
    "overlay": "bool", "translucent": "bool", "has_transparent": "bool"}],
  "counters": {"gVisibleVerts": "int", "gVisibleTris": "int", "gRawRGBTexMem": "int",
               "gRawRGBATexMem": "int", "gNeighbourTriTex": "int", "gTex256": "int",
               "gTexOther": "int", "gVisibleDisplayLists": "int", "gTotalTris": "int"},
  "messages": [{"title": "string", "text": "string"}]
})";

// Used for the plain objects and for those inside terrain layers, so a field added to one output
// has to appear in the other too.
const char* kObjectSchema = R"({"id": "int", "entry": "int", "name": "string", "handle": "int",
  "properties": "int", "model": "int", "position": "number[3]", "rotation": "number[3]",
  "scale": "number", "always_face": "bool", "casts_shadow": "bool", "unlit": "bool",
  "bounds_min": "number[3]", "bounds_max": "number[3]", "centre": "number[3]",
  "radius": "number"})";

Json SceneSchema() {
  std::string text = kSceneSchema;
  // The search starts from the front after each replacement. It ends only because the inserted
  // schema does not itself contain OBJ in capitals.
  size_t at;
  while ((at = text.find("OBJ")) != std::string::npos) text.replace(at, 3, kObjectSchema);
  Json schema;
  std::string error;
  // EXPECT rather than ASSERT: a fatal assertion needs a function that returns void, and this one
  // returns the schema.
  EXPECT_TRUE(ParseJson(text, schema, error)) << error;
  return schema;
}

// Numbers are parsed as doubles, and a double read from the decimal 0.1 differs from 0.1f widened
// to double. Narrowing first lets the tests compare with float literals exactly.
float F(const Json& v) {
  return static_cast<float>(v.number);
}

}  // namespace

class InspectSceneTest : public InspectTest {
 protected:
  // Call it after the last object, property and texture has been added, since Finish puts the
  // value table and region into the archive that is then saved. For "alpha" it writes alpha.grf,
  // alpha-130.pid and alpha-130.swp. A failed ASSERT returns from this helper only; the calling
  // test carries on.
  void SaveLevel(const std::string& name) {
    level->Finish();
    ASSERT_TRUE(level->Save(folder + "/" + name + ".grf"));
    ASSERT_TRUE(textures.Save(folder + "/" + name + "-130.pid", folder + "/" + name + "-130.swp"));
  }
};

TEST_F(InspectSceneTest, PrintsTheSceneOfAWrittenLevel) {
  int wall = AddTexture(KeyOf(1.0f, "tex\\wall"));
  // The key combines a diffuse value with a name, so this record is stored under 0.5 to match the
  // Diffuse property the tree is placed with. The other two use 1.0 for objects placed without
  // that property. The second argument marks the record transparent, which later shows as the
  // model's has_transparent.
  int leaves = AddTexture(KeyOf(0.5f, "leaves"), 1);
  int sky = AddTexture(KeyOf(1.0f, "clouds"));
  // No texture is registered for the second material, which therefore has to come out with record
  // -1.
  uint32_t box = level->AddObject2("box", QuadGeometry(1, 0.5f),
                                   {level->Material("tex\\wall"), level->Material("none")});
  Geometry1Spec tree;
  tree.positions = {{0, 0, 0}, {1, 0, 2}, {0, 1, 2}};
  tree.faces = {{0, 1, 2}};
  Mapping1Spec treeMapping;
  treeMapping.texCoords = {{0, 0}, {1, 0}, {0, 1}};
  treeMapping.triangles = {{0, 1, 2}};
  uint32_t treeBlock = level->AddObject1("tree", tree, {level->Material("leaves")}, &treeMapping);
  uint32_t dome = level->AddObject2("dome", QuadGeometry(50, 20), {level->Material("clouds")});
  // A main block without geometry: it causes the one message expected below, and its placement
  // takes up a region entry without becoming an object.
  uint32_t broken = level->AddMainBlock("broken", 0, 0);
  uint32_t ground = level->AddObject2("ground", QuadGeometry(20, 1), {});
  auto props = [&](std::vector<Property> p) { return AddProperties(level->values, p); };
  // The -1 means no property list, and it is printed unchanged as the object's "properties". Scale
  // and rotation follow it.
  level->Place(box, "box", {0.1f, 2, 3}, -1, 1.5f, {0, 0, 0.5f});
  level->Place(treeBlock, "tree", {4, 4, 0},
               props({Property::Of("Diffuse", 0.5f), Property::Of("AlwaysFace", true)}));
  level->Place(dome, "sky", {}, props({Property::Of("Class", "CSky")}));
  level->Place(broken, "broken", {});
  level->Place(ground, "ground", {0, 0, 9},
               props({Property::Of("Class", "CTerrainObj"), Property::Of("Height", 2)}));
  // Reuses the box block, but its class makes it the camera's starting point, so it adds neither
  // an object nor a model.
  level->Place(box, "start", {7, 8, 9}, props({Property::Of("Class", "Player")}));
  SaveLevel("alpha");

  ASSERT_EQ(Inspect("scene '" + folder + "/alpha-130.swp'"), 0) << err;
  Json scene;
  std::string error;
  ASSERT_TRUE(ParseJson(out, scene, error)) << error << "\n" << out;
  EXPECT_EQ(CheckSchema(scene, SceneSchema()), "");

  EXPECT_EQ(scene["level"].text, "alpha");
  EXPECT_EQ(F(scene["camera"]["position"][2]), 9);
  EXPECT_EQ(scene["sky"]["record"].number, sky);
  const Json& objects = scene["objects"];
  ASSERT_EQ(objects.size(), 3u);  // box, tree, sky
  EXPECT_EQ(F(objects[0]["position"][0]), 0.1f);
  EXPECT_EQ(F(objects[0]["rotation"][2]), 0.5f);
  EXPECT_EQ(F(objects[0]["scale"]), 1.5f);
  EXPECT_EQ(objects[0]["properties"].number, -1);
  EXPECT_EQ(objects[0]["handle"].number, box);
  EXPECT_FALSE(objects[1]["casts_shadow"].boolean);
  // Ids count the objects built, from 1, while entries count the region's placements, from 0: the
  // tree is id 2 but entry 1.
  EXPECT_EQ(objects[1]["id"].number, 2);
  EXPECT_EQ(objects[2]["entry"].number, 2);  // the region entry, also past one that is skipped

  const Json& models = scene["models"];
  ASSERT_EQ(models.size(), 4u);  // box, tree, dome, ground (the sky texture builds no model)
  // An object refers to its model by position in the models array, so the parsed double is turned
  // into an index.
  const Json& boxModel = models[static_cast<size_t>(objects[0]["model"].number)];
  EXPECT_EQ(boxModel["name"].text, "box");
  EXPECT_EQ(boxModel["kind"].number, 2);
  // Two triangles with three vertices of their own each: 2 x 3 = 6.
  EXPECT_EQ(boxModel["vertices"].size(), 6u);
  EXPECT_EQ(boxModel["materials"][0]["record"].number, wall);
  EXPECT_EQ(boxModel["materials"][1]["record"].number, -1);
  const Json& treeModel = models[static_cast<size_t>(objects[1]["model"].number)];
  EXPECT_EQ(treeModel["kind"].number, 1);
  EXPECT_EQ(treeModel["materials"][0]["record"].number, leaves);
  EXPECT_TRUE(treeModel["has_transparent"].boolean);
  EXPECT_EQ(F(treeModel["vertices"][1][7]), 2);  // z of position 1

  const Json& layers = scene["terrain_layers"];
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0]["key"].number, 2);
  // Placed at z 9 but reported at 0: the Height property of 2 is what appears as the layer's key.
  EXPECT_EQ(F(layers[0]["objects"][0]["position"][2]), 0);
  // The broken placement holds entry 3 but uses no id, so the ground is both the fourth object and
  // entry 4.
  EXPECT_EQ(layers[0]["objects"][0]["id"].number, 4);
  EXPECT_EQ(layers[0]["objects"][0]["entry"].number, 4);
  EXPECT_TRUE(
      models[static_cast<size_t>(layers[0]["objects"][0]["model"].number)]["overlay"].boolean);

  // One term for each model: box, tree, dome, ground.
  EXPECT_EQ(scene["counters"]["gTotalTris"].number, 2 + 1 + 2 + 2);
  ASSERT_EQ(scene["messages"].size(), 1u);
  EXPECT_EQ(scene["messages"][0]["title"].text, "Unexpected Veldmoor Event");
  EXPECT_EQ(scene["messages"][0]["text"].text, "Main block has no geometry");
  EXPECT_NE(err.find("veldview-inspect: [Unexpected Veldmoor Event] Main block has no geometry"),
            std::string::npos);
  EXPECT_NE(err.find("Loading object 'box'"), std::string::npos);
}

// Every type of member in stored order, a list inside the list, a member outside the table, and
// a list two entries share.
TEST_F(InspectSceneTest, PropertiesListEveryMemberWithItsTypeAndTheEntriesSharingTheList) {
  ValueTableWriter& v = level->values;
  // Values are numbered in the order they are added, a list after its members: Tag is 0, Tags is
  // 1, and Class to Odd become 2 to 8. Braces guarantee evaluation from left to right, which the
  // exact indices expected below rely on. Index 9999 lies outside the table and leaves no trace in
  // the output.
  const int32_t tags = v.List("Tags", {v.String("Tag", "red")});
  const int32_t shared =
      v.List("", {v.String("Class", "CInstance"), v.Bool("Visible", true), v.Int("Count", -3),
                  v.Float("Diffuse", 0.25f), v.String("Label", "a \"b\""), v.Empty("Nothing"),
                  v.Raw(300, v.Key("Odd"), {}), tags, 9999});
  // Added after the shared list so that it does not shift those indices.
  const int32_t hidden = AddProperties(v, {Property::Of("Visible", false)});
  uint32_t box = level->AddObject2("box", QuadGeometry(1), {});
  level->Place(box, "first", {});
  level->Place(box, "second", {1, 0, 0}, shared);
  level->Place(box, "hidden", {2, 0, 0}, hidden);
  level->Place(box, "third", {3, 0, 0}, shared);
  SaveLevel("props");
  const std::string swp = "'" + folder + "/props-130.swp'";

  ASSERT_EQ(Inspect("properties " + swp), 0) << err;
  Json all;
  std::string error;
  ASSERT_TRUE(ParseJson(out, all, error)) << error << "\n" << out;
  const Json& entries = all["objects"];
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0]["list"].type, Json::kNull);
  EXPECT_EQ(entries[0]["properties"].size(), 0u);
  EXPECT_EQ(entries[2]["id"].type, Json::kNull);  // "Visible" false: the scene shows no object
  EXPECT_EQ(entries[2]["properties"][0]["value"].boolean, false);
  // The hidden placement uses no id, so entry 3 is the third object. Its shared_with names the
  // other user of the list, entry 1, and not itself.
  EXPECT_EQ(entries[3]["id"].number, 3);
  EXPECT_EQ(entries[3]["shared_with"].size(), 1u);
  EXPECT_EQ(entries[3]["shared_with"][0].number, 1);

  // Compared as raw text, so key order, number format and the final newline are fixed too. The
  // unknown type 300 is printed as a number with a null value. Options are accepted with an equals
  // sign here and with a space below.
  ASSERT_EQ(Inspect("properties " + swp + " --entry=1"), 0) << err;
  EXPECT_EQ(
      out, "{\"level\":\"props\",\"objects\":[{\"entry\":1,\"id\":2,\"name\":\"second\",\"list\":" +
               std::to_string(shared) +
               ",\"shared_with\":[3],\"properties\":["
               "{\"name\":\"Class\",\"type\":\"string\",\"index\":2,\"value\":\"CInstance\"},"
               "{\"name\":\"Visible\",\"type\":\"bool\",\"index\":3,\"value\":true},"
               "{\"name\":\"Count\",\"type\":\"int\",\"index\":4,\"value\":-3},"
               "{\"name\":\"Diffuse\",\"type\":\"float\",\"index\":5,\"value\":0.25},"
               "{\"name\":\"Label\",\"type\":\"string\",\"index\":6,\"value\":\"a \\\"b\\\"\"},"
               "{\"name\":\"Nothing\",\"type\":\"empty\",\"index\":7,\"value\":null},"
               "{\"name\":\"Odd\",\"type\":300,\"index\":8,\"value\":null},"
               "{\"name\":\"Tags\",\"type\":\"list\",\"index\":1,\"properties\":["
               "{\"name\":\"Tag\",\"type\":\"string\",\"index\":0,\"value\":\"red\"}]}]}]}\n");

  // Takes the scene id, not the entry. Valid ids here are 1 to 3 and valid entries 0 to 3, so 4 is
  // the first value past the end of both.
  ASSERT_EQ(Inspect("properties " + swp + " --object 3"), 0) << err;
  ASSERT_TRUE(ParseJson(out, all, error)) << error;
  EXPECT_EQ(all["objects"][0]["name"].text, "third");
  EXPECT_EQ(Inspect("properties " + swp + " --object 4"), 1);
  EXPECT_NE(err.find("veldview-inspect: --object 4: no object 4 in the scene"), std::string::npos)
      << err;
  EXPECT_EQ(Inspect("properties " + swp + " --entry 4"), 1);
  EXPECT_NE(err.find("--entry 4: the level has no entry 4 (it has 4)"), std::string::npos) << err;
  // Status 2 marks options that exclude each other, as opposed to 1 for a number that is not
  // found.
  EXPECT_EQ(Inspect("properties " + swp + " --entry 1 --object 2"), 2);
}

TEST_F(InspectSceneTest, AFailedLoadStillPrintsAnEmptyWorld) {
  SaveLevel("beta");
  // The GRF and SWP files stay in place, so the PID file is the only cause of the failure.
  std::filesystem::remove(folder + "/beta-130.pid");
  EXPECT_NE(Inspect("scene '" + folder + "/beta-130.swp'"), 0);
  Json scene;
  std::string error;
  ASSERT_TRUE(ParseJson(out, scene, error)) << error << "\n" << out;
  EXPECT_EQ(CheckSchema(scene, SceneSchema()), "");
  EXPECT_EQ(scene["objects"].size(), 0u);
  EXPECT_EQ(scene["models"].size(), 0u);
  ASSERT_EQ(scene["messages"].size(), 1u);
  EXPECT_EQ(scene["messages"][0]["title"].text, "ERROR");
  EXPECT_EQ(scene["messages"][0]["text"].text,
            "Could not load PID file\n'" + folder +
                "/beta-130.pid': cannot open the file: No such file or directory");
}

TEST_F(InspectSceneTest, FindsTheFilesInADataFolderOrThroughTheGameSettings) {
  uint32_t box = level->AddObject2("box", QuadGeometry(1), {});
  level->Place(box, "box", {});
  level->Finish();
  std::filesystem::create_directories(folder + "/data");
  ASSERT_TRUE(level->Save(folder + "/data/delta.grf"));
  // The PID file goes into data next to the GRF file, while the SWP file named on the command line
  // sits one level up.
  ASSERT_TRUE(textures.Save(folder + "/data/delta-130.pid", folder + "/delta-130.swp"));
  ASSERT_EQ(Inspect("scene '" + folder + "/delta-130.swp'"), 0) << err;
  Json scene;
  std::string error;
  ASSERT_TRUE(ParseJson(out, scene, error)) << error;
  EXPECT_EQ(scene["objects"].size(), 1u);
  EXPECT_EQ(scene["messages"].size(), 0u);

  // The game's settings file points at a data directory elsewhere.
  std::filesystem::create_directories(folder + "/disc/data");
  // Only the GRF file moves; the PID file stays in the first data folder, so one load has to find
  // its files by both routes.
  std::filesystem::rename(folder + "/data/delta.grf", folder + "/disc/data/delta.grf");
  std::filesystem::create_directories(folder + "/config/Quellmark");
  // Inspect points XDG_CONFIG_HOME at this config folder. The temporary stream is destroyed at the
  // end of the statement, which flushes and closes the file before the tool reads it.
  std::ofstream(folder + "/config/Quellmark/Veldmoor.conf")
      << "[SOFTWARE\\Quellmark\\Veldmoor]\nData Drive="
      << std::filesystem::absolute(folder).string() << "/disc/\n";
  EXPECT_EQ(Inspect("scene '" + folder + "/delta-130.swp'"), 0) << err;
}

TEST_F(InspectSceneTest, OtherFilesByOption) {
  uint32_t box = level->AddObject2("box", QuadGeometry(1), {});
  level->Place(box, "box", {});
  SaveLevel("gamma");
  std::filesystem::rename(folder + "/gamma.grf", folder + "/other.grf");
  // Shows that the renamed file is not found by itself, so the success that follows is due to
  // --grf.
  EXPECT_NE(Inspect("scene '" + folder + "/gamma-130.swp'"), 0);
  ASSERT_EQ(Inspect("scene '" + folder + "/gamma-130.swp' --grf '" + folder + "/other.grf'"), 0);
  Json scene;
  std::string error;
  ASSERT_TRUE(ParseJson(out, scene, error)) << error;
  // The level's name comes from the SWP file, not from other.grf.
  EXPECT_EQ(scene["level"].text, "gamma");
  EXPECT_EQ(scene["objects"].size(), 1u);
  EXPECT_NE(Inspect("scene"), 0);
  EXPECT_NE(err.find("no LEVEL.swp given"), std::string::npos);
}

namespace {

// Runs veldview-inspect with args (no shell), standard output to out and standard error to err;
// returns the exit status and the peak resident memory of the process in KiB.
int InspectMeasured(const std::vector<std::string>& args, const std::string& out,
                    const std::string& err, long& peakKilobytes) {
  const std::string tool = std::string(VV_BINARY_DIR) + "/tools/inspect/veldview-inspect";
  // The pointers refer to strings owned by tool and args, which outlive the call. execv does not
  // modify them, and the array must end in a null pointer.
  std::vector<char*> argv = {const_cast<char*>(tool.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    // The child leaves through _exit so that it does not run the exit handlers copied from the
    // test process. execv returns only when it fails, so 127 means the tool never started.
    if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) {
      _exit(127);
    }
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child, whereas RUSAGE_CHILDREN would give the maximum over
  // all children waited for so far. If fork or the wait fails, peakKilobytes is left unchanged.
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
  peakKilobytes = usage.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// A few KB of level files whose 64 texture records claim 4096 x 4096 texels that the 64-byte SWP
// file does not hold: the scene and every record's texture cost next to nothing.
TEST_F(InspectSceneTest, TexturesTheSwpFileDoesNotHoldCostNoMemory) {
  for (int i = 0; i < 64; ++i) {
    const std::string name = "t" + std::to_string(i);
    TextureRecord record;
    // Record 0 starts at byte 64, exactly the length of the SWP data, and later ones start further
    // on, so no record has a single texel in the file. At one byte per texel each claims 16 MiB,
    // together 1 GiB, far above the limit checked at the end.
    record.swpOffset = 64 + 4096 * static_cast<uint32_t>(i);
    record.width = record.height = kMaxTextureSide;
    record.rowPitch = kMaxTextureSide;
    record.bitsPerTexel = 8;
    record.palette = -1;
    record.key = KeyOf(1.0f, name);
    textures.records.push_back(record);
    uint32_t square = level->AddObject2(name, QuadGeometry(0.4f), {level->Material(name)});
    level->Place(square, name, {static_cast<float>(i % 8), static_cast<float>(i / 8), 0});
  }
  textures.swp.assign(64, 1);
  SaveLevel("huge");
  const std::string swp = folder + "/huge-130.swp";
  long peak = 0, largest = 0;
  ASSERT_EQ(InspectMeasured({"scene", swp}, folder + "/out.json", folder + "/err.txt", peak), 0);
  largest = peak;
  for (int i = 0; i < 64; ++i) {
    // Hides the fixture's err: here it is the path of the file, not its contents.
    const std::string err = folder + "/err.txt";
    ASSERT_EQ(
        InspectMeasured({"texture", swp, "--record", std::to_string(i), "-o", folder + "/t.png"},
                        "/dev/null", err, peak),
        1);
    largest = std::max(largest, peak);
    if (i == 5) {
      EXPECT_NE(ReadFile(err).find("texture record 5 (4096 x 4096"), std::string::npos)
          << ReadFile(err);
    }
  }
  std::printf("peak resident memory of the inspector: %ld KiB\n", largest);
  EXPECT_LT(largest, 200 * 1024);
}

// A file that is not a regular file is refused at once, with what it is; a named pipe would
// otherwise block the load for ever and a device never end. A wrong SWP file is named itself, not
// through the GRF name derived from it.
TEST_F(InspectSceneTest, RefusesWhatIsNotARegularFile) {
  uint32_t box = level->AddObject2("box", QuadGeometry(1), {});
  level->Place(box, "box", {});
  SaveLevel("delta");
  const std::string pipe = folder + "/pipe.grf";
  // mkfifo fails on a path that exists; the fixture empties the folder before each test, so
  // repeated runs work.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string pipeSwp = folder + "/pipe-130.swp";
  ASSERT_EQ(mkfifo(pipeSwp.c_str(), 0600), 0);
  // The hyphen matters: cutting the name there, as delta-130.swp belongs with delta.grf, would
  // give the ui.grf that the loop below rules out of the messages.
  const std::string walk = folder + "/ui-walk";
  std::filesystem::create_directories(walk);
  const std::string swp = "'" + folder + "/delta-130.swp'";
  // Files given by --grf or --pid are reported with the loader's message, while a bad main
  // argument is reported by its own path after the tool's name. The last row is a missing file,
  // which must be named in the same way.
  struct Case {
    std::string arguments;
    std::string message;
  } cases[] = {
      {"scene " + swp + " --grf '" + pipe + "'",
       "Could not load GRF file\n'" + pipe + "': is a named pipe"},
      {"scene " + swp + " --pid /dev/zero", "Could not load PID file\n'/dev/zero': is a device"},
      {"scene " + swp + " --grf '" + folder + "'",
       "Could not load GRF file\n'" + folder + "': is a directory"},
      {"scene '" + walk + "'", "veldview-inspect: " + walk + ": is a directory\n"},
      {"scene '" + pipeSwp + "'", "veldview-inspect: " + pipeSwp + ": is a named pipe\n"},
      {"heights /dev/null --at 0,0", "veldview-inspect: /dev/null: is a device\n"},
      {"textures '" + walk + "' -o '" + folder + "/out'",
       "veldview-inspect: " + walk + ": is a directory\n"},
      {"texture '" + folder + "/missing-130.swp' --record 0 -o t.png",
       "veldview-inspect: " + folder + "/missing-130.swp: No such file or directory\n"},
  };
  const std::string tool = std::string(VV_BINARY_DIR) + "/tools/inspect/veldview-inspect";
  for (const Case& c : cases) {
    // A hang ends in timeout's 124; the refusal itself takes milliseconds.
    const std::string command =
        "timeout 5 '" + tool + "' " + c.arguments + " >/dev/null 2>'" + folder + "/err.txt'";
    // The time is only printed; the limit that can fail the test is the one given to timeout.
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    err = ReadFile(folder + "/err.txt");
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << c.arguments << "\n" << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.arguments << "\n" << err;
    EXPECT_EQ(err.find("ui.grf"), std::string::npos) << err;
    std::printf("%s refused in %.3f s\n", c.arguments.c_str(), took.count());
  }
}

TEST_F(InspectSceneTest, VersionAnswersAsTheViewersDoes) {
  // Both streams are compared whole, so an extra log line on either one fails the test.
  EXPECT_EQ(Inspect("--version"), 0);
  EXPECT_EQ(out, "veldview-inspect 0.0\n");
  EXPECT_EQ(err, "");
}
