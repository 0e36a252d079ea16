#pragma once
// Single-precision 3D points, vectors and 4x4 matrices in the row-vector convention (a point is
// multiplied on the left of the matrix), as the globe and the antenna-squint geometry use them.
// Rotations are right-handed about the fixed axes.

namespace zm::geom3d {

struct Point3D {
  float x = 0, y = 0, z = 0;
};

struct Vector3D {
  float x = 0, y = 0, z = 0;
};

struct Matrix4x4 {
  float value[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

Matrix4x4 identity();
// Rotation about the fixed x axis by xAngle, then the fixed y axis by yAngle, then the fixed z axis by
// zAngle (radians), about the given centre point.
Matrix4x4 rotateAboutPoint(const Point3D& centre, float xAngle, float yAngle, float zAngle);
// a then b.
Matrix4x4 multiply(const Matrix4x4& a, const Matrix4x4& b);

// The whole matrix applied to a point (with the homogeneous division when needed).
Point3D transform(const Point3D& p, const Matrix4x4& m);
// Only the rotation and scaling part applied to a direction.
Vector3D transform(const Vector3D& v, const Matrix4x4& m);

Vector3D vectorSet(float x, float y, float z);
// Scaled to length 1; the zero vector stays zero.
Vector3D normalize(const Vector3D& v);
float dot(const Vector3D& a, const Vector3D& b);
float length(const Vector3D& v);
// b - a.
Vector3D subtract(const Point3D& b, const Point3D& a);

}  // namespace zm::geom3d
