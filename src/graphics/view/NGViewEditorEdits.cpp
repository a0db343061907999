// The lens edits of the edit views: whole-lens move, turn and resize of the edge shape, the
// shelf shape and the drill features; the moves, write-backs and insertions of single editable
// points; the list of every editable item and the translation of a pick index into one.

#include <cmath>

#include "src/graphics/view/NGViewEditor.h"
#include "src/job/NCustomFrame.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NEdge.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/job/NShelf.h"

namespace {

// Folds three cases into one nullptr: no lens, no edge, and an edge without a shape. Callers
// therefore need a single test. The list still belongs to the lens, so changes made through the
// pointer change the lens itself.
NListOfPoint2D* EdgeShape(NLens* lens) {
    return lens != nullptr && lens->GetEdge() != nullptr ? lens->GetEdge()->GetShape() : nullptr;
}

NListOfPoint2D* ShelfShape(NLens* lens) {
    return lens != nullptr && lens->GetShelf() != nullptr ? lens->GetShelf()->GetShape() : nullptr;
}

// A missing shape counts as 0 points, so every index range check against it fails. The result is
// signed so that it compares directly with the signed mId, without -1 turning into a huge unsigned
// value.
int ShapeCount(const NListOfPoint2D* shape) {
    return shape != nullptr ? static_cast<int>(shape->GetCount()) : 0;
}

// Every shape point but the centre points, changed by fn(point).
template <class Fn>
void ForEachShapePoint(NListOfPoint2D* shape, Fn&& fn) {
    if (shape == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < shape->GetCount(); ++i) {
        NPoint2D p = *shape->GetPoint(i);
        // The exact comparison is intended: only a radius of precisely 0 marks a centre point,
        // which keeps its place through whole-lens moves, turns and resizes.
        if (p.GetRadius() == 0.0) {
            continue;
        }
        fn(p);
        // The function worked on a copy, so nothing changes in the list until the point is written
        // back here.
        shape->SetPoint(i, p);
    }
}

// The chosen parts of the lens in the order edge, shelf, features.
template <class ShapeFn, class FeatureFn>
bool TransformLens(NLens* lens, bool edge, bool shelf, bool holes, ShapeFn&& shapeFn,
                   FeatureFn&& featureFn) {
    // The result only tells whether there was a lens. It is true even when no part was chosen or
    // the chosen parts are empty.
    if (lens == nullptr) {
        return false;
    }
    if (edge) {
        // shapeFn is passed as an lvalue and not forwarded, because the same callable may be used
        // again for the shelf.
        ForEachShapePoint(EdgeShape(lens), shapeFn);
    }
    if (shelf) {
        ForEachShapePoint(ShelfShape(lens), shapeFn);
    }
    if (holes) {
        for (int32_t i = 0; i < lens->GetDrillFeatureCount(); ++i) {
            if (NDrillFeature* f = lens->GetDrillFeatureAt(i)) {
                featureFn(*f);
            }
        }
    }
    return true;
}

void MoveFeature(NDrillFeature& f, double dx, double dy) {
    f.SetStartX(f.GetStartX() + dx);
    f.SetStartY(f.GetStartY() + dy);
    f.SetEndX(f.GetEndX() + dx);
    f.SetEndY(f.GetEndY() + dy);
}

// Scales a coordinate by the factor of the side it lies on. With negative 1.1 and positive 0.9,
// -10 becomes -11 and 10 becomes 9. Zero stays zero whichever factor applies, so the two halves
// still meet at the axis.
double SideFactor(double v, double negative, double positive) {
    return v < 0.0 ? v * negative : v * positive;
}

}  // namespace

NGViewEditor::NGViewEditor(NGScene& scene) : mScene(scene) {
    // The point colours are shared by all editors, so only an editor that finds them empty fills
    // them. The unused local mesh is built purely for the effect of its construction on
    // OpaqueColors, which has to happen before the assignment below.
    if (NGClipboardPoint::sPointColors.empty()) {
        if (NGMesh::OpaqueColors.empty()) {
            NGMesh fillsTheTables;
        }
        NGClipboardPoint::sPointColors = NGMesh::OpaqueColors;
    }
}

