/*
 * Moves the two probe tips through the PLC, turns their readings into a thickness and handles
 * their calibration. The constructor sets timers and parameters, then starts a thread that polls
 * the tips and tells the observers of changes. An ordinary motion passes the interlocks, is sent
 * by Command and, when asked, awaited by polling; a time-out there puts the part in PART_ERROR and
 * throws. Start raises the probe, opens the tips and tests that their readings are steady. The
 * measuring methods send commands without the ready test and return a copy of a timing record,
 * leaving the part's own record unchanged.
 */
#include "src/machine/parts/NProbingSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "src/machine/NMachineFolders.h"
#include "src/machine/parts/NPartTimings.h"
#include "src/utils/core/NClock.h"

namespace {
constexpr const char* kProbesSettings = "machine.xml:/parts/probes/";
constexpr uint32_t kStabilitySettleMs = 3000;
constexpr uint32_t kMeasuredCloseExtraMs = 5000;
// Slack added to the closed distance in IsReallyClosed, so that small reading differences do not
// make closed tips count as open.
constexpr double kClosedMarginMm = 0.2;
// A timed close: the least way the tips travel from open to closed, and the change between two
// readings of tips at rest (their noise).
constexpr double kTipsTravelMm = 1.0;
constexpr double kTipsRestMm = 0.05;

const int32_t kWatchedStates[] = {BnrState::IsUpperProbeOpen,   BnrState::IsLowerProbeOpen,
                                  BnrState::IsUpperProbeClosed, BnrState::IsLowerProbeClosed,
                                  BnrState::IsProbeRaised,      BnrState::IsProbeLowered};
}  // namespace

NProbingSystem::NProbingSystem(BnrInterface* link, NSetupSystem& setup)
    : NLinkedPart(link, "ProbingSystem"), NThread(0, "Probe event system"), mSettings(setup) {
    // Has to come first, as the probes and timers below already use the link.
    RequireLink<NProbingSystemExeception>("Unable to obtain BnR interface.");
    mUpper = std::make_unique<NProbe>(link, NProbe::kUpper, setup);
    mLower = std::make_unique<NProbe>(link, NProbe::kLower, setup);
    SetTimer(BnrTimer::ProbeTimeout, mOpenTime.GetTimeOut());
    SetTimer(BnrTimer::MoveProbesTimeout, mRaiseTime.GetTimeOut());
    SetTimer(BnrTimer::ProbeTipsCloseTime, mCloseTimeOut.GetTimeOut());
    SetTimer(BnrTimer::ProbeTipsCloseMFuncTime, mCloseTimeOut.GetTimeOut());
    for (const int32_t state : kWatchedStates) {
        Watch(state);
    }
    mLink->SetDoubleValue(BnrDouble::FactorZAnalogLower, 630.0);
    mLink->SetDoubleValue(BnrDouble::FactorZAnalogUpper, 630.0);
    mLink->SetDoubleValue(BnrDouble::Z0, 78.0);
    mLink->SetDoubleValue(BnrDouble::CalibrationSpeed, 2.0);
    mLink->SetIntValue(BnrInt::ProbesClosedDifference, 0);
    mLink->SetIntValue(BnrInt::ProbeType, 1);
    mLink->SetIntValue(BnrInt::ProbeCutOffFrequency, 10);
    mLink->SendParameters();
    // Each parameter is initialised, then registered, and only then is the path loaded, so that
    // Load finds all three targets in place.
    mTipsType.Init(0, 0, 1, "ProbeTipsType", true);
    mReadDelay.Init(100, 1, 5000, "ProbeReadDelay", true);
    mProbePoints.Init(32, 8, 360, "ProbePoints", true);
    mSettings.Register(kProbesSettings, &mTipsType);
    mSettings.Register(kProbesSettings, &mReadDelay);
    mSettings.Register(kProbesSettings, &mProbePoints);
    mSettings.Load(kProbesSettings);
    // Last, so that nothing after it can fail with the thread running.
    Resume();
    mThreadStarted = true;
}

// The thread reads the probes and notifies through this object, so it must have ended before the
// members are destroyed. Releasing mExit ends the loop in Run at its next wait, mDone confirms
// that the loop was left, and WaitForEnd waits for the thread itself.
NProbingSystem::~NProbingSystem() {
    if (mThreadStarted) {
        mExit.Release();
        mDone.Wait();
        WaitForEnd();
    }
    Unwatch();
}

