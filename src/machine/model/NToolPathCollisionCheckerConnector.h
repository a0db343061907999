#pragma once
// The machine's answer to the tool-path planning's collision questions: a tool-path point becomes
// axis values through the machine's coordinate system, the machine's settings make the collision
// configuration of a cutting or probing situation, and the collision model decides. It needs of
// the machine only what a cycle is handed (NCycleMachine): the coordinate system, the tool
// catalogue and the settings' collision snapshot. A point whose
// axis values lie outside the axes' travel is no collision but carries the largest measure; every
// failure inside a check is answered as a collision.
//
// A tool-store place that holds no tool cannot be checked: it is answered as a collision
// (measure 1.0, logged), so that the planning never takes a path for free that nobody checked.
//
// Threads: called from the planning thread and its workers at once. The current tool and its
// shape are guarded; a check works on its own copy of the configuration, which shares the shape.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "src/machine/NCollisionDetection.h"
#include "src/machine/NCoordinateSystemPosition.h"
#include "src/pathpoints/NToolPathCollisionChecker.h"
#include "src/utils/core/NLog.h"

class NCoordinateSystem;
class NCycleMachine;
class NListOfTools;
class NTool;
class NToolPathPoint;
class NToolShape;

class NToolPathCollisionCheckerConnector : public NToolPathCollisionChecker {
public:
    // The measure of a point outside the axes' travel: the largest single-precision value.
    static constexpr double kOutsideTravel = 3.4028234663852886e+38;
    // The measure of a collision.
    static constexpr double kCollision = 1.0;

    explicit NToolPathCollisionCheckerConnector(NCycleMachine* machine);
    ~NToolPathCollisionCheckerConnector() override;
    NToolPathCollisionCheckerConnector(const NToolPathCollisionCheckerConnector&) = delete;
    NToolPathCollisionCheckerConnector& operator=(const NToolPathCollisionCheckerConnector&) =
        delete;

    // Is the tool of the tool-store place colliding at the point? measure 0 when free.
    bool CheckToolPoint(int32_t toolNumber, const NToolPathPoint& point, double& measure);
    // Are the lowered probes colliding at the point?
    bool CheckProbePoint(const NToolPathPoint& point, double& measure);
    // How far the B axis ('A') or the Z axis ('Z') must move in the direction (-1 or +1) from the
    // point until the tool is clear; true when that distance is more than 0.
    bool FindAxisClearance(int32_t toolNumber, const NToolPathPoint& point, char axisLetter,
                           int32_t direction, double& distance);
    // A different tool gets a new shape; null only forgets the tool (the shape stays).
    void SetCurrentTool(const NTool* tool);
    // How many tool shapes the connector has built.
    int32_t GetShapesBuilt() const;

    // ---- the planning's interface: 1 for a collision, 0 otherwise
    int32_t CheckPoint(int32_t toolPosition, NToolPathPoint* point, double& out) override;
    // The probes at the position along X, counted in hundredths of a millimetre.
    int32_t CheckPosition(int32_t position, double& out) override;
    int32_t FindClearance(int32_t toolPosition, NToolPathPoint* point, char axis, int32_t direction,
                          double& out) override;

private:
    // The situation of a check: its configuration and axis position; false when it cannot be
    // made (no tool in the place).
    using Situation = std::function<bool(CDS::NCollisionConfig&, NCS_AxisPosition&)>;
    // The collision model's question; its answer is the check's.
    using Question = std::function<bool(const NCS_AxisPosition&, const CDS::NCollisionConfig&)>;
    // Every check: the situation, the travel test, then the question; a situation that cannot
    // be made or a failure inside is a collision (out 1.0), a point beyond the travel no
    // collision with the largest measure.
    bool Ask(const Situation& situation, const Question& question, double& out);
    CDS::NCollisionConfig BaseConfig() const;
    // Under mLock: a different tool (or none yet) gets a new shape.
    void MakeCurrent(const NTool* tool);
    // Looks the tool up and makes it current; false (logged) when the place holds no tool. The
    // configuration gets the tool's shape and the axis position its length.
    bool ToolSituation(int32_t toolNumber, const NToolPathPoint& point,
                       CDS::NCollisionConfig& config, NCS_AxisPosition& axis);

    NCoordinateSystem* const mCoordinateSystem;
    NListOfTools* const mTools;
    NCycleMachine* const mMachine;
    NLogSource mLog{"CollisionChecker"};
    // guards mShape, mTool and mShapesBuilt
    mutable std::mutex mLock;
    std::shared_ptr<NToolShape> mShape;
    const NTool* mTool = nullptr;
    int32_t mShapesBuilt = 0;
};
