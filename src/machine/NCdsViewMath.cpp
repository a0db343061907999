/*
 * Provides the matrix product, the elementary turns and the trackball rotation for the 3-D view.
 * The trackball maps two screen points to unit vectors and builds the rotation between them. Its
 * result has the same element layout as an identity matrix turned by the RotateMatrix functions,
 * so the two can be multiplied together.
 */
#include "src/machine/NCdsViewMath.h"

#include <cmath>

namespace ozcollide {

NMatrix4 NewIdentityMatrix() {
    NMatrix4 m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

NMatrix4 MultiplyMatrix(const NMatrix4& a, const NMatrix4& b) {
    NMatrix4 c{};
    for (int r = 0; r < 4; ++r) {
        for (int col = 0; col < 4; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a[static_cast<size_t>(4 * r + k)] * b[static_cast<size_t>(4 * k + col)];
            }
            c[static_cast<size_t>(4 * r + col)] = sum;
        }
    }
    return c;
}

namespace {

// Turns the pair of columns (i, j) of every row: (mi, mj) -> (mi c - mj s, mi s + mj c).
void TurnColumns(NMatrix4& m, int i, int j, float angle) {
    // The angle goes to the standard functions unconverted, so it is in radians.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (int r = 0; r < 4; ++r) {
        float& mi = m[static_cast<size_t>(4 * r + i)];
        float& mj = m[static_cast<size_t>(4 * r + j)];
        // Both old values are copied first, because mi and mj are references and the second
        // formula still needs the old mi.
        const float a = mi;
        const float b = mj;
        mi = a * c - b * s;
        mj = a * s + b * c;
    }
}

}  // namespace

void RotateMatrixX(float angle, NMatrix4& m) {
    TurnColumns(m, 1, 2, angle);
}

void RotateMatrixY(float angle, NMatrix4& m) {
    // (m0, m2) -> (m0 c + m2 s, m2 c - m0 s), the turn of (m2, m0).
    TurnColumns(m, 2, 0, angle);
}

void RotateMatrixZ(float angle, NMatrix4& m) {
    TurnColumns(m, 0, 1, angle);
}

// Screen y grows downward, hence cy - y. With centre (100, 100) and radius 50, the point (130,
// 100) gives (0.6, 0, 0.8), and (200, 100) gives (1, 0, 0). The radius divides, so it must not be
// 0.
Vec3f NVirtualSphere::MapToSphere(int x, int y, int cx, int cy, int radius) {
    const float px = static_cast<float>(x - cx) / static_cast<float>(radius);
    const float py = static_cast<float>(cy - y) / static_cast<float>(radius);
    const float d = px * px + py * py;
    if (d < 1.0f) {
        return {px, py, std::sqrt(1.0f - d)};
    }
    const float length = std::sqrt(d);
    return {px / length, py / length, 0.0f};
}

// Axis-angle rotation for unit vectors p and q: the length of their cross product is the sine and
// their dot product the cosine. mAxis keeps the cross product unnormalised. For equal points u
// stays zero and t is 0, which leaves the identity.
void NVirtualSphere::RotationBetween(const Vec3f& p, const Vec3f& q, NMatrix4& out) {
    mAxis = Cross(p, q);
    const float s = mAxis.Length();
    const float c = Dot(p, q);
    Vec3f u = mAxis;
    if (s > 0.0f) {
        u = mAxis * (1.0f / s);
    }
    const float t = 1.0f - c;
    const float x = u.x;
    const float y = u.y;
    const float z = u.z;
    out = {c + t * x * x,
           t * x * y + s * z,
           t * x * z - s * y,
           0.0f,
           t * x * y - s * z,
           c + t * y * y,
           t * y * z + s * x,
           0.0f,
           t * x * z + s * y,
           t * y * z - s * x,
           c + t * z * z,
           0.0f,
           0.0f,
           0.0f,
           0.0f,
           1.0f};
}

void NVirtualSphere::GetRotation(int x1, int y1, int x2, int y2, int cx, int cy, int radius,
                                 NMatrix4& out) {
    mStart = MapToSphere(x1, y1, cx, cy, radius);
    mEnd = MapToSphere(x2, y2, cx, cy, radius);
    RotationBetween(mStart, mEnd, out);
}

}  // namespace ozcollide
