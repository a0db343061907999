#pragma once
// The NC program of a probing phase: the probe tips follow the phase's points while the PLC
// records the probe signals (read back afterwards by the edging cycle). The plain form runs the
// path once; the decentration form, for the phases of initial probing, runs it three times, turned
// by 0, 120 and 240 degrees about C, so that the lens is measured in three orientations. Both
// start and end at the safe probe position, so the next program always starts from there.
//
// The G-code generator thread decides when a phase gets a probing program and keeps the writer;
// this unit writes the program's lines. Called on the generator's thread, which may ask it to stop
// between points: a program stopped that way is abandoned, never handed over.

#include <cstdint>
#include <functional>
#include <memory>

#include "src/machine/BnrGCodeGenerator.h"
#include "src/machine/NCollisionDetection.h"
#include "src/machine/NCoordinateSystemPosition.h"

class NCoordinateSystem;
class NPhaseToolPath;
class NToolPathGCodeGenerator;
class NToolPathPoint;

namespace NProbingProgram {

// The failure of a probing phase without points ("Not enough point in the tool path data."):
// the program needs its first and last point.
inline constexpr int32_t kNoPoints = 6304;
// Feeds in mm per second: travel to and from the lens, and the retract after plain probing.
inline constexpr double kTravelFeed = 250.0;
inline constexpr double kRetractFeed = 20.0;

// X 100, Y 0, Z at the probe height offset, B and C 0.
NCS_ProbePosition SafePosition(double probeHeightOffset);
// The point's probe position, Z raised by the probe height offset (B and C in degrees).
NCS_ProbePosition PointPosition(const NToolPathPoint& point, double probeHeightOffset);
// For a flagged point: the move to 0.1 mm above it, in the point's segment time.
void WriteProbeApproach(BnrGCodeGenerator& writer, const NToolPathPoint& point,
                        double probeHeightOffset);

// Writes everything after the first feed line up to "M30" into a writer that the caller made and
// placed at the previous program's end. A move outside the axis limits or into a collision throws
// the writer's NException (31002, 32000) with the program half written; a phase without points
// throws NException kNoPoints before anything is written. stopRequested (may be empty) is asked
// before every point; answers false, with the program unfinished, when it said yes.
bool WriteBody(BnrGCodeGenerator& writer, const NPhaseToolPath& phase, double probeHeightOffset,
               const std::function<bool()>& stopRequested);

// The axis values a probing program ends at: the safe probe position.
NCS_AxisPosition EndPosition(const NCoordinateSystem& coordinateSystem, double probeHeightOffset);

// The whole program of the phase, on its own: refuses a phase without points (NException
// kNoPoints) before a file is made, then makes a numbered writer, starts it from lastPosition,
// writes and closes it. endPosition receives EndPosition.
std::unique_ptr<BnrGCodeGenerator> Write(const NPhaseToolPath& phase,
                                         NCoordinateSystem* coordinateSystem,
                                         CDS::NCollisionConfig config,
                                         const NCS_AxisPosition& lastPosition,
                                         double probeHeightOffset, NCS_AxisPosition& endPosition);

// The probing writer of the G-code generator (installed with SetProbingProgramWriter): the
// program of the phase, handed over to the generator, or nothing when a stop is requested.
// Throws as WriteBody; a half-written program is removed.
void WriteForGenerator(NToolPathGCodeGenerator& generator, const NPhaseToolPath& phase);

}  // namespace NProbingProgram
