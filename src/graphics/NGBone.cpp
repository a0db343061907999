#include "src/graphics/NGBone.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The bones filed by the x-y of their origins into a square grid of about sqrt(n) cells a side,
// for the weights' search of the bone pair nearest a vertex.
class BoneGrid {
public:
    explicit BoneGrid(const std::vector<NGBone>& bones) {
        mLowX = mLowY = std::numeric_limits<double>::max();
        double highX = std::numeric_limits<double>::lowest();
        double highY = highX;
        for (const NGBone& b : bones) {
            mLowX = std::min(mLowX, b.mPosition.x);
            mLowY = std::min(mLowY, b.mPosition.y);
            highX = std::max(highX, b.mPosition.x);
            highY = std::max(highY, b.mPosition.y);
        }
        mCells = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(bones.size()))));
        mSize = std::max(highX - mLowX, highY - mLowY) / mCells;
        if (!(mSize > 0.0)) {
            mSize = 1.0;
        }
        mBones.resize(static_cast<size_t>(mCells) * static_cast<size_t>(mCells));
        for (size_t i = 0; i < bones.size(); ++i) {
            const int cx = Cell(bones[i].mPosition.x, mLowX);
            const int cy = Cell(bones[i].mPosition.y, mLowY);
            mBones[Index(cx, cy)].push_back(static_cast<int>(i));
        }
    }

    // Hands visit every bone index, in square rings of cells around p; after each ring, done
    // gets a bound no greater than the x-y distance from p to any bone not handed yet and ends
    // the search by answering true. The search also ends when every bone was handed.
    template <class Visit, class Done>
    void Search(const NGPoint3D& p, Visit&& visit, Done&& done) const {
        const int cx = Cell(p.x, mLowX);
        const int cy = Cell(p.y, mLowY);
        const auto cell = [&](int x, int y) {
            if (x >= 0 && y >= 0 && x < mCells && y < mCells) {
                for (const int i : mBones[Index(x, y)]) {
                    visit(i);
                }
            }
        };
        for (int r = 0;; ++r) {
            if (r == 0) {
                cell(cx, cy);
            } else {
                for (int x = cx - r; x <= cx + r; ++x) {
                    cell(x, cy - r);
                    cell(x, cy + r);
                }
                for (int y = cy - r + 1; y <= cy + r - 1; ++y) {
                    cell(cx - r, y);
                    cell(cx + r, y);
                }
            }
            // The cells searched so far; a side at the grid's border has nothing beyond it.
            double bound = std::numeric_limits<double>::infinity();
            bool left = false;
            if (cx - r > 0) {
                bound = std::min(bound, p.x - (mLowX + (cx - r) * mSize));
                left = true;
            }
            if (cx + r < mCells - 1) {
                bound = std::min(bound, mLowX + (cx + r + 1) * mSize - p.x);
                left = true;
            }
            if (cy - r > 0) {
                bound = std::min(bound, p.y - (mLowY + (cy - r) * mSize));
                left = true;
            }
            if (cy + r < mCells - 1) {
                bound = std::min(bound, mLowY + (cy + r + 1) * mSize - p.y);
                left = true;
            }
            if (!left || done(bound)) {
                return;
            }
        }
    }

private:
    int Cell(double v, double low) const {
        const double c = std::floor((v - low) / mSize);
        if (!(c > 0.0)) {
            return 0;
        }
        return c >= mCells - 1 ? mCells - 1 : static_cast<int>(c);
    }
    size_t Index(int x, int y) const {
        return static_cast<size_t>(y) * static_cast<size_t>(mCells) + static_cast<size_t>(x);
    }

    double mLowX = 0.0;
    double mLowY = 0.0;
    double mSize = 1.0;
    int mCells = 1;
    std::vector<std::vector<int>> mBones;
};

}  // namespace

NGMatrix& NGBone::BuildMatrix(NGMatrix& out, const NGPoint3D& position, const NGPoint3D& rotation) {
    out = NGMatrix::Identity();
    out.Translate(position.x, position.y, position.z);
    out.RotateZ(rotation.z);
    out.RotateY(rotation.y);
    out.RotateX(rotation.x);
    return out;
}

void NGBone::GetInverseMatrix(NGMatrix& out) const {
    GetMatrix(out);
    out.Invert();
}

void NGBone::GetMatrixWithYRotation(NGMatrix& out, double y) const {
    NGPoint3D r = mRotation;
    r.y = y;
    BuildMatrix(out, mPosition, r);
}

void NGBone::SetRotationFromShape(const NLens& lens, int i,
                                  const std::vector<NGPoint3D>& positions) {
    const int n = static_cast<int>(positions.size());
    const double a = CornerBisectorAngle(i, 0, 1, positions.data(), n);
    // An edge angle kind that is neither dynamic nor fixed leaves the frame untilted, turned by
    // the polar angle of the point.
    double tilt = 0.0;
    double angle = mPosition.AngleXY();
    if (angle < 0.0) {
        angle += 2.0 * std::acos(-1.0);
    }
    EdgeTiltAngles(lens, tilt, angle, mPosition.ToNPoint3D());
    mRotation = NGPoint3D(a, tilt, angle);
}

void NGBone::GetAxis(NGPoint3D& position, NGPoint3D& axisPoint) const {
    position = mPosition;
    NGMatrix m;
    GetMatrix(m);
    axisPoint = NGPoint3D(8.0, 0.0, 0.0).Transformed(m);
}

