#pragma once
// The machine as the setup screen reads and sets it: the chuck and clamp types, the pivoting
// clamp arm, the central vacuum, the block's 180-degree offset and the automation C loading
// position, the machine's start, the server's window and what the backup and the internet
// update take of the machine. The program's answer is over the machine object (made in UI/App);
// tests give their own or none.

#include <cstdint>
#include <string>

class BnrInterface;
class NCoordinateSystem;
class NLensClamp;
class NObservable;
class NVacuum;

class TSetupMachine {
public:
    virtual ~TSetupMachine() = default;
    // Without a server link nothing moves.
    virtual bool IsOffline() const = 0;
    virtual NCoordinateSystem* GetCoordinateSystem() const = 0;
    virtual NLensClamp* GetLensClamp() const = 0;
    virtual NVacuum* GetVacuum() const = 0;
    virtual BnrInterface* GetLink() const = 0;
    virtual int32_t GetChuckType() const = 0;
    virtual void SetChuckType(int32_t type) = 0;
    virtual int32_t GetTopsideClampType() const = 0;
    virtual void SetTopsideClampType(int32_t type) = 0;
    virtual bool IsAutomationInstalled() const = 0;
    virtual int32_t GetBAxisType() const = 0;
    virtual int32_t GetTechnicianType() const = 0;
    virtual std::string GetSerialNumber() const = 0;
    // Asks the machine's thread for a reset and homing; READY is notified when it is done.
    virtual void RequestStart() = 0;
    // What notifies the machine's state (READY).
    virtual NObservable* Subject() = 0;
};
