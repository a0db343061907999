// Orientation, welding, normals and the feature-edge index of a mesh.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "src/graphics/NGMesh.h"

namespace {

// The direction of a face from its corners; corners outside the vertex list are left out.
NGPoint3D WindingNormal(const std::vector<NGPoint3D>& v, const std::vector<int>& faces, size_t pos,
                        int n, bool skipEqual, bool* valid) {
    // The corners are treated as a fan about the first one. For the square (0,0), (1,0), (1,1),
    // (0,1) the fan has two triangles; each gives a unit vector along z, and their sum of length 2
    // is scaled back to 1.
    std::vector<const NGPoint3D*> c;
    c.reserve(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const int idx = faces[pos + 1 + static_cast<size_t>(k)];
        if (idx >= 0 && static_cast<size_t>(idx) < v.size()) {
            c.push_back(&v[static_cast<size_t>(idx)]);
        } else if (k < 2) {
            *valid = false;
            // The first two corners fix the starting direction of the fan, so a face without
            // either has no usable normal. A later bad corner is merely dropped.
            return NGPoint3D();
        }
    }
    *valid = true;
    // Too few usable corners is not an invalid face: valid stays true and the result is a default
    // point.
    if (c.size() < 3) {
        return NGPoint3D();
    }
    NGPoint3D e = NGPoint3D::CoordinatesOf(*c[1] - *c[0]);
    e.Normalize();
    NGPoint3D s;
    for (size_t k = 2; k < c.size(); ++k) {
        NGPoint3D f = NGPoint3D::CoordinatesOf(*c[k] - *c[0]);
        f.Normalize();
        // Two nearly equal directions have a cross product close to zero. Normalizing it would
        // turn rounding noise into a full unit vector in the sum.
        if (!(skipEqual && e.IsNear(f, 0.0001))) {
            NGPoint3D x = e;
            x.Cross(f).Normalize();
            // Each triangle adds a unit vector, so a large and a small triangle weigh the same.
            s += x;
        }
        e = f;
    }
    return s.Normalize();
}

}  // namespace

// The key is the same for both directions of an edge: (7, 3) and (3, 7) both give 3 in the upper
// half and 7 in the lower. The casts to 32 bits keep a negative index from spilling its sign into
// the other half.
uint64_t NGMesh::EdgeKey(int a, int b) {
    const uint64_t lo = static_cast<uint32_t>(std::min(a, b));
    const uint64_t hi = static_cast<uint32_t>(std::max(a, b));
    return (lo << 32) | hi;
}

// start and end are positions in the face list, not face numbers, and start must fall on a corner
// count. A face is reversed when the z of its winding normal and side have opposite signs; with
// side 0 nothing is turned.
void NGMesh::OrientFaces(int start, int end, double side) {
    if (mVertices.empty()) {
        return;
    }
    size_t pos = static_cast<size_t>(std::max(start, 0));
    while (pos < static_cast<size_t>(end) && pos < mFaces.size()) {
        const int n = mFaces[pos];
        // Each step relies on the count just read, so after a bad one the start of the next face
        // is unknown and the walk has to end.
        if (n < 0 || !FaceFits(pos)) {
            return;
        }
        if (n > 2) {
            bool valid = false;
            const NGPoint3D w = WindingNormal(mVertices, mFaces, pos, n, false, &valid);
            if (valid && w.Dot(NGPoint3D(0.0, 0.0, side)) < 0.0) {
                // Only the corners are reversed. The count in front stays put, so no other face
                // moves in the list.
                std::reverse(mFaces.begin() + static_cast<long>(pos) + 1,
                             mFaces.begin() + static_cast<long>(pos) + 1 + n);
            }
        }
        pos += static_cast<size_t>(n) + 1;
    }
}

