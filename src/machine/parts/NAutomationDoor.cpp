/*
 * Moves the automation door through the PLC link and passes its state on to observers. Opening and
 * closing share one guarded routine, fed with the action, the state that confirms it, the texts
 * and the time-out. A forced or confirmed move, like an update from the watched PLC states, ends
 * in the same refresh of the cached open flag and notification.
 */
#include "src/machine/parts/NAutomationDoor.h"

#include "src/machine/parts/NAutomationException.h"

NAutomationDoor::NAutomationDoor(BnrInterface* link) : mLink(link), mWatches(link, this) {
    if (mLink == nullptr) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Unable to obtain BnR interface.");
        return;
    }
    mWatches.Watch(BnrState::IsAutomationDoorOpen);
    mWatches.Watch(BnrState::IsAutomationDoorClosed);
    mOpenRecord = {1400, 2000, 5000};
    mCloseRecord = {800, 1100, 5000};
}

NAutomationDoor::~NAutomationDoor() {
    mWatches.Clear();
}

void NAutomationDoor::Move(bool force, int32_t action, int32_t state, const char* name,
                           bool already, const char* alreadyText, const char* refusedText,
                           int32_t timeOutNumber, const NTimeOutData& record) {
    if (force) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "%s (forced)", name);
        if (mLink != nullptr) {
            mLink->CallAction(action);
        }
        Update(this, 0);
        return;
    }
    // A door already in place is only logged: the interlock is not tested, and the action and its
    // wait still follow.
    if (already) {
        NLog::Write(mLog, NLogCategory::Sys, 2, "%s", alreadyText);
    } else if (!GetArmOutsideInterlock()) {
        NLog::Write(mLog, NLogCategory::Sys, 2, "%s", refusedText);
        throw NAutomationException(NAutomationError::kArmNotOutside);
    }
    // The interlock comes first, so a missing link does not hide a refusal: IsOpen() then reads
    // false, and an unforced Open() without the interlock throws 20001 before reaching this
    // return.
    if (mLink == nullptr) {
        return;
    }
    // A true result means the wait ran out; the throw then skips the Update below.
    if (mLink->ActionAndWait(action, state, static_cast<uint32_t>(record.GetTimeOut()), name)) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "%s: TIMED OUT", name);
        throw NAutomationException(timeOutNumber);
    }
    Update(this, 0);
}

void NAutomationDoor::Open(bool force) {
    Move(force, BnrAction::OpenAutomationDoor, BnrState::IsAutomationDoorOpen, "OpenAutomationDoor",
         !force && IsOpen(), "Can't open automation door: ALREADY OPEN",
         "Can't open automation door: ARM NOT OUTSIDE", NAutomationError::kDoorOpenTimedOut,
         mOpenRecord);
}

void NAutomationDoor::Close(bool force) {
    Move(force, BnrAction::CloseAutomationDoor, BnrState::IsAutomationDoorClosed,
         "CloseAutomationDoor", !force && IsClosed(), "Can't close automation door: ALREADY CLOSED",
         "Can't close automation door: ARM NOT OUTSIDE", NAutomationError::kDoorCloseTimedOut,
         mCloseRecord);
}

NTimeOutData NAutomationDoor::MeasureOpen() {
    if (mLink == nullptr) {
        return NTimeOutData();
    }
    // This preparatory close can itself throw 20001 or 20004, and then nothing is measured.
    if (IsOpen()) {
        Close(false);
    }
    return mLink->MeasureAction(mOpenRecord, BnrAction::OpenAutomationDoor,
                                BnrState::IsAutomationDoorOpen, "OpenAutomationDoor");
}

NTimeOutData NAutomationDoor::MeasureClose() {
    if (mLink == nullptr) {
        return NTimeOutData();
    }
    return mLink->MeasureAction(mCloseRecord, BnrAction::CloseAutomationDoor,
                                BnrState::IsAutomationDoorClosed, "CloseAutomationDoor");
}

// Runs on the polling thread and, from Move, on the caller's. The flag is stored before Notify so
// that observers reading IsDoorOpen() get the new value.
void NAutomationDoor::Update(NObservable* /*source*/, NHint /*hint*/) {
    mOpen.store(IsOpen());
    SetChanged(true, 0);
    Notify(0);
}
