/*
 * Provides table-based trigonometry in degrees and operations on row-major 3x3 matrices that act
 * on column vectors. The rotation builders take sine and cosine from the shared tables, and
 * RotateX, RotateY and RotateZ multiply the result into an existing matrix. Multiply and Inverse
 * build their result in a temporary, so the output may be one of the inputs. The tables need their
 * constructor to have run, so another file's static initialiser must not count on them.
 */
#include "math/mathlib.h"

namespace {

// 64 steps per degree, 23040 entries; TableIndex must use the same step.
constexpr int kTableSize = 360 * 64;

class TrigTables {
 public:
  float sine[kTableSize];
  float cosine[kTableSize];
  float tangent[kTableSize];

  TrigTables() {
    for (int i = 0; i < kTableSize; ++i) {
      float d = static_cast<float>(i) * 0.015625f;
      double r = d * kDegToRad;
      sine[i] = static_cast<float>(std::sin(r));
      cosine[i] = static_cast<float>(std::cos(r));
      // The step of 1/64 is exact in float, so entries 5760 and 17280 compare equal to 90 and 270.
      // Both poles get a large positive finite value.
      tangent[i] = (d == 90.0f || d == 270.0f) ? 1e38f : static_cast<float>(std::tan(r));
    }
  }
};

// Filled during static initialisation, before main runs.
const TrigTables gTrigTables;

int TableIndex(float degrees) {
  // Angles from level files can be huge or not finite; the stepping loops below would not end.
  if (!(std::fabs(degrees) < 1e6f))
    degrees = std::isfinite(degrees) ? std::fmod(degrees, 360.0f) : 0;
  while (degrees < 0) degrees += 360;
  while (degrees >= 360) degrees -= 360;
  // Truncates to the step below: 45.01 gives 2880, the entry for 45. The order of the loops
  // matters: a tiny negative angle plus 360 can round to exactly 360, which the second loop brings
  // back to 0 instead of indexing past the end.
  return static_cast<int>(degrees * 64);
}

// With preMultiply, Transform applies r after the rotation already in m; without it, r acts first.
void Rotate(Matrix3& m, const Matrix3& r, bool preMultiply) {
  if (preMultiply) {
    Multiply(m, r, m);
  } else {
    Multiply(m, m, r);
  }
}

}  // namespace

float SinDeg(float degrees) {
  return gTrigTables.sine[TableIndex(degrees)];
}
float CosDeg(float degrees) {
  return gTrigTables.cosine[TableIndex(degrees)];
}
float TanDeg(float degrees) {
  return gTrigTables.tangent[TableIndex(degrees)];
}

int Normalize(Vector3& v) {
  double lengthSquared = static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y +
                         static_cast<double>(v.z) * v.z;
  // A vector already of unit length is left untouched, avoiding needless rounding.
  if (std::fabs(lengthSquared - 1.0) < 1e-12) return kMathOk;
  double length = std::sqrt(lengthSquared);
  // This bound also keeps 1 / length within float range.
  if (length < 1e-24) {
    v = Vector3(0, 0, 0);
    return kMathZeroVector;
  }
  float inverse = static_cast<float>(1.0 / length);
  v = v * inverse;
  return kMathOk;
}

void Identity(Matrix3& out) {
  out = Matrix3();
}

// Under Transform, 90 degrees takes +Y to -Z; RotationY takes +X to +Z and RotationZ takes +X to
// -Y.
void RotationX(Matrix3& out, float degrees) {
  float s = SinDeg(degrees), c = CosDeg(degrees);
  out = Matrix3{{1, 0, 0, 0, c, s, 0, -s, c}};
}

void RotationY(Matrix3& out, float degrees) {
  float s = SinDeg(degrees), c = CosDeg(degrees);
  out = Matrix3{{c, 0, -s, 0, 1, 0, s, 0, c}};
}

void RotationZ(Matrix3& out, float degrees) {
  float s = SinDeg(degrees), c = CosDeg(degrees);
  out = Matrix3{{c, s, 0, -s, c, 0, 0, 0, 1}};
}

void RotateX(Matrix3& m, float degrees, bool preMultiply) {
  Matrix3 r;
  RotationX(r, degrees);
  Rotate(m, r, preMultiply);
}

void RotateY(Matrix3& m, float degrees, bool preMultiply) {
  Matrix3 r;
  RotationY(r, degrees);
  Rotate(m, r, preMultiply);
}

void RotateZ(Matrix3& m, float degrees, bool preMultiply) {
  Matrix3 r;
  RotationZ(r, degrees);
  Rotate(m, r, preMultiply);
}

Matrix3& Multiply(Matrix3& out, const Matrix3& a, const Matrix3& b) {
  Matrix3 t;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      t.m[3 * r + c] =
          a.m[3 * r] * b.m[c] + a.m[3 * r + 1] * b.m[3 + c] + a.m[3 * r + 2] * b.m[6 + c];
    }
  }
  out = t;
  return out;
}

void Transform(const Matrix3& m, Vector3& v) {
  // The copy is needed because v.x is overwritten before the other rows read it.
  Vector3 o = v;
  v.x = m.m[0] * o.x + m.m[1] * o.y + m.m[2] * o.z;
  v.y = m.m[3] * o.x + m.m[4] * o.y + m.m[5] * o.z;
  v.z = m.m[6] * o.x + m.m[7] * o.y + m.m[8] * o.z;
}

int Inverse(Matrix3& out, const Matrix3& in) {
  const float* m = in.m;
  double det = m[0] * (m[4] * m[8] - m[7] * m[5]) - m[1] * (m[3] * m[8] - m[6] * m[5]) +
               m[2] * (m[3] * m[7] - m[6] * m[4]);
  // The limit is absolute, so small scales count as singular: a uniform scale of 0.00005 has
  // determinant 1.25e-13. The caller then gets identity along with the error code.
  if (std::fabs(det) < 1e-12) {
    Identity(out);
    return kMathSingular;
  }
  // Cofactors, transposed, over the determinant.
  Matrix3 t;
  t.m[0] = static_cast<float>((m[4] * m[8] - m[5] * m[7]) / det);
  t.m[1] = static_cast<float>((m[2] * m[7] - m[1] * m[8]) / det);
  t.m[2] = static_cast<float>((m[1] * m[5] - m[2] * m[4]) / det);
  t.m[3] = static_cast<float>((m[5] * m[6] - m[3] * m[8]) / det);
  t.m[4] = static_cast<float>((m[0] * m[8] - m[2] * m[6]) / det);
  t.m[5] = static_cast<float>((m[2] * m[3] - m[0] * m[5]) / det);
  t.m[6] = static_cast<float>((m[3] * m[7] - m[4] * m[6]) / det);
  t.m[7] = static_cast<float>((m[1] * m[6] - m[0] * m[7]) / det);
  t.m[8] = static_cast<float>((m[0] * m[4] - m[1] * m[3]) / det);
  out = t;
  return kMathOk;
}

// Builds Z * Y * X from the negated angles, so Transform turns a vector about X first, then Y,
// then Z.
Matrix3 OrientationFromRadians(const Vector3& angles) {
  Matrix3 m;
  RotateZ(m, static_cast<float>(-angles.z * kRadToDeg), false);
  RotateY(m, static_cast<float>(-angles.y * kRadToDeg), false);
  RotateX(m, static_cast<float>(-angles.x * kRadToDeg), false);
  return m;
}
