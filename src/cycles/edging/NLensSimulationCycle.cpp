/*
 * Turns trace statistics off before preparing the start; destruction waits for the cycle's end.
 */
#include "src/cycles/edging/NLensSimulationCycle.h"

NLensSimulationCycle::~NLensSimulationCycle() {
    WaitForEnd();
}

void NLensSimulationCycle::GetCycleReadyToStart() {
    SetTraceStatistics(false);
    Prepare("Getting probe repeatability test ready to start", false);
}
