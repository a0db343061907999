// The edit views without a GL context: lens edits, the pick on the CPU, the selection and its
// gestures, and the editing modes driven by event sequences on a window of view kind 3 showing
// the lens fixture (a round lens of 80 points at 25 mm, a shelf 2 mm inside, four holes).

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "graphics/view/LensViewJobs.h"
#include "src/graphics/NGTessellation.h"
#include "src/graphics/view/NGViewEditor.h"
#include "src/job/NCustomFrame.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NEdge.h"
#include "src/job/NShelf.h"

using lensviewtest::BoxMesh;
using lensviewtest::FakeSurface;

namespace {

// Each fixture test starts from a fresh scene, editor and window at 10 pixels per mm and turns
// lens coordinates into mouse positions. It then either sends mouse events through the window or
// calls the editor directly. Window and editor meet only through the scene: the window passes
// events to the hooks installed there, the editor changes the lens the scene points at, and tests
// read back the shapes, the selection and the before/after history. A gesture needs its mode set
// first and a hover before a press that acts on a picked point. Expected values are worked out
// from the pixel scale, so changing the view set up here changes nearly all of them.
constexpr double kPi = std::numbers::pi;

// Returns the lens's own list, not a copy, so a SetPoint through it edits the lens under test. The
// edge is dereferenced unchecked and must exist.
NListOfPoint2D& EdgeShape(NLens& lens) {
    return *lens.GetEdge()->GetShape();
}
NListOfPoint2D& ShelfShape(NLens& lens) {
    return *lens.GetShelf()->GetShape();
}

// Points are spaced 4.5 degrees apart (360 / 80), so point 0 is at (25, 0), point 20 at 90 degrees
// and point 40 at (-25, 0). Hole 0 sits at (18, 5). Many expected numbers in the tests rest on
// this layout.
class ViewEditorTest : public ::testing::Test {
protected:
    // The order matters: the scene gets its job, lens and mesh before the editor and window are
    // built on it, and the hooks are installed before the window exists. The editable points come
    // last because they are derived from the lens the scene then holds.
    void SetUp() override {
        mScene.mSlowDrawing = true;
        mScene.mRebuilding = false;
        mScene.mHistory.Clear();
        mJob = lensviewtest::MakeJob(true);
        mLens = mJob->GetActiveEye()->GetFinishedLens();
        mScene.mJob = mJob.get();
        mScene.mLens = mLens;
        mScene.InstallLensMesh(BoxMesh(), NGMatrix::Identity());
        mEditor = std::make_unique<NGViewEditor>(mScene);
        mScene.mEditHooks = mEditor.get();
        mWindow = std::make_unique<NGWindowGL>(mScene, &mSurface, 3, 0, 1.0, 0, 0, 0, 600, 600);
        // The view as the reset leaves it, on the box mesh: 10 pixels per mm, centred.
        mScene.InstallLensMesh(BoxMesh(), NGMatrix::Identity());
        mWindow->mZoom = 1.0;
        mWindow->mPan = NGPoint3D(0.0, 0.0, 0.0);
        mWindow->mRotation = NGPoint3D(0.0, kPi, 0.0);
        // This guards the whole suite: if the scale is not exactly 10 pixels per mm, the set-up
        // stops here rather than letting every drag distance fail in its own way.
        ASSERT_DOUBLE_EQ(mWindow->GetViewScale(3), 10.0);
        mEditor->RebuildEditablePoints();
    }
    // Takes the raw pointers out of the scene before their owners go. The scene is declared first
    // and so destroyed last, after the job and the editor, and would otherwise be left pointing at
    // freed objects.
    void TearDown() override {
        mScene.mEditHooks = nullptr;
        mWindow.reset();
        mScene.InstallLensMesh(nullptr, NGMatrix::Identity());
        mScene.mToolMesh.reset();
        mScene.mJob = nullptr;
        mScene.mLens = nullptr;
        mScene.mHistory.Clear();
    }

    // The mouse position whose pick box is centred on the lens point (x, y).
    void MouseAt(double x, double y, int& mx, int& my) {
        // The projection below uses the matrices this call leaves behind, so it has to run again
        // after a change of zoom; calling it here on each use means tests can set mZoom and simply
        // carry on.
        mEditor->PickPoints(*mWindow, 0, 0, 7, 1, 1);  // sets the frame's matrices
        // The x is negated because the view is turned by pi about y, which mirrors it; after that
        // lens +x runs to the right on screen. The point (25, 0) lands near window x 550, giving a
        // mouse x of about 548.
        const NGPoint3D p = mWindow->ProjectToWindow(-x, y, 0.0);
        mx = static_cast<int>(std::lround(p.x - 2.0));
        // Window y counts upwards from the bottom while mouse y counts downwards from the top,
        // hence the subtraction from the viewport height. The result is rounded to a whole pixel,
        // so a position can be off by up to half a pixel, 0.05 mm at the normal scale.
        my = static_cast<int>(std::lround(mWindow->mViewport[3] - p.y - 3.0));
    }
    // Returns a copy with z at 0, so a value taken before an edit can be compared with the point
    // afterwards.
    NGPoint3D EdgeXY(int i) {
        const NPoint2D* p = EdgeShape(*mLens).GetPoint(static_cast<uint32_t>(i));
        return NGPoint3D(p->GetX(), p->GetY(), 0.0);
    }
    // The button is marked as up first so that the move counts as a hover and not as part of a
    // drag. The picked point ends up in the editor's mSelection, with id -1 when nothing was hit.
    void Hover(double x, double y) {
        int mx = 0, my = 0;
        MouseAt(x, y, mx, my);
        mWindow->mMouseDown = false;
        mWindow->MouseMove(mx, my);
    }

