/*
 * Keeps a ring of neighbours around each mesh vertex, ordered by angle, and answers questions
 * about gaps, triangles and chains from it. Init has to come first, because AngleTo measures from
 * the index and in the frame it sets. AddNeighbour appends without order, so SortNeighbours must
 * follow before InsertNeighbour or the queries that rely on ring order. AddTriangle extends rings,
 * face keys and covered wedges together, and IsClosed compares ring and face counts, which tells
 * FindPath the vertices it may pass through.
 */
#include "src/graphics/NGEdgeVertex.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

const NGPoint3D& At(const std::vector<NGPoint3D>& list, int32_t i) {
    return list[static_cast<size_t>(i)];
}

const NGEdgeVertex& At(const NGEdgeVertexGraph& graph, int32_t i) {
    return graph[static_cast<size_t>(i)];
}

NGEdgeVertex& At(NGEdgeVertexGraph& graph, int32_t i) {
    return graph[static_cast<size_t>(i)];
}

// At the vertex, the first wedge from position 0 on whose two ends are b and c gets covered.
void CoverWedge(NGEdgeVertex& vertex, int32_t b, int32_t c) {
    const size_t count = vertex.mNeighbours.size();
    for (size_t i = 0; i < count; ++i) {
        const int32_t here = vertex.mNeighbours[i].mVertex;
        // The modulo closes the ring, so the last entry's wedge ends at entry 0.
        const int32_t next = vertex.mNeighbours[(i + 1) % count].mVertex;
        if ((here == b && next == c) || (here == c && next == b)) {
            vertex.mNeighbours[i].mCovered = true;
            return;
        }
    }
}

}  // namespace

void NGEdgeVertex::Init(int32_t index, const std::vector<NGPoint3D>& normals) {
    mIndex = index;
    mFrame.SetAlignToZ(At(normals, index));
}

// The offset is turned into the vertex's frame, where the normal is +Z, so height along the normal
// drops out and x and y give the direction. An offset along +Y there gives pi/2.
double NGEdgeVertex::AngleTo(int32_t v, const std::vector<NGPoint3D>& positions) const {
    NGPoint3D d = NGPoint3D::CoordinatesOf(At(positions, v) - At(positions, mIndex));
    d.Normalize();
    d.Transform(mFrame);
    if (d.x == 0.0 && d.y == 0.0) {
        return 0.0;
    }
    return std::atan2(d.y, d.x);
}

void NGEdgeVertex::AddNeighbour(int32_t neighbour, const std::vector<NGPoint3D>& positions) {
    if (neighbour == mIndex || FindNeighbour(neighbour) >= 0) {
        return;
    }
    mNeighbours.push_back({false, AngleTo(neighbour, positions), neighbour});
}

void NGEdgeVertex::SortNeighbours() {
    // A covered flag describes the wedge up to the next entry but moves with its own entry, so
    // sort before covering wedges.
    std::sort(
        mNeighbours.begin(), mNeighbours.end(),
        [](const NGEdgeVertexIndex& a, const NGEdgeVertexIndex& b) { return a.mAngle > b.mAngle; });
}

bool NGEdgeVertex::InsertNeighbour(int32_t neighbour, const std::vector<NGPoint3D>& positions) {
    if (neighbour == mIndex || FindNeighbour(neighbour) >= 0) {
        return false;
    }
    const double angle = AngleTo(neighbour, positions);
    // In a ring of 2.0, 0.5 and -1.0, a new angle 0.5 goes in before -1.0, and -2.0 goes to the
    // end.
    const auto at = std::find_if(mNeighbours.begin(), mNeighbours.end(),
                                 [angle](const NGEdgeVertexIndex& e) { return e.mAngle < angle; });
    mNeighbours.insert(at, {false, angle, neighbour});
    return true;
}

bool NGEdgeVertex::AddFace(int32_t key) {
    // Keys stay unique because IsClosed counts them; a repeated key could make an open vertex look
    // closed.
    if (std::find(mFaces.begin(), mFaces.end(), key) != mFaces.end()) {
        return false;
    }
    mFaces.push_back(key);
    return true;
}

