// The start of a cycle (the disk and the machine checked, the drill features, cycle input,
// surface map and job file prepared, the cycle made and started) and its end (stop, pause,
// completion with its bookkeeping, the cycle loop).
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "Misc/ProgramErrors.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/Items/QtMessageService.h"
#include "UI/Items/StatusBar.h"
#include "UI/Items/TextItems.h"
#include "UI/JobRun/JobFiles.h"
#include "UI/JobScreen/DrillEditor.h"
#include "UI/JobScreen/JobEnvironment.h"
#include "UI/JobScreen/JobLimits.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/JobScreen/JobScreen.h"
#include "UI/JobScreen/Run/JobCycleCodes.h"
#include "UI/JobScreen/Run/JobCycles.h"
#include "UI/Screens/JobSession.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/FormTimer.h"
#include "src/cycles/edging/NEdgingCycleKinds.h"
#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/job/NLensCurve.h"
#include "src/materials/NCycleParams.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/toolpath/NPhaseType.h"
#include "src/utils/core/NMessageService.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/devices/NUsbDrive.h"
#include "src/utils/geometry/NListOfPoint.h"
#include "src/utils/geometry/NSurfaceMap.h"
#include "src/utils/io/NPathSanitizer.h"
#include "src/utils/setup/NSetupSystem.h"

using namespace NJobCycleCodes;

namespace {

// The status bar's panel of the cycle time.
constexpr int kCycleTimePanel = 1;
// Holder positions of the tool store.
constexpr int32_t kFirstHolder = 1;
constexpr int32_t kLastHolder = 7;

bool IsSetReal(double value) {
    return !NUtils::IsUnset(value);
}

// Drill features are equal for the drilled list when their codes match as whole numbers and
// their sizes to 0.01.
bool SameDrilledFeature(const NDrillFeature& a, const NDrillFeature& b) {
    auto whole = [](double v) { return std::lround(v); };
    auto hundredth = [](double v) { return std::lround(v * 100.0); };
    return whole(a.GetCoordinateSystem()) == whole(b.GetCoordinateSystem()) &&
           whole(a.GetCoordinateSide()) == whole(b.GetCoordinateSide()) &&
           whole(a.GetFeatureType()) == whole(b.GetFeatureType()) &&
           whole(a.GetAngleMode()) == whole(b.GetAngleMode()) &&
           hundredth(a.GetStartX()) == hundredth(b.GetStartX()) &&
           hundredth(a.GetStartY()) == hundredth(b.GetStartY()) &&
           hundredth(a.GetDiameter()) == hundredth(b.GetDiameter()) &&
           hundredth(a.GetEndX()) == hundredth(b.GetEndX()) &&
           hundredth(a.GetEndY()) == hundredth(b.GetEndY()) &&
           hundredth(a.GetDepthValue()) == hundredth(b.GetDepthValue()) &&
           hundredth(a.GetLateralAngle()) == hundredth(b.GetLateralAngle()) &&
           hundredth(a.GetVerticalAngle()) == hundredth(b.GetVerticalAngle());
}

// Start edges the job the screen holds. When the job-number field names another one (a number
// typed, or one still being downloaded), the operator is asked first, in the design's box:
// true to go on with the job held.
bool StartDespiteFieldNumber(TJobForm& form, const NJob& job, const NLogSource& log) {
    const auto* edit = qobject_cast<QLineEdit*>(form.FindControl("JobNumberEdit"));
    const std::string field = edit != nullptr ? edit->text().trimmed().toStdString() : "";
    if (field.empty() || field == job.GetNumber()) {
        return true;
    }
    NLog::Write(log, NLogCategory::Ui, kUserLevel,
                "Start with job %s held while the job-number field shows %s",
                NUtils::EscapeControlCharacters(job.GetNumber()).c_str(),
                NUtils::EscapeControlCharacters(field).c_str());
    auto* box = dynamic_cast<CMsgBox*>(form.FindItem("MSG_JOB_NUMBER_WARNING"));
    if (box == nullptr) {
        return false;
    }
    const bool go = box->Show(NMessageBox::kOkCancel) == NMessageBox::kAnswerOk;
    NLog::Write(log, NLogCategory::Ui, kUserLevel, "%s",
                go ? "OK Selected: started as is" : "CANCEL Selected: not started");
    return go;
}

}  // namespace

