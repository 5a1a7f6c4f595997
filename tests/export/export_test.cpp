// veldview-inspect export on the demo level and on generated levels: the reference validator,
// the file read back against the scene JSON and the decoded textures, damaged levels, single
// objects and the axes.
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include "demolevel.h"
#include "export/export.h"
#include "export/export_fixture.h"
#include "render/texels.h"
#include "scene/json.h"

namespace {

// Runs the validator script on the files; its exit code, its output in report.
int RunValidator(const std::vector<std::string>& files, std::string& report) {
  // Named after the running test, so that tests run side by side from one directory do not
  // overwrite each other's report.
  std::string output = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  output += ".validator.txt";
  std::string command = std::string("node '") + VV_SOURCE_DIR +
                        "/tests/export/validate_gltf.js' '" + VV_GLTF_VALIDATOR_PREFIX + "'";
  for (const std::string& file : files) command += " '" + file + "'";
  // Both streams go into the report, so a failure to start node can be read there as well.
  command += " >'" + output + "' 2>&1";
  int status = std::system(command.c_str());
  std::vector<uint8_t> bytes;
  ReadFileBytes(output, bytes);
  report.assign(bytes.begin(), bytes.end());
  std::remove(output.c_str());
  // std::system returns a wait status, not the exit code. -1 marks a run that did not exit by
  // itself and equals none of the codes the tests expect.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The helpers return pieces of a command line, quotes included, which the tests join and pass to
// Inspect. Inspect returns the exit code and leaves the run's standard output in out and its
// standard error in err, so both describe the latest run alone.
class ExportTest : public InspectTest {
 protected:
  std::string Level(const std::string& name) { return "'" + folder + "/" + name + "-130.swp'"; }

  // EXPECT and not ASSERT, here and in the helpers below, since ASSERT needs a function that
  // returns nothing.
  std::string Generated() {
    EXPECT_TRUE(WriteGeneratedLevel(folder, "gen"));
    return Level("gen");
  }

  // The archive and the .pid lie in the data folder and not beside the .swp, so both are named by
  // their own options.
  std::string Demo() {
    std::string error;
    EXPECT_TRUE(WriteDemoLevel(folder + "/demo", error)) << error;
    return "'" + folder + "/demo/demo-130.swp' --grf '" + folder + "/demo/data/demo.grf' --pid '" +
           folder + "/demo/data/demo-130.pid'";
  }

  // The files in the test's folder other than the level's own.
  std::set<std::string> Leftovers() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::string name = entry.path().filename().string();
      // Names that begin with "gen" are left out, so a file whose absence is to be proved here
      // needs another name: "cut.glb" would be listed, "gen.glb" would not.
      if (name.find("gen") != 0 && name != "out.json" && name != "err.txt") names.insert(name);
    }
    return names;
  }

  // Also fails on a warning of the library, because ReadGlb treats one as an error.
  tinygltf::Model Read(const std::string& path) {
    tinygltf::Model model;
    std::string error;
    EXPECT_TRUE(ReadGlb(path, model, error)) << error;
    return model;
  }

  // Runs the inspector again and so replaces out and err; whatever an export printed has to be
  // checked before this call.
  Json Scene(const std::string& level) {
    EXPECT_EQ(Inspect("scene " + level), 0) << err;
    Json scene;
    std::string error;
    EXPECT_TRUE(ParseJson(out, scene, error)) << error;
    return scene;
  }
};

TEST_F(ExportTest, TheValidatorFindsNothingInTheDemoAndTheGeneratedLevel) {
  const std::string demo = folder + "/demo.glb", generated = folder + "/gen.glb";
  ASSERT_EQ(Inspect("export " + Demo() + " -o '" + demo + "'"), 0) << err;
  // With a file as the target, the closing message goes to standard output.
  EXPECT_NE(out.find("wrote " + demo), std::string::npos) << out;
  ASSERT_EQ(Inspect("export " + Generated() + " -o '" + generated + "'"), 0) << err;
  std::string report;
  // The exit code covers both files together; the two texts below show that each file was really
  // looked at.
  EXPECT_EQ(RunValidator({demo, generated}, report), 0) << report;
  EXPECT_NE(report.find(demo + ": 0 errors, 0 warnings"), std::string::npos) << report;
  EXPECT_NE(report.find(generated + ": 0 errors, 0 warnings"), std::string::npos) << report;
}

// The output's suffix chooses the form: glTF JSON with its buffer inside for .gltf, the same
// binary file on standard output for "-".
TEST_F(ExportTest, GltfJsonAndStandardOutputHoldTheSameModel) {
  const std::string level = Generated();
  const std::string glb = folder + "/gen.glb", gltf = folder + "/gen.gltf";
  ASSERT_EQ(Inspect("export " + level + " -o '" + glb + "'"), 0) << err;
  ASSERT_EQ(Inspect("export " + level + " -o '" + gltf + "'"), 0) << err;
  std::string report;
  EXPECT_EQ(RunValidator({gltf}, report), 0) << report;
  EXPECT_NE(report.find(gltf + ": 0 errors, 0 warnings"), std::string::npos) << report;

  tinygltf::Model binary = Read(glb), text = Read(gltf);
  ASSERT_EQ(text.buffers.size(), 1u);
  // The buffer is a data URI, so the JSON needs no second file beside it.
  EXPECT_EQ(text.buffers[0].uri.rfind("data:application/octet-stream;base64,", 0), 0u);
  EXPECT_EQ(text.buffers[0].data, binary.buffers[0].data);
  EXPECT_EQ(text.nodes.size(), binary.nodes.size());

  ASSERT_EQ(Inspect("export " + level + " -o -"), 0) << err;
  // Byte for byte the file written before. Since standard output carries the model here, the
  // closing message has to go to standard error.
  EXPECT_EQ(out, ReadFile(glb));
  EXPECT_NE(err.find("wrote -: "), std::string::npos) << err;
}

