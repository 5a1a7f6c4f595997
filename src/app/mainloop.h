// The program's entry and its main loop.
#pragma once

#include <string>

#include "platform/platform.h"
#include "ui/ui.h"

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
