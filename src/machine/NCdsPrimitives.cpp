/*
 * Tests moving axis-aligned boxes against triangulated shapes, and builds and turns those shapes.
 * Shapes and boxes are held twice: a local copy as built and a world copy that turning or shifting
 * overwrites and that the tests read. A builder adds one ring of vertices, then a matching second
 * ring, and triangulation joins the two, so vertices must be in place before it runs. Groups pass
 * turns, shifts and bounds queries down to nested groups. A collision query goes from coarse to
 * fine: group bounds, then single boxes, then a separating-axis test on each triangle until one
 * hits.
 */
#include "src/machine/NCdsPrimitives.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ozcollide {

namespace {

// One separating-axis test of the triangle-box test: the vertices (relative to the box centre)
// projected on the axis against the box's radius on it. True when the axis separates.
bool Separates(const Vec3f& axis, const Vec3f& v0, const Vec3f& v1, const Vec3f& v2,
               const Vec3f& half) {
    const float p0 = Dot(axis, v0);
    const float p1 = Dot(axis, v1);
    const float p2 = Dot(axis, v2);
    const float lo = std::min({p0, p1, p2});
    const float hi = std::max({p0, p1, p2});
    const float radius =
        half.x * std::fabs(axis.x) + half.y * std::fabs(axis.y) + half.z * std::fabs(axis.z);
    // Strict comparisons make mere touching count as contact. A zero axis, which arises when an
    // edge runs parallel to a box axis, projects everything to 0 and so never separates.
    return lo > radius || hi < -radius;
}

}  // namespace

void Vec3f::Abs() {
    x = std::fabs(x);
    y = std::fabs(y);
    z = std::fabs(z);
}

float Vec3f::Length() const {
    return std::sqrt(x * x + y * y + z * z);
}

void Vec3f::Normalize() {
    const float length = Length();
    if (length == 0.0f) {
        // A zero vector stays zero instead of being divided by its length; the normals of
        // degenerate triangles depend on this.
        return;
    }
    const float inverse = 1.0f / length;
    x *= inverse;
    y *= inverse;
    z *= inverse;
}

