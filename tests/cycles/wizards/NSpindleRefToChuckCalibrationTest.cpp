// The spindle reference's logic on the fake machine's parts, the calibration screen played by the
// test: the refusal without a drill, an approach that does not arrive, and a cut that the motion
// system stops or the machine aborts; none of them asks the operator for measurements or moves an
// offset. The cut itself and the operator's measurements run on plcsim
// (NSpindleCalibrationsPlcTest.cpp).

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "cycles/CalibrationRig.h"
#include "cycles/FakeCycleRig.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/cycles/wizards/NSpindleRefToChuckCalibration.h"
#include "src/machine/NAxis.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"

TARVO_SUITES_WITHOUT_SIMULATOR(SpindleReferenceLogic);

namespace {

using testsupport::WizardStep;

class SpindleReferenceLogic : public testsupport::CalibrationScreen<testsupport::FakeCycleRig> {
protected:
    double Offset(const char* name) const {
        return mMachine->GetCoordinateSystem()->GetOffset(name)->GetValue();
    }
    NListOfTools* Tools() const { return mMachine->GetToolStore()->GetTools(); }

    // Runs a calibration cycle of the wizard alone to its end; answers its cycle and machine
    // error numbers.
    std::pair<int32_t, int32_t> Run(const Script& script = {}) {
        NCalibrationCycle cycle(mMachine.get());
        cycle.AddWizard(std::make_unique<NSpindleRefToChuckCalibration>(mMachine.get()));
        mSteps = Play(cycle, script);
        return {cycle.GetCycleErrorCode(), cycle.GetMachineErrorCode()};
    }

    // The drill stands in holder 4, away from the spindle's tool, as the reference machine's
    // drill-mill: 65 mm long, so the spindle nose clears the clamp column at the figure's inner
    // corner (the catalogue's 60 mm drill would rightly be refused by the collision model).
    void InstallDrill() {
        NTool* drill = Tools()->GetTool(NSpindleRefToChuckCalibration::kDrillToolId);
        drill->mPosition.SetValue(4);
        drill->mLength.SetValue(65.0);
    }

    std::vector<WizardStep> mSteps;
};

TEST_F(SpindleReferenceLogic, WithoutADrillEndsWith6409BeforeAnyCut) {
    Tools()->GetTool(NSpindleRefToChuckCalibration::kDrillToolId)->mPosition.SetValue(0);
    const double x = Offset("chuckXoffset");
    EXPECT_EQ(Run().first, 6409);
    EXPECT_DOUBLE_EQ(Offset("chuckXoffset"), x);
    EXPECT_TRUE(mMachine->ToolChanges().empty()) << "no tool was taken";
    ASSERT_FALSE(mSteps.empty());
    EXPECT_EQ(mSteps.back(), (WizardStep{16, 1, true})) << "the wizard ended in the cut's step";
}

// An approach move that does not arrive fails the wizard; no measurement is asked for.
TEST_F(SpindleReferenceLogic, FailsWhenItsApproachDoesNotArrive) {
    // The drill is the spindle's tool already (holder 1), so no tool change comes first.
    Tools()->GetToolAtPosition(1)->mPosition.SetValue(0);
    Tools()->GetTool(NSpindleRefToChuckCalibration::kDrillToolId)->mPosition.SetValue(1);
    const double x = Offset("chuckXoffset");
    // The C axis's approach is halted.
    const auto errors = Run({{{16, 1}, [&](NCalibrationCycle&) {
                                  mMachine->axes['C']->waitAnswer = NMotionResult::kStopped;
                              }}});
    EXPECT_EQ(errors.second, NSpindleRefToChuckCalibration::kApproachFailed);
    EXPECT_DOUBLE_EQ(Offset("chuckXoffset"), x);
    EXPECT_TRUE(mMachine->ToolChanges().empty());
    for (const WizardStep& step : mSteps) {
        EXPECT_NE(step.step, 3) << "no measurement was asked for";
    }
}

// A pattern whose cut did not run to its end has nothing to measure: the operator is not asked
// for figures and the offsets stay. Here the cut is aborted by a stop of the motion system (not
// of the cycle): the wizard lifts and parks the spindle and ends without an error of its own. The
// stop still stands for the cycle's own home program, which ends the cycle in 8.
TEST_F(SpindleReferenceLogic, ACutAbortedByAStopAsksForNoMeasurementAndMovesNothing) {
    InstallDrill();
    const double x0 = Offset("chuckXoffset");
    const double y0 = Offset("chuckYoffset");
    const auto errors = Run({{{16, 1}, [&](NCalibrationCycle&) {
                                  mMachine->motion.programResult = NMotionResult::kStopped;
                              }}});
    EXPECT_EQ(mSteps, (std::vector<WizardStep>{
                          {16, 0, false}, {16, 1, true}, {16, 2, false}, {16, 5, false}}));
    EXPECT_TRUE(Logged("GCode execution didn't succeed...stopped by user."));
    EXPECT_EQ(mMachine->ToolChanges(), (std::vector<int32_t>{4})) << "the drill was taken";
    EXPECT_EQ(errors.first, 0);
    EXPECT_EQ(errors.second, NMotionResult::kStopped);
    EXPECT_EQ(mMachine->motion.Programs().size(), 2u) << "the cut, then the cycle's way home";
    EXPECT_DOUBLE_EQ(Offset("chuckXoffset"), x0);
    EXPECT_DOUBLE_EQ(Offset("chuckYoffset"), y0);
}

// A cut the machine aborts fails the wizard with the program's result; nothing is measured.
TEST_F(SpindleReferenceLogic, AFailedCutEndsInItsResultWithoutAskingForMeasurements) {
    InstallDrill();
    const double x0 = Offset("chuckXoffset");
    const auto errors = Run({{{16, 1}, [&](NCalibrationCycle&) {
                                  mMachine->motion.programResult = NMotionResult::kFailed;
                              }}});
    EXPECT_EQ(mSteps, (std::vector<WizardStep>{{16, 0, false}, {16, 1, true}, {16, 2, false}}));
    EXPECT_EQ(errors.second, NMotionResult::kFailed) << "the program's result";
    EXPECT_TRUE(CycleLogged("ErrorNum: ")) << CycleLog();
    EXPECT_DOUBLE_EQ(Offset("chuckXoffset"), x0);
}

}  // namespace
