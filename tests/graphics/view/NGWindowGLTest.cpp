// The lens view's window without a GL context: construction, context nesting, sibling lookup,
// coordinates, navigation, modes, the redraw rule, the view reset and the mesh rebuild.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "graphics/view/LensViewJobs.h"
#include "src/graphics/NGImage.h"
#include "src/graphics/NGTessellation.h"
#include "src/utils/core/NClock.h"
#include "src/utils/io/NXml.h"

using lensviewtest::BoxMesh;
using lensviewtest::FakeSurface;

namespace {

// Fixture for the window tests. GoogleTest builds a new fixture object per test, so each test has
// its own mScene with its own window list and history. The windows, surfaces and jobs are locals
// of the test bodies and are destroyed before TearDown runs; mScene lives on until the fixture
// itself goes.
class LensViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Starting with slow drawing on keeps CanDraw true whatever the mesh and the rebuild flag
        // say, so tests that count repaints are not held back by that rule.
        mScene.mSlowDrawing = true;
        mScene.mRebuilding = false;
        mScene.mSliceAngle = 0.0;
        mScene.mFrameCounter = 0;
        mScene.InstallLensMesh(nullptr, NGMatrix::Identity());
    }
    void TearDown() override {
        mScene.InstallLensMesh(nullptr, NGMatrix::Identity());
        // The scene keeps plain pointers to the job and its lens, and the job that a test owned is
        // already gone here. They are cleared so that nothing follows them when the scene is torn
        // down.
        mScene.mJob = nullptr;
        mScene.mLens = nullptr;
        // The clock speed is global to the program, not part of the scene. The test that nearly
        // stops the clock would slow down later tests without this.
        NUtils::NClock::SetSpeed(1.0);
    }

    NGScene mScene;

    // A window on a host that gets a context only after the construction.
    std::unique_ptr<NGWindowGL> MakeWindow(FakeSurface& surface, int kind, int width, int height,
                                           double zoom = 1.0, unsigned options = 0) {
        // The window keeps the surface's address, so a test has to declare the surface before the
        // window and let it live longer. The constructor also enters the window in mScene, which
        // is how the scene finds it for redraws and lookups.
        auto w = std::make_unique<NGWindowGL>(mScene, &surface, kind, options, zoom, 0, 0, 0, width,
                                              height);
        surface.mCanMakeCurrent = true;
        return w;
    }
};

TEST_F(LensViewTest, ConstructionTakesZoomOptionsAndModeFromTheArguments) {
    FakeSurface s1, s2, s3;
    // Height 682 with zoom 0 gives 682 / 341 = 2.0 as the default zoom, and the minimum is a
    // quarter of it, 0.5. The reset at the end of the construction then fits the box: 2.0 * 0.606
    // / 2.273, about 0.533, so mZoom differs from mDefaultZoom in a tall window.
    NGWindowGL a(mScene, &s1, 1, 0x8007, 0.0, 0, 0, 0, 300, 341 * 2);
    EXPECT_DOUBLE_EQ(a.mDefaultZoom, 2.0) << "zoom 0 takes height / 341";
    EXPECT_DOUBLE_EQ(a.mMinZoom, 0.5);
    // The construction resets the view: the default box (33 x 20) fills the narrow window.
    EXPECT_DOUBLE_EQ(a.mZoom, 2.0 * (20.0 / 33.0) / (682.0 / 300.0));
    // The constructor adds its own bits to the ones passed, so 0x8007 becomes 0x17C8007. A caller
    // cannot leave the added bits off.
    EXPECT_EQ(a.mOptions, 0x8007u | 0x17C0000u);
    EXPECT_EQ(a.mMode, NGWindowGL::kSelect);
    NGWindowGL b(mScene, &s2, 2, 0x8003, 0.85, 0, 0, 0, 300, 200);
    EXPECT_DOUBLE_EQ(b.mDefaultZoom, 0.85);
    EXPECT_EQ(b.mMode, NGWindowGL::kMove);
    NGWindowGL c(mScene, &s3, 7, 0, 0.9, 0, 0, 0, 300, 200);
    EXPECT_EQ(c.mMode, NGWindowGL::kRotate) << "a kind outside 0-4 keeps mode Rotate";
    // Windows are listed in the order of their construction. The sibling lookup returns the first
    // match, so this order decides which of two windows of one kind is found.
    ASSERT_EQ(mScene.mWindows.size(), 3u);
    EXPECT_EQ(mScene.mWindows[0], &a);
}

