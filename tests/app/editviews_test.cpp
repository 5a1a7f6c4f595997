// Undo and redo beside what the Delete key and the View menu took out of view, driven through the
// window procedure on the headless platform: each step takes back or applies again its own change
// of the level, and every object stays in exactly one of the lists that hold objects.
#include <map>
#include <set>

#include "edit/internal.h"
#include "editing_fixture.h"
#include "views/menu.h"
#include "views/showhide.h"

namespace {

enum class Act {
  kSelect,       // the object named (a model's name, or "copy": the last duplicate)
  kDeleteKey,    // takes the selection out of view only
  kDuplicate,    // Ctrl+D: the copy is selected
  kMoveRight,    // the right arrow key
  kLevelDelete,  // Shift+Delete
  kInvisible,    // "Visible" unticked in the properties panel
  kUndo,         // Ctrl+Z
  kRedo,         // Ctrl+Y
  kToggleClass,  // View menu, the class named
  kToggleLayer,  // View menu, the layer of the object named
  kKeepRegion,   // keeps the .region bytes for the check at the end
};

class Step {
 public:
  Act act;
  std::string object = "";
};

// Where an object of the level is at the end, by the list that holds it.
constexpr const char* kScene = "scene";
constexpr const char* kLayer = "layer";
constexpr const char* kRemoved = "removed by the Delete key";
constexpr const char* kClassHidden = "hidden with its class";
constexpr const char* kLayerHidden = "hidden with its layer";
constexpr const char* kEditHidden = "hidden by an edit";
constexpr const char* kNowhere = "in no list";

class Case {
 public:
  const char* name;
  std::vector<Step> steps;
  std::map<std::string, const char*> expected;  // object -> where
  bool regionAsOpened;                          // else as kept by kKeepRegion
};

std::vector<uint8_t> RegionBytes() {
  const GrfBlock* region = ::grf.FindBlock(".region");
  return BlockBytes(*region);
}

class EditViewsTest : public EditingTest {
 protected:
  std::map<std::string, int32_t> ids;  // by object name, "copy" included once made

  // Each list that holds objects of the level, with the name of that place.
  static std::vector<std::pair<const char*, const std::vector<SceneObject*>*>> Holders() {
    std::vector<std::pair<const char*, const std::vector<SceneObject*>*>> holders = {
        {kScene, &gSceneObjects}, {kRemoved, &gRemovedObjects}, {kEditHidden, &gHiddenByEdit}};
    for (const auto& [key, layer] : gTerrainLayers) holders.push_back({kLayer, &layer});
    for (const auto& [name, objects] : gHidden.objects) holders.push_back({kClassHidden, &objects});
    for (const auto& [key, layer] : gHidden.layers) holders.push_back({kLayerHidden, &layer});
    return holders;
  }

  // Where each object is. An object found twice, or whose region entry is not its own (another
  // object's index, an entry of another geometry), is reported in failure.
  static std::map<int32_t, const char*> Places(std::string& failure) {
    std::map<int32_t, const char*> places;
    std::set<uint32_t> entries;
    for (const auto& [where, objects] : Holders()) {
      for (const SceneObject* object : *objects) {
        const std::string who = "object " + std::to_string(object->id);
        auto [found, isNew] = places.emplace(object->id, where);
        if (!isNew) failure += who + " is " + found->second + " and " + where + "; ";
        RegionEntry entry;
        if (!entries.insert(object->regionIndex).second ||
            !ReadRegionEntry(*::grf.FindBlock(".region"), object->regionIndex, entry) ||
            entry.objectHandle != object->objectHandle) {
          failure += who + " has the wrong region entry; ";
        }
      }
    }
    return places;
  }

  int32_t IdOf(const std::string& name) {
    if (name == "copy") return ids.count(name) ? ids[name] : 0;
    SceneObject* object = Named(name);
    return object ? object->id : 0;
  }

