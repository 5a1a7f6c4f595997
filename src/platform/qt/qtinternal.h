// Shared by the Qt platform's files.
#pragma once

#include <QKeyEvent>
#include <QWidget>

#include "ui/ui.h"

// The Windows virtual-key code of a Qt key event; 0 for keys without one.
int VirtualKeyOf(const QKeyEvent& event);

// The info window (dialog 102) owned by parent.
TextWindow* CreateInfoDialog(QWidget* parent);
