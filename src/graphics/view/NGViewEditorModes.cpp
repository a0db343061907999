// The handlers of the editing modes (4-15) of the edit views, the mode change, the fit to the
// selection and the tool-simulation mesh.

#include <cmath>
#include <numbers>

#include "src/graphics/view/NGViewEditor.h"
#include "src/graphics/view/NGViewEditorAngles.h"
#include "src/job/NCustomFrame.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NEdge.h"
#include "src/job/NLens.h"
#include "src/job/NShelf.h"

namespace {}  // namespace

// Routes one mouse event to the handler of the given mode, passing phase through unchanged. The
// handlers read phase 0 as the press, 1 as a move and 2 as the release. A mode without a case is
// ignored, so a new mode has no effect until it is added here.
void NGViewEditor::OnModeHandler(NGWindowGL& w, int mode, int x, int y, int phase) {
    switch (mode) {
        case NGWindowGL::kMoveLens:
            OnMoveLens(w, x, y, phase);
            break;
        case NGWindowGL::kRotateLens:
            OnRotateLens(w, x, y, phase);
            break;
        case NGWindowGL::kResizeLens:
            OnResizeLens(w, x, y, phase);
            break;
        case NGWindowGL::kSelectPoint:
            OnSelectPoint(w, x, y, phase);
            break;
        case NGWindowGL::kSelectByAngle:
            OnSelectByAngle(w, x, y, phase);
            break;
        case NGWindowGL::kSelectRectangle:
            OnSelectRectangle(w, x, y, phase);
            break;
        case NGWindowGL::kSelectFreeForm:
            OnSelectFreeForm(w, x, y, phase);
            break;
        case NGWindowGL::kInsertPoint:
            OnInsertPoint(w, x, y, phase);
            break;
        case NGWindowGL::kModifyEdge:
            OnModifyEdge(w, x, y, phase);
            break;
        case NGWindowGL::kSmoothSelection:
            OnSmoothSelection(w, x, y, phase);
            break;
        // Shares the three-point gesture of kSelectByAngle, so a change to OnSelectByAngle alters
        // both modes.
        case NGWindowGL::kCreateShelf:
            OnSelectByAngle(w, x, y, phase);
            break;
        case NGWindowGL::kToolSimulation:
            OnToolSimulation(w, x, y, phase);
            break;
        default:
            break;
    }
}

// Drops what the previous mode left behind. mFreeFormPath is shared by several gestures that read
// its size differently: three points for an angle, two for a rectangle, any number for a free
// form. A leftover path could therefore be taken for a gesture of the new mode. mCustomEdge2, the
// picked element, is not reset here.
void NGViewEditor::OnModeChanged(NGWindowGL& /*w*/, int mode) {
    ResetHovered();
    mFreeFormPath.clear();
    mCustomEdge = NGClipboardDataCustomEdge();
    if (mode == NGWindowGL::kToolSimulation) {
        BuildToolSimulationMesh();
    }
}

// Creates the mesh on first use and refills the same object afterwards. The choice by mToolSimKind
// must stay in step with the tool choice in DrawEditFeedback: 1 goes with the shelving tool, 2
// with the drilling tool and any other value with the finishing tool.
void NGViewEditor::BuildToolSimulationMesh() {
    if (!mScene.mToolMesh) {
        mScene.mToolMesh = std::make_unique<NGMesh>();
    }
    NGMesh& mesh = *mScene.mToolMesh;
    switch (mToolSimKind) {
        case 1:
            mesh.BuildToolSimulationShelf(mScene.mLens);
            break;
        case 2:
            mesh.BuildToolSimulationDrillHoles(mScene.mLens);
            break;
        default:
            mesh.BuildToolSimulationOutline(mScene.mLens);
            break;
    }
    mScene.ReleaseSharedLists();
}

// ---- Whole-lens transforms (modes 4-6) ----

void NGViewEditor::ApplyLensStep(NGWindowGL& w) {
    AddChangeHint(true, kHintLens | kHintSelection);
    NotifyChanges(w);
    // The view kind is used as an index into mLensListDirty, so kinds outside 0 to 4 must be kept
    // out.
    if (w.mViewKind >= 0 && w.mViewKind <= 4) {
        mScene.mLensListDirty[static_cast<size_t>(w.mViewKind)] = true;
    }
}

