// The builder: one walk over the scene fills the glTF model with a node per placed object, a
// mesh per model and the accessors of their arrays, the sun and the player start; the values
// glTF wants (UTF-8 names, shortest decimals, unit normals). Materials, images and the terrain
// nodes are filled by materials.cpp and terrainnodes.cpp.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include "camera/camera.h"
#include "export/export.h"
#include "export/internal.h"
#include "formats/formats.h"
#include "geometry/geometry.h"
#include "location/location.h"
#include "scene/scene.h"

namespace {

// The view of the viewer: 60 degrees vertically, near 0.2, far 250.
constexpr double kCameraFovRadians = kFieldOfView * kDegToRad;

// Triangles whose material has the flag set are skipped in ArraysOf, so such a material gets
// neither an index accessor nor a glTF material.
bool IsDrawn(const ObjectMaterial& material) {
  return !material.specialFlag;
}

}  // namespace

// Each byte stands for the code point of the same number. A byte from 0x80 up becomes two: 0xE9
// gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9. Text that is UTF-8 already would be encoded a
// second time, so this must run once per name.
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

// Widening a float directly exposes its binary rounding: 0.1f would print as 0.10000000149011612.
// Going through the shortest text that reads back as the same float gives the double 0.1 instead.
// NaN and infinity become 0, since JSON has no number for them.
double Decimal(float value) {
  if (!std::isfinite(value)) return 0;
  // A whole number below 2^24 is its own shortest decimal (most positions of a level).
  if (std::fabs(value) < 16777216.0f && std::trunc(value) == value) return value;
  // The shortest form of a float needs far fewer than 32 characters, so to_chars cannot run out of
  // room here. It writes no terminating zero, hence the explicit end passed to from_chars.
  char text[32];
  auto written = std::to_chars(text, text + sizeof text, value);
  double decimal = 0;
  std::from_chars(text, written.ptr, decimal);
  return decimal;
}

void Decimals(const Vector3& v, double out[3]) {
  out[0] = Decimal(v.x);
  out[1] = Decimal(v.y);
  out[2] = Decimal(v.z);
}

// A kind-1 model carries (1, 1, 1), which the drawing hands to GL as it is; its direction is kept.
void UnitNormal(float nx, float ny, float nz, float out[3]) {
  double x = FiniteOr(nx, 0), y = FiniteOr(ny, 0), z = FiniteOr(nz, 0);
  double length = std::sqrt(x * x + y * y + z * z);
  // Written as a negated comparison so that a NaN length fails as well. A zero normal has no
  // direction to keep and becomes (0, 0, 1), because glTF demands unit length; (1, 1, 1) becomes
  // about 0.577 in each component.
  if (!(length > 1e-12) || !std::isfinite(length)) {
    out[0] = out[1] = 0;
    out[2] = 1;
    return;
  }
  out[0] = static_cast<float>(x / length);
  out[1] = static_cast<float>(y / length);
  out[2] = static_cast<float>(z / length);
}

// Appends an empty node and links it to its parent, or to the scene's roots when parent is
// negative. The parent is addressed by index after the append, because growing the vector may move
// the nodes; for the same reason the returned reference lasts only until the next append.
GltfNode& GltfBuilder::NewNode(int parent) {
  int index = static_cast<int>(model_.nodes.size());
  model_.nodes.emplace_back();
  if (parent >= 0) {
    model_.nodes[parent].children.push_back(index);
  } else {
    model_.sceneNodes.push_back(index);
  }
  return model_.nodes.back();
}

int GltfBuilder::AddNode(GltfNode&& node, int parent) {
  NewNode(parent) = std::move(node);
  return static_cast<int>(model_.nodes.size() - 1);
}

// Appends a copy of the bytes to the one shared buffer and returns the index of the view on them.
// Padding comes first, so that each view starts on a multiple of 4, as float and 32-bit accessors
// need: after three 16-bit indices (6 bytes) the next view starts at 8.
int GltfBuilder::AddView(const void* data, size_t bytes, int target) {
  std::vector<unsigned char>& bin = model_.buffer;
  while (bin.size() % 4) bin.push_back(0);
  GltfBufferView view;
  view.byteOffset = bin.size();
  view.byteLength = bytes;
  view.target = target;
  const unsigned char* first = static_cast<const unsigned char*>(data);
  bin.insert(bin.end(), first, first + bytes);
  model_.bufferViews.push_back(view);
  return static_cast<int>(model_.bufferViews.size() - 1);
}

int GltfBuilder::AddAccessor(int view, int componentType, int components, size_t count) {
  GltfAccessor accessor;
  accessor.bufferView = view;
  accessor.componentType = componentType;
  accessor.components = components;
  accessor.count = count;
  model_.accessors.push_back(accessor);
  return static_cast<int>(model_.accessors.size() - 1);
}

