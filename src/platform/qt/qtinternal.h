// Shared by the Qt platform's files.
#pragma once

#include <QKeyEvent>
#include <QSettings>
#include <QWidget>

#include <map>
#include <string>

#include "ui/ui.h"

// The Windows virtual-key code of a Qt key event; 0 for keys without one.
int VirtualKeyOf(const QKeyEvent& event);

// The info window (dialog 102) owned by parent.
TextWindow* CreateInfoDialog(QWidget* parent);

// The viewer's own settings: $XDG_CONFIG_HOME/VeldView/VeldView.conf, opened at the first use
// (after the log). A file that is not settings text, or that cannot be written, is ignored with
// one log line and never written over; the values then live in memory for the run.
class ViewerSettings {
 public:
  ViewerSettings();
  std::string Read(const std::string& key);
  void Write(const std::string& key, const std::string& value);  // empty removes
  QByteArray ReadBytes(const std::string& key);
  void WriteBytes(const std::string& key, const QByteArray& bytes);

 private:
  void Open();
  QSettings settings_;
  bool opened_ = false;
  bool inMemory_ = false;
  std::map<std::string, std::string> memory_;
};
// The View menu's windows, owned by owner; each exists once and is raised when open.
void OpenStatisticsDialog(QWidget* owner);
void OpenTextureBrowserDialog(QWidget* owner);
// Closes the texture browser and its full-size views, if open.
void CloseTextureBrowserDialog();
// Gives the keyboard back to the window that owns dialog, as it closes (a desktop without a
// window manager would leave it nowhere).
void ReturnFocusToOwner(QWidget* dialog);
// Puts window to the right of owner when the screen has room there, else over owner's right edge.
void PlaceBesideOwner(QWidget* window, QWidget* owner);
