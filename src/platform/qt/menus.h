// The menus of the main window, built from the app's menu items: their commands as actions that
// post the command message, the recent-levels submenu and the place of the View menu's show/hide
// items. Private to the Qt platform.
#pragma once

#include <QAction>
#include <QMenu>
#include <QString>

#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

class MainWindowState;

class MenuBar {
 public:
  explicit MenuBar(MainWindowState& window) : window_(window) {}

  // Menu 105 of the window class, in the order of its items.
  std::vector<MenuItem> menuItems;
  std::map<std::string, QMenu*> menus;  // by path
  std::map<int, QAction*> menuActions;
  QMenu* recentMenu = nullptr;

  // The show/hide check items of the level, rebuilt each time their menu opens (the level
  // loads after the menu is made), before an invisible action that marks their place.
  QMenu* viewMenu = nullptr;
  std::vector<QAction*> showHideActions;
  QAction* showHideEnd = nullptr;

  // The menus of menuItems in the main window's menu bar.
  void Build();
  // The main window and its menus are gone.
  void Forget();
  void SetRecentLevels(const std::vector<std::string>& labels, int firstCommand);

 private:
  QAction* AddCommand(QMenu* menu, const QString& text, int command, bool checkable, bool checked);
  void AddCommand(QMenu* menu, const MenuItem& item);
  QMenu* AddMenu(QMenu* parent, const std::string& title);
  QMenu* MenuAt(const std::string& path);
  void AddShowHidePlace(QMenu* menu);
  void RebuildShowHide();

  MainWindowState& window_;
};
