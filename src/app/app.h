// The program: start-up and main loop, the GL window, the window procedure with its keys, mouse
// and menu commands, and the on-screen display.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "math/mathlib.h"
#include "platform/platform.h"
#include "ui/ui.h"

class EditOperation;
class SceneObject;

// ---- Command line ---------------------------------------------------------------------------

// What the command line adds to the specified behaviour; without arguments nothing changes.
class RunOptions {
 public:
  std::string levelSwp;        // replaces the first SWP dialog
  long long frames = -1;       // end after this many frames; -1: no limit
  std::string screenshotPath;  // PNG of the last frame drawn
  bool cameraGiven = false;    // --camera X,Y,Z[,YAW[,PITCH]] replaces the player start
  Vector3 cameraPos;
  bool yawGiven = false, pitchGiven = false;
  float cameraYaw = 0, cameraPitch = 0;
  bool showHelp = false, showVersion = false;
  bool hideHelp = false;  // --hide-help: start with the help panel hidden
};

// Parses argv[1..]. False with a message in error for a bad command line.
bool ParseCommandLine(int argc, const char* const* argv, RunOptions& options, std::string& error);
std::string UsageText();
// A level file named on the command line must be a regular file that can be read; otherwise
// error says what it is ("PATH: No such file or directory", "PATH: is a directory", ...).
bool CheckLevelFile(const std::string& path, std::string& error);

extern RunOptions gRunOptions;

// The back buffer of the last frame drawn while gRunOptions.screenshotPath is set: RGBA rows,
// bottom row first.
class FramePixels {
 public:
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
};
extern FramePixels gLastFrame;
// The back buffer of the window's context into pixels.
void ReadBackBuffer(FramePixels& pixels);

// The help panel, compiled for the window size it was last drawn at; released by KillGLWindow.
extern OverlayList gHelpPanel;

// ---- Program entry and main loop ------------------------------------------------------------

extern double gStartTime;       // TimeNow() of the first frame; negative until then
extern double gFrameStartTime;  // TimeNow() at the start of the current frame
extern float gFrameTime;        // FrameDelta() of the last frame; the movement step reads it
extern double gAvgFrameTime;    // smoothed frame time of the statistics lines
extern double gHudFrameTime;    // smoothed frame time of the fps read-out

// Lets the C library keep the heap the frames free for the next frame (called before anything
// else by the program).
void KeepHeapBetweenFrames();
// Opens the log, locates the level, creates the window, runs the main loop, tears down.
// Returns the exit code.
int WinMain();
// Runs until the quit request (returns its exit code; closing the window posts it), a false
// RenderFrame or the --frames limit (return 0).
int RunMainLoop();
// Draws one frame into the back buffer.
bool RenderFrame();
// Moves the camera by the held keys (step = gMoveSpeed · max(gFrameTime, 0.1)) and applies
// the speed keys 1 to 6.
void MoveCameraByKeys();
// The location, facing and fps read-outs and the help panel, in window pixels.
void DrawOnScreenDisplay(double delta);
// The help panel's automatic hiding, once more than 6 seconds passed since the first frame.
void UpdateHelpTimeout(double secondsSinceFirstFrame);

// ---- GL window ------------------------------------------------------------------------------

extern WindowHandle g_hWnd;
extern bool gFullscreen;

bool CreateGLWindow(const char* title, int width, int height, int bits, bool fullscreen);
void KillGLWindow();
bool InitGL();
void ResizeViewport(int width, int height);
void SetPerspective();

// ---- Window procedure -----------------------------------------------------------------------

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

// ---- Commands -------------------------------------------------------------------------------

// The ids of the commands; their menus, labels and keys are in the command table (commands.cpp).
constexpr int kCmdFreezeUpdate = 40001;
constexpr int kCmdExit = 40002;
constexpr int kCmdDrawOutline = 40003;
constexpr int kCmdFreezeFrustum = 40004;
constexpr int kCmdFog = 40005;
constexpr int kCmdShadows = 40006;
constexpr int kCmdOpenLevel = 41000;
constexpr int kCmdSaveScreenshot = 41001;
constexpr int kCmdCopyCamera = 41002;
constexpr int kCmdRecentLevel = 41010;  // + 0 … 7, newest first
constexpr int kCmdSaveView = 41020;     // + 0 … 8: view 1 … 9
constexpr int kCmdRecallView = 41030;   // + 0 … 8: view 1 … 9
constexpr int kCmdExportLevel = 41200;
constexpr int kCmdExportSelected = 41201;
constexpr int kCmdSave = 41003;
constexpr int kCmdSaveAs = 41004;
constexpr int kCmdReload = 41005;
constexpr int kCmdUndo = 41300;
constexpr int kCmdRedo = 41301;
constexpr int kCmdUndoHistory = 41302;
constexpr int kCmdDeleteObject = 41303;
constexpr int kCmdDuplicateObject = 41304;
constexpr int kCmdGridStep = 41310;  // + 0 … 3: 0.25, 1, 4 or 16 units
constexpr int kGridStepCount = 4;
constexpr int kCmdOutliner = 41400;
extern const char* const kGridStepTexts[kGridStepCount];  // "0.25" … "16", as in the settings
// The View menu's (41100 to 41199) are in views/menu.h.

