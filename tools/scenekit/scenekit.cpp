/*
 * Builds the blocks of a test level byte by byte and puts them together as an archive. Object
 * blocks point at each other by handle, so the parts are added first and the main block, which
 * names them, last. Properties go into a value table whose running indices are what lists and
 * placed objects refer to. Placed objects are gathered in a list and become a block only in
 * Finish, so placing and adding values must be done by then. Install then turns the archive into
 * bytes and loads them into the global one.
 */
#include "scenekit/scenekit.h"

#include <cstring>

namespace {

void Vec(ByteWriter& w, const Vector3& v) {
  w.F32(v.x).F32(v.y).F32(v.z);
}

// count bytes of the skipped fields.
void Skipped(ByteWriter& w, size_t count, uint8_t filler) {
  for (size_t i = 0; i < count; ++i) w.U8(filler);
}

constexpr int16_t kBoolType = 257, kEmptyType = 258, kIntType = 259, kFloatType = 260,
                  kStringType = 261, kListType = 262;

}  // namespace

// ---- Value table ------------------------------------------------------------------------------

uint32_t ValueTableWriter::Key(const std::string& name) {
  // The same name gets the same key however often it is used, and only its first use adds an entry
  // to the name list. Keys run 100, 101, 102 by the number of names handed out here. Entries made
  // through AddNameEntry are not remembered in keys_, so they neither shift the numbering nor
  // spare a later Key call its own entry.
  auto found = keys_.find(name);
  if (found != keys_.end()) return found->second;
  uint32_t key = 100 + static_cast<uint32_t>(keys_.size());
  keys_[name] = key;
  nameEntries.push_back(NameEntry{name, key});
  return key;
}

void ValueTableWriter::AddNameEntry(const std::string& text, uint32_t key) {
  nameEntries.push_back(NameEntry{text, key});
}

// A value is 2 bytes of type, 9 skipped, 4 of key, 12 skipped, the payload and 8 skipped, thus 35
// bytes and the payload: 36 for a bool, 39 for an int. The returned index counts values, not
// bytes, and is what List takes as a member.
int32_t ValueTableWriter::Raw(int16_t type, uint32_t nameKey, const Bytes& payload) {
  ByteWriter w;
  w.U16(static_cast<uint16_t>(type));
  Skipped(w, 9, filler);
  w.U32(nameKey);
  Skipped(w, 12, filler);
  w.Bytes(payload);
  Skipped(w, 8, filler);
  valueBytes.insert(valueBytes.end(), w.bytes.begin(), w.bytes.end());
  return valueCount++;
}

int32_t ValueTableWriter::Bool(const std::string& name, bool value) {
  return Raw(kBoolType, Key(name), Bytes{static_cast<uint8_t>(value ? 1 : 0)});
}

int32_t ValueTableWriter::Int(const std::string& name, int32_t value) {
  ByteWriter w;
  w.I32(value);
  return Raw(kIntType, Key(name), w.bytes);
}

int32_t ValueTableWriter::Float(const std::string& name, float value) {
  ByteWriter w;
  w.F32(value);
  return Raw(kFloatType, Key(name), w.bytes);
}

int32_t ValueTableWriter::String(const std::string& name, const std::string& value) {
  ByteWriter w;
  w.CString(value);
  return Raw(kStringType, Key(name), w.bytes);
}

int32_t ValueTableWriter::Empty(const std::string& name) {
  return Raw(kEmptyType, Key(name), Bytes());
}

// Members are given by index, so add them first and keep what those calls returned. A member takes
// 8 bytes, the index and 4 skipped ones, so three members make a payload of 4 + 24 = 28 bytes.
int32_t ValueTableWriter::List(const std::string& name, const std::vector<int32_t>& members) {
  ByteWriter w;
  w.I32(static_cast<int32_t>(members.size()));
  for (int32_t member : members) {
    w.I32(member);
    Skipped(w, 4, filler);
  }
  return Raw(kListType, Key(name), w.bytes);
}

// Writes the count alone, with no members behind it, so any count except 0 disagrees with the
// bytes that follow. This makes it possible to build a table with a count that is too large or
// negative.
int32_t ValueTableWriter::ListWithCount(const std::string& name, int32_t count) {
  ByteWriter w;
  w.I32(count);
  return Raw(kListType, Key(name), w.bytes);
}