// Expects map to hold each index at its own place on entry, and leaves in it the index that each
// vertex is to be replaced by. Sorting first avoids comparing every vertex with every other.
void NGMesh::FindCoincidentVertices(int, int first, int& count, std::vector<int>& map, int end) {
    constexpr double kTolerance = 0.0001;
    // The vertices in the order of a slanted projection s = x + a y + b z: two coincident
    // vertices (each coordinate within the tolerance) lie within (1 + a + b) tolerances of each
    // other in s, and vertices that only share a coordinate (a column of a surface grid, say)
    // are spread apart, so each vertex is compared with the few that follow it that closely.
    constexpr double kA = 0.6180339887;
    constexpr double kB = 0.4142135624;
    // This is the largest possible gap in s for a match: a difference of 0.0001 in all three
    // coordinates gives about 2.032 * 0.0001 = 0.000203.
    constexpr double kWindow = (1.0 + kA + kB) * kTolerance;
    std::vector<std::pair<double, int>> order;
    order.reserve(static_cast<size_t>(std::max(0, end - first)));
    for (int v = first; v < end; ++v) {
        const NGPoint3D& p = mVertices[static_cast<size_t>(v)];
        const double s = p.x + kA * p.y + kB * p.z;
        // A NaN would break the ordering that std::sort depends on, so such vertices take no part
        // and keep their own index.
        if (std::isfinite(s)) {
            order.emplace_back(s, v);
        }
    }
    std::sort(order.begin(), order.end());
    for (size_t i = 0; i < order.size(); ++i) {
        const int r = order[i].second;
        const NGPoint3D& p = mVertices[static_cast<size_t>(r)];
        for (size_t j = i + 1; j < order.size() && order[j].first - order[i].first < kWindow; ++j) {
            const int q = order[j].second;
            if (!p.IsNear(mVertices[static_cast<size_t>(q)], kTolerance)) {
                continue;
            }
            // This counts pairs, two for each, and not vertices: three mutual copies make three
            // pairs and add 6.
            count += 2;
            // A vertex keeps the lowest index that matched it, so a cluster of copies never
            // points at a copy that is itself welded away.
            int& mq = map[static_cast<size_t>(q)];
            mq = std::min({mq, r, q});
            int& mr = map[static_cast<size_t>(r)];
            mr = std::min({mr, r, q});
        }
    }
    // Every vertex points straight at the lowest member of its cluster.
    for (int v = first; v < end; ++v) {
        int& m = map[static_cast<size_t>(v)];
        // Entries are only ever lowered, so following them leads downwards and must end. With
        // map[5] = 3 and map[3] = 1, vertex 5 ends up at 1.
        while (map[static_cast<size_t>(m)] != m) {
            m = map[static_cast<size_t>(m)];
        }
    }
}

// Redirects face corners from copies to the vertex that is kept. Neither list changes its length,
// so face positions and the remaining vertex indices stay valid, though a face may now name the
// same vertex twice.
void NGMesh::WeldVertices() {
    if (mVertices.size() < 3) {
        return;
    }
    const int n = static_cast<int>(mVertices.size());
    std::vector<int> map(mVertices.size());
    for (int i = 0; i < n; ++i) {
        map[static_cast<size_t>(i)] = i;
    }
    int count = 0;
    FindCoincidentVertices(20, 0, count, map, n);
    size_t pos = 0;
    while (pos < mFaces.size()) {
        const int c = mFaces[pos];
        if (c < 0) {
            break;
        }
        // The second condition guards the last face, whose count may reach beyond the end of the
        // list.
        for (int k = 1; k <= c && pos + static_cast<size_t>(k) < mFaces.size(); ++k) {
            int& p = mFaces[pos + static_cast<size_t>(k)];
            if (p < 0 || p >= n) {
                continue;
            }
            const int m = map[static_cast<size_t>(p)];
            if (m == p || m < 0 || m >= n) {
                continue;
            }
            NGPoint3D& keep = mVertices[static_cast<size_t>(m)];
            // The kept vertex takes over the kind bits of its copy, so it still belongs to every
            // surface or outline the copy was marked for. This happens only for copies that a face
            // refers to.
            keep.SetKind(keep.GetKind() | mVertices[static_cast<size_t>(p)].GetKind());
            mVertices[static_cast<size_t>(p)] = keep;
            p = m;
        }
        pos += static_cast<size_t>(c) + 1;
    }
    for (int v = 0; v < n; ++v) {
        if (map[static_cast<size_t>(v)] != v) {
            // The slot of a copy is blanked rather than erased, because erasing would shift all
            // later indices. It has to wait until the face loop is done, which still reads the
            // copies' kinds.
            mVertices[static_cast<size_t>(v)] = NGPoint3D();
        }
    }
}

