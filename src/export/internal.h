// The export folder's private header: the glTF builder whose parts lie in builder.cpp (nodes,
// meshes, accessors), materials.cpp (materials, textures, images) and terrainnodes.cpp (the
// terrain layers and the height field), the rotations of rotation.cpp and the helpers they
// share. The document they fill is that of gltfmodel.h; writer.cpp writes it. Not part of the
// folder's interface (export/export.h).
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "export/export.h"
#include "export/gltfmodel.h"
#include "geometry/geometry.h"
#include "math/mathlib.h"
#include "scene/scene.h"

constexpr double kHalfSqrt2 = 0.70710678118654752;

// ---- Values as glTF wants them ------------------------------------------------------------------

// Names in the level files are bytes; glTF wants UTF-8. Bytes above 0x7F are read as Latin-1.
std::string Utf8(const std::string& bytes);

inline float FiniteOr(float value, float otherwise) {
  return std::isfinite(value) ? value : otherwise;
}

// The double nearest to the shortest decimal that reads back as the float: 2.2f is written as
// 2.2, not as 2.2000000476837158. Not finite: 0.
double Decimal(float value);
void Decimals(const Vector3& v, double out[3]);

// glTF wants unit normals: (nx, ny, nz) scaled to length 1; a zero or broken normal points up.
void UnitNormal(float nx, float ny, float nz, float out[3]);

// ---- Rotations of the camera and the light ------------------------------------------------------

// A glTF camera looks along its -z with +y up; q turns it to look as the viewer's camera at
// yawDegrees.
void CameraQuaternion(float yawDegrees, double q[4]);
// The turn that takes a directional light's -z onto the direction the light travels; false when
// the direction is zero or not finite.
bool LightQuaternion(const Vector3& direction, double q[4]);

// ---- The builder --------------------------------------------------------------------------------

// How the viewer draws an object's model beyond the model itself.
class DrawStyle {
 public:
  bool unlit = false;
  bool doubleSided = false;  // terrain tiles are baked with face culling off
};

// The accessors of one model, shared by every mesh that draws it.
class ModelArrays {
 public:
  int positions = -1, normals = -1, texCoords = -1;
  std::map<int32_t, int> indices;  // material → index accessor, materials in ascending order
};

// A decoded texture record in the file.
class ImageEntry {
 public:
  int image = -1;  // -1: the record could not be decoded
  int32_t width = 0, height = 0;
  bool hasClearTexels = false;
};

// One walk over the scene that fills the glTF model.
class GltfBuilder {
 public:
  GltfBuilder(const ExportOptions& options, ExportReport& report)
      : options_(options), report_(report) {
    model_.generator = "VeldView";
  }

  // Fills the model; false when an object id is not in the scene.
  bool Build();
  const GltfModel& Model() const { return model_; }

 private:
  const ExportOptions& options_;
  ExportReport& report_;
  GltfModel model_;
  std::map<const ObjectModel*, ModelArrays> arrays_;
  std::map<std::tuple<const ObjectModel*, bool, bool>, int> meshes_;
  std::map<std::tuple<const ObjectModel*, size_t, bool, bool>, int> materials_;
  std::map<int32_t, ImageEntry> images_;
  std::map<std::tuple<int, bool>, int> textures_;
  int samplers_[2] = {-1, -1};  // repeat, clamp

  // The new node's place, valid until the next node is added.
  GltfNode& NewNode(int parent);
  int AddNode(GltfNode&& node, int parent);
  int AddView(const void* data, size_t bytes, int target);
  int AddAccessor(int view, int componentType, int components, size_t count);
  int FloatArray(const std::vector<float>& values, int components, bool bounds);
  int IndexArray(const std::vector<uint32_t>& indices);
  // 16-bit indices when the vertices allow them.
  int IndexArray(const std::vector<uint32_t>& indices, size_t vertexCount);

  const ModelArrays& ArraysOf(const ObjectModel& model);
  int TexCoordsOf(const ObjectModel& model);  // made only for a model drawn with a texture
  int MeshOf(const ObjectModel& model, const DrawStyle& style);
  int MaterialOf(const ObjectModel& model, size_t index, const DrawStyle& style);
  const ImageEntry& ImageOf(const ObjectModel& model, const ObjectMaterial& material);
  int TextureOf(int image, bool clampable);
  int SamplerOf(bool clampable);

  void AddObject(const SceneObject& object, int parent, const DrawStyle& style, bool atOrigin);
  void AddTerrainLayers(int root);
  void AddHeightField(int root);
  void AddSun(int root);
  void AddCamera(int root);
  bool AddChosenObjects(int root);
};
