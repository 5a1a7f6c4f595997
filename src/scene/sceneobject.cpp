// Placed objects: ids, bounds and world-space vertices; the scene collections.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "scene/scene.h"

#if defined(VV_SCENE_AVX2)
#include "scene/bounds_avx2.h"
#endif

std::vector<SceneObject*> gSceneObjects;
std::vector<SceneObject*> gRemovedObjects;
std::map<int32_t, std::vector<SceneObject*>> gTerrainLayers;
std::unique_ptr<TextureEntry> gSkyTexture;
PlayerStart gPlayerStart;
bool gBoundsMayUseAvx2 = true;

namespace {

const Vector3 kDefaultLightDir(-0.7f, 0.5f, -0.5f);
int32_t gNextObjectId = 1;

// Orientations remembered by the exact bits of their three angles. A level repeats few
// rotations over thousands of objects (most have none), and a turn costs six table lookups and
// three matrix products; the same bits give the same matrix, so a remembered one is exact.
class OrientationCache {
 public:
  Matrix3 Of(const Vector3& angles) {
    uint32_t bits[3];
    std::memcpy(bits, &angles.x, sizeof bits[0]);
    std::memcpy(bits + 1, &angles.y, sizeof bits[1]);
    std::memcpy(bits + 2, &angles.z, sizeof bits[2]);
    uint32_t hash = bits[0] ^ (bits[1] * 0x85EBCA77u) ^ (bits[2] * 0xC2B2AE3Du);
    hash ^= hash >> 16;
    hash *= 0x7FEB352Du;
    hash ^= hash >> 15;
    Entry& entry = entries_[hash % kEntries];
    if (!entry.filled || std::memcmp(entry.bits, bits, sizeof bits) != 0) {
      entry.filled = true;
      std::memcpy(entry.bits, bits, sizeof bits);
      entry.orientation = OrientationFromRadians(angles);
    }
    return entry.orientation;
  }

 private:
  static constexpr size_t kEntries = 4096;
  class Entry {
   public:
    bool filled = false;
    uint32_t bits[3] = {};
    Matrix3 orientation;
  };
  Entry entries_[kEntries];
};

// One per thread: the height rebuild measures objects on several threads at once.
thread_local OrientationCache gOrientations;

}  // namespace

SceneObject::SceneObject() : id(gNextObjectId++) {}

Matrix3 SceneObject::Orientation() const {
  return gOrientations.Of(rotation);
}

uint32_t SceneObject::VertexCount() const {
  return model ? static_cast<uint32_t>(model->vertices.size()) : 0;
}

Vector3 SceneObject::WorldVertex(uint32_t i) const {
  return WorldVertex(i, Orientation());
}

