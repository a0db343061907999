/*
 * Drives the cutting motor and the tool clamp through the PLC link and keeps the record of the
 * tool in the clamp. A requested motion is checked against the PLC's states, sent as a command
 * and, if the caller wants it, waited for; a wait that runs out puts the part in PART_ERROR and
 * throws. Changes of the watched states come back through Update, which forgets the tool while the
 * clamp is open. That happens beside callers that declare or read the tool, so the tool and its
 * collision shape change together under mToolLock.
 */
#include "src/machine/parts/NSpindle.h"

#include "src/machine/BnrEventListener.h"
#include "src/machine/NToolShape.h"
#include "src/machine/parts/NPartTimings.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NClock.h"

namespace {
constexpr const char* kSpindleSettings = "machine.xml:/parts/spindle";
// The pause between the preparing stroke and the timed one in the two measurements, so that the
// timed stroke starts from a clamp at rest.
constexpr uint32_t kClampSettleMs = 2000;
}  // namespace

// The order matters: the index is registered before Load so that the stored value can reach it,
// and the watches come last because from then on Update may run and, with the clamp open, set the
// loaded index back to -1. Only the index is restored here; mInstalledTool stays null until
// SetInstalledTool is called, so CheckToolKnown throws for a tool left in the clamp.
NSpindle::NSpindle(BnrInterface* link, int32_t spindleType, NSetupSystem& setup)
    : NLinkedPart(link, "Spindle"), mSettings(setup), mSpindleType(spindleType) {
    // The rest of the constructor uses mLink without a check, so it must not be reached without a
    // link.
    RequireLink<NSpindleException>("Unable to obtain BnR interface.");
    mInstalledToolIndex.Init(-1, -1, 7, "installedToolIndex", true);
    mSettings.Register(kSpindleSettings, &mInstalledToolIndex);
    mSettings.Load(kSpindleSettings);
    SetTimer(BnrTimer::ToolViceTimeout, 10000);
    SetTimer(BnrTimer::SpeedOkMFuncTimeout, mOffTime.GetTimeOut());
    SendSpindleType();
    mLink->SendParameters();
    Watch(BnrState::IsSpindleOn);
    Watch(BnrState::IsSpindleOff);
    Watch(BnrState::IsSpindleClampOpen);
    Watch(BnrState::IsSpindleClampClosed);
}

// Leaves early when the PLC already reports the wanted type, which spares the door opening and the
// one-second pause at the end.
void NSpindle::SendSpindleType() {
    if (static_cast<int32_t>(mLink->GetIntValue(BnrInt::SpindleType)) == mSpindleType) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "Spindle type already set.");
        return;
    }
    NLog::Write(mLog, NLogCategory::Sys, 4, "Updating spindle type.");
    if (Read(BnrState::IsDrivesOn)) {
        // Opening the door turns the drives off; the type may only change without them.
        Act(BnrAction::OpenFrontDoor);
        // Ends as soon as the drives are off and gives up after 50 polls, so the state has to be
        // read again below before the type is sent.
        for (int i = 0; i < 50 && Read(BnrState::IsDrivesOn); ++i) {
            NUtils::NClock::Sleep(kPollMs);
        }
    }
    if (Read(BnrState::IsDrivesOn)) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Unable to set spindle type because drive is on.");
    } else if (mSpindleType == 0) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "Set spindle type = %d, decel = 2.0", mSpindleType);
        // The deceleration value goes with the type: 2.0 for type 0, 6.0 for the others.
        mLink->SetSpindleType(0, 2.0);
    } else {
        NLog::Write(mLog, NLogCategory::Sys, 4, "Set spindle type = %d, decel = 6.0", mSpindleType);
        mLink->SetSpindleType(mSpindleType, 6.0);
    }
    NUtils::NClock::Sleep(1000);
}

// Writing the speed is the start command; no separate action follows. The value is in thousands of
// RPM and is expected to be within limits already, as TurnOn makes sure.
void NSpindle::MotorOn(int32_t speed) {
    mLink->SetIntValue(BnrInt::SpindleRPM, speed);
    mCommandedOn.store(true);
}

