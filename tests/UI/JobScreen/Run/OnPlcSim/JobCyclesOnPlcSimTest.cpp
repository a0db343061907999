// A job started from the job screen runs its edging cycle on plcsim to the end: the screen (on
// Qt's offscreen platform) checks the job, prepares it for the machine, makes the cycle through
// the program's machine side (the real machine object over CorvanServer, the planning and the
// G-code generator), answers its events through the screen's messages, and books the finished
// cycle: the cycle time in the status bar, the job file's sections, the counters. The cycle's
// phases leave their tool paths and the final tool path in the job's document, where the Probe
// Data button finds the final tool path for the recut that may follow and shows it. The
// program's settings are read as the start-up reads them, so the cycle runs on their defaults.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>

#include "JobScreen/JobScreenFixture.h"
#include "JobScreen/Run/ShippedScreenRig.h"
#include "UI/App/MachineCycles.h"
#include "UI/Dialogs/JobCompanions.h"
#include "UI/Dialogs/ProbeDisplayForm.h"
#include "UI/JobRun/ProgramCycleStats.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/JobScreen/Run/JobCycles.h"
#include "UI/Settings/Setup.h"
#include "src/cycles/edging/NEdgingCycle.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NToolStore.h"
#include "src/materials/NListOfTools.h"
#include "src/utils/io/NXml.h"

// The leaks of the system libraries the offscreen platform loads are not ours (the screens' tests
// leave them out the same way, tests/support/lsan-qt.supp).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libfontconfig.so\n";
}

namespace {

// Real time; the cycle takes a fraction of it at plcsim's time scale.
constexpr uint32_t kCycleEndMs = 3000000;

// A touch on a button: press and release of the left button.
void Tap(QWidget* control) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(2, 2), control->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(control, &event);
    }
}

class JobCyclesOnPlcSim : public jobrunplc::ShippedScreenRig {
protected:
    // What the cycle did and booked is checked, not how long its programs ran.
    double NcTimeFactor() const override { return testsupport::RigNcTimeFactor(); }
};

TEST_F(JobCyclesOnPlcSim, AJobStartedFromTheScreenRunsItsCycleOnPlcSim) {
    ASSERT_FALSE(HasFatalFailure());
    NListOfTools* tools = mMachine->GetToolStore()->GetTools();
    jobtest::FakeEnvironment environment;
    PrepareEnvironment(environment);
    ASSERT_FALSE(HasFatalFailure());

    jobtest::RecordingErrors errors;
    uitest::ScriptedBoxes boxes;
    TScreenContext context = screentest::ProgramContext();
    TJobForm form(context, environment);
    NSetup& setup = NSetup::Program();
    TJobCompanionServices services;
    services.previousJobsFolder = setup.PreviousJobsFolder;
    TJobCompanions companions(form, setup, services);
    companions.FillSlots(form.GetSlots());
    PrepareDemoJob(form, "5150");
    ASSERT_FALSE(HasFatalFailure());
    QWidget* probeData = form.FindControl("ProbeDataButton");
    ASSERT_NE(probeData, nullptr);

    TMachineJobCycles machine(*mMachine, tools);
    TDiagnosticsState diagnostics;
    const int32_t cyclesBefore = setup.CycleTotalCount;
    TProgramCycleStatsBook book(setup, [tools] { return tools; });
    TJobCycles cycles(form, machine, diagnostics, book, TJobCycles::TFolders{});

    PostJobMessage(&form, NJobMessage::StartCycle);
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(cycles.IsCycleRunning()) << "errors reported: " << errors.codes.size()
                                         << (errors.codes.empty() ? 0 : errors.codes.front());
    ASSERT_NE(cycles.GetCycle(), nullptr);
    TScreenCycle* cycle = cycles.GetCycle();

    // The screen's messages run until the cycle's completion has been handled.
    const bool ended = testsupport::EventuallyWithin(
        [&] {
            QCoreApplication::processEvents();
            return !cycles.IsCycleRunning();
        },
        kCycleEndMs);
    ASSERT_TRUE(ended);
    ASSERT_TRUE(cycle->WaitForEnd(kCycleEndMs));
    QCoreApplication::processEvents();

    EXPECT_EQ(cycle->GetState(), NCycle::kFinished);
    auto* edging = dynamic_cast<TEdgingScreenCycle*>(cycle);
    ASSERT_NE(edging, nullptr);
    EXPECT_EQ(edging->GetCycle().GetMachineErrorCode(), 0);
    EXPECT_EQ(edging->GetCycle().GetCycleErrorCode(), 0);
    EXPECT_EQ(edging->GetCycle().GetToolPathErrorCode(), 0);
    EXPECT_TRUE(errors.codes.empty()) << errors.codes.size() << " messages, the first "
                                      << (errors.codes.empty() ? 0 : errors.codes.front());

    // The finished cycle's bookkeeping.
    ExpectBookedEdgingCycle(form, cyclesBefore, "5150", "job screen cycle on plcsim");

    // The job's document holds the phases' tool paths and the final tool path of the eye cut,
    // beside the job's own sections.
    NUtils::NXmlDocument document;
    ASSERT_EQ(document.LoadFile("previousjobs/5150.xml"), NUtils::NXmlStatus::Ok);
    const NUtils::NXmlElement job = document.GetRoot("Job");
    EXPECT_TRUE(job.FindChild("PostCycle"));
    const NUtils::NXmlElement right = job.FindChild("ToolPath").FindChild("Right");
    EXPECT_GT(right.GetChildCount(), 1);
    EXPECT_FALSE(job.FindChild("ToolPath").FindChild("Left"));
    const NUtils::NXmlElement written = right.FindChild("FinalToolPath");
    ASSERT_TRUE(written) << right.GetChildCount() << " elements for the right eye";
    const size_t count = std::stoul(written.FindChild("Count").GetTextOr("0"));
    EXPECT_GT(count, 100U);

    // The right eye is a recut now: the start panel's timer enables Probe Data with that path,
    // and the operator's touch shows it.
    ASSERT_TRUE(gJob->GetRightEye()->IsRecut());
    ASSERT_TRUE(testsupport::EventuallyWithin(
        [&] {
            QCoreApplication::processEvents();
            return probeData->isEnabled();
        },
        kCycleEndMs));
    ASSERT_EQ(companions.GetFinalToolPath().size(), count);
    const std::string radii = written.FindChild("Radius").GetTextOr("");
    EXPECT_NEAR(companions.GetFinalToolPath().front().GetRadius(),
                std::stod(radii.substr(0, radii.find(';'))), 0.001);
    size_t plotted = 0;
    bool displayed = false;
    QTimer::singleShot(0, [&] {
        auto* display = dynamic_cast<TProbeDisplayForm*>(QApplication::activeModalWidget());
        if (display != nullptr) {
            displayed = true;
            plotted = display->BevelCurve().size();
            display->ExitButtonClick();
        }
    });
    Tap(probeData);
    EXPECT_TRUE(displayed);
    EXPECT_EQ(plotted, count);

    const std::string log = CycleLog();
    for (size_t at = log.find("Executing "); at != std::string::npos;
         at = log.find("Executing ", at + 1)) {
        std::printf("%s\n", log.substr(at, log.find('\n', at) - at).c_str());
    }
}

}  // namespace
