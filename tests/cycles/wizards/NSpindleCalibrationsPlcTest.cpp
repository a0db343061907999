// The spindle calibrations end to end on plcsim, with the test playing the calibration screen and
// the operator: the spindle reference's test cut and the operator's measurements of it (its cuts
// that end early on the fake machine: NSpindleRefToChuckCalibrationTest.cpp), and the spindle Z
// calibration's touch with the hand controller, its flats and their probing.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "cycles/CalibrationRig.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/cycles/wizards/NSpindleRefToChuckCalibration.h"
#include "src/cycles/wizards/NSpindleZCalibrations.h"
#include "src/machine/BnrMotionSystem.h"
#include "src/machine/NAxis.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NProbe.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NFrontDoor.h"
#include "src/machine/parts/NProbingSystem.h"
#include "src/machine/parts/NSpindle.h"
#include "src/machine/parts/NToolStore.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NClock.h"

namespace {

using testsupport::WizardStep;

class SpindleCalibrationsOnPlc : public testsupport::StartedCalibrationRig {
protected:
    double Offset(const char* name) const { return Coordinates()->GetOffset(name)->GetValue(); }

    // The program plcsim's CNC is running (empty when none is).
    std::string RunningProgram() {
        const std::string reply = Control("<Get var=\"cnc\"/>");
        const size_t from = reply.find('"');
        const size_t name = reply.find(';', from);
        const size_t state = reply.find(';', name + 1);
        if (from == std::string::npos || name == std::string::npos || state == std::string::npos ||
            reply.substr(name + 1, state - name - 1) != "2") {
            return {};
        }
        return reply.substr(from + 1, name - from - 1);
    }
};

// ---- spindle reference to the chuck

class SpindleReferenceOnPlc : public SpindleCalibrationsOnPlc {
protected:
    // The shipped reference machine: its drill-mill (65 mm, holder 4) is the calibration's
    // drill, which the wizard picks first. With the catalogue's 60 mm drill the figure's cutting
    // depth (8 mm below the chuck reference) would bring the spindle nose onto the clamp column
    // at the figure's inner corner (31, -22), and the collision model would rightly refuse the
    // cut; the reference machine's longer drill keeps the nose 5 mm higher.
    bool Shipped() const override { return true; }
    // The pattern is measured by the operator, not probed: only the cuts' ends matter.
    double NcTimeFactor() const override { return testsupport::RigNcTimeFactor(); }

