#include "src/machine/nc/NCuttingProgramWriter.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "src/machine/NCoordinateSystem.h"
#include "src/machine/nc/NToolPathGCodeGenerator.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NFormat.h"

namespace NCuttingProgram {

constexpr int32_t kDrillingMode = 2;
// Ordinary entries and retracts stand this far out in X from the path's ends, mm.
constexpr double kClearanceX = 10.0;
// The spindle position between an ordinary and a drilling phase (X, Z in mm).
constexpr double kChangeOverX = 65.0;
constexpr double kChangeOverZ = 10.0;
// The first point of a program is reached in this time, s.
constexpr double kFirstPointSeconds = 0.02;
// Feed of the entry and retract moves, mm/s.
constexpr double kTravelFeed = 250.0;
// Speed lines above this many revolutions per minute switch the spindle on.
constexpr double kSpindleOnSpeed = 100.0;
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

void RefuseStandingSpindle(const NToolPathGCodeGenerator& generator, const NPhaseToolPath& phase,
                           double speed) {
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
        NPhaseType::DisplayName(phase.GetPhaseType()), static_cast<int>(generator.GetPhaseIndex()),
        static_cast<int>(phase.GetTool()), standing);
    NLog::Write(generator.GetLog(), NLogCategory::Cycle, 1, "%s", text.c_str());
    throw NException(NToolPathGCodeGenerator::kNoSpindleSpeed, text);
}

void WriteForGenerator(NToolPathGCodeGenerator& generator, const NPhaseToolPath& cut) {
    const NPhaseToolPath* phase = &cut;
    const uint32_t count = phase->GetPointCount();
    if (count == 0) {
        NLog::Write(generator.GetLog(), NLogCategory::Sys, 1, "Phase %d has no points",
                    static_cast<int>(generator.GetPhaseIndex()));
        throw NException(NToolPathGCodeGenerator::kNoPoints, std::string());
    }
    const double speed = std::trunc(phase->GetRate()) * 1000.0;
    RefuseStandingSpindle(generator, *phase, speed);
    const int32_t mode = phase->GetMode();
    const double length = generator.GetPhaseToolLength(phase);
    const NCoordinateSystem& cs = *generator.GetParts()->GetCoordinateSystem();
    const auto ax = [&cs, length](const NCS_SpindlePosition& tip) {
        return cs.SpindleToAxisPosition(tip, length, 0.0, 0.0);
    };
    const NCS_SpindlePosition first(phase->GetPoint(0));
    const NCS_SpindlePosition last(phase->GetLastPoint());

    EntryAndRetract moves;
    if (generator.GetLastMode() != kDrillingMode && mode != kDrillingMode) {
        // Out from where the program writes the path's ends (their pivot offsets included).
        const auto written = [&cs, length](const NToolPathPoint& point) {
            return cs.SpindleToAxisPosition(NCS_SpindlePosition(point), length,
                                            point.GetXRotation(), point.GetZRotation());
        };
        moves.entry = OutInX(written(phase->GetPoint(0)));
        moves.retract = OutInX(written(phase->GetLastPoint()));
    } else if (generator.GetLastMode() == kDrillingMode && mode == kDrillingMode) {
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
    if (generator.IsStopRequested()) {
        return;
    }

    std::unique_ptr<BnrGCodeGenerator> program = generator.CreateProgram(phase);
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
            if (generator.IsStopRequested()) {
                NToolPathGCodeGenerator::AbandonProgram(std::move(program));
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
        NToolPathGCodeGenerator::AbandonProgram(std::move(program));
        throw;
    }
    generator.HandOverProgram(std::move(program), moves.retract, mode);
}

}  // namespace NCuttingProgram
