/*
 * Checks a history that keeps two lists of records, the states before and after a change, with the
 * newest at index 0. Adding an after-record compacts it: surplus records, pairs that changed
 * nothing and repeated pairs go, and a capacity limits both lists. The value accessors work on the
 * newest record and refuse one of another kind, and the setters change it in place without
 * compacting. The remaining tests cover the debug line, which is controlled by static members, and
 * the collecting of a lens shape into point lists.
 */
#include "src/graphics/NGClipboard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "graphics/GraphicsFixtures.h"
#include "src/utils/core/NFormat.h"

namespace {

using graphicstest::kPi;

// The rotation is fixed, so cameras made here differ by zoom alone, and records with equal zoom
// can compare as equal.
NGViewCamera Camera(double zoom = 1.0) {
    NGViewCamera c;
    c.mZoom = zoom;
    c.mRotation = NGPoint3D(0.1, 0.2, 0.3);
    return c;
}

const std::vector<NGPoint2D> kNone;

// Each call makes a new point, so two lists for the same id hold different objects.
NGClipboardPoints OnePoint(int id) {
    NGClipboardPoints list;
    list.Append(std::make_unique<NGClipboardPoint>(id));
    return list;
}

// A before or after record of one kind, made by name.
enum class Kind { Lens, Shape, View, Points, EmptyPoints, Edge };

// The value becomes the camera zoom and, for lens, shape and edge records, part of the data too.
// Two calls with the same kind and value therefore give equal records, except for lists that hold
// points, and another value makes them differ. The ids are fixed per kind so that they cause no
// difference.
void Add(NGClipboard& h, bool before, Kind kind, double value) {
    const NGViewCamera c = Camera(value);
    switch (kind) {
        case Kind::Lens:
            before ? h.AddBeforeLens(c, 7, value, 0, 0, true, true, true)
                   : h.AddAfterLens(c, 7, value, 0, 0, true, true, true);
            break;
        case Kind::Shape: {
            const std::vector<NGPoint2D> edge = {NGPoint2D(value, 1.0), NGPoint2D(2.0, 3.0)};
            before ? h.AddBeforeLensShape(c, 8, edge, kNone, kNone, true, true, true)
                   : h.AddAfterLensShape(c, 8, edge, kNone, kNone, true, true, true);
            break;
        }
        case Kind::View:
            before ? h.AddBeforeView(c, 0) : h.AddAfterView(c, 0);
            break;
        case Kind::Points:
            before ? h.AddBeforePoints(c, 2, OnePoint(3)) : h.AddAfterPoints(c, 2, OnePoint(3));
            break;
        case Kind::EmptyPoints:
            before ? h.AddBeforePoints(c, 2, NGClipboardPoints())
                   : h.AddAfterPoints(c, 2, NGClipboardPoints());
            break;
        case Kind::Edge: {
            const NGClipboardDataCustomEdge e(1, 2, 'R', false, value, 1.0);
            before ? h.AddBeforeCustomEdge(c, 1, e) : h.AddAfterCustomEdge(c, 1, e);
            break;
        }
    }
}

// One step of a recording: before or after, the kind, its value; then the list lengths the
// history holds after it.
struct Step {
    bool before;
    Kind kind;
    double value;
    // The counts are those left after compaction: a before-record gives 1 and 0, and an equal
    // after-record brings them to 0 and 0 by removing the pair.
    int beforeCount;
    int afterCount;
};

struct CompactCase {
    const char* name;
    std::vector<Step> steps;
};

class NGClipboardCompact : public testing::TestWithParam<CompactCase> {};

TEST_P(NGClipboardCompact, KeepsOnlyPairsThatChangeSomething) {
    // The capacity is far above the four steps of the longest row, so a record that goes was
    // removed by compaction and not by overflow.
    NGClipboard history(100);
    int n = 0;
    for (const Step& s : GetParam().steps) {
        Add(history, s.before, s.kind, s.value);
        // The moment of removal matters: two before-records in a row stand at 2 and 0, and the
        // surplus one goes when the after-record arrives, leaving 1 and 1.
        EXPECT_EQ(history.BeforeCount(), s.beforeCount) << "step " << n;
        EXPECT_EQ(history.AfterCount(), s.afterCount) << "step " << n;
        ++n;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, NGClipboardCompact,
    testing::Values(
        // Step 1: a pair whose records are equal changed nothing and goes at once.
        CompactCase{"ViewResetAtRest", {{true, Kind::View, 1, 1, 0}, {false, Kind::View, 1, 0, 0}}},
        CompactCase{"LensUnchanged",
                    {{true, Kind::Lens, 0.5, 1, 0}, {false, Kind::Lens, 0.5, 0, 0}}},
        CompactCase{"EmptyPointLists",
                    {{true, Kind::EmptyPoints, 1, 1, 0}, {false, Kind::EmptyPoints, 1, 0, 0}}},
        CompactCase{"ElementUnchanged",
                    {{true, Kind::Edge, 0.5, 1, 0}, {false, Kind::Edge, 0.5, 0, 0}}},
        // A changed pair stays; so does a points pair with points (each record its own copies).
        CompactCase{"LensTurned", {{true, Kind::Lens, 0.5, 1, 0}, {false, Kind::Lens, 0.6, 1, 1}}},
        CompactCase{"PointsNeverEqual",
                    {{true, Kind::Points, 1, 1, 0},
                     {false, Kind::Points, 1, 1, 1},
                     {true, Kind::Points, 1, 2, 1},
                     {false, Kind::Points, 1, 2, 2}}},
        // Step 2: lists of different lengths lose the newest record of the longer one.
        CompactCase{"TwoBeforesOneAfter",
                    {{true, Kind::Lens, 0.1, 1, 0},
                     {true, Kind::Lens, 0.2, 2, 0},
                     {false, Kind::Lens, 0.3, 1, 1}}},
        CompactCase{"AfterWithoutBefore", {{false, Kind::Lens, 0.3, 0, 0}}},
        // Step 3: a pair that repeats the pair before it goes; the earlier one stays.
        CompactCase{"RepeatedShapePair",
                    {{true, Kind::Shape, 1, 1, 0},
                     {false, Kind::Shape, 2, 1, 1},
                     {true, Kind::Shape, 1, 2, 1},
                     {false, Kind::Shape, 2, 1, 1}}},
        CompactCase{"DifferentSecondPair",
                    {{true, Kind::Shape, 1, 1, 0},
                     {false, Kind::Shape, 2, 1, 1},
                     {true, Kind::Shape, 1, 2, 1},
                     {false, Kind::Shape, 3, 2, 2}}},
        // Records of different kinds are not equal.
        CompactCase{"LensAgainstView",
                    {{true, Kind::Lens, 1, 1, 0}, {false, Kind::View, 1, 1, 1}}}),
    [](const testing::TestParamInfo<CompactCase>& p) { return p.param.name; });

TEST(NGClipboard, CapacityDropsTheOldestRecord) {
    NGClipboard history(100);
    for (int i = 0; i < 130; ++i) {
        // Opposite signs keep the two records of a pair unequal, and the change with i keeps a
        // pair from repeating the one before. Compaction thus removes nothing and capacity alone
        // limits the lists. The offset of 1 avoids an angle of 0, which would be equal on both
        // sides.
        history.AddBeforeLens(Camera(), 7, -i - 1.0, 0, 0, true, true, true);
        history.AddAfterLens(Camera(), 7, i + 1.0, 0, 0, true, true, true);
        ASSERT_LE(history.BeforeCount(), 100) << "a list never holds more than its capacity";
        ASSERT_LE(history.AfterCount(), 100);
    }
    EXPECT_EQ(history.BeforeCount(), 100);
    EXPECT_EQ(history.AfterCount(), 100);
    // Newest first: the oldest kept is the 31st pair.
    double a = 0, x = 0, y = 0;
    // The getter reads the newest record, made in the last round: i = 129 gives 130.
    ASSERT_TRUE(history.GetAfterLensValues(a, x, y));
    EXPECT_EQ(a, 130.0);
    // Index 99 is 99 rounds older than the newest: 130 - 99 = 31. The matching -31 shows that both
    // lists dropped the same rounds.
    EXPECT_EQ(history.After(99)->AsLens()->mAngle, 31.0);
    EXPECT_EQ(history.Before(99)->AsLens()->mAngle, -31.0);
}

// The drag of the lens: the pair starts at -/+0.000001 so that it survives, and each mouse step
// is subtracted from the before-record and added to the after-record.
TEST(NGClipboard, DragPairAccumulatesTheMovement) {
    NGClipboard history(100);
    history.AddBeforeLens(Camera(), 6, -0.000001, 0, 0, true, true, true);
    history.AddAfterLens(Camera(), 6, 0.000001, 0, 0, true, true, true);
    ASSERT_EQ(history.AfterCount(), 1) << "the drag pair is not dropped as unchanged";
    for (const double step : {0.1, 0.25, -0.05}) {
        double ba = 0, bx = 0, by = 0, aa = 0, ax = 0, ay = 0;
        // Each round reads the newest pair and writes it back in place, so a long drag stays one
        // pair. The steps add up to 0.1 + 0.25 - 0.05 = 0.3.
        ASSERT_TRUE(history.GetBeforeLensValues(ba, bx, by));
        ASSERT_TRUE(history.GetAfterLensValues(aa, ax, ay));
        ASSERT_TRUE(history.SetBeforeLensValues(ba - step, 0.0, 0.0));
        ASSERT_TRUE(history.SetAfterLensValues(aa + step, 0.0, 0.0));
    }
    EXPECT_NEAR(history.Before(0)->AsLens()->mAngle, -0.3 - 0.000001, 1e-12);
    EXPECT_NEAR(history.After(0)->AsLens()->mAngle, 0.3 + 0.000001, 1e-12);

    // A move that ends where it began keeps its pair of zero shifts: nothing compacts it.
    history.AddBeforeLens(Camera(), 7, 0, 0, 0, true, true, true);
    history.AddAfterLens(Camera(), 7, 0, 0, 0, true, true, true);
    ASSERT_EQ(history.AfterCount(), 1) << "an equal move pair is dropped when recorded";
    history.AddBeforeLens(Camera(), 7, -0.000001, 0, 0, true, true, true);
    history.AddAfterLens(Camera(), 7, 0.000001, 0, 0, true, true, true);
    // The same zeros were dropped when they came in through the Add calls above. Written by the
    // setters they stay, so the count is the drag pair plus this one.
    history.SetBeforeLensValues(0, 0, 0);
    history.SetAfterLensValues(0, 0, 0);
    EXPECT_EQ(history.AfterCount(), 2);
}

TEST(NGClipboard, AccessorsRefuseOtherKindsAndMissingRecords) {
    NGClipboard history(100);
    double a = 0, x = 0, y = 0;
    // An empty history has no newest record, which the accessors report by returning false.
    EXPECT_FALSE(history.GetBeforeLensValues(a, x, y));
    EXPECT_FALSE(history.SetAfterLensValues(1, 2, 3));
    EXPECT_FALSE(history.SetAfterPoints(NGClipboardPoints()));
    EXPECT_FALSE(history.SetAfterCustomEdge(NGClipboardDataCustomEdge()));
    Add(history, true, Kind::Points, 1);
    Add(history, false, Kind::Points, 1);
    // There is a record now, but it holds points, so the lens and edge accessors must look at its
    // kind before they use it.
    EXPECT_FALSE(history.SetBeforeLensValues(1, 2, 3));
    EXPECT_FALSE(history.GetAfterLensValues(a, x, y));
    EXPECT_FALSE(history.SetAfterCustomEdge(NGClipboardDataCustomEdge()));
}

TEST(NGClipboard, SetAfterPointsKeepsTheRecordId) {
    NGClipboard history(100);
    // The two lists are alike, yet the pair stays, because records that hold points do not compare
    // as equal. SetAfterPoints needs that after-record.
    history.AddBeforePoints(Camera(), 1, OnePoint(4));
    history.AddAfterPoints(Camera(), 1, OnePoint(4));
    NGClipboardPoints replacement = OnePoint(9);
    replacement.Append(std::make_unique<NGClipboardPoint>(10));
    replacement.mId = 7;
    // The two new points replace the single old one, but the list's id 7 is not taken over.
    ASSERT_TRUE(history.SetAfterPoints(replacement));
    const NGClipboardDataPoints* record = history.After(0)->AsPoints();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetId(), 1) << "the record keeps its own id";
    ASSERT_EQ(record->mPoints.Count(), 2);
    EXPECT_EQ(record->mPoints.At(1)->mId, 10);
    EXPECT_NE(record->mPoints.At(0), replacement.At(0)) << "the record holds its own copies";
    EXPECT_EQ(replacement.mId, 7);
}

TEST(NGClipboard, RecordsTakeTheCameraAndTheirIds) {
    NGClipboard history(100);
    NGClipboardPoints list = OnePoint(4);
    list.mId = 42;
    history.AddBeforePoints(Camera(2.5), 4, list);
    EXPECT_EQ(history.Before(0)->GetId(), 4) << "the record's id overrides the list's";
    // A points record answers AsView as well, which gives access to its camera.
    EXPECT_EQ(history.Before(0)->AsView()->mCamera.mZoom, 2.5);
    history.AddAfterView(Camera(3.0), 99);
    // The view record has no id; the points pair and the view differ.
    EXPECT_EQ(history.After(0)->GetId(), 0);

    NGClipboardDataCustomEdge element(3, 5, 'L', true, 0.25, 0.75);
    element.mId = 2;
    history.Clear();
    history.AddBeforeCustomEdge(Camera(), 1, element);
    // The last value, 1.0 against 0.75, keeps the pair from being dropped as unchanged. The
    // element's own id 2 gives way to the 1 passed when it is added.
    history.AddAfterCustomEdge(Camera(), 1, NGClipboardDataCustomEdge(3, 5, 'L', true, 0.25, 1.0));
    ASSERT_EQ(history.AfterCount(), 1);
    const NGClipboardDataCustomEdge* before = history.Before(0)->AsCustomEdge();
    EXPECT_EQ(before->GetId(), 1);
    EXPECT_EQ(before->mElementIndex, 5);
    EXPECT_EQ(before->mEye, 'L');
    EXPECT_TRUE(before->mNearStart);
    // Setting the after-record's element back to the before's keeps its id.
    ASSERT_TRUE(history.SetAfterCustomEdge(element));
    EXPECT_EQ(history.After(0)->GetId(), 1);
    // Equal records would have been dropped when added; made equal by the setter, they stay in the
    // history.
    EXPECT_TRUE(history.After(0)->IsEqual(*history.Before(0)));
}

// Global because CaptureLine is a plain function with no test object to write to; the test empties
// it before use.
std::vector<std::string> gDebugLines;

void CaptureLine(const std::string& line) {
    gDebugLines.push_back(line);
}

TEST(NGClipboard, DebugLinePrintsTheRecordAddress) {
    gDebugLines.clear();
    // Output and mode are static and would carry over into later tests, so both are saved here and
    // restored at the end.
    const auto previousOutput = NGClipboard::sDebugOutput;
    const bool previousMode = NGClipboard::sDebugMode;
    NGClipboard::sDebugOutput = CaptureLine;
    NGClipboard::sDebugMode = true;

    NGClipboard history(100);
    history.AddBeforePoints(Camera(), 1, OnePoint(1));
    // The newest record holds points, so the setter refuses it before a line is written.
    EXPECT_FALSE(history.SetBeforeLensValues(0.5, 0, 0));
    EXPECT_TRUE(gDebugLines.empty()) << "no line for a record that is not a lens record";

    history.Clear();
    history.AddBeforeLens(Camera(), 7, 0, 0, 0, true, false, true);
    ASSERT_TRUE(history.SetBeforeLensValues(0.5, 0.0, 0.0));
    ASSERT_EQ(gDebugLines.size(), 1u);
    char address[64];
    // The address changes from run to run, so the expected text is built from the record itself.
    // After it come the three lens values with eight decimals and the three switches passed to
    // AddBeforeLens.
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(history.Before(0)));
    EXPECT_EQ(gDebugLines[0], "clipboardDataLens = " + std::string(address) +
                                  ", 0.50000000, 0.00000000, 0.00000000, true, false, true");
    // The whole 64-bit address, not its low half.
    const auto value = reinterpret_cast<uintptr_t>(history.Before(0));
    EXPECT_NE(gDebugLines[0].find(NUtils::FormatC("%llx", static_cast<unsigned long long>(value))),
              std::string::npos);

