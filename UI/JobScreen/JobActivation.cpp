// The job screen shown and activated: the first activation at start-up (backup, the question to
// home the carriages, the tool configuration check, the warm-up offer), the way to the setup
// screen, a shutdown asked for by another program, the loop, auto-start, low-air and preview
// timers, and the Probe Data button that follows the final tool path.

#include "UI/JobScreen/JobActivation.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>

#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Items/StatusBar.h"
#include "UI/JobScreen/DrillEditor.h"
#include "UI/JobScreen/JobEnvironment.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/JobScreen/JobScreen.h"
#include "UI/JobScreen/StartStopPanel.h"
#include "UI/Screens/JobSession.h"
#include "UI/Screens/ScreenRegistry.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/FormTimer.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/job/NLensCurve.h"
#include "src/utils/core/NMessageService.h"

namespace {

// The settings keep dates as whole days counted from 30 December 1899.
constexpr int32_t kDaysTo1970 = 25569;
// A backup made on day 100 is due again from day 107 on: FormActivate asks whether 100 + 7 <=
// today.
constexpr int32_t kBackupDays = 7;
constexpr int32_t kLowAirError = 11107;
constexpr int32_t kRedLight = 0;
constexpr int32_t kYellowLight = 1;
// The host link's built-in job of the probe repeatability test.
constexpr const char* kProbeTestJob = "005";

// The clock counts from 1 January 1970 UTC and is rounded down to whole days, so the date turns at
// midnight UTC. 1 January 1970 itself gives 25569, and the day after it 25570.
int32_t CalendarToday() {
    const auto days = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    return static_cast<int32_t>(days.time_since_epoch().count()) + kDaysTo1970;
}

// A parameter can be valid and still hold the unset marker, so both are checked before a value
// counts as entered.
bool IsSet(NDoubleParam& param) {
    return param.IsValid() && param.GetValue() != NUtils::kUnsetReal;
}

// The first activation with the machine online places the screen; once per run.
bool gPlacedOnce = false;

}  // namespace

// Only references are kept, so the form, its controls and its state have to outlive this object.
// The timers stay null and today's source stays empty until CreateActivationControls has run;
// Today() throws before then.
TJobActivation::TJobActivation(TJobForm& form, TJobFormControls& ui, TJobFormState& state)
    : mForm(form), mUi(ui), mState(state) {}

// Has to run once before the form is shown or activated: FormActivate reads the date source set
// here, and the timer handlers use the timers made here.
void TJobActivation::CreateActivationControls() {
    // This overwrites whatever source was set before, so SetTodaySource takes effect only when
    // called afterwards.
    mToday = CalendarToday;
    // The form is the context object of each connection, so the handlers are disconnected when the
    // form is destroyed. They call through this object, which therefore must not go away before
    // the form does.
    auto makeTimer = [this](uint32_t interval, bool singleShot, void (TJobActivation::*handler)()) {
        auto* timer = new NShell::TFormTimer(&mForm, interval);
        timer->setSingleShot(singleShot);
        QObject::connect(timer, &QTimer::timeout, &mForm, [this, handler] { (this->*handler)(); });
        return timer;
    };
    // The two single-shot timers are only made here. UserProbeTestLoopMode starts the auto-start
    // one; both can also be reached through their getters.
    mCycleLoopTimer = makeTimer(5000, true, &TJobActivation::CycleLoopTimerTimer);
    mAutoStartTimer = makeTimer(500, true, &TJobActivation::AutoStartTimerTimer);
    mLowAirTimer = makeTimer(10000, false, &TJobActivation::LowAirTimerTimer);
    mLensPreviewTimer = makeTimer(32, false, &TJobActivation::LensPreviewTimerTimer);

    // As a child of the generator frame the button is hidden and shown with it, and Qt deletes it
    // with its parent.
    auto* probeData = new QPushButton(mUi.generatorFrame);
    probeData->setObjectName("ProbeDataButton");
    probeData->setGeometry(240, 40, 120, 40);
    probeData->setText("Probe Data");
    // Without a focus policy a click leaves the keyboard focus in the field being edited.
    probeData->setFocusPolicy(Qt::NoFocus);
    // Grey until UpdateFinalToolPath holds a path; that method looks the button up by the object
    // name given above.
    probeData->setEnabled(false);
    mUi.named[probeData->objectName()] = probeData;
    QObject::connect(probeData, &QPushButton::clicked, &mForm, [this] { ProbeDataButtonClick(); });

    if (auto* setup = qobject_cast<QPushButton*>(mForm.FindControl("SetupButton"))) {
        QObject::connect(setup, &QPushButton::clicked, &mForm, [this] { SetupButtonClick(); });
    }
    // The two repeating timers run only on a full instance; elsewhere they exist but stay stopped.
    if (mState.fullInstance) {
        mLowAirTimer->Start();
        mLensPreviewTimer->Start();
    }
}

