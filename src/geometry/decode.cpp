// The mapping, material and geometry blocks of an object, decoded into its GeometryScratch.
// Every table is checked against its block before it is read or allocated for.
#include <algorithm>
#include <cstring>

#include "geometry/geometry.h"
#include "platform/platform.h"

namespace {

constexpr const char* kIndexOver = "index over";
constexpr const char* kFaceOverrun = "face overrun";

constexpr size_t kMaterialHeader = 4;
constexpr size_t kMaterialBytesPerEntry = 24;  // names, two suffixes and three unread arrays
constexpr size_t kMaterialParamsBytes = 20;

constexpr size_t kGeometry1Header = 40;
constexpr size_t kGeometry2Header = 44;
constexpr size_t kVertexEntrySize = 32;
constexpr size_t kFaceSize = 40;

// True when a table of count records of recordSize bytes fits in the reader from offset on.
bool TableFits(const ByteReader& reader, uint64_t offset, uint64_t count, uint64_t recordSize) {
  return offset <= reader.Size() && count <= (reader.Size() - offset) / recordSize;
}

float FloatOf(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

void SetPosition(ObjectVertex& vertex, const Vector3& position) {
  vertex.x = position.x;
  vertex.y = position.y;
  vertex.z = position.z;
}

// Three floats at offset, which the caller has checked to lie in the block.
Vector3 VectorAt(const ByteReader& reader, size_t offset) {
  uint32_t w[3] = {};
  reader.U32sAt(offset, w, 3);
  return Vector3(FloatOf(w[0]), FloatOf(w[1]), FloatOf(w[2]));
}

bool ReadMaterials(GeometryScratch& scratch, const GrfBlock& block) {
  ByteReader reader = block.Reader();
  uint32_t count;
  if (!reader.ReadU32(count)) return RefuseObject(kIndexOver);
  uint64_t paramsOffset = kMaterialHeader + uint64_t{count} * kMaterialBytesPerEntry;
  if (!TableFits(reader, kMaterialHeader, count, kMaterialBytesPerEntry) ||
      paramsOffset + kMaterialParamsBytes > reader.Size()) {
    return RefuseObject(kIndexOver);
  }
  scratch.materialCount = count;
  scratch.mappings.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    MaterialMapping& mapping = scratch.mappings[i];
    mapping.index = static_cast<int32_t>(i);
    reader.U32At(kMaterialHeader + 4 * size_t{i}, mapping.nameSymbol);
    reader.U32At(kMaterialHeader + 4 * (size_t{count} + i), mapping.suffixASymbol);
    reader.U32At(kMaterialHeader + 4 * (2 * size_t{count} + i), mapping.suffixBSymbol);
  }
  reader.Seek(paramsOffset);
  for (uint32_t& param : scratch.materialParams) reader.ReadU32(param);
  return true;
}

// Kind 1 only: texture coordinates and the triangle list, after the material handle.
bool ReadKind1Mapping(GeometryScratch& scratch, ByteReader& reader) {
  uint32_t vertexCount, triangleCount;
  if (!reader.ReadU32(vertexCount) || !reader.ReadU32(triangleCount)) {
    return RefuseObject(kIndexOver);
  }
  uint64_t needed = 8 * uint64_t{vertexCount} + 16 * uint64_t{triangleCount};
  if (needed > reader.Remaining()) return RefuseObject(kIndexOver);

  scratch.AllocateVertices(vertexCount);
  scratch.AllocateTriangles(triangleCount);
  size_t at = reader.Position();
  for (ObjectVertex& vertex : scratch.vertices) {
    uint32_t w[2] = {};
    reader.U32sAt(at, w, 2);
    vertex.u = FloatOf(w[0]);
    vertex.v = FloatOf(w[1]);
    at += 8;
  }
  for (ObjectTriangle& triangle : scratch.triangles) {
    uint32_t w[3] = {};
    reader.U32sAt(at, w, 3);
    for (int k = 0; k < 3; ++k) triangle.corners[k] = static_cast<int32_t>(w[k]);
    at += 12;
  }
  for (ObjectTriangle& triangle : scratch.triangles) {
    reader.I32At(at, triangle.material);
    at += 4;
  }
  return true;
}

// The zig-zag strip over a polygon's corners c0 … c(n−1).
template <typename Emit>
void Triangulate(const std::vector<uint32_t>& c, Emit emit) {
  int n = static_cast<int>(c.size());
  int half = (n - 1) / 2;
  for (int m = 0; m < half; ++m) {
    emit(c[m], c[m + 1], c[n - 1 - m]);
    if (m + 1 < half || n % 2 == 0) emit(c[m + 1], c[n - 2 - m], c[n - 1 - m]);
  }
}

class Face2 {
 public:
  uint32_t cornerCount = 0;
  uint32_t firstIndex = 0;
  int32_t material = 0;
  uint32_t texFlags = 0;
  uint32_t texI2 = 0;
  uint32_t texI3 = 0;
};

Face2 ReadFace(const ByteReader& block, size_t offset) {
  uint32_t w[kFaceSize / 4] = {};
  block.U32sAt(offset, w, kFaceSize / 4);
  Face2 face;
  face.cornerCount = w[0];
  face.firstIndex = w[1];
  face.material = static_cast<int32_t>(w[6]);
  face.texFlags = w[7];
  face.texI2 = w[8];
  face.texI3 = w[9];
  return face;
}

// Where the four tables of a kind-2 block lie; all of them inside the block.
class Geometry2Layout {
 public:
  uint32_t positionCount = 0, vertexCount = 0, indexCount = 0, faceCount = 0;
  uint64_t vertexOffset = 0, indexOffset = 0, faceOffset = 0;
};

// The header (extents into the scratch) and the table layout; false when a table overruns.
bool ReadLayout(ByteReader& reader, GeometryScratch& scratch, Geometry2Layout& layout) {
  if (reader.Size() < kGeometry2Header) return false;
  reader.Seek(12);
  for (float& extent : scratch.extents) reader.ReadF32(extent);
  reader.U32At(24, layout.positionCount);
  reader.U32At(28, layout.vertexCount);
  reader.U32At(32, layout.indexCount);
  reader.U32At(40, layout.faceCount);
  layout.vertexOffset = kGeometry2Header + 12 * uint64_t{layout.positionCount};
  layout.indexOffset = layout.vertexOffset + kVertexEntrySize * uint64_t{layout.vertexCount};
  layout.faceOffset = layout.indexOffset + 4 * uint64_t{layout.indexCount};
  return TableFits(reader, kGeometry2Header, layout.positionCount, 12) &&
         TableFits(reader, layout.vertexOffset, layout.vertexCount, kVertexEntrySize) &&
         TableFits(reader, layout.indexOffset, layout.indexCount, 4) &&
         TableFits(reader, layout.faceOffset, layout.faceCount, kFaceSize);
}

// The triangle total of the faces (n − 2 each) and the number a decode can emit at most.
// Every face's corners must lie in the index list. Faces with their own corners give fewer
// triangles than index entries; a larger bound only comes from faces that overlap, and is
// refused so that a small block cannot ask for an unbounded triangle list.
bool CountTriangles(const std::vector<Face2>& faces, uint32_t indexCount, int64_t& total,
                    int64_t& bound) {
  for (const Face2& face : faces) {
    if (uint64_t{face.firstIndex} + face.cornerCount > indexCount) return false;
    total += int64_t{face.cornerCount} - 2;
    bound += std::max<int64_t>(int64_t{face.cornerCount} - 2, 0);
  }
  return bound <= int64_t{indexCount};
}

bool ReadVertexEntries(GeometryScratch& scratch, const ByteReader& reader,
                       const Geometry2Layout& layout) {
  for (uint32_t i = 0; i < layout.vertexCount; ++i) {
    uint32_t entry[kVertexEntrySize / 4] = {};
    reader.U32sAt(layout.vertexOffset + kVertexEntrySize * size_t{i}, entry, kVertexEntrySize / 4);
    uint32_t positionIndex = entry[0];
    if (positionIndex >= layout.positionCount) return RefuseObject(kIndexOver);
    ObjectVertex& vertex = scratch.vertices[i];
    SetPosition(vertex, VectorAt(reader, kGeometry2Header + 12 * size_t{positionIndex}));
    vertex.nx = FloatOf(entry[1]);
    vertex.ny = FloatOf(entry[2]);
    vertex.nz = FloatOf(entry[3]);
    vertex.u = FloatOf(entry[4]);
    vertex.v = FloatOf(entry[5]);
    if (entry[6] != 1 || entry[7] != 0) return RefuseObject("New values in geom2 normal list");
  }
  return true;
}

// One pass per material, faces in order within it: a stable order by material, without the
// faces whose material no pass takes. Without materials one pass takes every face. A counting
// sort: one count per material, then every face to its place.
void FacesInPassOrder(const std::vector<Face2>& faces, uint32_t materialCount,
                      std::vector<uint32_t>& firstOfMaterial, std::vector<uint32_t>& order) {
  order.clear();
  if (materialCount == 0) {
    for (uint32_t f = 0; f < faces.size(); ++f) order.push_back(f);
    return;
  }
  auto taken = [&](int32_t material) {
    return material >= 0 && static_cast<uint32_t>(material) < materialCount;
  };
  firstOfMaterial.assign(size_t{materialCount} + 1, 0);
  for (const Face2& face : faces) {
    if (taken(face.material)) ++firstOfMaterial[face.material + 1];
  }
  for (uint32_t m = 0; m < materialCount; ++m) firstOfMaterial[m + 1] += firstOfMaterial[m];
  order.resize(firstOfMaterial[materialCount]);
  for (uint32_t f = 0; f < faces.size(); ++f) {
    if (taken(faces[f].material)) order[firstOfMaterial[faces[f].material]++] = f;
  }
}

// The checks of one face, then its triangles; polygon is working space for its corners.
bool EmitFace(GeometryScratch& scratch, const ByteReader& reader, const Geometry2Layout& layout,
              const Face2& face, std::vector<uint32_t>& polygon) {
  if (face.texFlags != 0 && face.texFlags != 4)
    return RefuseObject("New value for geom2 tex.flags");
  if (face.texI2 != 0) return RefuseObject("New value for geom2 tex.i2");
  if (face.texI3 != scratch.texI3) return RefuseObject("Varying values for geom2 tex.i3");

  polygon.resize(face.cornerCount);
  reader.U32sAt(layout.indexOffset + 4 * uint64_t{face.firstIndex}, polygon.data(),
                face.cornerCount);
  for (uint32_t corner : polygon) {
    if (static_cast<int32_t>(corner) < 0 || corner >= layout.vertexCount) {
      return RefuseObject(kIndexOver);
    }
  }
  uint8_t flag = face.texFlags == 4 ? 1 : 0;
  Triangulate(polygon, [&](uint32_t a, uint32_t b, uint32_t c) {
    ObjectTriangle triangle;
    triangle.corners[0] = static_cast<int32_t>(a);
    triangle.corners[1] = static_cast<int32_t>(b);
    triangle.corners[2] = static_cast<int32_t>(c);
    triangle.material = face.material;
    scratch.triangles.push_back(triangle);
    scratch.flags.push_back(flag);
  });
  return true;
}

// Working space of the kind-2 decoder, kept from one object to the next (the loader runs on one
// thread) so that a level load does not allocate it per object.
class Geometry2Work {
 public:
  std::vector<Face2> faces;
  std::vector<uint32_t> firstOfMaterial;
  std::vector<uint32_t> order;
  std::vector<uint32_t> polygon;
};

Geometry2Work gGeometry2Work;

}  // namespace