// ---- Start ---------------------------------------------------------------------------------

void TJobCycles::EmptyNcAndTemp() {
    std::error_code ec;
    const std::filesystem::path nc(mMachine.NcFolder());
    if (!nc.empty() && std::filesystem::is_directory(nc, ec)) {
        for (const auto& entry : std::filesystem::directory_iterator(nc, ec)) {
            if (entry.path().extension() == ".cnc") {
                std::filesystem::remove(entry.path(), ec);
            }
        }
    }
    NUtils::RecreateFolder(mFolders.temp);
}

bool TJobCycles::DiskSpaceAllowsStart() {
    const std::optional<uint64_t> free = mMachine.FreeDiskBytes();
    if (!free) {
        NLog::Write(mLog, NLogCategory::Ui, 1,
                    "Could not acquire free disk space...check file path.");
        return false;
    }
    if (*free / 1000000ULL < kMinFreeBytes / 1000000ULL) {
        Ask(kLowDiskSpace, kOkButton);
        return false;
    }
    return true;
}

bool TJobCycles::CleanUpAndCheckDisk() {
    NJobFiles::DeleteCsvFiles(mFolders.temp);
    EmptyNcAndTemp();
    // The simulator writes no NC programs.
    return IsSimulatorShowing() || DiskSpaceAllowsStart();
}

bool TJobCycles::EnsureReadyToStartACycle() {
    if (!mMachine.IsOnline()) {
        return true;
    }
    const TJobScreenSlots& screenSlots = mForm.GetSlots();
    while (!mMachine.IsReadyToStartACycle()) {
        // The shutdown ended the busy box's loop: the machine it stopped is not started again.
        if (screenSlots.programEnding && screenSlots.programEnding()) {
            NLog::Write(mLog, NLogCategory::Ui, 2, "The program ends: no machine start, no cycle");
            return false;
        }
        const int32_t reason = mMachine.ReadinessError();
        if (reason != 0) {
            mMachine.ShowTowerLight(kRedLight, true);
            if (Ask(reason, kOkCancelButtons) == kCancel) {
                return false;
            }
        }
        mMachine.RequestStart();
        if (!screenSlots.showBusyBox) {
            // Nothing keeps the operator's pace without the busy box: no start this time.
            NLog::Write(mLog, NLogCategory::Ui, 2, "Machine start requested; no busy box");
            return false;
        }
        screenSlots.showBusyBox();
    }
    return true;
}

void TJobCycles::StartCycleRequest() {
    if (mCycleRunning) {
        return;
    }
    // The material file again: what was stored in it since counts for this cycle.
    if (NListOfTools* tools = mForm.GetEnvironment().ToolCatalogue()) {
        tools->GetSetupSystem().Load("materials.xml:/");
    }
    if (!CleanUpAndCheckDisk()) {
        return;
    }
    NEye* eye = Job().GetActiveEye();
    if (eye == nullptr) {
        return;
    }
    if (mForm.isVisible() && Job().IsValid() && !StartDespiteFieldNumber(mForm, Job(), mLog)) {
        return;
    }
    if (mForm.isVisible() && Job().IsValid()) {
        NLog::Write(mLog, NLogCategory::Ui, kUserLevel, "Start cycle request.");
        if (!eye->IsRecut()) {
            eye->GetFinishedLens()->ClearProbeResults();
        }
        CLanguage::StoreItems(mForm.GetItems());
    }
    if (!mForm.Limits().CheckLimitations()) {
        return;
    }
    if (mMachine.IsOnline() && mForm.isVisible() && !EnsureReadyToStartACycle()) {
        return;
    }
    if (mForm.isVisible() && Job().IsValid() && !mCycleRunning) {
        PrepareAndStart();
    }
    mDiagnostics.Pull();
    int32_t mode = mDiagnostics.mode;
    mForm.Panel().ShowOperationMode(mode);
    mFinishing = false;
}

