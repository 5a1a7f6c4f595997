// Object models built from their main blocks, cached per handle, and the sky's texture.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "geometry/geometry.h"

// Turns main block handles into finished models. DecodeObject fills the shared scratch, then
// BuildObject moves the decoded arrays into the model, binds a texture to each material and works
// out which textures can be clamped. LoadObject puts a cache in front of this, and LoadSkyTexture
// stops after decoding to match a single mapping. Scratch, colour generator and clamp buffer are
// process-wide, so builds here must not overlap. The cache holds bare pointers to models that the
// list owns, which is why ReleaseModels empties both together.
std::vector<std::unique_ptr<ObjectModel>> gModelList;
std::unordered_map<uint32_t, ObjectModel*> gModelCache;
void (*gModelReleaseHook)(ObjectModel& model) = nullptr;

namespace {

constexpr size_t kMainBlockSize = 12;
const Vector4 kDefaultMaterialColour(1, 0, 0.5f, 1);

// The scratch of the object being decoded, reused from one object to the next so that a level
// load does not allocate its arrays per object; model release frees it.
GeometryScratch gScratch;

// Each call wipes what the previous caller decoded, so the reference is good for one object at a
// time. The reset also makes arrays usable again after a build has moved them out.
GeometryScratch& FreshScratch() {
  gScratch.Reset();
  return gScratch;
}

// The process-wide generator of the material colours: same sequence on every run.
uint32_t gRandomState = 1;

// A linear congruential step; the unsigned product wraps modulo 2^32 by design. Bits 16 to 30 are
// returned, so values run from 0 to 32767: state 1 becomes 2745024 and yields 41.
int NextRandom() {
  gRandomState = gRandomState * 214013u + 2531011u;
  return static_cast<int>((gRandomState >> 16) & 0x7FFF);
}

float RandomUnit() {
  return static_cast<float>(NextRandom()) * (1.0f / 32767.0f);
}

// The draws are separate statements because the evaluation order of constructor arguments is
// unspecified and would make the sequence depend on the compiler. The first draw feeds the second
// component. Each component lies between 0.2 and 0.8.
Vector4 RandomMaterialColour() {
  float r1 = RandomUnit();
  float r2 = RandomUnit();
  float r3 = RandomUnit();
  return Vector4(0.2f + 0.6f * r2, 0.2f + 0.6f * r1, 0.2f + 0.6f * r3, 1);
}

class MainBlock {
 public:
  uint32_t nameSymbol = 0;
  uint32_t geometryBlock = 0;
  uint32_t mappingBlock = 0;
};

// Stops at the first word that cannot be read; the fields after it keep their zeros.
bool ReadMainBlock(const GrfBlock& block, MainBlock& main) {
  ByteReader reader = block.Reader();
  return reader.ReadU32(main.nameSymbol) && reader.ReadU32(main.geometryBlock) &&
         reader.ReadU32(main.mappingBlock);
}

// The decoded triangles become the model's; a material outside the model's materials becomes
// the first one.
void TakeTriangles(ObjectModel& model, GeometryScratch& scratch) {
  model.triangles = std::move(scratch.triangles);
  int neighbours = 0;
  for (uint32_t i = 0; i < scratch.triangleCount; ++i) {
    ObjectTriangle& triangle = model.triangles[i];
    // The previous triangle's material may already have been replaced by 0, while this one is
    // still the file's value.
    if (i > 0 && triangle.material == model.triangles[i - 1].material) ++neighbours;
    if (scratch.materialCount > 0 &&
        (triangle.material < 0 ||
         static_cast<uint32_t>(triangle.material) >= scratch.materialCount)) {
      triangle.material = 0;
    }
  }
  gVisibleTris.value += static_cast<int>(scratch.triangleCount);
  gNeighbourTriTex.value += neighbours;
  gTotalTris.value += static_cast<int>(scratch.triangleCount);
}

// The sides come from the file: their product, and the running total, may not fit the counter.
void AddSaturated(StatCounter& counter, int64_t amount) {
  // Added in 64 bits, then clamped: 2147483000 plus 65536 stays at 2147483647 instead of wrapping.
  int64_t sum = int64_t{counter.value} + amount;
  counter.value = static_cast<int>(std::clamp<int64_t>(sum, INT_MIN, INT_MAX));
}

void BindTexture(ObjectMaterial& material, const TextureMatch& match) {
  // Without a match the material stays untextured, with record index -1 and the colour it was
  // given before.
  if (match.recordIndex < 0) return;
  const TextureRecord& record = pid.records[match.recordIndex];
  material.textured = 1;
  material.texture.recordIndex = match.recordIndex;
  material.texture.transparent = match.transparent ? 1 : 0;
  // Compares the whole flags word, so a record with further bits set does not count as special.
  material.specialFlag = record.flags == kSpecialTextureFlags ? 1 : 0;
  StatCounter& memory = match.transparent ? gRawRGBATexMem : gRawRGBTexMem;
  // Counts texels, not bytes: 256 × 128 adds 32768. The width is widened first so that the product
  // is formed in 64 bits.
  AddSaturated(memory, int64_t{record.width} * record.height);
}

// A string_view must not be built from a null pointer, hence the test. The view does not own the
// text.
std::string_view SymbolOrEmpty(uint32_t handle) {
  const char* text = grf.SymbolText(static_cast<int32_t>(handle));
  return text ? text : "";
}

void BuildMaterials(ObjectModel& model, const GeometryScratch& scratch, float diffuse) {
  // Later steps index materials by triangle.material, so a model without mappings gets one default
  // material and all its triangles point to it. No random colour is drawn here, so such models do
  // not shift the colours of later ones.
  if (scratch.materialCount < 1) {
    model.materials.assign(1, ObjectMaterial());
    model.materials[0].colour = kDefaultMaterialColour;
    for (ObjectTriangle& triangle : model.triangles) triangle.material = 0;
    return;
  }
  model.materials.resize(scratch.materialCount);
  for (uint32_t m = 0; m < scratch.materialCount; ++m) {
    ObjectMaterial& material = model.materials[m];
    const MaterialMapping& mapping = scratch.mappings[m];
    std::string_view name = SymbolOrEmpty(mapping.nameSymbol);
    material.name = name;
    // Drawn whether or not a texture is found, so colours depend on the order in which materials
    // are built, not on matching.
    material.colour = RandomMaterialColour();
    BindTexture(material, MatchTexture(name, SymbolOrEmpty(mapping.suffixASymbol),
                                       SymbolOrEmpty(mapping.suffixBSymbol), diffuse));
  }
}

// Allows 0.01 of slack on both sides: 1.005 is inside, 1.02 outside. A NaN fails both comparisons
// and counts as inside.
bool OutsideClampRange(float coordinate) {
  return coordinate > 1.01 || coordinate < -0.01;
}

// Per vertex whether its texture coordinates leave the clamp range, worked out once for all the
// corners that use it; kept from one model to the next like the scratch.
std::vector<uint8_t> gOutsideClampRange;

// Starts from clampable and clears the flag at the first corner outside the range, so a material
// that no triangle uses stays clampable. Material indices must be valid by now, which is why this
// runs after BuildMaterials.
void SetClampableFlags(ObjectModel& model) {
  for (ObjectMaterial& material : model.materials) material.texture.clampable = 1;
  gOutsideClampRange.resize(model.vertices.size());
  for (size_t j = 0; j < model.vertices.size(); ++j) {
    const ObjectVertex& vertex = model.vertices[j];
    gOutsideClampRange[j] = OutsideClampRange(vertex.u) || OutsideClampRange(vertex.v);
  }
  for (const ObjectTriangle& triangle : model.triangles) {
    for (int32_t corner : triangle.corners) {
      if (gOutsideClampRange[corner]) model.materials[triangle.material].texture.clampable = 0;
    }
  }
}

}  // namespace

