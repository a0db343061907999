/*
 * Implements the arithmetic behind the mesh code: points that carry flags and an index with their
 * coordinates, points held in both Cartesian and polar form, 4x4 matrices, colours, bounding boxes
 * and a few plane-geometry helpers. Matrices are stored column by column and act on column
 * vectors, so in a product the right-hand factor reaches the point first. The matrix setters start
 * from the identity, and the matching accumulating calls build such a matrix and multiply it on
 * the right. The free functions at the end work mostly in x and y. Several of them leave their
 * outputs as they were when the input is degenerate, so callers should give those outputs a value
 * beforehand.
 */
#include "src/graphics/NGTypes.h"

#include <cmath>
#include <numbers>

#include "src/job/NBevel.h"
#include "src/job/NEdge.h"
#include "src/job/NLens.h"

namespace {
// Lengths at or below this count as zero in Normalize, which avoids dividing by them.
constexpr double kTiny = 4.0000000204422544e-38;
constexpr double kPiG = std::numbers::pi;
}  // namespace

// ---- NGPoint3D ----

NGPoint3D NGPoint3D::FromPolar(const NPoint2D& p) {
    return NGPoint3D(p.GetRadius() * std::cos(p.GetAngle()), p.GetRadius() * std::sin(p.GetAngle()),
                     0.0);
}

NGPoint3D NGPoint3D::FromPoint(const NUtils::NPoint3D& p) {
    return NGPoint3D(p.GetX(), p.GetY(), p.GetZ());
}

// Builds the result of the binary point operators. The kind comes from this point as soon as any
// of its flags is set, so a point with only kVis set passes on an empty kind even if b has one.
// The kVis and kBaCu bits are joined from both sides, and the index is this point's unless it is
// -1.
NGPoint3D NGPoint3D::Merged(const NGPoint3D& b, double px, double py, double pz) const {
    NGPoint3D r(px, py, pz);
    const uint32_t kind = flags != 0 ? (flags & kKindMask) : (b.flags & kKindMask);
    r.flags = kind | ((flags | b.flags) & (kVis | kBaCu));
    r.index = index != -1 ? index : b.index;
    return r;
}

NGPoint3D NGPoint3D::operator+(const NGPoint3D& b) const {
    return Merged(b, x + b.x, y + b.y, z + b.z);
}
NGPoint3D NGPoint3D::operator-(const NGPoint3D& b) const {
    return Merged(b, x - b.x, y - b.y, z - b.z);
}
// Multiplies coordinate by coordinate; this is neither a dot nor a cross product.
NGPoint3D NGPoint3D::operator*(const NGPoint3D& b) const {
    return Merged(b, x * b.x, y * b.y, z * b.z);
}
NGPoint3D NGPoint3D::operator/(const NGPoint3D& b) const {
    return Merged(b, x / b.x, y / b.y, z / b.z);
}
NGPoint3D NGPoint3D::operator*(double s) const {
    NGPoint3D r(*this);
    return r *= s;
}
NGPoint3D NGPoint3D::operator/(double s) const {
    NGPoint3D r(*this);
    return r /= s;
}
// Unlike operator+, the compound forms change coordinates only; flags and index of this point
// stay, and those of b are ignored.
NGPoint3D& NGPoint3D::operator+=(const NGPoint3D& b) {
    x += b.x;
    y += b.y;
    z += b.z;
    return *this;
}
NGPoint3D& NGPoint3D::operator-=(const NGPoint3D& b) {
    x -= b.x;
    y -= b.y;
    z -= b.z;
    return *this;
}
NGPoint3D& NGPoint3D::operator*=(double s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
}
NGPoint3D& NGPoint3D::operator/=(double s) {
    x /= s;
    y /= s;
    z /= s;
    return *this;
}

// Replaces this point by the product this x b. The three values are computed before Set because
// each needs the old coordinates; (1,0,0) crossed with (0,1,0) becomes (0,0,1).
NGPoint3D& NGPoint3D::Cross(const NGPoint3D& b) {
    const double cx = y * b.z - z * b.y;
    const double cy = z * b.x - x * b.z;
    const double cz = x * b.y - y * b.x;
    return Set(cx, cy, cz);
}

