// The collision display without a GL context (offscreen platform): the view it starts with, its
// rotation's normalisation, wheel and keys, the tick grids and step widths, the box faces, the
// projection, the trackball; its refresh timer in both modes over a fake machine; the frame it
// copies from the model while checked moves run on another thread; and the diagnostics screen's
// way to it over an offline machine.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DiagnosticsOfflineRig.h"
#include "Misc/RecordingErrorHandler.h"
#include "UI/Diagnostics/CollisionDisplay.h"
#include "UI/Diagnostics/CollisionScene.h"
#include "UI/Diagnostics/DiagnosticsScreen.h"
#include "UI/Items/QtMessageService.h"
#include "UI/Screens/RunSettings.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/FormTimer.h"
#include "UiTestSupport.h"
#include "cycles/CycleRig.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/model/NMachine.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NMessageService.h"
#include "support/FakeCycleMachine.h"

namespace collisiondisplaytest {

using ozcollide::NMatrix4;
using ozcollide::Vec3f;

// The tests pass this view size to the scenes they build, and their pan expectations divide by
// half of it: 508 across and 355 up. The button test expects the same fractions from a real
// display window, so these two numbers have to agree with the size of that window's view.
constexpr int kWidth = 1016;
constexpr int kHeight = 710;

void EnsureApplication() {
    uitest::EnsureApplication("ui_diagnostics");
}

// The standard rotation matrices of the angle about an axis, rows of columns.
using Matrix3 = std::array<std::array<double, 3>, 3>;
// Elements are addressed as [row][column]. A positive angle turns counter-clockwise when looking
// along the axis towards the origin: axis 2 with 90 degrees takes (1, 0, 0) to (0, 1, 0). An axis
// other than 0 or 1 is taken as Z.
Matrix3 Rotation(int axis, double degrees) {
    const double a = degrees * M_PI / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    switch (axis) {
        case 0:
            return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
        case 1:
            return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
        default:
            return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
    }
}
Matrix3 Product(const Matrix3& a, const Matrix3& b) {
    // The braces zero the matrix, which the sums below rely on. As the product acts on column
    // vectors, b turns first and a second.
    Matrix3 c{};
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) {
            for (int i = 0; i < 3; ++i) {
                c[r][k] += a[r][i] * b[i][k];
            }
        }
    }
    return c;
}

// The view's matrix (column order) applied to a vector.
Vec3f Apply(const NMatrix4& m, const Vec3f& v) {
    // In column order the element at row r, column c has index 4 * c + r, so the x row is 0, 4, 8.
    // The translation in 12 to 14 is left out, because only directions are turned here.
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}
// The inverse of a rotation (its transpose) applied to a vector.
Vec3f ApplyInverse(const NMatrix4& m, const Vec3f& v) {
    // Reading 0, 1, 2 in sequence takes a column where Apply takes a row. This undoes Apply only
    // while the matrix is a pure rotation; with a scale of 2 the round trip would return the
    // vector four times as long.
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
            m[8] * v.x + m[9] * v.y + m[10] * v.z};
}

// Corners are compared exactly and in order. Callers capture one and the same position repeatedly,
// so even the smallest difference means that the model's parts stood elsewhere. Normals are not
// compared.
bool SameFrame(const TCollisionFrame& a, const TCollisionFrame& b) {
    // The sizes are settled first because the loops index b with a's bounds.
    if (a.boxFaces.size() != b.boxFaces.size() || a.triangles.size() != b.triangles.size()) {
        return false;
    }
    for (size_t i = 0; i < a.boxFaces.size(); ++i) {
        if (a.boxFaces[i].corners != b.boxFaces[i].corners) {
            return false;
        }
    }
    for (size_t i = 0; i < a.triangles.size(); ++i) {
        if (a.triangles[i].corners != b.triangles[i].corners) {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- the scene

TEST(CollisionScene, TheViewStartsTurnedAsBuiltWithScaleOneAndStepFive) {
    // The innermost product acts first: -90 about X, then 13 about X, together -77, then -65 about
    // Y and at last -12 about Z. Swapping two turns about different axes would give another view.
    const TCollisionScene scene(TCollisionScene::kCollisionDisplay, kWidth, kHeight);
    // Each turn on top of the previous one: about X by -90 and 13 degrees, Y by -65, Z by -12.
    const Matrix3 expected =
        Product(Rotation(2, -12.0),
                Product(Rotation(1, -65.0), Product(Rotation(0, 13.0), Rotation(0, -90.0))));
    const NMatrix4& m = scene.GetRotation();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // The scene's matrix is in column order while the expected one is [row][column], hence
            // the index: row 1, column 2 is element 9. The tolerance covers float elements against
            // double arithmetic.
            EXPECT_NEAR(m[static_cast<size_t>(4 * c + r)], expected[r][c], 1e-6)
                << "row " << r << " column " << c;
        }
    }
    EXPECT_EQ(m[15], 1.0f);
    EXPECT_EQ(scene.GetScale(), 1.0f);
    EXPECT_EQ(scene.GetStepWidth(), 5.0f);
    EXPECT_TRUE(scene.IsStepChecked(TCollisionScene::kStep5));
    EXPECT_EQ(scene.GetPanX(), 0.0f);
    EXPECT_EQ(scene.GetPanY(), 0.0f);
    EXPECT_TRUE(scene.GetTickSegments().empty());
}

TEST(CollisionScene, NormalizeRotationClearsTheTranslationAndScalesEachTripleToOne) {
    // Starting from zeros leaves the triple (1, 5, 9) without length. It has to come out as zeros,
    // which a plain division by its length would not give.
    NMatrix4 m{};
    // Triple (0, 4, 8) of length 5; (1, 5, 9) empty; (2, 6, 10) of length 1.
    m[0] = 3.0f;
    m[8] = 4.0f;
    m[6] = 1.0f;
    // Everything outside the 3x3 part gets a conspicuous 7, so that an element left untouched
    // shows. Afterwards 15 must be 1 and the others 0.
    for (size_t i : {3u, 7u, 11u, 12u, 13u, 14u, 15u}) {
        m[i] = 7.0f;
    }
    TCollisionScene::NormalizeRotation(m);
    // The first triple has length sqrt(9 + 16) = 5, so 3 becomes 0.6 at index 0 and 4 becomes 0.8
    // at index 8. The 1 at index 6 already has unit length and stays.
    const NMatrix4 expected = {0.6f, 0, 0, 0, 0, 0, 1, 0, 0.8f, 0, 0, 0, 0, 0, 0, 1};
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(m[i], expected[i]) << "element " << i;
    }

    // A turned view scaled by two comes back to the turned view.
    NMatrix4 scaled = TCollisionScene::InitialRotation();
    // Doubling touches all sixteen elements, the corner element 15 included, so each triple has
    // length 2 and the corner is 2 before the call.
    for (float& element : scaled) {
        element *= 2.0f;
    }
    TCollisionScene::NormalizeRotation(scaled);
    const NMatrix4 initial = TCollisionScene::InitialRotation();
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_NEAR(scaled[i], initial[i], 1e-6) << "element " << i;
    }
}

