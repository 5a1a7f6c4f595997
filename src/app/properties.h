// The properties panel.
#pragma once

#include <string>

#include "platform/platform.h"
#include "ui/ui.h"

constexpr int kCmdProperties = 41360;

// View > Properties: shows or hides the panel, with its check mark.
void PropertiesCommand(int command);
bool IsPropertiesShown(int command);
// The fields of the selected object (gSelected), as the panel shows them.
PropertiesContent SelectedProperties();
// Feeds the shown panel when what it would show changed (selection, edits, undo, redo); the
// window procedure calls it after each message, the main loop after each frame.
void RefreshPropertiesPanel();
// The edits the panel queued (kWmPropertiesEdit): each through an edit operation, one undo step;
// a refused one changes nothing and says why in the panel.
void TakePropertyEdits();
void ResetPropertiesPanel();
// Shows the panel at start when the settings say it was open (not in a scripted run).
void RestorePropertiesPanel();
