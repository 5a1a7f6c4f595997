/*
 * Checks how LoadObject turns the blocks of a level archive into a model. A test adds blocks and
 * texture records through the fixture, calls InstallArchive, and then loads by the handle it got
 * for the main block. Results are read from the model and from globals that successive loads
 * share: the model list, the cache, and the counters for triangles and texel memory. Two tests ask
 * GeometryKind and LoadSkyTexture about such blocks instead of loading a model.
 */
#include <climits>

#include "scene/level_fixture.h"

namespace {

// Three faces on the four corners of a unit square. The third, 2-3-0, overlaps the first two, so
// this is a list of three triangles rather than a tiling of the square.
Geometry1Spec Square1() {
  Geometry1Spec g;
  g.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  g.faces = {{0, 1, 2}, {1, 3, 2}, {2, 3, 0}};
  return g;
}

Mapping1Spec SquareMapping(std::vector<int32_t> materials) {
  Mapping1Spec m;
  m.texCoords = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  m.triangles = {{0, 1, 2}, {1, 3, 2}, {2, 3, 0}};
  m.materials = std::move(materials);
  return m;
}

// Takes the draws in the order they were made: the first becomes green, the second red, the third
// blue. A draw from 0 to 32767 maps to 0.2 to 0.8, so 41, 18467, 6334 give about (0.538, 0.201,
// 0.316, 1). Multiplying by the reciprocal may round differently from dividing, which matters when
// results are compared for equality.
Vector4 ColourOfDraws(int r1, int r2, int r3) {
  auto scaled = [](int r) { return 0.2f + 0.6f * (static_cast<float>(r) * (1.0f / 32767.0f)); };
  return Vector4(scaled(r2), scaled(r1), scaled(r3), 1);
}

}  // namespace

class ObjectTest : public LevelTest {
 protected:
  uint32_t AddSquare(const std::string& name, std::vector<MaterialSpec> materials,
                     std::vector<int32_t> triangleMaterials) {
    Mapping1Spec mapping = SquareMapping(std::move(triangleMaterials));
    return level->AddObject1(name, Square1(), materials, &mapping);
  }
};

TEST_F(ObjectTest, WithoutMappingOneDefaultMaterialAndDefaultParams) {
  uint32_t main = level->AddObject1("obj", Square1(), {}, nullptr);
  InstallArchive();
  ObjectModel* model = LoadObject(main, 1.0f);
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->materials.size(), 1u);
  EXPECT_EQ(model->materials[0].colour, Vector4(1, 0, 0.5f, 1));
  EXPECT_FALSE(model->materials[0].textured);
  EXPECT_EQ(model->materials[0].name, "");
  for (const ObjectTriangle& t : model->triangles) EXPECT_EQ(t.material, 0);
  EXPECT_EQ(std::vector<uint32_t>(model->materialParams, model->materialParams + 5),
            (std::vector<uint32_t>{50, 50, 50, 100, 0}));
  EXPECT_EQ(model->name, "obj");
  EXPECT_EQ(model->handle, main);
}

// An empty material list gives the same single default material as a null mapping, but the five
// params still come from the block. The 9 here differs from the 50 that the default params start
// with, so the two sources can't be confused.
TEST_F(ObjectTest, MaterialBlockWithoutMaterialsGivesTheDefaultMaterial) {
  uint32_t params[5] = {9, 8, 7, 6, 5};
  // Blocks are added from the inside out, because the mapping block needs the material's handle
  // and the main block those of geometry and mapping.
  uint32_t material = level->AddBlock("m", BuildMaterialBlock({}, params));
  uint32_t geometry = level->AddBlock("g", BuildGeometry2(QuadGeometry(1)));
  uint32_t main =
      level->AddMainBlock("obj", geometry, level->AddBlock("map", BuildMapping2(material)));
  InstallArchive();
  ObjectModel* model = LoadObject(main, 1.0f);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->kind, 2);
  ASSERT_EQ(model->materials.size(), 1u);
  EXPECT_EQ(model->materials[0].colour, Vector4(1, 0, 0.5f, 1));
  EXPECT_EQ(model->materialParams[0], 9u);  // the block's own params
}

