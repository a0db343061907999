// A host job run by keys and touches only: the operator touches the job-number field and types
// the number, the program's host link fetches the job from the lab host, the job comes through
// the queue into the job screen (a window under Xvfb), a touch on the Start panel edges it
// on plcsim through the real machine, CorvanServer and the planning, and the screen books the
// ended cycle: the cycle time in the status bar, the job file's sections, the cycle counter.
//
// Every step waits for the state it needs; nothing waits for a fixed time. The program's settings
// are read as the start-up reads them, so the cycle runs on their defaults.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "Comm/DCS/DcsHostLink.h"
#include "Comm/DCSParse/DcsContext.h"
#include "JobScreen/JobScreenFixture.h"
#include "JobScreen/Run/ShippedScreenRig.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/TextItems.h"
#include "UI/JobScreen/Run/JobCycles.h"
#include "UI/JobScreen/Run/JobScreenRun.h"
#include "UI/Settings/Setup.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/machine/model/NMachine.h"
#include "src/utils/core/NFormat.h"
#include "support/ToolPathShapes.h"
#include "tools/labhost/LabHost.h"

// The leaks of the system libraries the window system loads are not ours (the screens' tests
// leave them out the same way, tests/support/lsan-qt.supp).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libfontconfig.so\n";
}

namespace {

constexpr const char* kJob = "5150";
// Bounds of the waits, program milliseconds (the program clock runs at 10): the host's answer,
// the Start panel turning green, the cycle's end.
constexpr uint32_t kHostMs = 300000;
constexpr uint32_t kPanelMs = 60000;
constexpr uint32_t kCycleEndMs = 30000000;

// The label lines of a job for both eyes: a metal frame, the material's host code, a 70 mm
// blank, and a rounded rectangle of 50 x 40 mm traced at 400 equally spaced angles (hundredths
// of a millimetre).
std::string JobLines(int32_t lmatid) {
    std::string radii;
    const double args[] = {25.0, 20.0, 8.0};
    for (int line = 0; line < 40; ++line) {
        radii += "R=";
        for (int i = 0; i < 10; ++i) {
            const double angle = (line * 10 + i) * 2.0 * M_PI / 400.0;
            radii += (i > 0 ? ";" : "") +
                     std::to_string(
                         std::lround(testsupport::RoundedRectangleRadius(angle, args) * 100.0));
        }
        radii += "\r\n";
    }
    const std::string material = std::to_string(lmatid);
    return "DO=B\r\nFTYP=2\r\nLTYP=SV;SV\r\nLMATID=" + material + ";" + material +
           "\r\nDIA=70.00;70.00\r\nTRCFMT=1;400;E;R;F\r\n" + radii + "TRCFMT=1;400;E;L;F\r\n" +
           radii;
}

void Touch(QWidget* control) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), control->mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(control, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2),
                        control->mapToGlobal(QPointF(2, 2)), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(control, &release);
}

// Runs the screen's messages until the state is reached, at most the program time given.
bool RunUntil(const std::function<bool()>& done, uint32_t programMs) {
    return testsupport::EventuallyWithin(
        [&] {
            QCoreApplication::processEvents();
            return done();
        },
        programMs);
}

