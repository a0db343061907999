#include "UI/Calibration/CalibrationScreen.h"

#include "UI/Calibration/CalibrationRows.h"
#include "UI/Calibration/SpindleRefToChuckForm.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QTabBar>
#include <algorithm>
#include <cmath>
#include <utility>

#include "Misc/ProgramErrors.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/CheckItems.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Screens/ScreenRegistry.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/Busyboxform.h"
#include "UI/Shell/FormTimer.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/cycles/wizards/NSpindleRefToChuckCalibration.h"
#include "src/machine/NAxis.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/machine/parts/NCycleParts.h"
#include "src/machine/parts/NPart.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NMessageService.h"
#include "src/utils/setup/NParam.h"
#include "src/utils/setup/NSetupSystem.h"

// The calibration run: the checks before a start, the start, the cycle's notifications and the
// answers to its waiting steps, and the end of a run.

using namespace calibration_rows;

bool TCalibrationForm::CheckTools() {
    NListOfTools* tools = mContext.machine != nullptr && mContext.machine->GetToolStore() != nullptr
                              ? mContext.machine->GetToolStore()->GetTools()
                              : nullptr;
    const auto ticked = [this](TStep step) {
        return static_cast<QCheckBox*>(mStepBoxes[step])->isChecked();
    };
    if (ticked(kSpindleZ)) {
        NTool* mill = nullptr;
        try {
            mill = tools != nullptr ? tools->GetInstalledMill() : nullptr;
        } catch (const NException&) {
            mill = nullptr;
        }
        if (mill == nullptr) {
            ReportError(kNoMill, NMessageBox::kOk);
            return false;
        }
    }
    if (ticked(kSpindleToChuckXY)) {
        NTool* drill = tools != nullptr ? tools->GetTool(4) : nullptr;
        if (drill == nullptr || drill->GetPosition() < 1) {
            ReportError(kNoDrill, NMessageBox::kOk);
            return false;
        }
    }
    return true;
}

bool TCalibrationForm::MachineReady() {
    if (mMachine->IsOffline() || mContext.machine == nullptr) {
        return true;
    }
    if (mContext.machine->IsReadyToStartACycle(false, false)) {
        return true;
    }
    try {
        if (mContext.machine->IsReadyToStartACycle(true, false)) {
            return true;
        }
    } catch (const NException& reason) {
        if (NProgramErrors::Report(reason.GetNumber(), NMessageBox::kOkCancel, kErrorSource,
                                   __LINE__) == NMessageBox::kAnswerCancel) {
            return false;
        }
    }
    // The machine starts on its thread; its READY closes the busy box and the start goes on.
    mStartWhenReady = true;
    mMachine->RequestStart();
    ShowBusy();
    return false;
}

void TCalibrationForm::StartCalibration() {
    if (mRunning || mMachine == nullptr) {
        return;
    }
    // A run writes what it measures: it asks the lock as a change on the screen does.
    if (GetKeypad() != nullptr && !GetKeypad()->PassesLock()) {
        return;
    }
    CLanguage::StoreItems(mItems);
    RebuildCycle();
    UpdateStartAndEstimate();
    if (mCycle == nullptr || !CheckTools() || !MachineReady()) {
        return;
    }
    mLastWizardId = 0;
    EnableStepBoxes(false);
    mRunning = true;
    if (mContext.watchCycle) {
        mContext.watchCycle(mCycle.get());
        mMonitorWatches = true;
    }
    NLog::Write(CalibrationLog(), NLogCategory::Ui, 5, "Calibration cycle started");
    mCycle->Start();
    if (GetStatusBar() != nullptr) {
        GetStatusBar()->setFocus();
    }
    ShowBusy();
}

void TCalibrationForm::InstallNewProbe() {
    if (mRunning || mMachine == nullptr || mInstallWhenReady) {
        return;
    }
    if (GetKeypad() != nullptr && !GetKeypad()->PassesLock()) {
        return;
    }
    mMachine->ResetProbeSettings();
    if (mMachine->IsOffline()) {
        StartProbeCalibrations();
        return;
    }
    // The machine's READY closes the busy box and the calibrations follow.
    mInstallWhenReady = true;
    mMachine->RequestStart();
    ShowBusy();
}

void TCalibrationForm::StartProbeCalibrations() {
    ClearStepFlags();
    CLanguage::LoadItems(mItems);
    for (TStep step :
         {kProbeToChuck, kProbeToCalibrationPad, kProbeRange, kProbeXY, kSpindleZ, kBAxisRadius}) {
        mStepItems[step]->SetChecked(1);
    }
    RebuildCycle();
    mInstallNewProbe = true;
    StartCalibration();
    if (!mRunning) {
        // A refused start installs nothing: the probe keeps its working calibration.
        mMachine->RestoreProbeSettings();
        mInstallNewProbe = false;
    }
    if (GetStatusBar() != nullptr) {
        GetStatusBar()->setFocus();
    }
}

