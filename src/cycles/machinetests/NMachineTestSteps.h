#pragma once
// Steps the machine test cycles share: a single-axis move, and holding a lens between the closed
// probe tips at a radius and letting it go again (the drift and run-out measurements).
//
// Called on the cycle's thread.

#include <cstdint>
#include <memory>

class NFileWriter;
class NCycleMachine;

namespace NMachineTestSteps {

inline constexpr double kMoveSpeed = 250.0;
inline constexpr double kApproachSpeed = 10.0;

// Moves the axis (X, Y or Z) alone to the position (acceleration and deceleration 20) and waits
// up to 10 s for the end. Answers false when a stop ended the move; a move that does not end in
// time throws 31006, so that nothing goes on from a position the axis never reached.
bool MoveAxis(NCycleMachine& machine, char letter, double position, double speed);

// Brings the raised probe to the safe probe position (X alone, then Y alone, then all axes),
// lowers it, opens the tips, moves them to the probe position X (other values 0) and closes them
// on the lens.
void CloseTipsOnLensAt(NCycleMachine& machine, double x);

// Moves the tips slowly to X again, opens them, moves to the safe probe position and raises the
// probe.
void ReleaseLensAt(NCycleMachine& machine, double x);

// A diagnostic file of the temp folder, created afresh (replacing an older one). A file that
// cannot be created leaves the writer closed: the measurement goes on without output.
std::unique_ptr<NFileWriter> CreateTempFile(const char* name);

}  // namespace NMachineTestSteps