bool TJobCycles::PrepareAndStart() {
    // A cycle that was stopped may still be on its way out; it is let go only once it ended.
    if (mMachine.IsOnline()) {
        DeleteCycles();
        if (mCycle != nullptr) {
            NLog::Write(mLog, NLogCategory::Ui, 1, "The previous cycle has not ended; no start");
            return false;
        }
    }
    NEye* eye = Job().GetActiveEye();
    const char code = static_cast<char>(Job().GetActiveEyeCode());
    NLens* finished = eye->GetFinishedLens();
    if (eye->IsRecut()) {
        SelectRedrillFeatures(code);
        RecordDrilledFeatures(code, false);
    } else {
        RecordDrilledFeatures(code, true);
    }
    mForm.ToolChoice().PrepareJobForMachine();
    NCycleParams* params = mForm.CycleInput().GetCycleParams();

    // The surface map of the eye, when one was stored for the job.
    const std::string number = NUtils::SanitizeFileName(Job().GetNumber());
    if (!number.empty()) {
        const std::string map =
            mFolders.surfaceMaps + "/" + number + "_" + std::string(1, code) + ".hmf";
        std::error_code ec;
        if (std::filesystem::exists(map, ec)) {
            std::string error;
            if (auto parser = NHmfParser::Create(map, &error)) {
                finished->SetSurfaceMap(std::move(parser));
            } else {
                NLog::Write(mLog, NLogCategory::Ui, 2, "Surface map refused: %s", error.c_str());
            }
        }
    }
    mForm.CycleInput().FillCycleInput(*params);

    // A plain roughing wheel needs the lens's curves and thickness unless the lens is probed
    // first.
    const int32_t roughing = eye->GetRoughingTool();
    const TJobEnvironment& environment = mForm.GetEnvironment();
    NListOfTools* tools = environment.ToolCatalogue();
    NTool* tool = tools != nullptr && roughing >= kFirstHolder && roughing <= kLastHolder
                      ? tools->GetToolAtPosition(roughing)
                      : nullptr;
    if (tool != nullptr && environment.IsToolInstalledAt(roughing) && !tool->IsDefined() &&
        Settings().ProbeFirst == 0) {
        const bool complete = IsSetReal(finished->GetBackCurve()->GetBaseCurve()) &&
                              IsSetReal(finished->GetCenterThickness()) &&
                              IsSetReal(finished->GetFrontCurve()->GetBaseCurve());
        if (!complete) {
            Ask(kMissingRoughingData, kOkButton);
            return false;
        }
    }

    mCycleRunning = true;
    mForm.Panel().SetCycleRunning(true);
    if (!eye->IsRecut()) {
        SetPause(0, mTexts.Pause, true);
    }
    SaveJobFile(true);
    mCycleStartTick = Now();
    mStartedAsRecut = eye->IsRecut();

    if (mMachine.IsOnline()) {
        mDiagnostics.Pull();
        int32_t mode = mDiagnostics.mode;
        if (!NEdgingCycleKinds::IsKnown(mode)) {
            mode = NEdgingCycleKinds::kEdging;
            mDiagnostics.mode = mode;
            mDiagnostics.Push();
        } else if (NEdgingCycleKinds::ShowsProbeTestResults(mode)) {
            mDisplays->ClearProbeTestResults();
        } else if (NEdgingCycleKinds::IsLensSimulation(mode)) {
            params->SetLensSimulation(true);
        }
        mCycle = mMachine.MakeCycle(mode, mDiagnostics.loopCount, eye, params);
        if (mCycle == nullptr) {
            mCycleRunning = false;
            mForm.Panel().SetCycleRunning(false);
            SetPause(0, mTexts.Pause, false);
            return false;
        }
        mCycle->SetStopOnError(mDiagnostics.stopOnError);
        mCycleSubject.store(mCycle->Subject());
        mCycle->Subject()->Attach(&mForm);
        mMachine.WatchCycle(mCycle.get());
        mCycle->Start();
        mCycleStopAnswered = false;
        if (!NJobFiles::WriteCycleMark(mFolders.cycleMark,
                                       {Job().GetNumber(), static_cast<char>(code)})) {
            NLog::Write(mLog, NLogCategory::Ui, 1,
                        "The mark of the cycle under way was not written");
        }
    }
    if (IsSimulatorShowing()) {
        // The simulator plays the machine's part on a planning of the screen's own.
        EndSimulatorRun();
        const std::optional<std::string> dataFile =
            NJobFiles::PreviousJobPath(mFolders.previousJobs, Job().GetNumber());
        mSimulatorPlan =
            mMachine.MakeSimulatorPlan(eye, params, dataFile.value_or(std::string()), code);
        if (mSimulatorPlan == nullptr) {
            NLog::Write(mLog, NLogCategory::Ui, 1, "No planning for the cycle simulator");
            mCycleRunning = false;
            mForm.Panel().SetCycleRunning(false);
            SetPause(0, mTexts.Pause, false);
            return false;
        }
        mSimulator->Start(mSimulatorPlan->ToolPath());
    }
    return true;
}

