// The cutting and tool-change programs of the G-code generator.
//
// A cutting program enters from wherever the previous program left the spindle, runs the phase's
// points in inverse-time mode and retracts. Ordinary phases (mode 1) enter and leave 10 mm out in
// X from the path's ends; a move into, out of or between drilling phases (mode 2) passes through
// positions with the Z axis at 0, clear of the lens, because a drill stands along the lens axis.

#include <cmath>
#include <string>

#include "src/cycles/NToolPathGCodeGenerator.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NFormat.h"

namespace {

constexpr int32_t kOrdinary = 1;
constexpr int32_t kDrillingMode = 2;
// Ordinary entries and retracts stand this far out in X from the path's ends, mm.
constexpr double kClearanceX = 10.0;
// The spindle position between an ordinary and a drilling phase (X, Z in mm).
constexpr double kChangeOverX = 65.0;
constexpr double kChangeOverZ = 10.0;
// The first point of a program is reached in this time, s.
constexpr double kFirstPointSeconds = 0.02;
// Feed of the entry, retract and pre-edging moves, mm/s.
constexpr double kTravelFeed = 250.0;
// Speed lines above this many revolutions per minute switch the spindle on.
constexpr double kSpindleOnSpeed = 100.0;
// The spindle speed of a tool-change program, rpm.
constexpr double kToolChangeSpeed = 10000.0;
// The pre-edging position of the new tool (spindle X, mm), and the tool store's approach (Y off
// the first tool, mm).
constexpr double kPreEdgingX = 70.0;
constexpr double kToolStoreApproachY = 30.0;
constexpr int32_t kMaskAll = NCoordinateSystem::kMaskAll;

struct EntryAndRetract {
    NCS_AxisPosition entry;
    NCS_AxisPosition secondEntry;
    bool hasSecondEntry = false;
    NCS_AxisPosition retract;
};

// The spindle backed off along the machine's X axis, at the height, tilt and C it has at the
// path's end. (Taken along the tilted lens plane instead, the clearance would lower the spindle
// by sin(B) of it towards the swivelling assembly, into it at larger tilts.)
NCS_AxisPosition OutInX(NCS_AxisPosition position) {
    position.mX += kClearanceX;
    return position;
}

NCS_AxisPosition WithZ(NCS_AxisPosition position, double z) {
    position.mZ = z;
    return position;
}

}  // namespace

void NToolPathGCodeGenerator::RefuseStandingSpindle(const NPhaseToolPath& phase,
                                                    double speed) const {
    // A tool that cuts, polishes or drills with the spindle standing still would be dragged
    // over the lens: the material's speed of 0 is refused, naming the phase and the value.
    double standing = speed;
    bool refused = speed <= kSpindleOnSpeed;
    if (!refused && phase.GetPhaseType() == NPhaseType::kDrilling) {
        for (uint32_t i = 0; i < phase.GetPointCount() && !refused; ++i) {
            standing = phase.GetPoint(i).GetValue2() * 1000.0;
            refused = standing <= kSpindleOnSpeed;
        }
    }
    if (!refused) {
        return;
    }
    const std::string text = NUtils::FormatC(
        "%s (phase %d, tool %d): the material's spindle speed for the tool is %.0f rpm; the "
        "program is refused",
        NPhaseType::DisplayName(phase.GetPhaseType()), static_cast<int>(mPhaseIndex.load()),
        static_cast<int>(phase.GetTool()), standing);
    NLog::Write(mLog, NLogCategory::Cycle, 1, "%s", text.c_str());
    throw NException(kNoSpindleSpeed, text);
}

