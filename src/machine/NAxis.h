#pragma once
// The machine's axes and motion board as seen by the coordinate system, the cycles and the
// screens: five axes X, Y, Z (mm) and the rotary B and C (degrees), found on the motion board by
// their letters. The server-link implementations are BnrAxis and BnrMotionSystem.

#include <atomic>
#include <cstdint>
#include <memory>

#include "src/utils/core/NException.h"

// A range of allowed values; a side that is not set accepts everything.
class NAxisLimit {
public:
    void SetMinimum(double minimum);
    void SetMaximum(double maximum);
    void SetRange(double minimum, double maximum);
    double GetMinimum() const { return mMinimum; }
    double GetMaximum() const { return mMaximum; }
    bool IsMinimumSet() const { return mMinimumSet; }
    bool IsMaximumSet() const { return mMaximumSet; }

private:
    double mMinimum = 0.0;
    bool mMinimumSet = false;
    double mMaximum = 0.0;
    bool mMaximumSet = false;
};

// A value outside an axis' limits: 31002 position, 31003 acceleration, 31004 deceleration, 31005
// speed. Nothing has been sent when it is thrown.
class NAxisException : public NException {
public:
    static constexpr int32_t kPosition = 31002;
    static constexpr int32_t kAcceleration = 31003;
    static constexpr int32_t kDeceleration = 31004;
    static constexpr int32_t kSpeed = 31005;
    static constexpr int32_t kMotionTimeout = 31006;

    explicit NAxisException(int32_t number) : NException(number, std::string()) {}
};

// Answer codes of the axis and motion-board operations.
namespace NMotionResult {
inline constexpr int32_t kDone = 0;
inline constexpr int32_t kReached = 1;
inline constexpr int32_t kTimeout = 2;
inline constexpr int32_t kNotSupported = 3;
inline constexpr int32_t kFailed = 4;
inline constexpr int32_t kBusy = 5;
inline constexpr int32_t kNotConfirmed = 7;
inline constexpr int32_t kStopped = 8;
}  // namespace NMotionResult

class NAxis {
public:
    // Axis index with the server: 0 X, 1 Y, 2 Z, 3 B, 4 C.
    explicit NAxis(int32_t index) : mIndex(index) {}
    virtual ~NAxis() = default;
    NAxis(const NAxis&) = delete;
    NAxis& operator=(const NAxis&) = delete;

    // Prepares the axis for use; 0.
    virtual int32_t Initialize() = 0;
    // Checks each value against its limits (throws NAxisException), then starts the move; 0.
    virtual int32_t MoveAbsolute(double position, double speed, double acceleration,
                                 double deceleration) = 0;
    virtual int32_t MoveRelative(double distance, double speed, double acceleration,
                                 double deceleration) = 0;
    // Asks a wait for the move end to stop; may be called from another thread.
    virtual int32_t Stop() = 0;
    // 1 finished, 2 timed out, 8 stopped by request.
    virtual int32_t WaitForMoveDone(uint32_t timeoutMs) = 0;
    virtual int32_t GetIndex() const { return mIndex; }
    virtual double GetPosition() = 0;
    virtual bool IsMoveDone() = 0;
    virtual bool IsAtPosition(double value) = 0;
    virtual bool IsAtLimit() = 0;
    virtual bool IsAtHomeSwitch() = 0;
    virtual bool IsHomed() = 0;
    // References the axis; 0. The caller checks IsHomed.
    virtual int32_t Home() = 0;
    // More than that many minutes have passed since the last homing.
    virtual bool IsHomingOlderThan(uint32_t minutes) = 0;

    // False when the minimum is set and the value lies below it, or the maximum is set and the
    // value lies above it.
    static bool IsWithinLimit(const NAxisLimit& limit, double value);

    NAxisLimit& GetPositionLimits() { return mPositionLimits; }
    NAxisLimit& GetSpeedLimits() { return mSpeedLimits; }
    NAxisLimit& GetAccelerationLimits() { return mAccelerationLimits; }
    NAxisLimit& GetDecelerationLimits() { return mDecelerationLimits; }
    const NAxisLimit& GetPositionLimits() const { return mPositionLimits; }
    enum AxisState : int32_t { kCreated = 0, kInitialising = 1, kInitialised = 2 };
    int32_t GetState() const { return mState.load(); }

protected:
    void SetState(int32_t state) { mState.store(state); }
    // The limit checks of a move, in the order position, speed, acceleration, deceleration.
    void CheckMove(double position, double speed, double acceleration, double deceleration) const;

private:
    // Filled by the machine after construction and kept for the life of the program.
    NAxisLimit mPositionLimits;
    NAxisLimit mSpeedLimits;
    NAxisLimit mAccelerationLimits;
    NAxisLimit mDecelerationLimits;
    const int32_t mIndex;
    std::atomic<int32_t> mState{0};
};

class NMotionBoard {
public:
    NMotionBoard() = default;
    // Deletes its axes.
    virtual ~NMotionBoard() = default;
    NMotionBoard(const NMotionBoard&) = delete;
    NMotionBoard& operator=(const NMotionBoard&) = delete;

    // Switches the drives on and initialises every axis: true and state 2, or false and state 3.
    virtual bool Initialize() = 0;
    // Resets and homes through the PLC: 0 done, 5 board not ready, 7 not confirmed.
    virtual int32_t Reset() = 0;
    // Stops every axis and the running program.
    virtual void Stop() = 0;

    // Files the axis under the letter (replacing one filed there before).
    void AddAxis(std::unique_ptr<NAxis> axis, char letter);
    NAxis* GetAxis(char letter) const;
    bool AreAllAxesHomed() const;
    enum BoardState : int32_t { kCreated = 0, kInitialising = 1, kReady = 2, kFailed = 3 };
    int32_t GetState() const { return mState.load(); }

protected:
    void SetState(int32_t state) { mState.store(state); }
    // The axes in the order of their letters' codes.
    template <typename F>
    void ForEachAxis(F f) const {
        for (const std::unique_ptr<NAxis>& axis : mAxes) {
            if (axis != nullptr) {
                f(*axis);
            }
        }
    }

private:
    std::unique_ptr<NAxis> mAxes[256];
    std::atomic<int32_t> mState{0};
};