bool NGViewEditor::MoveLensShapes(bool edge, bool shelf, bool holes, double dx, double dy) {
    return TransformLens(
        mScene.mLens, edge, shelf, holes,
        [&](NPoint2D& p) { p.SetXY(p.GetX() + dx, p.GetY() + dy); },
        [&](NDrillFeature& f) { MoveFeature(f, dx, dy); });
}

// Turns about the origin of the lens coordinates, with the angle in radians. For features, a
// quarter turn (c = 0, s = 1) takes a start at (10, 0) to (0, 10).
bool NGViewEditor::RotateLensShapes(bool edge, bool shelf, bool holes, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return TransformLens(
        mScene.mLens, edge, shelf, holes, [&](NPoint2D& p) { p.Rotate(angle); },
        [&](NDrillFeature& f) {
            // Both old coordinates are kept first, since the new y needs the old x after SetStartX
            // has already replaced it.
            const double sx = f.GetStartX(), sy = f.GetStartY();
            const double ex = f.GetEndX(), ey = f.GetEndY();
            f.SetStartX(sx * c - sy * s);
            f.SetStartY(sx * s + sy * c);
            f.SetEndX(ex * c - ey * s);
            f.SetEndY(ex * s + ey * c);
        });
}

bool NGViewEditor::ResizeLensShapes(bool edge, bool shelf, bool holes, double uniform,
                                    double bottom, double top, double left, double right) {
    // A uniform factor other than 1 takes precedence and the four side factors are then ignored.
    // To apply both, a caller needs two calls, one of them with uniform at exactly 1.0.
    if (uniform != 1.0) {
        return TransformLens(
            mScene.mLens, edge, shelf, holes,
            [&](NPoint2D& p) { p.SetXY(p.GetX() * uniform, p.GetY() * uniform); },
            [&](NDrillFeature& f) {
                f.SetStartX(f.GetStartX() * uniform);
                f.SetStartY(f.GetStartY() * uniform);
                f.SetEndX(f.GetEndX() * uniform);
                f.SetEndY(f.GetEndY() * uniform);
            });
    }
    return TransformLens(
        mScene.mLens, edge, shelf, holes,
        [&](NPoint2D& p) {
            p.SetXY(SideFactor(p.GetX(), left, right), SideFactor(p.GetY(), bottom, top));
        },
        [&](NDrillFeature& f) {
            // Each end is scaled by its own side, so a feature that crosses an axis changes length
            // unevenly. With left 1.5 and right 1.0, a start x of -2 and an end x of 2 become -3
            // and 2.
            f.SetStartX(SideFactor(f.GetStartX(), left, right));
            f.SetEndX(SideFactor(f.GetEndX(), left, right));
            f.SetStartY(SideFactor(f.GetStartY(), bottom, top));
            f.SetEndY(SideFactor(f.GetEndY(), bottom, top));
        });
}

// Shifts the stored point by an offset and does not read the position held in the clipboard point,
// unlike ApplyEditablePoint, which writes that position. An index outside the shape is ignored
// silently.
void NGViewEditor::MoveEditablePoint(const NGClipboardPoint* point, double dx, double dy) {
    NLens* lens = mScene.mLens;
    if (point == nullptr || point->mId == -1 || lens == nullptr) {
        return;
    }
    NListOfPoint2D* shape = nullptr;
    if (point->IsEdgePoint()) {
        shape = EdgeShape(lens);
    } else if (point->IsShelfPoint()) {
        shape = ShelfShape(lens);
    }
    if (shape != nullptr) {
        if (point->mId >= 0 && point->mId < ShapeCount(shape)) {
            const uint32_t i = static_cast<uint32_t>(point->mId);
            NPoint2D p = *shape->GetPoint(i);
            p.SetXY(p.GetX() + dx, p.GetY() + dy);
            shape->SetPoint(i, p);
        }
        return;
    }
    if (point->IsHolePoint()) {
        if (NDrillFeature* f = lens->GetDrillFeatureAt(point->mId)) {
            MoveFeature(*f, dx, dy);
        }
    }
}