void NProbingSystem::Run() {
    bool closed = false;
    double upper = 0.0;
    double lower = 0.0;
    // The semaphore serves as both the period timer and the exit signal: a time-out means another
    // round, a release means leave. The destructor therefore does not have to sit out a full
    // period.
    while (mExit.WaitFor(kEventPeriodMs) == NSemaphore::kTimeout) {
        const bool nowClosed = IsProbeClosed();
        const double nowUpper = mUpper->GetPosition();
        const double nowLower = mLower->GetPosition();
        // Exact comparison is enough here, since the values serve only to detect a change; any
        // differing reading notifies. The observers run on this thread, so a slow one delays the
        // next round and also the destructor.
        if (nowClosed != closed || nowUpper != upper || nowLower != lower) {
            closed = nowClosed;
            upper = nowUpper;
            lower = nowLower;
            NotifyChange(0);
        }
    }
    mDone.Release();
}

// Every close in this class is sent through here, including those of the measurements, because
// IsProbeClosed counts its delay from this stamp. The stamp is written before the action goes out,
// so the new motion is not judged by the time of an earlier close.
void NProbingSystem::Command(int32_t action) {
    if (action == BnrAction::CloseProbes) {
        mCloseTime.store(GetMilliseconds());
    }
    Act(action);
}

// Both tips must have arrived. While they travel, this and IsProbeClosed are both false, so "not
// open" must not be taken for "closed".
bool NProbingSystem::IsProbeOpen() const {
    return Read(BnrState::IsUpperProbeOpen) && Read(BnrState::IsLowerProbeOpen);
}

// The two PLC states are not enough: more than the close time-out must also have passed since the
// last close command. With a time-out of 2000 ms, tips reported closed after 500 ms still give
// false here until the 2000 ms are over.
bool NProbingSystem::IsProbeClosed() const {
    return Read(BnrState::IsUpperProbeClosed) && Read(BnrState::IsLowerProbeClosed) &&
           GetElapsedMilliseconds(mCloseTime.load()) >
               static_cast<uint32_t>(mCloseTimeOut.GetTimeOut());
}

// These four waits report a time-out as false and touch neither the state nor the error number.
// The caller chooses the consequence: Start fails the part, a measurement returns its record or
// throws.
bool NProbingSystem::WaitForOpen(uint32_t timeoutMs) const {
    return WaitFor([this] { return IsProbeOpen(); }, timeoutMs);
}
bool NProbingSystem::WaitForClosed(uint32_t timeoutMs) const {
    return WaitFor([this] { return IsProbeClosed(); }, timeoutMs);
}
bool NProbingSystem::WaitForRaised(uint32_t timeoutMs) const {
    return WaitFor([this] { return IsProbeRaised(); }, timeoutMs);
}
bool NProbingSystem::WaitForLowered(uint32_t timeoutMs) const {
    return WaitFor([this] { return IsProbeLowered(); }, timeoutMs);
}

// Stores the error state and number, so later unforced moves are refused until the part is ready
// again. The exception leaves as a plain NException, unlike a refusal, which leaves as
// NProbingSystemExeception; a caller that handles both has to catch the base class.
void NProbingSystem::FailPart(int32_t number) {
    NProbingSystemExeception error(number, std::string());
    SetStateAndThrow(PART_ERROR, error);
    throw NException(error);  // not reached: the error state always throws
}

// Shared path of opening, closing and lowering. A forced move is sent even when the goal is
// already reached or the part is not operable. Without wait the method returns right after the
// command, so a motion that never finishes goes unnoticed here.
void NProbingSystem::Move(const Motion& motion, bool wait, bool force) {
    if (!Acts(force, CanOperate(false) && !motion.done(), mLog, motion.acting)) {
        // Tested before the refusal, so that asking for a position the tips already have is
        // harmless even on a part that is not ready: it logs and returns instead of throwing.
        if (motion.done()) {
            NLog::Write(mLog, NLogCategory::Sys, 2, "%s", motion.alreadyDone);
            return;
        }
        Refuse<NProbingSystemExeception>(mLog, "Probing System: %s");
    }
    NLog::Write(mLog, NLogCategory::Sys, 4, "%s", motion.acting);
    Command(motion.action);
    if (wait && !WaitFor(motion.done, motion.timeoutMs)) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "%s", motion.timedOut);
        FailPart(motion.timeOutNumber);
    }
}

