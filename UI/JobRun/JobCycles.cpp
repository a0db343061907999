/*
 * Takes edging cycles, simulator runs and loader automation from the press of Start until the job
 * is back with the screen. A press only posts a message; its handler checks disk, limits and
 * machine, prepares the job, makes the cycle and attaches the form as observer. Events arrive on
 * the cycle's, cell's or automation's thread in CycleEvent, which knows the sender by the stored
 * subject pointers and hands the work to the GUI thread, waiting for it only where a next job is
 * needed. The running flag and the pause state steer the handlers. A cycle is detached from the
 * form before it is destroyed.
 */
#include "UI/JobRun/JobCycles.h"

#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QString>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "Misc/ProgramErrors.h"
#include "UI/HandBack.h"
#include "UI/JobRun/JobFiles.h"
#include "UI/JobScreen/JobEnvironment.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/JobScreen/JobScreen.h"
#include "UI/KeyCodes.h"
#include "UI/Languageunit.h"
#include "UI/ListItems.h"
#include "UI/MessageItems.h"
#include "UI/NumberItems.h"
#include "UI/Screens/JobSession.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/FormTimer.h"
#include "UI/StatusBar.h"
#include "UI/TextItems.h"
#include "src/job/NBevel.h"
#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/job/NLensCurve.h"
#include "src/machine/NMachineProbeData.h"
#include "src/materials/NCycleParams.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NFormat.h"
#include "src/utils/core/NSafeFormat.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/geometry/NListOfPoint.h"
#include "src/utils/geometry/NSurfaceMap.h"
#include "src/utils/io/NPathSanitizer.h"
#include "src/utils/setup/NSetupSystem.h"

