// Rotations as glTF wants them, unit quaternions: of a rotation matrix, of a placed object, of the
// camera at the player start and of the sun.
#include <cmath>

#include "export/export.h"
#include "export/internal.h"

void QuaternionFromMatrix(const double m[9], double q[4]) {
  // The largest of the four squared components is computed first, so nothing is divided by a
  // component near zero.
  double trace = m[0] + m[4] + m[8];
  double x, y, z, w;
  if (trace > 0) {
    double s = std::sqrt(trace + 1.0) * 2;
    w = s / 4;
    x = (m[7] - m[5]) / s;
    y = (m[2] - m[6]) / s;
    z = (m[3] - m[1]) / s;
  } else if (m[0] > m[4] && m[0] > m[8]) {
    double s = std::sqrt(1.0 + m[0] - m[4] - m[8]) * 2;
    w = (m[7] - m[5]) / s;
    x = s / 4;
    y = (m[1] + m[3]) / s;
    z = (m[2] + m[6]) / s;
  } else if (m[4] > m[8]) {
    double s = std::sqrt(1.0 + m[4] - m[0] - m[8]) * 2;
    w = (m[2] - m[6]) / s;
    x = (m[1] + m[3]) / s;
    y = s / 4;
    z = (m[5] + m[7]) / s;
  } else {
    double s = std::sqrt(1.0 + m[8] - m[0] - m[4]) * 2;
    w = (m[3] - m[1]) / s;
    x = (m[2] + m[6]) / s;
    y = (m[5] + m[7]) / s;
    z = s / 4;
  }
  double length = std::sqrt(x * x + y * y + z * z + w * w);
  if (!(length > 0) || !std::isfinite(length)) {
    q[0] = q[1] = q[2] = 0;
    q[3] = 1;
    return;
  }
  // w >= 0 picks one of the two quaternions of the turn.
  double sign = w < 0 ? -1 : 1;
  q[0] = sign * x / length;
  q[1] = sign * y / length;
  q[2] = sign * z / length;
  q[3] = sign * w / length;
}

namespace {

void Multiply3(const double a[9], const double b[9], double out[9]) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      out[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
    }
  }
}

// Non-finite angles from a level file count as no turn.
double Finite(float radians) {
  return std::isfinite(radians) ? radians : 0.0;
}

// q = a·b for quaternions (x, y, z, w).
void MultiplyQuaternions(const double a[4], const double b[4], double q[4]) {
  q[0] = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
  q[1] = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
  q[2] = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
  q[3] = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
}

}  // namespace

void OrientationQuaternion(float ax, float ay, float az, double q[4]) {
  // The drawing turns with exact trigonometry (glRotatef), not the tables of the math library.
  double sx = std::sin(Finite(ax)), cx = std::cos(Finite(ax));
  double sy = std::sin(Finite(ay)), cy = std::cos(Finite(ay));
  double sz = std::sin(Finite(az)), cz = std::cos(Finite(az));
  const double rz[9] = {cz, -sz, 0, sz, cz, 0, 0, 0, 1};
  const double ry[9] = {cy, 0, sy, 0, 1, 0, -sy, 0, cy};
  const double rx[9] = {1, 0, 0, 0, cx, -sx, 0, sx, cx};
  double zy[9], m[9];
  Multiply3(rz, ry, zy);
  Multiply3(zy, rx, m);
  QuaternionFromMatrix(m, q);
}

// A glTF camera looks along its -z with +y up. The viewer's camera at yaw 0 looks along +y with
// +z up (a turn of 90 degrees about x), then turns by -yaw about z.
void CameraQuaternion(float yawDegrees, double q[4]) {
  double half = -FiniteOr(yawDegrees, 0) * kDegToRad / 2;
  const double yaw[4] = {0, 0, std::sin(half), std::cos(half)};
  const double up[4] = {kHalfSqrt2, 0, 0, kHalfSqrt2};
  MultiplyQuaternions(yaw, up, q);
}

bool LightQuaternion(const Vector3& direction, double q[4]) {
  double x = direction.x, y = direction.y, z = direction.z;
  double length = std::sqrt(x * x + y * y + z * z);
  if (!(length > 1e-12) || !std::isfinite(length)) return false;
  x /= length;
  y /= length;
  z /= length;
  // From a = (0, 0, -1) to b: axis a × b = (y, -x, 0), cos = -z; the half-way quaternion.
  double w = 1 - z;
  if (w < 1e-9) {  // straight up: half a turn about x
    q[0] = 1;
    q[1] = q[2] = q[3] = 0;
    return true;
  }
  double n = std::sqrt(y * y + x * x + w * w);
  q[0] = y / n;
  q[1] = -x / n;
  q[2] = 0;
  q[3] = w / n;
  return true;
}