TEST_F(ObjectTest, MaterialBlockGivesNamesParamsAndTheGeneratorsColours) {
  uint32_t params[5] = {1, 2, 3, 4, 5};
  std::vector<MaterialSpec> specs = {level->Material("stone"), level->Material("moss")};
  uint32_t material = level->AddBlock("m", BuildMaterialBlock(specs, params));
  Geometry2Spec quad = QuadGeometry(1);
  uint32_t geometry = level->AddBlock("g", BuildGeometry2(quad));
  uint32_t main =
      level->AddMainBlock("obj", geometry, level->AddBlock("map", BuildMapping2(material)));
  InstallArchive();
  ObjectModel* model = LoadObject(main, 1.0f);
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->materials.size(), 2u);
  EXPECT_EQ(model->materials[1].name, "moss");
  EXPECT_EQ(std::vector<uint32_t>(model->materialParams, model->materialParams + 5),
            (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  // The generator's first six draws from state 1: 41, 18467, 6334, 26500, 19169, 15724.
  EXPECT_EQ(model->materials[0].colour, ColourOfDraws(41, 18467, 6334));
  // The second material continues the sequence instead of restarting it: 26500 is its green, 19169
  // its red, 15724 its blue, about (0.551, 0.685, 0.488).
  EXPECT_EQ(model->materials[1].colour, ColourOfDraws(26500, 19169, 15724));
}

TEST_F(ObjectTest, TexturedMaterialsTakeRecordFlagsAndCountTexelMemory) {
  int opaque = AddTexture(KeyOf(1.0f, "wall"), 0, 0, 8);
  int clear = AddTexture(KeyOf(1.0f, "fence"), 1, 0, 4);
  int special = AddTexture(KeyOf(1.0f, "portal"), 0, kSpecialTextureFlags, 2);
  uint32_t main = AddSquare("obj",
                            {level->Material("wall"), level->Material("fence"),
                             level->Material("portal"), level->Material("none")},
                            {0, 1, 2});
  InstallArchive();
  ObjectModel* model = LoadObject(main, 1.0f);
  ASSERT_NE(model, nullptr);
  const auto& m = model->materials;
  EXPECT_EQ(m[0].texture.recordIndex, opaque);
  EXPECT_EQ(m[1].texture.recordIndex, clear);
  EXPECT_EQ(m[2].texture.recordIndex, special);
  EXPECT_EQ((std::vector<int>{m[0].textured, m[1].textured, m[2].textured, m[3].textured}),
            (std::vector<int>{1, 1, 1, 0}));
  EXPECT_EQ(m[1].texture.transparent, 1);
  EXPECT_EQ((std::vector<int>{m[0].specialFlag, m[1].specialFlag, m[2].specialFlag}),
            (std::vector<int>{0, 0, 1}));
  EXPECT_TRUE(model->hasTransparent);
  // Counted in texels, not bytes, and split by the transparent flag: 64 for wall plus 4 for portal
  // here, 16 for fence below.
  EXPECT_EQ(gRawRGBTexMem.value, 8 * 8 + 2 * 2);
  EXPECT_EQ(gRawRGBATexMem.value, 4 * 4);
}

TEST_F(ObjectTest, TexelMemoryOfSidesFromTheFileStopsAtTheCountersLimit) {
  AddTexture(KeyOf(1.0f, "wall"), 0, 0, 1);
  textures.records.back().width = 1 << 20;  // sides the directory may claim; never decoded
  textures.records.back().height = 1 << 20;
  uint32_t main = AddSquare("obj", {level->Material("wall")}, {0, 0});
  InstallArchive();
  ASSERT_NE(LoadObject(main, 1.0f), nullptr);
  // The product is 2^40 texels. Kept to 32 bits it would be 0, so the counter has to stop at
  // INT_MAX instead of wrapping.
  EXPECT_EQ(gRawRGBTexMem.value, INT_MAX);
}

// The cache goes by the handle and not by the diffuse value, so the second load returns the first
// model with its 1.0 texture, although a record for 0.5 exists.
TEST_F(ObjectTest, SharedModelKeepsTheTexturesOfItsFirstDiffuse) {
  int bright = AddTexture(KeyOf(1.0f, "wall"));
  AddTexture(KeyOf(0.5f, "wall"));
  uint32_t main = AddSquare("obj", {level->Material("wall")}, {0, 0, 0});
  InstallArchive();
  ObjectModel* first = LoadObject(main, 1.0f);
  ObjectModel* second = LoadObject(main, 0.5f);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->materials[0].texture.recordIndex, bright);
  EXPECT_EQ(gModelList.size(), 1u);
}

