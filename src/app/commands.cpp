// The command table: every command of the program with its menu place, label, shortcut, check
// mark and handler. The menu bar, the menu commands and the shortcut keys all come from here.
#include <string>
#include <string_view>

#include "app/app.h"
#include "render/render.h"
#include "terrain/terrain.h"
#include "views/menu.h"
#include "views/showhide.h"

namespace {

constexpr MenuItem::Kind kSeparator = MenuItem::kSeparator;

// In menu order: a menu is placed where its first entry is.
const Command kCommands[] = {
    {.id = kCmdOpenLevel,
     .menu = "&File",
     .label = "&Open Level\u2026",
     .shortcut = "Ctrl+O",
     .run = OpenLevelCommand},
    {.id = kCmdRecentLevel,
     .count = kRecentLevelCount,
     .kind = MenuItem::kRecentLevels,
     .menu = "&File",
     .label = "&Recent Levels",
     .run = OpenRecentLevelCommand},
    {.kind = kSeparator, .menu = "&File"},
    {.id = kCmdSave,
     .menu = "&File",
     .label = "&Save",
     .shortcut = "Ctrl+S",
     .enabled = CanSave,
     .run = SaveCommand},
    {.id = kCmdSaveAs,
     .menu = "&File",
     .label = "Save &As\u2026",
     .shortcut = "Ctrl+Shift+S",
     .enabled = CanSave,
     .run = SaveAsCommand},
    {.id = kCmdReload,
     .menu = "&File",
     .label = "Re&load",
     .shortcut = "Ctrl+R",
     .enabled = CanReload,
     .run = ReloadCommand},
    {.kind = kSeparator, .menu = "&File"},
    {.id = kCmdSaveScreenshot,
     .menu = "&File",
     .label = "&Save Screenshot",
     .shortcut = "F12",
     .run = SaveScreenshotCommand},
    {.id = kCmdExportLevel,
     .menu = "&File",
     .label = "&Export Level\u2026",
     .shortcut = "Ctrl+E",
     .run = ExportCommand},
    {.id = kCmdExportSelected,
     .menu = "&File",
     .label = "Export Selected Object\u2026",
     .shortcut = "Ctrl+Shift+E",
     .run = ExportCommand},
    {.kind = kSeparator, .menu = "&File"},
    {.id = kCmdExit, .menu = "&File", .label = "Exit", .shortcut = "Alt+F4", .run = ExitCommand},

    {.id = kCmdUndo,
     .menu = "&Edit",
     .label = "&Undo",
     .shortcut = "Ctrl+Z",
     .enabled = CanUndo,
     .run = UndoCommand,
     .dynamicLabel = UndoLabel},
    {.id = kCmdRedo,
     .menu = "&Edit",
     .label = "&Redo",
     .shortcut = "Ctrl+Shift+Z",
     .otherShortcut = "Ctrl+Y",
     .enabled = CanRedo,
     .run = RedoCommand,
     .dynamicLabel = RedoLabel},
    {.id = kCmdUndoHistory, .menu = "&Edit", .label = "Undo &History", .run = UndoHistoryCommand},
    {.kind = kSeparator, .menu = "&Edit"},
    {.id = kCmdDeleteObject,
     .menu = "&Edit",
     .label = "&Delete Object",
     .shortcut = "Shift+Delete",
     .enabled = CanEditSelected,
     .run = DeleteObjectCommand},
    {.id = kCmdDuplicateObject,
     .menu = "&Edit",
     .label = "D&uplicate Object",
     .shortcut = "Ctrl+D",
     .enabled = CanEditSelected,
     .run = DuplicateObjectCommand},

    {.id = kCmdDrawOutline,
     .menu = "&Options/&Terrain",
     .label = "Draw &Outline",
     .check = &gDrawOutline,
     .run = ToggleCommand},
    {.kind = kSeparator, .menu = "&Options/&Terrain"},
    {.id = kCmdFreezeUpdate,
     .menu = "&Options/&Terrain",
     .label = "Freeze Update",
     .check = &gFreezeUpdate,
     .run = ToggleCommand},
    {.id = kCmdFog,
     .menu = "&Options/Renderer",
     .label = "Fog",
     .check = &gFog,
     .run = ToggleCommand},
    {.id = kCmdShadows,
     .menu = "&Options/Renderer",
     .label = "Shadows",
     .check = &gShadows,
     .run = ToggleCommand},
    {.kind = kSeparator, .menu = "&Options/Renderer"},
    {.id = kCmdFreezeFrustum,
     .menu = "&Options/Renderer",
     .label = "Freeze &Frustrum",
     .check = &gFreezeFrustum,
     .run = ToggleCommand},
    {.id = kCmdGridStep,
     .count = kGridStepCount,
     .menu = "&Options/&Grid Step",
     .labels = kGridStepTexts,
     .checked = IsGridStepChosen,
     .run = GridStepCommand},

    {.id = kCmdStatistics,
     .menu = "&View",
     .label = "&Statistics",
     .shortcut = "Ctrl+I",
     .run = StatisticsCommand},
    {.id = kCmdTextures,
     .menu = "&View",
     .label = "&Textures\u2026",
     .shortcut = "Ctrl+T",
     .run = TexturesCommand},
    {.kind = kSeparator, .menu = "&View"},
    // The show/hide check items of the level: ShowHideEntries() when the menu opens.
    {.id = kCmdShowSky, .kind = MenuItem::kShowHide, .menu = "&View", .run = ShowSkyCommand},
    {.id = kCmdShowTerrain,
     .kind = MenuItem::kShowHide,
     .menu = "&View",
     .run = ShowTerrainCommand},
    {.id = kCmdShowClassFirst,
     .count = kObjectClassCount,
     .kind = MenuItem::kShowHide,
     .menu = "&View",
     .run = ShowClassCommand},
    {.id = kCmdShowLayerFirst,
     .count = kMaxLayerEntries,
     .kind = MenuItem::kShowHide,
     .menu = "&View",
     .run = ShowLayerCommand},
    {.kind = kSeparator, .menu = "&View"},
    {.id = kCmdProperties,
     .menu = "&View",
     .label = "&Properties",
     .checked = IsPropertiesShown,
     .run = PropertiesCommand},
    {.id = kCmdOutliner,
     .menu = "&View",
     .label = "&Outliner",
     .checked = IsOutlinerChosen,
     .run = OutlinerCommand},
    {.id = kCmdCopyCamera,
     .menu = "&View",
     .label = "&Copy Camera",
     .shortcut = "Ctrl+C",
     .run = CopyCameraCommand},
    {.id = kCmdRecallView,
     .count = kSavedViewCount,
     .menu = "&View/Saved &Views",
     .label = "Go to View &%d",
     .shortcut = "F%d",
     .run = RecallViewCommand},
    {.kind = kSeparator, .menu = "&View/Saved &Views"},
    {.id = kCmdSaveView,
     .count = kSavedViewCount,
     .menu = "&View/Saved &Views",
     .label = "Save View %d",
     .shortcut = "Shift+F%d",
     .run = SaveViewCommand},
};

// text with "%d" replaced by number.
std::string Numbered(const char* text, int number) {
  // Only the first "%d" is replaced, and a text without one comes back unchanged, so single
  // commands and families can share this path. The text must not be null; table rows that leave
  // out a label or shortcut also arrive here and rely on the default being a string.
  std::string result = text;
  const size_t at = result.find("%d");
  if (at != std::string::npos) result.replace(at, 2, std::to_string(number));
  return result;
}

// A row without an enabled function counts as enabled. Otherwise the function is asked on each
// call, so the answer follows the current state.
bool Enabled(const Command& entry) {
  return !entry.enabled || entry.enabled();
}

// Finds the row whose id range holds the command: a row with id 100 and count 3 would own 100 to
// 102. The first match wins, so ranges in the table must not overlap. Rows without a handler, such
// as separators, are passed over because they set no id of their own. The result points into the
// constant table, so it stays valid; it is null for an unknown id.
const Command* CommandOf(int command) {
  for (const Command& entry : kCommands)
    if (entry.run && command >= entry.id && command < entry.id + entry.count) return &entry;
  return nullptr;
}

// 1 to 12 for "F1" to "F12", else 0.
int FunctionKeyNumber(std::string_view text) {
  // At most two digits get through, which also keeps the number small. "F12" gives 1, then 1 * 10
  // + 2 = 12, while "F0" and "F13" fail the range test at the end.
  if (text.size() < 2 || text.size() > 3 || text[0] != 'F') return 0;
  int number = 0;
  for (char c : text.substr(1)) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number >= 1 && number <= 12 ? number : 0;
}

// Builds the menu item for one member of a row. The index counts from 0 while the texts count from
// 1: index 2 of the kCmdSaveView row has the command kCmdSaveView + 2, the label "Save View 3" and
// the shortcut "Shift+F3".
MenuItem ItemOf(const Command& entry, int index) {
  MenuItem item;
  item.kind = entry.kind;
  item.menu = entry.menu;
  item.command = entry.id + index;
  // A row with its own list of labels needs at least count entries in it, since the index is not
  // checked here.
  item.text = entry.labels ? entry.labels[index] : Numbered(entry.label, index + 1);
  item.shortcut = Numbered(entry.shortcut, index + 1);
  item.checkable = entry.check || entry.checked;
  // The check mark is read now, with a checked function taking precedence over a check flag. The
  // enabled and dynamicLabel functions below are only passed on, not called.
  item.checked = entry.checked ? entry.checked(item.command) : entry.check && *entry.check;
  item.enabled = entry.enabled;
  item.label = entry.dynamicLabel;
  return item;
}

}  // namespace

