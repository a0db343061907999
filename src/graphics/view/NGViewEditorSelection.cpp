// The selection of the edit views: the point pick on the CPU, adding, clearing and selecting
// all, the click on a point, the drag of the selection, the three gesture selections, and the
// commit and change notification after an edit.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "src/graphics/view/NGViewEditor.h"
#include "src/graphics/view/NGViewEditorAngles.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NEdge.h"
#include "src/job/NLens.h"
#include "src/job/NShelf.h"
#include "src/utils/core/NUnset.h"

namespace {

// The pick box in GL window coordinates (y upwards).
struct PickBox {
    // The centre and half of the width and height, so a pick 10 pixels wide reaches 5 pixels to
    // either side of cx.
    double cx, cy, hw, hh;
    // The borders count as inside.
    bool Holds(double x, double y) const {
        return std::abs(x - cx) <= hw && std::abs(y - cy) <= hh;
    }
};

// Twice the signed area of the triangle a, b, p: positive when p lies left of the direction a to b
// with y upwards, zero when p is on that line. For a = (0, 0), b = (1, 0) and p = (0, 1) it gives
// 1.
double Cross(double ax, double ay, double bx, double by, double px, double py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// The segments cross when the ends of each lie on different sides of the line through the other.
// Zero counts as "not positive", so two segments on one line give false even where they overlap.
bool SegmentsCross(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                   double dy) {
    const double d1 = Cross(cx, cy, dx, dy, ax, ay);
    const double d2 = Cross(cx, cy, dx, dy, bx, by);
    const double d3 = Cross(ax, ay, bx, by, cx, cy);
    const double d4 = Cross(ax, ay, bx, by, dx, dy);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

// A filled triangle (window coordinates) overlaps the box.
bool TriangleTouchesBox(const NGPoint3D& a, const NGPoint3D& b, const NGPoint3D& c,
                        const PickBox& box) {
    // Three cases make an overlap, tested cheapest first: a vertex in the box, a box corner in the
    // triangle, and two outlines that cross.
    if (box.Holds(a.x, a.y) || box.Holds(b.x, b.y) || box.Holds(c.x, c.y)) {
        return true;
    }
    // The corners run around the box in order, because the edge test below joins corner k to
    // corner (k + 1) % 4.
    const double xs[4] = {box.cx - box.hw, box.cx + box.hw, box.cx + box.hw, box.cx - box.hw};
    const double ys[4] = {box.cy - box.hh, box.cy - box.hh, box.cy + box.hh, box.cy + box.hh};
    const double area = Cross(a.x, a.y, b.x, b.y, c.x, c.y);
    for (int k = 0; k < 4; ++k) {
        const double u = Cross(a.x, a.y, b.x, b.y, xs[k], ys[k]);
        const double v = Cross(b.x, b.y, c.x, c.y, xs[k], ys[k]);
        const double t = Cross(c.x, c.y, a.x, a.y, xs[k], ys[k]);
        // A corner is inside when it lies on the same side of all three edges; both signs are
        // accepted because the winding of the triangle is not fixed. The area check is needed
        // because with zero area u, v and t add up to zero, and a corner anywhere on the line of a
        // flat triangle would make them all zero and count as a hit.
        if (area != 0.0 && ((u >= 0 && v >= 0 && t >= 0) || (u <= 0 && v <= 0 && t <= 0))) {
            return true;
        }
    }
    // What remains is, for example, a thin triangle that runs right through the box with no vertex
    // or corner inside the other.
    const NGPoint3D* corners[3] = {&a, &b, &c};
    for (int e = 0; e < 3; ++e) {
        const NGPoint3D& p = *corners[e];
        const NGPoint3D& q = *corners[(e + 1) % 3];
        for (int k = 0; k < 4; ++k) {
            if (SegmentsCross(p.x, p.y, q.x, q.y, xs[k], ys[k], xs[(k + 1) % 4], ys[(k + 1) % 4])) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// ---- Pick ----

void NGViewEditor::PickPoints(NGWindowGL& w, int x, int y, int pickMode, int width, int height) {
    PickPoints(w, x, y, nullptr, pickMode, width, height);
}

// Tests the named items against a box around the cursor. A hover pick leaves its result in
// mSelection and does not touch mSelectedPoints; the rectangle and free-form picks replace
// mSelectedPoints and use mSelection as working space. These two neither write history nor redraw,
// which is left to the gesture that calls them.
void NGViewEditor::PickPoints(NGWindowGL& w, int x, int y, const NGMesh* region, int pickMode,
                              int width, int height) {
    if (w.mWidth == 0 || w.mHeight == 0 || mScene.mRebuilding) {
        return;
    }
    // Kept so that the end of the pick can tell whether the hovered point changed and a redraw is
    // due.
    NGClipboardPointPtr before(mSelection);
    ResetHovered();
    std::vector<NGClipboardPointPtr> candidates;
    if (pickMode == kPickRectangle || pickMode == kPickFreeForm) {
        // Cleared without history and without redraw: the calling gesture has recorded the old
        // points and records the new ones after the pick.
        ClearSelection(w, true, true, false, false, true);
    }
    // The matrices of the frame, as the renderer sets them.
    w.mPivot = NGPoint3D(0.0, 0.0, 0.0);
    if (mScene.mLensMesh && w.mViewKind == 0) {
        w.mPivot.z = (mScene.mLensMesh->GetSlotMin(0).z + mScene.mLensMesh->GetSlotMax(0).z) / 2.0;
    }
    w.mProjection.SetOrtho(-w.mWidth / 2.0, w.mWidth / 2.0, -w.mHeight / 2.0, w.mHeight / 2.0,
                           -100000.0, 100000.0);
    w.mViewport[0] = w.mLeft;
    w.mViewport[1] = w.mTop;
    w.mViewport[2] = w.mWidth;
    w.mViewport[3] = w.mHeight;
    w.mModelView = w.BuildModelView();
    // The cursor's y counts downwards and the box's upwards, so y is taken from the viewport
    // height. With a viewport at (0, 0), height 600, cursor (100, 50) and a 10 by 10 pick, the
    // centre is (102, 547) and the box spans 97 to 107 and 542 to 552.
    const PickBox box{w.mViewport[0] + x + 2.0, w.mViewport[1] + w.mViewport[3] - y - 3.0,
                      width / 2.0, height / 2.0};

    // Turns the name of a touched item into a point and hands it on according to the pick mode.
    // mSelection is overwritten at each hit, so whatever must outlast the next hit has to be
    // copied out here.
    const auto hit = [&](int name) {
        mSelection.MakeWithId(name);
        const bool resolved = ResolvePickedPoint(w, mSelection);
        if (!resolved) {
            return;
        }
        // Several items may lie under the cursor, so hover hits are collected and the nearest is
        // chosen after the loops.
        if (pickMode == kPickHover) {
            candidates.push_back(mSelection);
        } else if (pickMode == kPickRectangle) {
            AddToSelection(mSelection.Get());
        } else if (pickMode == kPickFreeForm && region != nullptr &&
                   region->IsPointOnMesh(*mSelection.Get(), 0.00001, mScene.mLens)) {
            AddToSelection(mSelection.Get());
        }
    };
    // Scene x runs opposite to the x that ProjectToWindow expects, hence the sign; WindowRectangle
    // does the same.
    const auto project = [&](double px, double py) { return w.ProjectToWindow(-px, py, 0.0); };

    // The items the shape list names, in its drawing order: drill holes, edge points, shelf
    // points. Only the lens of view kind 3 carries names.
    NLens* lens = mScene.mLens;
    if (mScene.mLensMesh && mScene.mJob != nullptr && lens != nullptr && w.mViewKind == 3) {
        // Names are consecutive numbers: holes first, then edge points, then shelf points. With 2
        // holes and 36 edge points, edge point 5 has the name 7 and shelf point 5 the name 43. The
        // counts enter the names even when the options hide holes or edge points, so they are
        // taken outside the option checks.
        const int holes = lens->GetDrillFeatureCount();
        if ((w.mOptions & kOptionDrillHoles) != 0) {
            std::vector<NUtils::NPoint3D> bottom;
            std::vector<NUtils::NPoint3D> top;
            for (int i = 0; i < holes; ++i) {
                const NDrillFeature* f = lens->GetDrillFeature(i);
                if (f == nullptr) {
                    // Skipping a feature does not shift the names, since the loop index is the
                    // name.
                    continue;
                }
                bottom.clear();
                top.clear();
                f->ComputeHoleGeometry(*lens, bottom, top);
                if (bottom.size() < 3) {
                    continue;
                }
                // The bottom outline is tested as a fan of triangles around its first point: five
                // points give (0, 1, 2), (0, 2, 3) and (0, 3, 4).
                const NGPoint3D first = project(bottom[0].GetX(), bottom[0].GetY());
                NGPoint3D prev = project(bottom[1].GetX(), bottom[1].GetY());
                for (size_t k = 2; k < bottom.size(); ++k) {
                    const NGPoint3D cur = project(bottom[k].GetX(), bottom[k].GetY());
                    if (TriangleTouchesBox(first, prev, cur, box)) {
                        hit(i);
                        // One touching triangle is enough; going on would report the same hole
                        // again.
                        break;
                    }
                    prev = cur;
                }
            }
        }
        const NListOfPoint2D* edge =
            lens->GetEdge() != nullptr ? lens->GetEdge()->GetShape() : nullptr;
        const int edgeCount = edge != nullptr ? static_cast<int>(edge->GetCount()) : 0;
        if (edge != nullptr && (w.mOptions & kOptionEdgePoints) != 0) {
            for (int i = 0; i < edgeCount; ++i) {
                const NPoint2D* p = edge->GetPoint(static_cast<uint32_t>(i));
                const NGPoint3D q = project(p->GetX(), p->GetY());
                if (box.Holds(q.x, q.y)) {
                    hit(holes + i);
                }
            }
        }
        const NListOfPoint2D* shelf =
            lens->GetShelf() != nullptr ? lens->GetShelf()->GetShape() : nullptr;
        if (shelf != nullptr && (w.mOptions & kOptionShelfPoints) != 0) {
            for (uint32_t i = 0; i < shelf->GetCount(); ++i) {
                const NPoint2D* p = shelf->GetPoint(i);
                // Unset shelf points have no usable position. They still use up their number, so
                // the names of the points after them stay the same.
                if (!NGViewEditorAngles::IsSet(*p)) {
                    continue;
                }
                const NGPoint3D q = project(p->GetX(), p->GetY());
                if (box.Holds(q.x, q.y)) {
                    hit(holes + edgeCount + static_cast<int>(i));
                }
            }
        }
    }

    if (pickMode == kPickRectangle || pickMode == kPickFreeForm) {
        mSelectedPoints.SortByKind();
    } else if (candidates.size() >= 2) {
        // The cursor in scene coordinates, negated as in ScenePoint, to measure the candidates
        // against.
        const NGPoint3D r = -w.WindowToWorld(w.mViewKind, x - 2, y + 3);
        double best = 1e8;
        for (const NGClipboardPointPtr& c : candidates) {
            const double d = c.Get()->mPosition.Distance(r);
            // The strict comparison lets the earlier candidate win a tie, so a hole goes before an
            // edge point at the same distance, and an edge point before a shelf point.
            if (d < best) {
                best = d;
                mSelection = c;
            }
        }
    }
    // A position of exactly (0, 0, 0) is taken to mean that no point was found.
    if (mSelection.Get() != nullptr && mSelection.Get()->mPosition.x == 0.0 &&
        mSelection.Get()->mPosition.y == 0.0 && mSelection.Get()->mPosition.z == 0.0) {
        ResetHovered();
    }
    if (pickMode != kPickRectangle && pickMode != kPickFreeForm) {
        // Hovering redraws just when the point changed, except in the insert and modify modes,
        // which redraw at each pick.
        if (mSelection.Differs(before) || w.mMode == NGWindowGL::kInsertPoint ||
            w.mMode == NGWindowGL::kModifyEdge) {
            RedrawIfAllowed(w);
        }
    }
}

// ---- Selection ----

int NGViewEditor::FindSelectedPoint(const NGClipboardPoint* point) const {
    // Returns the index in mSelectedPoints, or -1. The id alone is not enough, because edge
    // points, shelf points and holes are each numbered from 0: edge point 3 and shelf point 3 may
    // be selected together.
    if (point == nullptr) {
        return -1;
    }
    for (int i = 0; i < mSelectedPoints.Count(); ++i) {
        const NGClipboardPoint* p = mSelectedPoints.At(i);
        if (p->mId == point->mId && NGClipboardPoint::IsSameKind(*p, *point)) {
            return i;
        }
    }
    return -1;
}

// False means the point was refused: null, without an id, or of no selectable kind. A point that
// is already selected gives true and is not added twice.
bool NGViewEditor::AddToSelection(const NGClipboardPoint* point) {
    if (point == nullptr || point->mId == -1 ||
        (point->mPosition.flags & (NGClipboardPoint::kEdgeKinds | NGClipboardPoint::kShelfPoint |
                                   NGClipboardPoint::kDrillHole)) == 0) {
        return false;
    }
    if (FindSelectedPoint(point) == -1) {
        // The list gets a clone, so callers may pass a local point or mSelection and reuse it
        // afterwards.
        mSelectedPoints.Append(point->Clone());
    }
    return true;
}

// Called before a change of the selection and paired with RecordPointsAfter using the same kind,
// so that the history holds the points on both sides of the change.
void NGViewEditor::RecordPointsBefore(const NGWindowGL& w, int kind) {
    mScene.mHistory.AddBeforePoints(Camera(w), kind, mSelectedPoints);
}

void NGViewEditor::RecordPointsAfter(const NGWindowGL& w, int kind) {
    mScene.mHistory.AddAfterPoints(Camera(w), kind, mSelectedPoints);
}

void NGViewEditor::RedrawIfAllowed(NGWindowGL& w) {
    if (w.Scene().CanDraw()) {
        w.Render();
    }
}

NGPoint3D NGViewEditor::ScenePoint(NGWindowGL& w, int x, int y) {
    NGPoint3D p = -w.WindowToWorld(w.mViewKind, x, y);
    p.index = -1;
    return p;
}

// Replaces the selection by the hovered point. True means that the point was already selected and
// the list was left alone; false covers both an empty spot and a point selected just now.
bool NGViewEditor::SelectPointAtCursor(NGWindowGL& w, int /*x*/, int /*y*/) {
    if (!HasHovered()) {
        return false;
    }
    // Arms the history for DragSelection, whose first real movement after this click opens a new
    // entry.
    w.mMoved = 1;
    if (FindSelectedPoint(mSelection.Get()) != -1) {
        return true;
    }
    RecordPointsBefore(w, kRecordSelection);
    mSelectedPoints.Clear(false);
    AddToSelection(mSelection.Get());
    RecordPointsAfter(w, kRecordSelection);
    AddChangeHint(true, kHintSelection);
    NotifyChanges(w);
    RedrawIfAllowed(w);
    return false;
}

// Moves the selected points by the mouse movement since mMouseX and mMouseY. The step is added to
// the stored positions and the mouse position is not advanced here, so the caller has to do that
// between calls or the same distance is applied again.
bool NGViewEditor::DragSelection(NGWindowGL& w, int x, int y, bool final) {
    if (!HasHovered() || mSelectedPoints.Count() == 0) {
        return false;
    }
    const double s = w.GetViewScale(w.mViewKind);
    // Pixels become scene units: at a scale of 4, a movement of 8 pixels is 2 units. The y
    // difference is reversed because window y counts downwards.
    const double dx = (x - w.mMouseX) / s;
    const double dy = (w.mMouseY - y) / s;
    if (dx != 0.0 || dy != 0.0) {
        // This reference is for the lines before the loop, as mSelection is replaced by a clone
        // inside it.
        const NGPoint3D& a = mSelection.Get()->mPosition;
        double l = 0.0;
        // l is the movement along the larger coordinate of the hovered point, positive when it
        // leads away from the centre. With the point at (-30, 5) and dx = -2, l is 2.
        if (std::abs(a.y) < std::abs(a.x)) {
            l = a.x < 0.0 ? -dx : dx;
        } else {
            l = a.y < 0.0 ? -dy : dy;
        }
        // Done once per click and before any point moves, so the "before" state holds the old
        // positions. Later steps of the same drag just replace the "after" state below, which
        // makes the whole drag one history entry.
        if (w.mMoved != 0) {
            w.mMoved = 0;
            RecordPointsBefore(w, kRecordDrag);
            RecordPointsAfter(w, kRecordDrag);
        }
        NLens* lens = mScene.mLens;
        const bool edgeEven =
            lens != nullptr && lens->GetEdge() != nullptr && lens->GetEdge()->IsEvenlySpaced();
        const bool shelfEven =
            lens != nullptr && lens->GetShelf() != nullptr && lens->GetShelf()->IsEvenlySpaced();
        for (int i = 0; i < mSelectedPoints.Count(); ++i) {
            NGClipboardPoint* p = mSelectedPoints.At(i);
            double mx = dx;
            double my = dy;
            if (p->IsEdgePoint() || p->IsShelfPoint()) {
                // On an evenly spaced shape each point moves along its own radius by l, which
                // keeps its angle and so the spacing. With l = 2, a selected point at (0, 20) goes
                // to (0, 22), whatever direction the hovered point has.
                if (p->IsEdgePoint() ? edgeEven : shelfEven) {
                    NGPoint3D u(p->mPosition.x, p->mPosition.y, 0.0);
                    u.Normalize();
                    mx = u.x * l;
                    my = u.y * l;
                }
            } else if (!p->IsHolePoint()) {
                continue;
            }
            p->mPosition.x += mx;
            p->mPosition.y += my;
            // A hole has a second end, which takes the same step so that the hole keeps its length
            // and direction.
            if (NGClipboardDrillHole* hole = p->AsDrillHole()) {
                hole->mEndX += mx;
                hole->mEndY += my;
            }
            MoveEditablePoint(p, mx, my);
            // mSelection holds its own copy of the hovered point and must follow, since the next
            // step reads its position to work out l.
            if (p->mId == mSelection.Get()->mId &&
                NGClipboardPoint::IsSameKind(*p, *mSelection.Get())) {
                mSelection.SetClone(p);
            }
        }
        mScene.mHistory.SetAfterPoints(mSelectedPoints);
        AddChangeHint(true, kHintSelection);
    }
    // Runs without movement too, so a last call at an unchanged mouse position still commits the
    // drag. Passing final as the geometry flag keeps the costly mesh rebuild for the end of the
    // drag.
    CommitEdit(w, final, false);
    return true;
}

// Gives the centre and size, in pixels with y downwards, of the rectangle between two scene
// points, in the form PickPoints takes. In a viewport of height 600, a window y of 547 becomes 52.
// Sizes are cut to whole pixels, so anything under one pixel gives 0.
void NGViewEditor::WindowRectangle(const NGWindowGL& w, const NGPoint3D& a, const NGPoint3D& b,
                                   int& cx, int& cy, int& width, int& height) {
    NGPoint3D pa = w.ProjectToWindow(-a.x, a.y, a.z);
    NGPoint3D pb = w.ProjectToWindow(-b.x, b.y, b.z);
    pa.y = w.mViewport[3] - pa.y - 1.0;
    pb.y = w.mViewport[3] - pb.y - 1.0;
    cx = static_cast<int>((pa.x + pb.x) / 2.0);
    cy = static_cast<int>((pa.y + pb.y) / 2.0);
    width = static_cast<int>(std::abs(pa.x - pb.x));
    height = static_cast<int>(std::abs(pa.y - pb.y));
}

// The common end of the three gestures. The callers finish their history entries first; this drops
// the path and sends the one notification and redraw for the gesture.
void NGViewEditor::FinishGesture(NGWindowGL& w) {
    if (mSelection.Get() != nullptr) {
        mSelection.Get()->ResetDefaults();
    } else {
        ResetHovered();
    }
    mFreeFormPath.clear();
    AddChangeHint(true, kHintSelection);
    NotifyChanges(w);
    RedrawIfAllowed(w);
}

void NGViewEditor::FinishRectangleSelection(NGWindowGL& w) {
    if (mFreeFormPath.size() != 2) {
        return;
    }
    int cx = 0, cy = 0, width = 0, height = 0;
    WindowRectangle(w, mFreeFormPath[0], mFreeFormPath[1], cx, cy, width, height);
    // A rectangle without width or height clears the selection instead. ClearSelection then writes
    // its own history entry, which is why the recording calls stand in the other branch.
    if (width != 0 && height != 0) {
        RecordPointsBefore(w, kRecordSelection);
        PickPoints(w, cx, cy, nullptr, kPickRectangle, width, height);
        RecordPointsAfter(w, kRecordSelection);
    } else {
        ClearSelection(w, true, true, true, false, true);
    }
    FinishGesture(w);
}

void NGViewEditor::FinishFreeFormSelection(NGWindowGL& w) {
    if (mFreeFormPath.size() > 2) {
        // The start values lie far outside the expected coordinates, so the first path point
        // replaces them all.
        NGPoint3D low(1e8, 1e8, 1e8);
        NGPoint3D high(-1e8, -1e8, -1e8);
        for (const NGPoint3D& p : mFreeFormPath) {
            low.MinWith(p);
            high.MaxWith(p);
        }
        NGMesh region;
        // The tessellator works on a copy, and mFreeFormPath is left as it was drawn.
        std::vector<NGPoint3D> contour = mFreeFormPath;
        // The region's fill, by the tessellator a mesh builds with.
        if (const NGMesh* made = region.GetOptions().tessellateContour(contour)) {
            region = *made;
        }
        int cx = 0, cy = 0, width = 0, height = 0;
        // The bounding rectangle of the path serves as a coarse pick box; PickPoints then tests
        // each hit against the region itself.
        WindowRectangle(w, low, high, cx, cy, width, height);
        mFreeFormPath.clear();
        RecordPointsBefore(w, kRecordSelection);
        PickPoints(w, cx, cy, &region, kPickFreeForm, width, height);
        region.Clear();
        RecordPointsAfter(w, kRecordSelection);
    } else {
        ClearSelection(w, true, true, true, false, true);
    }
    FinishGesture(w);
}

// Selects what lies in the sweep of increasing angle from the first path point to the third, seen
// from the origin. The second point is required but not read here.
void NGViewEditor::FinishAngleSelection(NGWindowGL& w) {
    if (mFreeFormPath.size() != 3) {
        return;
    }
    const double a0 =
        NGViewEditorAngles::Normalized(std::atan2(mFreeFormPath[0].y, mFreeFormPath[0].x));
    double a2 = NGViewEditorAngles::Normalized(std::atan2(mFreeFormPath[2].y, mFreeFormPath[2].x));
    // A sweep across the zero angle gets its end one turn higher. If the normalized angles are 350
    // and 20 degrees, the range is 350 to 380; a point at 10 counts as 370 and is inside, one at
    // 30 counts as 390 and is outside.
    if (a2 < a0) {
        a2 += kTwoPi;
    }
    if (a0 == a2) {
        ClearSelection(w, true, true, true, false, true);
        FinishGesture(w);
        return;
    }
    const auto inside = [&](double angle) {
        double a = NGViewEditorAngles::Normalized(angle);
        if (a < a0) {
            a += kTwoPi;
        }
        return a0 <= a && a <= a2;
    };
    RecordPointsBefore(w, kRecordSelection);
    ClearSelection(w, true, true, false, false, true);
    NLens* lens = mScene.mLens;
    // While a shelf is being created, edge and shelf points are taken whatever the edit flags and
    // view options say, and holes are left out.
    const bool shelfMode = w.mMode == NGWindowGL::kCreateShelf;
    if (lens != nullptr) {
        const NListOfPoint2D* edge =
            lens->GetEdge() != nullptr ? lens->GetEdge()->GetShape() : nullptr;
        if (edge != nullptr &&
            (shelfMode || (w.mEditEdge && (w.mOptions & kOptionEdgePoints) != 0))) {
            for (uint32_t i = 0; i < edge->GetCount(); ++i) {
                const NPoint2D* p = edge->GetPoint(i);
                // Points with radius 0 are skipped, as in SelectAllPoints.
                if (p->GetRadius() != 0.0 && inside(p->GetAngle())) {
                    NGClipboardPoint point;
                    point.SetFromEdgePoint(mScene.mJob, lens, static_cast<int32_t>(i));
                    AddToSelection(&point);
                }
            }
        }
        const NListOfPoint2D* shelf =
            lens->GetShelf() != nullptr ? lens->GetShelf()->GetShape() : nullptr;
        if (shelf != nullptr &&
            (shelfMode || (w.mEditShelf && (w.mOptions & kOptionShelfPoints) != 0))) {
            for (uint32_t i = 0; i < shelf->GetCount(); ++i) {
                const NPoint2D* p = shelf->GetPoint(i);
                if (p->GetRadius() != 0.0 && inside(p->GetAngle())) {
                    NGClipboardPoint point;
                    point.SetFromShelfPoint(lens, static_cast<int32_t>(i), false);
                    AddToSelection(&point);
                }
            }
        }
        if (w.mEditDrillFeatures && (w.mOptions & kOptionDrillHoles) != 0 && !shelfMode) {
            std::vector<NUtils::NPoint3D> bottom;
            std::vector<NUtils::NPoint3D> top;
            for (int32_t i = 0; i < lens->GetDrillFeatureCount(); ++i) {
                const NDrillFeature* f = lens->GetDrillFeature(i);
                if (f == nullptr) {
                    continue;
                }
                bottom.clear();
                top.clear();
                f->ComputeHoleGeometry(*lens, bottom, top);
                // The angle of the first bottom point decides for the whole hole, so a hole that
                // straddles the border of the sweep is in or out by that point alone.
                if (bottom.empty() || !inside(std::atan2(bottom[0].GetY(), bottom[0].GetX()))) {
                    continue;
                }
                NGClipboardDrillHole hole(f);
                // The id is the feature's index in the lens; FindSelectedPoint compares it to
                // recognise the hole.
                hole.mId = i;
                AddToSelection(&hole);
            }
        }
    }
    RecordPointsAfter(w, kRecordSelection);
    FinishGesture(w);
}

// Collects the points of the same kind as the given one and finds that point among them. For edge
// 4, shelf 2, edge 7 and the point edge 7, the result is edge 4 and edge 7 with position 1. The
// position is not written when the point is absent, so the caller must preset it. The pointers
// still belong to the source and must not be used once it changes.
void NGViewEditor::FilterSelectionByKind(const NGClipboardPoint& point,
                                         const NGClipboardPoints& source,
                                         std::vector<NGClipboardPoint*>& destination,
                                         int& position) {
    destination.clear();
    for (int i = 0; i < source.Count(); ++i) {
        NGClipboardPoint* p = source.At(i);
        if (!NGClipboardPoint::IsSameKind(*p, point)) {
            continue;
        }
        if (p->mId == point.mId) {
            position = static_cast<int>(destination.size());
        }
        destination.push_back(p);
    }
}

void NGViewEditor::ClearSelection(NGWindowGL& w, bool edge, bool shelf, bool history, bool redraw,
                                  bool holes) {
    if (history) {
        RecordPointsBefore(w, kRecordSelection);
    }
    // With all three flags the list is emptied outright, including any point that none of the kind
    // tests below would match.
    if (edge && shelf && holes) {
        mSelectedPoints.Clear(false);
    } else {
        // Runs backwards so that removing an entry does not shift those still to be checked.
        for (int i = mSelectedPoints.Count() - 1; i >= 0; --i) {
            const NGClipboardPoint* p = mSelectedPoints.At(i);
            if ((p->IsEdgePoint() && edge) || (p->IsShelfPoint() && shelf) ||
                (p->IsHolePoint() && holes)) {
                mSelectedPoints.RemoveAt(i);
            }
        }
    }
    ResetHovered();
    mCustomEdge2 = NGClipboardDataCustomEdge();
    // In the modify mode the custom edge in mCustomEdge outlives the clearing.
    if (w.mMode != NGWindowGL::kModifyEdge) {
        mCustomEdge = NGClipboardDataCustomEdge();
    }
    if (history) {
        RecordPointsAfter(w, kRecordSelection);
    }
    // Without redraw no change hint is set either; the caller then has to notify, as the gestures
    // do through FinishGesture.
    if (redraw && mScene.CanDraw()) {
        AddChangeHint(true, kHintSelection);
        NotifyChanges(w);
        w.Render();
    }
}

void NGViewEditor::SelectAllPoints(NGWindowGL& w, bool edge, bool shelf, bool history, bool redraw,
                                   bool holes) {
    if (history) {
        RecordPointsBefore(w, kRecordSelection);
    }
    // The flags choose what is added, not what is kept: kinds that were not asked for are dropped
    // as well. As the list starts empty and each item is visited once, points are appended without
    // the duplicate check of AddToSelection.
    mSelectedPoints.Clear(false);
    NLens* lens = mScene.mLens;
    if (lens != nullptr) {
        const NListOfPoint2D* e =
            lens->GetEdge() != nullptr ? lens->GetEdge()->GetShape() : nullptr;
        // A kind is taken when it is asked for, may be edited in this window and is switched on in
        // the view options.
        if (edge && w.mEditEdge && (w.mOptions & kOptionEdgePoints) != 0 && e != nullptr) {
            for (uint32_t i = 0; i < e->GetCount(); ++i) {
                if (e->GetPoint(i)->GetRadius() != 0.0) {
                    auto p = std::make_unique<NGClipboardPoint>();
                    p->SetFromEdgePoint(mScene.mJob, lens, static_cast<int32_t>(i));
                    mSelectedPoints.Append(std::move(p));
                }
            }
        }
        const NListOfPoint2D* s =
            lens->GetShelf() != nullptr ? lens->GetShelf()->GetShape() : nullptr;
        if (shelf && w.mEditShelf && (w.mOptions & kOptionShelfPoints) != 0 && s != nullptr) {
            for (uint32_t i = 0; i < s->GetCount(); ++i) {
                if (s->GetPoint(i)->GetRadius() != 0.0) {
                    auto p = std::make_unique<NGClipboardPoint>();
                    p->SetFromShelfPoint(lens, static_cast<int32_t>(i), false);
                    mSelectedPoints.Append(std::move(p));
                }
            }
        }
        if (holes && w.mEditDrillFeatures && (w.mOptions & kOptionDrillHoles) != 0) {
            for (int32_t i = 0; i < lens->GetDrillFeatureCount(); ++i) {
                if (const NDrillFeature* f = lens->GetDrillFeature(i)) {
                    NGClipboardDrillHole hole(f);
                    hole.mId = i;
                    mSelectedPoints.Append(hole.Clone());
                }
            }
        }
    }
    if (history) {
        RecordPointsAfter(w, kRecordSelection);
    }
    if (redraw && mScene.CanDraw()) {
        AddChangeHint(true, kHintSelection);
        NotifyChanges(w);
        w.Render();
    }
}

// ---- Commit and notification ----

void NGViewEditor::CommitEdit(NGWindowGL& w, bool geometryChanged, bool rebuildNow) {
    AddChangeHint(true, kHintLens | kHintSelection);
    NotifyChanges(w);
    // A geometry change forces a rebuild just in view kind 3, without a tool mesh and with a wire
    // display on; rebuildNow overrides all of these conditions.
    const bool rebuild = rebuildNow || (geometryChanged && w.mViewKind == 3 && !mScene.mToolMesh &&
                                        (w.mOptions & (kOptionWire | kOptionWireFilled)) != 0);
    if (rebuild) {
        mScene.RebuildLensMesh(mScene.mJob, true, false);
        // The editable points are rebuilt after the mesh and before the redraw, so that all
        // windows are drawn from the new state.
        RebuildEditablePoints();
        mScene.ReleaseSharedLists();
        if (mScene.CanDraw()) {
            mScene.RedrawAll(true, false);
        }
        return;
    }
    if (w.mViewKind >= 0 && w.mViewKind <= 4) {
        // Marks this view's list as outdated before the redraw below; the check keeps other view
        // kinds from indexing outside the array.
        mScene.mLensListDirty[static_cast<size_t>(w.mViewKind)] = true;
    }
    RedrawIfAllowed(w);
}

// Bits add up until the next NotifyChanges, but the changed flag takes the value of the last call:
// passing false after true suppresses the callback.
void NGViewEditor::AddChangeHint(bool changed, int bits) {
    mChanged = changed;
    mHint |= bits;
}

void NGViewEditor::NotifyChanges(NGWindowGL& w) {
    if (mChanged && mOnChanges) {
        mOnChanges(w, mHint);
    }
    // The reset comes after the callback and also happens when none was made, so bits do not carry
    // over. Hints added from within the callback are wiped here too.
    mChanged = false;
    mHint = 0;
}
