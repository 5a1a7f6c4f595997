// The status line: one line at the bottom of the on-screen display for a few seconds, or the
// running move's.
#include <GL/gl.h>

#include <string>

#include "app/app.h"
#include "core/core.h"
#include "ui/ui.h"

namespace {

constexpr double kStatusSeconds = 3.0;

std::string gStatusText;
// Set at the first frame that draws the text: a busy program (a level being built) shows it for
// its seconds all the same.
constexpr double kNotDrawnYet = -1;
double gStatusUntil = kNotDrawnYet;

}  // namespace

void ShowStatus(const std::string& text) {
  gStatusText = text;
  gStatusUntil = kNotDrawnYet;
}

std::string StatusLine() {
  if (RunningMove() != MoveKind::kNone) return MoveStatus();
  return gStatusUntil != kNotDrawnYet && TimeNow() > gStatusUntil ? std::string() : gStatusText;
}

void DrawStatusLine() {
  const std::string line = StatusLine();
  if (line.empty()) return;
  if (RunningMove() == MoveKind::kNone && gStatusUntil == kNotDrawnYet)
    gStatusUntil = TimeNow() + kStatusSeconds;
  glColor3f(0, 0, 0);
  glRasterPos2i(10, 10);
  glColor3f(1, 1, 1);
  PrintBoxed("%s", line.c_str());
}

void ResetStatusLine() {
  gStatusText.clear();
  gStatusUntil = kNotDrawnYet;
}
