#pragma once
// The edging cycle the job screen starts for its selected test kind: 0, 1 and 100 (and every
// number it does not know) a plain edging cycle, 2 the probe loop test, 3 the probe loop
// repeatability test, 4 the lens simulation, 5 the tool-pickup repeatability test. Always in
// start mode 0 (the operator at the machine); the cycle carries the kind number and the loop
// count (mTestKind, mLoopCount) for the screen's display.

#include <cstdint>
#include <memory>

class NCycleMachine;
class NCycleParams;
class NEdgingCycle;
class NEye;

namespace NEdgingCycleKinds {

inline constexpr int32_t kEdging = 0;
inline constexpr int32_t kProbeLoop = 2;
inline constexpr int32_t kProbeLoopRepeatability = 3;
inline constexpr int32_t kLensSimulation = 4;
inline constexpr int32_t kToolPickupRepeatability = 5;

// Built, not started: its planning and G-code generator already run.
std::unique_ptr<NEdgingCycle> Make(int32_t testKind, int32_t loopCount, NCycleMachine* machine,
                                   NEye* eye, NCycleParams* params);

}  // namespace NEdgingCycleKinds
