/*
 * Builds scenes from small levels written in memory and checks the objects, terrain layers,
 * models, camera and light that come out. The fixture tests add blocks to level, place them with
 * or without a property list and then build; the results are read from globals such as
 * gSceneObjects, gTerrainLayers and gModelList. Placements, and the level name where it matters,
 * must be set before the build. The SceneObjectGeometry tests need no level: they fill a
 * SceneObject and its model by hand and compare bounds, world vertices and orientations with a
 * plain calculation, partly bit for bit.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "scene/level_fixture.h"

namespace {

// Keeps the scene's order, so comparing the result with a list checks count, order and names at
// once.
std::vector<std::string> Names(const std::vector<SceneObject*>& objects) {
  std::vector<std::string> names;
  for (const SceneObject* o : objects) names.push_back(o->name);
  return names;
}

// Returns the first object of that name, or nullptr when the scene has none.
const SceneObject* Named(const std::string& name) {
  for (const SceneObject* o : gSceneObjects) {
    if (o->name == name) return o;
  }
  return nullptr;
}

}  // namespace

class BuildSceneTest : public LevelTest {
 protected:
  // Handle of a plain quad mesh, for the tests in which the geometry does not matter.
  uint32_t box = 0;

  void SetUp() override {
    // The base class goes first, because the next line already uses level.
    LevelTest::SetUp();
    box = level->AddObject2("box", QuadGeometry(1, 2), {});
  }

  // Writes the list into the level's value table and returns its index, which Place takes to tie
  // the entry to its properties.
  int32_t Props(const std::vector<Property>& properties) {
    return AddProperties(level->values, properties);
  }
  // Puts the Class property in front of the others. The list is taken by value, so the insertion
  // does not touch the caller's.
  int32_t OfClass(const char* className, std::vector<Property> more = {}) {
    more.insert(more.begin(), Property::Of("Class", className));
    return Props(more);
  }
};

TEST_F(BuildSceneTest, NameRulesForEntriesWithAndWithoutProperties) {
  level->Place(box, "Fence", {});
  level->Place(box, "fence", {});
  level->Place(box, "$marker", {});
  level->Place(box, "$light", {}, OfClass("CLightDirectional"));
  level->Place(box, "Fountain", {}, OfClass("CInstance"));
  level->Place(box, "", {});
  BuildLevel();
  // Of the entries without properties, "Fence" with a capital F and "$marker" are dropped, while
  // "fence" and even the empty name stay. Properties rescue "Fountain" from the F rule, but they
  // do not rescue "$light" from the $ rule.
  EXPECT_EQ(Names(gSceneObjects), (std::vector<std::string>{"fence", "Fountain", ""}));
  // A light that was accepted with no rotation would have left (0, 0, 1) here.
  EXPECT_EQ(gLightDir, Vector3(-0.7f, 0.5f, -0.5f));  // the $ entry was skipped
  // An index of -1 marks an entry without properties; 0 is already a valid index.
  EXPECT_EQ(gSceneObjects[0]->propertiesIndex, -1);
  EXPECT_GE(gSceneObjects[1]->propertiesIndex, 0);
}

TEST_F(BuildSceneTest, ObjectClassIsTheClassPropertyAndCInstanceWithoutProperties) {
  level->Place(box, "plain", {});
  level->Place(box, "fountain", {}, OfClass("CInstance"));
  level->Place(box, "deer", {}, OfClass("CAnimal"));
  level->Place(box, "sky", {}, OfClass("CSky"));
  // Has a property list, but no Class in it, and must still count as CInstance.
  level->Place(box, "unnamed", {}, Props({Property::Of("Shadow", true)}));
  BuildLevel();
  ASSERT_EQ(Names(gSceneObjects),
            (std::vector<std::string>{"plain", "fountain", "deer", "sky", "unnamed"}));
  const char* expected[] = {"CInstance", "CInstance", "CAnimal", "CSky", "CInstance"};
  for (size_t i = 0; i < gSceneObjects.size(); ++i)
    EXPECT_EQ(ObjectClass(*gSceneObjects[i]), expected[i]) << gSceneObjects[i]->name;
}

TEST_F(BuildSceneTest, InstanceFlags) {
  using P = Property;
  level->Place(box, "facing", {},
               OfClass("CInstance", {P::Of("AlwaysFace", true), P::Of("Shadow", true)}));
  // Visible = false keeps a CInstance out of the scene altogether, so it is missing from the names
  // below.
  level->Place(box, "hidden", {}, OfClass("CInstance", {P::Of("Visible", false)}));
  level->Place(box, "dark", {},
               OfClass("CInstance", {P::Of("Unlit", true), P::Of("Shadow", false)}));
  level->Place(box, "animal", {},
               OfClass("CAnimal",
                       {P::Of("Visible", false), P::Of("Unlit", true), P::Of("AlwaysFace", true)}));
  BuildLevel();
  EXPECT_EQ(Names(gSceneObjects), (std::vector<std::string>{"facing", "dark", "animal"}));
  const SceneObject* facing = Named("facing");
  EXPECT_TRUE(facing->alwaysFace);
  // The entry asked for Shadow = true, but an object that always faces the camera casts none.
  EXPECT_FALSE(facing->castsShadow);
  const SceneObject* dark = Named("dark");
  EXPECT_TRUE(dark->unlit);
  EXPECT_FALSE(dark->castsShadow);
  // The animal is in the scene despite Visible = false, and it casts a shadow although no property
  // says so.
  const SceneObject* animal = Named("animal");  // flags are read only for CInstance
  EXPECT_FALSE(animal->unlit);
  EXPECT_FALSE(animal->alwaysFace);
  EXPECT_TRUE(animal->castsShadow);
}

TEST_F(BuildSceneTest, AnimalMeshNamesTheModelButTheObjectKeepsItsHandle) {
  uint32_t body = level->AddObject2("body", QuadGeometry(3), {});
  level->Place(box, "deer", {}, OfClass("CAnimal", {Property::Of("Mesh", "body")}));
  // No object is called "nothing", so the model falls back to the placed box.
  level->Place(box, "hare", {}, OfClass("CAnimal", {Property::Of("Mesh", "nothing")}));
  BuildLevel();
  ASSERT_EQ(gSceneObjects.size(), 2u);
  EXPECT_EQ(gSceneObjects[0]->model->handle, body);
  // Only the model is exchanged: objectHandle still names the block that was placed, not the mesh
  // that is drawn.
  EXPECT_EQ(gSceneObjects[0]->objectHandle, box);
  EXPECT_EQ(gSceneObjects[1]->model->handle, box);
}

TEST_F(BuildSceneTest, UnknownClassesAndUnloadableGeometryAreSkippedSilently) {
  // Carries the bytes of a main block but is added as an ordinary block, so no model can be loaded
  // from its handle.
  uint32_t notMain = level->AddBlock("data", BuildMainBlock(0, 0, 0));
  level->Place(box, "trigger", {}, OfClass("CTrigger"));
  // Class names are compared with their case: "cinstance" is as unknown as "CTrigger".
  level->Place(box, "lower", {}, OfClass("cinstance"));
  level->Place(notMain, "ghost", {});
  level->Place(box, "real", {});
  BuildLevel();
  EXPECT_EQ(Names(gSceneObjects), std::vector<std::string>{"real"});
  // Skipping must not raise a message box either.
  EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(BuildSceneTest, PlayerAndLightSetTheCameraAndTheLightWithoutObjects) {
  level->Place(box, "start", {3, 4, 5}, OfClass("Player"), 1, {0, 0, 1.5707963f});
  level->Place(box, "sun", {}, OfClass("CLightDirectional"));
  BuildLevel();
  EXPECT_TRUE(gSceneObjects.empty());
  EXPECT_EQ(gCameraPos, Vector3(3, 4, 5));
  // The angle changes both unit and sign: 1.5707963 radians about z become a yaw of -90 degrees.
  EXPECT_NEAR(gCameraYaw, -90.0f, 1e-4);
  // The light starts out as (0, 0, 1), and an entry without rotation leaves it so.
  EXPECT_EQ(gLightDir, Vector3(0, 0, 1));
}

TEST_F(BuildSceneTest, LightDirectionIsTurnedByTheEntrysOrientation) {
  Vector3 rotation(0.3f, -0.6f, 1.1f);
  level->Place(box, "sun", {}, OfClass("CLightDirectional"), 1, rotation);
  BuildLevel();
  Vector3 expected(0, 0, 1);
  // The same two calls are expected to give the very same floats, hence the exact comparison
  // below.
  Transform(OrientationFromRadians(rotation), expected);
  EXPECT_EQ(gLightDir, expected);
  EXPECT_LT(std::fabs(Length(gLightDir) - 1), 1e-5);
  // Shows that the rotation had an effect: unturned, the direction would have x = 0.
  EXPECT_NE(gLightDir.x, 0);
}

TEST_F(BuildSceneTest, TheLastSkyGivesTheTextureAndEverySkyIsAlsoAnObject) {
  // The number in a key is the brightness the material is looked up with. Entries without Diffuse
  // find the keys made with 1.0, and sky2 finds "night" only because its Diffuse of 0.5 matches
  // that key.
  AddTexture(KeyOf(1.0f, "portal"), 0, kSpecialTextureFlags);
  AddTexture(KeyOf(1.0f, "clouds"));
  int night = AddTexture(KeyOf(0.5f, "night"));
  uint32_t special = level->AddObject2("special", QuadGeometry(100), {level->Material("portal")});
  uint32_t day = level->AddObject2("day", QuadGeometry(100), {level->Material("clouds")});
  uint32_t dark = level->AddObject2("dark", QuadGeometry(100), {level->Material("night")});
  level->Place(special, "sky0", {}, OfClass("CSky"));
  level->Place(day, "sky1", {}, OfClass("CSky"));
  level->Place(dark, "sky2", {}, OfClass("CSky", {Property::Of("Diffuse", 0.5f)}));
  BuildLevel();
  ASSERT_NE(gSkyTexture, nullptr);
  // sky2 is placed last, so its texture replaces those of sky0 and sky1.
  EXPECT_EQ(gSkyTexture->recordIndex, night);
  // sky0's only material is special: a sky texture, but no object.
  EXPECT_EQ(Names(gSceneObjects), (std::vector<std::string>{"sky1", "sky2"}));
}

TEST_F(BuildSceneTest, ASkyWithoutTextureClearsTheEarlierOne) {
  AddTexture(KeyOf(1.0f, "clouds"));
  uint32_t day = level->AddObject2("day", QuadGeometry(100), {level->Material("clouds")});
  level->Place(day, "sky1", {}, OfClass("CSky"));
  // The box has no materials. This later sky must reset gSkyTexture to null rather than leave the
  // clouds of sky1 in place, and it still becomes an object.
  level->Place(box, "sky2", {}, OfClass("CSky"));
  BuildLevel();
  EXPECT_EQ(gSkyTexture, nullptr);
  EXPECT_EQ(gSceneObjects.size(), 2u);
}

TEST_F(BuildSceneTest, TerrainObjectsAreFlattenedIntoTheirLayers) {
  uint32_t ground = level->AddObject2("ground", QuadGeometry(10, 3), {});
  uint32_t road = level->AddObject2("road", QuadGeometry(2, 4), {});
  level->Place(ground, "ground", {0, 0, 7}, OfClass("CTerrainObj", {Property::Of("Height", 1)}));
  level->Place(road, "road", {5, 5, 9}, OfClass("CTerrainObj", {Property::Of("Height", 2)}));
  BuildLevel();
  EXPECT_TRUE(gSceneObjects.empty());
  // The layers are keyed by Height. The sizes are checked before the elements are used, because
  // indexing a map with a missing key would insert an empty layer.
  ASSERT_EQ(gTerrainLayers.size(), 2u);
  ASSERT_EQ(gTerrainLayers[1].size(), 1u);
  ASSERT_EQ(gTerrainLayers[2].size(), 1u);
  const SceneObject* groundObject = gTerrainLayers[1][0];
  const SceneObject* roadObject = gTerrainLayers[2][0];
  // Height 1 is the ground layer, drawn as neither overlay nor translucent; the road at Height 2
  // is both.
  EXPECT_FALSE(groundObject->model->overlay);
  EXPECT_FALSE(groundObject->model->translucent);
  EXPECT_TRUE(roadObject->model->overlay);
  EXPECT_TRUE(roadObject->model->translucent);
  // x and y are kept, while the placement's z of 9 is dropped, just as the vertices lose their z
  // of 4.
  EXPECT_EQ(roadObject->position, Vector3(5, 5, 0));
  for (const ObjectVertex& v : roadObject->model->vertices) EXPECT_EQ(v.z, 0);
  // The quad reaches 2 to each side of its centre: 5 - 2 = 3 and 5 + 2 = 7, with no extent in z.
  EXPECT_EQ(roadObject->boundsMin, Vector3(3, 3, 0));
  EXPECT_EQ(roadObject->boundsMax, Vector3(7, 7, 0));
  EXPECT_TRUE(roadObject->castsShadow);
  EXPECT_GE(roadObject->propertiesIndex, 0);
}

TEST_F(BuildSceneTest, TerrainWithoutHeightWarnsAndGoesUnderKeyZero) {
  level->Place(box, "patch", {}, OfClass("CTerrainObj"));
  BuildLevel();
  // The missing Height is reported once, and the build carries on with 0 in its place.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Warning: Valuetable name not found"});
  ASSERT_EQ(gTerrainLayers.count(0), 1u);
  // Key 0 makes an overlay, unlike key 1, so the ground treatment belongs to Height 1 and not to
  // the lowest key.
  EXPECT_TRUE(gTerrainLayers[0][0]->model->overlay);
}

TEST_F(BuildSceneTest, TerrainObjectsLoadTheirTexturesAtTheLargerSize) {
  TextureSpec layout;
  layout.width = layout.height = 128;
  layout.key = KeyOf(1.0f, "grass");
  // Adds the 128 x 128 picture and one smaller level, whose record follows it directly as full +
  // 1.
  int full = textures.AddTextureWithLevels(layout, std::vector<uint8_t>(128 * 128, 1), 1);
  uint32_t lawn = level->AddObject2("lawn", QuadGeometry(4), {level->Material("grass")});
  uint32_t bush = level->AddObject2("bush", QuadGeometry(1), {level->Material("grass")});
  level->Place(lawn, "lawn", {}, OfClass("CTerrainObj", {Property::Of("Height", 1)}));
  level->Place(bush, "bush", {});
  BuildLevel();
  // Lawn and bush name the same material, yet the terrain object gets the full picture and the
  // ordinary one the smaller level.
  EXPECT_EQ(gTerrainLayers[1][0]->model->materials[0].texture.recordIndex, full);
  EXPECT_EQ(gSceneObjects[0]->model->materials[0].texture.recordIndex, full + 1);
  // The larger limit holds only while terrain loads. The bush comes after the lawn, so a limit
  // left raised would have given it the full picture too.
  EXPECT_EQ(pid.maxTextureSize, 64);
}

TEST_F(BuildSceneTest, TestsceneShiftsTheLayerOfBlock1734) {
  while (level->archive.NextBlockHandle() < 1734 - 1) level->AddBlock("filler", {});
  // The fillers stop when the next handle is 1733. The geometry takes that one, which leaves 1734
  // for the tile.
  uint32_t geometry = level->AddBlock("tile.geom", BuildGeometry2(QuadGeometry(1)));
  uint32_t tile = level->AddMainBlock("tile", geometry, 0);
  // The block number sits in the low 24 bits of a handle; the mask removes the bits above it.
  ASSERT_EQ(tile & 0xFFFFFF, 1734u);
  level->Place(tile, "tile", {}, OfClass("CTerrainObj", {Property::Of("Height", 3)}));
  level->Finish();
  InstallArchive();

  gLevelName = "testscene";
  // Called directly, because the same installed archive is built twice under different level
  // names.
  BuildScene();
  // In "testscene" the tile's Height of 3 ends up as layer 8, five higher; under the other name it
  // stays 3.
  EXPECT_EQ(gTerrainLayers.count(8), 1u);
  // Clears the first build's results, so that the second check sees only what the second build
  // made.
  ResetScene();
  gLevelName = "other";
  BuildScene();
  EXPECT_EQ(gTerrainLayers.count(3), 1u);
}

TEST_F(BuildSceneTest, LevelItRaisesTerrainAndCamera) {
  level->Place(box, "start", {1, 1, 1}, OfClass("Player"));
  level->Place(box, "ground", {0, 0, 5}, OfClass("CTerrainObj", {Property::Of("Height", 1)}));
  gLevelName = "it";
  BuildLevel();
  // The placement's own z of 5 does not show here as it stands, and the result is not the 0 of
  // other levels.
  EXPECT_EQ(gTerrainLayers[1][0]->position.z, 43.9f);
  // Only z is changed for the camera, from 1 to 47.
  EXPECT_EQ(gCameraPos, Vector3(1, 1, 47));
}

TEST_F(BuildSceneTest, IdsRunAcrossBothCollectionsInRegionOrder) {
  level->Place(box, "a", {});
  level->Place(box, "Fskipped", {});
  level->Place(box, "t", {}, OfClass("CTerrainObj", {Property::Of("Height", 1)}));
  level->Place(box, "b", {});
  BuildLevel();
  ASSERT_EQ(gSceneObjects.size(), 2u);
  // Numbers start at 1 and are shared by objects and terrain. The skipped "Fskipped" uses up none,
  // so the terrain object gets 2 and "b" gets 3.
  EXPECT_EQ(gSceneObjects[0]->id, 1);
  EXPECT_EQ(gTerrainLayers[1][0]->id, 2);
  EXPECT_EQ(gSceneObjects[1]->id, 3);
}

TEST_F(BuildSceneTest, WithoutValueTableEntriesWithPropertiesAreInstances) {
  level->Place(box, "a", {}, 0);
  // Passing false leaves the value table out, so index 0 points at nothing that can be read. The
  // entry then counts as an instance and keeps its index, without a warning.
  BuildLevel(false);
  ASSERT_EQ(gSceneObjects.size(), 1u);
  EXPECT_EQ(gSceneObjects[0]->propertiesIndex, 0);
  EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(BuildSceneTest, WithoutRegionNothingIsBuilt) {
  level->Place(box, "a", {});
  InstallArchive();  // neither ".region" nor ".valuetable"
  BuildScene();
  EXPECT_TRUE(gSceneObjects.empty());
  EXPECT_TRUE(gModelList.empty());
  EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(BuildSceneTest, ObjectsSharePlacementAndModel) {
  level->Place(box, "a", {1, 2, 3}, -1, 2.0f, {0.1f, 0.2f, 0.3f});
  level->Place(box, "b", {}, -1);
  BuildLevel();
  ASSERT_EQ(gSceneObjects.size(), 2u);
  const SceneObject& a = *gSceneObjects[0];
  EXPECT_EQ(a.position, Vector3(1, 2, 3));
  EXPECT_EQ(a.rotation, Vector3(0.1f, 0.2f, 0.3f));
  EXPECT_EQ(a.scale, 2.0f);
  EXPECT_EQ(a.objectHandle, box);
  // Both entries place the same handle, so they point to one model, which is listed once. Whatever
  // changes that model's vertices changes them for both.
  EXPECT_EQ(a.model, gSceneObjects[1]->model);
  EXPECT_EQ(gModelList.size(), 1u);
}

// ---- Object geometry in the world -------------------------------------------------------------

TEST(SceneObjectGeometry, ComputeBoundsOfTheExample) {
  ResetScene();
  ObjectModel model;
  model.vertices.resize(2);
  model.vertices[0].x = 1;
  model.vertices[1].x = -1;
  SceneObject object;
  object.model = &model;
  object.position = Vector3(10, 0, 0);
  object.scale = 2;
  // The vertices at x = 1 and x = -1 are doubled and moved by 10, giving 12 and 8. The radius is
  // the greatest scaled distance from the model's origin, here 2, and the centre is the object's
  // position.
  object.ComputeBounds();
  EXPECT_EQ(object.boundsMin, Vector3(8, 0, 0));
  EXPECT_EQ(object.boundsMax, Vector3(12, 0, 0));
  EXPECT_EQ(object.bounds.centre, Vector3(10, 0, 0));
  EXPECT_EQ(object.bounds.radius, 2);
  EXPECT_EQ(object.VertexCount(), 2u);
}

TEST(SceneObjectGeometry, WithoutVerticesTheBoundsKeepTheirStartValues) {
  ObjectModel model;
  SceneObject object;
  EXPECT_EQ(object.bounds.centre, Vector3(1e20f, 1e20f, 1e20f));
  object.model = &model;
  object.position = Vector3(1, 2, 3);
  // The box starts inverted, with the minimum at 1e20 and the maximum at -1e20, so that a first
  // vertex replaces both. With no vertex it stays inverted, while centre and radius are still set.
  object.ComputeBounds();
  EXPECT_EQ(object.boundsMin, Vector3(1e20f, 1e20f, 1e20f));
  EXPECT_EQ(object.boundsMax, Vector3(-1e20f, -1e20f, -1e20f));
  EXPECT_EQ(object.bounds.radius, 0);
  EXPECT_EQ(object.bounds.centre, Vector3(1, 2, 3));
}

TEST(SceneObjectGeometry, WorldVertexTurnsLikeTheDrawingsRotations) {
  ObjectModel model;
  model.vertices.resize(1);
  model.vertices[0].x = 1;
  SceneObject object;
  object.model = &model;
  object.position = Vector3(10, 0, 0);
  object.scale = 2;
  object.rotation = Vector3(0, 0, 1.5707963f);  // +90 degrees about z: x turns to y
  // Scaling comes first, then the rotation, then the position: (1, 0, 0) becomes (2, 0, 0), then
  // (0, 2, 0), then (10, 2, 0).
  Vector3 w = object.WorldVertex(0);
  EXPECT_NEAR(w.x, 10, 1e-3);
  EXPECT_NEAR(w.y, 2, 1e-3);
  EXPECT_NEAR(w.z, 0, 1e-6);
  // Passing a ready matrix must give the same vertex as letting WorldVertex work it out from the
  // angles.
  EXPECT_EQ(object.WorldVertex(0, object.Orientation()), w);
  object.ComputeBounds();
  EXPECT_NEAR(object.boundsMax.y, 2, 1e-3);
}

namespace {

// Comparing bits tells 0.0 from -0.0 and lets a NaN equal itself, neither of which == on floats
// does.
uint32_t Bits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

std::array<uint32_t, 7> BitsOfBounds(const Vector3& low, const Vector3& high, float radius) {
  return {Bits(low.x),  Bits(low.y),  Bits(low.z), Bits(high.x),
          Bits(high.y), Bits(high.z), Bits(radius)};
}

// ComputeBounds as its definition reads: the vertices one after the other, each turned by
// Transform and its length taken, the box kept from where it stands.
std::array<uint32_t, 7> BoundsByDefinition(const SceneObject& object) {
  Matrix3 m = OrientationFromRadians(object.rotation);
  // Starts from the box the object has now, so it must run before ComputeBounds overwrites that
  // box.
  Vector3 low = object.boundsMin, high = object.boundsMax;
  float radius = 0;
  for (const ObjectVertex& vertex : object.model->vertices) {
    Vector3 w = vertex.Position() * object.scale;
    Transform(m, w);
    // Measured before the position is added, so the radius is taken about the object's own origin.
    // std::max keeps its first argument unless the second is greater, so a NaN length leaves the
    // radius as it was.
    radius = std::max(radius, Length(w));
    w += object.position;
    // The argument order matters: on a tie or a NaN, std::min and std::max return the first one,
    // so the earlier value stays, along with the sign of its zero.
    low = Vector3(std::min(low.x, w.x), std::min(low.y, w.y), std::min(low.z, w.z));
    high = Vector3(std::max(high.x, w.x), std::max(high.y, w.y), std::max(high.z, w.z));
  }
  return BitsOfBounds(low, high, radius);
}

}  // namespace

TEST(SceneObjectGeometry, BoundsAreThoseOfTheVertexByVertexDefinition) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Coordinates that make ties at zero of both signs, cancellations, overflow and NaN.
  const float coordinates[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.1f, -3.5f, 1e30f, -1e-30f, inf, nan};
  const Vector3 positions[] = {{0, 0, 0},     {-0.0f, 5, -0.0f}, {-1, 0.5f, 3.25f},
                               {1e30f, 0, 0}, {inf, 0, 0},       {0, nan, 0}};
  const Vector3 rotations[] = {
      {0, 0, 0}, {-0.0f, 0, -0.0f}, {0, 0, 1.5707963f}, {0.3f, -1.2f, 2.9f}};
  const float scales[] = {1, 2.5f, -1, -0.0f};
  // A fixed seed makes every run use the same models. The unsigned arithmetic wraps by definition,
  // and the shift drops the low bits, which repeat soonest in such a generator.
  uint32_t seed = 7;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  // The counts lie below, on and just above multiples of 4 and 8, so that a kernel working on
  // groups of vertices also has to handle every kind of remainder.
  for (uint32_t count : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 51u}) {
    for (int variant = 0; variant < 4; ++variant) {
      ObjectModel model;
      model.vertices.resize(count);
      for (ObjectVertex& v : model.vertices) {
        // Some models of finite ordinary values only, the others with every kind of value.
        size_t kinds = variant < 2 ? 6 : std::size(coordinates);
        v.x = coordinates[next() % kinds];
        v.y = coordinates[next() % kinds];
        v.z = coordinates[next() % kinds];
        // A number in a field that is not a coordinate, so that a kernel reading from the wrong
        // offset gives wrong bounds.
        v.nz = static_cast<float>(next());
      }
      // Packed once per model, because the packed form depends on the vertices alone and not on
      // position, rotation or scale.
      PackedPositions packed;
      packed.Of(model.vertices);
      for (const Vector3& position : positions) {
        for (const Vector3& rotation : rotations) {
          for (float scale : scales) {
            SceneObject object;
            object.model = &model;
            object.position = position;
            object.rotation = rotation;
            object.scale = scale;
            // Both kernels, with the model's positions packed here and by the caller.
            for (int way = 0; way < 4; ++way) {
              SCOPED_TRACE(testing::Message()
                           << count << " vertices, variant " << variant << ", way " << way);
              // Ways 0 and 1 allow AVX2, 2 and 3 do not; odd ways pass the packed positions. Way
              // 3, for example, is the packed call without AVX2.
              gBoundsMayUseAvx2 = way < 2;
              auto compute = [&] {
                if (way % 2) {
                  object.ComputeBounds(packed);
                } else {
                  object.ComputeBounds();
                }
              };
              // The object is shared by all four ways and ComputeBounds only widens the box it
              // finds, so each way needs the start values again.
              object.boundsMin = Vector3(1e20f, 1e20f, 1e20f);
              object.boundsMax = Vector3(-1e20f, -1e20f, -1e20f);
              std::array<uint32_t, 7> expected = BoundsByDefinition(object);
              compute();
              EXPECT_EQ(BitsOfBounds(object.boundsMin, object.boundsMax, object.bounds.radius),
                        expected);
              // Again from the box it left, then from one of zeros of both signs.
              for (int start = 0; start < 2; ++start) {
                if (start == 1) {
                  object.boundsMin = Vector3(-0.0f, 0.0f, -0.0f);
                  object.boundsMax = Vector3(0.0f, -0.0f, -0.0f);
                }
                // Must be worked out anew, since the reference also starts from the current box
                // and that has changed.
                expected = BoundsByDefinition(object);
                compute();
                EXPECT_EQ(BitsOfBounds(object.boundsMin, object.boundsMax, object.bounds.radius),
                          expected);
              }
            }
            // The switch is global, so it is put back for whatever runs next.
            gBoundsMayUseAvx2 = true;
          }
        }
      }
    }
  }
}

TEST(SceneObjectGeometry, OrientationsAreThoseOfTheAngles) {
  // More angles than are remembered, asked for twice in different orders.
  std::vector<Vector3> angles = {{0, 0, 0}, {-0.0f, 0, 0}, {0, -0.0f, -0.0f}};
  // Some angles come back within the list: i = 1 and i = 4001 both give (0, 0, 1/300). Others
  // occur once, so remembered and new orientations alternate.
  for (int i = 0; i < 6000; ++i) {
    angles.push_back(Vector3(i % 3 ? 0.0f : 0.001f * i, 0, static_cast<float>(i % 2000) / 300));
  }
  auto expectAll = [&](auto begin, auto end) {
    for (auto it = begin; it != end; ++it) {
      SceneObject object;
      object.rotation = *it;
      Matrix3 remembered = object.Orientation();
      Matrix3 computed = OrientationFromRadians(*it);
      // Compares bytes, so a remembered matrix may not differ even in the sign of a zero. The
      // first three angles test this, being equal under == but not in their bits.
      ASSERT_EQ(std::memcmp(remembered.m, computed.m, sizeof computed.m), 0)
          << it->x << " " << it->y << " " << it->z;
    }
  };
  expectAll(angles.begin(), angles.end());
  // Backwards, the angles asked for last come first, and the early ones return after many others
  // have been in between.
  expectAll(angles.rbegin(), angles.rend());
}

TEST_F(BuildSceneTest, AMeshObjectKeepsTheBoundsOfTheModelBeforeATerrainFlattensIt) {
  uint32_t hill = level->AddObject2("hill", QuadGeometry(1, 6), {});
  level->Place(hill, "hill", {0, 0, 1});
  level->Place(hill, "ground", {}, OfClass("CTerrainObj", {Property::Of("Height", 1)}));
  level->Place(hill, "later", {0, 0, 1});
  BuildLevel();
  ASSERT_EQ(gSceneObjects.size(), 2u);
  // The first hill's bounds are taken when it is placed: 6 + 1 = 7. The terrain entry then sets z
  // to 0 in the model they share, so the later hill gets 0 + 1 = 1.
  EXPECT_EQ(gSceneObjects[0]->boundsMax.z, 7);  // its vertices at z = 6, before the flattening
  EXPECT_EQ(gSceneObjects[1]->boundsMax.z, 1);  // placed after it
  EXPECT_EQ(gTerrainLayers[1][0]->boundsMax.z, 0);
}
