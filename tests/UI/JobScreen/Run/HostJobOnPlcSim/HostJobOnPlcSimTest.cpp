// A host job run by keys and touches only: the operator touches the job-number field and types
// the number, the program's host link fetches the job from the lab host, the job comes through
// the queue into the job screen (a window under Xvfb), a touch on the Start panel edges it
// on plcsim through the real machine, CorvanServer and the planning, and the screen books the
// ended cycle: the cycle time in the status bar, the job file's sections, the cycle counter.
//
// Every step waits for the state it needs; nothing waits for a fixed time. The program's settings
// are read as the start-up reads them, so the cycle runs on their defaults.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "Comm/DCS/DcsHostLink.h"
#include "Comm/DCSParse/DcsContext.h"
#include "Comm/DcsTestSupport.h"
#include "Comm/Frames/CDatabase.h"
#include "HostLinkScreenRig.h"
#include "JobScreen/JobScreenFixture.h"
#include "JobScreen/Run/ShippedScreenRig.h"
#include "UI/App/MachineCycles.h"
#include "UI/Dialogs/JobCompanions.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/TextItems.h"
#include "UI/JobScreen/JobCycleInput.h"
#include "UI/JobScreen/Run/JobCycles.h"
#include "UI/JobScreen/Run/JobRunBinding.h"
#include "UI/JobScreen/Run/JobScreenRun.h"
#include "UI/Settings/Setup.h"
#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/model/NMachine.h"
#include "src/materials/NCycleParams.h"
#include "src/utils/core/NFormat.h"
#include "src/utils/core/NMessageService.h"
#include "support/ToolPathShapes.h"
#include "tools/labhost/LabHost.h"

// The leaks of the system libraries the window system loads are not ours (the screens' tests
// leave them out the same way, tests/support/lsan-qt.supp).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libfontconfig.so\n";
}

namespace {

using jobrunplc::kCycleEndMs;
using jobrunplc::kPanelMs;
using jobrunplc::RunUntil;

constexpr const char* kJob = "5150";
// The bound of a wait for the host's answer, program milliseconds (the program clock runs at 10).
constexpr uint32_t kHostMs = 300000;

// The label lines of a job for the eyes named ('B' both, 'L' or 'R' one, with that eye's trace
// only): a metal frame, the material's host code, a 70 mm blank, and a rounded rectangle of
// 50 x 40 mm traced at 400 equally spaced angles (hundredths of a millimetre).
std::string JobLines(int32_t lmatid, char eyes = 'B') {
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
    return "DO=" + std::string(1, eyes) + "\r\nFTYP=2\r\nLTYP=SV;SV\r\nLMATID=" + material + ";" +
           material + "\r\nDIA=70.00;70.00\r\n" +
           (eyes != 'L' ? "TRCFMT=1;400;E;R;F\r\n" + radii : std::string()) +
           (eyes != 'R' ? "TRCFMT=1;400;E;L;F\r\n" + radii : std::string());
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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

std::string FieldText(TJobForm& form) {
    return qobject_cast<QLineEdit*>(form.FindControl("JobNumberEdit"))->text().toStdString();
}

std::string Caption(TJobForm& form) {
    return qobject_cast<QGroupBox*>(form.FindControl("JobNumberBox"))->title().toStdString();
}

// A record of the shared reference set as the lab host serves it: CR LF line ends, and without
// its own JOB line (the host names the job it answers for).
std::string ReferenceRecord(const std::string& name) {
    std::ifstream in(dcstest::DcsReference("samples/" + name), std::ios::binary);
    std::string lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.rfind("JOB=", 0) != 0) {
            lines += line + "\r\n";
        }
    }
    return lines;
}

// A label's first value in a record's lines.
double RecordValue(const std::string& lines, const std::string& label) {
    const size_t at = ("\n" + lines).find("\n" + label + "=");
    return at == std::string::npos ? NAN
                                   : std::strtod(lines.c_str() + at + label.size() + 1, nullptr);
}