void ShapePointMatrix(const NLens& lens, NGMatrix& out, int i, const std::vector<NGPoint3D>& points,
                      int n, int stride, int offset) {
    const double a = CornerBisectorAngle(i, offset, stride, points.data(), n);
    const NGPoint3D& p = points[static_cast<size_t>(offset + i * stride)];
    double tilt = 0.0;
    double angle = p.AngleXY();
    EdgeTiltAngles(lens, tilt, angle, p.ToNPoint3D());
    NGBone::BuildMatrix(out, p, NGPoint3D(a, tilt, angle));
}

void NGSkeleton::Clear() {
    for (NGBone& b : mBones) {
        b.ClearVertices();
    }
    mBones.clear();
}

void NGSkeleton::BuildWeights(const NLens& lens, const std::vector<NGPoint3D>& vertices) {
    const int n = static_cast<int>(mBones.size());
    // The outline the rotations follow, gathered once: the rotations leave the positions as
    // they are.
    std::vector<NGPoint3D> positions;
    positions.reserve(mBones.size());
    for (const NGBone& b : mBones) {
        positions.push_back(b.mPosition);
    }
    for (int i = 0; i < n; ++i) {
        mBones[static_cast<size_t>(i)].SetRotationFromShape(lens, i, positions);
    }
    for (NGBone& b : mBones) {
        NGMatrix m;
        b.GetMatrix(m);
        const NGPoint3D o = NGPoint3D(0.0).Transformed(m);
        NGPoint3D yAxis = NGPoint3D(0.0, 1.0, 0.0).Transformed(m);
        NGPoint3D normal = NGPoint3D::CoordinatesOf(yAxis - o);
        normal.Normalize();
        b.mPlane = NGPlane(o, normal);
    }
    if (n == 0) {
        return;
    }
    // Each band vertex goes to the pair of neighbouring bones (e - 1, e) whose planes enclose it
    // (or whose first plane holds it) and whose nearer origin lies nearest; of equally near
    // pairs the first. The pairs are looked at from the bones nearest the vertex outwards, until
    // every bone not looked at lies farther than the best pair's nearer origin: such a pair
    // cannot be nearer, so the choice is the one a look at every pair would make.
    const BoneGrid grid(mBones);
    for (size_t k = 0; k < vertices.size(); ++k) {
        const NGPoint3D& v = vertices[k];
        if ((v.flags & NGPoint3D::kEdge) == 0 || (v.flags & NGPoint3D::kFront) != 0) {
            continue;
        }
        double best = 2e8;
        int bestBone = -1;
        double wa = 2e8;
        double wb = 2e8;
        const auto consider = [&](int e) {
            const NGBone& a = mBones[static_cast<size_t>(e - 1)];
            const NGBone& b = mBones[static_cast<size_t>(e % n)];
            const double dA = a.mPlane.SignedDistance(v);
            const double dB = b.mPlane.SignedDistance(v);
            // Most pairs the search hands do not enclose the vertex: their distances are not
            // needed.
            const bool onA = dA > -1e-5 && dA < 1e-5;
            if (!onA && !(dA > -1e-5 && -dB > -1e-5)) {
                return;
            }
            const double m = std::fmin(a.mPosition.Distance(v), b.mPosition.Distance(v));
            if (m < best || (m == best && e - 1 < bestBone)) {
                best = m;
                bestBone = e - 1;
                wa = onA ? 0.0 : dA;
                wb = onA ? 1.0 : -dB;
            }
        };
        grid.Search(
            v,
            [&](int i) {
                consider(i + 1);
                consider(i == 0 ? n : i);
            },
            [&](double bound) { return bestBone != -1 && bound > best + 1e-9; });
        if (bestBone == -1) {
            continue;
        }
        const double s = wa + wb;
        const double w0 = wb / s;
        const double w1 = wa / s;
        if (w0 > 1e-5) {
            mBones[static_cast<size_t>(bestBone)].mVertices.push_back(
                {static_cast<int32_t>(k), w0});
        }
        if (w1 > 1e-5) {
            mBones[static_cast<size_t>((bestBone + 1) % n)].mVertices.push_back(
                {static_cast<int32_t>(k), w1});
        }
    }
}

void NGSkeleton::Apply(std::vector<NGPoint3D>& vertices) const {
    std::vector<NGPoint3D> acc(vertices.size());
    std::vector<double> total(vertices.size(), 0.0);
    for (const NGBone& b : mBones) {
        NGMatrix m1;
        NGMatrix m2;
        b.GetInverseMatrix(m1);
        b.GetMatrixWithYRotation(m2, 0.0);
        for (const NGBoneVertex& bv : b.mVertices) {
            const size_t k = static_cast<size_t>(bv.mVertex);
            if (bv.mWeight <= 1e-4 || k >= vertices.size()) {
                continue;
            }
            const NGPoint3D t = vertices[k].Transformed(m1).Transformed(m2);
            if (total[k] == 0.0) {
                acc[k] = t;
                total[k] = bv.mWeight;
            } else {
                const double s = total[k] + bv.mWeight;
                acc[k].Set((total[k] * acc[k].x + bv.mWeight * t.x) / s,
                           (total[k] * acc[k].y + bv.mWeight * t.y) / s,
                           (total[k] * acc[k].z + bv.mWeight * t.z) / s);
                total[k] = s;
            }
        }
    }
    for (size_t k = 0; k < vertices.size(); ++k) {
        if (total[k] != 0.0) {
            vertices[k] = acc[k];
        }
    }
}
