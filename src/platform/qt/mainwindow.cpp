// The main window and its input: window messages from the events of the main window and its GL
// surface, the key state, the cursor, the mouse grab and the dropped files.
#include "platform/qt/mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>

#include "platform/qt/qtplatformimpl.h"
#include "platform/qt/testhooks.h"

namespace {

// The local files of a drag, if it carries any.
QStringList DraggedFiles(const QMimeData* data) {
  // Addresses that are not local files are passed over. An empty list makes the drag handlers
  // leave the drag unaccepted.
  QStringList files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files.push_back(url.toLocalFile());
  return files;
}

}  // namespace

// Nothing is handled here: the message waits at the back of the queue until PeekMessage or
// DispatchQueued takes it, in the order posted.
void MainWindowState::Post(unsigned message, unsigned long long wParam, long long lParam) {
  WindowMessage queued;
  queued.window = mainWindow;
  queued.message = message;
  queued.wParam = wParam;
  queued.lParam = lParam;
  messages.push_back(queued);
}

void MainWindowState::DispatchQueued() {
  // A message stays in hand while the procedure works on it. A dialog opened by the procedure runs
  // its own event loop, and input arriving there could otherwise start a second message inside the
  // first.
  if (!procedure || messageInHand) return;
  // The quit message is left for the main loop to take through PeekMessage, and whatever is queued
  // behind it waits too.
  while (!messages.empty() && messages.front().message != kWmQuit) {
    // Copied and removed before the call, because the procedure may post more messages or destroy
    // the window, which clears the queue.
    const WindowMessage message = messages.front();
    messages.pop_front();
    Taken(message);
    procedure(message.window, message.message, message.wParam, message.lParam);
    Handled();
  }
}

// Taken and Handled bracket the work on one message. Only a Pause key-down in a run that mirrors
// its pauses is remembered for counting.
void MainWindowState::Taken(const WindowMessage& message) {
  messageInHand = true;
  pauseInHand =
      message.message == kWmKeyDown && message.wParam == kVkPause && HandledPausesMirrored();
}

// PeekMessage calls this first, since asking for the next message is how the main loop shows it is
// done with the last. With no message in hand it changes nothing.
void MainWindowState::Handled() {
  messageInHand = false;
  if (!pauseInHand) return;
  pauseInHand = false;
  ++pausesHandled;
}

void MainWindowState::Key(QKeyEvent* event, bool down) {
  int key = VirtualKeyOf(*event);
  if (key == 0) return;
  // Auto-repeat repeats the key-down message only, as the Windows keyboard does.
  if (!down && event->isAutoRepeat()) return;
  // Done before this key is recorded, so that the late key-up of a modifier is queued ahead of the
  // new key-down.
  if (down) ReleaseModifiersUpElsewhere(event->modifiers());
  KeyState& state = keys[key];
  // Only the step from up to down counts as a press, so auto-repeat does not set the flag again.
  // The flag lets a short tap between two queries still be seen by GetAsyncKeyState.
  if (down && !state.down) state.pressedSinceQuery = true;
  state.down = down;
  // Alt+F4 is Exit's key: the window procedure closes the window for it.
  Post(down ? kWmKeyDown : kWmKeyUp, static_cast<unsigned>(key), 0);
}

// A modifier let go while another window had the keyboard sends no release here. If Shift is still
// noted as down and A arrives without ShiftModifier, Shift is marked up and its kWmKeyUp is posted
// first.
void MainWindowState::ReleaseModifiersUpElsewhere(Qt::KeyboardModifiers modifiers) {
  const std::pair<int, Qt::KeyboardModifier> modifierKeys[] = {
      {kVkShift, Qt::ShiftModifier}, {kVkControl, Qt::ControlModifier}, {kVkMenu, Qt::AltModifier}};
  for (auto [key, modifier] : modifierKeys) {
    auto found = keys.find(key);
    if (found == keys.end() || !found->second.down || (modifiers & modifier)) continue;
    found->second.down = false;
    Post(kWmKeyUp, static_cast<unsigned>(key), 0);
  }
}

// The message carries no path: for three files there are three paths and three messages, and each
// message is meant to be answered by one TakeDroppedFile. Both queues keep the same order.
void MainWindowState::Drop(const QStringList& files) {
  for (const QString& file : files) {
    droppedFiles.push_back(file.toStdString());
    Post(kWmDropFiles, 0, 0);
  }
}

