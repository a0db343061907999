#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <memory>

#include "Misc/ProgramErrors.h"
#include "UI/Items/HandBack.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/Busyboxform.h"
#include "UI/Tools/ToolScreen.h"
#include "src/cycles/NToolChanger.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/machine/parts/NCycleParts.h"
#include "src/machine/parts/NPart.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NLog.h"

// The tool screen's cycles: waiting for the machine, the length calibrations and picking a tool,
// the busy box while they run, and letting a cycle go once its thread has ended. A cycle is
// never deleted while it runs: the busy box's Abort gives the screen back, but the cycle is held
// (and the machine buttons stay disabled) until its own end.

namespace {

constexpr const char* kCycleErrorSource = "UI\\ToolScreen.cpp";
// The spindle holds no tool the tool store knows.
constexpr int32_t kUnknownToolInstalled = 10411;
// Every installed tool's length; the tool at position n is this id plus n.
constexpr int32_t kAllToolLengths = 20;

const NLogSource& CycleLog() {
    static const NLogSource source("ToolScreen");
    return source;
}

}  // namespace

bool TToolForm::IsCycleHeld() const {
    return mCalibrationCycle != nullptr || mToolChangeCycle != nullptr;
}

void TToolForm::EnableControls(bool enable) {
    mControlsEnabled = enable;
    if (GetKeypad() != nullptr) {
        GetKeypad()->EnableKeys(enable);
    }
    for (QWidget* entry : mNavigation) {
        entry->setEnabled(enable);
    }
    for (TColumn& column : mColumns) {
        column.position->setEnabled(enable);
        column.type->setEnabled(enable);
        column.style->setEnabled(enable);
        column.details->setEnabled(enable);
    }
    EnableMachineButtons();
    mCurrentTool->setEnabled(enable);
}

void TToolForm::EnableMachineButtons() {
    const bool enable = mControlsEnabled && !IsCycleHeld();
    for (TColumn& column : mColumns) {
        column.calibrateSize->setEnabled(enable);
        column.calibrateLength->setEnabled(enable);
        column.pick->setEnabled(enable);
        column.setActive->setEnabled(enable);
    }
    mAllCalibrate->setEnabled(enable);
    mToolStore->setEnabled(enable);
    mChuckOpen->setEnabled(enable);
    mChuckClose->setEnabled(enable);
}

void TToolForm::ShowBusyBox() {
    if (mBusyBox == nullptr) {
        mBusyBox = new TBusyBoxScreen(mContext.Language(), this);
    }
    mBusyBox->exec();
}

void TToolForm::CloseBusyBox() {
    if (mBusyBox != nullptr && mBusyBox->isVisible()) {
        mBusyBox->hide();
        mBusyBox->done(0);
    }
}

bool TToolForm::WaitForMachine() {
    if (mMachine == nullptr || mMachine->IsOffline()) {
        return true;
    }
    NObservable* subject = mMachine->Subject();
    while (!mMachine->IsReadyToStartACycle()) {
        subject->Attach(this);
        mMachine->RequestStart();
        ShowBusyBox();
        // The observer hands its close to the UI thread without waiting for it, so the wait
        // for a pass still inside it cannot hang on this thread.
        subject->DetachAndWait(this);
        if (mBusyBox->result() == TBusyBoxScreen::kAbort) {
            NLog::Write(CycleLog(), NLogCategory::Ui, 2, "The wait for the machine was aborted.");
            return false;
        }
    }
    return true;
}

bool TToolForm::HasKnownTool() {
    const NSpindlePart* spindle =
        mContext.machine != nullptr ? mContext.machine->GetSpindle() : nullptr;
    const NTool* tool = spindle != nullptr ? spindle->GetInstalledTool() : nullptr;
    if (tool != nullptr && tool->GetPosition() > 0) {
        return true;
    }
    NProgramErrors::Report(kUnknownToolInstalled, 0, kCycleErrorSource, __LINE__);
    return false;
}

void TToolForm::CalibrateLength(int position) {
    GetStatusBar()->setFocus();
    if (IsCycleHeld()) {
        NLog::Write(CycleLog(), NLogCategory::Ui, 2,
                    "A cycle of the screen has not ended; no length calibration.");
        return;
    }
    CLanguage::StoreItems(mItems);
    ApplyPositions();
    Settings().Save();
    if (!WaitForMachine() || !HasKnownTool() || mMachine == nullptr) {
        return;
    }
    const int32_t id = kAllToolLengths + (position >= 1 && position <= kPositions ? position : 0);
    mCurrentTool->hide();
    mCalibrationCycle = mMachine->MakeCycle(id);
    mStartedCalibrationId = id;
    RunCycle(*mCalibrationCycle);
}

