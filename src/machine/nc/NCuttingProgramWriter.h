#pragma once
// The cutting program of a phase: roughing, edging, grooving, polishing, drilling and the other
// phases that cut. It enters from wherever the previous program left the spindle, runs the
// phase's points in inverse-time mode and retracts. Ordinary phases (mode 1) enter and leave
// 10 mm out in X from the path's ends; a move into, out of or between drilling phases (mode 2)
// passes through positions with the Z axis at 0, clear of the lens, because a drill stands along
// the lens axis.
//
// Written on the G-code generator's thread through the generator's writer operations; a stop
// the generator is asked for abandons the program at its next point.

class NPhaseToolPath;
class NToolPathGCodeGenerator;

namespace NCuttingProgram {

// Writes the phase's program and hands it over to the generator; nothing when a stop is
// requested. Throws NException: NToolPathGCodeGenerator::kNoPoints for a phase without points,
// kNoTool for an empty holder, kNoSpindleSpeed (RefuseStandingSpindle), or the writer's 31002
// (axis limit) and 32000 (collision); a half-written program is removed.
void WriteForGenerator(NToolPathGCodeGenerator& generator, const NPhaseToolPath& phase);

// Throws NException NToolPathGCodeGenerator::kNoSpindleSpeed when the phase would run its tool
// with the spindle standing: its speed (rpm), or a drilling point's, is 0.
void RefuseStandingSpindle(const NToolPathGCodeGenerator& generator, const NPhaseToolPath& phase,
                           double speed);

}  // namespace NCuttingProgram
