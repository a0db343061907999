#pragma once
// The building blocks of the machine's collision model. Two kinds of solid and two kinds of
// group:
// - polygons: closed solids of two rings of vertices and a triangle list (`NPolygon` and its
//   builders `NBox`, `NCylinder`, `NCylinderFlat`, `NCylinderOval`), gathered in trees of
//   `NGroupOfPolygon`; they model the parts that turn (B-axis assembly, lens clamp, lower chuck)
//   and the tool store;
// - axis-aligned boxes (`Box`), gathered in trees of `NGroupOfBox`; they model the parts that
//   only translate (spindle, probing system, tool).
// A box group is tested against a polygon group: bounding boxes first, then box by box, and only
// boxes that overlap a polygon group's bounding box go down to the exact triangle-box test
// (separating axes).
//
// All coordinates are single-precision millimetres of the collision frame; angles are degrees.
// Nothing here locks: the collision service serialises every query.

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace ozcollide {

struct Vec3f {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vec3f() = default;
    Vec3f(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    Vec3f operator+(const Vec3f& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3f operator-(const Vec3f& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3f operator*(float s) const { return {x * s, y * s, z * s}; }
    bool operator==(const Vec3f&) const = default;

    // Componentwise absolute value, in place.
    void Abs();
    float Length() const;
    // A vector of length 0 stays unchanged.
    void Normalize();
};

Vec3f Cross(const Vec3f& a, const Vec3f& b);
float Dot(const Vec3f& a, const Vec3f& b);

// An axis-aligned box: centre and half extents.
struct Box {
    Vec3f center;
    Vec3f extent;

    // Centre between the corners, half extents the absolute half differences.
    void SetFromMinMax(const Vec3f& a, const Vec3f& b);
    Vec3f Low() const { return center - extent; }
    Vec3f High() const { return center + extent; }

    // The box around both.
    static Box Merge(const Box& p, const Box& q);
    // Touching boxes overlap.
    static bool Overlaps(const Box& p, const Box& q);
    // The exact triangle-box overlap test; a triangle lying on a face overlaps.
    static bool IntersectsTriangle(const Box& box, const Vec3f& v0, const Vec3f& v1,
                                   const Vec3f& v2);
};

struct NTriangle {
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
};

class NPolygonException : public std::exception {
public:
    explicit NPolygonException(std::string text) : mText(std::move(text)) {}
    const char* what() const noexcept override { return mText.c_str(); }

private:
    std::string mText;
};

// A closed solid of 2n vertices: ring A (vertices 0 .. n-1) and ring B (n .. 2n-1), vertex n + i
// opposite vertex i. The local vertices are the shape in its own frame; the world vertices are
// where it stands now.
class NPolygon {
public:
    NPolygon() = default;
    virtual ~NPolygon() = default;

    // Appends the vertex to both lists.
    void AddVertex(const Vec3f& v);
    // Reshapes in place: sets vertex i in both lists (ignored outside the lists).
    void SetVertex(size_t i, const Vec3f& v);
    void Clear();
    // Appends the triangles of the two-ring layout: two fans closing the ring faces and two
    // triangles per side face. Degenerate fan triangles stay in the list.
    void Triangulate();

    // 0 when the two lists differ in length.
    size_t VertexCount() const;
    size_t TriangleCount() const { return mTriangles.size(); }
    const Vec3f& GetLocalVertex(size_t i) const { return mLocal[i]; }
    const Vec3f& GetWorldVertex(size_t i) const { return mWorld[i]; }
    // World vertex k (0, 1 or 2) of triangle t; throws NPolygonException on a bad index.
    Vec3f GetTrianglePoint(size_t t, int k) const;
    Vec3f GetTriangleNormal(size_t t) const;

    // Turns every vertex about the axis (0 X, 1 Y, 2 Z) through the pivot, starting from the
    // local shape or continuing from the current world shape.
    void Rotate(double angle, const Vec3f& pivot, int axis, bool fromLocal);
    static Vec3f RotatePoint(const Vec3f& point, int axis, double angle, const Vec3f& pivot);

    // The box around the world vertices; a polygon without vertices gives the box of the
    // start values (999 and -999).
    Box GetBoundingBox() const;
    bool IntersectsBox(const Box& box) const;

private:
    // RotatePoint with the angle's cosine and sine given.
    static Vec3f RotatePoint(const Vec3f& point, int axis, double c, double s, const Vec3f& pivot);

    std::vector<Vec3f> mLocal;
    std::vector<Vec3f> mWorld;
    std::vector<NTriangle> mTriangles;
    // The box around the world vertices, made at the first query after they changed: a
    // collision test asks for it once for every box of the other side.
    mutable Box mBounds;
    mutable bool mBoundsKnown = false;
};

class NBox : public NPolygon {
public:
    // Appends the eight corners of the box from the low corner with the sizes (negative sizes
    // extend towards smaller coordinates), enlarged by the margin on every side.
    void SetFromCorner(float x, float y, float z, float sx, float sy, float sz, float margin);
    void SetFromCenter(double x, double y, double z, double sx, double sy, double sz,
                       double margin);
};

class NCylinder : public NPolygon {
public:
    // Ring A at the top (base z + height) with the top radius, ring B at the base.
    void Build(float x, float y, float z, float height, float baseRadius, float topRadius,
               int segments, float margin);
};

// A cylinder cut by the two planes y = +-halfWidth about its axis.
class NCylinderFlat : public NPolygon {
public:
    void Build(float x, float y, float z, float height, float radius, float halfWidth, int segments,
               float margin);
};

// A cylinder of elliptic section.
class NCylinderOval : public NPolygon {
public:
    void Build(float x, float y, float z, float height, float semiAxisX, float semiAxisY,
               int segments, float margin);
};

// A tree of polygons. Neither list owns its members: the shape classes own them.
class NGroupOfPolygon {
public:
    NGroupOfPolygon() = default;
    virtual ~NGroupOfPolygon() = default;
    NGroupOfPolygon(const NGroupOfPolygon&) = delete;
    NGroupOfPolygon& operator=(const NGroupOfPolygon&) = delete;

    void AddPolygon(NPolygon* polygon) { mPolygons.push_back(polygon); }
    void AddGroup(NGroupOfPolygon* group) { mGroups.push_back(group); }
    size_t PolygonCount() const { return mPolygons.size(); }
    NPolygon* GetPolygon(size_t i) const { return mPolygons[i]; }
    size_t GroupCount() const { return mGroups.size(); }
    NGroupOfPolygon* GetGroup(size_t i) const { return mGroups[i]; }

    // Every polygon, then every sub-group, with the same arguments.
    void Rotate(double angle, const Vec3f& pivot, int axis, bool fromLocal);
    // False for a group without polygons and sub-groups with boxes: it has no bounding box.
    bool GetBoundingBox(Box& box) const;
    bool CollidesWithBox(const Box& box);
    void ClearCollided();
    bool IsCollided() const { return mCollided; }
    void SetCollided(bool collided) { mCollided = collided; }

protected:
    void ClearMembers() {
        mPolygons.clear();
        mGroups.clear();
    }

private:
    std::vector<NPolygon*> mPolygons;
    std::vector<NGroupOfPolygon*> mGroups;
    bool mCollided = false;
};

// A tree of axis-aligned boxes that only translate. Children are not owned.
class NGroupOfBox {
public:
    NGroupOfBox() = default;
    virtual ~NGroupOfBox() = default;
    NGroupOfBox(const NGroupOfBox&) = delete;
    NGroupOfBox& operator=(const NGroupOfBox&) = delete;

    void AddBox(const Vec3f& center, const Vec3f& halfExtents);
    // Half extents are half the sizes plus the margin.
    void AddBoxFromSize(double x, double y, double z, double sx, double sy, double sz,
                        double margin);
    void AddChild(NGroupOfBox* group) { mChildren.push_back(group); }
    // Removes the first occurrence; nothing when absent.
    void RemoveChild(NGroupOfBox* group);
    size_t BoxCount() const { return mWorld.size(); }
    const Box& GetWorldBox(size_t i) const { return mWorld[i]; }
    const Box& GetLocalBox(size_t i) const { return mLocal[i]; }
    size_t ChildCount() const { return mChildren.size(); }
    NGroupOfBox* GetChild(size_t i) const { return mChildren[i]; }

    // Every world box is its local box moved by the offset; children likewise, so a child's
    // local boxes are given in the parent's frame.
    void SetPosition(const Vec3f& offset);
    // False for a group without boxes and children with boxes.
    bool GetBoundingBox(Box& box) const;
    bool Collides(NGroupOfPolygon& polygons);
    void ClearCollided();
    bool IsCollided() const { return mCollided; }

protected:
    // Gives box i (local and world) new half extents.
    void SetBoxExtent(size_t i, const Vec3f& halfExtents);

private:
    std::vector<Box> mLocal;
    std::vector<Box> mWorld;
    std::vector<NGroupOfBox*> mChildren;
    bool mCollided = false;
};

}  // namespace ozcollide
