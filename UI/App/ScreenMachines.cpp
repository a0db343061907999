/*
 * Puts the one machine object behind several narrow interfaces, one for each group of screens, so
 * a screen reaches only the part of the machine its interface offers. Each factory checks that the
 * cycle machine it is given really is an NMachine and wraps it in a new adapter, or returns null.
 * The adapters hold a reference and mostly forward calls. The exceptions are the calibration
 * adapter, which remembers probe settings so that a reset can be undone, and the maintenance
 * adapter, which turns a readiness exception into an error number.
 */
#include "UI/App/ScreenMachines.h"

#include <array>

#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NProbingSystem.h"
#include "src/utils/core/NException.h"

namespace {

// The only adapter here with state of its own: a copy of the tip settings and a flag telling
// whether that copy is waiting to be put back. ResetProbeSettings opens this undo step, and
// RestoreProbeSettings or KeepProbeSettings closes it.
class TMachineCalibration : public TCalibrationMachine {
public:
    explicit TMachineCalibration(NMachine& machine) : mMachine(machine) {}

    std::unique_ptr<NCalibrationCycle> MakeCycle(const std::vector<int32_t>& kinds) override {
        // The cycle starts with calibration id 0 and gets its work from the list, in the order
        // given; an empty list adds nothing. The maintenance and tools adapters instead pass a
        // single id straight to the constructor.
        auto cycle = std::make_unique<NCalibrationCycle>(&mMachine, 0);
        for (int32_t kind : kinds) {
            cycle->AddCalibration(kind);
        }
        return cycle;
    }
    bool IsFlatDiskCalibrationAllowed() const override {
        return mMachine.IsFlatDiskCalibrationAllowed();
    }
    bool IsOffline() const override { return mMachine.IsOffline(); }
    void RequestStart() override { mMachine.RequestStart(); }
    void ResetProbeSettings() override {
        NProbingSystem* probing = mMachine.GetProbingSystem();
        // The copy must be taken before the reset, which replaces the very values that
        // RestoreProbeSettings has to bring back. The machine must have a probing system for this
        // call.
        mBeforeReset = probing->GetTipSettings();
        mResetMade = true;
        probing->ResetProbeSettings();
    }
    void RestoreProbeSettings() override {
        // Without a reset the copy holds only its initial values, and restoring it would overwrite
        // real tip settings with them. Clearing the flag afterwards makes a second call do
        // nothing.
        if (mResetMade) {
            mMachine.GetProbingSystem()->RestoreTipSettings(mBeforeReset);
            mResetMade = false;
        }
    }
    // Accepts the settings as they are now by dropping the flag alone. The old copy stays in
    // memory, but RestoreProbeSettings ignores it until another reset has filled it anew.
    void KeepProbeSettings() override { mResetMade = false; }
    // The conversion to NObservable goes by way of the NPart base, so observers attach to the
    // machine as a part. The other adapters take the same route, which lets screens behind
    // different interfaces watch the same subject.
    NObservable* Subject() override { return static_cast<NPart*>(&mMachine); }

private:
    NMachine& mMachine;
    std::array<NProbingSystem::NTipSettings, 2> mBeforeReset{};
    bool mResetMade = false;
};

// Besides forwarding, offers the readiness check in two forms: a quiet yes or no for
// IsReadyToStartACycle, and the reason as a number for ReadinessError.
class TMachineMaintenance : public TMaintenanceMachine {
public:
    explicit TMachineMaintenance(NMachine& machine) : mMachine(machine) {}

