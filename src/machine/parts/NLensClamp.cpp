/*
 * Drives the lens clamp by sending actions to the PLC and confirming pivot moves through the
 * states it reports. Close lowers the lens, swings the arm over the chuck and then raises the
 * lens, while Open lowers it before swinging the arm away, because unforced pivot moves need a
 * lowered lens. Each lens move sets the chuck pressure, which turns pounds into bar through a
 * table built from the setup. Lens moves end on a settle time and update a remembered flag that
 * the guards consult. The industrial kind replaces the pivot steps with plain lens moves and adds
 * vacuum and air requests.
 */
#include "src/machine/parts/NLensClamp.h"

#include <algorithm>

#include "src/utils/core/NClock.h"
#include "src/utils/geometry/NGeometry.h"

namespace {
constexpr const char* kSettingsAddress = "machine.xml:/parts/lensClamp/";
// Used twice: as the pause of a lens move whose caller does not wait, and as the gentle stage of
// RaiseLens before full pressure.
constexpr uint32_t kUnsettledMs = 1000;
// Lets the arm come to rest over the chuck after its state is reported, before Close raises the
// lens.
constexpr uint32_t kBeforeRaiseMs = 1200;
constexpr uint32_t kMeasurePauseMs = 1000;
constexpr uint32_t kMeasureSettleMs = 2000;
// Added to the PLC's pivot time-out during a timing test, so a time-out of 5000 ms becomes 15000
// ms until the test puts it back.
constexpr int32_t kMeasureExtraMs = 10000;

// One calibration point. The pressure is fixed, while the force measured at it is a setup value
// that starts from defaultPounds.
struct ForceSetting {
    const char* name;
    double bar;
    double defaultPounds;
};
// Entry i belongs to mForces[i], and the constructor depends on the bars rising. The count comes
// from the class constant, so with a row removed and the constant unchanged the last entry would
// be zeroed and its name null.
constexpr ForceSetting kForceSettings[NLensClamp::kForceSettings] = {
    {"mForceLbsAt1.0Bar", 1.0, 30.0},  {"mForceLbsAt1.5Bar", 1.5, 32.0},
    {"mForceLbsAt2.0Bar", 2.0, 39.3},  {"mForceLbsAt2.5Bar", 2.5, 53.7},
    {"mForceLbsAt3.0Bar", 3.0, 67.9},  {"mForceLbsAt3.5Bar", 3.5, 81.1},
    {"mForceLbsAt4.0Bar", 4.0, 95.3},  {"mForceLbsAt4.5Bar", 4.5, 109.7},
    {"mForceLbsAt5.0Bar", 5.0, 123.9}, {"mForceLbsAt5.5Bar", 5.5, 138.9},
    {"mForceLbsAt6.0Bar", 6.0, 150.0},
};

// The last step is shortened to what is left, so at 100 ms a step a sleep of 250 ms runs as 100,
// 100 and 50. Zero returns at once.
void SleepInSteps(uint32_t ms) {
    for (uint32_t slept = 0; slept < ms; slept += NPart::kPollMs) {
        NUtils::NClock::Sleep(std::min(NPart::kPollMs, ms - slept));
    }
}
}  // namespace

