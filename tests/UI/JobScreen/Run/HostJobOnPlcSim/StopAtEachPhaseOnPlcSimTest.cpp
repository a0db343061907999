// A Stop touched in each phase of the shipped demo jobs, with and without a Pause touched before
// it: the job typed by its number on the job screen (read from the data folder's jobs, as the
// program reads 0101 and 0102), polishing ticked as the operator ticks it, Start touched, and
// the Stop touched once the phase's program runs on plcsim. Each stopped cycle ends with the
// spindle standing, the machine unlocked, and the machine ready for the next cycle after one
// Reset at most.
//
// Every step waits for the state it needs; nothing waits for a fixed time.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "Comm/DCS/DcsHostLink.h"
#include "Comm/DCSParse/DcsContext.h"
#include "Comm/Frames/CDatabase.h"
#include "JobScreen/JobScreenFixture.h"
#include "JobScreen/Run/ShippedScreenRig.h"
#include "UI/App/MachineCycles.h"
#include "UI/Items/CheckItems.h"
#include "UI/Items/KeyCodes.h"
#include "UI/JobScreen/Run/JobCycles.h"
#include "UI/JobScreen/Run/JobScreenRun.h"
#include "src/cycles/edging/NEdgingCycle.h"
#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/machine/BnrMotionSystem.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NProbingSystem.h"
#include "src/machine/parts/NSpindle.h"

namespace stopphases {

// Bounds of the waits, program milliseconds: the job's load, the Start panel, the cycle.
constexpr uint32_t kLoadMs = 120000;
constexpr uint32_t kPanelMs = 60000;
constexpr uint32_t kCycleEndMs = 30000000;
// The polled spindle state follows the PLC's within a few of its polls.
constexpr uint32_t kSpindleMs = 15000;

struct StopCase {
    const char* job;
    // The phase as the cycle names it, "Executing <phase>".
    const char* phase;
    // Pause touched during the roughing, before the Stop.
    bool pause;
    // After the stop, Start touched again: the recut finishes the edge before it polishes.
    bool restart = false;
};

std::string CaseName(const testing::TestParamInfo<StopCase>& info) {
    std::string name = std::string("Job") + info.param.job + "_";
    for (const char* c = info.param.phase; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            name += *c;
        }
    }
    return name + (info.param.pause ? "_AfterPause" : "") +
           (info.param.restart ? "_ThenStart" : "");
}

bool RunUntil(const std::function<bool()>& done, uint32_t programMs) {
    return testsupport::EventuallyWithin(
        [&] {
            QCoreApplication::processEvents();
            return done();
        },
        programMs);
}