void NSpindle::MotorOff() {
    Act(BnrAction::SpindleOff);
    mCommandedOn.store(false);
}

// Sends the motion with no check of its own. OpenClamp and CloseClamp test the conditions first;
// RestPosition and the measurements make their own arrangements.
void NSpindle::Clamp(bool open) {
    Act(open ? BnrAction::OpenSpindleClamp : BnrAction::CloseSpindleClamp);
    mCommandedOpen.store(open);
}

// Like the three waits below, answers false when the time-out passes first and leaves the part's
// state alone; the caller decides whether that is an error.
bool NSpindle::WaitForOn() const {
    return WaitFor([this] { return IsOn(); }, static_cast<uint32_t>(mOnTime.GetTimeOut()));
}

bool NSpindle::WaitForOff() const {
    return WaitFor([this] { return IsOff(); }, static_cast<uint32_t>(mOffTime.GetTimeOut()));
}

bool NSpindle::WaitForClampOpen() const {
    return WaitFor([this] { return IsClampOpen(); }, static_cast<uint32_t>(mOpenTime.GetTimeOut()));
}

bool NSpindle::WaitForClampClosed() const {
    return WaitFor([this] { return IsClampClosed(); },
                   static_cast<uint32_t>(mCloseTime.GetTimeOut()));
}

// An open clamp only adds a log entry; the answer is still what the PLC reports. SetInstalledTool
// and CheckToolKnown read the state directly and so do without the entry.
bool NSpindle::IsToolInstalled() const {
    if (IsClampOpen()) {
        NLog::Write(mLog, NLogCategory::Sys, 2, "Clamp is open in check for \"IsToolInstalled\"");
    }
    return Read(BnrState::IsToolInstalled);
}

// CanTurnOn does not ask whether the motor is off, so a running spindle with clamp and door closed
// is simply sent the new speed. The branches after it only sort out why the test refused. Without
// wait, the method returns once the command is sent and a spindle that never starts goes
// unreported here.
void NSpindle::TurnOn(int32_t speed, bool wait) {
    if (CanTurnOn()) {
        // Widened to 64 bits because the product would overflow 32 bits from about 2.1 million
        // upwards. A request of 45 gives 45000, above 30000, and becomes 30; a request of 0 falls
        // below 1000 and becomes 1.
        if (static_cast<int64_t>(speed) * 1000 > kMaximumRpm) {
            NLog::Write(mLog, NLogCategory::Sys, 4, "Requested spindle speed exceeds maximum");
            NLog::Write(mLog, NLogCategory::Sys, 4,
                        "Changing requested spindle speed from %d,000 RPM to %d RPM", speed,
                        kMaximumRpm);
            speed = kMaximumRpm / 1000;
        }
        if (static_cast<int64_t>(speed) * 1000 < kMinimumRpm) {
            NLog::Write(mLog, NLogCategory::Sys, 4, "Requested spindle speed is less than minimum");
            NLog::Write(mLog, NLogCategory::Sys, 4,
                        "Changing requested spindle speed from %d,000 RPM to %d RPM", speed,
                        kMinimumRpm);
            speed = kMinimumRpm / 1000;
        }
        NLog::Write(mLog, NLogCategory::Sys, 4, "Turning on spindle");
        MotorOn(speed);
        if (wait && !WaitForOn()) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "Can't turn on spindle: TIMED OUT");
            SetStateAndThrow(PART_ERROR, NSpindleException(kNotOnInTime, std::string()));
        }
    } else if (IsOn()) {
        NLog::Write(mLog, NLogCategory::Sys, 2, "Can't turn spindle on: ALREADY ON");
    } else if (!IsDoorClosed()) {
        const char* text = "Can't turn spindle on: Spindle motor disable";
        NLog::Write(mLog, NLogCategory::Sys, 1, "%s", text);
        throw NSpindleException(kMotorDisabled, text);
    } else {
        // An operable spindle lands here with its clamp not closed.
        Refuse<NSpindleException>(mLog, "Spindle: %s", kClampNotClosedForOn,
                                  "Cannot turn on spindle: clamp is not closed.");
    }
}

