// Input in the order it was given. The GL surface's input becomes window messages that wait in a
// queue for the main loop, while Qt's own windows (the menus, the docks, the dialogs) act on their
// input at once: a menu opened by its mnemonic, or a click in a dock, would act before keys typed
// ahead of it were handled. So before such input is delivered, the messages still queued are
// handled first. Private to the Qt platform.
#pragma once

#include <QObject>

class MainWindowState;

class InputOrder : public QObject {
 public:
  explicit InputOrder(MainWindowState& window) : window_(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MainWindowState& window_;
};