void TJobCycles::DeleteCycles() {
    if (mCycle == nullptr) {
        return;
    }
    if (mCycle->IsRunning()) {
        mCycle->Stop();
        mCycle->Resume();
        if (!mCycle->WaitForEnd(kCycleEndWaitMs)) {
            return;
        }
    }
    mMachine.WatchCycle(nullptr);
    NLog::Write(mLog, NLogCategory::Ui, kDebugLevel, "Deleting mCycle");
    mCycleSubject.store(nullptr);
    mCycle->Subject()->Detach(&mForm);
    mCycle.reset();
}

void TJobCycles::RecordDrilledFeatures(char eye, bool flag) {
    if (eye != 'R' && eye != 'L') {
        return;
    }
    std::vector<NDrillFeature>& drilled = eye == 'L' ? mLeftDrilled : mRightDrilled;
    drilled.clear();
    NLens* lens = Job().GetActiveFinishedLens();
    if (lens == nullptr) {
        return;
    }
    const int32_t count = lens->GetDrillFeatureCount();
    for (int32_t i = 0; i < count; ++i) {
        NDrillFeature* feature = lens->GetDrillFeatureAt(i);
        if (feature == nullptr) {
            continue;
        }
        bool duplicate = false;
        for (int32_t j = i + 1; j < count && !duplicate; ++j) {
            const NDrillFeature* later = lens->GetDrillFeatureAt(j);
            duplicate = later != nullptr && SameDrilledFeature(*feature, *later);
        }
        if (duplicate) {
            continue;
        }
        drilled.push_back(*feature);
        if (flag) {
            feature->SetCutNeeded();
        }
    }
}

void TJobCycles::SelectRedrillFeatures(char eye) {
    NLens* lens = Job().GetActiveFinishedLens();
    if (lens == nullptr) {
        return;
    }
    const std::vector<NDrillFeature>& drilled = eye == 'L' ? mLeftDrilled : mRightDrilled;
    const int32_t redrill = mForm.Drill().GetRedrill();
    for (int32_t i = 0; i < lens->GetDrillFeatureCount(); ++i) {
        NDrillFeature* feature = lens->GetDrillFeatureAt(i);
        if (feature == nullptr) {
            continue;
        }
        if (redrill == 0) {
            feature->ClearCutNeeded();
            continue;
        }
        feature->SetCutNeeded();
        if (redrill == 2) {
            for (const NDrillFeature& done : drilled) {
                if (feature->Equals(done)) {
                    feature->ClearCutNeeded();
                    break;
                }
            }
        }
    }
}

void TJobCycles::OfferInterruptedCycle() {
    const std::optional<NJobFiles::TCycleMark> mark = NJobFiles::ReadCycleMark(mFolders.cycleMark);
    NJobFiles::ClearCycleMark(mFolders.cycleMark);
    if (!mark) {
        return;
    }
    const char* eye = mark->eye == 'L' ? "left" : "right";
    NLog::Write(mLog, NLogCategory::Ui, 1,
                "The cycle of job %s, %s eye, did not end: the program or the power was cut",
                mark->job.c_str(), eye);
    const std::string text =
        "The cycle of job " + mark->job + ", " + eye +
        " eye, did not end: the program or the power was cut while it ran.\nThe lens in the "
        "chuck may be cut in part.\n\nPress OK to load the job again with that eye, as a "
        "stopped cycle leaves it.\nPress Cancel to leave it.";
    const int answer = NUiMessages::Service().Show(
        "Cycle Interrupted", text, NMessageBox::kOkCancel | NMessageBox::kIconWarning);
    if (answer != NMessageBox::kAnswerOk) {
        return;
    }
    const TJobScreenSlots& screenSlots = mForm.GetSlots();
    if (screenSlots.enterJobNumber) {
        screenSlots.enterJobNumber(mark->job);
    }
    PostJobMessage(&mForm, NJobMessage::SelectEye, static_cast<uintptr_t>(mark->eye));
}