namespace {

constexpr const char* kSource = "UI\\JobScreen";
// Log levels: what the operator did, and the screen's own trace.
constexpr int kUserLevel = 3;
constexpr int kEventLevel = 5;
constexpr int kDebugLevel = 7;
// Box buttons.
constexpr uint32_t kOkButton = 0;
constexpr uint32_t kOkCancelButtons = 1;
constexpr uint32_t kYesNoButtons = 4;
// Tower lights.
constexpr int32_t kRedLight = 0;
// "An unknown cycle error has occurred [%d]."
constexpr int32_t kUnknownCycleError = 6000;
constexpr int32_t kGreenLight = 2;
// The cycle's hints the screen reacts to.
constexpr NHint kFinishedHint = 6;
constexpr NHint kQuestionHint = 2001;
constexpr NHint kPausedHint = 2002;
constexpr NHint kToolPathErrorHint = 2003;
constexpr NHint kProbeTestHint = 2004;
// The status bar's panel of the cycle time.
constexpr int kCycleTimePanel = 1;
// The hand stop is polled once a second until it is seen pressed, then every 10 ms so that its
// release is noticed quickly.
constexpr uint32_t kEStopIdleMs = 1000;
constexpr uint32_t kEStopHeldMs = 10;
constexpr uint32_t kReminderMs = 2000;
// Slots 0 to 6 stand for tool holders 1 to 7, slot 7 for the vacuum bag and slot 8 for the probe
// tips.
constexpr int32_t kReminderSlots = 9;
// Holder positions of the tool store.
constexpr int32_t kFirstHolder = 1;
constexpr int32_t kLastHolder = 7;

bool IsSetReal(double value) {
    return !NUtils::IsUnset(value);
}

// Drill features are equal for the drilled list when their codes match as whole numbers and
// their sizes to 0.01.
bool SameDrilledFeature(const NDrillFeature& a, const NDrillFeature& b) {
    // The values are rounded first and then compared, so no tolerance is applied to their
    // difference: diameters 2.496 and 2.504 both become 250 and match, while 2.504 and 2.506
    // become 250 and 251 and do not.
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

// The screen's texts may be translations: their conversions are filled only through the checked
// formatter.
std::string FormatTexts(const std::string& format, std::vector<NReportArg> args) {
    return NUtils::SafeFormat(format, args).text;
}

}  // namespace

NJob& TJobCycles::Job() const {
    return mForm.GetSession().Job();
}

std::deque<std::shared_ptr<NJob>>& TJobCycles::Queue() const {
    return mForm.GetSession().Queue();
}

NSetup& TJobCycles::Settings() const {
    return mForm.Settings();
}

// The controls are looked up by name and may be absent, so the pointers are tested before use. The
// message handlers, the cycle observer and the screen slots set here capture this object; the
// destructor sets them back to null.
TJobCycles::TJobCycles(TJobForm& form, TJobCycleMachine& machine, TDiagnosticsState& diagnostics,
                       TCycleStatsBook& stats, TFolders folders)
    : mForm(form),
      mMachine(machine),
      mDiagnostics(diagnostics),
      mStats(stats),
      mFolders(std::move(folders)) {
    // Milliseconds cut to 32 bits, so the count starts again at 0 after about 49.7 days; it serves
    // for differences, not as a time of day.
    mTicks = [] { return static_cast<uint32_t>(NUtils::NClock::GetMicroseconds() / 1000); };
    mStartStopPanel = qobject_cast<QPushButton*>(form.FindControl("StartStopPanel"));
    mPauseButton = qobject_cast<QPushButton*>(form.FindControl("PauseButton"));
    if (mStartStopPanel != nullptr) {
        QObject::connect(mStartStopPanel, &QPushButton::clicked, &form,
                         [this] { StartStopPanelClick(); });
    }
    if (mPauseButton != nullptr) {
        QObject::connect(mPauseButton, &QPushButton::clicked, &form,
                         [this] { PauseButtonClick(); });
    }
    // The widgets made here have the form or its group box as parent and Qt deletes them with it;
    // the members only point to them.
    mReplaceToolLabel = new QLabel(&form);
    mReplaceToolLabel->setObjectName("ReplaceTool");
    mReplaceToolLabel->setGeometry(604, 414, 290, 24);
    mReplaceToolLabel->setStyleSheet("color: rgb(255,0,0);");
    mFeedRateEdit = new QLineEdit(&form);
    mFeedRateEdit->setObjectName("FeedRateEdit");
    mFeedRateEdit->setGeometry(900, 266, 110, 28);
    mFeedRateEdit->setReadOnly(true);
    mFeedRateEdit->setFocusPolicy(Qt::NoFocus);
    mFeedRateEdit->hide();
    if (QWidget* probe = form.FindControl("ProbeTestGroupBox")) {
        mTestCounterLabel = new QLabel(probe);
        mTestCounterLabel->setObjectName("TestCycleCounterLabel");
        mTestCounterLabel->setGeometry(8, 24, 270, 24);
        mTestCounterLabel->setText("0 of 0");
        mTestResultsLabel = new QLabel(probe);
        mTestResultsLabel->setObjectName("TestResultsLabel");
        mTestResultsLabel->setGeometry(8, 52, 270, 24);
        CreateProbeTestFields(*probe);
    }

    mEStopTimer = new NShell::TFormTimer(&form, kEStopIdleMs);
    QObject::connect(mEStopTimer, &QTimer::timeout, &form, [this] { EStopMonitorTimer(); });
    // The interval of 1 ms serves the first tick alone: the handler sets its own 2000 ms at each
    // run, so the first reminder check comes right after the start.
    mReplaceToolTimer = new NShell::TFormTimer(&form, 1);
    QObject::connect(mReplaceToolTimer, &QTimer::timeout, &form,
                     [this] { ReplaceToolTimerTimer(); });
    // Outside a full instance both timers exist but stay idle, so neither the hand stop nor the
    // tool reminders are looked at there.
    if (form.IsFullInstance()) {
        mEStopTimer->Start();
        mReplaceToolTimer->Start();
    }
    // The feed rate has no timer of its own and is refreshed with the form's status timer; without
    // that timer the field stays hidden.
    if (NShell::TFormTimer* status = form.GetStatusTimer()) {
        QObject::connect(status, &QTimer::timeout, &form,
                         [this] { ShowFeedRate(mForm.GetFeedRatePercent()); });
    }

    form.SetMessageHandler(NJobMessage::StartCycle,
                           [this](uintptr_t, intptr_t) { StartCycleRequest(); });
    form.SetMessageHandler(NJobMessage::StopCycle,
                           [this](uintptr_t, intptr_t) { StopCycleRequest(); });
    form.SetMessageHandler(NJobMessage::CyclePaused,
                           [this](uintptr_t, intptr_t) { PauseOrResume(); });
    form.SetMessageHandler(NJobMessage::CycleComplete,
                           [this](uintptr_t, intptr_t) { CycleCompleted(); });
    form.SetMessageHandler(NJobMessage::CycleQuestion, [this](uintptr_t code, intptr_t) {
        CycleMessage(static_cast<int32_t>(code));
    });
    // One message carries both kinds of error: the machine's code in the first value and, in the
    // second, whether the cycle failed (anything but 0).
    form.SetMessageHandler(NJobMessage::HardwareError,
                           [this](uintptr_t machineError, intptr_t cycleError) {
                               HandleError(static_cast<int32_t>(machineError), cycleError != 0);
                           });
    form.SetMessageHandler(NJobMessage::StartAutomation,
                           [this](uintptr_t, intptr_t) { StartAutomationRequest(); });
    form.SetMessageHandler(NJobMessage::StopAutomation,
                           [this](uintptr_t, intptr_t) { StopAutomationRequest(); });
    form.SetCycleObserver([this](NObservable* source, NHint hint) { CycleEvent(source, hint); });
    TJobScreenSlots& screenSlots = form.GetSlots();
    screenSlots.pressStart = [this] { StartStopPanelClick(); };
    screenSlots.nextLoopJob = [this] { RunLoopJob(); };
    // Asks the cycle itself and not mCycleRunning, which StopCycleRequest clears while the cycle's
    // thread may still be on its way out.
    screenSlots.cycleStillRuns = [this] { return mCycle != nullptr && mCycle->IsRunning(); };
}

// Stops the simulator, the cell, the automation and the cycle in turn, and gives each of the last
// three at most kCycleEndWaitMs to end. The form's observer is cleared before the cycle objects
// are destroyed, so that an event sent late finds no handler in this object.
TJobCycles::~TJobCycles() {
    EndSimulatorRun();
    if (mCell != nullptr) {
        mCell->RequestStop();
        DetachCell();
        mCell->WaitForEnd(kCycleEndWaitMs);
    }
    if (mAutomation != nullptr) {
        if (mAutomation->IsRunning()) {
            mAutomation->Stop();
            mAutomation->WaitForEnd(kCycleEndWaitMs);
        }
        mAutomationSubject.store(nullptr);
        mMachine.WatchAutomation(nullptr);
        mAutomation->Subject()->Detach(&mForm);
    }
    if (mCycle != nullptr && mCycle->IsRunning()) {
        mCycle->Stop();
        mCycle->Resume();
        mCycle->WaitForEnd(kCycleEndWaitMs);
    }
    mForm.SetCycleObserver(nullptr);
    // Its cycles' destructors wait for ends that did not come in time.
    mCell.reset();
    mCellNextJob.reset();
    mCellJobDataJob.reset();
    mAutomation.reset();
    if (mCycle != nullptr) {
        mCycleSubject.store(nullptr);
        mMachine.WatchCycle(nullptr);
        mCycle->Subject()->Detach(&mForm);
        // Its destructor waits for the end of a cycle that did not end in time.
        mCycle.reset();
    }
    // These handlers capture this object, so a message still waiting in the form's queue must not
    // find them after its end.
    for (uint32_t number :
         {NJobMessage::StartCycle, NJobMessage::StopCycle, NJobMessage::CyclePaused,
          NJobMessage::CycleComplete, NJobMessage::CycleQuestion, NJobMessage::HardwareError,
          NJobMessage::StartAutomation, NJobMessage::StopAutomation}) {
        mForm.SetMessageHandler(number, nullptr);
    }
    TJobScreenSlots& screenSlots = mForm.GetSlots();
    screenSlots.pressStart = nullptr;
    screenSlots.nextLoopJob = nullptr;
    screenSlots.cycleStillRuns = nullptr;
}

bool TJobCycles::IsStopRequested() const {
    return mForm.Panel().StopRequested();
}

TAnswerSettings TJobCycles::AnswerSettings() const {
    const NSetup& setup = Settings();
    TAnswerSettings settings;
    settings.AlwaysReprobeSmaller = setup.AlwaysReprobeSmaller != 0;
    settings.DontGrooveThinEdge = setup.DontGrooveThinEdge != 0;
    settings.DontSafetyBevelThinEdge = setup.DontSafetyBevelThinEdge != 0;
    return settings;
}

// Shows a catalogue message and answers with the button pressed. The source line is taken here, so
// the reports of all callers carry the same one and are told apart by their message code.
int TJobCycles::Ask(int32_t code, uint32_t buttons, const std::vector<double>& args) {
    std::vector<NReportArg> values;
    for (double value : args) {
        values.emplace_back(value);
    }
    return NProgramErrors::Report(code, buttons, kSource, __LINE__, values);
}

// An answer that is none of the four buttons writes nothing, so callers may pass on whatever value
// they hold.
void TJobCycles::LogAnswer(int answer) {
    const char* text = answer == kOk       ? "OK Selected"
                       : answer == kCancel ? "CANCEL Selected"
                       : answer == kYes    ? "YES Selected"
                       : answer == kNo     ? "NO Selected"
                                           : nullptr;
    if (text != nullptr) {
        NLog::Write(mLog, NLogCategory::Cycle, 3, "%s", text);
    }
}

// Keeps the pause state and shows it on the button. State 0 means no pause is asked for, 1 that
// one was pressed and the cycle has not reported it yet, 2 that the cycle is paused. The state is
// kept even when the form has no such button.
void TJobCycles::SetPause(int32_t state, const std::string& caption, bool enabled) {
    mPauseState = state;
    if (mPauseButton != nullptr) {
        QString text = QString::fromStdString(caption);
        const char* key = state == 2 ? "STR_RESUME" : state == 1 ? "STR_PAUSING" : "STR_PAUSE";
        // The caption handed in is only the fallback: a text item of the form under this key
        // replaces it, which is how a translation reaches the button.
        if (auto* item = dynamic_cast<CStringItem*>(mForm.FindItem(key))) {
            text = item->GetText();
        }
        mPauseButton->setText(text);
        mPauseButton->setEnabled(enabled);
    }
}

// With both set, the sections of the whole cycle are written, as at Start; otherwise just the
// post-cycle section, as after a pause or a finish. A failed write is logged and nothing else, so
// it holds up neither the cycle nor its finish.
void TJobCycles::SaveJobFile(bool both) {
    std::string error;
    const bool saved = both ? NJobFiles::SaveCycleSections(Job(), mFolders.previousJobs, &error)
                            : NJobFiles::SaveJobSection(Job(), mFolders.previousJobs,
                                                        NJobFiles::kPostCycle, &error);
    if (!saved) {
        NLog::Write(mLog, NLogCategory::Ui, 2, "Job file not written: %s", error.c_str());
    }
}

// ---- Start ---------------------------------------------------------------------------------

void TJobCycles::EmptyNcAndTemp() {
    std::error_code ec;
    const std::filesystem::path nc(mMachine.NcFolder());
    // Only files ending in .cnc are taken from the NC folder, and an empty folder name skips this
    // part. The temporary folder below is treated differently: it is removed with all it holds and
    // made anew.
    if (!nc.empty() && std::filesystem::is_directory(nc, ec)) {
        for (const auto& entry : std::filesystem::directory_iterator(nc, ec)) {
            if (entry.path().extension() == ".cnc") {
                std::filesystem::remove(entry.path(), ec);
            }
        }
    }
    std::filesystem::remove_all(mFolders.temp, ec);
    std::filesystem::create_directories(mFolders.temp, ec);
}

// Free space that cannot be read refuses the start as too little space does, but with a log line
// in place of a box.
bool TJobCycles::DiskSpaceAllowsStart() {
    const std::optional<uint64_t> free = mMachine.FreeDiskBytes();
    if (!free) {
        NLog::Write(mLog, NLogCategory::Ui, 1,
                    "Could not acquire free disk space...check file path.");
        return false;
    }
    // Both sides are cut to whole megabytes of 1000000 bytes before they are compared: 5999999
    // free bytes count as 5, and the same number of megabytes as the minimum is enough.
    if (*free / 1000000ULL < kMinFreeBytes / 1000000ULL) {
        Ask(kLowDiskSpace, kOkButton);
        return false;
    }
    return true;
}

// The folders are emptied before the space is measured, so that old files do not count against the
// start. They stay emptied when the start is then refused.
bool TJobCycles::CleanUpAndCheckDisk() {
    NJobFiles::DeleteCsvFiles(mFolders.temp);
    EmptyNcAndTemp();
    // The simulator writes no NC programs.
    return IsSimulatorShowing() || DiskSpaceAllowsStart();
}

// The run is ended before the pointer changes, because EndSimulatorRun has to stop the simulator
// that plays it and not the new one. Setting the same simulator again leaves its run alone. The
// simulator is not owned here.
void TJobCycles::SetSimulator(TJobCycleSimulator* simulator) {
    if (simulator != mSimulator) {
        EndSimulatorRun();
        mSimulator = simulator;
    }
}

// Does nothing without a plan, so it may be called at any time. The simulator plays the tool path
// handed out by the plan and is therefore stopped before the plan is destroyed.
void TJobCycles::EndSimulatorRun() {
    if (mSimulatorPlan == nullptr) {
        return;
    }
    mSimulatorPlan->Stop();
    if (mSimulator != nullptr) {
        mSimulator->Stop();
    }
    mSimulatorPlan.reset();
}

// Offline there is no machine to wait for and the answer is true. Online, each pass shows the
// machine's reason if it has one, requests the start and opens the busy box, then asks the machine
// again. Cancel, or a screen without a busy box, ends the loop with false.
bool TJobCycles::EnsureReadyToStartACycle() {
    if (!mMachine.IsOnline()) {
        return true;
    }
    while (!mMachine.IsReadyToStartACycle()) {
        const int32_t reason = mMachine.ReadinessError();
        // Reason 0 means that the machine is not ready but names no error: the question is left
        // out and the start is requested at once.
        if (reason != 0) {
            mMachine.ShowTowerLight(kRedLight, true);
            if (Ask(reason, kOkCancelButtons) == kCancel) {
                return false;
            }
        }
        mMachine.RequestStart();
        const TJobScreenSlots& screenSlots = mForm.GetSlots();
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
    // Two quick presses can post two requests before the first is handled; the second ends here
    // because PrepareAndStart has set the flag by then.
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
    if (mForm.isVisible() && Job().IsValid()) {
        NLog::Write(mLog, NLogCategory::Ui, kUserLevel, "Start cycle request.");
        // Only a first cut drops the probe results; a recut goes on with those the lens already
        // has.
        if (!eye->IsRecut()) {
            eye->GetFinishedLens()->ClearProbeResults();
        }
        // What stands in the fields goes into the job before the limits are checked and the cycle
        // input is filled, so both work on the values the operator sees.
        CLanguage::StoreItems(mForm.GetItems());
    }
    if (!mForm.CheckLimitations()) {
        return;
    }
    if (mMachine.IsOnline() && mForm.isVisible() && !EnsureReadyToStartACycle()) {
        return;
    }
    // Making the machine ready may have shown boxes and taken a while, so the form, the job and
    // the running flag are looked at again.
    if (mForm.isVisible() && Job().IsValid() && !mCycleRunning) {
        PrepareAndStart();
    }
    // Read after PrepareAndStart, which puts a mode it does not know back to 0; read earlier, the
    // panel would show the refused mode.
    int32_t mode = mDiagnostics.mode;
    mForm.Panel().ShowOperationMode(mode);
    mFinishing = false;
}

// The drill features are chosen first, then the job is prepared for the machine and given its
// surface map, and the cycle input is filled after that so that it sees all of it. The running
// flags are raised only behind the last check of the job's data; a false before that point leaves
// the screen as idle as it was.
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
        // RecordDrilledFeatures replaces the very list SelectRedrillFeatures compares with, so the
        // selection has to come first. The false keeps the cut marks just chosen; in a first cut
        // the true below marks every recorded feature for cutting.
        SelectRedrillFeatures(code);
        RecordDrilledFeatures(code, false);
    } else {
        RecordDrilledFeatures(code, true);
    }
    mForm.PrepareJobForMachine();
    NCycleParams* params = mForm.GetCycleParams();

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
    mForm.FillCycleInput(*params);