// Returns true only when something was written to the lens, so false covers both a point that
// can't be applied and one that has not moved.
bool NGViewEditor::ApplyEditablePoint(const NGClipboardPoint* point) {
    NLens* lens = mScene.mLens;
    if (point == nullptr || point->mId == -1 || lens == nullptr ||
        (point->mPosition.flags & (NGClipboardPoint::kEdgeKinds | NGClipboardPoint::kShelfPoint |
                                   NGClipboardPoint::kDrillHole)) == 0) {
        return false;
    }
    NListOfPoint2D* shape = nullptr;
    if (point->IsEdgePoint()) {
        shape = EdgeShape(lens);
    } else if (point->IsShelfPoint()) {
        shape = ShelfShape(lens);
    }
    if (shape != nullptr) {
        if (point->mId < 0 || point->mId >= ShapeCount(shape)) {
            return false;
        }
        const uint32_t i = static_cast<uint32_t>(point->mId);
        NPoint2D p = *shape->GetPoint(i);
        // The stored point is compared at z 0 within a tolerance of 0.0001, so rounding from
        // converting between polar and x/y values does not count as an edit.
        const NGPoint3D now(p.GetX(), p.GetY(), 0.0);
        if (now.IsNear(point->mPosition, 0.0001)) {
            return false;
        }
        p.SetXY(point->mPosition.x, point->mPosition.y);
        shape->SetPoint(i, p);
        return true;
    }
    const NGClipboardDrillHole* hole = point->AsDrillHole();
    if (hole == nullptr) {
        return false;
    }
    NDrillFeature* f = lens->GetDrillFeatureAt(point->mId);
    if (f == nullptr) {
        return false;
    }
    // Features have no such nearness test: a hole that resolves to a feature is written and
    // reported as changed even if its values are the same.
    hole->WriteToFeature(*f);
    return true;
}

bool NGViewEditor::InsertShapePoint(const NGClipboardPoint* point) {
    NLens* lens = mScene.mLens;
    if (point == nullptr || point->mId == -1 || lens == nullptr) {
        return false;
    }
    NListOfPoint2D* shape = nullptr;
    if (point->IsEdgePoint()) {
        shape = EdgeShape(lens);
    } else if (point->IsShelfPoint()) {
        shape = ShelfShape(lens);
    }
    // The upper bound is inclusive here, unlike in the move and write-back: mId is the place of
    // the new point, so in a shape of 36 points 0 to 36 are accepted and 36 appends. Ids of later
    // points held elsewhere are not renumbered here.
    if (shape == nullptr || point->mId < 0 || point->mId > ShapeCount(shape)) {
        return false;
    }
    shape->InsertAt(static_cast<uint32_t>(point->mId),
                    std::make_unique<NPoint2D>(point->mPosition.x, point->mPosition.y));
    return true;
}

// Only the kind of the point matters; its mId is not looked at, so an unresolved or out-of-range
// id still gives the count.
int NGViewEditor::CountPointsOfKind(const NGClipboardPoint* point) {
    NLens* lens = mScene.mLens;
    if (lens == nullptr || point == nullptr) {
        return 0;
    }
    if (point->IsEdgePoint()) {
        return lens->GetEdge() != nullptr ? static_cast<int>(lens->GetEdge()->GetPointCount()) : 0;
    }
    if (point->IsShelfPoint()) {
        return lens->GetShelf() != nullptr ? static_cast<int>(lens->GetShelf()->GetPointCount())
                                           : 0;
    }
    if (point->IsHolePoint()) {
        return lens->GetDrillFeatureCount();
    }
    return 0;
}

