#pragma once
// The one route every NC program's motion takes: the program writers say what the machine is to
// do (feed, inverse-time feed, a move, the spindle speed, an M-code, the end), the route keeps the
// modal state (feed, inverse time, where the program has left the axes) and hands each step, in
// order, to the stages on it. The pieces that used to live in one writer are stages: the limit
// and collision check (NMotionCheck), the NC file (NNcFileWriter), the time estimate
// (NMotionTimeEstimate) and, for tests, a trace of the steps (NMotionTrace). A stage may stop a
// step (a file that is not open) or refuse it by throwing (a move outside the limits); the
// stages after it then do not see it.
//
// A route, its stages and the program they make are used on one thread.

#include <cstdint>
#include <string>
#include <vector>

#include "src/machine/NCoordinateSystemPosition.h"

struct NMotionStep {
    enum class Kind {
        // The feed word ("F"), value in units per minute.
        kFeed,
        kInverseTimeOn,
        kInverseTimeOff,
        // Sets the axes' position without moving ("G92").
        kSetPosition,
        // A straight move of the axes in the mask at the route's feed.
        kMove,
        // The spindle speed ("S"), value in revolutions per minute.
        kSpindle,
        // An M-code, value its number.
        kMCode,
        // The end of the program ("M30").
        kEnd,
    };

    Kind kind = Kind::kFeed;
    double value = 0.0;
    // Where the move starts and ends (kSetPosition: the position set).
    NCS_AxisPosition from;
    NCS_AxisPosition to;
    // Axis mask of a move: 1 X, 2 Y, 4 Z, 8 B, 16 C.
    int32_t axisMask = 31;
    // A move to check for collisions whatever its length.
    bool alwaysCheck = false;
    // The feed word of a move (units per minute, or 60 / seconds in inverse-time mode) and
    // whether the route is in inverse-time mode.
    double feed = 0.0;
    bool inverseTime = false;
};

// The NC text of a step, character for character as the CNC reads it.
std::string FormatNcLine(const NMotionStep& step);

class NMotionStage {
public:
    virtual ~NMotionStage() = default;
    // Takes the step; false stops it here. May throw NException to refuse it.
    virtual bool Take(const NMotionStep& step) = 0;
};

class NMotionRoute {
public:
    NMotionRoute() = default;
    NMotionRoute(const NMotionRoute&) = delete;
    NMotionRoute& operator=(const NMotionRoute&) = delete;

    // Appends a stage (not owned; it outlives the route's use).
    void AddStage(NMotionStage* stage) { mStages.push_back(stage); }

    // In inverse-time mode the value is the next segment's time in seconds (F = 60 / value, at
    // most 100000, written with the next move); otherwise a feed in units per second (at least
    // 1), written at once as units per minute.
    void Feed(double value);
    void InverseTime(bool on);
    void SetPosition(const NCS_AxisPosition& position);
    void Move(const NCS_AxisPosition& position, bool alwaysCheck, int32_t axisMask);
    void Spindle(double rpm);
    void MCode(int32_t code);
    void End();

    // Where the program has left the axes; a new program starts at the machine's position.
    void SetCurrentPosition(const NCS_AxisPosition& position) { mLastPosition = position; }
    const NCS_AxisPosition& GetLastPosition() const { return mLastPosition; }
    double GetFeedValue() const { return mFeed; }
    bool IsInverseTime() const { return mInverseTime; }

private:
    void Send(NMotionStep step);

    std::vector<NMotionStage*> mStages;
    double mFeed = 0.0;
    bool mInverseTime = false;
    NCS_AxisPosition mLastPosition;
};

// The estimate of a program's duration: a fixed start, each move's time at its feed and the
// time of the M-codes that wait for the machine.
class NMotionTimeEstimate : public NMotionStage {
public:
    // The estimate every program starts with, seconds.
    static constexpr double kStartSeconds = 15.0;

    bool Take(const NMotionStep& step) override;
    double GetSeconds() const { return mSeconds; }
    // The time an M-code waits for the machine, seconds.
    static double MCodeSeconds(int32_t code);

private:
    double mSeconds = kStartSeconds;
};

// Every step as it passed, for tests: the steps and their NC text.
class NMotionTrace : public NMotionStage {
public:
    bool Take(const NMotionStep& step) override {
        mSteps.push_back(step);
        return true;
    }
    const std::vector<NMotionStep>& GetSteps() const { return mSteps; }
    // The NC text of every step, one line each.
    std::string GetText() const;

private:
    std::vector<NMotionStep> mSteps;
};