// ---- Show and activation -------------------------------------------------------------------

void TJobActivation::FormShow() {
    if (!mState.fullInstance) {
        return;
    }
    mForm.Fields().Handlers().ManageFrameTypeLabels();
    if (mForm.Language() != nullptr) {
        mForm.Language()->TranslateItems("Job Screen", mState.items);
    }
    mForm.Fields().Handlers().ShowFrameTypeLabels();
    if (mForm.GetKeypad() != nullptr) {
        mForm.GetKeypad()->TranslateTexts(mForm.Language());
    }
    // Texts and font size are settled before the captions are fitted, since both decide how much
    // room a caption needs.
    CLanguage::SetFormFontSize(&mForm, 12);
    CLanguage::FitCaptions(mState.items);
    mForm.Panel().FitFrameButtons();
    mForm.Panel().TranslateCaptions();
    if (mForm.GetSlots().showJobNumberMode) {
        mForm.GetSlots().showJobNumberMode();
    }

    mForm.Fields().FillFrameTypeList();
    mForm.Fields().LoadAllItems();
    mForm.Drill().ResetDrillEntry();
    mForm.Fields().FillMaterialList();
    mForm.Fields().FillRoughingToolList();
    mForm.Fields().FillFinishingToolList();
    mForm.Fields().FillFinishingCutterList();
    mForm.Fields().FillShelvingToolList();
    NSetup& setup = mForm.Settings();
    if (mForm.GetStatusBar() != nullptr) {
        mForm.GetStatusBar()->SetPanelText(0, QString::fromUtf8(setup.MachineSoftwareVersion));
    }
    mForm.Panel().UpdatePolishOption();

    // The loader's trays are counted by the automation; the job number comes from it then.
    const bool automation = setup.Automation != 0 && mState.environment.HasAutomationInstalled();
    if (mForm.GetKeypad() != nullptr) {
        mForm.GetKeypad()->EnableKeys(!automation);
    }
    // The tray controls are both shown and enabled only under automation; a name that has no
    // control is passed over.
    for (const char* name : {"TrayCountEdit", "TrayCountLabel"}) {
        if (QWidget* control = mForm.FindControl(name)) {
            control->setVisible(automation);
            control->setEnabled(automation);
        }
    }
    if (!automation) {
        // Clearing the setting when no loader is installed lets AutoStart go by the setting alone,
        // without asking the environment again.
        setup.Automation = 0;
    }

    if (setup.Block180Offset != 0) {
        mState.environment.UseBlock180Offset();
    }
    if (mState.environment.IsMachineOnline() && setup.CentralVacuum != 0) {
        mState.environment.UseCentralVacuum();
    }

    int32_t mode = mState.environment.OperationMode();
    mForm.Panel().ShowOperationMode(mode);
    // Forces the next UpdateFinalToolPath to look at the job again, as the job or eye may have
    // changed while the screen was hidden.
    mFinalToolPathStale = true;
    mForm.RequestRedraw();
}

