// The numbers of the disk, probe, spindle and tool-sensor calibrations that need no machine
// motion: the disk-reference search, the run-out, the flat disk's edge and level, the spindle
// reference's evaluation and figure, the step estimates and what each calibration id queues. On a
// machine whose server is missing (nothing runs).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/model/MachineRig.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/cycles/wizards/NDiskCalibration.h"
#include "src/cycles/wizards/NFlatDiskCalibration.h"
#include "src/cycles/wizards/NProbeRangeCalibrations.h"
#include "src/cycles/wizards/NProbeXYZeroCalibrations.h"
#include "src/cycles/wizards/NSpindleRefToChuckCalibration.h"
#include "src/cycles/wizards/NSpindleZCalibrations.h"
#include "src/cycles/wizards/NToolSensorCalibration.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NProbe.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NProbingSystem.h"
#include "support/ThrownNumber.h"

// Checks the arithmetic and the decisions of the calibrations without moving an axis. The plain
// tests pass hand-made readings to static evaluation functions, whose empty optional means that
// nothing usable was found. The fixture tests build an offline machine, create wizards or cycles
// on it and read back estimates, queues, offsets and probe values. Where a calibration's outcome
// matters, the test writes the resulting settings itself between the wizard's Start and its check
// or Cancel, because Start is the point whose values are put back.
TARVO_SUITES_WITHOUT_SIMULATOR(CalibrationWizardsOffline, DiskCalibrationNumbers);