// The order matters: parameters get their defaults first, the link is checked before it is used,
// and the force table is filled only after Load so that it holds the stored forces. Without a link
// the constructor throws.
NLensClamp::NLensClamp(BnrInterface* link, int32_t valveType, int32_t settleMs, bool watch,
                       NSetupSystem& setup)
    : NLinkedPart(link, "LensClamp"), mSettleMs(settleMs), mSettings(setup) {
    mInitialPressure.Init(35.0, 20.0, 120.0, "InitialChuckPressureLbs");
    mKeepOverChuck.Init(false, "KeepClampOverChuck");
    for (int i = 0; i < kForceSettings; ++i) {
        // The leading :: picks the table of this file; inside the class the plain name means the
        // member constant, the number of entries.
        mForces[i].Init(::kForceSettings[i].defaultPounds, 0.0, 200.0, ::kForceSettings[i].name);
    }
    RequireLink<NLensClampException>("Unable to obtain BnR interface.");
    SetTimer(BnrTimer::PivotLensClampTimeout, mOutsideChuckTime.GetTimeOut());
    if (watch) {
        WatchStates();
    }
    mLink->SetIntValue(BnrInt::ValveType, valveType);
    const std::string address(kSettingsAddress);
    mSettings.Register(address, &mInitialPressure);
    for (int i = 0; i < kForceSettings; ++i) {
        mSettings.Register(address, &mForces[i]);
    }
    mSettings.Register(address, &mKeepOverChuck);
    mSettings.Load(address);
    // In rising bar order, so that of two equal forces the higher pressure is kept.
    for (int i = 0; i < kForceSettings; ++i) {
        // Force is the key and pressure the value, as lookups go from pounds to bar. The table is
        // not rebuilt, so a force changed later in the setup has no effect on this object.
        mForceTable[mForces[i].GetValue()] = ::kForceSettings[i].bar;
    }
}

void NLensClamp::WatchStates() {
    Watch(BnrState::IsPivotLensClampOverChuck);
    Watch(BnrState::IsPivotLensClampOpen);
    Watch(BnrState::IsLensClampOpen);
    Watch(BnrState::IsLensClampClosed);
}

// When the clamp is kept over the chuck, a lowered lens alone counts as open. Otherwise the PLC
// must also report the arm swung away.
bool NLensClamp::IsOpen() const {
    return IsLensLowered() && (KeepClampOverChuck() || Read(BnrState::IsPivotLensClampOpen));
}

double NLensClamp::PressureForForce(double pounds) const {
    return InterpolateInMap(pounds, mForceTable);
}

// The regulator takes a percentage of its 1 to 6 bar span. With the default table 53.7 lbs belongs
// to 2.5 bar, and (2.5 - 1.0) * 100 * 0.2 sends 30 %.
void NLensClamp::SetChuckPressure(double pounds) {
    const double bar = PressureForForce(pounds);
    NLog::Write(mLog, NLogCategory::Sys, 6, "Setting chuck pressure to %0.3f Bar", bar);
    NLog::Write(mLog, NLogCategory::Sys, 6, "Setting chuck pressure to %0.3f Lbs", pounds);
    double percent = (bar - 1.0) * 100.0 * 0.2;
    // A pressure outside the span is logged and held at the nearer end instead of being refused:
    // 0.8 bar works out at -4 % and is sent as 0 %.
    if (percent < 0.0) {
        NLog::Write(mLog, NLogCategory::Sys, 2, "Requested chuck air pressure too low %0.3f%%",
                    percent);
        percent = 0.0;
    } else if (percent > 100.0) {
        NLog::Write(mLog, NLogCategory::Sys, 2, "Requested chuck air pressure too high %0.3f%%",
                    percent);
        percent = 100.0;
    }
    NLog::Write(mLog, NLogCategory::Sys, 6, "Chuck air regulator set to %0.3f%%", percent);
    // The cast drops the fraction, so 24.9 % is sent as 24 %.
    mLink->SetChuckPressure(static_cast<int32_t>(percent));
    // Taken from the requested pounds, not from the limited percentage: 35 lbs is stored as about
    // 155.7 N. The lock covers only the assignment, so a reader is not held up by the link call or
    // the logging.
    const double newtons = pounds * kNewtonsPerPound;
    {
        const std::lock_guard<std::mutex> lock(mNewtonsLock);
        mNewtons = newtons;
    }
    NLog::Write(mLog, NLogCategory::Sys, 6, "Setting chuck pressure to %0.3f Newtons", newtons);
}

double NLensClamp::GetChuckForceNewtons() const {
    const std::lock_guard<std::mutex> lock(mNewtonsLock);
    return mNewtons;
}

