#pragma once
// What the planning thread sees of a phase of a plan: its kind, its calculation, the path it
// publishes, the figures the consumers read while it is current, and its wait for the machine.
// The plan's phases (NCyclePhase and its kinds) implement it; their shapes, heights and
// tool-path points stay behind it.
//
// Threads: every operation runs on the planning thread but OnMachineDone and CancelMachineWait,
// which the thread that hands the machine's answer (or the owner's stop) calls.

#include <cstdint>
#include <memory>

#include "src/toolpath/NPhaseToolPath.h"

class NProbeDataSource;

class NPhase {
public:
    virtual ~NPhase() = default;

    // The phase type (NPhaseType) and its name for the log.
    virtual int32_t GetType() const = 0;
    virtual const char* GetDisplayName() const = 0;
    // The holder position of the phase's tool, 0 without a tool; fixed numbers for the phases
    // without a cutting tool.
    virtual int32_t GetToolNumber() const = 0;

    // Logs the lens data and takes the tilt reduction of the phase before.
    virtual void PrepareCalculation() = 0;
    virtual void CalculateToolPath() = 0;
    // The error that stopped the last calculation (0 none).
    virtual int32_t GetCalculationError() const = 0;
    // A new published path of the phase's points and values.
    virtual std::unique_ptr<NPhaseToolPath> CreatePhaseToolPath() = 0;

    // Of the phase, while it is current: degrees, degrees, mm.
    virtual double GetTiltReductionDegrees() const = 0;
    virtual double GetLimitTiltReductionDegrees() const = 0;
    virtual double GetMaxEdgeThinning() const = 0;
    // What an initial probing measured (dioptres, mm), handed to the phases after it.
    virtual double GetFrontCurve() const = 0;
    virtual double GetThickness() const = 0;
    virtual void SetLensData(double frontCurve, double thickness) = 0;
    virtual void SetMinSafetyBevelEdge(double value) = 0;

    // Blocks the planning thread until the machine (or the operator) is done with the phase;
    // returns at once for phases that need nothing.
    virtual void WaitForMachine() = 0;
    // The machine cycle's answer; the source gives the probe data.
    virtual void OnMachineDone(const NProbeDataSource* source) = 0;
    // The owner's stop: a phase waiting in WaitForMachine returns, and none waits afterwards.
    virtual void CancelMachineWait() = 0;
};