int GeometryKind(GrfFile& archive, uint32_t handle) {
  const GrfBlock* block = archive.GetBlock(handle);
  MainBlock main;
  if (!block || !ReadMainBlock(*block, main)) return 1;
  if (main.mappingBlock != 0) {
    const GrfBlock* mapping = archive.GetBlock(main.mappingBlock);
    // A mapping of 4 bytes has room for the material handle alone, which is the kind-2 form; kind
    // 1 continues with counts, texture coordinates and triangles.
    return mapping && mapping->size == 4 ? 2 : 1;
  }
  const GrfBlock* geometry = archive.GetBlock(main.geometryBlock);
  uint32_t word1;
  // With no mapping to judge by, the second word of the geometry block decides. A missing or short
  // block falls through to kind 1.
  if (geometry && geometry->Reader().U32At(4, word1) && word1 == 1) return 2;
  return 1;
}

bool DecodeObject(GeometryScratch& scratch, GrfFile& archive, uint32_t handle) {
  const GrfBlock* block = archive.GetBlock(handle);
  if (!block) return false;
  const char* name = block->Name();
  // strncpy writes no terminator when the name fills all 64 characters. The array's 65th byte is
  // still zero from the reset, so the scratch must be fresh here.
  std::strncpy(scratch.name, name ? name : "", kMaxObjectName);
  std::printf("\nLoading object '%s'", scratch.name);

  MainBlock main;
  if (block->size < kMainBlockSize || !ReadMainBlock(*block, main)) {
    return RefuseObject("index over");
  }
  if (main.nameSymbol != block->nameSymbol) return RefuseObject("Main symbol handle's don't match");
  // Must precede DecodeMapping, which reads the kind to decide whether texture coordinates and
  // triangles follow. The mapping in turn precedes the geometry, whose decoders use hasMapping and
  // the material count.
  scratch.kind = GeometryKind(archive, handle);
  if (!DecodeMapping(scratch, archive, main.mappingBlock)) return false;
  if (main.geometryBlock == 0 || !archive.GetBlock(main.geometryBlock)) {
    return RefuseObject("Main block has no geometry");
  }
  if (scratch.kind == 2) return DecodeGeometry2(scratch, archive, main.geometryBlock);
  return DecodeGeometry1(scratch, archive, main.geometryBlock);
}