    // A plain roughing wheel needs the lens's curves and thickness unless the lens is probed
    // first.
    const int32_t roughing = eye->GetRoughingTool();
    const TJobEnvironment& environment = mForm.GetEnvironment();
    NListOfTools* tools = environment.ToolCatalogue();
    // A roughing tool outside holders 1 to 7, or a missing tool catalogue, yields no tool here,
    // and the check for missing lens data below is then left out.
    NTool* tool = tools != nullptr && roughing >= kFirstHolder && roughing <= kLastHolder
                      ? tools->GetToolAtPosition(roughing)
                      : nullptr;
    if (tool != nullptr && environment.IsToolInstalledAt(roughing) && !tool->IsDefined() &&
        Settings().ProbeFirst == 0) {
        // All three values are needed: the back curve, the centre thickness and the front curve.
        // If one of them is unset the operator is told and the start ends before a flag was
        // raised.
        const bool complete = IsSetReal(finished->GetBackCurve()->GetBaseCurve()) &&
                              IsSetReal(finished->GetCenterThickness()) &&
                              IsSetReal(finished->GetFrontCurve()->GetBaseCurve());
        if (!complete) {
            Ask(kMissingRoughingData, kOkButton);
            return false;
        }
    }

    // The panel keeps a flag of its own, so the two are set together. The exits further down, for
    // a cycle or a simulator plan that could not be made, take both back, or the screen would go
    // on showing a running cycle.
    mCycleRunning = true;
    mForm.Panel().SetCycleRunning(true);
    // For a recut the button stays as it was; the last finish left it disabled.
    if (!eye->IsRecut()) {
        SetPause(0, mTexts.Pause, true);
    }
    // Written before the cycle is made, while the job still holds the values entered at the
    // screen. The simulator plan below gets its data file from the same folder.
    SaveJobFile(true);
    mCycleStartTick = Now();

    if (mMachine.IsOnline()) {
        int32_t mode = mDiagnostics.mode;
        // Modes 0, 1 and 100 need no preparation, 2 and 3 begin with empty probe-test fields, and
        // 4 and 5 ask the cycle for a simulated lens. Any other mode becomes 0, in the shared
        // diagnostics state too, so that the cycle made and the mode shown agree.
        switch (mode) {
            case 0:
            case 1:
            case 100:
                break;
            case 2:
            case 3:
                ClearProbeTestResults();
                break;
            case 4:
            case 5:
                params->SetLensSimulation(true);
                break;
            default:
                mode = 0;
                mDiagnostics.mode = 0;
                break;
        }
        mCycle = mMachine.MakeCycle(mode, mDiagnostics.loopCount, eye, params);
        if (mCycle == nullptr) {
            mCycleRunning = false;
            mForm.Panel().SetCycleRunning(false);
            SetPause(0, mTexts.Pause, false);
            return false;
        }
        mCycle->SetStopOnError(mDiagnostics.stopOnError);
        // The subject, the observer and the machine's watch are in place before Start, because the
        // cycle may report from its own thread at once and CycleEvent drops an event whose source
        // is not the stored subject.
        mCycleSubject.store(mCycle->Subject());
        mCycle->Subject()->Attach(&mForm);
        mMachine.WatchCycle(mCycle.get());
        mCycle->Start();
        // A stop answered in an earlier cycle must not count for this one, or StopCycleRequest
        // would take the new cycle for one that waits at a question.
        mCycleStopAnswered = false;
    }
    if (IsSimulatorShowing()) {
        // The simulator plays the machine's part on a planning of the screen's own.
        EndSimulatorRun();
        const std::optional<std::string> dataFile =
            NJobFiles::PreviousJobPath(mFolders.previousJobs, Job().GetNumber());
        // When no previous-job file is found, the plan gets an empty path.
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

// Lets the cycle go only once its thread has ended. If that takes longer than kCycleEndWaitMs,
// mCycle stays set, and PrepareAndStart reads that as the reason not to start.
void TJobCycles::DeleteCycles() {
    if (mCycle == nullptr) {
        return;
    }
    if (mCycle->IsRunning()) {
        mCycle->Stop();
        // A cycle waiting at a question or a pause reads the stop only after it was resumed;
        // without this call the wait below would run into its time limit.
        mCycle->Resume();
        if (!mCycle->WaitForEnd(kCycleEndWaitMs)) {
            return;
        }
    }
    mMachine.WatchCycle(nullptr);
    NLog::Write(mLog, NLogCategory::Ui, kDebugLevel, "Deleting mCycle");
    // Cleared before the cycle is destroyed: CycleEvent uses mCycle as soon as the source matches
    // this pointer.
    mCycleSubject.store(nullptr);
    mCycle->Subject()->Detach(&mForm);
    mCycle.reset();
}

// Notes the features of this cut for a later redrill, in one list for each eye. An eye code other
// than R or L leaves both lists alone, while an eye without a lens ends with an empty list. With
// flag set, each feature recorded is also marked for cutting.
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
        // Of equal features the last one counts. With A, B and a second A in the lens, the first A
        // is skipped, so B and the second A are recorded; the skipped one gets no cut mark here,
        // which keeps the same hole from being marked twice.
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

// Sets the cut marks of a recut by the form's redrill choice: 0 drills nothing, 2 drills only what
// is not in the recorded list, any other value drills everything. With A and B recorded and A, B
// and C in the lens, choice 2 leaves only C marked.
void TJobCycles::SelectRedrillFeatures(char eye) {
    NLens* lens = Job().GetActiveFinishedLens();
    if (lens == nullptr) {
        return;
    }
    const std::vector<NDrillFeature>& drilled = eye == 'L' ? mLeftDrilled : mRightDrilled;
    const int32_t redrill = mForm.GetRedrill();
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
                // This is the feature's own comparison, not the rounded one that sorts out
                // duplicates when the list is recorded.
                if (feature->Equals(done)) {
                    feature->ClearCutNeeded();
                    break;
                }
            }
        }
    }
}

// ---- Stop, pause, completion ---------------------------------------------------------------

