// The terrain's step of every frame: the height field kept around the camera, the refinement and
// baking in the off-screen buffer's context, then the mesh in the window's.
#include <algorithm>
#include <cmath>

#include "camera/camera.h"
#include "glsupport/glsupport.h"
#include "render/render.h"
#include "terrain/terrain_gl.h"

namespace {

// The height field follows the camera once it is a fifth of the field's side from its centre.
constexpr float kRecentreFraction = 0.2f;

void KeepHeightFieldAroundCamera() {
  const HeightGrid& grid = gHeightGrid;
  const float dx = gCameraPos.x - (grid.origin.x + grid.sizeX / 2);
  const float dy = gCameraPos.y - (grid.origin.y + grid.sizeY / 2);
  if (std::sqrt(dx * dx + dy * dy) > kRecentreFraction * std::min(grid.sizeX, grid.sizeY))
    RebuildHeights(gCameraPos);
}

}  // namespace

void DrawTerrain() {
  if (!gTerrainEnabled || !gTerrainRoot) return;
  KeepHeightFieldAroundCamera();
  gBakesThisFrame = 0;
  if (!gPicking && !gFreezeUpdate) {
    gPBuffer.MakeCurrent();
    RefineTerrain();
    MakeWindowCurrent();
  }
  DrawTerrainMesh();
}
