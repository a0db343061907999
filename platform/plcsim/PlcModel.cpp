/*
 * Simulates a PLC whose variables are read and written over a link while a cyclic task moves the
 * machine. Link calls and RunTasks share the model under mLock, and methods ending in Locked
 * expect the caller to hold it. A client writes the request bytes, then writes 2 to the sync
 * variable; that decodes the request into mPending, and the next task takes it up. Each task then
 * steps the parts, sequences and NC, and ends by copying the state into the info, input and analog
 * tables that Read encodes. The methods from Position onwards take no lock of their own, since
 * they run within a task.
 */
#include "platform/plcsim/PlcModel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/pvi/wire/PviProtocol.h"

namespace plcsim {

namespace p = wire::pvi;

namespace {

// Stands for "no closed difference measured yet" in info 69 and 71, so that a measured difference
// of 0 stays distinct from none.
constexpr int32_t kNoMeasurement = INT32_MIN;
const char* const kModelAxisNames[5] = {"X", "Y", "Z", "A", "C"};

// Cuts at the first NUL, so the bytes of "ST=Reset" padded with zeros compare equal to the plain
// text. Data with no NUL is used whole.
std::string TextOf(const std::vector<uint8_t>& data) {
    std::string text(data.begin(), data.end());
    const size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.erase(nul);
    return text;
}

}  // namespace

// The parameter is moved from, so mConfig has to be read from mOptions. Members are built in the
// order of their declaration, not of this list: mOptions must stay declared before mConfig, and
// mConfig before mProbe.
PlcModel::PlcModel(PlcOptions options, const PlcClock& clock)
    : mOptions(std::move(options)), mClock(clock), mConfig(mOptions.config), mProbe(mConfig) {
    // With no path the file stays closed, and each logging method checks is_open before it writes.
    if (!mOptions.logPath.empty())
        mLogFile.open(mOptions.logPath, std::ios::app);
    // Keyed by request code: the part's name, the duration key for switching on, the one for
    // switching off, and the timer index. Which movement counts as "on" differs by part: the door
    // (52) closes on "on", while the store door (54) opens.
    mSwitchSetups = {
        {46, {"remote-panel", "remote-panel", "remote-panel", -1}},
        {52, {"door", "door-close", "door-open", 0}},
        {54, {"store-door", "store-door-open", "store-door-close", 7}},
        {56, {"clamp", "clamp", "clamp", 12}},
        {57, {"vice", "vice-open", "vice-close", 1}},
        {58, {"ionizer-air", "switch", "switch", -1}},
        {59, {"ionizer", "switch", "switch", -1}},
        {60, {"mist", "switch", "switch", 13}},
        {61, {"pivot", "pivot", "pivot", 9}},
        {62, {"carriage", "carriage-extend", "carriage-retract", 10}},
        {64, {"vacuum", "vacuum", "vacuum", 23}},
        {79, {"arm-up", "arm-up", "arm-up", -1}},
        {80, {"arm-down", "arm-down", "arm-down", -1}},
        {81, {"slide", "slide-out", "slide-in", -1}},
        {82, {"arm-in", "arm-in-out", "arm-in-out", -1}},
        {83, {"arm-out", "arm-in-out", "arm-in-out", -1}},
        {84, {"cup1", "cups", "cups", -1}},
        {85, {"cup2", "cups", "cups", -1}},
        {98, {"automation-door", "automation-door-close", "automation-door-open", -1}},
        {99, {"mister-air", "switch", "switch", -1}},
    };
    // These codes have no durations of their own: both directions use "switch", and the name is
    // made from the code, such as "switch-71".
    for (int code :
         {71, 72, 73, 74, 75, 76, 77, 78, 86, 87, 88, 89, 90, 91, 96, 128, 129, 130, 132})
        mSwitchSetups[code] = {"switch-" + std::to_string(code), "switch", "switch", -1};
    for (const auto& [code, setup] : mSwitchSetups) {
        mSwitches[code] = SwitchPart(setup.name, mConfig.Duration(setup.onKey),
                                     mConfig.Duration(setup.offKey), setup.timerIndex);
    }
    for (int i = 0; i < 5; ++i) {
        // Indexes 3 and 4 (A and C) are rotary. The limits are not constructor arguments, so they
        // have to be set after each rebuild of an axis, as ColdStartLocked also does.
        mAxes[i] = AxisModel(i, kModelAxisNames[i], i >= 3, mConfig.acceleration);
        mAxes[i].SetLimits(mConfig.limits[i]);
    }
    // Must exist before ColdStartLocked runs below, because that calls ResetNc on it and publishes
    // its state.
    mCnc = std::make_unique<CncModel>(*this, mOptions.ncTimeFactor, mConfig);
    mToolSensorZ = mConfig.toolSensorZ;
    // Tools and their lengths are filled here and not in ColdStartLocked, so a restart over the
    // link leaves holders 1 to 7 as they were.
    for (int holder = 1; holder <= 7; ++holder) {
        mToolPresent[holder] = true;
        mToolLength[holder] = mConfig.ToolLength(holder);
    }
    // Table sizes have to come from Count. Read and Write loop over the whole table but size or
    // check their buffers by Count, so a table of another size would run past the buffer.
    auto sized = [this](Var id) { return static_cast<size_t>(Count(id)); };
    // These five tables belong to the client. ColdStartLocked does not touch them, so what was
    // written survives a warm or cold start.
    mConfigData.assign(sized(Var::kConfig), 0);
    mTimerData.assign(sized(Var::kTimer), 0);
    mProbeConfig.assign(sized(Var::kProbeConfig), 0.0);
    mAxesConfig.assign(sized(Var::kAxesConfig), 0);
    mToolConfig.assign(sized(Var::kToolConfig), 0.0);
    std::lock_guard<std::mutex> lock(mLock);
    mStartedAt = mClock.NowMs();
    // Task time begins at the start time, so the first task falls due one kTaskMs later.
    mTaskTime = mStartedAt;
    ColdStartLocked();
}

PlcModel::~PlcModel() = default;

// A count given in the configuration under the variable's name replaces the one in the table.
// Sizing, the description check, the length check and the variable list all go through here, which
// keeps them in agreement.
int PlcModel::Count(Var id) const {
    const VariableDef& def = Def(id);
    const auto found = mConfig.counts.find(def.name);
    return found == mConfig.counts.end() ? def.count : found->second;
}

// Puts the machine back to its resting state. The caller holds mLock. mRuntime is left alone, so a
// caller that wants another runtime state sets it afterwards.
void PlcModel::ColdStartLocked() {
    // Each element is a pair, the status first and the result second, and all begin at 0.
    mStatus.assign(static_cast<size_t>(Count(Var::kRequestStatus)), {0, 0});
    mInfo.assign(static_cast<size_t>(Count(Var::kInfo)), 0);
    mInput.assign(static_cast<size_t>(Count(Var::kInput)), 0);
    mOutput.assign(static_cast<size_t>(Count(Var::kOutput)), 0);
    mAnalogIn.assign(static_cast<size_t>(Count(Var::kAnalogIn)), 0.0);
    mAnalogOut.assign(static_cast<size_t>(Count(Var::kAnalogOut)), 0.0);
    mErrors.Reset();
    // Sync goes to 0 and a pending or held request is dropped, so the next write of 2 is accepted
    // at once.
    mRequestSync = 0;
    mPending.reset();
    mHeldSince.reset();
    for (AxisModel& axis : mAxes) {
        // The axis is replaced by a new one, which forgets its motion and reference, so the limits
        // are saved first and put back after. The index comes from the element's place in the
        // array: the third axis gives 2.
        const AxisLimits limits = axis.Limits();
        axis = AxisModel(static_cast<int>(&axis - mAxes.data()), axis.Name(), axis.IsRotary(),
                         mConfig.acceleration);
        axis.SetLimits(limits);
    }
    mDrivesOn = false;
    mDrivesOnAt.reset();
    mEStop = false;
    mCoverOpen = false;
    mOverride = 100;
    for (auto& [code, part] : mSwitches)
        part.SetState(0);
    mDoorWasOpen = true;
    // The loader arm rests outside the machine, up, with cup 1 facing down.
    for (const int code : {79, 83, 84}) {
        // The part and the status table are separate records of the same thing. Both are set, or a
        // client would read 0 for a part that the model holds at 1.
        mSwitches[code].SetState(1);
        SetStatus(code, 1, 1);
    }
    mSpindleRpm = mSpindleTarget = 0.0;
    mHomingQueue.clear();
    mTimedRequests.clear();
    mSequences.clear();
    mToolOnSpindle = -1;
    mToolSensorPressed = false;
    mToolSensorHeld = false;
    mProbingFinished = false;
    mSampleRate = 100.0;
    mYColumn = false;
    // Both differences read as kNoMeasurement until PublishLocked next sees a closedOnNothing
    // reading.
    mClosedDifferenceCounts.reset();
    mClosedDifferenceMicrons.reset();
    mWatchDogSetAt.reset();
    mProbe.ColdStart();
    // The tips rest open, and say so.
    SetStatus(63, 1, 1);
    // The loader rests with its arm outside the machine and its door shut.
    for (int code : {83, 98}) {
        mSwitches[code].SetState(1);
        SetStatus(code, 1, 1);
    }
    // The NC is reset before publishing, because PublishLocked copies its state to info 11.
    // Publishing here gives a client fresh values without waiting for the next task.
    mCnc->ResetNc();
    PublishLocked(mTaskTime);
}

// ---------------------------------------------------------------------------------------------
// Element access

int32_t& PlcModel::InfoAt(int index) {
    // An index outside the table gets this spare element, so a write to it is lost without harm.
    // It is zeroed each time it is handed out, so an earlier stray value is never read back.
    static int32_t sink = 0;
    if (index < 0 || static_cast<size_t>(index) >= mInfo.size()) {
        sink = 0;
        return sink;
    }
    return mInfo[static_cast<size_t>(index)];
}

// An index outside the table reads as 0, the same as an element that was never set.
int32_t PlcModel::Info(int index) const {
    return index >= 0 && static_cast<size_t>(index) < mInfo.size()
               ? mInfo[static_cast<size_t>(index)]
               : 0;
}

void PlcModel::SetInfo(int index, int32_t value) {
    InfoAt(index) = value;
}

// Configured counts may be smaller than the fixed indexes PublishLocked uses, so inputs beyond the
// table are dropped.
void PlcModel::SetInput(int index, bool value) {
    if (index >= 0 && static_cast<size_t>(index) < mInput.size())
        mInput[static_cast<size_t>(index)] = value ? 1 : 0;
}

// An empty optional leaves that half of the pair as it is. SpindleSpeed uses this to change the
// status of code 30 without touching its result.
void PlcModel::SetStatus(int code, std::optional<int32_t> status, std::optional<int32_t> result) {
    if (code < 0 || static_cast<size_t>(code) >= mStatus.size())
        return;
    if (status)
        mStatus[static_cast<size_t>(code)].first = *status;
    if (result)
        mStatus[static_cast<size_t>(code)].second = *result;
}

int32_t PlcModel::StatusOf(int code) const {
    return code >= 0 && static_cast<size_t>(code) < mStatus.size()
               ? mStatus[static_cast<size_t>(code)].first
               : 0;
}

int32_t PlcModel::ResultOf(int code) const {
    return code >= 0 && static_cast<size_t>(code) < mStatus.size()
               ? mStatus[static_cast<size_t>(code)].second
               : 0;
}

// ---------------------------------------------------------------------------------------------
// The PVI link

int32_t PlcModel::CheckVariable(const std::string& name, int elementCount, Var& id) const {
    if (!FindVariable(name, id))
        return p::kErrBadDescription;
    std::lock_guard<std::mutex> lock(mLock);
    // The client has to name the exact element count. A wrong count gives the same error as an
    // unknown name.
    return elementCount == Count(id) ? 0 : p::kErrBadDescription;
}

int32_t PlcModel::Read(Var id, std::vector<uint8_t>& data) {
    std::lock_guard<std::mutex> lock(mLock);
    const int count = Count(id);
    // Zero-filled first, so anything not written below reads as 0.
    data.assign(static_cast<size_t>(count) * static_cast<size_t>(Def(id).elementSize), 0);
    uint8_t* out = data.data();
    switch (id) {
        case Var::kRequestSync:
            PutI32(out, mRequestSync);
            break;
        case Var::kRequest:
            std::memcpy(out, mRequestBytes.data(), kRequestSize);
            break;
        case Var::kRequestStatus:
            for (size_t i = 0; i < mStatus.size(); ++i) {
                // Eight bytes for each code: code 52 has its status at byte 416 and its result at
                // byte 420.
                PutI32(out + i * 8, mStatus[i].first);
                PutI32(out + i * 8 + 4, mStatus[i].second);
            }
            break;
        case Var::kConfig:
        case Var::kTimer:
        case Var::kInfo:
        case Var::kAxesConfig: {
            // All four tables hold 32-bit integers, so one loop encodes whichever is chosen.
            const std::vector<int32_t>& values = id == Var::kConfig  ? mConfigData
                                                 : id == Var::kTimer ? mTimerData
                                                 : id == Var::kInfo  ? mInfo
                                                                     : mAxesConfig;
            for (size_t i = 0; i < values.size(); ++i)
                PutI32(out + i * 4, values[i]);
            break;
        }
        case Var::kWatchDogTimer:
            out[0] = mWatchDog;
            break;
        case Var::kInput:
        case Var::kOutput: {
            const std::vector<uint8_t>& values = id == Var::kInput ? mInput : mOutput;
            std::copy(values.begin(), values.end(), out);
            break;
        }
        case Var::kAnalogIn:
        case Var::kAnalogOut:
        case Var::kProbeConfig:
        case Var::kToolConfig: {
            const std::vector<double>& values = id == Var::kAnalogIn      ? mAnalogIn
                                                : id == Var::kAnalogOut   ? mAnalogOut
                                                : id == Var::kProbeConfig ? mProbeConfig
                                                                          : mToolConfig;
            for (size_t i = 0; i < values.size(); ++i)
                PutF64(out + i * 8, values[i]);
            break;
        }
        case Var::kAchsenInfo:
            // There are five axis models, but the configured count may differ. With 3 only the
            // first three are sent; with 8 the last three records go out blank.
            for (int i = 0; i < std::min(count, 5); ++i) {
                AxisRecord record = mAxes[static_cast<size_t>(i)].Record(
                    mOverride, static_cast<int>(std::lround(mSpindleRpm)));
                // Only the copy being sent is changed; the axis model itself carries on.
                // PublishLocked reports "not homed" for the same flag.
                if (mAxesMissing) {
                    record.present = false;
                    record.name.clear();
                }
                EncodeAxisRecord(record, out + i * kAxisRecordSize);
            }
            for (int i = 5; i < count; ++i)
                EncodeAxisRecord(AxisRecord{}, out + i * kAxisRecordSize);
            break;
        case Var::kErrorSync:
            PutI32(out, mErrors.Sync());
            break;
        case Var::kError:
            EncodeError(mErrors.Current().number, mErrors.Current().source, mErrors.Current().text,
                        out);
            break;
    }
    return 0;
}

int32_t PlcModel::Write(Var id, const std::vector<uint8_t>& data) {
    std::lock_guard<std::mutex> lock(mLock);
    const size_t size = static_cast<size_t>(Count(id)) * static_cast<size_t>(Def(id).elementSize);
    // The length must match exactly. The decoding below relies on it and does no bounds checks of
    // its own.
    if (data.size() != size)
        return p::kErrWrongLength;
    const uint8_t* in = data.data();
    switch (id) {
        case Var::kRequestSync: {
            const int32_t value = GetI32(in);
            // Writing 2 submits the request. A submit that is not taken still returns 0, so the
            // return code does not tell the client whether it was accepted.
            if (value == 2) {
                // A new request when the last one is answered; nothing while one is pending.
                if ((mRequestSync == 0 || mRequestSync == 1) && !mPending && !mHeldSince) {
                    // Decoded at this moment, so request bytes written later do not alter the
                    // request already pending.
                    mPending = DecodeRequest(mRequestBytes.data());
                    mRequestSync = 2;
                }
            } else if (!mPending && !mHeldSince) {
                // Other values are stored only while nothing is pending or held. This is how a
                // client brings sync back to 0 or 1, from which a 2 is accepted.
                mRequestSync = value;
            }
            break;
        }
        case Var::kRequest:
            std::memcpy(mRequestBytes.data(), in, kRequestSize);
            break;
        case Var::kConfig:
        case Var::kTimer:
        case Var::kAxesConfig: {
            std::vector<int32_t>& values = id == Var::kConfig  ? mConfigData
                                           : id == Var::kTimer ? mTimerData
                                                               : mAxesConfig;
            for (size_t i = 0; i < values.size(); ++i)
                values[i] = GetI32(in + i * 4);
            break;
        }
        case Var::kProbeConfig:
        case Var::kToolConfig: {
            std::vector<double>& values = id == Var::kProbeConfig ? mProbeConfig : mToolConfig;
            for (size_t i = 0; i < values.size(); ++i)
                values[i] = GetF64(in + i * 8);
            break;
        }
        case Var::kWatchDogTimer:
            // Any non-zero byte counts as 1. Only a non-zero write renews the time stamp, and it
            // is in task time, so it follows the PLC's clock and not the wall clock.
            mWatchDog = in[0] != 0 ? 1 : 0;
            if (mWatchDog != 0)
                mWatchDogSetAt = mTaskTime;
            break;
        case Var::kErrorSync:
            mErrors.SyncWritten(GetI32(in));
            break;
        default:
            // A PLC-owned variable: accepted, and the PLC's own values stand at the next task.
            break;
    }
    return 0;
}

int32_t PlcModel::ReadCpu(uint16_t access, std::vector<uint8_t>& data) {
    std::lock_guard<std::mutex> lock(mLock);
    std::string text;
    switch (access) {
        case p::kAccessStatus:
            // Start-up states rank below kRuntimeShutdown, as TaskLocked also relies on, so the
            // CPU reads as offline until start-up has passed them.
            if (mCpuOffline || mRuntime == kRuntimeShutdown || mRuntime < kRuntimeShutdown)
                return p::kErrCpuOffline;
            // A text set in mCpuText takes the place of the one derived from the runtime state.
            if (!mCpuText.empty())
                text = "ST=" + mCpuText;
            else if (mRuntime == kRuntimeDiagnose)
                text = "ST=Diagnose";
            else if (mRuntime == kRuntimeService)
                text = "ST=Reset";
            else
                text = "ST=WarmStart";
            // At most 19 characters, which makes 20 bytes with the closing NUL.
            if (text.size() > 19)
                text.resize(19);
            break;
        case p::kAccessModuleList:
            for (const std::string& name : mModules) {
                // The extra 1 is for the tab. The list stops at the first name that does not fit,
                // so names are never cut and the answer stays within 2048 bytes including the NUL.
                if (text.size() + name.size() + 1 > 2047)
                    break;
                if (!text.empty())
                    text += '\t';
                text += name;
            }
            break;
        case p::kAccessVariableList:
            for (const VariableDef& def : Variables()) {
                if (!text.empty())
                    text += '\t';
                // VN carries the configured count, which is the number CheckVariable will accept.
                text += std::string(def.name) + " VT=" + def.type +
                        " VN=" + std::to_string(Count(def.id)) +
                        " VL=" + std::to_string(def.elementSize);
            }
            break;
        case p::kAccessVersion:
            text = "plcsim 1.0";
            break;
        default:
            return p::kErrBadAccess;
    }
    data.assign(text.begin(), text.end());
    data.push_back(0);
    return 0;
}

// A status write changes the runtime state; a download checks a file and registers its module
// name. Other access codes are refused.
int32_t PlcModel::WriteCpu(uint16_t access, const std::vector<uint8_t>& data) {
    const std::string text = TextOf(data);
    if (access == p::kAccessStatus) {
        std::lock_guard<std::mutex> lock(mLock);
        // Warm and cold start do the same here: a full reset, then straight to the stopAt state
        // without setting mStartedAt anew.
        if (text == "ST=WarmStart" || text == "ST=ColdStart") {
            ColdStartLocked();
            mRuntime = mOptions.stopAt;
        } else if (text == "ST=Reset") {
            mRuntime = kRuntimeService;
        } else if (text == "ST=Diagnose") {
            mRuntime = kRuntimeDiagnose;
        } else {
            return p::kErrBadDescription;
        }
        return 0;
    }
    if (access != p::kAccessDownload)
        return p::kErrBadAccess;
    // "file" MT=BRT MV=1.0 MN=name LD=Ram, with the quotes around the keys in either place: the
    // first quoted text is the file; MN and LD are found anywhere.
    const size_t open = text.find('"');
    // Without an opening quote this stays npos and no search is made, so the one test below covers
    // both missing quotes. Searching from npos + 1 would wrap round to the start of the text.
    const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
    if (close == std::string::npos)
        return p::kErrDownloadFailed;
    const std::string file = text.substr(open + 1, close - open - 1);
    // Returns the text after "key=" up to a space, a quote or the end: MN=cam1 LD=Ram gives "cam1"
    // for MN. A missing key and an empty value both give an empty string.
    auto valueOf = [&text](const std::string& key) {
        const size_t at = text.find(key + "=");
        if (at == std::string::npos)
            return std::string();
        size_t end = at + key.size() + 1;
        std::string value;
        while (end < text.size() && text[end] != ' ' && text[end] != '"')
            value.push_back(text[end++]);
        return value;
    };
    const std::string module = valueOf("MN");
    // LD has to be present, but its value is not used.
    if (module.empty() || valueOf("LD").empty() || module.size() > 64)
        return p::kErrDownloadFailed;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return p::kErrDownloadFailed;
    // The file starts with a 32-bit point count, followed by 8 bytes for each point.
    uint8_t head[4];
    if (!in.read(reinterpret_cast<char*>(head), 4))
        return p::kErrDownloadFailed;
    const int32_t points = GetI32(head);
    // The range is checked before the count is cast to unsigned below, where a negative count
    // would become huge.
    if (points < 0 || points > 65536)
        return p::kErrDownloadFailed;
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    // The size must fit the count exactly: 3 points need 4 + 24 = 28 bytes, and a shorter or
    // longer file is refused.
    if (ec || size != 4 + 8 * static_cast<uintmax_t>(points))
        return p::kErrDownloadFailed;
    // Locked only now, so reading the file does not hold up the tasks or other link calls. Only
    // the module's name is kept, not its points.
    std::lock_guard<std::mutex> lock(mLock);
    mModules.insert(module);
    return 0;
}

// Tells whether to withhold the answer to this access. An empty var or op matches any. A positive
// count is used up by matches, so 2 drops two answers and then stops at 0; a negative count is
// never lowered and keeps dropping.
bool PlcModel::DropsAnswer(Var id, bool write) {
    std::lock_guard<std::mutex> lock(mLock);
    if (!mDropAnswer || mDropAnswer->count == 0)
        return false;
    if (!mDropAnswer->var.empty() && mDropAnswer->var != Def(id).name)
        return false;
    if (!mDropAnswer->op.empty() && mDropAnswer->op != (write ? "write" : "read"))
        return false;
    if (mDropAnswer->count > 0)
        --mDropAnswer->count;
    return true;
}

bool PlcModel::LinkFrozen() const {
    std::lock_guard<std::mutex> lock(mLock);
    // mLinkFrozenUntil is compared with the rig's clock when there is one and with real time
    // otherwise, so whoever sets it has to use the same clock.
    return (mClock.InRig() ? mClock.NowMs() : mClock.RealMs()) < mLinkFrozenUntil;
}

double PlcModel::CreateAnswerDelayRealMs() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mSlowLinkRealMs;
}

