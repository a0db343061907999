/*
 * Runs a loop that lets a set number of trays past one conveyor stopper, while the link's polling
 * thread keeps the two sensor flags current. SetMaxTrays gives the loop its count; it lowers the
 * stopper through Drive, takes one off the count for a tray seen and raises the stopper once none
 * are left. Drive only sends requests and watches a flag that Update refreshes through ReadFlags,
 * so the registration made in the constructor is what lets a move finish.
 */
#include "src/machine/parts/NStopper.h"

#include "src/utils/core/NClock.h"

namespace {
constexpr uint32_t kIdleMs = 200;
constexpr uint32_t kTrayPassMs = 400;
constexpr uint32_t kPassMs = 2;
// How often a raise or lower request is repeated while the stopper does not report it.
constexpr uint32_t kRepeatMs = 200;
constexpr uint32_t kStopperTimeOutMs = 5000;
}  // namespace

NStopper::NStopper(BnrInterface* link, int index)
    : NThread(index, "NStopperThread"), mLink(link), mIndex(index) {
    if (mLink == nullptr) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Unable to obtain BnR interface.");
        return;
    }
    // Read once before registering, so the flags hold the PLC's values even if no change is
    // reported afterwards.
    ReadFlags();
    mLink->SetStopperObserver(mIndex, this);
}

NStopper::~NStopper() {
    if (mLink != nullptr) {
        mLink->ClearStopperObserver(mIndex);
    }
    // Run uses this class's members, so the thread has to end here, before they are destroyed.
    StopThread();
}

bool NStopper::StopThread() {
    return Terminate(kStopperTimeOutMs) == 1;
}

void NStopper::RaiseStopper() {
    NLog::Write(mLog, NLogCategory::Automation, 6, "RaiseStopper(): %d", mIndex);
    if (mLink != nullptr) {
        mLink->SetIntValue(BnrInt::ConveyorLock, mIndex + 1);
    }
}

void NStopper::LowerStopper() {
    NLog::Write(mLog, NLogCategory::Automation, 6, "LowerStopper(): %d", mIndex);
    if (mLink != nullptr) {
        mLink->SetIntValue(BnrInt::ConveyorUnlock, mIndex + 1);
    }
}

void NStopper::SetMaxTrays(int count) {
    const std::lock_guard<std::mutex> lock(mTraysLock);
    mTraysToPass = count;
}

int NStopper::GetMaxTrays() const {
    const std::lock_guard<std::mutex> lock(mTraysLock);
    return mTraysToPass;
}

void NStopper::ReadFlags() {
    const std::lock_guard<std::mutex> lock(mUpdateLock);
    mIsSensed.store(mLink->IsTraySensed(mIndex + 1));
    mIsLowered.store(mLink->IsConveyorLocked(mIndex + 1));
    NLog::Write(mLog, NLogCategory::Automation, 6, "Stopper: %d mIsLowered %d", mIndex,
                IsLowered() ? 1 : 0);
    NLog::Write(mLog, NLogCategory::Automation, 6, "Stopper: %d mIsSensed %d", mIndex,
                IsSensed() ? 1 : 0);
}

void NStopper::Update(NObservable* /*source*/, NHint /*hint*/) {
    if (mLink == nullptr) {
        return;
    }
    ReadFlags();
    SetChanged(true, mIndex);
    Notify(mIndex);
}

void NStopper::Drive(bool lower) {
    uint32_t sent = 0;
    bool first = true;
    while (IsLowered() != lower && !IsStopRequested()) {
        // The first request goes out at once, whatever the clock reads; the flag is then looked at
        // about every 10 ms between repeats.
        if (first || GetElapsedMilliseconds(sent) >= kRepeatMs) {
            lower ? LowerStopper() : RaiseStopper();
            sent = GetMilliseconds();
            first = false;
        }
        NUtils::NClock::Sleep(kPassMs * 5);
    }
}

void NStopper::Run() {
    bool passing = false;
    try {
        while (!IsStopRequested()) {
            const int traysToPass = GetMaxTrays();
            if (traysToPass <= 0) {
                if (IsLowered() && !IsKeptLowered()) {
                    Drive(false);
                }
                NUtils::NClock::Sleep(kIdleMs);
                continue;
            }
            if (IsRaised()) {
                // Read before lowering, because the tray may have left the sensor by the time
                // Drive returns; passing keeps it in the count.
                passing = IsSensed() || passing;
                Drive(true);
            }
            if (IsSensed() || passing) {
                if (mIndex == kInletIndex) {
                    SetChanged(true, kTrayCameIn);
                    Notify(kTrayCameIn);
                }
                {
                    const std::lock_guard<std::mutex> lock(mTraysLock);
                    // Decremented in place, not stored from traysToPass, since SetMaxTrays may
                    // have set a new count during the lowering. A count set to 0 meanwhile ends at
                    // -1, which the <= 0 test treats alike.
                    --mTraysToPass;
                }
                NUtils::NClock::Sleep(kTrayPassMs);
                passing = false;
                NLog::Write(mLog, NLogCategory::Automation, 6,
                            "WhichStopper = %d, TraySensed or Started on Stopper", mIndex);
            }
            NUtils::NClock::Sleep(kPassMs);
        }
    } catch (...) {
        NLog::Write(mLog, NLogCategory::Sys, 1,
                    "ERROR: Unhandled exception in Stopper(%d) Execute method.", mIndex);
    }
}