bool RefuseObject(const char* text) {
  ThePlatform().MessageBox(text, kUnexpectedEventTitle, kBoxOk | kBoxOwnedByMainWindow);
  return false;
}

void GeometryScratch::AllocateVertices(uint32_t count) {
  vertexCount = count;
  vertices.assign(count, ObjectVertex());
}

void GeometryScratch::AllocateTriangles(uint32_t count) {
  triangleCount = count;
  triangles.assign(count, ObjectTriangle());
  flags.assign(count, 0);
}

void GeometryScratch::Reset() {
  const GeometryScratch fresh;  // its arrays are empty: nothing is allocated
  std::copy(std::begin(fresh.name), std::end(fresh.name), name);
  kind = fresh.kind;
  std::copy(std::begin(fresh.extents), std::end(fresh.extents), extents);
  AllocateVertices(0);
  inlineMapping = fresh.inlineMapping;
  AllocateTriangles(0);
  hasMapping = fresh.hasMapping;
  materialCount = fresh.materialCount;
  mappings.clear();
  std::copy(std::begin(fresh.materialParams), std::end(fresh.materialParams), materialParams);
  texI3 = fresh.texI3;
}

bool DecodeMapping(GeometryScratch& scratch, GrfFile& archive, uint32_t mappingHandle) {
  scratch.hasMapping = mappingHandle != 0;
  if (!scratch.hasMapping) return true;

  const GrfBlock* mapping = archive.GetBlock(mappingHandle);
  if (!mapping) return RefuseObject(kIndexOver);
  ByteReader reader = mapping->Reader();
  uint32_t materialHandle;
  if (!reader.ReadU32(materialHandle)) return RefuseObject(kIndexOver);
  const GrfBlock* material = materialHandle ? archive.GetBlock(materialHandle) : nullptr;
  if (!material) return RefuseObject("Mapping but no material");
  if (!ReadMaterials(scratch, *material)) return false;
  return scratch.kind != 1 || ReadKind1Mapping(scratch, reader);
}