void TJobCycles::StopCycleRequest() {
    // A request that comes after the cycle has already finished finds the flag down and ends here,
    // so a late press cannot leave a stop behind for the next cycle.
    if (!mForm.isVisible() || !mCycleRunning) {
        return;
    }
    NLog::Write(mLog, NLogCategory::Ui, kUserLevel, "Stop cycle request.");
    mCycleRunning = false;
    mForm.Panel().SetCycleRunning(false);
    if (mMachine.IsOnline() && mCycle != nullptr) {
        mCycle->Stop();
        // Resume goes out only when the cycle is known to wait: after a question answered with a
        // stop, or in pause state 2.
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
    // CycleCompleted arrives after mCycleRunning was cleared above; this mark is what lets it
    // still do the finish of a stopped cycle.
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
    // The cycle has reported a pause. State 1 means the operator asked for it: the screen goes to
    // state 2, shows the preview and opens the fields allowed in a pause. In any other state
    // nobody asked, and the cycle or the simulator is sent on at once.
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
    // Done for both outcomes, so the eye is flagged for a recut and the post-cycle section is
    // written even when the pause was passed over.
    Job().GetActiveEye()->FlagRecut(Job().GetFrameType());
    SaveJobFile(false);
}

void TJobCycles::CycleCompleted() {
    // Read before the finish, because FinishCycle clears the request after a recut and the loop
    // decision at the end still needs it.
    const bool stopped = mForm.Panel().StopRequested();
    if (mForm.isVisible() && (mCycleRunning || stopped)) {
        NLog::Write(mLog, NLogCategory::Ui, kUserLevel, "Cycle completed.");
        mCycleRunning = false;
        mForm.Panel().SetCycleRunning(false);
        mMachine.WatchCycle(nullptr);
        // The job comes back to the screen once the cycle's thread has ended.
        if (mCycle != nullptr && !mCycle->WaitForEnd(kCycleEndWaitMs)) {
            NLog::Write(mLog, NLogCategory::Ui, 1, "The cycle has not ended; no finish");
        } else {
            // A cycle that ended in one of the two error states is not finished: nothing is
            // counted, copied to the other eye or saved for it. Without a cycle the state counts
            // as 0, which leads to the finish.
            const int32_t state = mCycle != nullptr ? mCycle->GetState() : 0;
            if (state != TScreenCycle::kUnrecoverableError &&
                state != TScreenCycle::kRecoverableError) {
                FinishCycle();
            }
        }
    }
    // Looked at after FinishCycle, which puts the mode back to 0 for a technician type below 1, so
    // the loop goes on only where the mode was allowed to stay. A requested stop ends the loop as
    // well.
    if (mDiagnostics.mode == 1 && !stopped) {
        if (NShell::TFormTimer* loop = mForm.Activation().GetCycleLoopTimer()) {
            loop->SetClockInterval(kCycleLoopMs);
            loop->Start();
        }
    }
}

// Gives the results to the screen, the job file and the counters, and after a recut to the other
// eye. CycleCompleted comes here after it has waited for the cycle's end; StopCycleRequest comes
// directly when the simulator is showing.
void TJobCycles::FinishCycle() {
    mFinishing = true;
    NEye* eye = Job().GetActiveEye();
    // The eye code, the recut and the stop are noted before the steps below, which can switch the
    // active eye and clear the stop request.
    const char code = static_cast<char>(Job().GetActiveEyeCode());
    const bool recut = eye->IsRecut();
    const bool stopped = mForm.Panel().StopRequested();
    NLens* finished = eye->GetFinishedLens();
    // Only a recut that ran through has brought the lens to the size asked for; after a stop the
    // earlier cut size stays.
    if (recut && !stopped) {
        finished->GetEdge()->SetCutSize(finished->GetEdge()->GetSize());
    }
    mForm.Activation().SetFinalToolPathStale();
    EndSimulatorRun();
    SetPause(0, mTexts.Pause, false);
    // The job is the screen's again. Its fields still show it as it was at Start: they show what
    // the cycle measured before anything below stores them (the eye toggle stores every field
    // into the eye it leaves, and would write the old values over the measured lens).
    mForm.LoadAllItems();
    if (recut) {
        // After a recut the lens has a new outline, so the blank takes over the finished shape,
        // point count, radii and angles together; without both shapes it stays as it is.
        const NListOfPoint2D* shape = finished->GetEdge()->GetShape();
        NListOfPoint2D* blank = eye->GetBlankLens()->GetEdge()->GetShape();
        if (shape != nullptr && blank != nullptr) {
            blank->SetFromTexts(shape->GetCount(), shape->GetRadiusText(), shape->GetAngleText());
        }
    }
    const NCycleParams* params = mForm.GetCycleParams();
    // Missing cycle parameters count as a frame that is not full rim.
    UpdateCycleStats(Job(), params != nullptr && params->IsFullRimFrame(), mStats);
    SaveJobFile(false);
    NJobFiles::PrunePreviousJobs(mFolders.previousJobs);

    const NSetup& setup = Settings();
    if (recut) {
        for (CTextItem* item : mForm.GetItems()) {
            item->CopyToOtherEye();
        }
        // The copy marks of these tools are cleared only behind the copying loop, so a mark that
        // was set still counted for this recut.
        for (CTextItem* item : {static_cast<CTextItem*>(mForm.mRoughingToolItem),
                                static_cast<CTextItem*>(mForm.mFinishingToolItem),
                                static_cast<CTextItem*>(mForm.mFinishingCutterItem),
                                static_cast<CTextItem*>(mForm.mShelvingToolItem)}) {
            if (item != nullptr) {
                item->SetCopyToOtherEye(false);
            }
        }
        mForm.Panel().EnableEditing();
        // Setting 0 for the eye that was cut puts the cursor on the size field, any other value on
        // the job number. After a right recut only RightRecutCursor counts, after a left one only
        // LeftRecutCursor.
        const bool sizeFirst = (code == 'R' && setup.RightRecutCursor == 0) ||
                               (code == 'L' && setup.LeftRecutCursor == 0);
        CTextItem* focus = sizeFirst ? static_cast<CTextItem*>(mForm.mSizeItem)
                                     : static_cast<CTextItem*>(mForm.mJobNumberItem);
        if (focus != nullptr && mForm.GetCurrentItem() != focus) {
            mForm.FocusItem(focus);
        }
        // The toggle works in one direction: a right eye that was recut without a stop brings up
        // the other one, while a left eye stays, so the pair is not begun again.
        if (setup.EyeToggle != 0 && code == 'R' && !stopped && mForm.mEyeItem != nullptr) {
            mForm.mEyeItem->KeyPress(NKeyCode::Increment);
        }
        mForm.Panel().StopRequested() = false;
    }
    // Loaded a second time, since the copying and the eye toggle may have changed what the fields
    // have to show.
    mForm.LoadAllItems();

    // The screen's own clock rounds up, the cycle's measured time to the nearest second, and the
    // measured time wins unless it rounds to 0. For 61200 ms the clock gives 62 and the cycle 61.
    // A measured time under 500 ms leaves the clock's value.
    int32_t seconds =
        static_cast<int32_t>(std::ceil(static_cast<double>(Now() - mCycleStartTick) / 1000.0));
    if (mCycle != nullptr) {
        const int32_t measured = (mCycle->GetJobDuration() + 500) / 1000;
        if (measured != 0) {
            seconds = measured;
        }
    }
    if (TStatusBar* bar = mForm.GetStatusBar()) {
        // The checked formatter knows no zero padding: the seconds go in as a padded text.
        std::string format = mTexts.CycleTime;
        const size_t padded = format.find("%02d");
        if (padded != std::string::npos) {
            format.replace(padded, 4, "%s");
        }
        // 125 seconds go into the text as the minutes 2 and the padded text 05.
        char secondsText[8];
        std::snprintf(secondsText, sizeof secondsText, "%02d", static_cast<int>(seconds % 60));
        bar->SetPanelText(kCycleTimePanel,
                          QString::fromStdString(FormatTexts(
                              format, {int64_t{seconds / 60}, std::string(secondsText)})));
    }
    const int32_t mode = mDiagnostics.mode;
    // In these modes the number still standing in the field is entered once more through the
    // screen's slot; without the field or the slot nothing is entered.
    if (mode == 2 || mode == 3 || mode == 5) {
        const auto* edit = qobject_cast<QLineEdit*>(mForm.FindControl("JobNumberEdit"));
        const TJobScreenSlots& screenSlots = mForm.GetSlots();
        if (edit != nullptr && screenSlots.enterJobNumber) {
            screenSlots.enterJobNumber(edit->text().toStdString());
        }
    }
    // For a technician type below 1 a diagnostics mode lasts one cycle: the mode and the loop
    // count go back to 0 and the loop warning disappears.
    if (mMachine.GetTechnicianType() < 1) {
        mDiagnostics.mode = 0;
        mDiagnostics.loopCount = 0;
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

// Turns alternate: one loads a job from the loop folder, the next switches the eye of the job
// already there, and both then press Start. The turn changes even when the folder held no job.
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
            // Each file gets its turn once, in the order the folder lists them, and after that
            // they are drawn at random. With three files the indexes are 0, 1 and 2, then rand() %
            // 3.
            if (mLoopJobsTaken < names.size()) {
                index = mLoopJobsTaken++;
            } else {
                index = static_cast<size_t>(std::rand()) % names.size();
            }
            const std::string& name = names[index];
            // The extension was checked above, so the last four characters are exactly ".job":
            // 1234.job gives 1234. The number is then typed key by key and closed with Enter, so
            // it takes the same path as the operator's entry.
            const std::string number = name.substr(0, name.size() - 4);
            if (mForm.mJobNumberItem != nullptr) {
                mForm.FocusItem(mForm.mJobNumberItem);
                for (char c : number) {
                    mForm.HandleKey(static_cast<uint16_t>(static_cast<unsigned char>(c)));
                }
                mForm.HandleKey(NKeyCode::Enter);
            }
        }
    } else {
        if (mForm.mEyeItem != nullptr) {
            mForm.mEyeItem->KeyPress(NKeyCode::Increment);
        }
        mForm.RequestRedraw();
    }
    mLoopLoadsJob = !mLoopLoadsJob;
    StartStopPanelClick();
}

// Does for the cell and the automation what PrepareAndStart does for a single cycle, without
// starting one: the fields are stored first, then the drill features are recorded, the job
// prepared, the cycle input filled and the job file written. An invalid job changes nothing.
void TJobCycles::FillCycleParams() {
    if (!Job().IsValid()) {
        return;
    }
    CLanguage::StoreItems(mForm.GetItems());
    NLog::Write(mLog, NLogCategory::Ui, kUserLevel, "FillCycleParams");
    RecordDrilledFeatures(static_cast<char>(Job().GetActiveEyeCode()), true);
    mForm.PrepareJobForMachine();
    if (NCycleParams* params = mForm.GetCycleParams()) {
        mForm.FillCycleInput(*params);
    }
    SaveJobFile(true);
}

// ---- Events and questions ------------------------------------------------------------------

