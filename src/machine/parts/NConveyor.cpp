/*
 * Moves trays between the three positions and flushes them out by setting how many trays each
 * stopper may pass, switching the belt and polling the sensors and the server's tray counters.
 * MoveTray holds one fixed sequence per pair of positions, and the flushes for one or two trays
 * first use it to reach their starting position. The waits share one abort flag, which stays set
 * until ClearAbort is called, so it must be cleared before the next move can wait properly. The
 * tray count rises through the inlet stopper's notices in Update and falls in the flushes, on
 * different threads, hence the compare-and-exchange loops.
 */
#include "src/machine/parts/NConveyor.h"

#include <algorithm>

#include "src/utils/core/NClock.h"

namespace {
constexpr int32_t kConveyorDelayMs = 5000;
constexpr int32_t kTransOldTrayMs = 7000;
constexpr uint32_t kFlushAllMs = 8000;
constexpr uint32_t kMoveDoneMs = 10000;
}  // namespace

NConveyor::NConveyor(BnrInterface* link, std::string barcodeDevice) : mLink(link) {
    if (mLink == nullptr) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Unable to obtain BnR interface.");
    } else {
        mLink->SetTimer(BnrTimer::ConveyorDelayTime, kConveyorDelayMs);
        mLink->SetTimer(BnrTimer::TransOldTrayFromConveyorTime, kTransOldTrayMs);
    }
    mTrayLocker = std::make_unique<NTrayLocker>(mLink);
    mBarCodeReader = std::make_unique<NBarCodeReader>(mLink, std::move(barcodeDevice));
    for (int i = 0; i < 4; ++i) {
        mStoppers[static_cast<size_t>(i)] = std::make_unique<NStopper>(mLink, i);
        mStoppers[static_cast<size_t>(i)]->Attach(this);
    }
}

// Detaching comes first so that no stopper notifies a conveyor that is being taken down. The
// stopper threads are then ended before the stoppers themselves are destroyed.
NConveyor::~NConveyor() {
    for (auto& stopper : mStoppers) {
        stopper->Detach(this);
    }
    StopStopperThreads();
    for (auto& stopper : mStoppers) {
        stopper.reset();
    }
    mBarCodeReader.reset();
    mTrayLocker.reset();
}

void NConveyor::StartStopperThreads() {
    for (auto& stopper : mStoppers) {
        stopper->StartThread();
    }
}

bool NConveyor::StopStopperThreads() {
    bool all = true;
    for (auto& stopper : mStoppers) {
        // The call stands left of the && so that a stopper that failed to end in time does not
        // keep the following ones from being stopped.
        all = stopper->StopThread() && all;
    }
    return all;
}

void NConveyor::WriteIOConveyor(int direction, bool raw) {
    if (direction != kForward && direction != kReverse) {
        return;
    }
    const int32_t action = direction == kForward ? BnrAction::BeltForward : BnrAction::BeltReverse;
    if (mLink != nullptr) {
        mLink->CallAction(action);
    }
    // A raw call leaves the recorded running state and direction as they were.
    if (raw) {
        return;
    }
    mBeltRunning.store(true);
    mBeltDirection.store(direction);
    NLog::Write(mLog, NLogCategory::Sys, 7,
                direction == kForward ? "WriteIOConveyor(BnrCommand::BeltForward) called"
                                      : "WriteIOConveyor(BnrCommand::BeltReverse) called");
}

void NConveyor::StopBelt() {
    // The recorded direction is kept, so after a stop it tells the last direction and not a
    // present movement.
    mBeltRunning.store(false);
    if (mLink != nullptr) {
        mLink->CallAction(BnrAction::BeltStop);
    }
    NLog::Write(mLog, NLogCategory::Sys, 7, "mIo->Execute(BnrCommand::BeltStop) called");
}