    std::unique_ptr<NCalibrationCycle> MakeCycle(int32_t calibrationId) override {
        return std::make_unique<NCalibrationCycle>(&mMachine, calibrationId);
    }
    bool IsOffline() const override { return mMachine.IsOffline(); }
    bool IsReadyToStartACycle() override { return mMachine.IsReadyToStartACycle(false, false); }
    int32_t ReadinessError() override {
        try {
            // The first argument asks for an exception on failure, so the returned value is not
            // needed: coming back normally means ready and gives 0, while a refusal thrown with
            // number 123 gives 123. Exceptions that are not an NException pass through to the
            // caller.
            mMachine.IsReadyToStartACycle(true, false);
            return 0;
        } catch (const NException& reason) {
            return reason.GetNumber();
        }
    }
    void RequestStart() override { mMachine.RequestStart(); }
    NObservable* Subject() override { return static_cast<NPart*>(&mMachine); }

private:
    NMachine& mMachine;
};

// Keeps no copy of the chuck and clamp types: reads and writes go straight to the machine, so a
// value set through this adapter is not held back until some later save step here.
class TMachineSetup : public TSetupMachine {
public:
    explicit TMachineSetup(NMachine& machine) : mMachine(machine) {}

    bool IsOffline() const override { return mMachine.IsOffline(); }
    NCoordinateSystem* GetCoordinateSystem() const override {
        return mMachine.GetCoordinateSystem();
    }
    NLensClamp* GetLensClamp() const override { return mMachine.GetLensClamp(); }
    NVacuum* GetVacuum() const override { return mMachine.GetVacuum(); }
    BnrInterface* GetLink() const override { return mMachine.GetLink(); }
    int32_t GetChuckType() const override { return mMachine.GetChuckType(); }
    void SetChuckType(int32_t type) override { mMachine.SetChuckType(type); }
    int32_t GetTopsideClampType() const override { return mMachine.GetTopsideClampType(); }
    void SetTopsideClampType(int32_t type) override { mMachine.SetTopsideClampType(type); }
    bool IsAutomationInstalled() const override { return mMachine.IsAutomationInstalled(); }
    int32_t GetBAxisType() const override { return mMachine.GetBAxisType(); }
    int32_t GetTechnicianType() const override { return mMachine.GetTechnicianType(); }
    std::string GetSerialNumber() const override { return mMachine.GetSerialNumber(); }
    void RequestStart() override { mMachine.RequestStart(); }
    NObservable* Subject() override { return static_cast<NPart*>(&mMachine); }

private:
    NMachine& mMachine;
};

class TMachineTools : public TToolMachine {
public:
    explicit TMachineTools(NMachine& machine) : mMachine(machine) {}

    std::unique_ptr<NCalibrationCycle> MakeCycle(int32_t calibrationId) override {
        return std::make_unique<NCalibrationCycle>(&mMachine, calibrationId);
    }
    bool IsOffline() const override { return mMachine.IsOffline(); }
    // Both arguments are false, so a machine that is not ready gives plain false, with neither an
    // exception nor a logged reason asked for.
    bool IsReadyToStartACycle() override { return mMachine.IsReadyToStartACycle(false, false); }
    void RequestStart() override { mMachine.RequestStart(); }
    NObservable* Subject() override { return static_cast<NPart*>(&mMachine); }

private:
    NMachine& mMachine;
};

// The widest of the adapters, handing out the machine's parts as plain pointers. They stay the
// machine's property, so a screen must not delete them or keep them beyond the machine's life.
class TMachineDiagnostics : public TDiagnosticsMachine {
public:
    explicit TMachineDiagnostics(NMachine& machine) : mMachine(machine) {}

