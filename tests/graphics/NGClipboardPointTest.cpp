/*
 * Checks how clipboard points are built from a lens, grouped in lists, copied, and written back.
 * Building a point sets its kind bits and takes its colour from the static table
 * NGClipboardPoint::sPointColors, which the PointColors fixture replaces during a test. Lists are
 * sorted by those kind bits, while points, lists and handles are compared by value and by address
 * to show that copies are clones. Drill holes go both ways, from a feature into a point and back
 * through WriteToFeature.
 */
#include "src/graphics/NGClipboardPoint.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/GraphicsFixtures.h"
#include "src/job/NJob.h"
#include "src/utils/core/NUnset.h"

namespace {

using graphicstest::kPi;

// Entry k of the table has red k, so a point's colour names its entry.
class PointColors : public testing::Test {
protected:
    void SetUp() override {
        // The table is static and outlives the test, so it is saved here and put back in TearDown,
        // also after a test has cleared it.
        saved = NGClipboardPoint::sPointColors;
        NGClipboardPoint::sPointColors.clear();
        // Seven entries reach up to 6, the highest one the tests expect, for bevel and groove
        // together.
        for (int k = 0; k < 7; ++k) {
            NGClipboardPoint::sPointColors.emplace_back(k, 0.5, 0.5, 1.0);
        }
    }
    void TearDown() override { NGClipboardPoint::sPointColors = saved; }
    std::vector<NGColor> saved;
};

// An edge of eight points every 45 degrees, radius 20.
std::unique_ptr<NLens> EightPointLens() {
    auto lens = std::make_unique<NLens>();
    for (int i = 0; i < 8; ++i) {
        // A step of 50 stands for 45 degrees, so a full turn is 400 in this unit: index 2 is given
        // 100 and lies at 90 degrees.
        lens->GetEdge()->AddPoint(20.0, 50.0 * i);
    }
    return lens;
}

// One row holds the sectors of a frame, in radians, and the expected point. In the rows below kind
// bit 1 is present throughout, a matching type 0 or 1 adds 2, type 3 adds 4 and type 2 adds
// nothing. Flags 1, 3, 5 and 7 go with colour entries 0, 1, 2 and 6.
struct CustomCase {
    const char* name;
    int pointIndex;  // of the eight-point edge: angle index x 45 degrees
    std::vector<FrameElementStruct> elements;
    uint32_t flags;
    int colorEntry;
};

// WithParamInterface adds the row without a second testing::Test base, which TestWithParam would
// bring in beside PointColors.
class CustomFramePoints : public PointColors, public testing::WithParamInterface<CustomCase> {};

TEST_P(CustomFramePoints, FlagsAndColourBySectorOfTheMirroredAngle) {
    const CustomCase& c = GetParam();
    NJob job;
    job.SetFrameType(NJob::kCustom);
    auto lens = EightPointLens();
    for (const FrameElementStruct& e : c.elements) {
        lens->GetCustomFrame()->AddElement(e.Eye, e.Type, e.StartAngle, e.EndAngle);
    }
    NGClipboardPoint p;
    // The sector is looked up at pi minus the point's angle: index 3 lies at 135 degrees and is
    // tested at 45, outside a sector of 0 to 10.
    p.SetFromEdgePoint(&job, lens.get(), c.pointIndex);
    EXPECT_EQ(p.mId, c.pointIndex);
    EXPECT_EQ(p.mPosition.GetKind(), c.flags);
    EXPECT_EQ(p.mColor.mRed, c.colorEntry);
    // The mirroring affects the sector lookup alone; the position keeps the point's own angle.
    const double a = c.pointIndex * kPi / 4.0;
    EXPECT_NEAR(p.mPosition.x, 20.0 * std::cos(a), 1e-9);
    EXPECT_NEAR(p.mPosition.y, 20.0 * std::sin(a), 1e-9);
}

constexpr double kDeg = kPi / 180.0;
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Sectors, CustomFramePoints,
    testing::Values(
        // Angle 0 is tested at 180 degrees, 45 at 135.
        CustomCase{"ZeroTestedAtPi", 0, {{'B', 1, 170 * kDeg, 190 * kDeg}}, 3, 1},
        CustomCase{"ZeroNotAtZero", 0, {{'B', 1, 350 * kDeg, 10 * kDeg}}, 1, 0},
        CustomCase{"FortyFiveAt135", 1, {{'B', 0, 130 * kDeg, 140 * kDeg}}, 3, 1},
        CustomCase{"BevelAndGroove", 1,
                   {{'B', 1, 130 * kDeg, 140 * kDeg}, {'B', 3, 100 * kDeg, 180 * kDeg}}, 7, 6},
        CustomCase{"Groove", 2, {{'B', 3, 80 * kDeg, 100 * kDeg}}, 5, 2},
        CustomCase{"RimlessTypeChangesNothing", 2, {{'B', 2, 80 * kDeg, 100 * kDeg}}, 1, 0},
        CustomCase{"InNoElement", 3, {{'B', 1, 0, 10 * kDeg}}, 1, 0},
        // A sector across zero holds both of its ends: point 180 degrees is tested at 0.
        CustomCase{"AcrossZero", 4, {{'B', 1, 300 * kDeg, 1 * kDeg}}, 3, 1},
        CustomCase{"AcrossZeroEnd", 4, {{'B', 3, 350 * kDeg, 5 * kDeg}}, 5, 2}),
    [](const testing::TestParamInfo<CustomCase>& p) { return p.param.name; });