int32_t NConveyor::Counter(int stopper) {
    if (mLink == nullptr) {
        return 0;
    }
    switch (stopper) {
        case 1:
            return mLink->GetTraysSensedAtStopper1();
        case 2:
            return mLink->GetTraysSensedAtStopper2();
        case 3:
            return mLink->GetTraysSensedAtStopper3();
        default:
            return 0;
    }
}

// The condition is tested before the clock, so one that holds at a late poll still counts as met.
// Once abort is set, this and every later wait return without testing their condition.
void NConveyor::WaitUntil(const char* what, const std::function<bool()>& done, uint32_t pollMs) {
    const uint32_t start = GetMilliseconds();
    while (!mAbort.load() && !done()) {
        if (GetElapsedMilliseconds(start) > kWaitLimitMs) {
            NLog::Write(mLog, NLogCategory::Automation, 1,
                        "Timed out waiting %s: aborting the move", what);
            // Set before abort, so a thread that sees the abort can already read its cause.
            mTimedOut.store(true);
            mAbort.store(true);
            return;
        }
        NUtils::NClock::Sleep(pollMs);
    }
}

void NConveyor::WaitSensed(int stopper) {
    // Stoppers are numbered from 1 here but indexed from 0 in GetStopper.
    WaitUntil("for a tray at a stopper",
              [this, stopper] { return GetStopper(stopper - 1).IsSensed(); });
}

void NConveyor::WaitCounter(int stopper, int32_t count, uint32_t pollMs) {
    WaitUntil(
        "for a stopper's tray counter",
        [this, stopper, count] { return Counter(stopper) >= count; }, pollMs);
}

// With a limit of 0 a single counted tray is enough to close a lowered stopper; with a limit of 1
// it takes two. A stopper that is not lowered is left alone.
void NConveyor::CheckStopper(int stopper, int32_t above) {
    if (GetStopper(stopper - 1).IsLowered() && Counter(stopper) > above) {
        NLog::Write(mLog, NLogCategory::Automation, 6,
                    "PLC detected tray sensed at Stopper %d: Raising", stopper);
        Passes(stopper, 0);
    }
}

void NConveyor::LogCounters() {
    for (int stopper = 1; stopper <= 3; ++stopper) {
        NLog::Write(mLog, NLogCategory::Automation, 6, "Stopper %d count = %d", stopper,
                    Counter(stopper));
    }
}