// A vector too short to have a direction becomes exactly (0,0,0), as does one whose length is NaN,
// since the comparison then fails. SetAlignToZ relies on that exact zero.
NGPoint3D& NGPoint3D::Normalize() {
    const double l = Length();
    if (l > kTiny) {
        return Set(x / l, y / l, z / l);
    }
    return Set(0.0, 0.0, 0.0);
}

// fmin returns the other operand when one is NaN, so a NaN coordinate does not spoil a running
// minimum; MaxWith behaves the same way.
void NGPoint3D::MinWith(const NGPoint3D& p) {
    x = std::fmin(x, p.x);
    y = std::fmin(y, p.y);
    z = std::fmin(z, p.z);
}

void NGPoint3D::MaxWith(const NGPoint3D& p) {
    x = std::fmax(x, p.x);
    y = std::fmax(y, p.y);
    z = std::fmax(z, p.z);
}

double NGPoint3D::Length() const {
    return std::sqrt(x * x + y * y + z * z);
}
double NGPoint3D::LengthXY() const {
    return std::sqrt(x * x + y * y);
}
double NGPoint3D::Distance(const NGPoint3D& b) const {
    return NGPoint3D(x - b.x, y - b.y, z - b.z).Length();
}
double NGPoint3D::DistanceXY(const NGPoint3D& b) const {
    return std::hypot(x - b.x, y - b.y);
}

// Compares each coordinate separately, so the neighbourhood is a cube rather than a sphere. The
// comparison is strict: a tolerance of 0 matches nothing, and neither does a NaN.
bool NGPoint3D::IsNear(const NGPoint3D& b, double tolerance) const {
    return std::fabs(x - b.x) < tolerance && std::fabs(y - b.y) < tolerance &&
           std::fabs(z - b.z) < tolerance;
}

// Treats a point close to the z axis as not set: (0.0005, 0.0005, 7) is invalid, while (0.0005, 2,
// 0) is valid. The z value is not examined, not even for NaN.
bool NGPoint3D::IsValid() const {
    if (std::isnan(x) || std::isnan(y)) {
        return false;
    }
    return !(std::fabs(x) < 0.001 && std::fabs(y) < 0.001);
}

NGPoint3D NGPoint3D::Transformed(const NGMatrix& mat) const {
    NGPoint3D r(*this);
    return r.Transform(mat);
}

// Applies the matrix with w taken as 1, so elements 12 to 14 are added as the translation. The
// bottom row (3, 7, 11, 15) is ignored and there is no perspective divide.
NGPoint3D& NGPoint3D::Transform(const NGMatrix& mat) {
    const double* m = mat.m;
    const double nx = m[0] * x + m[4] * y + m[8] * z + m[12];
    const double ny = m[1] * x + m[5] * y + m[9] * z + m[13];
    const double nz = m[2] * x + m[6] * y + m[10] * z + m[14];
    return Set(nx, ny, nz);
}

// The angle lies between -pi and pi. The origin is handled apart because atan2 can answer pi for
// signed zeros.
double NGPoint3D::AngleXY() const {
    return (x == 0.0 && y == 0.0) ? 0.0 : std::atan2(y, x);
}

// ---- NGPoint2D ----

NGPoint2D::NGPoint2D(const NPoint2D& p) : NPoint2D(p) {
    x = p.GetRadius() * std::cos(p.GetAngle());
    y = p.GetRadius() * std::sin(p.GetAngle());
}

NGPoint2D& NGPoint2D::SetXY(double px, double py) {
    x = px;
    y = py;
    UpdatePolar();
    return *this;
}