// The other tests rest on a silent validator, so this one shows that it does speak up when a file
// is damaged.
TEST_F(ExportTest, TheValidatorRejectsABrokenFile) {
  const std::string good = folder + "/gen.glb", broken = folder + "/broken.glb";
  ASSERT_EQ(Inspect("export " + Generated() + " -o '" + good + "'"), 0) << err;
  tinygltf::Model model = Read(good);
  // Its length is 0.5, while glTF demands a quaternion of length 1.
  model.nodes[0].rotation = {0, 0, 0, 0.5};  // not a unit quaternion
  model.accessors[0].count += 1000;          // past the end of its buffer view
  tinygltf::TinyGLTF writer;
  // The flags embed images and buffers, turn off pretty printing and choose the binary form.
  ASSERT_TRUE(writer.WriteGltfSceneToFile(&model, broken, true, true, false, true));
  std::string report;
  // One bad file is enough for exit code 1, though the good one in the same run has no errors.
  EXPECT_EQ(RunValidator({good, broken}, report), 1) << report;
  EXPECT_NE(report.find(good + ": 0 errors, 0 warnings"), std::string::npos) << report;
  EXPECT_NE(report.find("ROTATION_NON_UNIT"), std::string::npos) << report;
  EXPECT_NE(report.find("ACCESSOR_TOO_LONG"), std::string::npos) << report;
}

// The file against what `veldview-inspect scene` says: every object in order with its id, each
// model's vertices and drawn triangles, and each texture's size and texels as GetTexels decodes
// them.
TEST_F(ExportTest, TheFileHoldsTheSceneItWasMadeFrom) {
  for (const std::string& level : {Generated(), Demo()}) {
    SCOPED_TRACE(level);
    const std::string path = folder + "/roundtrip.glb";
    ASSERT_EQ(Inspect("export " + level + " -o '" + path + "'"), 0) << err;
    Json scene = Scene(level);
    tinygltf::Model model = Read(path);

    // Plain objects first, then the objects of the terrain layers, layer by layer: the order in
    // which the export writes its nodes. The two lists are compared by index below.
    std::vector<const Json*> objects;
    for (const Json& o : scene["objects"].items) objects.push_back(&o);
    for (const Json& layer : scene["terrain_layers"].items)
      for (const Json& o : layer["objects"].items) objects.push_back(&o);
    std::vector<const tinygltf::Node*> nodes = ObjectNodes(model);
    ASSERT_EQ(nodes.size(), objects.size());
    // Two empty lists would also have equal lengths.
    ASSERT_GT(nodes.size(), 5u);

    // The level text starts with a quoted path. What lies between the first two quotes is the
    // .swp; with its last four characters exchanged, 'a/gen-130.swp' gives a/gen-130.pid.
    std::string swp = level.substr(1, level.find('\'', 1) - 1);
    std::string pidPath = swp.substr(0, swp.size() - 4) + ".pid";
    if (level.find("--pid") != std::string::npos) {
      // The text searched for is 7 characters long, so at is the first character of the path
      // behind the quote.
      size_t at = level.find("--pid '") + 7;
      pidPath = level.substr(at, level.find('\'', at) - at);
    }
    // GetTexels decodes from pid, so it has to hold the textures of the same level that was
    // exported.
    ASSERT_TRUE(pid.Load(pidPath.c_str())) << pid.loadError;
    ASSERT_TRUE(pid.OpenSwp(swp.c_str()));

    size_t texturesChecked = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
      const Json& o = *objects[i];
      const tinygltf::Node& node = *nodes[i];
      EXPECT_EQ(ExtraInt(node, "id"), static_cast<int>(o["id"].number));
      EXPECT_EQ(ExtraInt(node, "handle"), static_cast<int>(o["handle"].number));
      EXPECT_EQ(node.name, o["name"].text);
      // The object gives its model as an index into the scene's list of models.
      const Json& m = scene["models"][static_cast<size_t>(o["model"].number)];
      size_t drawn = 0;
      for (const Json& t : m["triangles"].items) {
        // The fourth number of a triangle is its material within the model. Triangles of a special
        // material are not drawn and so not counted.
        drawn += !m["materials"][static_cast<size_t>(t[3].number)]["special"].boolean;
      }
      // A model without a drawn triangle still gets its node, but no mesh; the library shows that
      // as -1.
      if (drawn == 0) {
        EXPECT_EQ(node.mesh, -1);
        continue;
      }
      ASSERT_GE(node.mesh, 0);
      const tinygltf::Mesh& mesh = model.meshes[node.mesh];
      EXPECT_EQ(mesh.name, m["name"].text);
      size_t triangles = 0;
      for (const tinygltf::Primitive& p : mesh.primitives) {
        // Every primitive refers to the model's full set of vertices; what tells the primitives
        // apart is their indices.
        EXPECT_EQ(model.accessors[p.attributes.at("POSITION")].count, m["vertices"].size());
        // Three indices make one triangle. The sum over the primitives has to reach drawn, so a
        // triangle lost between two materials would show.
        triangles += model.accessors[p.indices].count / 3;
        const tinygltf::Material& material = model.materials[p.material];
        int texture = material.pbrMetallicRoughness.baseColorTexture.index;
        if (texture < 0) continue;
        // The material's record: the first textured material whose name it carries.
        int record = -1;
        for (const Json& mm : m["materials"].items) {
          if (mm["name"].text == material.name && mm["textured"].boolean)
            record = static_cast<int>(mm["record"].number);
        }
        ASSERT_GE(record, 0) << material.name;
        const tinygltf::Image& image = model.images[model.textures[texture].source];
        int32_t width = 0, height = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(GetTexels(record, width, height, rgba));
        EXPECT_EQ(image.width, width);
        EXPECT_EQ(image.height, height);
        // Comparable as they are, because LoadPng delivers four 8-bit channels whatever the PNG
        // holds.
        EXPECT_TRUE(image.image == rgba) << "record " << record;
        ++texturesChecked;
      }
      EXPECT_EQ(triangles, drawn);
    }
    // Without this count the test would also pass if no material had a texture.
    EXPECT_GT(texturesChecked, 5u);
    // Emptied so that the next level starts with its own textures.
    pid.Clear();
  }
}