void NProbingSystem::OpenProbe(bool wait, bool force) {
    // The values fill Motion by position. The three texts must stay in the order acting, already
    // done, timed out; swapped texts would still compile and log the wrong sentence.
    Move({BnrAction::OpenProbes, [this] { return IsProbeOpen(); },
          static_cast<uint32_t>(mOpenTime.GetTimeOut()), "Opening probe",
          "Can't open probe: ALREADY OPEN", "Can't open probe: TIMED OUT", kOpenTimedOut},
         wait, force);
}

void NProbingSystem::CloseProbe(bool wait, bool force) {
    Move({BnrAction::CloseProbes, [this] { return IsProbeClosed(); },
          static_cast<uint32_t>(mCloseTimeOut.GetTimeOut()), "Closing probe",
          "Can't close probe: ALREADY CLOSED", "Can't close probe: TIMED OUT", kCloseTimedOut},
         wait, force);
}

void NProbingSystem::LowerProbe(bool wait, bool force) {
    Move({BnrAction::LowerProbe, [this] { return IsProbeLowered(); },
          static_cast<uint32_t>(mLowerTime.GetTimeOut()), "Lowering probe",
          "Can't lower probe: ALREADY LOWERED", "Can't lower probe: TIMED OUT", kLowerTimedOut},
         wait, force);
}

// Raising does not use Move, because it has its own permission test and may have to close the tips
// first. Force skips both the permission and the closing.
void NProbingSystem::RaiseProbe(bool wait, bool force) {
    if (!Acts(force, CanRaiseProbe(), mLog, "Raising probe")) {
        if (IsProbeRaised()) {
            NLog::Write(mLog, NLogCategory::Sys, 2, "Can't raise probe: ALREADY RAISED");
            return;
        }
        Refuse<NProbingSystemExeception>(mLog, "Probing System: %s");
    }
    Raise(wait, force);
}

void NProbingSystem::Raise(bool wait, bool force) {
    if (!force && !IsReallyClosed()) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "Closing the probe before raising.");
        // Sent without waiting, since the wait that follows uses the measured distance of the tips
        // and not the PLC states with their fixed delay.
        CloseProbe(false, false);
        if (!WaitFor([this] { return IsReallyClosed(); },
                     static_cast<uint32_t>(mCloseTimeOut.GetTimeOut()))) {
            NLog::Write(mLog, NLogCategory::Sys, 1,
                        "Can't raise probe: SOMETHING BETWEEN PROBE TIPS");
            // Thrown without FailPart: the part keeps its state and error number, so once the
            // object between the tips is gone the raise can simply be asked for again.
            throw NProbingSystemExeception(kSomethingBetweenTips, std::string());
        }
    }
    NLog::Write(mLog, NLogCategory::Sys, 4, "Raising probe");
    Command(BnrAction::RaiseProbe);
    if (wait && !WaitForRaised(static_cast<uint32_t>(mRaiseTime.GetTimeOut()))) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Can't raise probe: TIMED OUT");
        FailPart(kRaiseTimedOut);
    }
}

// The plain difference of the two positions. It still contains the offset that closed tips show,
// which is why IsReallyClosed compares it with GetClosedDifference and not with zero.
double NProbingSystem::GetThickness() {
    return mUpper->GetPosition() - mLower->GetPosition();
}

// The distance the tips read when closed, taken from their stored neutral values and converted
// with each tip's own scale. It follows the settings, so a reset or a new calibration changes it
// at once.
double NProbingSystem::GetClosedDifference() {
    return mUpper->AnalogToMm(mUpper->GetNeutralValue().GetValue()) -
           mLower->AnalogToMm(mLower->GetNeutralValue().GetValue());
}

// Judges by distance alone, without PLC states or delay. With a closed difference of 1.00 mm the
// limit is 1.20 mm: a thickness of 1.15 gives -0.05 and counts as closed, 1.50 gives 0.30 and does
// not.
bool NProbingSystem::IsReallyClosed() {
    const double diff = GetThickness() - (GetClosedDifference() + kClosedMarginMm);
    NLog::Write(mLog, NLogCategory::Sys, 4, "IsReallyClosed->diff: %0.2f", diff);
    return diff <= 0.0;
}