uint64_t PlcModel::LinkDrops() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mLinkDrops;
}

void PlcModel::SetLinkDropNotice(std::function<void()> notice) {
    std::lock_guard<std::mutex> lock(mLock);
    mLinkDropNotice = std::move(notice);
}

bool PlcModel::ExitRequested() const {
    std::lock_guard<std::mutex> lock(mLock);
    // A moment after the request, so that its reply is out first.
    return mExitAtRealMs && mClock.RealMs() - *mExitAtRealMs >= 100.0;
}

int PlcModel::Runtime() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mRuntime;
}

bool PlcModel::ShutdownComplete() const {
    std::lock_guard<std::mutex> lock(mLock);
    // Measured in task time, so shutdown completes only while tasks keep running. It is false when
    // no shutdown was requested.
    return mShutdownAt && mTaskTime - *mShutdownAt >= mConfig.Duration("shutdown");
}

// ---------------------------------------------------------------------------------------------
// The task

double PlcModel::NextTaskMs() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mTaskTime + kTaskMs;
}

// Runs every task that is due, in steps of exactly kTaskMs. A late call therefore passes through
// the same task times as punctual ones, and any remainder waits for the next call.
void PlcModel::RunTasks(double nowMs) {
    std::unique_lock<std::mutex> lock(mLock);
    // Far behind (a stalled process): skip ahead rather than replay a long past in a burst.
    if (nowMs - mTaskTime > 100000 * kTaskMs)
        mTaskTime = nowMs - kTaskMs;
    while (mTaskTime + kTaskMs <= nowMs) {
        mTaskTime += kTaskMs;
        TaskLocked(mTaskTime);
        // A selected program is read and checked with the lock released: reading a long one
        // takes a while in real time, which at a raised time scale would otherwise leave the
        // link unanswered for many PLC seconds. No task runs before the select has its program,
        // so in PLC time the select goes exactly as if the program were read at once.
        if (const std::optional<std::string> name = mCnc->ProgramToRead()) {
            // While unlocked, only locals, the options and the copied name are used. Link calls
            // may change the model in the meantime, so nothing read from it earlier should be
            // relied on after the lock is taken again.
            lock.unlock();
            NcProgram program;
            std::string error;
            int32_t number = 0;
            const bool ok = CncModel::ReadProgram(mOptions.ncDir, *name, program, error, number);
            lock.lock();
            mCnc->FinishSelect(*name, ok, std::move(program), number, error);
        }
    }
}

