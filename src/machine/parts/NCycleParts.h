#pragma once
// The machine's parts as a cycle drives them: one small interface per part kind with the moves,
// waits and questions the cycles use. The parts over the server link implement them (each part
// keeps its own class and the rest of its operations for the screens and the machine's start);
// tests put an in-process fake in their place. A move's `wait` waits for the part to report the
// new state (bounded), `force` acts even on a part that is not ready; a part that cannot move or
// does not arrive throws its part exception.
//
// A part's timing tests (the diagnostics' timing test cycle) run one movement with a bounded wait
// and answer a copy of the movement's timing record with the time measured (an empty record
// without a server link); they check no interlock.
//
// Called on the cycle's thread.

#include <cstdint>

#include "src/machine/NTimeOutData.h"

class NListOfTools;
class NProbe;
class NTool;

class NFrontDoorPart {
public:
    virtual ~NFrontDoorPart() = default;
    virtual void Open(bool wait, bool force) = 0;
    virtual void Close(bool wait, bool force) = 0;
    virtual bool IsClosed() const = 0;
    // False while a turning spindle keeps the door locked.
    virtual bool IsEnabled() const = 0;
    virtual NTimeOutData MeasureOpen() = 0;
    virtual NTimeOutData MeasureClose() = 0;
};

class NLensClampPart {
public:
    virtual ~NLensClampPart() = default;
    virtual bool IsOpen() const = 0;
    virtual bool Open(bool force) = 0;
    virtual bool IsClosed() const = 0;
    virtual bool Close(int32_t pounds, bool force) = 0;
    virtual void TurnOverChuck(bool wait, bool force) = 0;
    virtual bool IsOutsideChuck() const = 0;
    // The clamp's arm stands over the chuck (its sensor).
    virtual bool IsOverChuck() const = 0;
    virtual void TurnOutsideChuck(bool wait, bool force) = 0;
    // Pressures in pounds.
    virtual void LowerLens(int32_t pounds, bool wait, bool force) = 0;
    virtual void RaiseLens(int32_t pounds, bool wait, bool force) = 0;
    virtual bool IsLensLowered() const = 0;
    virtual int32_t GetInitialPressure() const = 0;
    // The chuck's air pressure for the clamping force (pounds).
    virtual void SetChuckPressure(double pounds) = 0;
    // The chuck's vacuum (an industrial clamp's; false without one), and whether it holds a lens.
    virtual bool TurnChuckVacuumOn() = 0;
    virtual bool TurnChuckVacuumOff() = 0;
    virtual bool GetLensAtChuck() = 0;
    virtual NTimeOutData MeasureOpen() = 0;
    virtual NTimeOutData MeasureClose() = 0;
};

class NSpindlePart {
public:
    virtual ~NSpindlePart() = default;
    // The speed is in thousands of RPM.
    virtual void TurnOn(int32_t speed, bool wait) = 0;
    virtual void TurnOff() = 0;
    virtual bool IsOn() const = 0;
    virtual bool IsOff() const = 0;
    virtual bool WaitForOff() const = 0;
    virtual void OpenClamp(bool wait, bool force) = 0;
    virtual void CloseClamp(bool wait, bool force) = 0;
    virtual bool IsClampOpen() const = 0;
    virtual bool IsClampClosed() const = 0;
    // The clamp holds a tool (the PLC's sensor).
    virtual bool IsToolInstalled() const = 0;
    // The tool the clamp is known to hold (null: none known); the tool is not owned.
    virtual void SetInstalledTool(const NTool* tool, bool save) = 0;
    virtual const NTool* GetInstalledTool() const = 0;
    // The holder position of the known tool, -1 none.
    virtual int32_t GetInstalledToolIndex() const = 0;
    // Throws when the clamp holds a tool the catalogue does not know.
    virtual void CheckToolKnown() const = 0;
    virtual NTimeOutData MeasureOpenClamp() = 0;
    virtual NTimeOutData MeasureCloseClamp() = 0;
};

