/*
 * Runs one maintenance cycle at a time, from the button press to the release of the cycle object.
 * A start passes through the operator's question and the readiness check, either of which can end
 * it or put it off until the machine reports READY. Notices from other threads are copied into a
 * snapshot and queued to the GUI thread, where waiting steps are answered and the end is handled.
 * The held cycle pointer, the running flag and the pending-start flag together decide what a
 * press, a notice or an abort may do. The buttons must be built before their items and captions,
 * and the boxes before a wheel cleaning starts.
 */
#include "UI/Maintenance/MaintenanceCycles.h"

#include <QGroupBox>
#include <QMetaObject>
#include <QPushButton>

#include "Misc/ProgramErrors.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/ScreenItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Maintenance/MaintenanceCounters.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Shell/Busyboxform.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/machine/parts/NPart.h"
#include "src/utils/core/NMessageService.h"

namespace {

// The two log lines of a cycle kind. Both point to string literals, so nothing has to be freed.
struct TCycleLines {
    const char* start;
    const char* abort;
};

TCycleLines LinesOf(TMaintenanceCycles::TCycle kind) {
    switch (kind) {
        case TMaintenanceCycles::TCycle::CleanMachine:
            return {"Starting machine cleaning cycle.", "Machine cleaning cycle aborted."};
        case TMaintenanceCycles::TCycle::ChangeProbeTips:
            return {"Starting probe tip change cycle.", "Probe tip change cycle aborted."};
        case TMaintenanceCycles::TCycle::ProbeZero:
            return {"Starting probe analog zero calibration.",
                    "Probe analog zero calibration cycle aborted."};
        // Leaves the switch for the wheel lines below, so the function returns a pair for every
        // kind.
        case TMaintenanceCycles::TCycle::CleanWheel:
            break;
    }
    return {"Starting wheel cleaning cycle.", "Wheel cleaning cycle aborted."};
}

constexpr uint32_t kOkCancelInformation = NMessageBox::kOkCancel | NMessageBox::kIconInformation;
// Compared with the answers of both the error report and the step boxes. There an answer other
// than 2 counts as consent, while the wheel question asks for an explicit OK.
constexpr int kCancel = 2;

QString CycleCaption(const char* text) {
    return QString::fromUtf8(text);
}

}  // namespace

TMaintenanceCycles::TMaintenanceCycles(TScreenContext& context, TScreenItems& items,
                                       std::unique_ptr<TMaintenanceMachine> machine,
                                       TMaintenanceCounters& counters, QWidget* owner,
                                       TStatusBar* bar)
    : mContext(context),
      mItems(items),
      mMachine(std::move(machine)),
      mCounters(counters),
      mOwner(owner),
      mBar(bar) {}

// Stops and detaches before waiting for the cycle's end, and clears the watcher before the object
// goes, so that the watcher is not left with a dangling pointer. The machine is detached only if a
// start ever attached to it.
TMaintenanceCycles::~TMaintenanceCycles() {
    if (mCycle != nullptr) {
        mCycle->Stop();
        mCycle->DetachAndWait(this);
        mCycle->WaitForEnd();
        if (mContext.watchCycle) {
            mContext.watchCycle(nullptr);
        }
        mCycle.reset();
    }
    if (mAttachedToMachine && mMachine != nullptr) {
        mMachine->Subject()->DetachAndWait(this);
    }
}

