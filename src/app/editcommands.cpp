// Editing in the window: the undo history of the level's edit operations, the Edit menu's
// commands, Save and Save As, and the question about unsaved changes.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "app/app.h"
#include "camera/camera.h"
#include "core/core.h"
#include "core/safefile.h"
#include "edit/edit.h"
#include "geometry/geometry.h"
#include "level/level.h"
#include "render/render.h"
#include "ui/ui.h"
#include "views/showhide.h"

namespace fs = std::filesystem;

const char* const kGridStepTexts[kGridStepCount] = {"0.25", "1", "4", "16"};

namespace {

// The grid steps of the Grid Step menu, world units, and their texts in the settings.
constexpr float kGridSteps[kGridStepCount] = {0.25f, 1.0f, 4.0f, 16.0f};
constexpr int kDefaultGridStep = 1;
constexpr const char* kGridStepKey = "Editing/GridStep";
constexpr float kTurnStep = 15.0f * 3.14159265358979f / 180.0f;

// The chosen entry of kGridSteps; -1 until the settings are read.
int gGridStepIndex = -1;

int GridStepIndex() {
  if (gGridStepIndex >= 0) return gGridStepIndex;
  gGridStepIndex = kDefaultGridStep;
  const std::string saved = ThePlatform().ReadSetting(kGridStepKey);
  for (int i = 0; i < kGridStepCount; ++i)
    if (saved == kGridStepTexts[i]) gGridStepIndex = i;
  return gGridStepIndex;
}

float GridStep() {
  return kGridSteps[GridStepIndex()];
}

// The selection goes with the objects an undo or redo took out of the scene.
void ForgetRemovedSelection() {
  KeepInSelection(IsShownInLevel);
}

// A run of the same change to the same object within this many seconds of the last is one step.
constexpr double kCollateSeconds = 1.0;

// One step of the history: its operation, applied by the history's Push and by each redo.
class EditStep : public UndoStep {
 public:
  // Why the push's apply failed goes to pushError.
  EditStep(std::unique_ptr<EditOperation> operation, std::string text, std::string& pushError)
      : operation_(std::move(operation)),
        text_(std::move(text)),
        time_(EditClock()),
        pushError_(&pushError) {}
  // The history window can go back and forth during a move in the view: the move goes first.
  bool Redo() override {
    CancelMove();
    std::string error;
    std::string* pushError = pushError_;
    pushError_ = nullptr;
    if (!operation_->Apply(gDocument, error)) {
      const std::string what = pushError ? text_ : "Redo " + text_;
      LogMessage("\n *** %s failed: %s ***", what.c_str(), error.c_str());
      ShowStatus(what + " failed: " + error);
      if (pushError) *pushError = error;
      return false;
    }
    // Only the push's apply leaves the step open for the same change to follow.
    open_ = pushError != nullptr;
    ForgetRemovedSelection();
    OutlinerChanged();
    return true;
  }
  void Undo() override {
    CancelMove();
    operation_->Revert(gDocument);
    open_ = false;
    ForgetRemovedSelection();
    OutlinerChanged();
  }
  std::string Text() const override { return text_; }
  bool MergeWith(UndoStep& next) override {
    auto* step = dynamic_cast<EditStep*>(&next);
    if (!open_ || !step || step->text_ != text_ || step->time_ - time_ > kCollateSeconds ||
        !operation_->Absorb(*step->operation_)) {
      return false;
    }
    time_ = step->time_;
    return true;
  }

 private:
  std::unique_ptr<EditOperation> operation_;
  std::string text_;
  double time_;             // of the last change it took in
  std::string* pushError_;  // until the push's apply
  bool open_ = false;       // the same change may merge into it
};

// "&Undo Move demo_tower": a '&' of the name is shown, not taken for a mnemonic.
std::string HistoryLabel(const char* verb, const std::string& text) {
  std::string label = verb;
  if (text.empty()) return label;
  label += " ";
  for (char c : text) {
    if (c == '&') label += '&';
    label += c;
  }
  return label;
}

// The operation of each object as one: itself for one object.
std::unique_ptr<EditOperation> OneForAll(std::vector<std::unique_ptr<EditOperation>> operations) {
  if (operations.size() == 1) return std::move(operations.front());
  return std::make_unique<EditGroup>(std::move(operations));
}

// "Move demo_tower", or "Move 3 objects" for several.
std::string StepNameFor(const std::string& verb, const std::vector<SceneObject*>& objects) {
  if (objects.size() == 1) return verb + " " + StepName(*objects.front());
  return verb + " " + std::to_string(objects.size()) + " objects";
}

}  // namespace

