// Changes to the loaded level and its save. Each operation applies itself to grf's ".region" and
// ".valuetable" bytes, gValueTable, the scene objects and the terrain's marks, and reverts itself
// exactly; bytes it has no reason to change stay as they are. The save writes the archive through
// the safe writer, reads the written file back and compares it before it replaces the original.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "level/level.h"
#include "math/mathlib.h"
#include "scene/scene.h"

// ---- The level being edited -------------------------------------------------------------------

// Opens the level InitModels loaded for editing (gDocument takes its objects); complete is what
// InitModels returned. Edits of a level that did not load completely are refused.
void StartEditing(bool complete);
// Forgets the editing state and closes gDocument, which frees the objects of the level (before
// KillModels, or when the level is released; operations still held must be dropped first).
void StopEditing();

// Why the loaded level cannot be edited, or "" when it can.
std::string EditRefusal();

// Why the scene shows less than the edited level ("" when it shows all of it): an edit the scene
// could not follow in place (a new model, layer or sky); loading the saved level shows it.
extern std::string gSceneGap;

// A shown object by its id: in gSceneObjects or in a terrain layer; null when neither has it.
SceneObject* FindEditableObject(int32_t id);

// Where an object's region entry places it. A terrain-surface object is shown on the ground
// whatever its stored height, so edits start from this, never from the object shown.
class Placement {
 public:
  Vector3 position;
  Vector3 rotation;  // radians
  float scale = 1;
};
// The stored placement of the object with id (also one the Delete key took out of view); false
// when the level has no such object or its entry cannot be read.
bool StoredPlacement(int32_t id, Placement& placement);

// ---- Terrain marks ----------------------------------------------------------------------------

// A rectangle of the ground, world units.
class GroundArea {
 public:
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// What edits left for the terrain to redo: the heights (an object that measures them moved, came
// or went) and the painted quads over areas (the object's footprint and its shadow).
class TerrainMarks {
 public:
  bool heights = false;
  std::vector<GroundArea> areas;
};
extern TerrainMarks gTerrainMarks;

// The next frame's terrain step for the marks: rebuilds the heights around camera when they are
// marked (terrain on only), sets needsBake on the texture quads over the marked areas, and clears
// the marks.
void ApplyTerrainMarks(const Vector3& camera);

// ---- Operations -------------------------------------------------------------------------------

class EditOperation {
 public:
  virtual ~EditOperation() = default;
  // Applies the change to the document's level. False, with error set, changes nothing.
  virtual bool Apply(LevelDocument& document, std::string& error) = 0;
  // Takes back the last Apply exactly: every byte, the objects' presences, the value table.
  virtual void Revert(LevelDocument& document) = 0;
  // One line on the change: the object, what changed, old -> new.
  virtual std::string Describe() const = 0;
  // Takes in later, applied right after this one, when it changes the same fields of the same
  // object (the same axes of a placement, the same property): this operation then stands for
  // both. False, both as they were, for any other.
  virtual bool Absorb(EditOperation& later) {
    (void)later;
    return false;
  }
};

// Position, rotation (radians) or scale of an object, set to a new value: its region entry's
// field and its object (a terrain-surface object stays on the ground). MoveObject, RotateObject
// and ScaleObject name the three.
class PlaceObject : public EditOperation {
 public:
  enum Field { kPosition, kRotation, kScale };
  // A scale is value.x.
  PlaceObject(int32_t objectId, Field changed, const Vector3& newValue);
  bool Apply(LevelDocument& document, std::string& error) override;
  void Revert(LevelDocument& document) override;
  std::string Describe() const override;
  bool Absorb(EditOperation& later) override;
  // next changes the same field and axes of the same object: Absorb takes it in.
  bool Continues(const PlaceObject& next) const;

  int32_t id;
  Field field;
  Vector3 value;
  Vector3 oldValue;  // the entry's

 private:
  std::vector<uint8_t> oldBytes_;
  Vector3 oldShown_;  // the object's
};

class MoveObject : public PlaceObject {
 public:
  MoveObject(int32_t objectId, const Vector3& position)
      : PlaceObject(objectId, kPosition, position) {}
};

class RotateObject : public PlaceObject {
 public:
  RotateObject(int32_t objectId, const Vector3& radians)
      : PlaceObject(objectId, kRotation, radians) {}
};

class ScaleObject : public PlaceObject {
 public:
  ScaleObject(int32_t objectId, float scale)
      : PlaceObject(objectId, kScale, Vector3(scale, 0, 0)) {}
};

// A placement shown but not made: the object is drawn there and the terrain follows, while the
// level's bytes keep the confirmed placement, so that a save or a recovery file never holds it.
class PlacementPreview {
 public:
  // Shows the object with id at position and rotation (those of its entry, which a
  // terrain-surface object shows on the ground), after taking back what was shown before. False
  // when the level has no such object.
  bool Show(int32_t objectId, const Vector3& position, const Vector3& rotation);
  // The object is shown as the level has it again (nothing when nothing is shown).
  void TakeBack();

