#include "platform/qt/qtplatform.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <map>

#include "platform/qt/qtinternal.h"

namespace {

// The GL client area: a native window whose events become window messages.
class GLSurface : public QWindow {
 public:
  explicit GLSurface(QtPlatform::Impl& impl) : impl_(impl) { setSurfaceType(OpenGLSurface); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QtPlatform::Impl& impl_;
};

// The top-level window with menu 105; closing it becomes the close message.
class MainWindow : public QMainWindow {
 public:
  explicit MainWindow(QtPlatform::Impl& impl) : impl_(impl) {}

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QtPlatform::Impl& impl_;
};

// The local files of a drag, if it carries any.
QStringList DraggedFiles(const QMimeData* data) {
  QStringList files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files.push_back(url.toLocalFile());
  return files;
}

// Events arrive in batches between frames, so a press and its release can both land before the
// next query; such a key still counts as down at that query.
class KeyState {
 public:
  bool down = false;
  bool pressedSinceQuery = false;
};

}  // namespace

class QtPlatform::Impl {
 public:
  MainWindow* mainWindow = nullptr;
  GLSurface* surface = nullptr;
  QOpenGLContext* context = nullptr;
  QSurfaceFormat format;
  // Off-screen surfaces and their contexts, owned here.
  std::vector<QOffscreenSurface*> offscreenSurfaces;
  std::vector<QOpenGLContext*> offscreenContexts;
  std::map<int, QAction*> menuActions;
  std::deque<WindowMessage> messages;
  std::map<int, KeyState> keys;
  bool cursorHidden = false;
  bool captureWanted = false;
  QFont font;
  bool fontCreated = false;
  std::unique_ptr<HeadlessPlatform> script;  // answers for a non-interactive run
  ViewerSettings settings;
  QMenu* recentMenu = nullptr;
  std::deque<std::string> droppedFiles;

  void Post(unsigned message, unsigned long long wParam, long long lParam) {
    WindowMessage queued;
    queued.window = mainWindow;
    queued.message = message;
    queued.wParam = wParam;
    queued.lParam = lParam;
    messages.push_back(queued);
  }

  void Key(QKeyEvent* event, bool down) {
    int key = VirtualKeyOf(*event);
    if (key == 0) return;
    // Auto-repeat repeats the key-down message only, as the Windows keyboard does.
    if (!down && event->isAutoRepeat()) return;
    if (down) ReleaseModifiersUpElsewhere(event->modifiers());
    KeyState& state = keys[key];
    if (down && !state.down) state.pressedSinceQuery = true;
    state.down = down;
    Post(down ? kWmKeyDown : kWmKeyUp, static_cast<unsigned>(key), 0);
    // Alt+F4 closes the window, as the default window procedure of Windows does; without a
    // window manager nothing else would.
    if (down && key == kVkF4 && (event->modifiers() & Qt::AltModifier)) Post(kWmClose, 0, 0);
  }

  // A modifier released while a menu or a dialog had the keyboard sent its key-up there.
  void ReleaseModifiersUpElsewhere(Qt::KeyboardModifiers modifiers) {
    const std::pair<int, Qt::KeyboardModifier> modifierKeys[] = {{kVkShift, Qt::ShiftModifier},
                                                                 {kVkControl, Qt::ControlModifier},
                                                                 {kVkMenu, Qt::AltModifier}};
    for (auto [key, modifier] : modifierKeys) {
      auto found = keys.find(key);
      if (found == keys.end() || !found->second.down || (modifiers & modifier)) continue;
      found->second.down = false;
      Post(kWmKeyUp, static_cast<unsigned>(key), 0);
    }
  }

  void Drop(const QStringList& files) {
    for (const QString& file : files) {
      droppedFiles.push_back(file.toStdString());
      Post(kWmDropFiles, 0, 0);
    }
  }

  long long MousePosition(QMouseEvent* event) const {
    const qreal ratio = surface->devicePixelRatio();
    const QPointF position = event->position() * ratio;
    return MakeLParam(static_cast<int>(position.x()), static_cast<int>(position.y()));
  }

