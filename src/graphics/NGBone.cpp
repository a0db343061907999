#include "src/graphics/NGBone.h"

#include <cmath>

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

void NGBone::SetRotationFromShape(const NLens& lens, int i, const std::vector<NGBone>& bones) {
    const int n = static_cast<int>(bones.size());
    std::vector<NGPoint3D> positions;
    positions.reserve(bones.size());
    for (const NGBone& b : bones) {
        positions.push_back(b.mPosition);
    }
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
    for (int i = 0; i < n; ++i) {
        mBones[static_cast<size_t>(i)].SetRotationFromShape(lens, i, mBones);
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
    for (size_t k = 0; k < vertices.size(); ++k) {
        const NGPoint3D& v = vertices[k];
        if ((v.flags & NGPoint3D::kEdge) == 0 || (v.flags & NGPoint3D::kFront) != 0) {
            continue;
        }
        double best = 2e8;
        int bestBone = -1;
        double wa = 2e8;
        double wb = 2e8;
        for (int e = 1; e <= n; ++e) {
            const NGBone& a = mBones[static_cast<size_t>(e - 1)];
            const NGBone& b = mBones[static_cast<size_t>(e % n)];
            const double dA = a.mPlane.SignedDistance(v);
            const double dB = b.mPlane.SignedDistance(v);
            const double m = std::fmin(a.mPosition.Distance(v), b.mPosition.Distance(v));
            if (dA > -1e-5 && dA < 1e-5) {
                if (m < best) {
                    best = m;
                    bestBone = e - 1;
                    wa = 0.0;
                    wb = 1.0;
                }
            } else if (dA > -1e-5 && -dB > -1e-5) {
                if (m < best) {
                    best = m;
                    bestBone = e - 1;
                    wa = dA;
                    wb = -dB;
                }
            }
        }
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
