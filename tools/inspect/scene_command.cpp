// veldview-inspect scene LEVEL.swp [--grf G] [--pid P]: loads the level through InitModels with
// recorded message boxes and prints the scene as JSON.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/core.h"
#include "inspect.h"
#include "location/location.h"
#include "platform/platform.h"
#include "scene/scene.h"

namespace {

class JsonWriter {
 public:
  std::string out;

  void Raw(const char* text) { out += text; }
  void Key(const char* name) {
    String(name);
    out += ':';
  }
  // Bytes of names are data: anything outside printable ASCII is escaped as \u00XX, so the
  // output stays valid UTF-8 and each byte can be read back.
  void String(const std::string& text) {
    out += '"';
    for (unsigned char c : text) {
      if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c < 0x20 || c >= 0x7F) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", c);
        out += escape;
      } else {
        out += static_cast<char>(c);
      }
    }
    out += '"';
  }
  void Int(long long value) { out += std::to_string(value); }
  void Bool(bool value) { out += value ? "true" : "false"; }
  // Nine significant digits give every float back exactly; JSON has no NaN or infinity.
  void Float(double value) {
    if (!std::isfinite(value)) {
      out += "null";
      return;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    out += text;
  }
  void Floats(const float* values, size_t count) {
    out += '[';
    for (size_t i = 0; i < count; ++i) {
      if (i) out += ',';
      Float(values[i]);
    }
    out += ']';
  }
  void Vector(const Vector3& v) {
    const float values[3] = {v.x, v.y, v.z};
    Floats(values, 3);
  }
};

void WriteObject(JsonWriter& json, const SceneObject& o, int modelIndex) {
  json.Raw("{");
  json.Key("id");
  json.Int(o.id);
  json.Raw(",");
  json.Key("name");
  json.String(o.name);
  json.Raw(",");
  json.Key("handle");
  json.Int(o.objectHandle);
  json.Raw(",");
  json.Key("properties");
  json.Int(o.propertiesIndex);
  json.Raw(",");
  json.Key("model");
  json.Int(modelIndex);
  json.Raw(",");
  json.Key("position");
  json.Vector(o.position);
  json.Raw(",");
  json.Key("rotation");
  json.Vector(o.rotation);
  json.Raw(",");
  json.Key("scale");
  json.Float(o.scale);
  json.Raw(",");
  json.Key("always_face");
  json.Bool(o.alwaysFace);
  json.Raw(",");
  json.Key("casts_shadow");
  json.Bool(o.castsShadow);
  json.Raw(",");
  json.Key("unlit");
  json.Bool(o.unlit);
  json.Raw(",");
  json.Key("bounds_min");
  json.Vector(o.boundsMin);
  json.Raw(",");
  json.Key("bounds_max");
  json.Vector(o.boundsMax);
  json.Raw(",");
  json.Key("centre");
  json.Vector(o.bounds.centre);
  json.Raw(",");
  json.Key("radius");
  json.Float(o.bounds.radius);
  json.Raw("}");
}

void WriteObjects(JsonWriter& json, const std::vector<SceneObject*>& objects,
                  const std::map<const ObjectModel*, int>& modelIndices) {
  json.Raw("[");
  for (size_t i = 0; i < objects.size(); ++i) {
    if (i) json.Raw(",");
    auto found = modelIndices.find(objects[i]->model);
    WriteObject(json, *objects[i], found == modelIndices.end() ? -1 : found->second);
  }
  json.Raw("]");
}

void WriteMaterial(JsonWriter& json, const ObjectMaterial& m) {
  json.Raw("{");
  json.Key("name");
  json.String(m.name);
  json.Raw(",");
  json.Key("textured");
  json.Bool(m.textured);
  json.Raw(",");
  json.Key("special");
  json.Bool(m.specialFlag);
  json.Raw(",");
  json.Key("record");
  json.Int(m.textured ? m.texture.recordIndex : -1);
  json.Raw(",");
  json.Key("transparent");
  json.Bool(m.texture.transparent);
  json.Raw(",");
  json.Key("clampable");
  json.Bool(m.texture.clampable);
  json.Raw(",");
  json.Key("colour");
  const float colour[4] = {m.colour.x, m.colour.y, m.colour.z, m.colour.w};
  json.Floats(colour, 4);
  json.Raw("}");
}

void WriteModel(JsonWriter& json, const ObjectModel& m) {
  json.Raw("{");
  json.Key("handle");
  json.Int(m.handle);
  json.Raw(",");
  json.Key("name");
  json.String(m.name);
  json.Raw(",");
  json.Key("kind");
  json.Int(m.kind);
  json.Raw(",");
  json.Key("vertices");
  json.Raw("[");
  for (size_t i = 0; i < m.vertices.size(); ++i) {
    if (i) json.Raw(",");
    json.Floats(&m.vertices[i].u, 8);
  }
  json.Raw("],");
  json.Key("triangles");
  json.Raw("[");
  for (size_t i = 0; i < m.triangles.size(); ++i) {
    const ObjectTriangle& t = m.triangles[i];
    if (i) json.Raw(",");
    json.Raw("[");
    for (int k = 0; k < 3; ++k) {
      json.Int(t.corners[k]);
      json.Raw(",");
    }
    json.Int(t.material);
    json.Raw("]");
  }
  json.Raw("],");
  json.Key("materials");
  json.Raw("[");
  for (size_t i = 0; i < m.materials.size(); ++i) {
    if (i) json.Raw(",");
    WriteMaterial(json, m.materials[i]);
  }
  json.Raw("],");
  json.Key("material_params");
  json.Raw("[");
  for (int i = 0; i < 5; ++i) {
    if (i) json.Raw(",");
    json.Int(m.materialParams[i]);
  }
  json.Raw("],");
  json.Key("extents");
  json.Floats(m.extents, 3);
  json.Raw(",");
  json.Key("overlay");
  json.Bool(m.overlay);
  json.Raw(",");
  json.Key("translucent");
  json.Bool(m.translucent);
  json.Raw(",");
  json.Key("has_transparent");
  json.Bool(m.hasTransparent);
  json.Raw("}");
}