// Qt gives logical coordinates while the messages use device pixels: at a ratio of 1.5 the point
// (100, 40) becomes (150, 60). The surface must exist.
long long MainWindowState::MousePosition(QMouseEvent* event) const {
  const qreal ratio = surface->devicePixelRatio();
  const QPointF position = event->position() * ratio;
  return MakeLParam(static_cast<int>(position.x()), static_cast<int>(position.y()));
}

unsigned long long MainWindowState::MouseKeyFlags(QMouseEvent* event) {
  unsigned long long flags = 0;
  if (event->buttons() & Qt::LeftButton) flags |= kMkLButton;
  if (event->modifiers() & Qt::ShiftModifier) flags |= kMkShift;
  return flags;
}

// The request waits for the event loop, so that the closing of a dialog is finished first. By then
// the surface may be gone, which the QPointer shows, or a menu may be open, which keeps the
// keyboard.
void MainWindowState::FocusSurface() {
  if (!surface || !mainWindow) return;
  QPointer<GLSurface> target = surface;
  QTimer::singleShot(0, [target] {
    if (target && !QApplication::activePopupWidget()) target->requestActivate();
  });
}

// Submenus are closed one after another from the innermost. A popup that refuses to close ends the
// loop, which would otherwise never finish.
void MainWindowState::CloseMenus() {
  while (QWidget* popup = QApplication::activePopupWidget())
    if (!popup->close()) break;
}

// The grab needs both the program's wish and an active window that is not minimised. The wish
// stays in captureWanted, so the grab returns when the user switches back to the window.
void MainWindowState::ApplyCapture() {
  if (!surface) return;
  bool active = mainWindow && mainWindow->isActiveWindow() && !mainWindow->isMinimized();
  surface->setMouseGrabEnabled(captureWanted && active);
}

void GLSurface::keyPressEvent(QKeyEvent* event) {
  state_.Key(event, true);
}
void GLSurface::keyReleaseEvent(QKeyEvent* event) {
  state_.Key(event, false);
}

void GLSurface::mouseMoveEvent(QMouseEvent* event) {
  // The cursor of the window comes back at the first move outside flying mode.
  if (!state_.captureWanted && state_.cursorHidden) {
    unsetCursor();
    state_.cursorHidden = false;
  }
  state_.Post(kWmMouseMove, MainWindowState::MouseKeyFlags(event), state_.MousePosition(event));
}

void GLSurface::mousePressEvent(QMouseEvent* event) {
  // A click in the view closes an open menu, as a click anywhere outside it does.
  if (QApplication::activePopupWidget()) {
    // This click is used up by closing the menu; no button message is posted for it.
    MainWindowState::CloseMenus();
    return;
  }
  if (event->button() == Qt::RightButton)
    state_.Post(kWmRButtonDown, MainWindowState::MouseKeyFlags(event), state_.MousePosition(event));
  if (event->button() != Qt::LeftButton) return;
  state_.Post(kWmLButtonDown, MainWindowState::MouseKeyFlags(event), state_.MousePosition(event));
}

// The size is posted in device pixels, as mouse positions are: 800 x 600 at a ratio of 1.25 is
// reported as 1000 x 750.
void GLSurface::resizeEvent(QResizeEvent*) {
  const qreal ratio = devicePixelRatio();
  state_.Post(kWmSize, 0,
              MakeLParam(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio)));
}

bool GLSurface::event(QEvent* event) {
  // QWindow has no drag handlers to override, so drags over the view are caught here; MainWindow
  // handles those over the rest of the window. The enter and move events both derive from
  // QDropEvent, which makes the cast valid.
  if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
    auto* drag = static_cast<QDropEvent*>(event);
    if (!DraggedFiles(drag->mimeData()).isEmpty()) drag->acceptProposedAction();
    return true;
  }
  if (event->type() == QEvent::Drop) {
    auto* drop = static_cast<QDropEvent*>(event);
    state_.Drop(DraggedFiles(drop->mimeData()));
    drop->acceptProposedAction();
    return true;
  }
  return QWindow::event(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!DraggedFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  state_.Drop(DraggedFiles(event->mimeData()));
  event->acceptProposedAction();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The program tears the window down itself after the main loop.
  event->ignore();
  // The close is only a request, handled after the input queued before it.
  state_.Post(kWmClose, 0, 0);
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) {
    bool minimised = isMinimized();
    bool wasMinimised =
        (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized) != 0;
    // This event also comes when the window is maximised or goes full screen; only a change into
    // or out of the minimised state is posted.
    if (minimised != wasMinimised)
      state_.Post(kWmActivate, MakeWParam(minimised ? kWaInactive : kWaActive, minimised ? 1 : 0),
                  0);
  } else if (event->type() == QEvent::ActivationChange) {
    state_.Post(kWmActivate,
                MakeWParam(isActiveWindow() ? kWaActive : kWaInactive, isMinimized() ? 1 : 0), 0);
    // The grab follows at once, without waiting for the posted message, so the pointer is free as
    // soon as another window is active.
    state_.ApplyCapture();
  }
}