// Waits for the PLC's answer to the command itself rather than for the IsSpindleOff state, and has
// no option to return earlier.
void NSpindle::TurnOff() {
    if (CanTurnOff()) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "Turning off spindle");
        // The listener is in place before the command goes out, so a quick answer is not lost.
        BnrEventListener listener(BnrCommand::kSpindle);
        mLink->AddEventListener(&listener);
        mLink->Execute(BnrCommand::kSpindle, 0, nullptr);
        // WaitForEnd takes seconds while the time-out is kept in milliseconds: 10000 becomes 10.
        listener.WaitForEnd(mOffTime.GetTimeOut() / 1000);
        // The listener lives on this stack frame, so it has to be taken off the link before either
        // the return or the throw below.
        mLink->RemoveEventListener(&listener);
        if (listener.HasSucceeded()) {
            NLog::Write(mLog, NLogCategory::Sys, 4, "Stopped Spindle Successfully");
            return;
        }
        // A failed command and one that never answers both leave a spindle that may still run.
        NLog::Write(mLog, NLogCategory::Sys, 4,
                    listener.HasFailed() ? "Stop Spindle Failed" : "Stop Spindle: no answer");
        SetStateAndThrow(PART_ERROR, NSpindleException(kNotOffInTime, std::string()));
    } else if (IsOff()) {
        NLog::Write(mLog, NLogCategory::Sys, 2, "Can't turn off spindle: ALREADY OFF");
    } else {
        Refuse<NSpindleException>(mLog, "Spindle: %s");
    }
}

// A refusal is sorted in a fixed order: a spindle that is not off throws even if the clamp is
// already open, and only then is an open clamp just logged. CloseClamp asks in the opposite order,
// so closing a closed clamp is harmless while the spindle turns.
void NSpindle::OpenClamp(bool wait, bool force) {
    if (Acts(force, CanOpenClamp(), mLog, "Opening clamp")) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "Opening clamp");
        Clamp(true);
        if (wait && !WaitForClampOpen()) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "Can't open clamp: TIMED OUT");
            SetStateAndThrow(PART_ERROR, NSpindleException(kClampOpenTimedOut, std::string()));
        }
    } else if (!IsOff()) {
        NLog::Write(mLog, NLogCategory::Sys, 2,
                    "Can't open clamp. Spindle is not off: ERRORS - need to reset");
        throw NSpindleException(kMotorNotOff, std::string());
    } else if (IsClampOpen()) {
        NLog::Write(mLog, NLogCategory::Sys, 2, "Can't open clamp: ALREADY OPEN");
    } else {
        Refuse<NSpindleException>(mLog, "Spindle: %s");
    }
}

void NSpindle::CloseClamp(bool wait, bool force) {
    if (Acts(force, CanCloseClamp(), mLog, "Closing clamp")) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "Closing clamp");
        Clamp(false);
        if (wait && !WaitForClampClosed()) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "Can't close clamp: TIMED OUT");
            SetStateAndThrow(PART_ERROR, NSpindleException(kClampCloseTimedOut, std::string()));
        }
    } else if (IsClampClosed()) {
        NLog::Write(mLog, NLogCategory::Sys, 2, "Can't close clamp: ALREADY CLOSED");
    } else if (!IsOff()) {
        NLog::Write(mLog, NLogCategory::Sys, 2,
                    "Can't close clamp. Spindle is not off: ERRORS - need to reset");
        throw NSpindleException(kMotorNotOff, std::string());
    } else {
        Refuse<NSpindleException>(mLog, "Spindle: %s");
    }
}