// The accessor counts elements, not floats: 12 values of 3 components are 4 elements. Bounds are
// asked for with positions, where glTF requires them; an empty array gets none.
int GltfBuilder::FloatArray(const std::vector<float>& values, int components, bool bounds) {
  size_t width = static_cast<size_t>(components);
  int view = AddView(values.data(), values.size() * sizeof(float), kGltfArrayBuffer);
  int index = AddAccessor(view, kGltfFloat, components, values.size() / width);
  if (bounds && !values.empty()) {
    std::vector<double>& low = model_.accessors[index].min;
    std::vector<double>& high = model_.accessors[index].max;
    low.assign(values.begin(), values.begin() + width);
    high = low;
    // Works on one component at a time, stepping by width: for (0, 5, 2) and (3, 1, 4) the minimum
    // is (0, 1, 2) and the maximum (3, 5, 4). The comparison stays in float, so the bounds equal
    // stored values exactly.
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
  int view = AddView(indices.data(), indices.size() * sizeof(uint32_t), kGltfElementArrayBuffer);
  return AddAccessor(view, kGltfUnsignedInt, 1, indices.size());
}

int GltfBuilder::IndexArray(const std::vector<uint32_t>& indices, size_t vertexCount) {
  // With 65535 vertices the highest index is 65534, which still fits. One vertex more would need
  // index 65535, which glTF reserves as the primitive restart value, so from there on the indices
  // stay 32-bit.
  if (vertexCount > UINT16_MAX) return IndexArray(indices);
  std::vector<uint16_t> narrow(indices.begin(), indices.end());
  int view = AddView(narrow.data(), narrow.size() * sizeof(uint16_t), kGltfElementArrayBuffer);
  return AddAccessor(view, kGltfUnsignedShort, 1, narrow.size());
}

// Writes a model's positions and normals once, plus one index array per drawn material; later
// calls return the stored entry. The index arrays all refer to the same complete vertex array, so
// vertices are neither split nor renumbered by material.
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
  // The entry is already in the map with its accessors at -1, so a model with nothing to draw is
  // remembered too and adds no bytes to the buffer.
  if (count == 0 || groups.empty()) return arrays;
  arrays.positions = FloatArray(positions, 3, true);
  arrays.normals = FloatArray(normals, 3, false);
  for (const auto& [material, indices] : groups) arrays.indices[material] = IndexArray(indices);
  return arrays;
}

// Fills in the entry that ArraysOf made for the model. There is one pair for each vertex, used or
// not, because glTF wants the attributes of a primitive to have equal counts.
int GltfBuilder::TexCoordsOf(const ObjectModel& model) {
  ModelArrays& arrays = arrays_[&model];
  if (arrays.texCoords >= 0) return arrays.texCoords;
  std::vector<float> texCoords(model.vertices.size() * 2);
  for (size_t i = 0; i < model.vertices.size(); ++i) {
    // GL's t = 0 is the texture's row 0, which is also the first row of the PNG and glTF's
    // v = 0: the coordinates stay as the viewer hands them to GL.
    texCoords[2 * i] = FiniteOr(model.vertices[i].u, 0);
    texCoords[2 * i + 1] = FiniteOr(model.vertices[i].v, 0);
  }
  arrays.texCoords = FloatArray(texCoords, 2, false);
  return arrays.texCoords;
}

// One mesh serves the objects that share both model and style; the style is part of the key
// because it changes the materials. A model with nothing to draw is stored as -1, which leaves its
// node without a mesh.
int GltfBuilder::MeshOf(const ObjectModel& model, const DrawStyle& style) {
  auto key = std::make_tuple(&model, style.unlit, style.doubleSided);
  auto found = meshes_.find(key);
  if (found != meshes_.end()) return found->second;
  const ModelArrays& arrays = ArraysOf(model);
  if (arrays.indices.empty()) {
    meshes_[key] = -1;
    return -1;
  }
  GltfMesh mesh;
  mesh.name = Utf8(model.name);
  for (const auto& [material, indices] : arrays.indices) {
    GltfPrimitive primitive;
    primitive.indices = indices;
    primitive.material = MaterialOf(model, static_cast<size_t>(material), style);
    primitive.position = arrays.positions;
    primitive.normal = arrays.normals;
    // MaterialOf has to run first: whether a texture is really there is known only after its image
    // was tried. TexCoordsOf changes this same map entry but leaves the indices being looped over
    // alone.
    if (model_.materials[primitive.material].baseColorTexture >= 0) {
      primitive.texCoord = TexCoordsOf(model);
    }
    mesh.primitives.push_back(std::move(primitive));
  }
  model_.meshes.push_back(std::move(mesh));
  int index = static_cast<int>(model_.meshes.size() - 1);
  meshes_[key] = index;
  ++report_.meshes;
  return index;
}

