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
constexpr int32_t kBackupDays = 7;
constexpr int32_t kLowAirError = 11107;
constexpr int32_t kRedLight = 0;
constexpr int32_t kYellowLight = 1;
// The host link's built-in job of the probe repeatability test.
constexpr const char* kProbeTestJob = "005";

int32_t CalendarToday() {
    const auto days = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    return static_cast<int32_t>(days.time_since_epoch().count()) + kDaysTo1970;
}

bool IsSet(NDoubleParam& param) {
    return param.IsValid() && param.GetValue() != NUtils::kUnsetReal;
}

// The first activation with the machine online places the screen; once per run.
bool gPlacedOnce = false;

}  // namespace

TJobActivation::TJobActivation(TJobForm& form) : mForm(form) {}

void TJobActivation::CreateActivationControls() {
    mToday = CalendarToday;
    auto makeTimer = [this](uint32_t interval, bool singleShot, void (TJobActivation::*handler)()) {
        auto* timer = new NShell::TFormTimer(&mForm, interval);
        timer->setSingleShot(singleShot);
        QObject::connect(timer, &QTimer::timeout, &mForm, [this, handler] { (this->*handler)(); });
        return timer;
    };
    mCycleLoopTimer = makeTimer(5000, true, &TJobActivation::CycleLoopTimerTimer);
    mAutoStartTimer = makeTimer(500, true, &TJobActivation::AutoStartTimerTimer);
    mLowAirTimer = makeTimer(10000, false, &TJobActivation::LowAirTimerTimer);
    mLensPreviewTimer = makeTimer(32, false, &TJobActivation::LensPreviewTimerTimer);

    auto* probeData = new QPushButton(mForm.mGeneratorFrame);
    probeData->setObjectName("ProbeDataButton");
    probeData->setGeometry(240, 40, 120, 40);
    probeData->setText("Probe Data");
    probeData->setFocusPolicy(Qt::NoFocus);
    probeData->setEnabled(false);
    mForm.mControls[probeData->objectName()] = probeData;
    QObject::connect(probeData, &QPushButton::clicked, &mForm, [this] { ProbeDataButtonClick(); });

    if (auto* setup = qobject_cast<QPushButton*>(mForm.FindControl("SetupButton"))) {
        QObject::connect(setup, &QPushButton::clicked, &mForm, [this] { SetupButtonClick(); });
    }
    if (mForm.mFullInstance) {
        mLowAirTimer->Start();
        mLensPreviewTimer->Start();
    }
}

// ---- Show and activation -------------------------------------------------------------------

void TJobActivation::FormShow() {
    if (!mForm.mFullInstance) {
        return;
    }
    mForm.Fields().Handlers().ManageFrameTypeLabels();
    if (mForm.Language() != nullptr) {
        mForm.Language()->TranslateItems("Job Screen", mForm.mItems);
    }
    mForm.Fields().Handlers().ShowFrameTypeLabels();
    if (mForm.GetKeypad() != nullptr) {
        mForm.GetKeypad()->TranslateTexts(mForm.Language());
    }
    CLanguage::SetFormFontSize(&mForm, 12);
    CLanguage::FitCaptions(mForm.mItems);
    mForm.Panel().FitFrameButtons();
    mForm.Panel().TranslateCaptions();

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
    const bool automation = setup.Automation != 0 && mForm.mEnvironment.HasAutomationInstalled();
    if (mForm.GetKeypad() != nullptr) {
        mForm.GetKeypad()->EnableKeys(!automation);
    }
    for (const char* name : {"TrayCountEdit", "TrayCountLabel"}) {
        if (QWidget* control = mForm.FindControl(name)) {
            control->setVisible(automation);
            control->setEnabled(automation);
        }
    }
    if (!automation) {
        setup.Automation = 0;
    }

    if (setup.Block180Offset != 0) {
        mForm.mEnvironment.UseBlock180Offset();
    }
    if (mForm.mEnvironment.IsMachineOnline() && setup.CentralVacuum != 0) {
        mForm.mEnvironment.UseCentralVacuum();
    }

    int32_t mode = mForm.mEnvironment.OperationMode();
    mForm.Panel().ShowOperationMode(mode);
    mFinalToolPathStale = true;
    mForm.RequestRedraw();
}