// Used by Start and Stop, and sends both commands whatever the present state, unlike TurnOff and
// CloseClamp, which only log when there is nothing to do. The clamp is not moved until the motor
// is confirmed off, and endState is set only after both confirmations; otherwise the part ends in
// PART_ERROR.
void NSpindle::RestPosition(int32_t endState) {
    MotorOff();
    if (!WaitForOff()) {
        SetStateAndThrow(PART_ERROR, NSpindleException(kNotOffInTime, std::string()));
    }
    Clamp(false);
    if (!WaitForClampClosed()) {
        SetStateAndThrow(PART_ERROR, NSpindleException(kClampCloseTimedOut, std::string()));
    }
    SetState(endState);
}

void NSpindle::Start() {
    SetState(PART_STARTING);
    RestPosition(PART_READY);
}

void NSpindle::Stop() {
    SetState(PART_STOPPING);
    RestPosition(PART_STOPPED);
}

// Runs for a change of any of the four watched states, so it reads the clamp afresh instead of
// relying on the hint.
void NSpindle::Update(NObservable* /*source*/, NHint /*hint*/) {
    const bool open = IsClampOpen();
    const bool closed = IsClampClosed();
    NLog::Write(mLog, NLogCategory::Sys, 6,
                "Event received Clamp open = %d, Clamp closed = %d, Tool installed = %d",
                open ? 1 : 0, closed ? 1 : 0, IsToolInstalled() ? 1 : 0);
    // Forgetting comes before NotifyChange, so observers that look at the tool on this notice no
    // longer find the old one.
    if (open) {
        SetInstalledTool(nullptr, true);
    }
    NotifyChange(0);
}

// Three cases: null clears the record, a tool the PLC does not detect clears it and throws, and a
// detected tool is recorded by its holder position, announced to the PLC and given a collision
// shape. The throw also skips the save at the end.
void NSpindle::SetInstalledTool(const NTool* tool, bool save) {
    if (tool == nullptr) {
        // The index goes first: whoever sees no tool sees no index either.
        mInstalledToolIndex.SetValue(-1);
        {
            const std::lock_guard<std::mutex> lock(mToolLock);
            mInstalledTool = nullptr;
            mCollisionTool.reset();
        }
        if (Read(BnrState::IsToolInstalled)) {
            NLog::Write(mLog, NLogCategory::Sys, 2,
                        "Tool detected in clamp but don't know which one");
        }
    } else if (!Read(BnrState::IsToolInstalled)) {
        mInstalledToolIndex.SetValue(-1);
        {
            const std::lock_guard<std::mutex> lock(mToolLock);
            mInstalledTool = nullptr;
            mCollisionTool.reset();
        }
        NLog::Write(mLog, NLogCategory::Sys, 2,
                    "Can't set installed tool index, no tools detected in the clamp");
        throw NException(kNoToolInClamp, std::string());
    } else {
        const int32_t position = tool->GetPosition();
        NLog::Write(mLog, NLogCategory::Sys, 4, "Set tool installed = %d", position);
        mInstalledToolIndex.SetValue(position);
        BnrEventListener listener(BnrCommand::kToolSet);
        mLink->AddEventListener(&listener);
        mLink->Execute(BnrCommand::kToolSet, position, nullptr);
        listener.WaitForEnd(kToolSetWaitSeconds);
        mLink->RemoveEventListener(&listener);
        // Built before the lock is taken, so readers are not held up meanwhile; pointer and shape
        // are then replaced in one step.
        std::shared_ptr<ozcollide::NCdsTool> shape = BuildToolShape(*tool);
        const std::lock_guard<std::mutex> lock(mToolLock);
        mInstalledTool = tool;
        mCollisionTool = std::move(shape);
    }
    // The tool lock has been released by now, so writing the files does not block readers of the
    // tool.
    if (save) {
        mSettings.GetSetupSystem().SaveFiles(true);
    }
}

const NTool* NSpindle::GetInstalledTool() const {
    const std::lock_guard<std::mutex> lock(mToolLock);
    return mInstalledTool;
}