class StopAtEachPhaseOnPlcSim : public jobrunplc::ShippedScreenRig,
                                public testing::WithParamInterface<StopCase> {
protected:
    // A stop lands in the phase's program only while it runs: the machine's program time.
    double NcTimeFactor() const override { return 1.0; }

    void SetUp() override {
        ShippedScreenRig::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The shipped demo jobs in the data folder's jobs, as the run folder holds them, and
        const std::filesystem::path jobs =
            std::filesystem::path(TARVO_SHIPPED_SETUP_DIR).parent_path() / "jobs";
        std::filesystem::create_directories("jobs");
        for (const char* job : {"0101", "0102"}) {
            std::filesystem::copy_file(jobs / (std::string(job) + ".job"),
                                       std::filesystem::path("jobs") / (std::string(job) + ".job"),
                                       std::filesystem::copy_options::overwrite_existing);
        }
        // Their frames, which the jobs name by maker and model, from the frame library.
        std::filesystem::copy(
            std::filesystem::path(TARVO_SHIPPED_SETUP_DIR).parent_path() / "Frames", "Frames",
            std::filesystem::copy_options::recursive |
                std::filesystem::copy_options::overwrite_existing);
        DcsSettings settings;
        mContext.SetDataFolder(std::filesystem::current_path().string());
        mContext.SetSettings(settings);
        mFrames = std::make_unique<CDatabase>(mContext);
        mContext.SetFrameMerger(mFrames.get());
        mLink = std::make_unique<DcsHostLink>(mContext);
    }

    void TearDown() override {
        mLink.reset();
        mContext.SetFrameMerger(nullptr);
        mFrames.reset();
        ShippedScreenRig::TearDown();
    }

    // The phase the cycle executes (its last "Executing" line), read on from where the last look
    // ended.
    const std::string& ExecutedPhase() {
        std::ifstream in(
            mLog /
            std::filesystem::path(NLog::GetCategoryPath(NLogCategory::Cycle)).filename().string());
        in.seekg(static_cast<std::streamoff>(mCycleRead));
        std::string line;
        while (std::getline(in, line)) {
            if (in.eof()) {
                break;  // a line still being written
            }
            mCycleRead += line.size() + 1;
            const size_t at = line.find("EdgingCycle: Executing ");
            if (at != std::string::npos && line.find("Executing Phases") == std::string::npos) {
                mExecuted = line.substr(at + 23);
            }
        }
        return mExecuted;
    }

    // The cycle executes the phase and its program runs on the machine: the motion system runs
    // a cutting program, a probing program has lowered the probe unit.
    bool PhaseProgramRuns(const std::string& phase) {
        const bool runs = phase == "Probing" ? mMachine->GetProbingSystem()->IsProbeLowered()
                                             : mMachine->GetMotionBoard()->IsBusy();
        return runs && ExecutedPhase() == phase;
    }

    // After the stop, Start touched again on the lens the stop left in the chuck: the recut's
    // first cutting phase is the finishing, and no polishing runs before it.
    void StartAgainFinishesFirst(jobtest::FakeEnvironment& environment, TJobForm& form,
                                 QPushButton* panel, TJobScreenRun& run) {
        ASSERT_EQ(Control("<Workpiece kind=\"lens\" front-radius=\"132.50\" back-radius=\"176.67\" "
                          "ct=\"4.00\" diameter=\"70\"/>")
                      .find("Error"),
                  std::string::npos);
        ASSERT_TRUE(gJob->GetRightEye()->IsRecut());
        // The screen's environment is the rig's, which does not follow the machine's lock: the
        // panel is shown the lock the stopped cycle held and let go, as the machine's would show
        // it.
        environment.locked = true;
        form.Panel().StartStopButtonTimerTimer();
        environment.locked = false;
        form.Panel().StartStopButtonTimerTimer();
        ASSERT_TRUE(RunUntil(
            [&form] { return form.Panel().GetPanelState() == TStartStopPanel::TPanelState::Green; },
            kPanelMs));
        const size_t againFrom = CycleLog().size();
        const size_t uiFrom = mLog.Read(NLogCategory::Ui).size();
        panel->click();
        ASSERT_TRUE(RunUntil([&run] { return run.Cycles().IsCycleRunning(); }, kPanelMs))
            << mLog.Read(NLogCategory::Ui).substr(uiFrom);
        ASSERT_TRUE(RunUntil(
            [&] {
                return CycleLog().find("Executing Finishing\n", againFrom) != std::string::npos ||
                       !run.Cycles().IsCycleRunning();
            },
            kCycleEndMs));
        const std::string again = CycleLog().substr(againFrom);
        const size_t finishing = again.find("Executing Finishing\n");
        EXPECT_NE(finishing, std::string::npos) << "the recut did not finish the edge\n" << again;
        EXPECT_EQ(again.substr(0, finishing).find("polishing"), std::string::npos) << again;
        ASSERT_TRUE(run.Cycles().IsCycleRunning());
        panel->click();
        ASSERT_TRUE(RunUntil([&run] { return !run.Cycles().IsCycleRunning(); }, kCycleEndMs));
        ASSERT_TRUE(run.Cycles().GetCycle()->WaitForEnd(kCycleEndMs));
        QCoreApplication::processEvents();
    }

    size_t mCycleRead = 0;
    std::string mExecuted;
    DcsContext mContext;
    std::unique_ptr<CDatabase> mFrames;
    std::unique_ptr<DcsHostLink> mLink;
};

