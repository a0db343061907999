#pragma once
// Bones and the skeleton of a lens mesh: one posed frame per selected point of the lens outline.
// A bone's X axis follows the corner bisector of the outline, its Y rotation the edge tilt the
// lens's edge settings give there and its Z rotation the polar angle of the point. The skeleton
// binds the edge-band vertices to the one or two nearest bones and poses a copy of the vertices
// with the tilt taken out, which the front view draws.

#include <vector>

#include "src/graphics/NGTypes.h"

class NLens;

struct NGBoneVertex {
    int32_t mVertex = 0;
    double mWeight = 0.0;
};

class NGBone {
public:
    NGBone(const NGPoint3D& position, const NGPoint3D& rotation)
        : mPosition(position), mRotation(rotation) {}

    void ClearVertices() { mVertices.clear(); }
    // identity x T(position) x Rz(rotation.z) x Ry(rotation.y) x Rx(rotation.x).
    static NGMatrix& BuildMatrix(NGMatrix& out, const NGPoint3D& position,
                                 const NGPoint3D& rotation);
    void GetMatrix(NGMatrix& out) const { BuildMatrix(out, mPosition, mRotation); }
    void GetInverseMatrix(NGMatrix& out) const;
    // The bone's matrix with y in place of its own Y rotation.
    void GetMatrixWithYRotation(NGMatrix& out, double y) const;
    // Rotation as bone i of the outline formed by the positions of all bones (in their order),
    // and from the lens's edge.
    void SetRotationFromShape(const NLens& lens, int i, const std::vector<NGPoint3D>& positions);
    // Position and the point 8 mm along the bone's X axis.
    void GetAxis(NGPoint3D& position, NGPoint3D& axisPoint) const;

    NGPoint3D mPosition;
    NGPoint3D mRotation;
    NGPlane mPlane;
    std::vector<NGBoneVertex> mVertices;
};

// The matrix a bone at point i of the strided outline would have.
void ShapePointMatrix(const NLens& lens, NGMatrix& out, int i, const std::vector<NGPoint3D>& points,
                      int n, int stride, int offset);

class NGSkeleton {
public:
    void Append(const NGBone& bone) { mBones.push_back(bone); }
    void Clear();
    bool IsEmpty() const { return mBones.empty(); }
    const std::vector<NGBone>& GetBones() const { return mBones; }
    std::vector<NGBone>& GetBones() { return mBones; }

    // Sets every bone's rotation and plane from the lens, and binds every edge-band vertex
    // (edge kind, not front) to the bone pair whose planes enclose it.
    void BuildWeights(const NLens& lens, const std::vector<NGPoint3D>& vertices);
    // Replaces every bound vertex by its position carried through the bones with the tilt
    // taken out.
    void Apply(std::vector<NGPoint3D>& vertices) const;

private:
    std::vector<NGBone> mBones;
};