// One PLC cycle, with mLock held throughout, so link calls see the state between tasks only. The
// request comes first, so the parts can act on it in the same cycle; publishing comes last, so the
// tables show where the cycle ended.
void PlcModel::TaskLocked(double nowMs) {
    // Start-up: booting, loading, starting, then running (or the state it is to stop at).
    if (!mShutdownAt && mRuntime < kRuntimeShutdown) {
        const double step = mConfig.Duration("startup-step");
        const double since = nowMs - mStartedAt;
        // With a step of 500 ms: booting up to 500, loading up to 1000, starting up to 1500, then
        // stopAt.
        const int reached = since < step       ? kRuntimeBooting
                            : since < 2 * step ? kRuntimeLoading
                            : since < 3 * step ? kRuntimeStarting
                                               : mOptions.stopAt;
        // The lower value wins, so a stopAt within start-up holds the PLC there. Once the runtime
        // reaches kRuntimeShutdown or above, this block no longer runs and states set over the
        // link stand.
        mRuntime = std::min(reached, mOptions.stopAt);
    }
    TakeRequestLocked(nowMs);
    mErrors.Step();
    StepPartsLocked(nowMs);
    StepSequencesLocked(nowMs);
    mCnc->Step(nowMs, kTaskMs);
    StepStuckLocked(nowMs);
    PublishLocked(nowMs);
}

