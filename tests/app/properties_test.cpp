// The properties panel driven through the window procedure on the headless platform: the fields
// it is fed for the selection, edits as one undo step each, refused input, adding and removing a
// property, and the refresh after undo, redo and a new selection.
#include <stdlib.h>

#include <cmath>
#include <filesystem>

#include "app_fixture.h"
#include "demolevel.h"
#include "edit/edit.h"
#include "geometry/geometry.h"
#include "level/level.h"
#include "render/render.h"
#include "scene/scene.h"

namespace {

namespace fs = std::filesystem;

// Each test starts with the demo level open and the panel shown. An edit goes the way the real
// panel sends it: a request is put into panel.requests, kWmPropertiesEdit tells the window
// procedure to take it, and the outcome is read back from panel.content, panel.message and the
// Undo label.
class PropertiesTest : public FolderAppTest {
 protected:
  // A reference, not a copy: what the application feeds the platform's view is seen here at once,
  // and requests pushed here are the ones it takes.
  MemoryPropertiesView& panel = platform.properties;

  void SetUp() override {
    FolderAppTest::SetUp();
    ASSERT_TRUE(OpenLevel(WriteDemo()));
    // The command toggles the panel, so it must be sent once only; it also writes the
    // View/Properties setting that the last test starts from.
    Send(kWmCommand, kCmdProperties);
  }

