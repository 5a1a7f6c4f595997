// Arbitrary floats as the objects' placement and vertices and as camera positions: the height
// field and the quadtree must stay inside their arrays whatever the numbers (UBSan checks every
// float-to-int conversion).
#include <cstdint>
#include <cstring>
#include <memory>

#include "scene/scene.h"
#include "terrain/terrain.h"

namespace {

class Input {
 public:
  const uint8_t* data;
  size_t size;

  float Float() {
    float value = 0;
    if (size >= sizeof value) {
      std::memcpy(&value, data, sizeof value);
      data += sizeof value;
      size -= sizeof value;
    }
    return value;
  }
  Vector3 Point() {
    float x = Float(), y = Float();
    return Vector3(x, y, Float());
  }
  uint8_t Byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
};

// A small grid keeps each run short; the rebuild takes the grid's shape as it finds it.
void StartTerrain() {
  ResetTerrain();
  gTerrainEnabled = true;
  gHeightGrid.Allocate(64, 64, 0);
  gHeightGrid.sizeX = gHeightGrid.sizeY = 128;
  gTerrainRoot = new TerrainNode(kTerrainRootMin, kTerrainRootMin, kTerrainRootMax, kTerrainRootMax,
                                 0, nullptr);
  gTerrainRoot->isTextureLeaf = true;
}

// The texture rule only answers here; the texture pass that acts on it is the drawing half's.
void EvaluateTextureRule(TerrainNode& node) {
  gTextureLod.Evaluate(node);
  for (TerrainNode* child : node.children) {
    if (child) EvaluateTextureRule(*child);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input input{data, size};
  ResetScene();
  StartTerrain();
  int objects = input.Byte() % 12;
  for (int i = 0; i < objects; ++i) {
    auto model = std::make_unique<ObjectModel>();
    int vertices = input.Byte() % 24;
    for (int v = 0; v < vertices; ++v) {
      Vector3 p = input.Point();
      ObjectVertex vertex;
      vertex.x = p.x;
      vertex.y = p.y;
      vertex.z = p.z;
      model->vertices.push_back(vertex);
    }
    auto* object = new SceneObject();
    object->model = model.get();
    object->position = input.Point();
    object->rotation = input.Point();
    object->scale = input.Float();
    object->ComputeBounds();
    gModelList.push_back(std::move(model));
    gSceneObjects.push_back(object);
  }
  RebuildHeights(input.Point());
  for (int frame = 0; frame < 3; ++frame) {
    gCameraPos = input.Point();
    UpdateMesh(*gTerrainRoot, gMeshLod);
    EvaluateTextureRule(*gTerrainRoot);
    Vector3 p = input.Point();
    volatile float h = HeightAt(p.x, p.y);
    volatile float n = CellNormalAt(p.x, p.y).z +
                       gHeightGrid.NormalAtCell(static_cast<int32_t>(input.Byte()) - 128, -1).x;
    (void)h;
    (void)n;
  }
  ResetTerrain();
  ResetScene();
  return 0;
}