// A splash that is still visible marks the first activation. It is closed only at the end, so the
// backup, the homing question and the attaching to the subjects are passed over on later
// activations.
void TJobActivation::FormActivate() {
    if (!mState.fullInstance || mActivating) {
        return;
    }
    // Set before the first box opens, because its event loop can deliver another activation. Every
    // way out below this point has to clear the flag again, or later activations would all be
    // ignored.
    mActivating = true;
    // The size dimension may have changed on the set-up screen.
    mForm.Fields().ApplySizeLabel();
    const bool online = mState.environment.IsMachineOnline();
    if (online && !gPlacedOnce) {
        gPlacedOnce = true;
        mForm.move(0, 0);
    }
    const bool startUp = mState.screenSlots.splashVisible && mState.screenSlots.splashVisible();
    if (startUp) {
        if (QWidget* feedRate = mForm.FindControl("FeedRateEdit")) {
            feedRate->hide();
        }
        mForm.ShowSideFrame(TJobForm::TSideFrame::Drill);
        NSetup& setup = mForm.Settings();
        const int32_t today = mToday();
        // The date moves only with a backup written, so a failed one is tried at the next start.
        if (setup.LastBackup + kBackupDays <= today && mState.screenSlots.backupSystem &&
            mState.screenSlots.backupSystem()) {
            setup.LastBackup = today;
            if (!setup.Save()) {
                NLog::Write(mState.log, NLogCategory::Ui, 1,
                            "The date of the backup was not saved");
            }
        }
        if (online) {
            // Attached only at start-up, so coming back to the screen does not attach the form a
            // second time.
            if (mState.machineSubject != nullptr) {
                mState.machineSubject->Attach(&mForm);
            }
            if (mState.startButtonSubject != nullptr) {
                mState.startButtonSubject->Attach(&mForm);
            }
            // A missing message box counts as Cancel: the machine start is requested only after an
            // explicit OK.
            const int answer = mForm.Fields().mMsgHomeCarriages != nullptr
                                   ? mForm.Fields().mMsgHomeCarriages->Show(
                                         NMessageBox::kOkCancel | NMessageBox::kIconWarning)
                                   : NMessageBox::kAnswerCancel;
            if (answer == NMessageBox::kAnswerOk) {
                if (mState.screenSlots.requestMachineStart) {
                    mState.screenSlots.requestMachineStart();
                }
                if (mState.screenSlots.showBusyBox) {
                    mState.screenSlots.showBusyBox();
                }
            } else {
                // Refusing the homing also withdraws the warm-up offer, and nothing in this class
                // turns it on again.
                mOfferWarmup = false;
                mTellNotHomed = true;
            }
            if (mState.screenSlots.offerInterruptedCycle) {
                mState.screenSlots.offerInterruptedCycle();
            }
        }
    }

    // One of the two is enough. Having neither, or a flagged configuration error, goes before the
    // warm-up, whose offer then stays pending for a later activation.
    const bool cutter = mState.environment.IsInstalled(9) || mState.environment.IsInstalled(12);
    if (!cutter || mToolConfigError) {
        PostJobMessage(&mForm, NJobMessage::ShowToolScreen);
    } else if (mOfferWarmup) {
        // Cleared before posting, so the next activation does not offer the warm-up again.
        mOfferWarmup = false;
        PostJobMessage(&mForm, NJobMessage::CheckWarmup);
    }

    if (startUp) {
        CLanguage::FindFocusedItem(mState.items, mState.currentItem, mState.currentItemIndex);
        // With 10 items the last valid index is 9, so an index of 10 becomes -1, meaning none. The
        // cast keeps the comparison signed; unsigned, an index of -1 would count as a huge number.
        if (mState.currentItemIndex >= static_cast<int>(mState.items.size())) {
            mState.currentItemIndex = -1;
        }
    }
    if (mState.currentItem != nullptr) {
        mState.currentItem->BeginEdit();
    }
    // After the field's hint: the operator who skipped the homing reads why Start stays grey.
    if (mTellNotHomed && mForm.GetStatusBar() != nullptr &&
        mForm.Fields().mStrNotHomed != nullptr) {
        // Cleared only once the hint can be written; without a status bar or the text it stays
        // pending.
        mTellNotHomed = false;
        mForm.GetStatusBar()->SetPanelText(TStatusBar::kHintPanel,
                                           mForm.Fields().mStrNotHomed->GetText());
    }
    if (startUp && mState.screenSlots.closeSplash) {
        mState.screenSlots.closeSplash();
    }
    mActivating = false;
}