TEST(CollisionScene, TheWheelZoomsInAlwaysAndOutOnlyAboveOneTwentieth) {
    struct Case {
        const char* what;
        // Each press halves the scale: four give 0.0625, just above the limit, and five give
        // 0.03125, below it.
        int halvings;  // numeric-pad minus presses first
        std::vector<std::pair<int, bool>> wheel;
        float scale;
        const char* text;
    };
    // In the fourth case the first step passes, since 0.0625 is above 0.05, and leaves -0.0575.
    // The second step is then refused, so the expected value contains 0.12 only once. The long
    // decimals are the float values as text: 1.05f is really 1.04999995231628.
    const Case cases[] = {
        {"a zoom button's step in", 0, {{50, false}}, 1.05f, "Scale: 1.04999995231628"},
        {"the wheel's usual step out", 1, {{-120, false}}, 0.38f, "Scale: 0.379999995231628"},
        {"with Shift", 0, {{-120, true}}, 1.0f - 0.6f, "Scale: 0.399999976158142"},
        {"a step out from above 0.05 is taken whole",
         4,
         {{-120, false}, {-120, false}},
         0.0625f - 0.12f,
         "Scale: -0.057499997317791"},
        {"no step out at 0.05 or less", 5, {{-120, false}}, 0.03125f, "Scale: 0.03125"},
        {"a step in from there", 5, {{120, false}}, 0.03125f + 0.12f, "Scale: 0.151250004768372"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TCollisionScene scene(TCollisionScene::kCollisionDisplay, kWidth, kHeight);
        for (int i = 0; i < c.halvings; ++i) {
            EXPECT_FALSE(scene.Key(TCollisionScene::kPadMinus, false)) << "no test, no panel";
        }
        // The key presses have changed the scale by now, yet the text still has no number; it gets
        // one from the wheel.
        EXPECT_EQ(scene.GetScaleText(), "Scale:");
        for (const auto& [delta, shift] : c.wheel) {
            scene.Wheel(delta, shift);
        }
        // Exact comparison works because the expected values are written as the same float
        // operations, for example 0.0625f - 0.12f, and not as rounded decimals.
        EXPECT_EQ(scene.GetScale(), c.scale);
        EXPECT_EQ(scene.GetScaleText(), c.text);
    }
}

TEST(CollisionScene, KeysJogOnlyTheDisplaysOwnCopy) {
    using Read = std::function<double(const TCollisionScene&)>;
    // The readers turn positions, flags and the scale alike into a double, so that one table
    // covers all keys. A flag that switches on then counts as a change of 1.
    const Read x = [](const TCollisionScene& s) { return s.GetPosition().x; };
    const Read y = [](const TCollisionScene& s) { return s.GetPosition().y; };
    const Read z = [](const TCollisionScene& s) { return s.GetPosition().z; };
    const Read b = [](const TCollisionScene& s) { return s.GetPosition().b; };
    const Read c = [](const TCollisionScene& s) { return s.GetPosition().c; };
    const Read clamp = [](const TCollisionScene& s) { return s.GetConfig().mLensClampOpen; };
    const Read storeOpen = [](const TCollisionScene& s) { return s.GetConfig().mToolStoreOpen; };
    const Read extended = [](const TCollisionScene& s) { return s.GetConfig().mToolStoreExtended; };
    const Read lowered = [](const TCollisionScene& s) { return s.GetConfig().mProbeLowered; };
    const Read tips = [](const TCollisionScene& s) { return s.GetConfig().mProbesOpen; };
    const Read offX = [](const TCollisionScene& s) { return s.GetConfig().mProbeOffsetX; };
    const Read offY = [](const TCollisionScene& s) { return s.GetConfig().mProbeOffsetY; };
    const Read offZ = [](const TCollisionScene& s) { return s.GetConfig().mProbeOffsetZ; };
    const Read scale = [](const TCollisionScene& s) { return s.GetScale(); };
    struct Case {
        int key;
        bool ctrl;
        // The table points at the readers declared above, which live until the test ends.
        const Read* read;
        double change;
        bool refresh;
    };
    // Positions move by the step width, 5 at the start, and Ctrl reverses them. The probe offsets
    // move by 1 regardless of that step. The pad keys double or halve the scale, from 1 to 2 or to
    // 0.5, and ask for no refresh. kNoKey changes nothing it is checked for but does ask for one,
    // while an unassigned key does neither.
    const Case cases[] = {
        {'X', false, &x, 5, true},
        {'X', true, &x, -5, true},
        {'Y', false, &y, 5, true},
        {'Y', true, &y, -5, true},
        {'Z', false, &z, 5, true},
        {'Z', true, &z, -5, true},
        {'A', false, &b, 5, true},
        {'A', true, &b, -5, true},
        {'C', false, &clamp, 1, true},
        {'C', true, &clamp, 1, true},
        {'T', false, &storeOpen, 1, true},
        {'E', false, &extended, 1, true},
        {'P', false, &lowered, 1, true},
        {'O', true, &tips, 1, true},
        {'S', false, &offX, -1, true},
        {'D', true, &offX, 1, true},
        {'F', false, &offY, -1, true},
        {'G', false, &offY, 1, true},
        {'H', false, &offZ, -1, true},
        {'J', false, &offZ, 1, true},
        {TCollisionScene::kPadPlus, false, &scale, 1, false},
        {TCollisionScene::kPadMinus, false, &scale, -0.5, false},
        {TCollisionScene::kNoKey, false, &x, 0, true},
        {'Q', false, &x, 0, false},
        {'B', true, &b, 0, false},
        {-1, false, &c, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "key " << k.key << (k.ctrl ? " with Ctrl" : ""));
        // A new scene for each key keeps the cases independent: the flags start out off again and
        // the scale starts at 1.
        TCollisionScene scene(TCollisionScene::kCollisionDisplay, kWidth, kHeight);
        const double before = (*k.read)(scene);
        EXPECT_EQ(scene.Key(k.key, k.ctrl), k.refresh);
        EXPECT_DOUBLE_EQ((*k.read)(scene)-before, k.change);
    }
}

// Choosing an item clears the other two and flips its own check. A second click on the same item
// therefore leaves none checked, so the checks alone do not tell which width is in force.
TEST(CollisionScene, StepWidthItemsAreRadioItemsThatAClickCanUncheck) {
    TCollisionScene scene(TCollisionScene::kCollisionDisplay, kWidth, kHeight);
    const auto checked = [&scene] {
        return std::array<bool, 3>{scene.IsStepChecked(TCollisionScene::kStep5),
                                   scene.IsStepChecked(TCollisionScene::kStep1),
                                   scene.IsStepChecked(TCollisionScene::kStep01)};
    };
    scene.ChooseStepWidth(TCollisionScene::kStep1);
    EXPECT_EQ(checked(), (std::array<bool, 3>{false, true, false}));
    EXPECT_EQ(scene.GetStepWidth(), 1.0f);
    scene.ChooseStepWidth(TCollisionScene::kStep1);
    EXPECT_EQ(checked(), (std::array<bool, 3>{false, false, false}));
    EXPECT_EQ(scene.GetStepWidth(), 1.0f) << "unchecked, the width is still chosen";
    scene.ChooseStepWidth(TCollisionScene::kStep01);
    EXPECT_EQ(checked(), (std::array<bool, 3>{false, false, true}));
    scene.Key('X', false);
    // The step is stored as a float, and 0.1f widened to double is about 0.1000000015. Comparing
    // with a plain 0.1 would fail.
    EXPECT_DOUBLE_EQ(scene.GetPosition().x, static_cast<double>(0.1f));
}

TEST(CollisionScene, EachTickGridReachesFromMinusToPlusAThousandOnEveryAxis) {
    struct Case {
        TCollisionScene::TTickGrid grid;
        size_t ticks;
        float half;
    };
    // The tick counts include both ends: 2000 / 100 + 1 = 21, 2000 / 10 + 1 = 201 and 2000 / 1 + 1
    // = 2001. The half lengths make the coarser ticks longer: 8, 4 and 1 units in full.
    const Case cases[] = {{TCollisionScene::kTicks100, 21, 4.0f},
                          {TCollisionScene::kTicks10, 201, 2.0f},
                          {TCollisionScene::kTicks1, 2001, 0.5f}};
    size_t all = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        const std::vector<TCollisionSegment> ticks = TCollisionScene::Ticks(c.grid);
        // An assertion that stops the test, as the indexing below relies on this size.
        ASSERT_EQ(ticks.size(), c.ticks * 6) << "two segments a tick on each of three axes";
        // The first and last ticks of X, then Y and Z.
        for (int axis = 0; axis < 3; ++axis) {
            // The segments are grouped by axis, ticks * 2 to a group. In the grid of 21 ticks, Y
            // takes the indices 42 to 83, so its first segment is 42 and its last is 2 * 42 - 1 =
            // 83.
            const TCollisionSegment& first = ticks[static_cast<size_t>(axis) * c.ticks * 2];
            const TCollisionSegment& last =
                ticks[(static_cast<size_t>(axis) + 1) * c.ticks * 2 - 1];
            // Copied into arrays so that the axis number can pick the coordinate.
            const float along[] = {first.from.x, first.from.y, first.from.z};
            const float alongLast[] = {last.to.x, last.to.y, last.to.z};
            EXPECT_EQ(along[axis], -1000.0f);
            EXPECT_EQ(alongLast[axis], 1000.0f);
            const Vec3f across = first.to - first.from;
            EXPECT_FLOAT_EQ(across.Length(), 2.0f * c.half);
        }
        all += ticks.size();
    }
    TCollisionScene scene(TCollisionScene::kCollisionDisplay, kWidth, kHeight);
    for (const Case& c : cases) {
        scene.ToggleTicks(c.grid);
    }
    EXPECT_EQ(scene.GetTickSegments().size(), all) << "the grids are shown together";
    // A second toggle takes one grid away and leaves the others: 222 ticks of six segments, 1332
    // in all.
    scene.ToggleTicks(TCollisionScene::kTicks1);
    EXPECT_EQ(scene.GetTickSegments().size(), (21 + 201) * 6u);
}