double NProbingSystem::GetTipGradientThreshold() {
    return mLink->GetDoubleValue(BnrDouble::TipGradientThreshold);
}

void NProbingSystem::SetProbeSettings(int32_t kind, double value) {
    mLink->SetProbeSettings(kind, value);
}

void NProbingSystem::SetProbeSettingsEx(int32_t kind, double value, bool flag) {
    mLink->SetProbeSettingsEx(kind, value, flag);
}

// Takes two readings of each tip, made one travel apart, and the two range ends known by
// measurement (upper maximum, lower minimum). Everything is computed before the first setting is
// written, so a refused call changes nothing.
bool NProbingSystem::CalibrateProbes(int32_t upperMax, int32_t lowerMin, double gap, int32_t upper1,
                                     int32_t lower1, double travel, int32_t upper2,
                                     int32_t lower2) {
    // A travel of zero or a tip whose reading did not change would divide by zero and write
    // meaningless settings: the calibration is refused and the old settings stay.
    if (travel == 0.0 || upper2 == upper1 || lower2 == lower1) {
        NLog::Write(mLog, NLogCategory::Sys, 1,
                    "Probe calibration refused: travel %0.3f mm, upper %d to %d, lower %d to %d",
                    travel, upper1, upper2, lower1, lower2);
        return false;
    }
    const double a = upperMax;
    const double b = lowerMin;
    // Counts per millimetre, with the sign of the direction kept: readings of 20000 and 21000 over
    // a travel of 2 mm give 500. The test above keeps both scales from being zero, which the
    // divisions below depend on.
    const double kU = (upper2 - upper1) / travel;
    const double kL = (lower2 - lower1) / travel;
    // Works out as lower1 + gap * kL, the first lower reading shifted by the gap: 10000 counts, 2
    // mm and 500 counts per mm give 11000.
    const double t = (lower1 / kL + gap) * kL;
    const double lowerMax = ((a - upper1) / kL + t / kL) * kL;
    // Takes the way from t down to the lower minimum in millimetres and goes the same way down
    // from upper1. With t = 11000, b = 1000, upper1 = 20000 and both scales 500, that is 40 mm -
    // 20 mm = 20 mm, so 10000 counts.
    const double upperMin = (upper1 / kU - (t - b) / kL) * kU;
    // The cast drops the fraction. The zeros below are computed from these whole counts, so they
    // match the limits that are stored.
    const auto lowerMaxCounts = static_cast<int32_t>(lowerMax);
    const auto upperMinCounts = static_cast<int32_t>(upperMin);
    mUpper->GetMaxValue().SetValue(upperMax);
    mLower->GetMinValue().SetValue(lowerMin);
    mUpper->GetMmToAnalog().SetValue(kU);
    mLower->GetMmToAnalog().SetValue(kL);
    mLower->GetMaxValue().SetValue(lowerMaxCounts);
    mUpper->GetMinValue().SetValue(upperMinCounts);
    // The zero is the middle of the tip's range: a maximum of 30000 and a minimum of 10000 give
    // 20000.
    mUpper->GetAnalogZero().SetValue((a - upperMinCounts) * 0.5 + upperMinCounts);
    mLower->GetAnalogZero().SetValue((lowerMaxCounts - b) * 0.5 + b);
    return true;
}

// Overwrites the zero and neutral values of both tips. A caller that may want the calibration back
// has to take GetTipSettings before this call and hand the result to RestoreTipSettings. The two
// distances logged at the end are already computed with the new values.
void NProbingSystem::ResetProbeSettings() {
    NLog::Write(mLog, NLogCategory::Sys, 4, "NProbingSystem: Resetting PLC probe settings.");
    mUpper->GetAnalogZero().SetValue(mUpper->GetAnalogZero().GetMax());
    mLower->GetAnalogZero().SetValue(0.0);
    mUpper->GetNeutralValue().SetValue(mUpper->GetNeutralValue().GetMax());
    mLower->GetNeutralValue().SetValue(1000);
    NLog::Write(mLog, NLogCategory::Sys, 4,
                "NProbingSystem GetThickness in MM: %0.3f:", GetThickness());
    NLog::Write(mLog, NLogCategory::Sys, 4, "NProbingSystem GetClosedDifference in MM: %0.3f",
                GetClosedDifference());
}