TEST_F(ExportTest, MaterialsFollowHowTheViewerDrawsThem) {
  const std::string path = folder + "/gen.glb";
  ASSERT_EQ(Inspect("export " + Generated() + " -o '" + path + "'"), 0) << err;
  tinygltf::Model model = Read(path);
  std::map<std::string, const tinygltf::Material*> byName;
  for (const tinygltf::Material& m : model.materials) byName[m.name] = &m;
  // The lines below follow these pointers. For a missing name, operator[] would add a null
  // pointer, so the names are checked first.
  ASSERT_TRUE(byName.count("gen\\leaves") && byName.count("gen\\brick") &&
              byName.count("gen\\sand") && byName.count("gen\\deep") && byName.count("gen\\grass"));
  // The leaves have transparent texels and belong to an ordinary object, so texels are cut out and
  // not blended.
  EXPECT_EQ(byName["gen\\leaves"]->alphaMode, "MASK");
  EXPECT_EQ(byName["gen\\leaves"]->alphaCutoff, 0.5);
  EXPECT_EQ(byName["gen\\brick"]->alphaMode, "OPAQUE");
  EXPECT_FALSE(byName["gen\\brick"]->doubleSided);
  EXPECT_EQ(byName["gen\\sand"]->alphaMode, "BLEND");  // a layer above the first
  EXPECT_TRUE(byName["gen\\sand"]->doubleSided);       // tiles are baked without culling
  EXPECT_EQ(byName["gen\\grass"]->alphaMode, "OPAQUE");
  // The object "deep" is placed with Unlit, which is what brings in this extension; the brick's
  // objects do not have it.
  EXPECT_TRUE(byName["gen\\deep"]->extensions.count("KHR_materials_unlit"));
  EXPECT_FALSE(byName["gen\\brick"]->extensions.count("KHR_materials_unlit"));
  // glTF requires an extension used by a material to be listed for the whole file as well.
  EXPECT_NE(
      std::find(model.extensionsUsed.begin(), model.extensionsUsed.end(), "KHR_materials_unlit"),
      model.extensionsUsed.end());
  EXPECT_EQ(byName.count("gen\\special"), 0u);  // never drawn
  // The untextured triangle of the box has the colour of the model's first material.
  ASSERT_TRUE(byName.count("none"));
  EXPECT_EQ(byName["none"]->pbrMetallicRoughness.baseColorTexture.index, -1);
  EXPECT_EQ(byName["none"]->pbrMetallicRoughness.baseColorFactor.size(), 4u);
  // The 16-bit texture (12 x 20) and the two samplers: clamped within [0, 1], repeated beyond.
  bool deepFound = false;
  // No other texture of the generated level is 12 texels wide.
  for (const tinygltf::Image& image : model.images) deepFound |= image.width == 12;
  EXPECT_TRUE(deepFound);
  int brick = byName["gen\\brick"]->pbrMetallicRoughness.baseColorTexture.index;
  int grass = byName["gen\\grass"]->pbrMetallicRoughness.baseColorTexture.index;
  // A material names a texture, and the texture names its sampler, so the way to the wrap mode has
  // two steps.
  EXPECT_EQ(model.samplers[model.textures[brick].sampler].wrapS, TINYGLTF_TEXTURE_WRAP_REPEAT);
  EXPECT_EQ(model.samplers[model.textures[grass].sampler].wrapS, TINYGLTF_TEXTURE_WRAP_REPEAT);
  int leaves = byName["gen\\leaves"]->pbrMetallicRoughness.baseColorTexture.index;
  EXPECT_EQ(model.samplers[model.textures[leaves].sampler].wrapS,
            TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE);
  // Objects of one model share its mesh.
  std::map<std::string, int> meshOf;
  // Equal mesh indices mean that the vertices are stored once, however often the model is placed.
  for (const tinygltf::Node* node : ObjectNodes(model)) meshOf[node->name] = node->mesh;
  EXPECT_EQ(meshOf["box"], meshOf["box again"]);
  EXPECT_EQ(meshOf["grass west"], meshOf["grass east"]);
}