TEST_F(ObjectTest, TheCacheIsKeptPerHandleEvenWhereTwoHandlesNameOneBlock) {
  uint32_t main = level->AddObject1("obj", Square1(), {}, nullptr);
  InstallArchive();
  uint32_t flagged = main | kGrfNewBlockFlag;  // the same block position
  ObjectModel* plain = LoadObject(main, 1.0f);
  ObjectModel* other = LoadObject(flagged, 1.0f);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(plain, other);
  EXPECT_EQ(LoadObject(flagged, 1.0f), other);
  EXPECT_EQ(LoadObject(main, 1.0f), plain);
  EXPECT_EQ(gModelList.size(), 2u);
  // Releasing empties the cache, so plain and other are not used after this, and the next load
  // builds a model that is alone in the list.
  ReleaseModels();
  EXPECT_NE(LoadObject(main, 1.0f), nullptr);
  EXPECT_EQ(gModelList.size(), 1u);
}

// With three materials the valid indices are 0 to 2: 7 and -1 become 0, while 2, the last valid
// one, is kept.
TEST_F(ObjectTest, MaterialIndicesOutsideTheMaterialsBecomeZero) {
  uint32_t main = AddSquare("obj", std::vector<MaterialSpec>(3), {7, -1, 2});
  InstallArchive();
  ObjectModel* model = LoadObject(main, 1.0f);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->triangles[0].material, 0);
  EXPECT_EQ(model->triangles[1].material, 0);
  EXPECT_EQ(model->triangles[2].material, 2);
}

// The neighbour counter fits pairs of consecutive triangles with equal material: {1, 1, 1} has two
// such pairs, {0, 1, 1} has one. Counters add up over loads, hence 2 and then 3, and 3 + 3 = 6
// triangles.
TEST_F(ObjectTest, CountersForTrianglesAndNeighbours) {
  uint32_t same = AddSquare("same", std::vector<MaterialSpec>(2), {1, 1, 1});
  uint32_t mixed = AddSquare("mixed", std::vector<MaterialSpec>(2), {0, 1, 1});
  InstallArchive();
  ASSERT_NE(LoadObject(same, 1.0f), nullptr);
  EXPECT_EQ(gNeighbourTriTex.value, 2);
  ASSERT_NE(LoadObject(mixed, 1.0f), nullptr);
  EXPECT_EQ(gNeighbourTriTex.value, 3);
  EXPECT_EQ(gVisibleTris.value, 6);
  EXPECT_EQ(gTotalTris.value, 6);
}

// The flag is worked out per material from the corners its triangles use. Material 0 has triangle
// 0 with corners 0, 1 and 2, which stay within -0.01 to 1.01, limits included. Material 1 has
// triangles 1 and 2, and both use corner 3 at u = 1.02.
TEST_F(ObjectTest, ClampableUnlessACornerLeavesTheRangeByMoreThanOneHundredth) {
  Mapping1Spec mapping = SquareMapping({0, 1, 1});
  mapping.texCoords = {{1.01f, -0.01f}, {0, 0}, {0, 1}, {1.02f, 0}};
  uint32_t main = level->AddObject1("obj", Square1(), std::vector<MaterialSpec>(2), &mapping);
  InstallArchive();
  ObjectModel* model = LoadObject(main, 1.0f);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->materials[0].texture.clampable, 1);  // corners at 1.01 and -0.01
  EXPECT_EQ(model->materials[1].texture.clampable, 0);  // a corner at u = 1.02
}

