// Undo and redo beside what the Delete key and the View menu took out of view, driven through the
// window procedure on the headless platform: each step takes back or applies again its own change
// of the level, and every object has one presence, in the one list that stands for it.
#include <map>
#include <set>
#include <sstream>

#include "edit/internal.h"
#include "editing_fixture.h"
#include "views/menu.h"
#include "views/showhide.h"

namespace {

// Where an object of the level is: its presence in the document.
constexpr const char* kShown = "shown";
constexpr const char* kClassHidden = "hidden with its class";
constexpr const char* kLayerHidden = "hidden with its layer";
constexpr const char* kEditHidden = "hidden by an edit";
constexpr const char* kRemoved = "removed by the Delete key";
constexpr const char* kDeleted = "deleted";

// Each list the document keeps, with the presence its objects have.
std::vector<std::pair<const char*, const std::vector<SceneObject*>*>> Lists() {
  std::vector<std::pair<const char*, const std::vector<SceneObject*>*>> lists = {
      {kShown, &gSceneObjects},
      {kRemoved, &gRemovedObjects},
      {kEditHidden, &gDocument.hiddenByEdit}};
  for (const auto& [key, layer] : gTerrainLayers) lists.push_back({kShown, &layer});
  for (const auto& [name, objects] : gDocument.hiddenClasses)
    lists.push_back({kClassHidden, &objects});
  for (const auto& [key, layer] : gDocument.hiddenLayers) lists.push_back({kLayerHidden, &layer});
  return lists;
}

// The lists as text: which objects each holds, in its order.
std::string ListsText() {
  std::string text;
  auto add = [&](const std::string& name, const std::vector<SceneObject*>& objects) {
    if (objects.empty()) return;
    text += name + ":";
    for (const SceneObject* object : objects) text += " " + std::to_string(object->id);
    text += "\n";
  };
  add("scene", gSceneObjects);
  add(kRemoved, gRemovedObjects);
  add(kEditHidden, gDocument.hiddenByEdit);
  for (const auto& [key, layer] : gTerrainLayers) add("layer " + std::to_string(key), layer);
  for (const auto& [name, objects] : gDocument.hiddenClasses) add("hidden " + name, objects);
  for (const auto& [key, layer] : gDocument.hiddenLayers)
    add("hidden layer " + std::to_string(key), layer);
  return text;
}

const char* PresenceName(Presence presence, bool terrain) {
  switch (presence) {
    case Presence::kShown:
      return kShown;
    case Presence::kHiddenByView:
      return terrain ? kLayerHidden : kClassHidden;
    case Presence::kHiddenByEdit:
      return kEditHidden;
    case Presence::kRemoved:
      return kRemoved;
    case Presence::kDeleted:
      return kDeleted;
  }
  return "";
}

// Each object's presence. An object that the lists hold other than once or in another list than
// its presence says, or whose region entry is not its own (another object's index, an entry of
// another geometry), is reported in failure.
std::map<int32_t, const char*> Presences(std::string& failure) {
  std::map<const SceneObject*, std::vector<const char*>> held;
  for (const auto& [where, objects] : Lists()) {
    for (const SceneObject* object : *objects) held[object].push_back(where);
  }
  std::map<int32_t, const char*> presences;
  std::set<uint32_t> entries;
  for (const auto& [id, stored] : gDocument.objects) {
    const std::string who = "object " + std::to_string(id);
    const char* presence = PresenceName(stored.presence, stored.terrain);
    presences[id] = presence;
    std::vector<const char*>& lists = held[stored.object.get()];
    const bool deleted = stored.presence == Presence::kDeleted;
    if (lists.size() != (deleted ? 0u : 1u) || (!deleted && lists[0] != presence)) {
      failure += who + " is " + presence + " but in " + std::to_string(lists.size()) + " lists; ";
    }
    held.erase(stored.object.get());
    if (deleted) continue;
    RegionEntry entry;
    if (!entries.insert(stored.object->regionIndex).second ||
        !ReadRegionEntry(*grf.FindBlock(".region"), stored.object->regionIndex, entry) ||
        entry.objectHandle != stored.object->objectHandle) {
      failure += who + " has the wrong region entry; ";
    }
  }
  for (const auto& [object, lists] : held) {
    failure += "object " + std::to_string(object->id) + " is in a list but not in the store; ";
  }
  return presences;
}

// The bytes the edits change: the region entries and the value table.
std::vector<uint8_t> LevelBytes() {
  std::vector<uint8_t> bytes = BlockBytes(*grf.FindBlock(".region"));
  const std::vector<uint8_t> table = BlockBytes(*grf.FindBlock(".valuetable"));
  bytes.insert(bytes.end(), table.begin(), table.end());
  return bytes;
}

class Case {
 public:
  // "select NAME" (EditViewsTest::ids), "also NAME" (joins the selection, active), "Delete" (the
  // key: out of view only), "Shift+Delete", "Ctrl+D" (the copy is selected), "Ctrl+Z", "Ctrl+Y",
  // "Right" (the arrow key), "untick Visible" (in the properties panel), "toggle CLASS" and "toggle
  // layer of NAME" (the View menu), "keep" (the lists and the level's bytes as they are then). The
  // clock stands still: presses of one key are one step. Ctrl+D names the copies "copy 1", "copy
  // 2", … in the order of the selection and the active one "copy".
  std::vector<std::string> steps;
  std::map<std::string, const char*> expected;  // object -> presence
  bool bytesAsOpened;                           // else as kept
  bool listsAsKept;
};

class EditViewsTest : public EditingTest {
 protected:
  // The objects by name: a model's name, with its place in its layer for a terrain tile
  // ("demo_path 2"); "copy" once made.
  std::map<std::string, int32_t> ids;
  std::map<std::string, int32_t> layerKeys;  // of the terrain objects, by name, as opened
  std::vector<uint8_t> keptBytes;
  std::string keptLists;