// Runs the sequence for the pair of current and target position. A pair without a branch, such as
// A to A or a start from no position, only resets and logs the counters and leaves the position
// unchanged.
void NConveyor::MoveTray(int target) {
    auto sleep = [](uint32_t ms) { NUtils::NClock::Sleep(ms); };
    const int from = GetPosition();
    NLog::Write(mLog, NLogCategory::Automation, 6, "Starting Position: %d", from);
    if (mLink != nullptr) {
        // The waits below compare with absolute counts, so the counters must start from zero for
        // every move.
        mLink->ResetTraysSensedCounters();
    }
    mMoveDone.store(false);
    auto log = [this](const char* line) {
        NLog::Write(mLog, NLogCategory::Automation, 6, "%s", line);
    };
    if (from == kPositionA && target == kPositionB) {
        log("Pos A to Pos B");
        // The order is the same in the forward moves: release the tray, let the stoppers on the
        // way pass one tray, wait until the target stopper senses it, let it settle for two
        // seconds and lock it. These branches give no belt command of their own.
        Release();
        Passes(1, 1);
        WaitSensed(2);
        sleep(2000);
        Lock();
        sleep(500);
        CheckStopper(1, 0);
        SetPosition(kPositionB);
    } else if (from == kPositionA && target == kPositionC) {
        log("Pos A to Pos C");
        Release();
        Passes(1, 1);
        Passes(2, 1);
        WaitSensed(3);
        sleep(2000);
        Lock();
        sleep(500);
        CheckStopper(1, 0);
        CheckStopper(2, 0);
        SetPosition(kPositionC);
    } else if (from == kPositionB && target == kPositionA) {
        log("Pos B to Pos A");
        Release();
        Passes(1, 1);
        sleep(500);
        // Going back takes two belt runs: in reverse until stopper 1 has counted 2, then forward
        // until the tray is sensed at stopper 1.
        WriteIOConveyor(kReverse, false);
        WaitCounter(1, 2);
        sleep(500);
        StopBelt();
        // Stopper 1 is closed while the belt stands, so that the forward run brings the tray up
        // against it and not through it.
        CheckStopper(1, 0);
        WriteIOConveyor(kForward, false);
        WaitSensed(1);
        sleep(2000);
        Lock();
        sleep(500);
        SetPosition(kPositionA);
    } else if (from == kPositionB && target == kPositionC) {
        log("Pos B to Pos C");
        Release();
        Passes(2, 1);
        WaitSensed(3);
        sleep(2000);
        Lock();
        sleep(500);
        CheckStopper(2, 0);
        SetPosition(kPositionC);
    } else if (from == kPositionC && target == kPositionA) {
        log("Pos C to Pos A");
        WriteIOConveyor(kReverse, false);
        Release();
        sleep(500);
        // Stopper 1 may pass two trays here, which is why its check below uses a limit of 1: it is
        // closed only when its counter has reached 2.
        Passes(1, 2);
        Passes(2, 1);
        // Polled twice as often as the other counter waits and followed by a shorter pause, so the
        // belt stops sooner after the second count.
        WaitCounter(1, 2, 50);
        sleep(200);
        StopBelt();
        CheckStopper(2, 0);
        CheckStopper(1, 1);
        WriteIOConveyor(kForward, false);
        WaitSensed(1);
        sleep(2000);
        Lock();
        sleep(500);
        SetPosition(kPositionA);
    } else if (from == kPositionC && target == kPositionB) {
        log("Pos C to Pos B");
        Release();
        Passes(2, 1);
        sleep(500);
        WriteIOConveyor(kReverse, false);
        WaitCounter(2, 2);
        sleep(500);
        StopBelt();
        CheckStopper(2, 0);
        WriteIOConveyor(kForward, false);
        WaitSensed(2);
        sleep(2000);
        Lock();
        sleep(500);
        SetPosition(kPositionB);
    }
    LogCounters();
    // Set on every path, also after an abort, so it tells that the sequence has ended and not that
    // it succeeded.
    mMoveDone.store(true);
}

void NConveyor::ChangeTrayCount(int delta) {
    int count = mCurrentNumberOfTrays.load();
    while (!mCurrentNumberOfTrays.compare_exchange_weak(count,
                                                        std::clamp(count + delta, 0, kMaxTrays))) {
    }
    SetChanged(true, 0);
    Notify(0);
}

void NConveyor::BeginFlush(const char* line) {
    mMoveDone.store(false);
    if (mLink != nullptr) {
        mLink->ResetTraysSensedCounters();
    }
    Release();
    NLog::Write(mLog, NLogCategory::Automation, 6, "%s", line);
    NLog::Write(mLog, NLogCategory::Automation, 6, "mCurrentNumberOfTrays before flush = %d",
                GetTrayCount());
}

void NConveyor::FlushOneTray() {
    // One tray is flushed from position B, so that only stoppers 2 and 3 have to open.
    if (GetPosition() == kPositionA || GetPosition() == kPositionC) {
        MoveTray(kPositionB);
    }
    // Must follow MoveTray, which sets move done at its end and uses the counters itself.
    BeginFlush("Flushing 1 tray");
    Passes(2, 1);
    Passes(3, 1);
    // The flushes reckon with two counts per tray at stopper 3: 2 for one tray here, 4 for two
    // trays.
    WaitCounter(3, 2);
    NUtils::NClock::Sleep(1000);
    CheckStopper(2, 0);
    CheckStopper(3, 0);
    ChangeTrayCount(-1);
    // Refills up to the limit of two: with one tray left the inlet passes 1, with none left it
    // passes 2.
    GetStopper(NStopper::kInletIndex).SetMaxTrays(GetTrayCount() == 0 ? 2 : 1);
    NUtils::NClock::Sleep(2000);
    mMoveDone.store(true);
}