void TJobCycles::CycleEvent(NObservable* source, NHint hint) {
    // Runs on the thread of whoever sent the event. The sender is found by comparing it with the
    // stored subjects, first the automation's, then the cell's, then the cycle's; an event from a
    // subject already cleared is dropped.
    if (source != nullptr && source == mAutomationSubject.load()) {
        AutomationEvent(hint);
        return;
    }
    for (int i = 0; i < TScreenCell::kValueCount && source != nullptr; ++i) {
        // The place in the table is the value itself: StartAutomationRequest stores the subject of
        // value i at index i.
        if (source == mCellSubjects[static_cast<size_t>(i)].load()) {
            CellEvent(static_cast<TScreenCell::TValue>(i));
            return;
        }
    }
    NObservable* subject = mCycleSubject.load();
    if (source == nullptr || source != subject) {
        return;
    }
    // The cycle calls on its own thread while it is alive; mCycle is not replaced before its
    // subject is cleared.
    TScreenCycle* cycle = mCycle.get();
    NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Cycle event received (%d)",
                static_cast<int>(hint));
    switch (hint) {
        case kFinishedHint:
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "EVENT = Cycle complete");
            // Posted and not handled here: CycleCompleted waits for the cycle's thread to end, and
            // this code runs on that very thread.
            PostJobMessage(&mForm, NJobMessage::CycleComplete);
            break;
        case kQuestionHint:
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "EVENT = Cycle has a question");
            // The code is read here, on the cycle's thread, and travels in the message;
            // CycleMessage resumes the cycle once the operator has answered.
            PostJobMessage(&mForm, NJobMessage::CycleQuestion,
                           static_cast<uintptr_t>(cycle->GetCurrentPhaseKind()));
            break;
        case kPausedHint:
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "EVENT = Cycle paused");
            PostJobMessage(&mForm, NJobMessage::CyclePaused);
            break;
        case kToolPathErrorHint:
            PostJobMessage(&mForm, NJobMessage::CycleQuestion,
                           static_cast<uintptr_t>(cycle->GetToolPathErrorCode()));
            // Unlike a question, a tool-path error does not hold the cycle: it goes on while the
            // message waits for the screen.
            cycle->Resume();
            break;
        case kProbeTestHint: {
            // Copied here, shown on the GUI thread.
            const int32_t done = cycle->GetLoopsDone();
            const int32_t count = cycle->GetLoopCount();
            const int32_t warmUp = cycle->GetWarmUpLoops();
            const NProbeStatistics::NResults results = cycle->GetProbeTestResults();
            const double scan = Settings().VelScan;
            QMetaObject::invokeMethod(
                &mForm,
                [this, done, count, warmUp, results, scan] {
                    ShowProbeTestProgress(done, count, warmUp, results, scan);
                },
                Qt::QueuedConnection);
            break;
        }
        default:
            break;
    }
}

void TJobCycles::CreateProbeTestFields(QWidget& box) {
    auto label = [&box](const char* text, int left, int top, int width) {
        auto* caption = new QLabel(QString::fromLatin1(text), &box);
        caption->setGeometry(left, top, width, 24);
        return caption;
    };
    auto field = [&box](const char* name, int left, int top) {
        auto* edit = new QLineEdit(&box);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setGeometry(left, top, 90, 26);
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
        edit->setText("0.000");
        return edit;
    };
    label("Upper Probe", 98, 84, 90);
    label("Lower Probe", 192, 84, 90);
    const char* const rows[] = {"Range", "Std Dev", "Point 1 vs 33"};
    const char* const upper[] = {"UpperRangeEdit", "UpperStdDevEdit", "UpperPoint1vs33Edit"};
    const char* const lower[] = {"LowerRangeEdit", "LowerStdDevEdit", "LowerPoint1vs33Edit"};
    // The rows lie at 110, 142 and 174. The upper probe's fields take indexes 0 to 2 and the lower
    // probe's 3 to 5, the order in which ShowProbeTestProgress lists its values; changing one
    // without the other would show results in the wrong fields.
    for (size_t row = 0; row < 3; ++row) {
        const int top = 110 + static_cast<int>(row) * 32;
        label(rows[row], 8, top, 88);
        mTestResultEdits[row] = field(upper[row], 98, top);
        mTestResultEdits[row + 3] = field(lower[row], 192, top);
    }
    label("Probe Test Speed", 8, 214, 180);
    mProbeSpeedEdit = field("ProbeSpeedEdit", 192, 214);
}

void TJobCycles::ClearProbeTestResults() {
    // The probe-test widgets are made together or not at all, so this one pointer answers for all
    // of them.
    if (mTestCounterLabel == nullptr) {
        return;
    }
    mTestCounterLabel->setText("0");
    mTestResultsLabel->clear();
    for (QLineEdit* edit : mTestResultEdits) {
        edit->clear();
    }
}

void TJobCycles::ShowProbeTestProgress(int32_t done, int32_t count, int32_t warmUp,
                                       const NProbeStatistics::NResults& results, double scan) {
    if (mTestCounterLabel == nullptr) {
        return;
    }
    mProbeSpeedEdit->setText(QString::fromStdString(NUtils::FormatC("%0.1f", scan)));
    mTestCounterLabel->setText(
        QString::fromStdString(NUtils::FormatC("%d of %d", done, count + warmUp)));
    // Warm-up loops count in the progress but give no statistics yet. With 5 warm-up loops and 20
    // test loops, loop 5 shows "5 of 25" and the information text, and from loop 6 on the fields
    // are filled.
    if (done <= warmUp) {
        mTestResultsLabel->setText(QString::fromStdString(mTexts.ProbeTestInfo));
        return;
    }
    mTestResultsLabel->setText(QString::fromStdString(mTexts.LensSimulationTechMsg));
    const double values[] = {results.upper.range, results.upper.deviation, results.upper.closure,
                             results.lower.range, results.lower.deviation, results.lower.closure};
    for (size_t i = 0; i < mTestResultEdits.size(); ++i) {
        mTestResultEdits[i]->setText(QString::fromStdString(
            NUtils::FormatC("%0.4f", NMachineProbeData::RoundTo(values[i], 4))));
    }
}

// Puts a question to the operator on the GUI thread and lets the cycle go on or end by the answer.
// While the automation runs, the question belongs to the edging cycle inside the cell or the tray
// loader's automation, otherwise to mCycle. The tilt question is tried first; when it takes the
// code as its own, the lens check is left out.
void TJobCycles::CycleMessage(int32_t code) {
    NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "CycleMessage()");
    bool cancel = false;
    mMachine.ShowTowerLight(kRedLight, true);
    if (mAutomationRunning) {
        // The cell is asked before the tray loader's automation. Without an edging cycle the
        // message is still shown, but there is nothing to stop or resume afterwards.
        std::unique_ptr<TScreenCycle> edging = mCell != nullptr ? mCell->EdgingCycleView()
                                               : mAutomation != nullptr
                                                   ? mAutomation->EdgingCycleView()
                                                   : nullptr;
        TScreenCycle* asked = edging.get();
        if (asked == nullptr || !AskTilt(code, cancel, asked)) {
            LensCheckResult(code, cancel, asked);
        }
        if (asked != nullptr && cancel) {
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel,
                        "Question answered ... Stopping Current Edging Cycle.");
            // The stop is raised before the cycle is resumed, so the cycle finds it as soon as it
            // goes on.
            asked->Stop();
            asked->Resume();
        } else if (asked != nullptr) {
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel,
                        "Question answered ... Resuming cycle.");
            asked->Resume();
        }
        mMachine.ShowTowerLight(kGreenLight, false);
        return;
    }
    if (!AskTiltReduction(code, cancel)) {
        ReportLensCheckResult(code, cancel);
    }
    if (cancel) {
        NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Question answered ... Stopping cycle.");
        // The cycle waits at the question although the pause state need not be 2; this mark tells
        // StopCycleRequest that it has to resume the cycle after stopping it.
        mCycleStopAnswered = true;
        PostJobMessage(&mForm, NJobMessage::StopCycle);
        return;
    }
    NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Question answered ... Resuming cycle.");
    if (mCycle != nullptr) {
        mCycle->Resume();
    }
    mMachine.ShowTowerLight(kGreenLight, false);
}

bool TJobCycles::AskTiltReduction(int32_t code, bool& cancel) {
    return AskTilt(code, cancel, mCycle.get());
}

void TJobCycles::ReportLensCheckResult(int32_t code, bool& cancel) {
    LensCheckResult(code, cancel, mCycle.get());
}

// Answers true for every code from 17 to 26, even if no box was shown, so the caller does not
// treat the code as a lens check too. cancel is set only by No and otherwise keeps its value.
bool TJobCycles::AskTilt(int32_t code, bool& cancel, TScreenCycle* cycle) {
    constexpr int32_t kFirstTiltCode = 17;
    constexpr int32_t kLastTiltCode = 26;
    if (code < kFirstTiltCode || code > kLastTiltCode) {
        return false;
    }
    // The messages follow each other as the codes do: code 17 takes the first one, code 19 the one
    // two numbers later.
    const int32_t message = kTiltFirstMessage + (code - kFirstTiltCode);
    const double collision = cycle != nullptr ? cycle->GetCollisionTiltReduction() : 0.0;
    const double limit = cycle != nullptr ? cycle->GetLimitTiltReduction() : 0.0;
    const double thinning = cycle != nullptr ? cycle->GetMaxEdgeThinning() : 0.0;
    NEye* eye = Job().GetActiveEye();
    // A reduction within the setting needs no question, and an eye is asked only once: the mark
    // set after the box silences later tilt codes for it. The cycle then goes on as if Yes had
    // been pressed.
    if (collision <= Settings().TiltReduction || eye->HasDisplayedTiltReductionWarning()) {
        return true;
    }
    int answer = 0;
    if (code == 19 || code == 20) {
        NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Show Tilt Reduction Message - %d",
                    message);
        answer = Ask(message, kYesNoButtons, {collision, limit, thinning});
    } else {
        // The value shown is at least 1: a reduction of 0.4 is reported as 1.0.
        answer = Ask(message, kYesNoButtons, {collision < 1.0 ? 1.0 : collision});
    }
    eye->SetDisplayedTiltReductionWarning();
    LogAnswer(answer);
    if (answer == kNo) {
        cancel = true;
    }
    return true;
}