// The list is kept once filled, so it must be cleared after a change to vertices, faces or mMatrix
// for new normals to be worked out.
bool NGMesh::ComputeFaceNormals() {
    if (!mFaceNormals.empty()) {
        return true;
    }
    // The normals are taken from the vertices moved by mMatrix, while OrientFaces works on the
    // untransformed ones.
    std::vector<NGPoint3D> moved(mVertices.size());
    for (size_t i = 0; i < mVertices.size(); ++i) {
        moved[i] = mVertices[i].Transformed(mMatrix);
    }
    size_t pos = 0;
    while (pos < mFaces.size()) {
        const int n = mFaces[pos];
        if (n < 0 || !FaceFits(pos)) {
            return true;
        }
        if (n <= 2) {
            // A face without an area still gets an entry, so that entry f of the normals belongs
            // to face f.
            mFaceNormals.emplace_back(0.0, 1.0, 0.0);
        } else {
            bool valid = false;
            NGPoint3D w = WindingNormal(moved, mFaces, pos, n, true, &valid);
            // The stored normal points against the winding normal, the opposite sense to the one
            // OrientFaces tests.
            mFaceNormals.push_back(valid ? -w : NGPoint3D());
        }
        pos += static_cast<size_t>(n) + 1;
    }
    return true;
}