  static unsigned long long MouseKeyFlags(QMouseEvent* event) {
    unsigned long long flags = 0;
    if (event->buttons() & Qt::LeftButton) flags |= kMkLButton;
    if (event->modifiers() & Qt::ShiftModifier) flags |= kMkShift;
    return flags;
  }

  // Keys go to the GL surface again once a menu or a box has taken the focus.
  void FocusSurface() {
    if (!surface || !mainWindow) return;
    QPointer<GLSurface> target = surface;
    QTimer::singleShot(0, [target] {
      if (target) target->requestActivate();
    });
  }

  // A box or dialog opened in flying mode gets the mouse while it is open.
  template <typename Run>
  void ReleaseGrabWhile(Run run) {
    if (surface) surface->setMouseGrabEnabled(false);
    run();
    ApplyCapture();
  }

  // Like a Windows capture, the grab holds only while the window is active.
  void ApplyCapture() {
    if (!surface) return;
    bool active = mainWindow && mainWindow->isActiveWindow() && !mainWindow->isMinimized();
    surface->setMouseGrabEnabled(captureWanted && active);
  }

  QOffscreenSurface* Offscreen(DeviceContextHandle dc) const {
    for (QOffscreenSurface* candidate : offscreenSurfaces)
      if (candidate == dc) return candidate;
    return nullptr;
  }
  QOpenGLContext* OffscreenContext(GLContextHandle handle) const {
    for (QOpenGLContext* candidate : offscreenContexts)
      if (candidate == handle) return candidate;
    return nullptr;
  }
  // The window's context or an off-screen one.
  QOpenGLContext* AnyContext(GLContextHandle handle) const {
    if (handle && handle == context) return context;
    return OffscreenContext(handle);
  }

  QAction* AddCommand(QMenu* menu, const QString& text, int command, bool checkable, bool checked) {
    QAction* action = menu->addAction(text);
    action->setCheckable(checkable);
    action->setChecked(checked);
    // The window procedure sets check marks itself; the action only reports the command.
    QObject::connect(action, &QAction::triggered, action,
                     [this, command] { Post(kWmCommand, static_cast<unsigned>(command), 0); });
    menuActions[command] = action;
    return action;
  }

  // The shortcut is shown after the tab; the window procedure handles its key.
  void AddCommand(QMenu* menu, const MenuItem& item) {
    QString text = QString::fromStdString(item.text);
    if (!item.shortcut.empty()) text += "\t" + QString::fromStdString(item.shortcut);
    QAction* action = AddCommand(menu, text, item.command, item.checkable, item.checked);
    if (bool (*enabled)() = item.enabled) {
      action->setEnabled(enabled());
      QObject::connect(menu, &QMenu::aboutToShow, action,
                       [action, enabled] { action->setEnabled(enabled()); });
    }
  }

  // Menu 105 of the window class, in the order of its items.
  std::vector<MenuItem> menuItems;
  std::map<std::string, QMenu*> menus;  // by path

  QMenu* AddMenu(QMenu* parent, const std::string& title) {
    const QString text = QString::fromStdString(title);
    QMenu* menu = parent ? parent->addMenu(text) : mainWindow->menuBar()->addMenu(text);
    QObject::connect(menu, &QMenu::aboutToHide, menu, [this] { FocusSurface(); });
    return menu;
  }

  QMenu* MenuAt(const std::string& path) {
    auto found = menus.find(path);
    if (found != menus.end()) return found->second;
    const size_t slash = path.rfind('/');
    QMenu* menu = slash == std::string::npos
                      ? AddMenu(nullptr, path)
                      : AddMenu(MenuAt(path.substr(0, slash)), path.substr(slash + 1));
    menus[path] = menu;
    return menu;
  }

  void BuildMenu() {
    for (const MenuItem& item : menuItems) {
      QMenu* menu = MenuAt(item.menu);
      switch (item.kind) {
        case MenuItem::kCommand:
          AddCommand(menu, item);
          break;
        case MenuItem::kSeparator:
          menu->addSeparator();
          break;
        case MenuItem::kRecentLevels:
          recentMenu = AddMenu(menu, item.text);
          recentMenu->addAction("(none)")->setEnabled(false);
          break;
        case MenuItem::kShowHide:
          AddShowHidePlace(menu);
          break;
      }
    }
  }

