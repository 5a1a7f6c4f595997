// The menu commands and their table.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "ui/ui.h"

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
