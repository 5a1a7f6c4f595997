// The platform services the viewer uses outside drawing: message boxes, the open-file dialog,
// the cursor and the asynchronous key state. The program installs the Qt implementation; tests
// and command-line tools install HeadlessPlatform, which records and answers from a script.
#pragma once

#include <deque>
#include <string>
#include <vector>

// Message box buttons and icons (combined with |), as the Windows flags they stand for.
enum MessageBoxStyle : unsigned {
  kBoxOk = 0x0,
  kBoxOkCancel = 0x1,
  kBoxYesNo = 0x4,
  kBoxRetryCancel = 0x5,
  kBoxIconStop = 0x10,  // also "error"
  kBoxIconExclamation = 0x30,
  kBoxIconInformation = 0x40,
  kBoxOwnedByMainWindow = 0x10000,  // the box has the main window as owner
};

// The button that closed a message box.
enum MessageBoxResult { kIdOk = 1, kIdCancel = 2, kIdRetry = 4, kIdYes = 6, kIdNo = 7 };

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

  // Cursor, in client coordinates of the GL window.
  virtual void ShowCursor(bool visible) = 0;
  virtual void SetCursorPos(int x, int y) = 0;
  virtual void CaptureMouse(bool capture) = 0;

  // Asynchronous key state of a Windows virtual-key code: bit 15 set while the key is down,
  // bit 0 set when it was pressed since the previous query.
  virtual short GetAsyncKeyState(int virtualKey) = 0;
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

  std::vector<Box> boxes;      // every message box shown, in order
  std::deque<int> boxAnswers;  // answers in order; when empty: Ok, Retry→Cancel, Yes
  std::vector<FileRequest> fileRequests;
  std::deque<std::string> fileAnswers;  // chosen paths in order; when empty: cancel ("")
  bool echoBoxesToStderr = false;       // command-line tools show recorded boxes on stderr
  bool cursorVisible = true;
  bool mouseCaptured = false;
  int cursorX = 0, cursorY = 0;
  std::vector<int> keysDown;  // virtual keys reported as held

  int MessageBox(const std::string& text, const std::string& title, unsigned style) override;
  std::string ChooseFile(const std::string& initialDirectory, const std::string& initialFileName,
                         const std::string& title, const std::string& filterDescription,
                         const std::string& filterPattern) override;
  void ShowCursor(bool visible) override { cursorVisible = visible; }
  void SetCursorPos(int x, int y) override {
    cursorX = x;
    cursorY = y;
  }
  void CaptureMouse(bool capture) override { mouseCaptured = capture; }
  short GetAsyncKeyState(int virtualKey) override;
};