void TToolForm::PickTool(int position) {
    GetStatusBar()->setFocus();
    if (IsCycleHeld()) {
        NLog::Write(CycleLog(), NLogCategory::Ui, 2,
                    "A cycle of the screen has not ended; no pick.");
        return;
    }
    if (!WaitForMachine() || !HasKnownTool() || mContext.machine == nullptr) {
        return;
    }
    NListOfTools* tools = Tools();
    const NTool* tool = tools != nullptr ? tools->GetToolAtPosition(position) : nullptr;
    if (tool == nullptr) {
        NLog::Write(CycleLog(), NLogCategory::Ui, 2, "Position %d holds no tool to pick.",
                    position);
        return;
    }
    mCurrentTool->hide();
    mToolChangeCycle = std::make_unique<NToolChanger>(mContext.machine, tool, false);
    RunCycle(*mToolChangeCycle);
}

void TToolForm::CalibrateSize(int position) {
    const bool automation = Settings().Automation != 0;
    GetStatusBar()->setFocus();
    if (IsCycleHeld() || !mMakeToolSizeDialog) {
        NLog::Write(CycleLog(), NLogCategory::Ui, 2, "No tool-size calibration now.");
        return;
    }
    if (mFocusedItem != nullptr) {
        mFocusedItem->Validate();
    }
    CLanguage::StoreItems(mItems);
    ApplyPositions();
    Settings().Save();
    if (!WaitForMachine()) {
        return;
    }
    const bool linked = mContext.machine != nullptr && !mContext.machine->IsOffline();
    if (linked && !HasKnownTool()) {
        return;
    }
    // The automation is off while the dialog is open and comes back however the dialog ends.
    struct TAutomationBack {
        TToolForm& form;
        bool was;
        ~TAutomationBack() {
            form.EnableControls(true);
            form.mCurrentTool->show();
            if (was) {
                form.Settings().Automation = 1;
                form.Settings().Save();
            }
        }
    };
    Settings().Automation = 0;
    mCurrentTool->hide();
    {
        TAutomationBack back{*this, automation};
        std::unique_ptr<QDialog> dialog = mMakeToolSizeDialog(position, this);
        EnableControls(false);
        if (dialog != nullptr) {
            if (mRunDialog) {
                mRunDialog(*dialog);
            } else {
                dialog->exec();
            }
            dialog->hide();
        }
    }
    ShowCurrentTool();
    if (mFocusedItem != nullptr) {
        mFocusedItem->BeginEdit();
    }
}

void TToolForm::RunCycle(NCycle& cycle) {
    if (mContext.watchCycle) {
        mContext.watchCycle(&cycle);
    }
    cycle.Attach(this);
    EnableMachineButtons();
    cycle.Start();
    if (mBusyBox == nullptr) {
        mBusyBox = new TBusyBoxScreen(mContext.Language(), this);
    }
    mBusyBox->HideAbort();
    ShowBusyBox();
    mCurrentTool->show();
    ShowCurrentTool();
}

void TToolForm::Update(NObservable* source, NHint hint) {
    // The notifying thread touches no control: the cycle's end and the machine's readiness are
    // handed to the UI thread, under a lock of ours so the race checker sees the hand-over.
    auto* cycle = dynamic_cast<NCycle*>(source);
    if (cycle != nullptr) {
        if (hint != NCycle::kFinished) {
            return;
        }
        const bool calibration = dynamic_cast<NCalibrationCycle*>(cycle) != nullptr;
        NLog::Write(CycleLog(), NLogCategory::Ui, 5,
                    calibration ? "EVENT = Calibration cycle complete"
                                : "EVENT = Tool Change cycle complete");
        NHandBack::PostToObjectThread(this, [this, cycle] { CycleEnded(cycle); });
        return;
    }
    if (hint == NPart::PART_READY) {
        NHandBack::PostToObjectThread(this, [this] {
            if (isVisible()) {
                CloseBusyBox();
            }
        });
    }
}

void TToolForm::CycleEnded(NCycle* cycle) {
    CloseBusyBox();
    if (mContext.watchCycle) {
        mContext.watchCycle(nullptr);
    }
    // Only the cycle that ended is let go; one of the other kind still running is kept until
    // its own end.
    if (cycle == mCalibrationCycle.get() || cycle == mToolChangeCycle.get()) {
        LetGo(mCalibrationCycle, mToolChangeCycle, cycle);
        ++mEndedCycles;
    }
    EnableMachineButtons();
}

void TToolForm::LetGo(std::unique_ptr<NCalibrationCycle>& calibration,
                      std::unique_ptr<NToolChanger>& change, NCycle* cycle) {
    cycle->DetachAndWait(this);
    // The end is told from inside the thread's last steps: it is joined before it goes.
    cycle->WaitForEnd();
    if (cycle == calibration.get()) {
        calibration.reset();
    } else if (cycle == change.get()) {
        change.reset();
    }
}