// Copies the model into the tables the client reads. Info elements not set here keep what other
// code put in them.
void PlcModel::PublishLocked(double nowMs) {
    (void)nowMs;
    SetInfo(0, mConfig.version);
    SetInfo(1, mDrivesOn ? 1 : 0);
    SetInfo(4, mDrivesOn ? 1 : 0);
    bool allHomed = !mAxesMissing;
    for (const AxisModel& axis : mAxes)
        allHomed = allHomed && axis.Referenced();
    SetInfo(2, allHomed ? 1 : 0);
    SetInfo(3, mOverride);
    SetInfo(11, mCnc->GetState());
    // Only a 0 is replaced; another value already there is kept.
    if (Info(40) == 0)
        SetInfo(40, 1);
    SetInfo(51, mToolOnSpindle);
    SetInfo(53, mEStop ? 1 : 0);
    SetInfo(65, mDrivesOn && allHomed ? 1 : 0);
    SetInfo(66, mErrors.ErrorState() ? 1 : 0);
    SetInfo(67, mToolSensorPressed || mToolSensorStuck || mToolSensorHeld ? 1 : 0);
    SetInfo(68, mProbingFinished ? 1 : 0);
    SetInfo(69, mClosedDifferenceCounts.value_or(kNoMeasurement));
    SetInfo(71, mClosedDifferenceMicrons.value_or(kNoMeasurement));
    for (int i = 0; i <= 3; ++i)
        SetInfo(82 + i, mLoader.Sensed(i) ? 1 : 0);

    // The senses differ: input 1 is on while air is sufficient, whereas input 4 is on while water
    // is low.
    SetInput(1, !mAirLow);
    SetInput(2, std::lround(mSpindleRpm) == 0);
    SetInput(4, mWaterLow);
    SetInput(7, mSwitches[64].State() == 1);
    // A tip counts only once it is in state 1 and has stopped moving.
    SetInput(20, mProbe.UpperTip().State() == 1 && !mProbe.UpperTip().Moving());
    SetInput(21, mProbe.LowerTip().State() == 1 && !mProbe.LowerTip().Moving());
    // Tool vice sensors, by spindle type.
    const bool viceOpen = mSwitches[57].State() == 1;
    const bool tool = mToolOnSpindle > 0;
    std::array<bool, 4> vice{};
    // The result of request 121 chooses the sensor pattern. When it is 0, exactly one of the first
    // three inputs is on: open, closed on a tool, or closed empty. Otherwise the first and third
    // mean closed, the second open, and the fourth is on when open or holding a tool.
    if (ResultOf(121) != 0)
        vice = viceOpen ? std::array<bool, 4>{false, true, false, true}
               : tool   ? std::array<bool, 4>{true, false, true, true}
                        : std::array<bool, 4>{true, false, true, false};
    else
        vice = {viceOpen, !viceOpen && tool, !viceOpen && !tool, false};
    for (int i = 0; i < 4; ++i)
        SetInput(24 + i, vice[static_cast<size_t>(i)]);
    if (mOutput.size() > 24)
        mOutput[24] = 0;

    // The probe's raw counts at the current position.
    const ProbeReading reading = mProbe.Read(Position(), mWorkpiece);
    if (mAnalogIn.size() >= 2) {
        mAnalogIn[0] = reading.upper;
        mAnalogIn[1] = reading.lower;
    }
    // Kept until the next such reading, so the last difference stays published after the tips move
    // on. Deflections of 0.012 and 0.004 give 8 microns.
    if (reading.closedOnNothing) {
        mClosedDifferenceCounts = reading.upper - reading.lower;
        mClosedDifferenceMicrons = static_cast<int32_t>(
            std::lround((reading.upperDeflection - reading.lowerDeflection) * 1000.0));
    }
}