namespace {

// Upper readings over C: `base` everywhere, `base - 50` from the drop up to the rise (when there
// is one), sampled every degree from `from` to `to`.
std::vector<BnrRawProbePoint> Sweep(double drop, double rise, double from = 0.0,
                                    double to = 450.0) {
    std::vector<BnrRawProbePoint> rows;
    // Both ends are sampled, and whole-degree steps are exact in a double, so a drop or rise at a
    // whole degree falls on a row. Equal ends give a single row.
    for (double c = from; c <= to; c += 1.0) {
        BnrRawProbePoint row;
        row.c = c;
        // The row at the drop is already low and the row at the rise is high again. A negative
        // rise keeps the readings low to the end; a drop beyond the last row, such as 1000, leaves
        // them high throughout.
        const bool low = c >= drop && (rise < 0.0 || c < rise);
        row.upper = low ? 19950 : 20000;
        rows.push_back(row);
    }
    return rows;
}

// The span is what the low stretch leaves of a full turn. A drop at 100 and a rise at 370 are 270
// degrees apart, which leaves 90, and the reference is 370 - 130 = 240. The span has to lie
// strictly between 80 and 100: rises at 380 and 360 leave exactly those limits and are refused.
TEST(DiskCalibrationNumbers, TheDiskReferenceIsTheRiseLess130WhenThePadSpansAQuarterTurn) {
    const struct {
        const char* name;
        std::vector<BnrRawProbePoint> rows;
        bool found;
        double angle;
    } cases[] = {
        {"rise on the second pass", Sweep(100.0, 370.0), true, 240.0},
        {"span of 210", Sweep(100.0, 250.0), false, 0.0},
        {"drop at 0 allows no rise", Sweep(0.0, 90.0, -5.0), false, 0.0},
        {"span of exactly 80", Sweep(100.0, 380.0), false, 0.0},
        {"span of exactly 100", Sweep(100.0, 360.0), false, 0.0},
        {"no rows", {}, false, 0.0},
        {"one row", Sweep(10.0, 20.0, 0.0, 0.0), false, 0.0},
        {"no drop", Sweep(1000.0, -1.0), false, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> angle = NDiskCalibration::EvaluateDiskAngle(c.rows);
        // An assertion rather than an expectation, because the lines below dereference the
        // optional when an angle is expected.
        ASSERT_EQ(angle.has_value(), c.found);
        if (c.found) {
            EXPECT_DOUBLE_EQ(*angle, c.angle);
        }
    }
    // Spans just inside the window pass.
    for (const double rise : {370.001 + 9.998, 370.0 - 9.998}) {
        // With the drop at 100, a rise at 379.999 leaves a span of 80.001 degrees and one at
        // 360.002 leaves 99.998. The rows are written by hand because Sweep samples only whole
        // degrees from its start.
        std::vector<BnrRawProbePoint> rows = {{0, 0, 0, 0, 20000, 0},
                                              {0, 0, 100, 0, 19900, 0},
                                              {0, 0, 200, 0, 19900, 0},
                                              {0, 0, 300, 0, 19900, 0},
                                              {0, 0, rise, 0, 20000, 0}};
        EXPECT_TRUE(NDiskCalibration::EvaluateDiskAngle(rows).has_value()) << rise;
    }
}

TEST(DiskCalibrationNumbers, RunoutCorrectsByTheAngleOfTheReadingAtZeroAgainstTheMiddle) {
    EXPECT_FALSE(NBaxisCalibration::RunoutOffset({}).has_value()) << "no data, no correction";
    // Readings from -0.2 to 0.2 mm, the last (at 0 degrees) 0.2 below the middle.
    const std::optional<double> offset = NBaxisCalibration::RunoutOffset({0.1, 0.2, -0.2, -0.2});
    ASSERT_TRUE(offset.has_value());
    // The middle is halfway between the highest and lowest reading, here 0, not the average of the
    // readings. The last reading lies 0.2 mm below it, which over 44 mm is a positive correction
    // of about 0.26 degrees.
    EXPECT_NEAR(*offset, std::atan(0.2 / 44.0) * 180.0 / 3.14159265358979323846, 1e-12);
    EXPECT_DOUBLE_EQ(*NBaxisCalibration::RunoutOffset({0.3, 0.3}), 0.0);
}

// The edge is a change of more than 20 counts between neighbouring rows, in either direction, and
// the answer is the X of the row after the jump. With 1000, 1021, 1021 at X 40, 45 and 50 that is
// 45; a jump of exactly 20 is still no edge.
TEST(DiskCalibrationNumbers, TheFlatDiskEdgeNeedsAJumpAbove20AndTheLevelTakesTheFirstOfEquals) {
    const auto rows = [](int32_t jump) {
        std::vector<BnrRawProbePoint> r(3);
        r[0] = {40.0, 0, 0, 0, 0, 1000};
        r[1] = {45.0, 0, 0, 0, 0, 1000 + jump};
        r[2] = {50.0, 0, 0, 0, 0, 1000 + jump};
        return r;
    };
    EXPECT_FALSE(NFlatDiskCalibration::FindEdgeX(rows(20)).has_value());
    ASSERT_TRUE(NFlatDiskCalibration::FindEdgeX(rows(-21)).has_value());
    EXPECT_DOUBLE_EQ(*NFlatDiskCalibration::FindEdgeX(rows(21)), 45.0);

    EXPECT_FALSE(NFlatDiskCalibration::FindLevel({}).has_value());
    std::vector<NProbePathPoint> equal;
    for (const double c : {12.0, 15.0, 18.0}) {
        equal.emplace_back(38.0, 0.0, 0.0, 0.0, 0.0, c, 0.5);
    }
    // With equal readings the highest and the lowest are both the first point, so the angle is (12
    // + 12) / 2 = 12. Taking a later equal for either of them would move the result.
    EXPECT_DOUBLE_EQ(NFlatDiskCalibration::FindLevel(equal)->bestAngle, 12.0);
    std::vector<NProbePathPoint> tilted = equal;
    tilted[1].SetProbeValue(0.6);
    tilted[2].SetProbeValue(0.4);
    const auto level = NFlatDiskCalibration::FindLevel(tilted);
    EXPECT_DOUBLE_EQ(level->maxC, 15.0);
    EXPECT_DOUBLE_EQ(level->minC, 18.0);
    // Halfway between the highest sample at 15 degrees and the lowest at 18, not the angle of
    // either one.
    EXPECT_DOUBLE_EQ(level->bestAngle, 16.5);
}

class CalibrationWizardsOffline : public testsupport::MachineRig {
protected:
    void Build(bool pad) {
        WriteHardware({{"useProbePadCalibration", pad ? "1" : "0"}});
        BuildOffline();
    }
};

// Wizards that share an id can differ in their estimate: the run-out adds 20 s to the B axis, and
// the probe range takes 195 s on the disk but 175 s on the pad. The flat disk does not count as
// needing the calibration disk, which is why no insertion is queued for it.
TEST_F(CalibrationWizardsOffline, EachWizardEstimatesTheSumOfItsStepsButTheLast) {
    Build(false);
    NMachine* m = mMachine.get();
    const struct {
        const char* name;
        std::function<std::unique_ptr<NCalibrationWizard>()> make;
        int32_t id;
        int32_t lastStep;
        int32_t seconds;
        bool needsDisk;
    } cases[] = {
        {"B axis", [m] { return std::make_unique<NBaxisCalibration>(m, false); }, 11, 5, 60, true},
        {"B axis with run-out", [m] { return std::make_unique<NBaxisCalibration>(m, true); }, 11, 5,
         80, true},
        {"C axis", [m] { return std::make_unique<NCaxisCalibration>(m); }, 10, 3, 60, true},
        {"disk insertion", [m] { return std::make_unique<NInsertCalibrationDisk>(m); }, 2, 3, 10,
         true},
        {"flat disk", [m] { return std::make_unique<NFlatDiskCalibration>(m); }, 15, 6, 100, false},
        {"probe range on the disk", [m] { return std::make_unique<NProbeRangeAndZCalibration>(m); },
         8, 3, 195, true},
        {"probe range on the pad", [m] { return std::make_unique<NProbeRangePad>(m, false); }, 8, 3,
         175, false},
        {"probe XY", [m] { return std::make_unique<NProbeXYCalibration>(m); }, 12, 3, 110, true},
        {"probe zero", [m] { return std::make_unique<NProbeZeroCalibration>(m); }, 9, 3, 60, true},
        {"spindle reference", [m] { return std::make_unique<NSpindleRefToChuckCalibration>(m); },
         16, 5, 360, false},
        {"tool sensor", [m] { return std::make_unique<NToolSensorCalibration>(m); }, 18, 2, 60,
         false},
        {"spindle Z", [m] { return std::make_unique<NSpindleZCalibration>(m); }, 13, 7, 120, false},
        {"spindle to pad Z", [m] { return std::make_unique<NSpindleToProbePadZCalibration>(m); },
         13, 7, 120, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<NCalibrationWizard> wizard = c.make();
        EXPECT_EQ(wizard->GetWizardId(), c.id);
        EXPECT_EQ(wizard->GetLastStep(), c.lastStep);
        EXPECT_EQ(wizard->GetDuration(), c.seconds);
        EXPECT_EQ(wizard->NeedsDisk(), c.needsDisk);
        EXPECT_FALSE(wizard->NeedsTool());
    }
    // The disk wizards ask for the clamp height of the disk.
    EXPECT_DOUBLE_EQ(mMachine->GetIndustrialClampHeight(), NDiskCalibration::kDiskClampHeight);
}

// In the first row wizard 2 comes after the flat disk, 15, and before 10, the first wizard that
// needs the disk; 11 and 12 then share that insertion. Id 14 is queued as a second wizard 11. With
// the pad, id 9 becomes wizard 8 and no disk is inserted.
TEST_F(CalibrationWizardsOffline, IdsQueueTheirKindsWithTheDiskInsertionOnceBeforeTheFirstDisk) {
    const struct {
        const char* name;
        bool pad;
        std::vector<int32_t> ids;
        std::vector<int32_t> wizards;
    } cases[] = {
        {"disk calibrations", false, {15, 10, 11, 12, 14}, {15, 2, 10, 11, 12, 11}},
        {"range and zero on the disk", false, {8, 9}, {2, 8, 9}},
        {"range and zero on the pad", true, {8, 9}, {8, 8}},
        {"spindle and sensor", false, {16, 18, 13}, {16, 18, 13}},
        {"spindle Z on the pad", true, {13}, {13}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.pad);
        {
            // The inner scope ends the cycle before the machine it points to is reset.
            NCalibrationCycle cycle(mMachine.get(), 0);
            for (const int32_t id : c.ids) {
                cycle.AddCalibration(id);
            }
            EXPECT_EQ(cycle.GetQueuedWizardIds(), c.wizards);
        }
        mMachine.reset();
    }
}

TEST_F(CalibrationWizardsOffline,
       SpindleReferenceMovesTheOffsetsByHalfTheErrorAndRepeatsBeyond003) {
    Build(false);
    NCoordinateSystem* coordinates = mMachine->GetCoordinateSystem();
    NSpindleRefToChuckCalibration wizard(mMachine.get());
    const struct {
        const char* x;
        const char* y;
        double dx;
        double dy;
        int32_t next;
    } cases[] = {
        {"6.02", "5.98", -0.01, 0.01, 5},
        {"6.04", "6.00", -0.02, 0.0, 0},
        {"6.025", "5.975", -0.0125, 0.0125, 5},
        {"11.0", "6.0", 0.0, 0.0, 3},
        {"6.0", "1.5", 0.0, 0.0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.x) + " " + c.y);
        // The rows work on the same machine and their corrections add up, so each row is judged by
        // the change from its own starting offsets.
        const double x0 = coordinates->GetChuckXOffset();
        const double y0 = coordinates->GetChuckYOffset();
        wizard.mXMeasurement.SetFromText(c.x);
        wizard.mYMeasurement.SetFromText(c.y);
        EXPECT_EQ(wizard.Evaluate(), c.next);
        EXPECT_NEAR(coordinates->GetChuckXOffset() - x0, c.dx, 1e-9);
        EXPECT_NEAR(coordinates->GetChuckYOffset() - y0, c.dy, 1e-9);
    }
}

TEST_F(CalibrationWizardsOffline, TheSpindleReferenceFigureLiesBelowTheChuckOrThePadHeight) {
    for (const bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "pad" : "no pad");
        Build(pad);
        // Set before the wizard is built, whose figure is read straight afterwards. With the pad
        // the heights rise by exactly this 15 mm, from -8 to 7 and from 11 to 26; without it the
        // offset has no effect.
        mMachine->GetCoordinateSystem()->GetOffset("probePadChuckZOffset")->SetValue(15.0);
        const NSpindleRefToChuckCalibration wizard(mMachine.get());
        const auto& path = wizard.GetPath();
        EXPECT_DOUBLE_EQ(path[0].position.mZ, pad ? 7.0 : -8.0);
        EXPECT_DOUBLE_EQ(path[5].position.mZ, pad ? 26.0 : 11.0);
        EXPECT_DOUBLE_EQ(path[12].position.mC, 180.0);
        EXPECT_DOUBLE_EQ(path[11].position.mC, 0.0);
        EXPECT_DOUBLE_EQ(path[30].feed, 20.0);
        mMachine.reset();
    }
}

// The range calibrations put every probe value back when cancelled, "probeZoffset" included (and
// "probePadZoffset" on the pad); values out of range are put back at once (6416); a closed
// difference that only calls for new tips (10510) keeps the new calibration.
TEST_F(CalibrationWizardsOffline, RangeCalibrationsRestoreWhatTheyChangedButKeepItAt10510) {
    Build(false);
    NCoordinateSystem* coordinates = mMachine->GetCoordinateSystem();
    NProbingSystem* probing = mMachine->GetProbingSystem();
    NProbe& upper = probing->GetUpperProbe();
    NProbe& lower = probing->GetLowerProbe();
    const double zero = upper.GetAnalogZero().GetValue();
    const double factor = upper.GetMmToAnalog().GetValue();
    const double zOffset = coordinates->GetProbeZOffset();
    const double padZOffset = coordinates->GetProbePadZOffset();
    // The server is missing, so both tips read 0 counts: equal zeros and factors put them at the
    // same place (thickness 0), and the neutral values set the closed difference.
    const auto calibrate = [&](double closedDifference) {
        for (NProbe* probe : {&upper, &lower}) {
            probe->GetAnalogZero().SetValue(zero);
            probe->GetMmToAnalog().SetValue(factor);
        }
        lower.GetNeutralValue().SetValue(static_cast<int32_t>(zero));
        // The neutral value is a whole number of counts, so the cast drops any fraction. At 635
        // counts per mm, 1.0 mm is exactly 635 counts, while 2.5 mm is 1587.5 and stays beyond the
        // 2 mm limit even without the half.
        upper.GetNeutralValue().SetValue(static_cast<int32_t>(zero + closedDifference * factor));
        coordinates->GetOffset("probeZoffset")->SetValue(zOffset + 0.3);
        coordinates->GetOffset("probePadZoffset")->SetValue(padZOffset + 0.3);
    };
    {
        SCOPED_TRACE("cancelled");
        NProbeRangePad wizard(mMachine.get(), false);
        // Read before calibrate, which overwrites the lower probe's zero with the upper one's.
        const double lowerZero = lower.GetAnalogZero().GetValue();
        // Start has to come before calibrate: it saves the values that Cancel puts back, so the
        // order decides what counts as the old state.
        wizard.Start();
        calibrate(0.5);
        wizard.Cancel();
        EXPECT_DOUBLE_EQ(lower.GetAnalogZero().GetValue(), lowerZero);
        EXPECT_DOUBLE_EQ(coordinates->GetProbeZOffset(), zOffset);
        EXPECT_DOUBLE_EQ(coordinates->GetProbePadZOffset(), padZOffset);
    }
    {
        SCOPED_TRACE("tips worn: 10510 keeps the calibration, also when cancelled afterwards");
        NProbeRangeAndZCalibration wizard(mMachine.get());
        wizard.Start();
        calibrate(1.0);
        EXPECT_EQ(testsupport::ThrownNumber([&] { wizard.CheckClosedDifference(); }), 10510);
        wizard.Cancel();
        EXPECT_NEAR(probing->GetClosedDifference(), 1.0, 1e-6);
        // The raised offset survives Cancel, because a calibration that ended in 10510 is kept.
        // The next block therefore starts from these values, not from the original ones.
        EXPECT_DOUBLE_EQ(coordinates->GetProbeZOffset(), zOffset + 0.3);
    }
    {
        SCOPED_TRACE("out of range: 6416 puts the values back (those saved at this start)");
        NProbeRangeAndZCalibration wizard(mMachine.get());
        const int32_t neutral = upper.GetNeutralValue().GetValue();
        wizard.Start();
        calibrate(2.5);
        EXPECT_EQ(testsupport::ThrownNumber([&] { wizard.CheckClosedDifference(); }), 6416);
        // The check itself restores the values, without a Cancel. The neutral value is what proves
        // it, since calibrate had moved it from 1.0 mm to 2.5 mm; the offset was already 0.3
        // higher when this wizard started.
        EXPECT_EQ(upper.GetNeutralValue().GetValue(), neutral);
        EXPECT_DOUBLE_EQ(coordinates->GetProbeZOffset(), zOffset + 0.3);
    }
}

// The closed-difference thresholds at their edges: up to 0.8 mm the tips are fine, above it they
// are worn (10510); a difference or thickness of up to 2 mm in size is still a calibration, above
// it the values are out of range (6416). Neutral values are whole counts, so each difference is
// the nearest count to the figure (635 counts per mm).
TEST_F(CalibrationWizardsOffline, TheClosedDifferenceThresholdsHoldAtTheirEdges) {
    Build(false);
    NProbingSystem* probing = mMachine->GetProbingSystem();
    NProbe& upper = probing->GetUpperProbe();
    NProbe& lower = probing->GetLowerProbe();
    const double zero = upper.GetAnalogZero().GetValue();
    const double factor = upper.GetMmToAnalog().GetValue();
    // Equal zeros and factors on both probes keep the thickness at 0, so only the closed
    // difference can trigger an error in the rows below.
    lower.GetAnalogZero().SetValue(zero);
    lower.GetMmToAnalog().SetValue(factor);
    lower.GetNeutralValue().SetValue(static_cast<int32_t>(zero));
    // Number 0 means that nothing was thrown. Wear counts only on the positive side: 0.81 and 2.0
    // give 10510, while -1.5 and -2.0 pass. The outer limit applies in both directions.
    const struct {
        double closedDifference;
        int32_t number;
    } cases[] = {{0.8, 0},  {0.81, 10510}, {-1.5, 0},    {2.0, 10510},
                 {-2.0, 0}, {2.01, 6416},  {-2.01, 6416}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.closedDifference);
        // Rounded to the nearest count, so that 0.8 mm lands on 508 counts even if the product
        // falls just below it. 0.81 mm becomes 514 counts, about 0.809 mm, which is still above
        // the limit.
        upper.GetNeutralValue().SetValue(
            static_cast<int32_t>(std::lround(zero + c.closedDifference * factor)));
        NProbeRangeAndZCalibration wizard(mMachine.get());
        // The row's neutral value is set before Start, so a 6416 puts back that same value, and
        // the next row sets its own.
        wizard.Start();
        EXPECT_EQ(testsupport::ThrownNumber([&] { wizard.CheckClosedDifference(); }), c.number);
    }
}

}  // namespace