TEST(CollisionScene, EachBoxFaceLiesOnItsSideAndTurnsTowardsItsNormal) {
    ozcollide::Box box;
    // The three sides differ, 4 by 6 by 1, and the box lies off the origin, so mixed up axes or
    // signs give wrong numbers. Its centre is (1, 5, 10.5) and its extent, the half sides, (2, 3,
    // 0.5).
    box.SetFromMinMax({-1, 2, 10}, {3, 8, 11});
    const std::array<TCollisionQuad, 6> faces = TCollisionScene::BoxFaces(box);
    // The order is part of what is checked, as face f is compared with normal f: -Z, +Z, -X, +X,
    // +Y, -Y.
    const Vec3f normals[] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (size_t f = 0; f < faces.size(); ++f) {
        SCOPED_TRACE(f);
        const TCollisionQuad& face = faces[f];
        EXPECT_EQ(face.normal, normals[f]);
        // On the side the normal points to: the box's extreme along it.
        const float side = ozcollide::Dot(face.normal, box.center) +
                           std::fabs(ozcollide::Dot(face.normal, box.extent));
        for (const Vec3f& corner : face.corners) {
            EXPECT_FLOAT_EQ(ozcollide::Dot(face.normal, corner), side);
        }
        // The corners go round the whole face, counter-clockwise seen from outside.
        const Vec3f turn =
            ozcollide::Cross(face.corners[1] - face.corners[0], face.corners[2] - face.corners[1]);
        EXPECT_GT(ozcollide::Dot(turn, face.normal), 0.0f);
        const Vec3f diagonal = face.corners[2] - face.corners[0];
        EXPECT_FLOAT_EQ(diagonal.Length(), (face.corners[3] - face.corners[1]).Length());
        // Dropping the extent along the normal leaves the two half sides of the face. For a Z face
        // that is 4 * (13.25 - 0.25) = 52, which is 4 * 4 + 6 * 6. Together with the equal
        // diagonals this rules out corners that cover only part of the side.
        EXPECT_FLOAT_EQ(diagonal.Length() * diagonal.Length(),
                        4.0f * (box.extent.Length() * box.extent.Length() -
                                std::pow(ozcollide::Dot(face.normal, box.extent), 2.0f)));
    }
}

