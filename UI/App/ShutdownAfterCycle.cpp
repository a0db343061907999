/*
 * Holds a shutdown back until the running cycle has ended. Request() finishes at once when no
 * cycle runs; otherwise it stops the cycle and starts a timer whose ticks call Look(), which
 * finishes when the cycle has ended or the limit has passed. The steps are plain functions, so the
 * waiting knows nothing of the screens or the monitor.
 */
#include "UI/App/ShutdownAfterCycle.h"

#include "UI/App/HardwareMonitorUnit.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/JobScreen/JobScreen.h"
#include "src/utils/core/NClock.h"

namespace {

bool JobCycleRuns(TJobForm* form) {
    return form != nullptr && form->GetSlots().cycleStillRuns && form->GetSlots().cycleStillRuns();
}

}  // namespace

TShutdownAfterCycle::TShutdownAfterCycle(TSteps steps, QObject* parent)
    : QObject(parent), mSteps(std::move(steps)) {
    mTimer.setInterval(kLookMs);
    QObject::connect(&mTimer, &QTimer::timeout, this, [this] { Look(); });
}

TShutdownAfterCycle::TSteps TShutdownAfterCycle::ProgramSteps(TJobForm* form,
                                                              NHardwareMonitor* monitor,
                                                              std::function<void()> shutDown) {
    TSteps steps;
    steps.cycleRuns = [form, monitor] {
        return JobCycleRuns(form) || (monitor != nullptr && monitor->WatchedCycleRuns());
    };
    steps.stopCycle = [form, monitor] {
        // The job's cycle goes first; the monitor is asked to stop its own only when no job cycle
        // runs.
        if (JobCycleRuns(form)) {
            PostJobMessage(form, NJobMessage::StopCycle);
        } else if (monitor != nullptr) {
            monitor->StopWatchedCycle();
        }
    };
    steps.shutDown = std::move(shutDown);
    return steps;
}

void TShutdownAfterCycle::Request() {
    if (mRequested) {
        return;
    }
    // Set before any step is called, so a request made from within a step returns above.
    mRequested = true;
    if (!mSteps.cycleRuns || !mSteps.cycleRuns()) {
        Finish();
        return;
    }
    NLog::Write(mLog, NLogCategory::Ui, 2,
                "Shut Down asked for while a cycle runs: the cycle is stopped first");
    mStoppedAt = GetMilliseconds();
    if (mSteps.stopCycle) {
        mSteps.stopCycle();
    }
    mTimer.start();
}

void TShutdownAfterCycle::Look() {
    // No check for an empty cycleRuns is needed: the timer starts only after Request() has called
    // it.
    if (mSteps.cycleRuns()) {
        if (GetElapsedMilliseconds(mStoppedAt) < kCycleEndLimitMs) {
            return;
        }
        NLog::Write(mLog, NLogCategory::Ui, 1,
                    "The stopped cycle has not ended: shutting down with the machine's stop");
    } else {
        NLog::Write(mLog, NLogCategory::Ui, 2, "The cycle has ended: shutting down");
    }
    // Stopped first, so an event loop run inside shutDown cannot tick Look() again and finish
    // twice.
    mTimer.stop();
    Finish();
}

void TShutdownAfterCycle::Finish() {
    mDone = true;
    if (mSteps.shutDown) {
        mSteps.shutDown();
    }
}
