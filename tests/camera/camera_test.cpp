/*
 * Checks the camera's axes, mouse look and panning, then the sphere, plane and frustum tests built
 * on them. The camera is global state, so the fixture resets it around each test and creates the
 * frustums anew. UpdateFrustums has to be called after the camera or gAspect changes and before
 * Intersects is asked, because the planes are derived from those values.
 */
#include <gtest/gtest.h>

#include "camera/camera.h"

namespace {

// The tolerance absorbs the rounding of the sine and cosine values, so that axes which should hold
// exact zeros still compare equal.
void ExpectNear(const Vector3& actual, const Vector3& expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-4) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-4) << what;
}

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCamera();
    CreateFrustums();
  }
  void TearDown() override {
    DeleteFrustums();
    ResetCamera();
  }
};

TEST_F(CameraTest, AxesAtYaw0And90) {
  struct Case {
    float yaw;
    Vector3 forward, up, right;
  } cases[] = {
      {0, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {90, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
      {450, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},  // not wrapped, the tables wrap it
  };
  for (const Case& c : cases) {
    gCameraYaw = c.yaw;
    Vector3 forward, up, right;
    GetCameraAxes(forward, up, right);
    ExpectNear(forward, c.forward, "forward");
    ExpectNear(up, c.up, "up");
    ExpectNear(right, c.right, "right");
  }
}

TEST_F(CameraTest, PositivePitchLooksDownAndTiltsUpForward) {
  gCameraPitch = 30;
  Vector3 forward, up, right;
  GetCameraAxes(forward, up, right);
  // A positive pitch lowers the view, so forward gains a negative z while up leans forward by the
  // same angle. The two stay perpendicular.
  ExpectNear(forward, {0, CosDeg(30), -SinDeg(30)}, "forward");
  ExpectNear(up, {0, SinDeg(30), CosDeg(30)}, "up");
  ExpectNear(right, {1, 0, 0}, "right stays horizontal");
}

TEST_F(CameraTest, MouseLookTurnsAndClampsThePitch) {
  MouseLook(10, -5, false);
  EXPECT_FLOAT_EQ(gCameraYaw, 4.0f);
  EXPECT_FLOAT_EQ(gCameraPitch, -2.0f);
  MouseLook(0, 1000, false);
  // -2 plus 1000 * 0.4 would be 398. The clamp stops just short of 90, where forward would be
  // vertical.
  EXPECT_FLOAT_EQ(gCameraPitch, 89.9f);
  MouseLook(0, -5000, false);
  EXPECT_FLOAT_EQ(gCameraPitch, -89.9f);
  for (int i = 0; i < 10; ++i) MouseLook(100, 0, false);
  // Yaw was 4, and ten moves of 100 pixels at 0.4 degrees add 400.
  EXPECT_FLOAT_EQ(gCameraYaw, 404.0f);  // keeps growing past 360
  EXPECT_EQ(gCameraPos, Vector3(9, -3, 5));
}

TEST_F(CameraTest, MouseLookWithShiftPans) {
  MouseLook(50, -100, true);  // up moves forward, right moves right
  // Panning moves 0.02 units a pixel: 50 right gives 1 in x, 100 up gives 2 in y. Height and
  // angles stay as they were.
  ExpectNear(gCameraPos, {9 + 1, -3 + 2, 5}, "pan");
  EXPECT_EQ(gCameraYaw, 0);
  EXPECT_EQ(gCameraPitch, 0);
}

TEST_F(CameraTest, VolumesIncludeTheirBoundary) {
  BoundingSphere sphere({0, 0, 0}, 2);
  EXPECT_TRUE(sphere.Intersects(BoundingSphere({3, 0, 0}, 1)));
  EXPECT_FALSE(sphere.Intersects(BoundingSphere({3.01f, 0, 0}, 1)));
  // A default sphere is empty and meets nothing, however large the other one is.
  EXPECT_FALSE(BoundingSphere().Intersects(BoundingSphere({0, 0, 0}, 1000)));

  Plane plane({0, 0, 5}, {0, 0, 1});  // normalised; the sphere must not lie wholly above z = 1
  EXPECT_FLOAT_EQ(plane.normal.z, 1.0f);
  EXPECT_FLOAT_EQ(plane.offset, -1.0f);
  // The centre is 2 - 1 = 1 above the plane, equal to the radius, so the touching sphere still
  // counts. At 2.1 the distance exceeds the radius.
  EXPECT_TRUE(plane.Intersects(BoundingSphere({0, 0, 2}, 1)));
  EXPECT_FALSE(plane.Intersects(BoundingSphere({0, 0, 2.1f}, 1)));
}

TEST_F(CameraTest, FrustumRangeIs250UnitsIncludingEquality) {
  UpdateFrustums();
  const Vector3 eye = gCameraPos;
  // The near side of the sphere decides: 252 - 1 = 251 is out of range, 251 - 1 = 250 is exactly
  // on the limit and accepted.
  EXPECT_FALSE(gModelFrustum->Intersects(BoundingSphere(eye + Vector3(0, 252, 0), 1)));
  EXPECT_TRUE(gModelFrustum->Intersects(BoundingSphere(eye + Vector3(0, 251, 0), 1)));
  EXPECT_TRUE(gTerrainFrustum->Intersects(BoundingSphere(eye + Vector3(0, 251, 0), 1)));
}

TEST_F(CameraTest, RearPlaneAcceptsSpheresReachingInFrontOfTheEye) {
  gCameraYaw = 90;
  UpdateFrustums();
  const Vector3 behind = gCameraPos - Vector3(1, 0, 0);
  // Yaw 90 looks along +x, so the centre lies 1 unit behind the eye. Radius 2 reaches past the
  // eye, radius 0.5 does not.
  EXPECT_TRUE(gModelFrustum->Intersects(BoundingSphere(behind, 2)));
  EXPECT_FALSE(gModelFrustum->Intersects(BoundingSphere(behind, 0.5f)));
  EXPECT_FALSE(gModelFrustum->Intersects(BoundingSphere(gCameraPos - Vector3(10, 0, 0), 2)));
}

TEST_F(CameraTest, SidePlanesUseTheWidenedHorizontalAngle) {
  // The angle itself is scaled by the aspect, 30 * 4/3 = 40. Scaling the tangent instead would
  // give about 37.6 degrees and reject the 39.5 checked below.
  gAspect = 4.0f / 3.0f;  // horizontal planes at 40 degrees, vertical at 30
  UpdateFrustums();
  auto inside = [](float degreesRight, float degreesUp) {
    Vector3 direction(SinDeg(degreesRight) * CosDeg(degreesUp),
                      CosDeg(degreesRight) * CosDeg(degreesUp), SinDeg(degreesUp));
    // At 100 units a radius of 0.1 widens the sphere by only about 0.06 degrees, so the
    // half-degree margins below really test the planes.
    return gModelFrustum->Intersects(BoundingSphere(gCameraPos + direction * 100, 0.1f));
  };
  EXPECT_TRUE(inside(39.5f, 0));
  EXPECT_TRUE(inside(-39.5f, 0));
  EXPECT_FALSE(inside(41, 0));
  EXPECT_FALSE(inside(-41, 0));
  EXPECT_TRUE(inside(0, 29.5f));
  EXPECT_FALSE(inside(0, 31));
  EXPECT_FALSE(inside(0, -31));
  for (int i = 0; i < Frustum::kPlaneCount; ++i) {
    EXPECT_EQ(gModelFrustum->planes[i].normal, gTerrainFrustum->planes[i].normal);
    EXPECT_FLOAT_EQ(Length(gModelFrustum->planes[i].normal), 1.0f);
  }
}

}  // namespace
