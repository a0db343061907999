#pragma once
// The edging cycle the job screen starts for the operation mode chosen on the diagnostics screen,
// its test kind: 0 (normal operation), 1 (cycle loop), 100 (slippage test) and every number it
// does not know a plain edging cycle, 2 the probe loop test, 3 the probe loop repeatability
// test, 4 the lens simulation, 5 the tool-pickup repeatability test. Always in start mode 0 (the
// operator at the machine); the cycle carries the kind number and the loop count (mTestKind,
// mLoopCount) for the screen's display.

#include <cstdint>
#include <memory>

class NCycleMachine;
class NCycleParams;
class NEdgingCycle;
class NEye;

namespace NEdgingCycleKinds {

inline constexpr int32_t kEdging = 0;
inline constexpr int32_t kCycleLoop = 1;
inline constexpr int32_t kSlippageTest = 100;
inline constexpr int32_t kProbeLoop = 2;
inline constexpr int32_t kProbeLoopRepeatability = 3;
inline constexpr int32_t kLensSimulation = 4;
inline constexpr int32_t kToolPickupRepeatability = 5;

// True for the kinds the job screen starts as they are; any other number starts as kEdging.
bool IsKnown(int32_t testKind);
// The kinds whose planning leaves out the lens's probing and cutting (the lens simulation and
// the tool-pickup test): their cycle parameters are marked as a lens simulation.
bool IsLensSimulation(int32_t testKind);
// The kinds that show the probe test's results (the probe loop tests).
bool ShowsProbeTestResults(int32_t testKind);

// Built, not started (no thread runs before its Start); the cycle keeps a copy of the
// parameters. Null without parameters.
std::unique_ptr<NEdgingCycle> Make(int32_t testKind, int32_t loopCount, NCycleMachine* machine,
                                   NEye* eye, NCycleParams* params);

}  // namespace NEdgingCycleKinds