    // Members are destroyed in reverse order, so the window goes before the editor, the surface
    // and the scene it was built with.
    NGScene mScene;
    FakeSurface mSurface;
    std::unique_ptr<NJob> mJob;
    // Points into mJob, which owns the lens; valid only as long as that job lives.
    NLens* mLens = nullptr;
    std::unique_ptr<NGViewEditor> mEditor;
    std::unique_ptr<NGWindowGL> mWindow;
};

// ---- Lens edits ----

struct ResizeCase {
    const char* name;
    // A uniform factor other than exactly 1 takes over and the four side factors are ignored. With
    // uniform at 1, the sign of x chooses left or right and the sign of y chooses bottom or top.
    double uniform, bottom, top, left, right;
    double x, y;          // a point
    double wantX, wantY;  // where it goes
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const ResizeCase& c, std::ostream* os) {
    *os << c.name;
}

// The result becomes part of the test's name, so each case name must be unique and hold only
// letters, digits or underscores.
std::string CaseName(const ::testing::TestParamInfo<ResizeCase>& c) {
    return c.param.name;
}

class ResizeLensShapes : public ViewEditorTest, public ::testing::WithParamInterface<ResizeCase> {};

// Overwrites point 0 with the case's point and scales the edge alone. For (3, -4) with right 2 and
// bottom 0.5 the result is (6, -2); for (-3, 4) with left 7 and top 3 it is (-21, 12).
TEST_P(ResizeLensShapes, ScalesUniformlyOrBySide) {
    const ResizeCase& c = GetParam();
    NListOfPoint2D& shape = EdgeShape(*mLens);
    shape.SetPoint(0, NPoint2D(c.x, c.y));
    ASSERT_TRUE(
        mEditor->ResizeLensShapes(true, false, false, c.uniform, c.bottom, c.top, c.left, c.right));
    EXPECT_NEAR(shape.GetPoint(0)->GetX(), c.wantX, 1e-9);
    EXPECT_NEAR(shape.GetPoint(0)->GetY(), c.wantY, 1e-9);
}

// The factor 1.0000001 shows that the smallest step away from 1 already switches to uniform
// scaling, since side factors of 2 would otherwise double the point. A zero coordinate stays zero
// under any factor.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResizeLensShapes,
    ::testing::Values(ResizeCase{"AllOnesLeaveIt", 1.0, 1.0, 1.0, 1.0, 1.0, 3, -4, 3, -4},
                      ResizeCase{"UniformIgnoresSides", 1.0000001, 2, 2, 2, 2, 3, -4, 3 * 1.0000001,
                                 -4 * 1.0000001},
                      ResizeCase{"RightAndBottom", 1.0, 0.5, 3, 7, 2, 3, -4, 6, -2},
                      ResizeCase{"LeftAndTop", 1.0, 0.5, 3, 7, 2, -3, 4, -21, 12},
                      ResizeCase{"XZeroTakesRight", 1.0, 1, 1, 7, 2, 0, 5, 0, 5},
                      ResizeCase{"YZeroTakesTop", 1.0, 0.5, 3, 1, 1, 5, 0, 5, 0}),
    CaseName);

// A point at radius 0 has no direction to turn or scale along, so the edits pass over it, and even
// a move by (1, 2) leaves it in the centre.
TEST_F(ViewEditorTest, WholeLensEditsSkipCentrePointsAndKeepAnglesUnreduced) {
    NListOfPoint2D& shape = EdgeShape(*mLens);
    shape.SetPoint(5, NPoint2D(0.0, 0.0));
    const double angle1 = shape.GetPoint(1)->GetAngle();
    // A full turn brings the point back to the same place but leaves its stored angle 2 pi larger.
    // Code that compares stored angles must allow for values outside one turn.
    ASSERT_TRUE(mEditor->RotateLensShapes(true, true, true, 2.0 * kPi));
    EXPECT_DOUBLE_EQ(shape.GetPoint(1)->GetAngle(), angle1 + 2.0 * kPi) << "angles not reduced";
    mEditor->MoveLensShapes(true, true, true, 1.0, 2.0);
    mEditor->ResizeLensShapes(true, true, true, 1.5, 1, 1, 1, 1);
    EXPECT_EQ(shape.GetPoint(5)->GetRadius(), 0.0) << "a centre point never moves";

    // A drill hole at (1, 0) turned by a quarter ends at (0, 1), start and end alike.
    NDrillFeature& hole = *mLens->GetDrillFeatureAt(0);
    hole.SetStartX(1.0);
    hole.SetStartY(0.0);
    hole.SetEndX(1.0);
    hole.SetEndY(0.0);
    // Only the third flag is set, which limits the edit to the drill holes. Both ends of the hole
    // are turned about the lens centre, so a round hole stays round.
    mEditor->RotateLensShapes(false, false, true, kPi / 2.0);
    EXPECT_NEAR(hole.GetStartX(), 0.0, 1e-12);
    EXPECT_NEAR(hole.GetStartY(), 1.0, 1e-12);
    EXPECT_NEAR(hole.GetEndX(), 0.0, 1e-12);
    EXPECT_NEAR(hole.GetEndY(), 1.0, 1e-12);

    // The editable points leave the centre point out.
    mEditor->RebuildEditablePoints();
    int edgePoints = 0;
    for (int i = 0; i < mEditor->mEditablePoints.Count(); ++i) {
        edgePoints += mEditor->mEditablePoints.At(i)->IsEdgePoint() ? 1 : 0;
    }
    EXPECT_EQ(edgePoints, 79);
    // 79 edge points without the centred one, 80 shelf points and 4 holes make 163.
    EXPECT_EQ(mEditor->mEditablePoints.Count(), 79 + 80 + 4);
}

