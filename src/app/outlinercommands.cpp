// The outliner: the level's objects fed to the platform's dock as a tree by class and terrain
// layer, the selection kept one with the dock's, and the camera's flight to a row's object.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "app/app.h"
#include "camera/camera.h"
#include "core/core.h"
#include "edit/edit.h"
#include "geometry/geometry.h"
#include "level/level.h"
#include "render/render.h"
#include "scene/scene.h"
#include "views/showhide.h"

namespace {

constexpr const char* kOutlinerKey = "View/Outliner";
constexpr double kFlightSeconds = 0.5;
// The bounds fill about two thirds of the 60-degree view: 20 degrees of its half.
constexpr float kFramedHalfAngle = 20.0f * 3.14159265f / 180.0f;
constexpr float kDegrees = 180.0f / 3.14159265f;

bool gTreeStale = true;
bool gShownKnown = false;  // whether the dock was shown at the last sync
// The id last passed to Select, 0 for no selection; -1 makes the next sync send the selection
// again.
int32_t gSelectionFed = 0;
// The tree last handed to the dock, kept so that a rebuild with the same result leaves the dock
// alone.
std::vector<OutlinerGroup> gTreeFed;

// Both ends of the flight are fixed when it starts. toYaw may lie outside a full turn, because it
// is chosen within 180 degrees of fromYaw so that plain interpolation turns the short way.
class CameraFlight {
 public:
  bool active = false;
  double start = 0;
  Vector3 fromPosition, toPosition;
  float fromYaw = 0, toYaw = 0, fromPitch = 0, toPitch = 0;
};
CameraFlight gFlight;

OutlinerRow RowOf(const SceneObject& object, const std::string& className) {
  OutlinerRow row;
  row.id = object.id;
  row.name = object.name;
  row.className = className;
  if (object.model) row.model = object.model->name;
  return row;
}

bool ById(const OutlinerRow& a, const OutlinerRow& b) {
  return a.id < b.id;
}

// The known classes first, in menu order, then the others by name.
int ClassRank(const std::string& className) {
  for (int i = 0; i < kObjectClassCount; ++i)
    if (className == kObjectClasses[i]) return i;
  return kObjectClassCount;
}

// Shown and hidden objects are gathered into the same map, so a class gets one group wherever its
// objects are held.
void AddClassGroups(std::vector<OutlinerGroup>& tree) {
  std::map<std::string, std::vector<OutlinerRow>> byClass;
  auto add = [&](const SceneObject* object) {
    const std::string className = ObjectClass(*object);
    byClass[className].push_back(RowOf(*object, className));
  };
  for (const SceneObject* object : gSceneObjects) add(object);
  for (const auto& [className, objects] : gDocument.hiddenClasses)
    for (const SceneObject* object : objects) add(object);
  // Groups already in the tree stay out of the sort below.
  const size_t first = tree.size();
  for (auto& [className, rows] : byClass) {
    OutlinerGroup group;
    group.name = className;
    group.hidden = !IsClassShown(className);
    std::sort(rows.begin(), rows.end(), ById);
    group.rows = std::move(rows);
    tree.push_back(std::move(group));
  }
  // The map yields the groups by name and unknown classes share the rank kObjectClassCount, so the
  // sort must be stable to keep those in name order.
  std::stable_sort(tree.begin() + static_cast<long>(first), tree.end(),
                   [](const OutlinerGroup& a, const OutlinerGroup& b) {
                     return ClassRank(a.name) < ClassRank(b.name);
                   });
}

void AddLayerGroups(std::vector<OutlinerGroup>& tree) {
  for (int32_t key : TerrainLayerKeys()) {
    const bool shown = IsTerrainLayerShown(key);
    // A layer's objects are held in one of two places, depending on whether it is shown.
    const std::vector<SceneObject*>& objects =
        shown ? gTerrainLayers[key] : gDocument.hiddenLayers[key];
    if (objects.empty()) continue;
    OutlinerGroup group;
    char name[48];
    std::snprintf(name, sizeof name, "Terrain Layer %d", key);
    group.name = name;
    group.hidden = !shown;
    for (const SceneObject* object : objects)
      group.rows.push_back(RowOf(*object, ObjectClass(*object)));
    std::sort(group.rows.begin(), group.rows.end(), ById);
    tree.push_back(std::move(group));
  }
}

void FeedTree() {
  std::vector<OutlinerGroup> tree = OutlinerTree();
  // Cleared even when the tree turns out equal, otherwise every sync would build it again.
  gTreeStale = false;
  if (tree == gTreeFed) return;
  gTreeFed = std::move(tree);
  ThePlatform().Outliner().SetTree(gTreeFed);
  gSelectionFed = -1;  // the row may have come or gone
}

// The yaw nearest to from that points where to does.
float NearestYaw(float from, float to) {
  // fmod keeps the sign, so turn lies between -360 and 360 and one correction is enough. From 350
  // to 10: -340 becomes 20, and the result is 370, not 10.
  float turn = std::fmod(to - from, 360.0f);
  if (turn > 180) turn -= 360;
  if (turn < -180) turn += 360;
  return from + turn;
}

float SmoothStep(float t) {
  return t * t * (3 - 2 * t);
}

}  // namespace

std::vector<OutlinerGroup> OutlinerTree() {
  std::vector<OutlinerGroup> tree;
  AddClassGroups(tree);
  AddLayerGroups(tree);
  return tree;
}