// Keys that reach the main window instead of the GL surface share the same key table and queue.
void MainWindow::keyPressEvent(QKeyEvent* event) {
  state_.Key(event, true);
}
void MainWindow::keyReleaseEvent(QKeyEvent* event) {
  state_.Key(event, false);
}

void QtPlatform::ShowCursor(bool visible) {
  impl_->window.cursorHidden = !visible;
  if (!impl_->window.surface) return;
  if (visible) {
    impl_->window.surface->unsetCursor();
  } else {
    impl_->window.surface->setCursor(Qt::BlankCursor);
  }
}

void QtPlatform::SetCursorPos(int x, int y) {
  QScreen* screen = impl_->window.mainWindow ? impl_->window.mainWindow->screen()
                                             : QGuiApplication::primaryScreen();
  if (screen) QCursor::setPos(screen, x, y);
}

void QtPlatform::CaptureMouse(bool capture) {
  // No menu stays open after a switch of the mode.
  MainWindowState::CloseMenus();
  impl_->window.captureWanted = capture;
  impl_->window.ApplyCapture();
}

// The high bit says the key is down or was pressed since the last query, the low bit that it was
// pressed since then. A tap between two queries gives 0x8001 once and then 0; a held key gives
// 0x8001 and then 0x8000. Reading clears the press, so a second caller would miss it.
short QtPlatform::GetAsyncKeyState(int virtualKey) {
  auto found = impl_->window.keys.find(virtualKey);
  if (found == impl_->window.keys.end()) return 0;
  KeyState& state = found->second;
  const bool down = state.down || state.pressedSinceQuery;
  unsigned result = (down ? 0x8000u : 0u) | (state.pressedSinceQuery ? 1u : 0u);
  state.pressedSinceQuery = false;
  return static_cast<short>(result);
}

// Display modes are not changed: the window system keeps its own.
bool QtPlatform::ChangeDisplayMode(int, int, int) {
  return false;
}

void QtPlatform::RestoreDisplayMode() {}

WindowHandle QtPlatform::CreateMainWindow(const std::string& title, int clientWidth,
                                          int clientHeight) {
  if (impl_->window.mainWindow) return nullptr;
  impl_->window.mainWindow = new MainWindow(impl_->window);
  QCoreApplication::instance()->installEventFilter(&impl_->window.inputOrder);
  MainWindow* window = impl_->window.mainWindow;
  window->setWindowTitle(QString::fromStdString(title));
  // The menus must be built before the resize below, which adds the menu bar's height to the
  // client height.
  impl_->menus.Build();
  impl_->window.surface = new GLSurface(impl_->window);
  // The container takes ownership of the surface and the main window owns the container, so
  // deleting the main window deletes all three.
  QWidget* container = QWidget::createWindowContainer(impl_->window.surface, window);
  container->setFocusPolicy(Qt::StrongFocus);
  container->setMinimumSize(1, 1);
  window->setCentralWidget(container);
  // A client height of 600 with a menu bar of 24 makes a window 624 high. Saved geometry, if
  // restored below, replaces this size and the position.
  window->resize(clientWidth, clientHeight + window->menuBar()->sizeHint().height());
  window->move(0, 0);
  window->setAcceptDrops(true);
  // A scripted run keeps the size asked for, whatever the user's last window was.
  if (!impl_->script) window->restoreGeometry(impl_->settings.ReadBytes("Window/geometry"));
  return window;
}

bool QtPlatform::DestroyMainWindow(WindowHandle window) {
  if (!window || window != impl_->window.mainWindow) return false;
  if (!impl_->script) {
    // Without the docks' widths: the docks shown now grow the window again at the next start.
    MainWindow* main = impl_->window.mainWindow;
    // A window 1400 wide with 300 added by docks is saved as 1100. A maximised or full-screen
    // window is not resized.
    if (const int grown = impl_->window.docks.Grown();
        grown > 0 && !main->isMaximized() && !main->isFullScreen()) {
      main->hide();
      main->resize(std::max(main->width() - grown, 1), main->height());
    }
    impl_->settings.WriteBytes("Window/geometry", main->saveGeometry());
  }
  // The menus and the event filter are detached while the window still exists.
  impl_->menus.Forget();
  QCoreApplication::instance()->removeEventFilter(&impl_->window.inputOrder);
  delete impl_->window.mainWindow;
  impl_->window.mainWindow = nullptr;
  // Only cleared, not deleted: the surface went with the main window.
  impl_->window.surface = nullptr;
  // The queued messages hold the deleted window's handle, so they are dropped. A quit message goes
  // with them, so it has to be posted after this call to reach the main loop.
  impl_->window.messages.clear();
  return true;
}