// The return value tells whether anything was written. A difference of 0.00005 leaves the lens bit
// for bit as it was, while 0.0002 is written in full and not rounded to the tolerance.
TEST_F(ViewEditorTest, WriteBackHasATolerance) {
    NGClipboardPoint p;
    p.SetFromEdgePoint(mJob.get(), mLens, 3);
    const NGPoint3D at = EdgeXY(3);
    p.mPosition.x = at.x + 0.00005;
    EXPECT_FALSE(mEditor->ApplyEditablePoint(&p)) << "within 0.0001 mm nothing is written";
    EXPECT_EQ(EdgeXY(3), at);
    p.mPosition.x = at.x + 0.0002;
    EXPECT_TRUE(mEditor->ApplyEditablePoint(&p));
    EXPECT_NEAR(EdgeXY(3).x, at.x + 0.0002, 1e-12);
}

// The new point takes the index in its id and everything from there on moves up by one, so ids
// held from before the insertion no longer name the same points. A hole is refused because it
// belongs to no outline.
TEST_F(ViewEditorTest, InsertionShiftsTheIdsAfterIt) {
    const NGPoint3D third = EdgeXY(3);
    NGClipboardPoint p;
    p.SetFromEdgePoint(mJob.get(), mLens, 3);
    p.mPosition.x = 1.0;
    p.mPosition.y = 24.0;
    ASSERT_TRUE(mEditor->InsertShapePoint(&p));
    EXPECT_EQ(EdgeShape(*mLens).GetCount(), 81u);
    EXPECT_NEAR(EdgeXY(3).x, 1.0, 1e-12);
    EXPECT_EQ(EdgeXY(4), third) << "the old point 3 is point 4 now";
    NGClipboardPoint hole;
    hole.mId = 0;
    hole.mPosition.SetKind(NGClipboardPoint::kDrillHole);
    EXPECT_FALSE(mEditor->InsertShapePoint(&hole));
}

// The index space is laid out as 0-3 for holes, 4-83 for the edge and 84-163 for the shelf.
// Resolving replaces the raw index in the holder by a point of the right kind whose id counts from
// 0 within that kind.
TEST_F(ViewEditorTest, PickIndicesResolveByRange) {
    // H = 4 drill holes, E = 80 edge points, then the shelf.
    NGClipboardPointPtr holder;
    holder.MakeWithId(4);
    ASSERT_TRUE(NGViewEditor::ResolvePickedPoint(*mWindow, holder));
    EXPECT_TRUE(holder.Get()->IsEdgePoint());
    EXPECT_EQ(holder.Get()->mId, 0);
    holder.MakeWithId(84);
    ASSERT_TRUE(NGViewEditor::ResolvePickedPoint(*mWindow, holder));
    EXPECT_TRUE(holder.Get()->IsShelfPoint());
    EXPECT_EQ(holder.Get()->mId, 0);
    holder.MakeWithId(1);
    ASSERT_TRUE(NGViewEditor::ResolvePickedPoint(*mWindow, holder));
    EXPECT_TRUE(holder.Get()->IsHolePoint());
    EXPECT_EQ(holder.Get()->mId, 1);
    // Switching holes off leaves the other ranges where they were: index 1 resolves to nothing.
    // Had the edge range moved down to 0, it would have been edge point 1.
    mWindow->mEditDrillFeatures = false;
    holder.MakeWithId(1);
    EXPECT_FALSE(NGViewEditor::ResolvePickedPoint(*mWindow, holder));
    EXPECT_EQ(holder.Get()->mId, 0) << "an index in no enabled range gives a fresh point, id 0";
    EXPECT_EQ(holder.Get()->mPosition.flags, 0u);
}

// ---- Pick ----

TEST_F(ViewEditorTest, HoverPicksThePointUnderTheCursor) {
    // Point 10 lies at 45 degrees. The edge and the shelf number their points separately, so id 10
    // alone is ambiguous and the kind has to be checked with it.
    Hover(EdgeXY(10).x, EdgeXY(10).y);
    ASSERT_NE(mEditor->mSelection.Get(), nullptr);
    EXPECT_EQ(mEditor->mSelection.Get()->mId, 10);
    EXPECT_TRUE(mEditor->mSelection.Get()->IsEdgePoint());

    // A shelf point lies 2 mm (20 pixels) inside: its own box.
    const NPoint2D* s = ShelfShape(*mLens).GetPoint(10);
    Hover(s->GetX(), s->GetY());
    EXPECT_EQ(mEditor->mSelection.Get()->mId, 10);
    EXPECT_TRUE(mEditor->mSelection.Get()->IsShelfPoint());

    // A drill hole is hit anywhere on its filled outline.
    Hover(18.3, 5.2);
    EXPECT_TRUE(mEditor->mSelection.Get()->IsHolePoint());
    EXPECT_EQ(mEditor->mSelection.Get()->mId, 0);

    // Nothing under the cursor: none.
    Hover(0.0, 10.0);
    EXPECT_EQ(mEditor->mSelection.Get()->mId, -1);

    // The scene point under a picked point's pixel is that point, so gestures and picks agree.
    int mx = 0, my = 0;
    MouseAt(EdgeXY(10).x, EdgeXY(10).y, mx, my);
    const NGPoint3D scene = mWindow->WindowToScene(3, mx + 2, my + 3);
    // The allowance of 0.15 mm is 1.5 pixels, enough for the rounding to whole pixels in MouseAt.
    EXPECT_NEAR(scene.x, EdgeXY(10).x, 0.15);
    EXPECT_NEAR(scene.y, EdgeXY(10).y, 0.15);
}