 private:
  bool shown_ = false;
  int32_t id_ = 0;
  Vector3 oldPosition_, oldRotation_;
};

// A typed property value, as a value entry stores it.
class PropertyValue {
 public:
  ValueType type = ValueType::Bool;
  bool boolValue = false;
  int32_t intValue = 0;
  float floatValue = 0;
  std::string stringValue;
};

// Reads text as a value of type: bool (true, false, 1, 0), int (decimal), float ('.' decimals,
// finite), string (as it is). False, with error set, for anything else.
bool ParsePropertyValue(ValueType type, const std::string& text, PropertyValue& out,
                        std::string& error);
// "bool", "int", "float", "string" as ParsePropertyValue takes them; false for other names.
bool ParsePropertyType(const std::string& name, ValueType& type);
// The value as text, numbers without locale ('.' decimals, shortest exact form).
std::string PropertyText(const PropertyValue& value);
// Shortest text that reads back as the same float; '.' decimals under any locale.
std::string FloatText(float value);
std::string VectorText(const Vector3& v);
// Degrees of angles in radians, six significant digits each: "0,0,90".
std::string DegreesText(const Vector3& radians);

// The property edits keep the pieces of the ".valuetable" block they replaced for their revert;
// the scene objects follow what changed ("Visible", "Class", "Shadow", "Unlit", "AlwaysFace") as
// the scene build would have them.
class LevelChange;
class ByteEdits;
class PropertyEdit : public EditOperation {
 public:
  PropertyEdit();
  ~PropertyEdit() override;
  void Revert(LevelDocument& document) override;

 protected:
  std::unique_ptr<LevelChange> change_;  // made by Commit
  std::vector<SceneObject*> moved_;      // into or out of the scene by Commit
  // Installs the edited table bytes, keeping what they replaced, and lets the scene follow.
  void Commit(LevelDocument& document, ByteEdits&& table);
};

// Sets an existing member of the object's property list; value's type must be the stored one.
class SetProperty : public PropertyEdit {
 public:
  SetProperty(int32_t objectId, const std::string& propertyName, const PropertyValue& newValue);
  bool Apply(LevelDocument& document, std::string& error) override;
  std::string Describe() const override;
  bool Absorb(EditOperation& later) override;

  int32_t id;
  std::string name;
  PropertyValue value;
  PropertyValue oldValue;
};

// Appends a new value (its name interned in the table) to the object's property list.
class AddProperty : public PropertyEdit {
 public:
  AddProperty(int32_t objectId, const std::string& propertyName, const PropertyValue& newValue);
  bool Apply(LevelDocument& document, std::string& error) override;
  std::string Describe() const override;

  int32_t id;
  std::string name;
  PropertyValue value;
};

// Takes the member out of the object's property list; the value entry stays in the table.
class RemoveProperty : public PropertyEdit {
 public:
  RemoveProperty(int32_t objectId, const std::string& propertyName);
  bool Apply(LevelDocument& document, std::string& error) override;
  std::string Describe() const override;

  int32_t id;
  std::string name;
  PropertyValue oldValue;
};

// Removes the object's region entry (its property list stays in the table) and the object.
class DeleteObject : public EditOperation {
 public:
  explicit DeleteObject(int32_t objectId);
  ~DeleteObject() override;
  bool Apply(LevelDocument& document, std::string& error) override;
  void Revert(LevelDocument& document) override;
  std::string Describe() const override;

  int32_t id;

 private:
  std::unique_ptr<LevelChange> change_;
  SceneObject* removed_ = nullptr;  // while the deletion stands (gDocument owns it)
  ObjectPlace place_;               // where it was
  std::string name_;
};

// A new region entry after the last one, for the same geometry, with a copy of the object's
// property list (and of its members), offset by a vector; and its scene object.
class DuplicateObject : public EditOperation {
 public:
  DuplicateObject(int32_t objectId, const Vector3& by);
  ~DuplicateObject() override;
  bool Apply(LevelDocument& document, std::string& error) override;
  void Revert(LevelDocument& document) override;
  std::string Describe() const override;

  int32_t id;
  Vector3 offset;
  int32_t newId = 0;  // the copy's id after Apply

 private:
  std::unique_ptr<LevelChange> change_;
  SceneObject* copy_ = nullptr;  // in gDocument from the first apply on
  ObjectPlace place_;            // where the copy goes when applied
  bool onGround_ = false;        // the original is a terrain-surface object
  bool applied_ = false;
};

// The same change to several objects (a selection of several) as one: applied in order, taken
// back in the reverse order; when one part fails, the parts applied before are taken back.
class EditGroup : public EditOperation {
 public:
  std::vector<std::unique_ptr<EditOperation>> parts;

  explicit EditGroup(std::vector<std::unique_ptr<EditOperation>> operations);
  bool Apply(LevelDocument& document, std::string& error) override;
  void Revert(LevelDocument& document) override;
  // The parts' lines, one a line.
  std::string Describe() const override;
  // A group of placements of the same objects, each continuing its part.
  bool Absorb(EditOperation& later) override;
};

// ---- Saving -----------------------------------------------------------------------------------

// Writes grf to path through the safe writer: the written temporary file is loaded back and
// compared block by block and symbol by symbol with grf before it replaces path. The first save
// of a run to an existing path keeps that file as path + ".bak", unless one exists already. On
// any failure path is untouched and error says why.
bool SaveLevelArchive(const std::string& path, std::string& error);

// "" when a and b hold the same blocks (type, handle, name symbol, bytes) and symbols (handle,
// use count, text) in the same order; otherwise the first difference.
std::string ArchiveDifference(const GrfFile& a, const GrfFile& b);

// Forgets which files this run has saved (tests): the next save keeps a .bak again.
void ResetSaveHistory();
