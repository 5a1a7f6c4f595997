// The status line at the bottom of the on-screen display.
#pragma once

#include <string>

#include "platform/platform.h"
#include "ui/ui.h"

// One line at the bottom of the on-screen display, for 3 seconds from the first frame that
// draws it.
void ShowStatus(const std::string& text);
void DrawStatusLine();
// The line shown now; empty when none.
std::string StatusLine();
void ResetStatusLine();
