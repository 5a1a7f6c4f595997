// The window procedure: keys, mouse, the fly and selection modes, the program's state.
#pragma once

#include <string>

#include "platform/platform.h"
#include "ui/ui.h"

class SceneObject;

// The boxes of the export commands.
constexpr const char* kExportLevelTitle = "Export Level";
constexpr const char* kExportSelectedTitle = "Export Selected Object";

extern bool gKeys[256];  // key-down flag per virtual-key code
// Keys pressed since the camera last moved by keys: a key pressed and released between two frames
// still moves the camera (or sets the speed) once.
extern bool gKeysPressedSinceFrame[256];
extern int gMouseX, gMouseY, gPrevMouseX, gPrevMouseY;
extern bool gFlyMode;          // mouse look with a hidden, captured cursor; false: selection
extern bool gIgnoreMouseMove;  // the next move is the one the re-centring caused
extern bool gActive;           // the window is not minimised
extern bool gShowHelp;         // the help panel is shown
extern bool gHelpTimeout;      // the help panel still hides itself 6 s after the first frame

long long MainWndProc(WindowHandle window, unsigned message, unsigned long long wParam,
                      long long lParam);
void SetFlyMode(bool on);
// Removes an object from the scene: from gSceneObjects keeping the order, else the first
// occurrence in the layers of gTerrainLayers in key order, by moving the layer's last object into
// its place (LevelDocument::Remove). The object goes to gRemovedObjects and stays in the level.
// False when it is in neither.
bool RemoveFromScene(SceneObject* object);
// Selects every object whose id is names[0] (the last match stays selected) with triangle
// names[1].
void SelectPickedObject(const unsigned names[2]);

// Everything hidden through the View menu shown again and the windows about the level's
// textures closed (before the scene is released).
void ShowAllViews();
// Shows the terrain again and forgets what else is hidden (tests).
void ResetViewCommands();
