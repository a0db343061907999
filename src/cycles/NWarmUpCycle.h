#pragma once
// The warm-up of the spindle: it makes sure a milling tool is in the spindle, exercises the lens
// clamp, moves the spindle to its warm-up position and runs the motor at three rising speeds for
// set times. The warm-up dialog builds it with a duration kind, observes it like any cycle, and
// polls its step, the running speed and the time left.
//
// Step codes (GetStep): 1 closing the front door, 2-5 raising and lowering the lens clamp, 6
// loading a milling tool, 7 and 8 moving to the warm-up position, 9-11 spinning at the first,
// second and third speed, 12 stopping the spindle, 13 opening the front door, 14 done, 15
// refused (door not closed, probe lowered).
//
// Threads: the cycle's thread writes the progress values; the dialog reads them from the UI
// thread, so each is an atomic.

#include <atomic>
#include <cstdint>

#include "src/cycles/NCycle.h"
#include "src/utils/core/NLog.h"

class NCycleMachine;

class NWarmUpCycle : public NCycle {
public:
    static constexpr int32_t kProbeLowered = 6303;
    static constexpr int32_t kToolNotTaken = 6302;
    // The top speed in thousands of revolutions per minute; the first two steps run at half
    // and at four fifths of it.
    static constexpr int32_t kTopSpeed = 30;
    static constexpr int32_t kStepDone = 14;
    static constexpr int32_t kStepRefused = 15;
    // How long the ending waits for the machine to release the front door once the spindle is
    // off, ms.
    static constexpr uint32_t kDoorReleaseMs = 10000;
    // How long the ending waits for a spindle it started to read as turning, ms.
    static constexpr uint32_t kSpindleSeenMs = 2000;

    // kind: 0 none, 2 ten minutes, 3 fifteen, 4 ninety, 1 and every other value five minutes.
    NWarmUpCycle(NCycleMachine* machine, int32_t kind);
    ~NWarmUpCycle() override;

    int32_t GetTotalSeconds() const;
    // The total less the whole seconds since the last progress point; 0 once done.
    int32_t GetRemainingSeconds() const;
    int32_t GetStep() const { return mStep.load(); }
    int32_t GetCurrentSpeed() const { return mCurrentSpeed.load(); }
    bool IsCompleted() const { return mCompleted.load(); }
    // Minutes and speeds (thousands of revolutions per minute) of the spinning step 1, 2 or 3.
    int32_t GetStepMinutes(int32_t step) const;
    int32_t GetStepSpeed(int32_t step) const;

protected:
    void GetCycleReadyToStart() override;
    void RunCycle() override;
    void EndCycle() override;

private:
    // The body's steps up to the spinning; false when the body ends early.
    bool Prepare();
    bool LoadMill();
    bool ExerciseLensClamp();
    bool MoveToWarmUpPosition();
    void Spin();
    void NoteTime();
    // Turns the spindle off and waits until it has stopped.
    void TurnSpindleOff();
    // Ends the body refused, with the step that tells the dialog so.
    void Refuse();

    NLogSource mWarmUpLog{"NWarmUpCycle"};
    std::atomic<int32_t> mStep{0};
    int32_t mDurations[3] = {0, 0, 0};
    int32_t mSpeeds[3] = {0, 0, 0};
    std::atomic<int32_t> mStepDuration{0};
    std::atomic<uint32_t> mStepStart{0};
    std::atomic<uint32_t> mProgressTime{0};
    std::atomic<int32_t> mCurrentSpeed{0};
    std::atomic<bool> mCompleted{false};
    // The body started the spindle (used on the cycle's thread only).
    bool mSpindleCommanded = false;
};
