// BuildScene on an archive whose ".valuetable" and ".region" blocks (and, when the input says
// so, the texture directory) come from the fuzz bytes, next to a few well-formed objects, then
// every dump of every object and the decoding of every texture the models use.
#include <algorithm>

#include "platform/platform.h"
#include "scene/scene.h"
#include "scene_fuzz_input.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

HeadlessPlatform gPlatform;

// Ids rise in region order within each collection.
void CheckObject(const SceneObject& object, int32_t& lastId, std::vector<int32_t>& ids) {
  Check(object.model != nullptr);
  Check(object.id > lastId);
  lastId = object.id;
  ids.push_back(object.id);
  for (uint32_t i = 0; i < object.VertexCount(); ++i) object.WorldVertex(i);
  object.DumpValues();
  object.DumpGeometry();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartSceneFuzzing(gPlatform);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader input(data, size);
  uint32_t tableLength = 0;
  if (!input.ReadU32(tableLength)) return 0;
  const bool hasTextures = (tableLength & kFuzzWalkHasTextures) != 0;
  std::vector<uint8_t> table(std::min<size_t>(tableLength & ~kFuzzWalkHasTextures, size - 4));
  input.ReadBytes(table.data(), table.size());
  uint32_t regionLength = 0;
  if (!hasTextures || !input.ReadU32(regionLength)) regionLength = UINT32_MAX;
  std::vector<uint8_t> region(std::min<size_t>(regionLength, input.Remaining()));
  input.ReadBytes(region.data(), region.size());
  if (hasTextures) {
    InstallFuzzTextures(data + input.Position(), input.Remaining());
  } else {
    InstallFuzzTextures(nullptr, 0);
  }

  SceneBuilder level;
  AddWalkObjects(level);
  level.AddBlock(".valuetable", table);
  level.AddBlock(".region", region);
  Check(level.Install());

  BuildScene();
  Check(DecodeModelTextures());
  Check(pid.maxTextureSize == 64);
  std::vector<int32_t> ids;
  int32_t lastId = 0;
  for (const SceneObject* object : gSceneObjects) CheckObject(*object, lastId, ids);
  for (const auto& [key, layer] : gTerrainLayers) {
    lastId = 0;
    for (const SceneObject* object : layer) {
      CheckObject(*object, lastId, ids);
      for (uint32_t i = 0; i < object->VertexCount(); ++i) {
        Check(object->model->vertices[i].z == 0);
      }
    }
  }
  // Every object built is kept: the ids are 1 … N, each once.
  std::sort(ids.begin(), ids.end());
  for (size_t i = 0; i < ids.size(); ++i) Check(ids[i] == static_cast<int32_t>(i + 1));
  ResetScene();
  gPlatform.boxes.clear();
  return 0;
}
