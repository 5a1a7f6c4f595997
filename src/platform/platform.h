// The platform services the viewer uses: message boxes, the open-file dialog, the cursor, the
// asynchronous key state, the main window with its GL context and messages, the overlay font. The
// program installs the Qt implementation; tests and command-line tools install HeadlessPlatform,
// which records and answers from a script.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/panels.h"

// Message box buttons and icons (combined with |), as the Windows flags they stand for.
enum MessageBoxStyle : unsigned {
  kBoxOk = 0x0,
  kBoxOkCancel = 0x1,
  kBoxSaveDiscardCancel = 0x3,  // Yes: "Save", No: "Discard", Cancel: "Cancel"
  kBoxYesNo = 0x4,
  kBoxRetryCancel = 0x5,
  kBoxIconStop = 0x10,  // also "error"
  kBoxIconExclamation = 0x30,
  kBoxIconInformation = 0x40,
  kBoxDefaultSecond = 0x100,        // the second button is the default (Return, a script)
  kBoxOwnedByMainWindow = 0x10000,  // the box has the main window as owner
};

// The button that closed a message box.
enum MessageBoxResult { kIdOk = 1, kIdCancel = 2, kIdRetry = 4, kIdYes = 6, kIdNo = 7 };

// ---- Window messages --------------------------------------------------------------------------
// The window procedure receives the messages in the Windows encoding, whatever window system
// produced them, so its behaviour can be driven without a window.

constexpr unsigned kWmSize = 0x0005;
constexpr unsigned kWmActivate = 0x0006;
constexpr unsigned kWmClose = 0x0010;
constexpr unsigned kWmQuit = 0x0012;
constexpr unsigned kWmKeyDown = 0x0100;
constexpr unsigned kWmKeyUp = 0x0101;
constexpr unsigned kWmCommand = 0x0111;
constexpr unsigned kWmSysCommand = 0x0112;
constexpr unsigned kWmMouseMove = 0x0200;
constexpr unsigned kWmLButtonDown = 0x0201;
constexpr unsigned kWmRButtonDown = 0x0204;
constexpr unsigned kWmDropFiles = 0x0233;  // a file was dropped: Platform::TakeDroppedFile
// The files Platform::WatchLevelFiles watches changed on disk (posted once the changes settle).
constexpr unsigned kWmLevelFilesChanged = 0x8001;
// A user's edit in the properties panel is queued: PropertiesView::TakeRequest.
constexpr unsigned kWmPropertiesEdit = 0x8010;
// The outliner's user selected (or double-clicked) the row of the object whose id is lParam.
constexpr unsigned kWmOutlinerSelect = 0x8020;
constexpr unsigned kWmOutlinerActivate = 0x8021;

// wParam of kWmSysCommand.
constexpr unsigned kScScreenSave = 0xF140;
constexpr unsigned kScMonitorPower = 0xF170;
// Key flags in the wParam of mouse messages.
constexpr unsigned kMkLButton = 0x0001;
constexpr unsigned kMkShift = 0x0004;
// Low word of the wParam of kWmActivate; its high word is the minimised flag.
constexpr unsigned kWaInactive = 0;
constexpr unsigned kWaActive = 1;

// Windows virtual-key codes. Letters and digits are their upper-case characters ('A', '1').
enum VirtualKey : int {
  kVkBack = 0x08,
  kVkTab = 0x09,
  kVkReturn = 0x0D,
  kVkShift = 0x10,
  kVkControl = 0x11,
  kVkMenu = 0x12,  // Alt
  kVkPause = 0x13,
  kVkEscape = 0x1B,
  kVkSpace = 0x20,
  kVkPrior = 0x21,
  kVkNext = 0x22,
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkInsert = 0x2D,
  kVkDelete = 0x2E,
  kVkF1 = 0x70,
  kVkF4 = 0x73,
  kVkF9 = 0x78,
  kVkF12 = 0x7B,
};

using WindowHandle = void*;
using DeviceContextHandle = void*;
using GLContextHandle = void*;

class WindowMessage {
 public:
  WindowHandle window = nullptr;
  unsigned message = 0;
  unsigned long long wParam = 0;
  long long lParam = 0;
};

// Handles one window message; returns its result.
using WindowProcedure = long long (*)(WindowHandle window, unsigned message,
                                      unsigned long long wParam, long long lParam);

