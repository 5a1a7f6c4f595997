// The program's logic on the headless platform, with a window-less GL context current.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/egl/eglplatform.h"
#include "ui/ui.h"

class AppTest : public ::testing::Test {
 protected:
  HeadlessEGLPlatform platform;  // the off-screen buffer shares with the test's context
  RecordingTextWindowHost windows;

  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Sends one message to the window procedure.
  static long long Send(unsigned message, unsigned long long wParam = 0, long long lParam = 0) {
    return MainWndProc(g_hWnd, message, wParam, lParam);
  }
  static void Key(int key) {
    Send(kWmKeyDown, static_cast<unsigned long long>(key));
    Send(kWmKeyUp, static_cast<unsigned long long>(key));
  }
  // key with the modifiers held around it.
  static void KeyWith(std::vector<int> modifiers, int key) {
    for (int modifier : modifiers) Send(kWmKeyDown, static_cast<unsigned>(modifier));
    Key(key);
    for (int modifier : modifiers) Send(kWmKeyUp, static_cast<unsigned>(modifier));
  }
  // Queues the key-down message of key for the main loop, as the window system delivers it.
  void QueueKeyDown(int key) {
    WindowMessage message;
    message.window = g_hWnd;
    message.message = kWmKeyDown;
    message.wParam = static_cast<unsigned long long>(key);
    platform.messages.push_back(message);
  }
  // The quit request with exit code 0 is queued.
  bool QuitPosted() const {
    for (const WindowMessage& message : platform.messages)
      if (message.message == kWmQuit && message.wParam == 0) return true;
    return false;
  }
  static std::string ReadLog();
};

// An app test in a folder of its own (named after the test, in the test program's working
// folder), with its own home and settings and no Wine prefix; the level it opened is released
// afterwards and the folder removed.
class FolderAppTest : public AppTest {
 protected:
  std::filesystem::path root;

  void SetUp() override;
  void TearDown() override;
  // The demo level in root/folder (data/ beside its SWP); returns the SWP path.
  std::string WriteDemo(const std::string& folder = "demo");
};