bool DecodeGeometry1(GeometryScratch& scratch, GrfFile& archive, uint32_t geometryHandle) {
  const GrfBlock* block = archive.GetBlock(geometryHandle);
  ByteReader reader = block ? block->Reader() : ByteReader();
  uint32_t positionCount, faceCount;
  if (!reader.U32At(12, positionCount) || !reader.U32At(16, faceCount)) {
    return RefuseObject(kFaceOverrun);
  }
  if (scratch.hasMapping && faceCount != scratch.triangleCount) {
    return RefuseObject("type1 NumFaces not match");
  }
  uint64_t facesOffset = kGeometry1Header + 12 * uint64_t{positionCount};
  if (!TableFits(reader, kGeometry1Header, positionCount, 12) ||
      !TableFits(reader, facesOffset, faceCount, 12)) {
    return RefuseObject(kFaceOverrun);
  }

  if (!scratch.hasMapping) {
    scratch.AllocateVertices(3 * faceCount);
    scratch.AllocateTriangles(faceCount);
  }
  if (scratch.vertexCount == 0) scratch.AllocateVertices(3 * scratch.triangleCount);
  scratch.inlineMapping = false;
  for (ObjectVertex& vertex : scratch.vertices) {
    vertex.nx = vertex.ny = vertex.nz = 1;
    vertex.x = vertex.y = vertex.z = 0;
  }

  for (uint32_t t = 0; t < scratch.triangleCount; ++t) {
    uint32_t positionIndices[3] = {};
    reader.U32sAt(facesOffset + 12 * uint64_t{t}, positionIndices, 3);
    for (int k = 0; k < 3; ++k) {
      uint32_t positionIndex = positionIndices[k];
      int32_t& corner = scratch.triangles[t].corners[k];
      if (!scratch.hasMapping) corner = static_cast<int32_t>(positionIndex);
      if (static_cast<uint32_t>(corner) >= scratch.vertexCount || positionIndex >= positionCount) {
        return RefuseObject(kFaceOverrun);
      }
      SetPosition(scratch.vertices[corner],
                  VectorAt(reader, kGeometry1Header + 12 * size_t{positionIndex}));
    }
  }
  return true;
}