// Level z-up turned into glTF y-up by the root node alone; objects, the camera and the sun are
// placed as the viewer places them.
TEST_F(ExportTest, AxesAndPlacementsAreThoseOfTheViewer) {
  const std::string path = folder + "/gen.glb";
  // An error of 0 keeps the full grid, which the count of indices at the end of this test relies
  // on.
  ASSERT_EQ(Inspect("export " + Generated() + " --terrain-error 0 -o '" + path + "'"), 0) << err;
  tinygltf::Model model = Read(path);
  ASSERT_EQ(model.scenes[0].nodes.size(), 1u);
  const tinygltf::Node& root = model.nodes[model.scenes[0].nodes[0]];
  EXPECT_EQ(root.name, kExportRootName);
  const double up[3] = {0, 0, 1}, north[3] = {0, 1, 0};
  double r[3];
  // The root is a turn of -90 degrees about x: up (0, 0, 1) becomes (0, 1, 0), and the level's
  // north (0, 1, 0) becomes (0, 0, -1).
  Rotate(root.rotation, up, r);
  EXPECT_NEAR(r[1], 1, 1e-12);
  Rotate(root.rotation, north, r);
  EXPECT_NEAR(r[2], -1, 1e-12);

  std::map<std::string, const tinygltf::Node*> byName;
  for (const tinygltf::Node& node : model.nodes) byName[node.name] = &node;
  // The box: turned by 0.3 about z, 0.2 about y, 0.1 about x, as SceneObject::Orientation.
  SceneObject box;
  // The same angles that WriteGeneratedLevel gives to "box".
  box.rotation = Vector3(0.1f, 0.2f, 0.3f);
  Matrix3 m = box.Orientation();
  for (int axis = 0; axis < 3; ++axis) {
    double v[3] = {0, 0, 0};
    v[axis] = 1;
    Rotate(byName["box"]->rotation, v, r);
    // A turned unit axis is a column of the row-major matrix: axis 1 is compared with elements 1,
    // 4 and 7.
    for (int row = 0; row < 3; ++row) EXPECT_NEAR(r[row], m.m[3 * row + axis], 1e-3);
  }
  // 1.5 has an exact binary form, so the comparison needs no tolerance.
  EXPECT_EQ(byName["box"]->scale, std::vector<double>({1.5, 1.5, 1.5}));
  EXPECT_EQ(byName["box"]->translation, std::vector<double>({0, 5, 0}));
  // The always-facing bush at (3, 3) turns to the player start at (1, -10).
  double angle = std::atan2(-(1.0 - 3), -10.0 - 3);
  // The z part of a quaternion for a turn about z is the sine of half the angle, here about 0.997.
  EXPECT_NEAR(byName["bush"]->rotation[2], std::sin(angle / 2), 1e-9);

  // The camera looks where the viewer looks from the player start (yaw -0.5 rad in degrees).
  const tinygltf::Node& camera = *byName[kExportCameraName];
  ASSERT_GE(camera.camera, 0);
  EXPECT_NEAR(model.cameras[camera.camera].perspective.yfov, 60 * kDegToRad, 1e-9);
  EXPECT_EQ(camera.translation, std::vector<double>({1, -10, 2}));
  // The viewer's own axes come from the global camera, so it is set to the player start's view and
  // put back after the comparison.
  gCameraYaw = static_cast<float>(-0.5 * kRadToDeg);
  gCameraPitch = 0;
  Vector3 forward, cameraUp, right;
  GetCameraAxes(forward, cameraUp, right);
  // A glTF camera looks along its own -z. The node's rotation is compared without the root's turn,
  // so the result is in level axes.
  const double look[3] = {0, 0, -1};
  Rotate(camera.rotation, look, r);
  EXPECT_NEAR(r[0], forward.x, 1e-3);
  EXPECT_NEAR(r[1], forward.y, 1e-3);
  EXPECT_NEAR(r[2], forward.z, 1e-3);
  ResetCamera();

  // The sun shines along the level light's direction: (0, 0, 1) turned by its rotation.
  const tinygltf::Node& sun = *byName[kExportSunName];
  ASSERT_TRUE(sun.extensions.count("KHR_lights_punctual"));
  Vector3 light(0, 0, 1);
  // The angles are those "sun" is placed with.
  Transform(OrientationFromRadians(Vector3(2.5f, 0.4f, 0)), light);
  // A directional light of KHR_lights_punctual also shines along its node's -z, so the camera's
  // look vector serves again.
  Rotate(sun.rotation, look, r);
  EXPECT_NEAR(r[0], light.x, 1e-3);
  EXPECT_NEAR(r[1], light.y, 1e-3);
  EXPECT_NEAR(r[2], light.z, 1e-3);

  // Three layers under one node, in key order, each a little above the one before.
  const tinygltf::Node& layers = *byName[kExportLayersName];
  ASSERT_EQ(layers.children.size(), 3u);
  EXPECT_EQ(model.nodes[layers.children[0]].name, "Layer 1");
  // The lift grows by one step per layer, so the third layer stands two steps up.
  EXPECT_EQ(model.nodes[layers.children[2]].translation[2], 2 * double{kExportLayerLift});
  // The two grass tiles, which share height 1.
  EXPECT_EQ(model.nodes[layers.children[0]].children.size(), 2u);

  // The full grid: the height field around the start at x = 1, y = -10 spans 1 - 1024 to
  // 1 + 1024: 255 x 255 leaves of 8 units lie inside, four triangles each, single-sided.
  const tinygltf::Node& terrain = *byName[kExportTerrainName];
  const tinygltf::Primitive& ground = model.meshes[terrain.mesh].primitives[0];
  // Four triangles have 12 indices, so 65025 leaves make 780300.
  EXPECT_EQ(model.accessors[ground.indices].count, 255u * 255 * 12);
  EXPECT_FALSE(model.materials[ground.material].doubleSided);
  const tinygltf::Accessor& positions = model.accessors[ground.attributes.at("POSITION")];
  // The edge of the field need not fall on a leaf's edge, so up to one leaf may be missing on a
  // side. With leaf edges at multiples of 8 the mesh runs from -1016 to 1024, which is 255 * 8.
  EXPECT_LE(positions.minValues[0], 1 - 1024 + 8.0);
  EXPECT_GE(positions.maxValues[0], 1 + 1024 - 8.0);
}

