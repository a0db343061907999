#pragma once
// The calibration screen over a fake calibration machine on the fake machine's parts: its
// cycles are empty calibration cycles, its machine offline unless a test says otherwise.

#include <QCheckBox>
#include <QCoreApplication>
#include <memory>
#include <utility>
#include <vector>

#include "UI/Calibration/CalibrationMachine.h"
#include "UI/Calibration/CalibrationScreen.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Screens/ScreenRegistry.h"
#include "UI/Settings/Setup.h"
#include "UiTestSupport.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/cycles/wizards/NCalibrationWizard.h"
#include "src/utils/core/NObserver.h"
#include "support/FakeCycleMachine.h"

namespace calibrationtest {

// The calibration-disk insertion as far as the screen sees it: after its first step it waits
// for the operator, who is asked to insert the disk.
class AskingDiskWizard : public NCalibrationWizard {
public:
    explicit AskingDiskWizard(NCycleMachine* parts) : NCalibrationWizard(parts, 2, 2) {}
    void RunStep(int32_t step) override {
        if (step == 1) {
            WaitForOperator();
        }
    }
    int32_t GetStepDuration(int32_t) const override { return 1; }
};

class FakeCalibrationMachine : public TCalibrationMachine {
public:
    FakeCalibrationMachine(NCycleMachine& parts, bool flatDisk)
        : mParts(parts), mFlatDisk(flatDisk) {}
    std::unique_ptr<NCalibrationCycle> MakeCycle(const std::vector<int32_t>& kinds) override {
        lastKinds = kinds;
        auto cycle = std::make_unique<NCalibrationCycle>(&mParts);
        if (askForTheDisk) {
            cycle->AddWizard(std::make_unique<AskingDiskWizard>(&mParts));
        }
        return cycle;
    }
    bool IsFlatDiskCalibrationAllowed() const override { return mFlatDisk; }
    bool IsOffline() const override { return offline; }
    void RequestStart() override {}
    void ResetProbeSettings() override { ++probeResets; }
    void RestoreProbeSettings() override {}
    void KeepProbeSettings() override {}
    NObservable* Subject() override { return &mSubject; }

    std::vector<int32_t> lastKinds;
    // How often the probe's settings went back to their defaults.
    int probeResets = 0;
    // The cycles made ask for the calibration disk first.
    bool askForTheDisk = false;
    // Offline nothing moves and the status bar shows no positions.
    bool offline = true;

private:
    NCycleMachine& mParts;
    bool mFlatDisk;
    NObservable mSubject;
};

struct Screen {
    // navigator: what the screen's navigation column leads through (none: no column); lock:
    // the access lock that guards the screen by "ProtectCalibration" (none: no lock).
    explicit Screen(bool flatDisk, TNavigator* navigator = nullptr, TPasswordForm* lock = nullptr) {
        context.navigator = navigator;
        context.accessLock = lock;
        context.settings = &NSetup::Program();
        context.language = [] { return CLanguage::Current(); };
        context.machine = &parts;
        auto made = std::make_unique<FakeCalibrationMachine>(parts, flatDisk);
        machine = made.get();
        form = std::make_unique<TCalibrationForm>(context, std::move(made));
        if (lock != nullptr) {
            lock->Guard(form.get(), &NSetup::ProtectCalibration);
        }
    }
    QCheckBox* Box(TCalibrationForm::TStep step) const {
        return static_cast<QCheckBox*>(form->GetStepBox(step));
    }
    // A touch on a row's box: the operator's toggle.
    void Tick(TCalibrationForm::TStep step) const {
        uitest::Touch(Box(step));
        QCoreApplication::sendPostedEvents();
    }

    testsupport::FakeCycleMachine parts;
    TScreenContext context;
    FakeCalibrationMachine* machine = nullptr;
    std::unique_ptr<TCalibrationForm> form;
};

}  // namespace calibrationtest