void Shot(QWidget& form, const char* name) {
    const QString folder = QStringLiteral(TARVO_TEST_OUTPUT_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(form.grab().save(folder + "/" + name + ".png")) << name;
}

class HostJobOnPlcSim : public jobrunplc::ShippedScreenRig {
protected:
    // What the cycle did and booked is checked, not how long its programs ran.
    double NcTimeFactor() const override { return testsupport::RigNcTimeFactor(); }

    void TearDown() override {
        mLink.reset();
        if (mHost) {
            mHost->Stop();
        }
        ShippedScreenRig::TearDown();
    }

    // The lab host serving the job, and the program's host link connecting to it.
    void StartHostLink(const std::string& lines) {
        labhost::Options options;
        options.HostMode = labhost::Mode::TcpListen;
        mHost = std::make_unique<labhost::LabHost>(options);
        mHost->AddJob(kJob, lines);
        ASSERT_TRUE(mHost->Start());
        DcsSettings settings;
        settings.HostPort = 3;
        settings.HostConnection = 2;
        settings.RemoteIPAddress = "127.0.0.1";
        settings.RemoteDevicePort = mHost->GetPort();
        settings.SerialNumber = 1234;
        mContext.SetDataFolder(std::filesystem::current_path().string());
        mContext.SetSettings(settings);
        mLink = std::make_unique<DcsHostLink>(mContext);
        mLink->StartHostLink();
    }

    DcsContext mContext;
    std::unique_ptr<labhost::LabHost> mHost;
    std::unique_ptr<DcsHostLink> mLink;
};

TEST_F(HostJobOnPlcSim, AHostJobTypedAndStartedByTheOperatorIsEdgedAndBooked) {
    ASSERT_FALSE(HasFatalFailure());
    // The screen's environment answers from the machine's tool catalogue.
    jobtest::FakeEnvironment environment;
    PrepareEnvironment(environment);
    ASSERT_FALSE(HasFatalFailure());
    environment.ready = true;
    StartHostLink(JobLines(mMaterialHostCode));
    ASSERT_FALSE(HasFatalFailure());

    jobtest::RecordingErrors errors;
    uitest::ScriptedBoxes boxes;
    TScreenContext context = screentest::ProgramContext();
    TJobForm form(context, environment);
    // Keys come as the keypad sends them, each well apart from the one before.
    uint32_t tick = GetMilliseconds() + 1000;
    form.SetTickSource([&tick] { return tick; });
    FillScreen(form);
    form.show();

    NSetup& setup = NSetup::Program();
    const int32_t cyclesBefore = setup.CycleTotalCount;
    TJobScreenRun::TOptions options;
    DcsHostLink* link = mLink.get();
    options.requestJob = [link](const std::string& number) {
        return link->RequestJob(number, 0, false) == 1;
    };
    TJobScreenRun run(form, mContext, *mMachine, std::move(options));

    // Without a job the start-up leaves the job-number field as the screen's current item; the
    // operator types the number and Enter.
    form.FocusItem(form.Fields().mJobNumberItem);
    for (char key : std::string(kJob) + "E") {
        form.KeypadKey(key == 'E' ? NKeyCode::Enter : static_cast<uint16_t>(key));
        tick += 500;
        form.KeypressTimerTimer();
    }
    ASSERT_TRUE(RunUntil([] { return std::string(gJob->GetNumber()) == kJob; }, kHostMs))
        << "errors reported: " << errors.codes.size() << " "
        << (errors.codes.empty() ? 0 : errors.codes.front()) << "; the host received "
        << mHost->Received().size() << " records over " << mHost->ConnectionsAccepted()
        << " connections (" << mHost->ConnectionsRefused() << " turned away); field \""
        << qobject_cast<QLineEdit*>(form.FindControl("JobNumberEdit"))->text().toStdString()
        << "\", queue " << mContext.Queue().Count();
    ASSERT_EQ(mHost->Received().size(), 1U);
    EXPECT_NE(mHost->Received()[0].find("JOB=\"5150\""), std::string::npos);
    EXPECT_EQ(gJob->GetRightEye()->GetMaterial(), mMaterial);
    EXPECT_EQ(gJob->GetLeftEye()->GetMaterial(), mMaterial);
    Shot(form, "hostjob-1-job-shown");

    ASSERT_EQ(Control("<Workpiece kind=\"lens\" front-radius=\"132.50\" back-radius=\"176.67\" "
                      "ct=\"4.00\" diameter=\"70\"/>")
                  .find("Error"),
              std::string::npos);

    // The Start panel turns green, and a touch starts the cycle.
    auto* panel = qobject_cast<QPushButton*>(form.FindControl("StartStopPanel"));
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(RunUntil(
        [&form] { return form.Panel().GetPanelState() == TStartStopPanel::TPanelState::Green; },
        kPanelMs));
    ASSERT_TRUE(panel->isEnabled());
    Touch(panel);
    ASSERT_TRUE(RunUntil([&run] { return run.Cycles().IsCycleRunning(); }, kPanelMs))
        << "errors reported: " << errors.codes.size()
        << (errors.codes.empty() ? 0 : errors.codes.front());
    TScreenCycle* cycle = run.Cycles().GetCycle();
    ASSERT_NE(cycle, nullptr);
    ASSERT_TRUE(RunUntil([&] { return CycleLogged("Executing Roughing\n"); }, kCycleEndMs));
    Shot(form, "hostjob-2-cutting");

    // The screen's messages run until the cycle's completion has been handled.
    ASSERT_TRUE(RunUntil([&run] { return !run.Cycles().IsCycleRunning(); }, kCycleEndMs));
    ASSERT_TRUE(cycle->WaitForEnd(kCycleEndMs));
    QCoreApplication::processEvents();
    Shot(form, "hostjob-3-ended");

    EXPECT_EQ(cycle->GetState(), TScreenCycle::kFinished);
    EXPECT_TRUE(errors.codes.empty()) << errors.codes.size() << " messages, the first "
                                      << (errors.codes.empty() ? 0 : errors.codes.front());
    ExpectBookedEdgingCycle(form, cyclesBefore, kJob, "host job on plcsim");
}

}  // namespace
