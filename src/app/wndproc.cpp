#include <algorithm>

#include "app/app.h"
#include "camera/camera.h"
#include "level/level.h"
#include "render/render.h"
#include "scene/scene.h"
#include "terrain/terrain.h"
#include "ui/ui.h"

bool gKeys[256];
bool gKeysPressedSinceFrame[256];
int gMouseX = 0, gMouseY = 0, gPrevMouseX = 0, gPrevMouseY = 0;
bool gFlyMode = true;
bool gIgnoreMouseMove = true;
bool gActive = true;
bool gShowHelp = true;
bool gHelpTimeout = true;

namespace {

// The window system has already done what the default processing would.
long long DefaultWindowProc() {
  return 0;
}

void CentreCursor() {
  WindowRect rect;
  if (!ThePlatform().GetWindowRect(g_hWnd, rect)) return;
  ThePlatform().SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

// The object is no longer drawn, picked or used by the terrain: the ground is painted again
// without it (its shadow, or its tile).
void DeleteSelected() {
  if (!gSelected) return;
  bool removed = false;
  for (SceneObject* object : SelectedObjects()) removed = RemoveFromScene(object) || removed;
  if (removed && gTerrainRoot) gTerrainRoot->MarkDirty();
  SetSelection({}, nullptr);
  OutlinerChanged();
}

void KeyCommand(unsigned long long key) {
  switch (key) {
    case kVkEscape:
      SetFlyMode(!gFlyMode);
      break;
    case kVkDelete:
      DeleteSelected();
      break;
    case 'B':
      ShowInfoWindow();
      if (gSelected) gSelected->DumpGeometry();
      break;
    case 'V':
      ShowInfoWindow();
      if (gSelected) gSelected->DumpValues();
      break;
    case 'H':
      gHelpTimeout = false;
      gShowHelp = !gShowHelp;
      break;
    case 'L':
      // The check mark of kCmdShadows is left alone, so it can disagree with gShadows.
      gLighting = !gLighting;
      gShadows = !gShadows;
      break;
    case 'M':
      gDrawModelsWithoutMaterials = !gDrawModelsWithoutMaterials;
      break;
    case 'T':
      RebuildHeights(gCameraPos);  // does nothing while the terrain is off
      break;
    default:
      break;
  }
}

void MouseMove(unsigned long long wParam, long long lParam) {
  gPrevMouseX = gMouseX;
  gPrevMouseY = gMouseY;
  gMouseX = SignedLowWord(lParam);
  gMouseY = SignedHighWord(lParam);
  if (!gFlyMode) return;
  if (gIgnoreMouseMove) {
    gIgnoreMouseMove = false;
    return;
  }
  MouseLook(gMouseX - gPrevMouseX, gMouseY - gPrevMouseY, (wParam & kMkShift) != 0);
  gIgnoreMouseMove = true;
  CentreCursor();
}

void LeftButtonDown(long long lParam) {
  gMouseX = SignedLowWord(lParam);
  gMouseY = SignedHighWord(lParam);
  // A hit without names leaves the buffer as it is: no object has id 0, so nothing new is
  // selected.
  unsigned names[2] = {0, 0};
  if (!PickObject(gMouseX, gMouseY, names)) return;
  SelectPickedObject(names);
}

template <typename Visit>
void ForEachSceneObject(Visit visit) {
  for (SceneObject* object : gSceneObjects) visit(object);
  for (auto& [key, layer] : gTerrainLayers)
    for (SceneObject* object : layer) visit(object);
}

}  // namespace

void SetFlyMode(bool on) {
  gFlyMode = on;
  if (!on) {
    ThePlatform().CaptureMouse(false);
    return;
  }
  ThePlatform().CaptureMouse(true);
  ThePlatform().ShowCursor(false);
  gIgnoreMouseMove = true;
  CentreCursor();
}

namespace {

long long HandleMessage(unsigned message, unsigned long long wParam, long long lParam) {
  switch (message) {
    case kWmSize:
      ResizeViewport(LowWord(static_cast<unsigned long long>(lParam)),
                     HighWord(static_cast<unsigned long long>(lParam)));
      return 0;
    case kWmActivate:
      if (HighWord(wParam) != 0) {
        gActive = false;
      } else {
        gActive = true;
        if (gFlyMode) ThePlatform().ShowCursor(false);
      }
      return 0;
    case kWmClose:
      // The one way the program is closed: the window's close box, Exit and Exit's key Alt+F4.
      if (ConfirmLeavingLevel()) ThePlatform().PostQuitMessage(0);
      return 0;
    case kWmKeyDown:
      if (wParam < 256) {
        // A letter pressed with Ctrl is part of a shortcut: it does not move the camera.
        const bool chord = gKeys[kVkControl] && wParam >= 'A' && wParam <= 'Z';
        if (!chord) gKeys[wParam] = gKeysPressedSinceFrame[wParam] = true;
        if (MoveSelectedByKey(static_cast<int>(wParam))) return 0;
        // A command's shortcut runs the command instead of the key's own.
        if (!RunShortcut(static_cast<int>(wParam))) KeyCommand(wParam);
      }
      return 0;
    case kWmKeyUp:
      if (wParam < 256) gKeys[wParam] = false;
      return 0;
    case kWmCommand:
      RunCommand(LowWord(wParam));
      return DefaultWindowProc();
    case kWmSysCommand:
      if ((wParam & 0xFFF0) == kScScreenSave || (wParam & 0xFFF0) == kScMonitorPower) return 0;
      return DefaultWindowProc();
    case kWmMouseMove:
      MouseMove(wParam, lParam);
      return DefaultWindowProc();
    case kWmLButtonDown:
      LeftButtonDown(lParam);
      return DefaultWindowProc();
    case kWmDropFiles:
      OpenDroppedFile();
      return 0;
    case kWmOutlinerSelect:
      SelectFromOutliner(static_cast<int32_t>(lParam));
      return 0;
    case kWmOutlinerActivate:
      FlyToObject(static_cast<int32_t>(lParam));
      return 0;
    case kWmLevelFilesChanged:
      LevelFilesChanged();
      return 0;
    case kWmPropertiesEdit:
      TakePropertyEdits();
      return 0;
    default:
      return DefaultWindowProc();
  }
}

}  // namespace

long long MainWndProc(WindowHandle, unsigned message, unsigned long long wParam, long long lParam) {
  // A move in the view has the first look at the keys and the mouse.
  const long long result =
      MoveInViewMessage(message, wParam, lParam) ? 0 : HandleMessage(message, wParam, lParam);
  // What the message changed (the selection, an edit, an undo) shows in the panel at once.
  RefreshPropertiesPanel();
  // The message may have changed the selection or the objects.
  SyncOutliner();
  return result;
}

void ExitCommand(int) {
  // Closes the window as its close box does: the loop ends, then KillGLWindow.
  MainWndProc(g_hWnd, kWmClose, 0, 0);
}

bool RemoveFromScene(SceneObject* object) {
  return gDocument.Remove(object);
}

void SelectPickedObject(const unsigned names[2]) {
  ForEachSceneObject([&](SceneObject* object) {
    if (static_cast<unsigned>(object->id) != names[0]) return;
    SetSelection({object}, object);
    gSelectedTri = static_cast<int>(names[1]);
    object->TraceInstance();
  });
}

void ResetAppState() {
  std::fill(std::begin(gKeys), std::end(gKeys), false);
  std::fill(std::begin(gKeysPressedSinceFrame), std::end(gKeysPressedSinceFrame), false);
  gMouseX = gMouseY = gPrevMouseX = gPrevMouseY = 0;
  gFlyMode = true;
  gIgnoreMouseMove = true;
  gActive = true;
  gShowHelp = true;
  gHelpTimeout = true;
  gStartTime = -1.0;
  gFrameStartTime = 0;
  gFrameTime = 1.0f;
  gAvgFrameTime = 0.1;
  gHudFrameTime = 0.1;
  gFullscreen = false;
  g_hWnd = nullptr;
  ResetViewerState();
  ResetViewCommands();
  ResetEditCommands();
  ResetOutliner();
  ResetRecovery();
  ResetPropertiesPanel();
}