TEST_F(LensViewTest, HistoryRecordsTheWindowsCamera) {
    FakeSurface surface;
    auto w = MakeWindow(surface, 1, 300, 200, 1.5);
    w->mZoom = 2.0;
    w->mRotation = NGPoint3D(0.1, 0.2, 0.3);
    w->mPan = NGPoint3D(4, 5, 0);
    w->mPivot = NGPoint3D(1, 2, 3);
    NGClipboard& history = mScene.mHistory;
    history.Clear();
    EXPECT_EQ(history.GetCapacity(), 100);
    // The before entry has to hold a copy of the camera: the pan is changed straight after it, and
    // the entry must still read (4, 5, 0) below. The after call completes the step, which is why
    // AfterCount is 1.
    history.AddBeforeView(w->GetCamera(), 0);
    w->mPan.x = 0.0;
    history.AddAfterView(w->GetCamera(), 0);
    ASSERT_EQ(history.AfterCount(), 1);
    const NGViewCamera& before = history.Before(0)->AsView()->mCamera;
    EXPECT_EQ(before.mZoom, 2.0);
    EXPECT_EQ(before.mZoomMin, w->mMinZoom);
    // The camera's names differ from the window's: mZoomReset carries the default zoom given at
    // construction, and mCenter carries mPivot.
    EXPECT_EQ(before.mZoomReset, 1.5);
    EXPECT_EQ(before.mRotation, NGPoint3D(0.1, 0.2, 0.3));
    EXPECT_EQ(before.mPan, NGPoint3D(4, 5, 0));
    EXPECT_EQ(before.mCenter, NGPoint3D(1, 2, 3));
    history.Clear();
    EXPECT_EQ(mScene.mMachines.GetCurrent()->mName, "Tarvo");
}

TEST(NGImageTexture, NameZeroBindsNothing) {
    // No GL call is made for name 0: this runs without a context.
    EXPECT_FALSE(NGImage::BindTexture(0));
}

TEST_F(LensViewTest, MakeCurrentNests) {
    FakeSurface surface;
    auto w = MakeWindow(surface, 1, 300, 200);
    // Releases are counted from here, so whatever the construction did with the surface does not
    // matter to the checks below.
    const int dones = surface.mDones;
    EXPECT_TRUE(w->MakeCurrent());
    EXPECT_TRUE(w->MakeCurrent());
    // The total includes one attempt during the construction, when the surface still refused. The
    // first call here is the second attempt, and the nested call only raises the depth.
    EXPECT_EQ(surface.mMakes, 2) << "the nested call does not switch contexts again";
    EXPECT_TRUE(w->ReleaseCurrent());
    EXPECT_EQ(surface.mDones, dones) << "the outer caller still uses the context";
    EXPECT_TRUE(w->ReleaseCurrent());
    EXPECT_EQ(surface.mDones, dones + 1);
    // With the depth back at zero there is nothing to release, so the extra call reports false
    // instead of driving the depth below zero.
    EXPECT_FALSE(w->ReleaseCurrent());
    surface.mCanMakeCurrent = false;
    EXPECT_FALSE(w->MakeCurrent());
    // A failed MakeCurrent must not count as a level. The caller owes no ReleaseCurrent after
    // false, and a depth left at 1 would make the next call skip the real switch.
    EXPECT_EQ(w->mCurrentDepth, 0);
}

