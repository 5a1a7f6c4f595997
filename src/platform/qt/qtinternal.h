// Shared by the Qt platform's rooms: key codes (keys.cpp), the info window (infowindow.cpp), the
// viewer's settings (settings.cpp), the View menu's windows (statswindow.cpp, texturebrowser.cpp)
// and the placement of the owned windows (dialogs.cpp).
#pragma once

#include <QKeyEvent>
#include <QVariant>
#include <QWidget>

#include <string>

#include "ui/ui.h"

// The Windows virtual-key code of a Qt key event; 0 for keys without one.
int VirtualKeyOf(const QKeyEvent& event);

// The info window (dialog 102) owned by parent.
TextWindow* CreateInfoDialog(QWidget* parent);

// The viewer's own settings: $XDG_CONFIG_HOME/VeldView/VeldView.ini, read at the first use
// (after the log) and saved through QSaveFile at every change. Only a regular file of at most
// 1 MB is read. A file that is not settings text, or has a line that does not parse, or cannot
// be written, is never written over, with one log line; the values then live in memory for the
// run.
class ViewerSettings {
 public:
  ViewerSettings();
  std::string Read(const std::string& key);
  void Write(const std::string& key, const std::string& value);  // empty removes
  QByteArray ReadBytes(const std::string& key);
  void WriteBytes(const std::string& key, const QByteArray& bytes);
  // The folder the settings file is in (or would be).
  QString Folder();

 private:
  void Open();
  // The file's values into values; false, with one log line, when it may not be written over.
  bool Load(QVariantMap& values);
  bool Save(const QVariantMap& values);
  void Change(const QString& key, const QVariant& value);  // an invalid value removes the key
  QString path_;
  bool opened_ = false;
  bool inMemory_ = false;
  QVariantMap values_;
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