  void Run(const Step& step, std::vector<uint8_t>& kept) {
    switch (step.act) {
      case Act::kSelect:
        Send(kWmOutlinerSelect, 0, IdOf(step.object));
        ASSERT_NE(gSelected, nullptr) << step.object;
        break;
      case Act::kDeleteKey:
        Key(kVkDelete);
        break;
      case Act::kDuplicate:
        KeyWith({kVkControl}, 'D');
        ASSERT_NE(gSelected, nullptr);
        ids["copy"] = gSelected->id;
        break;
      case Act::kMoveRight:
        Key(kVkRight);
        break;
      case Act::kLevelDelete:
        KeyWith({kVkShift}, kVkDelete);
        break;
      case Act::kInvisible: {
        PropertyRequest request;
        request.objectId = gSelected->id;
        request.name = "Visible";
        request.value = "false";
        platform.properties.requests.push_back(request);
        Send(kWmPropertiesEdit);
        break;
      }
      case Act::kUndo:
        KeyWith({kVkControl}, 'Z');
        break;
      case Act::kRedo:
        KeyWith({kVkControl}, 'Y');
        break;
      case Act::kToggleClass:
        for (int i = 0; i < kObjectClassCount; ++i)
          if (step.object == kObjectClasses[i]) Command(kCmdShowClassFirst + i);
        break;
      case Act::kToggleLayer: {
        const std::vector<int32_t> keys = TerrainLayerKeys();
        for (size_t i = 0; i < keys.size(); ++i)
          if (keys[i] == layerOf[step.object]) Command(kCmdShowLayerFirst + static_cast<int>(i));
        break;
      }
      case Act::kKeepRegion:
        kept = RegionBytes();
        break;
    }
  }