// The box asks the operator to verify the tools when the message came without a flagged error, as
// it does for a missing cutter. With the flag set, the screen changes without asking.
void TJobActivation::ShowToolScreen() {
    if (!mToolConfigError && mForm.Fields().mMsgVerifyToolConfig != nullptr) {
        mForm.Fields().mMsgVerifyToolConfig->Show(NMessageBox::kOk | NMessageBox::kIconWarning);
    }
    // The flag is used up here, so returning with a cutter installed does not lead straight back
    // to the tool screen. A cutter still missing does, since FormActivate checks that each time.
    mToolConfigError = false;
    if (mState.context == nullptr || mState.context->navigator == nullptr ||
        !mState.context->navigator->Show(TScreenId::Tool, &mForm)) {
        NLog::Write(mState.log, NLogCategory::Ui, 2,
                    "The tool screen is not built; the job screen stays");
    }
}

// The overdue case is tested before the ordinary one, because an overdue date satisfies both. A
// last warm-up dated today or later gives 0.
int32_t TJobActivation::WarmupKind(int32_t spindleType, int32_t lastWarmup, int32_t today) {
    switch (spindleType) {
        case 0:
            // With the last warm-up on day 100: day 100 gives 0, days 101 to 127 give 1, and from
            // day 128 on it is 2.
            return lastWarmup + 28 <= today ? 2 : lastWarmup < today ? 1 : 0;
        case 1:
            // The same scheme with a shorter limit: after day 100, days 101 to 113 give 3 and from
            // day 114 on it is 4.
            return lastWarmup + 14 <= today ? 4 : lastWarmup < today ? 3 : 0;
        default:
            return 0;
    }
}

// Reached through the message FormActivate posts. It checks the machine, then the due date, then
// any machine error, and only then hands the kind to the warm-up slot.
void TJobActivation::OfferWarmup() {
    if (!mState.environment.IsMachineOnline()) {
        return;
    }
    const int32_t kind =
        WarmupKind(mState.environment.SpindleType(), mForm.Settings().LastWarmup, mToday());
    if (kind == 0) {
        // Told, so that whoever drives the screen knows no warm-up box is coming.
        NLog::Write(mState.log, NLogCategory::Ui, 5, "Spindle warm-up not due");
        return;
    }
    if (mState.environment.IsMachineInError()) {
        // The cast is unchecked, so the item under this key must be a message box. A null result
        // is handled in the loop as Cancel.
        CMsgBox* onError = static_cast<CMsgBox*>(mForm.FindItem("MSG_START_WARMUP_ON_ERROR"));
        // Each round asks, requests a start and shows the busy box, then reads the error state
        // again. The loop ends when the error is gone, or on any answer but OK, which drops the
        // offer.
        while (mState.environment.IsMachineInError()) {
            const int answer =
                onError != nullptr
                    ? onError->Show(NMessageBox::kOkCancel | NMessageBox::kIconWarning)
                    : NMessageBox::kAnswerCancel;
            if (answer != NMessageBox::kAnswerOk) {
                return;
            }
            if (mState.screenSlots.requestMachineStart) {
                mState.screenSlots.requestMachineStart();
            }
            if (mState.screenSlots.showBusyBox) {
                mState.screenSlots.showBusyBox();
            }
        }
    } else if (auto* start = static_cast<CMsgBox*>(mForm.FindItem("MSG_START_WARMUP"))) {
        // This box only informs: its answer is ignored and the warm-up follows. After the error
        // loop it is not shown, as the operator has already agreed there.
        start->Show(NMessageBox::kOk | NMessageBox::kIconInformation);
    }
    if (mState.screenSlots.showWarmup) {
        mState.screenSlots.showWarmup(kind);
    }
}