// Must run after x or y changes, or the polar half inherited from NPoint2D goes stale. Negative
// angles are moved up by a full turn: (0, -1) gives -pi/2 from atan2 and is stored as 3 pi/2.
void NGPoint2D::UpdatePolar() {
    SetRadius(std::hypot(x, y));
    double a = (x == 0.0 && y == 0.0) ? 0.0 : std::atan2(y, x);
    if (a < 0.0) {
        a += 2.0 * kPiG;
    }
    SetAngle(a);
}

// ---- NGMatrix ----

NGMatrix::NGMatrix(const double (&values)[16]) {
    Set(values);
}

const NGMatrix& NGMatrix::Identity() {
    static const NGMatrix identity({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    return identity;
}

NGMatrix NGMatrix::Set(const double (&values)[16]) {
    for (int k = 0; k < 16; ++k) {
        m[k] = values[k];
    }
    return *this;
}

// Element (row, c) sits at m[4 * c + row]. The product goes into a separate matrix, so operator*=
// can assign it back even when both factors are the same object.
NGMatrix NGMatrix::operator*(const NGMatrix& o) const {
    NGMatrix r;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            r.m[4 * c + row] = m[row] * o.m[4 * c] + m[4 + row] * o.m[4 * c + 1] +
                               m[8 + row] * o.m[4 * c + 2] + m[12 + row] * o.m[4 * c + 3];
        }
    }
    return r;
}

NGMatrix NGMatrix::operator*=(const NGMatrix& other) {
    *this = *this * other;
    return *this;
}

void NGMatrix::SetScale(double sx, double sy, double sz) {
    *this = Identity();
    m[0] = sx;
    m[5] = sy;
    m[10] = sz;
}

void NGMatrix::SetTranslation(double tx, double ty, double tz) {
    *this = Identity();
    m[12] = tx;
    m[13] = ty;
    m[14] = tz;
}

// A positive angle turns y towards z; SetRotationY turns z towards x, and SetRotationZ turns x
// towards y. Angles are in radians.
void NGMatrix::SetRotationX(double a) {
    *this = Identity();
    m[5] = std::cos(a);
    m[6] = std::sin(a);
    m[9] = -std::sin(a);
    m[10] = std::cos(a);
}

void NGMatrix::SetRotationY(double a) {
    *this = Identity();
    m[0] = std::cos(a);
    m[2] = -std::sin(a);
    m[8] = std::sin(a);
    m[10] = std::cos(a);
}

void NGMatrix::SetRotationZ(double a) {
    *this = Identity();
    m[0] = std::cos(a);
    m[1] = std::sin(a);
    m[4] = -std::sin(a);
    m[5] = std::cos(a);
}

// The new step is applied to points before the steps already in the matrix. Translate(10, 0, 0)
// followed by Scale(2, 2, 2) on an identity takes x = 1 to 2 and then to 12, not to 22.
void NGMatrix::Scale(double sx, double sy, double sz) {
    NGMatrix s;
    s.SetScale(sx, sy, sz);
    *this *= s;
}

void NGMatrix::Translate(double tx, double ty, double tz) {
    NGMatrix t;
    t.SetTranslation(tx, ty, tz);
    *this *= t;
}

void NGMatrix::RotateX(double a) {
    NGMatrix r;
    r.SetRotationX(a);
    *this *= r;
}

void NGMatrix::RotateY(double a) {
    NGMatrix r;
    r.SetRotationY(a);
    *this *= r;
}

void NGMatrix::RotateZ(double a) {
    NGMatrix r;
    r.SetRotationZ(a);
    *this *= r;
}

// Inverts by cofactors: inv first receives the adjugate, which is then divided by the determinant.
// It is a separate array because a points at m itself, and writing in place would corrupt later
// terms.
void NGMatrix::Invert() {
    const double* a = m;
    double inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] +
             a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
             a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] +
             a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
              a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
             a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] +
             a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] -
             a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] +
              a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] -
             a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] +
              a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] -
              a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] -
             a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Expands along the first stored column, reusing the cofactors already computed.
    const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // A nearly singular matrix is left unchanged and the caller gets no signal. The limit is
    // absolute, so small scales fall under it too: a uniform scale of 0.005 has determinant
    // 1.25e-7 and is not inverted.
    if (std::fabs(det) < 1e-6) {
        return;
    }
    for (int k = 0; k < 16; ++k) {
        m[k] = inv[k] / det;
    }
}