TEST(CollisionScene, TheProjectionSpans500UnitsAcrossTheShorterSide) {
    struct Case {
        int width;
        int height;
        double halfWidth;
        double halfHeight;
    };
    // The shorter side gets 250 units to each side of the centre and the longer one grows in
    // proportion: 250 * 1016 / 710 is about 357.7, and a view of 400 by 800 gets 500 upwards.
    // Units thus stay square on the screen.
    const Case cases[] = {
        {1016, 710, 250.0 * 1016 / 710, 250.0}, {400, 800, 250.0, 500.0}, {300, 300, 250.0, 250.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const TCollisionProjection p = TCollisionScene::Projection(c.width, c.height);
        EXPECT_DOUBLE_EQ(p.right, c.halfWidth);
        EXPECT_DOUBLE_EQ(p.left, -c.halfWidth);
        EXPECT_DOUBLE_EQ(p.top, c.halfHeight);
        EXPECT_DOUBLE_EQ(p.bottom, -c.halfHeight);
        // The depth range is the same for all the sizes. A negative near plane is valid in a
        // parallel projection and takes in what lies behind the eye point.
        EXPECT_EQ(p.nearPlane, -1300.0);
        EXPECT_EQ(p.farPlane, 1400.0);
    }
}

TEST(CollisionScene, ALeftDragTurnsTheViewAboutTheScreensAxesAndAMiddleDragPans) {
    TCollisionScene scene(TCollisionScene::kCollisionDisplay, kWidth, kHeight);
    // A copy, so that it keeps the view from before the drag while the scene turns.
    const NMatrix4 before = scene.GetRotation();
    // Press returns whether a popup menu is to open, so it is false here and true for the right
    // button at the end. The point is the centre of the 1016 by 710 view.
    EXPECT_FALSE(scene.Press(TCollisionScene::kLeftButton, 508, 355));
    scene.Move(508, 355);
    EXPECT_EQ(scene.GetRotation(), before) << "a move to the same point turns nothing";
    scene.Move(548, 355);
    const NMatrix4& after = scene.GetRotation();
    EXPECT_NE(after, before);
    // A sideways drag turns about the screen's vertical: what pointed up on the screen still
    // does; and the view stays a rotation.
    const Vec3f up = ApplyInverse(before, {0, 1, 0});
    const Vec3f stillUp = Apply(after, up);
    EXPECT_NEAR(stillUp.x, 0.0f, 1e-5);
    EXPECT_NEAR(stillUp.y, 1.0f, 1e-5);
    EXPECT_NEAR(stillUp.z, 0.0f, 1e-5);
    const Vec3f right = ApplyInverse(before, {1, 0, 0});
    // A cosine below 0.999 means the drag turned the view by more than about 2.5 degrees, which is
    // beyond rounding.
    EXPECT_LT(Apply(after, right).x, 0.999f) << "what pointed right turned";
    for (size_t i : {3u, 7u, 11u, 12u, 13u, 14u}) {
        EXPECT_EQ(after[i], 0.0f);
    }
    scene.Release(TCollisionScene::kLeftButton);
    EXPECT_FALSE(scene.IsRotating());
    const NMatrix4 released = scene.GetRotation();
    // Without a pressed button a move must leave the view alone, however far the pointer goes.
    scene.Move(600, 300);
    EXPECT_EQ(scene.GetRotation(), released);

    EXPECT_FALSE(scene.Press(TCollisionScene::kMiddleButton, 100, 100));
    // The pointer goes 50 to the right and 20 up, as screen y grows downwards. That pans by 5000 /
    // 508, about 9.84, and by 2000 / 355, about 5.63, upwards being positive.
    scene.Move(150, 80);
    EXPECT_FLOAT_EQ(scene.GetPanX(), 50.0f * 100.0f / (kWidth * 0.5f));
    EXPECT_FLOAT_EQ(scene.GetPanY(), 20.0f * 100.0f / (kHeight * 0.5f));
    scene.Release(TCollisionScene::kMiddleButton);
    // The pan steps add to what the drag left: up adds 1000 / 355, about 2.82, and left takes 1000
    // / 508, about 1.97, away.
    scene.PanUp();
    scene.PanLeft();
    EXPECT_FLOAT_EQ(scene.GetPanY(),
                    20.0f * 100.0f / (kHeight * 0.5f) + 1000.0f / (kHeight * 0.5f));
    EXPECT_FLOAT_EQ(scene.GetPanX(), 50.0f * 100.0f / (kWidth * 0.5f) - 1000.0f / (kWidth * 0.5f));
    EXPECT_TRUE(scene.Press(TCollisionScene::kRightButton, 10, 10)) << "the popup menu opens";
}

TEST(CollisionScene, AFrameShowsTheDisplaysPositionWhateverTheModelWasLastAskedAbout) {
    CDS::NCollisionDetection model;
    TCollisionScene scene(TCollisionScene::kCollisionDisplay, kWidth, kHeight);
    // The order is x, y, z, b, c, so the spindle stands 150 above the zero position.
    scene.Position() = {0, 0, 150, 0, 0};
    const TCollisionFrame high = scene.Capture(model);
    ASSERT_FALSE(high.boxFaces.empty());
    ASSERT_FALSE(high.triangles.empty());
    EXPECT_EQ(high.boxFaces.size() % 6, 0u) << "six faces a box";
    // Another query places the model elsewhere, and switched off nothing is placed for a query.
    EXPECT_TRUE(model.Collides({0, 0, 0, 30, 0}, CDS::NCollisionConfig()));
    model.SetEnabled(false);
    EXPECT_TRUE(SameFrame(scene.Capture(model), high));
    // The display's own jog moves the spindle by its step.
    scene.Key('Z', false);
    const TCollisionFrame raised = scene.Capture(model);
    ASSERT_EQ(raised.boxFaces.size(), high.boxFaces.size());
    // One corner stands for the spindle's boxes. The comparison needs the same box at index 0 in
    // both frames, which is why the counts are asserted first.
    EXPECT_FLOAT_EQ(raised.boxFaces[0].corners[0].z - high.boxFaces[0].corners[0].z, 5.0f);
}

// ---------------------------------------------------------------- the window

class CollisionDisplayTest : public testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }

    // Records a collision at the collision-frame position the way a checked move does.
    void RecordCollisionAt(const CDS::NCollisionPosition& where) {
        // The axis values are the reverse of ToCollisionPosition. Y and Z run the other way in the
        // collision frame, so they are subtracted: z = 20 gives an axis value 20 below the sum of
        // chuck offset and arm height. The part states come from mMachine.collisionConfig, so a
        // test sets them before calling this.
        NCoordinateSystem& cs = *mMachine.GetCoordinateSystem();
        NCS_AxisPosition axes;
        axes.mX = where.x + cs.GetChuckXOffset();
        axes.mY = cs.GetChuckYOffset() - where.y;
        axes.mZ = cs.GetChuckZOffset() + cs.GetArmHeightOffset() - where.z;
        axes.mB = where.b + cs.GetChuckBOffset();
        axes.mC = where.c + cs.GetChuckCOffset();
        // The throw reports the collision, and the coordinate system keeps it on record. That
        // record is what the collision display reads at its first tick.
        EXPECT_THROW(cs.CheckPosition(axes, mMachine.collisionConfig), NException);
        ASSERT_TRUE(cs.HasCollision());
    }
    CDS::NCollisionPosition MachinePosition() const {
        const NCoordinateSystem& cs = *mMachine.GetCoordinateSystem();
        // Derived from the axes at the time of the call, so the tests compare with where the
        // machine is now and not with a stored position.
        return cs.ToCollisionPosition(cs.GetAxisPosition());
    }
    static void ExpectAt(const TCollisionScene& scene, const CDS::NCollisionPosition& p) {
        EXPECT_DOUBLE_EQ(scene.GetPosition().x, p.x);
        EXPECT_DOUBLE_EQ(scene.GetPosition().y, p.y);
        EXPECT_DOUBLE_EQ(scene.GetPosition().z, p.z);
        EXPECT_DOUBLE_EQ(scene.GetPosition().b, p.b);
        EXPECT_DOUBLE_EQ(scene.GetPosition().c, p.c);
    }

    // GoogleTest builds a new fixture for each test, so recorded collisions and part states do not
    // carry over. The displays are locals of the test bodies and are gone before this machine is.
    testsupport::FakeCycleMachine mMachine;
};

