/*
 * Runs an NC program block by block on the PLC's clock. Requests such as Select, Stop and Deselect
 * mostly note a due time or a pending flag, and Step turns these into state changes before it lets
 * RunProgram go on. A program must be selected and become startable before Start takes the axes
 * and makes it active. From there each block does its motion first and its M codes after it, each
 * as a timed phase that may span several steps. Errors lead through Fail and Abort to the aborted
 * state, which gives the axes back and stops the spindle.
 */
#include "platform/plcsim/CncModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace plcsim {

namespace {

constexpr int32_t kErrFileMissing = 9001;
constexpr int32_t kErrSyntax = 9002;
constexpr int32_t kErrSoftLimit = 9003;
constexpr int32_t kErrSpeed = 9004;
constexpr int32_t kErrTips = 9005;
constexpr int32_t kErrDoorSpindle = 101;
constexpr int32_t kSourceNc = 50;
constexpr int32_t kSourcePlc = 100;
constexpr uintmax_t kMaxProgramBytes = 300u * 1024u * 1024u;
const char* const kAxisLetters[kNcAxes] = {"X", "Y", "Z", "A", "C"};
constexpr int kAxisC = 4;

// C is a modulo axis in a program: the signed turn from where it stands to an angle, the
// shortest way (-180, 180]; half a turn goes forward.
double ShortestTurn(double from, double to) {
    // From 350 to 10 the difference is -340, which becomes +20; from 0 to 270 it becomes -90.
    // Exactly -180 turns into +180.
    double turn = std::fmod(to - from, 360.0);
    if (turn > 180.0)
        turn -= 360.0;
    else if (turn <= -180.0)
        turn += 360.0;
    return turn;
}

// A program name as the server sends it: letters, digits, '_' and '-', no folder, no dot.
bool IsPlainName(const std::string& name) {
    // The name becomes part of a path in ReadProgram, so separators and dots must not get through.
    if (name.empty() || name.size() > 13)
        return false;
    for (char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_' && c != '-')
            return false;
    }
    return name[0] != '-';
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Fixed3(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

}  // namespace

CncModel::CncModel(CncMachine& machine, double timeFactor, const PlcConfig& config)
    : mMachine(machine), mTimeFactor(timeFactor > 0 ? timeFactor : 1.0), mConfig(config) {}

// Uses mBlock, the block under way, since mPc already points to the next one. Returns 0 when no
// program is active or suspended.
int CncModel::CurrentLine() const {
    if (mProgram.blocks.empty() || (mState != kActive && mState != kSuspended))
        return 0;
    return mProgram.blocks[std::min(mBlock, mProgram.blocks.size() - 1)].line;
}

bool CncModel::Allows(int code, bool startWithName) const {
    // While an abort, an end or a stop is still settling, a new select or start would be overtaken
    // by the state change that Step has yet to make.
    if (mAbortPending || mFinishPending || mStopDoneAt)
        return code == 5 || code == 1;
    switch (code) {
        case 1:
        case 5:
            return true;
        case 2:
            return mState != kActive && mState != kSuspended && !mSelectDoneAt;
        case 3:
            return mState != kActive && !mSelectDoneAt;
        case 4:
            // A suspended program is resumed by the same code that starts a fresh one.
            return mState == kStartable || mState == kSuspended ||
                   (startWithName &&
                    (mState == kUnknown || mState == kFinished || mState == kAborted));
        case 6:
            return mState == kActive;
        default:
            return false;
    }
}

// Tells whether the delayed part of a request is over. Codes without a delay of their own count as
// finished at once.
bool CncModel::Finished(int code) const {
    switch (code) {
        case 2:
            return !mSelectDoneAt;
        case 3:
            return !mDeselectDoneAt;
        case 5:
            return !mStopDoneAt && !mAbortPending;
        default:
            return true;
    }
}

// Works on its arguments alone and touches no member. The program, number and error it fills are
// what FinishSelect takes when the reading is done apart from Select.
bool CncModel::ReadProgram(const std::string& ncDir, const std::string& name, NcProgram& program,
                           std::string& error, int32_t& number) {
    namespace fs = std::filesystem;
    // Set beforehand so that every failure up to the parser reports this number, including a file
    // that is too large or unreadable.
    number = kErrFileMissing;
    if (!IsPlainName(name)) {
        error = "NC program name not allowed: " + name;
        return false;
    }
    const fs::path folder(ncDir);
    fs::path file = folder / (name + ".cnc");
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        // Any case of the name will do.
        const std::string wanted = Lower(name + ".cnc");
        bool found = false;
        // With an error code passed, a folder that cannot be opened gives an empty loop, which
        // ends as a missing file. If several names differ only in case, the first one listed is
        // taken.
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            if (Lower(entry.path().filename().string()) == wanted && entry.is_regular_file(ec)) {
                file = entry.path();
                found = true;
                break;
            }
        }
        if (!found) {
            error = "NC file missing: " + name + ".cnc";
            return false;
        }
    }
    // Checked before the buffer is allocated, since the whole file is read into memory at once.
    const uintmax_t size = fs::file_size(file, ec);
    if (ec || size > kMaxProgramBytes) {
        error = "NC file unreadable: " + file.filename().string();
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::string text(static_cast<size_t>(size), '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(size))) {
        error = "NC file unreadable: " + file.filename().string();
        return false;
    }
    NcParseError parseError;
    if (!ParseNcProgram(text, program, parseError)) {
        number = kErrSyntax;
        error = "NC syntax error in " + file.filename().string() + " line " +
                std::to_string(parseError.line) + ": " + parseError.text;
        return false;
    }
    // The name as it was asked for, not the file's own spelling; block logs and error texts use
    // it.
    program.name = name;
    return true;
}

// Ends in one of three ways: a demanded failure, a read left to ProgramToRead and FinishSelect, or
// a read done here. The state is unknown from the first line on, so Start does nothing until Step
// has made the program startable.
void CncModel::Select(const std::string& name, double nowMs, bool failSelect, bool immediate) {
    mState = kUnknown;
    mMachine.SetProbingFinished(false);
    mProbingFinishedRealMs.reset();
    // Start does not clear the offsets, so they must not be left over from the previous program
    // here.
    mOffsets.fill(0.0);
    mMachine.ReduceTurn();
    // The new program is gathered in mSelected and replaces mProgram only when Step completes the
    // select.
    mSelected = NcProgram{};
    mSelectOk = false;
    mSelectRead.reset();
    mSelectDoneAt.reset();
    if (failSelect) {
        // mSelectOk is still false, so Step ends this select in the unknown state; no error is
        // raised for it.
        mSelectDoneAt = nowMs + (immediate ? 0.0 : mConfig.Duration("select"));
    } else if (!immediate) {
        // A long program takes a while to read and check; the PLC answers its link meanwhile.
        mSelectRead = PendingRead{name, nowMs};
        return;
    } else {
        std::string error;
        int32_t number = 0;
        mSelectOk = ReadProgram(mMachine.NcDir(), name, mSelected, error, number);
        if (!mSelectOk)
            mMachine.RaiseError(number, kSourceNc, error);
        mSelectDoneAt = nowMs;
    }
    // The due time is already reached, so this call settles the state before Select returns.
    if (immediate)
        Step(nowMs, 0.0);
}

// The request stays in place after being asked for. It goes when FinishSelect accepts a result, or
// with a new Select or ResetNc.
std::optional<std::string> CncModel::ProgramToRead() const {
    if (!mSelectRead)
        return std::nullopt;
    return mSelectRead->name;
}

void CncModel::FinishSelect(const std::string& name, bool ok, NcProgram program, int32_t number,
                            const std::string& error) {
    // Drops a late result: one that arrives after ResetNc, or for program A when B has been
    // selected since.
    if (!mSelectRead || mSelectRead->name != name)
        return;
    const double atMs = mSelectRead->atMs;
    mSelectRead.reset();
    mSelectOk = ok;
    mSelected = std::move(program);
    if (!ok)
        mMachine.RaiseError(number, kSourceNc, error);
    // As long as it would have taken had the program been read the moment the select came.
    const double lines = static_cast<double>(mSelected.lines);
    // A program of 50000 lines adds 500 ms. If the reading took longer than this, the due time has
    // already passed and the next Step completes the select.
    mSelectDoneAt = atMs + mConfig.Duration("select") + lines / 100.0;
}

void CncModel::Deselect(double nowMs) {
    mMachine.SetProbingFinished(false);
    mDeselectDoneAt = nowMs + mConfig.Duration("deselect");
}

void CncModel::Start(double nowMs) {
    mMachine.SetProbingFinished(false);
    mProbingFinishedRealMs.reset();
    // Resumes in the middle of the block, as Halt kept the phase and its remaining time. Moving
    // mTime to now keeps the pause from being caught up as motion.
    if (mState == kSuspended) {
        mState = kActive;
        mTime = nowMs;
        return;
    }
    if (mState != kStartable)
        return;
    // Modal values must not carry over from the last run. A motion of -1 is treated like a feed
    // motion, and with a feed of 0 such a move in mode 94 fails until the program gives one.
    mPc = 0;
    mPhase = Phase::kNone;
    mMotion = -1;
    mFeedMode = 94;
    mFeed = 0.0;
    mR.fill(0);
    mBlocksRun = 0;
    mTime = nowMs;
    mProgramStart = nowMs;
    mMachine.Probe().BeginProgram();
    mMachine.TakeAxes(true);
    mState = kActive;
}

// A running program stands still at once, because RunProgram does not go on while mStopDoneAt is
// set, and becomes aborted when the time is up. A program that was only startable has to be
// selected again.
void CncModel::Stop(double nowMs) {
    if (mState == kActive || mState == kSuspended) {
        mStopDoneAt = nowMs + mConfig.Duration("stop");
        mPhase = Phase::kNone;
    } else if (mState == kStartable) {
        mState = kUnknown;
    }
}

void CncModel::Halt() {
    if (mState == kActive)
        mState = kSuspended;
}

void CncModel::ResetNc() {
    // Without this, a read still under way could complete a select that the reset has cancelled.
    mSelectRead.reset();
    mSelectDoneAt.reset();
    mDeselectDoneAt.reset();
    mStopDoneAt.reset();
    mAbortPending = false;
    mFinishPending = false;
    mPhase = Phase::kNone;
    mState = kUnknown;
    mMachine.TakeAxes(false);
}

// Clearing the phase ends a motion where it stands. Without an error the aborted state is entered
// at once; with one the state stays as it is until Step sees that the wait is over.
void CncModel::Abort(double nowMs, std::optional<int32_t> error, int32_t source,
                     const std::string& text) {
    (void)nowMs;
    if (mState != kActive && mState != kSuspended)
        return;
    mPhase = Phase::kNone;
    if (error) {
        // The error goes first: the aborted state follows once the server has taken it.
        mMachine.RaiseError(*error, source, text);
        mAbortPending = true;
        // Step waits for the count to rise above this: if it is 4 now, 5 releases the abort. After
        // 1000 real ms it goes on regardless.
        mAbortTaken = mMachine.ErrorsTaken();
        mAbortRealMs = mMachine.RealMs();
        return;
    }
    EnterAborted();
}

void CncModel::EnterAborted() {
    mState = kAborted;
    mMachine.TakeAxes(false);
    // A program that ends short stops the spindle it started, as every motion: the server's stop
    // waits for the spindle to stand before anything else.
    mMachine.SpindleSpeed(0.0, 1.0);
}

// The state is still active on return, with only mAbortPending set, so a caller has to leave its
// block or phase at once.
void CncModel::Fail(int32_t number, const std::string& text, double nowMs) {
    Abort(nowMs, number, number == kErrDoorSpindle ? kSourcePlc : kSourceNc, text);
}

// Takes effect only while a program runs: the line is tested in BeginBlock, the time in
// RunProgram. Each trigger is used up when it fires, and without an error the abort is immediate.
void CncModel::ArmAbort(std::optional<int> atLine, std::optional<double> afterMs,
                        std::optional<int32_t> error) {
    mAbortAtLine = atLine;
    mAbortAfterMs = afterMs;
    mAbortError = error;
}

void CncModel::Step(double nowMs, double dtMs) {
    (void)dtMs;
    // Due requests are settled before the program runs, so that a stop or abort falling due in
    // this step is not followed by more motion.
    if (mSelectDoneAt && nowMs >= *mSelectDoneAt) {
        mSelectDoneAt.reset();
        if (mSelectOk) {
            mProgram = std::move(mSelected);
            mState = kStartable;
        } else {
            mState = kUnknown;
        }
    }
    if (mDeselectDoneAt && nowMs >= *mDeselectDoneAt) {
        mDeselectDoneAt.reset();
        mState = kUnknown;
        mMachine.TakeAxes(false);
    }
    if (mStopDoneAt && nowMs >= *mStopDoneAt) {
        mStopDoneAt.reset();
        EnterAborted();
    }
    if (mAbortPending &&
        (mMachine.ErrorsTaken() > mAbortTaken || mMachine.RealMs() - mAbortRealMs >= 1000.0)) {
        mAbortPending = false;
        EnterAborted();
    }
    // Measured in real time, not PLC time, so a time factor does not shorten the wait.
    if (mFinishPending && mMachine.RealMs() >= mFinishAfterRealMs) {
        mFinishPending = false;
        mState = kFinished;
        mMachine.TakeAxes(false);
    }
    // While suspended, mTime follows the PLC clock so that no backlog builds up.
    if (mState == kActive && !mAbortPending && !mFinishPending && !mStopDoneAt)
        RunProgram(nowMs, dtMs);
    else if (mState == kSuspended)
        mTime = nowMs;
}

// mTime is the program's own clock, and this loop brings it up to nowMs. One call may pass several
// blocks: in a step of 10 ms a motion with 4 ms left ends, and the next block begins with 6 ms to
// use.
void CncModel::RunProgram(double nowMs, double dtMs) {
    (void)dtMs;
    int zeroTimeBlocks = 0;
    while (mState == kActive && !mAbortPending && !mFinishPending && !mStopDoneAt) {
        // Counted from the start of the program, with the time spent suspended included.
        if (mAbortAfterMs && mTime - mProgramStart >= *mAbortAfterMs) {
            mAbortAfterMs.reset();
            const auto error = mAbortError;
            mAbortError.reset();
            Abort(mTime, error, kSourceNc, "NC program aborted");
            return;
        }
        ProbeModel& probe = mMachine.Probe();
        // A due sample is recorded before anything else moves, so the row holds the position of
        // that moment. The margin absorbs rounding in mTime.
        if (probe.Continuous() && mTime >= probe.NextSampleAt() - 1e-9) {
            mMachine.RecordRow();
            probe.AdvanceSample();
            continue;
        }
        if (mPhase == Phase::kNone) {
            if (!BeginBlock(mTime))
                return;
            // Blocks that take no time run back to back; a loop of only such blocks yields to
            // the next task.
            if (mPhase == Phase::kNone && ++zeroTimeBlocks > 10000)
                return;
            continue;
        }
        const double left = nowMs - mTime;
        if (left <= 1e-9)
            return;
        double step = left;
        // Cuts the step at the next sample: with mTime at 10, nowMs at 20 and a sample due at 12,
        // only 2 ms are run first.
        if (probe.Continuous())
            step = std::min(step, std::max(0.0, probe.NextSampleAt() - mTime));
        switch (mPhase) {
            case Phase::kMotion: {
                // The override slows feed motions but not rapid ones. At 50 % a step of 40 ms uses
                // up 20 ms of the phase, while mTime still advances by 40.
                const double rate = mFeedMotion ? mMachine.Override() / 100.0 : 1.0;
                if (rate <= 0) {
                    mTime += step;  // a feed override of 0 holds the motion
                    break;
                }
                const double progress = std::min(step * rate, mPhaseLeft);
                mPhaseLeft -= progress;
                mTime += progress / rate;
                // One fraction serves all axes, so they start and arrive together.
                const double fraction = mPhaseTotal > 0 ? 1.0 - mPhaseLeft / mPhaseTotal : 1.0;
                std::array<double, kNcAxes> at{};
                for (int i = 0; i < kNcAxes; ++i)
                    at[i] = mFrom[i] + (mTo[i] - mFrom[i]) * fraction;
                // Takes the target itself, so that rounding in the interpolation does not carry
                // into the next block.
                if (mPhaseLeft <= 1e-9)
                    at = mTo;
                mMachine.SetPosition(at);
                if (mPhaseLeft <= 1e-9)
                    EndPhase(mTime);
                break;
            }
            case Phase::kMCode: {
                const double used = std::min(step, mPhaseLeft);
                mPhaseLeft -= used;
                mTime += used;
                if (mPhaseLeft <= 1e-9) {
                    // Read before the index moves on, as FinishMCode needs the code that has just
                    // ended. If that fails, no further code of the block is started.
                    const int code = mProgram.blocks[mBlock].mcodes[mMCodeIndex];
                    ++mMCodeIndex;
                    mPhase = Phase::kNone;
                    if (FinishMCode(code, mTime))
                        StartMCodes(mTime);
                }
                break;
            }
            case Phase::kWait: {
                // Tested before any time passes, so a spindle already at speed costs the program
                // nothing.
                if (mMachine.SpindleAtSpeed()) {
                    ++mMCodeIndex;
                    mPhase = Phase::kNone;
                    StartMCodes(mTime);
                    break;
                }
                // The limit is in milliseconds of program time; a timer of zero or less stands for
                // 10 seconds.
                int32_t limit = mMachine.Timer(17);
                if (limit <= 0)
                    limit = 10000;
                if (mTime - mWaitStarted > limit) {
                    Fail(kErrSpeed, "spindle speed not reached (M209)", mTime);
                    return;
                }
                mTime += step;
                break;
            }
            case Phase::kNone:
                break;
        }
    }
}

void CncModel::EndPhase(double nowMs) {
    mPhase = Phase::kNone;
    StartMCodes(nowMs);
}

// Runs the block's codes in order until one takes time. The index then stays on that code, and
// RunProgram comes back here once its phase is over. With no codes left the phase stays kNone,
// which makes RunProgram begin the next block.
void CncModel::StartMCodes(double nowMs) {
    const NcBlock& block = mProgram.blocks[mBlock];
    while (mPhase == Phase::kNone && mMCodeIndex < block.mcodes.size() && mState == kActive &&
           !mAbortPending && !mFinishPending) {
        const int code = block.mcodes[mMCodeIndex];
        if (!BeginMCode(code, nowMs))
            return;
        if (mPhase != Phase::kNone)
            return;
        ++mMCodeIndex;
        if (!FinishMCode(code, nowMs))
            return;
    }
}

// Returns false when the program must not go on in this call: it ended, was aborted or failed. A
// true result may still leave a phase for RunProgram to work off.
bool CncModel::BeginBlock(double nowMs) {
    if (mPc >= mProgram.blocks.size()) {
        FinishProgram(nowMs);
        return false;
    }
    // Advanced before the block is carried out, so that the loop blocks below can overwrite it.
    mBlock = mPc++;
    mMCodeIndex = 0;
    ++mBlocksRun;
    const NcBlock& block = mProgram.blocks[mBlock];
    mMachine.LogBlock(mProgram.name, block.line, nowMs);
    // Compared with >= because the line asked for may hold no block; the next one that does then
    // triggers the abort.
    if (mAbortAtLine && block.line >= *mAbortAtLine) {
        mAbortAtLine.reset();
        const auto error = mAbortError;
        mAbortError.reset();
        Abort(nowMs, error, kSourceNc, "NC program aborted at line " + std::to_string(block.line));
        return false;
    }
    switch (block.kind) {
        case NcBlock::Kind::kAssign:
            mR[block.variable] = block.value;
            return true;
        case NcBlock::Kind::kWhile:
            // On zero, execution goes on behind the loop's end: with the end at block 9, mPc
            // becomes 10.
            if (mR[block.variable] == 0)
                mPc = block.partner + 1;
            return true;
        case NcBlock::Kind::kEndWhile:
            // Goes back to the loop's head, which tests the variable again.
            mPc = block.partner;
            return true;
        case NcBlock::Kind::kWords:
            break;
    }
    // Feed mode, feed and motion are modal: a block that leaves them out keeps the values of
    // earlier blocks.
    if (block.feedMode > 0)
        mFeedMode = block.feedMode;
    if (block.feed)
        mFeed = *block.feed;
    if (block.speed && !mMachine.SpindleSpeed(*block.speed, mTimeFactor)) {
        Fail(kErrDoorSpindle, "spindle with the door open", nowMs);
        return false;
    }
    if (block.motion >= 0)
        mMotion = block.motion;
    // The axis words set offsets here and move nothing. Axes not named keep the offset they had.
    if (block.setOffsets) {
        for (int i = 0; i < kNcAxes; ++i) {
            if ((block.axisMask & (1u << i)) != 0)
                mOffsets[i] = block.axes[i];
        }
    } else if (block.axisMask != 0) {
        const MachinePosition now = mMachine.Position();
        mFrom = {now.x, now.y, now.z, now.b, now.c};
        // Axes the block does not name stay where they are.
        mTo = mFrom;
        for (int i = 0; i < kNcAxes; ++i) {
            if ((block.axisMask & (1u << i)) == 0)
                continue;
            mTo[i] = block.axes[i] + mOffsets[i];
            // With C at 350 and a programmed 10, the target becomes 370, so the interpolation
            // turns 20 forward instead of 340 back.
            if (i == kAxisC)
                mTo[i] = mFrom[i] + ShortestTurn(mFrom[i], mTo[i]);
            // Checked for the named axes before the phase is set, so a block that breaks one limit
            // moves no axis at all.
            if (!mMachine.WithinLimits(i, mTo[i])) {
                Fail(kErrSoftLimit,
                     "soft limit of " + std::string(kAxisLetters[i]) + " (" + Fixed3(mTo[i]) +
                         ") in " + mProgram.name + " line " + std::to_string(block.line),
                     nowMs);
                return false;
            }
        }
        double seconds = 0.0;
        // The slowest axis sets the time of a rapid move: X needing 0.2 s and Z needing 0.3 s both
        // take 0.3 s.
        if (mMotion == 0) {
            for (int i = 0; i < kNcAxes; ++i)
                seconds = std::max(seconds, std::fabs(mTo[i] - mFrom[i]) / mConfig.rapidRates[i]);
            mFeedMotion = false;
        } else {
            if (mFeedMode == 93) {
                // In mode 93 the feed is a number of moves per minute: F30 gives 2 seconds,
                // whatever the distance.
                seconds = mFeed > 0 ? 60.0 / mFeed : 0.0;
            } else {
                double length =
                    std::sqrt(std::pow(mTo[0] - mFrom[0], 2) + std::pow(mTo[1] - mFrom[1], 2) +
                              std::pow(mTo[2] - mFrom[2], 2));
                // The rotary axes count only when X, Y and Z stand still; a mixed move is timed by
                // its linear path alone.
                if (length <= 1e-12)
                    length = std::hypot(mTo[3] - mFrom[3], mTo[4] - mFrom[4]);
                if (length > 1e-12 && mFeed <= 0) {
                    Fail(kErrSyntax,
                         "no feed for G01 in " + mProgram.name + " line " +
                             std::to_string(block.line),
                         nowMs);
                    return false;
                }
                // The feed is per minute: 10 units at F600 take 1 second.
                seconds = length > 1e-12 ? length / (mFeed / 60.0) : 0.0;
            }
            mFeedMotion = true;
        }
        const double ms = Scaled(seconds * 1000.0);
        if (ms > 1e-9) {
            mPhase = Phase::kMotion;
            mPhaseLeft = mPhaseTotal = ms;
            return true;
        }
        // A move that takes no time is set directly, and its M codes then start below without
        // waiting for EndPhase.
        mMachine.SetPosition(mTo);
    }
    StartMCodes(nowMs);
    // A failed M code can leave the state active with an abort pending, so RunProgram tests the
    // pending flags itself.
    return mState == kActive;
}

// Gives the commands for a code and sets how long its phase lasts; with no time to wait,
// StartMCodes finishes it at once. Returns false only when the code ended the program.
bool CncModel::BeginMCode(int code, double nowMs) {
    ProbeModel& probe = mMachine.Probe();
    const double tipsOpen = Scaled(mConfig.Duration("tips-open"));
    const double tipsClose = Scaled(mConfig.Duration("tips-close"));
    // Looks at where the tips are headed, not where they are, so tips still closing count as
    // closed.
    const bool tipsClosed = probe.UpperTip().Target() == 0 || probe.LowerTip().Target() == 0;
    auto openTips = [&]() {
        probe.UpperTip().Command(1, nowMs, tipsOpen);
        probe.LowerTip().Command(1, nowMs, tipsOpen);
    };
    double ms = 0.0;
    switch (code) {
        case 200:
        case 201:
            mMachine.Mister(code == 200);
            ms = Scaled(mConfig.Duration("mister"));
            break;
        case 204:
            probe.StartContinuous(nowMs, mMachine.SampleRate());
            break;
        case 205:
            // The recording is closed before the tips open, so no row is taken with the tips
            // leaving the surface.
            FinishRecording();
            openTips();
            ms = tipsOpen;
            break;
        case 206: {
            double first = 0.0;
            // Closed tips are opened before the unit moves. With 200 ms to open and 500 ms to
            // lower, the phase and the unit's command last 700 ms.
            if (tipsClosed) {
                openTips();
                first = tipsOpen;
            }
            ms = first + Scaled(mConfig.Duration("unit-lower"));
            probe.Unit().Command(1, nowMs, ms);
            break;
        }
        case 207: {
            double first = 0.0;
            if (tipsClosed) {
                openTips();
                first = tipsOpen;
            }
            ms = first + Scaled(mConfig.Duration("unit-raise"));
            probe.Unit().Command(0, nowMs, ms);
            break;
        }
        case 208:
        case 217:
            openTips();
            ms = tipsOpen;
            break;
        case 209:
            // The length of this wait is unknown, so it has a phase of its own and returns before
            // the timed one is set.
            mPhase = Phase::kWait;
            mWaitStarted = nowMs;
            return true;
        case 210:
        case 211:
            probe.UpperTip().Command(0, nowMs, tipsClose);
            // M211 closes the upper tip alone. The timer adds a dwell after closing, and a
            // negative value counts as none.
            if (code == 210)
                probe.LowerTip().Command(0, nowMs, tipsClose);
            ms = tipsClose + Scaled(std::max(0, mMachine.Timer(16)));
            break;
        case 212:
            probe.EndStations();
            break;
        case 213:
            probe.StartStations();
            break;
        case 214:
            ms = Scaled(mConfig.Duration("station-settle"));
            break;
        case 215:
        case 216:
            probe.PauseContinuous(code == 215);
            break;
        case 30:
            // Codes after M30 in the same block are not run.
            FinishProgram(nowMs);
            return false;
        default:
            break;
    }
    if (ms > 1e-9) {
        mPhase = Phase::kMCode;
        mPhaseLeft = ms;
    }
    return true;
}

bool CncModel::FinishMCode(int code, double nowMs) {
    ProbeModel& probe = mMachine.Probe();
    // Can only be judged once the closing time and the dwell are over, which is why it is not
    // tested in BeginMCode.
    if ((code == 210 || code == 211) && !mMachine.TipsReachSurfaces()) {
        Fail(kErrTips, "probe tips not closed (M" + std::to_string(code) + ")", nowMs);
        return false;
    }
    // The row is taken after the settling time, and only while station recording is on.
    if (code == 214 && probe.Stations())
        mMachine.RecordRow();
    return true;
}

// A probe file that cannot be finished raises an error but does not stop the program, and the
// finished flag is still set.
void CncModel::FinishRecording() {
    std::string error;
    if (!mMachine.Probe().Finish(mMachine.NcDir(), error))
        mMachine.RaiseError(9006, kSourcePlc, error);
    mMachine.SetProbingFinished(true);
    mProbingFinishedRealMs = mMachine.RealMs();
}

void CncModel::FinishProgram(double nowMs) {
    (void)nowMs;
    // Covers a program that ends without M205, so that its recording is still closed.
    if (mMachine.Probe().Recording())
        FinishRecording();
    mPhase = Phase::kNone;
    if (mProbingFinishedRealMs) {
        // The probe file and the finished flag are out at least 100 real ms before the end.
        mFinishPending = true;
        mFinishAfterRealMs = *mProbingFinishedRealMs + 100.0;
        // Ends the program at once if the 100 ms have already passed. This nested call cannot run
        // blocks: either mFinishPending still holds them back or the state is already finished.
        Step(nowMs, 0.0);
        return;
    }
    mState = kFinished;
    mMachine.TakeAxes(false);
}

}  // namespace plcsim