void TJobActivation::FormActivate() {
    if (!mForm.mFullInstance || mActivating) {
        return;
    }
    mActivating = true;
    // The size dimension may have changed on the set-up screen.
    mForm.Fields().ApplySizeLabel();
    const bool online = mForm.mEnvironment.IsMachineOnline();
    if (online && !gPlacedOnce) {
        gPlacedOnce = true;
        mForm.move(0, 0);
    }
    const bool startUp = mForm.mSlots.splashVisible && mForm.mSlots.splashVisible();
    if (startUp) {
        if (QWidget* feedRate = mForm.FindControl("FeedRateEdit")) {
            feedRate->hide();
        }
        mForm.ShowSideFrame(TJobForm::TSideFrame::Drill);
        NSetup& setup = mForm.Settings();
        const int32_t today = mToday();
        // The date moves only with a backup written, so a failed one is tried at the next start.
        if (setup.LastBackup + kBackupDays <= today && mForm.mSlots.backupSystem &&
            mForm.mSlots.backupSystem()) {
            setup.LastBackup = today;
            if (!setup.Save()) {
                NLog::Write(mForm.mLog, NLogCategory::Ui, 1,
                            "The date of the backup was not saved");
            }
        }
        if (online) {
            if (mForm.mMachineSubject != nullptr) {
                mForm.mMachineSubject->Attach(&mForm);
            }
            if (mForm.mStartButtonSubject != nullptr) {
                mForm.mStartButtonSubject->Attach(&mForm);
            }
            const int answer = mForm.Fields().mMsgHomeCarriages != nullptr
                                   ? mForm.Fields().mMsgHomeCarriages->Show(
                                         NMessageBox::kOkCancel | NMessageBox::kIconWarning)
                                   : NMessageBox::kAnswerCancel;
            if (answer == NMessageBox::kAnswerOk) {
                if (mForm.mSlots.requestMachineStart) {
                    mForm.mSlots.requestMachineStart();
                }
                if (mForm.mSlots.showBusyBox) {
                    mForm.mSlots.showBusyBox();
                }
            } else {
                mOfferWarmup = false;
            }
        }
    }

    const bool cutter = mForm.mEnvironment.IsInstalled(9) || mForm.mEnvironment.IsInstalled(12);
    if (!cutter || mToolConfigError) {
        PostJobMessage(&mForm, NJobMessage::ShowToolScreen);
    } else if (mOfferWarmup) {
        mOfferWarmup = false;
        PostJobMessage(&mForm, NJobMessage::CheckWarmup);
    }

    if (startUp) {
        CLanguage::FindFocusedItem(mForm.mItems, mForm.mCurrentItem, mForm.mCurrentItemIndex);
        if (mForm.mCurrentItemIndex >= static_cast<int>(mForm.mItems.size())) {
            mForm.mCurrentItemIndex = -1;
        }
    }
    if (mForm.mCurrentItem != nullptr) {
        mForm.mCurrentItem->BeginEdit();
    }
    if (startUp && mForm.mSlots.closeSplash) {
        mForm.mSlots.closeSplash();
    }
    mActivating = false;
}

void TJobActivation::ShowToolScreen() {
    if (!mToolConfigError && mForm.Fields().mMsgVerifyToolConfig != nullptr) {
        mForm.Fields().mMsgVerifyToolConfig->Show(NMessageBox::kOk | NMessageBox::kIconWarning);
    }
    mToolConfigError = false;
    if (mForm.mContext == nullptr || mForm.mContext->navigator == nullptr ||
        !mForm.mContext->navigator->Show(TScreenId::Tool, &mForm)) {
        NLog::Write(mForm.mLog, NLogCategory::Ui, 2,
                    "The tool screen is not built; the job screen stays");
    }
}

int32_t TJobActivation::WarmupKind(int32_t spindleType, int32_t lastWarmup, int32_t today) {
    switch (spindleType) {
        case 0:
            return lastWarmup + 28 <= today ? 2 : lastWarmup < today ? 1 : 0;
        case 1:
            return lastWarmup + 14 <= today ? 4 : lastWarmup < today ? 3 : 0;
        default:
            return 0;
    }
}

void TJobActivation::OfferWarmup() {
    if (!mForm.mEnvironment.IsMachineOnline()) {
        return;
    }
    const int32_t kind =
        WarmupKind(mForm.mEnvironment.SpindleType(), mForm.Settings().LastWarmup, mToday());
    if (kind == 0) {
        // Told, so that whoever drives the screen knows no warm-up box is coming.
        NLog::Write(mForm.mLog, NLogCategory::Ui, 5, "Spindle warm-up not due");
        return;
    }
    if (mForm.mEnvironment.IsMachineInError()) {
        CMsgBox* onError = static_cast<CMsgBox*>(mForm.FindItem("MSG_START_WARMUP_ON_ERROR"));
        while (mForm.mEnvironment.IsMachineInError()) {
            const int answer =
                onError != nullptr
                    ? onError->Show(NMessageBox::kOkCancel | NMessageBox::kIconWarning)
                    : NMessageBox::kAnswerCancel;
            if (answer != NMessageBox::kAnswerOk) {
                return;
            }
            if (mForm.mSlots.requestMachineStart) {
                mForm.mSlots.requestMachineStart();
            }
            if (mForm.mSlots.showBusyBox) {
                mForm.mSlots.showBusyBox();
            }
        }
    } else if (auto* start = static_cast<CMsgBox*>(mForm.FindItem("MSG_START_WARMUP"))) {
        start->Show(NMessageBox::kOk | NMessageBox::kIconInformation);
    }
    if (mForm.mSlots.showWarmup) {
        mForm.mSlots.showWarmup(kind);
    }
}

// ---- Navigation and shutdown ---------------------------------------------------------------

