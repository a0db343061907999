#pragma once
// The frame of every machine cycle that runs on the machine itself (edging cycle, tool changer,
// warm-up, calibrations, loader cycles, machine tests). A cycle is an observable thread "Cycle":
// built suspended on the thread that wants the work done, started once, it checks and locks the
// machine, prepares it, runs its body, ends and opens the front door. Each step is a virtual
// operation a kind overrides. Observers receive the new state as the hint (2, 3, 5, 6), both
// error states as 1000; they are called on the cycle's thread. Every started frame ends with the
// hint 6: a start the machine refuses notifies 1000 and then 6 while its state stays in error.
//
// Failures: an NCycleException is recoverable (state 1001), any other NException unrecoverable
// (state 1000), anything else unrecoverable with the number 1. The error numbers outlive the run.
//
// Threads: the frame runs on "Cycle"; Start, Stop, AbruptStop and the getters are called from
// the screens, the hardware monitor, the machine's automation or a parent cycle. The state, the
// stop request and the error numbers are atomics, so a stop is seen at the body's next poll.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "src/utils/core/NLog.h"
#include "src/utils/core/NObserver.h"
#include "src/utils/core/NThread.h"

class NCycleMachine;

class NCycle : public NObservable, public NThread {
public:
    // The frame's states in their order; a kind may add states of its own between them.
    enum State : int32_t {
        kReady = 1,
        kPreparing = 2,
        kRunning = 3,
        kEnding = 5,
        kFinished = 6,
        kUnrecoverableError = 1000,
        kRecoverableError = 1001,
    };
    // The hint observers receive for either error state.
    static constexpr NHint kErrorHint = 1000;
    // The error number of a failure that is not an NException.
    static constexpr int32_t kUnknownError = 1;
    // Minutes after which the preparation homes the C axis again.
    static constexpr uint32_t kCHomingAgeMinutes = 1440;
    static constexpr double kHomeSpeed = 250.0;

    // The cycle object whose steps the thread runs is the kind itself (pass `this`). Every
    // cycle drives the machine through what NCycleMachine offers, the frame's own steps as its
    // kinds' bodies.
    NCycle(NCycleMachine* parts, NCycle* cycle);
    // Waits for the thread to end first: a started cycle is destroyed only after its frame.
    ~NCycle() override;

    // Runs the frame once; refused ("can't start: cycle not ready") unless the state is 1.
    virtual void Start();
    // For a cycle run inside or on behalf of another that already holds the machine: no machine
    // check, no lock, no front door at the end.
    void StartWithoutMachine();
    virtual void Stop();
    virtual void AbruptStop();
    virtual void RecoverableError(int32_t number);
    virtual void UnrecoverableError(int32_t number);

    int32_t GetState() const { return mState.load(); }
    bool IsInError() const { return HasMachineError() || HasCycleError(); }
    bool HasMachineError() const { return mMachineErrorCode.load() != 0; }
    bool HasCycleError() const { return mCycleErrorCode.load() != 0; }
    int32_t GetMachineErrorCode() const { return mMachineErrorCode.load(); }
    int32_t GetCycleErrorCode() const { return mCycleErrorCode.load(); }
    bool IsWithoutMachine() const { return mWithoutMachine.load(); }
    bool IsStopping() const { return mStop.load(); }
    NCycleMachine* GetParts() const { return mParts; }

    // Polls once a second (program time), at most `seconds` times, until the state is 6.
    void WaitUntilFinished(int32_t seconds) const;

protected:
    // The frame (the thread's body); no kind overrides it.
    virtual void Execute();
    virtual void GetCycleReadyToStart();
    virtual void EndCycle();
    virtual void RunCycle() = 0;

    void SetState(int32_t state);
    // Tower lights: all off, then the one light on.
    void ErrorLights();
    void Lights(int32_t light, bool blinking);
    // Turns the spindle off when it runs and waits for it to report off.
    void SpindleOff();
    // Runs a step: NCycleException → recoverable, other NException → unrecoverable with its
    // number, anything else → unrecoverable 1; the spindle is turned off first when asked.
    template <typename F>
    void Guarded(F step, bool spindleOffOnError);

    void SetStopFlag(bool stop);
    // Sends a program's start (`start`) unless the cycle is stopping, as one step against Stop
    // and AbruptStop: a stop raises its flag either before the look, and the start is not sent,
    // or after the start has gone, and the stop's own command follows it and ends the program.
    // Otherwise a stop asked for while the start was on its way could reach the machine first,
    // and the program would run after it. False (nothing sent) when the cycle is stopping.
    bool StartUnlessStopping(const std::function<void()>& start);
    // Waits (program time, bounded) until every Stop or AbruptStop under way has told the motion:
    // the body, seeing the stop flag, moves nothing before the machine has the stop, however late
    // the thread that asked for it gets on.
    void WaitForStopDelivered() const;
    void SetKeepMotionOnStop(bool keep) { mKeepMotionOnStop.store(keep); }
    bool IsKeepMotionOnStop() const { return mKeepMotionOnStop.load(); }
    void EnableCollisionDetection();

    NLogSource mLog{"Cycle"};

private:
    void Run() override { Execute(); }
    void StopMotion();
    void OpenFrontDoorAtEnd();

    NCycle* mCycle;
    std::atomic<int32_t> mMachineErrorCode{0};
    std::atomic<int32_t> mCycleErrorCode{0};
    std::atomic<bool> mWithoutMachine{false};
    NCycleMachine* mParts;
    std::atomic<bool> mStop{true};
    // held while a stop raises its flag and while a program's start looks at it and is sent
    std::mutex mStartLock;
    // Stops asked for and not yet passed on to the motion.
    std::atomic<int32_t> mStopsUnderWay{0};
    std::atomic<bool> mKeepMotionOnStop{false};
    std::atomic<int32_t> mState{0};
};