namespace {

// orientation · (scale × p), written out: this runs for every vertex of every placed object.
Vector3 Turned(const Matrix3& orientation, float scale, const ObjectVertex& vertex) {
  const float* m = orientation.m;
  float x = vertex.x * scale, y = vertex.y * scale, z = vertex.z * scale;
  return Vector3(m[0] * x + m[1] * y + m[2] * z, m[3] * x + m[4] * y + m[5] * z,
                 m[6] * x + m[7] * y + m[8] * z);
}

// What ComputeBounds gathers over the vertices: the box and the largest squared length (the
// largest squared length gives the largest length, sqrt being monotonic).
class Extent {
 public:
  Vector3 low, high;
  float radiusSquared = 0;
};

void AddInOrder(const SceneObject& object, const Matrix3& orientation, Extent& extent) {
  Vector3 low = extent.low, high = extent.high;
  float radiusSquared = extent.radiusSquared;
  for (const ObjectVertex& vertex : object.model->vertices) {
    Vector3 w = Turned(orientation, object.scale, vertex);
    radiusSquared = std::max(radiusSquared, Dot(w, w));
    w += object.position;
    low = Vector3(std::min(low.x, w.x), std::min(low.y, w.y), std::min(low.z, w.z));
    high = Vector3(std::max(high.x, w.x), std::max(high.y, w.y), std::max(high.z, w.z));
  }
  extent = Extent{low, high, radiusSquared};
}

#if defined(__SSE__)

float LowestOf(__m128 v) {
  float f[4];
  _mm_storeu_ps(f, v);
  return std::min(std::min(f[0], f[1]), std::min(f[2], f[3]));
}

float HighestOf(__m128 v) {
  float f[4];
  _mm_storeu_ps(f, v);
  return std::max(std::max(f[0], f[1]), std::max(f[2], f[3]));
}

// TurnedExtentAvx2 four lanes wide, for processors without AVX2.
void TurnedExtentSse(const float* px, const float* py, const float* pz, size_t count, float scale,
                     const float orientation[9], float low[3], float high[3],
                     float& radiusSquared) {
  const __m128 s = _mm_set1_ps(scale);
  __m128 m[9];
  for (int k = 0; k < 9; ++k) m[k] = _mm_set1_ps(orientation[k]);
  const float infinity = std::numeric_limits<float>::infinity();
  __m128 lowX = _mm_set1_ps(infinity), lowY = lowX, lowZ = lowX;
  __m128 highX = _mm_set1_ps(-infinity), highY = highX, highZ = highX;
  __m128 longest = _mm_set1_ps(radiusSquared);
  for (size_t i = 0; i < count; i += 4) {
    __m128 x = _mm_mul_ps(_mm_loadu_ps(px + i), s);
    __m128 y = _mm_mul_ps(_mm_loadu_ps(py + i), s);
    __m128 z = _mm_mul_ps(_mm_loadu_ps(pz + i), s);
    __m128 wx =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(m[0], x), _mm_mul_ps(m[1], y)), _mm_mul_ps(m[2], z));
    __m128 wy =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(m[3], x), _mm_mul_ps(m[4], y)), _mm_mul_ps(m[5], z));
    __m128 wz =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(m[6], x), _mm_mul_ps(m[7], y)), _mm_mul_ps(m[8], z));
    __m128 lengthSquared =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(wx, wx), _mm_mul_ps(wy, wy)), _mm_mul_ps(wz, wz));
    // As std::min(low, w) and std::max(high, w): a NaN candidate leaves the running value.
    longest = _mm_max_ps(lengthSquared, longest);
    lowX = _mm_min_ps(wx, lowX);
    lowY = _mm_min_ps(wy, lowY);
    lowZ = _mm_min_ps(wz, lowZ);
    highX = _mm_max_ps(wx, highX);
    highY = _mm_max_ps(wy, highY);
    highZ = _mm_max_ps(wz, highZ);
  }
  low[0] = LowestOf(lowX);
  low[1] = LowestOf(lowY);
  low[2] = LowestOf(lowZ);
  high[0] = HighestOf(highX);
  high[1] = HighestOf(highY);
  high[2] = HighestOf(highZ);
  radiusSquared = HighestOf(longest);
}

// The box and the squared radius of the turned vertices several at a time, per vertex with the
// same products and sums in the same order as AddInOrder, so the same floats. Where AddInOrder
// moves each vertex to the position before comparing, this takes the lowest and highest turned
// vertex and moves only those: adding a finite position is monotonic, so it moves the lowest to
// the lowest. The order of the vertices could only show where two candidates compare equal
// with different bits, +0 and -0; a sum is -0 only when both its terms are, so without a -0 in
// the position no candidate is -0. The starting box comes last and wins ties, as it does when
// it comes first in AddInOrder. For such objects only (SuitsByFour).
void AddByFour(const SceneObject& object, const PackedPositions& positions,
               const Matrix3& orientation, Extent& extent) {
  float low[3], high[3], radiusSquared = extent.radiusSquared;
  const float *px = positions.x.data(), *py = positions.y.data(), *pz = positions.z.data();
  size_t count = positions.x.size();
#if defined(VV_SCENE_AVX2)
  static const bool hasAvx2 = __builtin_cpu_supports("avx2");
  if (hasAvx2 && gBoundsMayUseAvx2) {
    TurnedExtentAvx2(px, py, pz, count, object.scale, orientation.m, low, high, radiusSquared);
  } else {
    TurnedExtentSse(px, py, pz, count, object.scale, orientation.m, low, high, radiusSquared);
  }
#else
  TurnedExtentSse(px, py, pz, count, object.scale, orientation.m, low, high, radiusSquared);
#endif
  const Vector3& p = object.position;
  extent.low = Vector3(std::min(extent.low.x, low[0] + p.x), std::min(extent.low.y, low[1] + p.y),
                       std::min(extent.low.z, low[2] + p.z));
  extent.high =
      Vector3(std::max(extent.high.x, high[0] + p.x), std::max(extent.high.y, high[1] + p.y),
              std::max(extent.high.z, high[2] + p.z));
  extent.radiusSquared = radiusSquared;
}