bool TJobActivation::LeaveForScreen() {
    if (mForm.mSession->IsWithCycle()) {
        NLog::Write(mForm.mLog, NLogCategory::Ui, 2, "A cycle holds the job; the job screen stays");
        return false;
    }
    if (mForm.mCurrentItem != nullptr) {
        mForm.mCurrentItem->Validate();
    }
    mForm.Drill().ClearFeatureSelection();
    CLanguage::StoreItems(mForm.mItems);
    if (mForm.mContext != nullptr && mForm.mContext->accessLock != nullptr) {
        mForm.mContext->accessLock->Lock();
    }
    return true;
}

void TJobActivation::SetupButtonClick() {
    TNavigator* navigator = mForm.mContext != nullptr ? mForm.mContext->navigator : nullptr;
    if (navigator == nullptr || !navigator->IsBuilt(TScreenId::Setup)) {
        NLog::Write(mForm.mLog, NLogCategory::Ui, 2,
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
    mShutdownHooked = false;
    NLog::Write(mForm.mLog, NLogCategory::Ui, 3, "Shutdown asked for by another program");
    if (!mForm.mEnvironment.IsMachineOnline()) {
        if (mForm.mSlots.terminate) {
            mForm.mSlots.terminate();
        }
        return;
    }
    if (mForm.mSlots.shutDown) {
        mForm.mSlots.shutDown();
    }
}

// ---- Timers --------------------------------------------------------------------------------

void TJobActivation::CycleLoopTimerTimer() {
    mCycleLoopTimer->stop();
    if (mForm.mSlots.nextLoopJob) {
        mForm.mSlots.nextLoopJob();
    }
}

void TJobActivation::AutoStartTimerTimer() {
    mAutoStartTimer->stop();
    AutoStart();
}

void TJobActivation::AutoStart() {
    if (!mForm.mShown.load()) {
        return;
    }
    const bool automation = mForm.Settings().Automation != 0;
    const bool idle =
        automation ? !mForm.Panel().IsAutomationRunning() : !mForm.Panel().IsCycleRunning();
    if (idle && mForm.mSlots.pressStart) {
        mForm.mSlots.pressStart();
    }
}

void TJobActivation::UserProbeTestLoopMode() {
    if (mForm.mSlots.enterJobNumber) {
        mForm.mSlots.enterJobNumber(kProbeTestJob);
    }
    mAutoStartTimer->Start();
}

void TJobActivation::LowAirTimerTimer() {
    if (mForm.mEnvironment.IsTranslationMode() || !mForm.mEnvironment.IsAirPressureLow()) {
        return;
    }
    if (!mForm.mEnvironment.IsRedLightBlinking()) {
        mForm.mEnvironment.ShowTowerLight(kRedLight, true);
    }
    mForm.ReportError(kLowAirError);
    if (!mForm.mEnvironment.IsMachineLocked()) {
        mForm.mEnvironment.ShowTowerLight(kYellowLight, false);
    }
}

void TJobActivation::LensPreviewTimerTimer() {
    if (mForm.mShownSideFrame != TJobForm::TSideFrame::Preview || mForm.mJob == nullptr) {
        return;
    }
    NLens* lens = mForm.mJob->GetActiveFinishedLens();
    if (lens == nullptr) {
        return;
    }
    NLensCurve* back = lens->GetBackCurve();
    NLensCurve* front = lens->GetFrontCurve();
    const bool complete = back != nullptr && front != nullptr && IsSet(back->BaseCurveParam()) &&
                          IsSet(back->CrossCurveParam()) && IsSet(lens->CenterThicknessParam()) &&
                          IsSet(front->BaseCurveParam());
    if (complete && mForm.mSlots.previewHoldsMesh && mForm.mSlots.previewHoldsMesh() &&
        mForm.mSlots.redrawPreviews) {
        mForm.mSlots.redrawPreviews();
    }
}

// ---- Final tool path and probe data --------------------------------------------------------

void TJobActivation::UpdateFinalToolPath(bool red) {
    if (!mFinalToolPathStale) {
        return;
    }
    const NEye* eye = mForm.mJob != nullptr ? mForm.mJob->GetActiveEye() : nullptr;
    bool show = !red && eye != nullptr && eye->IsRecut();
    if (show && !mFinalToolPathHeld) {
        mFinalToolPathHeld = mForm.mSlots.loadFinalToolPath && mForm.mSlots.loadFinalToolPath() > 0;
        show = mFinalToolPathHeld;
    }
    if (!show && mFinalToolPathHeld) {
        if (mForm.mSlots.clearFinalToolPath) {
            mForm.mSlots.clearFinalToolPath();
        }
        mFinalToolPathHeld = false;
    }
    if (QWidget* button = mForm.FindControl("ProbeDataButton")) {
        button->setEnabled(show);
    }
    mFinalToolPathStale = false;
}

void TJobActivation::ProbeDataButtonClick() {
    if (!mForm.mSlots.showProbeData) {
        return;
    }
    mForm.mGeneratorFrame->hide();
    mForm.mSlots.showProbeData(&mForm);
    mForm.mGeneratorFrame->setVisible(mForm.mShownSideFrame == TJobForm::TSideFrame::Generator);
}
