/*
 * Moves the front door through the link's actions and judges the result by one cached flag,
 * mClosed. Only the constructor and Update write that flag, so each wait ends once Update has
 * stored the new sensor state, or at its time-out. Open and Close first ask whether the part may
 * act; Start and Stop send the opening action without asking; the Measure methods time one
 * movement from the opposite position.
 */
#include "src/machine/parts/NFrontDoor.h"

#include "src/machine/parts/NPartTimings.h"
#include "src/utils/core/NClock.h"

NFrontDoor::NFrontDoor(BnrInterface* link) : NLinkedPart(link, "FrontDoor") {
    RequireLink<NFrontDoorExeception>("Unable to obtain BnR interface.");
    SetTimer(BnrTimer::SplashGuardTimeout, mOpenTime.GetTimeOut());
    Watch(BnrState::IsFrontDoorOpen);
    Watch(BnrState::IsFrontDoorClosed);
    // The flag starts as false, which means open, so a door closed at construction needs this
    // first read; later changes come through Update.
    mClosed.store(Read(BnrState::IsFrontDoorClosed));
}

// Ends as soon as the closed sensor lets go, so a door still travelling already counts as open.
bool NFrontDoor::WaitForOpen(uint32_t timeoutMs) const {
    return WaitFor([this] { return !IsClosed(); }, timeoutMs);
}

bool NFrontDoor::WaitForClosed(uint32_t timeoutMs) const {
    return WaitFor([this] { return IsClosed(); }, timeoutMs);
}

void NFrontDoor::Open(bool wait, bool force) {
    NLog::Write(mLog, NLogCategory::Sys, 2, "IN NFrontDoor::Open()");
    // Gives a door that is locked for the moment up to twenty polls to become enabled. Running out
    // throws nothing here; the check below decides by the state at that time.
    for (int i = 0; i < 20 && !IsEnabled(); ++i) {
        NUtils::NClock::Sleep(kPollMs);
        NLog::Write(mLog, NLogCategory::Sys, 2, "Waiting for FrontDoor to be enabled");
    }
    if (Acts(force, CanOpen(), mLog, "Opening front door")) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "Opening front door");
        Act(BnrAction::OpenFrontDoor);
        if (wait && !WaitForOpen(static_cast<uint32_t>(mOpenTime.GetTimeOut()))) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "Can't open front door: TIMED OUT");
            Fail<NFrontDoorExeception>(kOpenTimedOut);
        }
    } else if (IsClosed()) {
        // The door is closed but CanOpen turned it down, so the part may not be operated now; a
        // door already open is only logged.
        Refuse<NFrontDoorExeception>(mLog, "Front door: %s");
    } else {
        NLog::Write(mLog, NLogCategory::Sys, 2, "Can't open front door: ALREADY OPEN");
    }
}

void NFrontDoor::Close(bool wait, bool force) {
    if (Acts(force, CanClose(), mLog, "Closing front door")) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "Closing front door");
        Act(BnrAction::CloseFrontDoor);
        if (wait && !WaitForClosed(static_cast<uint32_t>(mCloseTime.GetTimeOut()))) {
            // Pending errors are acknowledged before Fail, because its exception ends the method.
            // Open has no such step.
            NUtils::NClock::Sleep(200);
            if (Read(BnrState::IsErrorState)) {
                Act(BnrAction::AcknowledgeErrors);
            }
            NLog::Write(mLog, NLogCategory::Sys, 1, "Can't close front door: TIMED OUT");
            Fail<NFrontDoorExeception>(kCloseTimedOut);
        }
    } else if (IsClosed()) {
        NLog::Write(mLog, NLogCategory::Sys, 2, "Can't close front door: ALREADY CLOSED");
    } else {
        Refuse<NFrontDoorExeception>(mLog, "Front door: %s");
    }
}

void NFrontDoor::Start() {
    SetState(PART_STARTING);
    Act(BnrAction::OpenFrontDoor);
    if (!WaitForOpen(static_cast<uint32_t>(mOpenTime.GetTimeOut()))) {
        Fail<NFrontDoorExeception>(kOpenTimedOut);
    }
    SetState(PART_READY);
}

void NFrontDoor::Stop() {
    SetState(PART_STOPPING);
    // The rest position of the door is open.
    Act(BnrAction::OpenFrontDoor);
    if (!WaitForOpen(static_cast<uint32_t>(mOpenTime.GetTimeOut()))) {
        Fail<NFrontDoorExeception>(kOpenTimedOut);
    }
    SetState(PART_STOPPED);
}

void NFrontDoor::Update(NObservable* /*source*/, NHint /*hint*/) {
    NLog::Write(mLog, NLogCategory::Sys, 6, "Event received");
    // Stored before the notification, so an observer that asks IsClosed gets the new state.
    mClosed.store(Read(BnrState::IsFrontDoorClosed));
    NotifyChange(0);
}

NTimeOutData NFrontDoor::MeasureClose() {
    // Works on a copy: mCloseTime keeps its values, and the early returns below give the copy back
    // without a new measurement.
    NTimeOutData record = mCloseTime;
    if (!IsPowered()) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Can't close door: NOT POWERED");
        return record;
    }
    if (!IsEnabled()) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Can't close door: NOT ENABLE");
        return record;
    }
    // A closing can be timed only from an open door. The preparing move gets kPreparationExtraMs
    // on top of its time-out, and missing it returns the unmeasured record, whereas missing the
    // timed move throws.
    if (IsClosed()) {
        Act(BnrAction::OpenFrontDoor);
        if (!WaitForOpen(static_cast<uint32_t>(mOpenTime.GetTimeOut()) + kPreparationExtraMs)) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "Can't open door: TIMED OUT");
            return record;
        }
    }
    const uint32_t start = GetMilliseconds();
    Act(BnrAction::CloseFrontDoor);
    if (!WaitForClosed(static_cast<uint32_t>(record.GetTimeOut()))) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Can't close door: TIMED OUT");
        throw NFrontDoorExeception(kCloseTimedOut, std::string());
    }
    record.SetMeasured(static_cast<int32_t>(GetElapsedMilliseconds(start)));
    return record;
}

NTimeOutData NFrontDoor::MeasureOpen() {
    NTimeOutData record = mOpenTime;
    if (!IsPowered()) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Can't open door: NOT POWERED");
        return record;
    }
    if (!IsEnabled()) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Can't open door: NOT ENABLE");
        return record;
    }
    if (!IsClosed()) {
        Act(BnrAction::CloseFrontDoor);
        if (!WaitForClosed(static_cast<uint32_t>(mCloseTime.GetTimeOut()) + kPreparationExtraMs)) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "Can't close door: TIMED OUT");
            return record;
        }
    }
    // Set before the clock starts, so this write is not counted in the measured time.
    SetTimer(BnrTimer::SplashGuardTimeout, mOpenTime.GetTimeOut());
    const uint32_t start = GetMilliseconds();
    Act(BnrAction::OpenFrontDoor);
    if (!WaitForOpen(static_cast<uint32_t>(record.GetTimeOut()))) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Can't open door: TIMED OUT");
        throw NFrontDoorExeception(kOpenTimedOut, std::string());
    }
    record.SetMeasured(static_cast<int32_t>(GetElapsedMilliseconds(start)));
    return record;
}