// ---- Navigation and shutdown ---------------------------------------------------------------

bool TJobActivation::LeaveForScreen() {
    // Tested before anything is changed, so a refusal leaves the entries, the drill selection and
    // the access lock as they were.
    if (mState.session->IsWithCycle()) {
        NLog::Write(mState.log, NLogCategory::Ui, 2, "A cycle holds the job; the job screen stays");
        return false;
    }
    if (mState.currentItem != nullptr) {
        // The field being edited is validated before the items are stored, so the store works on
        // the checked entry.
        mState.currentItem->Validate();
    }
    mForm.Drill().ClearFeatureSelection();
    CLanguage::StoreItems(mState.items);
    if (mState.context != nullptr && mState.context->accessLock != nullptr) {
        mState.context->accessLock->Lock();
    }
    return true;
}

void TJobActivation::SetupButtonClick() {
    TNavigator* navigator = mState.context != nullptr ? mState.context->navigator : nullptr;
    // Asked before LeaveForScreen, which stores the items and closes the access lock; otherwise
    // both would happen although the screen stays.
    if (navigator == nullptr || !navigator->IsBuilt(TScreenId::Setup)) {
        NLog::Write(mState.log, NLogCategory::Ui, 2,
                    "The setup screen is not built; the job screen stays");
        return;
    }
    if (LeaveForScreen()) {
        navigator->Show(TScreenId::Setup, &mForm);
    }
}

void TJobActivation::ShutdownMessageHook() {
    if (!mShutdownHooked) {
        return;
    }
    // Cleared before acting, so a second request arriving while the shutdown runs is passed over.
    // An offline machine needs only the program ended; an online one goes through the shutdown
    // slot.
    mShutdownHooked = false;
    NLog::Write(mState.log, NLogCategory::Ui, 3, "Shutdown asked for by another program");
    if (!mState.environment.IsMachineOnline()) {
        if (mState.screenSlots.terminate) {
            mState.screenSlots.terminate();
        }
        return;
    }
    if (mState.screenSlots.shutDown) {
        mState.screenSlots.shutDown();
    }
}

// ---- Timers --------------------------------------------------------------------------------

void TJobActivation::CycleLoopTimerTimer() {
    // The timer is single-shot and has already stopped after its own timeout; this matters when
    // the handler is called directly while a shot is pending.
    mCycleLoopTimer->stop();
    if (mState.screenSlots.nextLoopJob) {
        mState.screenSlots.nextLoopJob();
    }
}

void TJobActivation::AutoStartTimerTimer() {
    mAutoStartTimer->stop();
    AutoStart();
}

void TJobActivation::AutoStart() {
    if (!mState.shown.load()) {
        return;
    }
    const bool automation = mForm.Settings().Automation != 0;
    // Under automation the loader's run decides, otherwise the single cycle. When something runs
    // the press is dropped, not repeated later.
    const bool idle =
        automation ? !mForm.Panel().IsAutomationRunning() : !mForm.Panel().IsCycleRunning();
    if (idle && mState.screenSlots.pressStart) {
        mState.screenSlots.pressStart();
    }
}

void TJobActivation::UserProbeTestLoopMode() {
    if (mState.screenSlots.enterJobNumber) {
        mState.screenSlots.enterJobNumber(kProbeTestJob);
    }
    // Start is pressed by the timer rather than here, which leaves an interval of 500 for the job
    // number to take effect.
    mAutoStartTimer->Start();
}

