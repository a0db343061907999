/*
 * Moves the tool store's door and carriage through one table of motions. Of fills a Motion for
 * each of the four kinds, Move carries it out for the public commands and Measure times it; both
 * send the action through Step and read the PLC state back through WaitForState. OpenAndExtend and
 * RetractAndClose chain the commands in the order the two axes allow, while Start and Stop send
 * their steps directly. Positions are read from the PLC when asked for; only the tool-length
 * sensor is cached, by Update.
 */
#include "src/machine/parts/NToolStore.h"

#include <string>

#include "src/machine/parts/NPartTimings.h"
#include "src/materials/NListOfTools.h"
#include "src/utils/core/NClock.h"

NToolStore::NToolStore(BnrInterface* link, NSetupSystem& setup) : NLinkedPart(link, "ToolStore") {
    RequireLink<NToolStoreException>("Unable to obtain BnR interface.");
    mTools = std::make_unique<NListOfTools>(kPositionCount, &setup);
    SetTimer(BnrTimer::MoveToolStorageTimeout, 5000);
    SetTimer(BnrTimer::StorageTimeout, mOpenTime.GetTimeOut());
    // Watched last, when the catalogue is in place, because from here on the polling thread may
    // call Update. A change of one of these five states leads there.
    Watch(BnrState::IsToolStoreExtended);
    Watch(BnrState::IsToolStoreRetracted);
    Watch(BnrState::IsToolStoreOpen);
    Watch(BnrState::IsToolStoreClosed);
    Watch(BnrState::IsToolLengthSensorPressed);
}

// Unwatch runs while the members Update writes to still exist. The destructor stands in this file
// because the header only declares NListOfTools, and the unique_ptr needs the full type to delete
// it.
NToolStore::~NToolStore() {
    Unwatch();
}

// The values are listed by position, so they must follow the field order of Motion. The record
// pointers point into this store, which makes a Motion valid only as long as the store lives.
// Opening and retracting carry blocked number 0, as CanOpen and CanRetract do not look at the
// other axis.
NToolStore::Motion NToolStore::Of(Kind kind) const {
    switch (kind) {
        case Kind::kOpen:
            return {BnrAction::OpenToolStore,
                    BnrState::IsToolStoreOpen,
                    BnrAction::CloseToolStore,
                    BnrState::IsToolStoreClosed,
                    &mOpenTime,
                    &mCloseTime,
                    &NToolStore::CanOpen,
                    "Can't open tool store: ALREADY OPEN",
                    "Opening tool store",
                    "Can't open tool store: TIMED OUT",
                    kOpenTimedOut,
                    0,
                    "",
                    "open tool store"};
        // With the door open and the carriage extended, CanClose is false and the closed state is
        // not set, so an unforced Move ends in the refusal with 10300.
        case Kind::kClose:
            return {BnrAction::CloseToolStore,
                    BnrState::IsToolStoreClosed,
                    BnrAction::OpenToolStore,
                    BnrState::IsToolStoreOpen,
                    &mCloseTime,
                    &mOpenTime,
                    &NToolStore::CanClose,
                    "Can't close tool store: ALREADY CLOSED",
                    "Closing tool store",
                    "Can't close tool store: TIMED OUT",
                    kCloseTimedOut,
                    kAlreadyExtended,
                    "Cannot close: the tool store is extended.",
                    "close tool store"};
        // With the door closed and the carriage retracted, CanExtend is false and the extended
        // state is not set, so an unforced Move ends in the refusal with 10301.
        case Kind::kExtend:
            return {BnrAction::ExtendToolStore,
                    BnrState::IsToolStoreExtended,
                    BnrAction::RetractToolStore,
                    BnrState::IsToolStoreRetracted,
                    &mExtendTime,
                    &mRetractTime,
                    &NToolStore::CanExtend,
                    "Can't extend tool store: ALREADY EXTENDED",
                    "Extending tool store",
                    "Can't extend tool store: TIMED OUT",
                    kExtendTimedOut,
                    kDoorClosedForExtend,
                    "Cannot extend: tool store door is closed.",
                    "extend tool store"};
        case Kind::kRetract:
        default:
            return {BnrAction::RetractToolStore,
                    BnrState::IsToolStoreRetracted,
                    BnrAction::ExtendToolStore,
                    BnrState::IsToolStoreExtended,
                    &mRetractTime,
                    &mExtendTime,
                    &NToolStore::CanRetract,
                    "Can't retract tool store: ALREADY RETRACTED",
                    "Retracting tool store",
                    "Can't retract tool store: TIMED OUT",
                    kRetractTimedOut,
                    0,
                    "",
                    "retract tool store"};
    }
}