// The height-field mesh stands where `veldview-inspect heights` says the ground is.
TEST_F(ExportTest, TheTerrainMeshFollowsTheHeightField) {
  const std::string level = Demo(), path = folder + "/demo.glb";
  ASSERT_EQ(Inspect("export " + level + " -o '" + path + "'"), 0) << err;
  tinygltf::Model model = Read(path);
  const tinygltf::Node* terrain = nullptr;
  for (const tinygltf::Node& node : model.nodes)
    if (node.name == kExportTerrainName) terrain = &node;
  ASSERT_NE(terrain, nullptr);
  const tinygltf::Primitive& ground = model.meshes[terrain->mesh].primitives[0];
  const tinygltf::Accessor& accessor = model.accessors[ground.attributes.at("POSITION")];
  const tinygltf::BufferView& view = model.bufferViews[accessor.bufferView];
  // An accessor's first element lies at the sum of both offsets. The floats are read as tightly
  // packed, three to a vertex.
  const float* positions = reinterpret_cast<const float*>(model.buffers[view.buffer].data.data() +
                                                          view.byteOffset + accessor.byteOffset);
  std::string at;
  std::vector<size_t> picked;
  float lowest = 1e9f, highest = -1e9f;
  // About seven vertices spread over the whole mesh; with 700 vertices these are 0, 100 and so on
  // up to 600.
  for (size_t i = 0; i < accessor.count; i += accessor.count / 7) picked.push_back(i);
  for (size_t i = 0; i < accessor.count; ++i) {
    // Near the player start, where the demo's ground rises and falls.
    if (std::fabs(positions[3 * i]) < 40 && std::fabs(positions[3 * i + 1]) < 40) {
      lowest = std::min(lowest, positions[3 * i + 2]);
      highest = std::max(highest, positions[3 * i + 2]);
      // At most 40 points in all, so the command line built from them stays short.
      if (picked.size() < 40 && i % 5 == 0) picked.push_back(i);
    }
  }
  // On flat ground the comparison below would pass even if the mesh had its vertices in the wrong
  // places.
  EXPECT_GT(highest - lowest, 0.5f);
  for (size_t i : picked) {
    // The heights are asked for at the mesh's own vertices, where no interpolation between
    // vertices comes into play.
    at += " --at " + std::to_string(positions[3 * i]) + "," + std::to_string(positions[3 * i + 1]);
  }
  ASSERT_EQ(Inspect("heights " + level + at), 0) << err;
  Json heights;
  std::string error;
  ASSERT_TRUE(ParseJson(out, heights, error)) << error;
  // The samples come back in the order of the --at options, so sample k belongs to picked[k].
  ASSERT_EQ(heights["samples"].size(), picked.size());
  for (size_t k = 0; k < picked.size(); ++k) {
    EXPECT_NEAR(positions[3 * picked[k] + 2], heights["samples"][k]["height"].number, 1e-3)
        << positions[3 * picked[k]] << ", " << positions[3 * picked[k] + 1];
  }
}

// The terrain mesh of a file: positions, normals and triangles.
TerrainMesh TerrainOf(const tinygltf::Model& model) {
  // Stays empty when the file has no terrain node; the caller checks for that.
  TerrainMesh mesh;
  for (const tinygltf::Node& node : model.nodes) {
    if (node.name != kExportTerrainName) continue;
    const tinygltf::Primitive& ground = model.meshes[node.mesh].primitives[0];
    // The address of the first element of an accessor, whatever its type.
    auto bytes = [&](int index) {
      const tinygltf::Accessor& accessor = model.accessors[index];
      const tinygltf::BufferView& view = model.bufferViews[accessor.bufferView];
      return model.buffers[view.buffer].data.data() + view.byteOffset + accessor.byteOffset;
    };
    auto floats = [&](const char* name, std::vector<float>& out) {
      int index = ground.attributes.at(name);
      const float* first = reinterpret_cast<const float*>(bytes(index));
      // Three floats per element, which fits both positions and normals.
      out.assign(first, first + 3 * model.accessors[index].count);
    };
    floats("POSITION", mesh.positions);
    floats("NORMAL", mesh.normals);
    const tinygltf::Accessor& indices = model.accessors[ground.indices];
    for (size_t i = 0; i < indices.count; ++i) {
      const unsigned char* at = bytes(ground.indices);
      // Indices may be stored in two widths. Reading 16-bit ones as 32-bit would merge two indices
      // into one, so the component type decides.
      mesh.indices.push_back(indices.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT
                                 ? reinterpret_cast<const uint16_t*>(at)[i]
                                 : reinterpret_cast<const uint32_t*>(at)[i]);
    }
  }
  return mesh;
}