std::string StepName(const SceneObject& object) {
  return object.model && !object.model->name.empty() ? object.model->name : object.name;
}

SceneObject* EditableSelection() {
  if (!gSelected || !EditRefusal().empty()) return nullptr;
  return FindEditableObject(gSelected->id) == gSelected ? gSelected : nullptr;
}

std::vector<SceneObject*> SelectedObjects() {
  if (gDocument.active != gSelected) gDocument.Select(gSelected);
  return gDocument.selection;
}

void SetSelection(const std::vector<SceneObject*>& objects, SceneObject* active) {
  gDocument.Select(nullptr);
  for (SceneObject* object : objects) {
    if (object != active) gDocument.AddToSelection(object);
  }
  gDocument.AddToSelection(active);
  gSelected = gDocument.active;
  gSelectedTri = 0;
}

void KeepInSelection(bool (*keep)(const SceneObject* object)) {
  for (SceneObject* object : SelectedObjects()) {
    if (!keep(object)) gDocument.Deselect(object);
  }
  if (gSelected != gDocument.active) gSelectedTri = 0;
  gSelected = gDocument.active;
}

bool IsShownInLevel(const SceneObject* object) {
  return FindEditableObject(object->id) == object;
}

std::vector<SceneObject*> EditableSelectedObjects() {
  if (!EditableSelection()) return {};
  std::vector<SceneObject*> objects = SelectedObjects();
  for (const SceneObject* object : objects) {
    if (!IsShownInLevel(object)) return {};
  }
  return objects;
}

namespace {

// The horizontal world axis closest to direction, one grid step long.
Vector3 GridStepAlong(const Vector3& direction) {
  const float step = GridStep();
  if (std::fabs(direction.x) >= std::fabs(direction.y))
    return Vector3(direction.x < 0 ? -step : step, 0, 0);
  return Vector3(0, direction.y < 0 ? -step : step, 0);
}

Vector3 GridStepToTheRight() {
  Vector3 forward, up, right;
  GetCameraAxes(forward, up, right);
  return GridStepAlong(right);
}

Vector3 GridStepForward() {
  Vector3 forward, up, right;
  GetCameraAxes(forward, up, right);
  return GridStepAlong(forward);
}

// The move of an arrow or page key, or false for another key.
bool KeyMove(int key, Vector3& by) {
  switch (key) {
    case kVkRight:
      by = GridStepToTheRight();
      return true;
    case kVkLeft:
      by = -GridStepToTheRight();
      return true;
    case kVkUp:
      by = GridStepForward();
      return true;
    case kVkDown:
      by = -GridStepForward();
      return true;
    case kVkPrior:
      by = Vector3(0, 0, GridStep());
      return true;
    case kVkNext:
      by = Vector3(0, 0, -GridStep());
      return true;
    default:
      return false;
  }
}

std::string SaveFailure(const std::string& path, const std::string& error) {
  return "The level could not be saved to '" + path + "':\n" + error;
}

void ReportSaveFailure(const std::string& title, const std::string& text) {
  LogMessage("\n *** %s ***", text.c_str());
  ShowStatus("Not saved (see the box)");
  ThePlatform().MessageBox(text, title, kBoxOk | kBoxIconStop | kBoxOwnedByMainWindow);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad() || !in.is_open()) {
    error = "cannot read '" + path + "'";
    return false;
  }
  return true;
}

// The file at from written to to, unless they are one file.
bool CopyLevelFile(const std::string& from, const std::string& to, std::string& error) {
  std::error_code same;
  if (fs::equivalent(from, to, same)) return true;
  std::vector<uint8_t> bytes;
  return ReadWholeFile(from, bytes, error) && WriteFileSafely(to, bytes, &error);
}

