#include "UI/App/ShutdownAfterCycle.h"

#include "src/utils/core/NClock.h"

TShutdownAfterCycle::TShutdownAfterCycle(TSteps steps, QObject* parent)
    : QObject(parent), mSteps(std::move(steps)) {
    mTimer.setInterval(kLookMs);
    QObject::connect(&mTimer, &QTimer::timeout, this, [this] { Look(); });
}

void TShutdownAfterCycle::Request() {
    if (mRequested) {
        return;
    }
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
    if (mSteps.cycleRuns()) {
        if (GetElapsedMilliseconds(mStoppedAt) < kCycleEndLimitMs) {
            return;
        }
        NLog::Write(mLog, NLogCategory::Ui, 1,
                    "The stopped cycle has not ended: shutting down with the machine's stop");
    } else {
        NLog::Write(mLog, NLogCategory::Ui, 2, "The cycle has ended: shutting down");
    }
    mTimer.stop();
    Finish();
}

void TShutdownAfterCycle::Finish() {
    mDone = true;
    if (mSteps.shutDown) {
        mSteps.shutDown();
    }
}
