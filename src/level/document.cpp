// The object store of the level being edited and the lists it keeps.
#include "level/document.h"

#include <algorithm>

// Moves the level's objects between lists of bare pointers while the store alone owns them; each
// record's presence tells which list to search. Open gathers the lists into the store and Close
// empties them of its objects before freeing these. An edit pairs TakeOut, which reports the place
// an object held, with PutBack, which uses it; an object from Add sits in no list until PutBack
// places it. The View menu's functions move whole classes or layers and change the presences along
// with them. Lists in id order must stay sorted, because the searches and merges here depend on
// it.
LevelDocument gDocument;

namespace {

bool ById(const SceneObject* a, const SceneObject* b) {
  return a->id < b->id;
}

// Needs objects sorted by id already; an equal id goes after those present.
void InsertById(std::vector<SceneObject*>& objects, SceneObject* object) {
  objects.insert(std::upper_bound(objects.begin(), objects.end(), object, ById), object);
}

// An index past the end appends: index 5 in a list of 3 inserts at 3.
void InsertAt(std::vector<SceneObject*>& objects, size_t index, SceneObject* object) {
  objects.insert(objects.begin() + static_cast<std::ptrdiff_t>(std::min(index, objects.size())),
                 object);
}

// Erases the object from objects; false when they do not hold it.
bool EraseFrom(std::vector<SceneObject*>& objects, const SceneObject* object, size_t& at) {
  auto found = std::find(objects.begin(), objects.end(), object);
  if (found == objects.end()) return false;
  at = static_cast<size_t>(found - objects.begin());
  objects.erase(found);
  return true;
}

}  // namespace

void LevelDocument::Open() {
  Close();
  open = true;
  auto take = [&](std::vector<SceneObject*>& list, bool terrain, int32_t layer, Presence presence) {
    for (SceneObject* object : list) {
      // An object met in a second list is skipped, so the order of the calls below decides its
      // presence, and no two records own the same pointer.
      if (!owned_.insert(object).second) continue;
      StoredObject& stored = objects[object->id];
      stored.object.reset(object);
      stored.terrain = terrain;
      stored.layer = layer;
      stored.presence = presence;
    }
  };
  take(gSceneObjects, false, 0, Presence::kShown);
  for (auto& [key, layer] : gTerrainLayers) take(layer, true, key, Presence::kShown);
  for (auto& [name, list] : hiddenClasses) take(list, false, 0, Presence::kHiddenByView);
  for (auto& [key, layer] : hiddenLayers) take(layer, true, key, Presence::kHiddenByView);
  take(hiddenByEdit, false, 0, Presence::kHiddenByEdit);
  // Which layer a tile the Delete key took came from is not known here; no level is opened with
  // one.
  take(gRemovedObjects, false, 0, Presence::kRemoved);
}

// The lists are cleared of owned pointers before the store frees the objects, else they would
// dangle. Objects the store does not own stay where they are.
void LevelDocument::Close() {
  if (!open) return;
  auto drop = [&](std::vector<SceneObject*>& list) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const SceneObject* o) { return owned_.count(o) != 0; }),
               list.end());
  };
  auto dropLayers = [&](std::map<int32_t, std::vector<SceneObject*>>& layers) {
    for (auto it = layers.begin(); it != layers.end();) {
      drop(it->second);
      // erase hands back the next iterator, as the old one is invalid once its layer is gone.
      it = it->second.empty() ? layers.erase(it) : std::next(it);
    }
  };
  drop(gSceneObjects);
  drop(gRemovedObjects);
  drop(hiddenByEdit);
  for (auto& [name, list] : hiddenClasses) drop(list);
  dropLayers(gTerrainLayers);
  dropLayers(hiddenLayers);
  // The selection holds bare pointers too, so it goes before the objects do.
  Select(nullptr);
  objects.clear();
  owned_.clear();
  open = false;
}

StoredObject* LevelDocument::Find(int32_t id) {
  auto found = objects.find(id);
  return found != objects.end() ? &found->second : nullptr;
}

SceneObject* LevelDocument::InLevel(int32_t id) {
  const StoredObject* stored = Find(id);
  return stored && stored->presence != Presence::kDeleted ? stored->object.get() : nullptr;
}

