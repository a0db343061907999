#pragma once
// The CNC: selects, starts, halts and stops NC programs and runs them over PLC time. Blocks run
// back to back; axes are interpolated linearly over a block's duration; M-codes drive the
// probe, the spindle wait and the recordings. The state is BRInfo[11]: 0 nothing selected,
// 1 startable, 2 active, 3 finished, 4 suspended, 5 aborted.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/plcsim/NcProgram.h"
#include "platform/plcsim/ProbeModel.h"

namespace plcsim {

// What the CNC needs of the rest of the machine.
class CncMachine {
public:
    virtual ~CncMachine() = default;
    virtual MachinePosition Position() const = 0;
    virtual void SetPosition(const std::array<double, kNcAxes>& position) = 0;
    virtual void TakeAxes(bool taken) = 0;
    // Brings C into one turn without motion (at select).
    virtual void ReduceTurn() = 0;
    virtual bool WithinLimits(int axis, double value) const = 0;
    // The S word: starts or stops the spindle without waiting. False when it may not start.
    virtual bool SpindleSpeed(double rpm, double rampFactor) = 0;
    virtual bool SpindleAtSpeed() const = 0;
    virtual int32_t Timer(int index) const = 0;
    virtual int32_t Override() const = 0;
    virtual void Mister(bool on) = 0;
    virtual ProbeModel& Probe() = 0;
    // Reads the probe at the current position and records one row.
    virtual void RecordRow() = 0;
    // Whether the closed tips reach their surfaces within their travel.
    virtual bool TipsReachSurfaces() = 0;
    virtual double SampleRate() const = 0;
    virtual void RaiseError(int32_t number, int32_t source, const std::string& text) = 0;
    virtual uint64_t ErrorsTaken() const = 0;
    virtual void SetProbingFinished(bool finished) = 0;
    virtual double RealMs() const = 0;
    virtual const std::string& NcDir() const = 0;
    virtual void LogBlock(const std::string& program, int line, double plcMs) = 0;
};

class CncModel {
public:
    enum State { kUnknown = 0, kStartable, kActive, kFinished, kSuspended, kAborted };

    CncModel(CncMachine& machine, double timeFactor, const PlcConfig& config);

    int GetState() const { return mState; }
    const std::string& ProgramName() const { return mProgram.name; }
    // The file line of the block running (0 when none).
    int CurrentLine() const;
    // Blocks begun since the program started (a loop counts its blocks each time round).
    uint64_t BlocksRun() const { return mBlocksRun; }

    // Whether a request code 1..6 may be taken now.
    bool Allows(int code, bool startWithName) const;
    void Deselect(double nowMs);
    // Selects a program. immediate: the select of a start with a name, which reads and checks
    // the program at once (an error is raised here: 9001, 9002). Otherwise the program is read
    // later, by whoever runs the tasks, without the machine's lock (ProgramToRead, then
    // FinishSelect, before the next task).
    void Select(const std::string& name, double nowMs, bool failSelect, bool immediate = false);
    // The program a select waits to have read, if any.
    std::optional<std::string> ProgramToRead() const;
    // Completes the select waiting for this program with what reading it gave (ok false: the
    // error is raised with number and text). Nothing when that select was reset meanwhile.
    void FinishSelect(const std::string& name, bool ok, NcProgram program, int32_t number,
                      const std::string& error);
    // Reads and checks "<ncDir>/<name>.cnc" (any case of the name); false gives the error's
    // number (9001 missing or unreadable, 9002 syntax) and text. Touches no machine state.
    static bool ReadProgram(const std::string& ncDir, const std::string& name, NcProgram& program,
                            std::string& error, int32_t& number);
    void Start(double nowMs);
    void Stop(double nowMs);
    void Halt();
    void ResetNc();
    // Abort by E-stop or a door opened under the turning spindle: at once, with the error
    // raised first when one is given.
    void Abort(double nowMs, std::optional<int32_t> error, int32_t source, const std::string& text);
    // Whether the last request of a code has finished (its Status returns to 0).
    bool Finished(int code) const;

    // Fault cnc-abort: at a block number (file line) or after a time from the start.
    void ArmAbort(std::optional<int> atLine, std::optional<double> afterMs,
                  std::optional<int32_t> error);

    // One task: advances selection, stopping, the hand-over of an abort, and the program.
    void Step(double nowMs, double dtMs);

private:
    enum class Phase { kNone, kMotion, kWait, kMCode };

    void Fail(int32_t number, const std::string& text, double nowMs);
    // State 5: axes released and the spindle stopped.
    void EnterAborted();
    void RunProgram(double nowMs, double dtMs);
    // Takes the next block: answers false when the program ended or failed.
    bool BeginBlock(double nowMs);
    bool BeginMCode(int code, double nowMs);
    bool FinishMCode(int code, double nowMs);
    void FinishProgram(double nowMs);
    void FinishRecording();
    void StartMCodes(double nowMs);
    void EndPhase(double nowMs);
    void SampleUntil(double untilMs);
    double Scaled(double ms) const { return ms * mTimeFactor; }

    CncMachine& mMachine;
    double mTimeFactor;
    const PlcConfig& mConfig;

    int mState = kUnknown;
    NcProgram mProgram;
    size_t mPc = 0;
    Phase mPhase = Phase::kNone;
    size_t mBlock = 0;  // the block in work
    size_t mMCodeIndex = 0;
    double mPhaseLeft = 0.0;  // ms of the motion or M-code left
    double mPhaseTotal = 0.0;
    std::array<double, kNcAxes> mFrom{};
    std::array<double, kNcAxes> mTo{};
    bool mFeedMotion = false;  // G01: scaled by the feed override
    int mWaitCode = 0;         // M209's wait, or 0
    double mWaitStarted = 0.0;
    double mTime = 0.0;  // PLC time the program has reached
    uint64_t mBlocksRun = 0;

    int mMotion = -1;
    int mFeedMode = 94;
    double mFeed = 0.0;
    std::array<double, kNcAxes> mOffsets{};
    std::array<int, 10> mR{};
    double mProgramStart = 0.0;

    // Requests in progress.
    // A select whose program is still to be read: its program name and the PLC time it came.
    struct PendingRead {
        std::string name;
        double atMs = 0.0;
    };
    std::optional<PendingRead> mSelectRead;
    std::optional<double> mSelectDoneAt;
    NcProgram mSelected;
    bool mSelectOk = false;
    std::optional<double> mDeselectDoneAt;
    std::optional<double> mStopDoneAt;
    bool mStartPending = false;

    // An abort waiting for its error to be taken (or a real second).
    bool mAbortPending = false;
    uint64_t mAbortTaken = 0;
    double mAbortRealMs = 0.0;
    // A finish waiting for the probing-finished gap.
    bool mFinishPending = false;
    double mFinishAfterRealMs = 0.0;
    std::optional<double> mProbingFinishedRealMs;

    std::optional<int> mAbortAtLine;
    std::optional<double> mAbortAfterMs;
    std::optional<int32_t> mAbortError;
};

}  // namespace plcsim