TEST_F(LensViewTest, SiblingLookupFindsTheFirstWindowOfAKindAndForgetsClosedWindows) {
    FakeSurface s1, s2, s3;
    auto front = MakeWindow(s1, 1, 300, 200);
    // The addresses are compared, not the values: the lookup returns a reference to the member of
    // the window found, so a write through it moves that window's view.
    EXPECT_EQ(&front->GetViewZoom(1), &front->mZoom);
    EXPECT_EQ(&front->GetViewPan(4), &front->mPan) << "no window of kind 4: its own member";
    // A miss is not cached under the kind that was asked for. The cache then holds 5, which lies
    // outside the kinds 0-4, with index -1, so a window of kind 4 opened later can still be found.
    EXPECT_EQ(front->mLookupKind, 5);
    EXPECT_EQ(front->mLookupIndex, -1);
    auto slice = MakeWindow(s2, 2, 300, 200);
    EXPECT_EQ(&front->GetViewPan(2), &slice->mPan);
    EXPECT_EQ(front->mLookupIndex, 1);
    // Closing the window takes it out of the scene's list, and the next window moves into index 1
    // while front still has that index cached for kind 2.
    slice.reset();
    auto another = MakeWindow(s3, 0, 300, 200);
    // The cached index 1 now names a window of kind 0: the cache is checked, not trusted.
    EXPECT_EQ(&front->GetViewPan(2), &front->mPan);
    another.reset();
}

TEST_F(LensViewTest, WindowToSceneMirrorsTheWindowAndAddsTheMiddleDepthAtAQuarterTurn) {
    FakeSurface surface;
    auto w = MakeWindow(surface, 1, 800, 600);
    mScene.InstallLensMesh(BoxMesh(-2.0, 6.0), NGMatrix::Identity());
    w->mZoom = 1.0;
    w->mPan = NGPoint3D(0.0, 0.0, 0.0);
    w->mRotation = NGPoint3D(0.0, 0.0, 0.0);
    // The numbers in the table rest on 10 pixels per mm, so the test stops here if the scale
    // differs.
    ASSERT_DOUBLE_EQ(w->GetViewScale(1), 10.0);
    struct Case {
        int x, y;
        double rotationY;
        double sceneX, sceneY;
    };
    // The window centre is (400, 300). Pixel (410, 290) gives x = (410 - 400 + 1) / 10 = 1.1 and y
    // = (300 - 290) / 10 = 1.0; the extra pixel comes from mirroring x at width - 1. The box runs
    // from -2 to 6, so its middle depth 2.0 is added at a quarter turn: 0.1 becomes 2.1. The last
    // row is off by 1e-12 and gets no depth, so the angle is compared exactly.
    const Case cases[] = {
        {400, 300, 0.0, 0.1, 0.0},
        {410, 290, 0.0, 1.1, 1.0},
        {400, 300, std::numbers::pi / 2.0, 2.1, 0.0},
        {400, 300, std::numbers::pi / 2.0 + 1e-12, 0.1, 0.0},
    };
    for (const Case& c : cases) {
        w->mRotation.y = c.rotationY;
        const NGPoint3D p = w->WindowToScene(1, c.x, c.y);
        EXPECT_NEAR(p.x, c.sceneX, 1e-12) << c.x << "," << c.y << " rotation " << c.rotationY;
        EXPECT_NEAR(p.y, c.sceneY, 1e-12) << c.x << "," << c.y;
        EXPECT_EQ(p.index, -1);
    }
    // World coordinates have the opposite sign in x and y to the scene coordinates of the same
    // pixel: (1.1, 1.0) becomes (-1.1, -1.0). The rotation left over from the loop plays no part
    // in this result.
    const NGPoint3D world = w->WindowToWorld(1, 410, 290);
    EXPECT_NEAR(world.x, -1.1, 1e-12);
    EXPECT_NEAR(world.y, -1.0, 1e-12);
}

TEST_F(LensViewTest, WheelNotchZoomsAboutTheCursor) {
    FakeSurface surface;
    auto w = MakeWindow(surface, 1, 400, 300);
    w->mZoom = 1.0;
    w->mPan = NGPoint3D(1.5, -2.0, 0.0);
    ASSERT_DOUBLE_EQ(w->GetViewScale(1), 12.0) << "no mesh: 12 pixels per mm";
    // The point under the cursor is read before and after the wheel step. Zooming about the cursor
    // means that the pan is corrected until both readings agree; a cursor away from the centre and
    // a pan other than zero make a missing correction visible.
    const NGPoint3D before = w->WindowToWorld(1, 120, 80);
    w->MouseWheel(120, 80, 120);
    EXPECT_NEAR(w->mZoom, 1.24, 1e-12);
    // The scale stays 12 without a mesh; the pan keeps the point, whatever the scale does.
    const NGPoint3D after = w->WindowToWorld(1, 120, 80);
    EXPECT_NEAR(after.x, before.x, 1e-12);
    EXPECT_NEAR(after.y, before.y, 1e-12);
    EXPECT_GE(surface.mRepaints, 1) << "the view is drawn at once while drawing is allowed";
}