namespace {

// Reads the same seven settings that RestoreTip writes; a setting added to one must be added to
// the other, or it is lost on restoring.
NProbingSystem::NTipSettings TipSettingsOf(NProbe& tip) {
    NProbingSystem::NTipSettings settings;
    settings.xOffset = tip.GetXOffset().GetValue();
    settings.yOffset = tip.GetYOffset().GetValue();
    settings.mmToAnalog = tip.GetMmToAnalog().GetValue();
    settings.analogZero = tip.GetAnalogZero().GetValue();
    settings.minValue = tip.GetMinValue().GetValue();
    settings.neutralValue = tip.GetNeutralValue().GetValue();
    settings.maxValue = tip.GetMaxValue().GetValue();
    return settings;
}

// Skips a setting that already has the value, so restoring an unchanged calibration writes nothing
// to the parameters. A template, as it has to serve parameters of different value types.
template <typename Param, typename Value>
void PutBack(Param& param, Value value) {
    if (param.GetValue() != value) {
        param.SetValue(value);
    }
}

void RestoreTip(NProbe& tip, const NProbingSystem::NTipSettings& settings) {
    PutBack(tip.GetXOffset(), settings.xOffset);
    PutBack(tip.GetYOffset(), settings.yOffset);
    PutBack(tip.GetMmToAnalog(), settings.mmToAnalog);
    PutBack(tip.GetAnalogZero(), settings.analogZero);
    PutBack(tip.GetMinValue(), settings.minValue);
    PutBack(tip.GetNeutralValue(), settings.neutralValue);
    PutBack(tip.GetMaxValue(), settings.maxValue);
}

}  // namespace

// Index 0 is the upper tip and index 1 the lower; RestoreTipSettings relies on this order.
std::array<NProbingSystem::NTipSettings, 2> NProbingSystem::GetTipSettings() {
    return {TipSettingsOf(*mUpper), TipSettingsOf(*mLower)};
}

void NProbingSystem::RestoreTipSettings(const std::array<NTipSettings, 2>& settings) {
    NLog::Write(mLog, NLogCategory::Sys, 4, "NProbingSystem: Restoring the probe settings.");
    RestoreTip(*mUpper, settings[0]);
    RestoreTip(*mLower, settings[1]);
    // The working calibration is on disk again at once, not only at the next periodic save.
    mSettings.GetSetupSystem().SaveFiles(true);
}

// Opens the tips, lets them settle and takes a series of raw readings from each. A tip is steady
// when its highest and lowest reading differ by at most kStableSpread, so readings between 5000
// and 5012 have a spread of 12. Blocks for more than three seconds, and passes on an exception
// from OpenProbe.
bool NProbingSystem::CheckStability() {
    OpenProbe(true, false);
    NUtils::NClock::Sleep(kStabilitySettleMs);
    int32_t upper[kStabilitySamples];
    int32_t lower[kStabilitySamples];
    for (int i = 0; i < kStabilitySamples; ++i) {
        NUtils::NClock::Sleep(kPollMs);
        upper[i] = mUpper->GetRawValue();
        lower[i] = mLower->GetRawValue();
    }
    const auto [upperMin, upperMax] = std::minmax_element(upper, upper + kStabilitySamples);
    const auto [lowerMin, lowerMax] = std::minmax_element(lower, lower + kStabilitySamples);
    const int32_t upperSpread = *upperMax - *upperMin;
    const int32_t lowerSpread = *lowerMax - *lowerMin;
    if (upperSpread <= kStableSpread && lowerSpread <= kStableSpread) {
        NLog::Write(mLog, NLogCategory::Sys, 4, "Probe Data consistency OK");
        NLog::Write(mLog, NLogCategory::Sys, 6, "Upper probe data stable of %d counts",
                    upperSpread);
        NLog::Write(mLog, NLogCategory::Sys, 6, "Lower probe data stable of %d counts",
                    lowerSpread);
        return true;
    }
    NLog::Write(mLog, NLogCategory::Sys, 1, "Probe Data consistency FAILLED");
    // One line per sample, upper then lower. The file is rewritten at each failure, so after two
    // failed tries in Start it holds the second series. Failing to write it is only logged and
    // does not alter the result.
    const std::string path = NMachineFolders::GetTempFolder() + "probeNotStable.csv";
    if (FILE* file = std::fopen(path.c_str(), "w")) {
        for (int i = 0; i < kStabilitySamples; ++i) {
            std::fprintf(file, "%d,%d\n", upper[i], lower[i]);
        }
        std::fclose(file);
    } else {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Can't write %s", path.c_str());
    }
    NLog::Write(mLog, NLogCategory::Sys, 1, "Upper probe data not stable of %d counts",
                upperSpread);
    NLog::Write(mLog, NLogCategory::Sys, 1, "Lower probe data not stable of %d counts",
                lowerSpread);
    return false;
}

