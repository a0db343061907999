/*
 * Runs the tool screen's machine work on the UI thread while the cycles work on threads of their
 * own. A request passes the access lock, the check for a held cycle and the wait for the machine
 * before a cycle is made and given to RunCycle. RunCycle blocks in the busy box's event loop, and
 * the end reported to Update is posted into that loop, where CycleEnded closes the box and
 * releases the cycle. The cycle pointers are set and reset on the UI thread, and a pointer that is
 * not null is what keeps a second cycle from starting.
 */
#include "UI/Tools/ToolCycles.h"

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
#include "UI/Items/PasswordUnit.h"
#include "UI/Items/ScreenItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/Busyboxform.h"
#include "UI/Tools/ToolMachine.h"
#include "UI/Tools/ToolPositions.h"
#include "UI/Tools/ToolStatus.h"
#include "src/cycles/NToolChanger.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/machine/parts/NCycleParts.h"
#include "src/machine/parts/NPart.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NLog.h"

namespace {

constexpr const char* kCycleErrorSource = "UI\\ToolScreen.cpp";
// The spindle holds no tool the tool store knows.
constexpr int32_t kUnknownToolInstalled = 10411;
// Every installed tool's length; the tool at position n is this id plus n.
constexpr int32_t kAllToolLengths = 20;

// A local static is made at first use, and the language guards that moment between threads. Update
// logs through it from the notifying thread.
const NLogSource& CycleLog() {
    static const NLogSource source("ToolScreen");
    return source;
}

}  // namespace

TToolCycles::TToolCycles(TScreenContext& context, TScreenItems& items, TToolMachine* machine,
                         TToolPositions& positions, TToolStatus& status, QWidget* owner,
                         TEnableControls enableControls)
    : mContext(context),
      mItems(items),
      mMachine(machine),
      mPositions(positions),
      mStatus(status),
      mOwner(owner),
      mEnableControls(std::move(enableControls)) {}

TToolCycles::~TToolCycles() {
    for (NCycle* cycle : {static_cast<NCycle*>(mCalibrationCycle.get()),
                          static_cast<NCycle*>(mToolChangeCycle.get())}) {
        if (cycle != nullptr) {
            // Detached first, so that the end brought on by Stop no longer calls into an object
            // being destroyed. The join comes last, because the members delete the cycles right
            // after this body.
            cycle->DetachAndWait(this);
            cycle->Stop();
            cycle->WaitForEnd();
        }
    }
}

// The context's settings must be set: they are dereferenced without a test.
NSetup& TToolCycles::Settings() const {
    return *mContext.settings;
}

void TToolCycles::BuildAllCalibrate(QWidget* box) {
    mAllCalibrate = new QPushButton(box);
    mAllCalibrate->setObjectName("ToolAllCalibrateButton");
    mAllCalibrate->setGeometry(QRect(4, 229, 106, 48));
    mAllCalibrate->setFocusPolicy(Qt::NoFocus);
    mAllCalibrate->setText(QString::fromUtf8("Calibrate All Tool Length"));
    QFont font = mAllCalibrate->font();
    font.setPixelSize(14);
    mAllCalibrate->setFont(font);
    // Position 0 stands for the whole set. The button is also the connection's context, so the
    // connection ends with it.
    QObject::connect(mAllCalibrate, &QPushButton::clicked, mAllCalibrate,
                     [this] { CalibrateLength(0); });
}

// Without an access lock in the context everyone passes.
bool TToolCycles::PassesLock() {
    return mContext.accessLock == nullptr || mContext.accessLock->CheckAccess(mOwner, false);
}

void TToolCycles::StorePositions() {
    // The boxes are stored first, so that what is applied and saved includes the latest entries.
    CLanguage::StoreItems(mItems.items);
    Settings().ApplyToolPositions();
    Settings().Save();
}

void TToolCycles::RunDialog(QDialog& dialog) {
    if (mRunDialog) {
        mRunDialog(dialog);
    } else {
        dialog.exec();
    }
}

bool TToolCycles::IsCycleHeld() const {
    return mCalibrationCycle != nullptr || mToolChangeCycle != nullptr;
}

void TToolCycles::EnableControls(bool enable) {
    // Remembered apart from the held cycle: if the screen is disabled while a cycle ends, the end
    // alone does not enable the machine buttons again.
    mControlsEnabled = enable;
    EnableMachineButtons();
}

// BuildAllCalibrate must have run before this, as the button is used without a test.
void TToolCycles::EnableMachineButtons() {
    const bool enable = mControlsEnabled && !IsCycleHeld();
    mPositions.EnableMachineButtons(enable);
    mAllCalibrate->setEnabled(enable);
    mStatus.EnableButtons(enable);
}

