// The ".region" entries turned into scene objects by their class.
#include <string_view>
#include <utility>
#include <vector>

#include "location/location.h"
#include "scene/scene.h"
#include "ui/ui.h"

namespace {

constexpr int kTerrainTextureSize = 128;
constexpr uint32_t kTestsceneShiftedBlock = 1734;

// The classes that make something of an entry; any other class skips it.
enum class EntryClass { kOther, kLightDirectional, kPlayer, kSky, kAnimal, kInstance, kTerrainObj };

EntryClass ClassOf(std::string_view className) {
  static constexpr std::pair<std::string_view, EntryClass> kClasses[] = {
      {"CLightDirectional", EntryClass::kLightDirectional},
      {"Player", EntryClass::kPlayer},
      {"CSky", EntryClass::kSky},
      {"CAnimal", EntryClass::kAnimal},
      {"CInstance", EntryClass::kInstance},
      {"CTerrainObj", EntryClass::kTerrainObj}};
  for (const auto& [text, entryClass] : kClasses) {
    if (className == text) return entryClass;
  }
  return EntryClass::kOther;
}

// What the class and the properties of one region entry decide.
class EntrySetup {
 public:
  std::string_view className = "CInstance";  // points into gValueTable or at the default
  EntryClass entryClass = EntryClass::kInstance;
  bool skip = true;
  int32_t meshHandle = -1;
  float diffuse = 1.0f;
  bool alwaysFace = false;
  bool castsShadow = true;
  bool unlit = false;
  bool visible = true;
};

EntrySetup ReadSetup(const RegionEntry& entry, std::string_view name) {
  EntrySetup setup;
  if (entry.hasProperties == 0) {
    setup.skip = !name.empty() && name[0] == 'F';
  } else {
    const EntryProperties properties = gValueTable.ReadEntryProperties(entry.propertiesIndex);
    setup.className = properties.className;
    setup.entryClass = ClassOf(setup.className);
    setup.diffuse = properties.diffuse;
    setup.skip = setup.entryClass == EntryClass::kOther;
    if (setup.entryClass == EntryClass::kAnimal && !properties.mesh.empty()) {
      setup.meshHandle = grf.FindBlockHandle(std::string(properties.mesh).c_str());
    }
    if (setup.entryClass == EntryClass::kInstance) {
      setup.visible = properties.visible;
      setup.alwaysFace = properties.alwaysFace;
      setup.castsShadow = properties.shadow;
      setup.unlit = properties.unlit;
      if (setup.alwaysFace) setup.castsShadow = false;
      if (!setup.visible) setup.skip = true;
    }
  }
  if (!name.empty() && name[0] == '$') setup.skip = true;
  return setup;
}

// The models of the mesh objects during the walk, by the block position of their handle: what
// LoadObject gave for the handle and whether objects of the model are made at all, so that the
// objects of a model met before touch neither the model cache nor the model. LoadObject gives
// the same model for a handle every time, whatever the diffuse value.
//
// Mesh objects get their bounds as they are placed, from their model's positions packed once
// for all the objects that place it.
class MeshModels {
 public:
  explicit MeshModels(size_t blockCount) : slots_(blockCount) {}

  // The model of handle, and whether objects of it are made: not for one of one special material.
  ObjectModel* Load(uint32_t handle, float diffuse, bool& placeable) {
    Slot* slot = SlotOf(handle);
    if (slot && slot->known && slot->handle == handle) {
      placeable = slot->placeable;
      return slot->model;
    }
    ObjectModel* model = LoadObject(handle, diffuse);
    placeable = model && !(model->materials.size() == 1 && model->materials[0].specialFlag);
    if (slot && !slot->known) {
      slot->known = true;
      slot->handle = handle;
      slot->model = model;
      slot->placeable = placeable;
    }
    return model;
  }

  // ComputeBounds of an object of the model of handle.
  void ComputeBounds(SceneObject& object, uint32_t handle) {
    Slot* slot = SlotOf(handle);
    if (!slot || slot->handle != handle || slot->model != object.model) {
      object.ComputeBounds();
      return;
    }
    if (slot->packed == kNone) {
      slot->packed = static_cast<uint32_t>(packed_.size());
      packed_.emplace_back().Of(object.model->vertices);
    }
    object.ComputeBounds(packed_[slot->packed]);
  }

  // The vertices of the model of handle changed: its objects from now on see the new ones.
  void ModelChanged(uint32_t handle) {
    Slot* slot = SlotOf(handle);
    if (slot && slot->handle == handle) slot->packed = kNone;
  }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  class Slot {
   public:
    bool known = false;
    bool placeable = false;
    uint32_t handle = 0;
    ObjectModel* model = nullptr;
    uint32_t packed = kNone;  // index of the model's packed positions
  };