// Builds the rotation that carries direction d onto +z. The turn about y brings d into the plane x
// = 0 with z not negative, then the turn about x removes the remaining y. For d = (1,0,0) the
// first turn is -pi/2 and the second is zero.
void NGMatrix::SetAlignToZ(NGPoint3D d) {
    d.Normalize();
    if (d.x == 0.0 && d.y == 0.0 && d.z == 0.0) {
        *this = Identity();
        return;
    }
    NGMatrix r1;
    r1.SetRotationY(-std::atan2(d.x, d.z));
    NGPoint3D t = d.Transformed(r1);
    t.Normalize();
    // This overwrites the whole matrix, so r1 has to be multiplied in afterwards; standing on the
    // right, it acts first.
    SetRotationX(-std::atan2(-t.y, t.z));
    *this *= r1;
}

// Maps the box to -1..1 on each axis, with z = -nearZ going to -1 and z = -farZ to 1. With left 0
// and right 200, x = 150 becomes 0.01 * 150 - 1 = 0.5. A box without extent on some axis yields
// the identity instead of a division by zero.
void NGMatrix::SetOrtho(double left, double right, double bottom, double top, double nearZ,
                        double farZ) {
    if (right == left || top == bottom || farZ == nearZ) {
        *this = Identity();
        return;
    }
    for (double& v : m) {
        v = 0.0;
    }
    m[0] = 2.0 / (right - left);
    m[5] = 2.0 / (top - bottom);
    m[10] = -2.0 / (farZ - nearZ);
    m[12] = -(right + left) / (right - left);
    m[13] = -(top + bottom) / (top - bottom);
    m[14] = -(farZ + nearZ) / (farZ - nearZ);
    m[15] = 1.0;
}

// ---- NGColor, NGBoundingBox ----

NGColor NGColor::Set(double r, double g, double b, double a) {
    mRed = r;
    mGreen = g;
    mBlue = b;
    mAlpha = a;
    return *this;
}

// t is the share of this colour that is kept: 1 leaves it unchanged, 0 takes o entirely. t is not
// clamped.
void NGColor::Blend(double t, const NGColor& o) {
    mRed = t * mRed + (1.0 - t) * o.mRed;
    mGreen = t * mGreen + (1.0 - t) * o.mGreen;
    mBlue = t * mBlue + (1.0 - t) * o.mBlue;
    mAlpha = t * mAlpha + (1.0 - t) * o.mAlpha;
}

// The corners start inverted, minimum far above maximum, so that the first point Extend accepts
// becomes both of them.
void NGBoundingBox::Reset() {
    mMin = NGPoint3D(200000000.0);
    mMax = NGPoint3D(-200000000.0);
    mSize = NGPoint3D(0.0);
}

// Points with a negative or NaN x are skipped. Only the two corners are updated here; mSize keeps
// its value.
void NGBoundingBox::Extend(const NGPoint3D& p) {
    if (!(p.x >= 0.0)) {
        return;
    }
    mMin.MinWith(p);
    mMax.MaxWith(p);
}

// ---- Helpers ----

void EdgePoint(NGPoint3D& target, const NGPoint3D& p1, const NGPoint3D& p2, double g, double h) {
    if (g + h == 0.0) {
        return;
    }
    target.Set((h * p2.x + g * p1.x) / (g + h), (h * p2.y + g * p1.y) / (g + h),
               (h * p2.z + g * p1.z) / (g + h));
}

