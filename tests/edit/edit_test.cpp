/*
 * Checks that edit operations can be applied, reverted and applied again without leaving stray
 * changes in either thing they alter: the archive bytes and the live scene. Most tests load a
 * level, take Archive() or Scene() as a baseline, run operations against gDocument and compare the
 * result with DifferenceFrom() and Scene(). The block archive, value table, scene lists and
 * terrain marks are shared globals, so tests that use them call Load() first. Other tests pin down
 * which bytes change, the wording of refusals, the terrain rebuild and the text form of property
 * values.
 */
#include <functional>
#include <memory>

#include "edit/edit.h"
#include "edit_fixture.h"
#include "terrain/terrain.h"

namespace {

// The overload sets the type tag, so the argument's type must be exact. A size_t converts equally
// well to bool and to int32_t and would not compile, hence the int32_t(i) at a call further down.
PropertyValue Of(bool value) {
  PropertyValue v;
  v.type = ValueType::Bool;
  v.boolValue = value;
  return v;
}

PropertyValue Of(int32_t value) {
  PropertyValue v;
  v.type = ValueType::Int;
  v.intValue = value;
  return v;
}

// Without this overload a string literal would still compile, because a pointer converts to bool,
// and Of("x") would yield a Bool holding true.
PropertyValue Of(const char* value) {
  PropertyValue v;
  v.type = ValueType::String;
  v.stringValue = value;
  return v;
}

using MakeOperation = std::function<std::unique_ptr<EditOperation>()>;

// Holds a recipe rather than an operation: make() returns a new object on each call, so no state
// carries over between runs. There is no constructor, which lets lists fill it with braces in
// member order.
class Case {
 public:
  const char* what;
  MakeOperation make;
};

// The [=] copies the arguments into the closure, so the maker can run after the expression that
// built it has ended. Args are deduced, so a text passed as std::string is held as a string and
// not as a pointer.
template <class Op, class... Args>
MakeOperation Make(Args... args) {
  return [=]() -> std::unique_ptr<EditOperation> { return std::make_unique<Op>(args...); };
}

// The operations on objects of the quirky level, each of which the scene follows in place.
std::vector<Case> QuirkyCases() {
  // The rows vary the target (plain object, terrain, an object with a shared list, one without a
  // list) and the kind of change: a text that grows and one that shrinks, a name new to the table
  // and one it has. A new row must be an edit that succeeds on a freshly loaded level and leaves
  // gSceneGap empty, since the test below asserts both.
  return {
      {"move", Make<MoveObject>(kBox, Vector3(-4, 5.5f, 6))},
      {"move terrain", Make<MoveObject>(kGround, Vector3(30, 1, 2))},
      {"rotate", Make<RotateObject>(kTree, Vector3(0, 0.5f, 1))},
      {"scale", Make<ScaleObject>(kAnimal, 3.0f)},
      {"set int", Make<SetProperty>(kBox, std::string("Count"), Of(int32_t{-3}))},
      {"set longer string", Make<SetProperty>(kBox, std::string("Note"), Of("a longer note"))},
      {"set shorter string", Make<SetProperty>(kBox, std::string("Note"), Of(""))},
      {"hide", Make<SetProperty>(kBox, std::string("Visible"), Of(false))},
      {"unlit off", Make<SetProperty>(kBox, std::string("Unlit"), Of(false))},
      {"no shadow, shared list", Make<SetProperty>(kShared, std::string("Shadow"), Of(false))},
      {"add new name", Make<AddProperty>(kBox, std::string("Brand new"), Of(int32_t{4}))},
      {"add known name", Make<AddProperty>(kBox, std::string("Shadow"), Of(false))},
      {"add always face", Make<AddProperty>(kShared, std::string("AlwaysFace"), Of(true))},
      {"remove", Make<RemoveProperty>(kBox, std::string("Unlit"))},
      {"remove visible", Make<RemoveProperty>(kBox, std::string("Visible"))},
      {"class makes nothing", Make<SetProperty>(kBox, std::string("Class"), Of("CNothing"))},
      {"delete", Make<DeleteObject>(kTree)},
      {"delete terrain", Make<DeleteObject>(kGround)},
      {"delete without list", Make<DeleteObject>(kUnlisted)},
      {"duplicate", Make<DuplicateObject>(kBox, Vector3(1, 0, -1))},
      {"duplicate shared", Make<DuplicateObject>(kShared, Vector3(0, 2, 0))},
      {"duplicate terrain", Make<DuplicateObject>(kGround, Vector3(40, 0, 0))},
      {"duplicate without list", Make<DuplicateObject>(kUnlisted, Vector3(0, 0, 1))},
  };
}

TEST_F(EditTest, EachOperationIsWhatANewBuildOfItsBytesShowsAndRevertsToTheSameBytes) {
  for (const Case& c : QuirkyCases()) {
    SCOPED_TRACE(c.what);
    // Loading inside the loop gives every row an untouched level, so a row that fails to revert
    // cannot spoil the next.
    Load(kQuirky);
    const std::vector<uint8_t> before = Archive();
    const std::string sceneBefore = Scene();
    std::unique_ptr<EditOperation> operation = c.make();
    std::string error;
    ASSERT_TRUE(operation->Apply(gDocument, error)) << error;
    EXPECT_EQ(gSceneGap, "");
    // Guards against an empty success: an operation that did nothing would pass all the revert
    // checks below.
    EXPECT_NE(DifferenceFrom(before), "");
    const std::vector<uint8_t> after = Archive();
    const std::string sceneAfter = Scene();

    // The same operation object is reverted and then applied again, so whatever it keeps for
    // Revert must survive a full round and still be right the second time.
    operation->Revert(gDocument);
    EXPECT_EQ(DifferenceFrom(before), "");
    EXPECT_EQ(Scene(), sceneBefore);
    ASSERT_TRUE(operation->Apply(gDocument, error)) << error;  // again, as a redo does
    EXPECT_EQ(DifferenceFrom(after), "");
    EXPECT_EQ(Scene(), sceneAfter);
    // The first comparisons only show that the scene is repeatable. This one ties the scene
    // updated in place to a rebuilt one, which catches an update that is consistently wrong.
    EXPECT_EQ(RebuiltScene(), sceneAfter);
  }
}

TEST_F(EditTest, ASequenceOnEveryLevelRevertsInReverseToTheSameBytes) {
  for (Level which : {kQuirky, kDemo, kGenerated}) {
    SCOPED_TRACE(which);
    Load(which);
    const std::vector<uint8_t> before = Archive();
    const std::string sceneBefore = Scene();
    // The ids are gathered before the first edit because deletes and duplicates change
    // gSceneObjects while the loop runs. Terrain is represented by the front object of each layer.
    std::vector<int32_t> ids;
    for (const SceneObject* object : gSceneObjects) ids.push_back(object->id);
    for (const auto& [key, layer] : gTerrainLayers) ids.push_back(layer.front()->id);
    std::vector<std::unique_ptr<EditOperation>> done;
    // Only operations that succeeded are kept. A refusal is acceptable here, for example an added
    // property on an object without a list, but reverting one that never applied would be
    // meaningless.
    auto apply = [&](std::unique_ptr<EditOperation> operation) {
      std::string error;
      if (operation->Apply(gDocument, error)) done.push_back(std::move(operation));
    };
    // Every third id is edited, and the step makes i alternate between even and odd: 0, 3, 6, 9.
    // So every second visited object ends up deleted, after five other edits were tried on it.
    for (size_t i = 0; i < ids.size(); i += 3) {
      int32_t id = ids[i];
      apply(std::make_unique<MoveObject>(id, Vector3(1.0f * i, 2, 3)));
      apply(std::make_unique<DuplicateObject>(id, Vector3(0, 1, 0)));
      apply(std::make_unique<AddProperty>(id, "Added", Of(int32_t(i))));
      apply(std::make_unique<SetProperty>(id, "Shadow", Of(i % 2 == 0)));
      apply(std::make_unique<RotateObject>(id, Vector3(0, 0, 0.1f * i)));
      if (i % 2) apply(std::make_unique<DeleteObject>(id));
    }
    // Keeps the loop from passing with nearly everything refused. With 12 ids, four are visited
    // and 5 + 6 + 5 + 6 = 22 edits are tried, of which more than 12 must succeed.
    EXPECT_GT(done.size(), ids.size());
    const std::string sceneAfter = Scene();
    // Last in, first out: each Revert then finds the state its own Apply left behind, such as an
    // object whose later deletion has just been undone.
    while (!done.empty()) {
      done.back()->Revert(gDocument);
      done.pop_back();
    }
    EXPECT_EQ(DifferenceFrom(before), "");
    EXPECT_EQ(Scene(), sceneBefore);
  }
}

TEST_F(EditTest, ChangesKeepEveryByteTheyHaveNoReasonToTouch) {
  Load(kQuirky);
  // Looks the block up and copies it on each call, so earlier snapshots stay valid for comparison
  // when an edit gives the block new data.
  auto table = [] {
    const GrfBlock* block = grf.FindBlock(".valuetable");
    return std::vector<uint8_t>(block->data, block->data + block->size);
  };
  const std::vector<uint8_t> before = table();
  std::string error;
  // The same value again changes nothing.
  ASSERT_TRUE(SetProperty(kBox, "Visible", Of(true)).Apply(gDocument, error)) << error;
  EXPECT_EQ(table(), before);

  // The operation is a temporary that dies at the end of the statement. The edit stays in the
  // document, so only code that wants to revert needs to keep the object.
  ASSERT_TRUE(SetProperty(kBox, "Count", Of(int32_t{0x01020304})).Apply(gDocument, error)) << error;
  std::vector<uint8_t> after = table();
  ASSERT_EQ(after.size(), before.size());
  std::vector<size_t> changed;
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i] != before[i]) changed.push_back(i);
  }
  // Four changed bytes spanning a distance of 3 are four neighbours, so nothing else in the block
  // moved. The first is 0x04, the low byte of 0x01020304, which fixes the little-endian order.
  ASSERT_EQ(changed.size(), 4u);
  EXPECT_EQ(changed.back() - changed.front(), 3u);
  EXPECT_EQ(after[changed.front()], 0x04);

  // A longer text moves the rest of the block along, unchanged.
  const std::vector<uint8_t> middle = table();
  ASSERT_TRUE(SetProperty(kBox, "Note", Of("hi there")).Apply(gDocument, error)) << error;
  after = table();
  // The new text has 8 characters and the block grows by 6, the difference from a text of 2.
  ASSERT_EQ(after.size(), middle.size() + 6);
  size_t at = 0;
  while (after[at] == middle[at]) ++at;
  // Old and new text share "hi", so the first difference lies just after it. The six new
  // characters fill at to at + 5, and what followed old byte at + 1 now starts at at + 7.
  EXPECT_EQ(std::string(after.begin() + at - 2, after.begin() + at + 6), "hi there");
  EXPECT_TRUE(std::equal(middle.begin() + at + 1, middle.end(), after.begin() + at + 7));
  EXPECT_EQ(after[after.size() - 1], 0xAD);  // the bytes after the last value
}