// ---- Stop, pause, completion ---------------------------------------------------------------

void TJobCycles::StopCycleRequest() {
    if (!mForm.isVisible() || !mCycleRunning) {
        return;
    }
    NLog::Write(mLog, NLogCategory::Ui, kUserLevel, "Stop cycle request.");
    mCycleRunning = false;
    mForm.Panel().SetCycleRunning(false);
    if (mMachine.IsOnline() && mCycle != nullptr) {
        mCycle->Stop();
        if (mCycleStopAnswered || mPauseState == 2) {
            mCycle->Resume();
        }
    }
    const bool simulator = IsSimulatorShowing();
    if (simulator && mSimulatorPlan != nullptr) {
        mSimulatorPlan->Stop();
        mSimulator->Stop();
    }
    SetPause(0, mTexts.Pause, false);
    mForm.Panel().StopRequested() = true;
    // No cycle of the machine will tell its end.
    if (simulator) {
        FinishCycle();
    }
}

void TJobCycles::PauseOrResume() {
    // The fields are not reloaded here: the job is the cycle's until it has ended, and a reload
    // runs the fields' change handlers, which write the job and open their controls.
    if (!mForm.isVisible() || !mCycleRunning) {
        return;
    }
    if (mPauseState == 1) {
        NLog::Write(mLog, NLogCategory::Cycle, kDebugLevel, "Entering Pause State");
        SetPause(2, mTexts.Resume, true);
        mForm.ShowSideFrame(TJobForm::TSideFrame::Preview);
        mForm.Panel().EnablePauseEditing();
    } else {
        SetPause(0, mTexts.Pause, false);
        if (mCycle != nullptr) {
            mCycle->Resume();
        }
        if (IsSimulatorShowing() && mSimulatorPlan != nullptr) {
            mSimulator->Resume();
        }
        NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Resuming from pause.");
    }
    Job().GetActiveEye()->FlagRecut(Job().GetFrameType());
    SaveJobFile(false);
}

void TJobCycles::CycleCompleted() {
    const bool stopped = mForm.Panel().StopRequested();
    if (mForm.isVisible() && (mCycleRunning || stopped)) {
        mCycleRunning = false;
        mForm.Panel().SetCycleRunning(false);
        mMachine.WatchCycle(nullptr);
        // The job comes back to the screen once the cycle's thread has ended: the cycle is told
        // completed only then, and the controls open with it (not at the panel's next refresh),
        // so a key the operator types as soon as it shows is taken.
        const bool ended = mCycle == nullptr || mCycle->WaitForEnd(kCycleEndWaitMs);
        const bool inError = ended && mCycle != nullptr && mCycle->IsInError();
        NLog::Write(mLog, NLogCategory::Ui, kUserLevel,
                    inError ? "Cycle ended in its error." : "Cycle completed.");
        if (!ended) {
            NLog::Write(mLog, NLogCategory::Ui, 1, "The cycle has not ended; no finish");
        } else {
            NJobFiles::ClearCycleMark(mFolders.cycleMark);
            // A cycle that met its error ends its frame all the same (state 6): it is not a
            // finished cycle, and nothing of it is booked.
            if (!inError) {
                FinishCycle();
            } else {
                // Nothing of the cycle is left to pause.
                SetPause(0, mTexts.Pause, false);
            }
            mForm.Panel().StartStopButtonTimerTimer();
        }
    }
    if (mDiagnostics.mode == NEdgingCycleKinds::kCycleLoop && !stopped) {
        if (NShell::TFormTimer* loop = mForm.Activation().GetCycleLoopTimer()) {
            loop->SetClockInterval(kCycleLoopMs);
            loop->Start();
        }
    }
}

