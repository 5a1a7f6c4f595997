// The glTF export of a generated level of 20 000 placed objects (2 000 models of kinds 1 and 2,
// 64 textures, an eighth of them transparent, two terrain layers) against the level's load
// (InitModels) in the same process. Counters: "ratio" is the export time over the InitModels
// time; with terrain 1 both build the height field (the viewer's load with the terrain on, the
// export's height-field mesh), with terrain 0 neither does.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "export/export.h"
#include "location/location.h"
#include "platform/platform.h"
#include "scene/scene.h"
#include "scenekit/scenekit.h"
#include "terrain/terrain.h"

namespace {

constexpr int kObjects = 20000;
constexpr int kModels = kObjects / 10;
constexpr int kTextures = 64;

std::string TextureName(int i) {
  return "textures\\export\\t" + std::to_string(i);
}

// A kind-2 strip of quads climbing in z, materials alternating.
Geometry2Spec Steps(int quads) {
  Geometry2Spec g;
  for (int i = 0; i <= quads; ++i) {
    for (int side = 0; side < 2; ++side) {
      g.positions.push_back(Vector3(static_cast<float>(i), static_cast<float>(side),
                                    static_cast<float>(i % 3) * 0.5f));
      Vertex2Spec v;
      v.positionIndex = static_cast<uint32_t>(g.positions.size() - 1);
      v.u = static_cast<float>(i);
      v.v = static_cast<float>(side);
      g.vertices.push_back(v);
    }
  }
  while (g.vertices.size() % 3) g.vertices.push_back(g.vertices.back());
  for (int i = 0; i < quads; ++i) {
    Face2Spec face;
    face.corners = {2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1};
    face.material = i % 2;
    g.faces.push_back(face);
  }
  return g;
}

// A kind-1 fan of triangles around the origin, with its mapping.
void Fan(int triangles, Geometry1Spec& g, Mapping1Spec& m) {
  g.positions.push_back(Vector3(0, 0, 1));
  m.texCoords.push_back(TexCoord{0.5f, 0.5f});
  for (int i = 0; i <= triangles; ++i) {
    float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(triangles);
    g.positions.push_back(Vector3(std::cos(a), std::sin(a), 0));
    m.texCoords.push_back(TexCoord{0.5f + std::cos(a) / 2, 0.5f + std::sin(a) / 2});
  }
  for (uint32_t i = 1; i <= static_cast<uint32_t>(triangles); ++i) {
    g.faces.push_back({0, i, i + 1});
    m.triangles.push_back({0, static_cast<int32_t>(i), static_cast<int32_t>(i + 1)});
    m.materials.push_back(static_cast<int32_t>(i % 2));
  }
}

bool WriteLevel(const std::string& folder) {
  PidBuilder textures;
  std::vector<PaletteEntry> palette;
  for (int i = 0; i < 256; ++i) {
    palette.push_back(Colour(static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3),
                             static_cast<uint8_t>(255 - i)));
  }
  textures.AddPalette(palette);
  for (int i = 0; i < kTextures; ++i) {
    TextureSpec layout;
    layout.width = layout.height = 64;
    layout.palette = 0;
    layout.transparent = i % 8 == 0;
    layout.key = TextureKey(FloatBits(1.0f), TextureName(i), "");
    std::vector<uint8_t> indices(64 * 64);
    for (size_t k = 0; k < indices.size(); ++k)
      indices[k] = static_cast<uint8_t>((k * 7 + i) % 251);
    textures.AddTexture(layout, indices);
  }
  SceneBuilder level;
  Geometry2Spec steps = Steps(8);
  Geometry1Spec fan;
  Mapping1Spec fanMapping;
  Fan(12, fan, fanMapping);
  std::vector<uint32_t> models;
  for (int i = 0; i < kModels; ++i) {
    std::vector<MaterialSpec> materials = {level.Material(TextureName(i % kTextures)),
                                           level.Material(TextureName((i * 5 + 1) % kTextures))};
    std::string name = "objects\\export\\m" + std::to_string(i);
    models.push_back(i % 2 ? level.AddObject1(name, fan, materials, &fanMapping)
                           : level.AddObject2(name, steps, materials));
  }
  for (int i = 0; i < kObjects; ++i) {
    int32_t properties = AddProperties(
        level.values, {Property::Of("Class", "CInstance"), Property::Of("Diffuse", 1.0f),
                       Property::Of("Visible", true), Property::Of("Unlit", i % 50 == 0)});
    float x = static_cast<float>(i % 200) * 5 - 500, y = static_cast<float>(i / 200) * 5 - 250;
    level.Place(models[(i * 17) % kModels], "o" + std::to_string(i), {x, y, 0}, properties, 1,
                {0, 0, static_cast<float>(i % 314) / 50});
  }
  uint32_t tile =
      level.AddObject2("tile", QuadGeometry(16, 0, 4), {level.Material(TextureName(3))});
  for (int i = 0; i < 64; ++i) {
    int32_t properties = AddProperties(
        level.values, {Property::Of("Class", "CTerrainObj"), Property::Of("Diffuse", 1.0f),
                       Property::Of("Height", 1 + i % 2)});
    level.Place(tile, "tile" + std::to_string(i),
                {static_cast<float>(i % 8) * 32 - 128, static_cast<float>(i / 8) * 32 - 128, 0},
                properties);
  }
  level.Finish();
  return level.Save(folder + "/bench.grf") &&
         textures.Save(folder + "/bench-130.pid", folder + "/bench-130.swp");
}