TEST_F(EditTest, AddedAndRemovedPropertiesAreWhatTheTableReads) {
  Load(kQuirky);
  const size_t names = gValueTable.names.size(), values = gValueTable.values.size();
  std::string error;
  // The index is read once and used after the edits too: adding to a list or removing from it must
  // not renumber it.
  const int32_t list = FindEditableObject(kBox)->propertiesIndex;
  ASSERT_TRUE(AddProperty(kBox, "Weight", Of(int32_t{12})).Apply(gDocument, error)) << error;
  EXPECT_EQ(gValueTable.names.size(), names + 1);
  EXPECT_EQ(gValueTable.values.size(), values + 1);
  EXPECT_EQ(gValueTable.GetInt(list, "Weight"), 12);
  ASSERT_TRUE(AddProperty(kBox, "Count", Of(int32_t{1})).Apply(gDocument, error) == false);
  EXPECT_NE(error.find("has a property Count already"), std::string::npos) << error;
  // Note is already in the name table, so only the value count grows, to values + 2. The result is
  // read through kTree, which uses the same list as kShared.
  ASSERT_TRUE(AddProperty(kShared, "Note", Of("shared")).Apply(gDocument, error)) << error;
  EXPECT_EQ(gValueTable.names.size(), names + 1);  // the name was there
  EXPECT_EQ(gValueTable.GetString(FindEditableObject(kTree)->propertiesIndex, "Mesh"), "");
  EXPECT_EQ(gValueTable.FindMember(FindEditableObject(kTree)->propertiesIndex, "Note")->stringValue,
            "shared");

  ASSERT_TRUE(RemoveProperty(kBox, "Weight").Apply(gDocument, error)) << error;
  EXPECT_EQ(gValueTable.FindMember(list, "Weight"), nullptr);
  EXPECT_EQ(gValueTable.values.size(), values + 2);  // the value entries stay
}