// Only marks the tree, so many changes in a row cost one rebuild.
void OutlinerChanged() {
  gTreeStale = true;
}

void SyncOutliner() {
  OutlinerView& view = ThePlatform().Outliner();
  const bool shown = view.IsShown();
  // Comparing with the last known state catches the user closing the dock as well as the menu
  // command, so the check mark and the setting are updated here alone.
  if (shown != gShownKnown) {
    gShownKnown = shown;
    ThePlatform().CheckMenuItem(g_hWnd, kCmdOutliner, shown);
    RememberDock(kOutlinerKey, shown);
    gSelectionFed = -1;
  }
  if (!shown) return;  // fed when it shows again
  // The tree goes before the selection, so that the row of a new object exists when Select names
  // it.
  if (gTreeStale) FeedTree();
  const int32_t selected = gSelected ? gSelected->id : 0;
  if (selected != gSelectionFed) {
    view.Select(selected);
    gSelectionFed = selected;
  }
}

void OutlinerCommand(int) {
  OutlinerView& view = ThePlatform().Outliner();
  const bool show = !view.IsShown();
  // A dock to use with the mouse: the pointer is freed from mouse look.
  if (show && gFlyMode) SetFlyMode(false);
  view.Show(show);
  SyncOutliner();
}

bool IsOutlinerChosen(int) {
  return ThePlatform().Outliner().IsShown();
}

void RestoreOutliner() {
  if (!DockRemembered(kOutlinerKey)) return;
  ThePlatform().Outliner().Show(true);
  SyncOutliner();
}

void SelectFromOutliner(int32_t id) {
  // Hidden objects are out of the scene: not found.
  SceneObject* object = FindEditableObject(id);
  if (!object) return;
  // As a menu command does, the row takes a running move back first.
  CancelMove();
  SetSelection({object}, object);
  gSelectedTri = -1;
  object->TraceInstance();
}

void FramingCamera(const SceneObject& object, Vector3& position, float& yaw, float& pitch) {
  Vector3 centre = object.position;
  float radius = 1;
  // A minimum above the maximum means there are no bounds; the object's position and a radius of 1
  // serve instead.
  if (object.boundsMin.x <= object.boundsMax.x) {
    centre = (object.boundsMin + object.boundsMax) * 0.5f;
    // Half the box's diagonal, the radius of a sphere around it: a 6 by 8 by 0 box gives 5.
    radius = std::max(Length(object.boundsMax - object.boundsMin) * 0.5f, 0.1f);
  }
  Vector3 direction = centre - gCameraPos;
  // With the camera at the centre there is no direction to normalise, and the division below would
  // be by zero; the camera's own axis is used.
  if (Length(direction) < 1e-3f) {
    Vector3 up, right;
    GetCameraAxes(direction, up, right);
  }
  direction = direction * (1.0f / Length(direction));
  // A sphere of radius r fills a half angle a at distance r / sin(a), here about 2.9 r, so radius
  // 5 gives about 14.6. The second term keeps the near side of a tiny object two near-plane
  // distances away.
  const float distance = std::max(radius / std::sin(kFramedHalfAngle), radius + 2 * gNearPlane);
  position = centre - direction * distance;
  // Yaw 0 looks along +y and 90 along +x.
  yaw = NearestYaw(gCameraYaw, std::atan2(direction.x, direction.y) * kDegrees);
  // Looking down gives a positive pitch. The inner clamp guards asin against a z that rounding
  // pushed just past 1, which would give NaN.
  pitch = std::clamp(-std::asin(std::clamp(direction.z, -1.0f, 1.0f)) * kDegrees, -kMaxPitch,
                     kMaxPitch);
}

void FlyToObject(int32_t id) {
  const SceneObject* object = FindEditableObject(id);
  if (!object) return;
  CancelMove();
  gFlight.active = true;
  gFlight.start = TimeNow();
  // The start is wherever the camera is now, so a call during a flight redirects it without a
  // jump.
  gFlight.fromPosition = gCameraPos;
  gFlight.fromYaw = gCameraYaw;
  gFlight.fromPitch = gCameraPitch;
  FramingCamera(*object, gFlight.toPosition, gFlight.toYaw, gFlight.toPitch);
}

void StepCameraFlight(double now) {
  if (!gFlight.active) return;
  // A late frame lands on the target instead of passing it.
  const double t = std::clamp((now - gFlight.start) / kFlightSeconds, 0.0, 1.0);
  const float s = SmoothStep(static_cast<float>(t));
  gCameraPos = gFlight.fromPosition + (gFlight.toPosition - gFlight.fromPosition) * s;
  gCameraYaw = gFlight.fromYaw + (gFlight.toYaw - gFlight.fromYaw) * s;
  gCameraPitch = gFlight.fromPitch + (gFlight.toPitch - gFlight.fromPitch) * s;
  // Cleared after the camera is placed, so the last step still reaches the end; later frames leave
  // the camera alone.
  if (t >= 1) gFlight.active = false;
}

bool CameraFlying() {
  return gFlight.active;
}

// With gShownKnown false, a dock that is still open counts as newly shown at the next sync, which
// sets its check mark again and feeds it.
void ResetOutliner() {
  gTreeStale = true;
  gShownKnown = false;
  gSelectionFed = 0;
  gTreeFed.clear();
  gFlight = CameraFlight();
}