// clang-format on

struct FrameTypeCase {
    int32_t frameType;
    uint32_t flags;
    double colorEntry;  // -1: colour unchanged
};

class FrameTypePoints : public PointColors, public testing::WithParamInterface<FrameTypeCase> {};

TEST_P(FrameTypePoints, KindByFrameType) {
    NJob job;
    job.SetFrameType(GetParam().frameType);
    auto lens = EightPointLens();
    NGClipboardPoint p;
    // No table entry has red -1, so this value shows whether the call left the colour alone. That
    // is expected for a custom frame without elements, whereas one whose elements miss the point
    // gives kind 1 and entry 0.
    p.mColor = NGColor(-1.0, 0, 0, 1);
    p.SetFromEdgePoint(&job, lens.get(), 2);
    EXPECT_EQ(p.mPosition.GetKind(), GetParam().flags);
    EXPECT_EQ(p.mColor.mRed, GetParam().colorEntry);
}

INSTANTIATE_TEST_SUITE_P(Types, FrameTypePoints,
                         testing::Values(FrameTypeCase{NJob::kPlastic, 2, 1},
                                         FrameTypeCase{NJob::kMetal, 2, 1},
                                         FrameTypeCase{NJob::kRimless, 1, 0},
                                         FrameTypeCase{NJob::kGroove, 4, 2},
                                         // Custom without elements: no kind, dropped by sorting.
                                         FrameTypeCase{NJob::kCustom, 0, -1}));

TEST_F(PointColors, BuildersNeedTheirInputs) {
    NJob job;
    auto lens = EightPointLens();
    NGClipboardPoint p;
    // The edge has indices 0 to 7. One point serves for the three refusals, since each must leave
    // mId at -1.
    p.SetFromEdgePoint(&job, lens.get(), 8);
    EXPECT_EQ(p.mId, -1) << "an index past the edge changes nothing";
    p.SetFromEdgePoint(nullptr, lens.get(), 1);
    EXPECT_EQ(p.mId, -1);
    NGClipboardPoint::sPointColors.clear();
    p.SetFromEdgePoint(&job, lens.get(), 1);
    EXPECT_EQ(p.mId, -1) << "nothing while the colour table is empty";
}

TEST_F(PointColors, ShelfPointPastTheEndLiesAtTheOrigin) {
    auto lens = graphicstest::RoundFlatLens();
    graphicstest::AddShelf(*lens, false);
    const int32_t count = static_cast<int32_t>(lens->GetShelf()->GetPointCount());
    NGClipboardPoint p;
    // One past the last index still gives a point with id, kind and colour, unlike an edge index
    // past the end.
    p.SetFromShelfPoint(lens.get(), count, false);
    EXPECT_EQ(p.mId, count);
    EXPECT_EQ(p.mPosition, NGPoint3D(0, 0, 0));
    EXPECT_EQ(p.mPosition.GetKind(), 8u);
    EXPECT_EQ(p.mColor.mRed, 3);
    p.SetFromShelfPoint(lens.get(), 10, false);
    EXPECT_NEAR(p.mPosition.y, 23.0, 1e-9);
    // The same index has no place on this lens once the switch is true, and the origin overwrites
    // the position from the call before.
    p.SetFromShelfPoint(lens.get(), 10, true);
    EXPECT_EQ(p.mPosition, NGPoint3D(0, 0, 0));
}

