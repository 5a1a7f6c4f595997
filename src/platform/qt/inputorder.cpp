#include "platform/qt/inputorder.h"

#include <QEvent>
#include <QPointer>

#include "platform/qt/mainwindow.h"

namespace {

bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool InputOrder::eventFilter(QObject* watched, QEvent* event) {
  if (window_.messages.empty() || !IsInput(event->type())) return false;
  // The GL surface's input joins the queue behind the messages. A window's input is looked at
  // where it arrives, at the window, before Qt hands it on to a widget; a shortcut (a menu's
  // mnemonic) comes from the shortcut map instead.
  if (watched == window_.surface) return false;
  if (!watched->isWindowType() && event->type() != QEvent::Shortcut) return false;
  QPointer<QObject> target = watched;
  window_.DispatchQueued();
  // What the messages did may have closed the window the input was for.
  return !target;
}