// Packs two 16-bit values as the message parameters carry them (sizes, mouse positions).
inline long long MakeLParam(int low, int high) {
  return static_cast<long long>((static_cast<unsigned>(low) & 0xFFFF) |
                                ((static_cast<unsigned>(high) & 0xFFFF) << 16));
}
inline unsigned long long MakeWParam(int low, int high) {
  return static_cast<unsigned long long>(MakeLParam(low, high));
}
inline int LowWord(unsigned long long value) {
  return static_cast<int>(value & 0xFFFF);
}
inline int HighWord(unsigned long long value) {
  return static_cast<int>((value >> 16) & 0xFFFF);
}
// The signed 16-bit words of a mouse position.
inline int SignedLowWord(long long value) {
  return static_cast<short>(value & 0xFFFF);
}
inline int SignedHighWord(long long value) {
  return static_cast<short>((value >> 16) & 0xFFFF);
}

// Screen coordinates of a window's outer rectangle, frame and menu included.
class WindowRect {
 public:
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The drawing surface asked of the window system; the GL window takes the closest it offers.
class PixelFormatRequest {
 public:
  int colorBits = 16;
  int depthBits = 16;
  int stencilBits = 0;
  bool doubleBuffer = true;
};

// ---- Overlay font ---------------------------------------------------------------------------

class FontRequest {
 public:
  std::string face;
  int height = 0;  // negative: character height in pixels
  int weight = 400;
};

// One character as a 1-bit bitmap: rows bottom-up, each (width + 7) / 8 bytes, most significant
// bit first; drawn with its origin (xOrigin, yOrigin) at the raster position, which then moves
// right by advance.
class GlyphBitmap {
 public:
  int width = 0, height = 0;
  float xOrigin = 0, yOrigin = 0, advance = 0;
  std::vector<unsigned char> bits;
};

// One item of the main window's menu bar. The items come in menu order; a menu appears in the
// bar (or as a submenu) where its first item is.
class MenuItem {
 public:
  enum Kind {
    kCommand,
    kSeparator,
    kRecentLevels,  // the submenu of the recent levels (text); SetRecentLevelsMenu fills it
    kShowHide,      // the place of the View menu's show/hide items, made when the menu opens
  };
  Kind kind = kCommand;
  std::string menu;  // the path of its menu, e.g. "&Options/&Terrain"
  int command = 0;
  std::string text;      // with its & mnemonic
  std::string shortcut;  // shown beside the text, e.g. "Ctrl+Shift+E"; the window procedure
                         // handles the key
  bool checkable = false;
  bool checked = false;              // the check mark at start
  bool (*enabled)() = nullptr;       // asked each time the menu opens; null: always enabled
  std::string (*label)() = nullptr;  // asked each time the menu opens; null: text stays
};

// ---- The platform -----------------------------------------------------------------------------

class Platform {
 public:
  virtual ~Platform() = default;

  // A modal message box; returns the button pressed.
  virtual int MessageBox(const std::string& text, const std::string& title, unsigned style) = 0;

  // The open-file dialog: one filter (description and pattern), an initial directory and file
  // name, existing files only. Returns the chosen path, or the empty string when cancelled.
  virtual std::string ChooseFile(const std::string& initialDirectory,
                                 const std::string& initialFileName, const std::string& title,
                                 const std::string& filterDescription,
                                 const std::string& filterPattern) = 0;
  // The save-file dialog: asks before replacing a file, adds the filter's suffix when the name
  // has none. An empty initial directory means the user's documents folder. Returns the chosen
  // path, or the empty string when cancelled.
  virtual std::string ChooseSaveFile(const std::string& initialDirectory,
                                     const std::string& initialFileName, const std::string& title,
                                     const std::string& filterDescription,
                                     const std::string& filterPattern) = 0;

  // Cursor, in screen coordinates.
  virtual void ShowCursor(bool visible) = 0;
  virtual void SetCursorPos(int x, int y) = 0;
  virtual void CaptureMouse(bool capture) = 0;

  // Asynchronous key state of a Windows virtual-key code: bit 15 set while the key is down,
  // bit 0 set when it was pressed since the previous query.
  virtual short GetAsyncKeyState(int virtualKey) = 0;