// Hands out a shared pointer, so a caller can go on using the shape after an opening clamp has
// reset the member.
std::shared_ptr<ozcollide::NCdsTool> NSpindle::GetCollisionTool() const {
    const std::lock_guard<std::mutex> lock(mToolLock);
    return mCollisionTool;
}

void NSpindle::CheckToolKnown() const {
    if (GetInstalledTool() == nullptr && Read(BnrState::IsToolInstalled)) {
        // Screens ask again on every refresh: the condition is logged once, when it is found.
        if (!mUnknownToolLogged.exchange(true)) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "Need to know which tool installed");
        }
        throw NException(kUnknownTool, std::string());
    }
    // Reached when the tool is known or the clamp is empty; the next unknown tool is then logged
    // again.
    mUnknownToolLogged.store(false);
}

// Observers are told only when the flag really changes, so repeated calls are quiet. CanTurnOn
// reads this flag.
void NSpindle::SetDoorClosed() {
    if (!mDoorClosed.exchange(true)) {
        NotifyChange(0);
    }
}

void NSpindle::SetDoorOpen() {
    if (mDoorClosed.exchange(false)) {
        NotifyChange(0);
    }
}

// Works on a copy of mOpenTime and leaves the member unchanged. A refusal or a failed preparation
// returns the copy without a new measurement, while a time-out of the timed stroke throws. The
// clamp ends open, so Update forgets the installed tool.
NTimeOutData NSpindle::MeasureOpenClamp() {
    NTimeOutData record = mOpenTime;
    const char* refusal = !IsPowered()   ? "Can't open clamp: NOT POWERED"
                          : !IsEnabled() ? "Can't open clamp: NOT ENABLED"
                          : IsOn()       ? "Can't open clamp: SPINDLE IS ON"
                                         : nullptr;
    if (refusal != nullptr) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "%s", refusal);
        return record;
    }
    // The timed stroke must start from a closed clamp; from an open one the wait would end at once
    // and measure nothing.
    if (IsClampOpen()) {
        Clamp(false);
        if (!WaitFor([this] { return IsClampClosed(); },
                     static_cast<uint32_t>(mCloseTime.GetTimeOut()) + kPreparationExtraMs)) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "Can't close clamp: TIMED OUT");
            return record;
        }
        NUtils::NClock::Sleep(kClampSettleMs);
    }
    // Taken before the command goes out, so the result covers the PLC's reaction as well as the
    // stroke.
    const uint32_t start = GetMilliseconds();
    Clamp(true);
    if (!WaitForClampOpen()) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Can't open clamp: TIMED OUT");
        throw NSpindleException(kClampOpenTimedOut, std::string());
    }
    record.SetMeasured(static_cast<int32_t>(GetElapsedMilliseconds(start)));
    return record;
}

// The mirror image of MeasureOpenClamp. A closed clamp is opened first to have a full stroke to
// time, so this measurement can also cost the record of the installed tool although it ends with
// the clamp closed.
NTimeOutData NSpindle::MeasureCloseClamp() {
    NTimeOutData record = mCloseTime;
    const char* refusal = !IsPowered()   ? "Can't close clamp: NOT POWERED"
                          : !IsEnabled() ? "Can't close clamp: NOT ENABLED"
                          : IsOn()       ? "Can't close clamp: SPINDLE IS ON"
                                         : nullptr;
    if (refusal != nullptr) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "%s", refusal);
        return record;
    }
    if (IsClampClosed()) {
        Clamp(true);
        if (!WaitFor([this] { return IsClampOpen(); },
                     static_cast<uint32_t>(mOpenTime.GetTimeOut()) + kPreparationExtraMs)) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "Can't open clamp: TIMED OUT");
            return record;
        }
        NUtils::NClock::Sleep(kClampSettleMs);
    }
    const uint32_t start = GetMilliseconds();
    Clamp(false);
    if (!WaitForClampClosed()) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Can't close clamp: TIMED OUT");
        throw NSpindleException(kClampCloseTimedOut, std::string());
    }
    record.SetMeasured(static_cast<int32_t>(GetElapsedMilliseconds(start)));
    return record;
}
