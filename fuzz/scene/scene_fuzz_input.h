// The inputs of the scene fuzz targets and the fixed parts of the archives they build.
//
// fuzz_load_object: one flag byte (bit 0: the object has a mapping block; bit 1: a texture
// directory follows), three 16-bit little-endian lengths, then the geometry, mapping and
// material blocks back to back (lengths past the end take what is there). The harness adds the
// main block that names them. With bit 1 the rest is the texture input below.
//
// fuzz_region_walk: a 32-bit little-endian length L, L bytes of ".valuetable", then the
// ".region" block (the rest). The archive also holds the objects of AddWalkObjects. When bit 31
// of L is set, L without it is the value table's length, a 32-bit length R and R bytes of
// ".region" follow, and the rest is the texture input.
//
// The texture input: a 32-bit length P, P bytes of PID file, then the SWP file (the rest). Without
// one, or when its PID part does not load, the targets use FuzzTextureDirectory and no SWP file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "formats/formats.h"
#include "geometry/geometry.h"
#include "levelkit/levelkit.h"
#include "platform/platform.h"
#include "render/texels.h"
#include "scenekit/scenekit.h"

constexpr uint8_t kFuzzHasMapping = 1;
constexpr uint8_t kFuzzHasTextures = 2;
constexpr uint32_t kFuzzWalkHasTextures = 0x80000000u;

// Block handles in the archive of fuzz_load_object.
constexpr uint32_t kFuzzMainBlock = 1;
constexpr uint32_t kFuzzGeometryBlock = 2;
constexpr uint32_t kFuzzMappingBlock = 3;
constexpr uint32_t kFuzzMaterialBlock = 4;

inline std::vector<uint8_t> TextureFuzzInput(const PidBuilder& textures) {
  std::vector<uint8_t> directory = textures.PidBytes();
  ByteWriter input;
  input.U32(static_cast<uint32_t>(directory.size())).Bytes(directory).Bytes(textures.swp);
  return input.bytes;
}

// textures: a texture input, or empty for none.
inline std::vector<uint8_t> ObjectFuzzInput(bool hasMapping, const std::vector<uint8_t>& geometry,
                                            const std::vector<uint8_t>& mapping,
                                            const std::vector<uint8_t>& material,
                                            const std::vector<uint8_t>& textures = {}) {
  ByteWriter input;
  input.U8((hasMapping ? kFuzzHasMapping : 0) | (textures.empty() ? 0 : kFuzzHasTextures));
  for (const std::vector<uint8_t>* block : {&geometry, &mapping, &material}) {
    input.U16(static_cast<uint16_t>(block->size()));
  }
  input.Bytes(geometry).Bytes(mapping).Bytes(material).Bytes(textures);
  return input.bytes;
}

// Texture names the fuzzed material blocks may name (their symbols are in every archive).
inline const char* const kFuzzTextureNames[] = {"tex\\wall", "leaves", "_a", "_b"};

// Symbols for the texture names, then the main block named "obj" (handle kFuzzMainBlock).
inline void AddFuzzObjectBlocks(GrfBuilder& archive, bool hasMapping,
                                const std::vector<uint8_t> blocks[3]) {
  archive.AddBlock(".none", {});
  for (const char* name : kFuzzTextureNames) archive.Symbol(name);
  int32_t name = archive.Symbol("obj");
  archive.AddBlock("obj",
                   BuildMainBlock(static_cast<uint32_t>(name), kFuzzGeometryBlock,
                                  hasMapping ? kFuzzMappingBlock : 0),
                   kGrfMainBlock);
  archive.AddBlock("obj.geom", blocks[0]);
  archive.AddBlock("obj.map", blocks[1]);
  archive.AddBlock("obj.mat", blocks[2]);
}

// A texture directory whose keys the names above reach with diffuse 1.0 and a fallback factor.
inline std::vector<uint8_t> FuzzTextureDirectory() {
  PidBuilder textures;
  TextureSpec layout;
  layout.width = layout.height = 4;
  layout.key = TextureKey(FloatBits(1.0f), "tex\\wall", "");
  textures.AddTexture(layout, std::vector<uint8_t>(16, 1));
  layout.key = TextureKey(FloatBits(0.5f), "leaves", "_b");
  layout.transparent = 1;
  layout.flags = kSpecialTextureFlags;
  textures.AddTexture(layout, std::vector<uint8_t>(16, 0));
  return textures.PidBytes();
}

class WalkObjects {
 public:
  uint32_t box, tree, ground;
};

