// The command table: the menu bar it describes, and the menu commands and shortcut keys that
// MainWndProc dispatches through it.
#include <string>
#include <vector>

#include "app_fixture.h"
#include "camera/camera.h"
#include "render/render.h"
#include "views/menu.h"
#include "views/showhide.h"

namespace {

// Turns menu items into flat strings, so a whole menu is compared as one list and a mismatch shows
// the line that differs.
class CommandTableTest : public AppTest {
 protected:
  // "menu|text|shortcut|command|check": the items of the menu, a separator as "menu|-",
  // the dynamic places as "menu|<recent>|command" and "menu|<show/hide>".
  static std::vector<std::string> MenuLines(const std::vector<MenuItem>& items) {
    std::vector<std::string> lines;
    for (const MenuItem& item : items) {
      std::string line = item.menu + "|";
      if (item.kind == MenuItem::kSeparator) {
        line += "-";
      } else if (item.kind == MenuItem::kRecentLevels) {
        line += "<recent>|" + std::to_string(item.command);
      } else if (item.kind == MenuItem::kShowHide) {
        line += "<show/hide>";
      } else {
        // An item without a shortcut keeps its empty field, as in "&Edit|Undo &History||41302".
        // The check field is added for checkable items alone, so a plain command differs from one
        // that is merely unchecked.
        line += item.text + "|" + item.shortcut + "|" + std::to_string(item.command) +
                (item.checkable ? (item.checked ? "|[x]" : "|[ ]") : "");
      }
      lines.push_back(line);
    }
    return lines;
  }
};

TEST_F(CommandTableTest, TheWindowClassCarriesTheMenuOfTheTableInOrder) {
  // The menu is read from the headless platform, so the window has to be created first.
  ASSERT_TRUE(CreateGLWindow(kWindowTitle, 800, 600, 32, false));
  const std::vector<std::string> lines = MenuLines(platform.menuItems);
  // The first 41 lines, down to Go to View 4, are compared in full, including the check marks in
  // force after the fixture's resets. The remaining view entries follow a pattern and are sampled
  // below.
  const std::vector<std::string> head(lines.begin(), lines.begin() + 41);
  EXPECT_EQ(head, (std::vector<std::string>{
                      "&File|&Open Level\u2026|Ctrl+O|41000",
                      "&File|<recent>|41010",
                      "&File|-",
                      "&File|&Save|Ctrl+S|41003",
                      "&File|Save &As\u2026|Ctrl+Shift+S|41004",
                      "&File|Re&load|Ctrl+R|41005",
                      "&File|-",
                      "&File|&Save Screenshot|F12|41001",
                      "&File|&Export Level\u2026|Ctrl+E|41200",
                      "&File|Export Selected Object\u2026|Ctrl+Shift+E|41201",
                      "&File|-",
                      "&File|Exit|Alt+F4|40002",
                      "&Edit|&Undo|Ctrl+Z|41300",
                      "&Edit|&Redo|Ctrl+Shift+Z|41301",
                      "&Edit|Undo &History||41302",
                      "&Edit|-",
                      "&Edit|&Delete Object|Shift+Delete|41303",
                      "&Edit|D&uplicate Object|Ctrl+D|41304",
                      "&Options/&Terrain|Draw &Outline||40003|[ ]",
                      "&Options/&Terrain|-",
                      "&Options/&Terrain|Freeze Update||40001|[ ]",
                      "&Options/Renderer|Fog||40005|[x]",
                      "&Options/Renderer|Shadows||40006|[x]",
                      "&Options/Renderer|-",
                      "&Options/Renderer|Freeze &Frustrum||40004|[ ]",
                      "&Options/&Grid Step|0.25||41310|[ ]",
                      "&Options/&Grid Step|1||41311|[x]",
                      "&Options/&Grid Step|4||41312|[ ]",
                      "&Options/&Grid Step|16||41313|[ ]",
                      "&View|&Statistics|Ctrl+I|41100",
                      "&View|&Textures\u2026|Ctrl+T|41101",
                      "&View|-",
                      "&View|<show/hide>",
                      "&View|-",
                      "&View|&Properties||41360|[ ]",
                      "&View|&Outliner||41400|[ ]",
                      "&View|&Copy Camera|Ctrl+C|41002",
                      "&View/Saved &Views|Go to View &1|F1|41030",
                      "&View/Saved &Views|Go to View &2|F2|41031",
                      "&View/Saved &Views|Go to View &3|F3|41032",
                      "&View/Saved &Views|Go to View &4|F4|41033",
                  }));
  // The 41 lines above, Go to View 5 to 9, a separator and nine Save View entries: 41 + 5 + 1 + 9
  // = 56. A wrong size stops the test here, because index 55 is read next.
  ASSERT_EQ(lines.size(), 56u);
  EXPECT_EQ(lines[45], "&View/Saved &Views|Go to View &9|F9|41038");
  EXPECT_EQ(lines[46], "&View/Saved &Views|-");
  EXPECT_EQ(lines[47], "&View/Saved &Views|Save View 1|Shift+F1|41020");
  EXPECT_EQ(lines[55], "&View/Saved &Views|Save View 9|Shift+F9|41028");
  // The fixture's TearDown does not close the window, so the test that made it does.
  KillGLWindow();
}

// No window is created: the messages go straight to MainWndProc, and a command is recognised by
// the trace it leaves, such as a counter, the clipboard, the status line, or a request or box the
// platform recorded.
TEST_F(CommandTableTest, MenuCommandsReachTheirHandlers) {
  Send(kWmCommand, kCmdSaveScreenshot);
  EXPECT_EQ(gScreenshotsPending, 1);
  gScreenshotsPending = 0;

  gCameraPos = Vector3(1, 2, 3);
  Send(kWmCommand, kCmdCopyCamera);
  // The text has the form that --camera takes on the command line: the position, then yaw and
  // pitch, both 0 here.
  EXPECT_EQ(platform.clipboard, "--camera 1,2,3,0,0");

  // A view command is its family's base plus a zero-based index, so + 8 is view 9. Recall comes
  // before save, while the slot is still empty, to get the refusal.
  Send(kWmCommand, kCmdRecallView + 8);
  EXPECT_EQ(StatusLine(), "View 9 is not saved (Shift+F9 saves it)");
  Send(kWmCommand, kCmdSaveView + 8);
  EXPECT_EQ(StatusLine(), "View 9 saved (F9 goes back to it)");

  Send(kWmCommand, kCmdOpenLevel);
  ASSERT_EQ(platform.fileRequests.size(), 1u);
  EXPECT_EQ(platform.fileRequests[0].title, "Open Level");

  // This test selects no object, so the command answers with a message box instead of asking for a
  // file.
  Send(kWmCommand, kCmdExportSelected);
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].title, kExportSelectedTitle);

  Send(kWmCommand, kCmdTextures);  // frees the pointer for the window
  EXPECT_FALSE(gFlyMode);

  Send(kWmCommand, kCmdShowSky);
  // One command flips the sky from shown to hidden. The menu's check mark means shown, so it is
  // the opposite of skyHidden.
  EXPECT_TRUE(gHidden.skyHidden);
  EXPECT_FALSE(platform.menuChecks[kCmdShowSky]);

  // Ids of no entry, the ends of the families and the high word of wParam.
  const unsigned long long ignored[] = {41003, kCmdRecentLevel + kRecentLevelCount,
                                        kCmdSaveView + kSavedViewCount, 41199, 0};
  for (unsigned long long command : ignored) Send(kWmCommand, command);
  EXPECT_FALSE(QuitPosted());
  // The command id is the low 16 bits of wParam. With bit 16 set the value is 65536 + 40002 =
  // 105538, which must still run Exit.
  Send(kWmCommand, (1ull << 16) | kCmdExit);
  EXPECT_TRUE(QuitPosted());
}