// The id doubles as the x coordinate, so points with different ids differ in position as well.
std::unique_ptr<NGClipboardPoint> PointOfKind(int id, uint32_t kind) {
    NGPoint3D position(id, 0, 0);
    position.SetKind(kind);
    return std::make_unique<NGClipboardPoint>(id, position, NGColor());
}

TEST(NGClipboardPoints, SortByKindGroupsAfterSortingById) {
    NGClipboardPoints list;
    list.mId = 3;
    list.Append(PointOfKind(5, NGClipboardPoint::kBevelEdge));
    list.Append(PointOfKind(2, NGClipboardPoint::kDrillHole));
    list.Append(PointOfKind(9, NGClipboardPoint::kRimlessEdge));
    list.Append(PointOfKind(1, NGClipboardPoint::kShelfPoint));
    list.Append(PointOfKind(4, 0));
    list.Append(PointOfKind(7, NGClipboardPoint::kGrooveEdge | NGClipboardPoint::kShelfPoint));
    // By id the order is 1, 2, 4, 5, 7, 9. The edges 5, 7, 9 are taken first, then the shelf
    // points 1 and 7, then the hole 2.
    list.SortByKind();
    std::vector<int> ids;
    for (int i = 0; i < list.Count(); ++i) {
        ids.push_back(list.At(i)->mId);
    }
    EXPECT_EQ(ids, (std::vector<int>{5, 7, 9, 1, 7, 2}))
        << "edges, shelf, holes; a point of two groups once per group, one of none dropped";
    EXPECT_EQ(list.mSorted, 1);
    EXPECT_EQ(list.mId, 3);

    // The address would reveal a list rebuilt from new points where the id would not. Append later
    // resets the mark, which lets the next sort bring id 0 to the front.
    const NGClipboardPoint* first = list.At(0);
    list.SortByKind();
    EXPECT_EQ(list.At(0), first) << "a sorted list is left alone";
    list.Append(PointOfKind(0, NGClipboardPoint::kRimlessEdge));
    EXPECT_EQ(list.mSorted, 0);
    list.SortByKind();
    EXPECT_EQ(list.At(0)->mId, 0);
}

TEST(NGClipboardPoints, CopiesAreDeepAndKeepIdAndMark) {
    NGClipboardPoints list;
    list.Append(PointOfKind(1, NGClipboardPoint::kRimlessEdge));
    list.SortByKind();
    list.mId = 7;
    NGClipboardPoints copy;
    copy.Assign(list);
    EXPECT_EQ(copy.mId, 7);
    EXPECT_EQ(copy.mSorted, 1);
    // SameObjects goes by identity, so a copy fails it although IsSame holds for its points; two
    // empty lists have nothing that differs.
    EXPECT_FALSE(NGClipboardPoints::SameObjects(list, copy)) << "clones, not the same points";
    EXPECT_TRUE(NGClipboardPoints::SameObjects(NGClipboardPoints(), NGClipboardPoints()));
    EXPECT_TRUE(list.At(0)->IsSame(*copy.At(0)));
    // The argument decides whether the list's id survives: 7 stays with true and becomes 0 with
    // false.
    copy.Clear(true);
    EXPECT_EQ(copy.mId, 7);
    copy.Clear(false);
    EXPECT_EQ(copy.mId, 0);
}

TEST(NGClipboardPointPtr, EmptyHandlesAreNeverTheSame) {
    // A new handle already holds a point, so the two compare equal. Release is what empties b, and
    // the comparison is then false from either side.
    NGClipboardPointPtr a;
    NGClipboardPointPtr b;
    EXPECT_TRUE(a.IsSame(b));
    b.Release();
    EXPECT_FALSE(a.IsSame(b));
    EXPECT_TRUE(a.Differs(b));
    EXPECT_FALSE(b.IsSame(a));
    b.MakeDrillHole(nullptr);
    EXPECT_EQ(b.Get(), nullptr);
    NGClipboardPointPtr c(a);
    EXPECT_NE(c.Get(), a.Get());
    EXPECT_TRUE(c.IsSame(a));
}

