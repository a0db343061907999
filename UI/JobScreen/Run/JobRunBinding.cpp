#include "UI/JobScreen/Run/JobRunBinding.h"

#include <QAbstractButton>
#include <QColor>
#include <QGroupBox>
#include <QLineEdit>
#include <QPalette>
#include <QString>
#include <filesystem>
#include <utility>

#include "Misc/ProgramErrors.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Items/TextItems.h"
#include "UI/JobScreen/DrillEditor.h"
#include "UI/JobScreen/JobEnvironment.h"
#include "UI/JobScreen/JobFieldHandlers.h"
#include "UI/JobScreen/JobFields.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/JobScreen/JobScreen.h"
#include "UI/Screens/JobSession.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/job/NShelf.h"
#include "src/utils/core/NLog.h"

namespace {

constexpr const char* kBindingLog = "JobScreen";
constexpr const char* kErrorSource = "UI\\JobScreen";
// The status bar's panel of the host link.
constexpr int kHostPanel = 1;
// "Job Not Found": the job could not be taken from the job storage.
constexpr int32_t kStoredJobUnreadable = 1016;

void Call(const std::function<void()>& hook) {
    if (hook) {
        hook();
    }
}

}  // namespace

TJobRunBinding::TJobRunBinding(TJobForm& form, DcsContext& context, TConversionSources& sources,
                               THostJobLoaders& loaders, DcsJobRequests* requests, TFolders folders,
                               TJobRunHooks hooks)
    : mForm(form),
      mContext(context),
      mFolders(std::move(folders)),
      mHooks(std::move(hooks)),
      mMailbox([&form] { PostJobMessage(&form, NJobMessage::HostStatus); }),
      mHostJobs(context, form.GetSession().Job(), form.GetSession().Queue(), sources, *this,
                loaders),
      mEntry(context, loaders, *this, requests) {
    THostJobSettings settings;
    settings.PreviousJobsFolder = mFolders.previousJobs;
    settings.Automation = context.GetSettings().Automation;
    settings.OperationMode = form.GetEnvironment().OperationMode();
    mHostJobs.SetSettings(settings);
    mForm.SetMessageHandler(NJobMessage::HostStatus, [this](uintptr_t, intptr_t) {
        DcsHostStatus status;
        if (mMailbox.Take(status)) {
            mHostJobs.HandleHostStatus(status);
        }
    });
    // A job that arrived while a cycle held the current one loads once the cycle gave it back.
    mForm.GetSlots().jobReturned = [this] { mHostJobs.LoadWaitingJob(); };
    mForm.SetMessageHandler(NJobMessage::AutomationBarcode, [this](uintptr_t, intptr_t) {
        mEntry.EnterJobNumber(mHostJobs.GetBarcode());
    });
    mContext.SetStatusReceiver(&mMailbox);
    // The screen's show translates it first; the mode's caption follows in that language.
    mForm.GetSlots().showJobNumberMode = [this] { ShowJobNumberMode(mEntry.GetMode()); };
}

TJobRunBinding::~TJobRunBinding() {
    mForm.GetSlots().jobReturned = nullptr;
    mContext.SetStatusReceiver(nullptr);
    mForm.GetSlots().showJobNumberMode = nullptr;
    mForm.SetMessageHandler(NJobMessage::HostStatus, nullptr);
    mForm.SetMessageHandler(NJobMessage::AutomationBarcode, nullptr);
}

void TJobRunBinding::ShowHostStatusText(const std::string& text) {
    if (TStatusBar* bar = mForm.GetStatusBar()) {
        bar->SetPanelText(kHostPanel, QString::fromStdString(text));
    }
}

void TJobRunBinding::LoadNextJob() {
    const NJobFiles::TJobQueue& queue = mForm.GetSession().Queue();
    mLoadingLabels = mHostJobs.TakeLibraryLabels(queue.empty() ? nullptr : queue.front().get());
    std::string error;
    if (!mEntry.LoadNextJob(mForm.GetSession().Job(), mForm.GetSession().Queue(), mFolders.temp,
                            mFolders.previousJobs, &error) &&
        !error.empty()) {
        NLog::Write(kBindingLog, NLogCategory::Ui, 1, "Next job not loaded: %s", error.c_str());
    }
}

