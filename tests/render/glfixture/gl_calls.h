// A record of selected GL calls, for tests that check which commands drawing code issues (a
// display list hides them from any state query). The calls are intercepted at link time
// (--wrap), so the drawing code under test is unchanged; each is passed on to the GL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class GLCall {
 public:
  std::string name;              // e.g. "glBindTexture"
  uint32_t a = 0, b = 0;         // the first two integer arguments (enum, name or mode)
  float value = 0;               // the float argument of glFogf, glLineWidth, ...
  float textureMatrix[16] = {};  // glBegin: the texture matrix in force
};

class GLCallLog {
 public:
  std::vector<GLCall> calls;
  bool recording = false;

  void Start() {
    calls.clear();
    recording = true;
  }
  void Stop() { recording = false; }
  // Calls of that name, with first argument a when given.
  int Count(const std::string& name) const;
  int Count(const std::string& name, uint32_t a) const;
  const GLCall* First(const std::string& name, uint32_t a) const;
};

// The calls recorded: glBindTexture, glBegin, glEnable, glDisable, glFogf, glFogi, glFogfv,
// glHint, glPolygonMode, glLineWidth, glCallList, glNewList, glPushName.
extern GLCallLog gGLCalls;