bool IsNegativeZero(float f) {
  return f == 0 && std::signbit(f);
}

bool HasNegativeZero(const Vector3& v) {
  return IsNegativeZero(v.x) || IsNegativeZero(v.y) || IsNegativeZero(v.z);
}

bool SuitsByFour(const SceneObject& object) {
  const Vector3& p = object.position;
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && !HasNegativeZero(p);
}

#endif

}  // namespace

std::string ObjectClass(const SceneObject& object) {
  if (object.propertiesIndex < 0) return "CInstance";
  return gValueTable.GetString(object.propertiesIndex, "Class");
}

Vector3 SceneObject::WorldVertex(uint32_t i, const Matrix3& orientation) const {
  return Turned(orientation, scale, model->vertices[i]) + position;
}

namespace {

// Bounds of object from its start box, from the model's packed positions when it has vertices
// and suits them (packed: those of its model, or null to have them packed here).
void BoundsOf(SceneObject& object, const PackedPositions* packed) {
  object.bounds.centre = object.position;
  Extent extent{object.boundsMin, object.boundsMax, 0};
  if (object.VertexCount() > 0) {
    Matrix3 orientation = object.Orientation();
#if defined(__SSE__)
    if (SuitsByFour(object)) {
      thread_local PackedPositions own;
      if (!packed) {
        own.Of(object.model->vertices);
        packed = &own;
      }
      AddByFour(object, *packed, orientation, extent);
    } else {
      AddInOrder(object, orientation, extent);
    }
#else
    AddInOrder(object, orientation, extent);
#endif
  }
  object.boundsMin = extent.low;
  object.boundsMax = extent.high;
  object.bounds.radius = std::sqrt(extent.radiusSquared);
}

}  // namespace

void SceneObject::ComputeBounds() {
  BoundsOf(*this, nullptr);
}

void SceneObject::ComputeBounds(const PackedPositions& packed) {
  BoundsOf(*this, &packed);
}

void PackedPositions::Of(const std::vector<ObjectVertex>& vertices) {
  size_t n = vertices.size(), padded = (n + 7) / 8 * 8;
  x.resize(padded);
  y.resize(padded);
  z.resize(padded);
  for (size_t i = 0; i < padded; ++i) {
    const ObjectVertex& vertex = vertices[std::min(i, n - 1)];
    x[i] = vertex.x;
    y[i] = vertex.y;
    z[i] = vertex.z;
  }
}

void ResetScene() {
  for (SceneObject* object : gSceneObjects) delete object;
  gSceneObjects.clear();
  for (SceneObject* object : gRemovedObjects) delete object;
  gRemovedObjects.clear();
  for (auto& [key, layer] : gTerrainLayers) {
    for (SceneObject* object : layer) delete object;
  }
  gTerrainLayers.clear();
  ResetGeometry();
  gValueTable.Clear();
  gSkyTexture.reset();
  gLightDir = kDefaultLightDir;
  gCameraPos = Vector3(9, -3, 5);
  gCameraYaw = 0;
  gPlayerStart = PlayerStart();
  gNextObjectId = 1;
}
