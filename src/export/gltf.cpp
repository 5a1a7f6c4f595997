// One walk over the scene fills the glTF model (nodes, meshes, materials, images), then one
// write call of the library produces the file.
#include <tiny_gltf.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <sstream>
#include <tuple>

#include "camera/camera.h"
#include "core/safefile.h"
#include "export/export.h"
#include "export/handles.h"
#include "export/internal.h"
#include "formats/formats.h"
#include "geometry/geometry.h"
#include "image/image.h"
#include "level/level.h"
#include "render/texels.h"
#include "terrain/terrain.h"

namespace {

// Sine and cosine of 45 degrees. A quaternion holds half the angle, so these are the parts of a
// quarter turn.
constexpr double kHalfSqrt2 = 0.70710678118654752;
// The view of the viewer: 60 degrees vertically, near 0.2, far 250.
constexpr double kCameraFovRadians = kFieldOfView * kDegToRad;
constexpr double kTerrainGrey = 0.8;  // the background of a baked terrain texture

// Names in the level files are bytes; glTF wants UTF-8. Bytes above 0x7F are read as Latin-1.
std::string Utf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Keeps NaN and infinity out of the file: JSON cannot express them, and one such position would
// also spoil the bounds of its accessor.
float FiniteOr(float value, float otherwise) {
  return std::isfinite(value) ? value : otherwise;
}

// The double nearest to the shortest decimal that reads back as the float: 2.2f is written as
// 2.2, not as 2.2000000476837158. Not finite: 0.
double Decimal(float value) {
  if (!std::isfinite(value)) return 0;
  // A whole number below 2^24 is its own shortest decimal (most positions of a level).
  if (std::fabs(value) < 16777216.0f && std::trunc(value) == value) return value;
  char text[32];
  auto written = std::to_chars(text, text + sizeof text, value);
  double decimal = 0;
  std::from_chars(text, written.ptr, decimal);
  return decimal;
}

std::vector<double> Decimals(const Vector3& v) {
  return {Decimal(v.x), Decimal(v.y), Decimal(v.z)};
}

// The order x, y, z, w is the one glTF uses, so the values are copied without rearranging.
std::vector<double> Quaternion(const double q[4]) {
  return {q[0], q[1], q[2], q[3]};
}

// q = a·b for quaternions (x, y, z, w).
void MultiplyQuaternions(const double a[4], const double b[4], double q[4]) {
  q[0] = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
  q[1] = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
  q[2] = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
  q[3] = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
}

// A glTF camera looks along its -z with +y up. The viewer's camera at yaw 0 looks along +y with
// +z up (a turn of 90 degrees about x), then turns by -yaw about z.
void CameraQuaternion(float yawDegrees, double q[4]) {
  double half = -FiniteOr(yawDegrees, 0) * kDegToRad / 2;
  const double yaw[4] = {0, 0, std::sin(half), std::cos(half)};
  const double up[4] = {kHalfSqrt2, 0, 0, kHalfSqrt2};
  MultiplyQuaternions(yaw, up, q);
}

// The turn that takes a directional light's -z onto the direction the light travels.
bool LightQuaternion(const Vector3& direction, double q[4]) {
  double x = direction.x, y = direction.y, z = direction.z;
  double length = std::sqrt(x * x + y * y + z * z);
  if (!(length > 1e-12) || !std::isfinite(length)) return false;
  x /= length;
  y /= length;
  z /= length;
  // From a = (0, 0, -1) to b: axis a × b = (y, -x, 0), cos = -z; the half-way quaternion.
  double w = 1 - z;
  // Here the axis and w both vanish, so the general formula would divide by almost zero. Any
  // horizontal axis would do for half a turn.
  if (w < 1e-9) {  // straight up: half a turn about x
    q[0] = 1;
    q[1] = q[2] = q[3] = 0;
    return true;
  }
  // The vector (axis, 1 + cos) points along the wanted quaternion and only needs unit length. For
  // a light along +x, w is 1 and n is the root of 2, giving (0, -0.707, 0, 0.707); for one
  // straight down the result is (0, 0, 0, 1), no turn.
  double n = std::sqrt(y * y + x * x + w * w);
  q[0] = y / n;
  q[1] = -x / n;
  q[2] = 0;
  q[3] = w / n;
  return true;
}

// How the viewer draws an object's model beyond the model itself.
class DrawStyle {
 public:
  bool unlit = false;
  bool doubleSided = false;  // terrain tiles are baked with face culling off
};

// The accessors of one model, shared by every mesh that draws it.
class ModelArrays {
 public:
  // An index of -1 means the array has not been written. Texture coordinates may stay that way for
  // good, while positions and normals are written together.
  int positions = -1, normals = -1, texCoords = -1;
  std::map<int32_t, int> indices;  // material → index accessor, materials in ascending order
};

// A decoded texture record in the file.
class ImageEntry {
 public:
  // The sizes and the alpha flag mean something only once this is 0 or more; a failed record keeps
  // their defaults.
  int image = -1;  // -1: the record could not be decoded
  int32_t width = 0, height = 0;
  bool hasClearTexels = false;
};

// A flagged material takes its triangles out of the mesh altogether; it is not exported as an
// invisible material.
bool IsDrawn(const ObjectMaterial& material) {
  return !material.specialFlag;
}

// Builds the model by appending: records refer to each other by index, so an index stays good
// while the vectors grow, but a reference into them may not. The maps remember what was already
// written, so that shared models and textures appear once. Models are keyed by address and must
// therefore stay where they are during the walk. Build is for one call, as a second would append
// another root.
class GltfBuilder {
 public:
  GltfBuilder(const ExportOptions& options, ExportReport& report)
      : options_(options), report_(report) {
    // The buffer and the scene exist from the start because AddView and NewNode write to element 0
    // of each without checking.
    model_.asset.version = "2.0";
    model_.asset.generator = "VeldView";
    model_.buffers.resize(1);
    model_.scenes.resize(1);
    model_.defaultScene = 0;
  }