  // Found by the model's name, because the tests change the object's own Name property. An object
  // may have no model, hence the null check before the name.
  static SceneObject* Monument() {
    for (SceneObject* object : gSceneObjects)
      if (object->model && object->model->name == "demo_monument") return object;
    return nullptr;
  }
  // The monument selected as a click on it selects it.
  void SelectMonument() {
    const unsigned names[2] = {static_cast<unsigned>(Monument()->id), 0};
    SelectPickedObject(names);
    // The selection was changed outside any message; this one changes nothing itself, but lets the
    // window procedure notice the new selection and feed the panel.
    Send(kWmMouseMove, 0, MakeLParam(400, 300));
  }
  // An edit in the panel of the object it shows.
  void Request(PropertyRequest::Kind kind, const std::string& name, const std::string& value,
               const std::string& type = "") {
    PropertyRequest request;
    request.kind = kind;
    request.objectId = panel.content.objectId;
    request.name = name;
    request.type = type;
    request.value = value;
    const PropertyField* field = Shown(name);
    // Placement fields are the ones that cannot be removed. A name the panel does not show gives
    // false, so the request counts as one for a property.
    request.placement = field && !field->removable;
    panel.requests.push_back(request);
    Send(kWmPropertiesEdit);
  }
  // Gives the first field of that name. Placement fields come before the properties, so where both
  // have the name, as with an added Scale, the placement field is found.
  const PropertyField* Shown(const std::string& name) const {
    for (const PropertyField& field : panel.content.fields)
      if (field.name == name) return &field;
    return nullptr;
  }
  std::string ShownValue(const std::string& name) const {
    const PropertyField* field = Shown(name);
    return field ? field->value : "(not shown)";
  }
};

TEST_F(PropertiesTest, ThePanelShowsTheSelectedObjectsPlacementThenItsProperties) {
  EXPECT_TRUE(panel.visible);
  EXPECT_TRUE(platform.menuChecks[kCmdProperties]);
  EXPECT_EQ(panel.content.objectId, 0);
  EXPECT_EQ(panel.content.title, "No object selected");
  EXPECT_TRUE(panel.content.fields.empty());

  SceneObject* monument = Monument();
  // The object holds radians and the panel shows degrees: 0.5 * 180 / pi is the 28.64789 expected
  // for Rotation Z below.
  ASSERT_TRUE(DoEdit(std::make_unique<RotateObject>(monument->id, Vector3(0, 0, 0.5f)), "Turn"));
  SelectMonument();
  EXPECT_EQ(panel.content.objectId, monument->id);
  EXPECT_EQ(panel.content.title, "demo_monument (object " + std::to_string(monument->id) + ")");
  EXPECT_TRUE(panel.content.canAdd);
  using F = PropertyField;
  // Compared as a whole, so order counts too: seven placement fields that cannot be removed, then
  // the level's properties, which can.
  const std::vector<PropertyField> expected = {
      {"Position X", F::kFloat, "0", false}, {"Position Y", F::kFloat, "6", false},
      {"Position Z", F::kFloat, "2", false}, {"Rotation X", F::kFloat, "0", false},
      {"Rotation Y", F::kFloat, "0", false}, {"Rotation Z", F::kFloat, "28.64789", false},
      {"Scale", F::kFloat, "1", false},      {"Class", F::kText, "CInstance", true},
      {"Visible", F::kBool, "true", true},   {"Diffuse", F::kFloat, "1", true},
      {"Tangible", F::kBool, "true", true},  {"Name", F::kText, "Old Monument", true},
  };
  EXPECT_EQ(panel.content.fields, expected);

  // Hidden, the panel is not fed; shown again, it is at once.
  const int fed = panel.contentsSet;
  Send(kWmCommand, kCmdProperties);
  EXPECT_FALSE(panel.visible);
  EXPECT_FALSE(platform.menuChecks[kCmdProperties]);
  gSelected = nullptr;
  Send(kWmMouseMove, 0, MakeLParam(1, 1));
  // The selection has changed and a message has passed, yet the count stands still. The title
  // checked below therefore comes from the command that shows the panel, with no further message
  // needed.
  EXPECT_EQ(panel.contentsSet, fed);
  Send(kWmCommand, kCmdProperties);
  EXPECT_EQ(panel.content.title, "No object selected");
}

TEST_F(PropertiesTest, EachEditIsOneUndoStepAndThePanelFollowsUndoAndRedo) {
  SelectMonument();
  SceneObject* monument = Monument();
  struct Case {
    const char* field;
    const char* text;
    const char* step;
    const char* shownBefore;
  };
  // The cases build on each other: each edit is redone at the end of its round, so all seven hold
  // together when the object is checked after the loop.
  const Case cases[] = {
      {"Position X", "12.5", "Move demo_monument", "0"},
      {"Position Z", "-1e-3", "Move demo_monument", "2"},
      {"Rotation Z", "90", "Rotate demo_monument", "0"},
      {"Scale", "2.25", "Scale demo_monument", "1"},
      {"Tangible", "false", "Set Tangible on demo_monument", "true"},
      {"Diffuse", "0.75", "Set Diffuse on demo_monument", "1"},
      {"Name", "New, Monument", "Set Name on demo_monument", "Old Monument"},
  };
  // With nothing to undo the label is the bare command; after each round it names the step that
  // the next round's undo must uncover.
  std::string previous = "&Undo";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    Request(PropertyRequest::kSet, c.field, c.text);
    EXPECT_EQ(UndoLabel(), std::string("&Undo ") + c.step);
    // The panel shows the number as it formats it, not as typed: -1e-3 comes back as -0.001. The
    // other texts are already in that form.
    EXPECT_EQ(ShownValue(c.field), c.text == std::string("-1e-3") ? "-0.001" : c.text);
    EXPECT_EQ(panel.message, "");
    // Return, then leaving the field, hands the same value on again: no second step.
    Request(PropertyRequest::kSet, c.field, ShownValue(c.field));
    // 12.50 differs from the shown 12.5 as text but not as a number, so it must not make a step
    // either.
    if (std::string(c.field) == "Position X") Request(PropertyRequest::kSet, c.field, "12.50");
    KeyWith({kVkControl}, 'Z');
    // One undo has to reach the old value. Had a repeated request made a step of its own, this
    // undo would take back only that one and the field would still show the new value.
    EXPECT_EQ(ShownValue(c.field), c.shownBefore);
    EXPECT_EQ(UndoLabel(), previous);  // the edit was one step
    KeyWith({kVkControl}, 'Y');
    EXPECT_EQ(ShownValue(c.field), c.text == std::string("-1e-3") ? "-0.001" : c.text);
    previous = std::string("&Undo ") + c.step;
  }
  // Y was never edited and keeps its 6, so setting one coordinate leaves the others alone.
  EXPECT_EQ(monument->position, Vector3(12.5f, 6, -0.001f));
  EXPECT_FLOAT_EQ(monument->rotation.z, static_cast<float>(M_PI / 2));
  EXPECT_EQ(monument->scale, 2.25f);
  // Read from the level's value table, so that the edit is proved to reach the level and not just
  // the panel. The comma in the text must not split it.
  const Value* name = gValueTable.FindMember(monument->propertiesIndex, "Name");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->stringValue, "New, Monument");
}