void GltfBuilder::AddObject(const SceneObject& object, int parent, const DrawStyle& style,
                            bool atOrigin) {
  int mesh = object.model ? MeshOf(*object.model, style) : -1;
  // Filled where it stays: there is one per object.
  GltfNode& node = NewNode(parent);
  node.name = Utf8(object.name);
  node.mesh = mesh;
  const Vector3& p = object.position;
  if (!atOrigin) {
    node.hasTranslation = true;
    Decimals(p, node.translation);
  }
  double q[4];
  if (object.alwaysFace) {
    // Turned towards the camera as the viewer turns it, for the camera at the player start.
    const Vector3& eye = gPlayerStart.position;
    // The angle turns the object's +y towards the eye about the vertical axis. An eye 10 units
    // away along +x gives atan2(-10, 0) = -90 degrees, so z = -0.707 and w = 0.707; the height
    // difference plays no part.
    double angle = std::atan2(-(eye.x - p.x), eye.y - p.y);
    if (!std::isfinite(angle)) angle = 0;
    q[0] = q[1] = 0;
    q[2] = std::sin(angle / 2);
    q[3] = std::cos(angle / 2);
  } else {
    OrientationQuaternion(object.rotation.x, object.rotation.y, object.rotation.z, q);
  }
  // A w of 1 is no turn, which is what glTF assumes when the rotation is absent.
  if (q[3] != 1) {
    node.hasRotation = true;
    std::copy(q, q + 4, node.rotation);
  }
  // A scale that is not finite counts as 1, and 1 is left out as the default. Decimal makes a
  // scale of 2.2f appear as 2.2.
  double scale = std::isfinite(object.scale) ? Decimal(object.scale) : 1;
  if (scale != 1) {
    node.hasScale = true;
    node.scale[0] = node.scale[1] = node.scale[2] = scale;
  }
  node.extras.reserve(4);  // in key order
  if (object.alwaysFace) node.extras.push_back(GltfExtra::Flag("always_face", true));
  node.extras.push_back(GltfExtra::Text("class", Utf8(ObjectClass(object))));
  node.extras.push_back(GltfExtra::Integer("handle", object.objectHandle));
  node.extras.push_back(GltfExtra::Integer("id", object.id));
  ++report_.objects;
}

void GltfBuilder::AddSun(int root) {
  double q[4];
  // A missing direction does not stop the export: the sun is left out and the reason goes into the
  // list of skipped things.
  if (!LightQuaternion(gLightDir, q)) {
    report_.skipped.push_back("the light direction is zero: no sun");
    return;
  }
  GltfDirectionalLight light;
  light.name = kExportSunName;
  model_.lights.push_back(light);
  GltfNode node;
  node.name = kExportSunName;
  node.hasRotation = true;
  std::copy(q, q + 4, node.rotation);
  node.light = static_cast<int>(model_.lights.size() - 1);
  AddNode(std::move(node), root);
}

void GltfBuilder::AddCamera(int root) {
  GltfPerspectiveCamera camera;
  camera.name = kExportCameraName;
  camera.yfov = kCameraFovRadians;
  camera.znear = gNearPlane;
  camera.zfar = gFarPlane;
  model_.cameras.push_back(camera);
  GltfNode node;
  node.name = kExportCameraName;
  node.camera = static_cast<int>(model_.cameras.size() - 1);
  node.hasTranslation = true;
  Decimals(gPlayerStart.position, node.translation);
  node.hasRotation = true;
  CameraQuaternion(gPlayerStart.yaw, node.rotation);
  AddNode(std::move(node), root);
}

// The ids are handled in the order given. Two entries, even the same id twice, keep their places
// in the level and give two nodes that share a mesh; a single entry loses its translation but
// keeps rotation and scale.
bool GltfBuilder::AddChosenObjects(int root) {
  bool atOrigin = options_.objectIds.size() == 1;
  for (int32_t id : options_.objectIds) {
    const SceneObject* found = nullptr;
    bool tile = false;
    for (const SceneObject* object : gSceneObjects) {
      if (object->id == id) found = object;
    }
    for (const auto& [key, layer] : gTerrainLayers) {
      for (const SceneObject* object : layer) {
        // Tiles are considered only when no placed object has the id, and then the first match
        // stands. Such a tile is drawn double-sided, as it would be within its layer.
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

bool GltfBuilder::Build() {
  GltfNode rootNode;
  rootNode.name = kExportRootName;
  // The one place where the axes turn: -90 degrees about x takes the level's +z to glTF's +y.
  rootNode.hasRotation = true;
  rootNode.rotation[0] = -kHalfSqrt2;
  rootNode.rotation[3] = kHalfSqrt2;
  rootNode.extras.push_back(GltfExtra::Text("level", Utf8(gLevelName)));
  int root = AddNode(std::move(rootNode), -1);
  // Room for all records at once.
  size_t tiles = 0, materials = 0;
  for (const auto& [key, layer] : gTerrainLayers) tiles += layer.size() + 1;
  for (const std::unique_ptr<ObjectModel>& m : gModelList) materials += m->materials.size();
  model_.nodes.reserve(gSceneObjects.size() + tiles + 8);
  model_.meshes.reserve(gModelList.size() + 1);
  model_.materials.reserve(materials + 1);
  // Up to three vertex arrays per model and one index array per material, with some spare for the
  // terrain. These sizes only save reallocations; a count that turns out too low does no harm,
  // since records are referred to by index.
  model_.accessors.reserve(3 * gModelList.size() + materials + 4);
  model_.bufferViews.reserve(3 * gModelList.size() + materials + pid.records.size() + 4);

  if (!options_.objectIds.empty()) {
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
  return true;
}