void TJobCycles::LensCheckResult(int32_t code, bool& cancel, TScreenCycle* cycle) {
    NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "BaseBevel created");
    NEye* eye = Job().GetActiveEye();
    int answer = 0;
    // Two ways to ask: this one offers only OK and cancels the cycle whatever is pressed, while
    // unlessYes lets the cycle go on unless the answer is No. Neither takes back a cancel that was
    // already set.
    auto always = [&](int32_t message) {
        answer = Ask(message, kOkButton);
        cancel = true;
    };
    auto unlessYes = [&](int32_t message, const std::vector<double>& args = {}) {
        answer = Ask(message, kYesNoButtons, args);
        cancel = cancel || answer == kNo;
    };
    switch (code) {
        case 3:
            always(6001);
            break;
        case 4:
            always(6003);
            break;
        case 5:
            always(6002);
            break;
        case 6:
            always(6004);
            break;
        case 7:
            always(6007);
            break;
        case 8:
            always(6021);
            break;
        case 9:
            always(6008);
            break;
        case 10:
            always(6009);
            break;
        case 12:
            unlessYes(6005);
            break;
        case 13:
            always(6006);
            break;
        case 14: {
            const NLens* lens = eye->GetFinishedLens();
            const auto* rule = dynamic_cast<const NBaseBevel*>(lens->GetBevel());
            const int32_t position = lens->GetBevelPosition();
            // The three curves can be shown only for these positions and with a complete base
            // bevel; with any other bevel type the cast gives null and the message without numbers
            // is asked.
            if ((position == 4 || position == 8) && rule != nullptr && rule->IsComplete()) {
                unlessYes(6100, {rule->GetLowestFittingCurve(), rule->GetHighestFittingCurve(),
                                 rule->GetSuggestedCurve()});
            } else {
                unlessYes(6103);
            }
            break;
        }
        case 15:
            unlessYes(6101);
            break;
        case 16: {
            int32_t stored = 0;
            // The answers are kept with the eye. A stored Yes is not asked again, a stored No is,
            // so the operator can change it at the next attempt. No cancels and leaves out the
            // second question.
            if (!eye->GetThinSafetyBevelEdgeChoice(stored) || stored == kNo) {
                answer = Ask(6102, kYesNoButtons);
                eye->SetThinSafetyBevelEdgeChoice(answer);
                if (answer == kNo) {
                    cancel = true;
                    break;
                }
                // Logged here because the second question may overwrite the answer before the
                // common log call at the end.
                LogAnswer(answer);
            }
            // Asked once for an eye, whatever the answer was. Yes makes the cycle reset the phases
            // that follow, so that they take the choice into account.
            if (!eye->GetSafetyBevelThinEdgesChoice(stored)) {
                answer = Ask(6104, kYesNoButtons);
                eye->SetSafetyBevelThinEdgesChoice(answer);
                if (answer == kYes && cycle != nullptr) {
                    cycle->ResetFollowingPhases();
                }
            }
            break;
        }
        case 27:
            answer = Ask(6308, kOkCancelButtons);
            cancel = cancel || answer == kCancel;
            break;
        case 30:
            always(6105);
            break;
        default:
            // A code without a case of its own is itself the message number, and the cycle is
            // cancelled.
            always(code);
            break;
    }
    LogAnswer(answer);
}

void TJobCycles::HandleError(int32_t machineError, bool cycleError) {
    NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "HandleError");
    // The first case that fits is the only one handled: a running automation is stopped for any
    // error, then comes the machine's error, then the cycle's. A cycle error reported together
    // with a machine error therefore posts no stop here.
    if (mAutomationRunning) {
        NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "HandleError-AutomationError case");
        PostJobMessage(&mForm, NJobMessage::StopAutomation);
        return;
    }
    if (machineError != 0) {
        NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "HandleError-MachineError case");
        if (machineError == kUnknownToolInSpindle) {
            mForm.Activation().SetToolConfigError(true);
        }
        // The busy box belongs to a requested machine start; it is closed so that it does not stay
        // in front of the error.
        const TJobScreenSlots& screenSlots = mForm.GetSlots();
        if (screenSlots.closeBusyBox) {
            screenSlots.closeBusyBox();
        }
        return;
    }
    if (cycleError) {
        NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "HandleError-CycleError case");
        PostJobMessage(&mForm, NJobMessage::StopCycle);
    }
}

// ---- Controls ------------------------------------------------------------------------------

void TJobCycles::StartStopPanelClick() {
    // The press selects the "Gen." panel first, as a press on it would.
    mForm.ShowSideFrame(TJobForm::TSideFrame::Generator);
    // In the yellow state a press only asks the machine to start, with the busy box; a cycle needs
    // another press.
    if (mForm.Panel().GetPanelState() == TStartStopPanel::TPanelState::Yellow) {
        mMachine.RequestStart();
        const TJobScreenSlots& screenSlots = mForm.GetSlots();
        if (screenSlots.showBusyBox) {
            screenSlots.showBusyBox();
        }
        return;
    }
    // The press just picks a message, with 0 for none, and the work is done when the posted
    // message is handled. The automation is switched only in diagnostics mode 0; in any other mode
    // the press goes to the single cycle even with the setting on.
    uint32_t message = 0;
    if (Settings().Automation != 0 && mDiagnostics.mode == 0) {
        if (!mAutomationRunning) {
            NLog::Write(mLog, NLogCategory::Ui, kDebugLevel, "UM_START_AUTOMATION.");
            message = NJobMessage::StartAutomation;
        } else {
            message = NJobMessage::StopAutomation;
        }
    } else if (!Job().IsValid()) {
        message = 0;
    } else if (!mCycleRunning) {
        message = NJobMessage::StartCycle;
    } else if (mEStop) {
        message = 0;
    } else {
        message = NJobMessage::StopCycle;
    }
    // The panel is disabled as soon as the stop is sent, so a second press cannot post another
    // one.
    if (message == NJobMessage::StopCycle && mStartStopPanel != nullptr) {
        mStartStopPanel->setStyleSheet("");
        mStartStopPanel->setEnabled(false);
    }
    if (message != 0) {
        PostJobMessage(&mForm, message);
    }
}

void TJobCycles::PauseButtonClick() {
    if (mCycleRunning) {
        // The first press just notes the wish as state 1; PauseOrResume makes it state 2 when the
        // cycle reports that it has paused. A press in state 2 closes the fields and resumes. In
        // state 1 a further press does nothing.
        if (mPauseState == 0) {
            SetPause(1, mTexts.Pausing, mPauseButton == nullptr || mPauseButton->isEnabled());
        } else if (mPauseState == 2) {
            mForm.Panel().DisableEditing();
            SetPause(0, mTexts.Pause, false);
            if (mCycle != nullptr) {
                mCycle->Resume();
            }
            NLog::Write(mLog, NLogCategory::Cycle, kDebugLevel, "Resuming From Pause State");
            if (IsSimulatorShowing() && mSimulatorPlan != nullptr) {
                mSimulator->Resume();
            }
        }
    }
    // Takes the focus off the button, so the space bar does not press it again.
    if (TStatusBar* bar = mForm.GetStatusBar()) {
        bar->setFocus();
    }
}

void TJobCycles::EStopMonitorTimer() {
    if (!mForm.isVisible()) {
        return;
    }
    if (mMachine.IsHandEStopPressed()) {
        // The fast interval is set only at the first tick that finds the stop pressed; later ticks
        // see mEStop and leave the timer as it is.
        if (!mEStop) {
            mEStopTimer->SetClockInterval(kEStopHeldMs);
            mEStopTimer->Start();
        }
        mEStop = true;
        return;
    }
    if (!mEStop) {
        return;
    }
    const bool automation = Settings().Automation != 0;
    if ((automation && mAutomationRunning) || (!automation && mCycleRunning)) {
        StartStopPanelClick();
    }
    mEStop = false;
    mEStopTimer->SetClockInterval(kEStopIdleMs);
    mEStopTimer->Start();
}

void TJobCycles::ReplaceToolTimerTimer() {
    mReplaceToolTimer->SetClockInterval(kReminderMs);
    mReplaceToolTimer->Start();
    const NSetup& setup = Settings();
    int32_t cursor = mReminderSlot;
    // The search begins behind the slot shown last and ends with that slot, so due reminders take
    // turns. With slots 2 and 7 due, the label changes between tool 3 and the vacuum bag at each
    // tick; a single due reminder simply stays.
    for (int32_t step = 0; step < kReminderSlots; ++step) {
        cursor = (cursor + 1) % kReminderSlots;
        if (cursor < 0) {
            cursor += kReminderSlots;
        }
        bool due = false;
        if (cursor <= 6) {
            due = mMachine.IsToolWorn(cursor + 1);
        } else if (cursor == 7) {
            // A count that has just reached its life is already due, for the vacuum bag and the
            // probe tips alike.
            due = setup.VacuumCount >= setup.VacuumLife;
        } else {
            due = setup.ProbeTipCount >= setup.ProbeTipLife;
        }
        if (!due) {
            continue;
        }
        if (cursor != mReminderSlot) {
            const std::string text = cursor <= 6
                                         ? FormatTexts(mTexts.ReplaceTool, {int64_t{cursor + 1}})
                                     : cursor == 7 ? mTexts.CleanVacuumBag
                                                   : mTexts.ChangeProbeTips;
            mReplaceToolLabel->setText(QString::fromStdString(text));
        }
        mReminderSlot = cursor;
        return;
    }
    if (!mReplaceToolLabel->text().isEmpty()) {
        mReplaceToolLabel->clear();
    }
    // With -1 the next search begins at slot 0, and a reminder that becomes due differs from it,
    // so its text is written.
    mReminderSlot = -1;
}

