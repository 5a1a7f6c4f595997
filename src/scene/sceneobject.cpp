// Placed objects: ids, bounds and world-space vertices; the scene collections.
#include <algorithm>

#include "scene/scene.h"

std::vector<SceneObject*> gSceneObjects;
std::map<int32_t, std::vector<SceneObject*>> gTerrainLayers;
std::unique_ptr<TextureEntry> gSkyTexture;

namespace {

const Vector3 kDefaultLightDir(-0.7f, 0.5f, -0.5f);
int32_t gNextObjectId = 1;

}  // namespace

// The camera subsystem owns these once it is in the tree.
#if !__has_include("camera/camera.h")
Vector3 gLightDir = kDefaultLightDir;
Vector3 gCameraPos(9, -3, 5);
float gCameraYaw = 0;
#endif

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

Vector3 SceneObject::WorldVertex(uint32_t i, const Matrix3& orientation) const {
  Vector3 w = model->vertices[i].Position() * scale;
  Transform(orientation, w);
  return w + position;
}

void SceneObject::ComputeBounds() {
  Matrix3 orientation = Orientation();
  float radius = 0;
  bounds.centre = position;
  for (uint32_t i = 0; i < VertexCount(); ++i) {
    Vector3 w = model->vertices[i].Position() * scale;
    Transform(orientation, w);
    radius = std::max(radius, Length(w));
    w += position;
    boundsMin =
        Vector3(std::min(boundsMin.x, w.x), std::min(boundsMin.y, w.y), std::min(boundsMin.z, w.z));
    boundsMax =
        Vector3(std::max(boundsMax.x, w.x), std::max(boundsMax.y, w.y), std::max(boundsMax.z, w.z));
  }
  bounds.radius = radius;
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