// The press adds a before and after pair to the history, and the later phases accumulate the
// movement in that same pair. A drag is thus one history step however many mouse moves it takes.
void NGViewEditor::OnMoveLens(NGWindowGL& w, int x, int y, int phase) {
    NGClipboard& history = mScene.mHistory;
    if (phase == 0) {
        history.AddBeforeLens(Camera(w), 7, -0.000001, 0.0, 0.0, w.mEditEdge, w.mEditShelf,
                              w.mEditDrillFeatures);
        history.AddAfterLens(Camera(w), 7, 0.000001, 0.0, 0.0, w.mEditEdge, w.mEditShelf,
                             w.mEditDrillFeatures);
        return;
    }
    // Turns the pixel step since w.mMouseX and w.mMouseY into scene units. Window y grows
    // downwards and scene y upwards, hence the swapped operands. At scale 20, a move of 10 pixels
    // right and 4 up gives dx = 0.5 and dy = 0.2.
    const double s = w.GetViewScale(w.mViewKind);
    const double dx = (x - w.mMouseX) / s;
    const double dy = (w.mMouseY - y) / s;
    double a = 0, bx = 0, by = 0;
    // The before entry collects the opposite of the movement and the after entry the movement
    // itself. Steps of 0.3 and 0.2 in x add -0.5 to one and 0.5 to the other.
    if (history.GetBeforeLensValues(a, bx, by)) {
        history.SetBeforeLensValues(0.0, bx - dx, by - dy);
    }
    if (history.GetAfterLensValues(a, bx, by)) {
        history.SetAfterLensValues(0.0, bx + dx, by + dy);
    }
    MoveLensShapes(w.mEditEdge, w.mEditShelf, w.mEditDrillFeatures, dx, dy);
    if (phase == 1) {
        ApplyLensStep(w);
        RedrawIfAllowed(w);
    } else {
        CommitEdit(w, true, false);
    }
}

void NGViewEditor::OnRotateLens(NGWindowGL& w, int x, int y, int phase) {
    (void)x;
    NGClipboard& history = mScene.mHistory;
    if (phase == 0) {
        history.AddBeforeLens(Camera(w), 6, -0.000001, 0.0, 0.0, w.mEditEdge, w.mEditShelf,
                              w.mEditDrillFeatures);
        history.AddAfterLens(Camera(w), 6, 0.000001, 0.0, 0.0, w.mEditEdge, w.mEditShelf,
                             w.mEditDrillFeatures);
        return;
    }
    // Half a degree per pixel of vertical movement; the horizontal position plays no part. Moving
    // 90 pixels down gives 90 * -pi / 360 = -pi / 4, a turn of -45 degrees.
    const double angle = (y - w.mMouseY) * (-std::numbers::pi / 360.0);
    double a = 0, bx = 0, by = 0;
    if (history.GetBeforeLensValues(a, bx, by)) {
        history.SetBeforeLensValues(a - angle, 0.0, 0.0);
    }
    if (history.GetAfterLensValues(a, bx, by)) {
        history.SetAfterLensValues(a + angle, 0.0, 0.0);
    }
    RotateLensShapes(w.mEditEdge, w.mEditShelf, w.mEditDrillFeatures, angle);
    if (phase == 1) {
        ApplyLensStep(w);
        RedrawIfAllowed(w);
    } else {
        CommitEdit(w, true, false);
    }
}