// Stores the setting and saves it at once but moves nothing. The arm follows it at the next Open,
// TurnOutsideChuck or Start.
void NLensClamp::SetKeepClampOverChuck(bool keep) {
    mKeepOverChuck.SetValue(keep);
    mSettings.GetSetupSystem().SaveFiles(true);
}

// Even without waiting this blocks for a second. A negative settle time counts as zero, since cast
// to unsigned, -1 would become a sleep of more than 49 days.
void NLensClamp::Settle(bool wait) const {
    SleepInSteps(wait ? static_cast<uint32_t>(std::max(mSettleMs, 0)) : kUnsettledMs);
}

// The flag changes before the notice goes out, so an observer that asks back sees the new
// position. Callers come here only after the settle time, which stands in for a confirmation from
// the PLC.
void NLensClamp::ChangeLensLowered(bool lowered) {
    mLensLowered.store(lowered);
    NotifyChange(0);
}

// An already lowered lens is only logged and the call returns normally, whatever else would forbid
// the move. The refusal is left for a raised lens on a clamp that cannot operate.
void NLensClamp::LowerLens(int32_t pounds, bool wait, bool force) {
    SetChuckPressure(pounds);
    if (Acts(force, CanLowerLens(), mLog, "Lowering lens")) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "Lowering lens");
        Act(BnrAction::OpenLensClamp);
        Settle(wait);
        ChangeLensLowered(true);
    } else if (IsLensLowered()) {
        NLog::Write(mLog, NLogCategory::Sys, 2, "Can't lower lens. Lens is already lowered");
    } else {
        Refuse<NLensClampException>(mLog, "Lens Clamp: %s");
    }
}

void NLensClamp::RaiseLens(int32_t pounds, bool wait, bool force) {
    if (Acts(force, CanRaiseLens(), mLog, "Raising lens")) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "Raising lens");
        // Must come before the close action, or the lens would meet the chuck at whatever pressure
        // was set last.
        SetChuckPressure(mInitialPressure.GetValue());
        Act(BnrAction::CloseLensClamp);
        SleepInSteps(kUnsettledMs);
        // Full pressure is applied only after the gentle stage. This also replaces the stored
        // newtons of the initial pressure with those of the requested force.
        SetChuckPressure(pounds);
        Settle(wait);
        ChangeLensLowered(false);
    } else if (IsLensRaised()) {
        NLog::Write(mLog, NLogCategory::Sys, 2, "Can't raise lens. Lens is already raised");
    } else {
        // An operable clamp with its lens lowered is refused only for the open front door.
        Refuse<NLensClampException>(mLog, "Lens Clamp: %s", kFrontDoorOpen, "Front door is open");
    }
}

// An arm already over the chuck is checked before the refusal, so repeating the call only logs. A
// forced call skips these checks and sends the action again.
void NLensClamp::TurnOverChuck(bool wait, bool force) {
    if (!Acts(force, CanTurnOverChuck(), mLog, "Turning clamp over chuck")) {
        if (IsOverChuck()) {
            NLog::Write(mLog, NLogCategory::Sys, 2,
                        "Can't turn clamp over chuck. Clamp is already over chuck");
            return;
        }
        Refuse<NLensClampException>(mLog, "Lens Clamp over chuck: %s", 10702,
                                    "The lens is not lowered");
    }
    NLog::Write(mLog, NLogCategory::Sys, 4, "Turning clamp over chuck");
    Act(BnrAction::PivotLensClampOverChuck);
    // Without wait the method returns as soon as the action is sent, and the caller must watch the
    // state itself. With it, a missing confirmation puts the part in error and throws.
    if (wait && !WaitFor([this] { return IsOverChuck(); },
                         static_cast<uint32_t>(mOverChuckTime.GetTimeOut()))) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Can't turn clamp over chuck: TIMED OUT");
        SetStateAndThrow(PART_ERROR, NLensClampException(kOverChuckTimedOut, std::string()));
    }
}