TEST_F(CommandTableTest, ShortcutKeysRunTheirCommandsWithExactlyTheirModifiers) {
  Key(kVkF12);
  EXPECT_EQ(gScreenshotsPending, 1);
  // Back to 0, so the check after the next two presses counts those presses alone.
  gScreenshotsPending = 0;
  KeyWith({kVkShift}, kVkF12);  // no command has Shift+F12
  KeyWith({kVkControl}, kVkF12);
  EXPECT_EQ(gScreenshotsPending, 0);

  gCameraPos = Vector3(4, 5, 6);
  // The combination that must not match goes first, while the clipboard is still empty; Ctrl+C
  // then fills it. In the other order, a wrong match would write the same text and go unnoticed.
  KeyWith({kVkControl, kVkShift}, 'C');
  EXPECT_EQ(platform.clipboard, "");
  KeyWith({kVkControl}, 'C');
  EXPECT_EQ(platform.clipboard, "--camera 4,5,6,0,0");

  // Function key codes are consecutive, so kVkF1 + 8 is F9.
  KeyWith({kVkShift}, kVkF1 + 8);
  EXPECT_EQ(StatusLine(), "View 9 saved (F9 goes back to it)");

  KeyWith({kVkControl, kVkShift}, 'E');
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_EQ(platform.boxes[0].title, kExportSelectedTitle);

  // Ctrl+T is the texture window's shortcut: the key's own command (the heights) is not run.
  KeyWith({kVkControl}, 'T');
  // Leaving fly mode is the sign that the texture window's command ran, as in the menu test above.
  EXPECT_FALSE(gFlyMode);
  // Ctrl+H is no command's: the help key works under any modifier, as before.
  KeyWith({kVkControl}, 'H');
  EXPECT_FALSE(gShowHelp);

  // F4 belongs to two commands: alone it is Go to View 4, with Alt it is Exit. Only the modifier
  // tells them apart, so the plain key must not quit.
  Key(kVkF4);
  EXPECT_FALSE(QuitPosted());
  KeyWith({kVkMenu}, kVkF4);
  EXPECT_TRUE(QuitPosted());
  EXPECT_TRUE(platform.fileRequests.empty());  // Ctrl+O was never pressed
}