// The new feature is the last one, hence count - 1. Setting the mode leaves its lateral angle
// unset, which the test asserts before relying on it.
NDrillFeature* AddUnsetAngleHole(NLens& lens) {
    graphicstest::AddHole(lens, 12.0, 4.0, 1.5);
    NDrillFeature* f = lens.GetDrillFeatureAt(lens.GetDrillFeatureCount() - 1);
    f->SetAngleMode('A', true);
    return f;
}

TEST_F(PointColors, DrillHoleNeverWritesAnUnsetAngleIntoItsFeature) {
    auto lens = graphicstest::RoundFlatLens();
    NDrillFeature* feature = AddUnsetAngleHole(*lens);
    feature->SetVerticalAngle(3.0);
    ASSERT_TRUE(NUtils::IsUnset(feature->GetLateralAngle()));

    NGClipboardDrillHole hole(feature);
    EXPECT_EQ(hole.mLateralAngle, 0.00017453292519943296) << "0.01 degrees in radians";
    EXPECT_EQ(hole.mVerticalAngle, 3.0) << "a set angle is copied unchanged";
    EXPECT_TRUE(NUtils::IsUnset(feature->GetLateralAngle())) << "making the hole writes nothing";
    EXPECT_EQ(hole.mPosition.GetKind(), NGClipboardPoint::kDrillHole);
    EXPECT_EQ(hole.mColor.mRed, 4);

    // The hole is moved and written back: the angle stays unset in the job.
    auto moved = hole.Clone();
    moved->mPosition.x += 1.5;
    // The clone still carries the 0.01 degrees. Writing them would turn an unset angle into a set
    // one, so the lateral angle is left out while the start is written: 12 + 1.5 = 13.5.
    moved->AsDrillHole()->WriteToFeature(*feature);
    EXPECT_EQ(feature->GetStartX(), 13.5);
    EXPECT_TRUE(NUtils::IsUnset(feature->GetLateralAngle()));
    EXPECT_EQ(feature->GetVerticalAngle(), 3.0);

    // An angle the operator set on the hole is written.
    moved->AsDrillHole()->mLateralAngle = 0.2;
    moved->AsDrillHole()->WriteToFeature(*feature);
    EXPECT_EQ(feature->GetLateralAngle(), 0.2);
}

TEST_F(PointColors, DrillHoleCloneAndOutline) {
    auto lens = graphicstest::RoundFlatLens();
    graphicstest::AddHole(*lens, 12.0, 4.0, 1.5);
    NGClipboardDrillHole hole(lens->GetDrillFeatureAt(0));
    // The lens has one feature, at index 0. The hole with id 3 at the end of the test matches
    // none, so its outline cannot be rebuilt.
    hole.mId = 0;
    ASSERT_TRUE(hole.RebuildOutline(*lens));
    EXPECT_FALSE(hole.mOutline.empty());
    const auto clone = hole.Clone();
    ASSERT_NE(clone->AsDrillHole(), nullptr);
    EXPECT_TRUE(clone->GetOutline()->empty()) << "a clone has no outline until rebuilt";
    EXPECT_TRUE(clone->IsSame(hole));
    EXPECT_EQ(clone->AsDrillHole()->FindFeature(*lens), lens->GetDrillFeatureAt(0));

    // The start point and the UUID are not compared; the diameter is.
    auto other = hole.Clone();
    other->mPosition.x = 0.0;
    EXPECT_TRUE(other->IsSame(hole));
    other->AsDrillHole()->mDiameter = 2.0;
    EXPECT_FALSE(other->IsSame(hole));
    // Equal id and position are not enough: a plain point is not the same as a hole.
    EXPECT_FALSE(hole.IsSame(NGClipboardPoint(0, hole.mPosition, NGColor())));

    NGClipboardDrillHole missing;
    missing.mId = 3;
    EXPECT_FALSE(missing.RebuildOutline(*lens));
}

}  // namespace