// ---------------------------------------------------------------------------------------------
// CncMachine

MachinePosition PlcModel::Position() const {
    return {mAxes[0].Position(), mAxes[1].Position(), mAxes[2].Position(), mAxes[3].Position(),
            mAxes[4].Position()};
}

void PlcModel::SetPosition(const std::array<double, kNcAxes>& position) {
    for (size_t i = 0; i < 5; ++i) {
        // A stuck axis stays where it is while the others follow the NC.
        if (!mAxes[i].Stuck())
            mAxes[i].SetNcPosition(position[i]);
    }
}

void PlcModel::TakeAxes(bool taken) {
    for (AxisModel& axis : mAxes) {
        if (taken) {
            // Its own motion is stopped before the NC takes over, so two sources do not drive the
            // same axis.
            axis.Halt();
            axis.TakeByCnc();
        } else {
            axis.ReleaseFromCnc();
        }
    }
}

void PlcModel::ReduceTurn() {
    mAxes[4].ReduceTurn();
}

bool PlcModel::WithinLimits(int axis, double value) const {
    // An index that is no axis has no limits to break, so it passes.
    return axis < 0 || axis >= 5 || mAxes[static_cast<size_t>(axis)].WithinLimits(value);
}

// Only a start can be refused. A speed of 0 is accepted even with the door open or the emergency
// stop set, so the spindle can always be told to stop.
bool PlcModel::SpindleSpeed(double rpm, double rampFactor) {
    // Result 1 for code 52 means closed. A cold start leaves it at 0, so the spindle will not
    // start until the door has been closed.
    const bool doorOpen = ResultOf(52) != 1;  // open or on its way
    if (rpm > 0 && (doorOpen || mEStop || mCoverOpen))
        return false;
    mSpindleTarget = rpm;
    const double ramp =
        (rpm > mSpindleRpm ? mConfig.Duration("spindle-up") : mConfig.Duration("spindle-down")) *
        rampFactor;
    const double change = std::fabs(rpm - mSpindleRpm);
    // The ramp lasts the full configured time whatever the change: 0 to 12000 in 3000 ms gives 4
    // rpm per ms. The minimum of 1 keeps the rate above zero when the speed is already right, and
    // a ramp of 0 makes the change practically immediate.
    mSpindleRate = ramp > 0 ? std::max(change, 1.0) / ramp : 1e12;
    SetStatus(30, rpm > 0 ? 1 : 0, std::nullopt);
    return true;
}