// Sends the action and notes the direction last commanded for its axis. Whatever is not a door
// action counts as a carriage motion, so only the four store actions may be passed in.
void NToolStore::Step(int32_t action) {
    Act(action);
    if (action == BnrAction::OpenToolStore || action == BnrAction::CloseToolStore) {
        mCommandedOpen.store(action == BnrAction::OpenToolStore);
    } else {
        mCommandedRetracted.store(action == BnrAction::RetractToolStore);
    }
}

bool NToolStore::WaitForState(int32_t state, uint32_t timeoutMs) const {
    return WaitFor([this, state] { return Read(state); }, timeoutMs);
}

bool NToolStore::WaitForOpen() const {
    return WaitForState(BnrState::IsToolStoreOpen, static_cast<uint32_t>(mOpenTime.GetTimeOut()));
}

bool NToolStore::WaitForClosed() const {
    return WaitForState(BnrState::IsToolStoreClosed,
                        static_cast<uint32_t>(mCloseTime.GetTimeOut()));
}

bool NToolStore::WaitForExtended() const {
    return WaitForState(BnrState::IsToolStoreExtended,
                        static_cast<uint32_t>(mExtendTime.GetTimeOut()));
}

bool NToolStore::WaitForRetracted() const {
    return WaitForState(BnrState::IsToolStoreRetracted,
                        static_cast<uint32_t>(mRetractTime.GetTimeOut()));
}

// Ends in one of three ways: the motion is sent, a warning says the store is already there, or the
// move is refused with the blocked number and text. The can test is evaluated as an argument, so
// its PLC states are read under force too. Without wait the method returns once the action is
// sent, and the arrival is left to the caller to check; with wait a timeout sets PART_ERROR and
// throws the motion's own number.
void NToolStore::Move(Kind kind, bool wait, bool force) {
    const Motion m = Of(kind);
    if (Acts(force, (this->*m.can)(), mLog, m.step)) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "%s", m.step);
        Step(m.action);
        if (wait && !WaitForState(m.state, static_cast<uint32_t>(m.record->GetTimeOut()))) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "%s", m.timedOut);
            SetStateAndThrow(PART_ERROR, NToolStoreException(m.number, std::string()));
        }
    } else if (Read(m.state)) {
        NLog::Write(mLog, NLogCategory::Sys, 2, "%s", m.already);
    } else {
        Refuse<NToolStoreException>(mLog, "Tool store: %s", m.blockedNumber, m.blockedText);
    }
}

void NToolStore::Open(bool wait, bool force) {
    Move(Kind::kOpen, wait, force);
}

void NToolStore::Close(bool wait, bool force) {
    Move(Kind::kClose, wait, force);
}

void NToolStore::Extend(bool wait, bool force) {
    Move(Kind::kExtend, wait, force);
}

void NToolStore::Retract(bool wait, bool force) {
    Move(Kind::kRetract, wait, force);
}

bool NToolStore::OpenAndExtend() {
    Open(true, false);
    // A door that was already open only got a warning from Open and passes this check at once.
    if (!WaitForOpen()) {
        Close(true, false);
        return false;
    }
    Extend(true, true);
    if (WaitForExtended()) {
        return true;
    }
    // The way back retracts before it closes, since CanClose refuses while the carriage is
    // extended.
    Retract(true, true);
    Close(true, false);
    return false;
}