    // Hands out the machine itself as the cycle interface, so cycles built from it run on the same
    // object that the other getters describe.
    NCycleMachine& Cycles() override { return mMachine; }
    NObservable* Subject() override { return static_cast<NPart*>(&mMachine); }
    NFrontDoor* GetFrontDoor() const override { return mMachine.GetFrontDoor(); }
    NLensClamp* GetLensClamp() const override { return mMachine.GetLensClamp(); }
    NToolStore* GetToolStore() const override { return mMachine.GetToolStore(); }
    NSpindle* GetSpindle() const override { return mMachine.GetSpindle(); }
    NMister* GetMister() const override { return mMachine.GetMister(); }
    NVacuum* GetVacuum() const override { return mMachine.GetVacuum(); }
    NMachineHealth* GetMachineHealth() const override { return mMachine.GetMachineHealth(); }
    NProbingSystem* GetProbingSystem() const override { return mMachine.GetProbingSystem(); }
    NHandController* GetHandController() const override { return mMachine.GetHandController(); }
    NStartButton* GetStartButton() const override { return mMachine.GetStartButton(); }
    NAutomationSystem* GetAutomationSystem() const override {
        return mMachine.GetAutomationSystem();
    }
    NAutomationArm* GetLoaderArm() const override { return mMachine.GetLoaderArm(); }
    NAutomationDoor* GetLoaderDoor() const override { return mMachine.GetLoaderDoor(); }
    NConveyor* GetConveyor() const override { return mMachine.GetConveyor(); }
    BnrInterface* GetLink() const override { return mMachine.GetLink(); }
    BnrMotionSystem* GetMotionBoard() const override { return mMachine.GetMotionBoard(); }
    NAxis* GetAxis(char letter) const override { return mMachine.GetAxis(letter); }
    NCoordinateSystem* GetCoordinateSystem() const override {
        return mMachine.GetCoordinateSystem();
    }
    CDS::NCollisionConfig GetCollisionConfig() const override {
        return mMachine.GetCollisionConfig();
    }
    int32_t GetLoaderType() const override { return mMachine.GetLoaderType(); }
    int32_t GetBAxisType() const override { return mMachine.GetBAxisType(); }
    int32_t GetTechnicianType() const override { return mMachine.GetTechnicianType(); }
    bool UseProbePadCalibration() const override { return mMachine.UseProbePadCalibration(); }
    bool IsOffline() const override { return mMachine.IsOffline(); }
    // Unlike the maintenance and tools adapters, this one leaves both choices to the caller, who
    // must expect an exception when asking for one.
    bool IsReadyToStartACycle(bool throwOnFailure, bool logReason) override {
        return mMachine.IsReadyToStartACycle(throwOnFailure, logReason);
    }
    void AcknowledgeErrors() override { mMachine.AcknowledgeErrors(); }
    void RequestStart() override { mMachine.RequestStart(); }

private:
    NMachine& mMachine;
};
// The screens' interface has its own copy of this constant. If the two ever differ, the build
// stops here, before a screen could compare a homing result with the wrong value.
static_assert(TDiagnosticsMachine::kHomingFailed == NMachine::kHomingFailed);

// The program's machine object behind the screens' machine, when `machine` is one.
NMachine* MachineObject(NCycleMachine* machine) {
    // The cast gives null both for a null pointer and for a cycle machine of some other class, so
    // the factories below need just one test.
    return dynamic_cast<NMachine*>(machine);
}

}  // namespace

// The caller owns the adapter but not the machine, which has to outlive it. Each call makes a new
// adapter with its own saved probe settings, so a reset can be undone only through the adapter
// that made it.
std::unique_ptr<TCalibrationMachine> MakeCalibrationMachine(NCycleMachine* machine) {
    NMachine* object = MachineObject(machine);
    return object != nullptr ? std::make_unique<TMachineCalibration>(*object) : nullptr;
}

std::unique_ptr<TMaintenanceMachine> MakeMaintenanceMachine(NCycleMachine* machine) {
    NMachine* object = MachineObject(machine);
    return object != nullptr ? std::make_unique<TMachineMaintenance>(*object) : nullptr;
}

std::unique_ptr<TDiagnosticsMachine> MakeDiagnosticsMachine(NCycleMachine* machine) {
    NMachine* object = MachineObject(machine);
    return object != nullptr ? std::make_unique<TMachineDiagnostics>(*object) : nullptr;
}

std::unique_ptr<TToolMachine> MakeToolMachine(NCycleMachine* machine) {
    NMachine* object = MachineObject(machine);
    return object != nullptr ? std::make_unique<TMachineTools>(*object) : nullptr;
}

// As with the other factories, null means there is no NMachine to work on, so the result has to be
// tested before use.
std::unique_ptr<TSetupMachine> MakeSetupMachine(NCycleMachine* machine) {
    NMachine* object = MachineObject(machine);
    return object != nullptr ? std::make_unique<TMachineSetup>(*object) : nullptr;
}