// Our NC dialect in RS274NGC (as the NC reader's cross-check reads it): G92 is G10 L2 P1 there,
// B the A axis, M30 M2; the spline brackets and the machine's M-codes are not RS274's.
std::string ToRs274(const std::string& program) {
    std::stringstream in(program);
    std::string out = "G21 G90 G94\n";
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        line = std::regex_replace(line, std::regex("^N[0-9]+ "), "");
        if (line.rfind("G801", 0) == 0 || line.rfind("G802", 0) == 0) {
            continue;
        }
        line = std::regex_replace(line, std::regex("G92"), "G10 L2 P1 ");
        line = std::regex_replace(line, std::regex("M30"), "M2");
        line = std::regex_replace(line, std::regex("M2[0-9][0-9]"), "");
        line = std::regex_replace(line, std::regex("B"), "A");
        out += line + "\n";
    }
    return out;
}

// rs274 reads the program to its end; answers why not when it does not.
std::string Rs274Refusal(const std::string& program) {
    std::string folder = (std::filesystem::temp_directory_path() / "hostjob-rs274-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        return "no folder for rs274's files";
    }
    std::ofstream(folder + "/program.ngc") << ToRs274(program);
    // rs274 keeps its tool table in $HOME: each run gets a home of its own.
    const std::string command = "HOME=" + folder + " /usr/bin/rs274 -g " + folder +
                                "/program.ngc " + folder + "/program.out > " + folder +
                                "/program.log 2>&1 < /dev/null";
    std::string why;
    if (std::system(command.c_str()) != 0) {
        std::ifstream log(folder + "/program.log");
        why = std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
        if (why.empty()) {
            why = "rs274 failed";
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return why;
}

void Shot(QWidget& form, const char* name) {
    const QString folder = QStringLiteral(TARVO_TEST_OUTPUT_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(form.grab().save(folder + "/" + name + ".png")) << name;
}

class HostJobOnPlcSim : public jobrunplc::HostLinkScreenRig {
protected:
    // What the cycle did and booked is checked, not how long its programs ran.
    double NcTimeFactor() const override { return testsupport::RigNcTimeFactor(); }

    void TearDown() override {
        mLink.reset();
        if (mHost) {
            mHost->Stop();
        }
        HostLinkScreenRig::TearDown();
    }

    // The lab host serving the job, and the program's host link connecting to it.
    void StartHostLink(const std::string& lines) { StartHostLink({{kJob, lines}}); }
    void StartHostLink(const std::vector<std::pair<std::string, std::string>>& jobs) {
        labhost::Options options;
        options.HostMode = labhost::Mode::TcpListen;
        mHost = std::make_unique<labhost::LabHost>(options);
        for (const auto& [job, lines] : jobs) {
            mHost->AddJob(job, lines);
        }
        ASSERT_TRUE(mHost->Start());
        DcsSettings settings;
        settings.HostPort = 3;
        settings.HostConnection = 2;
        settings.RemoteIPAddress = "127.0.0.1";
        settings.RemoteDevicePort = mHost->GetPort();
        settings.SerialNumber = 1234;
        mContext.SetDataFolder(std::filesystem::current_path().string());
        // The host link's own messages (its thread reports them), as the program shows them.
        mContext.SetErrorReporter(&mHostMessages);
        mContext.SetSettings(settings);
        mLink = std::make_unique<DcsHostLink>(mContext);
        mLink->StartHostLink();
    }

    dcstest::RecordingReporter mHostMessages;
    std::unique_ptr<labhost::LabHost> mHost;
};

TEST_F(HostJobOnPlcSim, AHostJobTypedAndStartedByTheOperatorIsEdgedAndBooked) {
    ASSERT_FALSE(HasFatalFailure());
    StartHostLink(JobLines(mMaterialHostCode));
    ASSERT_FALSE(HasFatalFailure());

    const int32_t cyclesBefore = NSetup::Program().CycleTotalCount;
    // The screen's environment answers from the machine's tool catalogue; keys come as the keypad
    // sends them, each well apart from the one before.
    Screen screen(*this);
    TJobForm& form = screen.form;
    TJobScreenRun& run = *screen.run;
    const jobtest::RecordingErrors& errors = screen.errors;

    // Without a job the start-up leaves the job-number field as the screen's current item; the
    // operator types the number and Enter.
    screen.TypeJob(kJob);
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

    ASSERT_TRUE(HoldDemoLens());

    // The Start panel turns green, and a touch starts the cycle.
    QPushButton* panel = screen.StartPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(screen.RunUntilGreen());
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
    ASSERT_TRUE(screen.RunUntilEnded(*cycle));
    Shot(form, "hostjob-3-ended");

    EXPECT_EQ(cycle->GetState(), TScreenCycle::kFinished);
    EXPECT_TRUE(errors.codes.empty()) << errors.codes.size() << " messages, the first "
                                      << (errors.codes.empty() ? 0 : errors.codes.front());
    ExpectBookedEdgingCycle(form, cyclesBefore, kJob, "host job on plcsim");
}

// A job the host sends for the left eye only loads with the left eye active, and Start edges the
// left eye: the cycle is given the left eye, and the job file says so.
TEST_F(HostJobOnPlcSim, ALeftEyeOnlyJobIsShownStartedAndEdgedOnTheLeftEye) {
    ASSERT_FALSE(HasFatalFailure());
    StartHostLink(JobLines(mMaterialHostCode, 'L'));
    ASSERT_FALSE(HasFatalFailure());

    Screen screen(*this);
    TJobForm& form = screen.form;
    TJobScreenRun& run = *screen.run;
    const jobtest::RecordingErrors& errors = screen.errors;

    screen.TypeJob(kJob);
    ASSERT_TRUE(RunUntil([] { return std::string(gJob->GetNumber()) == kJob; }, kHostMs));
    EXPECT_EQ(gJob->GetEyesToProcess(), 'L');
    EXPECT_EQ(gJob->GetActiveEyeCode(), 'L') << "the job is for the left eye only";
    Shot(form, "hostjob-5-left-eye-job");

    ASSERT_TRUE(HoldDemoLens());

    ASSERT_TRUE(screen.RunUntilGreen());
    Touch(screen.StartPanel());
    ASSERT_TRUE(RunUntil([&run] { return run.Cycles().IsCycleRunning(); }, kPanelMs))
        << errors.codes.size() << " messages";
    const NCycleParams* params = form.CycleInput().GetCycleParams();
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->mActiveEyeCode, 'L') << "the cycle cuts the left eye";
    TScreenCycle* cycle = run.Cycles().GetCycle();
    ASSERT_NE(cycle, nullptr);
    ASSERT_TRUE(screen.RunUntilEnded(*cycle));
    EXPECT_EQ(cycle->GetState(), TScreenCycle::kFinished);
    EXPECT_TRUE(CycleLogged("Executing Finishing\n"));
    EXPECT_TRUE(errors.codes.empty());

    const std::string file = FileText(std::string("previousjobs/") + kJob + ".xml");
    EXPECT_NE(file.find("<Do>L</Do>"), std::string::npos);
    EXPECT_NE(file.find("<ActiveEye>L</ActiveEye>"), std::string::npos);
    EXPECT_EQ(file.find("<ActiveEye>R</ActiveEye>"), std::string::npos);
    Shot(form, "hostjob-6-left-eye-edged");
}

// Start edges the job the screen holds, never one that is still on its way: with another number
// in the job-number field Start asks first ("Job Number Mismatch"), and a reply that arrives
// while the cycle runs waits until the cycle has ended; only then does it become the current job.
TEST_F(HostJobOnPlcSim, AReplyWhileACycleRunsWaitsForItsEndAndStartAsksFirst) {
    ASSERT_FALSE(HasFatalFailure());
    constexpr const char* kOther = "6000";
    StartHostLink({{kJob, JobLines(mMaterialHostCode)}, {kOther, JobLines(mMaterialHostCode)}});
    ASSERT_FALSE(HasFatalFailure());

    Screen screen(*this);
    TJobForm& form = screen.form;
    TJobScreenRun& run = *screen.run;
    const jobtest::RecordingErrors& errors = screen.errors;
    uitest::ScriptedBoxes& boxes = screen.boxes;
    QPushButton* panel = screen.StartPanel();

    screen.TypeJob(kJob);
    ASSERT_TRUE(RunUntil([] { return std::string(gJob->GetNumber()) == kJob; }, kHostMs));
    ASSERT_TRUE(HoldDemoLens());
    ASSERT_TRUE(screen.RunUntilGreen());

    // Another number typed, not entered: Start asks, and Cancel starts nothing.
    screen.Keys(kOther);
    boxes->QueueAnswer(NMessageBox::kAnswerCancel);
    Touch(panel);
    ASSERT_TRUE(RunUntil([&] { return boxes.Shown().size() == 1; }, kPanelMs));
    EXPECT_EQ(boxes.Shown()[0].caption, "Job Number Mismatch");
    QCoreApplication::processEvents();
    EXPECT_FALSE(run.Cycles().IsCycleRunning());
    screen.Keys("E");
    ASSERT_TRUE(RunUntil([&] { return std::string(gJob->GetNumber()) == kOther; }, kHostMs));
    ASSERT_TRUE(screen.RunUntilGreen());

    // Start touched, and the number entered before the screen has handled the touch: the
    // operator goes on as is (OK), the cycle edges the job it was started on, and the reply waits.
    screen.Keys(kJob);
    Touch(panel);
    screen.Keys("E");
    ASSERT_TRUE(RunUntil([&run] { return run.Cycles().IsCycleRunning(); }, kPanelMs))
        << errors.codes.size() << " messages";
    ASSERT_EQ(boxes.Shown().size(), 2U);
    EXPECT_EQ(boxes.Shown()[1].caption, "Job Number Mismatch");
    TScreenCycle* cycle = run.Cycles().GetCycle();
    ASSERT_NE(cycle, nullptr);
    ASSERT_TRUE(
        RunUntil([&run] { return run.Binding().HostJobs().IsJobWaitingForCycle(); }, kHostMs));
    EXPECT_STREQ(gJob->GetNumber(), kOther) << "the job under the cycle stays";
    EXPECT_EQ(form.GetStatusBar()->GetPanelText(1).toStdString(),
              std::string("Job ") + kJob + " received: it is loaded when the cycle has ended.");
    QCoreApplication::processEvents();  // the status bar's panel grows to its text
    Shot(form, "hostjob-7-reply-waits");

    ASSERT_TRUE(RunUntil([&run] { return !run.Cycles().IsCycleRunning(); }, kCycleEndMs));
    ASSERT_TRUE(cycle->WaitForEnd(kCycleEndMs));
    ASSERT_TRUE(RunUntil([] { return std::string(gJob->GetNumber()) == kJob; }, kPanelMs));
    EXPECT_EQ(cycle->GetState(), TScreenCycle::kFinished);
    for (const char* phase : {"Roughing", "Probing", "Finishing"}) {
        EXPECT_TRUE(CycleLogged(std::string("Executing ") + phase + "\n")) << phase;
    }
    EXPECT_TRUE(errors.codes.empty()) << errors.codes.size() << " messages, the first "
                                      << (errors.codes.empty() ? 0 : errors.codes.front());
    EXPECT_NE(FileText(std::string("previousjobs/") + kOther + ".xml").find("PostCycle"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(std::string("previousjobs/") + kJob + ".xml"))
        << "the waiting job was never edged";
    EXPECT_EQ(boxes.Shown().size(), 2U);
    Shot(form, "hostjob-8-waiting-job-loaded");
}

// The job-number field never names a job other than the current one: after a job the host does
// not know, and after a number too long to ask for, the field shows the current job's number
// again, with only the message that says why. Enter on an empty field steps the job-number mode,
// named in the box's caption, and asks the host for nothing. A frame loaded from the frame
// library gets the default material on both eyes and can be started.
TEST_F(HostJobOnPlcSim, TheFieldFollowsTheCurrentJobTheModesStepAndALoadedFrameHasAMaterial) {
    ASSERT_FALSE(HasFatalFailure());
    StartHostLink(JobLines(mMaterialHostCode));
    ASSERT_FALSE(HasFatalFailure());
    // The shipped frames in the frame library, which completes the chosen frame's record.
    std::filesystem::remove_all("Frames");
    std::filesystem::create_directories("Frames");
    std::filesystem::copy(std::filesystem::path(TARVO_SHIPPED_SETUP_DIR) / "../Frames", "Frames",
                          std::filesystem::copy_options::recursive);
    CDatabase library(mContext);
    mContext.SetFrameMerger(&library);

    Screen screen(*this);
    TJobForm& form = screen.form;
    TJobScreenRun& run = *screen.run;
    const jobtest::RecordingErrors& errors = screen.errors;
    DcsHostLink* link = mLink.get();
    EXPECT_EQ(Caption(form), "Job Number");

    screen.TypeJob(kJob);
    ASSERT_TRUE(RunUntil([] { return std::string(gJob->GetNumber()) == kJob; }, kHostMs));
    ASSERT_TRUE(screen.RunUntilGreen());

    // The host answers "not found": its answer is shown, and the field names job 5150 again.
    screen.Keys("9999E");
    ASSERT_TRUE(RunUntil(
        [&] { return !mHostMessages.Reports().empty() && FieldText(form) == kJob; }, kHostMs))
        << "field \"" << FieldText(form) << "\", " << mHostMessages.Reports().size() << " messages";
    ASSERT_TRUE(link->WaitIdle(kHostMs));
    QCoreApplication::processEvents();
    ASSERT_EQ(mHostMessages.Reports().size(), 1U);
    EXPECT_EQ(mHostMessages.Reports()[0].Number, 1014);
    EXPECT_EQ(mHostMessages.Reports()[0].Text, "9999 (Job not found)");
    EXPECT_TRUE(errors.codes.empty()) << "no \"host did not respond\" after it: "
                                      << (errors.codes.empty() ? 0 : errors.codes.front());
    EXPECT_STREQ(gJob->GetNumber(), kJob);
    EXPECT_EQ(form.Panel().GetPanelState(), TStartStopPanel::TPanelState::Green);

    // A number longer than the host can be asked for is refused by name.
    const std::string longNumber(20, '7');
    screen.Keys(longNumber + "E");
    ASSERT_TRUE(RunUntil([&] { return mHostMessages.Reports().size() == 2; }, kHostMs));
    EXPECT_EQ(mHostMessages.Reports()[1].Number, 1015);
    EXPECT_EQ(mHostMessages.Reports()[1].Text, longNumber);
    EXPECT_EQ(FieldText(form), kJob);

    // Clear and Enter: the next mode each time, and nothing asked of the host.
    const size_t asked = mHost->Received().size();
    for (const char* caption : {"Job Number - Internal", "Job Number - Host", "Job Number"}) {
        screen.Keys("CE");
        EXPECT_EQ(Caption(form), caption);
    }
    EXPECT_EQ(mHost->Received().size(), asked);
    EXPECT_EQ(mHostMessages.Reports().size(), 2U);
    EXPECT_TRUE(errors.codes.empty());
    Shot(form, "hostjob-4-after-refusals");

    // Load Frame of the shipped "Demo Plastic 58": the default material on both eyes.
    TJobCompanionServices services;
    services.library = TFrameChooserLibrary::Over(library);
    TJobRunBinding* binding = &run.Binding();
    services.dropHostRecords = [binding] { binding->Entry().DropHostRecords(); };
    services.requestJob = [link](const std::optional<std::string>& number) {
        link->RequestJob(number, 0, false);
    };
    services.simulatorVisible = [] { return true; };
    TJobCompanions companions(form, NSetup::Program(), std::move(services));
    companions.SetChooserRunner([](TSelectFrameForm& chooser) {
        chooser.FillTree();
        // Maker "Demo", model "Plastic" (its one eye size is the model's own node).
        QTreeWidgetItem* plastic = chooser.GetTree()->topLevelItem(0)->child(0);
        chooser.GetTree()->setCurrentItem(plastic->childCount() > 0 ? plastic->child(0) : plastic);
        return int(QDialog::Accepted);
    });
    auto* loadFrame = qobject_cast<QPushButton*>(form.FindControl("LoadFrameButton"));
    loadFrame->click();
    ASSERT_TRUE(RunUntil([] { return std::string(gJob->GetNumber()) == "FRAME"; }, kHostMs));
    EXPECT_EQ(gJob->GetModel(), "Plastic");
    EXPECT_EQ(gJob->GetRightEye()->GetMaterial(), NSetup::Program().DefaultMaterial);
    EXPECT_EQ(gJob->GetLeftEye()->GetMaterial(), NSetup::Program().DefaultMaterial);
    EXPECT_TRUE(screen.RunUntilGreen()) << "a frame with its material can be started";
    EXPECT_TRUE(screen.StartPanel()->isEnabled());
    mContext.SetFrameMerger(nullptr);
}

// A real lab's record (an LMS job of 360 points) from the host: its box sizes are the record's,
// it is edged, and the cycle's NC programs read clean in rs274. Once edged it is a previous job,
// recalled in internal mode without asking the host.
TEST_F(HostJobOnPlcSim, ARealRecordIsEdgedAndRecalledInInternalMode) {
    ASSERT_FALSE(HasFatalFailure());
    const std::string record = ReferenceRecord("lensprotocol-R360_3.oma");
    if (record.empty()) {
        GTEST_SKIP() << "the shared reference set is not here";
    }
    constexpr const char* kRealJob = "4247756";
    // The lab's material code (101) is not one of the shipped materials: the record names the
    // shipped CR-39 by its code instead, as a lab's host would.
    const std::string code = std::to_string(mMaterialHostCode);
    const std::string served =
        std::regex_replace(record, std::regex("\nLMATID=[^\r]*"), "\nLMATID=" + code + ";" + code);
    ASSERT_NE(served, record);
    StartHostLink({{kRealJob, served}, {kJob, JobLines(mMaterialHostCode)}});
    ASSERT_FALSE(HasFatalFailure());

    NSetup& setup = NSetup::Program();
    const int32_t cyclesBefore = setup.CycleTotalCount;
    Screen screen(*this);
    TJobForm& form = screen.form;
    TJobScreenRun& run = *screen.run;
    const jobtest::RecordingErrors& errors = screen.errors;
    const uitest::ScriptedBoxes& boxes = screen.boxes;

    screen.TypeJob(kRealJob);
    ASSERT_TRUE(RunUntil([&] { return std::string(gJob->GetNumber()) == kRealJob; }, kHostMs))
        << errors.codes.size() << " messages";
    const NEdge* edge = gJob->GetRightEye()->GetFinishedLens()->GetEdge();
    std::printf(
        "R360_3 (job %s): A %.2f B %.2f C %.3f ED %.2f mm; record HBOX %.2f VBOX %.2f "
        "CIRC %.3f FED %.2f\n",
        kRealJob, edge->GetBoxWidth(), edge->GetBoxHeight(), edge->GetPerimeter(),
        edge->GetEffectiveDiameter(), RecordValue(record, "HBOX"), RecordValue(record, "VBOX"),
        RecordValue(record, "CIRC"), RecordValue(record, "FED"));
    EXPECT_NEAR(edge->GetBoxWidth(), RecordValue(record, "HBOX"), 0.01);
    EXPECT_NEAR(edge->GetBoxHeight(), RecordValue(record, "VBOX"), 0.01);
    EXPECT_NEAR(edge->GetPerimeter(), RecordValue(record, "CIRC"), 0.05);

    ASSERT_TRUE(HoldDemoLens());
    ASSERT_TRUE(screen.RunUntilGreen()) << errors.codes.size() << " messages, the first "
                                        << (errors.codes.empty() ? 0 : errors.codes.front());
    Touch(screen.StartPanel());
    ASSERT_TRUE(RunUntil([&run] { return run.Cycles().IsCycleRunning(); }, kPanelMs))
        << errors.codes.size() << " messages, the first "
        << (errors.codes.empty() ? 0 : errors.codes.front())
        << "; boxes: " << (boxes.Shown().empty() ? std::string() : boxes.Shown()[0].text);
    TScreenCycle* cycle = run.Cycles().GetCycle();
    ASSERT_NE(cycle, nullptr);
    ASSERT_TRUE(screen.RunUntilEnded(*cycle));
    EXPECT_EQ(cycle->GetState(), TScreenCycle::kFinished);
    // The record gives the lens's curves: the cycle probes and cuts without a first probing.
    for (const char* phase : {"Roughing", "Probing", "Finishing"}) {
        EXPECT_TRUE(CycleLogged(std::string("Executing ") + phase + "\n")) << phase;
    }
    EXPECT_EQ(setup.CycleTotalCount, cyclesBefore + 1);
    std::printf("real record on plcsim: %s\n",
                form.GetStatusBar()->GetPanelText(1).toStdString().c_str());
    ASSERT_TRUE(std::filesystem::exists(std::string("previousjobs/") + kRealJob + ".xml"));

    // The cycle's NC programs, as plcsim was given them, read clean in rs274.
    if (::access("/usr/bin/rs274", X_OK) == 0) {
        int programs = 0;
        for (const auto& entry :
             std::filesystem::directory_iterator(NMachineFolders::GetNcFolder())) {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            if (!entry.is_regular_file() || text.find("M30") == std::string::npos) {
                continue;
            }
            ++programs;
            EXPECT_EQ(Rs274Refusal(text), "") << entry.path().filename();
            std::printf("rs274 read %s\n", entry.path().filename().c_str());
        }
        EXPECT_GT(programs, 0) << "no NC program in " << NMachineFolders::GetNcFolder();
    } else {
        std::printf("rs274 is not installed: the NC programs were not read\n");
    }

    // Another job, then the edged one recalled from the previous jobs in internal mode.
    screen.TypeJob(kJob);
    ASSERT_TRUE(RunUntil([] { return std::string(gJob->GetNumber()) == kJob; }, kHostMs));
    const size_t asked = mHost->Received().size();
    screen.Keys("CE");
    EXPECT_EQ(Caption(form), "Job Number - Internal");
    screen.Keys(std::string(kRealJob) + "E");
    ASSERT_TRUE(RunUntil([&] { return std::string(gJob->GetNumber()) == kRealJob; }, kHostMs))
        << errors.codes.size() << " messages";
    EXPECT_EQ(mHost->Received().size(), asked) << "the host was not asked";
    EXPECT_NEAR(gJob->GetRightEye()->GetFinishedLens()->GetEdge()->GetBoxWidth(),
                RecordValue(record, "HBOX"), 0.01);
    EXPECT_EQ(FieldText(form), kRealJob);
    EXPECT_TRUE(errors.codes.empty()) << errors.codes.size() << " messages, the first "
                                      << (errors.codes.empty() ? 0 : errors.codes.front());
}

}  // namespace
