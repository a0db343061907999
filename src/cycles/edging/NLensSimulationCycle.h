#pragma once
// The lens simulation: a kind of the edging cycle for the service engineer that runs the job as
// the edging cycle does, with a preparation of its own: the repeatability trace is off, and an
// unattended start ("Getting probe repeatability test ready to start") neither checks the water
// level nor waits for a first tool the planning cannot name.

#include "src/cycles/edging/NEdgingCycle.h"

class NLensSimulationCycle : public NEdgingCycle {
public:
    using NEdgingCycle::NEdgingCycle;
    ~NLensSimulationCycle() override;

    NLensSimulationCycle(const NLensSimulationCycle&) = delete;
    NLensSimulationCycle& operator=(const NLensSimulationCycle&) = delete;

protected:
    void GetCycleReadyToStart() override;
};