// The level saved: the history's clean mark, the title, the status line.
void Saved(const std::string& path) {
  ThePlatform().History().SetClean();
  DropRecovery();
  WatchLevelFiles();  // the viewer's own save is no change on disk to reload
  ShowLevelTitle();
  LogMessage("\nLevel saved: '%s'", path.c_str());
  ShowStatus("Saved " + path);
}

}  // namespace

void StartLevelEditing() {
  // The title's '*' follows the history, also where its window moves in it.
  ThePlatform().History().OnChange(ShowLevelTitle);
  ThePlatform().History().Clear();
  StartEditing(gLevelLoaded);
  OutlinerChanged();
  WatchLevelFiles();
  OfferRecovery();
}

void StopLevelEditing() {
  CancelMove();
  // The steps hold the operations, which hold objects of the level.
  ThePlatform().History().Clear();
  StopEditing();
  OutlinerChanged();
  // The changes were saved or discarded, or the program ends normally.
  DropRecovery();
}

double EditClock() {
  return gDocument.editClock >= 0 ? gDocument.editClock : TimeNow();
}

void SetEditClock(double seconds) {
  gDocument.editClock = seconds;
}

bool HasUnsavedChanges() {
  return !ThePlatform().History().IsClean();
}

bool DoEdit(std::unique_ptr<EditOperation> operation, const std::string& text,
            std::string* failure) {
  // An edit from elsewhere (a panel) comes after the move's object is back in its place.
  CancelMove();
  std::string error;
  if (!ThePlatform().History().Push(
          std::make_unique<EditStep>(std::move(operation), text, error))) {
    if (failure) *failure = error;
    return false;
  }
  OutlinerChanged();
  ShowLevelTitle();
  return true;
}

bool SaveLevel() {
  std::string error;
  if (const std::string refusal = EditRefusal(); !refusal.empty()) {
    ReportSaveFailure("Save", SaveFailure(gGrfPath, refusal));
    return false;
  }
  if (!SaveLevelArchive(gGrfPath, error)) {
    ReportSaveFailure("Save", SaveFailure(gGrfPath, error));
    return false;
  }
  Saved(gGrfPath);
  return true;
}

bool SaveLevelAs(const std::string& chosenPath) {
  const fs::path chosen(chosenPath);
  std::string name = chosen.stem().string();
  const fs::path folder = chosen.parent_path();
  std::string error;
  if (name.empty()) {
    ReportSaveFailure("Save As", SaveFailure(chosenPath, "the file needs a name"));
    return false;
  }
  const std::string grf = (folder / (name + ".grf")).string();
  const std::string pid = (folder / (name + "-130.pid")).string();
  const std::string swp = (folder / (name + "-130.swp")).string();
  if (const std::string refusal = EditRefusal(); !refusal.empty()) error = refusal;
  if (error.empty() && !SaveLevelArchive(grf, error)) error = error.empty() ? "not written" : error;
  if (error.empty() && !CopyLevelFile(gPidPath, pid, error)) error = "texture directory: " + error;
  if (error.empty() && !CopyLevelFile(gSwpPath, swp, error)) error = "texel store: " + error;
  if (!error.empty()) {
    ReportSaveFailure("Save As", SaveFailure(grf, error));
    return false;
  }
  SetLevelFiles(name, grf, pid, swp);
  AddRecentLevel(swp);
  Saved(grf);
  return true;
}

bool ConfirmLeavingLevel() {
  if (!HasUnsavedChanges()) return true;
  const int answer = ThePlatform().MessageBox(
      "The level '" + gLevelName +
          "' has changes that are not saved.\n"
          "Save them before closing the level?",
      "Unsaved Changes", kBoxSaveDiscardCancel | kBoxIconExclamation | kBoxOwnedByMainWindow);
  // The key-up messages of the keys held while the box was open went to the box.
  std::fill(std::begin(gKeys), std::end(gKeys), false);
  if (answer == kIdYes) return SaveLevel();
  return answer == kIdNo;
}

void ResetEditCommands() {
  gGridStepIndex = -1;
  gDocument.editClock = -1;
  ForgetMoveInView();
  ForgetLevelStamps();
}

bool CanUndo() {
  return ThePlatform().History().CanUndo();
}

bool CanRedo() {
  return ThePlatform().History().CanRedo();
}

std::string UndoLabel() {
  return HistoryLabel("&Undo", ThePlatform().History().UndoText());
}