// Unlike moving and rotating, which store accumulated amounts, this stores the complete shapes:
// one snapshot at the press, and one at the release after the last resize step. The handle chosen
// at the press stays in w.mResizeHandle for the whole drag.
void NGViewEditor::OnResizeLens(NGWindowGL& w, int x, int y, int phase) {
    NGClipboard& history = mScene.mHistory;
    // Collects edge, shelf and hole points according to the w.mEdit flags. Without a lens the
    // three lists stay empty, but the history entry is still added, so both halves of the pair
    // exist.
    const auto snapshot = [&](bool before) {
        std::vector<NGPoint2D> edge, shelf, holes;
        if (mScene.mLens != nullptr) {
            NGClipboard::CollectLensShape(*mScene.mLens, w.mEditEdge, w.mEditShelf,
                                          w.mEditDrillFeatures, edge, shelf, holes);
        }
        if (before) {
            history.AddBeforeLensShape(Camera(w), 8, edge, shelf, holes, w.mEditEdge, w.mEditShelf,
                                       w.mEditDrillFeatures);
        } else {
            history.AddAfterLensShape(Camera(w), 8, edge, shelf, holes, w.mEditEdge, w.mEditShelf,
                                      w.mEditDrillFeatures);
        }
    };
    if (phase == 0) {
        snapshot(true);
        const int px = x - w.mWidth / 2;
        const int py = y - w.mHeight / 2;
        const int ax = std::abs(px);
        const int ay = std::abs(py);
        // The centre zone is tested first because near the middle the direction of the press says
        // little. Outside it the larger of the two distances decides the side. A press at px =
        // 120, py = -40 takes handle 0, and one at px = 30, py = -90 takes handle 2. Equal
        // distances fail both strict comparisons and end in handle 2.
        if (ax < kResizeCentreZone && ay < kResizeCentreZone) {
            w.mResizeHandle = 4;
        } else if (px > 0 && ay < ax) {
            w.mResizeHandle = 0;
        } else if (px < 0 && ay < ax) {
            w.mResizeHandle = 1;
        } else if (py <= 0) {
            w.mResizeHandle = 2;
        } else if (ax < ay) {
            w.mResizeHandle = 3;
        } else {
            w.mResizeHandle = 2;
        }
        return;
    }
    const double s = w.GetViewScale(w.mViewKind);
    // The step becomes a fraction to add to a factor of 1. With a width of 800 and a scale of 40,
    // dragging 10 pixels right gives 10 * 40 / 4000 = 0.1, so the right handle scales by 1.1. The
    // signs below make a drag away from the centre enlarge the shape on all four sides.
    const double sx = (x - w.mMouseX) * s / (5.0 * w.mWidth);
    const double sy = (y - w.mMouseY) * s / (5.0 * w.mHeight);
    double factors[5] = {1.0, 1.0, 1.0, 1.0, 1.0};  // right, left, top, bottom, uniform
    switch (w.mResizeHandle) {
        case 0:
            factors[0] = 1.0 + sx;
            break;
        case 1:
            factors[1] = 1.0 - sx;
            break;
        case 2:
            factors[2] = 1.0 - sy;
            break;
        case 3:
            factors[3] = 1.0 + sy;
            break;
        default:
            factors[4] = 1.0 - sy;
            break;
    }
    // The factors are passed in the reverse of their array order, uniform first and right last.
    // The four that do not belong to the handle are still 1.0 and leave their sides alone.
    ResizeLensShapes(w.mEditEdge, w.mEditShelf, w.mEditDrillFeatures, factors[4], factors[3],
                     factors[2], factors[1], factors[0]);
    if (phase == 1) {
        ApplyLensStep(w);
        RedrawIfAllowed(w);
    } else {
        // Must follow ResizeLensShapes, or the after entry would miss the final step.
        snapshot(false);
        CommitEdit(w, true, false);
    }
}

// ---- Point selection and gestures (modes 7-10, 14) ----

void NGViewEditor::OnSelectPoint(NGWindowGL& w, int x, int y, int phase) {
    // A press on a hovered point selects it, and a press on empty space clears the selection. The
    // release finishes a drag only if the pointer left the press position, so a plain click never
    // reaches DragSelection with its final flag.
    if (phase == 0) {
        if (HasHovered()) {
            SelectPointAtCursor(w, x, y);
        } else {
            ClearSelection(w, true, true, true, true, true);
        }
    } else if (phase == 1) {
        DragSelection(w, x, y, false);
    } else if (x != w.mPressX || y != w.mPressY) {
        DragSelection(w, x, y, true);
    }
}

