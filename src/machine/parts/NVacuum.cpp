/*
 * Switches the vacuum on and off through the PLC and times both changes. TurnOn and TurnOff test
 * whether they may act, send the action through Motion and, if asked, wait for the state; the two
 * measuring methods are built on them. Start, Stop and PowerOff call Motion directly and so skip
 * those tests. A change of the watched vacuum state reaches observers through Update.
 */
#include "src/machine/parts/NVacuum.h"

#include "src/machine/parts/NPartTimings.h"
#include "src/utils/core/NClock.h"

namespace {
// A vacuum just turned on for a measured turn-off settles first.
constexpr uint32_t kSettleMs = 4000;
}  // namespace

NVacuum::NVacuum(BnrInterface* link) : NLinkedPart(link, "Vacuum") {
    // Comes first because the timers and the watch below need the link.
    RequireLink<NVacuumException>("Unable to obtain BnR interface.");
    SetTimer(BnrTimer::VacuumOnTime, mOnTime.GetTimeOut());
    SetTimer(BnrTimer::VacuumOkTimeout, kVacuumOkTimeoutMs);
    Watch(BnrState::IsVacuumOK);
}

// Whatever is not VacuumOn is noted as commanded off, so only the two vacuum actions may be passed
// in.
void NVacuum::Motion(int32_t action) {
    Act(action);
    mCommandedOn.store(action == BnrAction::VacuumOn);
}

bool NVacuum::WaitForOn(uint32_t timeoutMs) const {
    return WaitFor([this] { return IsOn(); }, timeoutMs);
}

bool NVacuum::WaitForOff(uint32_t timeoutMs) const {
    return WaitFor([this] { return IsOff(); }, timeoutMs);
}

// Does nothing with a central vacuum, not even under force. Otherwise it sends the request, warns
// that the vacuum is already on, or refuses. Without wait it returns once the request is sent;
// with wait a timeout sets PART_ERROR and throws kOnTimedOut.
void NVacuum::TurnOn(bool wait, bool force) {
    if (IsCentralVacuum()) {
        return;
    }
    if (Acts(force, CanTurnOn(), mLog, "Turning on vacuum")) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "Turning on vacuum");
        Motion(BnrAction::VacuumOn);
        if (wait && !WaitForOn(static_cast<uint32_t>(mOnTime.GetTimeOut()))) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "Can't turn on vacuum: TIMED OUT");
            SetStateAndThrow(PART_ERROR, NVacuumException(kOnTimedOut, std::string()));
        }
    } else if (IsOn()) {
        NLog::Write(mLog, NLogCategory::Sys, 2, "Can't turn on vacuum: ALREADY ON");
    } else {
        Refuse<NVacuumException>(mLog, "TurnOn: %s");
    }
}

void NVacuum::TurnOff(bool wait, bool force) {
    if (IsCentralVacuum()) {
        return;
    }
    if (Acts(force, CanTurnOff(), mLog, "Turning off vacuum")) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "Turning off vacuum");
        Motion(BnrAction::VacuumOff);
        if (wait && !WaitForOff(static_cast<uint32_t>(mOffTime.GetTimeOut()))) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "Can't turn off vacuum: TIMED OUT");
            SetStateAndThrow(PART_ERROR, NVacuumException(kOffTimedOut, std::string()));
        }
    } else if (IsOff()) {
        NLog::Write(mLog, NLogCategory::Sys, 2, "Can't turn off vacuum: ALREADY OFF");
    } else {
        Refuse<NVacuumException>(mLog, "TurnOff: %s");
    }
}

// Brings the vacuum to a known off state before reporting ready. The off request is sent even if
// the vacuum is already off, and a timeout leaves PART_ERROR and throws, so PART_READY means that
// off was reported.
void NVacuum::Start() {
    SetState(PART_STARTING);
    Motion(BnrAction::VacuumOff);
    if (!WaitForOff(static_cast<uint32_t>(mOffTime.GetTimeOut()))) {
        SetStateAndThrow(PART_ERROR, NVacuumException(kOffTimedOut, std::string()));
    }
    SetState(PART_READY);
}