TEST_P(StopAtEachPhaseOnPlcSim, TheStoppedCycleEndsWithTheSpindleStandingAndTheMachineReady) {
    ASSERT_FALSE(HasFatalFailure());
    const StopCase& c = GetParam();
    jobtest::FakeEnvironment environment;
    PrepareEnvironment(environment);
    ASSERT_FALSE(HasFatalFailure());
    environment.ready = true;

    jobtest::RecordingErrors errors;
    uitest::ScriptedBoxes boxes;
    TScreenContext context = screentest::ProgramContext();
    TJobForm form(context, environment);
    uint32_t tick = GetMilliseconds() + 1000;
    form.SetTickSource([&tick] { return tick; });
    FillScreen(form);
    form.show();
    TJobScreenRun::TOptions options;
    DcsHostLink* link = mLink.get();
    options.jobRequests = link;
    const std::unique_ptr<TJobScreenRun> made =
        MakeMachineJobScreenRun(form, mContext, *mMachine, std::move(options));
    TJobScreenRun& run = *made;

    // The job by its number, polishing ticked; plcsim holds the demo lens.
    form.FocusItem(form.Fields().mJobNumberItem);
    for (char key : std::string(c.job) + "E") {
        form.KeypadKey(key == 'E' ? NKeyCode::Enter : static_cast<uint16_t>(key));
        tick += 500;
        form.KeypressTimerTimer();
    }
    ASSERT_TRUE(RunUntil([&c] { return std::string(gJob->GetNumber()) == c.job; }, kLoadMs))
        << "errors reported: " << errors.codes.size();
    auto* polish = qobject_cast<QCheckBox*>(form.FindControl("PolishCheckBox"));
    ASSERT_NE(polish, nullptr);
    if (std::string(c.phase).find("polishing") != std::string::npos && !polish->isChecked()) {
        // The touch on the box, as its item takes it.
        ASSERT_TRUE(polish->isEnabled()) << "the material polishes on the shipped wheel";
        form.Fields().mPolishItem->KeyPress(NKeyCode::Increment);
        QCoreApplication::processEvents();
        ASSERT_TRUE(polish->isChecked());
        ASSERT_TRUE(gJob->GetRightEye()->GetFinishedLens()->GetEdge()->IsPolish());
    }
    ASSERT_EQ(Control("<Workpiece kind=\"lens\" front-radius=\"132.50\" back-radius=\"176.67\" "
                      "ct=\"4.00\" diameter=\"70\"/>")
                  .find("Error"),
              std::string::npos);

    auto* panel = qobject_cast<QPushButton*>(form.FindControl("StartStopPanel"));
    auto* pause = qobject_cast<QPushButton*>(form.FindControl("PauseButton"));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(pause, nullptr);
    ASSERT_TRUE(RunUntil(
        [&form] { return form.Panel().GetPanelState() == TStartStopPanel::TPanelState::Green; },
        kPanelMs))
        << "job valid " << gJob->IsValid() << ", panel "
        << static_cast<int>(form.Panel().GetPanelState()) << ", errors " << errors.codes.size()
        << " " << (errors.codes.empty() ? 0 : errors.codes.front()) << ", boxes "
        << boxes.Shown().size() << " " << (boxes.Shown().empty() ? "" : boxes.Shown().front().text)
        << "\n"
        << mLog.Read(NLogCategory::Ui);
    const size_t cycleFrom = CycleLog().size();
    mCycleRead = cycleFrom;
    panel->click();
    ASSERT_TRUE(RunUntil([&run] { return run.Cycles().IsCycleRunning(); }, kPanelMs));
    TScreenCycle* cycle = run.Cycles().GetCycle();
    ASSERT_NE(cycle, nullptr);

    // The Pause, touched while the roughing runs; the cycle pauses at its pause point, where the
    // operator resumes it, unless the Stop comes first.
    if (c.pause) {
        ASSERT_TRUE(RunUntil(
            [&] {
                return CycleLog().find("Executing Roughing\n", cycleFrom) != std::string::npos &&
                       pause->isEnabled();
            },
            kCycleEndMs));
        pause->click();
    }
    const std::string phase = c.phase;
    const bool beforePausePoint = phase == "Roughing" || phase == "Probing";
    if (c.pause && !beforePausePoint) {
        ASSERT_TRUE(RunUntil(
            [&] {
                return pause->isEnabled() && run.Cycles().IsCycleRunning() &&
                       CycleLogged("Executing Pausing\n");
            },
            kCycleEndMs));
        ASSERT_TRUE(RunUntil([&] { return pause->text() == "Resume"; }, kCycleEndMs));
        pause->click();
    }

    // The Stop, touched while the phase's program runs.
    auto* edging = dynamic_cast<TEdgingScreenCycle*>(cycle);
    ASSERT_NE(edging, nullptr);
    const size_t sysFrom = SysLog().size();
    ASSERT_TRUE(RunUntil([&] { return PhaseProgramRuns(phase) || !run.Cycles().IsCycleRunning(); },
                         kCycleEndMs))
        << phase;
    ASSERT_TRUE(run.Cycles().IsCycleRunning()) << "the cycle ended before its " << phase << "\n"
                                               << CycleLog().substr(cycleFrom);
    panel->click();
    ASSERT_TRUE(RunUntil([&run] { return !run.Cycles().IsCycleRunning(); }, kCycleEndMs));
    ASSERT_TRUE(cycle->WaitForEnd(kCycleEndMs));
    QCoreApplication::processEvents();

    // The spindle stands and the machine is unlocked; ready at once or after one Reset.
    const bool standing =
        testsupport::EventuallyWithin([&] { return mMachine->GetSpindle()->IsOff(); }, kSpindleMs);
    EXPECT_TRUE(standing) << "spindle still turning after the stop\n" << SysLog().substr(sysFrom);
    EXPECT_FALSE(mMachine->IsLocked());
    const int32_t machineError = edging->GetCycle().GetMachineErrorCode();
    EXPECT_EQ(machineError, 0) << SysLog().substr(sysFrom);
    int resets = 0;
    if (mMachine->GetState() != NPart::PART_READY || !mMachine->IsReadyToStartACycle(false, true)) {
        const size_t resetFrom = SysLog().size();
        std::printf("before the Reset: machine state %d, error %d\n%s\n",
                    static_cast<int>(mMachine->GetState()),
                    static_cast<int>(mMachine->GetErrorCode()), SysLog().substr(sysFrom).c_str());
        ++resets;
        ASSERT_TRUE(StartAndWait());
        EXPECT_NE(SysLog().find("Machine READY to operate", resetFrom), std::string::npos);
    }
    EXPECT_EQ(mMachine->GetState(), NPart::PART_READY);
    EXPECT_TRUE(mMachine->IsReadyToStartACycle(false, true));
    std::printf("stop table: job %s, %s, %s: spindle %s, machine error %d, resets %d\n", c.job,
                c.phase, c.pause ? "after a pause" : "no pause", standing ? "stopped" : "TURNING",
                static_cast<int>(machineError), resets);
    if (c.restart) {
        StartAgainFinishesFirst(environment, form, panel, run);
    }
}

INSTANTIATE_TEST_SUITE_P(
    DemoJobs, StopAtEachPhaseOnPlcSim,
    testing::Values(StopCase{"0101", "Roughing", false}, StopCase{"0101", "Roughing", true},
                    StopCase{"0101", "Probing", false}, StopCase{"0101", "Probing", true},
                    StopCase{"0101", "Finishing", false}, StopCase{"0101", "Finishing", true},
                    StopCase{"0101", "Dry polishing", false},
                    StopCase{"0101", "Dry polishing", true}, StopCase{"0102", "Roughing", false},
                    StopCase{"0102", "Roughing", true}, StopCase{"0102", "Probing", false},
                    StopCase{"0102", "Probing", true}, StopCase{"0102", "Finishing", false},
                    StopCase{"0102", "Finishing", true}, StopCase{"0102", "Dry polishing", false},
                    StopCase{"0102", "Dry polishing", true}, StopCase{"0102", "Drilling", false},
                    StopCase{"0102", "Drilling", true}, StopCase{"0101", "Finishing", false, true}),
    CaseName);

}  // namespace stopphases