void NGViewEditor::OnSelectByAngle(NGWindowGL& w, int x, int y, int phase) {
    if (phase == 2) {
        // A click without movement spans no angle, so the path is discarded instead of being
        // turned into a selection.
        if ((x == w.mPressX && y == w.mPressY) || w.mViewKind != 3) {
            mFreeFormPath.clear();
            RedrawIfAllowed(w);
        } else if (!HasHovered() && mFreeFormPath.size() == 3) {
            mFreeFormPath[2] = ScenePoint(w, x, y);
            FinishAngleSelection(w);
        }
        return;
    }
    if (w.mViewKind != 3 || HasHovered()) {
        return;
    }
    const NGPoint3D p = ScenePoint(w, x, y);
    if (phase == 0) {
        // The three entries are the start of the angle, its vertex at the origin, and its moving
        // end. DrawSelection draws them as two rays with a sector between them.
        mFreeFormPath = {p, NGPoint3D(0.0, 0.0, 0.0), p};
        ResetHovered();
    } else if (mFreeFormPath.size() == 3) {
        mFreeFormPath[2] = p;
    } else {
        // No angle has been started, so the path is cut to two points: the cursor and the origin.
        // DrawSelection shows these as a single ray that follows the pointer. The size of 2 also
        // keeps a release from finishing a selection, since that needs 3.
        mFreeFormPath.resize(2, NGPoint3D(0.0, 0.0, 0.0));
        mFreeFormPath[0] = p;
    }
    RedrawIfAllowed(w);
}

void NGViewEditor::OnSelectRectangle(NGWindowGL& w, int x, int y, int phase) {
    if (w.mViewKind != 3) {
        return;
    }
    if (phase == 0) {
        // A press on a hovered point starts a point drag and leaves the rectangle path alone; the
        // later phases use HasHovered and the path size to tell the two gestures apart.
        if (HasHovered()) {
            SelectPointAtCursor(w, x, y);
            return;
        }
        const NGPoint3D p = ScenePoint(w, x, y);
        // Both entries are opposite corners and start out equal; later moves replace the second
        // one.
        mFreeFormPath = {p, p};
        ResetHovered();
        RedrawIfAllowed(w);
    } else if (phase == 1) {
        if (HasHovered() || mFreeFormPath.size() != 2) {
            DragSelection(w, x, y, false);
            return;
        }
        mFreeFormPath[1] = ScenePoint(w, x, y);
        RedrawIfAllowed(w);
    } else if (x == w.mPressX && y == w.mPressY) {
        mFreeFormPath.clear();
        RedrawIfAllowed(w);
    } else if (!HasHovered() && mFreeFormPath.size() == 2) {
        mFreeFormPath[1] = ScenePoint(w, x, y);
        FinishRectangleSelection(w);
    } else {
        DragSelection(w, x, y, true);
    }
}

void NGViewEditor::OnSelectFreeForm(NGWindowGL& w, int x, int y, int phase) {
    if (w.mViewKind != 3) {
        return;
    }
    // Skips a point equal to the last one. A click without movement pushes its point at the press
    // and would otherwise push it again at the release.
    const auto appendIfNew = [&]() {
        const NGPoint3D p = ScenePoint(w, x, y);
        if (mFreeFormPath.empty() || !(mFreeFormPath.back() == p)) {
            mFreeFormPath.push_back(p);
        }
    };
    if (phase == 0) {
        if (HasHovered()) {
            SelectPointAtCursor(w, x, y);
            return;
        }
        mFreeFormPath.push_back(ScenePoint(w, x, y));
        ResetHovered();
        RedrawIfAllowed(w);
    } else if (phase == 1) {
        // Over a point, dragging is allowed only while no path has been started, so crossing
        // points in the middle of a free form does not move them.
        if (HasHovered()) {
            if (mFreeFormPath.empty()) {
                DragSelection(w, x, y, false);
            }
        } else if (w.mMouseDown) {
            appendIfNew();
            // With the button up no point is added, but DrawEditFeedback draws a line from the
            // last path point to the cursor, which needs a redraw to follow it.
            RedrawIfAllowed(w);
        } else if (!mFreeFormPath.empty()) {
            RedrawIfAllowed(w);
        }
    } else if (HasHovered()) {
        if (x != w.mPressX || y != w.mPressY) {
            DragSelection(w, x, y, true);
        }
    } else {
        // The release adds its point but neither closes nor clears the path. Further presses
        // therefore continue the same outline, and it can be built from a mix of clicks and
        // strokes.
        appendIfNew();
        RedrawIfAllowed(w);
    }
}