// Works on the state at the time of the call, so values added later need another Build. Changing
// filler beforehand alters the skipped bytes here, but not those inside values already stored by
// Raw.
Bytes ValueTableWriter::Build() const {
  ByteWriter w;
  Skipped(w, 6, filler);
  w.U32(static_cast<uint32_t>(nameEntries.size()));
  Skipped(w, 10, filler);
  for (const NameEntry& entry : nameEntries) {
    // The text has no length in front and ends at its zero byte. An entry for "hp" is therefore 3
    // + 4 + 4 = 11 bytes long, and the next one starts wherever this one ends.
    w.CString(entry.text);
    w.U32(entry.key);
    Skipped(w, 4, filler);
  }
  Skipped(w, 5, filler);
  w.I32(valueCount);
  Skipped(w, 9, filler);
  w.Bytes(valueBytes);
  return w.bytes;
}

Property Property::Of(const std::string& name, bool value) {
  Property p;
  p.kind = Property::kBool;
  p.name = name;
  p.boolValue = value;
  return p;
}

Property Property::Of(const std::string& name, int32_t value) {
  Property p;
  p.kind = Property::kInt;
  p.name = name;
  p.intValue = value;
  return p;
}

Property Property::Of(const std::string& name, float value) {
  Property p;
  p.kind = Property::kFloat;
  p.name = name;
  p.floatValue = value;
  return p;
}

// This overload must exist for string literals: without it a const char* would silently convert to
// bool and pick that overload. value must not be null.
Property Property::Of(const std::string& name, const char* value) {
  Property p;
  p.kind = Property::kString;
  p.name = name;
  p.stringValue = value;
  return p;
}

// Adds the values first, because the list needs their indices. On a fresh table two properties
// become values 0 and 1, and the list is value 2, which is returned. That is the number to hand to
// Place. No properties at all still give a list, with no members.
int32_t AddProperties(ValueTableWriter& table, const std::vector<Property>& properties) {
  std::vector<int32_t> members;
  for (const Property& p : properties) {
    switch (p.kind) {
      case Property::kBool:
        members.push_back(table.Bool(p.name, p.boolValue));
        break;
      case Property::kInt:
        members.push_back(table.Int(p.name, p.intValue));
        break;
      case Property::kFloat:
        members.push_back(table.Float(p.name, p.floatValue));
        break;
      case Property::kString:
        members.push_back(table.String(p.name, p.stringValue));
        break;
    }
  }
  return table.List("Properties", members);
}

// ---- Region -----------------------------------------------------------------------------------

Bytes BuildRegion(const std::vector<RegionEntry>& entries) {
  // The entries follow the count without gaps, at 44 bytes apiece: two words, two vectors of 12
  // bytes, the scale and two more words.
  ByteWriter w;
  w.U32(static_cast<uint32_t>(entries.size()));
  for (const RegionEntry& e : entries) {
    w.U32(e.objectHandle);
    w.U32(e.nameSymbol);
    Vec(w, e.position);
    Vec(w, e.rotation);
    w.F32(e.scale);
    w.I32(e.propertiesIndex);
    w.U32(e.hasProperties);
  }
  return w.bytes;
}

// ---- Object blocks ----------------------------------------------------------------------------

Bytes BuildMainBlock(uint32_t nameSymbol, uint32_t geometryBlock, uint32_t mappingBlock) {
  ByteWriter w;
  w.U32(nameSymbol);
  w.U32(geometryBlock);
  w.U32(mappingBlock);
  return w.bytes;
}

Bytes BuildMaterialBlock(const std::vector<MaterialSpec>& materials, const uint32_t params[5]) {
  static const uint32_t kDefaultParams[5] = {50, 50, 50, 100, 0};
  // An array parameter is really a pointer, so null is possible and selects the defaults. Any
  // other pointer must lead to five words, as the loop at the end reads that many.
  if (!params) params = kDefaultParams;
  ByteWriter w;
  w.U32(static_cast<uint32_t>(materials.size()));
  // The symbols are stored by column and not by material, hence three loops. Two materials give
  // name 0, name 1, suffix A 0, suffix A 1, suffix B 0, suffix B 1. Merging the loops would mix
  // the columns. The whole block is 24 + 24 bytes per material.
  for (const MaterialSpec& m : materials) w.U32(m.nameSymbol);
  for (const MaterialSpec& m : materials) w.U32(m.suffixASymbol);
  for (const MaterialSpec& m : materials) w.U32(m.suffixBSymbol);
  w.Zeros(12 * materials.size());
  for (int i = 0; i < 5; ++i) w.U32(params[i]);
  return w.bytes;
}

