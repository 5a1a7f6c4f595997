/*
 * Builds small geometry, mapping and material blocks, loads them as objects and checks the
 * resulting triangles and vertices, or the message box shown when a block is refused. Blocks are
 * added to the level first, then the archive is installed, and LoadObject comes last, since it
 * works on the installed archive. Specs describe valid data that a test may edit before encoding;
 * what a spec cannot express is patched into the encoded bytes. Loops over bad cases start over
 * each time, so that blocks and boxes of one case do not reach the next.
 */
#include <functional>

#include "scene/level_fixture.h"

namespace {

// Three positions, three vertex entries, one triangle.
Geometry2Spec Triangle2() {
  Geometry2Spec g;
  g.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  for (uint32_t i = 0; i < 3; ++i) {
    Vertex2Spec v;
    v.positionIndex = i;
    g.vertices.push_back(v);
  }
  Face2Spec face;
  face.corners = {0, 1, 2};
  g.faces.push_back(face);
  return g;
}

// n vertex entries, each on its own position i along x.
Geometry2Spec Strip2(uint32_t n) {
  Geometry2Spec g;
  for (uint32_t i = 0; i < n; ++i) {
    g.positions.push_back(Vector3(static_cast<float>(i), 0, 0));
    Vertex2Spec v;
    v.positionIndex = i;
    g.vertices.push_back(v);
  }
  return g;
}

Face2Spec Polygon(std::vector<int32_t> corners, int32_t material = 0) {
  Face2Spec face;
  face.corners = std::move(corners);
  face.material = material;
  return face;
}

// Flattens the triangles to three corners and a material, so one comparison covers both their
// content and their order.
std::vector<std::array<int32_t, 4>> Triangles(const ObjectModel& model) {
  std::vector<std::array<int32_t, 4>> out;
  for (const ObjectTriangle& t : model.triangles) {
    out.push_back({t.corners[0], t.corners[1], t.corners[2], t.material});
  }
  return out;
}

// Byte position of the first face record: a 44-byte header, 12 bytes per position, 32 per vertex
// entry and 4 per index entry, here 44 + 36 + 96 + 12 = 188. The record starts with its corner
// count, followed by its first place in the index list.
constexpr size_t kFacesOffsetOfTriangle2 = 44 + 3 * 12 + 3 * 32 + 3 * 4;

}  // namespace

class DecodeTest : public LevelTest {
 protected:
  std::vector<MaterialSpec> Plain(int count) {
    return std::vector<MaterialSpec>(count, MaterialSpec());
  }

  // Builds an object from the geometry bytes (patched), installs the archive and loads it.
  ObjectModel* Load2(const Geometry2Spec& g, int materials = 0,
                     const std::function<void(Bytes&)>& patch = nullptr) {
    Bytes bytes = BuildGeometry2(g);
    // Runs after encoding, so the bytes can carry counts that contradict the data behind them.
    if (patch) patch(bytes);
    uint32_t geometry = level->AddBlock("obj.geom", bytes);
    // Handle 0 stands for no mapping, and the object then loads without any materials.
    uint32_t mapping = 0;
    if (materials > 0) {
      uint32_t material = level->AddBlock("obj.mat", BuildMaterialBlock(Plain(materials)));
      mapping = level->AddBlock("obj.map", BuildMapping2(material));
    }
    uint32_t main = level->AddMainBlock("obj", geometry, mapping);
    InstallArchive();
    return LoadObject(main, 1.0f);
  }
};

// ---- Kind 2 -----------------------------------------------------------------------------------

class Refusal2 {
 public:
  const char* what;
  // Changes the spec before it is encoded; patch changes the finished bytes. A case sets one of
  // the two and leaves the other null.
  std::function<void(Geometry2Spec&)> edit;
  std::function<void(Bytes&)> patch;
  // With 0 the object gets no mapping or material block. The two bad-material cases need some:
  // with one material index 1 is just out of range, and -1 is tried against two.
  int materials;
  const char* message;
};