// ---- Insertion, custom edge, smoothing, tool simulation (modes 11-13, 15) ----

void NGViewEditor::OnInsertPoint(NGWindowGL& w, int x, int y, int phase) {
    if (w.mViewKind != 3) {
        return;
    }
    if (phase == 0) {
        // mPointA and mPointB are the ends of the segment found by FindInsertSegment while
        // DrawEditFeedback was drawing, so a press depends on an earlier frame. An id of -1 marks
        // an end that was never found.
        const NGClipboardPoint* a = mPointA.Get();
        const NGClipboardPoint* b = mPointB.Get();
        if (a == nullptr || b == nullptr || a->mId == -1 || b->mId == -1 ||
            mSelection.Get() == nullptr) {
            return;
        }
        // The new point takes over the higher id, kind and colour of the two ends. Between points
        // 4 and 5 it becomes point 5. Its x and y were already set to the cursor by
        // DrawEditFeedback.
        const NGClipboardPoint* later = a->mId > b->mId ? a : b;
        NGClipboardPoint* hovered = mSelection.Get();
        hovered->mId = later->mId;
        hovered->mPosition.SetKind(later->mPosition.GetKind());
        hovered->mColor = later->mColor;
        mSelectedPoints.Clear(false);
        // The selection gets its own clone, so the drag below can shift it without touching the
        // hovered point.
        mSelectedPoints.Append(hovered->Clone());
        RecordPointsBefore(w, kRecordInsert);
        RecordPointsAfter(w, kRecordInserted);
        InsertShapePoint(hovered);
        mScene.mLensListDirty[3] = true;
        RedrawIfAllowed(w);
        return;
    }
    if (mSelectedPoints.Count() == 0 || (phase == 2 && !mScene.mLensMesh)) {
        return;
    }
    // w.mMoved works as a mark that a history pair is still due. The first step adds the pair and
    // clears the mark, and later steps only refresh the after half through SetAfterPoints.
    if (w.mMoved != 0) {
        w.mMoved = 0;
        const int kind = phase == 1 ? kRecordDrag : kRecordSelection;
        RecordPointsBefore(w, kind);
        RecordPointsAfter(w, kind);
    }
    const double s = w.GetViewScale(w.mViewKind);
    const double dx = (x - w.mMouseX) / s;
    const double dy = (w.mMouseY - y) / s;
    for (int i = 0; i < mSelectedPoints.Count(); ++i) {
        NGClipboardPoint* p = mSelectedPoints.At(i);
        p->mPosition.x += dx;
        p->mPosition.y += dy;
        MoveEditablePoint(p, dx, dy);
    }
    mScene.mHistory.SetAfterPoints(mSelectedPoints);
    mScene.mLensListDirty[3] = true;
    if (phase == 1) {
        RedrawIfAllowed(w);
    } else {
        CommitEdit(w, true, false);
    }
}

