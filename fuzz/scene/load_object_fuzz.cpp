// LoadObject and LoadSkyTexture on an archive built from fuzz bytes: the geometry, mapping and
// material blocks of one object, and a texture directory with its SWP file. A built model must
// be consistent whatever the bytes said, and its textures decode or are refused.

#include "platform/platform.h"
#include "scene/scene.h"
#include "scene_fuzz_input.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

HeadlessPlatform gPlatform;

void CheckModel(const ObjectModel& model) {
  Check(!model.materials.empty());
  Check(model.kind == 1 || model.kind == 2);
  for (const ObjectTriangle& t : model.triangles) {
    for (int32_t corner : t.corners) {
      Check(corner >= 0 && static_cast<size_t>(corner) < model.vertices.size());
    }
    Check(t.material >= 0 && static_cast<size_t>(t.material) < model.materials.size());
  }
  for (const ObjectMaterial& m : model.materials) {
    Check(!m.textured || (m.texture.recordIndex >= 0 &&
                          static_cast<size_t>(m.texture.recordIndex) < pid.records.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartSceneFuzzing(gPlatform);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader input(data, size);
  uint8_t flags;
  uint16_t lengths[3];
  if (!input.ReadU8(flags) || !input.ReadU16(lengths[0]) || !input.ReadU16(lengths[1]) ||
      !input.ReadU16(lengths[2])) {
    return 0;
  }
  std::vector<uint8_t> blocks[3];
  for (int i = 0; i < 3; ++i) {
    size_t length = std::min<size_t>(lengths[i], input.Remaining());
    blocks[i].resize(length);
    input.ReadBytes(blocks[i].data(), length);
  }
  if (flags & kFuzzHasTextures) {
    InstallFuzzTextures(data + input.Position(), input.Remaining());
  } else {
    InstallFuzzTextures(nullptr, 0);
  }
  GrfBuilder archive;
  AddFuzzObjectBlocks(archive, flags & kFuzzHasMapping, blocks);
  std::vector<uint8_t> bytes = archive.Bytes();
  Check(grf.LoadFromMemory(bytes.data(), bytes.size(), "fuzz.grf"));

  ObjectModel* model = LoadObject(kFuzzMainBlock, 1.0f);
  if (model) CheckModel(*model);
  Check(DecodeModelTextures());
  Check(LoadObject(kFuzzMainBlock, 0.5f) == model);
  std::unique_ptr<TextureEntry> sky = LoadSkyTexture(kFuzzMainBlock, 0.5f);
  Check(!sky || static_cast<size_t>(sky->recordIndex) < pid.records.size());
  // Every block as a main block handle (only the main block is of type 4).
  for (uint32_t handle = 0; handle <= kFuzzMaterialBlock + 1; ++handle) {
    ObjectModel* other = LoadObject(handle, 1.0f);
    Check(handle == kFuzzMainBlock ? other == model : other == nullptr);
  }
  ResetScene();
  gPlatform.boxes.clear();
  return 0;
}