// Splits a text such as "Ctrl+Shift+S" into modifier flags and a key code. The output is cleared
// first, and a key of 0 means that none was recognised, so after a failure modifier flags may
// still be set.
bool ParseShortcut(const std::string& text, Shortcut& shortcut) {
  shortcut = Shortcut();
  std::string_view rest = text;
  const std::pair<std::string_view, bool Shortcut::*> modifiers[] = {
      {"Ctrl+", &Shortcut::control}, {"Shift+", &Shortcut::shift}, {"Alt+", &Shortcut::alt}};
  // Each prefix is tried once, in this order, so table texts must name Ctrl before Shift before
  // Alt. In "Shift+Ctrl+S" the Shift is removed, but "Ctrl+S" is left over and matches no key.
  for (auto [prefix, flag] : modifiers) {
    if (!rest.starts_with(prefix)) continue;
    shortcut.*flag = true;
    rest.remove_prefix(prefix.size());
  }
  // Virtual key codes of capital letters and digits equal their character codes, so the character
  // serves as the key. A lone "F" is a letter here, as FunctionKeyNumber wants at least two
  // characters.
  if (rest.size() == 1 &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= '0' && rest[0] <= '9')))
    shortcut.key = rest[0];
  const int function = FunctionKeyNumber(rest);
  // The codes of the function keys are consecutive, so "F12" becomes kVkF1 + 11.
  if (function != 0) shortcut.key = kVkF1 + function - 1;
  if (rest == "Delete") shortcut.key = kVkDelete;
  return shortcut.key != 0;
}

