// The disk, probe, spindle and tool-sensor calibrations run by the calibration cycle on plcsim,
// with the test playing the calibration screen and the operator: with plcsim's true geometry equal
// to the settings a calibration moves nothing beyond its tolerance; with one true value changed it
// brings the setting that follows it along. And their failures (the spindle reference's own, a
// disk search that finds no pad and a spindle Z calibration without a mill on the fake machine:
// NSpindleRefToChuckCalibrationTest.cpp, NDiskCalibrationTest.cpp, NSpindleZCalibrationTest.cpp).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cycles/CalibrationRig.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/cycles/wizards/NSpindleRefToChuckCalibration.h"
#include "src/cycles/wizards/NToolSensorCalibration.h"
#include "src/machine/NCollisionDetection.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NProbe.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NProbingSystem.h"
#include "src/machine/parts/NToolStore.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NException.h"

namespace {

using testsupport::WizardStep;

class CalibrationOnPlc : public testsupport::StartedCalibrationRig {
protected:
    // A coordinate-system offset, or a probe's setting as "upper:AnalogZero" or "lower:...".
    double Offset(const std::string& name) const {
        const size_t colon = name.find(':');
        if (colon == std::string::npos) {
            return Coordinates()->GetOffset(name.c_str())->GetValue();
        }
        NProbingSystem* probing = mMachine->GetProbingSystem();
        NProbe& probe = name.compare(0, colon, "upper") == 0 ? probing->GetUpperProbe()
                                                             : probing->GetLowerProbe();
        const std::string key = name.substr(colon + 1);
        return key == "AnalogZero" ? probe.GetAnalogZero().GetValue()
                                   : probe.GetMmToAnalog().GetValue();
    }

    // Runs a cycle of the id to its end; answers its cycle and machine error numbers.
    std::pair<int32_t, int32_t> RunId(int32_t id, const Script& script = {}) {
        NCalibrationCycle cycle(mMachine.get(), id);
        mSteps = Play(cycle, script);
        return {cycle.GetCycleErrorCode(), cycle.GetMachineErrorCode()};
    }