  // The show/hide check items of the level, rebuilt each time their menu opens (the level
  // loads after the menu is made), before an invisible action that marks their place.
  QMenu* viewMenu = nullptr;
  std::vector<QAction*> showHideActions;
  QAction* showHideEnd = nullptr;

  void AddShowHidePlace(QMenu* menu) {
    viewMenu = menu;
    showHideEnd = menu->addAction(QString());
    showHideEnd->setVisible(false);
    QObject::connect(viewMenu, &QMenu::aboutToShow, viewMenu, [this] { RebuildShowHide(); });
  }

  void RebuildShowHide() {
    for (QAction* action : showHideActions) {
      for (auto it = menuActions.begin(); it != menuActions.end();)
        it = it->second == action ? menuActions.erase(it) : std::next(it);
      delete action;
    }
    showHideActions.clear();
    for (const MenuItem& entry : ShowHideEntries()) {
      QAction* action = AddCommand(viewMenu, QString::fromStdString(entry.text), entry.command,
                                   entry.checkable, entry.checked);
      viewMenu->removeAction(action);
      viewMenu->insertAction(showHideEnd, action);
      showHideActions.push_back(action);
    }
  }

  void SetRecentLevels(const std::vector<std::string>& labels, int firstCommand) {
    if (!recentMenu) return;
    for (QAction* action : recentMenu->actions()) {
      for (auto it = menuActions.begin(); it != menuActions.end();)
        it = it->second == action ? menuActions.erase(it) : std::next(it);
      recentMenu->removeAction(action);
      action->deleteLater();
    }
    if (labels.empty()) recentMenu->addAction("(none)")->setEnabled(false);
    for (size_t i = 0; i < labels.size(); ++i)
      AddCommand(recentMenu, QString::fromStdString(labels[i]), firstCommand + static_cast<int>(i),
                 false, false);
  }
};

namespace {

void GLSurface::keyPressEvent(QKeyEvent* event) {
  impl_.Key(event, true);
}
void GLSurface::keyReleaseEvent(QKeyEvent* event) {
  impl_.Key(event, false);
}

void GLSurface::mouseMoveEvent(QMouseEvent* event) {
  // The cursor of the window comes back at the first move outside flying mode.
  if (!impl_.captureWanted && impl_.cursorHidden) {
    unsetCursor();
    impl_.cursorHidden = false;
  }
  impl_.Post(kWmMouseMove, QtPlatform::Impl::MouseKeyFlags(event), impl_.MousePosition(event));
}

void GLSurface::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  impl_.Post(kWmLButtonDown, QtPlatform::Impl::MouseKeyFlags(event), impl_.MousePosition(event));
}

void GLSurface::resizeEvent(QResizeEvent*) {
  const qreal ratio = devicePixelRatio();
  impl_.Post(kWmSize, 0,
             MakeLParam(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio)));
}

bool GLSurface::event(QEvent* event) {
  if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
    auto* drag = static_cast<QDropEvent*>(event);
    if (!DraggedFiles(drag->mimeData()).isEmpty()) drag->acceptProposedAction();
    return true;
  }
  if (event->type() == QEvent::Drop) {
    auto* drop = static_cast<QDropEvent*>(event);
    impl_.Drop(DraggedFiles(drop->mimeData()));
    drop->acceptProposedAction();
    return true;
  }
  return QWindow::event(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!DraggedFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  impl_.Drop(DraggedFiles(event->mimeData()));
  event->acceptProposedAction();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The program tears the window down itself after the main loop.
  event->ignore();
  impl_.Post(kWmClose, 0, 0);
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) {
    bool minimised = isMinimized();
    bool wasMinimised =
        (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized) != 0;
    if (minimised != wasMinimised)
      impl_.Post(kWmActivate, MakeWParam(minimised ? kWaInactive : kWaActive, minimised ? 1 : 0),
                 0);
  } else if (event->type() == QEvent::ActivationChange) {
    impl_.Post(kWmActivate,
               MakeWParam(isActiveWindow() ? kWaActive : kWaInactive, isMinimized() ? 1 : 0), 0);
    impl_.ApplyCapture();
  }
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  impl_.Key(event, true);
}
void MainWindow::keyReleaseEvent(QKeyEvent* event) {
  impl_.Key(event, false);
}