int NGEdgeVertex::FindNeighbour(int32_t neighbour) const {
    for (size_t i = 0; i < mNeighbours.size(); ++i) {
        if (mNeighbours[i].mVertex == neighbour) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool NGEdgeVertex::IsClosed() const {
    return mNeighbours.size() >= 3 && mFaces.size() == mNeighbours.size();
}

bool NGEdgeVertex::AreSeparated(int32_t a, int32_t b) const {
    if (a == -1 || b == -1) {
        return false;
    }
    const int pa = FindNeighbour(a);
    const int pb = FindNeighbour(b);
    if (pa < 0 || pb < 0) {
        return false;
    }
    const double d = std::fabs(mNeighbours[static_cast<size_t>(pa)].mAngle -
                               mNeighbours[static_cast<size_t>(pb)].mAngle);
    // Opposite directions are equally far both ways round, so neither way can be preferred and
    // they count as not separated.
    if (std::fabs(d - std::numbers::pi) < 0.0001) {
        return false;
    }
    const int apart = std::abs(pa - pb);
    if (d < std::numbers::pi) {
        return apart > 1;
    }
    // The shorter way round crosses the list's end here. With six neighbours, angles 3.0 at
    // position 0 and -3.0 at position 5 differ by 6.0, more than pi, and 6 - 5 = 1 step means they
    // are adjacent.
    return static_cast<int>(mNeighbours.size()) - apart > 1;
}

bool NGEdgeVertex::GetNeighboursAround(int32_t b, std::vector<int32_t>& out) const {
    out.clear();
    const size_t count = mNeighbours.size();
    if (count < 2) {
        return false;
    }
    if (count <= 3) {
        for (const NGEdgeVertexIndex& e : mNeighbours) {
            if (e.mVertex != b) {
                out.push_back(e.mVertex);
            }
        }
        return !out.empty();
    }
    const int j = FindNeighbour(b);
    if (j < 0) {
        return false;
    }
    const size_t at = static_cast<size_t>(j);
    // Adding count before subtracting 1 keeps the unsigned index from wrapping below zero at
    // position 0.
    out.push_back(mNeighbours[(at + count - 1) % count].mVertex);
    out.push_back(mNeighbours[(at + 1) % count].mVertex);
    return true;
}

bool NGEdgeVertex::GetEnclosingNeighbours(int32_t v, const std::vector<NGPoint3D>& positions,
                                          std::vector<int32_t>& out) const {
    out.clear();
    if (mNeighbours.empty()) {
        return false;
    }
    const double angle = AngleTo(v, positions);
    const size_t count = mNeighbours.size();
    for (size_t i = 0; i < count; ++i) {
        // Angles descend, so the first smaller entry ends the wedge. For 2.0, 0.5 and -1.0, angle
        // 1.0 yields the vertices at 2.0 and 0.5, while 3.0 stops at once and pairs the last entry
        // with the first.
        if (mNeighbours[i].mAngle < angle) {
            out.push_back(mNeighbours[(i + count - 1) % count].mVertex);
            out.push_back(mNeighbours[i].mVertex);
            return true;
        }
    }
    return false;
}

void NGEdgeVertex::GetTriangleCandidates(int32_t a, std::vector<int32_t>& out,
                                         const std::vector<int>& faces,
                                         const NGEdgeVertexGraph& graph,
                                         const std::vector<NGPoint3D>& positions) const {
    if (!GetEnclosingNeighbours(a, positions, out)) {
        out.clear();
        return;
    }
    // Going backwards lets an erase shift only entries already looked at. Dropping c below a keeps
    // the same triangle from being offered again with a and c exchanged.
    for (size_t k = out.size(); k-- > 0;) {
        const int32_t c = out[k];
        if (c < a || HasTriangle(mIndex, a, c, graph, faces)) {
            out.erase(out.begin() + static_cast<long>(k));
        }
    }
}

void CoverTriangle(int32_t a, int32_t b, int32_t c, NGEdgeVertexGraph& graph) {
    CoverWedge(At(graph, a), b, c);
    CoverWedge(At(graph, b), a, c);
    CoverWedge(At(graph, c), a, b);
}

void AddTriangle(int32_t a, int32_t b, int32_t c, NGEdgeVertexGraph& graph,
                 const std::vector<NGPoint3D>& positions, int32_t key) {
    // The joins come before CoverTriangle, which finds a wedge only when both its ends are in the
    // ring. Joins and keys already present are left alone.
    At(graph, a).InsertNeighbour(b, positions);
    At(graph, a).InsertNeighbour(c, positions);
    At(graph, b).InsertNeighbour(a, positions);
    At(graph, b).InsertNeighbour(c, positions);
    At(graph, c).InsertNeighbour(a, positions);
    At(graph, c).InsertNeighbour(b, positions);
    At(graph, a).AddFace(key);
    At(graph, b).AddFace(key);
    At(graph, c).AddFace(key);
    CoverTriangle(a, b, c, graph);
}

bool HasTriangle(int32_t a, int32_t b, int32_t c, const NGEdgeVertexGraph& graph,
                 const std::vector<int>& faces) {
    for (const int32_t key : At(graph, a).mFaces) {
        const size_t k = static_cast<size_t>(key);
        // A key noted by AddTriangle before the caller appends the face points past the list and
        // is passed over, as are faces without three corners. In 3, 0, 1, 2, 3, 2, 1, 4 the key 4
        // gives corners 2, 1 and 4.
        if (k + 3 >= faces.size() || faces[k] != 3) {
            continue;
        }
        const int corners[3] = {faces[k + 1], faces[k + 2], faces[k + 3]};
        const auto has = [&corners](int32_t v) {
            return corners[0] == v || corners[1] == v || corners[2] == v;
        };
        if (has(a) && has(b) && has(c)) {
            return true;
        }
    }
    return false;
}

bool HasNeighbour(const NGEdgeVertexGraph& graph, int32_t a, int32_t neighbour) {
    if (a < 0 || static_cast<size_t>(a) >= graph.size()) {
        return false;
    }
    return At(graph, a).FindNeighbour(neighbour) >= 0;
}

// Tries one, two, three, four and then five edges, so a longer chain is returned only when no
// shorter one passes the tests.
bool FindPath(int32_t limit, int32_t p1, int32_t p2, std::vector<int32_t>& path,
              const NGEdgeVertexGraph& graph, int32_t target, int32_t start) {
    path.clear();
    path.push_back(start);
    const NGEdgeVertex& from = At(graph, start);
    const NGEdgeVertex& to = At(graph, target);
    const auto isFree = [&](int32_t y) { return y < limit && !At(graph, y).IsClosed(); };
    // The first step must also lie beside p1 in start's ring. Inner vertices have to be open and
    // below limit; start and target are not tested for that.
    const auto admissible = [&](int32_t x) { return isFree(x) && !from.AreSeparated(p1, x); };
    const auto finish = [&](std::initializer_list<int32_t> inner) {
        path.insert(path.end(), inner.begin(), inner.end());
        path.push_back(target);
        return true;
    };
    if (from.FindNeighbour(target) >= 0 && !from.AreSeparated(p1, target)) {
        return finish({});
    }
    for (const NGEdgeVertexIndex& o : from.mNeighbours) {
        if (admissible(o.mVertex) && to.FindNeighbour(o.mVertex) >= 0) {
            return finish({o.mVertex});
        }
    }
    for (const NGEdgeVertexIndex& t : from.mNeighbours) {
        if (!admissible(t.mVertex)) {
            continue;
        }
        for (const NGEdgeVertexIndex& v : At(graph, t.mVertex).mNeighbours) {
            if (isFree(v.mVertex) && to.FindNeighbour(v.mVertex) >= 0) {
                return finish({t.mVertex, v.mVertex});
            }
        }
    }
    for (const NGEdgeVertexIndex& o : from.mNeighbours) {
        if (!admissible(o.mVertex)) {
            continue;
        }
        for (const NGEdgeVertexIndex& u : At(graph, o.mVertex).mNeighbours) {
            if (!isFree(u.mVertex)) {
                continue;
            }
            for (const NGEdgeVertexIndex& v : to.mNeighbours) {
                if (isFree(v.mVertex) && At(graph, v.mVertex).FindNeighbour(u.mVertex) >= 0) {
                    return finish({o.mVertex, u.mVertex, v.mVertex});
                }
            }
        }
    }
    // The five-edge search is kept for chains with nothing before start. The path still holds
    // start alone here, since only finish adds to it.
    if (p1 != -1 || p2 != -1) {
        return false;
    }
    for (const NGEdgeVertexIndex& t : from.mNeighbours) {
        if (!admissible(t.mVertex)) {
            continue;
        }
        for (const NGEdgeVertexIndex& w : At(graph, t.mVertex).mNeighbours) {
            if (!isFree(w.mVertex)) {
                continue;
            }
            for (const NGEdgeVertexIndex& c : to.mNeighbours) {
                if (!isFree(c.mVertex)) {
                    continue;
                }
                for (const NGEdgeVertexIndex& f : At(graph, c.mVertex).mNeighbours) {
                    if (isFree(f.mVertex) && At(graph, f.mVertex).FindNeighbour(w.mVertex) >= 0) {
                        return finish({t.mVertex, w.mVertex, f.mVertex, c.mVertex});
                    }
                }
            }
        }
    }
    return false;
}