    std::vector<WizardStep> mSteps;
};

TEST_F(CalibrationOnPlc, ToolSensorFollowsTheSensorsTrueHeightAndRefusesAnImplausibleOne) {
    NTool* cutter = Tools()->GetInstalledCutter();
    ASSERT_NE(cutter, nullptr);
    // True geometry equal to the settings: the sensor stays at 103.0, the reference tool is 93.0.
    ASSERT_EQ(
        Control("<Tool holder=\"" + std::to_string(cutter->GetPosition()) + "\" length=\"93.0\"/>"),
        "<Ok/>");
    EXPECT_EQ(RunId(NToolSensorCalibration::kId), std::make_pair(0, 0));
    EXPECT_NEAR(Offset("toolSensorZPosition"), 103.0, 0.001);
    EXPECT_NEAR(cutter->GetLength(), 93.0, 1e-9);

    // The sensor sits 1.5 mm higher.
    ASSERT_EQ(Control("<ToolSensor z=\"104.5\"/>"), "<Ok/>");
    EXPECT_EQ(RunId(NToolSensorCalibration::kId), std::make_pair(0, 0));
    EXPECT_NEAR(Offset("toolSensorZPosition"), 104.5, 0.001);
    EXPECT_NEAR(cutter->GetLength(), 93.0, 1e-9);

    // A height beyond 150 mm is refused: nothing written, not even the tool's length.
    cutter->mLength.SetValue(92.5);
    ASSERT_EQ(Control("<ToolSensor z=\"160.0\"/>"), "<Ok/>");
    EXPECT_EQ(RunId(NToolSensorCalibration::kId).first, NToolSensorCalibration::kMeasurementFailed);
    EXPECT_NEAR(Offset("toolSensorZPosition"), 104.5, 0.001);
    EXPECT_NEAR(cutter->GetLength(), 92.5, 1e-9);

    // Without a reference tool nothing is measured.
    cutter->mPosition.SetValue(0);
    EXPECT_EQ(RunId(NToolSensorCalibration::kId).first, NToolSensorCalibration::kNoReferenceTool);
    EXPECT_NEAR(Offset("toolSensorZPosition"), 104.5, 0.001);
}

// Nothing is stored from a failed measurement: a level search whose program fails, a C-axis edge
// that is not found, a probe-zero program that fails.
TEST_F(CalibrationOnPlc, FailedMeasurementsStoreNothingAndEndInTheirError) {
    const double b = Offset("chuckBoffset");
    const double c = Offset("chuckCoffset");
    const double zero = Offset("upper:AnalogZero");

    // The flat disk's third program is the level search. It fails at its first block, before
    // anything moves: failed a moment later, it would leave the probe unit on its way down from
    // the program's lowering, which plcsim reports raised until it arrives; the cycle's ending
    // would then find nothing to raise, and whether the next cycle finds the probe lowered (6019)
    // would depend on when it checks.
    ASSERT_EQ(Control("<Workpiece preset=\"flatdisk\"/>"), "<Ok/>");
    ASSERT_EQ(Control("<Fault kind=\"cnc-abort\" at-block=\"1\" when=\"program:3\"/>"), "<Ok/>");
    EXPECT_EQ(RunId(15).first, 6402);
    EXPECT_DOUBLE_EQ(Offset("chuckBoffset"), b);
    ASSERT_EQ(Control("<Clear/>"), "<Ok/>");

    // The disk's reference is found, then the edges are gone.
    ASSERT_EQ(Control("<Workpiece preset=\"caldisk\"/>"), "<Ok/>");
    ASSERT_EQ(Control("<Workpiece kind=\"none\" when=\"program:2\"/>"), "<Ok/>");
    EXPECT_EQ(RunId(10).first, 6403);
    EXPECT_DOUBLE_EQ(Offset("chuckCoffset"), c);

    // The probe zero's second program (after the disk reference) fails: an error with its result.
    ASSERT_EQ(Control("<Workpiece preset=\"caldisk\"/>"), "<Ok/>");
    ASSERT_EQ(Control("<Fault kind=\"cnc-abort\" after-ms=\"50\" when=\"program:2\"/>"), "<Ok/>");
    const auto errors = RunId(9);
    EXPECT_EQ(errors.first, 0);
    EXPECT_NE(errors.second, 0) << "the program's result";
    EXPECT_DOUBLE_EQ(Offset("upper:AnalogZero"), zero);
}

TEST_F(CalibrationOnPlc, TheWizardAfterTheToolSensorStartsWithCollisionDetectionOn) {
    ASSERT_EQ(Control("<Workpiece kind=\"none\"/>"), "<Ok/>");
    bool enabledAtInsertion = false;
    const Script script = {{{2, 1}, [&](NCalibrationCycle&) {
                                enabledAtInsertion = mMachine->GetCollisionDetection()->IsEnabled();
                            }}};
    NCalibrationCycle cycle(mMachine.get(), NToolSensorCalibration::kId);
    cycle.AddCalibration(10);
    mSteps = Play(cycle, script);
    EXPECT_EQ(cycle.GetCycleErrorCode(), 6400) << "the disk is missing";
    EXPECT_TRUE(enabledAtInsertion);
}

// The tips closed in the air stand apart by plcsim's tip gap; the range calibration takes that
// as the closed difference. Up to 0.8 mm it is a calibration; above it the tips are worn
// (10510), and the new calibration stays.
// The range calibrations hold the probe 10 and 20 mm either side of the disk's face (or the
// pad's): on the built-in "probeZoffset" of 2.68 the Z axis would have to go below its travel,
// and the raised probes would stand 33.85 mm lower than the collision model's geometry has them
// (onto the clamp). They run on the shipped reference machine, whose probe stands where that
// geometry has it and whose pad lies beside the chuck.
class CalibrationOnShippedMachine : public CalibrationOnPlc {
protected:
    bool Shipped() const override { return true; }
};

TEST_F(CalibrationOnShippedMachine, ProbeRangeTellsWornTipsAbove08AndKeepsTheirCalibration) {
    NProbingSystem* probing = mMachine->GetProbingSystem();
    const struct {
        const char* gap;
        int32_t error;
    } cases[] = {{"0.75", 0}, {"0.85", NCalibrationCycle::kCloseDifferenceTooBig}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        ASSERT_EQ(Control("<Workpiece preset=\"caldisk\"/>"), "<Ok/>");
        ASSERT_EQ(Control(std::string("<Geometry tip-gap=\"") + c.gap + "\"/>"), "<Ok/>");
        EXPECT_EQ(RunId(8), std::make_pair(c.error, 0));
        EXPECT_NEAR(probing->GetClosedDifference(), std::stod(c.gap), 0.01);
    }
}

// The range calibration ends with reading checks: after its last correction the upper tip must
// read 0 mm at the face (and -10 mm 10 mm above it). A tip whose reading wanders between the
// correction and the check fails them (6406), and the probe's values stay as they were before
// the wizard. On the disk and on the pad.
class RangeReadingCheck : public CalibrationOnPlc, public testing::WithParamInterface<bool> {
protected:
    bool OnPad() const override { return GetParam(); }
    bool Shipped() const override { return true; }
};

TEST_P(RangeReadingCheck, ADriftingTipFailsTheReadingCheckAndLeavesTheProbeAsItWas) {
    const char* const kept[] = {"upper:AnalogZero", "upper:MmToAnalog", "lower:AnalogZero",
                                "lower:MmToAnalog", "probeZoffset",     "probePadZoffset"};
    std::vector<double> before;
    for (const char* name : kept) {
        before.push_back(Offset(name));
    }
    ASSERT_EQ(Control("<Workpiece preset=\"caldisk\"/>"), "<Ok/>");
    // 40 counts a second: the 5 s the wizard lets the tip settle before a check move it about
    // 0.3 mm, beyond the zero check's 0.2 mm; the factors found over 20 mm stay within range.
    ASSERT_EQ(Control("<Fault kind=\"tip-drift\" tip=\"upper\" counts-per-s=\"40\"/>"), "<Ok/>");
    // The failed step leaves the tips closed on the face they were checked on; the cycle's
    // ending will not raise the probe through it (10508), so the operator frees it.
    EXPECT_EQ(RunId(8), std::make_pair(6406, NProbingSystem::kSomethingBetweenTips));
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_DOUBLE_EQ(Offset(kept[i]), before[i]) << kept[i];
    }
    EXPECT_TRUE(mMachine->GetProbingSystem()->IsProbeLowered());
}