TEST_F(CollisionDisplayTest, TheMachineDisplayFollowsTheMachineAtEveryTick) {
    TCollisionDisplay display(nullptr, TCollisionScene::kMachineDisplay, mMachine);
    EXPECT_EQ(display.GetRefreshTimer()->GetClockInterval(), 1000u);
    EXPECT_TRUE(display.GetRefreshTimer()->isActive()) << "from creation";
    ExpectAt(display.Scene(), MachinePosition());
    display.FormKeyDown('X', false);
    // The jog shows in the display alone: the machine's position, read again here, is still 5
    // lower.
    EXPECT_DOUBLE_EQ(display.Scene().GetPosition().x, MachinePosition().x + 5.0);
    EXPECT_EQ(display.GetPanel(0)->text(),
              QString("X: %1").arg(MachinePosition().x + 5.0, 0, 'f', 2));

    // The key's change lasts until the next tick, which takes the machine as it stands.
    mMachine.collisionConfig.mProbesOpen = true;
    NCS_AxisPosition moved = mMachine.GetCoordinateSystem()->GetAxisPosition();
    // A smaller machine Z means a higher spindle in the collision frame, so this lifts it by 20.
    moved.mZ -= 20.0;
    mMachine.PlaceAxes(moved);
    // The tick is called directly, so the test neither waits a second nor needs an event loop.
    display.RefreshTimerTimer();
    ExpectAt(display.Scene(), MachinePosition());
    EXPECT_TRUE(display.Scene().GetConfig().mProbesOpen);
    EXPECT_TRUE(display.GetRefreshTimer()->isActive()) << "it goes on ticking";
    EXPECT_EQ(display.windowTitle(), "Does not collide");
}