// Two records are involved: mCustomEdge is the element under the cursor, refreshed by
// DrawEditFeedback, and mCustomEdge2 is the one picked at the press and changed by the drag. The
// actual angles live in the frame element, which is written on each step.
void NGViewEditor::OnModifyEdge(NGWindowGL& w, int x, int y, int phase) {
    if (w.mViewKind != 3) {
        return;
    }
    NGClipboard& history = mScene.mHistory;
    if (phase == 0) {
        // Nothing lies under the cursor, so the press deselects. The old pick must be recorded
        // before it is overwritten.
        if (mCustomEdge.mElementIndex == -1) {
            history.AddBeforeCustomEdge(Camera(w), mCustomEdge2.mId, mCustomEdge2);
            mCustomEdge2 = NGClipboardDataCustomEdge();
            history.AddAfterCustomEdge(Camera(w), mCustomEdge2.mId, mCustomEdge2);
        } else {
            w.mMoved = 1;
            ClearSelection(w, true, true, true, false, true);
            mCustomEdge2 = NGClipboardDataCustomEdge();
            mCustomEdge2.CopyElementFrom(mCustomEdge);
        }
        RedrawIfAllowed(w);
        return;
    }
    FrameElementStruct* element = mCustomEdge2.mElementIndex != -1
                                      ? GetCustomFrameElement(mCustomEdge2.mElementIndex)
                                      : nullptr;
    if (element != nullptr) {
        const NGPoint3D c = ScenePoint(w, x, y);
        const NGPoint3D p = ScenePoint(w, w.mMouseX, w.mMouseY);
        // The angle is taken with x negated, as in FindCustomEdgeAt, so that it matches the
        // element angles. The difference can jump by a full turn where atan2 wraps; normalising
        // the sums below absorbs that.
        const double d = std::atan2(c.y, -c.x) - std::atan2(p.y, -p.x);
        // The pair is added on the first move and not at the press, so a plain click on an element
        // leaves no angle change in the history. It has to come before mCustomEdge2 receives its
        // new angles.
        if (phase == 1 && w.mMoved != 0) {
            w.mMoved = 0;
            history.AddBeforeCustomEdge(Camera(w), mCustomEdge2.mId, mCustomEdge2);
            history.AddAfterCustomEdge(Camera(w), mCustomEdge2.mId, mCustomEdge2);
        }
        double start = element->StartAngle;
        double end = element->EndAngle;
        if (mCustomEdge2.mNearStart) {
            start += d;
        } else {
            end += d;
        }
        start = NGViewEditorAngles::Normalized(start);
        end = NGViewEditorAngles::Normalized(end);
        element->StartAngle = start;
        element->EndAngle = end;
        // The element keeps both angles normalised, while the record wants an ascending range. In
        // degrees, a start of 100 and an end of 40 are stored in the record as 100 and 400.
        if (start > end) {
            end += kTwoPi;
        }
        mCustomEdge2.mStartAngle = start;
        mCustomEdge2.mEndAngle = end;
        history.SetAfterCustomEdge(mCustomEdge2);
        AddChangeHint(true, kHintSelection);
        if (phase == 1) {
            CommitEdit(w, false, false);
            return;
        }
    }
    if (phase == 2) {
        CommitEdit(w, true, false);
    }
}

