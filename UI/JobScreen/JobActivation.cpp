// The job screen shown and activated: the first activation at start-up (backup, the question to
// home the carriages, the tool configuration check, the warm-up offer), the way to the setup
// screen, a shutdown asked for by another program, the loop, auto-start, low-air and preview
// timers, and the Probe Data button that follows the final tool path.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>

#include "UI/JobScreen/DrillEditor.h"
#include "UI/JobScreen/JobEnvironment.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/JobScreen/JobScreen.h"
#include "UI/KeypadUnit.h"
#include "UI/Languageunit.h"
#include "UI/MessageItems.h"
#include "UI/PasswordUnit.h"
#include "UI/Screens/JobSession.h"
#include "UI/Screens/ScreenRegistry.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/FormTimer.h"
#include "UI/StatusBar.h"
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

void TJobForm::CreateActivationControls() {
    mToday = CalendarToday;
    auto makeTimer = [this](uint32_t interval, bool singleShot, void (TJobForm::*handler)()) {
        auto* timer = new NShell::TFormTimer(this, interval);
        timer->setSingleShot(singleShot);
        QObject::connect(timer, &QTimer::timeout, this, [this, handler] { (this->*handler)(); });
        return timer;
    };
    mCycleLoopTimer = makeTimer(5000, true, &TJobForm::CycleLoopTimerTimer);
    mAutoStartTimer = makeTimer(500, true, &TJobForm::AutoStartTimerTimer);
    mLowAirTimer = makeTimer(10000, false, &TJobForm::LowAirTimerTimer);
    mLensPreviewTimer = makeTimer(32, false, &TJobForm::LensPreviewTimerTimer);

    auto* probeData = new QPushButton(mGeneratorFrame);
    probeData->setObjectName("ProbeDataButton");
    probeData->setGeometry(240, 40, 120, 40);
    probeData->setText("Probe Data");
    probeData->setFocusPolicy(Qt::NoFocus);
    probeData->setEnabled(false);
    mControls[probeData->objectName()] = probeData;
    QObject::connect(probeData, &QPushButton::clicked, this, [this] { ProbeDataButtonClick(); });

    if (auto* setup = qobject_cast<QPushButton*>(FindControl("SetupButton"))) {
        QObject::connect(setup, &QPushButton::clicked, this, [this] { SetupButtonClick(); });
    }
    if (mFullInstance) {
        mLowAirTimer->Start();
        mLensPreviewTimer->Start();
    }
}

// ---- Show and activation -------------------------------------------------------------------

void TJobForm::FormShow() {
    if (!mFullInstance) {
        return;
    }
    if (Language() != nullptr) {
        Language()->TranslateItems("Job Screen", mItems);
    }
    if (GetKeypad() != nullptr) {
        GetKeypad()->TranslateTexts(Language());
    }
    CLanguage::SetFormFontSize(this, 12);

    Fields().FillFrameTypeList();
    Fields().LoadAllItems();
    Drill().ResetDrillEntry();
    Fields().FillMaterialList();
    Fields().FillRoughingToolList();
    Fields().FillFinishingToolList();
    Fields().FillFinishingCutterList();
    Fields().FillShelvingToolList();
    NSetup& setup = Settings();
    if (GetStatusBar() != nullptr) {
        GetStatusBar()->SetPanelText(0, QString::fromUtf8(setup.MachineSoftwareVersion));
    }
    UpdatePolishOption();

    // The loader's trays are counted by the automation; the job number comes from it then.
    const bool automation = setup.Automation != 0 && mEnvironment.HasAutomationInstalled();
    if (GetKeypad() != nullptr) {
        GetKeypad()->EnableKeys(!automation);
    }
    for (const char* name : {"TrayCountEdit", "TrayCountLabel"}) {
        if (QWidget* control = FindControl(name)) {
            control->setVisible(automation);
            control->setEnabled(automation);
        }
    }
    if (!automation) {
        setup.Automation = 0;
    }

    if (setup.Block180Offset != 0) {
        mEnvironment.UseBlock180Offset();
    }
    if (mEnvironment.IsMachineOnline() && setup.CentralVacuum != 0) {
        mEnvironment.UseCentralVacuum();
    }

    int32_t mode = mEnvironment.OperationMode();
    ShowOperationMode(mode);
    mFinalToolPathStale = true;
    RequestRedraw();
}