TEST_F(PropertiesTest, InvalidInputIsRefusedWithAMessageAndNothingChanges) {
  SelectMonument();
  struct Case {
    PropertyRequest::Kind kind;
    const char* name;
    const char* type;
    const char* value;
    const char* message;
  };
  // The messages are parts to be found in the whole text. The number cases include a decimal comma
  // and inf, and the int case a fraction, which is refused rather than rounded.
  const Case cases[] = {
      {PropertyRequest::kSet, "Position X", "", "abc", "'abc' is not a float"},
      {PropertyRequest::kSet, "Position Y", "", "1,5", "'1,5' is not a float"},
      {PropertyRequest::kSet, "Scale", "", "inf", "'inf' is not a float"},
      {PropertyRequest::kSet, "Tangible", "", "maybe", "'maybe' is not a bool"},
      {PropertyRequest::kSet, "Nothing", "", "1", "'Nothing' cannot be changed here"},
      {PropertyRequest::kAdd, "Height", "int", "2.5", "'2.5' is not an int"},
      {PropertyRequest::kAdd, "Height", "vector", "1", "'vector' is not a type"},
      {PropertyRequest::kAdd, "Visible", "bool", "true", "has a property Visible already"},
      {PropertyRequest::kAdd, "", "int", "1", "a property needs a name"},
      {PropertyRequest::kRemove, "Nothing", "", "", "has no property Nothing"},
  };
  const PropertiesContent before = panel.content;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const int fed = panel.contentsSet;
    Request(c.kind, c.name, c.value, c.type);
    EXPECT_NE(panel.message.find(c.message), std::string::npos) << panel.message;
    EXPECT_FALSE(CanUndo());
    EXPECT_FALSE(HasUnsavedChanges());
    // Fed again, so the refused text in the editor goes back to the level's value.
    EXPECT_GT(panel.contentsSet, fed);
    EXPECT_EQ(panel.content, before);
  }
  // The next edit that holds clears the message; so does another selection.
  Request(PropertyRequest::kSet, "Position X", "1");
  EXPECT_EQ(panel.message, "");
  // A refused edit puts a message up again, so that the change of selection has one to clear.
  Request(PropertyRequest::kSet, "Position X", "x");
  gSelected = nullptr;
  Send(kWmMouseMove, 0, MakeLParam(1, 1));
  EXPECT_EQ(panel.message, "");
}

