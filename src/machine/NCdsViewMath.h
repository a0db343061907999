#pragma once
// The 3-D view transform of the collision display: 4 x 4 single-precision matrices with
// elementary rotations and a product, and a virtual trackball that turns two mouse positions
// into a rotation. Element (row r, column c) is at index 4r + c; the trackball's result is in
// column order (OpenGL order), ready to be combined with the view.

#include <array>

#include "src/machine/NCdsPrimitives.h"

namespace ozcollide {

using NMatrix4 = std::array<float, 16>;

NMatrix4 NewIdentityMatrix();
// C[r][c] = sum over k of A[r][k] * B[k][c].
NMatrix4 MultiplyMatrix(const NMatrix4& a, const NMatrix4& b);
// In place, row by row: (m1, m2) becomes (m1 cos - m2 sin, m1 sin + m2 cos).
void RotateMatrixX(float angle, NMatrix4& m);
// (m0, m2) becomes (m0 cos + m2 sin, m2 cos - m0 sin).
void RotateMatrixY(float angle, NMatrix4& m);
// (m0, m1) becomes (m0 cos - m1 sin, m0 sin + m1 cos).
void RotateMatrixZ(float angle, NMatrix4& m);

class NVirtualSphere {
public:
    // The rotation that takes the sphere point under (x1, y1) to the one under (x2, y2), the
    // sphere centred at (cx, cy) on the screen with the radius in pixels.
    void GetRotation(int x1, int y1, int x2, int y2, int cx, int cy, int radius, NMatrix4& out);

    // A screen point on the unit sphere; a point beyond the radius lands on the rim (z = 0).
    static Vec3f MapToSphere(int x, int y, int cx, int cy, int radius);
    void RotationBetween(const Vec3f& p, const Vec3f& q, NMatrix4& out);

    const Vec3f& GetAxis() const { return mAxis; }

private:
    Vec3f mStart;
    Vec3f mEnd;
    Vec3f mAxis;
};

}  // namespace ozcollide
