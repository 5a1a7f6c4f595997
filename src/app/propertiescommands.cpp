// The properties panel: the selected object's placement and property list fed to the platform's
// view, and the user's edits there made into edit operations, one undo step each.
#include <charconv>
#include <memory>

#include "app/app.h"
#include "edit/edit.h"
#include "render/render.h"
#include "scene/scene.h"

namespace {

// Turns the selected object into a list of fields and the view's requests back into edits.
// RefreshPropertiesPanel builds the content with ContentOf and sends it when it differs from
// gShown, the copy of what was last sent. TakePropertyEdits drains the view's queue; ApplyRequest
// finds the object by id, and the set, add and remove paths hand an operation to DoEdit, which
// gives each its undo step. A refused request leaves its error in the view and clears gFed, so the
// next refresh sends the level's value again.
constexpr const char* kPropertiesKey = "View/Properties";

// The placement's fields, in the panel's order: position, rotation (degrees), scale.
constexpr const char* kPlacementFields[] = {"Position X", "Position Y", "Position Z", "Rotation X",
                                            "Rotation Y", "Rotation Z", "Scale"};
// Indices into kPlacementFields: 0 to 2 are the position, 3 to 5 the rotation and 6 the scale.
// PlacementEdit and ContentOf rely on this order.
constexpr int kRotationField = 3;
constexpr int kScaleField = 6;

// What the panel shows now; fed is false until it shows something.
PropertiesContent gShown;
// Cleared to force the next refresh to send the content even if it equals gShown.
bool gFed = false;

// The shortest text that reads back as the same float, '.' decimals.
std::string NumberText(float value) {
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, value);
  // to_chars writes no terminating null, so the text's end comes from result.ptr.
  return std::string(text, result.ptr);
}

float Degrees(float radians) {
  return static_cast<float>(radians * kRadToDeg);
}

PropertyField Field(const std::string& name, PropertyField::Kind kind, const std::string& value,
                    bool removable) {
  PropertyField field;
  field.name = name;
  field.kind = kind;
  field.value = value;
  // Also tells the two groups of fields apart: false for the placement, true for the properties.
  // FindField depends on it.
  field.removable = removable;
  return field;
}

// Lists and values of other types become kFixed, which SetField refuses to change; a list shows
// its size, such as "(list of 3)".
PropertyField MemberField(const Value& member) {
  switch (static_cast<ValueType>(member.type)) {
    case ValueType::Bool:
      return Field(member.name, PropertyField::kBool, member.boolValue ? "true" : "false", true);
    case ValueType::Int:
      return Field(member.name, PropertyField::kInt, std::to_string(member.intValue), true);
    case ValueType::Float:
      return Field(member.name, PropertyField::kFloat, NumberText(member.floatValue), true);
    case ValueType::String:
      return Field(member.name, PropertyField::kText, member.stringValue, true);
    case ValueType::List:
      return Field(member.name, PropertyField::kFixed,
                   "(list of " + std::to_string(member.members.size()) + ")", true);
    default:
      return Field(member.name, PropertyField::kFixed, "(empty)", true);
  }
}

// A value as its field shows it.
std::string ShownText(const PropertyValue& value) {
  // Goes through MemberField so that a parsed value is written just as the panel writes a stored
  // one, and the two texts can be compared. The name stays unset because the result's value alone
  // is read.
  Value stored;
  stored.type = static_cast<int32_t>(value.type);
  stored.boolValue = value.boolValue;
  stored.intValue = value.intValue;
  stored.floatValue = value.floatValue;
  stored.stringValue = value.stringValue;
  return MemberField(stored).value;
}

// The object's property list, or null when it has none.
const Value* PropertyList(const SceneObject& object) {
  // Both an index without a value and a value that is not a list give null.
  const Value* list = gValueTable.At(object.propertiesIndex);
  return list && list->type == static_cast<int32_t>(ValueType::List) ? list : nullptr;
}

// What the region entry says, else what the object shows.
Placement StoredPlacementOf(const SceneObject& object) {
  Placement placement{object.position, object.rotation, object.scale};
  StoredPlacement(object.id, placement);
  return placement;
}

