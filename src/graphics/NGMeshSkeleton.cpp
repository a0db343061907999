// The skeleton of a lens mesh: one bone per edge ring of a fresh body, or, after cuts, one per
// vertex of the walked outline of the front surface.

#include <climits>
#include <cmath>

#include "src/graphics/NGMesh.h"

namespace {

// Bits 0x100 and 0x200 must both be set; a vertex that carries just one of them does not count as
// outline.
bool IsOutline(const NGPoint3D& v) {
    return (v.flags & 0x300) == 0x300;
}

}  // namespace

// Bones come from index arithmetic on a grid mesh, otherwise from one closed walk along feature
// edges. A walk that finds no second vertex, or cannot get back to its start, returns false before
// a bone is appended or a weight is built. Without a start vertex the walk is skipped and the
// result is still true.
bool NGMesh::BuildSkeleton(const NLens* lens) {
    const NGPoint3D zero(0.0);
    if (mGridColumns != 0) {
        for (int i = 0; i < mGridColumns; ++i) {
            // With a block start of 10, a block length of 6 and a column length of 4, column 2 is
            // represented by vertex 10 + 6 + 2 * 4 = 24.
            const int t = mBlockStart + mBlockLength + i * mGridColumnLength;
            if (t < 0 || static_cast<size_t>(t) >= mVertices.size()) {
                continue;
            }
            const NGPoint3D& v = mVertices[static_cast<size_t>(t)];
            // Drill vertices get no bone, so a bone's position in the skeleton need not equal its
            // column number.
            if ((v.flags & NGPoint3D::kDrill) == 0) {
                mSkeleton.Append(NGBone(v, zero));
            }
        }
    } else {
        for (const NGPoint3D& v : mVertices) {
            if ((v.flags & NGPoint3D::kFront) != 0 && !IsOutline(v)) {
                mRestVertices.push_back(v);
            }
        }
        const size_t nv = mVertices.size();
        std::vector<std::vector<int>> neighbours(nv);
        // Everything starts as used; only ends of outline edges found below are released, which
        // keeps the walk off all other vertices.
        std::vector<uint8_t> used(nv, 1);
        int largestX = -1;
        int smallestRef = -1;
        size_t pos = 0;
        // Faces are stored as a count followed by that many indices, so a triangle at 0 puts the
        // next count at 4. Both f and pos must advance for skipped faces too, or mFaceKinds would
        // no longer match the face being read.
        for (size_t f = 0; pos < mFaces.size(); ++f) {
            const int n = mFaces[pos];
            if (n < 0 || !FaceFits(pos)) {
                break;
            }
            const size_t first = pos + 1;
            pos = first + static_cast<size_t>(n);
            const uint32_t kind = f < mFaceKinds.size() ? mFaceKinds[f] : 0u;
            if (kind != 0x010 && kind != 0x080 && kind != 0x480) {
                continue;
            }
            for (int c = 0; c < n; ++c) {
                const int p = mFaces[first + static_cast<size_t>(c)];
                const int q = mFaces[first + static_cast<size_t>((c + 1) % n)];
                if (p < 0 || q < 0 || static_cast<size_t>(p) >= nv ||
                    static_cast<size_t>(q) >= nv || !IsOutline(mVertices[static_cast<size_t>(p)]) ||
                    !IsOutline(mVertices[static_cast<size_t>(q)])) {
                    continue;
                }
                used[static_cast<size_t>(p)] = 0;
                used[static_cast<size_t>(q)] = 0;
                // An edge shared by two accepted faces is entered twice. The walk tolerates
                // repeats, since a vertex is marked used once it is taken.
                neighbours[static_cast<size_t>(p)].push_back(q);
                neighbours[static_cast<size_t>(q)].push_back(p);
                // The start is the feature edge vertex with the smallest index other than -1; the
                // largest x decides only when no such vertex has an index.
                if (IsFeatureEdge(p, q)) {
                    const NGPoint3D& vp = mVertices[static_cast<size_t>(p)];
                    if (largestX == -1 || vp.x > mVertices[static_cast<size_t>(largestX)].x) {
                        largestX = p;
                    }
                    if (vp.index != -1 &&
                        (smallestRef == -1 ||
                         vp.index < mVertices[static_cast<size_t>(smallestRef)].index)) {
                        smallestRef = p;
                    }
                }
            }
        }
        const int s = smallestRef != -1 ? smallestRef : largestX;
        if (s != -1 && !neighbours[static_cast<size_t>(s)].empty()) {
            used[static_cast<size_t>(s)] = 1;
            std::vector<int> chain{s};
            int c = -1;
            // The second vertex fixes the direction of the walk. Among indexed candidates the
            // smaller index wins, 3 over 5. If the current candidate has no index, position
            // decides: larger y where x is positive, smaller y where x is negative, which is
            // counter-clockwise about the origin.
            for (const int e : neighbours[static_cast<size_t>(s)]) {
                if (e == s || used[static_cast<size_t>(e)] || !IsFeatureEdge(s, e)) {
                    continue;
                }
                if (c == -1) {
                    c = e;
                    continue;
                }
                const NGPoint3D& vc = mVertices[static_cast<size_t>(c)];
                const NGPoint3D& ve = mVertices[static_cast<size_t>(e)];
                if (vc.index == -1) {
                    if ((vc.x > 0.0 && vc.y <= ve.y) || (vc.x < 0.0 && vc.y >= ve.y)) {
                        c = e;
                    }
                } else if (ve.index != -1 && ve.index < vc.index) {
                    c = e;
                }
            }
            if (c == -1) {
                return false;
            }
            used[static_cast<size_t>(c)] = 1;
            chain.push_back(c);
            size_t steps = 0;
            while (true) {
                const int r = mVertices[static_cast<size_t>(c)].index;
                int next = -1;
                int bestD = INT_MAX;
                for (const int y : neighbours[static_cast<size_t>(c)]) {
                    if (!(y == s || !used[static_cast<size_t>(y)]) || !IsFeatureEdge(c, y)) {
                        continue;
                    }
                    // The start is always a neighbour of the second vertex, so closing is allowed
                    // only from three chain members on; otherwise the walk would turn straight
                    // back. Once allowed, closing beats every other candidate.
                    if (y == s) {
                        if (chain.size() > 2) {
                            next = s;
                            break;
                        }
                        continue;
                    }
                    // Where the outline branches, the nearest index continues it: from 10, a
                    // neighbour 11 (distance 1) beats 14 (distance 4). On a tie the first one
                    // found stays.
                    const int dist = std::abs(r - mVertices[static_cast<size_t>(y)].index);
                    if (dist < bestD) {
                        bestD = dist;
                        next = y;
                    }
                }
                if (next == -1) {
                    return false;
                }
                if (++steps > nv) {
                    return false;
                }
                if (next == s) {
                    break;
                }
                used[static_cast<size_t>(next)] = 1;
                chain.push_back(next);
                c = next;
            }
            // Bones are appended only once the loop has closed, so a failed walk leaves no partial
            // chain in the skeleton.
            for (const int v : chain) {
                const NGPoint3D& p = mVertices[static_cast<size_t>(v)];
                if ((p.flags & NGPoint3D::kDrill) == 0) {
                    mSkeleton.Append(NGBone(p, zero));
                }
            }
        }
    }
    if (lens != nullptr) {
        mSkeleton.BuildWeights(*lens, mVertices);
    }
    // Apply is handed this copy, not mVertices, and it comes after the weights, which are built
    // from mVertices.
    mRestVertices = mVertices;
    mSkeleton.Apply(mRestVertices);
    return true;
}