QMessageBox::Icon IconOf(unsigned style) {
  switch (style & 0xF0) {
    case kBoxIconStop:
      return QMessageBox::Critical;
    case kBoxIconExclamation:
      return QMessageBox::Warning;
    case kBoxIconInformation:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

}  // namespace

QtPlatform::QtPlatform() : impl_(std::make_unique<Impl>()) {}

QtPlatform::~QtPlatform() {
  for (QOpenGLContext* context : impl_->offscreenContexts) delete context;
  for (QOffscreenSurface* surface : impl_->offscreenSurfaces) delete surface;
  delete impl_->context;
  delete impl_->mainWindow;
}

void QtPlatform::SetNonInteractive(bool nonInteractive) {
  impl_->script.reset(nonInteractive ? new HeadlessPlatform : nullptr);
  if (!impl_->script) return;
  impl_->script->echoBoxesToStderr = true;
  // Test hook: VELDVIEW_FILE_ANSWERS names a file whose lines answer the file dialogs in order.
  QFile answers(qEnvironmentVariable("VELDVIEW_FILE_ANSWERS"));
  if (!answers.fileName().isEmpty() && answers.open(QIODevice::ReadOnly | QIODevice::Text)) {
    for (const QByteArray& line : answers.readAll().split('\n'))
      if (!line.isEmpty()) impl_->script->fileAnswers.push_back(line.toStdString());
  }
}

int QtPlatform::MessageBox(const std::string& text, const std::string& title, unsigned style) {
  if (impl_->script) return impl_->script->MessageBox(text, title, style);
  QWidget* owner = (style & kBoxOwnedByMainWindow) ? impl_->mainWindow : nullptr;
  QMessageBox box(IconOf(style), QString::fromStdString(title), QString::fromStdString(text),
                  QMessageBox::NoButton, owner);
  // The text may carry paths and settings values: never read as rich text.
  box.setTextFormat(Qt::PlainText);
  struct Button {
    QMessageBox::StandardButton button;
    int result;
  };
  std::vector<Button> buttons;
  switch (style & 0xF) {
    case kBoxOkCancel:
      buttons = {{QMessageBox::Ok, kIdOk}, {QMessageBox::Cancel, kIdCancel}};
      break;
    case kBoxYesNo:
      buttons = {{QMessageBox::Yes, kIdYes}, {QMessageBox::No, kIdNo}};
      break;
    case kBoxRetryCancel:
      buttons = {{QMessageBox::Retry, kIdRetry}, {QMessageBox::Cancel, kIdCancel}};
      break;
    default:
      buttons = {{QMessageBox::Ok, kIdOk}};
      break;
  }
  for (const Button& b : buttons) box.addButton(b.button);
  box.setDefaultButton(buttons.front().button);
  impl_->ReleaseGrabWhile([&box] { box.exec(); });
  impl_->FocusSurface();
  QAbstractButton* clicked = box.clickedButton();
  for (const Button& b : buttons)
    if (clicked == box.button(b.button)) return b.result;
  // Closed by Escape or the close box: the cancelling button, or OK for a single button.
  return buttons.size() > 1 ? buttons.back().result : kIdOk;
}

std::string QtPlatform::ChooseFile(const std::string& initialDirectory,
                                   const std::string& initialFileName, const std::string& title,
                                   const std::string& filterDescription,
                                   const std::string& filterPattern) {
  if (impl_->script)
    return impl_->script->ChooseFile(initialDirectory, initialFileName, title, filterDescription,
                                     filterPattern);
  QFileDialog dialog(impl_->mainWindow, QString::fromStdString(title),
                     QString::fromStdString(initialDirectory));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilter(QString::fromStdString(filterDescription + " (" + filterPattern + ")"));
  if (!initialFileName.empty()) dialog.selectFile(QString::fromStdString(initialFileName));
  bool accepted = false;
  impl_->ReleaseGrabWhile([&] { accepted = dialog.exec() == QDialog::Accepted; });
  impl_->FocusSurface();
  if (!accepted || dialog.selectedFiles().isEmpty()) return std::string();
  return dialog.selectedFiles().front().toStdString();
}

std::string QtPlatform::ChooseSaveFile(const std::string& initialDirectory,
                                       const std::string& initialFileName, const std::string& title,
                                       const std::string& filterDescription,
                                       const std::string& filterPattern) {
  if (impl_->script)
    return impl_->script->ChooseSaveFile(initialDirectory, initialFileName, title,
                                         filterDescription, filterPattern);
  QString directory = QString::fromStdString(initialDirectory);
  if (directory.isEmpty())
    directory = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  QFileDialog dialog(impl_->mainWindow, QString::fromStdString(title), directory);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(QString::fromStdString(filterDescription + " (" + filterPattern + ")"));
  QString suffix = QString::fromStdString(filterPattern).section('.', -1);
  if (!suffix.isEmpty() && !suffix.contains('*')) dialog.setDefaultSuffix(suffix);
  if (!initialFileName.empty()) dialog.selectFile(QString::fromStdString(initialFileName));
  const bool accepted = dialog.exec() == QDialog::Accepted;
  impl_->FocusSurface();
  if (!accepted || dialog.selectedFiles().isEmpty()) return std::string();
  return dialog.selectedFiles().front().toStdString();
}

void QtPlatform::ShowCursor(bool visible) {
  impl_->cursorHidden = !visible;
  if (!impl_->surface) return;
  if (visible) {
    impl_->surface->unsetCursor();
  } else {
    impl_->surface->setCursor(Qt::BlankCursor);
  }
}

void QtPlatform::SetCursorPos(int x, int y) {
  QScreen* screen =
      impl_->mainWindow ? impl_->mainWindow->screen() : QGuiApplication::primaryScreen();
  if (screen) QCursor::setPos(screen, x, y);
}

void QtPlatform::CaptureMouse(bool capture) {
  impl_->captureWanted = capture;
  impl_->ApplyCapture();
}

short QtPlatform::GetAsyncKeyState(int virtualKey) {
  auto found = impl_->keys.find(virtualKey);
  if (found == impl_->keys.end()) return 0;
  KeyState& state = found->second;
  const bool down = state.down || state.pressedSinceQuery;
  unsigned result = (down ? 0x8000u : 0u) | (state.pressedSinceQuery ? 1u : 0u);
  state.pressedSinceQuery = false;
  return static_cast<short>(result);
}

bool QtPlatform::RegisterWindowClass(const std::vector<MenuItem>& menu) {
  impl_->menuItems = menu;
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

bool QtPlatform::UnregisterWindowClass() {
  return true;
}

// Display modes are not changed: the window system keeps its own.
bool QtPlatform::ChangeDisplayMode(int, int, int) {
  return false;
}

void QtPlatform::RestoreDisplayMode() {}

WindowHandle QtPlatform::CreateMainWindow(const std::string& title, int clientWidth,
                                          int clientHeight) {
  if (impl_->mainWindow) return nullptr;
  impl_->mainWindow = new MainWindow(*impl_);
  MainWindow* window = impl_->mainWindow;
  window->setWindowTitle(QString::fromStdString(title));
  impl_->BuildMenu();
  impl_->surface = new GLSurface(*impl_);
  QWidget* container = QWidget::createWindowContainer(impl_->surface, window);
  container->setFocusPolicy(Qt::StrongFocus);
  container->setMinimumSize(1, 1);
  window->setCentralWidget(container);
  window->resize(clientWidth, clientHeight + window->menuBar()->sizeHint().height());
  window->move(0, 0);
  window->setAcceptDrops(true);
  // A scripted run keeps the size asked for, whatever the user's last window was.
  if (!impl_->script) window->restoreGeometry(impl_->settings.ReadBytes("Window/geometry"));
  return window;
}

bool QtPlatform::DestroyMainWindow(WindowHandle window) {
  if (!window || window != impl_->mainWindow) return false;
  if (!impl_->script)
    impl_->settings.WriteBytes("Window/geometry", impl_->mainWindow->saveGeometry());
  impl_->recentMenu = nullptr;
  impl_->viewMenu = nullptr;
  impl_->showHideActions.clear();
  impl_->showHideEnd = nullptr;
  impl_->menus.clear();
  delete impl_->mainWindow;
  impl_->mainWindow = nullptr;
  impl_->surface = nullptr;
  impl_->menuActions.clear();
  impl_->messages.clear();
  return true;
}

DeviceContextHandle QtPlatform::GetDeviceContext(WindowHandle window) {
  if (!window || window != impl_->mainWindow) return nullptr;
  return impl_->surface;
}

bool QtPlatform::ReleaseDeviceContext(WindowHandle window, DeviceContextHandle dc) {
  return window == impl_->mainWindow && dc == impl_->surface;
}

int QtPlatform::ChoosePixelFormat(DeviceContextHandle dc, const PixelFormatRequest& request) {
  if (!dc || dc != impl_->surface) return 0;
  // The default version gives a compatibility context with the legacy functions.
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setSwapBehavior(request.doubleBuffer ? QSurfaceFormat::DoubleBuffer
                                              : QSurfaceFormat::SingleBuffer);
  const int channelBits = request.colorBits >= 24 ? request.colorBits / 3 : 8;
  format.setRedBufferSize(channelBits);
  format.setGreenBufferSize(channelBits);
  format.setBlueBufferSize(channelBits);
  format.setDepthBufferSize(request.depthBits);
  format.setStencilBufferSize(request.stencilBits);
  format.setSwapInterval(1);
  impl_->format = format;
  return 1;
}

bool QtPlatform::SetPixelFormat(DeviceContextHandle dc, int format) {
  if (!dc || dc != impl_->surface || format != 1) return false;
  impl_->surface->setFormat(impl_->format);
  impl_->surface->create();
  return impl_->surface->handle() != nullptr;
}

GLContextHandle QtPlatform::CreateGLContext(DeviceContextHandle dc) {
  if (!dc || dc != impl_->surface || impl_->context) return nullptr;
  auto* context = new QOpenGLContext;
  context->setFormat(impl_->surface->format());
  if (!context->create()) {
    delete context;
    return nullptr;
  }
  impl_->context = context;
  return context;
}

bool QtPlatform::MakeCurrent(DeviceContextHandle dc, GLContextHandle context) {
  if (!context) {
    if (QOpenGLContext* current = QOpenGLContext::currentContext()) current->doneCurrent();
    return true;
  }
  if (QOpenGLContext* offscreen = impl_->OffscreenContext(context)) {
    QOffscreenSurface* surface = impl_->Offscreen(dc);
    return surface && offscreen->makeCurrent(surface);
  }
  if (context != impl_->context || dc != impl_->surface || !impl_->surface) return false;
  return impl_->context->makeCurrent(impl_->surface);
}

bool QtPlatform::DeleteGLContext(GLContextHandle context) {
  if (!context) return false;
  auto& contexts = impl_->offscreenContexts;
  if (auto found = std::find(contexts.begin(), contexts.end(), context); found != contexts.end()) {
    delete *found;
    contexts.erase(found);
    return true;
  }
  if (context != impl_->context) return false;
  delete impl_->context;
  impl_->context = nullptr;
  return true;
}

DeviceContextHandle QtPlatform::CurrentDeviceContext() {
  QOpenGLContext* current = QOpenGLContext::currentContext();
  if (!current || !current->surface()) return nullptr;
  if (impl_->surface && current->surface() == static_cast<QSurface*>(impl_->surface))
    return impl_->surface;
  for (QOffscreenSurface* surface : impl_->offscreenSurfaces)
    if (current->surface() == static_cast<QSurface*>(surface)) return surface;
  return nullptr;
}

GLContextHandle QtPlatform::CurrentGLContext() {
  QOpenGLContext* current = QOpenGLContext::currentContext();
  return impl_->AnyContext(current);
}

DeviceContextHandle QtPlatform::CreateOffscreenSurface() {
  auto* surface = new QOffscreenSurface(impl_->mainWindow ? impl_->mainWindow->screen() : nullptr);
  surface->setFormat(impl_->context ? impl_->context->format() : impl_->format);
  surface->create();
  if (!surface->isValid()) {
    delete surface;
    return nullptr;
  }
  impl_->offscreenSurfaces.push_back(surface);
  return surface;
}

bool QtPlatform::DestroyOffscreenSurface(DeviceContextHandle dc) {
  auto& surfaces = impl_->offscreenSurfaces;
  auto found = std::find(surfaces.begin(), surfaces.end(), dc);
  if (found == surfaces.end()) return false;
  delete *found;
  surfaces.erase(found);
  return true;
}

GLContextHandle QtPlatform::CreateOffscreenGLContext(DeviceContextHandle dc,
                                                     GLContextHandle share) {
  QOffscreenSurface* surface = impl_->Offscreen(dc);
  if (!surface) return nullptr;
  QOpenGLContext* shareContext = impl_->AnyContext(share);
  if (share && !shareContext) return nullptr;
  auto* context = new QOpenGLContext;
  context->setFormat(surface->format());
  if (shareContext) {
    context->setShareContext(shareContext);
    context->setScreen(shareContext->screen());
  }
  if (!context->create() || (shareContext && !QOpenGLContext::areSharing(context, shareContext))) {
    delete context;
    return nullptr;
  }
  impl_->offscreenContexts.push_back(context);
  return context;
}

void* QtPlatform::GetProcAddress(const char* name) {
  QOpenGLContext* current = QOpenGLContext::currentContext();
  if (!current || !name) return nullptr;
  return reinterpret_cast<void*>(current->getProcAddress(name));
}

void QtPlatform::SwapBuffers(DeviceContextHandle dc) {
  if (!impl_->context || dc != impl_->surface || !impl_->surface) return;
  // A hidden or minimised window has nothing to present to.
  if (!impl_->surface->isExposed()) return;
  impl_->context->swapBuffers(impl_->surface);
}

void QtPlatform::ShowMainWindow(WindowHandle window) {
  if (window != impl_->mainWindow || !window) return;
  impl_->mainWindow->show();
  SetForegroundWindow(window);
}

void QtPlatform::SetForegroundWindow(WindowHandle window) {
  if (window != impl_->mainWindow || !window) return;
  impl_->mainWindow->raise();
  impl_->mainWindow->activateWindow();
  if (impl_->surface) impl_->surface->requestActivate();
}

bool QtPlatform::GetWindowRect(WindowHandle window, WindowRect& rect) {
  if (!window || window != impl_->mainWindow) return false;
  const QRect frame = impl_->mainWindow->frameGeometry();
  rect.left = frame.left();
  rect.top = frame.top();
  rect.right = frame.left() + frame.width();
  rect.bottom = frame.top() + frame.height();
  return true;
}

void QtPlatform::CheckMenuItem(WindowHandle, int command, bool checked) {
  auto found = impl_->menuActions.find(command);
  if (found != impl_->menuActions.end()) found->second->setChecked(checked);
}

bool QtPlatform::PeekMessage(WindowMessage& message) {
  if (impl_->messages.empty()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  if (impl_->messages.empty()) return false;
  message = impl_->messages.front();
  impl_->messages.pop_front();
  return true;
}

void QtPlatform::PostQuitMessage(int exitCode) {
  impl_->Post(kWmQuit, static_cast<unsigned long long>(exitCode), 0);
}

bool QtPlatform::CreateFont(const FontRequest& request) {
  QFont font(QString::fromStdString(request.face));
  font.setPixelSize(request.height < 0 ? -request.height : request.height);
  font.setWeight(static_cast<QFont::Weight>(request.weight));
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  // The glyphs become 1-bit bitmaps.
  font.setStyleStrategy(QFont::NoAntialias);
  impl_->font = font;
  impl_->fontCreated = true;
  return true;
}

void QtPlatform::DeleteFont() {
  impl_->fontCreated = false;
}

bool QtPlatform::GlyphBitmaps(int firstChar, int count, std::vector<GlyphBitmap>& glyphs) {
  if (!impl_->fontCreated || count < 0) return false;
  const QFontMetrics metrics(impl_->font);
  glyphs.assign(static_cast<size_t>(count), GlyphBitmap());
  for (int i = 0; i < count; ++i) {
    const QChar character(static_cast<char16_t>(firstChar + i));
    GlyphBitmap& glyph = glyphs[static_cast<size_t>(i)];
    glyph.advance = static_cast<float>(metrics.horizontalAdvance(character));
    const QRect bounds = metrics.boundingRect(character);
    if (bounds.isEmpty()) continue;
    // One pixel of margin on every side; (originX, baseline) is the glyph origin in the image.
    const int width = bounds.width() + 2, height = bounds.height() + 2;
    const int originX = 1 - bounds.left(), baseline = 1 - bounds.top();
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(0);
    QPainter painter(&image);
    painter.setFont(impl_->font);
    painter.setPen(Qt::white);
    painter.drawText(QPoint(originX, baseline), QString(character));
    painter.end();
    glyph.width = width;
    glyph.height = height;
    glyph.xOrigin = static_cast<float>(originX);
    glyph.yOrigin = static_cast<float>(height - baseline);
    const size_t rowBytes = static_cast<size_t>((width + 7) / 8);
    glyph.bits.assign(rowBytes * static_cast<size_t>(height), 0);
    for (int row = 0; row < height; ++row) {
      const uchar* pixels = image.constScanLine(height - 1 - row);
      for (int x = 0; x < width; ++x)
        if (pixels[x] >= 128)
          glyph.bits[static_cast<size_t>(row) * rowBytes + static_cast<size_t>(x / 8)] |=
              static_cast<unsigned char>(0x80 >> (x % 8));
    }
  }
  return true;
}

void QtPlatform::TextExtent(const std::string& text, int& width, int& height) {
  const QFontMetrics metrics(impl_->font);
  width = metrics.horizontalAdvance(
      QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
  height = metrics.height();
}

TextWindow* QtPlatform::CreateInfoWindow() {
  return CreateInfoDialog(impl_->mainWindow);
}

void QtPlatform::OpenStatisticsWindow() {
  if (impl_->mainWindow) OpenStatisticsDialog(impl_->mainWindow);
}

void QtPlatform::OpenTextureBrowser() {
  if (impl_->mainWindow) OpenTextureBrowserDialog(impl_->mainWindow);
}

void QtPlatform::LevelClosing() {
  CloseTextureBrowserDialog();
}

std::string QtPlatform::ReadSetting(const std::string& key) {
  return impl_->settings.Read(key);
}

void QtPlatform::WriteSetting(const std::string& key, const std::string& value) {
  impl_->settings.Write(key, value);
}

bool QtPlatform::SaveImage(const std::string& path, int width, int height,
                           const std::vector<unsigned char>& rgba, std::string& error) {
  return SaveImageFile(path, width, height, rgba, error);
}

std::string QtPlatform::PicturesFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation).toStdString();
}

void QtPlatform::SetClipboardText(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void QtPlatform::SetWindowTitle(WindowHandle window, const std::string& title) {
  if (window && window == impl_->mainWindow)
    impl_->mainWindow->setWindowTitle(QString::fromStdString(title));
}

void QtPlatform::SetRecentLevelsMenu(WindowHandle window, const std::vector<std::string>& labels,
                                     int firstCommand) {
  if (window && window == impl_->mainWindow) impl_->SetRecentLevels(labels, firstCommand);
}

std::string QtPlatform::TakeDroppedFile() {
  if (impl_->droppedFiles.empty()) return std::string();
  std::string path = impl_->droppedFiles.front();
  impl_->droppedFiles.pop_front();
  return path;
}