void NLensClamp::TurnOutsideChuck(bool wait, bool force) {
    if (!Acts(force, CanTurnOutsideChuck(), mLog, "Turning clamp outside chuck")) {
        if (IsOutsideChuck()) {
            NLog::Write(mLog, NLogCategory::Sys, 2,
                        "Can't turn clamp outside chuck. Clamp is already outside chuck");
            return;
        }
        // Here the keep setting turns the move into a logged no-op instead of a refusal. A normal
        // return therefore does not prove that the arm is outside the chuck.
        if (KeepClampOverChuck()) {
            NLog::Write(mLog, NLogCategory::Sys, 2, "Keeping clamp over chuck.");
            return;
        }
        Refuse<NLensClampException>(mLog, "Lens Clamp outside chuck: %s", 10702,
                                    "The lens is not lowered");
    }
    NLog::Write(mLog, NLogCategory::Sys, 4, "Turning clamp outside chuck");
    Act(BnrAction::PivotLensClampOpen);
    if (wait && !WaitFor([this] { return Read(BnrState::IsPivotLensClampOpen); },
                         static_cast<uint32_t>(mOutsideChuckTime.GetTimeOut()))) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Can't turn clamp outside chuck: TIMED OUT");
        SetStateAndThrow(PART_ERROR, NLensClampException(kOutsideChuckTimedOut, std::string()));
    }
}

// Returns true after a move and false when already open; other obstacles throw. The force argument
// has no effect in this kind.
bool NLensClamp::Open(bool /*force*/) {
    if (CanOpen()) {
        // The lens comes down first because TurnOutsideChuck refuses while it is raised.
        if (IsLensRaised()) {
            LowerLens(GetInitialPressure(), true, false);
        }
        // With the keep setting on, this call leaves the arm in place, and the lowered lens
        // already makes IsOpen true.
        TurnOutsideChuck(true, false);
        return true;
    }
    if (IsOpen()) {
        NLog::Write(mLog, NLogCategory::Sys, 2, "Can't open clamp: ALREADY OPEN");
        return false;
    }
    Refuse<NLensClampException>(mLog, "Lens Clamp open: %s");
}

// Returns false when already closed and throws when the clamp cannot operate. The requested pounds
// apply only to the final raise; a preliminary lowering uses the initial pressure.
bool NLensClamp::Close(int32_t pounds, bool /*force*/) {
    if (CanClose()) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "[LensClamp] Closing");
        if (IsLensRaised()) {
            LowerLens(GetInitialPressure(), true, false);
        }
        // Waiting is essential, as the lens must not rise before the arm is reported over the
        // chuck. If the arm is already there, the call just logs and goes on.
        TurnOverChuck(true, false);
        SleepInSteps(kBeforeRaiseMs);
        RaiseLens(pounds, true, false);
        return true;
    }
    if (IsClosed()) {
        NLog::Write(mLog, NLogCategory::Sys, 2, "Can't close clamp: ALREADY CLOSED");
        return false;
    }
    Refuse<NLensClampException>(mLog, "Lens Clamp close: %s");
}

// Sends the release without looking at the remembered flag, which begins as lowered at
// construction whatever the real position is. The chuck pressure is left as it was.
void NLensClamp::ReleaseAtRest() {
    Act(BnrAction::OpenLensClamp);
    SleepInSteps(static_cast<uint32_t>(std::max(mSettleMs, 0)));
    ChangeLensLowered(true);
}