void NConveyor::FlushTwoTrays() {
    if (GetPosition() == kPositionB || GetPosition() == kPositionC) {
        MoveTray(kPositionA);
    }
    BeginFlush("Flushing 2 tray");
    for (int stopper = 1; stopper <= 3; ++stopper) {
        Passes(stopper, 2);
    }
    // Four counts at stopper 3 stand for both trays having passed it.
    WaitCounter(3, 4);
    NUtils::NClock::Sleep(1000);
    for (int stopper = 1; stopper <= 3; ++stopper) {
        Passes(stopper, 0);
    }
    ChangeTrayCount(-2);
    GetStopper(NStopper::kInletIndex).SetMaxTrays(2);
    NUtils::NClock::Sleep(2000);
    mMoveDone.store(true);
}

void NConveyor::FlushAllTrays(int inletTraysAfter) {
    NLog::Write(mLog, NLogCategory::Automation, 6, "Flushing all trays");
    if (mTrayLocker->IsLocked()) {
        mTrayLocker->Release(false);
        NUtils::NClock::Sleep(100);
    }
    GetStopper(NStopper::kInletIndex).SetMaxTrays(0);
    for (int stopper = 1; stopper <= 3; ++stopper) {
        // One more than the most trays the count allows, so no stopper closes on its allowance
        // during the flush.
        Passes(stopper, 3);
    }
    WriteIOConveyor(kForward, false);
    // A fixed belt time and not a counter wait: this flush does not depend on the sensors and an
    // abort does not shorten it.
    NUtils::NClock::Sleep(kFlushAllMs);
    StopBelt();
    for (int stopper = 1; stopper <= 3; ++stopper) {
        Passes(stopper, 0);
    }
    // Emptied before the inlet opens again; the other way round, a tray coming in early would be
    // counted and then wiped out.
    mCurrentNumberOfTrays.store(0);
    SetChanged(true, 0);
    Notify(0);
    GetStopper(NStopper::kInletIndex).SetMaxTrays(inletTraysAfter);
    SetPosition(kPositionA);
    mMoveDone.store(true);
}

bool NConveyor::WaitForMoveDone() {
    // Ten seconds of polls every 100 ms, counted by the clock so that late wake-ups do not
    // stretch the wait.
    const uint32_t start = GetMilliseconds();
    while (!mMoveDone.load() && GetElapsedMilliseconds(start) < kMoveDoneMs) {
        NUtils::NClock::Sleep(100);
    }
    // Read once more after the loop, so a move that ended during the last sleep still counts as
    // done.
    if (mMoveDone.load()) {
        return true;
    }
    mTimedOut.store(true);
    mAbort.store(true);
    return false;
}

void NConveyor::ClearAbort() {
    mAbort.store(false);
    // Move done is the idle state, as after construction, so a wait with no move under way
    // succeeds at once.
    mMoveDone.store(true);
    mTimedOut.store(false);
}

void NConveyor::Update(NObservable* /*source*/, NHint hint) {
    if (hint != NStopper::kTrayCameIn) {
        return;
    }
    int count = mCurrentNumberOfTrays.load();
    // A failed exchange reloads count and the limit is tested again, so notices from several
    // threads cannot push it above two.
    while (count < kMaxTrays && !mCurrentNumberOfTrays.compare_exchange_weak(count, count + 1)) {
    }
    // After a successful exchange count still holds the old value: 1 means the total went from 1
    // to 2. A count already at 2 ends the loop unchanged, and nobody is notified.
    if (count < kMaxTrays) {
        NLog::Write(mLog, NLogCategory::Automation, 7, "Increasing Tray Count");
        SetChanged(true, 0);
        Notify(0);
    }
}