// Needs only the material block's handle: in this kind of object the texture coordinates and the
// material numbers are already part of BuildGeometry2's vertices and faces.
Bytes BuildMapping2(uint32_t materialBlock) {
  ByteWriter w;
  w.U32(materialBlock);
  return w.bytes;
}

Bytes BuildMapping1(uint32_t materialBlock, const Mapping1Spec& mapping) {
  ByteWriter w;
  w.U32(materialBlock);
  w.U32(static_cast<uint32_t>(mapping.texCoords.size()));
  w.U32(static_cast<uint32_t>(mapping.triangles.size()));
  for (const TexCoord& t : mapping.texCoords) {
    w.F32(t.u);
    w.F32(t.v);
  }
  for (const auto& triangle : mapping.triangles) {
    for (int32_t corner : triangle) w.I32(corner);
  }
  // One material number is written per triangle whatever the length of materials. Missing ones
  // become 0 and surplus ones are dropped, which keeps the block's length in line with the
  // triangle count above.
  for (size_t i = 0; i < mapping.triangles.size(); ++i) {
    w.I32(i < mapping.materials.size() ? mapping.materials[i] : 0);
  }
  return w.bytes;
}

Bytes BuildGeometry1(const Geometry1Spec& geometry) {
  ByteWriter w;
  // The positions start 40 bytes in: five words and 20 zero bytes. Both counts stand before the
  // data, so a reader can work out where the faces begin.
  w.U32(0);
  w.U32(geometry.word1);
  w.U32(0);
  w.U32(static_cast<uint32_t>(geometry.positions.size()));
  w.U32(static_cast<uint32_t>(geometry.faces.size()));
  w.Zeros(20);
  for (const Vector3& p : geometry.positions) Vec(w, p);
  for (const auto& face : geometry.faces) {
    for (uint32_t index : face) w.U32(index);
  }
  return w.bytes;
}

Bytes BuildGeometry2(const Geometry2Spec& geometry) {
  // The number of indices is stated ahead of the faces, so it has to be summed up first. A quad
  // and a triangle make 4 + 3 = 7.
  size_t indexCount = 0;
  for (const Face2Spec& face : geometry.faces) indexCount += face.corners.size();
  ByteWriter w;
  w.U32(0);
  w.U32(1);
  w.U32(0);
  for (float extent : geometry.extents) w.F32(extent);
  w.U32(static_cast<uint32_t>(geometry.positions.size()));
  w.U32(static_cast<uint32_t>(geometry.vertices.size()));
  w.U32(static_cast<uint32_t>(indexCount));
  w.U32(0);
  w.U32(static_cast<uint32_t>(geometry.faces.size()));
  for (const Vector3& p : geometry.positions) Vec(w, p);
  for (const Vertex2Spec& v : geometry.vertices) {
    w.U32(v.positionIndex);
    Vec(w, v.normal);
    w.F32(v.u);
    w.F32(v.v);
    w.U32(v.reserved1);
    w.U32(v.reserved2);
  }
  // The corners of the faces are written as one run, before the face records. Faces may differ in
  // corner count, so a record below gives its own count and where in that run it starts.
  for (const Face2Spec& face : geometry.faces) {
    for (int32_t corner : face.corners) w.I32(corner);
  }
  // Must follow the faces in the same order as the loop above. After a quad with firstIndex 0, the
  // next face starts at 4.
  uint32_t firstIndex = 0;
  for (const Face2Spec& face : geometry.faces) {
    w.U32(static_cast<uint32_t>(face.corners.size()));
    w.U32(firstIndex);
    w.Zeros(16);
    w.I32(face.material);
    w.U32(face.texFlags);
    w.U32(face.texI2);
    w.U32(face.texI3);
    firstIndex += static_cast<uint32_t>(face.corners.size());
  }
  return w.bytes;
}

// size is half the side: 10 gives a square 20 wide, centred on the origin at the given height. The
// corners run anticlockwise when seen from positive z. With a uvScale of 3 the texture coordinates
// run from 0 to 3 over a side.
Geometry2Spec QuadGeometry(float size, float height, float uvScale) {
  Geometry2Spec g;
  g.positions = {
      {-size, -size, height}, {size, -size, height}, {size, size, height}, {-size, size, height}};
  const float uv[4][2] = {{0, 0}, {uvScale, 0}, {uvScale, uvScale}, {0, uvScale}};
  for (uint32_t i = 0; i < 4; ++i) {
    Vertex2Spec v;
    v.positionIndex = i;
    v.u = uv[i][0];
    v.v = uv[i][1];
    g.vertices.push_back(v);
  }
  // Kind 2 wants the vertex-entry count to be a multiple of 3.
  for (uint32_t i = 0; i < 2; ++i) g.vertices.push_back(g.vertices[i]);
  // The face uses only entries 0 to 3. The two repeated entries just bring the count from 4 to 6.
  Face2Spec face;
  face.corners = {0, 1, 2, 3};
  g.faces.push_back(face);
  return g;
}