// The lens is released before the arm moves, and the keep setting decides where the arm goes.
// PART_READY is reached only once the PLC confirms that position; a time-out leaves PART_ERROR and
// throws.
void NLensClamp::Start() {
    SetState(PART_STARTING);
    ReleaseAtRest();
    NLog::Write(mLog, NLogCategory::Sys, 4, "NLensClamp::Start()");
    if (KeepClampOverChuck()) {
        Act(BnrAction::PivotLensClampOverChuck);
        if (!WaitFor([this] { return IsOverChuck(); },
                     static_cast<uint32_t>(mOverChuckTime.GetTimeOut()))) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "Start: Clamp over chuck timeout");
            SetStateAndThrow(PART_ERROR, NLensClampException(kOverChuckTimedOut, std::string()));
        }
    } else {
        Act(BnrAction::PivotLensClampOpen);
        if (!WaitFor([this] { return Read(BnrState::IsPivotLensClampOpen); },
                     static_cast<uint32_t>(mOutsideChuckTime.GetTimeOut()))) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "Start: Clamp outside chuck timeout");
            SetStateAndThrow(PART_ERROR, NLensClampException(kOutsideChuckTimedOut, std::string()));
        }
    }
    SetState(PART_READY);
}

void NLensClamp::Stop() {
    SetState(PART_STOPPING);
    ReleaseAtRest();
    // Whatever the setting says: a stopped machine has its clamp out of the way.
    if (!Read(BnrState::IsPivotLensClampOpen)) {
        Act(BnrAction::PivotLensClampOpen);
    }
    if (!WaitFor([this] { return Read(BnrState::IsPivotLensClampOpen); },
                 static_cast<uint32_t>(mOutsideChuckTime.GetTimeOut()))) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Start: Clamp outside of chuck timeout");
        SetStateAndThrow(PART_ERROR, NLensClampException(kOutsideChuckTimedOut, std::string()));
    }
    SetState(PART_READY);
}

// Passes a change of a watched pivot state on to the part's own observers. It runs on the polling
// thread, so it should stay short.
void NLensClamp::Update(NObservable* /*source*/, NHint /*hint*/) {
    NLog::Write(mLog, NLogCategory::Sys, 6, "Event received");
    NotifyChange(0);
}

// Works on a copy of the record, so the part's own time-out stays as it is and the caller decides
// what to do with the result. An early return gives the copy without a new measurement.
NTimeOutData NLensClamp::MeasureOpen() {
    NTimeOutData record = mOutsideChuckTime;
    if (CannotMeasure(mLog, "Can't open lens clamp: NOT POWERED",
                      "Can't open lens clamp: NOT ENABLED")) {
        return record;
    }
    SleepInSteps(kMeasurePauseMs);
    // An open clamp has to be closed first, since Open would otherwise return false without
    // moving.
    if (IsOpen() && !Close(GetInitialPressure(), false)) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Can't open lens clamp: TIMED OUT");
        return record;
    }
    SleepInSteps(kMeasureSettleMs);
    SetTimer(BnrTimer::PivotLensClampTimeout, mOutsideChuckTime.GetTimeOut() + kMeasureExtraMs);
    const uint32_t start = GetMilliseconds();
    // If the lens starts raised, the measured time includes the settle time of its lowering as
    // well as the swing of the arm.
    if (Open(false)) {
        record.SetMeasured(static_cast<int32_t>(GetElapsedMilliseconds(start)));
    } else {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Open lens clamp: TIMED OUT");
    }
    SetTimer(BnrTimer::PivotLensClampTimeout, mOutsideChuckTime.GetTimeOut());
    return record;
}

NTimeOutData NLensClamp::MeasureClose() {
    NTimeOutData record = mOverChuckTime;
    if (CannotMeasure(mLog, "Can't close lens clamp: NOT POWERED",
                      "Can't close lens clamp: NOT ENABLED")) {
        return record;
    }
    SleepInSteps(kMeasurePauseMs);
    if (!IsOutsideChuck()) {
        TurnOutsideChuck(true, false);
        // Checked again because TurnOutsideChuck can return without moving when the clamp is kept
        // over the chuck.
        if (!IsOutsideChuck()) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "Can't close lens clamp: TIMED OUT");
            return record;
        }
    }
    SleepInSteps(kMeasureSettleMs);
    SetTimer(BnrTimer::PivotLensClampTimeout, mOverChuckTime.GetTimeOut() + kMeasureExtraMs);
    const uint32_t start = GetMilliseconds();
    // Only the swing is timed here: the lens is already lowered, and raising it is not part of the
    // test.
    TurnOverChuck(true, false);
    if (IsOverChuck()) {
        record.SetMeasured(static_cast<int32_t>(GetElapsedMilliseconds(start)));
    } else {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Close lens clamp: TIMED OUT");
    }
    SetTimer(BnrTimer::PivotLensClampTimeout, mOverChuckTime.GetTimeOut());
    return record;
}