void TJobCycles::ShowFeedRate(int32_t percent) {
    if (!mForm.isVisible()) {
        return;
    }
    const std::optional<std::string> text = FeedRateText(percent);
    if (text) {
        mFeedRateEdit->setText(QString::fromStdString(*text));
        mFeedRateEdit->show();
    } else {
        mFeedRateEdit->hide();
    }
}

// Takes the same way as a press by hand, so the panel's state, the setting and the checks of the
// start apply here as well.
void TJobCycles::AutoStart() {
    if (ShouldAutoStart(mForm.isVisible(), Settings().Automation, mAutomationRunning,
                        mCycleRunning)) {
        StartStopPanelClick();
    }
}

// ---- The tray loader's automation ----------------------------------------------------------

void TJobCycles::StartAutomationRequest() {
    // The order matters: the disk and the machine, which may show boxes, are asked only when the
    // form shows and no cycle runs.
    if (!mForm.isVisible() || mCycleRunning || !DiskSpaceAllowsStart() ||
        !EnsureReadyToStartACycle()) {
        return;
    }
    // Loader type 2 is served by the automation cell, any other type by the tray loader's
    // automation further down. Both ways let the last single cycle go first.
    if (mMachine.GetLoaderType() == 2) {
        DeleteCycles();
        NLog::Write(mLog, NLogCategory::Ui, kUserLevel, "Create new NBlocklessCycle");
        if (!DeleteCell()) {
            NLog::Write(mLog, NLogCategory::Ui, 1, "The automation cell has not ended; no start");
            return;
        }
        // 0 is passed when the left eye comes first, 1 for every other setting.
        const int32_t lensOrder = Settings().AutomationFirstEye != 'L' ? 1 : 0;
        mCell = mMachine.MakeCell(&Job(), lensOrder);
        if (mCell == nullptr) {
            return;
        }
        mAutomationRunning = true;
        mForm.Panel().SetAutomationRunning(true);
        for (int i = 0; i < TScreenCell::kValueCount; ++i) {
            const auto value = static_cast<TScreenCell::TValue>(i);
            NObservable* subject = mCell->Subject(value);
            // Stored before the form is attached, so that the first event can already be matched.
            // A value without a subject stays null and is not matched by CycleEvent, which skips
            // null sources.
            mCellSubjects[static_cast<size_t>(i)].store(subject);
            if (subject != nullptr) {
                subject->Attach(&mForm);
            }
        }
        // The automation counts as a running cycle too: a single start is refused and the pause
        // handling works while it runs.
        mCycleRunning = true;
        mForm.Panel().SetCycleRunning(true);
        if (QWidget* setup = mForm.FindControl("SetupButton")) {
            setup->setEnabled(false);
        }
        mForm.Panel().DisableEditing();
        NLog::Write(mLog, NLogCategory::Ui, kUserLevel, "Start automation cycle.");
        return;
    }
    DeleteCycles();
    if (mAutomation != nullptr) {
        // This only waits; the stop itself was given by StopAutomationRequest. An automation that
        // does not end in time is kept and the start is given up, because its thread still uses
        // the object.
        if (mAutomation->IsRunning() && !mAutomation->WaitForEnd(kCycleEndWaitMs)) {
            NLog::Write(mLog, NLogCategory::Ui, 1, "The automation has not ended; no start");
            return;
        }
        mAutomationSubject.store(nullptr);
        mMachine.WatchAutomation(nullptr);
        mAutomation->Subject()->Detach(&mForm);
        NLog::Write(mLog, NLogCategory::Ui, kDebugLevel, "Deleting mAutomationCycle");
        mAutomation.reset();
    }
    NLog::Write(mLog, NLogCategory::Ui, kUserLevel, "Create new NAutomationCycle");
    mAutomation = mMachine.MakeAutomation();
    if (mAutomation == nullptr) {
        return;
    }
    mAutomationRunning = true;
    mForm.Panel().SetAutomationRunning(true);
    // As for a single cycle, the subject is stored and the form attached before Start, so no early
    // event is lost.
    mAutomationSubject.store(mAutomation->Subject());
    mAutomation->Subject()->Attach(&mForm);
    mMachine.WatchAutomation(mAutomation.get());
    mCycleRunning = true;
    mForm.Panel().SetCycleRunning(true);
    if (QWidget* setup = mForm.FindControl("SetupButton")) {
        setup->setEnabled(false);
    }
    mForm.Panel().DisableEditing();
    mAutomation->Start();
    NLog::Write(mLog, NLogCategory::Ui, kUserLevel, "Start automation cycle.");
}

void TJobCycles::StopAutomationRequest() {
    if (!mForm.isVisible() || !mAutomationRunning) {
        return;
    }
    NLog::Write(mLog, NLogCategory::Ui, kUserLevel, "Stop automation request.");
    // The screen is released at once, without waiting for the threads to end. The next start or
    // the destructor does the waiting and destroys the automation or the cell.
    mAutomationRunning = false;
    mForm.Panel().SetAutomationRunning(false);
    mCycleRunning = false;
    mForm.Panel().SetCycleRunning(false);
    mForm.Panel().EnableEditing();
    if (mCell != nullptr) {
        // The cell's cycles stay until the next start; the jobs they hold stay with them.
        DetachCell();
        // The form was detached just before, so values the cell sets from here on while ending are
        // not reported to the screen.
        mCell->RequestStop();
    } else if (mMachine.IsOnline() && mAutomation != nullptr) {
        mAutomation->Stop();
        mForm.Panel().StopRequested() = true;
    }
    SaveJobFile(false);
    // A job the automation still holds as its next job stays alive with it.
    while (!Queue().empty()) {
        NLog::Write(mLog, NLogCategory::Ui, kDebugLevel, "Clearing gJob queue");
        Queue().pop_front();
    }
    NJobFiles::PrunePreviousJobs(mFolders.previousJobs);
    mForm.RequestRedraw();
}

// The automation gets a bare pointer, and the shared one kept here holds the job alive for it
// after the queue has let it go. A null job hands over null and so takes the next job away.
// Without an automation nothing is kept.
void TJobCycles::SetAutomationNextJob(std::shared_ptr<NJob> job) {
    if (mAutomation == nullptr) {
        return;
    }
    mAutomation->SetNextJob(job.get());
    // The previous next job is let go only once the automation no longer names it.
    mAutomationNextJob = std::move(job);
}

void TJobCycles::DetachCell() {
    if (mCell == nullptr) {
        return;
    }
    for (int i = 0; i < TScreenCell::kValueCount; ++i) {
        // The entry is cleared before the detach, so CycleEvent drops an event that comes in
        // between.
        mCellSubjects[static_cast<size_t>(i)].store(nullptr);
        if (NObservable* subject = mCell->Subject(static_cast<TScreenCell::TValue>(i))) {
            subject->Detach(&mForm);
        }
    }
}

// True when no cell is left. On false the cell is still there, detached and told to stop, and the
// caller must not make a new one. The jobs handed to it are released only after the cell is gone,
// since it knows them by bare pointers.
bool TJobCycles::DeleteCell() {
    if (mCell == nullptr) {
        return true;
    }
    DetachCell();
    mCell->RequestStop();
    if (mCell->IsRunning() && !mCell->WaitForEnd(kCycleEndWaitMs)) {
        return false;
    }
    NLog::Write(mLog, NLogCategory::Ui, kDebugLevel, "Deleting mBlocklessCycle");
    mCell.reset();
    // Nothing names the jobs handed to the cell any more.
    mCellNextJob.reset();
    mCellJobDataJob.reset();
    return true;
}

void TJobCycles::SetCellNextJob(std::shared_ptr<NJob> job) {
    if (mCell == nullptr) {
        return;
    }
    // The same order as for the automation: the cell is given the new pointer first, and the job
    // it named before is let go afterwards.
    mCell->SetNextJob(job.get());
    mCellNextJob = std::move(job);
}

void TJobCycles::SetCellJobDataJob(std::shared_ptr<NJob> job) {
    if (mCell == nullptr) {
        return;
    }
    // This job is kept apart from the next job, so replacing one does not release the other.
    mCell->SetJobDataJob(job.get());
    mCellJobDataJob = std::move(job);
}

void TJobCycles::SendCellJobDataCommand(int32_t command) {
    if (mCell != nullptr) {
        mCell->SendJobDataCommand(command);
    }
}

// Runs on the GUI thread while the cell's thread waits in CellEvent. The hook comes first because
// the cycle parameters are filled from the job it loads.
void TJobCycles::CellLoadNextJob() {
    NLog::Write(mLog, NLogCategory::Ui, kUserLevel, "Load Next Job");
    if (mLoadNextJobHook) {
        mLoadNextJobHook();
    }
    EmptyNcAndTemp();
    FillCycleParams();
    if (mCell == nullptr) {
        return;
    }
    if (NCycleParams* params = mForm.GetCycleParams()) {
        mCell->SetCycleParams(params);
    }
    // Later jobs are loaded into the same current job object, so the cell needs its address only
    // once.
    if (mCell->GetCurrentJob() == nullptr) {
        NLog::Write(mLog, NLogCategory::Ui, kUserLevel, "Setting Current Job.");
        mCell->SetCurrentJob(&Job());
    }
}