  Slot* SlotOf(uint32_t handle) {
    size_t position = handle & kGrfHandleMask;
    return position < slots_.size() ? &slots_[position] : nullptr;
  }

  std::vector<Slot> slots_;
  std::vector<PackedPositions> packed_;
};

const char* BlockName(uint32_t handle) {
  const GrfBlock* block = grf.GetBlock(handle);
  const char* name = block ? block->Name() : nullptr;
  return name ? name : "";
}

SceneObject* PlaceObject(const RegionEntry& entry, ObjectModel* model, std::string_view name) {
  SceneObject* object = new SceneObject();
  object->model = model;
  object->position = entry.position;
  object->scale = entry.scale;
  object->rotation = entry.rotation;
  object->objectHandle = entry.objectHandle;
  object->name = name;
  object->regionIndex = entry.index;
  return object;
}

void AddMeshObject(const RegionEntry& entry, const EntrySetup& setup, std::string_view name,
                   MeshModels& models) {
  uint32_t handle =
      setup.meshHandle != -1 ? static_cast<uint32_t>(setup.meshHandle) : entry.objectHandle;
  bool placeable;
  ObjectModel* model = models.Load(handle, setup.diffuse, placeable);
  if (!model) {
    DebugTrace("\nskipped unloadable geometry %s", BlockName(entry.objectHandle));
    return;
  }
  if (!placeable) return;
  SceneObject* object = PlaceObject(entry, model, name);
  object->alwaysFace = setup.alwaysFace;
  object->unlit = setup.unlit;
  object->castsShadow = setup.castsShadow;
  object->propertiesIndex = entry.hasProperties ? entry.propertiesIndex : -1;
  models.ComputeBounds(*object, handle);
  gSceneObjects.push_back(object);
}

void AddTerrainObject(const RegionEntry& entry, const EntrySetup& setup, std::string_view name,
                      MeshModels& meshModels) {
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
  meshModels.ModelChanged(entry.objectHandle);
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

void TraceEntry(uint32_t i, uint32_t count, std::string_view className, const RegionEntry& entry) {
  DebugTrace("\n%d of %d, class '%s'", i, count, std::string(className).c_str());
  DebugTrace(" pos(%.1f %.1f %.1f) rot(%.1f %.1f %.1f) scale(%.2f)", entry.position.x,
             entry.position.y, entry.position.z, entry.rotation.x, entry.rotation.y,
             entry.rotation.z, entry.scale);
}

void BuildFromRegion() {
  const GrfBlock* region = grf.FindBlock(".region");
  if (!region) return;
  const GrfBlock* table = grf.FindBlock(".valuetable");
  if (table) {
    gValueTable.LoadBlock(table->data, table->size);
  } else {
    DebugTrace("\nValuetable not found");
  }

  uint32_t count = RegionEntryCount(*region);
  MeshModels meshModels(grf.blocks.size());
  for (uint32_t i = 0; i < count; ++i) {
    RegionEntry entry;
    ReadRegionEntry(*region, i, entry);
    const char* symbol = grf.SymbolText(static_cast<int32_t>(entry.nameSymbol));
    std::string_view name = symbol ? symbol : "";
    EntrySetup setup = ReadSetup(entry, name);
    if (setup.skip) continue;
    std::string_view className = setup.className;

    if (setup.entryClass == EntryClass::kSky) {
      TraceEntry(i, count, className, entry);
      gSkyTexture = LoadSkyTexture(entry.objectHandle, setup.diffuse);
    }
    if (setup.entryClass == EntryClass::kPlayer) {
      TraceEntry(i, count, className, entry);
      gCameraPos = entry.position;
      gCameraYaw = static_cast<float>(-entry.rotation.z * kRadToDeg);
      continue;
    }
    if (setup.entryClass == EntryClass::kLightDirectional) {
      TraceEntry(i, count, className, entry);
      Vector3 direction(0, 0, 1);
      Transform(OrientationFromRadians(entry.rotation), direction);
      gLightDir = direction;
      DebugTrace("\n  direction(%.2f %.2f %.2f)", direction.x, direction.y, direction.z);
      continue;
    }
    if (setup.entryClass == EntryClass::kTerrainObj) {
      AddTerrainObject(entry, setup, name, meshModels);
    } else {
      AddMeshObject(entry, setup, name, meshModels);
    }
  }
}

}  // namespace

void BuildScene() {
  BuildFromRegion();
  gPlayerStart.position = gCameraPos;
  gPlayerStart.yaw = gCameraYaw;
}
