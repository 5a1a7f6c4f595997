// Placed objects: ids, bounds and world-space vertices; the scene collections.
#include <algorithm>
#include <cmath>

#include "scene/scene.h"

std::vector<SceneObject*> gSceneObjects;
std::map<int32_t, std::vector<SceneObject*>> gTerrainLayers;
std::unique_ptr<TextureEntry> gSkyTexture;

namespace {

const Vector3 kDefaultLightDir(-0.7f, 0.5f, -0.5f);
int32_t gNextObjectId = 1;

}  // namespace

SceneObject::SceneObject() : id(gNextObjectId++) {}

Matrix3 SceneObject::Orientation() const {
  return OrientationFromRadians(rotation);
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

}  // namespace

Vector3 SceneObject::WorldVertex(uint32_t i, const Matrix3& orientation) const {
  return Turned(orientation, scale, model->vertices[i]) + position;
}

void SceneObject::ComputeBounds() {
  Matrix3 orientation = Orientation();
  bounds.centre = position;
  // The largest squared length gives the largest length: sqrt is monotonic.
  float radiusSquared = 0;
  Vector3 low = boundsMin, high = boundsMax;
  for (uint32_t i = 0; i < VertexCount(); ++i) {
    Vector3 w = Turned(orientation, scale, model->vertices[i]);
    radiusSquared = std::max(radiusSquared, Dot(w, w));
    w += position;
    low = Vector3(std::min(low.x, w.x), std::min(low.y, w.y), std::min(low.z, w.z));
    high = Vector3(std::max(high.x, w.x), std::max(high.y, w.y), std::max(high.z, w.z));
  }
  boundsMin = low;
  boundsMax = high;
  bounds.radius = std::sqrt(radiusSquared);
}

void ResetScene() {
  for (SceneObject* object : gSceneObjects) delete object;
  gSceneObjects.clear();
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
  gNextObjectId = 1;
}