TEST(ShortcutTextTest, ModifiersLettersDigitsAndFunctionKeys) {
  // Accepted and refused spellings. Ctrl comes before Shift, so "Shift+Ctrl+E" is refused; letters
  // are capitals, so "Ctrl+e" is too. F1 and F12 pass while F0 and F13 fail. Empty text is no
  // shortcut, and "Ctrl+" lacks its key.
  struct Case {
    const char* text;
    bool valid;
    // For a letter or digit this is the character itself, 'E' or '7'; for a function key it is the
    // virtual key code.
    int key;
    bool control, shift, alt;
  } cases[] = {
      {"Ctrl+Shift+E", true, 'E', true, true, false}, {"Alt+F4", true, kVkF4, false, false, true},
      {"F12", true, kVkF12, false, false, false},     {"Shift+F1", true, kVkF1, false, true, false},
      {"Ctrl+7", true, '7', true, false, false},      {"", false, 0, false, false, false},
      {"Ctrl+", false, 0, false, false, false},       {"F13", false, 0, false, false, false},
      {"F0", false, 0, false, false, false},          {"Ctrl+e", false, 0, false, false, false},
      {"Shift+Ctrl+E", false, 0, false, false, false}};
  for (const Case& c : cases) {
    Shortcut shortcut;
    EXPECT_EQ(ParseShortcut(c.text, shortcut), c.valid) << c.text;
    // After a refusal the contents of shortcut are not checked, so callers should go by the result
    // and not by the fields.
    if (!c.valid) continue;
    EXPECT_EQ(shortcut.key, c.key) << c.text;
    EXPECT_EQ(shortcut.control, c.control) << c.text;
    EXPECT_EQ(shortcut.shift, c.shift) << c.text;
    EXPECT_EQ(shortcut.alt, c.alt) << c.text;
  }
}

}  // namespace