StoredObject* LevelDocument::Record(const SceneObject* object) {
  StoredObject* stored = object ? Find(object->id) : nullptr;
  // Compares the pointer as well as the id, so a different object carrying the same id is not
  // mistaken for the stored one.
  return stored && stored->object.get() == object ? stored : nullptr;
}

SceneObject* LevelDocument::Add(std::unique_ptr<SceneObject> object, bool terrain, int32_t layer) {
  // The address is read before the move below empties the unique_ptr.
  SceneObject* added = object.get();
  owned_.insert(added);
  StoredObject& stored = objects[added->id];
  stored.object = std::move(object);
  stored.terrain = terrain;
  stored.layer = layer;
  stored.presence = Presence::kDeleted;
  return added;
}

void LevelDocument::SetPresence(const SceneObject* object, Presence presence) {
  if (StoredObject* stored = Record(object)) stored->presence = presence;
}

std::vector<SceneObject*>* LevelDocument::ListOf(const StoredObject& stored) {
  switch (stored.presence) {
    case Presence::kShown:
      // Indexing creates the layer when the key is missing, so a terrain object always gets a list
      // here.
      return stored.terrain ? &gTerrainLayers[stored.layer] : &gSceneObjects;
    case Presence::kHiddenByView:
      if (stored.terrain) return &hiddenLayers[stored.layer];
      // The class it was hidden with, whatever an edit made of its class since.
      for (auto& [name, list] : hiddenClasses) {
        if (std::binary_search(list.begin(), list.end(), stored.object.get(), ById)) return &list;
      }
      // No list holds it, which makes TakeOut return false and leave the record alone.
      return nullptr;
    case Presence::kHiddenByEdit:
      return &hiddenByEdit;
    case Presence::kRemoved:
      return &gRemovedObjects;
    case Presence::kDeleted:
      return nullptr;
  }
  return nullptr;
}

// Taking B from the layer {A, B, C} gives index 1, and PutBack at 1 restores that order. place is
// written only on success.
bool LevelDocument::TakeOut(SceneObject* object, ObjectPlace& place) {
  StoredObject* stored = Record(object);
  std::vector<SceneObject*>* list = stored ? ListOf(*stored) : nullptr;
  size_t at = 0;
  if (!list || !EraseFrom(*list, object, at)) return false;
  place = ObjectPlace{stored->presence, at};
  stored->presence = Presence::kDeleted;
  return true;
}

void LevelDocument::PutBack(SceneObject* object, const ObjectPlace& place) {
  StoredObject* stored = Record(object);
  if (!stored) return;
  Presence presence = place.presence;
  switch (presence) {
    case Presence::kShown:
    case Presence::kHiddenByView:
      if (stored->terrain) {
        auto hidden = hiddenLayers.find(stored->layer);
        // The key alone decides, even when its list is empty: a hidden layer whose last tile was
        // taken out still receives it back hidden.
        presence = hidden != hiddenLayers.end() ? Presence::kHiddenByView : Presence::kShown;
        InsertAt(hidden != hiddenLayers.end() ? hidden->second : gTerrainLayers[stored->layer],
                 place.index, object);
      } else {
        // A class counts as hidden while the View menu keeps objects of it out of view.
        auto hidden = hiddenClasses.find(ObjectClass(*object));
        // ShowClass leaves an empty list under its key, so finding the key does not prove that the
        // class is hidden.
        const bool classHidden = hidden != hiddenClasses.end() && !hidden->second.empty();
        presence = classHidden ? Presence::kHiddenByView : Presence::kShown;
        // The saved index is not used here: the id alone gives the position.
        InsertById(classHidden ? hidden->second : gSceneObjects, object);
      }
      break;
    case Presence::kHiddenByEdit:
      InsertById(hiddenByEdit, object);
      break;
    case Presence::kRemoved:
      InsertAt(gRemovedObjects, place.index, object);
      break;
    case Presence::kDeleted:
      break;
  }
  // Stores where the object really went, which differs from place.presence when its class or layer
  // was hidden or shown in between.
  stored->presence = presence;
}

