// The export folder's glTF 2.0 document: the parts of it the builder fills, and the writer of its
// JSON chunk (gltfjson.cpp). A value equal to the one glTF assumes when a property is missing is
// left out of the JSON. Not part of the folder's interface (export/export.h).
#pragma once

#include <rapidjson/stringbuffer.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kGltfFloat = 5126, kGltfUnsignedShort = 5123, kGltfUnsignedInt = 5125;
constexpr int kGltfArrayBuffer = 34962, kGltfElementArrayBuffer = 34963;
constexpr int kGltfLinear = 9729, kGltfLinearMipmapLinear = 9987;
constexpr int kGltfRepeat = 10497, kGltfClampToEdge = 33071;

class GltfAccessor {
 public:
  int bufferView = -1;
  int componentType = kGltfFloat;
  int components = 1;  // 1: "SCALAR", 2: "VEC2", 3: "VEC3"
  size_t count = 0;
  std::vector<double> min, max;  // empty: not written
};

class GltfBufferView {
 public:
  size_t byteOffset = 0, byteLength = 0;
  int target = 0;  // 0: none (an image's bytes)
};

class GltfImage {  // a PNG picture in the binary buffer
 public:
  std::string name;
  int bufferView = -1;
};

class GltfSampler {
 public:
  int wrap = kGltfRepeat;  // both directions; filters linear, mipmapped when minified
};

class GltfTexture {
 public:
  int sampler = -1, source = -1;
};

class GltfMaterial {
 public:
  std::string name;
  double baseColorFactor[4] = {1, 1, 1, 1};
  double metallicFactor = 1, roughnessFactor = 1;
  int baseColorTexture = -1;
  const char* alphaMode = "OPAQUE";
  bool doubleSided = false;
  bool unlit = false;  // KHR_materials_unlit
};

class GltfPrimitive {  // triangles
 public:
  int position = -1, normal = -1, texCoord = -1;  // accessors; -1: none
  int indices = -1, material = -1;
};

class GltfMesh {
 public:
  std::string name;
  std::vector<GltfPrimitive> primitives;
};

// One member of a node's "extras".
class GltfExtra {
 public:
  enum class Kind { kInteger, kNumber, kText, kFlag };
  const char* key = "";
  Kind kind = Kind::kInteger;
  int64_t integer = 0;
  double number = 0;
  std::string text{};
  bool flag = false;

  static GltfExtra Integer(const char* key, int64_t value);
  static GltfExtra Number(const char* key, double value);
  static GltfExtra Text(const char* key, std::string value);
  static GltfExtra Flag(const char* key, bool value);
};

class GltfNode {
 public:
  std::string name;
  int mesh = -1, camera = -1, light = -1;  // light: of KHR_lights_punctual
  bool hasTranslation = false, hasRotation = false, hasScale = false;
  double translation[3] = {0, 0, 0};
  double rotation[4] = {0, 0, 0, 1};  // x, y, z, w
  double scale[3] = {1, 1, 1};
  std::vector<GltfExtra> extras;  // written in this order; empty: no "extras"
  std::vector<int> children;
};

class GltfDirectionalLight {
 public:
  std::string name;
  double color[3] = {1, 1, 1};
  double intensity = 1;
};

class GltfPerspectiveCamera {
 public:
  std::string name;
  double yfov = 0, znear = 0, zfar = 0;
};

class GltfModel {
 public:
  std::string generator;
  std::vector<GltfAccessor> accessors;
  std::vector<GltfBufferView> bufferViews;  // all in the one buffer, the binary chunk
  std::vector<GltfMaterial> materials;
  std::vector<GltfMesh> meshes;
  std::vector<GltfNode> nodes;
  std::vector<int> sceneNodes;  // the roots of the one scene
  std::vector<GltfTexture> textures;
  std::vector<GltfSampler> samplers;
  std::vector<GltfPerspectiveCamera> cameras;
  std::vector<GltfDirectionalLight> lights;
  std::vector<GltfImage> images;
  std::vector<unsigned char> buffer;  // the binary chunk; empty: no buffer
};

// The JSON of model, locale-free, numbers as their shortest round-trip decimals, appended to
// json; bufferUri, when given, is the uri of the buffer (a glTF file that is not binary). False,
// json unspecified, when a number is not finite.
bool WriteGltfJson(const GltfModel& model, rapidjson::StringBuffer& json,
                   const std::string& bufferUri = "");