class NToolStorePart {
public:
    virtual ~NToolStorePart() = default;
    // Both motions waited for; false when the store did not get there.
    virtual bool OpenAndExtend() = 0;
    virtual bool RetractAndClose() = 0;
    virtual bool IsExtendedAndOpen() const = 0;
    virtual bool IsRetractedAndClosed() const = 0;
    // The lid alone, as its sensors report it; the waits are bounded by the lid's own time-outs
    // and answer whether it got there.
    virtual bool IsOpen() const = 0;
    virtual bool IsClosed() const = 0;
    virtual bool WaitForOpen() const = 0;
    virtual bool WaitForClosed() const = 0;
    // The carriage alone; it extends only through an open lid, and the lid closes only over a
    // retracted carriage.
    virtual void Extend(bool wait, bool force) = 0;
    virtual void Retract(bool wait, bool force) = 0;
    virtual bool CanExtend() const = 0;
    virtual bool CanRetract() const = 0;
    virtual bool CanClose() const = 0;
    virtual bool WaitForExtended() const = 0;
    virtual bool IsToolLengthSensorPressed() const = 0;
    virtual NListOfTools* GetTools() const = 0;
    virtual NTimeOutData MeasureOpen() = 0;
    virtual NTimeOutData MeasureClose() = 0;
    virtual NTimeOutData MeasureExtend() = 0;
    virtual NTimeOutData MeasureRetract() = 0;
};

class NProbesPart {
public:
    virtual ~NProbesPart() = default;
    virtual void OpenProbe(bool wait, bool force) = 0;
    virtual void CloseProbe(bool wait, bool force) = 0;
    virtual void RaiseProbe(bool wait, bool force) = 0;
    virtual void LowerProbe(bool wait, bool force) = 0;
    virtual bool IsProbeRaised() const = 0;
    virtual bool IsProbeLowered() const = 0;
    // The probe setting of the PLC's next probing program (the Ex form with its flag).
    virtual void SetProbeSettings(int32_t kind, double value) = 0;
    virtual void SetProbeSettingsEx(int32_t kind, double value, bool flag) = 0;
    // The delay before each reading of a probing program (the setting of kind 0).
    virtual int32_t GetProbeReadDelay() const = 0;
    // The calibrated gap of the closed tips and the tips' offset (mm), which the check of a
    // probing pass's data allows for.
    virtual double GetClosedDifference() = 0;
    virtual double GetTipOffset() const = 0;
    // The gap (mm) the tips read between them now.
    virtual double GetThickness() = 0;
    // The fitted tips are of type 1 (the setting "probeTipsType").
    virtual bool IsProbeTipsType1() const = 0;
    // Calibrates both tips' range from the readings open (upper's maximum, lower's minimum) and
    // at two heights `travel` apart with the tips `gap` apart; false (nothing changed) when the
    // readings do not allow it.
    virtual bool CalibrateProbes(int32_t upperMax, int32_t lowerMin, double gap, int32_t upper1,
                                 int32_t lower1, double travel, int32_t upper2, int32_t lower2) = 0;
    // The tips' calibrations, which turn a probing pass's readings into millimetres.
    virtual NProbe& GetUpperProbe() = 0;
    virtual NProbe& GetLowerProbe() = 0;
    virtual NTimeOutData MeasureOpenProbe() = 0;
    virtual NTimeOutData MeasureCloseProbe() = 0;
    virtual NTimeOutData MeasureRaiseProbe() = 0;
    virtual NTimeOutData MeasureLowerProbe() = 0;
};

class NVacuumPart {
public:
    virtual ~NVacuumPart() = default;
    virtual void TurnOn(bool wait, bool force) = 0;
    virtual void TurnOff(bool wait, bool force) = 0;
    virtual bool IsOn() const = 0;
    // The part may be switched now: ready, and not already in that state (a central vacuum is
    // never switched on by the machine).
    virtual bool CanTurnOn() const = 0;
    virtual bool CanTurnOff() const = 0;
    virtual NTimeOutData MeasureTurnOn() = 0;
    virtual NTimeOutData MeasureTurnOff() = 0;
};

// The hand controller: the machine moves under the program's control only while remote is on.
class NRemotePart {
public:
    virtual ~NRemotePart() = default;
    virtual void EnableRemote(bool wait) = 0;
    virtual void DisableRemote(bool wait) = 0;
    virtual bool IsRemoteEnabled() const = 0;
};

class NMisterPart {
public:
    virtual ~NMisterPart() = default;
    virtual bool TurnOnMister(bool force) = 0;
    virtual bool TurnOffMister(bool force) = 0;
    virtual bool IsMisterOn() const = 0;
    // The air alone (a phase that blows its chips away without water).
    virtual bool TurnOnAir(bool force) = 0;
    virtual bool TurnOffAir(bool force) = 0;
    virtual bool IsAirOn() const = 0;
};

class NLightsPart {
public:
    static constexpr int32_t RED = 0;
    static constexpr int32_t YELLOW = 1;
    static constexpr int32_t GREEN = 2;

    virtual ~NLightsPart() = default;
    virtual void SetLight(int32_t index, bool on, bool blinking) = 0;
    virtual void SetAll(bool on, bool blinking) = 0;
    virtual bool IsOn(int32_t index) const = 0;
    virtual bool IsBlinking(int32_t index) const = 0;
};
