#pragma once
// The tool-change program of a phase: run right after the tool changer put the new tool into the
// spindle, it brings the tool at tool-change speed from where the change left it (the home
// position for a job's first tools, the tool store later) to the pre-edging position.
//
// Written on the G-code generator's thread through the generator's writer operations.

class NPhaseToolPath;
class NToolPathGCodeGenerator;

namespace NToolChangeProgram {

// Writes the phase's program and hands it over to the generator. Throws NException
// NToolPathGCodeGenerator::kNoTool for an empty holder, or the writer's 31002 (axis limit) and
// 32000 (collision); a half-written program is removed.
void WriteForGenerator(NToolPathGCodeGenerator& generator, const NPhaseToolPath& phase);

}  // namespace NToolChangeProgram
