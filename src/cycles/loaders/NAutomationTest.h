#pragma once
// The loader test: exercises the tray loader without edging. Each loop takes a lens from the tray
// into the machine, exchanges it for a second lens, gives the lenses back, moves the tray along
// and sends it back to the first stopper, until stopped. The endurance run counts the loops; the
// step run pauses before each arm step (state 4) until the operator asks for the next one
// (NextStep, back to state 3). With loader kind 2 only the conveyor moves.
//
// Observers get the frame's hints, 4 and 3 around each step pause, and 0 after each loop and for
// each change the arm reports.
//
// Threads: the frame runs on "Cycle"; NextStep, Stop and the mode setters come from the
// diagnostics screen; Update runs on the arm's notifying thread. The pause flag and its semaphore
// go together under one lock.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "src/cycles/NCycle.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NObserver.h"
#include "src/utils/core/NSemaphore.h"

class NConveyorPart;
class NLoaderArmPart;

class NAutomationTest : public NCycle, public NObserver {
public:
    // The base state while the test waits for the next step.
    static constexpr int32_t kWaitingForStep = 4;
    static constexpr int32_t kLensLost = 20030;

    // The loader test over what NCycleMachine offers (the loader's parts among them).
    explicit NAutomationTest(NCycleMachine* machine);
    ~NAutomationTest() override;

    NAutomationTest(const NAutomationTest&) = delete;
    NAutomationTest& operator=(const NAutomationTest&) = delete;

    void SetEnduranceMode(bool on) { mEnduranceMode.store(on); }
    void SetStepMode(bool on) { mStepMode.store(on); }
    bool IsEnduranceMode() const { return mEnduranceMode.load(); }
    bool IsStepMode() const { return mStepMode.load(); }
    bool IsWaitingForStep() const;
    int32_t GetLoopCount() const { return mLoopCount.load(); }
    // Lets exactly one step pause pass; nothing when the test does not wait.
    void NextStep();
    // Releases a pending step pause, then the frame's stop.
    void Stop() override;

    void Update(NObservable* source, NHint hint) override;

protected:
    void GetCycleReadyToStart() override;
    void EndCycle() override;
    void RunCycle() override;

private:
    void RunConveyorOnly();
    // The loop's steps; each returns false once stopped.
    bool WaitForTrayAtFirstStopper();
    bool TestPut(int position);
    bool TestExchange(int takePosition, int putPosition);
    bool TestGet(int position);
    // A step pause (step mode only) followed by the stop check: false when stopped.
    bool StepPause();
    // The step, then its name logged.
    template <typename F>
    void Step(const char* name, F step);
    void CheckCup1() const;
    void DoorOpen();
    void DoorClose();
    void PostLoop();
    int32_t LoaderType() const;
    NLoaderArmPart& Arm() const;
    NConveyorPart& Conveyor() const;

    NLogSource mTestLog{"AutomationTest"};
    NSemaphore mPauseSemaphore{"AutoTestPause", 0, 1};
    std::atomic<bool> mEnduranceMode{false};
    std::atomic<bool> mStepMode{false};
    // guards mPaused together with the release of the pause semaphore
    mutable std::mutex mPauseLock;
    bool mPaused = false;
    std::atomic<int32_t> mLoopCount{0};
};