  // Fills the model; false when an object id is not in the scene.
  bool Build();
  tinygltf::Model& Model() { return model_; }

 private:
  const ExportOptions& options_;
  // Counts, skipped items and errors go straight into the caller's report, which must outlive the
  // builder, as must the options.
  ExportReport& report_;
  tinygltf::Model model_;
  std::map<const ObjectModel*, ModelArrays> arrays_;
  // Model, unlit and double-sided; the value -1 records a model without drawable triangles.
  std::map<std::tuple<const ObjectModel*, bool, bool>, int> meshes_;
  std::map<std::tuple<const ObjectModel*, size_t, bool, bool>, int> materials_;
  // Keyed by texture record, so materials of different models that use the same record share one
  // image.
  std::map<int32_t, ImageEntry> images_;
  std::map<std::tuple<int, bool>, int> textures_;
  int samplers_[2] = {-1, -1};  // repeat, clamp
  // Set by MaterialOf and read at the end of Build, which must name the extension in the file if
  // some material uses it.
  bool unlitUsed_ = false;

  // The new node's place, valid until the next node is added.
  tinygltf::Node& NewNode(int parent);
  int AddNode(tinygltf::Node&& node, int parent);
  int AddView(const void* data, size_t bytes, int target);
  int AddAccessor(int view, int componentType, int type, size_t count);
  int FloatArray(const std::vector<float>& values, int type, bool bounds);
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

// Callers pass -1 for a root of the scene. The child is entered in the parent's list right here,
// so a node never has to be linked afterwards.
tinygltf::Node& GltfBuilder::NewNode(int parent) {
  int index = static_cast<int>(model_.nodes.size());
  model_.nodes.emplace_back();
  if (parent >= 0) {
    model_.nodes[parent].children.push_back(index);
  } else {
    model_.scenes[0].nodes.push_back(index);
  }
  return model_.nodes.back();
}

int GltfBuilder::AddNode(tinygltf::Node&& node, int parent) {
  NewNode(parent) = std::move(node);
  return static_cast<int>(model_.nodes.size() - 1);
}

// The bytes may be of any kind and length: vertex data, indices or a PNG. A PNG of 1001 bytes
// starting at 0 is followed by three zeros, so the next view starts at 1004; the view's own length
// stays 1001.
int GltfBuilder::AddView(const void* data, size_t bytes, int target) {
  std::vector<unsigned char>& bin = model_.buffers[0].data;
  while (bin.size() % 4) bin.push_back(0);
  tinygltf::BufferView view;
  view.buffer = 0;
  view.byteOffset = bin.size();
  view.byteLength = bytes;
  view.target = target;
  const unsigned char* first = static_cast<const unsigned char*>(data);
  bin.insert(bin.end(), first, first + bytes);
  model_.bufferViews.push_back(view);
  return static_cast<int>(model_.bufferViews.size() - 1);
}

int GltfBuilder::AddAccessor(int view, int componentType, int type, size_t count) {
  tinygltf::Accessor accessor;
  accessor.bufferView = view;
  accessor.componentType = componentType;
  accessor.type = type;
  accessor.count = count;
  model_.accessors.push_back(accessor);
  return static_cast<int>(model_.accessors.size() - 1);
}

// The number of values must be a multiple of the type's width, 3 for VEC3 and 2 for VEC2. No
// accessor is added between taking the references to the bounds and filling them, so they stay
// valid.
int GltfBuilder::FloatArray(const std::vector<float>& values, int type, bool bounds) {
  size_t width = static_cast<size_t>(tinygltf::GetNumComponentsInType(type));
  int view = AddView(values.data(), values.size() * sizeof(float), TINYGLTF_TARGET_ARRAY_BUFFER);
  int index = AddAccessor(view, TINYGLTF_COMPONENT_TYPE_FLOAT, type, values.size() / width);
  if (bounds && !values.empty()) {
    std::vector<double>& low = model_.accessors[index].minValues;
    std::vector<double>& high = model_.accessors[index].maxValues;
    low.assign(values.begin(), values.begin() + width);
    high = low;
    for (size_t k = 0; k < width; ++k) {
      float lowest = values[k], highest = values[k];
      for (size_t i = width + k; i < values.size(); i += width) {
        lowest = std::min(lowest, values[i]);
        highest = std::max(highest, values[i]);
      }
      low[k] = lowest;
      high[k] = highest;
    }
  }
  return index;
}

int GltfBuilder::IndexArray(const std::vector<uint32_t>& indices) {
  int view = AddView(indices.data(), indices.size() * sizeof(uint32_t),
                     TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
  return AddAccessor(view, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR,
                     indices.size());
}

int GltfBuilder::IndexArray(const std::vector<uint32_t>& indices, size_t vertexCount) {
  // The largest 16-bit value is left unused as an index, since it is glTF's primitive restart
  // value. Only the count is tested, so the caller must ensure that each index is below it.
  if (vertexCount > UINT16_MAX) return IndexArray(indices);
  std::vector<uint16_t> narrow(indices.begin(), indices.end());
  int view = AddView(narrow.data(), narrow.size() * sizeof(uint16_t),
                     TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
  return AddAccessor(view, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_SCALAR,
                     narrow.size());
}

// Collects the triangles by material before anything is written, because each material becomes a
// primitive with its own index accessor. A triangle with a bad index or an undrawn material is
// dropped whole. The returned reference stays valid while other models are added, as entries of a
// std::map do not move.
const ModelArrays& GltfBuilder::ArraysOf(const ObjectModel& model) {
  auto found = arrays_.find(&model);
  if (found != arrays_.end()) return found->second;
  ModelArrays& arrays = arrays_[&model];
  size_t count = model.vertices.size();
  std::vector<float> positions(count * 3), normals(count * 3);
  for (size_t i = 0; i < count; ++i) {
    const ObjectVertex& v = model.vertices[i];
    positions[3 * i] = FiniteOr(v.x, 0);
    positions[3 * i + 1] = FiniteOr(v.y, 0);
    positions[3 * i + 2] = FiniteOr(v.z, 0);
    UnitNormal(v.nx, v.ny, v.nz, &normals[3 * i]);
  }
  std::map<int32_t, std::vector<uint32_t>> groups;
  for (const ObjectTriangle& t : model.triangles) {
    // The decoders keep every index in range; a file with one out of range would be unreadable.
    bool inRange = t.material >= 0 && static_cast<size_t>(t.material) < model.materials.size();
    for (int32_t corner : t.corners)
      inRange = inRange && corner >= 0 && static_cast<size_t>(corner) < count;
    if (!inRange || !IsDrawn(model.materials[t.material])) continue;
    std::vector<uint32_t>& group = groups[t.material];
    for (int32_t corner : t.corners) group.push_back(static_cast<uint32_t>(corner));
  }
  // Returns before any view is made. MeshOf recognises the empty index map and creates no mesh.
  if (count == 0 || groups.empty()) return arrays;
  arrays.positions = FloatArray(positions, TINYGLTF_TYPE_VEC3, true);
  arrays.normals = FloatArray(normals, TINYGLTF_TYPE_VEC3, false);
  for (const auto& [material, indices] : groups) arrays.indices[material] = IndexArray(indices);
  return arrays;
}

int GltfBuilder::TexCoordsOf(const ObjectModel& model) {
  ModelArrays& arrays = arrays_[&model];
  // Unlit and lit meshes of one model, or single- and double-sided ones, reach this separately and
  // share the array made for the first.
  if (arrays.texCoords >= 0) return arrays.texCoords;
  std::vector<float> texCoords(model.vertices.size() * 2);
  for (size_t i = 0; i < model.vertices.size(); ++i) {
    // GL's t = 0 is the texture's row 0, which is also the first row of the PNG and glTF's
    // v = 0: the coordinates stay as the viewer hands them to GL.
    texCoords[2 * i] = FiniteOr(model.vertices[i].u, 0);
    texCoords[2 * i + 1] = FiniteOr(model.vertices[i].v, 0);
  }
  arrays.texCoords = FloatArray(texCoords, TINYGLTF_TYPE_VEC2, false);
  return arrays.texCoords;
}

// Makes each of the two samplers on first use and keeps its index in the slot the reference points
// to, so a file without textures has none.
int GltfBuilder::SamplerOf(bool clampable) {
  int& sampler = samplers_[clampable ? 1 : 0];
  if (sampler >= 0) return sampler;
  tinygltf::Sampler s;
  s.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
  s.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
  s.wrapS = s.wrapT =
      clampable ? TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE : TINYGLTF_TEXTURE_WRAP_REPEAT;
  model_.samplers.push_back(s);
  sampler = static_cast<int>(model_.samplers.size() - 1);
  return sampler;
}

// Decodes a texture record and embeds it as a PNG. The entry is made before the attempt, so a
// failure is remembered as well: a bad record is tried and reported once, with the names of the
// first material that asked for it, and its later users get -1 without a further message.
const ImageEntry& GltfBuilder::ImageOf(const ObjectModel& model, const ObjectMaterial& material) {
  int32_t record = material.texture.recordIndex;
  auto found = images_.find(record);
  if (found != images_.end()) return found->second;
  ImageEntry& entry = images_[record];
  RgbaImage picture;
  if (!GetTexels(record, picture.width, picture.height, picture.rgba)) {
    report_.skipped.push_back("texture record " + std::to_string(record) + " of material '" +
                              Utf8(material.name) + "' (model '" + Utf8(model.name) +
                              "') cannot be decoded: the material is exported untextured");
    return entry;
  }
  std::vector<uint8_t> png;
  std::string error;
  if (!EncodePng(picture, png, error)) {
    report_.skipped.push_back("texture record " + std::to_string(record) +
                              " cannot be encoded: " + error);
    return entry;
  }
  // Starts at byte 3 and steps by 4 to visit the alpha of each RGBA texel. One value below 255
  // settles the matter, so the search ends there.
  for (size_t i = 3; i < picture.rgba.size(); i += 4) {
    if (picture.rgba[i] != 255) {
      entry.hasClearTexels = true;
      break;
    }
  }
  entry.width = picture.width;
  entry.height = picture.height;
  tinygltf::Image image;
  image.name = "record " + std::to_string(record);
  image.mimeType = "image/png";
  // A target of 0 means none: the view holds a picture, not vertices or indices.
  image.bufferView = AddView(png.data(), png.size(), 0);
  model_.images.push_back(std::move(image));
  entry.image = static_cast<int>(model_.images.size() - 1);
  ++report_.images;
  return entry;
}

// A glTF texture pairs an image with a sampler. An image used both repeated and clamped gets two
// textures, while its pixels are stored once.
int GltfBuilder::TextureOf(int image, bool clampable) {
  auto key = std::make_tuple(image, clampable);
  auto found = textures_.find(key);
  if (found != textures_.end()) return found->second;
  tinygltf::Texture texture;
  texture.source = image;
  texture.sampler = SamplerOf(clampable);
  model_.textures.push_back(texture);
  int index = static_cast<int>(model_.textures.size() - 1);
  textures_[key] = index;
  return index;
}

// The style belongs to the key because glTF keeps double-sidedness and the unlit extension in the
// material; one model material drawn in two styles needs two records. The index must be valid for
// the model, which the range check in ArraysOf ensures for the calls from MeshOf.
int GltfBuilder::MaterialOf(const ObjectModel& model, size_t index, const DrawStyle& style) {
  auto key = std::make_tuple(&model, index, style.unlit, style.doubleSided);
  auto found = materials_.find(key);
  if (found != materials_.end()) return found->second;
  const ObjectMaterial& m = model.materials[index];
  tinygltf::Material material;
  material.name =
      m.name.empty() ? Utf8(model.name) + " material " + std::to_string(index) : Utf8(m.name);
  // The glTF default for the metallic factor is 1, which would show the surfaces as metal.
  material.pbrMetallicRoughness.metallicFactor = 0;
  material.pbrMetallicRoughness.roughnessFactor = 1;
  material.doubleSided = style.doubleSided;
  bool textured = false;
  if (m.textured) {
    const ImageEntry& image = ImageOf(model, m);
    // A record that failed leaves textured false, so the material falls back to a plain colour
    // below.
    if (image.image >= 0) {
      textured = true;
      material.pbrMetallicRoughness.baseColorTexture.index =
          TextureOf(image.image, m.texture.clampable != 0);
      // The alpha test (greater than 0.5) is on for every model that does not blend. The
      // upload keeps the alpha through GLU; the GL_RGB5 path of opaque power-of-two textures
      // drops it.
      bool alphaKept =
          m.texture.transparent || !IsPowerOfTwo(image.width) || !IsPowerOfTwo(image.height);
      // An opaque 64 x 64 texture stays opaque even with clear texels, since its alpha is dropped;
      // at 60 x 64 the same texels give MASK. The cutoff is not set because glTF's default is the
      // same 0.5.
      if (m.texture.transparent || (alphaKept && image.hasClearTexels)) {
        material.alphaMode = "MASK";
      }
    }
  }
  if (!textured) {
    // The untextured pass draws every untextured triangle in the first material's colour.
    const Vector4& c = model.materials[0].colour;
    material.pbrMetallicRoughness.baseColorFactor = {FiniteOr(c.x, 1), FiniteOr(c.y, 1),
                                                     FiniteOr(c.z, 1), 1.0};
  }
  // Has to come after the texture step: a translucent model blends even where its texture asked
  // for MASK.
  if (model.translucent) material.alphaMode = "BLEND";
  if (style.unlit) {
    material.extensions["KHR_materials_unlit"] = tinygltf::Value(tinygltf::Value::Object());
    unlitUsed_ = true;
  }
  model_.materials.push_back(std::move(material));
  int result = static_cast<int>(model_.materials.size() - 1);
  materials_[key] = result;
  ++report_.materials;
  return result;
}

// Turns each drawn material of the model into one primitive. The primitives share the position and
// normal accessors and differ in indices and material.
int GltfBuilder::MeshOf(const ObjectModel& model, const DrawStyle& style) {
  auto key = std::make_tuple(&model, style.unlit, style.doubleSided);
  auto found = meshes_.find(key);
  if (found != meshes_.end()) return found->second;
  const ModelArrays& arrays = ArraysOf(model);
  if (arrays.indices.empty()) {
    meshes_[key] = -1;
    return -1;
  }
  tinygltf::Mesh mesh;
  mesh.name = Utf8(model.name);
  for (const auto& [material, indices] : arrays.indices) {
    tinygltf::Primitive primitive;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    primitive.indices = indices;
    primitive.material = MaterialOf(model, static_cast<size_t>(material), style);
    primitive.attributes["POSITION"] = arrays.positions;
    primitive.attributes["NORMAL"] = arrays.normals;
    // Asks the finished material, not the model's own flag, since a texture that could not be
    // decoded leaves no index here and needs no coordinates.
    if (model_.materials[primitive.material].pbrMetallicRoughness.baseColorTexture.index >= 0) {
      primitive.attributes["TEXCOORD_0"] = TexCoordsOf(model);
    }
    mesh.primitives.push_back(std::move(primitive));
  }
  model_.meshes.push_back(std::move(mesh));
  int index = static_cast<int>(model_.meshes.size() - 1);
  meshes_[key] = index;
  ++report_.meshes;
  return index;
}

// The library's integer is a signed int, so a handle such as 0x80000001 (2147483649) does not fit.
// A double holds each 32-bit value exactly; ExportGltf passes the finished bytes through
// WriteHandlesAsIntegers afterwards.
tinygltf::Value Handle(uint32_t handle) {
  if (handle <= INT32_MAX) return tinygltf::Value(static_cast<int>(handle));
  return tinygltf::Value(static_cast<double>(handle));
}

// An object without a model, or with nothing to draw, still gets its node with name, place and
// extras, and counts in the report. The mesh index is then -1, the library's value for none.
void GltfBuilder::AddObject(const SceneObject& object, int parent, const DrawStyle& style,
                            bool atOrigin) {
  int mesh = object.model ? MeshOf(*object.model, style) : -1;
  // Filled where it stays: a node is large, and there is one per object.
  tinygltf::Node& node = NewNode(parent);
  node.name = Utf8(object.name);
  node.mesh = mesh;
  const Vector3& p = object.position;
  if (!atOrigin) node.translation = Decimals(p);
  double q[4];
  if (object.alwaysFace) {
    // Turned towards the camera as the viewer turns it, for the camera at the player start.
    const Vector3& eye = gPlayerStart.position;
    // Only the horizontal offset from object to eye counts, so the object stays upright. With the
    // eye straight along +y the angle is 0 and no rotation is written; along -x it is 90 degrees.
    double angle = std::atan2(-(eye.x - p.x), eye.y - p.y);
    if (!std::isfinite(angle)) angle = 0;
    q[0] = q[1] = 0;
    q[2] = std::sin(angle / 2);
    q[3] = std::cos(angle / 2);
  } else {
    OrientationQuaternion(object.rotation.x, object.rotation.y, object.rotation.z, q);
  }
  if (q[3] != 1) node.rotation = Quaternion(q);
  double scale = std::isfinite(object.scale) ? Decimal(object.scale) : 1;
  if (scale != 1) node.scale = {scale, scale, scale};
  // The value must hold an object before Get is called, as the reference below is used to fill it
  // in place.
  node.extras = tinygltf::Value(tinygltf::Value::Object());
  tinygltf::Value::Object& extras = node.extras.Get<tinygltf::Value::Object>();
  extras.emplace("id", object.id);
  extras.emplace("class", Utf8(ObjectClass(object)));
  extras.emplace("handle", Handle(object.objectHandle));
  if (object.alwaysFace) extras.emplace("always_face", true);
  ++report_.objects;
}

// Builds three levels: a group node, a node per layer and the tiles below it. The tiles keep their
// level coordinates, and the lift is applied once, on the layer's node, along the level's z,
// because the axes turn at the root above.
void GltfBuilder::AddTerrainLayers(int root) {
  if (gTerrainLayers.empty()) return;
  tinygltf::Node layers;
  layers.name = kExportLayersName;
  int layersNode = AddNode(std::move(layers), root);
  DrawStyle tile;
  tile.doubleSided = true;
  int rank = 0;
  for (const auto& [key, objects] : gTerrainLayers) {
    tinygltf::Node layer;
    layer.name = "Layer " + std::to_string(key);
    // The lift counts layers, not keys: keys 2, 5 and 9 are raised by 0, about 0.01 and about
    // 0.02. The first layer needs no translation.
    if (rank > 0) layer.translation = {0, 0, rank * double{kExportLayerLift}};
    tinygltf::Value::Object extras;
    extras["key"] = tinygltf::Value(static_cast<int>(key));
    layer.extras = tinygltf::Value(std::move(extras));
    int layerNode = AddNode(std::move(layer), layersNode);
    for (const SceneObject* object : objects) AddObject(*object, layerNode, tile, false);
    ++rank;
  }
}

// The viewer's own height field when it lies around the player start, as the level load
// leaves it; else one measured here the same way.
const HeightGrid& HeightsAroundStart(HeightGrid& own) {
  const Vector3& start = gPlayerStart.position;
  const HeightGrid& viewer = gHeightGrid;
  // Cell counts, extents, scale and origin must all match exactly; otherwise the mesh would cover
  // another area or resolution. The origin is the whole part of the start less half the extent:
  // with 2048 units and x = 100.7 it is 100 - 1024 = -924.
  if (gTerrainEnabled && viewer.cols == kHeightGridCells && viewer.rows == kHeightGridCells &&
      !viewer.heights.empty() && viewer.sizeX == kHeightGridExtent &&
      viewer.sizeY == kHeightGridExtent && viewer.heightScale == 1 &&
      viewer.origin.x == std::trunc(start.x) - kHeightGridExtent / 2 &&
      viewer.origin.y == std::trunc(start.y) - kHeightGridExtent / 2) {
    return viewer;
  }
  own.Allocate(kHeightGridCells, kHeightGridCells, 0);
  // The extents and the scale are set before measuring, so the grid already has its full
  // description when MeasureHeights receives it.
  own.sizeX = own.sizeY = kHeightGridExtent;
  own.heightScale = 1;
  MeasureHeights(own, start);
  return own;
}

// Adds the ground as one mesh with a plain grey material of its own. When no mesh can be built it
// returns before anything is added, and the export goes on without terrain.
void GltfBuilder::AddHeightField(int root) {
  HeightGrid own;
  const HeightGrid& grid = HeightsAroundStart(own);

  // Depth comes from the caller's options, so it is forced into the supported range; the clamped
  // value is also the one recorded in the extras.
  int depth = std::clamp(options_.terrainDepth, 1, kMaxMeshDepth);
  TerrainMesh ground;
  if (!BuildTerrainMesh(grid, depth, ground)) return;
  double error = 0;
  // A bound of 0 or less skips the simplification. If it was tried and failed, ground is still the
  // full mesh and is exported as such.
  bool simplified =
      options_.terrainError > 0 && SimplifyTerrainMesh(ground, options_.terrainError, error);

  // The binary buffer grows once, not by doubling over megabytes of copies.
  std::vector<unsigned char>& bin = model_.buffers[0].data;
  // The first term covers the padding, at most 3 bytes before each of the three views. Indices are
  // counted at 4 bytes although they may be stored in 2, so the estimate is never too small.
  bin.reserve(bin.size() + 3 * sizeof(uint32_t) +
              sizeof(float) * (ground.positions.size() + ground.normals.size()) +
              sizeof(uint32_t) * ground.indices.size());

  tinygltf::Material material;
  material.name = kExportTerrainName;
  material.pbrMetallicRoughness.baseColorFactor = {kTerrainGrey, kTerrainGrey, kTerrainGrey, 1.0};
  material.pbrMetallicRoughness.metallicFactor = 0;
  // This material and the mesh below are appended directly, not through the maps, since those are
  // keyed by object model and the ground has none.
  model_.materials.push_back(std::move(material));
  ++report_.materials;

  tinygltf::Primitive primitive;
  primitive.mode = TINYGLTF_MODE_TRIANGLES;
  primitive.attributes["POSITION"] = FloatArray(ground.positions, TINYGLTF_TYPE_VEC3, true);
  primitive.attributes["NORMAL"] = FloatArray(ground.normals, TINYGLTF_TYPE_VEC3, false);
  // Three floats make a vertex, so this passes the vertex count, which decides between 16-bit and
  // 32-bit indices.
  primitive.indices = IndexArray(ground.indices, ground.positions.size() / 3);
  primitive.material = static_cast<int>(model_.materials.size() - 1);
  tinygltf::Mesh mesh;
  mesh.name = kExportTerrainName;
  mesh.primitives.push_back(std::move(primitive));
  model_.meshes.push_back(std::move(mesh));
  ++report_.meshes;

  tinygltf::Node node;
  node.name = kExportTerrainName;
  node.mesh = static_cast<int>(model_.meshes.size() - 1);
  tinygltf::Value::Object extras;
  extras["depth"] = tinygltf::Value(depth);
  // The extras name an error only for a simplified mesh; with the full grid of leaves there is no
  // deviation to tell. The measured error is narrowed to float so that Decimal can write it
  // briefly.
  if (simplified) {
    extras["error_bound"] = tinygltf::Value(Decimal(options_.terrainError));
    extras["max_error"] = tinygltf::Value(Decimal(static_cast<float>(error)));
  }
  node.extras = tinygltf::Value(std::move(extras));
  AddNode(std::move(node), root);
}

// A directional light shines along its node's -z, so the rotation alone gives the direction and
// the node needs no position. The node refers to the light by its index within an extension
// object.
void GltfBuilder::AddSun(int root) {
  double q[4];
  if (!LightQuaternion(gLightDir, q)) {
    report_.skipped.push_back("the light direction is zero: no sun");
    return;
  }
  tinygltf::Light light;
  light.name = kExportSunName;
  light.type = "directional";
  light.color = {1.0, 1.0, 1.0};
  light.intensity = 1;
  model_.lights.push_back(light);
  tinygltf::Node node;
  node.name = kExportSunName;
  node.rotation = Quaternion(q);
  tinygltf::Value::Object reference;
  reference["light"] = tinygltf::Value(static_cast<int>(model_.lights.size() - 1));
  node.extensions["KHR_lights_punctual"] = tinygltf::Value(std::move(reference));
  AddNode(std::move(node), root);
}

void GltfBuilder::AddCamera(int root) {
  tinygltf::Camera camera;
  camera.name = kExportCameraName;
  camera.type = "perspective";
  // glTF takes the vertical angle in radians, so 60 degrees are written as about 1.047. The aspect
  // ratio is left unset, which lets the program showing the file use that of its window.
  camera.perspective.yfov = kCameraFovRadians;
  camera.perspective.znear = gNearPlane;
  camera.perspective.zfar = gFarPlane;
  model_.cameras.push_back(camera);
  tinygltf::Node node;
  node.name = kExportCameraName;
  node.camera = static_cast<int>(model_.cameras.size() - 1);
  node.translation = Decimals(gPlayerStart.position);
  double q[4];
  CameraQuaternion(gPlayerStart.yaw, q);
  node.rotation = Quaternion(q);
  AddNode(std::move(node), root);
}

// Looks up each id among the placed objects and then among the terrain tiles. The first unknown id
// ends the export with an error, even if earlier ones were found; nodes already added do not
// matter, as ExportGltf then writes nothing.
bool GltfBuilder::AddChosenObjects(int root) {
  bool atOrigin = options_.objectIds.size() == 1;
  for (int32_t id : options_.objectIds) {
    const SceneObject* found = nullptr;
    bool tile = false;
    for (const SceneObject* object : gSceneObjects) {
      // The search does not stop at a match, so of several placed objects with the same id the
      // last one is taken.
      if (object->id == id) found = object;
    }
    for (const auto& [key, layer] : gTerrainLayers) {
      for (const SceneObject* object : layer) {
        if (!found && object->id == id) {
          found = object;
          tile = true;
        }
      }
    }
    if (!found) {
      report_.error = "no object with id " + std::to_string(id) + " in the level";
      return false;
    }
    DrawStyle style;
    style.unlit = found->unlit;
    style.doubleSided = tile;
    AddObject(*found, root, style, atOrigin);
  }
  return true;
}

// Sets up the root, then adds either the chosen objects or the whole level below it. Sun, camera,
// layers and height field belong to a whole-level export only.
bool GltfBuilder::Build() {
  tinygltf::Node rootNode;
  rootNode.name = kExportRootName;
  // The one place where the axes turn: -90 degrees about x takes the level's +z to glTF's +y.
  rootNode.rotation = {-kHalfSqrt2, 0, 0, kHalfSqrt2};
  tinygltf::Value::Object extras;
  extras["level"] = tinygltf::Value(Utf8(gLevelName));
  rootNode.extras = tinygltf::Value(std::move(extras));
  int root = AddNode(std::move(rootNode), -1);
  // The library's records are large: room for all of them at once.
  size_t tiles = 0, materials = 0;
  // The extra 1 for each layer is the layer's own node; the spare 8 below covers the root, the
  // group of layers, the ground, the sun and the camera.
  for (const auto& [key, layer] : gTerrainLayers) tiles += layer.size() + 1;
  for (const std::unique_ptr<ObjectModel>& m : gModelList) materials += m->materials.size();
  model_.nodes.reserve(gSceneObjects.size() + tiles + 8);
  model_.meshes.reserve(gModelList.size() + 1);
  model_.materials.reserve(materials + 1);
  model_.accessors.reserve(3 * gModelList.size() + materials + 4);
  model_.bufferViews.reserve(3 * gModelList.size() + materials + pid.records.size() + 4);

  if (!options_.objectIds.empty()) {
    // AddChosenObjects has already put the reason into the report.
    if (!AddChosenObjects(root)) return false;
  } else {
    for (const SceneObject* object : gSceneObjects) {
      DrawStyle style;
      style.unlit = object->unlit;
      AddObject(*object, root, style, false);
    }
    AddTerrainLayers(root);
    if (options_.terrain) AddHeightField(root);
    AddSun(root);
    AddCamera(root);
  }
  if (unlitUsed_) model_.extensionsUsed.push_back("KHR_materials_unlit");
  // A glTF buffer may not have length 0, which would happen when the exported objects have no
  // geometry. This must stay the last step, since AddView relies on buffer 0.
  if (model_.buffers[0].data.empty()) model_.buffers.clear();
  return true;
}

// Always returns false, so that a caller can record the reason and leave in one statement.
bool Fail(ExportReport& report, const std::string& error) {
  report.error = error;
  return false;
}

}  // namespace

// A kind-1 model carries (1, 1, 1), which the drawing hands to GL as it is; its direction is kept.
void UnitNormal(float nx, float ny, float nz, float out[3]) {
  double x = FiniteOr(nx, 0), y = FiniteOr(ny, 0), z = FiniteOr(nz, 0);
  double length = std::sqrt(x * x + y * y + z * z);
  // Tests the length before dividing: a zero normal would otherwise give NaN. The fallback points
  // along the level's +z, upwards.
  if (!(length > 1e-12) || !std::isfinite(length)) {
    out[0] = out[1] = 0;
    out[2] = 1;
    return;
  }
  out[0] = static_cast<float>(x / length);
  out[1] = static_cast<float>(y / length);
  out[2] = static_cast<float>(z / length);
}

// The whole file is put together in memory and reaches the disk in the last step, so a failure in
// building or writing the glTF never touches path. On failure the report may still hold counts of
// what had been built.
bool ExportGltf(const std::string& path, const ExportOptions& options, ExportReport& report) {
  // Clears counts and messages of an earlier export, since the builder only adds to them.
  report = ExportReport();
  if (path.empty()) return Fail(report, "no file name given");
  GltfBuilder builder(options, report);
  if (!builder.Build()) return false;

  std::string bytes;
  try {
    std::ostringstream glb;
    tinygltf::TinyGLTF writer;
    // The two flags ask for compact JSON and for the binary container that holds JSON and buffer
    // together.
    if (!writer.WriteGltfSceneToStream(&builder.Model(), glb, false, true))
      return Fail(report, "the glTF writer failed");
    bytes = glb.str();
  } catch (const std::exception& e) {
    return Fail(report, std::string("the glTF writer failed: ") + e.what());
  }
  // Changes the bytes in memory, so it has to come before they are saved and before their size is
  // taken for the report.
  if (!WriteHandlesAsIntegers(bytes)) return Fail(report, "the glTF writer failed");
  std::string error;
  if (!WriteFileSafely(path, std::vector<uint8_t>(bytes.begin(), bytes.end()), &error))
    return Fail(report, error);
  report.bytes = bytes.size();
  return true;
}