bool NToolStore::RetractAndClose() {
    Retract(true, true);
    // If the carriage does not report retracted, the door is not touched; the carriage is sent out
    // again instead.
    if (!WaitForRetracted()) {
        Extend(true, true);
        return false;
    }
    Close(true, false);
    if (WaitForClosed()) {
        return true;
    }
    Extend(true, true);
    Open(true, false);
    return false;
}

// Uses Step rather than Move, so the can tests do not apply and both requests go out even if the
// store is already retracted and closed. The carriage comes first because the door closes over it.
// PART_READY is reached only after both positions were reported; a timeout leaves PART_ERROR and
// throws.
void NToolStore::Start() {
    SetState(PART_STARTING);
    Step(BnrAction::RetractToolStore);
    if (!WaitForRetracted()) {
        SetStateAndThrow(PART_ERROR, NToolStoreException(kRetractTimedOut, std::string()));
    }
    Step(BnrAction::CloseToolStore);
    if (!WaitForClosed()) {
        SetStateAndThrow(PART_ERROR, NToolStoreException(kCloseTimedOut, std::string()));
    }
    SetState(PART_READY);
}

void NToolStore::Stop() {
    SetState(PART_STOPPING);
    Step(BnrAction::RetractToolStore);
    if (!WaitForRetracted()) {
        SetStateAndThrow(PART_ERROR, NToolStoreException(kRetractTimedOut, std::string()));
    }
    // The close request is sent only when the door reads open. On success the state stays
    // PART_STOPPING.
    if (IsOpen()) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "Closing tool store");
        Step(BnrAction::CloseToolStore);
        if (!WaitForClosed()) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "Can't close tool store: TIMED OUT");
            SetStateAndThrow(PART_ERROR, NToolStoreException(kCloseTimedOut, std::string()));
        }
    }
}

void NToolStore::Update(NObservable* /*source*/, NHint /*hint*/) {
    NLog::Write(mLog, NLogCategory::Sys, 6, "NToolStore Event received");
    // Stored before the notification, so an observer that asks for the sensor in response finds
    // the new value.
    mSensorPressed.store(Read(BnrState::IsToolLengthSensorPressed));
    NotifyChange(0);
}

// Times one motion and returns the result in a copy; the store's own record is not changed. The
// can test is not consulted, so the caller must already have the other axis where it allows the
// motion. A store without power or not enabled, or one that fails to reach the starting position,
// gives the copy back unmeasured, while a timeout of the timed motion itself throws.
NTimeOutData NToolStore::Measure(Kind kind) {
    const Motion m = Of(kind);
    NTimeOutData record = *m.record;
    if (!IsPowered() || !IsEnabled()) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Can't %s: %s", m.name,
                    !IsPowered() ? "NOT POWERED" : "NOT ENABLED");
        return record;
    }
    // A store already at the target would measure next to nothing, so it is first moved away. To
    // time the opening of an open door, for example, it is closed, and the clock starts only after
    // that.
    if (Read(m.state)) {
        Step(m.backAction);
        if (!WaitForState(m.backState,
                          static_cast<uint32_t>(record.GetTimeOut()) + kPreparationExtraMs)) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "Can't %s: TIMED OUT", m.name);
            return record;
        }
    }
    const uint32_t start = GetMilliseconds();
    Step(m.action);
    if (!WaitForState(m.state, static_cast<uint32_t>(record.GetTimeOut()))) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "%s: TIMED OUT", m.name);
        throw NToolStoreException(m.number, std::string());
    }
    record.SetMeasured(static_cast<int32_t>(GetElapsedMilliseconds(start)));
    return record;
}

NTimeOutData NToolStore::MeasureOpen() {
    return Measure(Kind::kOpen);
}

NTimeOutData NToolStore::MeasureClose() {
    return Measure(Kind::kClose);
}

NTimeOutData NToolStore::MeasureExtend() {
    return Measure(Kind::kExtend);
}

NTimeOutData NToolStore::MeasureRetract() {
    return Measure(Kind::kRetract);
}
