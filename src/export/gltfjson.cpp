// The JSON chunk of the export's glTF file, streamed from the document by RapidJSON's writer:
// no JSON tree in between, numbers locale-free as their shortest round-trip decimals.
#include <rapidjson/writer.h>

#include <cstring>
#include <string>
#include <utility>

#include "export/gltfmodel.h"

namespace {

// These names appear where an extension is used and again in extensionsUsed; glTF requires each
// extension used to be listed there.
constexpr const char* kLightsExtension = "KHR_lights_punctual";
constexpr const char* kUnlitExtension = "KHR_materials_unlit";

// The writer with what the document's parts need; every call keeps ok_ false once one failed
// (a number that is not finite).
class JsonOut {
 public:
  // The writer keeps a reference to the buffer, so the buffer must outlive this object.
  explicit JsonOut(rapidjson::StringBuffer& out) : writer_(out) {}

  // IsComplete is true only once the root value is closed, so a missing EndObject or EndArray is
  // reported here as well as a failed write.
  bool Ok() const { return ok_ && writer_.IsComplete(); }

  void Key(const char* key) { Check(writer_.Key(key, static_cast<unsigned>(std::strlen(key)))); }
  void Text(const std::string& text) {
    // The length is passed along, so a zero byte inside the text is escaped by the writer and does
    // not cut the text short.
    Check(writer_.String(text.data(), static_cast<unsigned>(text.size())));
  }
  void Text(const char* text) {
    Check(writer_.String(text, static_cast<unsigned>(std::strlen(text))));
  }
  // 64 bits wide, so that byte lengths and counts beyond the range of int are written unchanged.
  void Integer(int64_t value) { Check(writer_.Int64(value)); }
  void Number(double value) { Check(writer_.Double(value)); }
  void Flag(bool value) { Check(writer_.Bool(value)); }
  void StartObject() { Check(writer_.StartObject()); }
  void EndObject() { Check(writer_.EndObject()); }
  void StartArray() { Check(writer_.StartArray()); }
  void EndArray() { Check(writer_.EndArray()); }

  void Member(const char* key, int64_t value) {
    Key(key);
    Integer(value);
  }
  void MemberNumber(const char* key, double value) {
    Key(key);
    Number(value);
  }
  void MemberText(const char* key, const std::string& value) {
    Key(key);
    Text(value);
  }
  void MemberText(const char* key, const char* value) {
    Key(key);
    Text(value);
  }
  void Numbers(const char* key, const double* values, size_t count) {
    Key(key);
    StartArray();
    for (size_t i = 0; i < count; ++i) Number(values[i]);
    EndArray();
  }
  void Integers(const char* key, const std::vector<int>& values) {
    Key(key);
    StartArray();
    for (int value : values) Integer(value);
    EndArray();
  }
  // An array under key of one object per item, each written by write(item).
  template <class Item, class Write>
  void Objects(const char* key, const std::vector<Item>& items, Write write) {
    // glTF does not allow empty arrays at these places, so the key is left out along with the
    // array.
    if (items.empty()) return;
    Key(key);
    StartArray();
    // The order of items is kept because other parts refer to them by position: a node's mesh 2 is
    // the third object written under "meshes".
    for (const Item& item : items) {
      StartObject();
      write(item);
      EndObject();
    }
    EndArray();
  }

 private:
  rapidjson::Writer<rapidjson::StringBuffer> writer_;
  bool ok_ = true;