// The objects every region-walk archive holds: a textured kind-2 box, a kind-1 tree with a
// mapping, and a bare kind-2 ground.
inline WalkObjects AddWalkObjects(SceneBuilder& level) {
  WalkObjects handles;
  handles.box = level.AddObject2("box", QuadGeometry(1, 0.5f), {level.Material("tex\\wall")});
  Geometry1Spec tree;
  tree.positions = {{0, 0, 0}, {1, 0, 2}, {0, 1, 2}};
  tree.faces = {{0, 1, 2}};
  Mapping1Spec mapping;
  mapping.texCoords = {{0, 0}, {1, 0}, {0, 1}};
  mapping.triangles = {{0, 1, 2}};
  handles.tree = level.AddObject1("tree", tree, {level.Material("leaves", "_a", "_b")}, &mapping);
  handles.ground = level.AddObject2("ground", QuadGeometry(20, 1), {});
  return handles;
}

// Textures that claim the largest sides, beyond, at and before the end of a short SWP file,
// under the keys the walk's and the seeds' materials reach.
inline PidBuilder LargeFuzzTextures() {
  PidBuilder textures;
  textures.AddPalette({Colour(1, 2, 3), Colour(4, 5, 6)});
  TextureSpec layout;
  layout.width = layout.height = 4;
  layout.palette = 0;
  layout.key = TextureKey(FloatBits(1.0f), "tex\\wall", "");
  textures.AddTexture(layout, std::vector<uint8_t>(16, 1));
  auto claim = [&](uint32_t key, uint32_t offset, int32_t side) {
    TextureRecord record = textures.records[0];
    record.key = key;
    record.swpOffset = offset;
    record.width = record.height = side;
    record.rowPitch = static_cast<uint32_t>(side);
    textures.records.push_back(record);
  };
  claim(TextureKey(FloatBits(0.5f), "leaves", "_b"), 8, kMaxTextureSide);   // partly there
  claim(TextureKey(FloatBits(1.0f), "leaves", "_b"), 16, kMaxTextureSide);  // at the end
  claim(TextureKey(FloatBits(0.5f), "tex\\wall", ""), 1u << 31, kMaxTextureSide);
  return textures;
}

// Decoding a texture of kMaxTextureSide squared only costs time (a row pitch of 0 lets a short
// SWP file hold one); the refusals of textures mostly past the end of the file are cheap.
inline bool WorthDecoding(const TextureRecord& record) {
  uint64_t swpSize = 0;
  if (!pid.SwpSize(swpSize) || !MostlyWithinSwp(record, swpSize)) return true;
  return int64_t{record.width} * record.height <= (1 << 18);
}

// Every textured material of the models decodes as the first frame would decode it: refused,
// or with the record's sides.
inline bool DecodeModelTextures() {
  for (const std::unique_ptr<ObjectModel>& model : gModelList) {
    for (const ObjectMaterial& material : model->materials) {
      if (!material.textured) continue;
      const TextureRecord& record = pid.records[material.texture.recordIndex];
      if (!WorthDecoding(record)) continue;
      int32_t width = 0, height = 0;
      std::vector<uint8_t> rgba;
      if (!GetTexels(material.texture.recordIndex, width, height, rgba)) continue;
      if (width != record.width || height != record.height) return false;
      if (rgba.size() != static_cast<size_t>(width) * height * 4) return false;
    }
  }
  return true;
}

class SceneFuzzState {
 public:
  std::vector<uint8_t> swp;  // the bytes behind pid.swp
};

inline SceneFuzzState& FuzzState() {
  static SceneFuzzState state;
  return state;
}

// The texture directory of one input: from the texture input, else the fixed one.
inline void InstallFuzzTextures(const uint8_t* data, size_t size) {
  pid.Clear();
  uint32_t pidLength = 0;
  if (ByteReader(data, size).U32At(0, pidLength)) {
    size_t pidSize = std::min<size_t>(pidLength, size - 4);
    if (pid.LoadFromMemory(data + 4, pidSize)) {
      // fmemopen needs at least one byte: an empty SWP part is no SWP file.
      std::vector<uint8_t>& swp = FuzzState().swp;
      swp.assign(data + 4 + pidSize, data + size);
      if (!swp.empty()) pid.swp = fmemopen(swp.data(), swp.size(), "rb");
      return;
    }
  }
  std::vector<uint8_t> directory = FuzzTextureDirectory();
  pid.LoadFromMemory(directory.data(), directory.size());
}

// The set-up of the scene targets: the loader's progress lines (standard output) would drown
// the fuzzer's own, boxes are recorded, and the fixed texture directory is loaded.
inline void StartSceneFuzzing(HeadlessPlatform& platform) {
  if (!std::freopen("/dev/null", "w", stdout)) return;
  SetPlatform(&platform);
  InstallFuzzTextures(nullptr, 0);
}
