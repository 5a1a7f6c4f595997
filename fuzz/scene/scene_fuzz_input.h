// The inputs of the scene fuzz targets and the fixed parts of the archives they build.
//
// fuzz_load_object: one flag byte (bit 0: the object has a mapping block), three 16-bit
// little-endian lengths, then the geometry, mapping and material blocks back to back (lengths
// past the end take what is there). The harness adds the main block that names them.
//
// fuzz_region_walk: a 32-bit little-endian length L, L bytes of ".valuetable", then the
// ".region" block (the rest). The archive also holds the objects of AddWalkObjects.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "formats/formats.h"
#include "levelkit/levelkit.h"
#include "platform/platform.h"
#include "scenekit/scenekit.h"

constexpr uint8_t kFuzzHasMapping = 1;

// Block handles in the archive of fuzz_load_object.
constexpr uint32_t kFuzzMainBlock = 1;
constexpr uint32_t kFuzzGeometryBlock = 2;
constexpr uint32_t kFuzzMappingBlock = 3;
constexpr uint32_t kFuzzMaterialBlock = 4;

inline std::vector<uint8_t> ObjectFuzzInput(bool hasMapping, const std::vector<uint8_t>& geometry,
                                            const std::vector<uint8_t>& mapping,
                                            const std::vector<uint8_t>& material) {
  ByteWriter input;
  input.U8(hasMapping ? kFuzzHasMapping : 0);
  for (const std::vector<uint8_t>* block : {&geometry, &mapping, &material}) {
    input.U16(static_cast<uint16_t>(block->size()));
  }
  input.Bytes(geometry).Bytes(mapping).Bytes(material);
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

// The set-up of the scene targets: the loader's progress lines (standard output) would drown
// the fuzzer's own, boxes are recorded, and the texture directory is loaded once.
inline void StartSceneFuzzing(HeadlessPlatform& platform) {
  if (!std::freopen("/dev/null", "w", stdout)) return;
  SetPlatform(&platform);
  std::vector<uint8_t> directory = FuzzTextureDirectory();
  pid.LoadFromMemory(directory.data(), directory.size());
}
