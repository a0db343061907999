// Every calibration of the calibration screen, started on the shipped machine at plcsim with
// another tool than the cutter in the spindle and cancelled at its first prompt (the two that
// ask nothing run to their end): the wizard puts back what it opened (the tool store retracted
// and closed, the probe raised) before the cycle ends, so the machine is ready for the next
// calibration, which then starts and runs to its own first prompt.

#include <gtest/gtest.h>

#include <string>

#include "cycles/CalibrationRig.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NProbingSystem.h"
#include "src/machine/parts/NSpindle.h"
#include "src/machine/parts/NToolStore.h"
#include "src/materials/NListOfTools.h"
#include "src/utils/core/NException.h"

namespace {

using testsupport::StepRecorder;
using testsupport::WizardStep;

struct TCancelCase {
    const char* name;
    int32_t kind;
    // The calibration asks the operator (Tool Sensor and Tool Lengths run to their end alone).
    bool asks = true;
};

// The kinds the calibration screen's step rows queue.
const TCancelCase kCancelCases[] = {
    {"SpindleToChuck", 3},
    {"ProbeToChuck", 4},
    {"ProbeToCalibrationPad", 5},
    {"ToolStorage", 7},
    {"ToolSensor", 18, false},
    {"BAxisAndRunout", 15},
    {"ProbeRange", 8},
    {"BAxis", 11},
    {"CAxis", 10},
    {"ProbeXY", 12},
    {"SpindleZ", 13},
    {"ToolLengths", 20, false},
    {"SpindleToChuckXY", 16},
};

class CalibrationCancelledAtItsFirstPrompt : public testsupport::StartedCalibrationRig,
                                             public testing::WithParamInterface<TCancelCase> {
protected:
    bool Shipped() const override { return true; }

    // Runs a cycle of the kind until its first wait for the operator, where the operator's
    // Cancel stops it; answers the step it waited at (id 0 when it never waited).
    WizardStep CancelAtFirstPrompt(int32_t kind) {
        NCalibrationCycle cycle(mMachine.get(), kind);
        StepRecorder steps(cycle);
        cycle.Attach(&steps);
        cycle.Start();
        WizardStep step;
        WizardStep waitedAt;
        while (steps.Next(step)) {
            if (step.waiting && waitedAt.id == 0) {
                waitedAt = step;
                cycle.Stop();
            } else if (step.waiting && !cycle.IsStopping()) {
                cycle.Continue();
            }
        }
        EXPECT_TRUE(WaitForEnd(cycle));
        cycle.Detach(&steps);
        EXPECT_EQ(cycle.GetCycleErrorCode(), 0) << "kind " << kind;
        return waitedAt;
    }

    bool ReadyToStart() {
        try {
            return mMachine->IsReadyToStartACycle(true, true);
        } catch (const NException& e) {
            ADD_FAILURE() << "refused: " << e.GetNumber() << " " << e.what();
            return false;
        }
    }
};

TEST_P(CalibrationCancelledAtItsFirstPrompt, LeavesTheStoreClosedAndTheNextCalibrationStarts) {
    ASSERT_EQ(Control("<Workpiece preset=\"caldisk\"/>"), "<Ok/>");
    // The spindle holds a tool that is neither the cutter nor tool 1, as after a cycle: the
    // calibrations that need another tool open the store and ask for it by hand first.
    const NTool* cutter = Tools()->GetInstalledCutter();
    const NTool* other = nullptr;
    for (int32_t position = 2; position <= 7 && other == nullptr; ++position) {
        const NTool* tool = Tools()->GetToolAtPosition(position);
        if (tool != nullptr && tool != cutter) {
            other = tool;
        }
    }
    ASSERT_NE(other, nullptr);
    mMachine->GetSpindle()->SetInstalledTool(other, true);
    const WizardStep first = CancelAtFirstPrompt(GetParam().kind);
    EXPECT_EQ(first.id != 0, GetParam().asks) << "stopped at " << first;
    NToolStorePart* store = mMachine->GetToolStore();
    EXPECT_TRUE(store->IsRetractedAndClosed()) << "stopped at " << first;
    EXPECT_TRUE(mMachine->GetProbingSystem()->IsProbeRaised()) << "stopped at " << first;
    EXPECT_TRUE(ReadyToStart()) << "stopped at " << first;
    // The next calibration (Probe To Chuck) starts and asks.
    const WizardStep next = CancelAtFirstPrompt(4);
    EXPECT_NE(next.id, 0);
    EXPECT_TRUE(store->IsRetractedAndClosed());
    EXPECT_TRUE(ReadyToStart());
}

INSTANTIATE_TEST_SUITE_P(EveryCalibration, CalibrationCancelledAtItsFirstPrompt,
                         testing::ValuesIn(kCancelCases),
                         [](const testing::TestParamInfo<TCancelCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