    // The operator's measurements of the cut pattern, as the screen enters them.
    static Action Measure(const char* x, const char* y) {
        return [x, y](NCalibrationCycle& cycle) {
            auto* wizard = dynamic_cast<NSpindleRefToChuckCalibration*>(cycle.GetCurrentWizard());
            ASSERT_NE(wizard, nullptr);
            // The entry opens with the nominal widths.
            EXPECT_DOUBLE_EQ(wizard->mXMeasurement.GetValue(), 6.0);
            EXPECT_DOUBLE_EQ(wizard->mYMeasurement.GetValue(), 6.0);
            wizard->mXMeasurement.SetFromText(x);
            wizard->mYMeasurement.SetFromText(y);
        };
    }
};

// The operator measures three times: an entry out of range is asked for again without a new cut;
// 6.04 x 6.00 moves X by half the error and, beyond 0.03, cuts a new pattern; 6.02 x 5.98 moves
// both by half the error and ends the calibration.
TEST_F(SpindleReferenceOnPlc,
       CutsThePatternAndMovesTheOffsetsByHalfTheMeasuredErrorUntilWithin003) {
    const double x0 = Offset("chuckXoffset");
    const double y0 = Offset("chuckYoffset");
    std::vector<std::pair<const char*, const char*>> entries = {
        {"11.0", "6.0"}, {"6.04", "6.00"}, {"6.02", "5.98"}};
    size_t entry = 0;
    std::vector<std::pair<double, double>> offsetsAtEntry;
    NCalibrationCycle cycle(mMachine.get(), NSpindleRefToChuckCalibration::kId);
    // The three passes (the drill fetched, two patterns cut, the spindle stopped) take minutes of
    // machine time: they run at three times the rig's clock. The shared time holds for a thread
    // that falls behind, so a loaded machine only takes longer.
    const double speed = NUtils::NClock::GetSpeed();
    NUtils::NClock::SetSpeed(speed * 3.0);
    const std::vector<WizardStep> steps = Play(
        cycle, {{{16, 3}, [&](NCalibrationCycle& c) {
                     ASSERT_LT(entry, entries.size());
                     offsetsAtEntry.emplace_back(Offset("chuckXoffset"), Offset("chuckYoffset"));
                     Measure(entries[entry].first, entries[entry].second)(c);
                     ++entry;
                 }}});
    NUtils::NClock::SetSpeed(speed);
    EXPECT_EQ(cycle.GetCycleErrorCode(), 0) << CycleLog();
    EXPECT_EQ(cycle.GetMachineErrorCode(), 0) << SysLog();
    const std::vector<WizardStep> expected = {
        {16, 0, false}, {16, 1, true},  {16, 2, false}, {16, 3, true}, {16, 4, false},
        {16, 3, true},  {16, 4, false}, {16, 0, false}, {16, 1, true}, {16, 2, false},
        {16, 3, true},  {16, 4, false}, {16, 5, false}};
    EXPECT_EQ(steps, expected);
    ASSERT_EQ(offsetsAtEntry.size(), 3u);
    // The refused entry moved nothing; the second pass was cut with X already 0.02 lower.
    EXPECT_DOUBLE_EQ(offsetsAtEntry[1].first, x0);
    EXPECT_DOUBLE_EQ(offsetsAtEntry[1].second, y0);
    EXPECT_NEAR(offsetsAtEntry[2].first, x0 - 0.02, 1e-9);
    EXPECT_NEAR(offsetsAtEntry[2].second, y0, 1e-9);
    EXPECT_NEAR(Offset("chuckXoffset"), x0 - 0.03, 1e-9);
    EXPECT_NEAR(Offset("chuckYoffset"), y0 + 0.01, 1e-9);
}

// ---- spindle Z

// One machine kind: the readings the upper probe gives on the two flats (mm; on the probe-pad
// machine relative to the probe's height), and the offsets that must follow.
struct SpindleZCase {
    const char* name;
    bool pad;
    double firstReading;
    double secondReading;
    double chuckZAfterFirstFlat;
    double chuckZ;
    // "probePadChuckZOffset" at the end; NaN: unchanged.
    double padChuckZ;
};

void PrintTo(const SpindleZCase& c, std::ostream* out) {
    *out << c.name;
}

class SpindleZOnPlc : public SpindleCalibrationsOnPlc,
                      public testing::WithParamInterface<SpindleZCase> {
protected:
    // The catalogue's mill is the spindle's tool (holder 1, plcsim's 60 mm there), so L is 60.
    bool OnPad() const override { return GetParam().pad; }
    void SetUp() override {
        SpindleCalibrationsOnPlc::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        NTool* mill = Tools()->GetTool(kMillToolId);
        ASSERT_NE(mill, nullptr);
        Tools()->GetToolAtPosition(1)->mPosition.SetValue(0);
        mill->mPosition.SetValue(1);
        mMachine->GetSpindle()->SetInstalledTool(mill, true);
        // The upper probe's scale is set to 800 counts per mm so that the readings given to the
        // flats below are whole counts.
        Probe().GetMmToAnalog().SetValue(kCountsPerMm);
        if (OnPad()) {
            // The probe-pad machine's probing height, as its taught calibrations leave it: where
            // its probe offset is.
            Coordinates()->GetOffset("probingHeight")->SetValue(Offset("probeZoffset"));
        }
        // The place over the pattern where the operator takes over, Spindle(100, 0, 20), lies 7
        // mm from the chuck's X reference in the collision model's frame with the default
        // "chuckXoffset" 53; there the 60 mm mill meets the model's closed lens clamp and the
        // approach is refused. With the chuck's X at 30 that place lies 30 mm beside it, clear of
        // the clamp (plcsim has no true chuck X that this calibration would see).
        Coordinates()->GetOffset("chuckXoffset")->SetValue(kChuckX);
    }

    NProbe& Probe() const { return mMachine->GetProbingSystem()->GetUpperProbe(); }

    // plcsim's probe counts as the upper tip reading `mm` on a milled flat (plcsim does not
    // model the material a cut removes), the lower tip closed against it.
    void ReadOnTheFlat(double mm) {
        NProbingSystem* probing = mMachine->GetProbingSystem();
        NProbe& lower = probing->GetLowerProbe();
        const double upper = Probe().MmToAnalog(mm);
        const double closed = lower.MmToAnalog(mm - probing->GetClosedDifference());
        ASSERT_EQ(Control("<Probe upper=\"" + std::to_string(std::lround(upper)) + "\" lower=\"" +
                          std::to_string(std::lround(closed)) + "\"/>"),
                  "<Ok/>");
    }

    static constexpr int32_t kMillToolId = 9;
    static constexpr double kCountsPerMm = 800.0;
    static constexpr double kChuckX = 30.0;
};

// The operator touches the pattern at Z 40 with the 60 mm mill: "chuckZoffset" 100.0. Then each
// flat is milled and probed and corrects the offsets as the row says. Before that, the hand
// controller refuses to leave remote mode twice (the operator closed the door while holding the
// pendant's safety button): each refusal asks the operator again and the touch is taken anew once
// the button is released.
TEST_P(SpindleZOnPlc,
       TheTouchAndTheProbedFlatsSetTheChuckHeightAfterEveryRefusalOfTheHandController) {
    const SpindleZCase& c = GetParam();
    const double padChuckZ = Offset("probePadChuckZOffset");
    int refusals = 0;
    double atFirstFlat = 0.0;
    double atSecondFlat = 0.0;
    std::thread flats;
    const Script script = {
        {{13, 2},
         [&](NCalibrationCycle&) {
             Jog('Z', 40.0);
             mMachine->GetFrontDoor()->Close(true, false);
             ReadOnTheFlat(c.firstReading);
             // The second flat's reading once its milling runs (the first one's reading is taken
             // by then).
             flats = std::thread([&] {
                 std::string first;
                 ASSERT_TRUE(Eventually([&] { return !(first = RunningProgram()).empty(); }));
                 atFirstFlat = Offset("chuckZoffset");
                 ASSERT_TRUE(Eventually([&] {
                     const std::string now = RunningProgram();
                     return !now.empty() && now != first;
                 }));
                 atSecondFlat = Offset("chuckZoffset");
                 ReadOnTheFlat(c.secondReading);
             });
         }},
        {{13, 6}, [&](NCalibrationCycle&) {
             // The operator lets go of the safety button on the second refusal.
             if (++refusals == 2) {
                 mMachine->GetFrontDoor()->Open(true, false);
             }
         }}};
    NCalibrationCycle cycle(mMachine.get(), NSpindleZCalibrationBase::kId);
    const std::vector<WizardStep> steps = Play(cycle, script);
    if (flats.joinable()) {
        flats.join();
    }
    ASSERT_EQ(Control("<Probe clear=\"1\"/>"), "<Ok/>");
    EXPECT_EQ(cycle.GetCycleErrorCode(), 0) << CycleLog();
    EXPECT_EQ(cycle.GetMachineErrorCode(), 0) << SysLog();
    EXPECT_EQ(steps, (std::vector<WizardStep>{{13, 0, false},
                                              {13, 1, true},
                                              {13, 2, true},
                                              {13, 3, false},
                                              {13, 6, true},
                                              {13, 3, false},
                                              {13, 6, true},
                                              {13, 3, false},
                                              {13, 4, false},
                                              {13, 5, false},
                                              {13, 7, false}}));
    EXPECT_EQ(CountLogged("Can't Disable Remote: Front Door Closed"), 2u);
    EXPECT_NEAR(atFirstFlat, 100.0, 1e-6) << "the touch";
    EXPECT_NEAR(atSecondFlat, c.chuckZAfterFirstFlat, 1e-6);
    EXPECT_NEAR(Offset("chuckZoffset"), c.chuckZ, 1e-6);
    EXPECT_NEAR(Offset("probePadChuckZOffset"), std::isnan(c.padChuckZ) ? padChuckZ : c.padChuckZ,
                1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    CalibrationOnPlc, SpindleZOnPlc,
    testing::Values(
        // 100.0 - 0.1 + 0.25 = 100.15; the second flat corrects again: 100.15 - 0.2 + 0.25.
        SpindleZCase{"Chuck", false, -0.1, -0.2, 100.15, 100.2, std::nan("")},
        // The first flat, 0.25 deep, lies at Z axis 100.0 + 0.25 - 60 = 40.25: "chuckZoffset"
        // 60 - 0.65 + 40.25 = 99.6. The second sets "probePadChuckZOffset" 99.6 - (60 + 40).
        SpindleZCase{"ProbePad", true, -0.65, -0.3, 99.6, 99.6, -0.4}),
    [](const testing::TestParamInfo<SpindleZCase>& row) { return row.param.name; });

}  // namespace
