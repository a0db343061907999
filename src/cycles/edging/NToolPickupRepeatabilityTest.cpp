#include "src/cycles/edging/NToolPickupRepeatabilityTest.h"

#include <utility>

#include "src/machine/parts/NCycleMachine.h"
#include "src/materials/NListOfTools.h"
#include "src/toolpath/NToolPathPlanner.h"
#include "src/utils/core/NClock.h"

NToolPickupRepeatabilityTest::NToolPickupRepeatabilityTest(
    NCycleMachine* machine, NEye* eye, NCycleParams params, int32_t startMode,
    std::unique_ptr<NToolPathPlanner> planner)
    : NEdgingCycle(machine, eye, std::move(params), startMode, std::move(planner)),
      mTools(GetParts()->GetToolStore()->GetTools()) {}

NToolPickupRepeatabilityTest::~NToolPickupRepeatabilityTest() {
    WaitForEnd();
}

void NToolPickupRepeatabilityTest::GetCycleReadyToStart() {
    SetTraceStatistics(false);
    NoteJobStart();
    if (GetStartMode() == kFromScreen || GetStartMode() == kByBlockless) {
        PrepareFromScreen();
    } else {
        PrepareUnattended();
        if (IsStopping()) {
            return;
        }
    }
    RunPickups();
}

void NToolPickupRepeatabilityTest::PrepareUnattended() {
    NLog::Write(mEdgingLog, NLogCategory::Cycle, 4,
                "Getting tool pickup repeatability test ready to start");
    const int32_t firstTool = WaitForFirstTool();
    if (IsStopping()) {
        return;
    }
    // Waiting from here on: the loader may finish (and resume the test) while the tool changes.
    const bool armed = ArmWait();
    if (firstTool >= kFirstPosition) {
        // Whatever the spindle holds. A plan that failed before naming its first tool leaves
        // the spindle as it is (a change to no tool would only put its tool away).
        ExecuteToolChangePhase(firstTool, 0, true);
    }
    AwaitLoaderAndCloseClamp(armed);
}

void NToolPickupRepeatabilityTest::RunPickups() {
    NSpindlePart* spindle = GetParts()->GetSpindle();
    bool toolInRound = false;
    for (int32_t position = kFirstPosition; !IsStopping() && !IsInError();) {
        if (mTools->IsPositionUsed(position)) {
            toolInRound = true;
            ExecuteToolChangePhase(position, 0, true);
            if (IsStopping() || IsInError()) {
                break;
            }
            if (!spindle->IsToolInstalled()) {
                NLog::Write(mEdgingLog, NLogCategory::Cycle, 1, "Unable to take the tool");
                UnrecoverableError(kNoToolTaken);
                return;
            }
            spindle->TurnOn(kSpinSpeed, true);
            NUtils::NClock::Sleep(kSpinMs);
            SpindleOff();
            spindle->WaitForOff();
        }
        if (position == kLastPosition) {
            if (!toolInRound) {
                // A store without tools: nothing to take, but the test runs until it is stopped.
                NUtils::NClock::Sleep(kEmptyRoundMs);
            }
            toolInRound = false;
            position = kFirstPosition;
        } else {
            ++position;
        }
    }
}