// Expands the table into a flat list of items in table order. The kCmdRecallView row becomes
// kSavedViewCount items, while the recent levels row stays a single item whatever its count.
std::vector<MenuItem> MenuOfCommands() {
  std::vector<MenuItem> menu;
  for (const Command& entry : kCommands) {
    // A family in the menu is one item each; a dynamic place is one item for all.
    const bool oneItem = entry.kind != MenuItem::kCommand;
    // Neighbouring show/hide rows share one place in the menu. The sky row adds the item, and the
    // terrain, class and layer rows after it are skipped; a row of another kind put between them
    // would create a second place.
    if (entry.kind == MenuItem::kShowHide && !menu.empty() &&
        menu.back().kind == MenuItem::kShowHide)
      continue;
    for (int i = 0; i < (oneItem ? 1 : entry.count); ++i) menu.push_back(ItemOf(entry, i));
  }
  return menu;
}

// Returns false when the id is unknown or the command is disabled, so a handler does not run while
// its enabled function says no. The handler gets the full id rather than an index, which lets one
// function serve a whole family.
bool RunCommand(int command) {
  const Command* entry = CommandOf(command);
  if (!entry || !Enabled(*entry)) return false;
  entry->run(command);
  return true;
}

// Looks for a command whose shortcut matches the key and the modifiers now held in gKeys. Rows are
// tried in table order and the first match ends the search. The result tells whether the key
// belongs to a command, not whether that command ran.
bool RunShortcut(int key) {
  const bool control = gKeys[kVkControl], shift = gKeys[kVkShift], alt = gKeys[kVkMenu];
  for (const Command& entry : kCommands) {
    if (!entry.run) continue;
    for (int i = 0; i < entry.count; ++i) {
      for (const char* text : {entry.shortcut, entry.otherShortcut}) {
        Shortcut shortcut;
        // Member i of a family uses number i + 1, so "F%d" means F1 for the first. Members
        // numbered above 12 have no function key to parse and are skipped.
        if (!*text || !ParseShortcut(Numbered(text, i + 1), shortcut)) continue;
        // The modifiers must match exactly, both held and not held. Otherwise Ctrl+Shift+S would
        // already trigger the Ctrl+S row, which comes earlier in the table.
        if (shortcut.key == key && shortcut.control == control && shortcut.shift == shift &&
            shortcut.alt == alt) {
          RunCommand(entry.id + i);  // a disabled command's key does nothing
          return true;
        }
      }
    }
  }
  return false;
}

// Shared handler of the rows that have a check flag, such as fog and shadows. It finds its row
// again from the id and flips the variable that row points to, so a new on/off option needs only a
// table row and a bool.
void ToggleCommand(int command) {
  const Command* entry = CommandOf(command);
  if (!entry || !entry->check) return;
  *entry->check = !*entry->check;
  // The mark in the menu was set from the flag's value when the item was built, so it has to be
  // updated along with the flag.
  ThePlatform().CheckMenuItem(g_hWnd, command, *entry->check);
}