INSTANTIATE_TEST_SUITE_P(CalibrationOnPlc, RangeReadingCheck, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& row) {
                             return row.param ? "OnThePad" : "OnTheDisk";
                         });

// One calibration id on plcsim: the workpiece, the true value changed in plcsim (a <Geometry>
// attribute), the setting that must follow it and how closely.
struct TrueOffsetCase {
    const char* name;
    int32_t id;
    const char* workpiece;
    const char* geometryKey;
    double trueValue;
    const char* setting;
    double tolerance;
    bool pad = false;
    // A control request sent before each run (a workpiece that comes later in the run).
    const char* later = nullptr;
    // On the shipped reference machine (the probe raised 69.47 mm under the chuck, where the
    // collision model's geometry has it).
    bool shipped = false;
};

void PrintTo(const TrueOffsetCase& c, std::ostream* out) {
    *out << c.name;
}

class CalibrationFollowsTrueOffset : public CalibrationOnPlc,
                                     public testing::WithParamInterface<TrueOffsetCase> {
protected:
    bool OnPad() const override { return GetParam().pad; }
    bool Shipped() const override { return GetParam().shipped; }

    // Plays the operator: the flat disk's insertion needs nothing but OK.
    void RunAndExpect(const TrueOffsetCase& c, double expected) {
        ASSERT_EQ(Control(std::string("<Workpiece preset=\"") + c.workpiece + "\"/>"), "<Ok/>");
        if (c.later != nullptr) {
            ASSERT_EQ(Control(c.later), "<Ok/>");
        }
        EXPECT_EQ(RunId(c.id), std::make_pair(0, 0));
        EXPECT_NEAR(Offset(c.setting), expected, c.tolerance) << c.setting;
    }
};

