// The command line: the options beyond a plain start, and their parse.
#pragma once

#include <string>
#include <vector>

#include "math/mathlib.h"
#include "platform/platform.h"
#include "ui/ui.h"

// What the options change from a plain start; without arguments nothing changes.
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