namespace {

// What a stopped cycle did to the lens, by the phases it ran.
TStoppedCycleWork StoppedCycleWork(const TScreenCycle& cycle) {
    TStoppedCycleWork work;
    for (const NPhaseRun& run : cycle.GetPhaseRuns()) {
        const int32_t base = NPhaseType::BaseType(run.type);
        if (base == NPhaseType::kInitialProbing || base == NPhaseType::kProbing) {
            work.probed = true;
        } else if (base == NPhaseType::kRoughing || NPhaseType::IsCutting(base)) {
            work.cut = true;
            work.toolsRun.insert(run.tool);
        }
    }
    return work;
}

// A finishing phase of the cycle ran to its end.
bool FinishingEnded(const TScreenCycle& cycle) {
    for (const NPhaseRun& run : cycle.GetPhaseRuns()) {
        if ((run.type == NPhaseType::kFinishing || run.type == NPhaseType::kPartialFinishing) &&
            run.ended) {
            return true;
        }
    }
    return false;
}

}  // namespace

void TJobCycles::FinishCycle() {
    mFinishing = true;
    NEye* eye = Job().GetActiveEye();
    const char code = static_cast<char>(Job().GetActiveEyeCode());
    const bool recut = eye->IsRecut();
    const bool stopped = mForm.Panel().StopRequested();
    NLens* finished = eye->GetFinishedLens();
    if (recut && !stopped) {
        finished->GetEdge()->SetCutSize(finished->GetEdge()->GetSize());
    } else if (recut && stopped && !mStartedAsRecut && mCycle != nullptr &&
               !FinishingEnded(*mCycle)) {
        // A first cut stopped before its finishing ended: its edge is not finished at any size,
        // so the recut's planning finishes it before it polishes. A recut's edge keeps the size
        // it was last cut at, and a stopped recut is planned again from it.
        NLog::Write(mLog, NLogCategory::Ui, kUserLevel,
                    "The cycle was stopped before its finishing ended: the next cycle finishes the "
                    "edge.");
        finished->GetEdge()->SetCutSize(NUtils::kUnsetReal);
    }
    mForm.Activation().SetFinalToolPathStale();
    EndSimulatorRun();
    SetPause(0, mTexts.Pause, false);
    // The job is the screen's again. Its fields still show it as it was at Start: they show what
    // the cycle measured before anything below stores them (the eye toggle stores every field
    // into the eye it leaves, and would write the old values over the measured lens).
    mForm.Fields().LoadAllItems();
    if (recut) {
        // The blank of a recut is the lens that was cut: the finished shape as sized.
        eye->CopyFinishedShapeToBlank();
    }
    const NCycleParams* params = mForm.CycleInput().GetCycleParams();
    if (stopped && mCycle != nullptr) {
        const TStoppedCycleWork work = StoppedCycleWork(*mCycle);
        UpdateCycleStats(Job(), params != nullptr && params->IsFullRimFrame(), mStats, &work);
    } else {
        UpdateCycleStats(Job(), params != nullptr && params->IsFullRimFrame(), mStats);
    }
    SaveJobFile(false);
    NJobFiles::PrunePreviousJobs(mFolders.previousJobs);

    const NSetup& setup = Settings();
    // The field the keys go to after the cycle when it is not the job number.
    QWidget* keysField = nullptr;
    if (recut) {
        for (CTextItem* item : mForm.GetItems()) {
            item->CopyToOtherEye();
        }
        for (CTextItem* item : {static_cast<CTextItem*>(mForm.Fields().mRoughingToolItem),
                                static_cast<CTextItem*>(mForm.Fields().mFinishingToolItem),
                                static_cast<CTextItem*>(mForm.Fields().mFinishingCutterItem),
                                static_cast<CTextItem*>(mForm.Fields().mShelvingToolItem)}) {
            if (item != nullptr) {
                item->SetCopyToOtherEye(false);
            }
        }
        mForm.Panel().EnableEditing();
        const bool sizeFirst = (code == 'R' && setup.RightRecutCursor == 0) ||
                               (code == 'L' && setup.LeftRecutCursor == 0);
        CTextItem* focus = sizeFirst ? static_cast<CTextItem*>(mForm.Fields().mSizeItem)
                                     : static_cast<CTextItem*>(mForm.Fields().mJobNumberItem);
        if (focus != nullptr && mForm.GetCurrentItem() != focus) {
            mForm.FocusItem(focus);
        }
        if (sizeFirst) {
            keysField = mForm.FindControl("SizeLabel");
        }
        if (setup.EyeToggle != 0 && code == 'R' && !stopped && mForm.Fields().mEyeItem != nullptr) {
            mForm.Fields().mEyeItem->KeyPress(NKeyCode::Increment);
        }
        mForm.Panel().StopRequested() = false;
    }
    mForm.Fields().LoadAllItems();

    int32_t seconds =
        static_cast<int32_t>(std::ceil(static_cast<double>(Now() - mCycleStartTick) / 1000.0));
    if (mCycle != nullptr) {
        const int32_t measured = (mCycle->GetJobDuration() + 500) / 1000;
        if (measured != 0) {
            seconds = measured;
        }
    }
    if (TStatusBar* bar = mForm.GetStatusBar()) {
        QString text = FormatItemText(mForm.FindItem("STR_CYCLE_TIME"), mTexts.CycleTime,
                                      {int64_t{seconds / 60}, int64_t{seconds % 60}});
        // Digits typed now change that field, not the job number: the hint names it.
        if (const auto* label = qobject_cast<const QLabel*>(keysField)) {
            text += QStringLiteral(" \u2192 ") + label->text();
        }
        bar->SetPanelText(kCycleTimePanel, text);
    }
    const int32_t mode = mDiagnostics.mode;
    if (mode == NEdgingCycleKinds::kProbeLoop ||
        mode == NEdgingCycleKinds::kProbeLoopRepeatability ||
        mode == NEdgingCycleKinds::kToolPickupRepeatability) {
        const auto* edit = qobject_cast<QLineEdit*>(mForm.FindControl("JobNumberEdit"));
        const TJobScreenSlots& screenSlots = mForm.GetSlots();
        if (edit != nullptr && screenSlots.enterJobNumber) {
            screenSlots.enterJobNumber(edit->text().toStdString());
        }
    }
    if (mMachine.GetTechnicianType() < 1) {
        mDiagnostics.mode = NEdgingCycleKinds::kEdging;
        mDiagnostics.loopCount = 0;
        mDiagnostics.Push();
        if (QWidget* warning = mForm.FindControl("LoopModeWarningLabel")) {
            if (auto* label = qobject_cast<QLabel*>(warning)) {
                label->clear();
            }
            warning->hide();
        }
    }
    mForm.RequestRedraw();
    mFinishing = false;
}

