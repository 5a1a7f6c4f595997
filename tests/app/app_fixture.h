// The program's logic on the headless platform, with a window-less GL context current.
#pragma once

#include <gtest/gtest.h>

#include <string>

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
  static std::string ReadLog();
};