bool DecodeGeometry2(GeometryScratch& scratch, GrfFile& archive, uint32_t geometryHandle) {
  const GrfBlock* block = archive.GetBlock(geometryHandle);
  ByteReader reader = block ? block->Reader() : ByteReader();
  Geometry2Layout layout;
  if (!ReadLayout(reader, scratch, layout)) return RefuseObject(kIndexOver);

  std::vector<Face2>& faces = gGeometry2Work.faces;
  faces.resize(layout.faceCount);
  for (uint32_t f = 0; f < layout.faceCount; ++f) {
    faces[f] = ReadFace(reader, layout.faceOffset + kFaceSize * size_t{f});
  }
  int64_t triangleTotal = 0, triangleBound = 0;
  if (!CountTriangles(faces, layout.indexCount, triangleTotal, triangleBound)) {
    return RefuseObject(kIndexOver);
  }
  if (layout.vertexCount % 3 != 0) return RefuseObject("Unexpected number of normals");

  scratch.AllocateVertices(layout.vertexCount);
  scratch.AllocateTriangles(0);
  scratch.inlineMapping = true;
  if (!ReadVertexEntries(scratch, reader, layout)) return false;
  if (!faces.empty()) scratch.texI3 = faces[0].texI3;

  scratch.triangles.reserve(static_cast<size_t>(triangleBound));
  scratch.flags.reserve(static_cast<size_t>(triangleBound));
  FacesInPassOrder(faces, scratch.materialCount, gGeometry2Work.firstOfMaterial,
                   gGeometry2Work.order);
  for (uint32_t f : gGeometry2Work.order) {
    if (!EmitFace(scratch, reader, layout, faces[f], gGeometry2Work.polygon)) return false;
  }
  scratch.triangleCount = static_cast<uint32_t>(scratch.triangles.size());
  if (int64_t{scratch.triangleCount} != triangleTotal) {
    return RefuseObject("Can't write type 1 yet");
  }
  return true;
}