bool Barycentric(const NGPoint3D& p, const NGPoint3D& t1, const NGPoint3D& t2, const NGPoint3D& t3,
                 double& w1, double& w2, double& w3) {
    // These weights, all on t1, are what the caller gets for a triangle with almost no area in x
    // and y.
    w1 = 1.0;
    w2 = 0.0;
    w3 = 0.0;
    // Twice the signed area. Dividing by it makes the weights independent of the winding. For
    // (0,0), (4,0), (0,4) it is 16, and the point (1,1) gets 0.5, 0.25 and 0.25.
    const double det = (t2.y - t3.y) * t1.x - (t1.y - t3.y) * t2.x + (t1.y - t2.y) * t3.x;
    if (std::fabs(det) < 1e-5) {
        return false;
    }
    w1 = ((t2.y - t3.y) * p.x + (t3.x - t2.x) * p.y + t2.x * t3.y - t3.x * t2.y) / det;
    w2 = ((t3.y - t1.y) * p.x + (t1.x - t3.x) * p.y + t3.x * t1.y - t1.x * t3.y) / det;
    w3 = ((t1.y - t2.y) * p.x + (t2.x - t1.x) * p.y + t1.x * t2.y - t2.x * t1.y) / det;
    // Points on an edge count as inside. For a point outside the weights are still written, at
    // least one of them negative.
    return w1 >= 0.0 && w2 >= 0.0 && w3 >= 0.0;
}

namespace {

// Worked in double: the section's meridians are 5000 mm long, where a float's step (about
// 0.0005 mm) is larger than the 0.0001 mm by which a crossing must lie on both segments, so a
// float sum missed true crossings at some angles (a meridian at 0 rad among them).
bool CrossImpl(NGPoint3D* out, bool exact, const NGPoint3D& a1, const NGPoint3D& a2,
               const NGPoint3D& b1, const NGPoint3D& b2) {
    // u runs from b2 to b1, v from a2 to a1, and w from a2 to b2. The crossing is solved in x and
    // y; z is only interpolated along b.
    const double ux = b1.x - b2.x;
    const double uy = b1.y - b2.y;
    const double uz = b1.z - b2.z;
    const double vx = a1.x - a2.x;
    const double vy = a1.y - a2.y;
    const double wx = b2.x - a2.x;
    const double wy = b2.y - a2.y;
    const double lu = std::sqrt(ux * ux + uy * uy);
    const double lv = std::sqrt(vx * vx + vy * vy);
    if (lu == 0.0 || lv == 0.0) {
        return false;
    }
    // Absolute cosine of the angle between the segments. The limit of 0.9998 rejects pairs within
    // about 1.1 degrees of parallel, whereas exact mode rejects only those computed as fully
    // parallel.
    const double c = std::fabs((ux * vx + uy * vy) / (lu * lv));
    if (exact ? c == 1.0 : c > 0.9998) {
        return false;
    }
    const double det = vy * ux - vx * uy;
    if (exact ? det == 0.0 : (det > -0.0001 && det < 0.0001)) {
        return false;
    }
    const double s = (vx * wy - vy * wx) / det;
    const NGPoint3D X(b2.x + ux * s, b2.y + uy * s, b2.z + uz * s);
    // Written before the range tests, so out may hold a crossing of the extended lines although
    // the answer is false.
    if (out != nullptr) {
        out->Set(X.x, X.y, X.z);
    }
    const auto dxy = [](const NGPoint3D& p, const NGPoint3D& q) {
        return std::hypot(p.x - q.x, p.y - q.y);
    };
    // A point lies on a segment when its distances to both ends add up to the length. One lying 1
    // beyond the end of a segment of length 10 gives 1 + 11 = 12 and is refused.
    if (std::fabs(lu - (dxy(X, b2) + dxy(X, b1))) > 0.0001 ||
        std::fabs(lv - (dxy(X, a2) + dxy(X, a1))) > 0.0001) {
        return false;
    }
    // A crossing that coincides with an end of a, z included, does not count; the ends of b are
    // not tested.
    return !(X.IsNear(a2, 0.0001) || X.IsNear(a1, 0.0001));
}

}  // namespace

bool SegmentsCross(const NGPoint3D& a1, const NGPoint3D& a2, const NGPoint3D& b1,
                   const NGPoint3D& b2) {
    return CrossImpl(nullptr, false, a1, a2, b1, b2);
}

