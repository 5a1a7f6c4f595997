// QtPlatform's parts, one per room: the main window and its input (mainwindow.cpp), the menus
// (menus.cpp), the GL contexts (glcontexts.cpp), the boxes and dialogs (dialogs.cpp), the overlay
// font (overlayfont.cpp) and the settings (settings.cpp). Private to the Qt platform.
#pragma once

#include <QFont>

#include <memory>

#include "platform/qt/filewatcher.h"
#include "platform/qt/glcontexts.h"
#include "platform/qt/mainwindow.h"
#include "platform/qt/menus.h"
#include "platform/qt/outliner.h"
#include "platform/qt/propertiespanel.h"
#include "platform/qt/qtinternal.h"
#include "platform/qt/qtplatform.h"
#include "platform/qt/undohistory.h"

// The font of the overlay text, made into glyph bitmaps.
class OverlayFont {
 public:
  QFont font;
  bool created = false;
};

class QtPlatform::Impl {
 public:
  MainWindowState window;
  MenuBar menus{window};
  GLContexts gl;
  OverlayFont font;
  std::unique_ptr<HeadlessPlatform> script;  // answers for a non-interactive run
  ViewerSettings settings;
  QtUndoHistory history{window};
  QtOutliner outliner{window};
  LevelFileWatcher watcher{window};
  QtPropertiesView properties{window};
};