// ---- Levels in an archive ---------------------------------------------------------------------

uint32_t SceneBuilder::AddMainBlock(const std::string& name, uint32_t geometryBlock,
                                    uint32_t mappingBlock) {
  // The name is used twice, as a symbol inside the block's own bytes and as the block's name in
  // the archive.
  Bytes bytes = BuildMainBlock(static_cast<uint32_t>(Symbol(name)), geometryBlock, mappingBlock);
  return AddBlock(name, bytes, kGrfMainBlock);
}

uint32_t SceneBuilder::AddObject2(const std::string& name, const Geometry2Spec& geometry,
                                  const std::vector<MaterialSpec>& materials) {
  // The order follows the references: mapping needs the material's handle, and the main block
  // needs those of geometry and mapping. Without materials there is no mapping block, and the main
  // block holds 0 in its place.
  uint32_t geometryBlock = AddBlock(name + ".geom", BuildGeometry2(geometry));
  uint32_t mappingBlock = 0;
  if (!materials.empty()) {
    uint32_t materialBlock = AddBlock(name + ".mat", BuildMaterialBlock(materials));
    mappingBlock = AddBlock(name + ".map", BuildMapping2(materialBlock));
  }
  return AddMainBlock(name, geometryBlock, mappingBlock);
}

uint32_t SceneBuilder::AddObject1(const std::string& name, const Geometry1Spec& geometry,
                                  const std::vector<MaterialSpec>& materials,
                                  const Mapping1Spec* mapping) {
  uint32_t geometryBlock = AddBlock(name + ".geom", BuildGeometry1(geometry));
  uint32_t mappingBlock = 0;
  // The materials count only when there is a mapping. With a null mapping they are ignored and no
  // material block is added.
  if (mapping) {
    uint32_t materialBlock = AddBlock(name + ".mat", BuildMaterialBlock(materials));
    mappingBlock = AddBlock(name + ".map", BuildMapping1(materialBlock, *mapping));
  }
  return AddMainBlock(name, geometryBlock, mappingBlock);
}

MaterialSpec SceneBuilder::Material(const std::string& texture, const std::string& suffixA,
                                    const std::string& suffixB) {
  MaterialSpec m;
  // An empty text leaves the symbol at its default and adds nothing to the archive's symbols.
  if (!texture.empty()) m.nameSymbol = static_cast<uint32_t>(Symbol(texture));
  if (!suffixA.empty()) m.suffixASymbol = static_cast<uint32_t>(Symbol(suffixA));
  if (!suffixB.empty()) m.suffixBSymbol = static_cast<uint32_t>(Symbol(suffixB));
  return m;
}

RegionEntry& SceneBuilder::Place(uint32_t objectHandle, const std::string& name, Vector3 position,
                                 int32_t properties, float scale, Vector3 rotation) {
  RegionEntry e;
  e.objectHandle = objectHandle;
  e.nameSymbol = static_cast<uint32_t>(Symbol(name));
  e.position = position;
  e.rotation = rotation;
  e.scale = scale;
  e.propertiesIndex = properties;
  // A negative index means no properties, so the flag is derived from the sign. Whoever changes
  // propertiesIndex through the returned reference has to set this flag as well.
  e.hasProperties = properties >= 0 ? 1 : 0;
  region.push_back(e);
  // The reference allows fields without a parameter here to be set afterwards. It is good only
  // until the next Place, which may move the entries, and changes count only if made before
  // Finish.
  return region.back();
}

// Call this once, after the last Place and the last added value: both blocks are built from what
// has been gathered so far, and a second call would add them again. Leaving out the value table
// gives an archive without that block, while the region is written in either case.
void SceneBuilder::Finish(bool withValueTable) {
  if (withValueTable) AddBlock(".valuetable", values.Build());
  AddBlock(".region", BuildRegion(region));
}

bool SceneBuilder::Install() {
  // The scene goes through the written form of the archive, so it is read back by the archive
  // reader and not handed over as ready-made blocks. Finish must have run, or the region block is
  // not among the bytes. The result is whether the load succeeded.
  Bytes bytes = archive.Bytes();
  return grf.LoadFromMemory(bytes.data(), bytes.size(), "scene");
}