// The surface itself serves as the device context. Nothing is allocated or counted, so
// ReleaseDeviceContext only checks the pair.
DeviceContextHandle QtPlatform::GetDeviceContext(WindowHandle window) {
  if (!window || window != impl_->window.mainWindow) return nullptr;
  return impl_->window.surface;
}

bool QtPlatform::ReleaseDeviceContext(WindowHandle window, DeviceContextHandle dc) {
  return window == impl_->window.mainWindow && dc == impl_->window.surface;
}

double QtPlatform::RefreshRate() {
  const QScreen* screen = impl_->window.mainWindow ? impl_->window.mainWindow->screen()
                                                   : QGuiApplication::primaryScreen();
  return screen ? screen->refreshRate() : 0;
}

void QtPlatform::ShowMainWindow(WindowHandle window) {
  if (window != impl_->window.mainWindow || !window) return;
  impl_->window.mainWindow->show();
  SetForegroundWindow(window);
}

void QtPlatform::SetForegroundWindow(WindowHandle window) {
  if (window != impl_->window.mainWindow || !window) return;
  impl_->window.mainWindow->raise();
  impl_->window.mainWindow->activateWindow();
  // The view is a native window of its own, so activating the main window is not enough to give it
  // the keyboard.
  if (impl_->window.surface) impl_->window.surface->requestActivate();
}

bool QtPlatform::GetWindowRect(WindowHandle window, WindowRect& rect) {
  if (!window || window != impl_->window.mainWindow) return false;
  const QRect frame = impl_->window.mainWindow->frameGeometry();
  rect.left = frame.left();
  rect.top = frame.top();
  // The right and bottom edges lie one past the last pixel: left 100 and width 800 give 900, where
  // QRect::right() would give 899.
  rect.right = frame.left() + frame.width();
  rect.bottom = frame.top() + frame.height();
  return true;
}

bool QtPlatform::PeekMessage(WindowMessage& message) {
  MainWindowState& window = impl_->window;
  window.Handled();
  // Qt's events are fetched only once the queue is empty, so messages already waiting are handed
  // out first.
  if (window.messages.empty()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // processEvents leaves deferred deletions alone, and without this line windows closed with
    // deleteLater would pile up while the program runs its own loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  if (window.messages.empty()) return false;
  message = window.messages.front();
  window.messages.pop_front();
  window.Taken(message);
  return true;
}

void QtPlatform::FramePresented(bool groundWaiting) {
  MainWindowState& window = impl_->window;
  // The counts differ only if a Pause has been handled since the last mirroring, so an ordinary
  // frame ends here.
  if (window.pausesMirrored == window.pausesHandled) return;
  // As a scripted screenshot, a view whose ground cannot be painted is given up on at last.
  constexpr int kMostFramesWaited = 200;
  // The counter rises only while the ground is waiting: 199 such frames return here and the 200th
  // goes on regardless.
  if (groundWaiting && ++window.framesWaited < kMostFramesWaited) return;
  window.framesWaited = 0;
  // Several pauses handled before this frame are reported together. The outliner is mirrored
  // before the count is, so that its state is up to date when the count appears.
  window.pausesMirrored = window.pausesHandled;
  impl_->outliner.MirrorNow();
  MirrorHandledPauses(window.pausesHandled);
}

// Quit joins the back of the queue, so messages posted earlier are still handled before it.
void QtPlatform::PostQuitMessage(int exitCode) {
  impl_->window.Post(kWmQuit, static_cast<unsigned long long>(exitCode), 0);
}

void QtPlatform::SetWindowTitle(WindowHandle window, const std::string& title) {
  if (window && window == impl_->window.mainWindow)
    impl_->window.mainWindow->setWindowTitle(QString::fromStdString(title));
}

// Hands out the oldest dropped path once; an empty string means that none is left.
std::string QtPlatform::TakeDroppedFile() {
  if (impl_->window.droppedFiles.empty()) return std::string();
  std::string path = impl_->window.droppedFiles.front();
  impl_->window.droppedFiles.pop_front();
  return path;
}
