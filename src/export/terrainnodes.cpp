// The terrain of the builder: the terrain layers' tiles, one node per layer, and the height
// field around the player start as one simplified mesh (terrainmesh.cpp).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "export/export.h"
#include "export/internal.h"
#include "scene/scene.h"
#include "terrain/terrain.h"

namespace {

constexpr double kTerrainGrey = 0.8;  // the background of a baked terrain texture

// The viewer's own height field when it lies around the player start, as the level load
// leaves it; else one measured here the same way.
const HeightGrid& HeightsAroundStart(HeightGrid& own) {
  const Vector3& start = gPlayerStart.position;
  const HeightGrid& viewer = gHeightGrid;
  if (gTerrainEnabled && viewer.cols == kHeightGridCells && viewer.rows == kHeightGridCells &&
      !viewer.heights.empty() && viewer.sizeX == kHeightGridExtent &&
      viewer.sizeY == kHeightGridExtent && viewer.heightScale == 1 &&
      viewer.origin.x == std::trunc(start.x) - kHeightGridExtent / 2 &&
      viewer.origin.y == std::trunc(start.y) - kHeightGridExtent / 2) {
    return viewer;
  }
  own.Allocate(kHeightGridCells, kHeightGridCells, 0);
  own.sizeX = own.sizeY = kHeightGridExtent;
  own.heightScale = 1;
  MeasureHeights(own, start);
  return own;
}

}  // namespace

void GltfBuilder::AddTerrainLayers(int root) {
  if (gTerrainLayers.empty()) return;
  GltfNode layers;
  layers.name = kExportLayersName;
  int layersNode = AddNode(std::move(layers), root);
  DrawStyle tile;
  tile.doubleSided = true;
  int rank = 0;
  for (const auto& [key, objects] : gTerrainLayers) {
    GltfNode layer;
    layer.name = "Layer " + std::to_string(key);
    if (rank > 0) {
      layer.hasTranslation = true;
      layer.translation[2] = rank * double{kExportLayerLift};
    }
    layer.extras.push_back(GltfExtra::Integer("key", key));
    int layerNode = AddNode(std::move(layer), layersNode);
    for (const SceneObject* object : objects) AddObject(*object, layerNode, tile, false);
    ++rank;
  }
}

void GltfBuilder::AddHeightField(int root) {
  HeightGrid own;
  const HeightGrid& grid = HeightsAroundStart(own);

  int depth = std::clamp(options_.terrainDepth, 1, kMaxMeshDepth);
  TerrainMesh ground;
  if (!BuildTerrainMesh(grid, depth, ground)) return;
  double error = 0;
  bool simplified =
      options_.terrainError > 0 && SimplifyTerrainMesh(ground, options_.terrainError, error);

  // The binary buffer grows once, not by doubling over megabytes of copies.
  std::vector<unsigned char>& bin = model_.buffer;
  bin.reserve(bin.size() + 3 * sizeof(uint32_t) +
              sizeof(float) * (ground.positions.size() + ground.normals.size()) +
              sizeof(uint32_t) * ground.indices.size());

  GltfMaterial material;
  material.name = kExportTerrainName;
  std::fill(material.baseColorFactor, material.baseColorFactor + 3, kTerrainGrey);
  material.metallicFactor = 0;
  model_.materials.push_back(std::move(material));
  ++report_.materials;

  GltfPrimitive primitive;
  primitive.position = FloatArray(ground.positions, 3, true);
  primitive.normal = FloatArray(ground.normals, 3, false);
  primitive.indices = IndexArray(ground.indices, ground.positions.size() / 3);
  primitive.material = static_cast<int>(model_.materials.size() - 1);
  GltfMesh mesh;
  mesh.name = kExportTerrainName;
  mesh.primitives.push_back(std::move(primitive));
  model_.meshes.push_back(std::move(mesh));
  ++report_.meshes;

  GltfNode node;
  node.name = kExportTerrainName;
  node.mesh = static_cast<int>(model_.meshes.size() - 1);
  node.extras.push_back(GltfExtra::Integer("depth", depth));
  if (simplified) {
    node.extras.push_back(GltfExtra::Number("error_bound", Decimal(options_.terrainError)));
    node.extras.push_back(GltfExtra::Number("max_error", Decimal(static_cast<float>(error))));
  }
  AddNode(std::move(node), root);
}
