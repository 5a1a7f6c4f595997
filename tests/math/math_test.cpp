/*
 * Checks table-based trigonometry, 3x3 matrices and vectors against values worked out by hand or
 * built by a second route. A matrix is nine floats stored row by row, and Transform multiplies it
 * by a column vector. Exact comparison is used where two calls must reach the same table entry or
 * do the same arithmetic, and a tolerance where rounding may differ.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "math/mathlib.h"

namespace {

// Checks as many elements as are listed, so a shorter list leaves the rest unchecked and more than
// nine would read past the matrix.
void ExpectRows(const Matrix3& m, std::initializer_list<float> rows) {
  int i = 0;
  for (float expected : rows) {
    EXPECT_NEAR(m.m[i], expected, 1e-6f) << "element " << i;
    ++i;
  }
}

TEST(TrigTables, LookupsWrapAndDoNotInterpolate) {
  EXPECT_EQ(SinDeg(-90), SinDeg(270));
  EXPECT_FLOAT_EQ(SinDeg(270), -1.0f);
  EXPECT_EQ(CosDeg(360), CosDeg(0));
  EXPECT_FLOAT_EQ(CosDeg(0), 1.0f);
  EXPECT_EQ(SinDeg(0.01f), 0.0f);
  // The table step is 1/64 degree, or 0.015625, and angles are cut down to a step: 3.5 steps read
  // entry 3, and 0.01 reads entry 0.
  EXPECT_EQ(SinDeg(0.015625f * 3.5f), SinDeg(0.015625f * 3));
  // At both poles the result is a large finite positive number, not infinity or a change of sign.
  EXPECT_EQ(TanDeg(90), 1e38f);
  EXPECT_EQ(TanDeg(270), 1e38f);
  EXPECT_NEAR(TanDeg(45), 1.0f, 1e-6f);
  EXPECT_EQ(SinDeg(725), SinDeg(5));
  // -1e-7 + 360 rounds to 360, which steps back to 0.
  EXPECT_EQ(SinDeg(-1e-7f), 0.0f);
  EXPECT_EQ(SinDeg(-0.01f), SinDeg(359.984375f));
  EXPECT_EQ(SinDeg(1e30f), SinDeg(std::fmod(1e30f, 360.0f)));
  // Angles that are not finite are treated as 0, giving sine 0 and cosine 1.
  EXPECT_EQ(SinDeg(INFINITY), 0.0f);
  EXPECT_EQ(CosDeg(NAN), 1.0f);
}

TEST(Rotation, BuildersMatchTheirRows) {
  Matrix3 m;
  RotationX(m, 90);
  ExpectRows(m, {1, 0, 0, 0, 0, 1, 0, -1, 0});
  RotationY(m, 90);
  ExpectRows(m, {0, 0, -1, 0, 1, 0, 1, 0, 0});
  RotationZ(m, 90);
  ExpectRows(m, {0, 1, 0, -1, 0, 0, 0, 0, 1});
}

TEST(Rotation, RotateZOnIdentityThenTransform) {
  Matrix3 m;
  Identity(m);
  RotateZ(m, 90, false);
  ExpectRows(m, {0, 1, 0, -1, 0, 0, 0, 0, 1});
  Vector3 v(1, 0, 0);
  Transform(m, v);
  EXPECT_NEAR(v.x, 0, 1e-6f);
  EXPECT_NEAR(v.y, -1, 1e-6f);
  EXPECT_NEAR(v.z, 0, 1e-6f);
}

TEST(Rotation, PreAndPostMultiplyDiffer) {
  Matrix3 x, z;
  RotationX(x, 90);
  RotationZ(z, 90);
  Matrix3 pre = x, post = x;
  RotateZ(pre, 90, true);    // Rz·Rx
  RotateZ(post, 90, false);  // Rx·Rz
  Matrix3 expectedPre, expectedPost;
  Multiply(expectedPre, z, x);
  Multiply(expectedPost, x, z);
  for (int i = 0; i < 9; ++i) {
    EXPECT_FLOAT_EQ(pre.m[i], expectedPre.m[i]);
    EXPECT_FLOAT_EQ(post.m[i], expectedPost.m[i]);
  }
}

TEST(Multiply, OutputMayAliasEitherInput) {
  Matrix3 a{{1, 2, 3, 4, 5, 6, 7, 8, 10}};
  Matrix3 b{{2, 0, 1, 1, 3, 0, 0, 1, 4}};
  Matrix3 expected;
  Multiply(expected, a, b);
  ExpectRows(expected, {4, 9, 13, 13, 21, 28, 22, 34, 47});
  Matrix3 left = a;
  // Writing results straight into the output would spoil factors that later elements still need,
  // so the product must be complete before it is stored.
  Multiply(left, left, b);
  Matrix3 right = b;
  Multiply(right, a, right);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(left.m[i], expected.m[i]);
    EXPECT_EQ(right.m[i], expected.m[i]);
  }
}

TEST(Inverse, RegularMatrixTimesInverseIsIdentity) {
  Matrix3 a{{2, 0, 1, 1, 3, 0, 0, 1, 4}};
  Matrix3 inverse, product;
  EXPECT_EQ(Inverse(inverse, a), kMathOk);
  Multiply(product, a, inverse);
  ExpectRows(product, {1, 0, 0, 0, 1, 0, 0, 0, 1});
}

TEST(Inverse, SingularMatrixGivesIdentityAndCode) {
  Matrix3 a{{1, 2, 3, 0, 0, 0, 7, 8, 9}};
  // Filled with fives so that an output left untouched would fail the identity check.
  Matrix3 out{{5, 5, 5, 5, 5, 5, 5, 5, 5}};
  EXPECT_EQ(Inverse(out, a), -20002);
  ExpectRows(out, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  EXPECT_EQ(Inverse(a, a), -20002);  // in place
  ExpectRows(a, {1, 0, 0, 0, 1, 0, 0, 0, 1});
}

TEST(Normalize, ZeroUnitAndGeneralVectors) {
  Vector3 zero(0, 0, 0);
  EXPECT_EQ(Normalize(zero), -20001);
  EXPECT_EQ(zero, Vector3(0, 0, 0));

  Vector3 unit(1, 0, 0);
  EXPECT_EQ(Normalize(unit), 0);
  EXPECT_EQ(unit, Vector3(1, 0, 0));

  Vector3 v(3, 0, 4);
  EXPECT_EQ(Normalize(v), 0);
  EXPECT_FLOAT_EQ(v.x, 0.6f);
  EXPECT_FLOAT_EQ(v.z, 0.8f);
}

TEST(Vector4, DefaultIsOpaqueBlack) {
  Vector4 colour;
  EXPECT_EQ(colour, Vector4(0, 0, 0, 1));
  colour.Set(0.1f, 0.2f, 0.3f, 0.4f);
  EXPECT_EQ(colour, Vector4(0.1f, 0.2f, 0.3f, 0.4f));
}

TEST(Orientation, NegatedAnglesInZYXOrder) {
  // The angle is negated: Rz(-90) has rows (0, -1, 0), (1, 0, 0), (0, 0, 1), so +x turns to +y.
  Matrix3 m = OrientationFromRadians(Vector3(0, 0, 1.5707963f));
  Vector3 v(1, 0, 0);
  Transform(m, v);
  // The tolerance is wide because the converted angle may fall one table step short of 90 degrees,
  // an error of about 0.0003.
  EXPECT_NEAR(v.x, 0, 1e-3f);
  EXPECT_NEAR(v.y, 1, 1e-3f);

  Matrix3 expected;
  Identity(expected);
  // Post-multiplying in this order builds Rz·Ry·Rx, so a vector is turned about x first.
  RotateZ(expected, static_cast<float>(-0.3 * kRadToDeg), false);
  RotateY(expected, static_cast<float>(-0.2 * kRadToDeg), false);
  RotateX(expected, static_cast<float>(-0.1 * kRadToDeg), false);
  Matrix3 got = OrientationFromRadians(Vector3(0.1f, 0.2f, 0.3f));
  for (int i = 0; i < 9; ++i) EXPECT_EQ(got.m[i], expected.m[i]);
}

}  // namespace