TEST_P(CalibrationFollowsTrueOffset, NothingMovesAtTheTrueGeometryAndTheSettingFollowsAChange) {
    const TrueOffsetCase& c = GetParam();
    const double before = Offset(c.setting);
    RunAndExpect(c, before);
    ASSERT_EQ(Control(std::string("<Geometry ") + c.geometryKey + "=\"" +
                      std::to_string(c.trueValue) + "\"/>"),
              "<Ok/>");
    RunAndExpect(c, c.trueValue);
}

INSTANTIATE_TEST_SUITE_P(
    CalibrationOnPlc, CalibrationFollowsTrueOffset,
    testing::Values(
        TrueOffsetCase{"BAxis", 11, "caldisk", "b0", -31.3, "chuckBoffset", 0.02},
        TrueOffsetCase{"BAxisWithRunout", 14, "caldisk", "b0", -31.7, "chuckBoffset", 0.02},
        // The flat disk's own 0.05 degree wobble is levelled at the angle halfway between its
        // highest and lowest level samples. With plcsim's noise of one count either way, the top
        // and bottom of that wobble (21 counts at the search radius) are flat over up to 31
        // degrees, so the level angle can be that far off: up to 0.026 degree of the wobble is
        // then measured as tilt, and the two touches' noise adds up to 0.012 degree.
        TrueOffsetCase{"FlatDisk", 15, "flatdisk", "b0", -31.3, "chuckBoffset", 0.04},
        TrueOffsetCase{"ProbeZero", 9, "caldisk", "upper-zero", 20050.0, "upper:AnalogZero", 2.0},
        // The range calibration finds the upper zero halfway between the open tip's reading and
        // the lowest reading the range allows, which carries the ratio of the two tips' factors
        // (each from two single readings 30 mm apart) over some 15 mm of the lower tip's travel.
        // Taken over every combination of plcsim's noise of one count on the six readings, with
        // the half count the lowest reading loses to whole counts, the zero lands up to 3 counts
        // off. plcsim's noise is seeded, so a quiet run draws nearly the same noise every time;
        // a loaded one reads other draws (20047.5 was seen).
        TrueOffsetCase{"ProbeRange", 8, "caldisk", "upper-zero", 20050.0, "upper:AnalogZero", 4.0,
                       false, nullptr, true},
        // The two edge points lie on the recording's rows, 0.05 mm apart along X: over the 30 mm
        // between the passes a row is 0.1 degree of the edge's direction.
        TrueOffsetCase{"CAxis", 10, "caldisk", "c0", 32.0, "chuckCoffset", 0.25, false,
                       "<Workpiece preset=\"cedge\" when=\"program:2\"/>"},
        TrueOffsetCase{"ProbeXY", 12, "caldisk", "x0", 185.2, "probeXoffset", 0.02},
        // On the narrow pad the zero is one reading taken where the pad's Z offset puts the tips,
        // and that offset is set from one reading 10 mm below, against the first range's zero and
        // factor (six readings, 20 mm of travel). Taken over every combination of plcsim's noise
        // of one count on those eight readings, at any starting offset, with the whole counts
        // each reading and the lowest reading round to, the zero lands from 6 counts low to 5
        // high (20045 was seen in a quiet run).
        TrueOffsetCase{"ProbeRangePad", 8, "caldisk", "upper-zero", 20050.0, "upper:AnalogZero",
                       6.0, true, nullptr, true},
        TrueOffsetCase{"ProbeZeroPad", 9, "caldisk", "upper-zero", 20050.0, "upper:AnalogZero", 4.0,
                       true, nullptr, true}),
    [](const testing::TestParamInfo<TrueOffsetCase>& row) { return row.param.name; });

}  // namespace