// Every vertex of the full grid against the simplified surface: each simplified triangle is
// walked over the full grid's lattice of points (4 units apart), and every point it covers is
// measured vertically. Infinite when a point is not covered or a triangle is turned over.
double LargestVerticalDistance(const TerrainMesh& full, const TerrainMesh& simplified,
                               size_t& normalsOff) {
  // Maps a place to the offset of its x in positions: offset + 2 is the height, offset / 3 the
  // vertex number. Exact floats work as keys because both meshes take their places from the same
  // grid.
  std::map<std::pair<float, float>, size_t> grid;
  for (size_t i = 0; i < full.positions.size(); i += 3)
    grid[{full.positions[i], full.positions[i + 1]}] = i;
  std::vector<bool> covered(full.positions.size() / 3);
  double largest = 0;
  for (size_t t = 0; t < simplified.indices.size(); t += 3) {
    const float* v[3];
    for (int k = 0; k < 3; ++k) v[k] = &simplified.positions[3 * size_t{simplified.indices[t + k]}];
    // Twice the signed area of the triangle a, b, (x, y), positive when the point lies to the left
    // of the way from a to b. For a = (0, 0), b = (4, 0) and the point (0, 4) it is 16.
    auto edge = [](const float* a, const float* b, double x, double y) {
      return (double{b[0]} - a[0]) * (y - a[1]) - (double{b[1]} - a[1]) * (x - a[0]);
    };
    double area = edge(v[0], v[1], v[2][0], v[2][1]);
    // Written as a negation so that NaN is refused too. An infinite result fails any finite bound
    // of the caller.
    if (!(area > 0)) return INFINITY;
    double x0 = std::min({v[0][0], v[1][0], v[2][0]}), x1 = std::max({v[0][0], v[1][0], v[2][0]});
    double y0 = std::min({v[0][1], v[1][1], v[2][1]}), y1 = std::max({v[0][1], v[1][1], v[2][1]});
    // Starts at the first multiple of 4 that is not below the triangle's edge: y0 = -6 gives -4.
    for (double y = 4 * std::ceil(y0 / 4); y <= y1; y += 4) {
      for (double x = 4 * std::ceil(x0 / 4); x <= x1; x += 4) {
        auto point = grid.find({static_cast<float>(x), static_cast<float>(y)});
        // Not every lattice point is a vertex of the full grid, as a leaf has its corners and its
        // middle but no points halfway along its sides.
        if (point == grid.end()) continue;
        double w0 = edge(v[1], v[2], x, y), w1 = edge(v[2], v[0], x, y),
               w2 = edge(v[0], v[1], x, y);
        // A weight of 0 is on an edge and counts as covered, so points on the line between two
        // triangles are not lost. They are measured in both.
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        // The three weights add up to area, so this is the height of the triangle's plane at the
        // point. At corner v[0] the first weight is the whole area and z is that corner's height.
        double z = (w0 * v[0][2] + w1 * v[1][2] + w2 * v[2][2]) / area;
        largest = std::max(largest, std::fabs(z - full.positions[point->second + 2]));
        covered[point->second / 3] = true;
      }
    }
  }
  // One point that no triangle covers means a hole in the simplified surface.
  if (std::find(covered.begin(), covered.end(), false) != covered.end()) return INFINITY;
  // Each written vertex keeps the height field's normal at its place.
  normalsOff = 0;
  for (size_t i = 0; i < simplified.positions.size(); i += 3) {
    // at throws for a place that is not in the grid, which fails the test: simplifying may drop
    // vertices but not move them sideways.
    size_t at = grid.at({simplified.positions[i], simplified.positions[i + 1]});
    for (int k = 0; k < 3; ++k)
      if (simplified.normals[i + k] != full.normals[at + k]) ++normalsOff;
  }
  return largest;
}

TEST_F(ExportTest, TheSimplifiedTerrainStaysWithinItsBoundOfTheFullGrid) {
  const std::string full = folder + "/full.glb", simple = folder + "/simple.glb";
  // The first two cases pass no option and so test the default bound of 0.05.
  for (const auto& [level, bound, option] :
       {std::make_tuple(Demo(), 0.05, std::string()),
        std::make_tuple(Generated(), 0.05, std::string()),
        std::make_tuple(Demo(), 0.5, std::string(" --terrain-error 0.5"))}) {
    SCOPED_TRACE(level + option);
    // The full grid is exported again for each case, since it is the measure for the simplified
    // one.
    ASSERT_EQ(Inspect("export " + level + " --terrain-error 0 -o '" + full + "'"), 0) << err;
    ASSERT_EQ(Inspect("export " + level + option + " -o '" + simple + "'"), 0) << err;
    tinygltf::Model fullModel = Read(full), simpleModel = Read(simple);
    TerrainMesh fullMesh = TerrainOf(fullModel), simpleMesh = TerrainOf(simpleModel);
    ASSERT_FALSE(fullMesh.indices.empty());
    // The simplified mesh has to need less than a tenth of the indices.
    EXPECT_LT(simpleMesh.indices.size() * 10, fullMesh.indices.size());
    // Set here because LargestVerticalDistance leaves it alone when it returns early.
    size_t normalsOff = 0;
    double largest = LargestVerticalDistance(fullMesh, simpleMesh, normalsOff);
    EXPECT_LE(largest, bound);
    EXPECT_EQ(normalsOff, 0u);
    for (const tinygltf::Node& node : simpleModel.nodes) {
      if (node.name != kExportTerrainName) continue;
      EXPECT_EQ(node.extras.Get("error_bound").GetNumberAsDouble(), bound);
      // The error the file states about itself has to agree with the one measured here
      // independently.
      EXPECT_NEAR(node.extras.Get("max_error").GetNumberAsDouble(), largest, 1e-6);
    }
    // Demo() writes the level once more, but the text it returns is the same on each call and
    // serves to recognise the case.
    if (option.empty() && level == Demo()) {
      EXPECT_LE(std::filesystem::file_size(simple), 1500000u);
    }
  }
}

