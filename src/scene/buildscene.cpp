// The ".region" entries turned into scene objects by their class.
#include "location/location.h"
#include "scene/scene.h"
#include "ui/ui.h"

namespace {

constexpr int kTerrainTextureSize = 128;
constexpr uint32_t kTestsceneShiftedBlock = 1734;

// What the class and the properties of one region entry decide.
class EntrySetup {
 public:
  std::string className = "CInstance";
  bool skip = true;
  int32_t meshHandle = -1;
  float diffuse = 1.0f;
  bool alwaysFace = false;
  bool castsShadow = true;
  bool unlit = false;
  bool visible = true;
};

bool KnownClass(const std::string& className) {
  for (const char* known :
       {"CLightDirectional", "Player", "CSky", "CAnimal", "CInstance", "CTerrainObj"}) {
    if (className == known) return true;
  }
  return false;
}

EntrySetup ReadSetup(const RegionEntry& entry, const std::string& name) {
  EntrySetup setup;
  if (entry.hasProperties == 0) {
    setup.skip = !name.empty() && name[0] == 'F';
  } else {
    int32_t p = entry.propertiesIndex;
    setup.className = gValueTable.GetString(p, "Class");
    setup.diffuse = gValueTable.GetFloat(p, "Diffuse");
    setup.skip = !KnownClass(setup.className);
    if (setup.className == "CAnimal") {
      std::string mesh = gValueTable.GetString(p, "Mesh");
      if (!mesh.empty()) setup.meshHandle = grf.FindBlockHandle(mesh.c_str());
    }
    if (setup.className == "CInstance") {
      setup.visible = gValueTable.GetBool(p, "Visible");
      setup.alwaysFace = gValueTable.GetBool(p, "AlwaysFace");
      setup.castsShadow = gValueTable.GetBool(p, "Shadow");
      setup.unlit = gValueTable.GetBool(p, "Unlit");
      if (setup.alwaysFace) setup.castsShadow = false;
      if (!setup.visible) setup.skip = true;
    }
  }
  if (!name.empty() && name[0] == '$') setup.skip = true;
  return setup;
}

const char* BlockName(uint32_t handle) {
  const GrfBlock* block = grf.GetBlock(handle);
  const char* name = block ? block->Name() : nullptr;
  return name ? name : "";
}

SceneObject* PlaceObject(const RegionEntry& entry, ObjectModel* model, const std::string& name) {
  SceneObject* object = new SceneObject();
  object->model = model;
  object->position = entry.position;
  object->scale = entry.scale;
  object->rotation = entry.rotation;
  object->objectHandle = entry.objectHandle;
  object->name = name;
  return object;
}

void AddMeshObject(const RegionEntry& entry, const EntrySetup& setup, const std::string& name) {
  uint32_t handle =
      setup.meshHandle != -1 ? static_cast<uint32_t>(setup.meshHandle) : entry.objectHandle;
  ObjectModel* model = LoadObject(handle, setup.diffuse);
  if (!model) {
    DebugTrace("\nskipped unloadable geometry %s", BlockName(entry.objectHandle));
    return;
  }
  if (model->materials.size() == 1 && model->materials[0].specialFlag) return;
  SceneObject* object = PlaceObject(entry, model, name);
  object->alwaysFace = setup.alwaysFace;
  object->unlit = setup.unlit;
  object->castsShadow = setup.castsShadow;
  object->propertiesIndex = entry.hasProperties ? entry.propertiesIndex : -1;
  object->ComputeBounds();
  gSceneObjects.push_back(object);
}

void AddTerrainObject(const RegionEntry& entry, const EntrySetup& setup, const std::string& name) {
  int32_t height = gValueTable.GetInt(entry.propertiesIndex, "Height");
  int savedTextureSize = pid.maxTextureSize;
  pid.maxTextureSize = kTerrainTextureSize;
  ObjectModel* model = LoadObject(entry.objectHandle, setup.diffuse);
  if (!model) {
    DebugTrace("\nskipped unloadable terrain %s", BlockName(entry.objectHandle));
    pid.maxTextureSize = savedTextureSize;
    return;
  }
  if (height != 1) {
    model->overlay = true;
    model->translucent = true;
  }
  SceneObject* object = PlaceObject(entry, model, name);
  object->position.z = 0;
  for (ObjectVertex& vertex : model->vertices) vertex.z = 0;
  if (gLevelName == "it") {
    object->position.z = 43.9f;
    gCameraPos.z = 47;
  }
  object->propertiesIndex = entry.propertiesIndex;
  object->ComputeBounds();
  int32_t key = height;
  if ((entry.objectHandle & 0xFFFFFF) == kTestsceneShiftedBlock && gLevelName == "testscene") {
    key = height + 5;
  }
  gTerrainLayers[key].push_back(object);
  pid.maxTextureSize = savedTextureSize;
}

void TraceEntry(uint32_t i, uint32_t count, const std::string& className,
                const RegionEntry& entry) {
  DebugTrace("\n%d of %d, class '%s'", i, count, className.c_str());
  DebugTrace(" pos(%.1f %.1f %.1f) rot(%.1f %.1f %.1f) scale(%.2f)", entry.position.x,
             entry.position.y, entry.position.z, entry.rotation.x, entry.rotation.y,
             entry.rotation.z, entry.scale);
}

}  // namespace

void BuildScene() {
  const GrfBlock* region = grf.FindBlock(".region");
  if (!region) return;
  const GrfBlock* table = grf.FindBlock(".valuetable");
  if (table) {
    gValueTable.LoadBlock(table->data, table->size);
  } else {
    DebugTrace("\nValuetable not found");
  }

  uint32_t count = RegionEntryCount(*region);
  for (uint32_t i = 0; i < count; ++i) {
    RegionEntry entry;
    ReadRegionEntry(*region, i, entry);
    const char* symbol = grf.SymbolText(static_cast<int32_t>(entry.nameSymbol));
    std::string name = symbol ? symbol : "";
    EntrySetup setup = ReadSetup(entry, name);
    if (setup.skip) continue;
    const std::string& className = setup.className;

    if (className == "CSky") {
      TraceEntry(i, count, className, entry);
      gSkyTexture = LoadSkyTexture(entry.objectHandle, setup.diffuse);
    }
    if (className == "Player") {
      TraceEntry(i, count, className, entry);
      gCameraPos = entry.position;
      gCameraYaw = static_cast<float>(-entry.rotation.z * kRadToDeg);
      continue;
    }
    if (className == "CLightDirectional") {
      TraceEntry(i, count, className, entry);
      Vector3 direction(0, 0, 1);
      Transform(OrientationFromRadians(entry.rotation), direction);
      gLightDir = direction;
      DebugTrace("\n  direction(%.2f %.2f %.2f)", direction.x, direction.y, direction.z);
      continue;
    }
    if (className == "CTerrainObj") {
      AddTerrainObject(entry, setup, name);
    } else {
      AddMeshObject(entry, setup, name);
    }
  }
}
