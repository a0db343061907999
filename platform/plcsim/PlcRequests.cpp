// The request handshake and what each request code does to the machine. Classes of requests:
// switch (Status := Param1 at once, Result := Param1 when the part arrives), progress (Status 1
// at once, 0 when done), value (Result := the value when done), accept (effect only).

#include <algorithm>
#include <cmath>

#include "platform/plcsim/PlcModel.h"

namespace plcsim {

namespace {

bool IsAxis(int32_t value) {
    return value >= 0 && value <= 4;
}

// Pairs of switches: when one reaches 1 the other's Result drops to 0.
int PartnerOf(int code) {
    switch (code) {
        case 79:
            return 80;
        case 80:
            return 79;
        case 82:
            return 83;
        case 83:
            return 82;
        case 84:
            return 85;
        case 85:
            return 84;
        case 86:
            return 87;
        case 87:
            return 86;
        default:
            return 0;
    }
}

// Parts whose Result is an end-position sensor: on their way they show neither end state. The
// front door (52) is not one of them: its Result is the PLC's own door state, which changes when
// the door has arrived. The machine reads the door open as "not closed", so a door that showed
// neither end on its way would count as open the moment it started, and neither its timing (1000
// to 1400 ms) nor a stuck door's open time-out could be seen.
bool SensesEnds(int code) {
    switch (code) {
        case 54:
        case 56:
        case 57:
        case 61:
        case 62:
        case 98:
            return true;
        default:
            return false;
    }
}

bool IsKnownCode(int code) {
    static const int kCodes[] = {0,   1,   2,   3,   4,   5,   6,   7,   15,  20,  21,  22,  23, 30,
                                 40,  41,  42,  43,  45,  46,  50,  51,  52,  54,  55,  56,  57, 58,
                                 59,  60,  61,  62,  63,  64,  65,  66,  67,  68,  69,  70,  97, 99,
                                 107, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132};
    if (code >= 71 && code <= 91)
        return true;
    if (code == 96 || code == 98 || (code >= 110 && code <= 120))
        return true;
    return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

}  // namespace

void PlcModel::TakeRequestLocked(double nowMs) {
    if (mHeldSince && nowMs - *mHeldSince >= mConfig.Duration("handshake-hold")) {
        // A request held by the time-out fault is dropped; the PLC is idle again.
        mHeldSince.reset();
        mRequestSync = 0;
    }
    if (!mPending)
        return;
    const RequestRecord record = *mPending;
    mPending.reset();
    Request logged{++mRequestSeq, record, 0, nowMs};
    if (mHandshakeTimeout && mHandshakeTimeout->Matches(record.request)) {
        mHandshakeTimeout->Use();
        mHeldSince = nowMs;
        logged.sync = 2;
        LogRequestLocked(logged);
        return;
    }
    std::string why;
    bool refused = RefusesLocked(record, why);
    if (!refused && mRefuse && mRefuse->Matches(record.request)) {
        mRefuse->Use();
        refused = true;
    }
    if (!refused)
        StartRequestLocked(record, nowMs);
    // The start effect is in place before the answer.
    mRequestSync = refused ? 1 : 0;
    logged.sync = mRequestSync;
    LogRequestLocked(logged);
}

bool PlcModel::RefusesLocked(const RequestRecord& r, std::string& why) const {
    const int code = r.request;
    if (!IsKnownCode(code)) {
        why = "unknown request";
        return true;
    }
    const bool programActive = mCnc->GetState() == CncModel::kActive;
    switch (code) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
            if (!mCnc->Allows(code, code == 4 && r.param2 == 1.0 && !r.param3.empty())) {
                why = "not in this CNC state";
                return true;
            }
            return false;
        case 40:
            if (!(r.param2 == 20.0 ||
                  (r.param2 >= 0 && r.param2 <= 4 && r.param2 == std::floor(r.param2)))) {
                why = "no such axis";
                return true;
            }
            break;
        case 41:
        case 43:
            if (!IsAxis(r.param1)) {
                why = "no such axis";
                return true;
            }
            return false;
        case 42:
        case 45:
            if (!IsAxis(r.param1)) {
                why = "no such axis";
                return true;
            }
            break;
        case 50:
        case 55:
            if (r.param1 < 1 || r.param1 > 7) {
                why = "no such tool";
                return true;
            }
            return false;
        case 30:
            if (r.param1 != 0 && mEStop) {
                why = "E-stop";
                return true;
            }
            return false;
        case 121:
            if (mDrivesOn) {
                why = "drives on";
                return true;
            }
            return false;
        default:
            return false;
    }
    // The moves: 40, 42 with a speed, 45.
    const bool moves = code != 42 || r.param2 != 0.0 || r.param1 != 0 || r.param4 != 0;
    if (moves && (!mDrivesOn || mEStop)) {
        why = "drives off or E-stop";
        return true;
    }
    if (moves && mCoverOpen) {
        why = "cover open";
        return true;
    }
    if (moves && programActive) {
        why = "an NC program is running";
        return true;
    }
    if (code == 45) {
        const AxisModel& axis = mAxes[static_cast<size_t>(r.param1)];
        double target = r.param2;
        if (axis.IsRotary() && r.param1 == 4) {
            target = std::fmod(target, 360.0);
            if (target < 0)
                target += 360.0;
        }
        if (!axis.WithinLimits(target)) {
            why = "outside the soft limits";
            return true;
        }
    }
    return false;
}

void PlcModel::StartSwitchLocked(int code, int value, double nowMs) {
    // Of a pair of opposite motions (arm up and down, in and out, the cups, the belt) the one
    // commanded last wins: the other stops where it is and never arrives.
    if (const int partner = PartnerOf(code); partner != 0 && value == 1)
        mSwitches[partner].SetState(0);
    SwitchPart& part = mSwitches[code];
    const bool leaves = part.Moving() || part.State() != value;
    SetStatus(code, value,
              SensesEnds(code) && leaves ? std::optional<int32_t>(kOnItsWay) : std::nullopt);
    part.Command(value, nowMs);
}

void PlcModel::PublishProbeEndsLocked() {
    // The tips and the unit, moved by a request or by a program, show an end state only at rest.
    const SwitchPart& upper = mProbe.UpperTip();
    const SwitchPart& lower = mProbe.LowerTip();
    SetStatus(63, std::nullopt, upper.Moving() || lower.Moving() ? kOnItsWay : upper.State());
    SetStatus(65, std::nullopt, mProbe.Unit().Moving() ? kOnItsWay : mProbe.Unit().State());
}

void PlcModel::PublishIndustrialClampLocked() {
    // The industrial clamp's open end sensor is the pivot's over-chuck sensor: open at rest reads
    // over the chuck, closed at rest not, and on its way neither.
    if (!mConfig.industrialClamp)
        return;
    const SwitchPart& clamp = mSwitches[56];
    SetStatus(61, std::nullopt, clamp.Moving() ? kOnItsWay : clamp.State());
}

void PlcModel::SwitchArrivedLocked(int code) {
    SwitchPart& part = mSwitches[code];
    int result = part.State();
    if (code == 75 || code == 77) {
        // A cup takes or leaves a lens where the arm reaches; its vacuum is sensed only while it
        // holds one.
        const int cup = code == 75 ? 1 : 2;
        mLoader.Vacuum(cup, result == 1, ResultOf(82) == 1, ResultOf(80) == 1);
        result = result == 1 && mLoader.Holds(cup) ? 1 : 0;
    }
    if (code >= 79 && code <= 85 && result == 1)
        mLoader.Motion(code);
    SetStatus(code, std::nullopt, result);
    if (result == 1) {
        if (const int partner = PartnerOf(code))
            SetStatus(partner, std::nullopt, 0);
    }
    // The lens at the chuck is sensed through the chuck's vacuum: gone with the vacuum.
    if (code == 129)
        SetInfo(86, result == 1 && mWorkpiece.GetKind() != Workpiece::Kind::kNone ? 1 : 0);
    if ((code == 91 || code == 96) && result == 1)
        mLoaderTestNext = mTaskTime + mConfig.Duration("loader-test");
    if (code == 57)
        ViceArrivedLocked(result == 1);
    if (code == 52 || code == 56)
        DemoWorkpieceLocked(code, result);
}

void PlcModel::DemoWorkpieceLocked(int code, int result) {
    const auto& demo = mConfig.demoWorkpiece;
    if (demo.empty() || demo.front().second == "none")
        return;
    const bool empty = mWorkpiece.GetKind() == Workpiece::Kind::kNone;
    std::string unused;
    if (code == 52 && result == 0) {
        mDoorWasOpen = true;
        if (mWorkpieceCut && !empty) {
            mWorkpiece.Configure({{"kind", "none"}}, unused);
            mWorkpieceCut = false;
        }
        return;
    }
    const bool doorClosed = code == 52 && result == 1 && mDoorWasOpen;
    const bool clampClosed = code == 56 && result == 0;
    if (code == 52 && result == 1)
        mDoorWasOpen = false;
    // No hand lays a lens into the chuck between the tips of a lowered probe unit (as a stopped
    // probing leaves it until the machine's reset raises it): the chuck stays empty then.
    const bool unitRaised = mProbe.Unit().State() == 0 && !mProbe.Unit().Moving();
    if (empty && unitRaised && (doorClosed || clampClosed)) {
        mWorkpiece.Configure(demo, unused);
        mWorkpieceCut = false;
    }
}

int PlcModel::HolderAtSpindleLocked() const {
    // Within half a millimetre of a holder on each linear axis.
    constexpr double kReach = 0.5;
    const MachinePosition at = Position();
    if (std::fabs(at.y - mConfig.holderY) > kReach || std::fabs(at.z - mConfig.holderZ) > kReach)
        return 0;
    for (int holder = 1; holder <= 7; ++holder) {
        const double x = mConfig.holderX + (holder - 1) * mConfig.holderDistance;
        if (std::fabs(at.x - x) <= kReach)
            return holder;
    }
    return 0;
}

void PlcModel::ViceArrivedLocked(bool open) {
    // Tools are known by their holder: a holder is full while its tool is not on the spindle.
    const int holder = HolderAtSpindleLocked();
    if (holder == 0)
        return;
    const size_t h = static_cast<size_t>(holder);
    if (open && mToolOnSpindle != 0) {
        mToolPresent[h] = true;
        mToolOnSpindle = 0;
    } else if (!open && mToolOnSpindle <= 0 && mToolPresent[h]) {
        mToolOnSpindle = holder;
    }
}

// The NC program requests (acknowledge, reset, select, deselect, start, stop, halt).
bool PlcModel::StartNcRequestLocked(const RequestRecord& r, double nowMs) {
    const int code = r.request;
    switch (code) {
        case 0:
            mErrors.Acknowledge();
            return true;
        case 1:
            SetStatus(code, 1, std::nullopt);
            mCnc->ResetNc();
            return true;
        case 2:
            SetStatus(code, 1, std::nullopt);
            ProgramSelectedLocked();
            mCnc->Select(r.param3, nowMs, mSelectFails);
            return true;
        case 3:
            SetStatus(code, 1, std::nullopt);
            mCnc->Deselect(nowMs);
            return true;
        case 4:
            SetStatus(code, 1, std::nullopt);
            if (r.param2 == 1.0 && !r.param3.empty() && mCnc->GetState() != CncModel::kSuspended) {
                ProgramSelectedLocked();
                mCnc->Select(r.param3, nowMs, mSelectFails, true);
            }
            mCnc->Start(nowMs);
            return true;
        case 5:
            // The stop ends the current sequence, not only a running program: a spindle that a
            // finished program or a request left turning ramps down as well (the server's stop
            // waits for it to stand).
            SetStatus(code, 1, std::nullopt);
            mCnc->Stop(nowMs);
            SpindleSpeed(0.0, 1.0);
            return true;
        case 6:
            SetStatus(code, 1, std::nullopt);
            mCnc->Halt();
            return true;
        default:
            return false;
    }
}

// The axis requests (homing, reference point, jog, move).
bool PlcModel::StartAxisRequestLocked(const RequestRecord& r, double nowMs) {
    const int code = r.request;
    switch (code) {
        case 40: {
            SetStatus(code, 1, std::nullopt);
            mHomingQueue.clear();
            if (r.param2 == 20.0)
                mHomingQueue = {2, 1, 0, 3, 4};  // Z, Y, X, A, C
            else
                mHomingQueue = {static_cast<int>(r.param2)};
            AxisModel& first = mAxes[static_cast<size_t>(mHomingQueue.front())];
            first.StartHoming(mConfig.Duration("homing"), mConfig.Duration("home-switch"));
            first.SetBusySince(nowMs);
            first.mTimeoutReported = false;
            return true;
        }
        case 41:
            mAxes[static_cast<size_t>(r.param1)].SetReferencePoint(r.param2);
            SetStatus(code, 0, std::nullopt);
            return true;
        case 42: {
            AxisModel& axis = mAxes[static_cast<size_t>(r.param1)];
            if (r.param1 == 0 && r.param2 == 0.0 && r.param4 == 0) {
                for (AxisModel& each : mAxes)
                    each.StopJog();
                SetStatus(code, 0, std::nullopt);
            } else {
                axis.StartJog(r.param2, r.param4);
                SetStatus(code, 1, std::nullopt);
            }
            return true;
        }
        case 45: {
            AxisModel& axis = mAxes[static_cast<size_t>(r.param1)];
            double target = r.param2;
            if (r.param1 == 4) {
                // C takes the signed difference after bringing both into one turn.
                axis.ReduceTurn();
                target = std::fmod(target, 360.0);
                if (target < 0)
                    target += 360.0;
            }
            std::string why;
            if (axis.StartMove(target, r.param5 > 0 ? r.param5 : mConfig.rapidRates[r.param1],
                               why)) {
                SetStatus(code, 1, std::nullopt);
                axis.SetBusySince(nowMs);
                axis.mTimeoutReported = false;
            }
            return true;
        }
        default:
            return false;
    }
}

void PlcModel::StartRequestLocked(const RequestRecord& r, double nowMs) {
    const int code = r.request;
    if (mSwitchSetups.count(code) != 0) {
        StartSwitchLocked(code, r.param1 != 0 ? 1 : 0, nowMs);
        return;
    }
    if (StartNcRequestLocked(r, nowMs) || StartAxisRequestLocked(r, nowMs))
        return;
    auto timed = [&](const std::string& key, std::optional<int32_t> result) {
        mTimedRequests[code] = {nowMs + mConfig.Duration(key), result};
    };
    switch (code) {
        case 7:
        case 20:
        case 21:
        case 23:
        case 43:
        case 107:
        case 126:
            break;  // stored, nothing to do
        case 15:
            if (r.param2 >= 0 && r.param2 <= 59) {
                const auto index = static_cast<size_t>(r.param2);
                if (index < mOutput.size() && index != 24)
                    mOutput[index] = r.param1 != 0 ? 1 : 0;
            }
            break;
        case 22:
            if (r.param1 != 0) {
                mDrivesOnAt = nowMs + mConfig.Duration("drives-on");
            } else {
                mDrivesOn = false;
                mDrivesOnAt.reset();
            }
            break;
        case 30:
            SpindleSpeed(r.param1 != 0 ? std::max(0.0, r.param2) : 0.0, 1.0);
            if (r.param1 != 0 && (ResultOf(52) == 0 || mCoverOpen)) {
                mSpindleTarget = 0.0;
                SetStatus(30, 0, std::nullopt);
                RaiseError(101, 100, "Spindle with the door open");
            }
            break;
        case 50:
        case 55:
        case 68:
        case 119:
            SetStatus(code, 1, code == 119 ? std::optional<int32_t>(0) : std::nullopt);
            mSequences.push_back({code, 0, nowMs, r});
            break;
        case 51:
            mToolOnSpindle = r.param1;
            break;
        case 63: {
            const int value = r.param1 != 0 ? 1 : 0;
            SetStatus(code, value, std::nullopt);
            mProbe.UpperTip().Command(value, nowMs);
            if (!(value == 0 && r.param2 == 1.0))
                mProbe.LowerTip().Command(value, nowMs);
            PublishProbeEndsLocked();
            break;
        }
        case 65: {
            const int value = r.param1 != 0 ? 1 : 0;
            SetStatus(code, value, std::nullopt);
            mProbe.Unit().Command(value, nowMs);
            PublishProbeEndsLocked();
            break;
        }
        case 66:
            timed("chuck-pressure", r.param1);
            break;
        case 67:
            if (r.param1 == 0) {
                if (r.param2 >= 1 && r.param2 <= 2000)
                    mSampleRate = r.param2;
                mYColumn = r.param4 == 1;
            }
            break;
        case 69:
            SetStatus(code, 1, std::nullopt);
            timed("probe-zpos", std::nullopt);
            break;
        case 70:
            timed("simulate-motors", 1);
            break;
        case 97:
            SetStatus(code, 1, std::nullopt);
            timed("loader-step", std::nullopt);
            break;
        case 121:
            SetStatus(code, std::nullopt, r.param1);
            break;
        case 122:
            if (r.param1 == 3)
                mAxes[3].SetLimits(
                    {true, std::min(r.param2, r.param5), std::max(r.param2, r.param5)});
            break;
        case 123:
            timed("switch", r.param1);
            break;
        case 124:
            SetStatus(code, 1, std::nullopt);
            timed("home-switch-test", 1);
            break;
        case 125:
            for (int i = 72; i <= 75; ++i)
                SetInfo(i, 0);
            break;
        case 127:
            timed("pid", ResultOf(127) + 1);
            break;
        case 131:
            SetInfo(87, mWorkpiece.GetKind() == Workpiece::Kind::kNone ? 0 : 1);
            break;
        default:
            if (code >= 110 && code <= 120) {
                SetStatus(code, 1, std::nullopt);
                timed("automation", 1);
            }
            break;
    }
}

void PlcModel::StepPartsLocked(double nowMs) {
    const double dt = kTaskMs;
    if (mDrivesOnAt && nowMs >= *mDrivesOnAt) {
        mDrivesOnAt.reset();
        mDrivesOn = !mEStop;
    }
    for (auto& [code, part] : mSwitches) {
        if (part.Step(nowMs))
            SwitchArrivedLocked(code);
    }
    PublishIndustrialClampLocked();
    mProbe.Step(nowMs);
    PublishProbeEndsLocked();

    // The spindle ramps to its speed; the door opened under it stops it with error 101.
    if (mSpindleRpm > 0 && ResultOf(52) == 0 && mSwitches[52].Target() == 0 && mSpindleTarget > 0) {
        mSpindleTarget = 0.0;
        SetStatus(30, 0, std::nullopt);
        RaiseError(101, 100, "Spindle with the door open");
        mCnc->Abort(nowMs, std::nullopt, 100, "");
    }
    if (mSpindleRpm > 0 && mCnc->GetState() == CncModel::kActive &&
        mWorkpiece.GetKind() != Workpiece::Kind::kNone)
        mWorkpieceCut = true;
    if (!mSpindleStuck && mSpindleRpm != mSpindleTarget) {
        const double step = mSpindleRate * dt;
        if (std::fabs(mSpindleTarget - mSpindleRpm) <= step)
            mSpindleRpm = mSpindleTarget;
        else
            mSpindleRpm += mSpindleTarget > mSpindleRpm ? step : -step;
        if (mSpindleRpm == mSpindleTarget)
            SetStatus(30, std::nullopt, mSpindleTarget > 0 ? 1 : 0);
    }

    for (AxisModel& axis : mAxes)
        axis.Step(dt);
    // Homing goes axis by axis.
    if (!mHomingQueue.empty()) {
        AxisModel& current = mAxes[static_cast<size_t>(mHomingQueue.front())];
        if (current.GetMode() != AxisModel::Mode::kHoming) {
            mHomingQueue.erase(mHomingQueue.begin());
            if (mHomingQueue.empty()) {
                SetStatus(40, 0, std::nullopt);
            } else {
                AxisModel& next = mAxes[static_cast<size_t>(mHomingQueue.front())];
                next.StartHoming(mConfig.Duration("homing"), mConfig.Duration("home-switch"));
                next.SetBusySince(nowMs);
                next.mTimeoutReported = false;
            }
        }
    }
    if (StatusOf(45) == 1) {
        bool moving = false;
        for (const AxisModel& axis : mAxes)
            moving = moving || axis.GetMode() == AxisModel::Mode::kMoving;
        if (!moving)
            SetStatus(45, 0, std::nullopt);
    }
    if (StatusOf(42) == 1) {
        bool jogging = false;
        for (const AxisModel& axis : mAxes)
            jogging = jogging || axis.Jogging();
        if (!jogging)
            SetStatus(42, 0, std::nullopt);
    }
    for (auto it = mTimedRequests.begin(); it != mTimedRequests.end();) {
        if (nowMs < it->second.first) {
            ++it;
            continue;
        }
        const int code = it->first;
        if (code == 97)
            SetInfo(70, Info(70) + 1);
        SetStatus(code, StatusOf(code) == 1 ? std::optional<int32_t>(0) : std::nullopt,
                  it->second.second);
        it = mTimedRequests.erase(it);
    }
    // CNC requests end when the CNC has done them.
    for (int code = 1; code <= 6; ++code) {
        if (StatusOf(code) == 1 && mCnc->Finished(code))
            SetStatus(code, 0, std::nullopt);
    }
    // The watchdog variable is cleared a second after the server set it.
    if (mWatchDogSetAt && !mWatchDogStuck &&
        nowMs - *mWatchDogSetAt >= mConfig.Duration("watchdog")) {
        mWatchDog = 0;
        mWatchDogSetAt.reset();
    }
    // Loader endurance tests count cycles while on.
    if ((ResultOf(91) == 1 || ResultOf(96) == 1) && nowMs >= mLoaderTestNext) {
        SetInfo(70, Info(70) + 1);
        mLoaderTestNext = nowMs + mConfig.Duration("loader-test");
    }
    StepLoaderLocked(nowMs);
}

void PlcModel::StepLoaderLocked(double nowMs) {
    LoaderModel::Inputs in;
    for (int zone = 0; zone < LoaderModel::kZones; ++zone)
        in.lowered[static_cast<size_t>(zone)] = mSwitches[zone == 0 ? 74 : 70 + zone].State() == 1;
    // Forward and reverse are partners: the one that arrived last holds its result.
    in.belt = ResultOf(86) == 1 ? 1 : (ResultOf(87) == 1 ? -1 : 0);
    in.moveMs = mConfig.Duration("tray-move");
    in.followMs = mConfig.Duration("tray-follow");
    std::array<int, LoaderModel::kZones> counts{};
    mLoader.Step(nowMs, in, counts);
    for (int zone = 0; zone < LoaderModel::kZones; ++zone) {
        if (counts[static_cast<size_t>(zone)] != 0)
            SetInfo(72 + zone, Info(72 + zone) + counts[static_cast<size_t>(zone)]);
    }
    // A lens dropped by a fault is no longer sensed on its cup.
    for (const int code : {75, 77}) {
        if (ResultOf(code) == 1 && !mLoader.Holds(code == 75 ? 1 : 2))
            SetStatus(code, std::nullopt, 0);
    }
    // A lens put on the chuck becomes the workpiece; taken off, the chuck is empty.
    if (mLoader.Chuck() != mChuckLensSeen) {
        mChuckLensSeen = mLoader.Chuck();
        std::string unused;
        mWorkpiece.Configure({{"kind", mChuckLensSeen != 0 ? "lens" : "none"}}, unused);
    }
}

void PlcModel::StepSequencesLocked(double nowMs) {
    for (auto it = mSequences.begin(); it != mSequences.end();) {
        Sequence& s = *it;
        if (nowMs < s.stepEndsAt) {
            ++it;
            continue;
        }
        bool done = false;
        switch (s.code) {
            case 55:  // change tool
                if (s.step == 0) {
                    s.stepEndsAt = nowMs + mConfig.Duration("tool-change");
                } else {
                    const int tool = s.record.param1;
                    mToolOnSpindle = mToolPresent[static_cast<size_t>(tool)] ? tool : 0;
                    done = true;
                }
                break;
            case 50: {  // tool length: change if needed, then touch the sensor
                const int tool = s.record.param1;
                if (s.step == 0) {
                    s.stepEndsAt =
                        nowMs + (mToolOnSpindle == tool ? 0.0 : mConfig.Duration("tool-change"));
                } else if (s.step == 1) {
                    if (mToolOnSpindle != tool)
                        mToolOnSpindle = mToolPresent[static_cast<size_t>(tool)] ? tool : 0;
                    s.stepEndsAt = nowMs + mConfig.Duration("tool-length") - 1000.0;
                } else if (s.step == 2) {
                    mToolSensorPressed = mToolOnSpindle > 0;
                    s.stepEndsAt = nowMs + 1000.0;
                } else {
                    mToolSensorPressed = false;
                    if (mToolOnSpindle > 0)
                        mAxes[2].SetTriggerPos(mToolSensorZ -
                                               mToolLength[static_cast<size_t>(mToolOnSpindle)]);
                    if (s.record.param2 == 1.0) {
                        // The store closes behind the measured tool.
                        mSwitches[54].SetState(0);
                        SetStatus(54, 0, 0);
                    }
                    done = true;
                }
                break;
            }
            case 119:  // unload and load
                if (s.step == 0) {
                    s.stepEndsAt = nowMs + mConfig.Duration("unload-load");
                } else {
                    SetInfo(62, 0);
                    SetInfo(63, s.record.param1);
                    SetInfo(64, static_cast<int32_t>(s.record.param2));
                    SetStatus(119, 0, 1);
                    it = mSequences.erase(it);
                    continue;
                }
                break;
            case 68: {  // probe calibration on the pad
                const double z0 = mProbeConfig.size() > 11 ? mProbeConfig[11] : 0.0;
                if (s.step == 0) {
                    mProbe.BeginProgram();
                    mProbe.Unit().Command(1, nowMs);
                    s.stepEndsAt = nowMs + std::max(mConfig.Duration("calibration-approach"),
                                                    mConfig.Duration("unit-lower"));
                    mAxes[0].SetPosition((mConfig.padXMin + mConfig.padXMax) / 2.0);
                    mAxes[1].SetPosition((mConfig.padYMin + mConfig.padYMax) / 2.0);
                    mAxes[2].SetPosition(z0 - 5.0);
                } else if (s.step == 1) {
                    mProbe.UpperTip().Command(0, nowMs);
                    mProbe.LowerTip().Command(0, nowMs);
                    s.stepEndsAt = nowMs + mConfig.Duration("tips-close");
                } else if (s.step <= 12) {
                    if (s.step >= 3)
                        RecordRow();
                    mAxes[2].SetPosition(z0 - 5.0 + (s.step - 2));
                    s.stepEndsAt = nowMs + mConfig.Duration("calibration-step");
                } else {
                    RecordRow();
                    std::string error;
                    if (!mProbe.Finish(mOptions.ncDir, error))
                        RaiseError(9006, 100, error);
                    mProbe.UpperTip().Command(1, nowMs);
                    mProbe.LowerTip().Command(1, nowMs);
                    done = true;
                }
                break;
            }
            default:
                done = true;
                break;
        }
        ++s.step;
        if (done) {
            SetStatus(s.code, 0, std::nullopt);
            it = mSequences.erase(it);
        } else {
            ++it;
        }
    }
}

void PlcModel::StepStuckLocked(double nowMs) {
    // A motion stuck by a fault raises the time-out error once its BRTimer time has passed.
    auto limitOf = [this](int index) {
        const int32_t timer = Timer(index);
        return timer > 0 ? static_cast<double>(timer) : 10000.0;
    };
    for (auto& [code, part] : mSwitches) {
        if (part.Stuck() && part.Moving() && !part.mTimeoutReported &&
            nowMs - part.StartedAt() > limitOf(part.TimerIndex())) {
            part.mTimeoutReported = true;
            RaiseError(9010, 100, part.Name() + " time-out");
        }
    }
    for (SwitchPart* part : {&mProbe.UpperTip(), &mProbe.Unit()}) {
        if (part->Stuck() && part->Moving() && !part->mTimeoutReported &&
            nowMs - part->StartedAt() > limitOf(part->TimerIndex())) {
            part->mTimeoutReported = true;
            RaiseError(9010, 100, part->Name() + " time-out");
        }
    }
    for (AxisModel& axis : mAxes) {
        if (axis.Stuck() && axis.Busy() && !axis.mTimeoutReported &&
            nowMs - axis.BusySince() > limitOf(5)) {
            axis.mTimeoutReported = true;
            RaiseError(9010, 100, axis.Name() + " axis time-out");
        }
    }
}

void PlcModel::EStopLocked(bool on, double nowMs) {
    mEStop = on;
    if (!on)
        return;
    mDrivesOn = false;
    mDrivesOnAt.reset();
    mSpindleTarget = 0.0;
    HaltMotionLocked();
    SetStatus(30, 0, std::nullopt);
    mCnc->Abort(nowMs, std::nullopt, 100, "");
}

void PlcModel::HaltMotionLocked() {
    mHomingQueue.clear();
    for (AxisModel& axis : mAxes) {
        if (axis.GetMode() != AxisModel::Mode::kNc)
            axis.Halt();
    }
    SetStatus(40, 0, std::nullopt);
    SetStatus(42, 0, std::nullopt);
    SetStatus(45, 0, std::nullopt);
}

void PlcModel::CoverLocked(bool open) {
    mCoverOpen = open;
    SetInfo(52, open ? 1 : 0);
    if (open)
        InterlockLocked(101, "Spindle is not allowed to move if splashguard or cover is open");
}

void PlcModel::InterlockLocked(int32_t number, const std::string& text) {
    bool moving = mSpindleRpm > 0 || mSpindleTarget > 0 || !mHomingQueue.empty();
    for (const AxisModel& axis : mAxes)
        moving = moving || axis.Busy();
    const int32_t state = mCnc->GetState();
    moving = moving || state == CncModel::kActive || state == CncModel::kSuspended;
    if (!moving)
        return;
    SpindleSpeed(0.0, 1.0);
    HaltMotionLocked();
    if (state == CncModel::kActive || state == CncModel::kSuspended) {
        // The error goes first, the program's abort follows once the server has taken it.
        mCnc->Abort(mTaskTime, number, 100, text);
    } else {
        RaiseError(number, 100, text);
    }
}

void PlcModel::ProgramSelectedLocked() {
    // Control elements waiting for the k-th program from their arrival.
    std::vector<wire::ControlElement> due;
    for (auto it = mDeferred.begin(); it != mDeferred.end();) {
        if (--it->programsLeft <= 0) {
            due.push_back(it->element);
            it = mDeferred.erase(it);
        } else {
            ++it;
        }
    }
    for (const wire::ControlElement& element : due)
        ControlLocked(element, true);
}

}  // namespace plcsim