TEST_F(ViewEditorTest, OfSeveralCandidatesTheNearestWins) {
    // Zoomed out, several edge points share the 14-pixel box.
    mWindow->mZoom = 0.1;  // 1 pixel per mm
    const NGPoint3D target = EdgeXY(20);
    Hover(target.x, target.y);
    ASSERT_NE(mEditor->mSelection.Get()->mId, -1);
    EXPECT_TRUE(mEditor->mSelection.Get()->IsEdgePoint() ||
                mEditor->mSelection.Get()->IsShelfPoint());
    const NGPoint3D got = mEditor->mSelection.Get()->mPosition;
    // The nearest to the scene point 2 pixels left of and 3 below the cursor.
    int mx = 0, my = 0;
    MouseAt(target.x, target.y, mx, my);
    const NGPoint3D r = -mWindow->WindowToWorld(3, mx - 2, my + 3);
    for (int i = 0; i < 80; ++i) {
        const NGPoint3D p = EdgeXY(i);
        // At 1 pixel per mm the half width of the box is 7 mm, so a limit of 8 mm covers the
        // candidates. Neighbouring edge points are about 1.96 mm apart (25 x 2 pi / 80), so
        // several fall inside.
        if (std::abs(p.x - target.x) < 8 && std::abs(p.y - target.y) < 8) {
            EXPECT_LE(got.Distance(r), p.Distance(r) + 1e-9) << "edge point " << i << " nearer";
        }
    }
}

// ---- Selection gestures ----

TEST_F(ViewEditorTest, RectangleSelectsWhatItSpansAndAZeroWidthOneClears) {
    // The corners go from upper left (15, 8) to lower right (27, -8), which takes in the two
    // right-hand holes and runs past the edge at 25. The 0.2 mm slack in the checks below is 2
    // pixels of rounding.
    mWindow->SetMode(NGWindowGL::kSelectRectangle, false);
    // The rectangle around the right-hand holes and the edge points near angle 0.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    MouseAt(15.0, 8.0, x0, y0);
    MouseAt(27.0, -8.0, x1, y1);
    mWindow->MouseDown(0, x0, y0);
    mWindow->MouseMove(x1, y1);
    mWindow->MouseUp(x1, y1);
    int holes = 0, edges = 0, shelves = 0;
    for (int i = 0; i < mEditor->mSelectedPoints.Count(); ++i) {
        const NGClipboardPoint* p = mEditor->mSelectedPoints.At(i);
        holes += p->IsHolePoint() ? 1 : 0;
        edges += p->IsEdgePoint() ? 1 : 0;
        shelves += p->IsShelfPoint() ? 1 : 0;
        if (!p->IsHolePoint()) {
            EXPECT_GE(p->mPosition.x, 15.0 - 0.2);
            EXPECT_LE(std::abs(p->mPosition.y), 8.0 + 0.2);
        }
    }
    EXPECT_EQ(holes, 2);
    EXPECT_GT(edges, 0);
    EXPECT_GT(shelves, 0);
    EXPECT_TRUE(mEditor->mFreeFormPath.empty());
    const int pairs = mScene.mHistory.AfterCount();
    EXPECT_GE(pairs, 1);

    // Same column: no extent, the selection is cleared with its own pair.
    MouseAt(15.0, 8.0, x0, y0);
    mWindow->MouseDown(0, x0, y0);
    mWindow->MouseMove(x0, y0 + 40);
    mWindow->MouseUp(x0, y0 + 40);
    EXPECT_EQ(mEditor->mSelectedPoints.Count(), 0);
}

// Each click adds one corner and the double click closes the polygon. All three corners lie at
// most about 21.1 mm from the centre, inside the shelf outline at 23 mm, so no shelf or edge point
// can be caught and the hole is the only candidate.
TEST_F(ViewEditorTest, FreeFormSelectsInsideThePolygonAndTwoPointsClear) {
    mWindow->SetMode(NGWindowGL::kSelectFreeForm, false);
    // A triangle around the upper left hole (-18, 5) only.
    const double corners[3][2] = {{-21.0, 2.0}, {-15.0, 2.0}, {-18.0, 9.0}};
    for (const auto& c : corners) {
        int mx = 0, my = 0;
        MouseAt(c[0], c[1], mx, my);
        mWindow->MouseDown(0, mx, my);
        mWindow->MouseUp(mx, my);
    }
    ASSERT_EQ(mEditor->mFreeFormPath.size(), 3u);
    mWindow->DoubleClick();
    ASSERT_EQ(mEditor->mSelectedPoints.Count(), 1);
    EXPECT_TRUE(mEditor->mSelectedPoints.At(0)->IsHolePoint());
    EXPECT_EQ(mEditor->mSelectedPoints.At(0)->mId, 2);

    // Closing the first polygon emptied the path, so these two clicks start a new one; otherwise
    // the double click would close five corners instead of two.
    for (int k = 0; k < 2; ++k) {
        int mx = 0, my = 0;
        MouseAt(corners[k][0], corners[k][1], mx, my);
        mWindow->MouseDown(0, mx, my);
        mWindow->MouseUp(mx, my);
    }
    mWindow->DoubleClick();
    EXPECT_EQ(mEditor->mSelectedPoints.Count(), 0) << "a two-point polygon clears the selection";
}