bool PlcModel::SpindleAtSpeed() const {
    // An exact comparison of doubles, so a ramp has to finish by landing on the target value
    // itself.
    return mSpindleRpm == mSpindleTarget;
}

int32_t PlcModel::Timer(int index) const {
    return index >= 0 && static_cast<size_t>(index) < mTimerData.size()
               ? mTimerData[static_cast<size_t>(index)]
               : 0;
}

int32_t PlcModel::Override() const {
    return mOverride;
}

void PlcModel::Mister(bool on) {
    SetStatus(60, on ? 1 : 0, on ? 1 : 0);
}

void PlcModel::RecordRow() {
    const MachinePosition position = Position();
    const ProbeReading reading = mProbe.ReadRow(position, mWorkpiece);
    mProbe.AddRow(position, reading, mYColumn);
    // Checked after the row is added: with a limit of 5 the fifth row still sees the workpiece and
    // the sixth does not. The limit is then cleared, so this happens once.
    if (mFellOffAfterRows && mProbe.RowsThisProgram() >= static_cast<size_t>(*mFellOffAfterRows)) {
        // The probe fell off: from now on there is nothing under the tips.
        std::string unused;
        mWorkpiece.Configure({{"kind", "none"}}, unused);
        mFellOffAfterRows.reset();
    }
}

