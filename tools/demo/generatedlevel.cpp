// A generated level for benchmarks: a few thousand textured models, each placed ten times.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "demolevel.h"
#include "formats/formats.h"

namespace {

// Sets the number of models from the number of objects, rounded down but at least one: 25 objects
// share 2 models, 5 objects share 1.
constexpr int kObjectsPerModel = 10;
constexpr int kTextureCount = 64;

// Texture keys and materials both take their names from here, which keeps the two equal if the
// pattern changes.
std::string TextureName(int i) {
  return "textures\\bench\\surface_" + std::to_string(i);
}

// A kind-2 grid of side × side quads over (side + 1)² positions, two materials in stripes.
Geometry2Spec Grid2(int side) {
  Geometry2Spec g;
  for (int y = 0; y <= side; ++y) {
    for (int x = 0; x <= side; ++x) {
      g.positions.push_back(
          Vector3(static_cast<float>(x), static_cast<float>(y), static_cast<float>((x * y) % 3)));
      Vertex2Spec v;
      v.positionIndex = static_cast<uint32_t>(g.positions.size() - 1);
      v.u = static_cast<float>(x) / side;
      v.v = static_cast<float>(y) / side;
      g.vertices.push_back(v);
    }
  }
  while (g.vertices.size() % 3) g.vertices.push_back(g.vertices.back());
  // Faces refer only to the grid's own points. With side 6 there are 49 of them, and the two
  // entries that pad them to 51 stay unreferenced.
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // A row holds side + 1 points, so that is the step to the next row. With side 6 the quad at
      // x 2, y 1 has corners 9, 10, 17, 16, counter-clockwise seen from +z.
      int32_t corner = y * (side + 1) + x;
      Face2Spec face;
      face.corners = {corner, corner + 1, corner + side + 2, corner + side + 1};
      face.material = y % 2;
      g.faces.push_back(face);
    }
  }
  return g;
}

// A kind-1 band of side quads with its mapping (positions and texture coordinates shared).
void Band1(int side, Geometry1Spec& g, Mapping1Spec& m) {
  for (int x = 0; x <= side; ++x) {
    for (int z = 0; z < 2; ++z) {
      // Column x gets entries 2x (z 0) and 2x + 1 (z 1) in both lists, so one index serves
      // position and texture coordinate. The lists must come in empty, because the faces count
      // from 0.
      g.positions.push_back(Vector3(static_cast<float>(x), 0, static_cast<float>(z)));
      m.texCoords.push_back(TexCoord{static_cast<float>(x) / side, static_cast<float>(z)});
    }
  }
  for (uint32_t x = 0; x < static_cast<uint32_t>(side); ++x) {
    uint32_t a = 2 * x, b = a + 1, c = a + 2, d = a + 3;
    g.faces.push_back({a, c, b});
    g.faces.push_back({b, c, d});
    // The mapping's triangles and materials are pushed in the order of the faces, one of each per
    // face.
    m.triangles.push_back(
        {static_cast<int32_t>(a), static_cast<int32_t>(c), static_cast<int32_t>(b)});
    m.triangles.push_back(
        {static_cast<int32_t>(b), static_cast<int32_t>(c), static_cast<int32_t>(d)});
    m.materials.push_back(0);
    m.materials.push_back(x % 2);
  }
}

// An 8 x 8 grid of 32-unit tiles from the origin, in terrain layers 1 and 2 by turns.
void PlaceTerrainTiles(SceneBuilder& scene) {
  uint32_t tile =
      scene.AddObject2("tile", QuadGeometry(16, 0, 4), {scene.Material(TextureName(3))});
  for (int i = 0; i < 64; ++i) {
    int32_t properties = AddProperties(
        scene.values, {Property::Of("Class", "CTerrainObj"), Property::Of("Diffuse", 1.0f),
                       Property::Of("Height", 1 + i % 2)});
    // Eight tiles make a row: tile 9 stands at (32, 32) with Height 2. As 8 is even, the layers
    // alternate by column.
    scene.Place(tile, "tile" + std::to_string(i),
                {static_cast<float>(i % 8) * 32, static_cast<float>(i / 8) * 32, 0}, properties);
  }
}

}  // namespace

void BuildGeneratedLevel(int objects, SceneBuilder& scene, PidBuilder& textures, bool terrain) {
  for (int i = 0; i < kTextureCount; ++i) {
    TextureSpec layout;
    layout.width = layout.height = 32;
    layout.key = TextureKey(FloatBits(1.0f), TextureName(i), "");
    layout.transparent = i % 8 == 0;
    textures.AddTexture(layout, std::vector<uint8_t>(32 * 32, static_cast<uint8_t>(i)));
  }

  Geometry2Spec grid = Grid2(6);
  Geometry1Spec band;
  Mapping1Spec bandMapping;
  Band1(12, band, bandMapping);
  int models = std::max(1, objects / kObjectsPerModel);
  std::vector<uint32_t> handles;
  for (int i = 0; i < models; ++i) {
    // The two textures of a model always differ: their numbers are 6i + 3 apart, which is odd and
    // so no multiple of 64. Model 10 gets 10 and 73 % 64 = 9.
    std::vector<MaterialSpec> materials = {
        scene.Material(TextureName(i % kTextureCount)),
        scene.Material(TextureName((i * 7 + 3) % kTextureCount))};
    std::string name = "objects\\bench\\model_" + std::to_string(i);
    handles.push_back(i % 2 ? scene.AddObject1(name, band, materials, &bandMapping)
                            : scene.AddObject2(name, grid, materials));
  }
  for (int i = 0; i < objects; ++i) {
    int32_t properties = AddProperties(
        scene.values, {Property::Of("Class", "CInstance"), Property::Of("Diffuse", 1.0f),
                       Property::Of("Visible", true), Property::Of("Shadow", i % 3 != 0)});
    float x = static_cast<float>(i % 300) * 4, y = static_cast<float>(i / 300) * 4;
    // The step of 31 gives neighbours different models: with 100 models, objects 0 to 4 take 0,
    // 31, 62, 93, 24. The last angle runs from 0 to 6.27, just short of a full turn in radians.
    scene.Place(handles[(i * 31) % models], "instance_" + std::to_string(i), {x, y, 0}, properties,
                1, {0, 0, static_cast<float>(i % 628) / 100});
  }
  if (terrain) PlaceTerrainTiles(scene);
  // Comes last, after the terrain tiles too, so that it covers everything placed.
  scene.Finish();
}

bool WriteGeneratedLevel(const std::string& folder, int objects, std::string& error, bool terrain) {
  SceneBuilder level;
  PidBuilder textures;
  BuildGeneratedLevel(objects, level, textures, terrain);
  return WriteLevelFiles(folder, kGeneratedLevelName, level, textures, error);
}

void LoadGeneratedLevel(int objects, bool terrain) {
  static std::map<std::pair<int, bool>, std::pair<std::vector<uint8_t>, std::vector<uint8_t>>>
      built;
  // The first call for a size creates an empty pair here, and the empty archive marks it as not
  // built yet. References into a map survive later insertions, so bytes already handed to grf and
  // pid stay where they are.
  auto& [archive, directory] = built[{objects, terrain}];
  if (archive.empty()) {
    SceneBuilder level;
    PidBuilder textures;
    BuildGeneratedLevel(objects, level, textures, terrain);
    archive = level.archive.Bytes();
    directory = textures.PidBytes();
  }
  grf.LoadFromMemory(archive.data(), archive.size(), "bench.grf");
  pid.LoadFromMemory(directory.data(), directory.size());
}