void TJobForm::FormActivate() {
    if (!mFullInstance || mActivating) {
        return;
    }
    mActivating = true;
    // The size dimension may have changed on the set-up screen.
    Fields().ApplySizeLabel();
    const bool online = mEnvironment.IsMachineOnline();
    if (online && !gPlacedOnce) {
        gPlacedOnce = true;
        move(0, 0);
    }
    const bool startUp = mSlots.splashVisible && mSlots.splashVisible();
    if (startUp) {
        if (QWidget* feedRate = FindControl("FeedRateEdit")) {
            feedRate->hide();
        }
        ShowSideFrame(TSideFrame::Drill);
        NSetup& setup = Settings();
        const int32_t today = mToday();
        if (setup.LastBackup + kBackupDays <= today) {
            setup.LastBackup = today;
            if (!setup.Save()) {
                NLog::Write(mLog, NLogCategory::Ui, 1, "The date of the backup was not saved");
            }
            if (mSlots.backupSystem) {
                mSlots.backupSystem();
            }
        }
        if (online) {
            if (mMachineSubject != nullptr) {
                mMachineSubject->Attach(this);
            }
            if (mStartButtonSubject != nullptr) {
                mStartButtonSubject->Attach(this);
            }
            const int answer = Fields().mMsgHomeCarriages != nullptr
                                   ? Fields().mMsgHomeCarriages->Show(NMessageBox::kOkCancel |
                                                                      NMessageBox::kIconWarning)
                                   : NMessageBox::kAnswerCancel;
            if (answer == NMessageBox::kAnswerOk) {
                if (mSlots.requestMachineStart) {
                    mSlots.requestMachineStart();
                }
                if (mSlots.showBusyBox) {
                    mSlots.showBusyBox();
                }
            } else {
                mOfferWarmup = false;
            }
        }
    }

    const bool cutter = mEnvironment.IsInstalled(9) || mEnvironment.IsInstalled(12);
    if (!cutter || mToolConfigError) {
        PostJobMessage(this, NJobMessage::ShowToolScreen);
    } else if (mOfferWarmup) {
        mOfferWarmup = false;
        PostJobMessage(this, NJobMessage::CheckWarmup);
    }

    if (startUp) {
        CLanguage::FindFocusedItem(mItems, mCurrentItem, mCurrentItemIndex);
        if (mCurrentItemIndex >= static_cast<int>(mItems.size())) {
            mCurrentItemIndex = -1;
        }
    }
    if (mCurrentItem != nullptr) {
        mCurrentItem->BeginEdit();
    }
    if (startUp && mSlots.closeSplash) {
        mSlots.closeSplash();
    }
    mActivating = false;
}

void TJobForm::ShowToolScreen() {
    if (!mToolConfigError && Fields().mMsgVerifyToolConfig != nullptr) {
        Fields().mMsgVerifyToolConfig->Show(NMessageBox::kOk | NMessageBox::kIconWarning);
    }
    mToolConfigError = false;
    if (mContext == nullptr || mContext->navigator == nullptr ||
        !mContext->navigator->Show(TScreenId::Tool, this)) {
        NLog::Write(mLog, NLogCategory::Ui, 2,
                    "The tool screen is not built; the job screen stays");
    }
}

int32_t TJobForm::WarmupKind(int32_t spindleType, int32_t lastWarmup, int32_t today) {
    switch (spindleType) {
        case 0:
            return lastWarmup + 28 <= today ? 2 : lastWarmup < today ? 1 : 0;
        case 1:
            return lastWarmup + 14 <= today ? 4 : lastWarmup < today ? 3 : 0;
        default:
            return 0;
    }
}

void TJobForm::OfferWarmup() {
    if (!mEnvironment.IsMachineOnline()) {
        return;
    }
    const int32_t kind = WarmupKind(mEnvironment.SpindleType(), Settings().LastWarmup, mToday());
    if (kind == 0) {
        // Told, so that whoever drives the screen knows no warm-up box is coming.
        NLog::Write(mLog, NLogCategory::Ui, 5, "Spindle warm-up not due");
        return;
    }
    if (mEnvironment.IsMachineInError()) {
        CMsgBox* onError = static_cast<CMsgBox*>(FindItem("MSG_START_WARMUP_ON_ERROR"));
        while (mEnvironment.IsMachineInError()) {
            const int answer =
                onError != nullptr
                    ? onError->Show(NMessageBox::kOkCancel | NMessageBox::kIconWarning)
                    : NMessageBox::kAnswerCancel;
            if (answer != NMessageBox::kAnswerOk) {
                return;
            }
            if (mSlots.requestMachineStart) {
                mSlots.requestMachineStart();
            }
            if (mSlots.showBusyBox) {
                mSlots.showBusyBox();
            }
        }
    } else if (auto* start = static_cast<CMsgBox*>(FindItem("MSG_START_WARMUP"))) {
        start->Show(NMessageBox::kOk | NMessageBox::kIconInformation);
    }
    if (mSlots.showWarmup) {
        mSlots.showWarmup(kind);
    }
}

