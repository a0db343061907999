#include <QMetaObject>
#include <QPushButton>

#include "Misc/ProgramErrors.h"
#include "UI/Items/MessageItems.h"
#include "UI/Maintenance/MaintenanceScreen.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Shell/Busyboxform.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/machine/parts/NPart.h"
#include "src/utils/core/NMessageService.h"

// The maintenance cycles: which cycle each button starts, the busy box over a running cycle, the
// operator's box at each waiting step, the abort, and the release of the ended cycle.

namespace {

struct TCycleLines {
    const char* start;
    const char* abort;
};

TCycleLines LinesOf(TMaintenanceForm::TCycle kind) {
    switch (kind) {
        case TMaintenanceForm::TCycle::CleanMachine:
            return {"Starting machine cleaning cycle.", "Machine cleaning cycle aborted."};
        case TMaintenanceForm::TCycle::ChangeProbeTips:
            return {"Starting probe tip change cycle.", "Probe tip change cycle aborted."};
        case TMaintenanceForm::TCycle::ProbeZero:
            return {"Starting probe analog zero calibration.",
                    "Probe analog zero calibration cycle aborted."};
        case TMaintenanceForm::TCycle::CleanWheel:
            break;
    }
    return {"Starting wheel cleaning cycle.", "Wheel cleaning cycle aborted."};
}

constexpr uint32_t kOkCancelInformation = NMessageBox::kOkCancel | NMessageBox::kIconInformation;
constexpr int kCancel = 2;

}  // namespace

int32_t TMaintenanceForm::CalibrationId(TCycle kind, int position) {
    switch (kind) {
        case TCycle::CleanMachine:
            return kCleanMachineId;
        case TCycle::ChangeProbeTips:
            return kChangeProbeTipsId;
        case TCycle::ProbeZero:
            return kProbeZeroId;
        case TCycle::CleanWheel:
            break;
    }
    return kCleanWheelBaseId + position;
}

const char* TMaintenanceForm::BoxKeyFor(int32_t wizardId, int32_t step) {
    constexpr int32_t kInsertDisk = 2;
    constexpr int32_t kMachineCleaning = 36;
    constexpr int32_t kProbeTipChange = 37;
    if ((wizardId == kInsertDisk || wizardId == kProbeZeroId) && step == 1) {
        return "MSG_INSERT_CAL_DISK";
    }
    if (wizardId == kMachineCleaning) {
        switch (step) {
            case 1:
                return "MSG_CLEAN_TOOL_STORE";
            case 2:
                return "MSG_CLEAN_MACHINE";
            case 3:
                return "MSG_CLEAN_B_AXIS";
            default:
                return nullptr;
        }
    }
    if (wizardId == kProbeTipChange) {
        return step == 3 ? "MSG_PROBE_TIP_CHECK_SPACING" : "MSG_PROBE_TIP_CHANGE";
    }
    return nullptr;
}

void TMaintenanceForm::StartCycle(TCycle kind, int position) {
    ParkFocus();
    if (mMachine == nullptr || mCycle != nullptr || mStartWhenReady) {
        return;
    }
    if (kind == TCycle::CleanWheel) {
        if (position < 1 || position > 7) {
            return;
        }
        auto* box = static_cast<CMsgBox*>(FindItem("MSG_CLEAN_WHEEL"));
        if (box->Show(kOkCancelInformation) != NMessageBox::kAnswerOk) {
            return;
        }
    }
    if (kind != TCycle::ProbeZero && !MayStartCycle(kind, position)) {
        return;
    }
    RunCycle(kind, position);
}

bool TMaintenanceForm::MayStartCycle(TCycle kind, int position) {
    if (mMachine->IsOffline() || mMachine->IsReadyToStartACycle()) {
        return true;
    }
    const int32_t reason = mMachine->ReadinessError();
    if (reason != 0 &&
        NProgramErrors::Report(reason, NMessageBox::kOkCancel, kErrorSource, __LINE__) == kCancel) {
        return false;
    }
    // The machine starts on its thread; its READY closes the busy box and the cycle starts then.
    if (!mAttachedToMachine) {
        mMachine->Subject()->Attach(this);
        mAttachedToMachine = true;
    }
    mStartWhenReady = true;
    mPendingKind = kind;
    mPendingPosition = position;
    mMachine->RequestStart();
    ShowBusy(false);
    return false;
}