std::string RedoLabel() {
  return HistoryLabel("&Redo", ThePlatform().History().RedoText());
}

bool CanEditSelected() {
  return EditableSelection() != nullptr;
}

bool CanSave() {
  return gLevelLoaded && EditRefusal().empty();
}

void UndoCommand(int) {
  ThePlatform().History().Undo();
  ShowLevelTitle();
}

void RedoCommand(int) {
  ThePlatform().History().Redo();
  ShowLevelTitle();
}

void UndoHistoryCommand(int) {
  ThePlatform().History().ShowWindow();
}

void DeleteObjectCommand(int) {
  const std::vector<SceneObject*> objects = EditableSelectedObjects();
  if (objects.empty()) return;
  std::vector<std::unique_ptr<EditOperation>> deletes;
  for (const SceneObject* object : objects)
    deletes.push_back(std::make_unique<DeleteObject>(object->id));
  if (!DoEdit(OneForAll(std::move(deletes)), StepNameFor("Delete", objects))) return;
  SetSelection({}, nullptr);
}

// The copies are selected, the copy of the active object active.
void DuplicateObjectCommand(int) {
  const std::vector<SceneObject*> objects = EditableSelectedObjects();
  if (objects.empty()) return;
  const Vector3 by = GridStepToTheRight();
  std::vector<std::unique_ptr<EditOperation>> copies;
  std::vector<const DuplicateObject*> made;
  for (const SceneObject* object : objects) {
    auto duplicate = std::make_unique<DuplicateObject>(object->id, by);
    made.push_back(duplicate.get());
    copies.push_back(std::move(duplicate));
  }
  const SceneObject* active = gSelected;
  if (!DoEdit(OneForAll(std::move(copies)), StepNameFor("Duplicate", objects))) return;
  std::vector<SceneObject*> selected;
  SceneObject* activeCopy = nullptr;
  for (size_t i = 0; i < made.size(); ++i) {
    SceneObject* copy = FindEditableObject(made[i]->newId);
    if (!copy) continue;
    selected.push_back(copy);
    if (objects[i] == active) activeCopy = copy;
  }
  SetSelection(selected, activeCopy);
}

void SaveCommand(int) {
  SaveLevel();
}

void SaveAsCommand(int) {
  const std::string folder = fs::path(gGrfPath).parent_path().string();
  const std::string path = ThePlatform().ChooseSaveFile(folder, gLevelName + ".grf",
                                                        "Save Level As", "GRF files", "*.grf");
  std::fill(std::begin(gKeys), std::end(gKeys), false);
  if (!path.empty()) SaveLevelAs(path);
}

bool MoveSelectedByKey(int key) {
  if (gFlyMode || gKeys[kVkControl] || gKeys[kVkMenu]) return false;
  const bool turn = gKeys[kVkShift];
  Vector3 by;
  if (turn ? key != kVkLeft && key != kVkRight : !KeyMove(key, by)) return false;
  const std::vector<SceneObject*> objects = EditableSelectedObjects();
  if (objects.empty()) return false;
  const float angle = key == kVkLeft ? kTurnStep : -kTurnStep;
  std::vector<std::unique_ptr<EditOperation>> placements;
  for (const SceneObject* object : objects) {
    Placement stored;
    if (!StoredPlacement(object->id, stored)) return false;
    if (turn) {
      placements.push_back(
          std::make_unique<RotateObject>(object->id, stored.rotation + Vector3(0, 0, angle)));
    } else {
      placements.push_back(std::make_unique<MoveObject>(object->id, stored.position + by));
    }
  }
  DoEdit(OneForAll(std::move(placements)), StepNameFor(turn ? "Turn" : "Move", objects));
  return true;
}

bool IsGridStepChosen(int command) {
  return command - kCmdGridStep == GridStepIndex();
}

void GridStepCommand(int command) {
  const int index = command - kCmdGridStep;
  if (index < 0 || index >= kGridStepCount) return;
  gGridStepIndex = index;
  ThePlatform().WriteSetting(kGridStepKey, kGridStepTexts[index]);
  for (int i = 0; i < kGridStepCount; ++i)
    ThePlatform().CheckMenuItem(g_hWnd, kCmdGridStep + i, i == index);
}
