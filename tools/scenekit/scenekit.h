// Writers for the scene's blocks (value table, region, and an object's main, mapping, material
// and geometry blocks), so tests, fuzz seeds and benchmarks build small levels in code.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "formats/formats.h"
#include "levelkit/levelkit.h"
#include "math/mathlib.h"
#include "scene/scene.h"

using Bytes = std::vector<uint8_t>;

// ---- Value table ------------------------------------------------------------------------------

// Values are appended in call order; each call returns the new value's index.
class ValueTableWriter {
 public:
  class NameEntry {
   public:
    std::string text;
    uint32_t key;
  };
  std::vector<NameEntry> nameEntries;
  Bytes valueBytes;
  int32_t valueCount = 0;
  uint8_t filler = 0;  // the byte every skipped field is written with

  // The key of a name, adding a name entry the first time (keys 100, 101, …).
  uint32_t Key(const std::string& name);
  // A name entry as given, also for a key already in use (the later text wins).
  void AddNameEntry(const std::string& text, uint32_t key);

  int32_t Bool(const std::string& name, bool value);
  int32_t Int(const std::string& name, int32_t value);
  int32_t Float(const std::string& name, float value);
  int32_t String(const std::string& name, const std::string& value);
  int32_t Empty(const std::string& name);
  int32_t List(const std::string& name, const std::vector<int32_t>& members);
  // A list with a member count of its own (0 or negative: no member entries follow).
  int32_t ListWithCount(const std::string& name, int32_t count);
  // Any type code with the payload bytes given.
  int32_t Raw(int16_t type, uint32_t nameKey, const Bytes& payload);

  Bytes Build() const;

 private:
  std::map<std::string, uint32_t> keys_;
};

// A property list in one call: the named members first, then the list (named "Properties").
class Property {
 public:
  enum Kind { kBool, kInt, kFloat, kString };
  Kind kind = kBool;
  std::string name;
  bool boolValue = false;
  int32_t intValue = 0;
  float floatValue = 0;
  std::string stringValue;

  static Property Of(const std::string& name, bool value);
  static Property Of(const std::string& name, int32_t value);
  static Property Of(const std::string& name, float value);
  static Property Of(const std::string& name, const char* value);
};
int32_t AddProperties(ValueTableWriter& table, const std::vector<Property>& properties);

// ---- Region -----------------------------------------------------------------------------------

Bytes BuildRegion(const std::vector<RegionEntry>& entries);

// ---- Object blocks ----------------------------------------------------------------------------

class MaterialSpec {
 public:
  uint32_t nameSymbol = 0;  // symbol handles of the archive, 0 for none
  uint32_t suffixASymbol = 0;
  uint32_t suffixBSymbol = 0;
};

class Face2Spec {
 public:
  std::vector<int32_t> corners;  // vertex-entry indices, appended to the index list
  int32_t material = 0;
  uint32_t texFlags = 0;
  uint32_t texI2 = 0;
  uint32_t texI3 = 0;
};

class Vertex2Spec {
 public:
  uint32_t positionIndex = 0;
  Vector3 normal{0, 0, 1};
  float u = 0, v = 0;
  uint32_t reserved1 = 1;
  uint32_t reserved2 = 0;
};

class Geometry2Spec {
 public:
  float extents[3] = {};
  std::vector<Vector3> positions;
  std::vector<Vertex2Spec> vertices;
  std::vector<Face2Spec> faces;
};

class Geometry1Spec {
 public:
  std::vector<Vector3> positions;
  std::vector<std::array<uint32_t, 3>> faces;  // position indices
  uint32_t word1 = 0;                          // 1 would make a block without mapping kind 2
};

class Mapping1Spec {
 public:
  std::vector<TexCoord> texCoords;
  std::vector<std::array<int32_t, 3>> triangles;  // vertex indices
  std::vector<int32_t> materials;                 // one per triangle
};

Bytes BuildMainBlock(uint32_t nameSymbol, uint32_t geometryBlock, uint32_t mappingBlock);
Bytes BuildMaterialBlock(const std::vector<MaterialSpec>& materials,
                         const uint32_t params[5] = nullptr);
Bytes BuildMapping2(uint32_t materialBlock);
Bytes BuildMapping1(uint32_t materialBlock, const Mapping1Spec& mapping);
Bytes BuildGeometry1(const Geometry1Spec& geometry);
Bytes BuildGeometry2(const Geometry2Spec& geometry);

// ---- Levels in an archive ---------------------------------------------------------------------

// Builds a level's archive: objects, a value table and region entries, on a GrfBuilder.
class SceneBuilder {
 public:
  GrfBuilder archive;
  ValueTableWriter values;
  std::vector<RegionEntry> region;

  // Handle 0 means "none" inside object blocks, so the first block is an empty one.
  SceneBuilder() { archive.AddBlock(".none", {}); }

  int32_t Symbol(const std::string& text) { return archive.Symbol(text); }
  uint32_t AddBlock(const std::string& name, const Bytes& bytes, uint32_t type = 0) {
    return archive.AddBlock(name, bytes, type);
  }
  // A main block (type 4) naming itself, with the handles given.
  uint32_t AddMainBlock(const std::string& name, uint32_t geometryBlock, uint32_t mappingBlock);
  // A whole kind-2 object: geometry, and with materials a material block and a 4-byte mapping.
  uint32_t AddObject2(const std::string& name, const Geometry2Spec& geometry,
                      const std::vector<MaterialSpec>& materials);
  // A whole kind-1 object; with a mapping also its material block.
  uint32_t AddObject1(const std::string& name, const Geometry1Spec& geometry,
                      const std::vector<MaterialSpec>& materials, const Mapping1Spec* mapping);
  // A material whose texture name and suffixes become archive symbols (empty: no symbol).
  MaterialSpec Material(const std::string& texture, const std::string& suffixA = "",
                        const std::string& suffixB = "");

  // Appends a region entry; properties -1 gives an entry without properties.
  RegionEntry& Place(uint32_t objectHandle, const std::string& name, Vector3 position,
                     int32_t properties = -1, float scale = 1, Vector3 rotation = Vector3());

  // Adds ".valuetable" (unless withValueTable is false) and ".region" from values and region.
  void Finish(bool withValueTable = true);
  // Loads the finished archive into the global grf, as a level load would.
  bool Install();
  bool Save(const std::string& path) { return archive.Save(path); }
};

// A square (one quad face, two triangles) in kind 2 with corners at ±size, z = height; u and v
// span 0 … uvScale.
Geometry2Spec QuadGeometry(float size, float height = 0, float uvScale = 1);
