// The program: start-up and main loop, the GL window, the window procedure with its keys, mouse
// and menu commands, and the on-screen display.
#pragma once
// Each room of the program has a header of its own; this one gathers them.

#include "app/commandline.h"
#include "app/commands.h"
#include "app/docks.h"
#include "app/editing.h"
#include "app/keptviews.h"
#include "app/levels.h"
#include "app/mainloop.h"
#include "app/modalmove.h"
#include "app/outliner.h"
#include "app/properties.h"
#include "app/recovery.h"
#include "app/reload.h"
#include "app/statusline.h"
#include "app/window.h"
#include "app/wndproc.h"
