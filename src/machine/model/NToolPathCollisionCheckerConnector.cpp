/*
 * Answers whether a tool or the lowered probes can stand at a path point, by turning the point
 * into axis values and a collision configuration and handing both to the coordinate system. The
 * tool, probe and clearance questions differ only in two lambdas, one making the situation and one
 * asking about it; Ask runs both and turns missing tools, travel limits and exceptions into a
 * result and a measure. The integer overrides adapt these answers to the planning's interface.
 * Threads share the current tool's shape, which is kept between checks and rebuilt when the tool
 * changes.
 */
#include "src/machine/model/NToolPathCollisionCheckerConnector.h"

#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NToolShape.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/pathpoints/NToolPathPoint.h"

// The machine is dereferenced here and kept as a raw pointer, so it must be non-null and outlive
// this object. Its settings are not stored: BaseConfig asks for them at each check.
NToolPathCollisionCheckerConnector::NToolPathCollisionCheckerConnector(NCycleMachine* machine)
    : mCoordinateSystem(machine->GetCoordinateSystem()),
      mTools(machine->GetToolStore()->GetTools()),
      mMachine(machine) {}

NToolPathCollisionCheckerConnector::~NToolPathCollisionCheckerConnector() = default;

// After null, the next MakeCurrent builds again even for the same tool: A, A builds one shape,
// while A, null, A builds two.
void NToolPathCollisionCheckerConnector::SetCurrentTool(const NTool* tool) {
    const std::lock_guard<std::mutex> guard(mLock);
    if (tool == nullptr) {
        mTool = nullptr;
        return;
    }
    MakeCurrent(tool);
}

// Takes no lock itself, because both callers already hold mLock and a std::mutex must not be
// locked twice by one thread. Tools are compared by address, not by content.
void NToolPathCollisionCheckerConnector::MakeCurrent(const NTool* tool) {
    if (tool != mTool || mShape == nullptr) {
        // Built before mTool changes: if the construction throws, mTool and mShape still belong
        // together. A new object replaces the old one, which lives on in the configurations of
        // checks still running.
        mShape = std::make_shared<NToolShape>(tool);
        mTool = tool;
        ++mShapesBuilt;
    }
}

int32_t NToolPathCollisionCheckerConnector::GetShapesBuilt() const {
    const std::lock_guard<std::mutex> guard(mLock);
    return mShapesBuilt;
}

// The machine's settings, every state flag false: the situation of cutting or probing.
CDS::NCollisionConfig NToolPathCollisionCheckerConnector::BaseConfig() const {
    return mMachine->GetSettingsCollisionConfig();
}

bool NToolPathCollisionCheckerConnector::ToolSituation(int32_t toolNumber,
                                                       const NToolPathPoint& point,
                                                       CDS::NCollisionConfig& config,
                                                       NCS_AxisPosition& axis) {
    const NTool* tool = mTools->GetToolAtPosition(toolNumber);
    if (tool == nullptr) {
        NLog::Write(mLog, NLogCategory::Sys, 2,
                    "No tool at tool-store place %d: the point is taken as colliding", toolNumber);
        return false;
    }
    config = BaseConfig();
    {
        // Choosing the tool and copying its shape happen under one lock; otherwise another thread
        // could switch tools in between and this check would get the wrong shape. The lock ends
        // before the collision check, so checks don't wait for each other there.
        const std::lock_guard<std::mutex> guard(mLock);
        MakeCurrent(tool);
        config.mToolShape = mShape;
    }
    axis = mCoordinateSystem->SpindleToAxisPosition(NCS_SpindlePosition(point), tool->GetLength(),
                                                    point.GetXRotation(), point.GetZRotation());
    return true;
}

bool NToolPathCollisionCheckerConnector::Ask(const Situation& situation, const Question& question,
                                             double& out) {
    out = 0.0;
    try {
        CDS::NCollisionConfig config;
        NCS_AxisPosition axis;
        if (!situation(config, axis)) {
            out = kCollision;
            return true;
        }
        // Tested before the question, so the collision model isn't asked about such a position.
        // Since the result is false, as for a free point, only the measure tells the two apart.
        if (!mCoordinateSystem->IsWithinPositionLimits(axis)) {
            out = kOutsideTravel;
            return false;
        }
        return question(axis, config);
    } catch (...) {
        // A collision, or any other failure inside the check.
        out = kCollision;
        return true;
    }
}

bool NToolPathCollisionCheckerConnector::CheckToolPoint(int32_t toolNumber,
                                                        const NToolPathPoint& point,
                                                        double& measure) {
    return Ask(
        [&](CDS::NCollisionConfig& config, NCS_AxisPosition& axis) {
            return ToolSituation(toolNumber, point, config, axis);
        },
        [this](const NCS_AxisPosition& axis, const CDS::NCollisionConfig& config) {
            // Returning normally means free, and the measure keeps the 0.0 Ask gave it; a
            // collision arrives as an exception, which Ask turns into true and 1.0.
            mCoordinateSystem->CheckPosition(axis, config);
            return false;
        },
        measure);
}

bool NToolPathCollisionCheckerConnector::CheckProbePoint(const NToolPathPoint& point,
                                                         double& measure) {
    return Ask(
        [&](CDS::NCollisionConfig& config, NCS_AxisPosition& axis) {
            config = BaseConfig();
            config.mProbeLowered = true;
            axis = mCoordinateSystem->ProbeToAxisPosition(NCS_ProbePosition(point), true);
            return true;
        },
        [this](const NCS_AxisPosition& axis, const CDS::NCollisionConfig& config) {
            mCoordinateSystem->CheckPosition(axis, config);
            return false;
        },
        measure);
}

bool NToolPathCollisionCheckerConnector::FindAxisClearance(int32_t toolNumber,
                                                           const NToolPathPoint& point,
                                                           char axisLetter, int32_t direction,
                                                           double& distance) {
    return Ask(
        [&](CDS::NCollisionConfig& config, NCS_AxisPosition& axis) {
            return ToolSituation(toolNumber, point, config, axis);
        },
        [&](const NCS_AxisPosition& axis, const CDS::NCollisionConfig& config) {
            // The distance is also Ask's out, so the value written here reaches the caller
            // directly: 2.5 gives true, 0.0 gives false. An exception overwrites it with 1.0.
            mCoordinateSystem->CheckAxisClearance(axis, config, axisLetter, direction, distance);
            return distance > 0.0;
        },
        distance);
}

int32_t NToolPathCollisionCheckerConnector::CheckPoint(int32_t toolPosition, NToolPathPoint* point,
                                                       double& out) {
    out = 0.0;
    if (point == nullptr) {
        return 0;
    }
    return CheckToolPoint(toolPosition, *point, out) ? 1 : 0;
}

int32_t NToolPathCollisionCheckerConnector::CheckPosition(int32_t position, double& out) {
    NToolPathPoint point;
    // Dividing by 100.0 keeps the hundredths: 1250 becomes X 12.5, where an integer division would
    // give 12. The other coordinates stay as the point's constructor leaves them.
    point.SetX(position / 100.0);
    return CheckProbePoint(point, out) ? 1 : 0;
}

int32_t NToolPathCollisionCheckerConnector::FindClearance(int32_t toolPosition,
                                                          NToolPathPoint* point, char axis,
                                                          int32_t direction, double& out) {
    out = 0.0;
    // A null point is answered as 0 with distance 0.0, without asking the model.
    if (point == nullptr) {
        return 0;
    }
    return FindAxisClearance(toolPosition, *point, axis, direction, out) ? 1 : 0;
}