TEST_F(DecodeTest, Kind2RefusesWhatItWasNotMadeFor) {
  // Each case breaks one thing in the single triangle of Triangle2(), mostly by the smallest step
  // past the limit: with three vertex entries, corner 3 is the first bad one. Among the patches, a
  // first index of 1 with three corners needs four index entries where three exist. The position
  // count 0x40000000 times 12 bytes is a multiple of 2 to the 32nd, so a size computed in 32 bits
  // would come out as 0 and seem to fit.
  const Refusal2 cases[] = {
      {"nn = 4", [](Geometry2Spec& g) { g.vertices.push_back(g.vertices[0]); }, nullptr, 0,
       "Unexpected number of normals"},
      {"corner equal to vertexCount", [](Geometry2Spec& g) { g.faces[0].corners[2] = 3; }, nullptr,
       0, "index over"},
      {"negative corner", [](Geometry2Spec& g) { g.faces[0].corners[1] = -1; }, nullptr, 0,
       "index over"},
      {"position index equal to nv", [](Geometry2Spec& g) { g.vertices[2].positionIndex = 3; },
       nullptr, 0, "index over"},
      {"reserved word 1", [](Geometry2Spec& g) { g.vertices[1].reserved1 = 2; }, nullptr, 0,
       "New values in geom2 normal list"},
      {"reserved word 2", [](Geometry2Spec& g) { g.vertices[1].reserved2 = 1; }, nullptr, 0,
       "New values in geom2 normal list"},
      {"texFlags 2", [](Geometry2Spec& g) { g.faces[0].texFlags = 2; }, nullptr, 0,
       "New value for geom2 tex.flags"},
      {"texI2 1", [](Geometry2Spec& g) { g.faces[0].texI2 = 1; }, nullptr, 0,
       "New value for geom2 tex.i2"},
      {"texI3 varying",
       [](Geometry2Spec& g) {
         // One face cannot vary, so a copy is added and given another value.
         g.faces.push_back(g.faces[0]);
         g.faces[1].texI3 = 5;
       },
       nullptr, 0, "Varying values for geom2 tex.i3"},
      {"face of one corner", [](Geometry2Spec& g) { g.faces.push_back(Polygon({0})); }, nullptr, 0,
       "Can't write type 1 yet"},
      {"material outside the materials", [](Geometry2Spec& g) { g.faces[0].material = 1; }, nullptr,
       1, "Can't write type 1 yet"},
      {"negative material", [](Geometry2Spec& g) { g.faces[0].material = -1; }, nullptr, 2,
       "Can't write type 1 yet"},
      {"block cut by one byte", nullptr, [](Bytes& b) { b.pop_back(); }, 0, "index over"},
      {"header only", nullptr, [](Bytes& b) { b.resize(40); }, 0, "index over"},
      {"corners past the index list", nullptr,
       [](Bytes& b) { PatchU32(b, kFacesOffsetOfTriangle2 + 4, 1); }, 0, "index over"},
      {"huge corner count", nullptr,
       [](Bytes& b) { PatchU32(b, kFacesOffsetOfTriangle2, 0xFFFFFFF0u); }, 0, "index over"},
      {"huge position count", nullptr, [](Bytes& b) { PatchU32(b, 24, 0x40000000u); }, 0,
       "index over"},
  };
  for (const Refusal2& c : cases) {
    SCOPED_TRACE(c.what);
    StartOver();
    Geometry2Spec g = Triangle2();
    if (c.edit) c.edit(g);
    EXPECT_EQ(Load2(g, c.materials, c.patch), nullptr);
    // Comparing the whole list also demands that the failed load shows one box and not a series of
    // them.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
    // The check above does not end the test when it fails, so this one guards the access to
    // boxes[0].
    ASSERT_FALSE(platform.boxes.empty());
    EXPECT_EQ(platform.boxes[0].title, "Unexpected Veldmoor Event");
    EXPECT_EQ(platform.boxes[0].style, kBoxOk | kBoxOwnedByMainWindow);
    // A refused object must not stay in the list of models half built.
    EXPECT_TRUE(gModelList.empty());
  }
}

// Checks the sum over the faces, not just each face by itself. Three faces of four corners claim
// 12 corners and would give 6 triangles, while the index list has 4 entries.
TEST_F(DecodeTest, OverlappingFacesCannotAskForMoreTrianglesThanIndexEntries) {
  Geometry2Spec g = Strip2(6);
  // The empty faces add nothing to the index list, which keeps the four entries of the first face.
  g.faces = {Polygon({0, 1, 2, 3}), Polygon({}), Polygon({})};
  // Start of the face records for these counts: 44 + 72 + 192 + 16 = 324. A record takes 40 bytes,
  // so the counts patched below sit at 364 and 404.
  size_t faces = 44 + 6 * 12 + 6 * 32 + 4 * 4;
  EXPECT_EQ(Load2(g, 0,
                  [&](Bytes& b) {
                    for (size_t f = 1; f < 3; ++f) PatchU32(b, faces + 40 * f, 4);  // all 0 … 3
                  }),
            nullptr);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"index over"});
}