TEST_F(ViewEditorTest, AngleGestureAcrossZeroSelectsTheSectorThroughIt) {
    // The start angle of 350 is larger than the end angle of 10, so the sector has to be followed
    // through zero and not taken as the 340 degrees between them. The holes at (18, 5) and its
    // mirror lie near 15.5 degrees and stay outside.
    mWindow->SetMode(NGWindowGL::kSelectByAngle, false);
    const double a0 = 350.0 * kPi / 180.0;
    const double a2 = 10.0 * kPi / 180.0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    MouseAt(20.0 * std::cos(a0), 20.0 * std::sin(a0), x0, y0);
    MouseAt(20.0 * std::cos(a2), 20.0 * std::sin(a2), x1, y1);
    // The gesture is drawn from pixel centres: go 2 right and 3 down to the box centre.
    mWindow->MouseDown(0, x0 + 2, y0 + 3);
    mWindow->MouseMove(x1 + 2, y1 + 3);
    mWindow->MouseUp(x1 + 2, y1 + 3);
    int edges = 0;
    for (int i = 0; i < mEditor->mSelectedPoints.Count(); ++i) {
        const NGClipboardPoint* p = mEditor->mSelectedPoints.At(i);
        // atan2 gives signed angles, so 350 degrees reads as -10 and one limit on the absolute
        // value covers both sides of zero.
        const double a = std::atan2(p->mPosition.y, p->mPosition.x) * 180.0 / kPi;
        EXPECT_LE(std::abs(a), 10.5) << "only points between 350 and 10 degrees";
        edges += p->IsEdgePoint() ? 1 : 0;
        EXPECT_FALSE(p->IsHolePoint());
    }
    // Points every 4.5 degrees: -9, -4.5, 0, 4.5, 9 on the edge and the shelf.
    EXPECT_EQ(edges, 5);
    EXPECT_EQ(mEditor->mSelectedPoints.Count(), 10);

    // A click at one pixel selects nothing and empties the path.
    mWindow->MouseDown(0, x0, y0);
    mWindow->MouseUp(x0, y0);
    EXPECT_TRUE(mEditor->mFreeFormPath.empty());
    // The selection of 10 made before is kept: unlike a rectangle without width, a click without
    // an angle does not clear it.
    EXPECT_EQ(mEditor->mSelectedPoints.Count(), 10);
}

// ---- Modes ----

TEST_F(ViewEditorTest, ClickSelectsThenDragMovesTheSelectionWithOnePair) {
    mWindow->SetMode(NGWindowGL::kSelectPoint, false);
    EdgeShape(*mLens);
    // With even spacing off, a point may move freely in x and y; with it on, only its radius
    // changes.
    mLens->GetEdge()->SetEvenlySpaced(false);
    const NGPoint3D start = EdgeXY(10);
    int mx = 0, my = 0;
    MouseAt(start.x, start.y, mx, my);
    mWindow->MouseMove(mx, my);
    mWindow->MouseDown(0, mx, my);
    ASSERT_EQ(mEditor->mSelectedPoints.Count(), 1);
    EXPECT_EQ(mScene.mHistory.AfterCount(), 1) << "one selection pair";
    mWindow->MouseMove(mx + 10, my);
    mWindow->MouseMove(mx + 20, my - 10);
    mWindow->MouseUp(mx + 20, my - 10);
    // The movement comes from the pixels travelled since the press, not from the cursor's absolute
    // position. That is why the result is exact to 1e-9 although the press position was rounded to
    // a pixel.
    EXPECT_NEAR(EdgeXY(10).x, start.x + 2.0, 1e-9) << "20 pixels at 10 per mm";
    EXPECT_NEAR(EdgeXY(10).y, start.y + 1.0, 1e-9) << "screen up is lens up";
    // Both mouse moves go into the same history pair, so undoing the drag takes one step and not
    // one per mouse event.
    EXPECT_EQ(mScene.mHistory.AfterCount(), 2) << "the drag adds one pair";
    EXPECT_EQ(mScene.mHistory.After(0)->GetId(), 2);

    // Evenly spaced: a horizontal drag of a point at the top moves nothing; up moves outwards.
    mLens->GetEdge()->SetEvenlySpaced(true);
    const NGPoint3D top = EdgeXY(20);  // 90 degrees
    MouseAt(top.x, top.y, mx, my);
    mWindow->MouseMove(mx, my);
    mWindow->MouseDown(0, mx, my);
    mWindow->MouseMove(mx + 10, my);
    EXPECT_NEAR(EdgeXY(20).x, top.x, 1e-9);
    EXPECT_NEAR(EdgeXY(20).y, top.y, 1e-9);
    mWindow->MouseMove(mx + 10, my - 10);
    mWindow->MouseUp(mx + 10, my - 10);
    // Ten pixels up at 90 degrees point straight along the radius, so it grows from 25 to 26 mm.
    // The sideways move before had no part along the radius and changed nothing.
    EXPECT_NEAR(EdgeShape(*mLens).GetPoint(20)->GetRadius(), 26.0, 1e-9);
}

