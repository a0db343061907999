#pragma once
// Solid subtraction of one mesh from another (the shelf volume and the drill prisms from the
// lens). Each result triangle keeps the kind bits of the face it was cut from and each result
// point the reference of the source corner it coincides with. The result can stand in as the
// first operand of the next subtraction, so a lens stays one solid across its cuts.
//
// Operands are welded, cleared of degenerate faces, triangulated, their border holes filled, and
// must then be closed; a refused operand or a failed computation answers false with a reason
// (GetError). CGAL stays inside its sources (NGBoolean3D*.cpp and NGBoolean3DMesh.h).

#include <memory>
#include <string>

#include "src/graphics/NGMesh.h"

class NGBoolean3D {
public:
    // The one operation code of the program: the first operand minus the second.
    static constexpr int kDifference = 3;

    NGBoolean3D();
    ~NGBoolean3D();
    NGBoolean3D(const NGBoolean3D&) = delete;
    NGBoolean3D& operator=(const NGBoolean3D&) = delete;

    bool SetOperandA(const NGMesh& mesh) { return SetOperand(mesh, 0); }
    bool SetOperandB(const NGMesh& mesh) { return SetOperand(mesh, 1); }
    // True when the mesh was taken (index 0 or 1).
    bool SetOperand(const NGMesh& mesh, int index);
    // True when the result is ready; only kDifference is known. The option flag is accepted
    // for the callers' sake and changes nothing. The result takes the first operand's place
    // (TakeResult and TakeOperandA then give the same); a failed difference leaves the first
    // operand's surface as it was.
    bool Compute(int operation, bool option);
    // Replaces the target by the result (welded; with finishing, creased normals and slot 0
    // fitted); false, target untouched, without a result.
    bool TakeResult(NGMesh& target, bool finishing);
    // After a difference: the result stays operand A, operand B is dropped.
    bool KeepResultAsOperandA();
    // Replaces the target by operand A as it stands (after the results kept so far).
    bool TakeOperandA(NGMesh& target, bool finishing);
    // Takes over the other's operands and results as they stand (a copy: both go on apart), so
    // a solid cut once can be cut further more than once.
    void CopyFrom(const NGBoolean3D& other);
    const std::string& GetError() const { return mError; }
    // Whether the mesh bounds a volume: closed, and free of self-intersections.
    static bool IsSolid(const NGMesh& mesh, std::string* why);
    // Rounds the mesh's points to the grid an operand's points are rounded to, as a solid
    // taken back from a difference has them: a solid made without one then keeps its points,
    // and its volume, when it becomes an operand.
    static void PlaceOnPointGrid(NGMesh& mesh);

private:
    struct Impl;
    bool Convert(void* solid, NGMesh& target, bool finishing);
    bool BuildOperand(const NGMesh& mesh, int index, bool fillGaps);
    std::unique_ptr<Impl> mImpl;
    std::string mError;
};