void TJobRunBinding::PrepareCurrentJobForCycle() {
    Call(mHooks.prepareCurrentJobForCycle);
}

void TJobRunBinding::FrameEditorJobConverted() {
    Call(mHooks.frameEditorJobConverted);
}

void TJobRunBinding::CalibrationJobReady() {
    Call(mHooks.calibrationJobReady);
}

std::string TJobRunBinding::EnteredJobNumber() const {
    const auto* edit = qobject_cast<QLineEdit*>(mForm.FindControl("JobNumberEdit"));
    return edit != nullptr ? edit->text().toStdString() : std::string();
}

void TJobRunBinding::ReportHostError(int32_t code) {
    NProgramErrors::Report(code, 0, kErrorSource, __LINE__);
}

void TJobRunBinding::ReportUnreadableJobFile(const std::string& path, const std::string& reason) {
    NLog::Write(kBindingLog, NLogCategory::Ui, 1, "%s", reason.c_str());
    // Told as a stored job that could not be read, not as one that is not there.
    NProgramErrors::Report(kStoredJobUnreadable, 0, kErrorSource, __LINE__,
                           {std::filesystem::path(path).stem().string(), reason});
}

void TJobRunBinding::PostAutomationBarcode() {
    PostJobMessage(&mForm, NJobMessage::AutomationBarcode);
}

void TJobRunBinding::ShowOperationMode() {
    int32_t mode = mForm.GetEnvironment().OperationMode();
    mForm.Panel().ShowOperationMode(mode);
}

void TJobRunBinding::SelectDrillPanel() {
    mForm.ShowSideFrame(TJobForm::TSideFrame::Drill);
}

void TJobRunBinding::ResetJobRunState() {
    CLanguage::StoreItems(mForm.GetItems());
    mForm.GetSession().Job().ResetRunState();
    mForm.Fields().LoadAllItems();
    mForm.Drill().ResetDrillEntry();
    mForm.Fields().Handlers().OnEyeChanged(nullptr, 0);
    mForm.Activation().DropFinalToolPath();
    mForm.RequestRedraw();
}

void TJobRunBinding::CurrentJobLoaded() {
    // A job off the queue: its size follows the frame type's size offset until the operator
    // types a size, and its equal eyes are flagged before its values reach the items.
    mForm.ToolChoice().FollowFrameSizeOffset();
    mForm.Fields().FillFinishingToolList();
    mForm.Fields().FillFinishingCutterList();
    // The polish and safety-bevel choices the job leaves to its material and frame type.
    mForm.ToolChoice().ApplyEdgeDefaults();
    ColourLibraryLabels(mLoadingLabels);
    mLoadingLabels = DcsFrameOverrides();
    ShowShelfControls();
    mForm.Fields().LinkEqualEyeValues();
    mForm.Fields().SetGrooveJobLoaded(mForm.GetSession().Job().GetFrameType() == NJob::kGroove);
    mForm.Fields().FillFrameTypeList();
    // The items are still bound to the eye the screen showed of the job before; the new job's
    // active eye becomes theirs before its values are loaded, and nothing the screen showed is
    // stored into the new job on the way. A job for the left eye only is shown, and started, on
    // its left eye: the right eye of such a job has no lens to cut.
    NJob& job = mForm.GetSession().Job();
    if (job.GetEyesToProcess() == 'L' && job.GetActiveEyeCode() != 'L') {
        NLog::Write(kBindingLog, NLogCategory::Ui, 5, "Job %s is for the left eye only",
                    job.GetNumber());
        job.SetActiveEye('L');
    }
    const auto eye = static_cast<char32_t>(job.GetActiveEyeCode());
    for (CTextItem* item : mForm.GetItems()) {
        item->TakeEye(eye);
    }
    mForm.Fields().LoadAllItems();
    // The frame curve shown is the new job's (a right-eye job runs no eye change).
    mForm.Fields().Handlers().ShowFrameCurve();
    mForm.Drill().ResetDrillEntry();
    mForm.Activation().DropFinalToolPath();
    mForm.RequestRedraw();
}

