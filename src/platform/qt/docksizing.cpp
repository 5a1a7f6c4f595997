// The main window's width following the docks beside the 3-D view.
#include "platform/qt/docksizing.h"

#include <QDockWidget>
#include <QEvent>
#include <QMainWindow>
#include <QStyle>

#include <algorithm>

// Keeps a record per dock and resizes the main window from it. Add registers the dock; from then
// on its show and hide events and its topLevelChanged signal all lead to Follow, which calls Grow
// or Shrink only when the dock's state differs from the recorded one. Grow stores the amount it
// added, so that Shrink takes back exactly that.
void DockSizing::Add(QMainWindow* window, QDockWidget* dock, Qt::DockWidgetArea area, int width) {
  Docked docked;
  docked.window = window;
  docked.dock = dock;
  docked.key = dock;
  docked.width = width;
  docks_.push_back(docked);
  dock->hide();
  if (window) window->addDockWidget(area, dock);
  dock->installEventFilter(this);
  connect(dock, &QDockWidget::topLevelChanged, this, [this, dock] {
    if (Docked* found = Find(dock)) Follow(*found);
  });
  connect(dock, &QObject::destroyed, this, [this](QObject* gone) {
    std::erase_if(docks_, [gone](const Docked& docked) { return docked.key == gone; });
  });
}

int DockSizing::Grown() const {
  int grown = 0;
  for (const Docked& docked : docks_)
    if (!docked.window.isNull() && !docked.dock.isNull()) grown += docked.grown;
  return grown;
}

bool DockSizing::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
    if (Docked* docked = Find(watched)) Follow(*docked);
  // The event is only observed; returning true would keep it from the dock.
  return false;
}

DockSizing::Docked* DockSizing::Find(const QObject* dock) {
  for (Docked& docked : docks_)
    if (docked.key == dock) return &docked;
  return nullptr;
}

void DockSizing::Follow(Docked& docked) {
  if (docked.window.isNull() || docked.dock.isNull()) return;
  // Hidden: closed by the program or the user. A hide event of the window itself (minimised)
  // leaves the dock shown.
  const bool beside = !docked.dock->isHidden() && !docked.dock->isFloating();
  // One change can be reported by both an event and the signal; without this test the width would
  // be added twice.
  if (beside == docked.shown) return;
  docked.shown = beside;
  if (beside)
    Grow(docked);
  else
    Shrink(docked);
}

void DockSizing::Grow(Docked& docked) {
  QMainWindow& window = *docked.window;
  // grown stays 0 here, so a later Shrink takes nothing away.
  if (window.isMaximized() || window.isFullScreen()) return;
  const int width = std::max(docked.width, docked.dock->minimumSizeHint().width());
  // With a wanted width of 250, a minimum hint of 300 and a separator of 4, the window grows by
  // 304.
  docked.grown = width + window.style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent);
  window.resize(window.width() + docked.grown, window.height());
  window.resizeDocks({docked.dock}, {width}, Qt::Horizontal);
}

void DockSizing::Shrink(Docked& docked) {
  QMainWindow& window = *docked.window;
  if (docked.grown > 0 && !window.isMaximized() && !window.isFullScreen())
    window.resize(std::max(window.width() - docked.grown, window.minimumWidth()), window.height());
  docked.grown = 0;
}