// A drag over several moves leaves one pair holding the total. The before entry stores the
// opposite movement, here x -2 against +2, so undo is the same edit applied backwards. The holes
// travel with the outline: hole 0 goes from 18 to 20.
TEST_F(ViewEditorTest, MoveAndRotateLensAccumulateTheirPair) {
    mWindow->SetMode(NGWindowGL::kMoveLens, false);
    const NGPoint3D p0 = EdgeXY(0);
    mWindow->MouseDown(0, 300, 300);
    mWindow->MouseMove(310, 300);
    mWindow->MouseMove(320, 290);
    mWindow->MouseUp(320, 290);
    EXPECT_NEAR(EdgeXY(0).x, p0.x + 2.0, 1e-9);
    EXPECT_NEAR(EdgeXY(0).y, p0.y + 1.0, 1e-9);
    EXPECT_NEAR(mLens->GetDrillFeatureAt(0)->GetStartX(), 20.0, 1e-9);
    double a = 0, x = 0, y = 0;
    ASSERT_TRUE(mScene.mHistory.GetAfterLensValues(a, x, y));
    EXPECT_NEAR(x, 2.0, 1e-12);
    EXPECT_NEAR(y, 1.0, 1e-12);
    EXPECT_EQ(a, 0.0);
    ASSERT_TRUE(mScene.mHistory.GetBeforeLensValues(a, x, y));
    EXPECT_NEAR(x, -2.0, 1e-12);

    mWindow->SetMode(NGWindowGL::kRotateLens, false);
    // Read again here because the move above has shifted the point and with it its angle.
    const double angle = EdgeShape(*mLens).GetPoint(0)->GetAngle();
    mWindow->MouseDown(0, 300, 100);
    mWindow->MouseMove(300, 280);
    mWindow->MouseUp(300, 460);
    // Only vertical travel counts, at half a degree per pixel: 100 to 460 is 360 pixels and a turn
    // of -180 degrees. The stored angle is not reduced.
    EXPECT_NEAR(EdgeShape(*mLens).GetPoint(0)->GetAngle(), angle - kPi, 1e-12)
        << "360 pixels down turn by -pi";
    ASSERT_TRUE(mScene.mHistory.GetAfterLensValues(a, x, y));
    // The recorded angle is 0.000001 larger than the turn applied to the points. At a tolerance of
    // 1e-12 that offset is part of what this line checks.
    EXPECT_NEAR(a, -kPi + 0.000001, 1e-12);
}

struct HandleCase {
    // In pixels, with dy growing downwards as mouse coordinates do.
    int dx, dy;  // from the centre
    int handle;
};

class ResizeHandles : public ViewEditorTest, public ::testing::WithParamInterface<HandleCase> {};

// The handle is chosen at the press from the offset to the window centre at (300, 300), so later
// moves do not enter into it.
TEST_P(ResizeHandles, PressPositionChoosesTheHandle) {
    mWindow->SetMode(NGWindowGL::kResizeLens, false);
    mWindow->MouseDown(0, 300 + GetParam().dx, 300 + GetParam().dy);
    EXPECT_EQ(mWindow->mResizeHandle, GetParam().handle);
    mWindow->MouseUp(300 + GetParam().dx, 300 + GetParam().dy);
}

// A mainly horizontal offset gives 0 on the right and 1 on the left; a mainly vertical one gives 2
// above and 3 below. Equal offsets give 2, even at (100, 100) below the centre. Close to the
// centre, as at (30, 30), the answer is 4 whatever the direction.
INSTANTIATE_TEST_SUITE_P(Cases, ResizeHandles,
                         ::testing::Values(HandleCase{10, -80, 2}, HandleCase{100, 100, 2},
                                           HandleCase{30, 30, 4}, HandleCase{-30, 30, 4},
                                           HandleCase{200, 20, 0}, HandleCase{-200, 20, 1},
                                           HandleCase{20, 200, 3}, HandleCase{-100, -100, 2}));

TEST_F(ViewEditorTest, DraggingTheRightHandleScalesTheRightSide) {
    // Set before the press because the factor depends on the width: 50 pixels are a tenth of 500
    // and add 0.2. Point 0 therefore goes from x 25 to 30, while point 40 on the left keeps its
    // -25.
    mWindow->mWidth = 500;
    mWindow->SetMode(NGWindowGL::kResizeLens, false);
    const NGPoint3D right = EdgeXY(0);
    const NGPoint3D left = EdgeXY(40);
    mWindow->MouseDown(0, 450, 300);
    ASSERT_EQ(mWindow->mResizeHandle, 0);
    mWindow->MouseMove(500, 300);
    EXPECT_NEAR(EdgeXY(0).x, right.x * 1.2, 1e-9) << "50 pixels at s 10 in 500: factor 1.2";
    EXPECT_NEAR(EdgeXY(40).x, left.x, 1e-9) << "the left side stays";
    mWindow->MouseUp(500, 300);
    EXPECT_NE(mScene.mHistory.After(0)->AsLens(), nullptr);
    EXPECT_EQ(mScene.mHistory.After(0)->GetId(), 8);
}