double Seconds(std::chrono::steady_clock::duration elapsed) {
  return std::chrono::duration<double>(elapsed).count();
}

// The loader's progress lines go to standard output, which carries the report.
class QuietStdout {
 public:
  QuietStdout() {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    FILE* null = std::fopen("/dev/null", "w");
    if (null) {
      dup2(fileno(null), STDOUT_FILENO);
      std::fclose(null);
    }
  }
  ~QuietStdout() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

void BM_ExportAgainstInitModels(benchmark::State& state) {
  const bool terrain = state.range(0) != 0;
  char folderName[] = "/tmp/veldview-export-bench-XXXXXX";
  if (!mkdtemp(folderName)) {
    state.SkipWithError("cannot make a folder");
    return;
  }
  const std::string folder = folderName;
  if (!WriteLevel(folder)) {
    state.SkipWithError("cannot write the level");
    std::filesystem::remove_all(folder);
    return;
  }
  HeadlessPlatform platform;
  SetPlatform(&platform);
  gLevelName = "bench";
  gGrfPath = folder + "/bench.grf";
  gPidPath = folder + "/bench-130.pid";
  gSwpPath = folder + "/bench-130.swp";
  ExportOptions options;
  options.terrain = terrain;
  double loadSeconds = 0, exportSeconds = 0;
  ExportReport report;
  for (auto _ : state) {
    ResetScene();
    ResetTerrain();
    gTerrainEnabled = terrain;
    auto start = std::chrono::steady_clock::now();
    bool loaded;
    {
      QuietStdout quiet;
      loaded = InitModels();
    }
    auto loadDone = std::chrono::steady_clock::now();
    bool written = ExportGltf(folder + "/bench.glb", options, report);
    auto exportDone = std::chrono::steady_clock::now();
    if (!loaded || !written || gSceneObjects.size() != static_cast<size_t>(kObjects)) {
      state.SkipWithError(("the level did not export: " + report.error).c_str());
      break;
    }
    loadSeconds += Seconds(loadDone - start);
    exportSeconds += Seconds(exportDone - loadDone);
    state.SetIterationTime(Seconds(exportDone - loadDone));
  }
  KillModels();
  ResetScene();
  ResetTerrain();
  SetPlatform(nullptr);
  std::filesystem::remove_all(folder);
  double n = static_cast<double>(state.iterations());
  state.counters["ratio"] = exportSeconds / loadSeconds;
  state.counters["init_models_ms"] = 1000 * loadSeconds / n;
  state.counters["export_ms"] = 1000 * exportSeconds / n;
  state.counters["file_MB"] = static_cast<double>(report.bytes) / 1e6;
  state.counters["meshes"] = static_cast<double>(report.meshes);
}
BENCHMARK(BM_ExportAgainstInitModels)
    ->ArgName("terrain")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
