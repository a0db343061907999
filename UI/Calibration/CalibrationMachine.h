#pragma once
// The machine as the calibration screen drives it: the calibration cycle of the ticked kinds,
// the machine's hardware choices the screen's rows follow, its start (reset and homing) and the
// subject whose state the screen follows. The program's answer is over the machine object
// (made in UI/App); tests give their own.

#include <cstdint>
#include <memory>
#include <vector>

class NCalibrationCycle;
class NObservable;

class TCalibrationMachine {
public:
    virtual ~TCalibrationMachine() = default;
    // A calibration cycle with the wizards of each kind queued, in the order given.
    virtual std::unique_ptr<NCalibrationCycle> MakeCycle(const std::vector<int32_t>& kinds) = 0;
    // The B axis is calibrated on the flat disk (with runout) instead of the calibration disk.
    virtual bool IsFlatDiskCalibrationAllowed() const = 0;
    // Without a server link nothing moves: no readiness check, no positions.
    virtual bool IsOffline() const = 0;
    // Asks the machine's thread for a reset and homing; READY is notified when it is done.
    virtual void RequestStart() = 0;
    // Puts the probe's settings back to their defaults (a new probe is installed), keeping what
    // they were until the install ends.
    virtual void ResetProbeSettings() = 0;
    // The install did not complete: the probe's settings as they were before the reset.
    virtual void RestoreProbeSettings() = 0;
    // The install completed: the new settings stay.
    virtual void KeepProbeSettings() = 0;
    // What notifies the machine's state (2: READY).
    virtual NObservable* Subject() = 0;
};