TEST_F(ViewEditorTest, SmoothSelectionWeighsTheNeighbours) {
    mLens->GetEdge()->SetEvenlySpaced(false);
    mWindow->SetMode(NGWindowGL::kSmoothSelection, false);
    // Five consecutive points 8-12 selected, the middle one dragged.
    for (int i = 8; i <= 12; ++i) {
        NGClipboardPoint p;
        p.SetFromEdgePoint(mJob.get(), mLens, i);
        mEditor->AddToSelection(&p);
    }
    // The positions are copied before the press so that each point's own shift can be measured
    // after the drag.
    std::vector<NGPoint3D> before;
    for (int i = 0; i < 80; ++i) {
        before.push_back(EdgeXY(i));
    }
    int mx = 0, my = 0;
    MouseAt(EdgeXY(10).x, EdgeXY(10).y, mx, my);
    mWindow->MouseMove(mx, my);
    mWindow->MouseDown(0, mx, my);
    ASSERT_EQ(mEditor->mSelection.Get()->mId, 10);
    mWindow->MouseMove(mx + 10, my);
    // The drag is 10 pixels or 1 mm, so each shift in mm equals the point's weight. The weights
    // are not symmetric about the dragged point 10: point 9 also moves in full, while 11 and 12
    // follow with 0.75 and 0.25.
    const double weights[5] = {0.5, 1.0, 1.0, 0.75, 0.25};
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(EdgeXY(8 + k).x - before[static_cast<size_t>(8 + k)].x, weights[k], 1e-9)
            << "point " << 8 + k;
    }
    // Points 7 and 13 are neighbours of the selection but not in it, so they must stay exactly
    // where they were, with no tolerance.
    EXPECT_EQ(EdgeXY(7), before[7]);
    EXPECT_EQ(EdgeXY(13), before[13]);
    mWindow->MouseUp(mx + 10, my);
}

TEST_F(ViewEditorTest, ModifyEdgeMovesTheSegmentEndAndKeepsTheElementReduced) {
    mJob->SetFrameType(NJob::kCustom);
    mLens->GetCustomFrame()->AddElement('B', NCustomFrame::kBevel, 5.0, 6.0);
    mWindow->SetMode(NGWindowGL::kModifyEdge, false);
    NGClipboardDataCustomEdge segment;
    segment.mElementIndex = 0;
    segment.mElementType = NCustomFrame::kBevel;
    segment.mStartAngle = 5.0;
    segment.mEndAngle = 6.0;
    // False makes the drag move the end angle and leaves the start at 5.0.
    segment.mNearStart = false;
    // Stands in for the segment a hover would have found. The press copies it to mCustomEdge2, the
    // copy the drag then works on.
    mEditor->mCustomEdge = segment;
    // Press and drag at radius 20 from the direction 6.0 to 6.5 (x negated: the lens is seen
    // from behind).
    const auto pixel = [&](double a, int& mx, int& my) {
        MouseAt(-20.0 * std::cos(a), 20.0 * std::sin(a), mx, my);
        mx += 2;
        my += 3;
    };
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    pixel(6.0, x0, y0);
    pixel(6.5, x1, y1);
    mWindow->MouseDown(0, x0, y0);
    ASSERT_EQ(mEditor->mCustomEdge2.mElementIndex, 0);
    // Move exactly by the angle between the two pixel positions.
    const NGPoint3D c = -mWindow->WindowToWorld(3, x1, y1);
    const NGPoint3D p = -mWindow->WindowToWorld(3, x0, y0);
    // The drag angle is measured from the rounded pixels and not assumed to be 0.5, so the checks
    // on the end angle can be tight at 1e-12.
    const double d = std::atan2(c.y, -c.x) - std::atan2(p.y, -p.x);
    mWindow->MouseMove(x1, y1);
    mWindow->MouseUp(x1, y1);
    const FrameElementStruct& element = mLens->GetCustomFrame()->GetElement(0);
    const double end = 6.0 + d;
    EXPECT_NEAR(element.StartAngle, 5.0, 1e-12);
    // The end goes from 6.0 to about 6.5, past a full turn of 6.283, so the frame element stores
    // about 0.217. Its end is then smaller than its start of 5.0, and readers must take that as a
    // range through zero.
    EXPECT_NEAR(element.EndAngle, end - 2.0 * kPi, 1e-12) << "the element keeps it reduced";
    EXPECT_NEAR(mEditor->mCustomEdge2.mEndAngle, end, 1e-12) << "the edit copy runs past 2 pi";
    // At radius 20 mm one pixel is 0.005 radians, so rounding both positions stays within 0.01.
    EXPECT_NEAR(d, 0.5, 0.01);
    EXPECT_NEAR(element.EndAngle, 0.217, 0.011);
}

// Setting the mode that is already active keeps a gesture in progress; a real change empties the
// path. The tool mesh lives only as long as tool simulation is on, so code outside that mode must
// expect the pointer to be null.
TEST_F(ViewEditorTest, ModeChangeResetsGestureAndBuildsTheToolMeshOnlyInToolSimulation) {
    mWindow->SetMode(NGWindowGL::kSelectFreeForm, false);
    mEditor->mFreeFormPath.push_back(NGPoint3D(1, 2, 0));
    mWindow->SetMode(NGWindowGL::kSelectFreeForm, false);
    EXPECT_EQ(mEditor->mFreeFormPath.size(), 1u) << "the same mode resets nothing";
    mWindow->SetMode(NGWindowGL::kToolSimulation, false);
    EXPECT_TRUE(mEditor->mFreeFormPath.empty());
    ASSERT_TRUE(mScene.mToolMesh);
    EXPECT_FALSE(mScene.mToolMesh->mFaces.empty());
    mWindow->SetMode(NGWindowGL::kSelectPoint, false);
    EXPECT_FALSE(mScene.mToolMesh);
}

TEST_F(ViewEditorTest, ToolSimulationHoverPicksOnlyWhileTheDiscRests) {
    mWindow->SetMode(NGWindowGL::kToolSimulation, false);
    int mx = 0, my = 0;
    MouseAt(EdgeXY(10).x, EdgeXY(10).y, mx, my);
    mWindow->MouseMove(mx, my);
    EXPECT_EQ(mEditor->mSelection.Get()->mId, -1) << "state 0: the disc follows, nothing picked";
    mEditor->mToolSimState = 1;
    // The cursor steps one pixel away and back, so the last pick is made at the same pixel that
    // gave -1 above and only the state differs.
    mWindow->MouseMove(mx + 1, my);
    mWindow->MouseMove(mx, my);
    EXPECT_EQ(mEditor->mSelection.Get()->mId, 10);
}