  // The main window, in the order the GL window is built and torn down. Each call that can fail
  // reports it with a null handle or false, so the caller can show its own message. The class
  // carries menu 105 (the menu bar of the main windows created after) and the window procedure,
  // through which the platform may handle queued messages itself, in order, before input that
  // its own windows act on at once.
  virtual bool RegisterWindowClass(const std::vector<MenuItem>& menu,
                                   WindowProcedure procedure) = 0;
  virtual bool UnregisterWindowClass() = 0;
  // A fullscreen display mode of the given size; false when the display cannot change mode.
  virtual bool ChangeDisplayMode(int width, int height, int bits) = 0;
  virtual void RestoreDisplayMode() = 0;
  // A hidden top-level window at (0, 0) with the given title and client size, menu 105 above
  // the client area.
  virtual WindowHandle CreateMainWindow(const std::string& title, int clientWidth,
                                        int clientHeight) = 0;
  virtual bool DestroyMainWindow(WindowHandle window) = 0;
  virtual DeviceContextHandle GetDeviceContext(WindowHandle window) = 0;
  virtual bool ReleaseDeviceContext(WindowHandle window, DeviceContextHandle dc) = 0;
  // Returns a format number, 0 when none fits.
  virtual int ChoosePixelFormat(DeviceContextHandle dc, const PixelFormatRequest& request) = 0;
  virtual bool SetPixelFormat(DeviceContextHandle dc, int format) = 0;
  virtual GLContextHandle CreateGLContext(DeviceContextHandle dc) = 0;
  // Null handles make no context current.
  virtual bool MakeCurrent(DeviceContextHandle dc, GLContextHandle context) = 0;
  virtual bool DeleteGLContext(GLContextHandle context) = 0;
  virtual void SwapBuffers(DeviceContextHandle dc) = 0;
  // After each frame of the main loop: whether terrain in view still waits to be painted. The test
  // hooks wait for the ground of a settled view.
  virtual void FramePresented(bool groundWaiting) { (void)groundWaiting; }
  // Frames per second of the screen the main window is on; 0 when unknown.
  virtual double RefreshRate() = 0;
  // Shows the window, brings it to the foreground and gives it the keyboard focus.
  virtual void ShowMainWindow(WindowHandle window) = 0;
  virtual void SetForegroundWindow(WindowHandle window) = 0;
  virtual bool GetWindowRect(WindowHandle window, WindowRect& rect) = 0;
  // Sets the check mark of a menu item by command identifier.
  virtual void CheckMenuItem(WindowHandle window, int command, bool checked) = 0;

  // Off-screen drawing. The device context and GL context current on this thread (null when
  // none).
  virtual DeviceContextHandle CurrentDeviceContext() = 0;
  virtual GLContextHandle CurrentGLContext() = 0;
  // A surface for drawing off screen in the window's format, used as a device context by
  // CreateOffscreenGLContext and MakeCurrent; null on failure.
  virtual DeviceContextHandle CreateOffscreenSurface() = 0;
  virtual bool DestroyOffscreenSurface(DeviceContextHandle surface) = 0;
  // A GL context for an off-screen surface; with share it shares display lists and textures with
  // that context. Null on failure, also when the sharing cannot be set up. MakeCurrent and
  // DeleteGLContext take it like the window's.
  virtual GLContextHandle CreateOffscreenGLContext(DeviceContextHandle surface,
                                                   GLContextHandle share) = 0;
  // The address of a GL function of the current context's driver; null when it has none.
  virtual void* GetProcAddress(const char* name) = 0;

  // Removes the next pending message, handling the window system's events first when none is
  // queued. False when no message is waiting.
  virtual bool PeekMessage(WindowMessage& message) = 0;
  // Queues the quit request (kWmQuit) with the exit code as its wParam.
  virtual void PostQuitMessage(int exitCode) = 0;

  // The overlay font and its glyphs; the extent is that of one line in the current font.
  virtual bool CreateFont(const FontRequest& request) = 0;
  virtual void DeleteFont() = 0;
  virtual bool GlyphBitmaps(int firstChar, int count, std::vector<GlyphBitmap>& glyphs) = 0;
  virtual void TextExtent(const std::string& text, int& width, int& height) = 0;

  // ---- The viewer's own services: its settings, images, the clipboard, the window's title,
  // the recent-levels menu and dropped files.

  // The viewer's settings (not the game's): text by key ("Group/name"); empty when unset. An
  // empty value removes the key. A settings file that cannot be read or written is ignored
  // with one log line; the values then live for the run only.
  virtual std::string ReadSetting(const std::string& key) = 0;
  virtual void WriteSetting(const std::string& key, const std::string& value) = 0;
  // Writes RGBA pixels (rows bottom-up, as GL reads them) in the format the file's suffix
  // names. False with a reason in error.
  virtual bool SaveImage(const std::string& path, int width, int height,
                         const std::vector<unsigned char>& rgba, std::string& error) = 0;
  // The user's pictures folder; empty when the desktop has none.
  virtual std::string PicturesFolder() = 0;
  virtual void SetClipboardText(const std::string& text) = 0;
  virtual void SetWindowTitle(WindowHandle window, const std::string& title) = 0;
  // The entries of the recent levels' submenu, newest first; entry i sends command firstCommand +
  // i.
  virtual void SetRecentLevelsMenu(WindowHandle window, const std::vector<std::string>& labels,
                                   int firstCommand) = 0;
  // The oldest file dropped on the window and not yet taken; empty when none.
  virtual std::string TakeDroppedFile() = 0;
  // The undo history of the level in the window.
  virtual UndoHistory& History() = 0;
  // The outliner dock of the main window.
  virtual OutlinerView& Outliner() = 0;