TEST_F(PropertiesTest, PropertiesAreAddedAndRemovedAsStepsOfTheirOwn) {
  SelectMonument();
  Request(PropertyRequest::kAdd, "Height", "7", "int");
  EXPECT_EQ(UndoLabel(), "&Undo Add Height to demo_monument");
  ASSERT_FALSE(panel.content.fields.empty());
  // A new property goes to the end of the list, with the type asked for, and can be removed.
  EXPECT_EQ(panel.content.fields.back(), (PropertyField{"Height", PropertyField::kInt, "7", true}));
  Request(PropertyRequest::kSet, "Height", "-8");
  EXPECT_EQ(ShownValue("Height"), "-8");

  // A property may bear a placement field's name: each is edited as itself.
  Request(PropertyRequest::kAdd, "Scale", "3", "float");
  EXPECT_EQ(panel.content.fields.back(),
            (PropertyField{"Scale", PropertyField::kFloat, "3", true}));
  // Built by hand, because Request would find the placement field Scale first and mark the edit as
  // one of the placement. The kind and placement left at their defaults make this a change of the
  // property.
  PropertyRequest property;
  property.objectId = panel.content.objectId;
  property.name = "Scale";
  property.value = "4";
  panel.requests.push_back(property);
  Send(kWmPropertiesEdit);
  EXPECT_EQ(panel.content.fields.back().value, "4");
  // The lookup by name gives the placement field, which keeps its 1 while the property of the same
  // name at the end of the list is now 4.
  EXPECT_EQ(ShownValue("Scale"), "1");
  EXPECT_EQ(Monument()->scale, 1.0f);
  // Two undos take back the 4 and then the added Scale, leaving the two steps of Height in the
  // history.
  KeyWith({kVkControl}, 'Z');
  KeyWith({kVkControl}, 'Z');

  Request(PropertyRequest::kRemove, "Tangible", "");
  EXPECT_EQ(UndoLabel(), "&Undo Remove Tangible from demo_monument");
  EXPECT_EQ(Shown("Tangible"), nullptr);
  Send(kWmCommand, kCmdUndo);
  EXPECT_EQ(ShownValue("Tangible"), "true");
  // After the removal is undone, these two take back the -8 and the adding of Height, which
  // empties the history.
  Send(kWmCommand, kCmdUndo);
  Send(kWmCommand, kCmdUndo);
  EXPECT_EQ(Shown("Height"), nullptr);
  EXPECT_FALSE(CanUndo());
}

TEST_F(PropertiesTest, AnObjectMadeInvisibleLeavesTheSelection) {
  SelectMonument();
  SceneObject* monument = Monument();
  Request(PropertyRequest::kSet, "Visible", "false");
  // An invisible object is not found as editable, but it is not destroyed: after the undo the same
  // pointer is found again.
  EXPECT_EQ(FindEditableObject(monument->id), nullptr);
  EXPECT_EQ(gSelected, nullptr);
  EXPECT_EQ(panel.content.title, "No object selected");
  Send(kWmCommand, kCmdUndo);
  EXPECT_EQ(FindEditableObject(monument->id), monument);
}

TEST_F(PropertiesTest, ClosingThePanelTakesTheMenusCheckMarkOff) {
  panel.visible = false;  // as the user's close button does
  PropertyRequest closed;
  // The view is already hidden when this request arrives; it lets the application bring its menu
  // and setting into line. It names no object.
  closed.kind = PropertyRequest::kClosed;
  panel.requests.push_back(closed);
  Send(kWmPropertiesEdit);
  EXPECT_FALSE(platform.menuChecks[kCmdProperties]);
  Send(kWmCommand, kCmdProperties);
  EXPECT_TRUE(panel.visible);
}

TEST_F(PropertiesTest, TheOpenPanelComesBackAtTheNextStartButNotInAScriptedRun) {
  EXPECT_EQ(platform.ReadSetting("View/Properties"), "1");  // opened in SetUp
  panel.visible = false;                                    // the user's close button
  PropertyRequest closed;
  closed.kind = PropertyRequest::kClosed;
  panel.requests.push_back(closed);
  Send(kWmPropertiesEdit);
  // Closing removes the setting instead of writing another value, and without it RestoreDocks
  // leaves the panel hidden.
  EXPECT_EQ(platform.settings.count("View/Properties"), 0u);
  RestoreDocks();
  EXPECT_FALSE(panel.visible);

  platform.WriteSetting("View/Properties", "1");
  // A frame count makes this a scripted run, where the setting is present but not followed; -1
  // below ends that.
  gRunOptions.frames = 10;
  RestoreDocks();
  EXPECT_FALSE(panel.visible);
  gRunOptions.frames = -1;
  // Emptied so that the title expected below can come only from RestoreDocks feeding the panel.
  panel.content = PropertiesContent();
  RestoreDocks();
  EXPECT_TRUE(panel.visible);
  EXPECT_TRUE(platform.menuChecks[kCmdProperties]);
  EXPECT_EQ(panel.content.title, "No object selected");
  EXPECT_FALSE(platform.outliner.shown);  // not open at the last end
}

}  // namespace
