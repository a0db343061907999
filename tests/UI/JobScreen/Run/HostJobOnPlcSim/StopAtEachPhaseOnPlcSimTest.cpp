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
#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Comm/DCS/DcsHostLink.h"
#include "Comm/DCSParse/DcsContext.h"
#include "Comm/Frames/CDatabase.h"
#include "HostLinkScreenRig.h"
#include "JobScreen/JobScreenFixture.h"
#include "JobScreen/Run/ShippedScreenRig.h"
#include "UI/App/MachineCycles.h"
#include "UI/App/MachineShutdownActions.h"
#include "UI/App/ShutdownAfterCycle.h"
#include "UI/Items/CheckItems.h"
#include "UI/Items/KeyCodes.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/JobScreen/Run/JobCycles.h"
#include "UI/JobScreen/Run/JobScreenRun.h"
#include "UI/Shell/Busyboxform.h"
#include "UI/Shell/Shutdownunit.h"
#include "platform/pvi/wire/WireSocket.h"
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

using jobrunplc::kCycleEndMs;
using jobrunplc::kPanelMs;
using jobrunplc::RunUntil;

// The bound of a wait for the job's load, program milliseconds.
constexpr uint32_t kLoadMs = 120000;
// The polled spindle state follows the PLC's within a few of its polls.
constexpr uint32_t kSpindleMs = 15000;
// The PLC's "Spindle is moving while door is open" as the operator is told it, and its
// "Spindle is not allowed to move if splashguard or cover is open" (a program that starts its
// spindle after the door was opened, between two of its blocks).
constexpr int32_t kDoorOpenError = 40146;
constexpr int32_t kSpindleBehindOpenDoorError = 40145;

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