Vec3f Cross(const Vec3f& a, const Vec3f& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const Vec3f& a, const Vec3f& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The two corners may come in any order, since the absolute value repairs a negative half size.
// Corners (4, 0, 0) and (0, 2, 6) give centre (2, 1, 3) and half sizes (2, 1, 3).
void Box::SetFromMinMax(const Vec3f& a, const Vec3f& b) {
    center = (a + b) * 0.5f;
    extent = (b - a) * 0.5f;
    extent.Abs();
}

Box Box::Merge(const Box& p, const Box& q) {
    const Vec3f pl = p.Low();
    const Vec3f ql = q.Low();
    const Vec3f ph = p.High();
    const Vec3f qh = q.High();
    Box merged;
    merged.SetFromMinMax({std::min(pl.x, ql.x), std::min(pl.y, ql.y), std::min(pl.z, ql.z)},
                         {std::max(ph.x, qh.x), std::max(ph.y, qh.y), std::max(ph.z, qh.z)});
    return merged;
}

bool Box::Overlaps(const Box& p, const Box& q) {
    // Two boxes overlap when, on all three axes, their centres lie no further apart than the sum
    // of their half sizes. Faces that just touch count as overlapping.
    return std::fabs(p.center.x - q.center.x) <= p.extent.x + q.extent.x &&
           std::fabs(p.center.y - q.center.y) <= p.extent.y + q.extent.y &&
           std::fabs(p.center.z - q.center.z) <= p.extent.z + q.extent.z;
}

bool Box::IntersectsTriangle(const Box& box, const Vec3f& t0, const Vec3f& t1, const Vec3f& t2) {
    // Moving the triangle into the box's frame puts the box centre at the origin, so each later
    // test can compare against plus and minus the half sizes.
    const Vec3f& h = box.extent;
    const Vec3f v0 = t0 - box.center;
    const Vec3f v1 = t1 - box.center;
    const Vec3f v2 = t2 - box.center;
    const Vec3f edges[3] = {v1 - v0, v2 - v1, v0 - v2};
    const Vec3f units[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

    // The nine cross axes of the box's faces with the triangle's edges.
    for (const Vec3f& unit : units) {
        for (const Vec3f& edge : edges) {
            if (Separates(Cross(unit, edge), v0, v1, v2, h)) {
                return false;
            }
        }
    }
    // The box's own faces: the triangle's extent on X, Y and Z.
    if (std::min({v0.x, v1.x, v2.x}) > h.x || std::max({v0.x, v1.x, v2.x}) < -h.x ||
        std::min({v0.y, v1.y, v2.y}) > h.y || std::max({v0.y, v1.y, v2.y}) < -h.y ||
        std::min({v0.z, v1.z, v2.z}) > h.z || std::max({v0.z, v1.z, v2.z}) < -h.z) {
        return false;
    }
    // The triangle's plane: does it pass between the box's nearest and farthest corners?
    const Vec3f normal = Cross(edges[0], edges[1]);
    // The normal is left at its raw length because the plane tests below look at signs alone. A
    // degenerate triangle has a zero normal, passes both of them, and is decided by the axis tests
    // above.
    const float d = -Dot(normal, v0);
    Vec3f vmin;
    Vec3f vmax;
    // The loop reaches y and z by indexing from x, so the vector must keep x, y and z as adjacent
    // floats in this order.
    const float* n = &normal.x;
    const float* half = &h.x;
    float* lo = &vmin.x;
    float* hi = &vmax.x;
    for (int q = 0; q < 3; ++q) {
        if (n[q] > 0.0f) {
            lo[q] = -half[q];
            hi[q] = half[q];
        } else {
            lo[q] = half[q];
            hi[q] = -half[q];
        }
    }
    // The corner furthest against the normal being in front of the plane means the whole box is in
    // front. With normal (1, 1, 0), plane x + y = 3 and half sizes of 1, that corner gives -2 - 3
    // = -5, so the test goes on; the opposite corner gives 2 - 3 = -1, so the box lies wholly
    // behind and the answer is false.
    if (Dot(normal, vmin) + d > 0.0f) {
        return false;
    }
    return Dot(normal, vmax) + d >= 0.0f;
}

void NPolygon::AddVertex(const Vec3f& v) {
    mLocal.push_back(v);
    mWorld.push_back(v);
    // Whatever changes world vertices has to drop the cached bounds, or the next bounds query
    // returns the old box.
    mBoundsKnown = false;
}

// The world copy receives the untransformed position too, so a turn made earlier no longer applies
// to this vertex and has to be made again. Triangles refer to vertices by index and stay valid. An
// index out of range is ignored.
void NPolygon::SetVertex(size_t i, const Vec3f& v) {
    if (i < mLocal.size() && i < mWorld.size()) {
        mLocal[i] = v;
        mWorld[i] = v;
        mBoundsKnown = false;
    }
}

void NPolygon::Clear() {
    mLocal.clear();
    mWorld.clear();
    mTriangles.clear();
    mBoundsKnown = false;
}

void NPolygon::Triangulate() {
    // Expects the first half of the vertices to be one ring and the second half the other, in the
    // same order. Each step adds a fan triangle per cap and two triangles for the side. With 8
    // vertices n is 4, and i = 0 gives the side triangles (0, 4, 5) and (0, 5, 1). The first and
    // last steps give flat cap triangles such as (0, 0, 1), which have no area. Triangles are
    // appended, so a rebuild needs Clear first.
    const int32_t n = static_cast<int32_t>(VertexCount() / 2);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = i + 1 == n ? 0 : i + 1;
        mTriangles.push_back({0, i, j});
        mTriangles.push_back({n, i + n, j + n});
        mTriangles.push_back({i, i + n, j + n});
        mTriangles.push_back({i, j + n, j});
    }
}

size_t NPolygon::VertexCount() const {
    // Copies of unequal size report 0, so triangulation then adds nothing.
    return mLocal.size() == mWorld.size() ? mLocal.size() : 0;
}

Vec3f NPolygon::GetTrianglePoint(size_t t, int k) const {
    if (t >= mTriangles.size()) {
        throw NPolygonException("triangleIndex OutOfRange");
    }
    const NTriangle& triangle = mTriangles[t];
    int32_t index = 0;
    switch (k) {
        case 0:
            index = triangle.a;
            break;
        case 1:
            index = triangle.b;
            break;
        case 2:
            index = triangle.c;
            break;
        default:
            throw NPolygonException("trianglePoint OutOfRange");
    }
    return mWorld.at(static_cast<size_t>(index));
}

Vec3f NPolygon::GetTriangleNormal(size_t t) const {
    // Uses world positions, so the normal follows the current turn, and its sign follows the order
    // of the triangle's points. A triangle without area yields the zero vector.
    const Vec3f p0 = GetTrianglePoint(t, 0);
    Vec3f normal = Cross(GetTrianglePoint(t, 1) - p0, GetTrianglePoint(t, 2) - p0);
    normal.Normalize();
    return normal;
}

Vec3f NPolygon::RotatePoint(const Vec3f& point, int axis, double angle, const Vec3f& pivot) {
    const double radians = angle * (1.0 / 180.0) * std::numbers::pi;
    return RotatePoint(point, axis, std::cos(radians), std::sin(radians), pivot);
}

Vec3f NPolygon::RotatePoint(const Vec3f& point, int axis, double c, double s, const Vec3f& pivot) {
    // Works in double precision relative to the pivot and rounds to float once at the end.
    const double x = static_cast<double>(point.x) - pivot.x;
    const double y = static_cast<double>(point.y) - pivot.y;
    const double z = static_cast<double>(point.z) - pivot.z;
    double rx = x;
    double ry = y;
    double rz = z;
    switch (axis) {
        case 0:
            ry = y * c - z * s;
            rz = y * s + z * c;
            break;
        case 1:
            // A positive turn about Y carries Z towards X: 90 degrees takes (0, 0, 1) to (1, 0,
            // 0).
            rx = z * s + x * c;
            rz = z * c - x * s;
            break;
        case 2:
            rx = x * c - y * s;
            ry = x * s + y * c;
            break;
        default:
            // An axis other than 0, 1 or 2 leaves the point as it is.
            return point;
    }
    return {static_cast<float>(rx + pivot.x), static_cast<float>(ry + pivot.y),
            static_cast<float>(rz + pivot.z)};
}

void NPolygon::Rotate(double angle, const Vec3f& pivot, int axis, bool fromLocal) {
    // The angle is in degrees. Sine and cosine are worked out once for all vertices.
    const double radians = angle * (1.0 / 180.0) * std::numbers::pi;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    for (size_t i = 0; i < mWorld.size() && i < mLocal.size(); ++i) {
        // Starting from the local copy discards earlier turns; starting from the world copy adds
        // to them. To combine two turns, make the first from local and the second from world.
        // Restarting from local for each new angle also keeps rounding errors from piling up.
        mWorld[i] = RotatePoint(fromLocal ? mLocal[i] : mWorld[i], axis, c, s, pivot);
    }
    mBoundsKnown = false;
}

Box NPolygon::GetBoundingBox() const {
    // The bounds are computed on first request after a change and then reused, although the method
    // is const.
    if (mBoundsKnown) {
        return mBounds;
    }
    Vec3f lo(999.0f, 999.0f, 999.0f);
    Vec3f hi(-999.0f, -999.0f, -999.0f);
    for (const Vec3f& v : mWorld) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    mBounds.SetFromMinMax(lo, hi);
    mBoundsKnown = true;
    return mBounds;
}

bool NPolygon::IntersectsBox(const Box& box) const {
    // Works on the surface triangles and stops at the first one that touches the box.
    for (const NTriangle& t : mTriangles) {
        if (Box::IntersectsTriangle(box, mWorld[static_cast<size_t>(t.a)],
                                    mWorld[static_cast<size_t>(t.b)],
                                    mWorld[static_cast<size_t>(t.c)])) {
            return true;
        }
    }
    return false;
}

void NBox::SetFromCorner(float x, float y, float z, float sx, float sy, float sz, float margin) {
    // The margin grows the box on both sides: x = 0, sx = 10 and margin 1 give x0 = -1 and x1 =
    // 11.
    const float x0 = x - margin;
    const float y0 = y - margin;
    const float z0 = z - margin;
    const float x1 = x0 + sx + 2.0f * margin;
    const float y1 = y0 + sy + 2.0f * margin;
    const float z1 = z0 + sz + 2.0f * margin;
    // The four corners at y0 come first, then those at y1 in the same order, which is the ring
    // layout Triangulate needs.
    AddVertex({x0, y0, z0});
    AddVertex({x1, y0, z0});
    AddVertex({x1, y0, z1});
    AddVertex({x0, y0, z1});
    AddVertex({x0, y1, z0});
    AddVertex({x1, y1, z0});
    AddVertex({x1, y1, z1});
    AddVertex({x0, y1, z1});
    Triangulate();
}

void NBox::SetFromCenter(double x, double y, double z, double sx, double sy, double sz,
                         double margin) {
    SetFromCorner(static_cast<float>(x - sx / 2.0), static_cast<float>(y - sy / 2.0),
                  static_cast<float>(z - sz / 2.0), static_cast<float>(sx), static_cast<float>(sy),
                  static_cast<float>(sz), static_cast<float>(margin));
}

namespace {

// The ring angles of the cylinder builders: from 0 in steps of a full turn divided by the
// segment count, accumulated in single precision, while below a full turn.
std::vector<float> RingAngles(int segments) {
    std::vector<float> angles;
    if (segments <= 0) {
        // No segments means no angles, so the cylinder builders then end up with neither vertices
        // nor triangles.
        return angles;
    }
    const float full = static_cast<float>(2.0 * std::numbers::pi);
    const float step = full / static_cast<float>(segments);
    for (float theta = 0.0f; theta < full; theta += step) {
        angles.push_back(theta);
    }
    return angles;
}

}  // namespace

void NCylinder::Build(float x, float y, float z, float height, float baseRadius, float topRadius,
                      int segments, float margin) {
    // Emptying the shape first lets a repeated build replace the old vertices and triangles rather
    // than add to them.
    Clear();
    const float h = height + 2.0f * margin;
    const float rb = baseRadius + margin;
    const float rt = topRadius + margin;
    const std::vector<float> angles = RingAngles(segments);
    // The top ring goes in first and the base ring second, both over the same angles, so vertex i
    // and vertex i + n lie above each other. Different radii give a cone.
    for (const float theta : angles) {
        AddVertex({x + rt * std::cos(theta), y + rt * std::sin(theta), z + h});
    }
    for (const float theta : angles) {
        AddVertex({x + rb * std::cos(theta), y + rb * std::sin(theta), z});
    }
    Triangulate();
}

void NCylinderFlat::Build(float x, float y, float z, float height, float radius, float halfWidth,
                          int segments, float margin) {
    Clear();
    const float h = height + 2.0f * margin;
    const float r = radius + margin;
    const float w = halfWidth + margin;
    std::vector<float> kept;
    for (const float theta : RingAngles(segments)) {
        // Dropping the angles whose points lie too far out in Y leaves gaps that the triangulation
        // closes with straight sides parallel to X. The flat lies at the last kept point, not
        // exactly at w: with r = 10, w = 6 and 30 degree steps, 30 degrees (y = 5) stays, 60
        // degrees (y = 8.66) goes, and the flat is at y = 5.
        if (std::fabs(r * std::sin(theta)) <= w) {
            kept.push_back(theta);
        }
    }
    for (const float theta : kept) {
        AddVertex({x + r * std::cos(theta), y + r * std::sin(theta), z + h});
    }
    for (const float theta : kept) {
        AddVertex({x + r * std::cos(theta), y + r * std::sin(theta), z});
    }
    Triangulate();
}

void NCylinderOval::Build(float x, float y, float z, float height, float semiAxisX, float semiAxisY,
                          int segments, float margin) {
    Clear();
    const float h = height + 2.0f * margin;
    const float a = semiAxisX + margin;
    const float b = semiAxisY + margin;
    std::vector<Vec3f> ring;
    for (const float theta : RingAngles(segments)) {
        const float c = std::cos(theta);
        const float s = std::sin(theta);
        // The polar form of an ellipse, giving the distance from the centre at the true angle
        // theta. With a = 4 and b = 2 it gives 8 / 2 = 4 along X and 8 / 4 = 2 along Y.
        const float r = a * b / std::sqrt(b * b * c * c + a * a * s * s);
        ring.push_back({x + r * c, y + r * s, 0.0f});
    }
    for (const Vec3f& v : ring) {
        AddVertex({v.x, v.y, z + h});
    }
    for (const Vec3f& v : ring) {
        AddVertex({v.x, v.y, z});
    }
    Triangulate();
}

void NGroupOfPolygon::Rotate(double angle, const Vec3f& pivot, int axis, bool fromLocal) {
    // Nested groups turn about the same pivot, so the whole assembly moves as one rigid body.
    for (NPolygon* polygon : mPolygons) {
        polygon->Rotate(angle, pivot, axis, fromLocal);
    }
    for (NGroupOfPolygon* group : mGroups) {
        group->Rotate(angle, pivot, axis, fromLocal);
    }
}

bool NGroupOfPolygon::GetBoundingBox(Box& box) const {
    // The first box found is copied rather than merged, so whatever the caller left in the output
    // has no influence. An empty group returns false and leaves the output untouched.
    bool has = false;
    for (const NPolygon* polygon : mPolygons) {
        const Box b = polygon->GetBoundingBox();
        box = has ? Box::Merge(box, b) : b;
        has = true;
    }
    for (const NGroupOfPolygon* group : mGroups) {
        Box b;
        if (group->GetBoundingBox(b)) {
            box = has ? Box::Merge(box, b) : b;
            has = true;
        }
    }
    return has;
}

bool NGroupOfPolygon::CollidesWithBox(const Box& box) {
    for (const NPolygon* polygon : mPolygons) {
        if (polygon->IntersectsBox(box)) {
            // The flag goes to the group that owns the polygon hit. The search ends there, so
            // later groups are neither tested nor marked.
            mCollided = true;
            return true;
        }
    }
    for (NGroupOfPolygon* group : mGroups) {
        Box bounds;
        // The cheap bounds test skips a nested group, with all its triangles, when it lies clear
        // of the box.
        if (group->GetBoundingBox(bounds) && Box::Overlaps(bounds, box) &&
            group->CollidesWithBox(box)) {
            return true;
        }
    }
    return false;
}

void NGroupOfPolygon::ClearCollided() {
    // The collision tests set flags but do not reset them, so marks last until they are cleared
    // here, nested groups included.
    mCollided = false;
    for (NGroupOfPolygon* group : mGroups) {
        group->ClearCollided();
    }
}

void NGroupOfBox::AddBox(const Vec3f& center, const Vec3f& halfExtents) {
    const Box box{center, halfExtents};
    mLocal.push_back(box);
    mWorld.push_back(box);
}

void NGroupOfBox::AddBoxFromSize(double x, double y, double z, double sx, double sy, double sz,
                                 double margin) {
    // Takes full sizes where AddBox takes half sizes, and the margin is added on each side: size
    // 10 with margin 1 gives a half size of 6.
    AddBox({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)},
           {static_cast<float>(sx / 2.0 + margin), static_cast<float>(sy / 2.0 + margin),
            static_cast<float>(sz / 2.0 + margin)});
}

