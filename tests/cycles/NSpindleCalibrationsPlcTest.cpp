// The spindle calibrations end to end on plcsim, with the test playing the calibration screen and
// the operator: the spindle reference's test cut and the operator's measurements of it, and the
// spindle Z calibration's touch with the hand controller, its flats and their probing.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "cycles/CalibrationRig.h"
#include "src/cycles/NCalibrationCycle.h"
#include "src/cycles/NSpindleRefToChuckCalibration.h"
#include "src/machine/BnrMotionSystem.h"
#include "src/machine/NAxis.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NSpindle.h"
#include "src/machine/parts/NToolStore.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"

namespace {

using testsupport::WizardStep;

class SpindleCalibrationsOnPlc : public testsupport::CalibrationRig {
protected:
    void SetUp() override {
        CalibrationRig::SetUp();
        StartMachine();
    }

    NCoordinateSystem* Coordinates() const { return mMachine->GetCoordinateSystem(); }
    NListOfTools* Tools() const { return mMachine->GetToolStore()->GetTools(); }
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
    // The drill is the spindle's tool already (holder 1), so no tool change comes first. With the
    // catalogue's 60 mm drill the figure's cutting depth (8 mm below the chuck reference) brings
    // the spindle nose onto the clamp column at the figure's inner corner (31, -22), and the
    // collision model rightly refuses the cut; a drill of 65 mm keeps the nose 5 mm higher, clear
    // of the column, as a longer drill on the real machine would.
    void SetUp() override {
        SpindleCalibrationsOnPlc::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        NTool* drill = Tools()->GetTool(NSpindleRefToChuckCalibration::kDrillToolId);
        ASSERT_NE(drill, nullptr);
        Tools()->GetToolAtPosition(1)->mPosition.SetValue(0);
        drill->mPosition.SetValue(1);
        drill->mLength.SetValue(kDrillLength);
        ASSERT_EQ(Control("<Tool holder=\"1\" length=\"65\"/>"), "<Ok/>");
        mMachine->GetSpindle()->SetInstalledTool(drill, true);
    }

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

    static constexpr double kDrillLength = 65.0;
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
    const std::vector<WizardStep> steps = Play(
        cycle, {{{16, 3}, [&](NCalibrationCycle& c) {
                     ASSERT_LT(entry, entries.size());
                     offsetsAtEntry.emplace_back(Offset("chuckXoffset"), Offset("chuckYoffset"));
                     Measure(entries[entry].first, entries[entry].second)(c);
                     ++entry;
                 }}});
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

// A pattern whose cut did not run to its end has nothing to measure: the operator is not asked
// for figures and the offsets stay. Here the cut is aborted by a stop of the motion system (not
// of the cycle): the wizard lifts and parks the spindle and ends without an error of its own. The
// stop still stands for the cycle's own home program, which ends the cycle in 8.
TEST_F(SpindleReferenceOnPlc, ACutAbortedByAStopAsksForNoMeasurementAndMovesNothing) {
    const double x0 = Offset("chuckXoffset");
    const double y0 = Offset("chuckYoffset");
    std::thread stopper;
    NCalibrationCycle cycle(mMachine.get(), NSpindleRefToChuckCalibration::kId);
    const std::vector<WizardStep> steps =
        Play(cycle, {{{16, 1}, [&](NCalibrationCycle&) {
                          stopper = std::thread([this] {
                              if (Eventually([this] { return !RunningProgram().empty(); })) {
                                  mMachine->GetMotionBoard()->Stop();
                              }
                          });
                      }}});
    stopper.join();
    EXPECT_EQ(steps, (std::vector<WizardStep>{
                         {16, 0, false}, {16, 1, true}, {16, 2, false}, {16, 5, false}}));
    EXPECT_TRUE(Logged("GCode execution didn't succeed...stopped by user."));
    EXPECT_EQ(cycle.GetCycleErrorCode(), 0);
    EXPECT_EQ(cycle.GetMachineErrorCode(), NMotionResult::kStopped);
    EXPECT_DOUBLE_EQ(Offset("chuckXoffset"), x0);
    EXPECT_DOUBLE_EQ(Offset("chuckYoffset"), y0);
}

// A cut the machine aborts fails the wizard with the program's result; nothing is measured.
TEST_F(SpindleReferenceOnPlc, AFailedCutEndsInItsResultWithoutAskingForMeasurements) {
    const double x0 = Offset("chuckXoffset");
    ASSERT_EQ(Control("<Fault kind=\"cnc-abort\" after-ms=\"2000\"/>"), "<Ok/>");
    NCalibrationCycle cycle(mMachine.get(), NSpindleRefToChuckCalibration::kId);
    const std::vector<WizardStep> steps = Play(cycle);
    EXPECT_EQ(steps, (std::vector<WizardStep>{{16, 0, false}, {16, 1, true}, {16, 2, false}}));
    EXPECT_NE(cycle.GetMachineErrorCode(), 0) << "the program's result";
    EXPECT_TRUE(CycleLogged("ErrorNum: ")) << CycleLog();
    EXPECT_DOUBLE_EQ(Offset("chuckXoffset"), x0);
}

}  // namespace
