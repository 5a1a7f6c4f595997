/*
 * Applies the camera's look-at to the GL matrix and refreshes unfrozen culling frustums.
 */
#include <GL/glu.h>

#include "camera/camera.h"

void SetupCamera() {
  Vector3 target = gCameraPos + RotateByCamera(kForward);
  gluLookAt(gCameraPos.x, gCameraPos.y, gCameraPos.z, target.x, target.y, target.z, 0, 0, 1);
  if (gFreezeFrustum) return;
  UpdateFrustums();
}