bool BuildObject(ObjectModel& model, uint32_t handle, float diffuse) {
  GeometryScratch& scratch = FreshScratch();
  // Nothing is written to the model until decoding has succeeded.
  if (!DecodeObject(scratch, grf, handle)) return false;
  model.kind = scratch.kind;
  model.name = scratch.name;
  std::memcpy(model.extents, scratch.extents, sizeof model.extents);
  model.vertices = std::move(scratch.vertices);
  TakeTriangles(model, scratch);
  std::memcpy(model.materialParams, scratch.materialParams, sizeof model.materialParams);
  BuildMaterials(model, scratch, diffuse);
  model.hasTransparent = false;
  for (const ObjectMaterial& material : model.materials) {
    if (material.texture.transparent) model.hasTransparent = true;
  }
  SetClampableFlags(model);
  return true;
}

ObjectModel* LoadObject(uint32_t handle, float diffuse) {
  auto cached = gModelCache.find(handle);
  if (cached != gModelCache.end()) return cached->second;
  const GrfBlock* block = grf.GetBlock(handle);
  // Such handles are not cached; only a failed build leaves a null entry.
  if (!block || block->type != kGrfMainBlock) return nullptr;

  auto model = std::make_unique<ObjectModel>();
  model->handle = handle;
  // A refused object is remembered, so its box shows once however many instances use it.
  if (!BuildObject(*model, handle, diffuse)) {
    gModelCache[handle] = nullptr;
    return nullptr;
  }
  // Taken before the move empties the unique_ptr. The address stays valid when the list grows,
  // since only the owning pointers are relocated.
  ObjectModel* built = model.get();
  gModelList.push_back(std::move(model));
  gModelCache[handle] = built;
  return built;
}

std::unique_ptr<TextureEntry> LoadSkyTexture(uint32_t handle, float diffuse) {
  const GrfBlock* block = grf.GetBlock(handle);
  if (!block || block->type != kGrfMainBlock) return nullptr;
  GeometryScratch& scratch = FreshScratch();
  // The geometry is decoded as well, so an object with unreadable geometry gives no sky texture
  // even if its mapping is good.
  if (!DecodeObject(scratch, grf, handle) || scratch.mappings.empty()) return nullptr;
  TextureMatch match = MatchTexture(scratch.mappings[0], diffuse);
  if (match.recordIndex < 0) return nullptr;
  auto entry = std::make_unique<TextureEntry>();
  entry->recordIndex = match.recordIndex;
  entry->transparent = match.transparent ? 1 : 0;
  return entry;
}

void ReleaseModels() {
  if (gModelReleaseHook) {
    // The hook needs live models, so it runs before the list is cleared. Pointers handed out by
    // LoadObject dangle afterwards.
    for (std::unique_ptr<ObjectModel>& model : gModelList) gModelReleaseHook(*model);
  }
  gModelList.clear();
  gModelCache.clear();
  // Replacing the objects gives their storage back, where Reset or clear would keep the capacity.
  gScratch = GeometryScratch();
  gOutsideClampRange = std::vector<uint8_t>();
}

void ResetGeometry() {
  ReleaseModels();
  gRandomState = 1;
}
