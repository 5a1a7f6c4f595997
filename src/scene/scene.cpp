#include "scene/scene.h"

#include "ui/ui.h"

// Placeholder until the level load lands: only the banners.
void InitModels() {
  LogMessage("\n\n    InitModels (load level)\n    ==========");
}

void KillModels() {
  LogMessage("\n\n    KillModels");
}
