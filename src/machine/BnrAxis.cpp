/*
 * Drives one motion axis through a shared link to the PLC. The constructor registers the axis's
 * parameters, gives them defaults and loads the settings, and Initialize then sends the backlash
 * values and the standard gains. Moves return once they are handed to the link, so a caller that
 * needs the end of one calls WaitForMoveDone. That wait and Home both poll the stop flag, which
 * Stop raises and each new move or homing clears.
 */
#include "src/machine/BnrAxis.h"

#include <cmath>
#include <string>

#include "src/machine/BnrInterface.h"
#include "src/utils/core/NClock.h"

namespace {

// In each pair, entry 0 belongs to the standard set and entry 1 to edgingOrProbing, the same
// numbering as the set index used in the constructor and in UpdatePid.
struct GainDefaults {
    double positionKv[2];
    double speedKv[2];
    double speedTn[2];
};

// Per axis, standard then edgingOrProbing.
const GainDefaults kGains[5] = {
    {{300.0, 250.0}, {1.2, 2.5}, {0.02, 0.008}},  // X
    {{280.0, 280.0}, {1.8, 2.5}, {0.01, 0.05}},   // Y
    {{100.0, 250.0}, {1.7, 2.0}, {0.05, 0.02}},   // Z
    {{220.0, 220.0}, {0.9, 1.5}, {0.01, 0.01}},   // B
    {{300.0, 300.0}, {0.3, 0.5}, {0.02, 0.02}},   // C
};

}  // namespace

// The letter also forms the log name and the settings path, so index 0 works under
// "machine.xml:/motion/X". An index outside 0 to 4 gives '-'.
char BnrAxis::LetterOf(int32_t index) {
    static const char kLetters[] = {'X', 'Y', 'Z', 'B', 'C'};
    return index >= 0 && index < 5 ? kLetters[index] : '-';
}

BnrAxis::BnrAxis(int32_t index, BnrInterface* link, NSetupSystem& setup)
    : NAxis(index), mLink(link), mLog(std::string(1, LetterOf(index)) + " axis"), mSettings(setup) {
    const std::string base = std::string("machine.xml:/motion/") + LetterOf(index);
    mBacklash[0].Init(0, 0, 100, "lowerLimit", true);
    mBacklash[1].Init(0, 0, 20, "distance", true);
    mBacklash[2].Init(0, 0, 5000000, "speed", true);
    mBacklash[3].Init(0, 0, 5000000, "acceleration", true);
    for (NIntParam& value : mBacklash) {
        mSettings.Register(base + "/backlashCompensation/", &value);
    }
    const char* setNames[2] = {"standard", "edgingOrProbing"};
    // The edgingOrProbing groups are written without a trailing slash; both name the same group.
    const char* trail[2] = {"/", ""};
    for (int set = 0; set < 2; ++set) {
        mPositionKv[set].Init(1.0, 1.0, 1000.0, "Kv");
        mSpeedKv[set].Init(0.01, 0.001, 5.0, "Kv");
        mSpeedTn[set].Init(0.01, 0.001, 1.0, "Tn");
        const std::string pid = base + "/PID/" + setNames[set];
        mSettings.Register(pid + "/position" + trail[set], &mPositionKv[set]);
        mSettings.Register(pid + "/speed" + trail[set], &mSpeedKv[set]);
        mSettings.Register(pid + "/speed" + trail[set], &mSpeedTn[set]);
    }
    // An index without a row must not reach the gain table; such an axis keeps what Init gave it.
    if (index >= 0 && index < 5) {
        for (int set = 0; set < 2; ++set) {
            mPositionKv[set].SetValue(kGains[index].positionKv[set]);
            mSpeedKv[set].SetValue(kGains[index].speedKv[set]);
            mSpeedTn[set].SetValue(kGains[index].speedTn[set]);
        }
    }
    // Loading comes last, when all parameters are registered and hold their defaults.
    mSettings.Load(base);
}

// This can block for about ten seconds, since UpdatePid waits for the PLC's answer.
int32_t BnrAxis::Initialize() {
    SetState(kInitialising);
    SendBacklashCompensation();
    UpdatePid(0);
    SetState(kInitialised);
    return NMotionResult::kDone;
}

int32_t BnrAxis::MoveAbsolute(double position, double speed, double acceleration,
                              double deceleration) {
    CheckMove(position, speed, acceleration, deceleration);
    mTarget.store(position);
    // Cleared before the move starts, otherwise a stop left from an earlier move would end the
    // next wait at once.
    mStop.store(false);
    mLink->AbsoluteMove(GetIndex(), position, speed, acceleration);
    return NMotionResult::kDone;
}

