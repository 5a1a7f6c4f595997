/*
 * Holds the fly camera and derives from it the view axes, the mapping between window pixels and
 * world directions, and the culling volumes. Orientation always goes through RotateByCamera, so
 * view rays and frustum planes turn together. ViewPoint reverses ViewRay. UpdateFrustums fills
 * only frustums that CreateFrustums has already made.
 */
#include <algorithm>
#include <cmath>

#include "camera/camera.h"

int gWindowWidth = 800;
int gWindowHeight = 600;
float gAspect = 1.0f;
float gNearPlane = 0.2f;
float gFarPlane = 250.0f;
Vector3 gLightDir(-0.7f, 0.5f, -0.5f);

Vector3 gCameraPos(9, -3, 5);
float gCameraYaw = 0;
float gCameraPitch = 0;
float gMoveSpeed = 3.3f;
bool gFreezeFrustum = false;

Frustum* gModelFrustum = nullptr;
Frustum* gTerrainFrustum = nullptr;

// Repeats the initial values above, so a changed default must be changed in both places. The
// frustums are left alone.
void ResetCamera() {
  gWindowWidth = 800;
  gWindowHeight = 600;
  gAspect = 1.0f;
  gNearPlane = 0.2f;
  gFarPlane = 250.0f;
  gLightDir = Vector3(-0.7f, 0.5f, -0.5f);
  gCameraPos = Vector3(9, -3, 5);
  gCameraYaw = 0;
  gCameraPitch = 0;
  gMoveSpeed = 3.3f;
  gFreezeFrustum = false;
}

Vector3 RotateByCamera(const Vector3& v) {
  Matrix3 pitch, yaw;
  RotationX(pitch, gCameraPitch);
  RotationZ(yaw, gCameraYaw);
  Vector3 turned = v;
  // Pitch comes first, while the camera's x axis is still the world's; after the yaw it would tilt
  // a turned camera about the wrong axis.
  Transform(pitch, turned);
  Transform(yaw, turned);
  return turned;
}

void GetCameraAxes(Vector3& forward, Vector3& up, Vector3& right) {
  forward = RotateByCamera(kForward);
  up = RotateByCamera(Vector3(0, 0, 1));
  right = RotateByCamera(Vector3(1, 0, 0));
}

namespace {

// tan of half the vertical field of view.
float HalfViewHeight() {
  return static_cast<float>(std::tan(kFieldOfView / 2 * kDegToRad));
}

}  // namespace

Vector3 ViewRay(float x, float y) {
  Vector3 forward, up, right;
  GetCameraAxes(forward, up, right);
  const float t = HalfViewHeight();
  // Maps 0..width to -1..1: in an 800 pixel wide view x = 600 gives 0.5, halfway from the middle
  // to the right edge.
  const float across = 2.0f * x / static_cast<float>(gWindowWidth) - 1;
  const float down = 2.0f * y / static_cast<float>(gWindowHeight) - 1;
  return forward + right * (across * t * gAspect) - up * (down * t);
}

bool ViewPoint(const Vector3& point, float& x, float& y) {
  Vector3 forward, up, right;
  GetCameraAxes(forward, up, right);
  const Vector3 d = point - gCameraPos;
  const float depth = Dot(d, forward);
  // A point level with or behind the eye would divide by zero or appear mirrored; x and y stay
  // untouched.
  if (depth <= 0) return false;
  const float t = HalfViewHeight();
  x = (Dot(d, right) / (depth * t * gAspect) + 1) * static_cast<float>(gWindowWidth) / 2;
  y = (1 - Dot(d, up) / (depth * t)) * static_cast<float>(gWindowHeight) / 2;
  return true;
}

void MouseLook(int dx, int dy, bool shiftHeld) {
  if (shiftHeld) {
    Vector3 forward, up, right;
    GetCameraAxes(forward, up, right);
    gCameraPos -= forward * (0.02f * static_cast<float>(dy));
    gCameraPos += right * (0.02f * static_cast<float>(dx));
    return;
  }
  gCameraYaw += static_cast<float>(dx) * 0.4f;
  // Stopping short of 90 keeps the view direction from lining up with the z up vector given to
  // gluLookAt. From 89, 10 pixels down would give 93 and is held at 89.9.
  gCameraPitch = std::clamp(gCameraPitch + static_cast<float>(dy) * 0.4f, -kMaxPitch, kMaxPitch);
}

bool BoundingSphere::Intersects(const BoundingSphere& sphere) const {
  return Length(centre - sphere.centre) <= radius + sphere.radius;
}

Plane::Plane(const Vector3& planeNormal, const Vector3& point) : normal(planeNormal) {
  Normalize(normal);
  // With a unit normal, Dot(normal, p) + offset is the signed distance of p, comparable with a
  // radius.
  offset = -Dot(normal, point);
}

bool Plane::Intersects(const BoundingSphere& sphere) const {
  return Dot(normal, sphere.centre) + offset <= sphere.radius;
}

bool Frustum::Intersects(const BoundingSphere& sphere) const {
  if (!range.Intersects(sphere)) return false;
  // Each plane is tested alone, so a sphere just outside a corner can still pass.
  for (const Plane& plane : planes)
    if (!plane.Intersects(sphere)) return false;
  return true;
}

void CreateFrustums() {
  DeleteFrustums();
  gModelFrustum = new Frustum;
  gTerrainFrustum = new Frustum;
}

void DeleteFrustums() {
  delete gModelFrustum;
  delete gTerrainFrustum;
  gModelFrustum = nullptr;
  gTerrainFrustum = nullptr;
}

void UpdateFrustums() {
  const float t = static_cast<float>(std::tan(30.0 * kDegToRad));
  // At aspect 4:3 this is -tan(40°), about -0.839: the right plane keeps x <= 0.839 y, while the
  // view itself ends at 0.770 y.
  const float s = static_cast<float>(-std::tan(static_cast<double>(gAspect) * 30.0 * kDegToRad));
  const Vector3 normals[Frustum::kPlaneCount] = {
      RotateByCamera(Vector3(1, s, 0)),  RotateByCamera(Vector3(-1, s, 0)),
      RotateByCamera(Vector3(0, -t, 1)), RotateByCamera(Vector3(0, -t, -1)),
      RotateByCamera(Vector3(0, -1, 0)),
  };
  for (Frustum* frustum : {gModelFrustum, gTerrainFrustum}) {
    if (!frustum) continue;
    for (int i = 0; i < Frustum::kPlaneCount; ++i)
      frustum->planes[i] = Plane(normals[i], gCameraPos);
    frustum->range = BoundingSphere(gCameraPos, gFarPlane);
  }
}