bool PlcModel::TipsReachSurfaces() {
    return !mProbe.Read(Position(), mWorkpiece).unreachable;
}

void PlcModel::RaiseError(int32_t number, int32_t source, const std::string& text) {
    mErrors.Raise({number, source, text});
    if (mLogFile.is_open()) {
        mLogFile << "t=" << static_cast<long long>(mTaskTime) << " error " << number << " source "
                 << source << " " << text << "\n";
        // Flushed at once, so the line is in the file even if the process ends soon after.
        mLogFile.flush();
    }
}

// Not flushed, unlike errors and requests: block lines may wait in the buffer until one of those
// is logged or the file closes.
void PlcModel::LogBlock(const std::string& program, int line, double plcMs) {
    if (mLogFile.is_open())
        mLogFile << "t=" << static_cast<long long>(plcMs) << " block " << program << ":" << line
                 << "\n";
}

void PlcModel::LogRequestLocked(const Request& request) {
    mRequestLog.push_back(request);
    // Keeps the latest 100000 requests and drops the oldest first, so a long run does not grow
    // without bound.
    while (mRequestLog.size() > 100000)
        mRequestLog.pop_front();
    if (mLogFile.is_open()) {
        char line[256];
        // The output is bounded by the buffer, so a long param3 is cut instead of overrunning it.
        std::snprintf(line, sizeof line,
                      "t=%.0f request %d code=%d p1=%d p2=%.3f p3=%s p4=%d p5=%.3f sync=%d\n",
                      request.plcMs, request.seq, request.record.request, request.record.param1,
                      request.record.param2, request.record.param3.c_str(), request.record.param4,
                      request.record.param5, request.sync);
        mLogFile << line;
        mLogFile.flush();
    }
}

}  // namespace plcsim