PropertiesContent ContentOf(const SceneObject& object) {
  PropertiesContent content;
  content.objectId = object.id;
  content.title = StepName(object) + " (object " + std::to_string(object.id) + ")";
  const Placement stored = StoredPlacementOf(object);
  const float placement[] = {stored.position.x,
                             stored.position.y,
                             stored.position.z,
                             Degrees(stored.rotation.x),
                             Degrees(stored.rotation.y),
                             Degrees(stored.rotation.z),
                             stored.scale};
  for (int i = 0; i <= kScaleField; ++i)
    content.fields.push_back(
        Field(kPlacementFields[i], PropertyField::kFloat, NumberText(placement[i]), false));
  const Value* list = PropertyList(object);
  content.canAdd = list != nullptr;
  if (!list) return content;
  const size_t placementCount = content.fields.size();
  for (int32_t index : list->members) {
    const Value* member = gValueTable.At(index);
    if (!member) continue;
    PropertyField field = MemberField(*member);
    // The edits name a property by its name: they reach the first member of that name.
    for (size_t i = placementCount; i < content.fields.size(); ++i)
      if (content.fields[i].name == field.name) field.kind = PropertyField::kFixed;
    content.fields.push_back(field);
  }
  return content;
}

// The placement's field (its index in placement) or the property named name.
const PropertyField* FindField(const PropertiesContent& content, const std::string& name,
                               bool inPlacement, int& placement) {
  // Stays -1 for a property or when nothing is found; SetField picks the kind of operation by it.
  placement = -1;
  for (size_t i = 0; i < content.fields.size(); ++i) {
    const PropertyField& field = content.fields[i];
    // Skips fields of the other group: a property called "Scale" and the placement's Scale share a
    // name but are told apart by removable.
    if (field.name != name || field.removable == inPlacement) continue;
    if (inPlacement) placement = static_cast<int>(i);
    return &field;
  }
  return nullptr;
}

// kText gives String through the default. kFixed would too, but SetField turns it away before
// asking.
ValueType TypeOf(PropertyField::Kind kind) {
  switch (kind) {
    case PropertyField::kBool:
      return ValueType::Bool;
    case PropertyField::kInt:
      return ValueType::Int;
    case PropertyField::kFloat:
      return ValueType::Float;
    default:
      return ValueType::String;
  }
}

// The placement field's new value as an operation.
std::unique_ptr<EditOperation> PlacementEdit(const SceneObject& object, int field, float value,
                                             std::string& text) {
  const std::string name = StepName(object);
  const Placement stored = StoredPlacementOf(object);
  if (field < kRotationField) {
    Vector3 position = stored.position;
    (field == 0 ? position.x : field == 1 ? position.y : position.z) = value;
    text = "Move " + name;
    return std::make_unique<MoveObject>(object.id, position);
  }
  if (field < kScaleField) {
    Vector3 rotation = stored.rotation;
    const float radians = static_cast<float>(value * kDegToRad);
    (field == 3 ? rotation.x : field == 4 ? rotation.y : rotation.z) = radians;
    text = "Rotate " + name;
    return std::make_unique<RotateObject>(object.id, rotation);
  }
  text = "Scale " + name;
  return std::make_unique<ScaleObject>(object.id, value);
}

// A field set to the text the user gave; false with error when refused.
bool SetField(const SceneObject& object, const PropertyRequest& request, std::string& error) {
  // Built afresh from the level rather than taken from gShown, so the comparisons below use the
  // value the object has now, even after an earlier request in the same queue.
  const PropertiesContent content = ContentOf(object);
  int placement = -1;
  const PropertyField* field = FindField(content, request.name, request.placement, placement);
  if (!field || field->kind == PropertyField::kFixed) {
    error = "'" + request.name + "' cannot be changed here";
    return false;
  }
  // Returning true without an operation leaves no undo step and no error.
  if (request.value == field->value) return true;  // Return, then leaving the field
  PropertyValue value;
  if (!ParsePropertyValue(TypeOf(field->kind), request.value, value, error)) return false;
  if (ShownText(value) == field->value) return true;  // "1.0" for 1
  std::string text;
  std::unique_ptr<EditOperation> operation;
  if (placement >= 0) {
    // Placement fields are all kFloat, so the text was parsed as a float and floatValue is the
    // member that holds it.
    operation = PlacementEdit(object, placement, value.floatValue, text);
  } else {
    text = "Set " + request.name + " on " + StepName(object);
    operation = std::make_unique<SetProperty>(object.id, request.name, value);
  }
  return DoEdit(std::move(operation), text, &error);
}