// The layout of mNormals depends on the angle: at exactly 180 there is one normal per vertex,
// otherwise one per face corner in face order. The angle is not remembered, so changing it needs
// force.
bool NGMesh::ComputeNormals(bool force, double creaseDegrees) {
    if (force) {
        mNormals.clear();
        mFaceNormals.clear();
    }
    if (!mNormals.empty() || mVertices.empty()) {
        return true;
    }
    ComputeFaceNormals();
    if (creaseDegrees == 180.0) {
        mNormals.assign(mVertices.size(), NGPoint3D());
        for (NGPoint3D& p : mNormals) {
            p.index = 0;
        }
        size_t pos = 0;
        for (size_t f = 0; f < mFaceNormals.size() && pos < mFaces.size(); ++f) {
            const int n = mFaces[pos];
            if (n < 0 || !FaceFits(pos)) {
                break;
            }
            for (int k = 1; k <= n; ++k) {
                const int idx = mFaces[pos + static_cast<size_t>(k)];
                if (idx >= 0 && static_cast<size_t>(idx) < mNormals.size()) {
                    // No angle is tested here: every face at the vertex adds its normal, once for
                    // each corner it has there.
                    mNormals[static_cast<size_t>(idx)] += mFaceNormals[f];
                }
            }
            pos += static_cast<size_t>(n) + 1;
        }
        for (NGPoint3D& p : mNormals) {
            p.Normalize();
        }
        return true;
    }
    // This equals the cosine of the crease angle, the least dot product at which two faces are
    // blended. For 30 degrees it is sin(60) = 0.866.
    const double t = std::sin((90.0 - creaseDegrees) * std::numbers::pi / 180.0);
    // Faces and the positions of their first corners.
    std::vector<size_t> starts;
    size_t corners = 0;
    for (size_t pos = 0; pos < mFaces.size() && starts.size() < mFaceNormals.size();) {
        const int n = mFaces[pos];
        if (n < 0 || !FaceFits(pos)) {
            break;
        }
        starts.push_back(pos);
        corners += static_cast<size_t>(n);
        pos += static_cast<size_t>(n) + 1;
    }
    mNormals.assign(corners, NGPoint3D());
    // The faces round each vertex (at most 50, in face order), all lists in one array: the
    // faces of vertex v are adjacent[offset[v] .. offset[v] + count[v]).
    constexpr size_t kMostAdjacent = 50;
    const size_t nv = mVertices.size();
    // A face is listed with all its corners or not at all. The flag makes the filling pass choose
    // exactly the faces that the counting pass counted.
    std::vector<char> listed(starts.size(), 0);
    std::vector<uint32_t> count(nv, 0);
    for (size_t f = 0; f < starts.size(); ++f) {
        const int n = mFaces[starts[f]];
        bool all = true;
        for (int k = 1; k <= n; ++k) {
            const int idx = mFaces[starts[f] + static_cast<size_t>(k)];
            if (idx < 0 || static_cast<size_t>(idx) >= nv ||
                mVertices[static_cast<size_t>(idx)] == NGPoint3D(0.0)) {
                all = false;
            }
        }
        if (!all) {
            continue;
        }
        listed[f] = 1;
        for (int k = 1; k <= n; ++k) {
            uint32_t& c = count[static_cast<size_t>(mFaces[starts[f] + static_cast<size_t>(k)])];
            c = std::min<uint32_t>(c + 1, kMostAdjacent);
        }
    }
    // Running totals give each vertex its own range: counts 2, 0, 3 become offsets 0, 2, 2, 5.
    std::vector<size_t> offset(nv + 1, 0);
    for (size_t v = 0; v < nv; ++v) {
        offset[v + 1] = offset[v] + count[v];
    }
    std::vector<int> adjacent(offset[nv]);
    // From here count holds how many places of a vertex are filled; the capacity is the difference
    // of its two offsets.
    std::fill(count.begin(), count.end(), 0);
    for (size_t f = 0; f < starts.size(); ++f) {
        if (listed[f] == 0) {
            continue;
        }
        const int n = mFaces[starts[f]];
        for (int k = 1; k <= n; ++k) {
            const size_t v = static_cast<size_t>(mFaces[starts[f] + static_cast<size_t>(k)]);
            if (count[v] < offset[v + 1] - offset[v]) {
                adjacent[offset[v] + count[v]++] = static_cast<int>(f);
            }
        }
    }
    size_t j = 0;
    for (size_t f = 0; f < starts.size(); ++f) {
        const int n = mFaces[starts[f]];
        // j advances for every corner, even one with a bad index, which just gets the face's own
        // normal. Otherwise all later normals would belong to the wrong corners.
        for (int k = 1; k <= n; ++k, ++j) {
            NGPoint3D sum = mFaceNormals[f];
            const int idx = mFaces[starts[f] + static_cast<size_t>(k)];
            if (idx >= 0 && static_cast<size_t>(idx) < nv) {
                const size_t v = static_cast<size_t>(idx);
                for (size_t a = offset[v]; a < offset[v + 1]; ++a) {
                    const int g = adjacent[a];
                    // The face itself is passed over because the sum already starts with its
                    // normal.
                    if (static_cast<size_t>(g) != f &&
                        mFaceNormals[static_cast<size_t>(g)].Dot(mFaceNormals[f]) >= t) {
                        sum += mFaceNormals[static_cast<size_t>(g)];
                    }
                }
            }
            mNormals[j] = NGPoint3D::CoordinatesOf(sum).Normalize();
        }
    }
    return true;
}

// An edge with a single face is a border and counts as different. With more faces, only the low
// byte of their kinds is compared, and a face without a recorded kind counts as 0.
bool NGMesh::FacesDiffer(const std::vector<int>& faces) const {
    if (faces.empty()) {
        return false;
    }
    if (faces.size() == 1) {
        return true;
    }
    const auto kindOf = [this](int f) {
        return static_cast<size_t>(f) < mFaceKinds.size()
                   ? mFaceKinds[static_cast<size_t>(f)] & 0xff
                   : 0u;
    };
    const uint32_t first = kindOf(faces[0]);
    for (size_t k = 1; k < faces.size(); ++k) {
        if (kindOf(faces[k]) != first) {
            return true;
        }
    }
    return false;
}

