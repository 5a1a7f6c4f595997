// Single-precision vectors and matrices with table-driven trigonometry in degrees.
#pragma once

#include <cmath>

constexpr double kRadToDeg = 57.29577951308232;
constexpr double kDegToRad = 0.017453292519943295;

// Result codes of the operations that can fail.
constexpr int kMathOk = 0;
constexpr int kMathZeroVector = -20001;
constexpr int kMathSingular = -20002;

class Vector3 {
 public:
  float x = 0, y = 0, z = 0;

  Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vector3 operator-() const { return {-x, -y, -z}; }
  Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vector3& operator+=(const Vector3& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  Vector3& operator-=(const Vector3& o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  bool operator==(const Vector3&) const = default;
};

inline float Dot(const Vector3& a, const Vector3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(const Vector3& v) {
  return std::sqrt(Dot(v, v));
}

// Scales v to unit length in place. A vector already of unit length is left untouched; a zero
// vector becomes (0, 0, 0) and the result is kMathZeroVector.
int Normalize(Vector3& v);

// Four floats; as a colour the order is red, green, blue, alpha.
class Vector4 {
 public:
  float x = 0, y = 0, z = 0, w = 1;

  Vector4() = default;
  constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  void Set(float x_, float y_, float z_, float w_) {
    x = x_;
    y = y_;
    z = z_;
    w = w_;
  }
  bool operator==(const Vector4&) const = default;
};

// Row-major 3x3 matrix acting on column vectors: element (r, c) is m[3r + c].
class Matrix3 {
 public:
  float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

void Identity(Matrix3& out);
void RotationX(Matrix3& out, float degrees);
void RotationY(Matrix3& out, float degrees);
void RotationZ(Matrix3& out, float degrees);
// M becomes R·M when preMultiply is true, M·R otherwise.
void RotateX(Matrix3& m, float degrees, bool preMultiply);
void RotateY(Matrix3& m, float degrees, bool preMultiply);
void RotateZ(Matrix3& m, float degrees, bool preMultiply);
// out = a·b; out may alias a or b.
Matrix3& Multiply(Matrix3& out, const Matrix3& a, const Matrix3& b);
// v becomes m·v.
void Transform(const Matrix3& m, Vector3& v);
// out = m⁻¹ by cofactors; a singular matrix gives the identity and kMathSingular.
int Inverse(Matrix3& out, const Matrix3& m);

// Orientation of the level's objects: Rz·Ry·Rx of the negated angles (radians about x, y, z).
Matrix3 OrientationFromRadians(const Vector3& angles);

// Table lookups in steps of 1/64 degree, no interpolation.
float SinDeg(float degrees);
float CosDeg(float degrees);
float TanDeg(float degrees);
