/*
 * Builds axes, board, collision model and coordinate system in memory, so that tests can compute
 * with positions and no hardware. MachineGeometry hands five stub axes to the board, sets their
 * limits and then puts the coordinate system on top. A move on a stub is finished at once: it goes
 * through the limit check, stores the target and is counted. Tests can also write positions
 * straight into the stubs, or derive them from a point of the collision frame.
 */
#pragma once
// The machine's geometry without a machine: axes whose positions a test sets, a motion board
// holding them with the machine's position limits, the collision model and the coordinate system
// over a server link that is never loaded (every export inert and silent).

#include <map>
#include <memory>

#include "src/machine/BnrInterface.h"
#include "src/machine/NAxis.h"
#include "src/machine/NCollisionDetection.h"
#include "src/machine/NCoordinateSystem.h"

namespace testsupport {

class StubAxis : public NAxis {
public:
    explicit StubAxis(int32_t index) : NAxis(index) {}
    int32_t Initialize() override { return 0; }
    int32_t MoveAbsolute(double position, double speed, double acceleration,
                         double deceleration) override {
        // The check comes first, so if it throws, the position and the move count stay as they
        // were.
        CheckMove(position, speed, acceleration, deceleration);
        mPosition = position;
        ++mMoves;
        return 0;
    }
    int32_t MoveRelative(double distance, double speed, double acceleration,
                         double deceleration) override {
        return MoveAbsolute(mPosition + distance, speed, acceleration, deceleration);
    }
    int32_t Stop() override { return 0; }
    int32_t WaitForMoveDone(uint32_t) override { return mWaitAnswer; }
    double GetPosition() override { return mPosition; }
    bool IsMoveDone() override { return true; }
    // Exact comparison works after an absolute move because the target is stored unchanged.
    bool IsAtPosition(double value) override { return value == mPosition; }
    bool IsAtLimit() override { return false; }
    bool IsAtHomeSwitch() override { return false; }
    bool IsHomed() override { return true; }
    int32_t Home() override { return 0; }
    bool IsHomingOlderThan(uint32_t) override { return false; }

    double mPosition = 0.0;
    int32_t mWaitAnswer = 1;
    int mMoves = 0;
};

class StubBoard : public NMotionBoard {
public:
    bool Initialize() override { return true; }
    int32_t Reset() override { return 0; }
    void Stop() override {}
};

// The axis limits the machine sets (X, Y, Z, B; C has none).
inline void SetMachineLimits(NMotionBoard& board) {
    const struct {
        char letter;
        double min, max, speed;
    } limits[] = {{'X', -2.0, 367.0, 250.0},
                  {'Y', -1.0, 200.0, 250.0},
                  {'Z', -3.0, 105.0, 250.0},
                  {'B', -130.0, 33.5, 100.0}};
    for (const auto& l : limits) {
        board.GetAxis(l.letter)->GetPositionLimits().SetRange(l.min, l.max);
        board.GetAxis(l.letter)->GetSpeedLimits().SetRange(0.0, l.speed);
    }
    board.GetAxis('C')->GetSpeedLimits().SetRange(0.0, 250.0);
}

class MachineGeometry {
public:
    explicit MachineGeometry(bool useProbePadCalibration = false)
        : link(std::string()), board(std::make_unique<StubBoard>()) {
        const char letters[] = {'X', 'Y', 'Z', 'B', 'C'};
        for (int i = 0; i < 5; ++i) {
            auto axis = std::make_unique<StubAxis>(i);
            // The plain pointer is taken before std::move empties the unique_ptr. The board owns
            // the axis from then on, and the map only gives tests a way in.
            axes[letters[i]] = axis.get();
            board->AddAxis(std::move(axis), letters[i]);
        }
        SetMachineLimits(*board);
        collision = std::make_unique<CDS::NCollisionDetection>();
        cs = std::make_unique<NCoordinateSystem>(board.get(), &link, collision.get(),
                                                 useProbePadCalibration, NSetupSystem::Instance());
    }
    // Writes the fields directly, so neither the limit check nor mMoves takes part, and positions
    // outside the limits can be set.
    void SetAxes(const NCS_AxisPosition& p) {
        axes['X']->mPosition = p.mX;
        axes['Y']->mPosition = p.mY;
        axes['Z']->mPosition = p.mZ;
        axes['B']->mPosition = p.mB;
        axes['C']->mPosition = p.mC;
    }
    // The axis position at which the spindle stands at the given point of the collision frame.
    NCS_AxisPosition AxisAtCollision(double x, double y, double z, double b, double c) const {
        // Y and Z run against the axes, hence the minus signs. With chuck offsets of 53 in X and
        // 109 in Y, the collision point x 98.88, y 78.6 gives axis X 151.88 and Y 30.4.
        return NCS_AxisPosition(x + cs->GetChuckXOffset(), cs->GetChuckYOffset() - y,
                                cs->GetChuckZOffset() + cs->GetArmHeightOffset() - z,
                                b + cs->GetChuckBOffset(), c + cs->GetChuckCOffset());
    }

    // Members are destroyed in reverse order, so the coordinate system goes before the board, link
    // and collision model it was given pointers to; keep cs last.
    BnrInterface link;
    std::unique_ptr<StubBoard> board;
    std::map<char, StubAxis*> axes;
    std::unique_ptr<CDS::NCollisionDetection> collision;
    std::unique_ptr<NCoordinateSystem> cs;
};

}  // namespace testsupport