void TJobCycles::RunLoopJob() {
    if (mLoopLoadsJob) {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(mFolders.loopJobs, ec)) {
            if (entry.path().extension() == ".job") {
                names.push_back(entry.path().filename().string());
            }
        }
        if (!names.empty()) {
            size_t index = 0;
            if (mLoopJobsTaken < names.size()) {
                index = mLoopJobsTaken++;
            } else {
                index = static_cast<size_t>(std::rand()) % names.size();
            }
            const std::string& name = names[index];
            const std::string number = name.substr(0, name.size() - 4);
            if (mForm.Fields().mJobNumberItem != nullptr) {
                mForm.FocusItem(mForm.Fields().mJobNumberItem);
                for (char c : number) {
                    mForm.HandleKey(static_cast<uint16_t>(static_cast<unsigned char>(c)));
                }
                mForm.HandleKey(NKeyCode::Enter);
            }
        }
    } else {
        if (mForm.Fields().mEyeItem != nullptr) {
            mForm.Fields().mEyeItem->KeyPress(NKeyCode::Increment);
        }
        mForm.RequestRedraw();
    }
    mLoopLoadsJob = !mLoopLoadsJob;
    StartStopPanelClick();
}

void TJobCycles::FillCycleParams() {
    if (!Job().IsValid()) {
        return;
    }
    CLanguage::StoreItems(mForm.GetItems());
    NLog::Write(mLog, NLogCategory::Ui, kUserLevel, "FillCycleParams");
    RecordDrilledFeatures(static_cast<char>(Job().GetActiveEyeCode()), true);
    mForm.ToolChoice().PrepareJobForMachine();
    if (NCycleParams* params = mForm.CycleInput().GetCycleParams()) {
        mForm.CycleInput().FillCycleInput(*params);
    }
    SaveJobFile(true);
}