void TCalibrationForm::SetProbeCalibrationFlag() {
    mProbeCalibrationRequested.store(true);
    NLog::Write(CalibrationLog(), NLogCategory::Ui, 5,
                "CalibrationForm: Probe calibration flag set.");
}

void TCalibrationForm::StartRequestedProbeCalibration() {
    if (mRunning || !isVisible() || !mProbeCalibrationRequested.exchange(false)) {
        return;
    }
    for (TStep step : {kProbeXY, kProbeRange, kSpindleZ}) {
        mStepItems[step]->SetChecked(1);
    }
    NLog::Write(CalibrationLog(), NLogCategory::Ui, 5,
                "CalibrationForm: Menu items for probe calibration are set.");
    StartCalibration();
}

void TCalibrationForm::ShowBusy() {
    if (mBusyBox == nullptr) {
        mBusyBox = new TBusyBoxScreen(mContext.Language(), this);
        QObject::connect(mBusyBox, &QDialog::finished, this, [this](int result) {
            if (result == TBusyBoxScreen::kAbort && mRunning && mCycle != nullptr) {
                mCycle->Stop();
            } else if (result == TBusyBoxScreen::kAbort && mInstallWhenReady) {
                // The install given up before the machine was ready: nothing was calibrated.
                mInstallWhenReady = false;
                mMachine->RestoreProbeSettings();
            }
        });
    }
    mBusyBox->HideAbort();
    mBusyBox->open();
}

void TCalibrationForm::CloseBusy() {
    if (mBusyBox != nullptr && mBusyBox->isVisible()) {
        mBusyBox->done(0);
    }
}

void TCalibrationForm::Update(NObservable* source, NHint hint) {
    // The notifying thread touches no control and no member the GUI thread changes: it takes
    // what it read of its own subject to the GUI thread.
    const bool fromMachine = mMachine != nullptr && source == mMachine->Subject();
    if (auto* cycle = fromMachine ? nullptr : dynamic_cast<NCalibrationCycle*>(source)) {
        TSnapshot snapshot;
        snapshot.wizardId = cycle->GetCurrentWizardId();
        snapshot.step = cycle->GetCurrentWizardStep();
        snapshot.waiting = cycle->IsWaitingForOperator();
        snapshot.hint = hint;
        QMetaObject::invokeMethod(
            this,
            [this, cycle, snapshot] {
                if (cycle == mCycle.get()) {
                    CycleNotified(snapshot);
                }
            },
            Qt::QueuedConnection);
        return;
    }
    // The start the busy box waits for ends in READY or in the machine's error: either closes
    // the box; after an error nothing waits any more (the hardware monitor's box says why).
    if (fromMachine && (hint == NPart::PART_READY || hint == NPart::PART_ERROR)) {
        const bool failed = hint == NPart::PART_ERROR;
        QMetaObject::invokeMethod(
            this,
            [this, failed] {
                if (!isVisible() || mRunning) {
                    return;
                }
                if (failed) {
                    if (mInstallWhenReady || mStartWhenReady) {
                        mInstallWhenReady = mStartWhenReady = false;
                        CloseBusy();
                    }
                    return;
                }
                CloseBusy();
                if (mInstallWhenReady) {
                    mInstallWhenReady = false;
                    StartProbeCalibrations();
                    return;
                }
                if (mStartWhenReady) {
                    mStartWhenReady = false;
                    StartCalibration();
                }
            },
            Qt::QueuedConnection);
    }
}

void TCalibrationForm::CycleNotified(const TSnapshot& snapshot) {
    if (!mRunning || mCycle == nullptr) {
        return;
    }
    if (snapshot.wizardId != mLastWizardId) {
        for (int step = 0; step < kStepCount; ++step) {
            if (mLastWizardId != 0 && kSteps[step].wizard == mLastWizardId) {
                static_cast<QCheckBox*>(mStepBoxes[static_cast<size_t>(step)])->setChecked(false);
            }
        }
        mLastWizardId = snapshot.wizardId;
    }
    if (snapshot.hint == NCycle::kFinished) {
        RunEnded();
        return;
    }
    if (snapshot.hint == 0 && snapshot.waiting) {
        AnswerWaitingStep(snapshot.wizardId, snapshot.step);
    }
}