void NProbingSystem::Start() {
    SetState(PART_STARTING);
    // Commands go out directly here, because the part is still PART_STARTING and the unforced
    // motions would be refused.
    Command(BnrAction::RaiseProbe);
    if (!WaitForRaised(static_cast<uint32_t>(mRaiseTime.GetTimeOut()))) {
        FailPart(kRaiseTimedOut);
    }
    Command(BnrAction::OpenProbes);
    if (!WaitForOpen(static_cast<uint32_t>(mOpenTime.GetTimeOut()))) {
        FailPart(kOpenTimedOut);
    }
    // Must precede the stability check, which opens the tips unforced: if they were no longer
    // open, a part that is not ready would be refused.
    SetState(PART_READY);
    if (!CheckStability()) {
        NLog::Write(mLog, NLogCategory::Sys, 2, "Probe data not stable so we try again");
        if (!CheckStability()) {
            FailPart(kNotStable);
        }
    }
}

void NProbingSystem::Stop() {
    SetState(PART_STOPPING);
    if (!IsProbeRaised()) {
        Raise(true, false);
    }
}

void NProbingSystem::Update(NObservable* /*source*/, NHint /*hint*/) {
    NotifyChange(0);
}

// Times one opening from the closed position. A preparation that times out returns the record
// without a new measurement, while a time-out of the timed motion itself throws. Neither goes
// through FailPart, so the part's state stays as it was.
NTimeOutData NProbingSystem::MeasureOpenProbe() {
    NTimeOutData record = mOpenTime;
    if (CannotMeasure(mLog, "Can't move probe: NOT POWERED", "Can't move probe: NOT ENABLED")) {
        return record;
    }
    if (IsProbeOpen()) {
        Command(BnrAction::CloseProbes);
        // IsProbeClosed cannot become true before the close time-out has passed, so the extra time
        // is needed: with 2000 ms, the wait succeeds shortly after 2000 ms at the earliest and
        // gives up at about 22000 ms.
        if (!WaitForClosed(mCloseTimeOut.GetTimeOut() + kPreparationExtraMs)) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "Can't close probe: TIMED OUT");
            return record;
        }
    }
    NUtils::NClock::Sleep(2000);
    const uint32_t start = GetMilliseconds();
    Command(BnrAction::OpenProbes);
    if (!WaitForOpen(static_cast<uint32_t>(record.GetTimeOut()))) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Can't open probe: TIMED OUT");
        throw NProbingSystemExeception(kOpenTimedOut, std::string());
    }
    // The time is as coarse as the polling of WaitFor: an opening finished after 430 ms is seen at
    // the poll near 500 ms.
    record.SetMeasured(static_cast<int32_t>(GetElapsedMilliseconds(start)));
    return record;
}