bool AddField(const SceneObject& object, const PropertyRequest& request, std::string& error) {
  ValueType type;
  // Type, name and value are checked in turn, and the level is untouched until DoEdit.
  if (!ParsePropertyType(request.type, type)) {
    error = "'" + request.type + "' is not a type (bool, int, float or string)";
    return false;
  }
  int placement;
  // Searches the properties alone, so a name used by the placement may still be added; the index
  // it returns is not needed.
  if (FindField(ContentOf(object), request.name, false, placement)) {
    error = StepName(object) + " has a property " + request.name + " already";
    return false;
  }
  PropertyValue value;
  if (!ParsePropertyValue(type, request.value, value, error)) return false;
  return DoEdit(std::make_unique<AddProperty>(object.id, request.name, value),
                "Add " + request.name + " to " + StepName(object), &error);
}

bool ApplyRequest(const PropertyRequest& request, std::string& error) {
  // Requests carry an id, not a pointer: an earlier edit may have taken the object out of the
  // scene by the time this one is handled.
  const SceneObject* object = FindEditableObject(request.objectId);
  if (!object) {
    error = "the object is no longer in the level";
    return false;
  }
  switch (request.kind) {
    case PropertyRequest::kSet:
      return SetField(*object, request, error);
    case PropertyRequest::kAdd:
      return AddField(*object, request, error);
    case PropertyRequest::kRemove:
      return DoEdit(std::make_unique<RemoveProperty>(object->id, request.name),
                    "Remove " + request.name + " from " + StepName(*object), &error);
    default:
      return true;
  }
}

}  // namespace

PropertiesContent SelectedProperties() {
  if (!gSelected) {
    PropertiesContent content;
    content.title = "No object selected";
    return content;
  }
  return ContentOf(*gSelected);
}

void RefreshPropertiesPanel() {
  PropertiesView& view = ThePlatform().Properties();
  if (!view.IsVisible()) {
    // Makes the panel get its content again when it is next shown, even if nothing changed
    // meanwhile.
    gFed = false;
    return;
  }
  PropertiesContent content = SelectedProperties();
  // After a refused edit the level still matches gShown while the view may hold the typed text;
  // the cleared gFed gets past this test.
  if (gFed && content == gShown) return;
  // A message belongs to the object it was about: it survives a refresh of the same object and
  // goes when another is selected.
  if (content.objectId != gShown.objectId) view.SetMessage("");
  view.SetContent(content);
  gShown = std::move(content);
  gFed = true;
}

void TakePropertyEdits() {
  PropertiesView& view = ThePlatform().Properties();
  PropertyRequest request;
  while (view.TakeRequest(request)) {
    if (request.kind == PropertyRequest::kClosed) {
      ThePlatform().CheckMenuItem(g_hWnd, kCmdProperties, false);
      RememberDock(kPropertiesKey, false);
      continue;
    }
    std::string error;
    view.SetMessage(ApplyRequest(request, error) ? "" : error);
    // "Visible" unticked takes the object out of the scene, and out of the selection, as an undo
    // that takes it away does.
    KeepInSelection(IsShownInLevel);
    // A refused value goes back to the one the level holds.
    if (!error.empty()) gFed = false;
  }
}

bool IsPropertiesShown(int) {
  return ThePlatform().Properties().IsVisible();
}

void PropertiesCommand(int command) {
  PropertiesView& view = ThePlatform().Properties();
  const bool show = !view.IsVisible();
  // A dock to use with the mouse: the pointer is freed from mouse look.
  if (show && gFlyMode) SetFlyMode(false);
  // Comes before the refresh, which sends nothing to a hidden panel. When hiding, the refresh just
  // clears gFed.
  view.SetVisible(show);
  ThePlatform().CheckMenuItem(g_hWnd, command, show);
  RememberDock(kPropertiesKey, show);
  RefreshPropertiesPanel();
}

void RestorePropertiesPanel() {
  // A dock not remembered as shown is left as it is; a restored one needs no new RememberDock.
  if (!DockRemembered(kPropertiesKey)) return;
  ThePlatform().Properties().SetVisible(true);
  ThePlatform().CheckMenuItem(g_hWnd, kCmdProperties, true);
  RefreshPropertiesPanel();
}

void ResetPropertiesPanel() {
  // Forgets the last content, so the next refresh of a visible panel sends it whole.
  gShown = PropertiesContent();
  gFed = false;
}