    // The capture function stays installed, so an unchanged number of lines is due to the mode
    // alone.
    NGClipboard::sDebugMode = false;
    history.SetBeforeLensValues(0.6, 0.0, 0.0);
    EXPECT_EQ(gDebugLines.size(), 1u) << "no line while debug mode is off";

    NGClipboardDataLens reserved(9, Camera(), 0, 0, 0, kNone, kNone, kNone, true, true, true);
    reserved.mReserved[9] = 1.5;
    // The line expected earlier ended with the three switches. Here a reserved value is set, and
    // the text searched for covers the zero in front of it and the 1.5 itself.
    const std::string line = NGClipboard::FormatLensRecord("r", reserved);
    EXPECT_NE(line.find(", 0.00000000, 1.50000000"), std::string::npos) << line;

    NGClipboard::sDebugOutput = previousOutput;
    NGClipboard::sDebugMode = previousMode;
}

TEST(NGClipboard, CollectLensShape) {
    auto lens = graphicstest::RoundFlatLens();
    graphicstest::AddHole(*lens, 10.0, 2.0, 1.5);
    graphicstest::AddHole(*lens, -10.0, 2.0, 1.5);
    // Moves the end of the second hole away from its start, so that the two points can be told
    // apart in the result.
    lens->GetDrillFeatureAt(1)->SetEndX(-12.0);
    std::vector<NGPoint2D> edge, shelf, holes;
    ASSERT_TRUE(NGClipboard::CollectLensShape(*lens, true, true, false, edge, shelf, holes));
    EXPECT_EQ(edge.size(), 40u);
    // Forty points lie 9 degrees apart, so point 10 is at 90 degrees on the radius of 25.
    EXPECT_NEAR(edge[10].x, 0.0, 1e-9);
    EXPECT_NEAR(edge[10].y, 25.0, 1e-9);
    EXPECT_TRUE(holes.empty()) << "no holes without the holes switch";
    // The same vectors are passed again, and edge must come back empty although it held 40 points,
    // so that an old shape does not mix with a new one.
    ASSERT_TRUE(NGClipboard::CollectLensShape(*lens, false, true, true, edge, shelf, holes));
    EXPECT_TRUE(edge.empty());
    ASSERT_EQ(holes.size(), 4u);
    // A hole gives two points, its start and then its end, so the second hole fills entries 2 and
    // 3.
    EXPECT_EQ(holes[2].x, -10.0);
    EXPECT_EQ(holes[3].x, -12.0);
    (void)kPi;
}

}  // namespace