TEST_F(EditTest, TheSceneFollowsTheFlagsAndTheVisibility) {
  Load(kQuirky);
  std::string error;
  // The pointer is taken before the edit and read after it, so the flag must change on the
  // existing object and not on a replacement.
  SceneObject* shared = FindEditableObject(kShared);
  ASSERT_TRUE(AddProperty(kShared, "AlwaysFace", Of(true)).Apply(gDocument, error)) << error;
  EXPECT_TRUE(shared->alwaysFace);
  EXPECT_FALSE(shared->castsShadow);
  EXPECT_TRUE(FindEditableObject(kTree)->alwaysFace);  // the same list
  EXPECT_TRUE(FindEditableObject(kBox)->unlit);
  ASSERT_TRUE(SetProperty(kBox, "Unlit", Of(false)).Apply(gDocument, error)) << error;
  EXPECT_FALSE(FindEditableObject(kBox)->unlit);

  SetProperty hide(kBox, "Visible", Of(false));
  ASSERT_TRUE(hide.Apply(gDocument, error)) << error;
  EXPECT_EQ(FindEditableObject(kBox), nullptr);
  EXPECT_EQ(gSceneObjects.front()->id, kShared);
  // Reverting has to put the object back at the front, not append it, because the order of
  // gSceneObjects is part of what must be restored.
  hide.Revert(gDocument);
  EXPECT_EQ(gSceneObjects.front()->id, kBox);

  // Changes the scene cannot follow without a new build are said.
  SetProperty toTerrain(kBox, "Class", Of("CTerrainObj"));
  ASSERT_TRUE(toTerrain.Apply(gDocument, error)) << error;
  EXPECT_EQ(gSceneGap, "object 1: its new properties take effect when the saved level is loaded");
  toTerrain.Revert(gDocument);
  EXPECT_EQ(gSceneGap, "");
  ASSERT_TRUE(SetProperty(kGround, "Height", Of(int32_t{1})).Apply(gDocument, error)) << error;
  EXPECT_NE(gSceneGap, "");
}