TEST_F(CollisionDisplayTest, TheCollisionDisplayTakesTheRecordedCollisionAtItsFirstTickOnly) {
    {
        // Before any collision: zeros and the default part states, where the spindle stands
        // on the chuck.
        mMachine.collisionConfig.mProbesOpen = true;
        // The inner block destroys this display before the collision is recorded, so the second
        // display begins anew.
        TCollisionDisplay display(nullptr, TCollisionScene::kCollisionDisplay, mMachine);
        ExpectAt(display.Scene(), MachinePosition());
        display.RefreshTimerTimer();
        // The display opened at the machine's position, and the tick replaces that with zeros. The
        // probes read as closed although the machine has them open, since without a record nothing
        // is taken from the machine.
        ExpectAt(display.Scene(), CDS::NCollisionPosition());
        EXPECT_FALSE(display.Scene().GetConfig().mProbesOpen);
        EXPECT_FALSE(display.GetRefreshTimer()->isActive());
        EXPECT_EQ(display.windowTitle(), "Collides 0");
        EXPECT_EQ(display.GetPanel(2)->text(), "Z: 0.00");
    }
    // The probes were set open in the block above, and the machine still has them so; the record
    // made here carries that state.
    RecordCollisionAt({10, 0, 20, 0, 45});
    TCollisionDisplay display(nullptr, TCollisionScene::kCollisionDisplay, mMachine);
    display.RefreshTimerTimer();
    ExpectAt(display.Scene(), {10, 0, 20, 0, 45});
    EXPECT_TRUE(display.Scene().GetConfig().mProbesOpen) << "the part states of the collision";
    EXPECT_EQ(display.windowTitle(), "Collides 0");
    EXPECT_EQ(display.GetPanel(4)->text(), "C: 45.00");
    // From here only the technician moves it: up by the buttons until it is free.
    const CDS::NCollisionPosition machineBefore = MachinePosition();
    // Twenty clicks of 5 raise z from 20 to 120. The title is worked out again after a click, so
    // it changes once the spindle is clear.
    for (int i = 0; i < 20; ++i) {
        display.Button("ZUpButton")->click();
    }
    EXPECT_DOUBLE_EQ(display.Scene().GetPosition().z, 120.0);
    EXPECT_EQ(display.windowTitle(), "Does not collide");
    EXPECT_EQ(display.GetPanel(2)->text(), "Z: 120.00");
    ExpectAt(display.Scene(), {10, 0, 120, 0, 45});
    EXPECT_DOUBLE_EQ(MachinePosition().z, machineBefore.z) << "the machine did not move";
    display.Button("ZDownButton")->click();
    EXPECT_DOUBLE_EQ(display.Scene().GetPosition().z, 115.0);
}

