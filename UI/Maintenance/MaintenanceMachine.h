#pragma once
// The machine as the maintenance screen drives it: a calibration cycle for one calibration id
// (the cleanings, the probe-tip change, the daily probe calibration), whether a cycle may start
// now, the machine's start and the subject whose state the screen follows while it starts. The
// program's answer is over the machine object (made in UI/App); tests give their own.

#include <cstdint>
#include <memory>

class NCalibrationCycle;
class NObservable;

class TMaintenanceMachine {
public:
    virtual ~TMaintenanceMachine() = default;
    // A calibration cycle with the wizards of the id queued.
    virtual std::unique_ptr<NCalibrationCycle> MakeCycle(int32_t calibrationId) = 0;
    // Without a server link nothing moves: a cycle may start at once.
    virtual bool IsOffline() const = 0;
    virtual bool IsReadyToStartACycle() = 0;
    // The error number that keeps a cycle from starting (0: none, the machine only needs its
    // start).
    virtual int32_t ReadinessError() = 0;
    // Asks the machine's thread for a reset and homing; READY is notified when it is done.
    virtual void RequestStart() = 0;
    // What notifies the machine's state (2: READY).
    virtual NObservable* Subject() = 0;
};