class StopAtEachPhaseOnPlcSim : public jobrunplc::HostLinkScreenRig,
                                public testing::WithParamInterface<StopCase> {
protected:
    // A stop lands in the phase's program only while it runs: the machine's program time.
    double NcTimeFactor() const override { return 1.0; }

    void SetUp() override {
        HostLinkScreenRig::SetUp();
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
        mScreen.reset();
        mLink.reset();
        mContext.SetFrameMerger(nullptr);
        mFrames.reset();
        HostLinkScreenRig::TearDown();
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
    void StartAgainFinishesFirst(TJobForm& form, QPushButton* panel, TJobScreenRun& run) {
        ASSERT_TRUE(HoldDemoLens());
        ASSERT_TRUE(gJob->GetRightEye()->IsRecut());
        // The screen's environment is the rig's, which does not follow the machine's lock: the
        // panel is shown the lock the stopped cycle held and let go, as the machine's would show
        // it.
        mEnvironment.locked = true;
        form.Panel().StartStopButtonTimerTimer();
        mEnvironment.locked = false;
        form.Panel().StartStopButtonTimerTimer();
        ASSERT_TRUE(mScreen->RunUntilGreen());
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
        ASSERT_TRUE(mScreen->RunUntilEnded(*run.Cycles().GetCycle()));
    }

    // The job screen on the rig's machine, the job typed by its number, polishing ticked for a
    // polishing phase, Start touched: the cycle runs.
    struct StartedScreen : Screen {
        using Screen::Screen;
        QPushButton* panel = nullptr;
        QPushButton* pause = nullptr;
        size_t cycleFrom = 0;
    };

    void StartCycle(const char* job, const char* phase) {
        mScreen = std::make_unique<StartedScreen>(*this);
        StartedScreen& screen = *mScreen;
        TJobForm& form = screen.form;
        TJobScreenRun& run = *screen.run;

        // The job by its number, polishing ticked; plcsim holds the demo lens.
        screen.TypeJob(job);
        ASSERT_TRUE(RunUntil([job] { return std::string(gJob->GetNumber()) == job; }, kLoadMs))
            << "errors reported: " << screen.errors.codes.size();
        auto* polish = qobject_cast<QCheckBox*>(form.FindControl("PolishCheckBox"));
        ASSERT_NE(polish, nullptr);
        if (std::string(phase).find("polishing") != std::string::npos && !polish->isChecked()) {
            // The touch on the box, as its item takes it.
            ASSERT_TRUE(polish->isEnabled()) << "the material polishes on the shipped wheel";
            form.Fields().mPolishItem->KeyPress(NKeyCode::Increment);
            QCoreApplication::processEvents();
            ASSERT_TRUE(polish->isChecked());
            ASSERT_TRUE(gJob->GetRightEye()->GetFinishedLens()->GetEdge()->IsPolish());
        }
        ASSERT_TRUE(HoldDemoLens());

        screen.panel = screen.StartPanel();
        screen.pause = qobject_cast<QPushButton*>(form.FindControl("PauseButton"));
        ASSERT_NE(screen.panel, nullptr);
        ASSERT_NE(screen.pause, nullptr);
        const jobtest::RecordingErrors& errors = screen.errors;
        const uitest::ScriptedBoxes& boxes = screen.boxes;
        ASSERT_TRUE(screen.RunUntilGreen())
            << "job valid " << gJob->IsValid() << ", panel "
            << static_cast<int>(form.Panel().GetPanelState()) << ", errors " << errors.codes.size()
            << " " << (errors.codes.empty() ? 0 : errors.codes.front()) << ", boxes "
            << boxes.Shown().size() << " "
            << (boxes.Shown().empty() ? "" : boxes.Shown().front().text) << "\n"
            << mLog.Read(NLogCategory::Ui);
        screen.cycleFrom = CycleLog().size();
        mCycleRead = screen.cycleFrom;
        screen.panel->click();
        ASSERT_TRUE(RunUntil([&run] { return run.Cycles().IsCycleRunning(); }, kPanelMs));
        ASSERT_NE(run.Cycles().GetCycle(), nullptr);
    }

    // The case's cycle started, and on into the case's phase: its program runs.
    void StartCycleIntoItsPhase(const StopCase& c) {
        StartCycle(c.job, c.phase);
        ASSERT_FALSE(HasFatalFailure());
        TJobScreenRun& run = *mScreen->run;
        const std::string phase = c.phase;
        ASSERT_TRUE(RunUntil(
            [&] { return PhaseProgramRuns(phase) || !run.Cycles().IsCycleRunning(); }, kCycleEndMs))
            << phase;
        ASSERT_TRUE(run.Cycles().IsCycleRunning()) << "the cycle ended before its " << phase;
    }

    std::unique_ptr<StartedScreen> mScreen;

    size_t mCycleRead = 0;
    std::string mExecuted;
    std::unique_ptr<CDatabase> mFrames;
};

TEST_P(StopAtEachPhaseOnPlcSim, TheStoppedCycleEndsWithTheSpindleStandingAndTheMachineReady) {
    ASSERT_FALSE(HasFatalFailure());
    const StopCase& c = GetParam();
    StartCycle(c.job, c.phase);
    ASSERT_FALSE(HasFatalFailure());
    TJobScreenRun& run = *mScreen->run;
    QPushButton* panel = mScreen->panel;
    QPushButton* pause = mScreen->pause;
    const size_t cycleFrom = mScreen->cycleFrom;
    TScreenCycle* cycle = run.Cycles().GetCycle();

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
    ASSERT_TRUE(mScreen->RunUntilEnded(*cycle));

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
        StartAgainFinishesFirst(mScreen->form, panel, run);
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

// Watches plcsim from a control connection of its own, every few real milliseconds, for the
// front door commanded open (request 52's Status 0) while the spindle turns (BRInput[2], the
// spindle stopped, 0).
class DoorUnderSpindleWatch {
public:
    explicit DoorUnderSpindleWatch(uint16_t port) : mThread([this, port] { Run(port); }) {}
    ~DoorUnderSpindleWatch() { Stop(); }
    DoorUnderSpindleWatch(const DoorUnderSpindleWatch&) = delete;
    DoorUnderSpindleWatch& operator=(const DoorUnderSpindleWatch&) = delete;

    void Stop() {
        mStop.store(true);
        if (mThread.joinable()) {
            mThread.join();
        }
    }
    int Crossings() const { return mCrossings.load(); }
    int Looks() const { return mLooks.load(); }
    bool DoorSeenOpen() const { return mDoorOpen.load(); }

private:
    static std::string Ask(int fd, const std::string& request) {
        if (!wire::SendAll(fd, request.data(), request.size())) {
            return std::string();
        }
        std::string reply;
        while (reply.size() < 2 || reply.compare(reply.size() - 2, 2, "/>") != 0) {
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, 5000) <= 0) {
                return std::string();
            }
            char buffer[256];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                return std::string();
            }
            reply.append(buffer, static_cast<size_t>(n));
        }
        return reply;
    }

    void Run(uint16_t port) {
        std::string error;
        const int fd = wire::ConnectTcp("127.0.0.1", port, 5000, error);
        if (fd < 0) {
            return;
        }
        while (!mStop.load()) {
            const std::string door =
                Ask(fd, "<Get var=\"BRRequestStatus\" index=\"52\" field=\"Status\"/>");
            const std::string standing = Ask(fd, "<Get var=\"BRInput\" index=\"2\"/>");
            if (door.empty() || standing.empty()) {
                break;
            }
            ++mLooks;
            const bool open = door == "<Value=\"0\"/>";
            mDoorOpen.store(mDoorOpen.load() || open);
            if (open && standing == "<Value=\"0\"/>") {
                ++mCrossings;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        ::close(fd);
    }

    std::atomic<bool> mStop{false};
    std::atomic<int> mCrossings{0};
    std::atomic<int> mLooks{0};
    std::atomic<bool> mDoorOpen{false};
    std::thread mThread;
};

// The program's shutdown without its end: the controller is not shut down and nothing powers
// off, so the rig's plcsim stays to be looked at.
class RigShutdownActions : public TMachineShutdownActions {
public:
    explicit RigShutdownActions(NMachine* machine)
        : TMachineShutdownActions(machine, std::filesystem::current_path().string(), false, {}) {}
    void ShutDownControl() override {}
};

// A shutdown asked for (as another program asks it) while the phase's program runs: the cycle
// is stopped first, the spindle stands before the front door is commanded open, and the door is
// open at the end with the machine stopped.
using ShutdownRequestAtEachPhaseOnPlcSim = StopAtEachPhaseOnPlcSim;

TEST_P(ShutdownRequestAtEachPhaseOnPlcSim, StopsTheCycleAndOpensTheDoorOnlyOnceTheSpindleStands) {
    ASSERT_FALSE(HasFatalFailure());
    const StopCase& c = GetParam();
    StartCycleIntoItsPhase(c);
    ASSERT_FALSE(HasFatalFailure());
    TJobScreenRun& run = *mScreen->run;
    TJobForm& form = mScreen->form;

    RigShutdownActions actions(mMachine.get());
    TBusyBoxScreen busyBox(nullptr);
    TShutdownForm shutdownForm(actions, &busyBox, nullptr);
    TShutdownAfterCycle request(TShutdownAfterCycle::ProgramSteps(
        &form, nullptr, [&shutdownForm] { shutdownForm.ShutDownClick(); }));
    const size_t sysFrom = SysLog().size();
    DoorUnderSpindleWatch watch(mPlc->ControlPort());
    ASSERT_TRUE(RunUntil([&watch] { return watch.Looks() > 0; }, kPanelMs));
    request.Request();
    ASSERT_TRUE(RunUntil([&request] { return request.IsDone(); }, kCycleEndMs));
    // The door's opening (the machine's stop's last step) has been looked at.
    const int looksAfter = watch.Looks() + 3;
    ASSERT_TRUE(RunUntil([&] { return watch.Looks() > looksAfter; }, kPanelMs));
    watch.Stop();

    EXPECT_EQ(watch.Crossings(), 0) << "the door was commanded open under the turning spindle\n"
                                    << SysLog().substr(sysFrom);
    EXPECT_TRUE(watch.DoorSeenOpen()) << "the shutdown's stop leaves the door open";
    EXPECT_FALSE(run.Cycles().IsCycleRunning());
    EXPECT_EQ(mMachine->GetState(), NPart::PART_STOPPED);
    EXPECT_TRUE(mMachine->GetSpindle()->IsOff());
    EXPECT_EQ(SysLog().find("Spindle with the door open", sysFrom), std::string::npos);
    std::printf("shutdown table: job %s, %s: door under the spindle %d times in %d looks\n", c.job,
                c.phase, watch.Crossings(), watch.Looks());
}

// A phase of each kind the demo jobs run after their start, a stop landing in it without a
// pause.
const auto kOnePhaseOfEachKind =
    testing::Values(StopCase{"0101", "Probing", false}, StopCase{"0101", "Roughing", false},
                    StopCase{"0101", "Finishing", false}, StopCase{"0101", "Dry polishing", false},
                    StopCase{"0102", "Drilling", false});

INSTANTIATE_TEST_SUITE_P(DemoJobs, ShutdownRequestAtEachPhaseOnPlcSim, kOnePhaseOfEachKind,
                         CaseName);

// The front door pulled open by hand while the phase's program runs (plcsim's interlock stops
// the spindle and the motion and raises its error): the cycle ends in that error, told by its
// own number (not as an unknown cycle error), the spindle stands, the machine is unlocked, and
// one Reset makes it ready again.
using DoorOpenedByHandAtEachPhaseOnPlcSim = StopAtEachPhaseOnPlcSim;

TEST_P(DoorOpenedByHandAtEachPhaseOnPlcSim,
       TheCycleEndsInThePlcErrorAndOneResetMakesTheMachineReady) {
    ASSERT_FALSE(HasFatalFailure());
    const StopCase& c = GetParam();
    StartCycleIntoItsPhase(c);
    ASSERT_FALSE(HasFatalFailure());
    TJobScreenRun& run = *mScreen->run;
    TScreenCycle* cycle = run.Cycles().GetCycle();
    auto* edging = dynamic_cast<TEdgingScreenCycle*>(cycle);
    ASSERT_NE(edging, nullptr);
    const size_t sysFrom = SysLog().size();
    ASSERT_EQ(Control("<Fault kind=\"opened-by-hand\" part=\"door\"/>"), "<Ok/>");
    ASSERT_TRUE(cycle->WaitForEnd(kCycleEndMs));
    ASSERT_TRUE(RunUntil([&run] { return !run.Cycles().IsCycleRunning(); }, kCycleEndMs));
    QCoreApplication::processEvents();

    const bool standing =
        testsupport::EventuallyWithin([&] { return mMachine->GetSpindle()->IsOff(); }, kSpindleMs);
    EXPECT_TRUE(standing) << SysLog().substr(sysFrom);
    EXPECT_FALSE(mMachine->IsLocked());
    EXPECT_TRUE(edging->GetCycle().IsInError());
    const int32_t machineError = edging->GetCycle().GetMachineErrorCode();
    const int32_t cycleError = edging->GetCycle().GetCycleErrorCode();
    const auto doorError = [](int32_t n) {
        return n == kDoorOpenError || n == kSpindleBehindOpenDoorError;
    };
    EXPECT_TRUE(doorError(machineError) || doorError(cycleError))
        << "machine error " << machineError << ", cycle error " << cycleError << "\n"
        << SysLog().substr(sysFrom);
    ASSERT_TRUE(StartAndWait()) << SysLog().substr(sysFrom);
    EXPECT_EQ(mMachine->GetState(), NPart::PART_READY);
    EXPECT_TRUE(mMachine->IsReadyToStartACycle(false, true));
    std::printf("door table: job %s, %s: spindle %s, machine error %d, cycle error %d\n", c.job,
                c.phase, standing ? "stopped" : "TURNING", static_cast<int>(machineError),
                static_cast<int>(cycleError));
}

INSTANTIATE_TEST_SUITE_P(DemoJobs, DoorOpenedByHandAtEachPhaseOnPlcSim, kOnePhaseOfEachKind,
                         CaseName);

// The E-stop pressed while the phase's program runs, then released: the cycle ends, the spindle
// stands, and Reset makes the machine ready; a lens the probe held when the E-stop came is asked
// to be taken out (the start's probe recovery), and once it is out the next Reset homes.
using EStopAtEachPhaseOnPlcSim = StopAtEachPhaseOnPlcSim;

TEST_P(EStopAtEachPhaseOnPlcSim, ReleaseThenResetMakesTheMachineReady) {
    ASSERT_FALSE(HasFatalFailure());
    const StopCase& c = GetParam();
    StartCycleIntoItsPhase(c);
    ASSERT_FALSE(HasFatalFailure());
    TJobScreenRun& run = *mScreen->run;
    TScreenCycle* cycle = run.Cycles().GetCycle();
    const std::string phase = c.phase;
    if (phase.find("robing") != std::string::npos) {
        // The E-stop comes while the tips rest on the lens.
        ASSERT_TRUE(RunUntil(
            [&] {
                return !run.Cycles().IsCycleRunning() ||
                       (mPlc->Get("var=\"BRRequestStatus\" index=\"65\" field=\"Result\"") == "1" &&
                        mPlc->Get("var=\"BRInput\" index=\"20\"") == "0" &&
                        mPlc->Get("var=\"BRInput\" index=\"21\"") == "0");
            },
            kCycleEndMs));
        ASSERT_TRUE(run.Cycles().IsCycleRunning()) << "the probing ended first";
    }
    const size_t sysFrom = SysLog().size();
    ASSERT_EQ(Control("<Fault kind=\"estop\" on=\"1\"/>"), "<Ok/>");
    ASSERT_TRUE(cycle->WaitForEnd(kCycleEndMs));
    ASSERT_TRUE(RunUntil([&run] { return !run.Cycles().IsCycleRunning(); }, kCycleEndMs));
    QCoreApplication::processEvents();
    EXPECT_TRUE(
        testsupport::EventuallyWithin([&] { return mMachine->GetSpindle()->IsOff(); }, kSpindleMs));
    EXPECT_FALSE(mMachine->IsLocked());
    ASSERT_EQ(Control("<Fault kind=\"estop\" on=\"0\"/>"), "<Ok/>");
    ASSERT_TRUE(testsupport::EventuallyWithin([&] { return mMachine->IsPowered(); }, kSpindleMs));
    int resets = 1;
    ASSERT_TRUE(StartAndWait());
    if (mMachine->GetState() != NPart::PART_READY) {
        // The probe held the lens: the start asks for it to be taken out.
        EXPECT_EQ(mMachine->GetErrorCode(), NProbingSystem::kSomethingBetweenTips)
            << SysLog().substr(sysFrom);
        ASSERT_EQ(Control("<Workpiece kind=\"none\"/>"), "<Ok/>");
        ++resets;
        ASSERT_TRUE(StartAndWait());
    }
    EXPECT_EQ(mMachine->GetState(), NPart::PART_READY)
        << "error " << mMachine->GetErrorCode() << "\n"
        << SysLog().substr(sysFrom);
    EXPECT_TRUE(mMachine->IsReadyToStartACycle(false, true));
    std::printf("e-stop table: job %s, %s: resets %d, machine error %d\n", c.job, c.phase, resets,
                static_cast<int>(mMachine->GetErrorCode()));
}

INSTANTIATE_TEST_SUITE_P(DemoJobs, EStopAtEachPhaseOnPlcSim,
                         testing::Values(StopCase{"0101", "Initial probing", false},
                                         StopCase{"0101", "Probing", false},
                                         StopCase{"0101", "Roughing", false},
                                         StopCase{"0101", "Finishing", false},
                                         StopCase{"0101", "Dry polishing", false}),
                         CaseName);

}  // namespace stopphases