  // The writer call is the argument and has run before ok_ is looked at. Writing therefore goes on
  // after a failure, and only Ok tells that the text is unusable.
  void Check(bool written) { ok_ = ok_ && written; }
};

// Any count other than 2 or 3 becomes SCALAR, so a new vector width needs a case of its own.
const char* AccessorType(int components) {
  switch (components) {
    case 2:
      return "VEC2";
    case 3:
      return "VEC3";
    default:
      return "SCALAR";
  }
}

// A negative bufferView means none, while 0 is a valid index; the other index checks in these
// writers follow the same rule. The bounds are optional for most accessors, but glTF requires them
// for vertex positions, so whoever fills the model must set them there.
void WriteAccessor(JsonOut& out, const GltfAccessor& accessor) {
  if (accessor.bufferView >= 0) out.Member("bufferView", accessor.bufferView);
  out.Member("componentType", accessor.componentType);
  out.Member("count", static_cast<int64_t>(accessor.count));
  if (!accessor.min.empty()) out.Numbers("min", accessor.min.data(), accessor.min.size());
  if (!accessor.max.empty()) out.Numbers("max", accessor.max.data(), accessor.max.size());
  out.MemberText("type", AccessorType(accessor.components));
}

void WriteBufferView(JsonOut& out, const GltfBufferView& view) {
  // The document has at most one buffer, so each view points to index 0, the one WriteGltfJson
  // writes under "buffers".
  out.Member("buffer", 0);
  out.Member("byteLength", static_cast<int64_t>(view.byteLength));
  // A missing byteOffset means 0 in glTF, so the view at the start of the buffer does without it.
  // A target of 0 stands for no target.
  if (view.byteOffset > 0) out.Member("byteOffset", static_cast<int64_t>(view.byteOffset));
  if (view.target != 0) out.Member("target", view.target);
}

// Writes only what differs from glTF's defaults: opaque, single-sided, white, metallic 1 and
// roughness 1. A reader fills in the rest, so the comparisons here must stay equal to those
// defaults.
void WriteMaterial(JsonOut& out, const GltfMaterial& material) {
  if (!material.name.empty()) out.MemberText("name", material.name);
  if (std::strcmp(material.alphaMode, "OPAQUE") != 0)
    out.MemberText("alphaMode", material.alphaMode);
  if (material.doubleSided) {
    out.Key("doubleSided");
    out.Flag(true);
  }
  const double* colour = material.baseColorFactor;
  const bool coloured = colour[0] != 1 || colour[1] != 1 || colour[2] != 1 || colour[3] != 1;
  // Opens the object only if at least one member will go into it. A white material with
  // metallicFactor 0, roughnessFactor 1 and no texture gets an object holding metallicFactor
  // alone; with both factors at 1 there is no object.
  if (coloured || material.metallicFactor != 1 || material.roughnessFactor != 1 ||
      material.baseColorTexture >= 0) {
    out.Key("pbrMetallicRoughness");
    out.StartObject();
    if (coloured) out.Numbers("baseColorFactor", colour, 4);
    if (material.metallicFactor != 1) out.MemberNumber("metallicFactor", material.metallicFactor);
    if (material.roughnessFactor != 1) {
      out.MemberNumber("roughnessFactor", material.roughnessFactor);
    }
    if (material.baseColorTexture >= 0) {
      out.Key("baseColorTexture");
      out.StartObject();
      out.Member("index", material.baseColorTexture);
      out.EndObject();
    }
    out.EndObject();
  }
  if (material.unlit) {
    out.Key("extensions");
    out.StartObject();
    // The extension has no members; the empty object being there is what makes the material unlit.
    out.Key(kUnlitExtension);
    out.StartObject();
    out.EndObject();
    out.EndObject();
  }
}

void WriteMesh(JsonOut& out, const GltfMesh& mesh) {
  // Attributes and indices are accessor indices, and material is an index into "materials". Those
  // below 0 are left out.
  out.Objects("primitives", mesh.primitives, [&out](const GltfPrimitive& primitive) {
    out.Key("attributes");
    out.StartObject();
    if (primitive.normal >= 0) out.Member("NORMAL", primitive.normal);
    if (primitive.position >= 0) out.Member("POSITION", primitive.position);
    if (primitive.texCoord >= 0) out.Member("TEXCOORD_0", primitive.texCoord);
    out.EndObject();
    if (primitive.indices >= 0) out.Member("indices", primitive.indices);
    if (primitive.material >= 0) out.Member("material", primitive.material);
    out.Member("mode", 4);  // triangles
  });
  if (!mesh.name.empty()) out.MemberText("name", mesh.name);
}

// Writes the key and then exactly one value. A new kind needs a case here, or its key would stand
// without a value and break the enclosing object.
void WriteExtra(JsonOut& out, const GltfExtra& extra) {
  out.Key(extra.key);
  switch (extra.kind) {
    case GltfExtra::Kind::kInteger:
      out.Integer(extra.integer);
      break;
    case GltfExtra::Kind::kNumber:
      out.Number(extra.number);
      break;
    case GltfExtra::Kind::kText:
      out.Text(extra.text);
      break;
    case GltfExtra::Kind::kFlag:
      out.Flag(extra.flag);
      break;
  }
}

// Each part of the transform has its own flag because glTF takes a missing one as no translation,
// no rotation or unit scale. The rotation is a quaternion in the order x, y, z, w. Children are
// indices into "nodes", so they may name nodes written later.
void WriteNode(JsonOut& out, const GltfNode& node) {
  if (node.hasTranslation) out.Numbers("translation", node.translation, 3);
  if (node.hasRotation) out.Numbers("rotation", node.rotation, 4);
  if (node.hasScale) out.Numbers("scale", node.scale, 3);
  if (node.mesh >= 0) out.Member("mesh", node.mesh);
  if (node.camera >= 0) out.Member("camera", node.camera);
  // glTF leaves "extras" to the application: readers that do not know these keys pass over them.
  if (!node.extras.empty()) {
    out.Key("extras");
    out.StartObject();
    for (const GltfExtra& extra : node.extras) WriteExtra(out, extra);
    out.EndObject();
  }
  // The node holds only an index into the light list that WriteLights puts in the root's own
  // "extensions" object.
  if (node.light >= 0) {
    out.Key("extensions");
    out.StartObject();
    out.Key(kLightsExtension);
    out.StartObject();
    out.Member("light", node.light);
    out.EndObject();
    out.EndObject();
  }
  if (!node.name.empty()) out.MemberText("name", node.name);
  if (!node.children.empty()) out.Integers("children", node.children);
}

void WriteLights(JsonOut& out, const std::vector<GltfDirectionalLight>& lights) {
  // Objects would leave out an empty list by itself, but the two objects around it would still be
  // written, so this returns before opening them.
  if (lights.empty()) return;
  out.Key("extensions");
  out.StartObject();
  out.Key(kLightsExtension);
  out.StartObject();
  // No direction is written: a directional light shines along the local -z axis of the node that
  // refers to it, so the node's rotation aims it.
  out.Objects("lights", lights, [&out](const GltfDirectionalLight& light) {
    if (!light.name.empty()) out.MemberText("name", light.name);
    out.MemberNumber("intensity", light.intensity);
    out.Numbers("color", light.color, 3);
    out.MemberText("type", "directional");
  });
  out.EndObject();
  out.EndObject();
}

// One unlit material is enough to require the extension's name in extensionsUsed.
bool UsesUnlit(const GltfModel& model) {
  for (const GltfMaterial& material : model.materials) {
    if (material.unlit) return true;
  }
  return false;
}

}  // namespace