// One entry of the command table: a command, or a family of count commands from id (Recent
// Levels, the saved views, the show/hide items), or a separator. Its place in the table is its
// place in its menu.
class Command {
 public:
  int id = 0;
  int count = 1;
  MenuItem::Kind kind = MenuItem::kCommand;
  const char* menu = "";   // the path of its menu, e.g. "&Options/&Terrain"
  const char* label = "";  // with its & mnemonic; "%d" is the number in the family, from 1
  const char* const* labels = nullptr;  // else a family's labels, one each
  const char* shortcut = "";            // e.g. "Ctrl+Shift+E", "Shift+F%d"; empty: none
  const char* otherShortcut = "";       // a second key for it, not shown in the menu
  bool* check = nullptr;                // the flag its check mark starts from (null: no check mark)
  bool (*checked)(int command) = nullptr;   // else whether a family member's mark starts set
  bool (*enabled)() = nullptr;              // null: always enabled
  void (*run)(int command) = nullptr;       // the handler, given the command's id
  std::string (*dynamicLabel)() = nullptr;  // the label when the menu opens (null: label)
};

// The menu bar of the main window: the table in order, a family of commands one item each.
std::vector<MenuItem> MenuOfCommands();
// Runs the handler of the command whose id this is (the menu's command message); false when no
// entry has it or the command is disabled.
bool RunCommand(int command);
// Runs the command whose shortcut is key with the modifiers held now (gKeys); false when key is
// no command's shortcut.
bool RunShortcut(int key);

// A shortcut's key (a virtual-key code) and modifiers.
class Shortcut {
 public:
  int key = 0;
  bool control = false, shift = false, alt = false;
};
// "Ctrl+Shift+E", "F12", "Alt+F4", "Shift+Delete": letters, digits, F1 to F12 and Delete after
// the modifiers. False for any other text.
bool ParseShortcut(const std::string& text, Shortcut& shortcut);

// The handlers of the table.
void ToggleCommand(int command);  // flips the entry's flag and sets its check mark to it
void ExitCommand(int command);
// The export commands: asks for the file, writes it and says in a box where it went or why it
// did not.
void ExportCommand(int command);
void OpenLevelCommand(int command);
void OpenRecentLevelCommand(int command);
void SaveScreenshotCommand(int command);
void CopyCameraCommand(int command);
void SaveViewCommand(int command);
void RecallViewCommand(int command);
// The View menu's commands.
void StatisticsCommand(int command);
void TexturesCommand(int command);
void ShowSkyCommand(int command);
void ShowTerrainCommand(int command);
void ShowClassCommand(int command);
void ShowLayerCommand(int command);

// Start values of the program's own state (tests).
void ResetAppState();

// ---- Editing in the window ------------------------------------------------------------------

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
// The selection is objects with active (one of them, or null) active; gSelected follows.
void SetSelection(const std::vector<SceneObject*>& objects, SceneObject* active);
// The selected objects when edits may change every one of them; empty otherwise. The arrow keys,
// Delete, Shift+Delete and Duplicate work on all of them as one step; G, R and the properties
// panel on the active one.
std::vector<SceneObject*> EditableSelectedObjects();
// What a history step calls the object: its model's name ("demo_tower"), else its own.
std::string StepName(const SceneObject& object);

// ---- Moves in the view ----------------------------------------------------------------------