// Both indices must be valid, as they are not checked here. The flags of the two ends decide
// first, and the faces are asked only when no flag rule applies.
bool NGMesh::IsFeatureEdgeCandidate(int a, int b, const std::vector<int>& faces) const {
    const NGPoint3D& va = mVertices[static_cast<size_t>(a)];
    const NGPoint3D& vb = mVertices[static_cast<size_t>(b)];
    const uint32_t ka = va.flags & 0x3ff;
    const uint32_t kb = vb.flags & 0x3ff;
    const int d = (va.index != -1 && vb.index != -1) ? std::abs(va.index - vb.index) : 0;
    // The edge that closes the contour joins its first and last point: with 100 points these are 0
    // and 99, a difference of 99.
    const int last = mContours.empty() ? -1 : static_cast<int>(mContours[0].size()) - 1;
    if (ka == 0x202 && kb == 0x202 && d != 0)
        return true;
    if (ka == 0x208 && kb == 0x208 && (d == 1 || d == last))
        return true;
    // One end may carry 0x20A, but not both: such a pair is left to the comparison of the faces.
    if ((ka == 0x202 || ka == 0x20A) && kb == 0x202 && d != 0)
        return true;
    if (ka == 0x202 && (kb == 0x202 || kb == 0x20A) && d != 0)
        return true;
    return FacesDiffer(faces);
}

// Needs BuildEdgeIndex to have run. The rules are applied again to the present flags, so being in
// the index is not enough by itself.
bool NGMesh::IsFeatureEdge(int a, int b) const {
    const auto it = mEdges.find(EdgeKey(a, b));
    return it != mEdges.end() && IsFeatureEdgeCandidate(a, b, it->second);
}

// Face normals should be there beforehand, since they decide which face leads each edge's list.
// Besides filling the index, this marks the ends of the edges it keeps as visible.
int NGMesh::BuildEdgeIndex() {
    mFaceKinds.clear();
    mEdges.clear();
    // Every face side as (edge key, face), sorted by key and then face: the faces of an edge
    // side by side in the order of the face list.
    std::vector<std::pair<uint64_t, int>> sides;
    sides.reserve(mFaces.size());
    size_t pos = 0;
    for (int k = 0; pos < mFaces.size(); ++k) {
        const int n = mFaces[pos];
        if (n < 0 || !FaceFits(pos)) {
            break;
        }
        mFaceKinds.push_back(static_cast<VertexFlag>(
            FaceKind(n, static_cast<int>(pos) + 1, false, mFaces, mVertices)));
        for (int c = 0; c < n; ++c) {
            const int a = mFaces[pos + 1 + static_cast<size_t>(c)];
            const int b = mFaces[pos + 1 + static_cast<size_t>((c + 1) % n)];
            sides.emplace_back(EdgeKey(a, b), k);
        }
        pos += static_cast<size_t>(n) + 1;
    }
    std::sort(sides.begin(), sides.end());
    const int nv = static_cast<int>(mVertices.size());
    std::vector<int> faces;
    for (size_t first = 0; first < sides.size();) {
        const uint64_t key = sides[first].first;
        size_t last = first;
        faces.clear();
        for (; last < sides.size() && sides[last].first == key; ++last) {
            faces.push_back(sides[last].second);
        }
        // Moving on before the tests below lets each continue go to the next edge instead of
        // repeating this one.
        first = last;
        const int a = static_cast<int>(key >> 32);
        const int b = static_cast<int>(key & 0xffffffffu);
        if (a == b || a < 0 || b < 0 || a >= nv || b >= nv) {
            continue;
        }
        if (!IsFeatureEdgeCandidate(a, b, faces)) {
            continue;
        }
        mVertices[static_cast<size_t>(a)].SetVis(true);
        mVertices[static_cast<size_t>(b)].SetVis(true);
        if (faces.size() > 1) {
            size_t best = 0;
            const auto absZ = [this](int f) {
                // A face without a normal gets a huge value, so it never displaces one that has a
                // normal.
                return static_cast<size_t>(f) < mFaceNormals.size()
                           ? std::fabs(mFaceNormals[static_cast<size_t>(f)].z)
                           : 1e300;
            };
            for (size_t i = 1; i < faces.size(); ++i) {
                if (absZ(faces[i]) < absZ(faces[best])) {
                    best = i;
                }
            }
            // The face whose normal has the smallest z part goes to the front; on a tie the
            // earlier one wins. With 1.0, 0.2 and 0.2 the second face leads.
            std::swap(faces[0], faces[best]);
        }
        // The keys come in ascending order, so the end is always the right place and no search is
        // needed.
        mEdges.emplace_hint(mEdges.end(), key, faces);
    }
    return 0;
}