void NGViewEditor::OnSmoothSelection(NGWindowGL& w, int x, int y, int phase) {
    if (phase == 2) {
        CommitEdit(w, true, false);
        return;
    }
    if (w.mViewKind != 3 || !HasHovered()) {
        return;
    }
    // Without a selection the whole shape takes part. Sorting before recording gives the history
    // the same point order as the move steps use.
    if (phase == 0) {
        if (mSelectedPoints.Count() == 0) {
            SelectAllPoints(w, true, true, true, true, false);
        }
        mSelectedPoints.SortByKind();
        RecordPointsBefore(w, kRecordSelection);
        RecordPointsAfter(w, kRecordSelection);
        return;
    }
    // The hovered point must be a selected edge or shelf point, because the falloff is measured
    // from it.
    const NGClipboardPoint* hovered = mSelection.Get();
    if (mSelectedPoints.Count() == 0 || !(hovered->IsEdgePoint() || hovered->IsShelfPoint()) ||
        FindSelectedPoint(hovered) == -1) {
        return;
    }
    const double s = w.GetViewScale(w.mViewKind);
    const double dx = (x - w.mMouseX) / s;
    const double dy = (w.mMouseY - y) / s;
    const int total = CountPointsOfKind(hovered);
    const NGPoint3D& hp = hovered->mPosition;
    // r is the step away from the centre, read from the axis on which the hovered point lies
    // farther out. For a point at (-10, 3) and dx = -0.5 the x axis decides and r = 0.5, which is
    // outwards.
    double r = 0.0;
    if (std::abs(hp.y) < std::abs(hp.x)) {
        r = hp.x < 0.0 ? -dx : dx;
    } else {
        r = hp.y < 0.0 ? -dy : dy;
    }
    mSelectedPoints.SortByKind();
    std::vector<NGClipboardPoint*> same;
    int i = 0;
    FilterSelectionByKind(*hovered, mSelectedPoints, same, i);
    const int n = static_cast<int>(same.size());
    if (n == 0 || total <= 0) {
        return;
    }
    // Wraps an index around the list in both directions. The extra + n is needed because % keeps
    // the sign in C++: with n = 8, index -1 gives 7.
    const auto at = [&](int k) { return same[static_cast<size_t>(((k % n) + n) % n)]; };
    // Counts the neighbours after the hovered point that are selected without a gap; b below does
    // the same backwards. Ids wrap at total. With total = 36, ids 34, 35, 0 and 1 selected and 35
    // hovered, f is 2 and b is 1. A selected point beyond a gap is not moved.
    int f = 0;
    for (int k = 0; k < n && at(i + k + 1)->mId == (at(i + k)->mId + 1) % total; ++k) {
        ++f;
    }
    int b = 0;
    for (int k = 0; k < n && at(i - k - 1)->mId == (at(i - k)->mId - 1 + total) % total; ++k) {
        ++b;
    }
    // With the whole outline selected both runs go all the way round, so each is cut to half.
    if (b == total) {
        b = total / 2;
        f = total / 2;
    }
    NLens* lens = mScene.mLens;
    const bool edgeEven =
        lens != nullptr && lens->GetEdge() != nullptr && lens->GetEdge()->IsEvenlySpaced();
    const bool shelfEven =
        lens != nullptr && lens->GetShelf() != nullptr && lens->GetShelf()->IsEvenlySpaced();
    // Copied before move runs, because move replaces the point held by mSelection.
    const int hoveredId = hovered->mId;
    const auto move = [&](NGClipboardPoint* p, double weight) {
        // On an evenly spaced outline a point slides along its own ray from the centre, which
        // keeps its angle and so the spacing. On any other outline it follows the pointer step
        // directly.
        const bool radial = p->IsEdgePoint() ? edgeEven : shelfEven;
        if (radial) {
            NGPoint3D u(p->mPosition.x, p->mPosition.y, 0.0);
            u.Normalize();
            p->mPosition.x += u.x * r * weight;
            p->mPosition.y += u.y * r * weight;
        } else {
            p->mPosition.x += dx * weight;
            p->mPosition.y += dy * weight;
        }
        if (p->mId == hoveredId && NGClipboardPoint::IsSameKind(*p, *mSelection.Get())) {
            mSelection.SetClone(p);
        }
        ApplyEditablePoint(p);
    };
    // Half a cosine wave, from the farthest point of the run towards the hovered one. For b = 4
    // the weights are about 0.15, 0.5, 0.85 and 1. With b = 0 the loop is skipped, so there is no
    // division by zero.
    for (int m = 0; m < b; ++m) {
        const double weight =
            (std::sin((m + 1) * std::numbers::pi / b - std::numbers::pi / 2.0) + 1.0) / 2.0;
        move(at(i - (b - m)), weight);
    }
    // Starts at the hovered point with weight 1 and fades out. The divisor is f + 1, so the last
    // point still moves a little: for f = 3 the weights are 1, 0.85, 0.5 and 0.15.
    const int big = f + 1;
    for (int m = 0; m <= f; ++m) {
        const double weight =
            (std::sin((big - m) * std::numbers::pi / big - std::numbers::pi / 2.0) + 1.0) / 2.0;
        move(at(i + m), weight);
    }
    mScene.mHistory.SetAfterPoints(mSelectedPoints);
    mScene.mLensListDirty[3] = true;
    RedrawIfAllowed(w);
}

