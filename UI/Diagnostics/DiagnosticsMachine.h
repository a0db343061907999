#pragma once
// The machine as the diagnostics screen drives it: its parts (each shown live and driven by
// hand), the axes and the coordinate system, the loader's parts, the hardware choices the pages
// follow, the machine's start and error acknowledgement, the subject whose state the screen
// follows, and the machine the screen's test cycles and the collision display run on. The
// program's answer is over the machine object (made in UI/App); tests give their own or none.

#include <cstdint>

class BnrInterface;
class BnrMotionSystem;
class NAutomationArm;
class NAutomationDoor;
class NAutomationSystem;
class NAxis;
class NConveyor;
class NCoordinateSystem;
class NCycleMachine;
class NFrontDoor;
class NHandController;
class NLensClamp;
class NMachineHealth;
class NMister;
class NObservable;
class NProbingSystem;
class NSpindle;
class NStartButton;
class NToolStore;
class NVacuum;
namespace CDS {
struct NCollisionConfig;
}

class TDiagnosticsMachine {
public:
    // The machine's error number for a failed homing (the machine object's own).
    static constexpr int32_t kHomingFailed = 30005;

    virtual ~TDiagnosticsMachine() = default;
    // What the test cycles and the collision display run on.
    virtual NCycleMachine& Cycles() = 0;
    // What notifies the machine's state (READY).
    virtual NObservable* Subject() = 0;

    virtual NFrontDoor* GetFrontDoor() const = 0;
    virtual NLensClamp* GetLensClamp() const = 0;
    virtual NToolStore* GetToolStore() const = 0;
    virtual NSpindle* GetSpindle() const = 0;
    virtual NMister* GetMister() const = 0;
    virtual NVacuum* GetVacuum() const = 0;
    virtual NMachineHealth* GetMachineHealth() const = 0;
    virtual NProbingSystem* GetProbingSystem() const = 0;
    virtual NHandController* GetHandController() const = 0;
    virtual NStartButton* GetStartButton() const = 0;
    // The automation cell's loader (null: none installed) and its parts.
    virtual NAutomationSystem* GetAutomationSystem() const = 0;
    virtual NAutomationArm* GetLoaderArm() const = 0;
    virtual NAutomationDoor* GetLoaderDoor() const = 0;
    virtual NConveyor* GetConveyor() const = 0;

    virtual BnrInterface* GetLink() const = 0;
    virtual BnrMotionSystem* GetMotionBoard() const = 0;
    virtual NAxis* GetAxis(char letter) const = 0;
    virtual NCoordinateSystem* GetCoordinateSystem() const = 0;
    virtual CDS::NCollisionConfig GetCollisionConfig() const = 0;

    virtual int32_t GetLoaderType() const = 0;
    virtual int32_t GetBAxisType() const = 0;
    virtual int32_t GetTechnicianType() const = 0;
    virtual bool UseProbePadCalibration() const = 0;
    // Without a server link nothing moves.
    virtual bool IsOffline() const = 0;
    virtual bool IsReadyToStartACycle(bool throwOnFailure, bool logReason) = 0;
    virtual void AcknowledgeErrors() = 0;
    // Asks the machine's thread for a reset and homing; READY is notified when it is done.
    virtual void RequestStart() = 0;
};