TEST_F(CollisionDisplayTest, ButtonsAndMenuItemsActAsTheirKeysAndItems) {
    TCollisionDisplay display(nullptr, TCollisionScene::kCollisionDisplay, mMachine);
    struct Case {
        const char* button;
        std::function<double(const TCollisionScene&)> read;
        double change;
    };
    const Case cases[] = {
        {"XRightButton", [](const TCollisionScene& s) { return s.GetPosition().x; }, 5},
        {"XLeftButton", [](const TCollisionScene& s) { return s.GetPosition().x; }, -5},
        {"YBackButton", [](const TCollisionScene& s) { return s.GetPosition().y; }, 5},
        {"YFrontButton", [](const TCollisionScene& s) { return s.GetPosition().y; }, -5},
        {"BCCWButton", [](const TCollisionScene& s) { return s.GetPosition().b; }, 5},
        {"BCWButton", [](const TCollisionScene& s) { return s.GetPosition().b; }, -5},
        {"ProbesUpDownButton",
         [](const TCollisionScene& s) { return s.GetConfig().mProbeLowered ? 1.0 : 0.0; }, 1},
        {"ProbesOpenCloseButton",
         [](const TCollisionScene& s) { return s.GetConfig().mProbesOpen ? 1.0 : 0.0; }, 1},
        {"MoveUpButton", [](const TCollisionScene& s) { return s.GetPanY(); },
         1000.0f / (kHeight * 0.5f)},
        {"MoveRightButton", [](const TCollisionScene& s) { return s.GetPanX(); },
         1000.0f / (kWidth * 0.5f)},
        {"ZoomInButton", [](const TCollisionScene& s) { return s.GetScale(); }, 0.05f},
    };
    // All buttons act on one display, so their effects add up. Measuring each change from its own
    // starting value keeps the cases apart, and the opposite pairs cancel out, while the probe
    // states, the pan and the scale stay changed for the checks that follow.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        const double before = c.read(display.Scene());
        ASSERT_NE(display.Button(c.button), nullptr);
        display.Button(c.button)->click();
        EXPECT_NEAR(c.read(display.Scene()) - before, c.change, 1e-6);
    }
    // The button zooms by the same 0.05 as a wheel delta of 50, so the text matches the one in the
    // wheel test.
    EXPECT_EQ(display.GetPanel(5)->text(), "Scale: 1.04999995231628");
    EXPECT_EQ(display.windowTitle(), "Collides 0") << "the lowered probes";

    QAction* oneMm = display.GetMenu()->findChild<QAction*>("pmi_Coord1");
    ASSERT_NE(oneMm, nullptr);
    oneMm->trigger();
    EXPECT_TRUE(oneMm->isChecked());
    // 12006 segments are those of the 1 mm grid alone, so the other two grids start hidden.
    EXPECT_EQ(display.Scene().GetTickSegments().size(), 2001u * 6);
    QAction* fine = display.GetMenu()->findChild<QAction*>("pmi_StepWidth0_1");
    QAction* five = display.GetMenu()->findChild<QAction*>("pmi_StepWidth5");
    ASSERT_NE(fine, nullptr);
    ASSERT_NE(five, nullptr);
    EXPECT_TRUE(five->isChecked());
    fine->trigger();
    EXPECT_TRUE(fine->isChecked());
    EXPECT_FALSE(five->isChecked());
    EXPECT_FLOAT_EQ(display.Scene().GetStepWidth(), 0.1f);

    // Move to origin scans the way and leaves the display as it is.
    const CDS::NCollisionPosition now = display.Scene().GetPosition();
    display.GetMenu()->findChild<QAction*>("pmi_MoveToOrigin")->trigger();
    ExpectAt(display.Scene(), now);
    // Filled by the call with the first colliding position on the way. Its z must lie between the
    // origin and the display's present height.
    CDS::NCollisionPosition first;
    EXPECT_TRUE(display.Scene().MoveToOriginCollides(*mMachine.GetCollisionDetection(), first))
        << "the way down to the chuck collides";
    EXPECT_LE(first.z, now.z);
    EXPECT_GE(first.z, 0.0);
}

// ---------------------------------------------------------------- the diagnostics screen

using DiagnosticsDisplaysOffline = DiagnosticsOfflineRig;

