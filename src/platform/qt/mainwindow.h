// The main window and its input: the top-level window with the menu bar and the GL surface, the
// window messages their events become, the key state, the cursor, the mouse grab and the files
// dropped on the window. Private to the Qt platform.
#pragma once

#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QStringList>
#include <QWindow>

#include <deque>
#include <map>
#include <string>

#include "platform/platform.h"
#include "platform/qt/docksizing.h"
#include "platform/qt/inputorder.h"

class MainWindowState;

// The GL client area: a native window whose events become window messages.
class GLSurface : public QWindow {
 public:
  explicit GLSurface(MainWindowState& state) : state_(state) { setSurfaceType(OpenGLSurface); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  MainWindowState& state_;
};

// The top-level window with menu 105; closing it becomes the close message.
class MainWindow : public QMainWindow {
 public:
  explicit MainWindow(MainWindowState& state) : state_(state) {}

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  MainWindowState& state_;
};

// Events arrive in batches between frames, so a press and its release can both land before the
// next query; such a key still counts as down at that query.
class KeyState {
 public:
  bool down = false;
  bool pressedSinceQuery = false;
};

class MainWindowState {
 public:
  MainWindow* mainWindow = nullptr;
  GLSurface* surface = nullptr;
  std::deque<WindowMessage> messages;
  WindowProcedure procedure = nullptr;  // of the window class
  // From the moment a message is taken from the queue until the next is asked for: it is being
  // handled, maybe in a dialog's event loop, where the messages behind it must wait.
  bool messageInHand = false;
  std::map<int, KeyState> keys;
  bool cursorHidden = false;
  bool captureWanted = false;
  std::deque<std::string> droppedFiles;
  DockSizing docks;
  InputOrder inputOrder{*this};
  // The test hook's count of handled Pause keys: one is in hand from the moment it is taken from
  // the queue until the next message is asked for; the count is written at the next frame whose
  // ground in view is painted.
  bool pauseInHand = false;
  int pausesHandled = 0, pausesMirrored = 0, framesWaited = 0;

  void Post(unsigned message, unsigned long long wParam, long long lParam);
  // Handles the queued messages through the window procedure, in order, up to a quit request
  // (which the main loop takes).
  void DispatchQueued();
  // A message taken from the queue, and handled: a Pause key counts for the test hook then.
  void Taken(const WindowMessage& message);
  void Handled();
  void Key(QKeyEvent* event, bool down);
  // A modifier released while a menu or a dialog had the keyboard sent its key-up there.
  void ReleaseModifiersUpElsewhere(Qt::KeyboardModifiers modifiers);
  void Drop(const QStringList& files);
  long long MousePosition(QMouseEvent* event) const;
  static unsigned long long MouseKeyFlags(QMouseEvent* event);
  // Keys go to the GL surface again once a menu or a box has taken the focus; not while a menu
  // is still open (a submenu closed, its menu has the keys).
  void FocusSurface();
  static void CloseMenus();

  // A box or dialog opened in flying mode gets the mouse while it is open.
  template <typename Run>
  void ReleaseGrabWhile(Run run) {
    if (surface) surface->setMouseGrabEnabled(false);
    run();
    ApplyCapture();
  }

  // Like a Windows capture, the grab holds only while the window is active.
  void ApplyCapture();
};
