// The docks beside the 3-D view (the outliner, the properties panel): whether each shows, kept in
// the viewer's settings for the next start.
#include "app/app.h"

void RememberDock(const char* key, bool shown) {
  ThePlatform().WriteSetting(key, shown ? "1" : "");
}

bool DockRemembered(const char* key) {
  return gRunOptions.frames <= 0 && ThePlatform().ReadSetting(key) == "1";
}

void RestoreDocks() {
  RestoreOutliner();
  RestorePropertiesPanel();
}
