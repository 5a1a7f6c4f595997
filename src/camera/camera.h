// The fly camera, the view parameters and the culling volumes (Plane, BoundingSphere, Frustum).
// Everything here is headless except SetupCamera, which is in the GL target vv_camera_gl.
#pragma once

#include "math/mathlib.h"

// ---- View parameters (set by the window, read by drawing, picking and the frustums) ---------

extern int gWindowWidth;   // client size in pixels
extern int gWindowHeight;  // never 0
extern float gAspect;      // gWindowWidth / gWindowHeight
extern float gNearPlane;   // 0.2
extern float gFarPlane;    // 250; also the fog range, the sky size and the frustum range
constexpr float kFieldOfView = 60.0f;  // vertical, degrees
// The direction the scene light shines in; the level's light replaces it.
extern Vector3 gLightDir;

// ---- Camera state ---------------------------------------------------------------------------

// The world is z-up; at yaw 0 and pitch 0 the camera looks along +y with +x to its right.
extern Vector3 gCameraPos;
extern float gCameraYaw;  // degrees about world z, positive turns from +y towards +x; not wrapped
extern float
    gCameraPitch;         // degrees about the camera's x axis, positive looks down; |pitch| <= 89.9
extern float gMoveSpeed;  // units per second
constexpr Vector3 kForward(0, 1, 0);
constexpr float kMaxPitch = 89.9f;

// The menu option "Freeze Frustrum": the frustums keep the planes of the last unfrozen frame.
extern bool gFreezeFrustum;

// Restores the start values of the camera state and the view parameters (tests).
void ResetCamera();

// v turned by the camera's orientation: Rz(yaw) · Rx(pitch) · v, with table trigonometry.
Vector3 RotateByCamera(const Vector3& v);
void GetCameraAxes(Vector3& forward, Vector3& up, Vector3& right);

// The direction from the eye through the point (x, y) of the view, in window pixels with y down,
// as the view's projection shows it (not of unit length; the middle of the view gives forward).
Vector3 ViewRay(float x, float y);
// Where the view shows a point, in the same pixels; false for a point not in front of the eye.
bool ViewPoint(const Vector3& point, float& x, float& y);

// One mouse-look step: dx, dy in pixels (right and down positive). With Shift the camera pans
// 0.02 units per pixel; otherwise it turns 0.4 degrees per pixel.
void MouseLook(int dx, int dy, bool shiftHeld);

// ---- Culling volumes ------------------------------------------------------------------------

class BoundingSphere;

class BoundingVolume {
 public:
  virtual ~BoundingVolume() = default;
  virtual bool Intersects(const BoundingSphere& sphere) const = 0;
};

class BoundingSphere : public BoundingVolume {
 public:
  Vector3 centre{1e20f, 1e20f, 1e20f};
  float radius = 0;

  BoundingSphere() = default;
  BoundingSphere(const Vector3& sphereCentre, float sphereRadius)
      : centre(sphereCentre), radius(sphereRadius) {}
  bool Intersects(const BoundingSphere& sphere) const override;
};

// A sphere passes unless it lies entirely on the side the normal points to.
class Plane : public BoundingVolume {
 public:
  Vector3 normal{0, 0, 1};  // unit length
  float offset = 0;

  Plane() = default;
  // Normalises the normal; the plane passes through point.
  Plane(const Vector3& planeNormal, const Vector3& point);
  bool Intersects(const BoundingSphere& sphere) const override;
};

class Frustum : public BoundingVolume {
 public:
  enum { kRight, kLeft, kTop, kBottom, kRear, kPlaneCount };
  Plane planes[kPlaneCount];
  BoundingSphere range;

  // The range sphere first, then the planes in order, stopping at the first miss.
  bool Intersects(const BoundingSphere& sphere) const override;
};

// Created by InitGL, deleted by KillGLWindow; both always hold the same planes.
extern Frustum* gModelFrustum;
extern Frustum* gTerrainFrustum;
void CreateFrustums();
void DeleteFrustums();

// Fills both frustums from the camera: side planes through the eye with the exact tan(30°)
// vertically and the widened tan(gAspect · 30°) horizontally, the rear plane through the eye
// facing back, and a range sphere of gFarPlane around the eye.
void UpdateFrustums();

// ---- GL (vv_camera_gl) ----------------------------------------------------------------------

// Multiplies the look-at transform of the camera onto the current GL matrix and, unless
// gFreezeFrustum is set, rebuilds the frustums.
void SetupCamera();
