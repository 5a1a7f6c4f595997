#include "render/render.h"

// Placeholder until the scene drawing and picking land: an empty scene with nothing to hit.

void DrawScene() {}

bool PickObject(int, int, unsigned*) {
  return false;
}