TEST_F(DecodeTest, FacesAreGroupedByMaterialInFaceOrder) {
  Geometry2Spec g = Strip2(9);
  g.faces = {Polygon({0, 1, 2}, 0), Polygon({3, 4, 5}, 1), Polygon({6, 7, 8}, 0)};
  ObjectModel* model = Load2(g, 2);
  ASSERT_NE(model, nullptr);
  using T = std::array<int32_t, 4>;
  // The third face moves ahead of the second because it shares material 0 with the first; within a
  // material the order of the faces stays.
  EXPECT_EQ(Triangles(*model), (std::vector<T>{{0, 1, 2, 0}, {6, 7, 8, 0}, {3, 4, 5, 1}}));
  EXPECT_EQ(model->kind, 2);
}

TEST_F(DecodeTest, PolygonsAreCutIntoZigZagStrips) {
  using T = std::array<int32_t, 4>;
  Geometry2Spec g = Strip2(18);
  g.faces = {Polygon({0, 1, 2, 3}), Polygon({4, 5, 6, 7, 8}), Polygon({9, 10, 11, 12, 13, 14})};
  ObjectModel* model = Load2(g);
  ASSERT_NE(model, nullptr);
  // A polygon of n corners gives n - 2 triangles, here 2 + 3 + 4. The cut starts with the first
  // two corners and the last, then moves in from the end and the front in turn. For the hexagon 9
  // to 14 that is 9 10 14, then 13 joins from the end, 11 from the front, and 12 closes it. The
  // winding of the polygon is kept.
  EXPECT_EQ(Triangles(*model), (std::vector<T>{
                                   {0, 1, 3, 0},
                                   {1, 2, 3, 0},  // quad
                                   {4, 5, 8, 0},
                                   {5, 7, 8, 0},
                                   {5, 6, 7, 0},  // pentagon
                                   {9, 10, 14, 0},
                                   {10, 13, 14, 0},
                                   {10, 11, 13, 0},
                                   {11, 12, 13, 0},  // hexagon
                               }));
}

TEST_F(DecodeTest, Kind2VerticesCarryTheirEntriesAndTheHeaderExtents) {
  Geometry2Spec g = Triangle2();
  g.extents[0] = 1.5f;
  g.extents[2] = -2;
  g.vertices[1].normal = Vector3(0, 1, 0);
  g.vertices[1].u = 0.25f;
  g.vertices[1].v = 0.75f;
  g.vertices[2].positionIndex = 1;  // entries may share a position
  ObjectModel* model = Load2(g);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->extents[0], 1.5f);
  EXPECT_EQ(model->extents[2], -2);
  const ObjectVertex& v = model->vertices[1];
  // The order is texture coordinates, normal, position. The entry names position 1, hence the 1,
  // 0, 0 at the end.
  EXPECT_EQ((std::array<float, 8>{v.u, v.v, v.nx, v.ny, v.nz, v.x, v.y, v.z}),
            (std::array<float, 8>{0.25f, 0.75f, 0, 1, 0, 1, 0, 0}));
  EXPECT_EQ(model->vertices[2].Position(), Vector3(1, 0, 0));
}

TEST_F(DecodeTest, TexFlagsFourMarksTheTriangles) {
  Geometry2Spec g = Strip2(6);
  g.faces = {Polygon({0, 1, 2}), Polygon({3, 4, 5})};
  g.faces[1].texFlags = 4;
  // The value has to be the same on both faces, or the decoder refuses the geometry.
  g.faces[0].texI3 = g.faces[1].texI3 = 9;
  level->AddBlock("g", BuildGeometry2(g));
  InstallArchive();
  GeometryScratch scratch;
  // Calls the decoder directly, as the flags are checked in its scratch data and not in a finished
  // model. They hold one entry per triangle: 1 where the face had texFlags 4, otherwise 0.
  ASSERT_TRUE(DecodeGeometry2(scratch, grf, 1));
  EXPECT_EQ(scratch.flags, (std::vector<uint8_t>{0, 1}));
  EXPECT_EQ(scratch.texI3, 9u);
  EXPECT_TRUE(scratch.inlineMapping);
}

// ---- Kind 1 -----------------------------------------------------------------------------------

