// The docks beside the 3-D view: as a dock shows, the main window grows by the dock's width, and
// as it hides (also by its own close button) or floats, the window gives that width back, so the
// view keeps its size. Not while the window is maximised or fills the screen. Private to the Qt
// platform.
#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class QDockWidget;
class QEvent;
class QMainWindow;

class DockSizing : public QObject {
 public:
  // Puts the dock, hidden, into the window's area; width is its width there as it shows.
  void Add(QMainWindow* window, QDockWidget* dock, Qt::DockWidgetArea area, int width);
  // The width the shown docks added to the window: what its saved geometry leaves out.
  int Grown() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Docked {
   public:
    QPointer<QMainWindow> window;
    QPointer<QDockWidget> dock;
    // The dock as an object, compared without a cast: it is also matched while it is destroyed.
    const QObject* key = nullptr;
    int width = 0;
    int grown = 0;  // what the window grew by for it, 0 while it did not
    bool shown = false;
  };

  Docked* Find(const QObject* dock);
  // Follows the dock's state: shown and docked, or not.
  static void Follow(Docked& docked);
  static void Grow(Docked& docked);
  static void Shrink(Docked& docked);

  std::vector<Docked> docks_;
};