TEST_F(ViewEditorTest, InsertPointGoesBetweenTheSegmentEnds) {
    mLens->GetEdge()->SetEvenlySpaced(false);
    mWindow->SetMode(NGWindowGL::kInsertPoint, false);
    // The press without a segment under the cursor does nothing.
    mWindow->MouseDown(0, 300, 300);
    mWindow->MouseUp(300, 300);
    EXPECT_EQ(EdgeShape(*mLens).GetCount(), 80u);
    // Near the middle of segment 4-5 of the edge.
    const NGPoint3D mid = (EdgeXY(4) + EdgeXY(5)) * 0.5;
    // The middle of the chord lies just inside the outline at about 24.98 mm; the factor 1.01 puts
    // the cursor just outside it at about 25.23 mm. The segment is found from near it and not only
    // from on it.
    const NGPoint3D cursor = mid * 1.01;
    ASSERT_TRUE(mEditor->FindInsertSegment(cursor, mEditor->mPointA, mEditor->mPointB));
    EXPECT_EQ(mEditor->mPointA.Get()->mId, 4);
    EXPECT_EQ(mEditor->mPointB.Get()->mId, 5);
    int mx = 0, my = 0;
    MouseAt(cursor.x, cursor.y, mx, my);
    // What the feedback pass leaves: the hovered point at the cursor.
    mEditor->mSelection.MakeAtPosition(NGPoint3D(cursor.x, cursor.y, 0.0));
    // Id -1 says that no existing point is hovered, only a free position. Setting that position by
    // hand also keeps it free of pixel rounding, which lets the inserted point be checked to 1e-9.
    mEditor->mSelection.Get()->mId = -1;
    mEditor->OnInsertPoint(*mWindow, mx, my, 0);
    ASSERT_EQ(EdgeShape(*mLens).GetCount(), 81u);
    // The new point takes index 5, between its neighbours, and the old point 5 becomes point 6.
    EXPECT_NEAR(EdgeXY(5).x, cursor.x, 1e-9);
    EXPECT_NEAR(EdgeXY(5).y, cursor.y, 1e-9);
    ASSERT_GE(mScene.mHistory.AfterCount(), 1);
    EXPECT_EQ(mScene.mHistory.After(0)->GetId(), 3);
    EXPECT_EQ(mScene.mHistory.Before(0)->GetId(), 4);
}

TEST_F(ViewEditorTest, FilterSelectionByKindGivesTheShelfEntriesAndThePosition) {
    for (int i = 0; i < 3; ++i) {
        NGClipboardPoint p;
        p.SetFromEdgePoint(mJob.get(), mLens, i);
        mEditor->AddToSelection(&p);
    }
    for (int i = 5; i < 7; ++i) {
        NGClipboardPoint p;
        p.SetFromShelfPoint(mLens, i, false);
        mEditor->AddToSelection(&p);
    }
    NGClipboardPoint second;
    second.SetFromShelfPoint(mLens, 6, false);
    std::vector<NGClipboardPoint*> out;
    // A value the filter cannot return as a position, so a result left unset would show.
    int position = -7;
    NGViewEditor::FilterSelectionByKind(second, mEditor->mSelectedPoints, out, position);
    EXPECT_EQ(out.size(), 2u);
    // The position counts within the filtered list: shelf point 6 is the second of two shelf
    // entries. In the whole selection, after three edge points, it would be 4.
    EXPECT_EQ(position, 1);
}

TEST(NGViewEditorPasses, DotStepAndReferenceImagePlacement) {
    EXPECT_EQ(NGViewEditor::DotStep(200.0, 25.0), 4) << "trunc(200 / 50)";
    // 200 / 1000 truncates to 0, and a step of 0 would never advance, so the result is held at 1
    // or more.
    EXPECT_EQ(NGViewEditor::DotStep(200.0, 500.0), 1);
    // 400 x 300 pixels at 0.09 mm: 36 x 27 mm about the centre; texture column 0 (s = 0) lies
    // at the corners of model x = +18.
    const auto c = NGViewEditor::OverlayCorners(NGPoint2D(400, 300), NGPoint2D(0.09, 0.09), 0.0,
                                                NGPoint2D(0, 0));
    EXPECT_NEAR(c[0].x, -18.0, 1e-12);
    EXPECT_NEAR(c[0].y, -13.5, 1e-12);
    EXPECT_NEAR(c[1].x, 18.0, 1e-12);
    EXPECT_NEAR(c[2].y, 13.5, 1e-12);
    // The x offset is applied negated; the turn is counter-clockwise in degrees.
    const auto t =
        NGViewEditor::OverlayCorners(NGPoint2D(2, 2), NGPoint2D(1, 1), 90.0, NGPoint2D(5, 1));
    // Corner 1 starts at (1, -1), turns by 90 degrees to (1, 1) and is then shifted by (-5, 1) to
    // (-4, 2). The turn comes before the shift; the other way round the offset would be turned as
    // well.
    EXPECT_NEAR(t[1].x, -5.0 + 1.0, 1e-12);
    EXPECT_NEAR(t[1].y, 1.0 + 1.0, 1e-12);
}

}  // namespace
