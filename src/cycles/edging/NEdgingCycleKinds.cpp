/*
 * Turns a test kind number into the cycle object that carries it out, and answers yes/no questions
 * about kinds. The predicates only compare the number and keep no state, while Make builds the
 * object, marks it with its kind and loop count and passes ownership to the caller. The
 * predicates' lists stand apart from Make's switch, so a new kind has to be entered in each place
 * it belongs.
 */
#include "src/cycles/edging/NEdgingCycleKinds.h"

#include "src/cycles/edging/NEdgingCycle.h"
#include "src/cycles/edging/NLensSimulationCycle.h"
#include "src/cycles/edging/NProbeLoopTest.h"
#include "src/cycles/edging/NToolPickupRepeatabilityTest.h"

namespace NEdgingCycleKinds {

bool IsKnown(int32_t testKind) {
    switch (testKind) {
        case kEdging:
        case kCycleLoop:
        case kSlippageTest:
        case kProbeLoop:
        case kProbeLoopRepeatability:
        case kLensSimulation:
        case kToolPickupRepeatability:
            return true;
        default:
            return false;
    }
}

bool IsLensSimulation(int32_t testKind) {
    return testKind == kLensSimulation || testKind == kToolPickupRepeatability;
}

bool ShowsProbeTestResults(int32_t testKind) {
    return testKind == kProbeLoop || testKind == kProbeLoopRepeatability;
}

std::unique_ptr<NEdgingCycle> Make(int32_t testKind, int32_t loopCount, NCycleMachine* machine,
                                   NEye* eye, NCycleParams* params) {
    // Each branch below dereferences the parameters to copy them, so null has to be turned away
    // before the switch.
    if (params == nullptr) {
        return nullptr;
    }
    constexpr int32_t mode = NEdgingCycle::kFromScreen;
    std::unique_ptr<NEdgingCycle> cycle;
    switch (testKind) {
        case kProbeLoop:
            cycle = std::make_unique<NProbeLoopTest>(machine, eye, *params, mode);
            break;
        case kProbeLoopRepeatability:
            cycle = std::make_unique<NProbeLoopRepeatabilityTest>(machine, eye, *params, mode);
            break;
        case kLensSimulation:
            cycle = std::make_unique<NLensSimulationCycle>(machine, eye, *params, mode);
            break;
        case kToolPickupRepeatability:
            cycle = std::make_unique<NToolPickupRepeatabilityTest>(machine, eye, *params, mode);
            break;
        // The plain kinds share this branch with unknown numbers. Kind 42, for instance, gives a
        // plain cycle, yet mTestKind below still stores 42.
        default:
            cycle = std::make_unique<NEdgingCycle>(machine, eye, *params, mode);
            break;
    }
    cycle->mTestKind.store(testKind);
    cycle->mLoopCount.store(loopCount);
    return cycle;
}

}  // namespace NEdgingCycleKinds