void NGroupOfBox::RemoveChild(NGroupOfBox* group) {
    const auto found = std::find(mChildren.begin(), mChildren.end(), group);
    if (found != mChildren.end()) {
        // Removes just the link; the child group itself is not destroyed. A group that is not a
        // child is ignored.
        mChildren.erase(found);
    }
}

void NGroupOfBox::SetPosition(const Vec3f& offset) {
    for (size_t i = 0; i < mWorld.size(); ++i) {
        // The offset counts from the local position, not from the last one, so setting (5, 0, 0)
        // twice moves a box by 5, not 10. Children receive the same offset unchanged.
        mWorld[i].center = mLocal[i].center + offset;
        mWorld[i].extent = mLocal[i].extent;
    }
    for (NGroupOfBox* child : mChildren) {
        child->SetPosition(offset);
    }
}

bool NGroupOfBox::GetBoundingBox(Box& box) const {
    bool has = false;
    for (const Box& b : mWorld) {
        box = has ? Box::Merge(box, b) : b;
        has = true;
    }
    for (const NGroupOfBox* child : mChildren) {
        Box b;
        if (child->GetBoundingBox(b)) {
            box = has ? Box::Merge(box, b) : b;
            has = true;
        }
    }
    return has;
}

bool NGroupOfBox::Collides(NGroupOfPolygon& polygons) {
    Box own;
    Box other;
    // Leaves early when either side is empty or the overall bounds are apart, before any triangle
    // is looked at.
    if (!GetBoundingBox(own) || !polygons.GetBoundingBox(other) || !Box::Overlaps(own, other)) {
        return false;
    }
    mCollided = true;
    polygons.SetCollided(true);
    for (const Box& box : mWorld) {
        // Each box is first compared with the bounds of all the polygons, computed once above, and
        // goes on to the triangles if it overlaps them.
        if (Box::Overlaps(box, other) && polygons.CollidesWithBox(box)) {
            return true;
        }
    }
    for (NGroupOfBox* child : mChildren) {
        // A child repeats the whole procedure, starting with its own bounds, and the first hit
        // ends the search.
        if (child->Collides(polygons)) {
            return true;
        }
    }
    return false;
}

void NGroupOfBox::ClearCollided() {
    mCollided = false;
    for (NGroupOfBox* child : mChildren) {
        child->ClearCollided();
    }
}

void NGroupOfBox::SetBoxExtent(size_t i, const Vec3f& halfExtents) {
    if (i < mLocal.size()) {
        // Both copies change, so the new size takes effect at once and survives the next
        // SetPosition. The centre stays put, so the box grows or shrinks evenly about it.
        mLocal[i].extent = halfExtents;
        mWorld[i].extent = halfExtents;
    }
}

}  // namespace ozcollide