class Kind1Test : public DecodeTest {
 protected:
  // Two triangles share the edge from 1 to 2. The mapping below lists the same corners, but there
  // they index texture coordinates rather than positions, and it adds one material per triangle.
  static Geometry1Spec SquareGeometry() {
    Geometry1Spec g;
    g.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    g.faces = {{0, 1, 2}, {1, 3, 2}};
    return g;
  }
  static Mapping1Spec SquareMapping() {
    Mapping1Spec m;
    m.texCoords = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    m.triangles = {{0, 1, 2}, {1, 3, 2}};
    m.materials = {0, 1};
    return m;
  }

  // Tests edit these two members before they call Load1, which encodes them as they are at that
  // moment.
  Geometry1Spec geometry = SquareGeometry();
  Mapping1Spec mapping = SquareMapping();

  ObjectModel* Load1(bool withMapping, int materials = 2) {
    uint32_t main =
        level->AddObject1("obj", geometry, Plain(materials), withMapping ? &mapping : nullptr);
    InstallArchive();
    return LoadObject(main, 1.0f);
  }
};

TEST_F(Kind1Test, WithoutMappingEveryFaceGetsThreeVerticesNamedByItsPositions) {
  // The last position lies away from the origin and no face uses it. The vertex count comes from
  // the faces, 2 x 3 = 6, and a vertex is filled when a face names its number, so vertex 3 stays
  // at zero instead of taking 5, 5, 5.
  geometry.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}};
  geometry.faces = {{0, 1, 2}, {2, 1, 0}};
  ObjectModel* model = Load1(false);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->kind, 1);
  ASSERT_EQ(model->vertices.size(), 6u);
  EXPECT_EQ(model->vertices[1].Position(), Vector3(1, 0, 0));
  EXPECT_EQ(model->vertices[3].Position(), Vector3());  // named by no face
  for (const ObjectVertex& v : model->vertices) {
    // Without a mapping, kind 1 vertices get this fixed normal and zero texture coordinates.
    EXPECT_EQ(Vector3(v.nx, v.ny, v.nz), Vector3(1, 1, 1));
    EXPECT_EQ(v.u, 0);
  }
  using T = std::array<int32_t, 4>;
  EXPECT_EQ(Triangles(*model), (std::vector<T>{{0, 1, 2, 0}, {2, 1, 0, 0}}));
}

TEST_F(Kind1Test, MappingGivesTexCoordsTrianglesAndMaterials) {
  ObjectModel* model = Load1(true);
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->vertices.size(), 4u);
  // The two index lists are joined corner by corner: corner 1 of face 1 is position 3 in the
  // geometry and vertex 3 in the mapping, so that vertex takes its place from the one and its u
  // from the other.
  EXPECT_EQ(model->vertices[3].Position(), Vector3(1, 1, 0));
  EXPECT_EQ(model->vertices[3].u, 1);
  using T = std::array<int32_t, 4>;
  EXPECT_EQ(Triangles(*model), (std::vector<T>{{0, 1, 2, 0}, {1, 3, 2, 1}}));
  EXPECT_EQ(model->extents[0], 0);
}

TEST_F(Kind1Test, MappingWithoutVerticesGetsThreePerTriangle) {
  // With no texture coordinates the vertex count becomes three per triangle, 6 here. Corners 4 and
  // 5 are therefore in range, though they would overrun the four coordinates of the standard
  // mapping.
  mapping.texCoords.clear();
  mapping.triangles = {{0, 1, 2}, {3, 4, 5}};
  ObjectModel* model = Load1(true);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->vertices.size(), 6u);
  EXPECT_EQ(model->vertices[4].Position(), Vector3(1, 1, 0));  // face 1, corner 1: position 3
}

TEST_F(Kind1Test, RefusesMismatchesAndOverruns) {
  class Case {
   public:
    const char* what;
    // Gets both specs, since some cases break the geometry and others the mapping. An edit must
    // leave the rest valid, or another check could answer first.
    std::function<void(Geometry1Spec&, Mapping1Spec&)> edit;
    bool withMapping;
    const char* message;
  };
  const Case cases[] = {
      {"mapping with another triangle count",
       [](Geometry1Spec&, Mapping1Spec& m) { m.triangles.pop_back(); }, true,
       "type1 NumFaces not match"},
      {"position index equal to V", [](Geometry1Spec& g, Mapping1Spec&) { g.faces[1][1] = 4; },
       true, "face overrun"},
      {"mapping corner equal to vertexCount",
       [](Geometry1Spec&, Mapping1Spec& m) { m.triangles[0][2] = 4; }, true, "face overrun"},
      {"vertex index beyond 3F without mapping",
       [](Geometry1Spec& g, Mapping1Spec&) {
         // Ten positions make index 9 a valid position. It still fails, because one face without a
         // mapping yields three vertices and the index also names a vertex.
         g.positions.resize(10);
         g.faces = {{0, 1, 9}};
       },
       false, "face overrun"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartOver();
    // The edits change the fixture's own members, so both are set back before the next case.
    geometry = SquareGeometry();
    mapping = SquareMapping();
    c.edit(geometry, mapping);
    EXPECT_EQ(Load1(c.withMapping), nullptr);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
  }
}

TEST_F(Kind1Test, TruncatedTablesAreOverruns) {
  Bytes bytes = BuildGeometry1(geometry);
  // Takes one 32-bit word off the end. Kind 1 reports this as a face overrun, where kind 2 says
  // "index over" for a block cut short.
  bytes.resize(bytes.size() - 4);
  uint32_t main = level->AddMainBlock("obj", level->AddBlock("obj.geom", bytes), 0);
  InstallArchive();
  EXPECT_EQ(LoadObject(main, 1.0f), nullptr);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"face overrun"});
}

