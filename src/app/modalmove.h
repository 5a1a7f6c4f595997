// The move in the view: G and R with the mouse.
#pragma once

#include <string>

#include "platform/platform.h"
#include "ui/ui.h"

// In selection mode with an object selected, G moves it on the level plane through its position
// under the cursor and R turns it about the vertical by the cursor's horizontal motion. During the
// move X, Y or Z limit G to that world axis (again: no limit), typed digits with '.', '-' and
// Backspace give the exact distance or angle in degrees, Return or a left click confirm it as one
// history step and Escape or a right click put the object back. Every key but Shift, Ctrl and Alt
// is the move's while it runs.
enum class MoveKind { kNone, kMove, kTurn };
// The window procedure's first look at a message: true when the move took it (a key starting or
// steering a move, the mouse during one); commands, drops, closing and losing the focus cancel
// the move and go on.
bool MoveInViewMessage(unsigned message, unsigned long long wParam, long long lParam);
MoveKind RunningMove();
// The running move's line for the status line ("Move demo_tower along x: 2").
std::string MoveStatus();
// The object goes back where it was and the move ends (nothing when none runs).
void CancelMove();
// The move is forgotten without touching the level (tests: the level may be gone).
void ForgetMoveInView();
// Mouse pixels per degree of R.
constexpr float kTurnPixelsPerDegree = 2.0f;