// Creates the three buttons from a table. Each entry holds the address of the member that receives
// its button, so the members stay null until this has run.
void TMaintenanceCycles::BuildUtilities() {
    mUtilitiesBox = new QGroupBox(CycleCaption("Utilities"), mOwner);
    mUtilitiesBox->setObjectName("UtilitiesBox");
    mUtilitiesBox->setGeometry(89, 546, 597, 101);
    struct TUtility {
        const char* name;
        const char* caption;
        TCycle kind;
        QPushButton** button;
    };
    const TUtility utilities[] = {
        {"CleanMachineButton", "Clean Interior", TCycle::CleanMachine, &mCleanMachine},
        {"ChangeProbeTipsButton", "Change Probe Tips", TCycle::ChangeProbeTips, &mChangeProbeTips},
        {"ProbeZeroButton", "Daily Probe Calibration", TCycle::ProbeZero, &mProbeZero},
    };
    // Each button is 177 wide and the step is 193, which leaves gaps of 16: the left edges are 12,
    // 205 and 398, and the last button ends at 575 inside the box's 597.
    int left = 12;
    for (const TUtility& utility : utilities) {
        auto* button = new QPushButton(CycleCaption(utility.caption), mUtilitiesBox);
        button->setObjectName(utility.name);
        button->setGeometry(left, 26, 177, 65);
        button->setFocusPolicy(Qt::NoFocus);
        // Copied so that the click handler holds its own value; the table is local and gone by the
        // time a button is pressed.
        const TCycle kind = utility.kind;
        QObject::connect(button, &QPushButton::clicked, button, [this, kind] { StartCycle(kind); });
        *utility.button = button;
        left += 193;
    }
    QFont small = mProbeZero->font();
    small.setPixelSize(15);
    mProbeZero->setFont(small);
}

// Needs the box from BuildUtilities, since the item is given the pointer as it is now.
void TMaintenanceCycles::BuildBoxItem() {
    mItems.Add<CGroupBoxItem>("GBX_UTILITIES", mUtilitiesBox);
}

void TMaintenanceCycles::BuildButtonItems() {
    mItems.Add<CButtonItem>("BTN_CLEAN_MACHINE", mCleanMachine);
    mItems.Add<CButtonItem>("BTN_CHANGE_PROBE_TIPS", mChangeProbeTips);
    mItems.Add<CButtonItem>("BTN_CAL_PROBE_ZERO", mProbeZero);
}

void TMaintenanceCycles::BuildBoxes() {
    struct TBox {
        const char* key;
        const char* title;
        const char* text;
    };
    const TBox boxes[] = {
        {"MSG_CLEAN_WHEEL", "Clean Wheel",
         "Load the cleaning wheel into the lens chuck.\n\nPress OK to clean wheel.\nPress CANCEL "
         "to skip wheel cleaning."},
        {"MSG_CLEAN_TOOL_STORE", "Clean Tool Store",
         "Press OK to close tool store door when tool store cleaning is complete."},
        {"MSG_CLEAN_MACHINE", "Clean Machine", "Press OK when cleaning is complete."},
        {"MSG_CLEAN_B_AXIS", "Clean B Axis", "Press OK when finished cleaning under B Axis"},
        {"MSG_PROBE_TIP_CHECK_SPACING", "Check Probe Tip Spacing",
         "Press OK when the spacing has been checked between the probe tips."},
        {"MSG_PROBE_TIP_CHANGE", "Change Probe Tips",
         "Press OK when probe tips have been changed."},
        {"MSG_INSERT_CAL_DISK", "Insert Calibration Disk",
         "Please insert the calibration disk in the lens chuck.\n\nPress OK to continue."},
    };
    // The keys must match those BoxKeyFor returns, plus MSG_CLEAN_WHEEL, which StartCycle looks up
    // itself.
    for (const TBox& box : boxes) {
        mItems.Add<CMsgBox>(box.key)->SetTexts(CycleCaption(box.title), CycleCaption(box.text));
    }
}

void TMaintenanceCycles::WrapCaptions() {
    for (QPushButton* button : {mCleanMachine, mChangeProbeTips, mProbeZero}) {
        NControls::WrapCaption(button);
    }
}

QPushButton* TMaintenanceCycles::UtilityButton(TCycle kind) const {
    switch (kind) {
        case TCycle::CleanMachine:
            return mCleanMachine;
        case TCycle::ChangeProbeTips:
            return mChangeProbeTips;
        case TCycle::ProbeZero:
            return mProbeZero;
        // Wheel cleaning has a button per holder position, kept by the counters, so there is no
        // single button to return.
        case TCycle::CleanWheel:
            break;
    }
    return nullptr;
}

void TMaintenanceCycles::ParkFocus() {
    if (mBar != nullptr) {
        mBar->setFocus();
    }
}

// Closes the box only when it covers no running cycle. With a cycle running the box stays until
// the finish notice, and only a wizard that waits for the operator is moved on.
void TMaintenanceCycles::MonitorError() {
    if (!mCycleRunning) {
        CloseBusy();
    } else if (mCycle != nullptr && mCycle->IsWaitingForOperator()) {
        mCycle->Continue();
    }
}