// Like the three functions below, sets the kind together with the matching value, which is the one
// WriteExtra reads. The key is kept as a pointer, so it must outlive the extra; a string literal
// does.
GltfExtra GltfExtra::Integer(const char* key, int64_t value) {
  return {.key = key, .kind = Kind::kInteger, .integer = value};
}

GltfExtra GltfExtra::Number(const char* key, double value) {
  return {.key = key, .kind = Kind::kNumber, .number = value};
}

GltfExtra GltfExtra::Text(const char* key, std::string value) {
  return {.key = key, .kind = Kind::kText, .text = std::move(value)};
}

GltfExtra GltfExtra::Flag(const char* key, bool value) {
  return {.key = key, .kind = Kind::kFlag, .flag = value};
}

// Streams the root object in one pass, so every index in the model must be final before the call.
// The text goes into json without clearing it first. On false, json may hold an incomplete or
// invalid document and must not be used.
bool WriteGltfJson(const GltfModel& model, rapidjson::StringBuffer& json,
                   const std::string& bufferUri) {
  JsonOut out(json);
  out.StartObject();
  out.Objects("accessors", model.accessors,
              [&out](const GltfAccessor& accessor) { WriteAccessor(out, accessor); });
  out.Key("asset");
  out.StartObject();
  if (!model.generator.empty()) out.MemberText("generator", model.generator);
  out.MemberText("version", "2.0");
  out.EndObject();
  out.Objects("bufferViews", model.bufferViews,
              [&out](const GltfBufferView& view) { WriteBufferView(out, view); });
  out.Objects("materials", model.materials,
              [&out](const GltfMaterial& material) { WriteMaterial(out, material); });
  out.Objects("meshes", model.meshes, [&out](const GltfMesh& mesh) { WriteMesh(out, mesh); });
  out.Objects("nodes", model.nodes, [&out](const GltfNode& node) { WriteNode(out, node); });
  // Index of the single scene written just below, whose nodes are the roots of the node tree.
  out.Member("scene", 0);
  out.Key("scenes");
  out.StartArray();
  out.StartObject();
  if (!model.sceneNodes.empty()) out.Integers("nodes", model.sceneNodes);
  out.EndObject();
  out.EndArray();
  // A texture only pairs two indices, one into "samplers" and one into "images"; both lists are
  // written further down, which JSON allows.
  out.Objects("textures", model.textures, [&out](const GltfTexture& texture) {
    if (texture.sampler >= 0) out.Member("sampler", texture.sampler);
    if (texture.source >= 0) out.Member("source", texture.source);
  });
  out.Objects("samplers", model.samplers, [&out](const GltfSampler& sampler) {
    // All samplers share the same filters, and one wrap mode serves both directions.
    out.Member("magFilter", kGltfLinear);
    out.Member("minFilter", kGltfLinearMipmapLinear);
    out.Member("wrapS", sampler.wrap);
    out.Member("wrapT", sampler.wrap);
  });
  out.Objects("cameras", model.cameras, [&out](const GltfPerspectiveCamera& camera) {
    out.MemberText("type", "perspective");
    if (!camera.name.empty()) out.MemberText("name", camera.name);
    out.Key("perspective");
    out.StartObject();
    out.MemberNumber("zfar", camera.zfar);
    out.MemberNumber("znear", camera.znear);
    if (camera.yfov > 0) out.MemberNumber("yfov", camera.yfov);
    out.EndObject();
  });
  WriteLights(out, model.lights);
  const bool unlit = UsesUnlit(model);
  // Names exactly the extensions written above: the unlit test matches WriteMaterial, the lights
  // test matches WriteLights. With lights but no unlit material the array holds one name, and with
  // neither it is left out. A new extension has to be added here too.
  if (unlit || !model.lights.empty()) {
    out.Key("extensionsUsed");
    out.StartArray();
    if (unlit) out.Text(kUnlitExtension);
    if (!model.lights.empty()) out.Text(kLightsExtension);
    out.EndArray();
  }
  if (!model.buffer.empty()) {
    out.Key("buffers");
    out.StartArray();
    out.StartObject();
    out.Member("byteLength", static_cast<int64_t>(model.buffer.size()));
    // Without a uri, the first buffer of a binary glTF file is its binary chunk; the .gltf form
    // passes the data URI here.
    if (!bufferUri.empty()) out.MemberText("uri", bufferUri);
    out.EndObject();
    out.EndArray();
  }
  out.Objects("images", model.images, [&out](const GltfImage& image) {
    // An image stored in a buffer view must state its type, so the bytes there have to be PNG.
    out.MemberText("mimeType", "image/png");
    out.Member("bufferView", image.bufferView);
    if (!image.name.empty()) out.MemberText("name", image.name);
  });
  out.EndObject();
  // Asked only after the root object is closed, since before that the writer does not count as
  // complete.
  return out.Ok();
}
