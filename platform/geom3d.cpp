/*
 * Builds and applies 4x4 transforms for row vectors, so the leftmost matrix in a product acts
 * first and translation sits in the bottom row. The axis helpers supply single rotations, which
 * rotateAboutPoint() chains with multiply(). Points take the full matrix, while directions ignore
 * translation.
 */
#include "platform/geom3d.h"

#include <cmath>

namespace zm::geom3d {

Matrix4x4 identity() { return {}; }

Matrix4x4 multiply(const Matrix4x4& a, const Matrix4x4& b) {
  Matrix4x4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a.value[i][k] * b.value[k][j];
      r.value[i][j] = sum;
    }
  return r;
}

namespace {

Matrix4x4 translate(float x, float y, float z) {
  Matrix4x4 m;
  m.value[3][0] = x;
  m.value[3][1] = y;
  m.value[3][2] = z;
  return m;
}

// A quarter turn takes +y to +z, as row 1 becomes (0, 0, 1).
Matrix4x4 rotateX(float a) {
  Matrix4x4 m;
  const float c = std::cos(a), s = std::sin(a);
  m.value[1][1] = c;
  m.value[1][2] = s;
  m.value[2][1] = -s;
  m.value[2][2] = c;
  return m;
}

Matrix4x4 rotateY(float a) {
  Matrix4x4 m;
  const float c = std::cos(a), s = std::sin(a);
  m.value[0][0] = c;
  m.value[0][2] = -s;
  m.value[2][0] = s;
  m.value[2][2] = c;
  return m;
}

Matrix4x4 rotateZ(float a) {
  Matrix4x4 m;
  const float c = std::cos(a), s = std::sin(a);
  m.value[0][0] = c;
  m.value[0][1] = s;
  m.value[1][0] = -s;
  m.value[1][1] = c;
  return m;
}

}  // namespace

// Moves the centre to the origin, rotates, then moves it back. With centre (1,0,0) and a quarter
// turn about z, (2,0,0) becomes (1,0,0), then (0,1,0), and ends at (1,1,0).
Matrix4x4 rotateAboutPoint(const Point3D& centre, float xAngle, float yAngle, float zAngle) {
  Matrix4x4 m = translate(-centre.x, -centre.y, -centre.z);
  m = multiply(m, rotateX(xAngle));
  m = multiply(m, rotateY(yAngle));
  m = multiply(m, rotateZ(zAngle));
  return multiply(m, translate(centre.x, centre.y, centre.z));
}

Point3D transform(const Point3D& p, const Matrix4x4& m) {
  const auto& v = m.value;
  const float x = p.x * v[0][0] + p.y * v[1][0] + p.z * v[2][0] + v[3][0];
  const float y = p.x * v[0][1] + p.y * v[1][1] + p.z * v[2][1] + v[3][1];
  const float z = p.x * v[0][2] + p.y * v[1][2] + p.z * v[2][2] + v[3][2];
  const float w = p.x * v[0][3] + p.y * v[1][3] + p.z * v[2][3] + v[3][3];
  // Affine matrices give w = 1 and skip the division; w = 0 has no finite point, so the undivided
  // coordinates are returned.
  if (w != 1.0f && w != 0.0f) return {x / w, y / w, z / w};
  return {x, y, z};
}

// Row 3 is left out, so moving the origin does not change a direction; scaling still changes its
// length.
Vector3D transform(const Vector3D& d, const Matrix4x4& m) {
  const auto& v = m.value;
  return {d.x * v[0][0] + d.y * v[1][0] + d.z * v[2][0], d.x * v[0][1] + d.y * v[1][1] + d.z * v[2][1],
          d.x * v[0][2] + d.y * v[1][2] + d.z * v[2][2]};
}

Vector3D vectorSet(float x, float y, float z) { return {x, y, z}; }

float dot(const Vector3D& a, const Vector3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float length(const Vector3D& v) { return std::sqrt(dot(v, v)); }

Vector3D normalize(const Vector3D& v) {
  const float l = length(v);
  // Dividing by a zero length would give NaN components.
  if (l == 0) return v;
  return {v.x / l, v.y / l, v.z / l};
}

// The end point comes first: (5,0,0) and (2,0,0) give (3,0,0).
Vector3D subtract(const Point3D& b, const Point3D& a) { return {b.x - a.x, b.y - a.y, b.z - a.z}; }

}  // namespace zm::geom3d
