// The menus of the main window: actions that post the command message, the recent-levels submenu
// and the show/hide items of the View menu.
#include "platform/qt/menus.h"

#include <QApplication>
#include <QMenuBar>

#include "platform/qt/qtplatformimpl.h"
#include "platform/qt/testhooks.h"
#include "views/menu.h"

// Fills menuActions, the map through which CheckMenuItem finds an action by its command. If two
// items share a command, the map keeps the one added last, and check marks go to that one.
QAction* MenuBar::AddCommand(QMenu* menu, const QString& text, int command, bool checkable,
                             bool checked) {
  QAction* action = menu->addAction(text);
  action->setCheckable(checkable);
  action->setChecked(checked);
  // The window procedure sets check marks itself; the action only reports the command.
  QObject::connect(action, &QAction::triggered, action, [this, command] {
    // Post queues the message, so the command is handled later and not inside the click.
    window_.Post(kWmCommand, static_cast<unsigned>(command), 0);
  });
  menuActions[command] = action;
  return action;
}

// The shortcut is shown after the tab; the window procedure handles its key.
void MenuBar::AddCommand(QMenu* menu, const MenuItem& item) {
  QString text = QString::fromStdString(item.text);
  if (!item.shortcut.empty()) text += "\t" + QString::fromStdString(item.shortcut);
  QAction* action = AddCommand(menu, text, item.command, item.checkable, item.checked);
  if (std::string(*label)() = item.label) {
    const QString shortcut = QString::fromStdString(item.shortcut);
    // The lambda keeps its own copies of the label function and the shortcut. It outlives this
    // call, and RegisterWindowClass can replace menuItems, so a reference to the item could
    // dangle.
    auto refresh = [action, label, shortcut] {
      QString text = QString::fromStdString(label());
      if (!shortcut.isEmpty()) text += "\t" + shortcut;
      action->setText(text);
    };
    refresh();
    QObject::connect(menu, &QMenu::aboutToShow, action, refresh);
  }
  // The state is asked for now and again at each opening of the menu; between openings it can be
  // out of date.
  if (bool (*enabled)() = item.enabled) {
    action->setEnabled(enabled());
    QObject::connect(menu, &QMenu::aboutToShow, action,
                     [action, enabled] { action->setEnabled(enabled()); });
  }
}

QMenu* MenuBar::AddMenu(QMenu* parent, const std::string& title) {
  const QString text = QString::fromStdString(title);
  QMenu* menu = parent ? parent->addMenu(text) : window_.mainWindow->menuBar()->addMenu(text);
  // Submenus are connected too, so FocusSurface runs at each closing, even while the parent menu
  // is still open.
  QObject::connect(menu, &QMenu::aboutToHide, menu, [this] { window_.FocusSurface(); });
  MirrorOpenMenus(menu);
  return menu;
}

// Finds or makes the menu of a path, parents first. For "A/B" with neither made yet, the call for
// "A" adds a top-level menu, then "B" is added below it, and both are stored under their full
// paths.
QMenu* MenuBar::MenuAt(const std::string& path) {
  auto found = menus.find(path);
  if (found != menus.end()) return found->second;
  const size_t slash = path.rfind('/');
  QMenu* menu = slash == std::string::npos
                    ? AddMenu(nullptr, path)
                    : AddMenu(MenuAt(path.substr(0, slash)), path.substr(slash + 1));
  menus[path] = menu;
  return menu;
}

void MenuBar::Build() {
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
        // This submenu is not entered in menus, so MenuAt cannot find it by path.
        recentMenu = AddMenu(menu, item.text);
        recentMenu->addAction("(none)")->setEnabled(false);
        break;
      case MenuItem::kShowHide:
        AddShowHidePlace(menu);
        break;
    }
  }
}

void MenuBar::AddShowHidePlace(QMenu* menu) {
  viewMenu = menu;
  // New entries are inserted before this hidden action, which keeps them in order and ahead of
  // whatever Build adds to the menu afterwards.
  showHideEnd = menu->addAction(QString());
  showHideEnd->setVisible(false);
  QObject::connect(viewMenu, &QMenu::aboutToShow, viewMenu, [this] { RebuildShowHide(); });
}

void MenuBar::RebuildShowHide() {
  for (QAction* action : showHideActions) {
    // The map entries must go before the action is deleted, or CheckMenuItem could reach a dead
    // pointer. The search is by action, so a command that now maps to another action keeps its
    // entry.
    for (auto it = menuActions.begin(); it != menuActions.end();)
      it = it->second == action ? menuActions.erase(it) : std::next(it);
    delete action;
  }
  showHideActions.clear();
  for (const MenuItem& entry : ShowHideEntries()) {
    QAction* action = AddCommand(viewMenu, QString::fromStdString(entry.text), entry.command,
                                 entry.checkable, entry.checked);
    // AddCommand appended the action at the menu's end; removing it there does not delete it.
    viewMenu->removeAction(action);
    viewMenu->insertAction(showHideEnd, action);
    showHideActions.push_back(action);
  }
}

void MenuBar::SetRecentLevels(const std::vector<std::string>& labels, int firstCommand) {
  if (!recentMenu) return;
  // actions() returns a copy of the list, so removing from the menu inside the loop is fine.
  for (QAction* action : recentMenu->actions()) {
    for (auto it = menuActions.begin(); it != menuActions.end();)
      it = it->second == action ? menuActions.erase(it) : std::next(it);
    recentMenu->removeAction(action);
    // Deletion waits for the event loop, so an action still emitting its signal can finish.
    action->deleteLater();
  }
  if (labels.empty()) recentMenu->addAction("(none)")->setEnabled(false);
  // Commands are numbered in label order: with firstCommand 500, three labels get 500, 501 and
  // 502.
  for (size_t i = 0; i < labels.size(); ++i)
    AddCommand(recentMenu, QString::fromStdString(labels[i]), firstCommand + static_cast<int>(i),
               false, false);
}

// Drops the pointers without deleting anything. menuItems stays, so Build can make the menus
// again.
void MenuBar::Forget() {
  recentMenu = nullptr;
  viewMenu = nullptr;
  showHideActions.clear();
  showHideEnd = nullptr;
  menus.clear();
  menuActions.clear();
}

bool QtPlatform::RegisterWindowClass(const std::vector<MenuItem>& menu, WindowProcedure procedure) {
  impl_->menus.menuItems = menu;
  impl_->window.procedure = procedure;
  // False when there is no application object or it is not a QApplication; the menu and procedure
  // are stored either way.
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

bool QtPlatform::UnregisterWindowClass() {
  return true;
}

void QtPlatform::CheckMenuItem(WindowHandle, int command, bool checked) {
  auto found = impl_->menus.menuActions.find(command);
  // setChecked does not emit triggered, so no command message is posted. A command without an
  // action is ignored.
  if (found != impl_->menus.menuActions.end()) found->second->setChecked(checked);
}

void QtPlatform::SetRecentLevelsMenu(WindowHandle window, const std::vector<std::string>& labels,
                                     int firstCommand) {
  // The null test matters when there is no main window, since two null pointers would compare
  // equal.
  if (window && window == impl_->window.mainWindow)
    impl_->menus.SetRecentLevels(labels, firstCommand);
}