// Objects refer to models by their index in gModelList.
std::string SceneJson(const std::vector<std::pair<std::string, int>>& counters,
                      const std::vector<HeadlessPlatform::Box>& boxes) {
  std::map<const ObjectModel*, int> modelIndices;
  for (size_t i = 0; i < gModelList.size(); ++i) {
    modelIndices[gModelList[i].get()] = static_cast<int>(i);
  }
  JsonWriter json;
  json.Raw("{");
  json.Key("level");
  json.String(gLevelName);
  json.Raw(",");
  json.Key("camera");
  json.Raw("{");
  json.Key("position");
  json.Vector(gCameraPos);
  json.Raw(",");
  json.Key("yaw");
  json.Float(gCameraYaw);
  json.Raw("},");
  json.Key("light_dir");
  json.Vector(gLightDir);
  json.Raw(",");
  json.Key("sky");
  if (gSkyTexture) {
    json.Raw("{");
    json.Key("record");
    json.Int(gSkyTexture->recordIndex);
    json.Raw(",");
    json.Key("transparent");
    json.Bool(gSkyTexture->transparent);
    json.Raw("}");
  } else {
    json.Raw("null");
  }
  json.Raw(",");
  json.Key("objects");
  WriteObjects(json, gSceneObjects, modelIndices);
  json.Raw(",");
  json.Key("terrain_layers");
  json.Raw("[");
  bool first = true;
  for (const auto& [key, layer] : gTerrainLayers) {
    if (!first) json.Raw(",");
    first = false;
    json.Raw("{");
    json.Key("key");
    json.Int(key);
    json.Raw(",");
    json.Key("objects");
    WriteObjects(json, layer, modelIndices);
    json.Raw("}");
  }
  json.Raw("],");
  json.Key("models");
  json.Raw("[");
  for (size_t i = 0; i < gModelList.size(); ++i) {
    if (i) json.Raw(",");
    WriteModel(json, *gModelList[i]);
  }
  json.Raw("],");
  json.Key("counters");
  json.Raw("{");
  for (size_t i = 0; i < counters.size(); ++i) {
    if (i) json.Raw(",");
    json.Key(counters[i].first.c_str());
    json.Int(counters[i].second);
  }
  json.Raw("},");
  json.Key("messages");
  json.Raw("[");
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (i) json.Raw(",");
    json.Raw("{");
    json.Key("title");
    json.String(boxes[i].title);
    json.Raw(",");
    json.Key("text");
    json.String(boxes[i].text);
    json.Raw("}");
  }
  json.Raw("]}\n");
  return json.out;
}

// The object loader's progress lines go to standard output; here that carries the JSON, so
// they are sent to standard error while the level loads.
class StdoutToStderr {
 public:
  StdoutToStderr() {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    if (saved_ >= 0) dup2(STDERR_FILENO, STDOUT_FILENO);
  }
  ~StdoutToStderr() {
    std::fflush(stdout);
    if (saved_ < 0) return;
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }
  StdoutToStderr(const StdoutToStderr&) = delete;
  StdoutToStderr& operator=(const StdoutToStderr&) = delete;

 private:
  int saved_ = -1;
};

std::string LevelNameOf(const std::string& grfBeside) {
  size_t slash = grfBeside.find_last_of('/');
  std::string name = grfBeside.substr(slash == std::string::npos ? 0 : slash + 1);
  return name.substr(0, name.size() - 4);  // without ".grf"
}

int RunScene(const std::vector<std::string>& args) {
  LevelOptions options;
  std::string error;
  if (!ParseLevelOptions(args, {}, options, error)) {
    return InspectFailure("%s (usage: veldview-inspect scene LEVEL.swp [--grf G] [--pid P])",
                          error.c_str());
  }
  if (!options.rest.empty()) {
    return InspectFailure("unexpected argument '%s'", options.rest[0].c_str());
  }
  std::string grfBeside, pidBeside;
  LevelFilesBeside(options.swpPath, grfBeside, pidBeside);
  gLevelName = LevelNameOf(grfBeside);
  gGrfPath = options.grfPath;
  gPidPath = options.pidPath;
  gSwpPath = options.swpPath;

  HeadlessPlatform platform;
  platform.echoBoxesToStderr = true;
  SetPlatform(&platform);
  bool loaded;
  {
    StdoutToStderr redirect;
    loaded = InitModels();
  }
  std::vector<std::pair<std::string, int>> counters;
  for (const StatCounter* counter : StatCounters())
    counters.emplace_back(counter->name, counter->value);
  std::string json = SceneJson(counters, platform.boxes);
  std::fwrite(json.data(), 1, json.size(), stdout);
  SetPlatform(nullptr);
  return loaded ? 0 : 1;
}

const InspectCommand gSceneCommand("scene", "LEVEL.swp [--grf G] [--pid P]",
                                   "loads the level as the viewer does and prints the scene "
                                   "(objects, terrain layers, models, counters, messages) as JSON",
                                   RunScene);

}  // namespace