  std::map<std::string, int32_t> layerOf;  // the layer key of each terrain object, as opened
};

TEST_F(EditViewsTest, UndoAndRedoChangeOnlyTheirOwnPartOfTheSceneLists) {
  using enum Act;
  const std::vector<Case> cases = {
      {"duplicate, the Delete key on the original, undo, redo",
       {{kSelect, "demo_tower"},
        {kDuplicate},
        {kKeepRegion},
        {kSelect, "demo_tower"},
        {kDeleteKey},
        {kUndo},
        {kRedo}},
       {{"demo_tower", kRemoved}, {"copy", kScene}},
       false},
      {"duplicate, the Delete key on the original, undo",
       {{kSelect, "demo_tower"}, {kDuplicate}, {kSelect, "demo_tower"}, {kDeleteKey}, {kUndo}},
       {{"demo_tower", kRemoved}, {"copy", kNowhere}},
       true},
      {"move, the Delete key, undo",
       {{kSelect, "demo_tower"}, {kMoveRight}, {kDeleteKey}, {kUndo}},
       {{"demo_tower", kRemoved}},
       true},
      {"move, the Delete key, undo, redo",
       {{kSelect, "demo_tower"}, {kMoveRight}, {kKeepRegion}, {kDeleteKey}, {kUndo}, {kRedo}},
       {{"demo_tower", kRemoved}},
       false},
      {"the Delete key on a tile, then a duplicate, undo",
       {{kSelect, "demo_field"}, {kDeleteKey}, {kSelect, "demo_tower"}, {kDuplicate}, {kUndo}},
       {{"demo_field", kRemoved}, {"copy", kNowhere}, {"demo_tower", kScene}},
       true},
      {"the Delete key on a tile, then Delete Object of an earlier entry, undo, redo",
       {{kSelect, "demo_field"},
        {kDeleteKey},
        {kSelect, "demo_house"},
        {kLevelDelete},
        {kKeepRegion},
        {kUndo},
        {kRedo}},
       {{"demo_field", kRemoved}, {"demo_house", kNowhere}},
       false},
      {"duplicate, the Delete key on the copy, undo, redo",
       {{kSelect, "demo_tower"}, {kDuplicate}, {kKeepRegion}, {kDeleteKey}, {kUndo}, {kRedo}},
       {{"demo_tower", kScene}, {"copy", kRemoved}},
       false},
      {"Delete Object, undo, the Delete key on it, redo",
       {{kSelect, "demo_tower"},
        {kLevelDelete},
        {kKeepRegion},
        {kUndo},
        {kSelect, "demo_tower"},
        {kDeleteKey},
        {kRedo}},
       {{"demo_tower", kNowhere}},
       false},
      {"Delete Object, undo, the Delete key on it, redo, undo",
       {{kSelect, "demo_tower"},
        {kLevelDelete},
        {kUndo},
        {kSelect, "demo_tower"},
        {kDeleteKey},
        {kRedo},
        {kUndo}},
       {{"demo_tower", kRemoved}},
       true},
      {"duplicate, hide its class, undo, redo",
       {{kSelect, "demo_tower"},
        {kDuplicate},
        {kKeepRegion},
        {kToggleClass, "CInstance"},
        {kUndo},
        {kRedo}},
       {{"demo_tower", kClassHidden}, {"copy", kClassHidden}},
       false},
      {"duplicate, hide its class, undo, show it",
       {{kSelect, "demo_tower"},
        {kDuplicate},
        {kToggleClass, "CInstance"},
        {kUndo},
        {kToggleClass, "CInstance"}},
       {{"demo_tower", kScene}, {"copy", kNowhere}},
       true},
      {"hide a class, duplicate, show the class, undo",
       {{kToggleClass, "CSky"},
        {kSelect, "demo_tower"},
        {kDuplicate},
        {kToggleClass, "CSky"},
        {kUndo}},
       {{"demo_sky", kScene}, {"copy", kNowhere}},
       true},
      {"move, hide its class, undo",
       {{kSelect, "demo_tower"}, {kMoveRight}, {kToggleClass, "CInstance"}, {kUndo}},
       {{"demo_tower", kClassHidden}},
       true},
      {"unticked Visible, hide its class, undo",
       {{kSelect, "demo_tower"}, {kInvisible}, {kToggleClass, "CInstance"}, {kUndo}},
       {{"demo_tower", kClassHidden}},
       true},
      {"Delete Object of a tile, hide its layer, undo",
       {{kSelect, "demo_path"}, {kLevelDelete}, {kToggleLayer, "demo_path"}, {kUndo}},
       {{"demo_path", kLayerHidden}},
       true},
      {"Delete Object of a tile, hide its layer, undo, show it",
       {{kSelect, "demo_path"},
        {kLevelDelete},
        {kToggleLayer, "demo_path"},
        {kUndo},
        {kToggleLayer, "demo_path"}},
       {{"demo_path", kLayer}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFlyMode(false);
    std::string failure;
    const std::map<int32_t, const char*> opened = Places(failure);
    for (const char* name : {"demo_field", "demo_path"})
      for (const auto& [key, layer] : gTerrainLayers)
        for (const SceneObject* object : layer)
          if (object == Named(name)) layerOf[name] = key;
    std::map<std::string, int32_t> named;
    for (const auto& [name, where] : c.expected) named[name] = IdOf(name);
    const std::vector<uint8_t> openedRegion = RegionBytes();
    std::vector<uint8_t> kept;
    for (const Step& step : c.steps) ASSERT_NO_FATAL_FAILURE(Run(step, kept));
    if (ids.count("copy")) named["copy"] = ids["copy"];

    const std::map<int32_t, const char*> places = Places(failure);
    EXPECT_EQ(failure, "");
    for (const auto& [name, where] : c.expected) {
      auto found = places.find(named[name]);
      EXPECT_EQ(found == places.end() ? kNowhere : found->second, std::string(where)) << name;
    }
    // None lost: every object of the level as opened is still in a list.
    for (const auto& [id, where] : opened) {
      const bool deleted = std::any_of(c.expected.begin(), c.expected.end(), [&](const auto& e) {
        return named[e.first] == id && e.second == std::string(kNowhere);
      });
      if (!deleted) {
        EXPECT_EQ(places.count(id), 1u) << "object " << id;
      }
    }
    EXPECT_TRUE(RegionBytes() == (c.regionAsOpened ? openedRegion : kept));

    // The release of the level: every object is put back and deleted once.
    gSelected = nullptr;
    StopLevelEditing();
    ShowAllViews();
    Places(failure);
    EXPECT_EQ(failure, "");
    ReleaseLevel();
    ids.clear();
    ASSERT_TRUE(OpenLevel(swp));
  }
}

}  // namespace