int32_t TMaintenanceCycles::CalibrationId(TCycle kind, int position) {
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
    // Position 3 gives 31. Positions 1 to 7 give 29 to 35, just below the machine cleaning's 36;
    // the other kinds ignore the position.
    return kCleanWheelBaseId + position;
}

// Wizard ids are matched here, not the calibration ids a cycle is made with: the probe tip change
// is made with 38, but its steps are looked up under wizard 37. Null means that no box is shown
// for the step.
const char* TMaintenanceCycles::BoxKeyFor(int32_t wizardId, int32_t step) {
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
        // Step 3 asks for the spacing check; every other waiting step of this wizard gets the
        // change box.
        return step == 3 ? "MSG_PROBE_TIP_CHECK_SPACING" : "MSG_PROBE_TIP_CHANGE";
    }
    return nullptr;
}

void TMaintenanceCycles::StartCycle(TCycle kind, int position) {
    ParkFocus();
    // A finished cycle still blocks a new start until CleanUpCycle has released it, and so does a
    // start that waits for READY.
    if (mMachine == nullptr || mCycle != nullptr || mStartWhenReady) {
        return;
    }
    if (kind == TCycle::CleanWheel) {
        if (position < 1 || position > 7) {
            return;
        }
        auto* box = static_cast<CMsgBox*>(mItems.Find("MSG_CLEAN_WHEEL"));
        if (box->Show(kOkCancelInformation) != NMessageBox::kAnswerOk) {
            return;
        }
    }
    if (kind != TCycle::ProbeZero && !MayStartCycle(kind, position)) {
        return;
    }
    RunCycle(kind, position);
}