// In selection mode with an object selected, G moves it on the level plane through its position
// under the cursor and R turns it about the vertical by the cursor's horizontal motion. During the
// move X, Y or Z limit G to that world axis (again: no limit), typed digits with '.', '-' and
// Backspace give the exact distance or angle in degrees, Return or a left click confirm it as one
// history step and Escape or a right click put the object back. Every key but Shift, Ctrl and Alt
// is the move's while it runs.
enum class MoveKind { kNone, kMove, kTurn };
// The window procedure's first look at a message: true when the move took it (a key starting or
// steering a move, the mouse during one); commands, drops, closing and losing the focus cancel
// the move and go on.
bool MoveInViewMessage(unsigned message, unsigned long long wParam, long long lParam);
MoveKind RunningMove();
// The running move's line for the status line ("Move demo_tower along x: 2").
std::string MoveStatus();
// The object goes back where it was and the move ends (nothing when none runs).
void CancelMove();
// The move is forgotten without touching the level (tests: the level may be gone).
void ForgetMoveInView();
// Mouse pixels per degree of R.
constexpr float kTurnPixelsPerDegree = 2.0f;

// ---- Reload and recovery --------------------------------------------------------------------

// What a file on disk is now: its size, modification time and file (a rename over it is another).
class FileStamp {
 public:
  bool exists = false;
  uint64_t size = 0;
  int64_t modified = 0;  // nanoseconds since 1970
  uint64_t device = 0, inode = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOfFile(const std::string& path);

// The level's files as loaded (or saved) are watched on disk; called after every load and save.
void WatchLevelFiles();
// The stamp of the level's GRF when it was loaded or last saved: the base of the unsaved changes.
FileStamp LoadedGrfStamp();
// No stamps: no level was loaded (tests).
void ForgetLevelStamps();

// Loads the level's three files again, keeping the camera, what the View menu hides and, where
// the object is still there (by id, else by name), the selection. The new files are read and
// checked first: a damaged or missing file keeps the level in memory as it was and says why (in a
// box, or when filesChanged, on the status line). With unsaved changes the Reload command asks
// "Save", "Discard" or "Cancel" first. True when the level was loaded again.
bool ReloadLevel(bool filesChanged);
bool CanReload();
void ReloadCommand(int command);
// kWmLevelFilesChanged: when the level's files differ from those loaded, reloads them (asking
// first when there are unsaved changes) and says so on the status line.
void LevelFilesChanged();
// The level loaded again from its files with archivePath's GRF instead of its own (empty: its
// own), the camera, the hidden views and the selection kept; the editing starts afresh. Used by
// reload and restore.
bool LoadLevelAgain(const std::string& archivePath);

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

// ---- The properties panel -------------------------------------------------------------------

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

// ---- Docks -----------------------------------------------------------------------------------

// Keeps whether the dock shows in the viewer's settings under key ("View/Outliner").
void RememberDock(const char* key, bool shown);
// Whether the dock showed at the end of the last run; false in a scripted run (--frames), whose
// window is always the same.
bool DockRemembered(const char* key);
// The outliner, then the properties panel, as they were at the end of the last run.
void RestoreDocks();

// ---- Outliner --------------------------------------------------------------------------------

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

// ---- Levels opened from the window, screenshots, saved views ---------------------------------

constexpr const char* kWindowTitle = "Veldmoor Level Viewer (VeldView v0.0)";

constexpr int kRecentLevelCount = 8;
constexpr int kSavedViewCount = 9;

// Releases the level and loads the one of swpPath: the location sequence for its other two
// files, KillModels, InitModels, the camera at its player start. A cancelled location keeps the
// level that was open; a failed load leaves an empty world. True when the level loaded.
bool OpenLevel(const std::string& swpPath);
// Opens the file dropped on the window (kWmDropFiles) when it is an SWP file.
void OpenDroppedFile();
// The title with the level's name after it.
void ShowLevelTitle();
// SWP paths of the recent levels, newest first, from the viewer's settings.
std::vector<std::string> RecentLevels();
void AddRecentLevel(const std::string& swpPath);
void RefreshRecentLevelsMenu();

// Screenshots asked for since the last frame: each is saved, as a file of its own, after the next
// frame is drawn.
extern int gScreenshotsPending;
// veldview-LEVEL-YYYYMMDD-HHMMSS.png for the local time.
std::string ScreenshotFileName(const std::string& levelName, long long unixTime);
// Writes the back buffer as a PNG into the pictures folder (else the current folder); the path
// or the failure goes to the on-screen display and the log.
bool SaveScreenshot();

// One line at the bottom of the on-screen display, for 3 seconds from the first frame that
// draws it.
void ShowStatus(const std::string& text);
void DrawStatusLine();
// The line shown now; empty when none.
std::string StatusLine();
void ResetStatusLine();
void ResetViewerState();

// Saved views: slot 1 … 9 of the open level, kept in the viewer's settings.
bool SaveView(int slot);
bool RecallView(int slot);
// --camera X,Y,Z,YAW,PITCH of the current view.
std::string CameraOption();
