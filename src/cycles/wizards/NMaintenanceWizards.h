#pragma once
// The maintenance procedures that empty the spindle for the operator and put its tool back
// afterwards, each with a nested tool change:
// - the probe-tip change (id 37): the probe goes where the operator can change the tips; the
//   probes' "AnalogZero" values are opened wide while the operator checks the spacing and come
//   back when the wizard is cancelled;
// - the machine cleaning (id 36): the machine goes to its cleaning position with the tool store
//   open and the vacuum on, then the operator cleans the tool store, the machine and the B axis.
// A stop ends the routine in progress at its next check.

#include <cstdint>

#include "src/cycles/wizards/NCalibrationWizard.h"
#include "src/cycles/wizards/NDiskCalibration.h"

class NChangeProbeTips : public NDiskCalibration {
public:
    static constexpr int32_t kWizardId = 37;
    static constexpr int32_t kLastStep = 5;
    // The settle time after the tips close on the wide zeros.
    static constexpr uint32_t kSettleMs = 2000;

    explicit NChangeProbeTips(NCycleMachine* machine);

    // Saves both probes' "AnalogZero".
    void Start() override;
    // Writes the saved "AnalogZero" values back.
    void Cancel() override;

private:
    void PrepareTipChange();
    // Step 4: the tips closed and raised, the spindle's tool taken back, home.
    void FinishTipChange();

    NLogSource mTipsLog{"NChangeProbeTips"};
    int32_t mSpindleTool = 0;
    double mSavedUpperAnalogZero = 0.0;
    double mSavedLowerAnalogZero = 0.0;
};

class NMachineCleaning : public NCalibrationWizard {
public:
    static constexpr int32_t kWizardId = 36;
    static constexpr int32_t kLastStep = 5;

    explicit NMachineCleaning(NCycleMachine* machine);

private:
    void PrepareCleaning();
    void FinishCleaning();
    // Closes the tool store when it reports open and waits until it is closed.
    void CloseToolStore();
    bool UnloadTool();
    bool ReloadTool();

    NLogSource mCleaningLog{"NMachineCleaning"};
    int32_t mSpindleTool = 0;
};
