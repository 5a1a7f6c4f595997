// Recovery files of unsaved changes, and their restore.
#pragma once

#include <string>

#include "platform/platform.h"
#include "ui/ui.h"

// Recovery files: every few minutes while there are unsaved changes (the setting
// "Editing/RecoveryMinutes", 2 by default, 0 for never; VELDVIEW_RECOVERY_SECONDS overrides it),
// the edited archive is written into the settings folder with a note of the level it belongs to.
// They go when the changes are saved or discarded and when the program ends normally.
// Called after every frame with the time.
void KeepRecovery(double now);
// Writes the recovery file now; false, with a log line, when it could not be written.
bool WriteRecovery();
// Removes the recovery file this run wrote (nothing when it wrote none).
void DropRecovery();
// After a level is loaded: a recovery file of the level left by a run that did not end offers to
// restore its changes (Yes: the level shows them, unsaved; No: the file goes). A scripted run
// does not ask and leaves the file for the next start.
void OfferRecovery();
// The recovery file of the level (its archive; the note is beside it, ".info" for ".grf").
std::string RecoveryPath();
void ResetRecovery();