void LevelDocument::DropLayerIfEmpty(int32_t key) {
  for (auto* layers : {&gTerrainLayers, &hiddenLayers}) {
    auto found = layers->find(key);
    if (found != layers->end() && found->second.empty()) layers->erase(found);
  }
}

bool LevelDocument::Remove(SceneObject* object) {
  size_t at = 0;
  bool removed = EraseFrom(gSceneObjects, object, at);
  for (auto it = gTerrainLayers.begin(); !removed && it != gTerrainLayers.end(); ++it) {
    std::vector<SceneObject*>& layer = it->second;
    auto found = std::find(layer.begin(), layer.end(), object);
    if (found == layer.end()) continue;
    *found = layer.back();
    // With the line above, removing B from {A, B, C, D} leaves {A, D, C}.
    layer.pop_back();
    removed = true;
  }
  if (!removed) return false;
  gRemovedObjects.push_back(object);
  // Does nothing for an object without a record, so Remove also works while the document is
  // closed.
  SetPresence(object, Presence::kRemoved);
  return true;
}

void LevelDocument::Select(SceneObject* object) {
  selection.clear();
  if (object) selection.push_back(object);
  active = object;
}

void LevelDocument::AddToSelection(SceneObject* object) {
  if (!object) return;
  // Leaving first moves an object already selected to the end instead of listing it twice.
  Deselect(object);
  selection.push_back(object);
  active = object;
}

void LevelDocument::Deselect(const SceneObject* object) {
  selection.erase(std::remove(selection.begin(), selection.end(), object), selection.end());
  if (active == object) active = selection.empty() ? nullptr : selection.back();
}

void LevelDocument::HideClass(const std::string& className) {
  std::vector<SceneObject*>& hidden = hiddenClasses[className];
  // The stable partition keeps both halves in id order, so gSceneObjects needs no sorting
  // afterwards.
  auto firstHidden =
      std::stable_partition(gSceneObjects.begin(), gSceneObjects.end(),
                            [&](const SceneObject* o) { return ObjectClass(*o) != className; });
  for (auto it = firstHidden; it != gSceneObjects.end(); ++it)
    SetPresence(*it, Presence::kHiddenByView);
  hidden.insert(hidden.end(), firstHidden, gSceneObjects.end());
  // The class may have had hidden objects already, so the joined list is sorted again for the
  // binary search in ListOf.
  std::sort(hidden.begin(), hidden.end(), ById);
  gSceneObjects.erase(firstHidden, gSceneObjects.end());
}

// Scene order is id order: the hidden objects go back between the others by their ids.
void LevelDocument::ShowClass(const std::string& className) {
  std::vector<SceneObject*>& hidden = hiddenClasses[className];
  for (const SceneObject* object : hidden) SetPresence(object, Presence::kShown);
  // Kept as an index because the insert can reallocate and invalidate iterators. Shown ids {1, 4,
  // 6} and hidden {2, 5} give middle 3, and the merge yields {1, 2, 4, 5, 6}.
  const size_t middle = gSceneObjects.size();
  gSceneObjects.insert(gSceneObjects.end(), hidden.begin(), hidden.end());
  std::inplace_merge(gSceneObjects.begin(), gSceneObjects.begin() + middle, gSceneObjects.end(),
                     ById);
  hidden.clear();
}

bool LevelDocument::HideLayer(int32_t key) {
  auto found = gTerrainLayers.find(key);
  if (found == gTerrainLayers.end()) return false;
  for (const SceneObject* object : found->second) SetPresence(object, Presence::kHiddenByView);
  hiddenLayers[key] = std::move(found->second);
  // The key must leave the shown layers, since PutBack and ListOf treat a layer as being on one
  // side only.
  gTerrainLayers.erase(found);
  return true;
}

void LevelDocument::ShowLayer(int32_t key) {
  std::vector<SceneObject*>& layer = hiddenLayers[key];
  for (const SceneObject* object : layer) SetPresence(object, Presence::kShown);
  gTerrainLayers[key] = std::move(layer);
  // While the key remained, PutBack would go on placing this layer's objects out of view.
  hiddenLayers.erase(key);
}
