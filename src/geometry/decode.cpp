// The mapping, material and geometry blocks of an object, decoded into its GeometryScratch.
// Every table is checked against its block before it is read or allocated for.
#include <algorithm>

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

Vector3 ReadVector(ByteReader& reader) {
  Vector3 v;
  reader.ReadF32(v.x);
  reader.ReadF32(v.y);
  reader.ReadF32(v.z);
  return v;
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
  for (TexCoord& tex : scratch.texCoords) {
    reader.ReadF32(tex.u);
    reader.ReadF32(tex.v);
  }
  for (TriangleCorners& triangle : scratch.corners) {
    for (int32_t& corner : triangle.index) reader.ReadI32(corner);
  }
  for (int32_t& material : scratch.materialIndices) reader.ReadI32(material);
  return true;
}

// The zig-zag strip over a polygon's corners c0 … c(n−1).
template <typename Emit>
void Triangulate(const std::vector<int32_t>& c, Emit emit) {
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
  Face2 face;
  block.U32At(offset, face.cornerCount);
  block.U32At(offset + 4, face.firstIndex);
  block.I32At(offset + 24, face.material);
  block.U32At(offset + 28, face.texFlags);
  block.U32At(offset + 32, face.texI2);
  block.U32At(offset + 36, face.texI3);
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

bool ReadVertexEntries(GeometryScratch& scratch, ByteReader& reader,
                       const Geometry2Layout& layout) {
  reader.Seek(layout.vertexOffset);
  for (uint32_t i = 0; i < layout.vertexCount; ++i) {
    uint32_t positionIndex, reserved1, reserved2;
    reader.ReadU32(positionIndex);
    if (positionIndex >= layout.positionCount) return RefuseObject(kIndexOver);
    ByteReader position = reader;
    position.Seek(kGeometry2Header + 12 * size_t{positionIndex});
    scratch.positions[i] = ReadVector(position);
    scratch.normals[i] = ReadVector(reader);
    reader.ReadF32(scratch.texCoords[i].u);
    reader.ReadF32(scratch.texCoords[i].v);
    reader.ReadU32(reserved1);
    reader.ReadU32(reserved2);
    if (reserved1 != 1 || reserved2 != 0) return RefuseObject("New values in geom2 normal list");
  }
  return true;
}

// One pass per material, faces in order within it: a stable order by material, without the
// faces whose material no pass takes. Without materials one pass takes every face.
std::vector<uint32_t> FacesInPassOrder(const std::vector<Face2>& faces, uint32_t materialCount) {
  std::vector<uint32_t> order;
  order.reserve(faces.size());
  for (uint32_t f = 0; f < faces.size(); ++f) {
    int32_t material = faces[f].material;
    if (materialCount == 0 || (material >= 0 && static_cast<uint32_t>(material) < materialCount)) {
      order.push_back(f);
    }
  }
  if (materialCount > 0) {
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return faces[a].material < faces[b].material; });
  }
  return order;
}

// The checks of one face, then its triangles; polygon is working space for its corners.
bool EmitFace(GeometryScratch& scratch, const ByteReader& reader, const Geometry2Layout& layout,
              const Face2& face, std::vector<int32_t>& polygon) {
  if (face.texFlags != 0 && face.texFlags != 4)
    return RefuseObject("New value for geom2 tex.flags");
  if (face.texI2 != 0) return RefuseObject("New value for geom2 tex.i2");
  if (face.texI3 != scratch.texI3) return RefuseObject("Varying values for geom2 tex.i3");

  polygon.resize(face.cornerCount);
  for (uint32_t k = 0; k < face.cornerCount; ++k) {
    reader.I32At(layout.indexOffset + 4 * (uint64_t{face.firstIndex} + k), polygon[k]);
    if (polygon[k] < 0 || static_cast<uint32_t>(polygon[k]) >= layout.vertexCount) {
      return RefuseObject(kIndexOver);
    }
  }
  uint8_t flag = face.texFlags == 4 ? 1 : 0;
  Triangulate(polygon, [&](int32_t a, int32_t b, int32_t c) {
    TriangleCorners triangle;
    triangle.index[0] = a;
    triangle.index[1] = b;
    triangle.index[2] = c;
    scratch.corners.push_back(triangle);
    scratch.materialIndices.push_back(face.material);
    scratch.flags.push_back(flag);
  });
  return true;
}

}  // namespace

bool RefuseObject(const char* text) {
  ThePlatform().MessageBox(text, kUnexpectedEventTitle, kBoxOk | kBoxOwnedByMainWindow);
  return false;
}

void GeometryScratch::AllocateVertices(uint32_t count) {
  vertexCount = count;
  positions.assign(count, Vector3());
  texCoords.assign(count, TexCoord());
  normals.assign(count, Vector3());
}

void GeometryScratch::AllocateTriangles(uint32_t count) {
  triangleCount = count;
  corners.assign(count, TriangleCorners());
  materialIndices.assign(count, 0);
  flags.assign(count, 0);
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
  std::fill(scratch.normals.begin(), scratch.normals.end(), Vector3(1, 1, 1));
  std::fill(scratch.positions.begin(), scratch.positions.end(), Vector3());

  for (uint32_t t = 0; t < scratch.triangleCount; ++t) {
    for (int k = 0; k < 3; ++k) {
      uint32_t positionIndex;
      reader.U32At(facesOffset + 12 * uint64_t{t} + 4 * k, positionIndex);
      int32_t& corner = scratch.corners[t].index[k];
      if (!scratch.hasMapping) corner = static_cast<int32_t>(positionIndex);
      if (static_cast<uint32_t>(corner) >= scratch.vertexCount || positionIndex >= positionCount) {
        return RefuseObject(kFaceOverrun);
      }
      reader.Seek(kGeometry1Header + 12 * size_t{positionIndex});
      scratch.positions[corner] = ReadVector(reader);
    }
  }
  return true;
}

bool DecodeGeometry2(GeometryScratch& scratch, GrfFile& archive, uint32_t geometryHandle) {
  const GrfBlock* block = archive.GetBlock(geometryHandle);
  ByteReader reader = block ? block->Reader() : ByteReader();
  Geometry2Layout layout;
  if (!ReadLayout(reader, scratch, layout)) return RefuseObject(kIndexOver);

  std::vector<Face2> faces(layout.faceCount);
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

  scratch.corners.reserve(static_cast<size_t>(triangleBound));
  scratch.materialIndices.reserve(static_cast<size_t>(triangleBound));
  scratch.flags.reserve(static_cast<size_t>(triangleBound));
  std::vector<int32_t> polygon;
  for (uint32_t f : FacesInPassOrder(faces, scratch.materialCount)) {
    if (!EmitFace(scratch, reader, layout, faces[f], polygon)) return false;
  }
  scratch.triangleCount = static_cast<uint32_t>(scratch.corners.size());
  if (int64_t{scratch.triangleCount} != triangleTotal) {
    return RefuseObject("Can't write type 1 yet");
  }
  return true;
}