TEST_F(LensViewTest, ZoomDragIsClampedToAQuarterOfTheStartAndToTheHeight) {
    FakeSurface surface;
    auto w = MakeWindow(surface, 1, 400, 300, 1.0);
    w->SetModeByName("Zoom", false);
    w->MouseDown(0, 200, 150);
    // Dragging up shrinks and dragging down enlarges. The distances are far beyond the window so
    // that both clamps act: 1.0 / 4 = 0.25 below, and the window height, 300, above.
    w->MouseMove(200, 150 - 10000);
    EXPECT_DOUBLE_EQ(w->mZoom, 0.25);
    w->MouseMove(200, 150 + 100000);
    EXPECT_DOUBLE_EQ(w->mZoom, 300.0);
    w->MouseUp(200, 150 + 100000);
    EXPECT_FALSE(w->mMouseDown);
}

TEST_F(LensViewTest, SliceDragSetsTheAngleOfTheCursorDirection) {
    FakeSurface surface;
    auto w = MakeWindow(surface, 1, 400, 300);
    mScene.InstallLensMesh(BoxMesh(), NGMatrix::Identity());
    // With no pan the slice turns about the window centre, (200, 150), from which the directions
    // in the table are measured.
    w->mPan = NGPoint3D(0.0, 0.0, 0.0);
    struct Case {
        int x, y;
        double angle;
    };
    // Window y grows downwards, so a cursor above the centre gives +pi/2 and one below gives
    // -pi/2. Straight left gives -pi, not +pi. At the centre itself there is no direction, and the
    // angle is 0.
    const Case cases[] = {{300, 150, 0.0},
                          {200, 50, std::numbers::pi / 2.0},
                          {200, 250, -std::numbers::pi / 2.0},
                          {100, 150, -std::numbers::pi},
                          {200, 150, 0.0}};
    for (const Case& c : cases) {
        // No direction yields 123, so a drag that sets nothing shows up, even in the cases that
        // expect 0.
        mScene.mSliceAngle = 123.0;
        w->MouseDown(0, 200, 150);
        // The move stops one pixel to the right of the target and the release lands on it. The
        // exact angle can therefore come only from MouseUp, which has to take its own position
        // into account.
        w->MouseMove(c.x + 1, c.y);
        w->MouseUp(c.x, c.y);
        EXPECT_NEAR(mScene.mSliceAngle, c.angle, 1e-12) << c.x << "," << c.y;
    }
}

TEST_F(LensViewTest, RightAndMiddleDragsNeverEndWithASliceStep) {
    FakeSurface surface;
    auto w = MakeWindow(surface, 1, 400, 300);
    mScene.InstallLensMesh(BoxMesh(), NGMatrix::Identity());
    ASSERT_EQ(w->mMode, NGWindowGL::kSelect);
    mScene.mSliceAngle = 0.5;
    const double zoom = w->mZoom;
    // Button 1 is the right one and 2 the middle one; the mode stays Select throughout. The button
    // pressed at the start must still be known at the release, or MouseUp would fall back to the
    // mode's slice step and overwrite the 0.5.
    w->MouseDown(1, 200, 150);
    w->MouseMove(250, 160);
    w->MouseUp(300, 200);
    EXPECT_DOUBLE_EQ(mScene.mSliceAngle, 0.5) << "a right drag zooms, start to end";
    EXPECT_GT(w->mZoom, zoom);
    const NGPoint3D pan = w->mPan;
    w->MouseDown(2, 200, 150);
    w->MouseMove(210, 150);
    w->MouseUp(230, 150);
    EXPECT_DOUBLE_EQ(mScene.mSliceAngle, 0.5) << "a middle drag pans, start to end";
    // The cursor goes from 200 to 230 in two steps, and the pan has to cover all 30 pixels, the
    // last 20 of them in MouseUp. The scale is read now because the right drag has changed the
    // zoom.
    EXPECT_NEAR(w->mPan.x - pan.x, 30.0 / w->GetViewScale(1), 1e-9);
}

