// The docks: whether each showed at the end of the last run.
#pragma once

#include <string>

#include "platform/platform.h"
#include "ui/ui.h"

// Keeps whether the dock shows in the viewer's settings under key ("View/Outliner").
void RememberDock(const char* key, bool shown);
// Whether the dock showed at the end of the last run; false in a scripted run (--frames), whose
// window is always the same.
bool DockRemembered(const char* key);
// The outliner, then the properties panel, as they were at the end of the last run.
void RestoreDocks();
