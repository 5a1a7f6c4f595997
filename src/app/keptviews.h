// What the user keeps of a view: screenshots, saved views, the camera option.
#pragma once

#include <string>

#include "platform/platform.h"
#include "ui/ui.h"

// Screenshots asked for since the last frame: each is saved, as a file of its own, after the next
// frame is drawn.
extern int gScreenshotsPending;
// veldview-LEVEL-YYYYMMDD-HHMMSS.png for the local time.
std::string ScreenshotFileName(const std::string& levelName, long long unixTime);
// Writes the back buffer as a PNG into the pictures folder (else the current folder); the path
// or the failure goes to the on-screen display and the log.
bool SaveScreenshot();

void ResetViewerState();

// Saved views: slot 1 … 9 of the open level, kept in the viewer's settings.
bool SaveView(int slot);
bool RecallView(int slot);
// --camera X,Y,Z,YAW,PITCH of the current view.
std::string CameraOption();