// ---------------------------------------------------------------- industrial kind

NIndustrialLensClamp::NIndustrialLensClamp(BnrInterface* link, int32_t valveType, int32_t settleMs,
                                           NSetupSystem& setup)
    : NLensClamp(link, valveType, settleMs, false, setup) {
    // The base was told not to watch, so registration happens here, when mIndustrialLog and the
    // overrides are in place.
    WatchStates();
}

// Whether the clamp is open comes from a PLC state, while LowerLens goes by the remembered lens
// flag. Force is handed on so that a forced opening is not stopped by that second check.
bool NIndustrialLensClamp::Open(bool force) {
    NLog::Write(mIndustrialLog, NLogCategory::Sys, 4, "Open");
    if (!Acts(force, CanOpen(), mIndustrialLog, "Open")) {
        if (IsOpen()) {
            NLog::Write(mIndustrialLog, NLogCategory::Sys, 2, "Can't open clamp: ALREADY OPEN");
            return false;
        }
        Refuse<NLensClampException>(mIndustrialLog, "Lens Clamp open: %s");
    }
    LowerLens(GetInitialPressure(), true, force);
    return true;
}

// Closing is just the two-stage raise, with no arm to swing first. Unless forced, RaiseLens also
// requires the front door to be closed.
bool NIndustrialLensClamp::Close(int32_t pounds, bool force) {
    NLog::Write(mIndustrialLog, NLogCategory::Sys, 4, "Close");
    if (!Acts(force, CanClose(), mIndustrialLog, "Close")) {
        if (IsClosed()) {
            NLog::Write(mIndustrialLog, NLogCategory::Sys, 2, "Can't close clamp: ALREADY CLOSED");
            return false;
        }
        Refuse<NLensClampException>(mIndustrialLog, "Lens Clamp close: %s");
    }
    RaiseLens(pounds, true, force);
    return true;
}

// Needs no null check on the link, because the base constructor throws without one. The result is
// whatever the link answers for the request.
bool NIndustrialLensClamp::Request(const char* what, int32_t request, int32_t value) {
    NLog::Write(mIndustrialLog, NLogCategory::Sys, 4, "%s", what);
    return mLink->SendPLCRequest(request, value, 0.0, "", 0, 0.0);
}

bool NIndustrialLensClamp::TurnChuckVacuumOn() {
    return Request("Turn Chuck Vacuum On", kChuckVacuumRequest, 1);
}
bool NIndustrialLensClamp::TurnChuckVacuumOff() {
    return Request("Turn Chuck Vacuum Off", kChuckVacuumRequest, 0);
}
bool NIndustrialLensClamp::TurnChuckAirOn() {
    return Request("Turn Chuck Air On", kChuckAirRequest, 1);
}
bool NIndustrialLensClamp::TurnChuckAirOff() {
    return Request("Turn Chuck Air Off", kChuckAirRequest, 0);
}

bool NIndustrialLensClamp::GetLensAtChuck() {
    return mLink->GetLensAtChuck() != 0;
}

// Forced, so the release goes out even if the clamp already reads as open. Unlike the pivot kind,
// it also sets the initial chuck pressure and waits for no PLC state.
void NIndustrialLensClamp::Start() {
    NLog::Write(mIndustrialLog, NLogCategory::Sys, 4, "Start Service");
    SetState(PART_STARTING);
    Open(true);
    SetState(PART_READY);
}

void NIndustrialLensClamp::Stop() {
    SetState(PART_STOPPING);
    Open(true);
    SetState(PART_READY);
}