void TCalibrationForm::AnswerWaitingStep(int32_t wizardId, int32_t step) {
    const std::pair<int32_t, int32_t> key{wizardId, step};
    auto prompt = mPrompts.find(key);
    if (prompt != mPrompts.end()) {
        if (key == kPatternStep) {
            mContext.settings->BevelAdj = 0.0f;
        }
        if (prompt->second->Show(NMessageBox::kOkCancel) == NMessageBox::kAnswerCancel) {
            // A stop lets the waiting wizard go by itself.
            mCycle->Stop();
            return;
        }
        mCycle->Continue();
        return;
    }
    if (key == kMeasurementStep) {
        auto* wizard = dynamic_cast<NSpindleRefToChuckCalibration*>(mCycle->GetCurrentWizard());
        if (wizard == nullptr) {
            mCycle->Stop();
            return;
        }
        TSpindleRefToChuckForm dialog(&wizard->mXMeasurement, &wizard->mYMeasurement,
                                      mContext.Language(), this, mContext.accessLock);
        if (dialog.exec() != QDialog::Accepted) {
            // Esc stops the cycle as Cancel in a prompt does.
            mCycle->Stop();
            return;
        }
        HandMeasurements(dialog, wizard->mXMeasurement, wizard->mYMeasurement);
        mCycle->Continue();
        return;
    }
    bool answered = false;
    for (const auto& safety : kSafetyButtonSteps) {
        if (key == safety) {
            ReportError(kReleaseSafetyButton, NMessageBox::kOk);
            answered = true;
            break;
        }
    }
    if (!answered) {
        NLog::Write(CalibrationLog(), NLogCategory::Ui, 2,
                    "Wizard %d waits at step %d with no answer of the screen: it goes on", wizardId,
                    step);
    }
    mCycle->Continue();
}

void TCalibrationForm::ReleaseMonitor() {
    if (mMonitorWatches && mContext.watchCycle) {
        mContext.watchCycle(nullptr);
    }
    mMonitorWatches = false;
}

void TCalibrationForm::HardwareError(int32_t machineError, int32_t cycleError) {
    NLog::Write(CalibrationLog(), NLogCategory::Ui, 5, "Hardware error %d / %d", machineError,
                cycleError);
    if (cycleError != 0) {
        // The monitor has reported the cycle's error: the run no longer holds the screen, even
        // before the cycle's end arrives.
        LoadValues();
        CLanguage::LoadItems(mItems);
        CloseBusy();
        EnableStepBoxes(true);
    }
    if (mCycle != nullptr && mCycle->IsWaitingForOperator()) {
        mCycle->Continue();
    }
}

void TCalibrationForm::RunEnded() {
    mRunning = false;
    CloseBusy();
    const bool failed = mCycle->IsStopping() || mCycle->IsInError();
    if (failed) {
        // The flags stay: the reload below ticks again what was ticked for the run.
        EnableStepBoxes(true);
    } else {
        mBAxisRadiusFollows = mFlags[kBAxisRadius] != 0;
        if (mBAxisRadiusFollows) {
            QMetaObject::invokeMethod(
                this, [this] { CalibrateBAxisRadius(); }, Qt::QueuedConnection);
        }
        ClearStepFlags();
        // The cycle goes once its thread has ended.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (mRunning || mCycle == nullptr) {
                    return;
                }
                ReleaseMonitor();
                mCycle->DetachAndWait(this);
                mCycle->WaitForEnd();
                mCycle.reset();
                EnableStepBoxes(true);
                UpdateStartAndEstimate();
            },
            Qt::QueuedConnection);
    }
    LoadValues();
    CLanguage::LoadItems(mItems);
    UpdateStartAndEstimate();
    if (mInstallNewProbe && failed) {
        // An install cancelled or failed on its way leaves the probe's calibration as it was
        // before the reset, not half reset.
        mMachine->RestoreProbeSettings();
    }
    if (mInstallNewProbe && mCycle->GetCycleErrorCode() != 0) {
        ReportError(kInstallProbeFailed, NMessageBox::kOk);
        mInstallNewProbe = false;
    } else if (mInstallNewProbe && failed) {
        NLog::Write(CalibrationLog(), NLogCategory::Ui, 5,
                    "Install New Probe stopped: the probe's settings were put back");
        mInstallNewProbe = false;
    } else if (mInstallNewProbe && !mBAxisRadiusFollows) {
        // The probe's calibrations are done (else the B axis radius procedure ends the install).
        mMachine->KeepProbeSettings();
        mProbeTimeout->Show(NMessageBox::kOk);
        mInstallNewProbe = false;
    }
    mBAxisRadiusFollows = false;
    // A run the operator stopped or an error ended is not logged as a completed one.
    if (mCycle->IsInError() && mCycle->GetCycleErrorCode() != 0) {
        NLog::Write(CalibrationLog(), NLogCategory::Ui, 5, "EVENT = Calibration cycle error %d",
                    mCycle->GetCycleErrorCode());
    } else if (mCycle->IsInError()) {
        NLog::Write(CalibrationLog(), NLogCategory::Ui, 5, "EVENT = Calibration cycle error");
    } else if (failed) {
        NLog::Write(CalibrationLog(), NLogCategory::Ui, 5, "EVENT = Calibration cycle stopped");
    } else {
        NLog::Write(CalibrationLog(), NLogCategory::Ui, 5, "EVENT = Calibration cycle complete");
    }
}

void TCalibrationForm::ReportError(int32_t code, uint32_t buttons) {
    NProgramErrors::Report(code, buttons, kErrorSource, __LINE__);
}