TEST_F(ObjectTest, RefusedObjectShowsItsBoxOnceAndOtherHandlesGiveNothing) {
  uint32_t broken = level->AddMainBlock("broken", 0, 0);
  uint32_t plain = level->AddBlock("plain", BuildMainBlock(0, 0, 0));  // not of type 4
  InstallArchive();
  EXPECT_EQ(LoadObject(broken, 1.0f), nullptr);
  EXPECT_EQ(LoadObject(broken, 1.0f), nullptr);
  EXPECT_EQ(LoadObject(plain, 1.0f), nullptr);
  EXPECT_EQ(LoadObject(12345, 1.0f), nullptr);
  // One text for four calls: the second load of broken is silent, and neither the block of another
  // type nor the unknown handle shows a box.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Main block has no geometry"});
}

TEST_F(ObjectTest, NameIsCutTo64CharactersAndPrintedOnStandardOutput) {
  std::string name(70, 'n');
  uint32_t main = level->AddObject1(name, Square1(), {}, nullptr);
  InstallArchive();
  testing::internal::CaptureStdout();
  ObjectModel* model = LoadObject(main, 1.0f);
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->name, std::string(64, 'n'));
  EXPECT_EQ(out, "\nLoading object '" + std::string(64, 'n') + "'");
}

// A mapping decides when there is one: mapped1 has word1 = 1 and is still kind 1. Without a
// mapping the geometry's word1 decides, so the same geometry in bare2 is kind 2.
TEST_F(ObjectTest, GeometryKindFromMappingSizeOrGeometryWord) {
  Geometry1Spec one = Square1();
  Geometry1Spec word1 = Square1();
  word1.word1 = 1;
  uint32_t bare1 = level->AddObject1("bare1", one, {}, nullptr);
  uint32_t bare2 = level->AddObject1("bare2", word1, {}, nullptr);
  Mapping1Spec mapping = SquareMapping({0, 0, 0});
  uint32_t mapped1 = level->AddObject1("mapped1", word1, {MaterialSpec()}, &mapping);
  uint32_t mapped2 = level->AddObject2("mapped2", QuadGeometry(1), {MaterialSpec()});
  InstallArchive();
  EXPECT_EQ(GeometryKind(grf, bare1), 1);
  EXPECT_EQ(GeometryKind(grf, bare2), 2);
  EXPECT_EQ(GeometryKind(grf, mapped1), 1);
  EXPECT_EQ(GeometryKind(grf, mapped2), 2);
}

TEST_F(ObjectTest, SkyTextureIsTheFirstMaterialsTexture) {
  int sky = AddTexture(KeyOf(0.5f, "sky", "_a"), 1);
  uint32_t main =
      AddSquare("sky", {level->Material("sky", "_a"), level->Material("sun")}, {0, 1, 1});
  uint32_t bare = level->AddObject1("bare", Square1(), {}, nullptr);
  uint32_t unmatched = AddSquare("grey", {level->Material("grey")}, {0, 0, 0});
  InstallArchive();
  std::unique_ptr<TextureEntry> entry = LoadSkyTexture(main, 0.5f);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->recordIndex, sky);
  EXPECT_EQ(entry->transparent, 1);
  EXPECT_EQ(entry->glName, 0u);
  EXPECT_TRUE(entry->texels.empty());
  EXPECT_EQ(LoadSkyTexture(bare, 0.5f), nullptr);
  EXPECT_EQ(LoadSkyTexture(unmatched, 0.5f), nullptr);
  EXPECT_TRUE(gModelList.empty());  // no model is built or cached
}

TEST_F(ObjectTest, ReleaseRunsTheHookForEveryModel) {
  // Static because a lambda without captures can't use an automatic local, and cleared because its
  // contents would carry over into a repeated run.
  static std::vector<std::string> released;
  released.clear();
  gModelReleaseHook = [](ObjectModel& model) { released.push_back(model.name); };
  uint32_t a = level->AddObject1("a", Square1(), {}, nullptr);
  uint32_t b = level->AddObject1("b", Square1(), {}, nullptr);
  InstallArchive();
  LoadObject(b, 1.0f);
  LoadObject(a, 1.0f);
  ReleaseModels();
  // The hook is global, so it is taken out before other tests release their models.
  gModelReleaseHook = nullptr;
  // The hook runs in the order of loading, b before a, not in the order of adding.
  EXPECT_EQ(released, (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(gModelList.empty());
  EXPECT_TRUE(gModelCache.empty());
}