// Uses the exact tests, so it can find crossings at shallow angles that SegmentsCross turns down.
bool SegmentsCrossAt(NGPoint3D& out, const NGPoint3D& a1, const NGPoint3D& a2, const NGPoint3D& b1,
                     const NGPoint3D& b2) {
    return CrossImpl(&out, true, a1, a2, b1, b2);
}

// Finds where the line through a and b meets y = 0. With a.y = -1 and b.y = 3, t is 0.25. t is not
// limited to 0..1, so two points on the same side give a point beyond the segment. If both y
// values are practically equal, a is copied whole.
void CrossPlaneY0(const NGPoint3D& a, const NGPoint3D& b, NGPoint3D& out) {
    const NGPoint3D d = b - a;
    const float den = static_cast<float>(d.y);
    if (std::fabs(den) < 1e-8f) {
        out = a;
        return;
    }
    const float t = static_cast<float>(-a.y) / den;
    NGPoint3D q = a + d * static_cast<double>(t);
    // The operators above have already merged flags by their own rule. Here the kind keeps only
    // the bits common to both ends, so the flags are cleared and set anew.
    q.flags = 0;
    q.SetKind(a.GetKind() & b.GetKind());
    q.SetVis(a.IsVis() || b.IsVis());
    q.index = a.index != -1 ? a.index : b.index;
    // Assigned last, so out may be the same object as a or b.
    out = q;
}

// Measures the bisector of a closed contour's corner against the direction from the origin to that
// corner. Offset and stride pick the contour out of a larger array; i must lie in 0..n-1, and
// adding n - 1 keeps the index from going negative at i = 0.
double CornerBisectorAngle(int i, int offset, int stride, const NGPoint3D* points, int n) {
    const NGPoint3D& prev = points[offset + ((i + n - 1) % n) * stride];
    const NGPoint3D& cur = points[offset + i * stride];
    const NGPoint3D& next = points[offset + ((i + 1) % n) * stride];
    const double a0 = std::atan2(cur.y, cur.x);
    const double ap = std::atan2(prev.y - cur.y, prev.x - cur.x);
    const double an = std::atan2(next.y - cur.y, next.x - cur.x);
    // Halves the counterclockwise sweep from the previous neighbour to the next, which points
    // outwards on a counterclockwise contour. At corner (1,1) of a square, ap = -pi/2 and an = pi
    // give pi/4, so the result is 0. The second case corrects for the wrap of atan2.
    const double b = an > ap ? ap + (an - ap) * 0.5 : (an + ap) * 0.5 - kPiG;
    return b - a0;
}

// Both outputs stay untouched if the lens has no edge, if the mode is neither 'D' nor 'F', or if
// mode 'D' finds no bevel.
void EdgeTiltAngles(const NLens& lens, double& tilt, double& angle, const NUtils::NPoint3D& p) {
    const NEdge* edge = lens.GetEdge();
    if (edge == nullptr) {
        return;
    }
    const int32_t mode = edge->GetEdgeAngle();
    double g = 0.0;
    if (mode == 'D') {
        const NBevel* bevel = lens.GetBevel();
        if (bevel == nullptr) {
            return;
        }
        // The bevel is asked with the point's radius and its angle in degrees, not radians.
        g = bevel->GetBaseCurveAngle(std::hypot(p.GetX(), p.GetY()),
                                     std::atan2(p.GetY(), p.GetX()) * 180.0 / kPiG);
    } else if (mode == 'F') {
        g = edge->GetEdgeAngleModifier();
    } else {
        return;
    }
    // g is in degrees and the tilt in radians, offset by a quarter turn: g = 0 gives -pi/2, and g
    // = 10 gives -100 degrees, about -1.745.
    tilt = -g * kPiG / 180.0 - kPiG / 2.0;
    double a = std::atan2(p.GetY(), p.GetX());
    if (a < 0.0) {
        a += 2.0 * kPiG;
    }
    angle = a;
}
