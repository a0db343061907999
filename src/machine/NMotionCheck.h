#pragma once
// The limit and collision check on the motion route: refuses a position outside the axes'
// limits (NException 31002) and, before it is written, a move into the collision model
// (NException 32000 from the coordinate system). Moves shorter than kUncheckedMove are passed
// unchecked unless the writer asks for the check. A move's C turn is checked the way the machine
// turns it (TurnOfC), not the way it is written. The probe M-codes change the collision
// description as the machine's probes will be when the move runs.

#include <cstdint>

#include "src/machine/NCollisionDetection.h"
#include "src/machine/NMotionRoute.h"
#include "src/utils/core/NLog.h"

class NCoordinateSystem;

class NMotionCheck : public NMotionStage {
public:
    static constexpr int32_t kOutOfLimits = 31002;
    // Moves shorter than this (X, Y, Z together, and each of B and C) are not checked for
    // collisions unless the step asks for it.
    static constexpr double kUncheckedMove = 1.0;

    // Without a coordinate system nothing is refused.
    NMotionCheck(NCoordinateSystem* coordinateSystem, CDS::NCollisionConfig config)
        : mCoordinateSystem(coordinateSystem), mConfig(std::move(config)) {}

    bool Take(const NMotionStep& step) override;
    // The turn the machine's C axis makes from one written angle to the next: C is a modulo
    // axis in a program, each C word turning the shortest way to its angle, and half a turn
    // forward, so the turn lies in (-180, 180]. The collision check sweeps that turn.
    static double TurnOfC(double from, double to);
    const CDS::NCollisionConfig& GetConfig() const { return mConfig; }

private:
    void CheckLimits(const NCS_AxisPosition& position);
    void TakeMCode(int32_t code);

    NLogSource mLog{"GCode generator"};
    NCoordinateSystem* mCoordinateSystem;
    CDS::NCollisionConfig mConfig;
};
