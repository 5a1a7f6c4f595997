// Object geometry: shared object models built from an object's main, mapping, material and
// geometry blocks, and the matching of their materials to textures of the PID directory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/formats.h"
#include "math/mathlib.h"

// ---- Texture entry ----------------------------------------------------------------------------

// A texture as materials and the sky hold it. The object loader fills recordIndex, transparent
// and clampable; the texture manager (render) decodes texels and uploads them.
class TextureEntry {
 public:
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> texels;  // width × height RGBA, only between decoding and upload
  uint32_t glName = 0;          // 0 until uploaded
  uint8_t transparent = 0;
  uint8_t clampable = 0;
  int32_t recordIndex = -1;  // index in pid.records
};

// ---- Object model -----------------------------------------------------------------------------

// Interleaved as GL's T2F_N3F_V3F, so an array of them can be handed to GL unchanged.
class ObjectVertex {
 public:
  float u = 0, v = 0;
  float nx = 0, ny = 0, nz = 0;
  float x = 0, y = 0, z = 0;

  Vector3 Position() const { return {x, y, z}; }
};
static_assert(sizeof(ObjectVertex) == 8 * sizeof(float), "ObjectVertex must stay 8 packed floats");

class ObjectTriangle {
 public:
  int32_t corners[3] = {};  // vertex indices
  int32_t material = 0;     // always a valid index into the model's materials
};

class ObjectMaterial {
 public:
  uint8_t textured = 0;
  uint8_t specialFlag = 0;  // the bound record's flags word is kSpecialTextureFlags: never drawn
  TextureEntry texture;
  std::string name;
  Vector4 colour;
};

constexpr uint32_t kSpecialTextureFlags = 0x2000000;
constexpr size_t kMaxObjectName = 64;

class ObjectModel {
 public:
  std::vector<ObjectVertex> vertices;
  std::vector<ObjectTriangle> triangles;
  std::vector<ObjectMaterial> materials;  // never empty once built
  uint32_t materialParams[5] = {};
  float extents[3] = {};
  bool overlay = false;
  bool translucent = false;
  bool hasTransparent = false;
  bool listBuilt = false;    // set by model drawing once its display list is compiled
  uint32_t displayList = 0;  // GL display-list name
  std::string name;          // at most kMaxObjectName characters
  int kind = 0;              // geometry kind, 1 or 2
  uint32_t handle = 0;       // the main block it was built from
};

// Every model built, in build order; owns them.
extern std::vector<std::unique_ptr<ObjectModel>> gModelList;
// Main block handle → model; a null entry remembers a main block that could not be built.
extern std::unordered_map<uint32_t, ObjectModel*> gModelCache;

// The cached model of a main block, else built, cached and returned; null when the handle is not
// a main block or its geometry cannot be read. diffuse only matters for the first build.
ObjectModel* LoadObject(uint32_t handle, float diffuse);
// The texture of the object's first material, matched with diffuse; null when there is none.
std::unique_ptr<TextureEntry> LoadSkyTexture(uint32_t handle, float diffuse);
// 1 or 2, decided from the main block's mapping or geometry block.
int GeometryKind(GrfFile& archive, uint32_t handle);

// Called for every model just before model release deletes it. Model drawing installs the
// function that deletes the model's display list and GL textures; null (headless) skips that.
extern void (*gModelReleaseHook)(ObjectModel& model);
// Releases every model: the hook for each, then the models (texel buffers with them) are
// deleted and the list and the cache emptied.
void ReleaseModels();
// Empties the models and restarts the colour generator (tests).
void ResetGeometry();

// ---- Decoding steps (used by LoadObject) ------------------------------------------------------

// The caption of every box that refuses an object.
constexpr const char* kUnexpectedEventTitle = "Unexpected Veldmoor Event";
// Shows text in an "Unexpected Veldmoor Event" box; returns false so refusals read as one line.
bool RefuseObject(const char* text);

class MaterialMapping {
 public:
  int32_t index = 0;
  uint32_t nameSymbol = 0;
  uint32_t suffixASymbol = 0;
  uint32_t suffixBSymbol = 0;
};

class TexCoord {
 public:
  float u = 0, v = 0;
};

// What the mapping and geometry decoders fill before the model is built.
class GeometryScratch {
 public:
  char name[kMaxObjectName + 1] = {};
  int kind = 1;
  float extents[3] = {};

  // Built as the model holds them, so that the model takes them over without a copy.
  uint32_t vertexCount = 0;
  std::vector<ObjectVertex> vertices;
  bool inlineMapping = false;

  uint32_t triangleCount = 0;
  std::vector<ObjectTriangle> triangles;  // materials as the file gives them
  std::vector<uint8_t> flags;

  bool hasMapping = false;
  uint32_t materialCount = 0;
  std::vector<MaterialMapping> mappings;
  uint32_t materialParams[5] = {50, 50, 50, 100, 0};
  uint32_t texI3 = 0;  // kind 2: the value every face must carry

  void AllocateVertices(uint32_t count);
  void AllocateTriangles(uint32_t count);
  // Back to the state of a new scratch, keeping the storage of the arrays that the model does not
  // take over.
  void Reset();
};

// Each returns false after its "Unexpected Veldmoor Event" box; the object cannot be built then.
bool DecodeMapping(GeometryScratch& scratch, GrfFile& archive, uint32_t mappingHandle);
bool DecodeGeometry1(GeometryScratch& scratch, GrfFile& archive, uint32_t geometryHandle);
bool DecodeGeometry2(GeometryScratch& scratch, GrfFile& archive, uint32_t geometryHandle);
// The steps of BuildObject up to the decoded geometry: name, main block, kind, mapping, geometry.
bool DecodeObject(GeometryScratch& scratch, GrfFile& archive, uint32_t handle);
bool BuildObject(ObjectModel& model, uint32_t handle, float diffuse);

// ---- Texture keys -----------------------------------------------------------------------------

// CRC-32 (IEEE 802.3) of the name and suffix, lower-cased with backslashes turned to slashes
// (at most 511 characters together), followed by the 4 little-endian bytes of value.
uint32_t TextureKey(uint32_t value, std::string_view name, std::string_view suffix);
uint32_t Crc32(const uint8_t* bytes, size_t count);
uint32_t FloatBits(float value);

// The diffuse factors tried when the instance's own value finds no texture.
constexpr float kDiffuseFallbacks[] = {1.0f, 1.2f, 0.9f, 0.5f, 0.2f, 0.0f, 0.1f};

// The key of the first fallback factor that pid's key index holds, else that of the last one.
uint32_t FindTextureKey(std::string_view name, std::string_view suffix);

class TextureMatch {
 public:
  int recordIndex = -1;  // -1: nothing found
  bool transparent = false;
};

// The four matching steps against pid, with the mapping's symbol texts from grf.
TextureMatch MatchTexture(const MaterialMapping& mapping, float diffuse);
// The same with the texts looked up already (a missing symbol is the empty text).
TextureMatch MatchTexture(std::string_view name, std::string_view suffixA, std::string_view suffixB,
                          float diffuse);