void TJobCycles::CellEvent(TScreenCell::TValue value) {
    // The cell calls on its own threads while the screen observes it; mCell is not replaced
    // before its subjects are cleared.
    TScreenCell* cell = mCell.get();
    const int32_t code = cell->Read(value);
    // A value of 0 asks for nothing; CellEvent puts values back with Reset once they are taken.
    if (code == 0) {
        return;
    }
    switch (value) {
        case TScreenCell::TValue::ErrorCode:
            // The code stays set: the cell's machine goes to its error state, which only a stop
            // leaves, instead of moving on past what it refused.
            PostJobMessage(&mForm, NJobMessage::StopAutomation);
            break;
        case TScreenCell::TValue::EyeToCut:
            cell->Reset(value);
            SendJobMessage(&mForm, NJobMessage::SelectEye, static_cast<uintptr_t>(code));
            break;
        case TScreenCell::TValue::LoadNextJob:
            // The cell edges the job it is given when this returns: the screen's work is waited
            // for here, on the cell's thread.
            NHandBack::RunOnObjectThread(&mForm, [this] { CellLoadNextJob(); });
            // Put back only after the screen's work is done, so the request stays set until the
            // job is ready.
            cell->Reset(value);
            break;
        case TScreenCell::TValue::CycleOrMachineErrorCode: {
            // Left set as ErrorCode is: the blockless cycle stops its edging cycle on it.
            PostJobMessage(&mForm, NJobMessage::StopAutomation);
            // Without a hook every code is taken as known. A code the hook does not know, say
            // 7777, is reported as message 6000 with 7777 as its argument.
            const int32_t reported = !mKnownError || mKnownError(code) ? code : kUnknownCycleError;
            // The box has to be shown on the GUI thread and must not hold up the cell, so the call
            // is queued and both numbers are copied into it.
            QMetaObject::invokeMethod(
                &mForm,
                [reported, code] {
                    std::vector<NReportArg> args;
                    if (reported != code) {
                        args.emplace_back(int64_t{code});
                    }
                    NProgramErrors::Report(reported, kOkButton, kSource, __LINE__, args);
                },
                Qt::QueuedConnection);
            break;
        }
        case TScreenCell::TValue::QuestionCode: {
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Blockless cycle has a question {%d}",
                        static_cast<int>(code));
            cell->Reset(value);
            // With messages on, the operator answers and CycleMessage resumes the edging cycle.
            // With messages off, the rules of AnswerCycleQuestion decide right here on the cell's
            // thread, and the cycle is resumed at once.
            if (Settings().DisplayMessages != 0) {
                PostJobMessage(&mForm, NJobMessage::CycleQuestion, static_cast<uintptr_t>(code));
            } else if (std::unique_ptr<TScreenCycle> edging = cell->EdgingCycleView()) {
                AnswerCycleQuestion(static_cast<uint32_t>(code), edging.get(), AnswerSettings());
                edging->Resume();
            }
            break;
        }
        case TScreenCell::TValue::GetJobData: {
            cell->Reset(value);
            // Copied on the cell's thread, so the queued call does not depend on what the cell
            // reads next.
            const std::string barcode = cell->GetBarcode();
            QMetaObject::invokeMethod(
                &mForm,
                [this, barcode] {
                    if (mBarcodeHook) {
                        mBarcodeHook(barcode);
                    }
                },
                Qt::QueuedConnection);
            break;
        }
    }
}

// Runs on the GUI thread while the automation's thread waits for it. When it returns, the
// automation has either its parameters, first eye and job, or, when the job breaks the limits, the
// job-data error in their place.
void TJobCycles::AutomationLoadNextJob() {
    if (mLoadNextJobHook) {
        mLoadNextJobHook();
    }
    EmptyNcAndTemp();
    if (mAutomation == nullptr) {
        return;
    }
    if (mForm.CheckLimitations()) {
        FillCycleParams();
        if (NCycleParams* params = mForm.GetCycleParams()) {
            mAutomation->SetCycleParams(params);
        }
        NLog::Write(mLog, NLogCategory::Ui, kUserLevel, "Setting First Eye: %d",
                    static_cast<int>(Settings().AutomationFirstEye));
        mAutomation->SetFirstEye(Settings().AutomationFirstEye);
        if (mAutomation->GetCurrentJob() == nullptr) {
            NLog::Write(mLog, NLogCategory::Ui, kUserLevel, "Setting Current Job.");
            mAutomation->SetCurrentJob(&Job());
        }
    } else {
        mAutomation->SetJobDataError(true);
    }
}

// Runs on the automation's thread. Numbers and texts are read from the automation here and copied
// into the work for the screen, which may run later, when the automation has moved on or is gone.
void TJobCycles::AutomationEvent(NHint hint) {
    TScreenAutomation* automation = mAutomation.get();
    NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Automation event received (%d)",
                static_cast<int>(hint));
    const bool display = Settings().DisplayMessages != 0;
    // Queues the work for the GUI thread and returns without waiting, so it suits reports but not
    // the next job, whose result the automation needs at once.
    auto onScreen = [this](std::function<void()> work) {
        QMetaObject::invokeMethod(&mForm, std::move(work), Qt::QueuedConnection);
    };
    switch (hint) {
        case kQuestionHint:
        case kToolPathErrorHint: {
            NLog::Write(
                mLog, NLogCategory::Ui, kEventLevel,
                hint == kQuestionHint ? "Cycle has a question" : "Cycle has Toolpath error");
            std::unique_ptr<TScreenCycle> edging = automation->EdgingCycleView();
            // No edging cycle means that the question has lost its asker; it is dropped without a
            // message.
            if (edging == nullptr) {
                break;
            }
            const int32_t code = hint == kQuestionHint ? edging->GetCurrentPhaseKind()
                                                       : edging->GetToolPathErrorCode();
            if (display) {
                PostJobMessage(&mForm, NJobMessage::CycleQuestion, static_cast<uintptr_t>(code));
            } else {
                // Nobody stands at the machine: the screen's own answer, then on.
                AnswerCycleQuestion(static_cast<uint32_t>(code), edging.get(), AnswerSettings());
                edging->Resume();
            }
            break;
        }
        case kPausedHint:
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Cycle paused");
            PostJobMessage(&mForm, NJobMessage::CyclePaused);
            break;
        case 3001: {
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Barcode read");
            const std::string barcode = automation->GetLastBarcode();
            onScreen([this, barcode] {
                if (mBarcodeHook) {
                    mBarcodeHook(barcode);
                }
            });
            break;
        }
        case 3002:
            // The automation reads the job (or the refusal) when this returns: the screen's
            // work is waited for here, on the automation's thread.
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Load Next Job");
            // A queued call would let the automation go on with the old parameters.
            NHandBack::RunOnObjectThread(&mForm, [this] { AutomationLoadNextJob(); });
            break;
        case 3003:
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Redraw eye data");
            onScreen([this] {
                // The eye is switched first, because FillCycleParams works on the active eye.
                if (mForm.mEyeItem != nullptr) {
                    mForm.mEyeItem->KeyPress(NKeyCode::Increment);
                }
                FillCycleParams();
                mForm.RequestRedraw();
            });
            break;
        case 3004: {
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Automation Msg");
            const int32_t code = automation->GetErrorNumber();
            onScreen([this, code] { Ask(code, kOkButton); });
            break;
        }
        case 3005: {
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Automation ERROR");
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Stopping Automation...");
            // The stop is posted ahead of the error box, so stopping does not wait for the
            // operator to close it.
            PostJobMessage(&mForm, NJobMessage::StopAutomation);
            const int32_t code = automation->GetErrorNumber();
            onScreen([this, code] {
                mMachine.ShowTowerLight(kRedLight, true);
                Ask(code, kOkButton);
                mMachine.ShowTowerLight(1, false);
            });
            break;
        }
        case 3006:
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Clear Job Queue");
            onScreen([this] {
                // Emptied on the GUI thread, where the screen uses the queue; the log gets a line
                // for each job dropped.
                while (!Queue().empty()) {
                    NLog::Write(mLog, NLogCategory::Ui, kDebugLevel, "Clearing gJob queue");
                    Queue().pop_front();
                }
            });
            break;
        case 3007: {
            const int32_t trays = automation->GetTrayCount();
            onScreen([this, trays] {
                auto* edit = qobject_cast<QLineEdit*>(mForm.FindControl("TrayCountEdit"));
                const QString text = QString::number(trays);
                // An unchanged number is not written again, so the field sends no change signal
                // for it.
                if (edit != nullptr && edit->text() != text) {
                    edit->setText(text);
                }
            });
            break;
        }
        case 3008:
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Updating Cycle Stats");
            onScreen([this] {
                // The automation's edging cycles do not pass through FinishCycle, so their jobs
                // are counted here.
                const NCycleParams* params = mForm.GetCycleParams();
                UpdateCycleStats(Job(), params != nullptr && params->IsFullRimFrame(), mStats);
            });
            break;
        case 3009:
            NLog::Write(mLog, NLogCategory::Ui, kEventLevel, "Initialize DCS");
            onScreen([this] {
                if (mRestartHostHook) {
                    mRestartHostHook();
                }
            });
            break;
        default:
            break;
    }
}