int32_t BnrAxis::MoveRelative(double distance, double speed, double acceleration,
                              double deceleration) {
    // The distance is added to the position read at this moment, not to the last target.
    return MoveAbsolute(GetPosition() + distance, speed, acceleration, deceleration);
}

int32_t BnrAxis::Stop() {
    mStop.store(true);
    return NMotionResult::kDone;
}

int32_t BnrAxis::WaitForMoveDone(uint32_t timeoutMs) {
    // The timeout is counted in passes of 10 ms, so 500 gives 50 looks. Below 10 there is no pass,
    // and the call reports a timeout without looking.
    const uint32_t passes = timeoutMs / 10;
    for (uint32_t i = 0; i < passes && !mStop.load(); ++i) {
        if (IsMoveDone()) {
            NUtils::NClock::Sleep(100);
            return NMotionResult::kReached;
        }
        NUtils::NClock::Sleep(10);
    }
    return mStop.load() ? NMotionResult::kStopped : NMotionResult::kTimeout;
}

double BnrAxis::GetPosition() {
    return mLink->GetAxisPosition(GetIndex());
}

bool BnrAxis::IsMoveDone() {
    return !mLink->ReadState(BnrState::IsMoveAxisActive);
}

bool BnrAxis::IsAtPosition(double value) {
    // Positions are compared within a tolerance of 0.001, as a measured value rarely equals its
    // target exactly.
    return std::fabs(value - GetPosition()) < 0.001;
}

bool BnrAxis::IsAtLimit() {
    return mLink->IsAxisAtLimit(GetIndex());
}

bool BnrAxis::IsAtHomeSwitch() {
    return mLink->IsAxisAtHomeSwitch(GetIndex());
}

bool BnrAxis::IsHomed() {
    return mLink->IsAxisHome(GetIndex());
}

// The wait for the homing's end ends on a stop of the axis.
int32_t BnrAxis::Home() {
    mStop.store(false);
    mLink->HomeAxis(GetIndex());
    // 2 s, then a look each second for 30 s more; a stop ends the wait at its next tenth.
    for (int tick = 1; tick <= 320 && !mStop.load(); ++tick) {
        NUtils::NClock::Sleep(100);
        if (tick >= 20 && tick % 10 == 0 && IsHomed()) {
            break;
        }
    }
    // A stopped homing leaves before the time is stored, so the age that IsHomingOlderThan reports
    // still counts from the previous one.
    if (mStop.load()) {
        return NMotionResult::kStopped;
    }
    mHomingTime.store(GetMilliseconds());
    return NMotionResult::kDone;
}

bool BnrAxis::IsHomingOlderThan(uint32_t minutes) {
    // Widened before the multiplication, because from 71583 minutes on the product no longer fits
    // in 32 bits.
    return static_cast<uint64_t>(minutes) * 60000 < GetElapsedMilliseconds(mHomingTime.load());
}

void BnrAxis::SendBacklashCompensation() {
    mLink->SetBacklashCompensation(GetIndex(), mBacklash[0].GetValue(), mBacklash[1].GetValue(),
                                   mBacklash[2].GetValue(), mBacklash[3].GetValue());
    mLink->SendParameters();
}

// Set 1 selects the edgingOrProbing gains and any other value the standard ones. The call polls up
// to ten times, a second apart, and a missing answer is only logged, so the caller learns nothing
// of it.
void BnrAxis::UpdatePid(int32_t set) {
    const int32_t s = set == 1 ? 1 : 0;
    // Read before the request goes out, because the PLC's answer is recognised by this number
    // having risen by exactly one.
    const int32_t first = mLink->GetPLCRequestResult(kPidRequest);
    NLog::Write(mLog, NLogCategory::Sys, 7, "Updating PID settings (index=%d)", first);
    // The gains travel as thousandths: the standard defaults of X, 300, 1.2 and 0.02, go out as
    // 300000, 1200 and 20.
    mLink->SendPLCRequest(kPidRequest, GetIndex(), mPositionKv[s].GetValue() * 1000.0, nullptr,
                          static_cast<int32_t>(mSpeedKv[s].GetValue() * 1000.0),
                          mSpeedTn[s].GetValue() * 1000.0);
    for (int i = 0; i < 10; ++i) {
        const int32_t now = mLink->GetPLCRequestResult(kPidRequest);
        if (now == first + 1) {
            NLog::Write(mLog, NLogCategory::Sys, 7, "New PID OK");
            return;
        }
        NLog::Write(mLog, NLogCategory::Sys, 7, "Wait for PID to be updated by PLC (index=%d)",
                    now);
        NUtils::NClock::Sleep(1000);
    }
    NLog::Write(mLog, NLogCategory::Sys, 1, "Failed to update PID settings");
}