namespace {

// The screen elements by the stored-frame group (flag number) whose labels they show.
struct TLibraryLabel {
    int group;
    const char* control;
};
constexpr TLibraryLabel kLibraryLabels[] = {
    {1, "FrameLabel"},
    {2, "MaterialLabel"},
    {3, "BevelLabel"},
    {4, "EdgeAngleLabel"},
    {5, "PolishLabel"},
    {6, "FrontSBLabel"},
    {7, "BackSBLabel"},
    {12, "RoughingToolGroupBox"},
    {13, "FinishingToolGroupBox"},
    {14, "ShelvingToolGroupBox"},
    {8, "DrillPanel"},
    {8, "DrillTypeLabel"},
    {8, "DrillStartXLabel"},
    {8, "DrillStartYLabel"},
    {8, "DrillDiameterLabel"},
    {8, "DrillEndXLabel"},
    {8, "DrillEndYLabel"},
    {8, "DrillDepthLabel"},
    {8, "DrillLateralAngleLabel"},
    {8, "DrillVerticalAngleLabel"},
    {10, "PreviewPanel"},
    {11, "ShelfPositionLabel"},
    {15, "GeneratorPanel"},
    {16, "BaseCurveLabel"},
    {17, "CrossCurveLabel"},
    {18, "CenterThicknessLabel"},
    {19, "DiameterLabel"},
    {20, "LayoutAxisLabel"},
    {21, "PrismLabel"},
    {22, "PrismAxisLabel"},
    {23, "FrontCurveLabel"},
};
// Olive, RGB 128, 128, 0.
const QColor kLibraryColour(0x80, 0x80, 0x00);
}  // namespace

void TJobRunBinding::ColourLibraryLabels(const DcsFrameOverrides& labels) {
    for (const TLibraryLabel& label : kLibraryLabels) {
        QWidget* control = mForm.FindControl(label.control);
        if (control == nullptr) {
            continue;
        }
        const QColor colour = labels.Get(label.group) != 0 ? kLibraryColour : QColor(Qt::black);
        QPalette palette = control->palette();
        palette.setColor(qobject_cast<QAbstractButton*>(control) != nullptr ? QPalette::ButtonText
                                                                            : QPalette::WindowText,
                         colour);
        control->setPalette(palette);
    }
}

void TJobRunBinding::ShowShelfControls() {
    if (!mForm.GetSlots().showShelfControls) {
        return;
    }
    const NShelf* shelf = mForm.GetSession().Job().GetRightEye()->GetFinishedLens()->GetShelf();
    mForm.GetSlots().showShelfControls(shelf != nullptr && shelf->GetPointCount() > 0);
}

void TJobRunBinding::ShowJobNumberMode(TJobNumberMode mode) {
    auto* box = qobject_cast<QGroupBox*>(mForm.FindControl(QStringLiteral("JobNumberBox")));
    if (box == nullptr) {
        return;
    }
    // The caption in the screen's language, the English one while no workbook gave it.
    const auto* caption =
        dynamic_cast<const CShownTextItem*>(mForm.FindItem(JobNumberModeKey(mode)));
    box->setTitle(caption != nullptr && !caption->GetText().isEmpty()
                      ? caption->GetText()
                      : QString::fromUtf8(JobNumberModeText(mode)));
}

void TJobRunBinding::ShowCurrentJobNumber() {
    if (CJobNumber* item = mForm.Fields().mJobNumberItem) {
        item->LoadValue();
    }
}

void TJobRunBinding::SetPreviousJobLoaded(bool loaded) {
    mForm.CycleInput().SetPreviousJobLoaded(loaded);
}

bool TJobRunBinding::CycleHoldsJob() const {
    return mForm.GetSession().IsWithCycle() ||
           (!mForm.Panel().IsAutomationRunning() && mForm.Panel().CycleHoldsJob());
}

void TJobRunBinding::UseDefaultMaterialNext() {
    mForm.ToolChoice().SetUseDefaultMaterial(true);
}

void TJobRunBinding::RedisplaySize() {
    if (mForm.Fields().mSizeItem != nullptr) {
        mForm.Fields().mSizeItem->SetDisplayFlags(true, false);
        mForm.Fields().mSizeItem->LoadValue();
    }
}