// Runs on every tick, so the error is reported again for as long as the pressure stays low.
void TJobActivation::LowAirTimerTimer() {
    if (mState.environment.IsTranslationMode() || !mState.environment.IsAirPressureLow()) {
        return;
    }
    // Asked for only while the light is not blinking yet, so later ticks do not repeat the
    // request.
    if (!mState.environment.IsRedLightBlinking()) {
        mState.environment.ShowTowerLight(kRedLight, true);
    }
    mForm.ReportError(kLowAirError);
    if (!mState.environment.IsMachineLocked()) {
        mState.environment.ShowTowerLight(kYellowLight, false);
    }
}

void TJobActivation::LensPreviewTimerTimer() {
    // The cheapest tests come first, as this timer ticks often and the preview frame is usually
    // not the one shown.
    if (mState.shownSideFrame != TJobForm::TSideFrame::Preview || mState.job == nullptr) {
        return;
    }
    NLens* lens = mState.job->GetActiveFinishedLens();
    if (lens == nullptr) {
        return;
    }
    NLensCurve* back = lens->GetBackCurve();
    NLensCurve* front = lens->GetFrontCurve();
    // Both base curves, the back cross curve and the center thickness are required; a missing
    // front cross curve does not hold the redraw back.
    const bool complete = back != nullptr && front != nullptr && IsSet(back->BaseCurveParam()) &&
                          IsSet(back->CrossCurveParam()) && IsSet(lens->CenterThicknessParam()) &&
                          IsSet(front->BaseCurveParam());
    if (complete && mState.screenSlots.previewHoldsMesh && mState.screenSlots.previewHoldsMesh() &&
        mState.screenSlots.redrawPreviews) {
        mState.screenSlots.redrawPreviews();
    }
}

// ---- Final tool path and probe data --------------------------------------------------------

void TJobActivation::UpdateFinalToolPath(bool red) {
    // Repeated calls cost nothing until something marks the path stale. A change of `red` alone is
    // therefore not noticed: the caller has to mark the path stale as well.
    if (!mFinalToolPathStale) {
        return;
    }
    const NEye* eye = mState.job != nullptr ? mState.job->GetActiveEye() : nullptr;
    bool show = !red && eye != nullptr && eye->IsRecut();
    // A path already held is not loaded again. If loading returns 0, nothing is held and the
    // button stays grey; if it returns 3, the path is held and the button is enabled.
    if (show && !mFinalToolPathHeld) {
        mFinalToolPathHeld =
            mState.screenSlots.loadFinalToolPath && mState.screenSlots.loadFinalToolPath() > 0;
        show = mFinalToolPathHeld;
    }
    // Reached for example when the eye is no longer a recut: the path is released once, and the
    // flag keeps the slot from being called again.
    if (!show && mFinalToolPathHeld) {
        if (mState.screenSlots.clearFinalToolPath) {
            mState.screenSlots.clearFinalToolPath();
        }
        mFinalToolPathHeld = false;
    }
    if (QWidget* button = mForm.FindControl("ProbeDataButton")) {
        button->setEnabled(show);
    }
    mFinalToolPathStale = false;
}

// SetFinalToolPathStale alone keeps a held path as long as one is still to be shown. Dropping it
// makes the next look load afresh, which is needed when the path belongs to another job or eye.
void TJobActivation::DropFinalToolPath() {
    if (mFinalToolPathHeld && mState.screenSlots.clearFinalToolPath) {
        mState.screenSlots.clearFinalToolPath();
    }
    mFinalToolPathHeld = false;
    mFinalToolPathStale = true;
}

void TJobActivation::ProbeDataButtonClick() {
    if (!mState.screenSlots.showProbeData) {
        return;
    }
    mUi.generatorFrame->hide();
    mState.screenSlots.showProbeData(&mForm);
    // The side frame is read again after the call instead of simply showing the generator frame,
    // because another one may have been chosen meanwhile.
    mUi.generatorFrame->setVisible(mState.shownSideFrame == TJobForm::TSideFrame::Generator);
}
