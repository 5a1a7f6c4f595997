// The level being edited as one document: the store of every object of the level, each with its
// layer and one presence, and the lists the store keeps from it for drawing, picking and the
// terrain (gSceneObjects, gTerrainLayers, gRemovedObjects) and for what is out of view. While the
// document is open it owns the objects and frees none of them before it closes, so nothing an
// undo holds can point at a freed object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "scene/scene.h"

// Where an object of the level is.
enum class Presence {
  kShown,         // in gSceneObjects or its layer of gTerrainLayers
  kHiddenByView,  // its class or layer is hidden by the View menu
  kHiddenByEdit,  // an edit made it invisible ("Visible" false, a class that makes nothing)
  kRemoved,       // the Delete key took it out of view; still in the level
  kDeleted,       // not in the level (deleted, or a copy whose duplicate was undone)
};

class StoredObject {
 public:
  std::unique_ptr<SceneObject> object;
  bool terrain = false;  // a terrain-surface object of layer
  int32_t layer = 0;
  Presence presence = Presence::kShown;
};

// An object's presence and its position in the list that shows it, as it was taken out; putting
// it back there restores it.
class ObjectPlace {
 public:
  Presence presence = Presence::kShown;
  size_t index = 0;  // in a layer or gRemovedObjects (the other lists are in id order)
};

class LevelDocument {
 public:
  // Every object of the level by id, while open.
  std::map<int32_t, StoredObject> objects;
  // What the View menu hid: by class in id order, and whole layers in their order.
  std::map<std::string, std::vector<SceneObject*>> hiddenClasses;
  std::map<int32_t, std::vector<SceneObject*>> hiddenLayers;
  // What edits hid, in id order.
  std::vector<SceneObject*> hiddenByEdit;
  // The selected objects in the order they were selected, and the active one among them (the one
  // outlined, dumped and shown in the panel); a single selection is a set of one.
  std::vector<SceneObject*> selection;
  SceneObject* active = nullptr;
  bool open = false;
  // The clock its history collates edits by (set by tests); negative: TimeNow.
  double editClock = -1;

  LevelDocument() = default;
  LevelDocument(const LevelDocument&) = delete;
  LevelDocument& operator=(const LevelDocument&) = delete;

  // Takes every object of the lists into the store, each with the presence its list gives.
  void Open();
  // Takes the store's objects out of every list and frees them (nothing when not open).
  void Close();

  // The record of the object with id; null when the store has none.
  StoredObject* Find(int32_t id);
  // The object with id while it is in the level (any presence but deleted); null otherwise.
  SceneObject* InLevel(int32_t id);
  // The record of this object; null when the store does not hold it.
  StoredObject* Record(const SceneObject* object);
  // Takes a new object into the store, deleted until PutBack places it.
  SceneObject* Add(std::unique_ptr<SceneObject> object, bool terrain, int32_t layer);

  // Takes the object out of the list that shows it, keeping its place there; it is deleted
  // then. A layer left empty stays. False when no list holds it.
  bool TakeOut(SceneObject* object, ObjectPlace& place);
  // Puts it back at its place as far as the list still reaches. A shown object goes where the
  // View menu has its class or layer now: hidden with them or shown.
  void PutBack(SceneObject* object, const ObjectPlace& place);
  // The layer's list, shown or hidden; erased when it holds no object any more.
  void DropLayerIfEmpty(int32_t key);

  // The Delete key: out of gSceneObjects keeping the order, else out of the first layer that
  // holds it by moving that layer's last object into its place; into gRemovedObjects. False
  // when it is in neither.
  bool Remove(SceneObject* object);

  // The selection is object alone (none for null).
  void Select(SceneObject* object);
  // object joins the selection (once) and becomes its active object.
  void AddToSelection(SceneObject* object);
  // object leaves the selection; the last selected of the others becomes active.
  void Deselect(const SceneObject* object);

  // The View menu: the shown objects of the class, or the layer, go out of view and back.
  void HideClass(const std::string& className);
  void ShowClass(const std::string& className);
  bool HideLayer(int32_t key);  // false when no shown layer has the key
  void ShowLayer(int32_t key);

 private:
  std::unordered_set<const SceneObject*> owned_;

  void SetPresence(const SceneObject* object, Presence presence);
  std::vector<SceneObject*>* ListOf(const StoredObject& stored);
};

extern LevelDocument gDocument;