TEST_F(LensViewTest, ThreeDViewRotatesWithTheLeftButtonOnlyInRotateMode) {
    FakeSurface surface;
    auto w = MakeWindow(surface, 0, 400, 300);
    const NGPoint3D start = w->mRotation;
    // No mode is set first, so this relies on a window of kind 0 starting in Rotate. One pixel
    // turns the view by pi/360, half a degree: 20 pixels right add 10 degrees about y, and 20
    // pixels up add 10 degrees about x.
    w->MouseDown(0, 100, 100);
    w->MouseMove(110, 90);
    w->MouseUp(120, 80);
    EXPECT_NEAR(w->mRotation.y - start.y, 20 * std::numbers::pi / 360.0, 1e-12);
    EXPECT_NEAR(w->mRotation.x - start.x, 20 * std::numbers::pi / 360.0, 1e-12);
    w->SetModeByName("Select", false);
    const NGPoint3D held = w->mRotation;
    w->MouseDown(0, 100, 100);
    w->MouseMove(150, 150);
    w->MouseUp(160, 160);
    EXPECT_EQ(w->mRotation, held) << "a left drag in mode Select does nothing in the 3-D view";
}

TEST_F(LensViewTest, ModeNamesAreExactAndTheSameModeChangesNothing) {
    FakeSurface surface;
    auto w = MakeWindow(surface, 1, 400, 300);
    w->SetModeByName("Rotate", false);
    ASSERT_EQ(w->mMode, NGWindowGL::kRotate);
    w->SetModeByName("select", true);
    EXPECT_EQ(w->mMode, NGWindowGL::kRotate) << "names are case-sensitive";
    w->SetModeByName("Select", false);
    EXPECT_EQ(w->mMode, NGWindowGL::kSelect);
    const int repaints = surface.mRepaints;
    w->SetMode(NGWindowGL::kSelect, true);
    EXPECT_EQ(surface.mRepaints, repaints) << "the active mode again draws nothing";
    w->SetModeByName("ToolSimulation", true);
    EXPECT_EQ(w->mMode, 15);
    EXPECT_EQ(surface.mRepaints, repaints + 1);
}

TEST_F(LensViewTest, ResetViewFitsTheDefaultBoxToTheWindow) {
    struct Case {
        int width, height;
        double fill;
    };
    // The fit factor is the box ratio 20/33 over the window ratio, capped at 1. For 400 x 300 it
    // is 0.606 / 0.75 = 0.808, giving zoom 0.727; for 300 x 150 it would be 1.21, so the cap
    // leaves the default 0.9.
    for (const Case& c : {Case{400, 300, (20.0 / 33.0) / 0.75}, Case{300, 150, 1.0}}) {
        FakeSurface surface;
        auto w = MakeWindow(surface, 1, c.width, c.height, 0.9);
        w->mZoom = 3.0;
        w->mPan = NGPoint3D(4.0, 5.0, 6.0);
        w->ResetView(false, false);
        EXPECT_NEAR(w->mZoom, 0.9 * c.fill, 1e-12) << c.width << "x" << c.height;
        EXPECT_EQ(w->mPan, NGPoint3D(0.0, 0.0, 0.0));
        EXPECT_EQ(w->mRotation, NGPoint3D(0.0, std::numbers::pi, 0.0));
    }
    EXPECT_NEAR((20.0 / 33.0) / 0.75, 0.808, 0.001);
    FakeSurface surface;
    // Kind 2 is reset to its plain default zoom without the box fit, which would have given about
    // 0.687 here, and to no rotation instead of the half turn about y that kind 1 gets.
    auto slice = MakeWindow(surface, 2, 400, 300, 0.85);
    slice->mZoom = 3.0;
    slice->mRotation = NGPoint3D(1.0, 2.0, 3.0);
    slice->mPan = NGPoint3D(1.0, 2.0, 3.0);
    slice->ResetView(false, false);
    EXPECT_DOUBLE_EQ(slice->mZoom, 0.85);
    EXPECT_EQ(slice->mRotation, NGPoint3D(0.0, 0.0, 0.0));
    EXPECT_EQ(slice->mPan, NGPoint3D(0.0, 0.0, 0.0));
    const double zoom = slice->mZoom;
    slice->SetViewKind(2, true);
    EXPECT_DOUBLE_EQ(slice->mZoom, zoom) << "the same kind does not reset the view";
}