TEST_F(ExportTest, ChosenObjectsAloneOneOfThemAtTheOriginAndNoTerrain) {
  std::string level = Generated();
  Json scene = Scene(level);
  int box = static_cast<int>(scene["objects"][0]["id"].number);
  // Layer 1 counts from 0 and is the one of height 2, which holds "sand".
  int tile = static_cast<int>(scene["terrain_layers"][1]["objects"][0]["id"].number);
  const std::string one = folder + "/one.glb", two = folder + "/two.glb";
  ASSERT_EQ(Inspect("export " + level + " --object " + std::to_string(box) + " -o '" + one + "'"),
            0)
      << err;
  tinygltf::Model model = Read(one);
  ASSERT_EQ(ObjectNodes(model).size(), 1u);
  EXPECT_EQ(model.nodes.size(), 2u);  // the root and the box: no terrain, sun or camera
  // An object exported alone moves to the origin, and its node then has no translation at all. Its
  // scale of 1.5 stays.
  EXPECT_TRUE(ObjectNodes(model)[0]->translation.empty());
  EXPECT_EQ(ObjectNodes(model)[0]->scale.size(), 3u);
  EXPECT_EQ(model.meshes.size(), 1u);
  // The brick; the box's second material has no texture.
  EXPECT_EQ(model.images.size(), 1u);

  // Uses both spellings of the option. The tile is named first although it follows the plain
  // objects in the scene.
  ASSERT_EQ(Inspect("export " + level + " --object=" + std::to_string(tile) + " --object " +
                    std::to_string(box) + " -o '" + two + "'"),
            0)
      << err;
  model = Read(two);
  std::vector<const tinygltf::Node*> nodes = ObjectNodes(model);
  ASSERT_EQ(nodes.size(), 2u);
  // So the nodes stand in the order of the command line and not in that of the level.
  EXPECT_EQ(ExtraInt(*nodes[0], "id"), tile);
  // With two objects chosen, the box keeps its place in the level.
  EXPECT_EQ(nodes[1]->translation, std::vector<double>({0, 5, 0}));
  const std::string flat = folder + "/flat.glb";
  ASSERT_EQ(Inspect("export " + level + " --no-terrain -o '" + flat + "'"), 0) << err;
  model = Read(flat);
  std::set<std::string> names;
  for (const tinygltf::Node& node : model.nodes) names.insert(node.name);
  // --no-terrain leaves out the height field alone; the tile layers and the camera stay.
  EXPECT_EQ(names.count(kExportTerrainName), 0u);
  EXPECT_EQ(names.count(kExportLayersName), 1u);
  EXPECT_EQ(names.count(kExportCameraName), 1u);
  std::string report;
  EXPECT_EQ(RunValidator({one, two, flat}, report), 0) << report;
}

TEST_F(ExportTest, BadRequestsWriteNothing) {
  std::string level = Generated();
  std::filesystem::create_directories(folder + "/kept");
  const std::string kept = folder + "/kept/old.glb";
  // Three known bytes stand in for an earlier export, which a refused request must not touch.
  ASSERT_TRUE(WriteFileBytes(kept, {1, 2, 3}));
  // The arguments behind the level, a part of the message expected on standard error, and the exit
  // code.
  struct Case {
    std::string arguments, error;
    int status = 1;               // 2: a usage error
    const char* writeLimit = "";  // the inspector's full disk for tests
  };
  const Case cases[] = {
      // On a line of its own, not behind the loader's last progress line.
      {"--object 9999 -o '" + kept + "'",
       "\nveldview-inspect: no object with id 9999 in the level: nothing written\n"},
      {"-o '" + folder + "/missing/new.glb'", "cannot create a temporary file in"},
      {"--object x -o '" + kept + "'", "--object needs an object id", 2},
      {"", "no -o OUT.glb given", 2},
      {"-o '" + kept + "' -o '" + kept + "'", "option -o is given more than once", 2},
      {"-o '" + folder + "/kept/new.obj'", "the export is written as", 2},
      {"--no-terrain --terrain-error 1 -o '" + kept + "'", "--terrain-error has no terrain", 2},
      {"-o '" + kept + "'", "No space left on device", 1, "1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // The inspector takes the limit from its environment, so it is set around this one run and
    // removed before the next.
    setenv("VELDVIEW_WRITE_LIMIT", c.writeLimit, 1);
    EXPECT_EQ(Inspect("export " + level + " " + c.arguments), c.status);
    unsetenv("VELDVIEW_WRITE_LIMIT");
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadFileBytes(kept, bytes));
    EXPECT_EQ(bytes, std::vector<uint8_t>({1, 2, 3}));
    // Counts the entries of the folder: a temporary file beside the old export would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder + "/kept"),
                            std::filesystem::directory_iterator()),
              1);
  }
  // The folder "missing" was not created for the export either.
  EXPECT_EQ(Leftovers(), std::set<std::string>({"kept"}));
}

// Handles are whole numbers in the JSON, also those with the top bit set (blocks added by the
// archive's editing side), which the glTF library alone writes as 2147483649.0.
TEST_F(ExportTest, HandlesAreJsonIntegers) {
  uint32_t box = level->AddObject2("box", QuadGeometry(1), {});
  // Both handles lead to the same block; they differ in the flag alone.
  const uint32_t flagged = box | kGrfNewBlockFlag;
  level->Place(box, "plain", {});
  // The name looks like a handle written as a real number. A correction applied to the finished
  // text without regard to strings would alter it.
  level->Place(flagged, "flagged \"handle\":7.0", {2, 0, 0});
  level->Finish();
  ASSERT_TRUE(level->Save(folder + "/flag.grf"));
  ASSERT_TRUE(textures.Save(folder + "/flag-130.pid", folder + "/flag-130.swp"));
  const std::string path = folder + "/flag.glb";
  ASSERT_EQ(Inspect("export " + Level("flag") + " -o '" + path + "'"), 0) << err;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadFileBytes(path, bytes));
  ByteReader file(bytes.data(), bytes.size());
  uint32_t length = 0, jsonLength = 0;
  // In a binary glTF file the total length stands at byte 8 and the length of the JSON at byte 12.
  // The JSON itself begins at 20, after two headers of 12 and 8 bytes.
  ASSERT_TRUE(file.U32At(8, length) && file.U32At(12, jsonLength));
  EXPECT_EQ(length, bytes.size());
  // Chunks are padded to whole groups of four bytes.
  EXPECT_EQ(jsonLength % 4, 0u);
  ASSERT_LE(20 + size_t{jsonLength}, bytes.size());
  const std::string json(bytes.begin() + 20, bytes.begin() + 20 + jsonLength);
  // The comma ends the number, so neither a longer number nor one with ".0" can match.
  EXPECT_NE(json.find("\"handle\":" + std::to_string(box) + ","), std::string::npos) << json;
  EXPECT_NE(json.find("\"handle\":" + std::to_string(flagged) + ","), std::string::npos) << json;
  EXPECT_EQ(json.find(std::to_string(flagged) + ".0"), std::string::npos) << json;
  EXPECT_NE(json.find("flagged \\\"handle\\\":7.0"), std::string::npos) << json;  // a name
  tinygltf::Model model = Read(path);
  EXPECT_EQ(ObjectNodes(model).size(), 2u);
  std::string report;
  EXPECT_EQ(RunValidator({path}, report), 0) << report;
}