// Pick indices run through features, then edge points, then shelf points. With 2 features, 36 edge
// points and 10 shelf points, pick 40 is shelf point 40 - 2 - 36 = 2. The offsets count a group
// even when its editing is switched off, and centre points too. Only a point without kind flags is
// translated.
bool NGViewEditor::ResolvePickedPoint(const NGWindowGL& w, NGClipboardPointPtr& holder) {
    NLens* lens = w.Scene().mLens;
    NGClipboardPoint* held = holder.Get();
    if (lens != nullptr && held != nullptr && held->mId != -1 &&
        (held->mPosition.flags & NGPoint3D::kKindMask) == 0) {
        const int p = held->mId;
        const int h = lens->GetDrillFeatureCount();
        const int e = ShapeCount(EdgeShape(lens));
        const int s = ShapeCount(ShelfShape(lens));
        if (w.mEditDrillFeatures && p >= 0 && p < h && lens->GetDrillFeature(p) != nullptr) {
            holder.MakeDrillHole(lens->GetDrillFeature(p));
            // The object is fetched from the holder again, since held was obtained before
            // MakeDrillHole.
            holder.Get()->mId = p;
            return true;
        }
        if (w.mEditEdge && EdgeShape(lens) != nullptr && p >= h && p < h + e) {
            held->mId = p - h;
            held->SetFromEdgePoint(w.Scene().mJob, lens, p - h);
            return true;
        }
        if (w.mEditShelf && ShelfShape(lens) != nullptr && p >= h + e && p < h + e + s) {
            held->mId = p - h - e;
            held->SetFromShelfPoint(lens, p - h - e, false);
            return true;
        }
    }
    // Every failure resets the holder to id 0, including a point whose kind was already set. Since
    // 0 is also a valid index, callers must rely on the return value and not on the id.
    holder.MakeWithId(0);
    return false;
}

// Builds the list in the order edge, shelf, features, which differs from the pick order in
// ResolvePickedPoint, so a position in this list is not a pick index.
void NGViewEditor::RebuildEditablePoints() {
    mEditablePoints.Clear(false);
    NLens* lens = mScene.mLens;
    if (lens == nullptr) {
        return;
    }
    if (const NListOfPoint2D* shape = EdgeShape(lens)) {
        for (uint32_t i = 0; i < shape->GetCount(); ++i) {
            // Centre points get no entry, but the others keep their shape index: if point 0 is a
            // centre, the first entry stands for shape point 1.
            if (shape->GetPoint(i)->GetRadius() != 0.0) {
                auto p = std::make_unique<NGClipboardPoint>();
                p->SetFromEdgePoint(mScene.mJob, lens, static_cast<int32_t>(i));
                mEditablePoints.Append(std::move(p));
            }
        }
    }
    if (const NListOfPoint2D* shape = ShelfShape(lens)) {
        for (uint32_t i = 0; i < shape->GetCount(); ++i) {
            if (shape->GetPoint(i)->GetRadius() != 0.0) {
                auto p = std::make_unique<NGClipboardPoint>();
                p->SetFromShelfPoint(lens, static_cast<int32_t>(i), false);
                mEditablePoints.Append(std::move(p));
            }
        }
    }
    for (int32_t i = 0; i < lens->GetDrillFeatureCount(); ++i) {
        if (const NDrillFeature* f = lens->GetDrillFeature(i)) {
            NGClipboardDrillHole hole(f);
            hole.mId = i;
            // The hole is built locally and cloned to the heap for the list. The id is set
            // beforehand so that the clone is made from a hole that already carries it, and the
            // outline is then built on the clone that is kept.
            std::unique_ptr<NGClipboardPoint> copy = hole.Clone();
            copy->RebuildOutline(*lens);
            mEditablePoints.Append(std::move(copy));
        }
    }
}

// The result points into the lens's custom frame, so callers must not delete it. It is nullptr
// unless the job's frame type is custom, even if the lens has a custom frame, and also for an
// index outside the elements.
FrameElementStruct* NGViewEditor::GetCustomFrameElement(int index) {
    NJob* job = mScene.mJob;
    NLens* lens = mScene.mLens;
    if (job == nullptr || lens == nullptr || job->GetFrameType() != NJob::kCustom) {
        return nullptr;
    }
    NCustomFrame* frame = lens->GetCustomFrame();
    if (frame == nullptr || !frame->HasElements() || index < 0 ||
        index >= frame->GetElementCount()) {
        return nullptr;
    }
    return &frame->GetElement(index);
}
