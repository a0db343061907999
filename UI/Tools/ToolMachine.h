#pragma once
// The machine as the tool screen's cycles need it beyond its parts: whether it is linked, ready
// for a cycle, its start and the subject whose state the screen follows while it starts, and the
// length calibration of the installed tools. The program's answer is over the machine object
// (made in UI/App); tests give their own or none.

#include <cstdint>
#include <memory>

class NCalibrationCycle;
class NObservable;

class TToolMachine {
public:
    virtual ~TToolMachine() = default;
    // A calibration cycle with the wizards of the id queued.
    virtual std::unique_ptr<NCalibrationCycle> MakeCycle(int32_t calibrationId) = 0;
    // Without a server link nothing moves: no wait for the machine.
    virtual bool IsOffline() const = 0;
    virtual bool IsReadyToStartACycle() = 0;
    // Asks the machine's thread for a reset and homing; READY is notified when it is done.
    virtual void RequestStart() = 0;
    // What notifies the machine's state (READY).
    virtual NObservable* Subject() = 0;
};