  // ---- The level's files on disk and the recovery files.

  // Watches these files instead of those watched before (none: stop watching). Once one of them
  // has changed, been replaced (a rename over it) or removed, and the writes have settled,
  // kWmLevelFilesChanged is posted.
  virtual void WatchLevelFiles(const std::vector<std::string>& paths) = 0;
  // The folder of the viewer's settings file, where the recovery files of unsaved changes live;
  // empty when there is none.
  virtual std::string SettingsFolder() = 0;
  // The properties panel of the window.
  virtual PropertiesView& Properties() = 0;
};

// The installed platform; never null (a HeadlessPlatform answering OK is there by default).
Platform& ThePlatform();
void SetPlatform(Platform* platform);  // null restores the default

// Records every call and answers from scripted queues.
class HeadlessPlatform : public Platform {
 public:
  class Box {
   public:
    std::string text, title;
    unsigned style;
  };
  class FileRequest {
   public:
    std::string initialDirectory, initialFileName, title, filterDescription, filterPattern;
  };

  std::vector<Box> boxes;  // every message box shown, in order
  // Answers in order; when empty: Ok, Retry→Cancel, Yes, Save/Discard/Cancel→Discard.
  std::deque<int> boxAnswers;
  std::vector<FileRequest> fileRequests;
  std::deque<std::string> fileAnswers;  // chosen paths in order; when empty: cancel ("")
  bool echoBoxesToStderr = false;       // command-line tools show recorded boxes on stderr,
  std::string echoProgram;              // each line after this program's name and ": "
  // Called as each box is shown, before it is answered: what happens while a box is open.
  std::function<void(const Box&)> whileBoxOpen;
  bool cursorVisible = true;
  bool mouseCaptured = false;
  int cursorX = 0, cursorY = 0;
  std::vector<int> keysDown;  // virtual keys reported as held

  // The window: every call succeeds unless its name is in failingCalls ("CreateMainWindow",
  // "MakeCurrent", ...); "MakeCurrent" fails only for a non-null context.
  std::vector<std::string> failingCalls;
  std::vector<std::string> windowCalls;  // the window calls made, in order
  bool recordWindowCalls = true;         // off: windowCalls stays empty (runs of many frames)
  bool displayModeChanged = false;
  bool windowVisible = false;
  WindowRect windowRect{0, 0, 816, 659};
  std::vector<MenuItem> menuItems;     // the menu of the window class
  std::map<int, bool> menuChecks;      // by command; unset means unchecked
  std::deque<WindowMessage> messages;  // pending messages, returned by PeekMessage in order
  int swapCount = 0;
  double refreshRate = 60;
  // Glyphs of the headless font: every character glyphAdvance pixels wide, glyphHeight high.
  int glyphAdvance = 10, glyphHeight = 16;

  int MessageBox(const std::string& text, const std::string& title, unsigned style) override;
  std::string ChooseFile(const std::string& initialDirectory, const std::string& initialFileName,
                         const std::string& title, const std::string& filterDescription,
                         const std::string& filterPattern) override;
  // Recorded in fileRequests and answered from fileAnswers, as the open-file dialog.
  std::string ChooseSaveFile(const std::string& initialDirectory,
                             const std::string& initialFileName, const std::string& title,
                             const std::string& filterDescription,
                             const std::string& filterPattern) override {
    return ChooseFile(initialDirectory, initialFileName, title, filterDescription, filterPattern);
  }
  void ShowCursor(bool visible) override { cursorVisible = visible; }
  void SetCursorPos(int x, int y) override {
    cursorX = x;
    cursorY = y;
  }
  void CaptureMouse(bool capture) override { mouseCaptured = capture; }
  short GetAsyncKeyState(int virtualKey) override;