void NGViewEditor::OnToolSimulation(NGWindowGL& w, int x, int y, int phase) {
    if (w.mViewKind != 3) {
        return;
    }
    if (phase == 0) {
        if (HasHovered()) {
            SelectPointAtCursor(w, x, y);
        } else {
            ClearSelection(w, true, true, true, true, true);
        }
    } else if (phase == 1) {
        if (w.mMouseDown) {
            DragSelection(w, x, y, false);
        } else if (mToolSimState == 1) {
            // While the disc rests, hovering picks points as in the other modes.
            const int box = static_cast<int>(2 * mScene.mPointSize);
            PickPoints(w, x, y, nullptr, kPickHover, box, box);
        }
    } else if (x != w.mPressX || y != w.mPressY) {
        // The mesh is rebuilt once the drag has ended and not on each move, so during the drag the
        // tool is still tested against the shape as it was before.
        DragSelection(w, x, y, true);
        BuildToolSimulationMesh();
        mScene.ReleaseSharedLists();
    }
    RedrawIfAllowed(w);
}

// ---- Fit to the selection ----

void NGViewEditor::FitToSelection(NGWindowGL& w) {
    if (!mScene.mLensMesh) {
        return;
    }
    if (mSelectedPoints.Count() == 0) {
        w.ResetView(true, true);
        return;
    }
    // The bounds start inverted so that the first point replaces both. If all selected holes lack
    // a feature they stay that way, and the result is a centre of 0 with the minimum extent.
    NGPoint3D lower(1e8, 1e8, 1e8);
    NGPoint3D upper(-1e8, -1e8, -1e8);
    // Recorded after both early returns, so a before entry is not left without its after entry.
    mScene.mHistory.AddBeforeView(Camera(w), 0);
    NLens* lens = mScene.mLens;
    std::vector<NUtils::NPoint3D> bottom;
    std::vector<NUtils::NPoint3D> top;
    for (int i = 0; i < mSelectedPoints.Count(); ++i) {
        const NGClipboardPoint* p = mSelectedPoints.At(i);
        // A hole counts with its computed outline and not with its single position, so the entire
        // hole fits into the view.
        if (p->IsHolePoint()) {
            const NDrillFeature* f = lens != nullptr ? lens->GetDrillFeature(p->mId) : nullptr;
            if (f == nullptr) {
                continue;
            }
            bottom.clear();
            top.clear();
            f->ComputeHoleGeometry(*lens, bottom, top);
            for (size_t k = 1; k < bottom.size(); ++k) {
                const NGPoint3D q = NGPoint3D::FromPoint(bottom[k]);
                lower.MinWith(q);
                upper.MaxWith(q);
            }
        } else {
            lower.MinWith(p->mPosition);
            upper.MaxWith(p->mPosition);
        }
    }
    // A single point has no extent; the floor of 0.25 avoids dividing by zero and limits the zoom.
    NGPoint3D extent(std::max(upper.x - lower.x, 0.25), std::max(upper.y - lower.y, 0.25),
                     std::max(upper.z - lower.z, 0.25));
    const NGPoint3D& size = mScene.mLensMesh->GetSlotSize(w.mViewKind);
    const double ratioY = size.y / extent.y;
    const NGPoint3D centre((lower.x + upper.x) / 2.0, (lower.y + upper.y) / 2.0,
                           (lower.z + upper.z) / 2.0);
    // The zoom is based on the height, so a selection wider than the window's proportions must be
    // reduced. For an extent of 20 by 10 in an 800 by 600 window, 0.5 / 0.75 gives a fill of 0.67.
    // If size.y is 40, ratioY is 4 and the zoom is about 2.67 times the default.
    double fill = 1.0;
    const double aspect = static_cast<double>(w.mHeight) / w.mWidth;
    if (extent.y / extent.x < aspect) {
        fill = (extent.y / extent.x) / aspect;
    }
    w.mZoom = w.mDefaultZoom * fill * ratioY;
    w.mPan = NGPoint3D(-centre.x, -centre.y, -centre.z);
    w.mRotation = NGPoint3D(0.0, std::numbers::pi, 0.0);
    mScene.mHistory.AddAfterView(Camera(w), 0);
    if (w.mViewKind >= 0 && w.mViewKind <= 4) {
        mScene.mLensListDirty[static_cast<size_t>(w.mViewKind)] = true;
    }
    RedrawIfAllowed(w);
}
