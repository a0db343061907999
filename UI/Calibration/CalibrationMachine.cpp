/*
 * Puts the machine object behind the interface the calibration screen drives: calls are passed on
 * to the machine, and a calibration cycle is built on it with the given kinds queued in order.
 */
#include "UI/Calibration/CalibrationMachine.h"

#include "src/cycles/NCalibrationCycle.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NProbingSystem.h"

namespace {

class TMachineCalibration : public TCalibrationMachine {
public:
    explicit TMachineCalibration(NMachine& machine) : mMachine(machine) {}

    std::unique_ptr<NCalibrationCycle> MakeCycle(const std::vector<int32_t>& kinds) override {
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
    void ResetProbeSettings() override { mMachine.GetProbingSystem()->ResetProbeSettings(); }
    NObservable* Subject() override { return static_cast<NPart*>(&mMachine); }

private:
    // Not owned: the machine has to outlive this object.
    NMachine& mMachine;
};

}  // namespace

std::unique_ptr<TCalibrationMachine> MakeCalibrationMachine(NCycleMachine* machine) {
    // A null pointer or another type of machine fails the cast alike, so callers must be ready for
    // a null result.
    auto* object = dynamic_cast<NMachine*>(machine);
    if (object == nullptr) {
        return nullptr;
    }
    return std::make_unique<TMachineCalibration>(*object);
}
