#pragma once
// The small value types of the 3-D lens view: the point and vector NGPoint3D with its kind bits,
// the 2-D point NGPoint2D, the plane NGPlane, the 4x4 matrix NGMatrix, the colour NGColor and
// the box NGBoundingBox; plus the free geometric helpers the mesh builders and the skeleton use.
//
// Lengths are mm in the lens frame (x and y in the plane of the frame shape, z along the lens
// axis), angles radians. Matrices are 16 doubles in OpenGL's column-major order, translation in
// elements 12-14; a point is transformed as the column (x, y, z, 1) with no perspective division.
// All of this runs on the user-interface thread and holds no shared state apart from the
// identity constant, which is built before first use and only read.

#include <cstdint>

#include "src/utils/geometry/NPolarPoint.h"
#include "src/utils/geometry/NUtilsPoint.h"

class NLens;
class NGMatrix;

class NGPoint3D {
public:
    // Kind bits of the flag word (bits 0-10), and the two flags above them.
    static constexpr uint32_t kRim = 0x001;
    static constexpr uint32_t kBevel = 0x002;
    static constexpr uint32_t kGroove = 0x004;
    static constexpr uint32_t kShelf = 0x008;
    static constexpr uint32_t kDrill = 0x010;
    static constexpr uint32_t kTool = 0x020;
    static constexpr uint32_t kBack = 0x040;
    static constexpr uint32_t kFront = 0x080;
    static constexpr uint32_t kLens = 0x100;
    static constexpr uint32_t kEdge = 0x200;
    static constexpr uint32_t kError = 0x400;
    static constexpr uint32_t kKindMask = 0x7ff;
    static constexpr uint32_t kVis = 0x800;
    static constexpr uint32_t kBaCu = 0x1000;

    NGPoint3D() = default;
    explicit NGPoint3D(double v) : x(v), y(v), z(v) {}
    NGPoint3D(double px, double py, double pz) : x(px), y(py), z(pz) {}
    NGPoint3D(double px, double py, double pz, uint32_t kind, int32_t ref, bool vis = false,
              bool baCu = false)
        : x(px), y(py), z(pz), index(ref), flags(MakeFlags(kind, vis, baCu)) {}
    NGPoint3D(const NGPoint3D& p, uint32_t kind, int32_t ref, bool vis = false, bool baCu = false)
        : NGPoint3D(p.x, p.y, p.z, kind, ref, vis, baCu) {}
    static NGPoint3D FromPolar(const NPoint2D& p);
    static NGPoint3D FromPoint(const NUtils::NPoint3D& p);
    // Coordinates only: index -1, no flags.
    static NGPoint3D CoordinatesOf(const NGPoint3D& p) { return NGPoint3D(p.x, p.y, p.z); }

    uint32_t GetKind() const { return flags & kKindMask; }
    uint32_t GetKindWithoutError() const { return flags & 0x3ff; }
    // Bits 0-10 from the value; the Vis bit stays, the BaCu bit is cleared.
    void SetKind(uint32_t kind) { flags = (kind & kKindMask) | (flags & kVis); }
    bool IsVis() const { return (flags & kVis) != 0; }
    void SetVis(bool on) { flags = on ? (flags | kVis) : (flags & ~kVis); }
    bool IsBaCu() const { return (flags & kBaCu) != 0; }
    bool IsFro() const { return (flags & kFront) != 0; }

    NGPoint3D& Set(double px, double py, double pz) {
        x = px;
        y = py;
        z = pz;
        return *this;
    }

    // Point with point: coordinates combined, index and flags merged (left first).
    NGPoint3D operator+(const NGPoint3D& b) const;
    NGPoint3D operator-(const NGPoint3D& b) const;
    NGPoint3D operator*(const NGPoint3D& b) const;
    NGPoint3D operator/(const NGPoint3D& b) const;
    NGPoint3D operator*(double s) const;
    NGPoint3D operator/(double s) const;
    NGPoint3D operator*(const NGMatrix& m) const { return Transformed(m); }
    NGPoint3D operator-() const { return NGPoint3D(-x, -y, -z); }
    NGPoint3D& operator+=(const NGPoint3D& b);
    NGPoint3D& operator-=(const NGPoint3D& b);
    NGPoint3D& operator*=(double s);
    NGPoint3D& operator/=(double s);
    NGPoint3D& operator*=(const NGMatrix& m) { return Transform(m); }

    NGPoint3D& Cross(const NGPoint3D& b);
    // Unit length; a length of 4e-38 or less gives (0, 0, 0).
    NGPoint3D& Normalize();
    void MinWith(const NGPoint3D& p);
    void MaxWith(const NGPoint3D& p);

    double Dot(const NGPoint3D& b) const { return x * b.x + y * b.y + z * b.z; }
    double Length() const;
    double LengthXY() const;
    double Distance(const NGPoint3D& b) const;
    double DistanceXY(const NGPoint3D& b) const;
    bool operator==(const NGPoint3D& b) const { return x == b.x && y == b.y && z == b.z; }
    bool operator!=(const NGPoint3D& b) const { return !(*this == b); }
    // Each coordinate differs by less than the tolerance.
    bool IsNear(const NGPoint3D& b, double tolerance) const;
    // False at the axis (|x| and |y| below 0.001) and for a NaN x or y.
    bool IsValid() const;