// ---- Navigation and shutdown ---------------------------------------------------------------

bool TJobForm::LeaveForScreen() {
    if (mSession->IsWithCycle()) {
        NLog::Write(mLog, NLogCategory::Ui, 2, "A cycle holds the job; the job screen stays");
        return false;
    }
    if (mCurrentItem != nullptr) {
        mCurrentItem->Validate();
    }
    Drill().ClearFeatureSelection();
    CLanguage::StoreItems(mItems);
    if (TPasswordForm* password = TPasswordForm::Program()) {
        password->Lock();
    }
    return true;
}

void TJobForm::SetupButtonClick() {
    TNavigator* navigator = mContext != nullptr ? mContext->navigator : nullptr;
    if (navigator == nullptr || !navigator->IsBuilt(TScreenId::Setup)) {
        NLog::Write(mLog, NLogCategory::Ui, 2,
                    "The setup screen is not built; the job screen stays");
        return;
    }
    if (LeaveForScreen()) {
        navigator->Show(TScreenId::Setup, this);
    }
}

void TJobForm::ShutdownMessageHook() {
    if (!mShutdownHooked) {
        return;
    }
    mShutdownHooked = false;
    NLog::Write(mLog, NLogCategory::Ui, 3, "Shutdown asked for by another program");
    if (!mEnvironment.IsMachineOnline()) {
        if (mSlots.terminate) {
            mSlots.terminate();
        }
        return;
    }
    if (mSlots.shutDown) {
        mSlots.shutDown();
    }
}

// ---- Timers --------------------------------------------------------------------------------

void TJobForm::CycleLoopTimerTimer() {
    mCycleLoopTimer->stop();
    if (mSlots.nextLoopJob) {
        mSlots.nextLoopJob();
    }
}

void TJobForm::AutoStartTimerTimer() {
    mAutoStartTimer->stop();
    AutoStart();
}

void TJobForm::AutoStart() {
    if (!mShown.load()) {
        return;
    }
    const bool automation = Settings().Automation != 0;
    const bool idle = automation ? !mAutomationRunning : !mCycleRunning;
    if (idle && mSlots.pressStart) {
        mSlots.pressStart();
    }
}

void TJobForm::LowAirTimerTimer() {
    if (mEnvironment.IsTranslationMode() || !mEnvironment.IsAirPressureLow()) {
        return;
    }
    if (!mEnvironment.IsRedLightBlinking()) {
        mEnvironment.ShowTowerLight(kRedLight, true);
    }
    ReportError(kLowAirError);
    if (!mEnvironment.IsMachineLocked()) {
        mEnvironment.ShowTowerLight(kYellowLight, false);
    }
}

void TJobForm::LensPreviewTimerTimer() {
    if (mShownSideFrame != TSideFrame::Preview || mJob == nullptr) {
        return;
    }
    NLens* lens = mJob->GetActiveFinishedLens();
    if (lens == nullptr) {
        return;
    }
    NLensCurve* back = lens->GetBackCurve();
    NLensCurve* front = lens->GetFrontCurve();
    const bool complete = back != nullptr && front != nullptr && IsSet(back->BaseCurveParam()) &&
                          IsSet(back->CrossCurveParam()) && IsSet(lens->CenterThicknessParam()) &&
                          IsSet(front->BaseCurveParam());
    if (complete && mSlots.previewHoldsMesh && mSlots.previewHoldsMesh() && mSlots.redrawPreviews) {
        mSlots.redrawPreviews();
    }
}

// ---- Final tool path and probe data --------------------------------------------------------

void TJobForm::UpdateFinalToolPath(bool red) {
    if (!mFinalToolPathStale) {
        return;
    }
    const NEye* eye = mJob != nullptr ? mJob->GetActiveEye() : nullptr;
    bool show = !red && eye != nullptr && eye->IsRecut();
    if (show && !mFinalToolPathHeld) {
        mFinalToolPathHeld = mSlots.loadFinalToolPath && mSlots.loadFinalToolPath() > 0;
        show = mFinalToolPathHeld;
    }
    if (!show && mFinalToolPathHeld) {
        if (mSlots.clearFinalToolPath) {
            mSlots.clearFinalToolPath();
        }
        mFinalToolPathHeld = false;
    }
    if (QWidget* button = FindControl("ProbeDataButton")) {
        button->setEnabled(show);
    }
    mFinalToolPathStale = false;
}

void TJobForm::ProbeDataButtonClick() {
    if (!mSlots.showProbeData) {
        return;
    }
    mGeneratorFrame->hide();
    mSlots.showProbeData(this);
    mGeneratorFrame->setVisible(mShownSideFrame == TSideFrame::Generator);
}
