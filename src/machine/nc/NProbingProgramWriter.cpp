/*
 * Writes the program that moves the probes along a phase's points, starting and ending at one safe
 * position. WriteBody frames the path and picks the plain or the decentration variant. It serves
 * two entrances: Write returns a closed program to its caller and can't be stopped, while
 * WriteForGenerator watches for stop requests and either hands the program over or abandons it.
 * The probe height offset goes into each position, so the end position reported to the next
 * program matches the last move written.
 */
#include "src/machine/nc/NProbingProgramWriter.h"

#include <string>

#include "src/machine/NCoordinateSystem.h"
#include "src/machine/nc/NToolPathGCodeGenerator.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/pathpoints/NToolPathPoint.h"
#include "src/toolpath/NPhaseToolPath.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NLog.h"

namespace NProbingProgram {

namespace {

// The mode a probing program leaves for the next one: ordinary, not drilling.
constexpr int32_t kOrdinaryMode = 1;
// Spindle speed while probing: at rest.
constexpr double kProbingSpeed = 0.0;
// How far above a flagged point the tips approach it first, mm.
constexpr double kApproachHeight = 0.1;
// How far out in X the tips leave the last point of a plain probing path, mm.
constexpr double kRetractX = 5.0;
// The turns of the second and third decentration pass, degrees.
constexpr double kDecentrationTurns[] = {120.0, 240.0};

// An empty function means that nobody can stop the writing, as in Write, which passes nullptr. It
// is tested first because calling an empty std::function throws.
bool Stopped(const std::function<bool()>& stopRequested) {
    return stopRequested && stopRequested();
}

// Needs at least one point, which WriteBody has checked. On a stop it returns false with the
// program cut off in inverse-time mode, so the caller must discard it.
bool WritePlain(BnrGCodeGenerator& writer, const NPhaseToolPath& phase, double offset,
                const std::function<bool()>& stopRequested) {
    const uint32_t count = phase.GetPointCount();
    writer.WriteProbeMove(kTravelFeed, PointPosition(phase.GetPoint(0), offset), true);
    writer.WriteM210();
    writer.WriteM213();
    writer.InverseTimeOn();
    for (uint32_t i = 0; i < count; ++i) {
        if (Stopped(stopRequested)) {
            return false;
        }
        const NToolPathPoint& point = phase.GetPoint(i);
        // A flagged point takes two moves, to 0.1 mm above it and then down to it, each with the
        // point's full segment time: 0.5 s is written twice. M214 follows only once the tips are
        // at the point itself.
        if (point.GetFlag() != 0) {
            WriteProbeApproach(writer, point, offset);
        }
        writer.WriteProbeMove(point.GetSegmentTime(), PointPosition(point, offset), false);
        if (point.GetFlag() != 0) {
            writer.WriteM214();
        }
    }
    // Inverse time ends before the retract, because from here the first argument of a move is a
    // feed again and no longer a time.
    writer.InverseTimeOff();
    writer.SetFeedRate(kTravelFeed);
    writer.WriteM212();
    NCS_ProbePosition retract = PointPosition(phase.GetLastPoint(), offset);
    retract.mX += kRetractX;
    writer.WriteProbeMove(kRetractFeed, retract, true);
    writer.WriteM205();
    return true;
}

// Runs the same points three times: as they are, then turned by 120 and by 240 degrees. Like
// WritePlain it needs a point and returns false on a stop, in whichever pass that comes.
bool WriteDecentration(BnrGCodeGenerator& writer, const NPhaseToolPath& phase, double offset,
                       const std::function<bool()>& stopRequested) {
    const NLogSource log("ToolPathGCodeGenerator");
    NLog::Write(log, NLogCategory::Cycle, 7, "Writing GCode for Probe Decentration");
    const uint32_t count = phase.GetPointCount();
    writer.WriteProbeMove(kTravelFeed, PointPosition(phase.GetPoint(0), offset), true);
    writer.WriteM210();
    writer.WriteM204();
    writer.InverseTimeOn();
    for (uint32_t i = 0; i < count; ++i) {
        if (Stopped(stopRequested)) {
            return false;
        }
        const NToolPathPoint& point = phase.GetPoint(i);
        writer.WriteProbeMove(point.GetSegmentTime(), PointPosition(point, offset), true);
    }
    for (double turn : kDecentrationTurns) {
        writer.WriteM215();
        writer.WriteM217();
        for (uint32_t i = 0; i < count; ++i) {
            if (Stopped(stopRequested)) {
                return false;
            }
            const NToolPathPoint& point = phase.GetPoint(i);
            // Made afresh from the point in each pass, so the turns don't add up: a point at C 300
            // is written as 300, 420 and 540.
            NCS_ProbePosition position = PointPosition(point, offset);
            // Not brought back into 0-360: the C axis turns on from where the pass began.
            position.mC += turn;
            writer.WriteProbeMove(point.GetSegmentTime(), position, true);
            // These two codes must wait until the first move has brought the tips to the turned
            // start of the pass; M215 and M217 come before that move.
            if (i == 0) {
                writer.WriteM210();
                writer.WriteM216();
            }
        }
    }
    writer.InverseTimeOff();
    writer.WriteM205();
    return true;
}

}  // namespace

NCS_ProbePosition SafePosition(double probeHeightOffset) {
    return NCS_ProbePosition(100.0, 0.0, probeHeightOffset, 0.0, 0.0);
}

// The one place where the offset is added to a path point, so callers must pass points without it:
// Z 5 with an offset of -2 gives 3.
NCS_ProbePosition PointPosition(const NToolPathPoint& point, double probeHeightOffset) {
    NCS_ProbePosition position(point);
    position.mZ += probeHeightOffset;
    return position;
}

void WriteProbeApproach(BnrGCodeGenerator& writer, const NToolPathPoint& point,
                        double probeHeightOffset) {
    NCS_ProbePosition above = PointPosition(point, probeHeightOffset);
    above.mZ += kApproachHeight;
    writer.WriteProbeMove(point.GetSegmentTime(), above, false);
}

// True means the whole program is written, including the return to the safe position. False means
// a stop left it without that return and without M207; the writer is not cleaned up here.
bool WriteBody(BnrGCodeGenerator& writer, const NPhaseToolPath& phase, double probeHeightOffset,
               const std::function<bool()>& stopRequested) {
    if (phase.GetPointCount() == 0) {
        throw NException(kNoPoints, std::string());
    }
    const NCS_ProbePosition safe = SafePosition(probeHeightOffset);
    writer.WriteSpeed(kProbingSpeed);
    writer.WriteProbeMove(kTravelFeed, safe, true);
    writer.WriteM206();
    const bool done = phase.IsInitialProbeFlag()
                          ? WriteDecentration(writer, phase, probeHeightOffset, stopRequested)
                          : WritePlain(writer, phase, probeHeightOffset, stopRequested);
    if (!done) {
        return false;
    }
    writer.WriteProbeMove(kTravelFeed, safe, true);
    writer.WriteM207();
    return true;
}

// Computes where WriteBody's last move ends, from the same SafePosition. If that closing move
// changes, this must change with it, or the next program would start from a wrong position.
NCS_AxisPosition EndPosition(const NCoordinateSystem& coordinateSystem, double probeHeightOffset) {
    return coordinateSystem.ProbeToAxisPosition(SafePosition(probeHeightOffset), true);
}

std::unique_ptr<BnrGCodeGenerator> Write(const NPhaseToolPath& phase,
                                         NCoordinateSystem* coordinateSystem,
                                         CDS::NCollisionConfig config,
                                         const NCS_AxisPosition& lastPosition,
                                         double probeHeightOffset, NCS_AxisPosition& endPosition) {
    // Checked before the writer exists, although WriteBody checks again, so an empty phase creates
    // no program.
    if (phase.GetPointCount() == 0) {
        throw NException(kNoPoints, std::string());
    }
    auto writer = std::make_unique<BnrGCodeGenerator>(coordinateSystem, std::move(config));
    // Must precede WriteBody, whose first move starts from this position.
    writer->SetCurrentPosition(lastPosition);
    // The result can be ignored: without a stop function WriteBody either finishes or throws, and
    // on a throw the unique_ptr destroys the writer.
    WriteBody(*writer, phase, probeHeightOffset, nullptr);
    writer->Close();
    // Without a coordinate system endPosition keeps the value the caller gave it.
    if (coordinateSystem != nullptr) {
        endPosition = EndPosition(*coordinateSystem, probeHeightOffset);
    }
    return writer;
}

void WriteForGenerator(NToolPathGCodeGenerator& generator, const NPhaseToolPath& probing) {
    const NPhaseToolPath* phase = &probing;
    // Comes before the point check, so a requested stop ends quietly even for an empty phase.
    if (generator.IsStopRequested()) {
        return;
    }
    if (phase->GetPointCount() == 0) {
        throw NException(kNoPoints, std::string());
    }
    const double offset = generator.GetProbeHeightOffset();
    std::unique_ptr<BnrGCodeGenerator> program = generator.CreateProgram(phase);
    bool done = false;
    try {
        done = WriteBody(*program, *phase, offset,
                         [&generator] { return generator.IsStopRequested(); });
    } catch (...) {
        // The program is given up before the exception travels on, so the generator's caller still
        // learns the reason.
        NToolPathGCodeGenerator::AbandonProgram(std::move(program));
        throw;
    }
    if (!done) {
        NToolPathGCodeGenerator::AbandonProgram(std::move(program));
        return;
    }
    const NCoordinateSystem* coordinateSystem = generator.GetParts()->GetCoordinateSystem();
    // Reached only by a complete program. Leaving mode 1 matters to the cutting programs: a
    // drilling phase that follows enters through the change-over position, an ordinary one 10 mm
    // out in X.
    generator.HandOverProgram(std::move(program), EndPosition(*coordinateSystem, offset),
                              kOrdinaryMode);
}

}  // namespace NProbingProgram