TEST_F(LensViewTest, CanDrawFollowsRebuildBlinkingAndSlowDrawing) {
    struct Case {
        bool rebuilding, mesh, blinking, slow, canDraw;
    };
    // The columns are rebuilding, mesh, blinking, slow and the expected answer. Slow drawing wins
    // over the rest; without it, a rebuild or a mesh with blinking colors stops the drawing.
    const Case cases[] = {
        {true, true, false, false, false},  {true, true, false, true, true},
        {false, false, false, false, true}, {false, true, false, false, true},
        {false, true, true, false, false},  {false, true, true, true, true},
    };
    for (const Case& c : cases) {
        mScene.InstallLensMesh(c.mesh ? BoxMesh() : nullptr, NGMatrix::Identity());
        // The blinking flag belongs to the mesh, so there is nowhere to set it in the row without
        // one.
        if (c.mesh) {
            mScene.mLensMesh->mHasBlinkingColors = c.blinking;
        }
        mScene.mRebuilding = c.rebuilding;
        mScene.mSlowDrawing = c.slow;
        EXPECT_EQ(mScene.CanDraw(), c.canDraw) << c.rebuilding << c.mesh << c.blinking << c.slow;
    }
    mScene.mRebuilding = false;
}

TEST_F(LensViewTest, RedrawAllCountsALoopOverSixtyFourMillisecondsAsSlow) {
    // The program clock all but stands still; each loop moves it by exactly the time asked.
    NUtils::NClock::SetSpeed(1e-9);
    FakeSurface surface;
    auto w = MakeWindow(surface, 1, 400, 300);
    for (const auto& [spent, slow] : {std::pair{64u, false}, std::pair{65u, true}}) {
        // The hook spends the time inside the repaint, where the redraw loop measures it, and then
        // removes itself so that a second repaint in the same loop adds nothing.
        surface.mOnRepaint = [&, ms = spent] {
            NUtils::NClock::SetCounter(GetMilliseconds() + ms);
            surface.mOnRepaint = nullptr;
        };
        mScene.RedrawAll(true, false);
        // The limit itself still counts as fast: 64 ms clears the flag, which SetUp had left on,
        // and 65 ms sets it again. RedrawAll thus writes the flag both ways.
        EXPECT_EQ(mScene.mSlowDrawing, slow) << spent << " ms";
    }
}

TEST_F(LensViewTest, RedrawAllLeavesADragToItselfWhileDrawingIsSlow) {
    FakeSurface s1, s2;
    auto a = MakeWindow(s1, 1, 400, 300);
    auto b = MakeWindow(s2, 2, 400, 300);
    // A drag in one window holds back the unforced redraw of both, since the scene refreshes its
    // windows together.
    a->mMouseDown = true;
    mScene.mSlowDrawing = true;
    const int counter = mScene.mFrameCounter;
    mScene.RedrawAll(false, false);
    EXPECT_EQ(s1.mRepaints + s2.mRepaints, 0);
    EXPECT_EQ(mScene.mFrameCounter, counter) << "not even the blinking advances";
    // RedrawAll measures its own loop and rewrites the flag, so it is set again before the next
    // call. The forced call then draws both windows in spite of the drag.
    mScene.mSlowDrawing = true;
    mScene.RedrawAll(true, false);
    EXPECT_EQ(s1.mRepaints, 1);
    EXPECT_EQ(s2.mRepaints, 1);
    a->mMouseDown = false;
    // Not forced and slow: only every sixteenth refresh draws.
    mScene.mFrameCounter = 0;
    int drawn = 0;
    for (int i = 0; i < 32; ++i) {
        // A quick fake repaint would clear the flag and let the following refreshes draw, so it is
        // set on each pass. 32 refreshes at one in sixteen give 2 drawings.
        mScene.mSlowDrawing = true;
        const int before = s1.mRepaints;
        mScene.RedrawAll(false, false);
        drawn += s1.mRepaints - before;
    }
    EXPECT_EQ(drawn, 2);
}

