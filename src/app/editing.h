// Editing in the window: the history, the selection's edits, the save, the grid step.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "ui/ui.h"

class EditOperation;
class SceneObject;

// The level InitModels loaded is open for editing, with an empty history.
void StartLevelEditing();
// Before the level is released: the history and the editing state go.
void StopLevelEditing();
// The history is not at its clean mark (the title shows '*').
bool HasUnsavedChanges();
// Applies the operation and pushes it onto the history as one step named text ("Move
// demo_tower"), or merges it into the last step when it continues that change. A failed operation
// changes nothing and says why on the status line (and in failure, when given).
bool DoEdit(std::unique_ptr<EditOperation> operation, const std::string& text,
            std::string* failure = nullptr);
// The seconds edits are collated by: a run of the same change to the same object (a held key,
// typing in one field) within a second of the last is one step. TimeNow, unless a test set it.
double EditClock();
void SetEditClock(double seconds);
// Saves the archive over the level's GRF (verified, with the .bak); a failure in a box.
bool SaveLevel();
// Writes NAME.grf, NAME-130.pid and NAME-130.swp into the folder of chosenPath (NAME its stem)
// and continues on them; a failure in a box.
bool SaveLevelAs(const std::string& chosenPath);
// With unsaved changes, asks "Save", "Discard" or "Cancel"; true when the level may go (saved,
// discarded, or nothing unsaved).
bool ConfirmLeavingLevel();
void ResetEditCommands();

bool CanUndo();
bool CanRedo();
std::string UndoLabel();  // "&Undo Move demo_tower"; "&Undo" when there is nothing to undo
std::string RedoLabel();
bool CanEditSelected();  // an object is selected and the level may be edited
bool CanSave();
void UndoCommand(int command);
void RedoCommand(int command);
void UndoHistoryCommand(int command);
// Removes the selected object from the level (DeleteObject), unlike the Delete key.
void DeleteObjectCommand(int command);
// A copy one grid step to the camera's right, selected.
void DuplicateObjectCommand(int command);
// Options > Grid Step: the step of the moves and of Duplicate Object, kept in the settings.
void GridStepCommand(int command);
bool IsGridStepChosen(int command);
// In selection mode with objects selected: an arrow key moves them one grid step along the world
// axis closest to the camera's right or forward direction, Page Up and Page Down move it up and
// down, Shift+Left and Shift+Right turn it by 15 degrees about the vertical; a run of presses of
// one key is one undo step. False, and nothing done, for any other key or state.
bool MoveSelectedByKey(int key);
void SaveCommand(int command);
void SaveAsCommand(int command);
// The selected object when edits may change it; null otherwise.
SceneObject* EditableSelection();
// The selected objects, gSelected the active one among them: the document's selection while its
// active object is gSelected, else gSelected alone (a selection made by setting gSelected).
std::vector<SceneObject*> SelectedObjects();
// The selection is objects with active (one of them, or null) active; gSelected follows, its
// picked triangle none.
void SetSelection(const std::vector<SceneObject*>& objects, SceneObject* active);
// The selected objects for which keep is false leave the selection; gSelected follows.
void KeepInSelection(bool (*keep)(const SceneObject* object));
// The object is shown in the level (not hidden, removed or deleted).
bool IsShownInLevel(const SceneObject* object);
// The selected objects when edits may change every one of them; empty otherwise. The arrow keys,
// Delete, Shift+Delete and Duplicate work on all of them as one step; G, R and the properties
// panel on the active one.
std::vector<SceneObject*> EditableSelectedObjects();
// What a history step calls the object: its model's name ("demo_tower"), else its own.
std::string StepName(const SceneObject& object);
