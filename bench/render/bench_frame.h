// The frame of the drawing benchmarks: a window-less 800 x 600 GL context set up as InitGL sets
// up the window's, the demo level, and one frame drawn as RenderFrame draws it.
#pragma once

#include "egl_context.h"

constexpr int kBenchWidth = 800, kBenchHeight = 600;

// The shared context, created on first use; null when EGL offers none.
HeadlessGLContext* BenchContext();
// Writes the demo level into a temporary folder (removed at exit) and loads it.
void LoadDemoLevel();
// Clear, projection, camera, light 1, DrawScene, and glFinish.
void BenchFrame();