// True means start now. False means either that the operator cancelled or that the start was put
// off, in which case MachineReady takes it up again; the caller does nothing more in both cases.
bool TMaintenanceCycles::MayStartCycle(TCycle kind, int position) {
    if (mMachine->IsOffline() || mMachine->IsReadyToStartACycle()) {
        return true;
    }
    const int32_t reason = mMachine->ReadinessError();
    // A reason of 0 skips the question and goes straight to starting the machine.
    if (reason != 0 &&
        NProgramErrors::Report(reason, NMessageBox::kOkCancel, TMaintenanceCounters::kErrorSource,
                               __LINE__) == kCancel) {
        return false;
    }
    // The machine starts on its thread; its READY closes the busy box and the cycle starts then.
    if (!mAttachedToMachine) {
        // Attached before the start is requested, so that READY cannot come unobserved. The
        // attachment is kept for later starts, and the flag prevents a second one.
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

void TMaintenanceCycles::MachineReady() {
    if (!mStartWhenReady) {
        return;
    }
    // Cleared before the check below, which may set it again if the machine is still not ready. A
    // READY that arrives after an abort finds it false and is ignored.
    mStartWhenReady = false;
    CloseBusy();
    if (MayStartCycle(mPendingKind, mPendingPosition)) {
        RunCycle(mPendingKind, mPendingPosition);
    }
}

void TMaintenanceCycles::RunCycle(TCycle kind, int position) {
    // No cycle made means nothing was started: the flags are untouched and the next press can try
    // again.
    mCycle = mMachine->MakeCycle(CalibrationId(kind, position));
    if (mCycle == nullptr) {
        return;
    }
    mCycleKind = kind;
    mAbortLogged = false;
    mCycleRunning = true;
    // Observer, watcher and running flag are set before Start, because the cycle's thread may
    // notify as soon as it runs.
    mCycle->Attach(this);
    if (mContext.watchCycle) {
        mContext.watchCycle(mCycle.get());
    }
    mCycle->Start();
    NLog::Write(mLog, NLogCategory::Ui, 5, "%s", LinesOf(kind).start);
    ShowBusy(true);
}

void TMaintenanceCycles::ShowBusy(bool abortShown) {
    // The box is created once and reused, so its finished handler is connected only once and must
    // read the current state to tell a cycle from a pending machine start.
    if (mBusyBox == nullptr) {
        mBusyBox = new TBusyBoxScreen(mContext.Language(), mOwner);
        QObject::connect(mBusyBox, &QDialog::finished, mBusyBox, [this](int result) {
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
                // Drops the pending start only; the request already made to the machine is not
                // withdrawn.
                mStartWhenReady = false;
            }
        });
    }
    if (!abortShown) {
        mBusyBox->HideAbort();
    }
    // Opening returns at once, so the GUI thread keeps handling the queued notices that later
    // close the box.
    mBusyBox->open();
}

void TMaintenanceCycles::CloseBusy() {
    if (mBusyBox != nullptr && mBusyBox->isVisible()) {
        // The 0 is the result the finished handler compares with kAbort.
        mBusyBox->done(0);
    }
}

void TMaintenanceCycles::Update(NObservable* source, NHint hint) {
    // The notifying thread touches no control: what it read of its own subject goes to the GUI
    // thread.
    if (mMachine != nullptr && source == mMachine->Subject()) {
        if (hint == NPart::PART_READY) {
            QMetaObject::invokeMethod(
                mOwner, [this] { MachineReady(); }, Qt::QueuedConnection);
        }
        return;
    }
    auto* cycle = dynamic_cast<NCalibrationCycle*>(source);
    if (cycle == nullptr) {
        return;
    }
    // Read now, on the notifying thread, because the wizard may have moved on by the time the
    // queued call runs.
    TSnapshot snapshot;
    snapshot.wizardId = cycle->GetCurrentWizardId();
    snapshot.step = cycle->GetCurrentWizardStep();
    snapshot.waiting = cycle->IsWaitingForOperator();
    snapshot.hint = hint;
    QMetaObject::invokeMethod(
        mOwner,
        [this, cycle, snapshot] {
            // The captured pointer is only compared, not followed: a notice still queued when its
            // cycle was released is dropped here.
            if (cycle == mCycle.get()) {
                CycleNotified(snapshot);
            }
        },
        Qt::QueuedConnection);
}

void TMaintenanceCycles::CycleNotified(const TSnapshot& snapshot) {
    if (snapshot.hint == NCycle::kFinished) {
        // A repeated finish notice is ignored, so the release is queued once per cycle.
        if (!mCycleRunning) {
            return;
        }
        mCycleRunning = false;
        CloseBusy();
        // Released once this notification's call has returned to the cycle's thread.
        QMetaObject::invokeMethod(
            mOwner, [this] { CleanUpCycle(); }, Qt::QueuedConnection);
        return;
    }
    // A stopped cycle waits for nobody: its stop released the wizard.
    if (snapshot.hint == 0 && snapshot.waiting && mCycleRunning && !mCycle->IsStopping()) {
        AnswerWaitingStep(snapshot.wizardId, snapshot.step);
    }
}

void TMaintenanceCycles::AnswerWaitingStep(int32_t wizardId, int32_t step) {
    // Wizard 37 at step 1 shows MSG_PROBE_TIP_CHANGE, and Cancel stops the cycle. Wizard 36 at
    // step 4 has no key and goes straight on.
    if (const char* key = BoxKeyFor(wizardId, step)) {
        auto* box = static_cast<CMsgBox*>(mItems.Find(key));
        if (box != nullptr && box->Show(NMessageBox::kOkCancel) == kCancel) {
            mCycle->Stop();
        }
    }
    // Whether a box showed or not, and after a stop too: the wizard goes on, or sees the stop.
    mCycle->Continue();
}

void TMaintenanceCycles::CleanUpCycle() {
    // Does nothing while a cycle runs or when none is held, so an extra call is harmless.
    if (mCycle == nullptr || mCycleRunning) {
        return;
    }
    NLog::Write(mLog, NLogCategory::Ui, 5, "Cleaning up maintenance cycle");
    // The object goes last: first it loses its observer and its watcher, then its thread's end is
    // awaited. Only the reset lets StartCycle accept a new cycle.
    mCycle->DetachAndWait(this);
    if (mContext.watchCycle) {
        mContext.watchCycle(nullptr);
    }
    mCycle->WaitForEnd();
    mCycle.reset();
    // The counts are rewritten only while the screen shows.
    if (mOwner->isVisible()) {
        mCounters.RefreshCounts();
    }
}