  void Opened() {
    ids.clear();
    layerKeys.clear();
    for (const char* name : {"demo_tower", "demo_house", "demo_sky"}) ids[name] = Named(name)->id;
    for (const auto& [key, layer] : gTerrainLayers) {
      for (size_t i = 0; i < layer.size(); ++i) {
        ids[layer[i]->model->name + " " + std::to_string(i + 1)] = layer[i]->id;
        layerKeys[layer[i]->model->name] = key;
      }
    }
    SetFlyMode(false);  // the arrow keys move the selection
    SetEditClock(100);
  }

  void Run(const std::string& step) {
    std::istringstream words(step);
    std::string verb, object;
    words >> verb;
    std::getline(words >> std::ws, object);
    if (verb == "select") {
      Send(kWmOutlinerSelect, 0, ids[object]);
      ASSERT_NE(gSelected, nullptr) << object;
    } else if (verb == "also") {
      std::vector<SceneObject*> selected = SelectedObjects();
      SceneObject* added = FindEditableObject(ids[object]);
      ASSERT_NE(added, nullptr) << object;
      selected.push_back(added);
      SetSelection(selected, added);
    } else if (verb == "Delete") {
      Key(kVkDelete);
    } else if (verb == "Shift+Delete") {
      KeyWith({kVkShift}, kVkDelete);
    } else if (verb == "Ctrl+D") {
      KeyWith({kVkControl}, 'D');
      ASSERT_NE(gSelected, nullptr);
      ids["copy"] = gSelected->id;
      const std::vector<SceneObject*> copies = SelectedObjects();
      for (size_t i = 0; i < copies.size(); ++i)
        ids["copy " + std::to_string(i + 1)] = copies[i]->id;
    } else if (verb == "Ctrl+Z") {
      KeyWith({kVkControl}, 'Z');
    } else if (verb == "Ctrl+Y") {
      KeyWith({kVkControl}, 'Y');
    } else if (verb == "Right") {
      Key(kVkRight);
    } else if (verb == "untick") {
      PropertyRequest request;
      request.objectId = gSelected->id;
      request.name = object;
      request.value = "false";
      platform.properties.requests.push_back(request);
      Send(kWmPropertiesEdit);
    } else if (verb == "toggle" && object.rfind("layer of ", 0) == 0) {
      const std::vector<int32_t> keys = TerrainLayerKeys();
      const int32_t key = layerKeys.at(object.substr(9));
      const auto found = std::find(keys.begin(), keys.end(), key);
      ASSERT_NE(found, keys.end());
      Command(kCmdShowLayerFirst + static_cast<int>(found - keys.begin()));
    } else if (verb == "toggle") {
      const auto found = std::find(std::begin(kObjectClasses), std::end(kObjectClasses), object);
      ASSERT_NE(found, std::end(kObjectClasses));
      Command(kCmdShowClassFirst + static_cast<int>(found - std::begin(kObjectClasses)));
    } else if (verb == "keep") {
      keptBytes = LevelBytes();
      keptLists = ListsText();
    } else {
      FAIL() << "no step " << step;
    }
  }
};

TEST_F(EditViewsTest, UndoAndRedoChangeOnlyThePresencesOfTheirOwnObjects) {
  const bool kOpened = true, kKept = false;
  const std::vector<Case> cases = {
      // An edit, then the Delete key, then undo and redo.
      {{"select demo_tower", "Ctrl+D", "select demo_tower", "Delete", "Ctrl+Z"},
       {{"demo_tower", kRemoved}, {"copy", kDeleted}},
       kOpened,
       false},
      {{"select demo_tower", "Ctrl+D", "keep", "select demo_tower", "Delete", "Ctrl+Z", "Ctrl+Y"},
       {{"demo_tower", kRemoved}, {"copy", kShown}},
       kKept,
       false},
      {{"select demo_tower", "Right", "Delete", "Ctrl+Z"},
       {{"demo_tower", kRemoved}},
       kOpened,
       false},
      {{"select demo_tower", "Right", "keep", "Delete", "Ctrl+Z", "Ctrl+Y"},
       {{"demo_tower", kRemoved}},
       kKept,
       false},
      {{"select demo_tower", "Shift+Delete", "keep", "Ctrl+Z", "select demo_tower", "Delete",
        "Ctrl+Y"},
       {{"demo_tower", kDeleted}},
       kKept,
       false},
      {{"select demo_tower", "Shift+Delete", "Ctrl+Z", "select demo_tower", "Delete", "Ctrl+Y",
        "Ctrl+Z"},
       {{"demo_tower", kRemoved}},
       kOpened,
       false},
      {{"select demo_tower", "untick Visible", "keep", "Ctrl+Z", "select demo_tower", "Delete",
        "Ctrl+Y"},
       {{"demo_tower", kRemoved}},
       kKept,
       false},
      // Duplicate, the Delete key on the copy, undo, redo: the copy stays out of view.
      {{"select demo_tower", "Ctrl+D", "keep", "Delete", "Ctrl+Z", "Ctrl+Y"},
       {{"demo_tower", kShown}, {"copy", kRemoved}},
       kKept,
       false},
      // The Delete key, then an edit, then undo (and redo).
      {{"select demo_field 1", "Delete", "keep", "select demo_tower", "Ctrl+D", "Ctrl+Z"},
       {{"demo_field 1", kRemoved}, {"copy", kDeleted}},
       kOpened,
       true},
      {{"select demo_field 1", "Delete", "select demo_house", "Shift+Delete", "keep", "Ctrl+Z",
        "Ctrl+Y"},
       {{"demo_field 1", kRemoved}, {"demo_house", kDeleted}},
       kKept,
       true},
      // The Delete key moves the last tile of a layer into the place of the one it takes.
      {{"select demo_path 2", "Delete", "keep", "select demo_path 3", "Shift+Delete", "Ctrl+Z"},
       {{"demo_path 2", kRemoved}, {"demo_path 4", kShown}},
       kOpened,
       true},
      // A class or a layer hidden after the edit, or before it and shown since.
      {{"select demo_tower", "Ctrl+D", "toggle CInstance", "keep", "Ctrl+Z", "Ctrl+Y"},
       {{"demo_tower", kClassHidden}, {"copy", kClassHidden}},
       kKept,
       true},
      {{"select demo_tower", "Ctrl+D", "toggle CInstance", "Ctrl+Z", "toggle CInstance"},
       {{"demo_tower", kShown}, {"copy", kDeleted}},
       kOpened,
       false},
      {{"toggle CSky", "select demo_tower", "Ctrl+D", "toggle CSky", "Ctrl+Z"},
       {{"demo_sky", kShown}, {"copy", kDeleted}},
       kOpened,
       false},
      {{"select demo_tower", "Right", "toggle CInstance", "Ctrl+Z", "toggle CInstance"},
       {{"demo_tower", kShown}},
       kOpened,
       false},
      {{"select demo_tower", "untick Visible", "toggle CInstance", "Ctrl+Z"},
       {{"demo_tower", kClassHidden}},
       kOpened,
       false},
      {{"select demo_path 1", "Shift+Delete", "toggle layer of demo_path", "Ctrl+Z"},
       {{"demo_path 1", kLayerHidden}},
       kOpened,
       false},
      {{"select demo_path 1", "Shift+Delete", "toggle layer of demo_path", "Ctrl+Z",
        "toggle layer of demo_path"},
       {{"demo_path 1", kShown}},
       kOpened,
       false},
      // A selection of several objects: each step changes all of them, one undo takes it back.
      {{"select demo_tower", "also demo_house", "Shift+Delete", "keep", "Ctrl+Z", "Ctrl+Y"},
       {{"demo_tower", kDeleted}, {"demo_house", kDeleted}},
       kKept,
       false},
      {{"select demo_tower", "also demo_house", "Shift+Delete", "Ctrl+Z"},
       {{"demo_tower", kShown}, {"demo_house", kShown}},
       kOpened,
       false},
      {{"select demo_tower", "also demo_path 1", "Shift+Delete", "keep", "Ctrl+Z", "Ctrl+Y"},
       {{"demo_tower", kDeleted}, {"demo_path 1", kDeleted}, {"demo_path 2", kShown}},
       kKept,
       false},
      {{"select demo_tower", "also demo_house", "Ctrl+D", "keep"},
       {{"copy 1", kShown}, {"copy 2", kShown}, {"copy", kShown}, {"demo_tower", kShown}},
       kKept,
       false},
      {{"select demo_tower", "also demo_house", "Ctrl+D", "Ctrl+Z"},
       {{"copy 1", kDeleted}, {"copy 2", kDeleted}, {"demo_house", kShown}},
       kOpened,
       false},
      {{"select demo_tower", "also demo_path 1", "Right", "Right", "Right", "Ctrl+Z"},
       {{"demo_tower", kShown}, {"demo_path 1", kShown}},
       kOpened,
       false},
      {{"select demo_tower", "also demo_path 1", "Right", "Delete", "Ctrl+Z"},
       {{"demo_tower", kRemoved}, {"demo_path 1", kRemoved}},
       kOpened,
       false},
      {{"select demo_tower", "also demo_house", "Ctrl+D", "keep", "toggle CInstance", "Ctrl+Z",
        "Ctrl+Y"},
       {{"copy 1", kClassHidden}, {"copy 2", kClassHidden}, {"demo_tower", kClassHidden}},
       kKept,
       false},
      {{"select demo_field 1", "also demo_path 2", "Shift+Delete", "toggle layer of demo_path",
        "Ctrl+Z"},
       {{"demo_field 1", kShown}, {"demo_path 2", kLayerHidden}},
       kOpened,
       false},
      {{"select demo_tower", "also demo_house", "Delete", "keep", "Ctrl+Z"},
       {{"demo_tower", kRemoved}, {"demo_house", kRemoved}},
       kKept,
       true},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& step : c.steps) name += step + ", ";
    SCOPED_TRACE(name);
    Opened();
    std::string failure;
    const std::map<int32_t, const char*> opened = Presences(failure);
    const std::vector<uint8_t> openedBytes = LevelBytes();
    for (const std::string& step : c.steps) ASSERT_NO_FATAL_FAILURE(Run(step));

    const std::map<int32_t, const char*> presences = Presences(failure);
    EXPECT_EQ(failure, "");
    std::set<int32_t> gone;
    for (const auto& [object, presence] : c.expected) {
      auto found = presences.find(ids[object]);
      EXPECT_EQ(found == presences.end() ? "not in the store" : found->second,
                std::string(presence))
          << object;
      if (presence == std::string(kDeleted)) gone.insert(ids[object]);
    }
    for (const auto& [id, presence] : opened) {
      if (!gone.count(id)) {
        EXPECT_NE(presences.at(id), std::string(kDeleted)) << "object " << id << " is lost";
      }
    }
    EXPECT_TRUE(LevelBytes() == (c.bytesAsOpened ? openedBytes : keptBytes));
    if (c.listsAsKept) {
      EXPECT_EQ(ListsText(), keptLists);
    }

    // The release of the level: the document takes every object out of the lists and frees it.
    gSelected = nullptr;
    StopLevelEditing();
    ShowAllViews();
    EXPECT_TRUE(gDocument.objects.empty());
    Presences(failure);
    EXPECT_EQ(failure, "");
    ReleaseLevel();
    ASSERT_TRUE(OpenLevel(swp));
  }
}