TEST_F(DiagnosticsDisplaysOffline, TheCollisionDisplayOpensOnceACollisionWasRecorded) {
    QPushButton* collision = mScreen->Button("ShowCollisionDisplayButton");
    QPushButton* machine = mScreen->Button("ShowMachineDisplayButton");
    ASSERT_NE(collision, nullptr);
    ASSERT_NE(machine, nullptr);
    EXPECT_FALSE(collision->isEnabled()) << "no collision recorded yet";
    EXPECT_TRUE(machine->isEnabled());

    NCoordinateSystem& cs = *mMachine->GetCoordinateSystem();
    // Axis values equal to the offsets are the zero position of the collision frame, where the
    // spindle stands on the chuck. It is the conversion in RecordCollisionAt with all coordinates
    // zero.
    NCS_AxisPosition onTheChuck;
    onTheChuck.mX = cs.GetChuckXOffset();
    onTheChuck.mY = cs.GetChuckYOffset();
    onTheChuck.mZ = cs.GetChuckZOffset() + cs.GetArmHeightOffset();
    onTheChuck.mB = cs.GetChuckBOffset();
    onTheChuck.mC = cs.GetChuckCOffset();
    EXPECT_THROW(cs.CheckPosition(onTheChuck, CDS::NCollisionConfig()), NException);
    EXPECT_FALSE(collision->isEnabled()) << "decided at the show";
    // The button's state is worked out when the screen is shown, so a new record counts only after
    // the screen has been hidden and shown again.
    mScreen->hide();
    mScreen->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(collision->isEnabled());

    struct Case {
        QPushButton* button;
        int32_t mode;
    };
    for (const Case& c : {Case{collision, TCollisionScene::kCollisionDisplay},
                          Case{machine, TCollisionScene::kMachineDisplay}}) {
        SCOPED_TRACE(c.mode);
        // Stays -1 if the callback finds no display, so the comparison after the click fails
        // instead of passing unnoticed.
        int32_t seenMode = -1;
        bool screenHidden = false;
        QPoint seenAt;
        // The click below returns only once the modal display has closed, so the callback is
        // queued beforehand and runs inside the display's own event loop. It may hold references
        // to these locals because they outlive that loop. It notes what it sees and then closes
        // the display, which lets the click return.
        QTimer::singleShot(0, [&] {
            auto* display = dynamic_cast<TCollisionDisplay*>(QApplication::activeModalWidget());
            ASSERT_NE(display, nullptr);
            seenMode = display->Scene().GetMode();
            seenAt = display->pos();
            screenHidden = mScreen->isHidden();
            display->Button("ExitButton")->click();
        });
        c.button->click();
        EXPECT_EQ(seenMode, c.mode);
        EXPECT_TRUE(screenHidden);
        // The display opens where the hidden screen was, so it appears to take the screen's place.
        EXPECT_EQ(seenAt, mScreen->pos());
        EXPECT_FALSE(mScreen->isHidden()) << "back when the display closed";
        EXPECT_EQ(mScreen->findChild<TCollisionDisplay*>(), nullptr) << "and deleted";
    }
}

// ---------------------------------------------------------------- threads

TEST(CollisionDisplayThreads, CheckedMovesOnAnotherThreadNeverDisturbAFrame) {
    testsupport::FakeCycleMachine machine;
    // The model is the one object both threads use. The scene belongs to this thread alone, and
    // the checker never touches it.
    CDS::NCollisionDetection& model = *machine.GetCollisionDetection();
    TCollisionScene scene(TCollisionScene::kCollisionDisplay, kWidth, kHeight);
    scene.Position() = {0, 0, 120, -20, 30};
    // Captured before the other thread starts, so nothing can have disturbed the frame that the
    // later ones are measured against.
    const TCollisionFrame expected = scene.Capture(model);

    // The other thread's moves run on an industrial B axis: every switch rebuilds that part.
    CDS::NCollisionConfig industrial;
    industrial.mBAxisType = 1;
    constexpr int kMoves = 60;
    std::atomic<int> moves{0};
    std::thread checker([&] {
        for (int i = 0; i < kMoves; ++i) {
            // Declared inside the loop so that each move starts from the same target, whatever the
            // call does with its argument.
            CDS::NCollisionPosition target{0, 0, 0, 10, 0};
            model.MoveCollides({0, 0, 150, 0, 0}, target, 10.0,
                               i % 2 == 0 ? industrial : CDS::NCollisionConfig());
            // This query is on the industrial axis in each round. An odd round therefore switches
            // to the default axis for the move and back again here, while an even round stays on
            // the industrial one.
            model.Collides({20, 0, 100, 5, 0}, industrial);
            // Counted after both queries, so a count of 60 means that the model work is finished.
            moves.fetch_add(1);
        }
    });
    int frames = 0;
    int disturbed = 0;
    // Runs until the moves are done and at least 60 frames are taken. The first condition keeps
    // capturing for as long as the checker works; the second guarantees a number of frames even if
    // the checker finishes early.
    while (moves.load() < kMoves || frames < kMoves) {
        if (!SameFrame(scene.Capture(model), expected)) {
            // Differences are counted and judged once at the end, which gives one message with the
            // proportion instead of one for each frame.
            ++disturbed;
        }
        ++frames;
    }
    // The thread uses locals of this test by reference and must end before they do; destroying a
    // thread that is still joinable would also terminate the program.
    checker.join();
    EXPECT_EQ(disturbed, 0) << "of " << frames << " frames";
}

}  // namespace collisiondisplaytest