// ---- Mesh rebuild ----

TEST_F(LensViewTest, RebuildShowsTheJobWithoutChangingIt) {
    FakeSurface surface;
    auto w = MakeWindow(surface, 1, 400, 300, 0.9);
    auto job = lensviewtest::MakeJob(false);
    NLens& lens = *job->GetActiveFinishedLens();
    // What the view would change on the lens itself: a cross curve unlike the base curve, rule
    // offsets.
    lens.GetFrontCurve()->SetBaseCurve(4.0);
    lens.GetFrontCurve()->SetCrossCurve(5.5);
    lens.SetBevelOffset(0.3);
    lens.SetShelfOffset(0.2);
    // The job is compared as its whole XML text, so a change to anything it saves is caught, not
    // just to the three values read back below.
    const auto saved = [&] {
        NUtils::NXmlDocument document;
        NUtils::NXmlElement root = document.CreateRoot("Job");
        job->WriteXml(root);
        return document.ToText();
    };
    const std::string before = saved();
    mScene.mSliceAngle = 0.1;
    ASSERT_TRUE(mScene.RebuildLensMesh(job.get(), false, false));
    EXPECT_EQ(saved(), before);
    EXPECT_DOUBLE_EQ(lens.GetFrontCurve()->GetCrossCurve(), 5.5);
    EXPECT_DOUBLE_EQ(lens.GetBevelOffset(), 0.3);
    EXPECT_DOUBLE_EQ(lens.GetShelfOffset(), 0.2);
    EXPECT_EQ(mScene.mLens, &lens) << "edits act on the job's own lens";
    EXPECT_EQ(mScene.mJob, job.get());
    ASSERT_TRUE(mScene.mLensMesh);
    EXPECT_FALSE(mScene.mRebuilding);
    EXPECT_FALSE(mScene.mEdgeIntersections.empty()) << "the slice follows the new mesh";
}

TEST_F(LensViewTest, RebuildMeshesWhatTheLensItselfGives) {
    FakeSurface surface;
    auto w = MakeWindow(surface, 0, 400, 300, 0.9);
    auto job = lensviewtest::MakeJob(false);
    ASSERT_TRUE(mScene.RebuildLensMesh(job.get(), false, false));
    // The reference mesh is built straight from the job's lens. It needs the same build settings
    // as the rebuild, or the vertex and face counts could not be compared.
    NGMesh direct;
    ASSERT_TRUE(direct.BuildLens(job->GetActiveFinishedLens(), 20, false, 0.0));
    EXPECT_EQ(mScene.mLensMesh->mVertices.size(), direct.mVertices.size());
    EXPECT_EQ(mScene.mLensMesh->mFaces.size(), direct.mFaces.size());
    EXPECT_NEAR(mScene.mLensMesh->GetSlotSize(0).z, direct.GetSlotSize(0).z, 1e-6);
}

TEST_F(LensViewTest, AMissingJobEyeOrLensKeepsTheMesh) {
    FakeSurface surface;
    auto w = MakeWindow(surface, 1, 400, 300, 0.9);
    auto job = lensviewtest::MakeJob(false);
    ASSERT_TRUE(mScene.RebuildLensMesh(job.get(), false, false));
    const NGMesh* mesh = mScene.mLensMesh.get();
    EXPECT_FALSE(mScene.RebuildLensMesh(nullptr, false, false));
    auto noEye = lensviewtest::MakeJob(false);
    *noEye->GetActiveEyeRef() = 0;
    ASSERT_EQ(noEye->GetActiveEye(), nullptr);
    // The failing call asks for the defaults to be committed as well, and must still leave the
    // scene's mesh and job as the earlier rebuild set them.
    EXPECT_FALSE(mScene.RebuildLensMesh(noEye.get(), true, false));
    EXPECT_EQ(mScene.mLensMesh.get(), mesh);
    EXPECT_EQ(mScene.mJob, job.get());
    // The flag has to be cleared on the failing paths too. Left on, it would make CanDraw refuse
    // once drawing is no longer slow, and the views would stay still.
    EXPECT_FALSE(mScene.mRebuilding);
}

