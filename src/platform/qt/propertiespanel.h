// The properties panel: a dock beside the 3-D view with an editor per field, numbers shown and
// read without locale. Private to the Qt platform.
#pragma once

#include <QPointer>

#include <deque>

#include "platform/platform.h"

class MainWindowState;
class PropertiesDock;

class QtPropertiesView : public PropertiesView {
 public:
  // The dock goes into the window's main window when first shown; each edit is posted to it.
  explicit QtPropertiesView(MainWindowState& window) : window_(window) {}

  void SetVisible(bool visible) override;
  bool IsVisible() const override { return visible_; }
  void SetContent(const PropertiesContent& content) override;
  void SetMessage(const std::string& text) override;
  bool TakeRequest(PropertyRequest& request) override;

  // From the dock: an edit of the user, or the dock closed.
  void Request(const PropertyRequest& request);
  // Gives the keyboard back to the 3-D view.
  void ReturnFocus();

 private:
  MainWindowState& window_;
  QPointer<PropertiesDock> dock_;
  bool visible_ = false;
  PropertiesContent content_;
  std::string message_;
  std::deque<PropertyRequest> requests_;
};
