/*
 * Checks that the spindle's tool is known and closes the front door, then alternates raising and
 * lowering the clamp with two seconds after each, and opens the door again in the ending step.
 */
#include "src/cycles/machinetests/NChuckTest.h"

#include "src/machine/parts/NCycleMachine.h"
#include "src/utils/core/NClock.h"

namespace {

constexpr uint32_t kPauseMs = 2000;

}  // namespace

NChuckTest::NChuckTest(NCycleMachine* machine, double raiseValue)
    : NCycle(machine, this), mRaiseValue(raiseValue) {}

// Waits while the log, count and raise value used by RunCycle still exist.
NChuckTest::~NChuckTest() {
    WaitForEnd();
}

void NChuckTest::GetCycleReadyToStart() {
    NCycleMachine* machine = GetParts();
    NLog::Write(mTestLog, NLogCategory::Cycle, 4, "Getting cycle ready to start");
    machine->GetSpindle()->CheckToolKnown();
    NLog::Write(mTestLog, NLogCategory::Cycle, 4, "Closing front door");
    machine->GetFrontDoor()->Close(true, false);
}

void NChuckTest::RunCycle() {
    NLensClampPart* clamp = GetParts()->GetLensClamp();
    NLog::Write(mTestLog, NLogCategory::Cycle, 4, "Executing Chuck Cycle Test");
    while (!IsStopping()) {
        // The cast cuts toward zero: 12.7 raises with 12.
        clamp->RaiseLens(static_cast<int32_t>(mRaiseValue), true, false);
        NUtils::NClock::Sleep(kPauseMs);
        clamp->LowerLens(clamp->GetInitialPressure(), true, false);
        NUtils::NClock::Sleep(kPauseMs);
        mCycleCount.fetch_add(1);
    }
}

void NChuckTest::EndCycle() {
    NLog::Write(mTestLog, NLogCategory::Cycle, 4, "Ending cycle");
    GetParts()->GetFrontDoor()->Open(true, false);
}