void TMaintenanceForm::MachineReady() {
    if (!mStartWhenReady) {
        return;
    }
    mStartWhenReady = false;
    CloseBusy();
    if (MayStartCycle(mPendingKind, mPendingPosition)) {
        RunCycle(mPendingKind, mPendingPosition);
    }
}

void TMaintenanceForm::RunCycle(TCycle kind, int position) {
    mCycle = mMachine->MakeCycle(CalibrationId(kind, position));
    if (mCycle == nullptr) {
        return;
    }
    mCycleKind = kind;
    mAbortLogged = false;
    mCycleRunning = true;
    mCycle->Attach(this);
    if (mContext.watchCycle) {
        mContext.watchCycle(mCycle.get());
    }
    mCycle->Start();
    NLog::Write(mLog, NLogCategory::Ui, 5, "%s", LinesOf(kind).start);
    ShowBusy(true);
}

void TMaintenanceForm::ShowBusy(bool abortShown) {
    if (mBusyBox == nullptr) {
        mBusyBox = new TBusyBoxScreen(mContext.Language(), this);
        QObject::connect(mBusyBox, &QDialog::finished, this, [this](int result) {
            if (result != TBusyBoxScreen::kAbort) {
                return;
            }
            if (mCycleRunning && mCycle != nullptr) {
                // The cycle decides how it ends; its end releases it as after a normal end.
                mCycle->Stop();
                if (!mAbortLogged) {
                    mAbortLogged = true;
                    NLog::Write(mLog, NLogCategory::Ui, 5, "%s", LinesOf(mCycleKind).abort);
                }
            } else {
                mStartWhenReady = false;
            }
        });
    }
    if (!abortShown) {
        mBusyBox->HideAbort();
    }
    mBusyBox->open();
}

void TMaintenanceForm::CloseBusy() {
    if (mBusyBox != nullptr && mBusyBox->isVisible()) {
        mBusyBox->done(0);
    }
}

void TMaintenanceForm::Update(NObservable* source, NHint hint) {
    // The notifying thread touches no control: what it read of its own subject goes to the GUI
    // thread.
    if (mMachine != nullptr && source == mMachine->Subject()) {
        if (hint == NPart::PART_READY) {
            QMetaObject::invokeMethod(
                this, [this] { MachineReady(); }, Qt::QueuedConnection);
        }
        return;
    }
    auto* cycle = dynamic_cast<NCalibrationCycle*>(source);
    if (cycle == nullptr) {
        return;
    }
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
}

void TMaintenanceForm::CycleNotified(const TSnapshot& snapshot) {
    if (snapshot.hint == NCycle::kFinished) {
        if (!mCycleRunning) {
            return;
        }
        mCycleRunning = false;
        CloseBusy();
        // Released once this notification's call has returned to the cycle's thread.
        QMetaObject::invokeMethod(
            this, [this] { CleanUpCycle(); }, Qt::QueuedConnection);
        return;
    }
    // A stopped cycle waits for nobody: its stop released the wizard.
    if (snapshot.hint == 0 && snapshot.waiting && mCycleRunning && !mCycle->IsStopping()) {
        AnswerWaitingStep(snapshot.wizardId, snapshot.step);
    }
}

void TMaintenanceForm::AnswerWaitingStep(int32_t wizardId, int32_t step) {
    if (const char* key = BoxKeyFor(wizardId, step)) {
        auto* box = static_cast<CMsgBox*>(FindItem(key));
        if (box != nullptr && box->Show(NMessageBox::kOkCancel) == kCancel) {
            mCycle->Stop();
        }
    }
    // Whether a box showed or not, and after a stop too: the wizard goes on, or sees the stop.
    mCycle->Continue();
}

void TMaintenanceForm::CleanUpCycle() {
    if (mCycle == nullptr || mCycleRunning) {
        return;
    }
    NLog::Write(mLog, NLogCategory::Ui, 5, "Cleaning up maintenance cycle");
    mCycle->DetachAndWait(this);
    if (mContext.watchCycle) {
        mContext.watchCycle(nullptr);
    }
    mCycle->WaitForEnd();
    mCycle.reset();
    if (isVisible()) {
        RefreshCounts();
    }
}
