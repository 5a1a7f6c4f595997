// veldview-inspect scene LEVEL.swp [--grf G] [--pid P]: loads the level through InitModels with
// recorded message boxes and prints the scene as JSON.

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/core.h"
#include "inspect.h"
#include "jsonwriter.h"
#include "level/level.h"
#include "platform/platform.h"

namespace {

// Both object lists go through this function, so a placed object and a terrain object come out
// with the same fields. modelIndex is passed in because the object itself holds only a pointer to
// its model, which would mean nothing in the output.
void WriteObject(JsonWriter& json, const SceneObject& o, int modelIndex) {
  json.BeginObject();
  json.Field("id", o.id);
  json.Field("entry", o.regionIndex);
  json.Field("name", o.name);
  json.Field("handle", o.objectHandle);
  json.Field("properties", o.propertiesIndex);
  json.Field("model", modelIndex);
  json.Field("position", o.position);
  json.Field("rotation", o.rotation);
  json.Field("scale", o.scale);
  json.Field("always_face", o.alwaysFace);
  json.Field("casts_shadow", o.castsShadow);
  json.Field("unlit", o.unlit);
  json.Field("bounds_min", o.boundsMin);
  json.Field("bounds_max", o.boundsMax);
  json.Field("centre", o.bounds.centre);
  json.Field("radius", o.bounds.radius);
  json.End();
}

void WriteObjects(JsonWriter& json, const std::vector<SceneObject*>& objects,
                  const std::map<const ObjectModel*, int>& modelIndices) {
  json.BeginArray("objects");
  for (const SceneObject* object : objects) {
    // The lookup goes by the model's address. An object whose model pointer is null or not in
    // gModelList gets -1, so a reader of the JSON must test for that before using the number as an
    // index into "models".
    auto found = modelIndices.find(object->model);
    WriteObject(json, *object, found == modelIndices.end() ? -1 : found->second);
  }
  json.End();
}

void WriteMaterial(JsonWriter& json, const ObjectMaterial& m) {
  json.BeginObject();
  json.Field("name", m.name);
  json.Field("textured", m.textured != 0);
  json.Field("special", m.specialFlag != 0);
  // An untextured material gets record -1, which keeps a leftover recordIndex from passing as a
  // real texture. The transparent and clampable flags below are written either way and mean
  // something only when "textured" is true.
  json.Field("record", m.textured ? m.texture.recordIndex : -1);
  json.Field("transparent", m.texture.transparent != 0);
  json.Field("clampable", m.texture.clampable != 0);
  const float colour[4] = {m.colour.x, m.colour.y, m.colour.z, m.colour.w};
  json.Floats("colour", colour, 4);
  json.End();
}

void WriteModel(JsonWriter& json, const ObjectModel& m) {
  json.BeginObject();
  json.Field("handle", m.handle);
  json.Field("name", m.name);
  json.Field("kind", m.kind);
  json.BeginArray("vertices");
  // This reads eight floats in a row starting at v.u, so it depends on ObjectVertex keeping eight
  // adjacent floats from u onwards. Reordering or inserting a field there changes the output
  // without a compile error. The null name writes an array element without a key.
  for (const ObjectVertex& v : m.vertices) json.Floats(nullptr, &v.u, 8);
  json.End();
  // A triangle becomes one flat array: its corner indices first, then its material number as the
  // last element.
  json.BeginArray("triangles");
  for (const ObjectTriangle& t : m.triangles) {
    json.BeginArray();
    for (int32_t corner : t.corners) json.Field(nullptr, corner);
    json.Field(nullptr, t.material);
    json.End();
  }
  json.End();
  json.BeginArray("materials");
  for (const ObjectMaterial& material : m.materials) WriteMaterial(json, material);
  json.End();
  json.BeginArray("material_params");
  for (uint32_t param : m.materialParams) json.Field(nullptr, param);
  json.End();
  json.Floats("extents", m.extents, 3);
  json.Field("overlay", m.overlay);
  json.Field("translucent", m.translucent);
  json.Field("has_transparent", m.hasTransparent);
  json.End();
}

// Objects refer to models by their index in gModelList.
std::string SceneJson(const std::vector<HeadlessPlatform::Box>& boxes) {
  // Maps a model's address to its place in gModelList. The "models" array below is written in that
  // same order, so the "model" number of an object can be used directly as an index into it.
  std::map<const ObjectModel*, int> modelIndices;
  for (size_t i = 0; i < gModelList.size(); ++i) {
    modelIndices[gModelList[i].get()] = static_cast<int>(i);
  }
  JsonWriter json;
  json.BeginObject();
  json.Field("level", gLevelName);
  json.BeginObject("camera");
  json.Field("position", gCameraPos);
  json.Field("yaw", gCameraYaw);
  json.End();
  json.Field("light_dir", gLightDir);
  // The "sky" key is present in both cases, as an object or as null, so a reader need not test for
  // a missing key.
  if (gSkyTexture) {
    json.BeginObject("sky");
    json.Field("record", gSkyTexture->recordIndex);
    json.Field("transparent", gSkyTexture->transparent != 0);
    json.End();
  } else {
    json.Null("sky");
  }
  WriteObjects(json, gSceneObjects, modelIndices);
  json.BeginArray("terrain_layers");
  for (const auto& [key, layer] : gTerrainLayers) {
    json.BeginObject();
    json.Field("key", key);
    WriteObjects(json, layer, modelIndices);
    json.End();
  }
  json.End();
  json.BeginArray("models");
  for (const std::unique_ptr<ObjectModel>& model : gModelList) WriteModel(json, *model);
  json.End();
  json.BeginObject("counters");
  for (const StatCounter* counter : StatCounters()) json.Field(counter->name, counter->value);
  json.End();
  json.BeginArray("messages");
  for (const HeadlessPlatform::Box& box : boxes) {
    json.BeginObject();
    json.Field("title", box.title);
    json.Field("text", box.text);
    json.End();
  }
  json.End();
  json.End();
  return json.out + "\n";
}

// Declared ahead because gSceneCommand takes RunScene's address while RunScene names gSceneCommand
// in its usage error.
int RunScene(const std::vector<std::string>& args);

const InspectCommand gSceneCommand("scene", "LEVEL.swp [--grf G] [--pid P]",
                                   "loads the level as the viewer does and prints the scene "
                                   "(objects, terrain layers, models, counters, messages) as JSON",
                                   RunScene);

// Returns 0 only when the level loaded. A failed load still prints the JSON, so the recorded
// messages can tell why, and the exit code 1 then carries the failure.
int RunScene(const std::vector<std::string>& args) {
  LevelOptions options;
  std::string error;
  if (!ParseLevelOptions(args, {}, kGrfAndPidOptions, 1, options, error)) {
    return InspectUsageError(gSceneCommand, error);
  }
  if (!LevelSwpReadable(options)) return 1;
  HeadlessPlatform platform;
  bool loaded = LoadLevelHeadless(options, platform);
  // SceneJson reads the global scene, so it must run before ReleaseLevelHeadless. The text is a
  // complete string by then and no longer depends on the scene.
  std::string json = SceneJson(platform.boxes);
  std::fwrite(json.data(), 1, json.size(), stdout);
  ReleaseLevelHeadless();
  return loaded ? 0 : 1;
}

}  // namespace