void NToolPathGCodeGenerator::WriteCuttingProgram(const NPhaseToolPath& cut) {
    const NPhaseToolPath* phase = &cut;
    const uint32_t count = phase->GetPointCount();
    if (count == 0) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Phase %d has no points",
                    static_cast<int>(mPhaseIndex.load()));
        throw NException(kNoPoints, std::string());
    }
    const double speed = std::trunc(phase->GetRate()) * 1000.0;
    RefuseStandingSpindle(*phase, speed);
    const int32_t mode = phase->GetMode();
    const double length = GetPhaseToolLength(phase);
    const NCoordinateSystem& cs = *mParts->GetCoordinateSystem();
    const auto ax = [&cs, length](const NCS_SpindlePosition& tip) {
        return cs.SpindleToAxisPosition(tip, length, 0.0, 0.0);
    };
    const NCS_SpindlePosition first(phase->GetPoint(0));
    const NCS_SpindlePosition last(phase->GetLastPoint());

    EntryAndRetract moves;
    if (mLastMode != kDrillingMode && mode != kDrillingMode) {
        // Out from where the program writes the path's ends (their pivot offsets included).
        const auto written = [&cs, length](const NToolPathPoint& point) {
            return cs.SpindleToAxisPosition(NCS_SpindlePosition(point), length,
                                            point.GetXRotation(), point.GetZRotation());
        };
        moves.entry = OutInX(written(phase->GetPoint(0)));
        moves.retract = OutInX(written(phase->GetLastPoint()));
    } else if (mLastMode == kDrillingMode && mode == kDrillingMode) {
        moves.entry = WithZ(ax(first), 0.0);
        moves.retract = moves.entry;
    } else {
        const NCS_SpindlePosition changeOver(kChangeOverX, 0.0, kChangeOverZ, 0.0, first.mC);
        moves.entry = WithZ(ax(changeOver), 0.0);
        moves.hasSecondEntry = true;
        if (mode == kDrillingMode) {
            moves.secondEntry = WithZ(ax(first), 0.0);
            moves.retract =
                WithZ(ax(NCS_SpindlePosition(last.mX, last.mY, first.mZ, last.mB, first.mC)), 0.0);
        } else {
            moves.secondEntry = WithZ(moves.entry, kChangeOverZ);
            moves.retract = moves.secondEntry;
        }
    }
    if (mStopRequested.load()) {
        return;
    }

    std::unique_ptr<BnrGCodeGenerator> program = CreateProgram(phase);
    try {
        program->WriteSpeed(speed);
        if (speed > kSpindleOnSpeed) {
            program->WriteM209();
        }
        // A polishing wheel starts where the previous program (the one that cut the edge)
        // left it.
        if (phase->GetPhaseType() != NPhaseType::kWetPolishing) {
            program->WriteMove(moves.entry, true, kMaskAll);
            if (moves.hasSecondEntry) {
                program->WriteMove(moves.secondEntry, true, kMaskAll);
            }
        }
        program->InverseTimeOn();
        const bool drilling = phase->GetPhaseType() == NPhaseType::kDrilling;
        // Starts in rpm while the points carry thousands, so a drilling phase's first point
        // writes its speed unless it happens to equal the phase's.
        double previousSpeed = speed;
        for (uint32_t i = 0; i < count; ++i) {
            if (mStopRequested.load()) {
                AbandonProgram(std::move(program));
                return;
            }
            const NToolPathPoint& point = phase->GetPoint(i);
            if (drilling && point.GetValue2() != previousSpeed) {
                program->WriteSpeed(point.GetValue2() * 1000.0);
                program->WriteM209();
            }
            program->WriteSpindleMove(i == 0 ? kFirstPointSeconds : point.GetSegmentTime(),
                                      NCS_SpindlePosition(point), length, point.GetXRotation(),
                                      point.GetZRotation(), false);
            previousSpeed = point.GetValue2();
        }
        program->InverseTimeOff();
        program->SetFeedRate(kTravelFeed);
        program->WriteMove(moves.retract, true, kMaskAll);
    } catch (...) {
        AbandonProgram(std::move(program));
        throw;
    }
    HandOverProgram(std::move(program), moves.retract, mode);
}

void NToolPathGCodeGenerator::WriteToolChangeProgram(const NPhaseToolPath& phase) {
    const NCoordinateSystem& cs = *mParts->GetCoordinateSystem();
    // The program runs right after the tool changer put the new tool into the spindle: the
    // first of a job may start from the home position, later ones start at the tool store.
    NCS_AxisPosition start;
    if (mPhaseIndex.load() < 2) {
        start = cs.GetPresetAxisPosition(0);
    } else {
        start = NCS_AxisPosition(cs.GetFirstToolXPosition(),
                                 cs.GetFirstToolYPosition() + kToolStoreApproachY,
                                 cs.GetFirstToolZPosition(), mLastPosition.mB, mLastPosition.mC);
    }
    const double length = GetPhaseToolLength(&phase);
    std::unique_ptr<BnrGCodeGenerator> program = CreateProgram(&phase);
    NCS_AxisPosition preEdging;
    try {
        program->WriteSpeed(kToolChangeSpeed);
        program->SetCurrentPosition(start);
        preEdging = cs.SpindleToAxisPosition(NCS_SpindlePosition(kPreEdgingX, 0.0, 0.0, 0.0, 0.0),
                                             length, 0.0, 0.0);
        preEdging.mC = mLastPosition.mC;
        program->SetFeedRate(kTravelFeed);
        program->WriteMove(preEdging, true, kMaskAll);
    } catch (...) {
        AbandonProgram(std::move(program));
        throw;
    }
    HandOverProgram(std::move(program), preEdging, kOrdinary);
}
