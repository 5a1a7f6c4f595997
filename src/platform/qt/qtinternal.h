// Shared by the Qt platform's files.
#pragma once

#include <QKeyEvent>
#include <QWidget>

#include "ui/ui.h"

// The Windows virtual-key code of a Qt key event; 0 for keys without one.
int VirtualKeyOf(const QKeyEvent& event);

// The info window (dialog 102) owned by parent.
TextWindow* CreateInfoDialog(QWidget* parent);

// The View menu's windows, owned by owner; each exists once and is raised when open.
void OpenStatisticsDialog(QWidget* owner);
void OpenTextureBrowserDialog(QWidget* owner);
// Puts window to the right of owner when the screen has room there, else over owner's right edge.
void PlaceBesideOwner(QWidget* window, QWidget* owner);