TEST_F(EditTest, AClassChangeTheSceneCouldNotFollowAndItsUndoingLeaveTheSceneWhole) {
  Load(kQuirky);
  const std::vector<uint8_t> before = Archive();
  const std::string scene = Scene();
  std::string error;
  // The sky is left in the scene as it was; its next change must not take it for hidden.
  SetProperty nothing(kSky, "Class", Of("CNothing"));
  SetProperty instance(kSky, "Class", Of("CInstance"));
  ASSERT_TRUE(nothing.Apply(gDocument, error)) << error;
  EXPECT_NE(FindEditableObject(kSky), nullptr);
  ASSERT_TRUE(instance.Apply(gDocument, error)) << error;
  // Exactly one entry: had the first class change been taken for a removal, the second would
  // insert the sky again.
  EXPECT_EQ(std::count(gSceneObjects.begin(), gSceneObjects.end(), FindEditableObject(kSky)), 1);
  instance.Revert(gDocument);
  nothing.Revert(gDocument);
  EXPECT_EQ(DifferenceFrom(before), "");
  EXPECT_EQ(Scene(), scene);
}

TEST_F(EditTest, EditsThatCannotBeExactAreRefusedWithTheReason) {
  class Refusal {
   public:
    const char* what;
    // Runs after Load() and before the operation is made. The damaged state is what the refusal
    // must leave unchanged.
    std::function<void()> damage;
    MakeOperation make;
    const char* reason;
  };
  const std::vector<Refusal> refusals = {
      {"incomplete load", [] { StartEditing(false); }, Make<MoveObject>(kBox, Vector3()),
       "the level did not load completely"},
      {"no such object", [] {}, Make<ScaleObject>(99, 2.0f), "no object 99 in the scene"},
      {"outside the table", [] {}, Make<SetProperty>(kOutside, std::string("Visible"), Of(true)),
       "object 8's properties index 9999 is outside the value table (22 values)"},
      {"duplicate outside", [] {}, Make<DuplicateObject>(kOutside, Vector3()),
       "object 8's properties index 9999 is outside the value table (22 values)"},
      {"no list", [] {}, Make<AddProperty>(kUnlisted, std::string("A"), Of(true)),
       "object 7 has no property list"},
      {"wrong type", [] {}, Make<SetProperty>(kBox, std::string("Visible"), Of(int32_t{1})),
       "object 1's Visible is a bool, not an int"},
      {"missing", [] {}, Make<RemoveProperty>(kBox, std::string("Nope")),
       "object 1 has no property Nope"},
      {"region count",
       [] {
         // One byte fewer leaves the last entry incomplete, so a count of 11 meets 10 whole
         // entries. StartEditing() runs again afterwards so that editing starts from the shortened
         // block.
         GrfBlock* region = grf.FindBlock(".region");
         std::vector<uint8_t> bytes(region->data, region->data + region->size - 1);
         region->SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
         StartEditing(true);
       },
       Make<MoveObject>(kBox, Vector3()),
       "the .region block is damaged: it counts 11 entries but holds 10"},
      {"table cut short",
       [] {
         GrfBlock* table = grf.FindBlock(".valuetable");
         std::vector<uint8_t> bytes(table->data, table->data + table->size - 12);
         table->SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
         StartEditing(true);
       },
       Make<DeleteObject>(kBox), "the .valuetable block ends inside value 21 of 22"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    Load(kQuirky);
    r.damage();
    // Taken after the damage, not before it; otherwise the damage itself would show up as a
    // difference.
    const std::vector<uint8_t> before = Archive();
    const std::string scene = Scene();
    std::string error;
    EXPECT_FALSE(r.make()->Apply(gDocument, error));
    EXPECT_EQ(error, r.reason);
    EXPECT_EQ(DifferenceFrom(before), "");
    EXPECT_EQ(Scene(), scene);
  }
}

TEST_F(EditTest, AMoveMarksTheHeightsAndTheNextFrameRebuildsThem) {
  Load(kQuirky);
  gTerrainEnabled = true;
  InitTerrain();
  std::string error;
  const float oldHeight = HeightAt(4.3f, 4.3f);
  MoveObject move(kTree, Vector3(300, 300, 20));
  ASSERT_TRUE(move.Apply(gDocument, error)) << error;
  EXPECT_TRUE(gTerrainMarks.heights);
  // One move marks two areas. The second must cover x from 300 to 301, around the new position.
  ASSERT_EQ(gTerrainMarks.areas.size(), 2u);
  EXPECT_LE(gTerrainMarks.areas[1].minX, 300);
  EXPECT_GE(gTerrainMarks.areas[1].maxX, 301);
  ApplyTerrainMarks(gCameraPos);
  EXPECT_TRUE(gTerrainMarks.areas.empty());
  EXPECT_NEAR(HeightAt(300.5f, 300.5f), 20, 0.5f);
  // Reverting needs its own ApplyTerrainMarks() before heights are read again. The height is then
  // compared exactly, so the rebuild must reproduce the same float and not merely come close.
  move.Revert(gDocument);
  ApplyTerrainMarks(gCameraPos);
  EXPECT_EQ(HeightAt(4.3f, 4.3f), oldHeight);
  ResetTerrain();
}

// Needs no level, so it runs without the fixture. A comma is refused as a decimal separator, and
// 3000000000 is refused because it exceeds the int32_t maximum of 2147483647.
TEST(EditText, PropertyValuesReadAndPrintWithoutTheLocale) {
  class Row {
   public:
    ValueType type;
    const char* text;
    bool ok;
    // Compared only when ok is true. It is the normal form, not an echo of the input: "0" reads as
    // a bool and prints as false, "1e3" prints as 1000, and strings gain quotes.
    const char* printed;
  };
  const Row rows[] = {
      {ValueType::Bool, "true", true, "true"},     {ValueType::Bool, "0", true, "false"},
      {ValueType::Bool, "yes", false, ""},         {ValueType::Int, "-12", true, "-12"},
      {ValueType::Int, "3000000000", false, ""},   {ValueType::Int, "1.5", false, ""},
      {ValueType::Float, "0.1", true, "0.1"},      {ValueType::Float, "1e3", true, "1000"},
      {ValueType::Float, "1,5", false, ""},        {ValueType::Float, "inf", false, ""},
      {ValueType::String, "a b", true, "\"a b\""}, {ValueType::List, "1", false, ""},
  };
  for (const Row& row : rows) {
    PropertyValue value;
    std::string error;
    EXPECT_EQ(ParsePropertyValue(row.type, row.text, value, error), row.ok) << row.text;
    if (row.ok) {
      EXPECT_EQ(PropertyText(value), row.printed);
    } else {
      EXPECT_NE(error, "") << row.text;
    }
  }
}

}  // namespace