// Cannot time the motion with IsProbeClosed, as that holds back until the close time-out has
// passed and would measure the time-out instead of the tips. It follows the thickness reading
// instead.
NTimeOutData NProbingSystem::MeasureCloseProbe() {
    NTimeOutData record = mCloseTimeOut;
    if (CannotMeasure(mLog, "Can't move probe: NOT POWERED", "Can't move probe: NOT ENABLED")) {
        return record;
    }
    if (!IsProbeOpen()) {
        Command(BnrAction::OpenProbes);
        if (!WaitForOpen(record.GetTimeOut() + kPreparationExtraMs)) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "Can't open probe: TIMED OUT");
            return record;
        }
    }
    NUtils::NClock::Sleep(1000);
    const uint32_t timeout = static_cast<uint32_t>(record.GetTimeOut()) + kMeasuredCloseExtraMs;
    SetTimer(BnrTimer::ProbeTimeout, static_cast<int32_t>(timeout));
    const double opened = GetThickness();
    const uint32_t start = GetMilliseconds();
    Command(BnrAction::CloseProbes);
    // The close ends where the tips' distance has come down and stopped: their distance alone
    // reads "closed" at once while the probe's settings are not its calibration (reset for a new
    // probe), as its zero then lies elsewhere; the way the tips travelled does not depend on it.
    // The time is that of the first reading at rest.
    double last = opened;
    uint32_t restingSince = start;
    const bool closed = WaitFor(
        [&] {
            const double now = GetThickness();
            // Compares with the last reading that counted as movement, not with the previous poll,
            // so a slow creep adds up and is still noticed: steps of 0.02 mm count as movement at
            // the third.
            if (std::fabs(now - last) > kTipsRestMm) {
                last = now;
                restingSince = GetMilliseconds();
                return false;
            }
            // The travel test rejects the first polls, when the tips are at rest because they have
            // not started yet. Example: opened at 12.00, then 8.00 at 100 ms, 1.10 at 200 ms and
            // 1.08 at 300 ms. The last change is below 0.05 and the way is 10.92 mm, so with a
            // closed limit of 1.20 the wait ends at 300 ms and the measured time is 200 ms.
            return opened - now >= kTipsTravelMm && IsReallyClosed();
        },
        timeout);
    const uint32_t elapsed = restingSince - start;
    SetTimer(BnrTimer::ProbeTimeout, record.GetTimeOut());
    if (!closed) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Can't close probe: TIMED OUT");
        throw NProbingSystemExeception(kCloseTimedOut, std::string());
    }
    record.SetMeasured(static_cast<int32_t>(elapsed));
    return record;
}

NTimeOutData NProbingSystem::MeasureRaiseProbe() {
    NTimeOutData record = mRaiseTime;
    if (CannotMeasure(mLog, "Can't raise probe: NOT POWERED", "Can't raise probe: NOT ENABLED")) {
        return record;
    }
    const uint32_t preparation = static_cast<uint32_t>(record.GetTimeOut()) + kPreparationExtraMs;
    // The tips are closed before the probe is lowered, and the lowering comes before the clock
    // starts, so the timed part contains the raise alone.
    if (IsProbeOpen()) {
        Command(BnrAction::CloseProbes);
        if (!WaitForClosed(preparation)) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "Can't raise probe: TIMED OUT");
            return record;
        }
    }
    if (IsProbeRaised()) {
        Command(BnrAction::LowerProbe);
        if (!WaitForLowered(preparation)) {
            NLog::Write(mLog, NLogCategory::Sys, 1, "Can't lower probe: TIMED OUT");
            return record;
        }
    }
    const uint32_t start = GetMilliseconds();
    Command(BnrAction::RaiseProbe);
    if (!WaitForRaised(static_cast<uint32_t>(record.GetTimeOut()))) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Can't raise probe: TIMED OUT");
        throw NProbingSystemExeception(kRaiseTimedOut, std::string());
    }
    record.SetMeasured(static_cast<int32_t>(GetElapsedMilliseconds(start)));
    return record;
}

NTimeOutData NProbingSystem::MeasureLowerProbe() {
    NTimeOutData record = mLowerTime;
    if (CannotMeasure(mLog, "Can't lower probe: NOT POWERED", "Can't lower probe: NOT ENABLED")) {
        return record;
    }
    const uint32_t preparation = static_cast<uint32_t>(record.GetTimeOut()) + kPreparationExtraMs;
    // In each half the comma sends the command and then takes the result of the wait. The && sends
    // it only when the probe is in that position, and the || keeps the raise from being sent after
    // a close that timed out.
    if ((IsProbeOpen() && (Command(BnrAction::CloseProbes), !WaitForClosed(preparation))) ||
        (IsProbeLowered() && (Command(BnrAction::RaiseProbe), !WaitForRaised(preparation)))) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Can't lower probe: TIMED OUT");
        return record;
    }
    const uint32_t start = GetMilliseconds();
    Command(BnrAction::LowerProbe);
    // Waits only for the record's own time-out, without the extra of the preparation, so a
    // lowering slower than the time-out in force throws instead of being recorded.
    if (!WaitForLowered(static_cast<uint32_t>(record.GetTimeOut()))) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Can't lower probe: TIMED OUT");
        throw NProbingSystemExeception(kLowerTimedOut, std::string());
    }
    record.SetMeasured(static_cast<int32_t>(GetElapsedMilliseconds(start)));
    return record;
}