// mHasShelfCut tells what the mesher did, not what was requested: it needs both a shelf path on
// the lens and a tool that cuts one. The three builds cover both present, a tool that cuts none,
// and a path that is absent.
TEST_F(LensViewTest, ShelfCutIsReportedOnlyWhenMade) {
    FakeSurface surface;
    auto w = MakeWindow(surface, 0, 400, 300, 0.9);
    auto job = lensviewtest::MakeJob(true);
    ASSERT_TRUE(mScene.RebuildLensMesh(job.get(), false, false));
    EXPECT_TRUE(mScene.mLensMesh->mHasShelfCut);
    job->GetActiveEye()->SetShelvingTool(8);
    ASSERT_TRUE(mScene.RebuildLensMesh(job.get(), false, false));
    EXPECT_FALSE(mScene.mLensMesh->mHasShelfCut) << "tool 8 cuts no shelf";
    // A shelving tool on a lens without a shelf path: the cut is asked for but not made.
    auto plain = lensviewtest::MakeJob(false);
    plain->GetActiveEye()->SetShelvingTool(1);
    ASSERT_TRUE(mScene.RebuildLensMesh(plain.get(), false, false));
    EXPECT_FALSE(mScene.mLensMesh->mHasShelfCut) << "asked for, not made";
}

TEST_F(LensViewTest, CommitDefaultsGiveTheJobsLensTheCutterOfItsFrameType) {
    FakeSurface surface;
    auto w = MakeWindow(surface, 1, 400, 300, 0.9);
    auto job = lensviewtest::MakeJob(false);
    job->SetFrameType(NJob::kGroove);
    // The second argument, true, writes the defaults to the job's own lens, unlike the rebuilds
    // with false, which leave the job unchanged. For a groove the height is negative, and the
    // front width is half the total width.
    ASSERT_TRUE(mScene.RebuildLensMesh(job.get(), true, false));
    const NCutterBevelData& cutter = job->GetActiveFinishedLens()->GetCutterBevelData();
    EXPECT_DOUBLE_EQ(cutter.GetBevelHeight(), -0.5);
    EXPECT_DOUBLE_EQ(cutter.GetTotalWidth(), 0.5);
    EXPECT_DOUBLE_EQ(cutter.GetFrontWidth(), 0.25);
    EXPECT_DOUBLE_EQ(cutter.GetBevelZPosition(), 0.6);
}

TEST_F(LensViewTest, ClosingOneViewEmptiesTheOtherUntilARebuild) {
    FakeSurface s1, s2;
    auto front = MakeWindow(s1, 1, 400, 300, 0.9);
    auto slice = MakeWindow(s2, 2, 400, 300, 0.85);
    auto job = lensviewtest::MakeJob(false);
    ASSERT_TRUE(mScene.RebuildLensMesh(job.get(), false, false));
    // The mesh belongs to the scene and is shared by its windows, yet closing any of them drops
    // it. The remaining view falls back to the scale without a mesh, 12, until the next rebuild.
    front.reset();
    EXPECT_FALSE(mScene.mLensMesh);
    EXPECT_DOUBLE_EQ(slice->GetViewScale(2), 12.0);
    ASSERT_TRUE(mScene.RebuildLensMesh(job.get(), false, false));
    EXPECT_TRUE(mScene.mLensMesh);
    EXPECT_EQ(mScene.mWindows.size(), 1u);
}

TEST(NGArbProgram, AnErrorOnTheThirdLineIsReportedAsLineTwo) {
    const std::string text = "!!ARBvp1.0\nMOV result.position, vertex.position;\nBAD x;\nEND\n";
    // The position points into the middle of the word, so the whole line has to be found in both
    // directions from it. Lines are counted from 0: the header is 0, MOV is 1 and BAD is 2.
    const int position = static_cast<int>(text.find("BAD")) + 2;
    EXPECT_EQ(NGArbProgram::DescribeError(text, position), "Error at line 2:\n\"BAD x;\"\n");
    // Text without a line break: the line then runs from the start to the end of the text.
    EXPECT_EQ(NGArbProgram::DescribeError("!!ARBfp1.0 X", 5),
              "Error at line 0:\n\"!!ARBfp1.0 X\"\n");
}

}  // namespace
