// The outliner: the tree of the level's objects and the flight to one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "math/mathlib.h"
#include "platform/platform.h"
#include "ui/ui.h"

class SceneObject;

// The tree of the level's objects: a group per object class (those of kObjectClasses first, in
// that order, then the others by name), then one per terrain layer ("Terrain Layer N", by key),
// hidden objects included; each group's rows by id.
std::vector<OutlinerGroup> OutlinerTree();
// The objects, their classes or what is hidden changed: the tree is fed again at the next sync.
void OutlinerChanged();
// Brings the platform's outliner up to date while it is shown: the tree when it changed, the row
// of gSelected; notices when the user closed it. Runs after each window message and each frame.
void SyncOutliner();
// View > Outliner: shows or hides the dock, remembered in the viewer's settings.
void OutlinerCommand(int command);
bool IsOutlinerChosen(int command);
// Shows the dock at start when the settings say it was open (not in a scripted run).
void RestoreOutliner();
// kWmOutlinerSelect: the object of the row is selected, as a pick selects it (without a picked
// triangle); nothing for an object not in the scene.
void SelectFromOutliner(int32_t id);
// kWmOutlinerActivate: the camera flies to frame the object.
void FlyToObject(int32_t id);
// Where the camera frames the object: looking at the centre of its bounds from the camera's side,
// at a distance where the bounds fill about two thirds of the view's height.
void FramingCamera(const SceneObject& object, Vector3& position, float& yaw, float& pitch);
// Moves the camera along the flight FlyToObject started; now in TimeNow() seconds.
void StepCameraFlight(double now);
bool CameraFlying();
void ResetOutliner();