// ---- Main, mapping and material blocks ----------------------------------------------------------

TEST_F(DecodeTest, MainMappingAndMaterialBlocksAreChecked) {
  class Case {
   public:
    const char* what;
    // Builds the blocks of the case and returns the handle of its main block. The geometry handed
    // in is valid, so the refusal is due to what the case adds.
    std::function<uint32_t(SceneBuilder&, uint32_t geometry)> main;
    const char* message;
  };
  const Case cases[] = {
      {"name symbol of another block",
       [](SceneBuilder& l, uint32_t g) {
         // The block is named "obj" while its contents point to the symbol "other"; the two must
         // agree.
         return l.AddBlock("obj", BuildMainBlock(l.Symbol("other"), g, 0), kGrfMainBlock);
       },
       "Main symbol handle's don't match"},
      {"no geometry", [](SceneBuilder& l, uint32_t) { return l.AddMainBlock("obj", 0, 0); },
       "Main block has no geometry"},
      {"geometry handle without a block",
       [](SceneBuilder& l, uint32_t) { return l.AddMainBlock("obj", 999, 0); },
       "Main block has no geometry"},
      {"main block of 8 bytes",
       [](SceneBuilder& l, uint32_t g) {
         Bytes b = BuildMainBlock(l.Symbol("obj"), g, 0);
         b.resize(8);
         return l.AddBlock("obj", b, kGrfMainBlock);
       },
       "index over"},
      {"mapping without material",
       [](SceneBuilder& l, uint32_t g) {
         // The mapping block exists but its material handle is 0, which is refused, whereas an
         // object with no mapping at all loads.
         return l.AddMainBlock("obj", g, l.AddBlock("map", BuildMapping2(0)));
       },
       "Mapping but no material"},
      {"material block cut short",
       [](SceneBuilder& l, uint32_t g) {
         Bytes material = BuildMaterialBlock(std::vector<MaterialSpec>(2));
         // One missing byte in the last of the two materials is enough to refuse the block.
         material.resize(material.size() - 1);
         uint32_t m = l.AddBlock("mat", material);
         return l.AddMainBlock("obj", g, l.AddBlock("map", BuildMapping2(m)));
       },
       "index over"},
      {"material count beyond the block",
       [](SceneBuilder& l, uint32_t g) {
         Bytes material = BuildMaterialBlock({});
         // The first word is the material count. It now claims 0x10000000 entries in a block that
         // holds none, so it must be checked against the block size before anything is reserved or
         // read.
         PatchU32(material, 0, 0x10000000u);
         uint32_t m = l.AddBlock("mat", material);
         return l.AddMainBlock("obj", g, l.AddBlock("map", BuildMapping2(m)));
       },
       "index over"},
      {"kind-1 mapping counts beyond the block",
       [](SceneBuilder& l, uint32_t g) {
         uint32_t m = l.AddBlock("mat", BuildMaterialBlock({}));
         Bytes mapping = BuildMapping1(m, Mapping1Spec());
         // The word after the material handle is one of the mapping's counts; the block has no
         // data behind it.
         PatchU32(mapping, 4, 0x20000000u);
         return l.AddMainBlock("obj", g, l.AddBlock("map", mapping));
       },
       "index over"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartOver();
    // The geometry is added before the case runs, so its handle is valid when the main block
    // refers to it.
    uint32_t main = c.main(*level, level->AddBlock("obj.geom", BuildGeometry2(Triangle2())));
    InstallArchive();
    EXPECT_EQ(LoadObject(main, 1.0f), nullptr);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
  }
}