void NVacuum::Stop() {
    SetState(PART_STOPPING);
    Motion(BnrAction::VacuumOff);
    if (!WaitForOff(static_cast<uint32_t>(mOffTime.GetTimeOut()))) {
        SetStateAndThrow(PART_ERROR, NVacuumException(kOffTimedOut, std::string()));
    }
    // The vacuum's Stop ends ready.
    SetState(PART_READY);
}

void NVacuum::PowerOff() {
    // Sent before the part is marked as without power, and with no wait for the vacuum to report
    // off.
    Motion(BnrAction::VacuumOff);
    ChangePowered(false);
}

void NVacuum::Disable() {
    // Waits for off before the part is disabled. If that wait times out, the exception leaves the
    // method and the enabled flag is not changed.
    TurnOff(true, false);
    ChangeEnabled(false);
}

void NVacuum::Update(NObservable* /*source*/, NHint /*hint*/) {
    NLog::Write(mLog, NLogCategory::Sys, 6, "Event received");
    NotifyChange(0);
}

// Times the change from off to on in a copy of the record; mOnTime itself stays as it is. Without
// power or when not enabled the copy comes back unmeasured.
NTimeOutData NVacuum::MeasureTurnOn() {
    NTimeOutData record = mOnTime;
    if (!IsPowered()) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Can't turn on vacuum: NOT POWERED");
        return record;
    }
    if (!IsEnabled()) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Can't turn on vacuum: NOT ENABLED");
        return record;
    }
    // Only a vacuum that is off can be timed turning on, so one that is on is turned off first.
    // The clock starts after that, which keeps the preparation out of the result.
    if (IsOn()) {
        TurnOff(true, false);
        if (!WaitForOff(static_cast<uint32_t>(mOffTime.GetTimeOut()) + kPreparationExtraMs)) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "Can't turn off vacuum: TIMED OUT");
            return record;
        }
    }
    const uint32_t start = GetMilliseconds();
    // TurnOn waits by itself, so the time runs until on is reported, and its own timeout also sets
    // PART_ERROR. The wait below passes at once if on was already confirmed.
    TurnOn(true, false);
    if (!WaitForOn(static_cast<uint32_t>(record.GetTimeOut()))) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Can't turn on vacuum: TIMED OUT");
        throw NVacuumException(kOnTimedOut, std::string());
    }
    record.SetMeasured(static_cast<int32_t>(GetElapsedMilliseconds(start)));
    return record;
}

// Mirrors MeasureTurnOn with the roles swapped: a vacuum that is off is turned on first, and the
// result goes into a copy of mOffTime.
NTimeOutData NVacuum::MeasureTurnOff() {
    NTimeOutData record = mOffTime;
    if (!IsPowered()) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Can't turn off vacuum: NOT POWERED");
        return record;
    }
    if (!IsEnabled()) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Can't turn off vacuum: NOT ENABLED");
        return record;
    }
    if (IsOff()) {
        TurnOn(true, false);
        if (!WaitForOn(static_cast<uint32_t>(mOnTime.GetTimeOut()) + kPreparationExtraMs)) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "Can't turn off vacuum: TIMED OUT");
            return record;
        }
        // Reached only when this method turned the vacuum on itself; one that was already on is
        // timed straight away. The clock starts afterwards, so these 4000 ms are not part of the
        // measured time.
        NUtils::NClock::Sleep(kSettleMs);
    }
    const uint32_t start = GetMilliseconds();
    TurnOff(true, false);
    if (!WaitForOff(static_cast<uint32_t>(record.GetTimeOut()))) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Can't turn off vacuum: TIMED OUT");
        throw NVacuumException(kOffTimedOut, std::string());
    }
    record.SetMeasured(static_cast<int32_t>(GetElapsedMilliseconds(start)));
    return record;
}