// Fills one frame per ring from the band vertices if there are at least three rings and the array
// holds them all; otherwise each bone stands in as a ring of one vertex.
void NGMesh::RingMeridianFrames(const NLens& lens, std::vector<NGMatrix>& frames) const {
    frames.clear();
    const int band = BandVertexBegin();
    const size_t end = static_cast<size_t>(band) +
                       static_cast<size_t>(mRingCount) * static_cast<size_t>(mRingSize);
    if (mRingCount >= 3 && mRingSize > 0 && end <= mVertices.size()) {
        for (int r = 0; r < mRingCount; ++r) {
            const NGPoint3D& first = mVertices[static_cast<size_t>(band + r * mRingSize)];
            // A ring whose first vertex is a drill vertex yields no frame, so frame numbers can
            // fall behind ring numbers.
            if ((first.flags & NGPoint3D::kDrill) != 0) {
                continue;
            }
            NGMatrix m;
            ShapePointMatrix(lens, m, r, mVertices, mRingCount, mRingSize, band);
            frames.push_back(m);
        }
        return;
    }
    const std::vector<NGBone>& bones = mSkeleton.GetBones();
    std::vector<NGPoint3D> positions;
    positions.reserve(bones.size());
    for (const NGBone& b : bones) {
        positions.push_back(b.mPosition);
    }
    const int n = static_cast<int>(positions.size());
    for (int i = 0; i < n; ++i) {
        NGMatrix m;
        ShapePointMatrix(lens, m, i, positions, n, 1, 0);
        frames.push_back(m);
    }
}
