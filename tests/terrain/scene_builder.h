// Scene objects built in code, for the terrain's tests and benchmarks.
#pragma once

#include <memory>
#include <vector>

#include "scene/scene.h"

// A model of the given vertices, owned by gModelList (ResetScene releases it).
inline ObjectModel* AddModel(const std::vector<Vector3>& vertices) {
  auto model = std::make_unique<ObjectModel>();
  for (const Vector3& v : vertices) {
    ObjectVertex vertex;
    vertex.x = v.x;
    vertex.y = v.y;
    vertex.z = v.z;
    model->vertices.push_back(vertex);
  }
  gModelList.push_back(std::move(model));
  return gModelList.back().get();
}

// A placed object with its bounds computed, appended to gSceneObjects.
inline SceneObject* AddSceneObject(ObjectModel* model, const Vector3& position, float scale = 1,
                                   const Vector3& rotation = Vector3()) {
  auto* object = new SceneObject();
  object->model = model;
  object->position = position;
  object->scale = scale;
  object->rotation = rotation;
  object->ComputeBounds();
  gSceneObjects.push_back(object);
  return object;
}

inline SceneObject* AddSceneObject(const std::vector<Vector3>& vertices, const Vector3& position,
                                   float scale = 1, const Vector3& rotation = Vector3()) {
  return AddSceneObject(AddModel(vertices), position, scale, rotation);
}

// A flat square plate of side 2 * half around the model origin, as four corners.
inline std::vector<Vector3> FlatPlate(float half) {
  return {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
}