TEST_F(EditViewsTest, TheSelectionLosesWhatGoesOutOfViewAndAPickSelectsOneAgain) {
  Opened();
  ASSERT_NO_FATAL_FAILURE(Run("select demo_path 1"));
  ASSERT_NO_FATAL_FAILURE(Run("also demo_tower"));
  ASSERT_NO_FATAL_FAILURE(Run("also demo_house"));
  SceneObject* tile = FindEditableObject(ids["demo_path 1"]);
  EXPECT_EQ(SelectedObjects().size(), 3u);
  EXPECT_EQ(gSelected->id, ids["demo_house"]);

  ASSERT_NO_FATAL_FAILURE(Run("toggle CInstance"));
  EXPECT_EQ(SelectedObjects(), std::vector<SceneObject*>{tile});
  EXPECT_EQ(gSelected, tile);  // the last selected of those left is active

  ASSERT_NO_FATAL_FAILURE(Run("toggle CInstance"));
  ASSERT_NO_FATAL_FAILURE(Run("also demo_tower"));
  ASSERT_NO_FATAL_FAILURE(Run("select demo_house"));
  EXPECT_EQ(SelectedObjects(), std::vector<SceneObject*>{gSelected});
  EXPECT_EQ(gSelected->id, ids["demo_house"]);
}

}  // namespace