void TToolCycles::ShowBusyBox() {
    if (mBusyBox == nullptr) {
        mBusyBox = new TBusyBoxScreen(mContext.Language(), mOwner);
    }
    // exec blocks the caller but keeps handling events, which is how the closing posted by Update
    // gets through. The same box serves each wait.
    mBusyBox->exec();
}

void TToolCycles::CloseBusyBox() {
    // A box already closed is left alone, so a cycle ending after an Abort does not overwrite the
    // result the Abort left.
    if (mBusyBox != nullptr && mBusyBox->isVisible()) {
        mBusyBox->hide();
        mBusyBox->done(0);
    }
}

bool TToolCycles::WaitForMachine() {
    // No machine or an offline one counts as ready, so callers that need a machine test for it
    // themselves.
    if (mMachine == nullptr || mMachine->IsOffline()) {
        return true;
    }
    NObservable* subject = mMachine->Subject();
    // Readiness is asked again after each closing of the box: if the machine is not ready by then,
    // the start is requested once more.
    while (!mMachine->IsReadyToStartACycle()) {
        // Cleared for each try and before attaching, so an error from an earlier try cannot end
        // this one.
        mStartFailed = false;
        // Attached before the request, or a machine that is ready at once would report it to
        // nobody and the box would stay open.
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
        if (mStartFailed) {
            // The hardware monitor's box says why; the operator asks again once it is mended.
            NLog::Write(CycleLog(), NLogCategory::Ui, 2,
                        "The machine's start ended in its error; no cycle.");
            return false;
        }
    }
    return true;
}

bool TToolCycles::HasKnownTool() {
    const NSpindlePart* spindle =
        mContext.machine != nullptr ? mContext.machine->GetSpindle() : nullptr;
    const NTool* tool = spindle != nullptr ? spindle->GetInstalledTool() : nullptr;
    // A recorded tool without a position above 0 is refused like an empty spindle.
    if (tool != nullptr && tool->GetPosition() > 0) {
        return true;
    }
    NProgramErrors::Report(kUnknownToolInstalled, 0, kCycleErrorSource, __LINE__);
    return false;
}

void TToolCycles::CalibrateLength(int position) {
    mStatus.DropFocus();
    if (!PassesLock()) {
        return;
    }
    if (IsCycleHeld()) {
        NLog::Write(CycleLog(), NLogCategory::Ui, 2,
                    "A cycle of the screen has not ended; no length calibration.");
        return;
    }
    StorePositions();
    // WaitForMachine also says yes when there is no machine, hence the null test at the end.
    if (!WaitForMachine() || !HasKnownTool() || mMachine == nullptr) {
        return;
    }
    // Position 3 gives 20 + 3 = 23. Position 0 and any position outside the range give 20, the
    // calibration of all lengths.
    const int32_t id =
        kAllToolLengths + (position >= 1 && position <= TToolPositions::kPositions ? position : 0);
    mStatus.CurrentToolLabel()->hide();
    // Held before RunCycle is called, so that its refresh of the machine buttons finds a cycle and
    // disables them.
    mCalibrationCycle = mMachine->MakeCycle(id);
    mStartedCalibrationId = id;
    RunCycle(*mCalibrationCycle);
}

void TToolCycles::PickTool(int position) {
    mStatus.DropFocus();
    if (!PassesLock()) {
        return;
    }
    if (IsCycleHeld()) {
        NLog::Write(CycleLog(), NLogCategory::Ui, 2,
                    "A cycle of the screen has not ended; no pick.");
        return;
    }
    if (!WaitForMachine() || !HasKnownTool() || mContext.machine == nullptr) {
        return;
    }
    NListOfTools* tools = Settings().GetToolCatalogue();
    // The catalogue may have no tool at this position. The request then ends with a log line,
    // before the label is hidden or a cycle made.
    const NTool* tool = tools != nullptr ? tools->GetToolAtPosition(position) : nullptr;
    if (tool == nullptr) {
        NLog::Write(CycleLog(), NLogCategory::Ui, 2, "Position %d holds no tool to pick.",
                    position);
        return;
    }
    mStatus.CurrentToolLabel()->hide();
    mToolChangeCycle = std::make_unique<NToolChanger>(mContext.machine, tool, false);
    RunCycle(*mToolChangeCycle);
}

