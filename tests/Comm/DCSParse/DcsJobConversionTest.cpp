// The conversion of a host record into a job of both eyes, on table fakes of the settings, the
// tool store and the material list.

#include "Comm/DCSParse/DcsJobConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "Comm/DCSParse/DcsConversionFakes.h"
#include "src/job/NCustomFrame.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"

using jobrun::F;
using jobrun::FakeSources;
using jobrun::I;
using jobrun::MakeRecord;
using NUtils::IsUnset;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Both helpers dereference without a check, so they need a job whose eyes and finished lenses
// exist. A newly constructed NJob already has them, as one test adds a drill before converting.
NLens& Right(NJob& job) {
    return *job.GetRightEye()->GetFinishedLens();
}
NLens& Left(NJob& job) {
    return *job.GetLeftEye()->GetFinishedLens();
}

struct FrameCase {
    const char* name;
    int32_t ftyp;
    int32_t etyp;
    int32_t finishToolType;  // 0: the finishing tool id is not in the catalogue
    int32_t expected;        // kUnsetInt: no frame type
};

// The fixture holds no state; it exists to carry the FrameCase parameter into the test body.
class FrameTypeConversion : public ::testing::TestWithParam<FrameCase> {};

// A known FTYP and ETYP pair decides alone: plastic stays plastic although the tool is of type 9,
// and metal needs no catalogue entry. The pair 3 and 1 is unknown, so the tool type decides: 9
// gives metal, 5 gives rimless, and an id that cannot be found leaves the frame type unset.
TEST_P(FrameTypeConversion, FollowsTheCodesThenTheRightFinishingTool) {
    const FrameCase& c = GetParam();
    FakeSources sources;
    if (c.finishToolType != 0) {
        // Position 2 is above 0, so the tool counts as installed and only its type varies between
        // the cases.
        sources.catalogue[77] = {2, c.finishToolType};
    }
    auto record = MakeRecord();
    record->FTYP = I(c.ftyp);
    record->ETYP = I(c.etyp);
    // The id is sent in each case, so a finishToolType of 0 tests a tool that is named but not
    // found, not a silent host.
    record->Right.ZEK_FINISH_TOOL = I(77);
    NJob job;
    ConvertHostRecord(*record, job, false, false, sources);
    EXPECT_EQ(job.GetFrameType(), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameTypeConversion,
    ::testing::Values(FrameCase{"plastic", 1, 1, 9, NJob::kPlastic},
                      FrameCase{"metal", 2, 1, 0, NJob::kMetal},
                      FrameCase{"rimless", 3, 2, 9, NJob::kRimless},
                      FrameCase{"groove", 3, 3, 9, NJob::kGroove},
                      FrameCase{"custom", 4, 4, 9, NJob::kCustom},
                      FrameCase{"unknown pair, cutter finishing tool", 3, 1, 9, NJob::kMetal},
                      FrameCase{"unknown pair, other finishing tool", 3, 1, 5, NJob::kRimless},
                      FrameCase{"unknown pair, unknown tool", 3, 1, 0, NUtils::kUnsetInt}),
    [](const ::testing::TestParamInfo<FrameCase>& param) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, and the
        // names must differ. "unknown pair, other finishing tool" becomes
        // "unknown_pair__other_finishing_tool".
        std::string name = param.param.name;
        for (char& ch : name) {
            // The cast keeps the argument in the range std::isalnum is defined for, since a plain
            // char may be negative.
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

// The same BEVP code 3 gives two positions depending on the setting: BasePct under format 7, where
// the percentage comes from the settings, and Base under format 0, where BEVM is kept as the
// modifier.
TEST(JobConversion, BaseBevelUnderOffsetFormat7BecomesBasePercent) {
    FakeSources sources;
    sources.settings.BaseBevelOffsetFormat = 7;
    sources.settings.BevelPercent = 40.0;
    auto record = MakeRecord();
    record->Right.BEVP = I(3);
    record->Right.BEVM = F(1.5F);
    record->Right.BEVC = F(6.0F);
    record->Left.BEVP = I(3);
    NJob job;
    ConvertHostRecord(*record, job, false, false, sources);
    EXPECT_EQ(Right(job).GetBevelPosition(), NBevelPosition::BasePct);
    EXPECT_DOUBLE_EQ(Right(job).GetBevelPercent(), 40.0) << "the setting replaces BEVM";
    EXPECT_DOUBLE_EQ(Right(job).GetBevelCurve(), 6.0);

    sources.settings.BaseBevelOffsetFormat = 0;
    // A fresh job is used for the second run, so nothing left from the first conversion can
    // satisfy the checks.
    NJob plain;
    ConvertHostRecord(*record, plain, false, false, sources);
    EXPECT_EQ(Right(plain).GetBevelPosition(), NBevelPosition::Base);
    EXPECT_DOUBLE_EQ(Right(plain).GetBevelModifier(), 1.5);
}

// The two material fields disagree on purpose. LMATID 502 would lead to id 2, index 1, but
// ZEK_MATERIAL 5 wins and gives 5 - 1 = 4, even though the list holds no material with id 5.
TEST(JobConversion, MaterialNumberWinsAndCoatingRequestStillFlagsAR) {
    FakeSources sources;
    sources.materials = {{1, 501}, {2, 502}};
    auto record = MakeRecord();
    record->Right.ZEK_MATERIAL = I(5);
    record->Right.LMATID = I(502);
    record->CPID = I(2);
    NJob job;
    ConvertHostRecord(*record, job, false, false, sources);
    EXPECT_EQ(job.GetRightEye()->GetMaterial(), 4) << "_ZEK_MATERIAL 5 is index 4";
    EXPECT_TRUE(Right(job).GetEdge()->IsAntiReflective()) << "CPID 2 on a non-thick edge";
    EXPECT_EQ(job.GetLeftEye()->GetMaterial(), 4) << "the eye without a material follows";
}

// Materials a and b share number 700 and the higher id comes first in the list, so taking the
// first match would give index 2 instead of the expected 1.
TEST(JobConversion, MaterialMapsPreferTheLowestIdAndFlagThickAndAR) {
    FakeSources sources;
    TConversionMaterial a{3, 700};
    TConversionMaterial b{2, 700};
    TConversionMaterial c{4};
    // 710 is known only as the thick number of id 4, so matching it must yield both the index, 4 -
    // 1 = 3, and the thick flag.
    c.ThickLmatid = 710;
    TConversionMaterial d{5};
    d.ARLmatid = 720;
    sources.materials = {a, b, c, d};
    auto record = MakeRecord();
    record->Right.LMATID = I(700);
    record->Left.LMATID = I(710);
    NJob job;
    ConvertHostRecord(*record, job, false, false, sources);
    EXPECT_EQ(job.GetRightEye()->GetMaterial(), 1) << "id 2 (index 1) wins over id 3";
    EXPECT_EQ(job.GetLeftEye()->GetMaterial(), 3);
    EXPECT_TRUE(Left(job).GetEdge()->IsThick());

    // 720 is known only as the ARLmatid of id 5, so the match gives index 4 and marks the edge
    // anti-reflective without any CPID in the record.
    record->Right.LMATID = I(720);
    NJob ar;
    ConvertHostRecord(*record, ar, false, false, sources);
    EXPECT_EQ(ar.GetRightEye()->GetMaterial(), 4);
    EXPECT_TRUE(Right(ar).GetEdge()->IsAntiReflective());
}

TEST(JobConversion, BothEyesDrillOnCentredReferenceMirrorsWithOneUuid) {
    FakeSources sources;
    auto record = MakeRecord();
    // Each 'B' drill becomes one feature in each lens. The two references differ in how x is read
    // for the left eye: 10.0 on "C" turns into -10.0, while 12.0 on "BN" stays 12.0.
    record->Drills = {jobrun::Drill('B', "C", 10.0F), jobrun::Drill('B', "BN", 12.0F)};
    NJob job;
    ConvertHostRecord(*record, job, false, false, sources);
    ASSERT_EQ(Right(job).GetDrillFeatureCount(), 2);
    ASSERT_EQ(Left(job).GetDrillFeatureCount(), 2);
    const NDrillFeature& r0 = *Right(job).GetDrillFeature(0);
    const NDrillFeature& l0 = *Left(job).GetDrillFeature(0);
    EXPECT_DOUBLE_EQ(r0.GetStartX(), 10.0);
    EXPECT_DOUBLE_EQ(l0.GetStartX(), -10.0) << "a centred hole changes sign for the left eye";
    EXPECT_EQ(r0.GetUuid(), l0.GetUuid());
    EXPECT_DOUBLE_EQ(Left(job).GetDrillFeature(1)->GetStartX(), 12.0)
        << "a boxed hole keeps its distance";
    EXPECT_EQ(Right(job).GetDrillFeature(1)->GetUuid(), Left(job).GetDrillFeature(1)->GetUuid());
    // The uuid ties the two halves of one hole together, so it must also differ between holes; one
    // shared by the whole record would pass the equality checks above.
    EXPECT_NE(r0.GetUuid(), Right(job).GetDrillFeature(1)->GetUuid());
}

TEST(JobConversion, SameHoleTwiceGivesOneFeatureAndDepthSignGivesTheKind) {
    FakeSources sources;
    auto record = MakeRecord();
    auto remain = jobrun::Drill('R', "C", -8.0F);
    remain.DepthValue = -1.5;
    auto remove = jobrun::Drill('L', "C", 8.0F);
    remove.DepthValue = 0.7;
    // The repeated hole at 10.0 counts once, so the right lens gets two features from three
    // drills. Depth 0.0 gives kThru, -1.5 gives kRemain with the sign dropped to 1.5, and 0.7
    // gives kRemove on the left lens.
    record->Drills = {jobrun::Drill('R', "C", 10.0F), jobrun::Drill('R', "C", 10.0F), remain,
                      remove};
    NJob job;
    ConvertHostRecord(*record, job, false, false, sources);
    // ASSERT stops the test on a wrong count, before the features are dereferenced by index.
    ASSERT_EQ(Right(job).GetDrillFeatureCount(), 2);
    EXPECT_EQ(Right(job).GetDrillFeature(0)->GetDepth(), NDrillFeature::kThru);
    EXPECT_EQ(Right(job).GetDrillFeature(1)->GetDepth(), NDrillFeature::kRemain);
    EXPECT_DOUBLE_EQ(Right(job).GetDrillFeature(1)->GetDepthValue(), 1.5);
    ASSERT_EQ(Left(job).GetDrillFeatureCount(), 1);
    EXPECT_EQ(Left(job).GetDrillFeature(0)->GetDepth(), NDrillFeature::kRemove);
}

TEST(JobConversion, OneTraceServesBothEyesAndNoTraceIsReported) {
    FakeSources sources;
    auto record = MakeRecord();
    NJob job;
    const TConversionOutcome outcome = ConvertHostRecord(*record, job, false, false, sources);
    EXPECT_TRUE(outcome.Valid);
    EXPECT_EQ(sources.missingTraceBoxes, 0);
    EXPECT_EQ(Left(job).GetEdge()->GetPointCount(), 360U) << "the left edge mirrors the right";
    // The stored radius of 2500.0 comes back as 25.0 mm, so this checks the scale as well as the
    // copy to the other eye.
    EXPECT_NEAR(Left(job).GetEdge()->GetScaledPoint(0).GetRadius(), 25.0, 1e-9);

    // Emptying the right radii is enough to leave the record without a trace, because MakeRecord
    // never gives the left eye one. Trace.Count still says 360, so the count alone does not make a
    // trace.
    record->Right.Radii.clear();
    NJob none;
    const TConversionOutcome missing = ConvertHostRecord(*record, none, false, false, sources);
    EXPECT_FALSE(missing.Valid);
    EXPECT_TRUE(missing.MissingTrace);
    // The counter runs across both conversions: 0 after the first, so exactly one box belongs to
    // the second.
    EXPECT_EQ(sources.missingTraceBoxes, 1);
    EXPECT_FALSE(none.IsValid());
}

TEST(JobConversion, ShelfRadiiAllZeroLetBothShelvesFollowTheTrace) {
    FakeSources sources;
    auto record = MakeRecord();
    // The outlines have 100 points and the trace has 360, so the point counts checked below tell
    // whether the shelf came from the zeros or from the trace.
    record->Right.ShelfRadii.assign(100, 0.0);
    record->Left.ShelfRadii.assign(100, 0.0);
    // Four different heights make any swap visible. Offset 0 is nasal on the right eye and
    // temporal on the left, so 1.0 and 3.0 end up on opposite sides.
    record->Right.ZEK_SHELF_OFFSET_0 = F(1.0F);
    record->Right.ZEK_SHELF_OFFSET_2 = F(2.0F);
    record->Left.ZEK_SHELF_OFFSET_0 = F(3.0F);
    record->Left.ZEK_SHELF_OFFSET_2 = F(4.0F);
    NJob job;
    ConvertHostRecord(*record, job, false, false, sources);
    EXPECT_TRUE(Right(job).CanEditShelf());
    EXPECT_TRUE(Left(job).CanEditShelf());
    EXPECT_EQ(Right(job).GetShelf()->GetPointCount(), 360U);
    EXPECT_EQ(Left(job).GetShelf()->GetPointCount(), 360U);
    EXPECT_DOUBLE_EQ(Right(job).GetShelfHeightNasal(), 1.0);
    EXPECT_DOUBLE_EQ(Right(job).GetShelfHeightTemporal(), 2.0);
    EXPECT_DOUBLE_EQ(Left(job).GetShelfHeightTemporal(), 3.0) << "left offset 0 is temporal";
    EXPECT_DOUBLE_EQ(Left(job).GetShelfHeightNasal(), 4.0);
    EXPECT_EQ(Right(job).GetShelfPosition(), NShelfPosition::Bevel) << "not a rimless frame";
}

// No FTYP or ETYP is sent, so the custom bevel by itself must turn the frame type into kCustom.
TEST(JobConversion, CustomBevelAnglesAreMirroredIntoRadians) {
    FakeSources sources;
    auto record = MakeRecord();
    DCSInCustomBevelStruct element;
    element.Eye = 'R';
    element.Type = 3;
    // Host angles are in hundredths of a degree. 9000 is 90 degrees and mirrors to 360 - 90 = 270,
    // or 3 pi / 2; 27000 is 270 degrees and mirrors to 90, or pi / 2.
    element.StartAngle = 9000;
    element.EndAngle = 27000;
    record->Right.CustomBevels = {element};
    NJob job;
    ConvertHostRecord(*record, job, false, false, sources);
    EXPECT_EQ(job.GetFrameType(), NJob::kCustom);
    ASSERT_EQ(Right(job).GetCustomFrame()->GetElementCount(), 1);
    const FrameElementStruct& e = Right(job).GetCustomFrame()->GetElement(0);
    EXPECT_NEAR(e.StartAngle, 3 * kPi / 2, 1e-12);
    EXPECT_NEAR(e.EndAngle, kPi / 2, 1e-12);
}

// The two eyes take different routes in one conversion: the right eye by size and tool id, the
// left by holder position and by the fallback groups.
TEST(JobConversion, ToolsComeFromTheFirstCandidateThatIsSet) {
    FakeSources sources;
    sources.installedBySize[18] = 6;
    sources.catalogue[40] = {2, 1};
    sources.setup[5] = {9, 2};  // a cutter at 5, profile 2
    sources.setup[7] = {9, 1};  // a cutter at 7, profile 1: the default cutter position
    auto record = MakeRecord();
    record->Right.ZEK_ROUGH_TOOL_MM = I(18);
    // Position 5 is set up as type 9, a cutter, so it is not taken as sent. The default cutter
    // replaces it: position 7, because its profile is 1 while position 5 has profile 2.
    record->Left.ZEK_ROUGH = I(5);
    record->Right.ZEK_FINISH_TOOL = I(40);
    NJob job;
    const TConversionOutcome outcome = ConvertHostRecord(*record, job, false, false, sources);
    EXPECT_EQ(job.GetRightEye()->GetRoughingTool(), 6) << "by size";
    EXPECT_EQ(job.GetLeftEye()->GetRoughingTool(), 7) << "a host cutter position is replaced";
    EXPECT_EQ(job.GetRightEye()->GetFinishingTool(), 2) << "by tool id";
    EXPECT_EQ(job.GetLeftEye()->GetFinishingTool(), 4) << "the screen's group when host silent";
    EXPECT_EQ(job.GetLeftEye()->GetFinishingCutter(), 5);
    // The outcome keeps the id the host sent, 40, not the position 2 it resolved to. Index 0 is
    // the right eye, and the cutter entry gets the same id although only ZEK_FINISH_TOOL was set.
    EXPECT_EQ(outcome.HostFinishingTool[0], 40);
    EXPECT_EQ(outcome.HostFinishingCutter[0], 40);
    EXPECT_EQ(job.GetRightEye()->GetShelvingTool(), 0) << "no shelf sent: no shelving tool";
}

// The shelving tool: the host's size, tool id or holder position first; else none for tool id 0,
// unset for a tool the host named but the store lacks, and the default cutter only when a shelf
// outline came (a traced job without one gets no shelving tool).
// The default cutter: the first position set up as a cutter with profile 1, else the first cutter
// with any profile above 0, else none.
TEST(JobConversion, TheDefaultCutterIsTheBevelCutterElseAnyProfiledCutter) {
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, std::pair<int32_t, int32_t>>>
            setup;  // position: type, profile
        int32_t expected;
    };
    // Type 9 marks a cutter. In the first case position 4 beats the earlier position 2 because
    // profile 1 is sought over the whole setup first. In the second, position 3 is passed over for
    // its profile 0 and 5 comes before 6. In the third, profile 1 on a tool of type 8 does not
    // count.
    const Case cases[] = {
        {"the bevel cutter before a profiled one", {{2, {9, 2}}, {4, {9, 1}}}, 4},
        {"else the first profiled cutter", {{3, {9, 0}}, {5, {9, 3}}, {6, {9, 2}}}, 5},
        {"a mill of profile 1 is no cutter", {{1, {8, 1}}, {6, {9, 2}}}, 6},
        {"no profiled cutter: none", {{3, {9, 0}}, {4, {8, 1}}}, 0},
    };
    for (const Case& c : cases) {
        FakeSources sources;
        for (const auto& [position, tool] : c.setup) {
            sources.setup[position] = {tool.first, tool.second};
        }
        // The function is called directly, without a record or job, so the result depends on the
        // setup table alone. Finding no cutter gives 0, not kUnsetInt.
        EXPECT_EQ(DefaultCutterPosition(sources), c.expected) << c.name;
    }
}

// The result 0 means no shelving tool was wanted, while kUnsetInt means one was named and could
// not be found. Tool id 55 stays unset even with a shelf outline, so a missing tool is not quietly
// replaced by the default cutter at 7.
TEST(JobConversion, ShelvingToolFallsBackToTheDefaultCutterOnlyForAShelfOutline) {
    struct Case {
        const char* name;
        int32_t size;
        int32_t toolId;
        int32_t shelf;
        bool shelfOutline;
        int32_t expected;
    };
    // In the size, toolId and shelf columns, u means the host does not send that field at all,
    // which differs from sending 0.
    const int32_t u = NUtils::kUnsetInt;
    const Case cases[] = {
        {"by size", 18, u, u, false, 3},
        {"by tool id", u, 40, u, true, 2},
        {"a host cutter position is replaced", u, u, 5, false, 7},
        {"tool id 0: none", u, 0, u, true, 0},
        {"a tool the store lacks: unset", u, 55, u, true, u},
        {"host silent, shelf outline: the default cutter", u, u, u, true, 7},
        {"host silent, traced, no shelf outline: none", u, u, u, false, 0},
    };
    for (const Case& c : cases) {
        FakeSources sources;
        // Each source leads to its own position, so the result shows which one was used: size 18
        // gives 3, tool id 40 gives 2, and the default cutter is 7.
        sources.cuttersBySize[18] = 3;
        sources.catalogue[40] = {2, 9};
        sources.setup[5] = {9, 2};
        sources.setup[7] = {9, 1};  // the default cutter
        auto record = MakeRecord();
        record->Right.Radii.assign(100, 25.0);
        if (!IsUnset(c.size)) {
            record->Right.ZEK_SHELF_TOOL_MM = I(c.size);
        }
        if (!IsUnset(c.toolId)) {
            record->Right.ZEK_SHELF_TOOL = I(c.toolId);
        }
        if (!IsUnset(c.shelf)) {
            record->Right.ZEK_SHELF = I(c.shelf);
        }
        // The outline goes on the left eye while the check reads the right eye's tool, so an
        // outline on one eye is enough to give the other its default cutter.
        if (c.shelfOutline) {
            record->Left.ShelfRadii.assign(100, 24.0);
        }
        NJob job;
        ConvertHostRecord(*record, job, false, false, sources);
        EXPECT_EQ(job.GetRightEye()->GetShelvingTool(), c.expected) << c.name;
    }
}

// The job already holds a tool and a hole before the conversion, and both flags are true, unlike
// in the other tests. The hole at 4.0 must vanish, not be joined by the new one, so the count is
// 1.
TEST(JobConversion, CurrentJobModeReplacesDrillsAndKeepsTheShelvingTool) {
    FakeSources sources;
    NJob job;
    job.GetRightEye()->SetShelvingTool(3);
    DrillEStruct old = jobrun::Drill('R', "C", 4.0F);
    Right(job).AddDrillFeature(old);
    auto record = MakeRecord();
    record->Drills = {jobrun::Drill('R', "C", 10.0F)};
    ConvertHostRecord(*record, job, true, true, sources);
    ASSERT_EQ(Right(job).GetDrillFeatureCount(), 1);
    EXPECT_DOUBLE_EQ(Right(job).GetDrillFeature(0)->GetStartX(), 10.0);
    // The host is silent about shelving. With both flags false that gives 0 for a traced job
    // without a shelf outline; here the earlier 3 survives.
    EXPECT_EQ(job.GetRightEye()->GetShelvingTool(), 3);
    EXPECT_TRUE(job.GetLeftEye()->GetUseTraceSizeAdjustment());
    EXPECT_STREQ(job.GetNumber(), "J100");
}

// The groove angle is the setting's groove default, and the edge default where that is unset.
TEST(JobConversion, TheGrooveAngleIsTheGrooveDefaultElseTheEdgeDefault) {
    const int32_t u = NUtils::kUnsetInt;
    const double r = NUtils::kUnsetReal;
    struct Case {
        int32_t groove;
        double grooveModifier;
        int32_t expected;
        double expectedModifier;
    } cases[] = {{'D', 2.5, 'D', 2.5}, {u, r, 'F', 1.5}, {'D', r, 'D', 1.5}};
    // Angle and modifier fall back separately. In the third case the groove angle 'D' is kept
    // although its modifier is unset, and only the modifier takes the edge default of 1.5.
    for (const Case& c : cases) {
        FakeSources sources;
        sources.settings.DefaultEdgeAngle = 'F';
        sources.settings.DefaultEdgeAngleModifier = 1.5;
        sources.settings.DefaultGrooveAngle = c.groove;
        sources.settings.DefaultGrooveAngleModifier = c.grooveModifier;
        NJob job;
        ConvertHostRecord(*MakeRecord(), job, false, false, sources);
        EXPECT_EQ(Right(job).GetEdge()->GetGrooveAngle(), c.expected);
        EXPECT_DOUBLE_EQ(Right(job).GetEdge()->GetGrooveAngleModifier(), c.expectedModifier);
    }
}

// The fake's maximum is 1.2, so the host's 2.5 is cut to that limit. The left eye sends no width
// and takes the setting's 0.6, not the right eye's value.
TEST(JobConversion, GrooveWidthAboveTheEditorsMaximumIsLowered) {
    FakeSources sources;
    sources.settings.GrooveWidth = 0.6;
    auto record = MakeRecord();
    record->Right.GWIDTH = F(2.5F);
    NJob job;
    ConvertHostRecord(*record, job, false, false, sources);
    EXPECT_DOUBLE_EQ(Right(job).GetEdge()->GetGrooveWidth(), 1.2);
    EXPECT_DOUBLE_EQ(Left(job).GetEdge()->GetGrooveWidth(), 0.6) << "the setting when unset";
}

TEST(JobConversion, JobNumberKeepsAtMostTwentyCharacters) {
    FakeSources sources;
    auto record = MakeRecord(std::string(30, '7'));
    NJob job;
    ConvertHostRecord(*record, job, false, false, sources);
    // Wrapping the number in std::string compares the characters; comparing the returned pointer
    // would compare addresses.
    EXPECT_EQ(std::string(job.GetNumber()), std::string(20, '7'));
}

}  // namespace

// A trace too coarse to outline a lens makes a job that cannot be started, and the operator is
// told why; a trace whose box or circumference disagrees with the record's own HBOX, VBOX or
// CIRC is named, both figures, before Start. Real records agree to 0.01 mm: they pass.
TEST(TraceChecks, ACoarseTraceIsRefusedAndSizesThatDisagreeAreNamed) {
    struct Case {
        const char* name;
        size_t points;
        float hbox, vbox, circ;  // 0: not in the record
        bool valid;
        const char* box;  // a fragment of the box shown; "" for no box
    } cases[] = {
        {"a triangle", 3, 0, 0, 0, false, "The right trace has 3 points; at least 36 are needed."},
        {"a pentagon, whatever the record says", 5, 51.0F, 44.01F, 0, false,
         "The right trace has 5 points"},
        {"a circle as the record measures it", 360, 50.0F, 50.0F, 157.08F, true, ""},
        {"a circle within the tolerance", 360, 50.3F, 49.8F, 157.5F, true, ""},
        {"a circle the record says is wider", 360, 51.0F, 50.0F, 0, true,
         "right eye: HBOX 51.00 mm in the record, 50.00 mm traced"},
        {"a circle of another circumference", 360, 0, 0, 165.3F, true,
         "right eye: CIRC 165.30 mm in the record, 157.08 mm traced"},
    };
    // The traced circle has a 25 mm radius, so its box is 50.00 mm and its circumference 157.08
    // mm. Differences of 0.3 mm in HBOX and 0.42 mm in CIRC pass, while 1.0 mm and 8.22 mm are
    // reported.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSources sources;
        auto record = MakeRecord("J7");
        jobrun::Circle(record->Right, 25.0);
        // Count and the number of radii are changed together, so the trace is coarse but
        // consistent with itself.
        record->Right.Trace.Count = static_cast<int32_t>(c.points);
        record->Right.Radii.assign(c.points, 2500.0);
        // VBOX is sent only along with HBOX, so a new case that gives vbox alone would test
        // nothing.
        if (c.hbox > 0) {
            record->Right.HBOX = F(c.hbox);
            record->Right.VBOX = F(c.vbox);
        }
        if (c.circ > 0) {
            record->Right.CIRC = F(c.circ);
        }
        NJob job;
        const TConversionOutcome outcome = ConvertHostRecord(*record, job, false, false, sources);
        // Only a coarse trace makes the job invalid. A size that disagrees shows a box but leaves
        // the job startable.
        EXPECT_EQ(job.IsValid(), c.valid);
        EXPECT_EQ(outcome.Valid, c.valid);
        if (std::string(c.box).empty()) {
            // The streamed message is evaluated only when the check fails, so front() is not
            // called on an empty vector.
            EXPECT_TRUE(sources.traceBoxes.empty()) << sources.traceBoxes.front();
            continue;
        }
        // One box is expected even for the pentagon, which also sends HBOX and VBOX: the refusal
        // is not followed by a second message about sizes.
        ASSERT_EQ(sources.traceBoxes.size(), 1U);
        EXPECT_NE(sources.traceBoxes[0].find(c.box), std::string::npos) << sources.traceBoxes[0];
        EXPECT_NE(sources.traceBoxes[0].find("job J7"), std::string::npos);
        // TraceRefused is filled for a refusal only; for a size that disagrees it stays empty
        // although a box was shown.
        EXPECT_EQ(outcome.TraceRefused.empty(), c.valid);
    }
}

// A trace that gives its angles names its corners, as the built-in calibration squares give
// their four: it is taken, however few its points.
TEST(TraceChecks, ATraceOfGivenAnglesIsTakenWithItsFewCorners) {
    FakeSources sources;
    auto record = MakeRecord("005");
    // Kind 'U' comes with its own Angles list, unlike the equiangular 'E'. That is why 4 points
    // pass here, while 5 points without angles are refused for being under 36.
    record->Right.Trace.Kind = 'U';
    record->Right.Trace.Count = 4;
    record->Right.Radii.assign(4, 3394.0);
    // One angle per radius, in hundredths of a degree: 45, 135, 225 and 315 degrees. With radii of
    // 33.94 mm these are the corners of a square of about 48 mm.
    record->Right.Angles = {4500.0, 13500.0, 22500.0, 31500.0};
    NJob job;
    const TConversionOutcome outcome = ConvertHostRecord(*record, job, false, false, sources);
    EXPECT_TRUE(outcome.TraceRefused.empty()) << outcome.TraceRefused;
    EXPECT_TRUE(sources.traceBoxes.empty()) << sources.traceBoxes.front();
}