// A truncated archive loads nothing and writes nothing; an object the archive cannot build and
// a texture record that cannot be decoded are left out, the rest is exported, and both are named.
TEST_F(ExportTest, DamagedLevelsExportWhatLoadsAndSayWhatWasSkipped) {
  std::string level = Generated();
  const std::string grfPath = folder + "/gen.grf";
  std::vector<uint8_t> grfBytes;
  ASSERT_TRUE(ReadFileBytes(grfPath, grfBytes));
  // Half of the file still has its beginning, but blocks it lists now lie past the end.
  ASSERT_TRUE(WriteFileBytes(
      folder + "/cut.grf",
      std::vector<uint8_t>(grfBytes.begin(), grfBytes.begin() + grfBytes.size() / 2)));
  EXPECT_EQ(
      Inspect("export " + level + " --grf '" + folder + "/cut.grf' -o '" + folder + "/cut.glb'"),
      1);
  EXPECT_NE(err.find("the level did not load (Could not load GRF file"), std::string::npos) << err;
  EXPECT_NE(err.find("lie outside the file): nothing written"), std::string::npos) << err;
  // Just the shortened archive the test wrote itself; no cut.glb and no temporary file.
  EXPECT_EQ(Leftovers(), std::set<std::string>({"cut.grf"}));

  // An object without geometry and a record whose palette does not exist.
  SceneBuilder damaged;
  PidBuilder textures;
  textures.AddPalette({Colour(1, 2, 3), Colour(4, 5, 6)});
  TextureSpec good, bad;
  good.width = good.height = bad.width = bad.height = 8;
  good.palette = 0;
  // Palette 0 is the only one added, so this record cannot be decoded.
  bad.palette = 7;
  good.key = TextureKey(FloatBits(1.0f), "good", "");
  bad.key = TextureKey(FloatBits(1.0f), "bad", "");
  // One byte for each of the 8 x 8 texels, all of them index 1, the second colour of the palette.
  textures.AddTexture(good, std::vector<uint8_t>(64, 1));
  textures.AddTexture(bad, std::vector<uint8_t>(64, 1));
  uint32_t fine = damaged.AddObject2("fine", QuadGeometry(1), {damaged.Material("good")});
  uint32_t spoilt = damaged.AddObject2("spoilt", QuadGeometry(1), {damaged.Material("bad")});
  uint32_t empty = damaged.AddMainBlock("empty", 0, 0);
  // The block without geometry is placed between the two others, so the last one shows that
  // loading goes on after a failure.
  for (uint32_t handle : {fine, empty, spoilt}) {
    damaged.Place(handle, "placed", {}, -1);
  }
  damaged.Finish();
  ASSERT_TRUE(damaged.Save(folder + "/dmg.grf"));
  ASSERT_TRUE(textures.Save(folder + "/dmg-130.pid", folder + "/dmg-130.swp"));
  const std::string path = folder + "/dmg.glb";
  // Skipped parts do not make the export fail; they are reported on standard error and the exit
  // code stays 0.
  ASSERT_EQ(Inspect("export " + Level("dmg") + " -o '" + path + "'"), 0) << err;
  EXPECT_NE(err.find("skipped: Unexpected Veldmoor Event: Main block has no geometry"),
            std::string::npos)
      << err;
  // Records count from 0 in the order they were added, so "bad" is record 1.
  EXPECT_NE(err.find("skipped: texture record 1 of material 'bad' (model 'spoilt') cannot be "
                     "decoded: the material is exported untextured"),
            std::string::npos)
      << err;
  tinygltf::Model model = Read(path);
  // "fine" and "spoilt" remain: a broken texture costs the object its image, not its place in the
  // file.
  EXPECT_EQ(ObjectNodes(model).size(), 2u);
  EXPECT_EQ(model.images.size(), 1u);
  std::string report;
  EXPECT_EQ(RunValidator({path}, report), 0) << report;
}

TEST(ExportRotationTest, QuaternionsOfTurnsAreUnitAndTurnAsTheMatrix) {
  // Besides no turn at all, the cases include angles close to half a turn, where w comes near 0,
  // and two quarter turns together.
  const Vector3 cases[] = {{0, 0, 0},       {0.1f, 0.2f, 0.3f},    {3.1f, 0, 0},
                           {0, -3.1f, 2},   {1.5708f, 1.5708f, 0}, {-2, 3, -1},
                           {0, 0, 3.14159f}};
  for (const Vector3& angles : cases) {
    SCOPED_TRACE(::testing::Message() << angles.x << " " << angles.y << " " << angles.z);
    double q[4];
    OrientationQuaternion(angles.x, angles.y, angles.z, q);
    EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1, 1e-12);
    // q and -q are the same turn; a w that is not negative settles which of the two is written.
    EXPECT_GE(q[3], 0);
    Matrix3 m = OrientationFromRadians(angles);
    for (int axis = 0; axis < 3; ++axis) {
      double v[3] = {0, 0, 0}, r[3];
      v[axis] = 1;
      Rotate(std::vector<double>(q, q + 4), v, r);
      // As with the box above, each turned axis is checked against one column of the matrix.
      for (int row = 0; row < 3; ++row) EXPECT_NEAR(r[row], m.m[3 * row + axis], 1e-3);
    }
  }
}

}  // namespace