  bool RegisterWindowClass(const std::vector<MenuItem>& menu, WindowProcedure) override {
    menuItems = menu;
    return Succeeds("RegisterWindowClass");
  }
  bool UnregisterWindowClass() override { return Succeeds("UnregisterWindowClass"); }
  bool ChangeDisplayMode(int width, int height, int bits) override;
  void RestoreDisplayMode() override;
  WindowHandle CreateMainWindow(const std::string& title, int clientWidth,
                                int clientHeight) override;
  bool DestroyMainWindow(WindowHandle window) override;
  DeviceContextHandle GetDeviceContext(WindowHandle window) override;
  bool ReleaseDeviceContext(WindowHandle, DeviceContextHandle) override {
    return Succeeds("ReleaseDeviceContext");
  }
  int ChoosePixelFormat(DeviceContextHandle, const PixelFormatRequest&) override {
    return Succeeds("ChoosePixelFormat") ? 1 : 0;
  }
  bool SetPixelFormat(DeviceContextHandle, int) override { return Succeeds("SetPixelFormat"); }
  GLContextHandle CreateGLContext(DeviceContextHandle dc) override;
  bool MakeCurrent(DeviceContextHandle dc, GLContextHandle context) override;
  bool DeleteGLContext(GLContextHandle) override { return Succeeds("DeleteGLContext"); }
  void SwapBuffers(DeviceContextHandle) override { ++swapCount; }
  double RefreshRate() override { return refreshRate; }
  void ShowMainWindow(WindowHandle) override;
  void SetForegroundWindow(WindowHandle) override { windowCalls.push_back("SetForegroundWindow"); }
  bool GetWindowRect(WindowHandle, WindowRect& rect) override;
  void CheckMenuItem(WindowHandle, int command, bool checked) override {
    menuChecks[command] = checked;
  }
  // The off-screen calls succeed with handles that stand for nothing unless failingCalls names
  // them; GetProcAddress finds nothing here (HeadlessEGLPlatform has real contexts).
  DeviceContextHandle CurrentDeviceContext() override { return currentDC_; }
  GLContextHandle CurrentGLContext() override { return currentContext_; }
  DeviceContextHandle CreateOffscreenSurface() override;
  bool DestroyOffscreenSurface(DeviceContextHandle) override {
    return Succeeds("DestroyOffscreenSurface");
  }
  GLContextHandle CreateOffscreenGLContext(DeviceContextHandle surface,
                                           GLContextHandle share) override;
  void* GetProcAddress(const char*) override {
    Succeeds("GetProcAddress");
    return nullptr;
  }
  bool PeekMessage(WindowMessage& message) override;
  void PostQuitMessage(int exitCode) override;

  bool CreateFont(const FontRequest& request) override;
  void DeleteFont() override { fontCreated = false; }
  bool GlyphBitmaps(int firstChar, int count, std::vector<GlyphBitmap>& glyphs) override;
  void TextExtent(const std::string& text, int& width, int& height) override;

  FontRequest font;
  bool fontCreated = false;

  std::map<std::string, std::string> settings;  // the viewer's settings, in memory only
  class SavedImage {
   public:
    std::string path;
    int width, height;
  };
  std::vector<SavedImage> savedImages;  // every image written ("SaveImage" in failingCalls fails)
  std::string picturesFolder;
  std::string clipboard;
  std::string windowTitle;
  std::vector<std::string> recentMenu;
  int recentMenuFirstCommand = 0;
  std::deque<std::string> droppedFiles;

  std::string ReadSetting(const std::string& key) override;
  void WriteSetting(const std::string& key, const std::string& value) override;
  bool SaveImage(const std::string& path, int width, int height,
                 const std::vector<unsigned char>& rgba, std::string& error) override;
  std::string PicturesFolder() override { return picturesFolder; }
  void SetClipboardText(const std::string& text) override { clipboard = text; }
  void SetWindowTitle(WindowHandle, const std::string& title) override { windowTitle = title; }
  void SetRecentLevelsMenu(WindowHandle, const std::vector<std::string>& labels,
                           int firstCommand) override {
    recentMenu = labels;
    recentMenuFirstCommand = firstCommand;
  }
  std::string TakeDroppedFile() override;
  UndoHistory& History() override { return history; }
  MemoryUndoHistory history;
  PropertiesView& Properties() override { return properties; }
  MemoryPropertiesView properties;
  OutlinerView& Outliner() override { return outliner; }
  HeadlessOutliner outliner;

  // The files being watched; tests post kWmLevelFilesChanged themselves.
  std::vector<std::string> watchedFiles;
  std::string settingsFolder;  // empty (the start value): no recovery files are written
  void WatchLevelFiles(const std::vector<std::string>& paths) override { watchedFiles = paths; }
  std::string SettingsFolder() override { return settingsFolder; }

 protected:
  bool Succeeds(const char* call);

 private:
  // What the handles point at.
  int windowObject_ = 0, deviceObject_ = 0, contextObject_ = 0;
  int offscreenSurfaceObject_ = 0, offscreenContextObject_ = 0;
  DeviceContextHandle currentDC_ = nullptr;
  GLContextHandle currentContext_ = nullptr;
};