    NGPoint3D Transformed(const NGMatrix& m) const;
    NGPoint3D& Transform(const NGMatrix& m);
    // atan2(y, x), 0 at the axis.
    double AngleXY() const;
    NUtils::NPoint3D ToNPoint3D() const { return NUtils::NPoint3D(x, y, z); }

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    int32_t index = -1;
    uint32_t flags = 0;

private:
    static uint32_t MakeFlags(uint32_t kind, bool vis, bool baCu) {
        return (kind & kKindMask) | (vis ? kVis : 0u) | (baCu ? kBaCu : 0u);
    }
    NGPoint3D Merged(const NGPoint3D& b, double px, double py, double pz) const;
};

// A 2-D point of the view in both forms: the polar one of the job model and cartesian x, y.
class NGPoint2D : public NPoint2D {
public:
    NGPoint2D() : NPoint2D(0.0, 0.0, 2) {}
    NGPoint2D(double px, double py) : NPoint2D(px, py), x(px), y(py) {}
    explicit NGPoint2D(const NPoint2D& p);
    NGPoint2D& SetXY(double px, double py);
    // Radius and angle (in [0, 2 pi), 0 at the origin) from x and y.
    void UpdatePolar();
    bool operator==(const NGPoint2D& b) const { return x == b.x && y == b.y; }

    double x = 0.0;
    double y = 0.0;
};

class NGPlane {
public:
    NGPlane() = default;
    NGPlane(const NGPoint3D& point, const NGPoint3D& n) : normal(n), d(-n.Dot(point)) {}
    double SignedDistance(const NGPoint3D& p) const { return normal.Dot(p) + d; }

    NGPoint3D normal;
    double d = 0.0;
};

class NGMatrix {
public:
    // No defined value: every user sets it first.
    NGMatrix() = default;
    NGMatrix(const double (&values)[16]);
    static const NGMatrix& Identity();

    NGMatrix Set(const double (&values)[16]);
    const double* GetElements() const { return m; }
    double* GetElements() { return m; }
    double operator[](int k) const { return m[k]; }

    // this = this x other: other is applied to a point first.
    NGMatrix operator*=(const NGMatrix& other);
    NGMatrix operator*(const NGMatrix& other) const;

    void SetScale(double sx, double sy, double sz);
    void SetTranslation(double tx, double ty, double tz);
    void SetRotationX(double a);
    void SetRotationY(double a);
    void SetRotationZ(double a);
    void Scale(double sx, double sy, double sz);
    void Translate(double tx, double ty, double tz);
    void Translate(const NGPoint3D& t) { Translate(t.x, t.y, t.z); }
    void RotateX(double a);
    void RotateY(double a);
    void RotateZ(double a);
    // Replaces this by its inverse; unchanged when |det| is below 1e-6.
    void Invert();
    // The rotation that turns the direction onto +Z (the identity for a zero direction).
    void SetAlignToZ(NGPoint3D direction);
    void SetOrtho(double left, double right, double bottom, double top, double nearZ, double farZ);

    double m[16];
};

struct NGColor {
    NGColor() = default;
    explicit NGColor(double grey) : mRed(grey), mGreen(grey), mBlue(grey) {}
    NGColor(double r, double g, double b, double a) : mRed(r), mGreen(g), mBlue(b), mAlpha(a) {}
    NGColor Set(double r, double g, double b, double a);
    bool operator==(const NGColor& o) const {
        return mRed == o.mRed && mGreen == o.mGreen && mBlue == o.mBlue && mAlpha == o.mAlpha;
    }
    bool operator!=(const NGColor& o) const { return !(*this == o); }
    // Each component becomes t x this + (1 - t) x other.
    void Blend(double t, const NGColor& other);

    double mRed = 0.0;
    double mGreen = 0.0;
    double mBlue = 0.0;
    double mAlpha = 1.0;
};

struct NGBoundingBox {
    NGBoundingBox() { Reset(); }
    void Reset();
    // Grows the box by the point; a point with x below 0 leaves it alone.
    void Extend(const NGPoint3D& p);

    NGPoint3D mMin;
    NGPoint3D mMax;
    NGPoint3D mSize;
};

// ---- Geometry helpers ----

// (h P2 + g P1) / (g + h) into target; target unchanged when g + h is 0.
void EdgePoint(NGPoint3D& target, const NGPoint3D& p1, const NGPoint3D& p2, double g, double h);
// Barycentric weights of p in the triangle (x and y only); false for a triangle whose twice
// signed area is below 1e-5 (weights 1, 0, 0) or a point outside.
bool Barycentric(const NGPoint3D& p, const NGPoint3D& t1, const NGPoint3D& t2, const NGPoint3D& t3,
                 double& w1, double& w2, double& w3);
// The crossing of a1-a2 with b1-b2 in x-y, not at an end point of a1-a2 (single precision with
// the tolerant degeneracy tests).
bool SegmentsCross(const NGPoint3D& a1, const NGPoint3D& a2, const NGPoint3D& b1,
                   const NGPoint3D& b2);
// The same with exact degeneracy tests, writing the crossing point.
bool SegmentsCrossAt(NGPoint3D& out, const NGPoint3D& a1, const NGPoint3D& a2, const NGPoint3D& b1,
                     const NGPoint3D& b2);
// Where the line a -> b meets the plane y = 0; a when the line runs parallel to it.
void CrossPlaneY0(const NGPoint3D& a, const NGPoint3D& b, NGPoint3D& out);
// Corner bisector angle at vertex i of the closed polygon whose vertex k is points[offset + k *
// stride], measured from the polar angle of the vertex (not brought into a range).
double CornerBisectorAngle(int i, int offset, int stride, const NGPoint3D* points, int n);
// Edge tilt and polar angle of the lens edge at p; neither is set for an edge angle kind other
// than 'D' or 'F'.
void EdgeTiltAngles(const NLens& lens, double& tilt, double& angle, const NUtils::NPoint3D& p);
