/*
 * Puts an adapter over the machine object, so that the maintenance screen makes and starts
 * calibration cycles without knowing its class.
 */
#include "UI/Maintenance/MaintenanceMachine.h"

#include "src/cycles/NCalibrationCycle.h"
#include "src/machine/model/NMachine.h"
#include "src/utils/core/NException.h"

namespace {

class TMachineMaintenance : public TMaintenanceMachine {
public:
    explicit TMachineMaintenance(NMachine& machine) : mMachine(machine) {}

    std::unique_ptr<NCalibrationCycle> MakeCycle(int32_t calibrationId) override {
        return std::make_unique<NCalibrationCycle>(&mMachine, calibrationId);
    }
    bool IsOffline() const override { return mMachine.IsOffline(); }
    bool IsReadyToStartACycle() override { return mMachine.IsReadyToStartACycle(false, false); }
    // The first argument true lets the check throw its reason, whose number is returned; 0 means
    // that nothing was thrown.
    int32_t ReadinessError() override {
        try {
            mMachine.IsReadyToStartACycle(true, false);
            return 0;
        } catch (const NException& reason) {
            return reason.GetNumber();
        }
    }
    void RequestStart() override { mMachine.RequestStart(); }
    NObservable* Subject() override { return static_cast<NPart*>(&mMachine); }

private:
    // Not owned: the machine has to outlive this object.
    NMachine& mMachine;
};

}  // namespace

std::unique_ptr<TMaintenanceMachine> MakeMaintenanceMachine(NCycleMachine* machine) {
    // The cast also yields null for a null machine, so the caller gets no object then.
    auto* object = dynamic_cast<NMachine*>(machine);
    if (object == nullptr) {
        return nullptr;
    }
    return std::make_unique<TMachineMaintenance>(*object);
}