void TToolCycles::CalibrateSize(int position) {
    // Read before anything changes it, as this is the value the guard below puts back.
    const bool automation = Settings().Automation != 0;
    mStatus.DropFocus();
    if (!PassesLock()) {
        return;
    }
    if (IsCycleHeld() || !mMakeToolSizeDialog) {
        NLog::Write(CycleLog(), NLogCategory::Ui, 2, "No tool-size calibration now.");
        return;
    }
    if (mItems.focused != nullptr) {
        // Ends the open entry before the boxes are stored.
        mItems.focused->Validate();
    }
    StorePositions();
    if (!WaitForMachine()) {
        return;
    }
    // Without a link the dialog still opens, and the spindle's tool is then not asked for.
    const bool linked = mContext.machine != nullptr && !mContext.machine->IsOffline();
    if (linked && !HasKnownTool()) {
        return;
    }
    // The automation is off while the dialog is open and comes back however the dialog ends.
    struct TAutomationBack {
        TToolCycles& cycles;
        bool was;
        ~TAutomationBack() {
            cycles.mEnableControls(true);
            cycles.mStatus.CurrentToolLabel()->show();
            if (was) {
                cycles.Settings().Automation = 1;
                cycles.Settings().Save();
            }
        }
    };
    Settings().Automation = 0;
    mStatus.CurrentToolLabel()->hide();
    {
        // The guard is declared before the dialog, so the dialog is deleted first and the controls
        // come back after it. The block ends ahead of ShowCurrentTool, which thus runs with the
        // automation restored. A factory that returns no dialog takes the same way out.
        TAutomationBack back{*this, automation};
        std::unique_ptr<QDialog> dialog = mMakeToolSizeDialog(position, mOwner);
        mEnableControls(false);
        if (dialog != nullptr) {
            RunDialog(*dialog);
            dialog->hide();
        }
    }
    mStatus.ShowCurrentTool();
    if (mItems.focused != nullptr) {
        mItems.focused->BeginEdit();
    }
}

void TToolCycles::RunCycle(NCycle& cycle) {
    if (mContext.watchCycle) {
        mContext.watchCycle(&cycle);
    }
    // Attached before Start, so that even a very short cycle reports its end.
    cycle.Attach(this);
    EnableMachineButtons();
    cycle.Start();
    if (mBusyBox == nullptr) {
        mBusyBox = new TBusyBoxScreen(mContext.Language(), mOwner);
    }
    // The box is made above if need be, as its Abort must be hidden before it is shown.
    mBusyBox->HideAbort();
    // An end that comes before the box is up is not lost: it waits in the event queue until exec
    // runs. CycleEnded may have deleted the cycle by the time this returns, so nothing below may
    // use `cycle`.
    ShowBusyBox();
    mStatus.CurrentToolLabel()->show();
    mStatus.ShowCurrentTool();
}

void TToolCycles::Update(NObservable* source, NHint hint) {
    // The notifying thread touches no control: the cycle's end and the machine's readiness are
    // handed to the UI thread, under a lock of ours so the race checker sees the hand-over.
    auto* cycle = dynamic_cast<NCycle*>(source);
    // The source's type tells the two kinds of notice apart: a cycle's hints are handled here, the
    // machine's further down.
    if (cycle != nullptr) {
        if (hint != NCycle::kFinished) {
            return;
        }
        const bool calibration = dynamic_cast<NCalibrationCycle*>(cycle) != nullptr;
        NLog::Write(CycleLog(), NLogCategory::Ui, 5,
                    calibration ? "EVENT = Calibration cycle complete"
                                : "EVENT = Tool Change cycle complete");
        NHandBack::PostToObjectThread(mOwner, [this, cycle] { CycleEnded(cycle); });
        return;
    }
    // The start the busy box waits for ends in READY or in the machine's error: either closes
    // the box.
    if (hint == NPart::PART_READY || hint == NPart::PART_ERROR) {
        const bool failed = hint == NPart::PART_ERROR;
        NHandBack::PostToObjectThread(mOwner, [this, failed] {
            // The flag is set on the UI thread, where WaitForMachine reads it. An error followed
            // by READY still counts as failed, and a notice that finds the screen hidden is
            // dropped.
            if (mOwner->isVisible()) {
                mStartFailed = mStartFailed || failed;
                CloseBusyBox();
            }
        });
    }
}

void TToolCycles::CycleEnded(NCycle* cycle) {
    CloseBusyBox();
    if (mContext.watchCycle) {
        // The watcher is told before the cycle is deleted, so it is not left with a pointer to a
        // cycle that is gone.
        mContext.watchCycle(nullptr);
    }
    // Only the cycle that ended is let go; one of the other kind still running is kept until
    // its own end.
    if (cycle == mCalibrationCycle.get() || cycle == mToolChangeCycle.get()) {
        LetGo(cycle);
        ++mEndedCycles;
    }
    // Comes after the release, because a cycle still held would keep the buttons disabled.
    EnableMachineButtons();
}

void TToolCycles::LetGo(NCycle* cycle) {
    // Waits out an Update call still running for this cycle, so that none is inside it when it is
    // deleted.
    cycle->DetachAndWait(this);
    // The end is told from inside the thread's last steps: it is joined before it goes.
    cycle->WaitForEnd();
    if (cycle == mCalibrationCycle.get()) {
        mCalibrationCycle.reset();
    } else if (cycle == mToolChangeCycle.get()) {
        mToolChangeCycle.reset();
    }
}
