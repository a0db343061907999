// The job screen's tray automation on plcsim's tray loader, as the program runs it: started by
// the screen's message, the tray's barcode read by the scanner goes to the host link as a job
// number; a job the host does not know flushes the tray, and the automation waits for the next.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Comm/DCSParse/DcsContext.h"
#include "JobRun/JobRunFakes.h"
#include "JobScreen/JobScreenFixture.h"
#include "JobScreen/Run/ShippedScreenRig.h"
#include "UI/App/MachineCycles.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/JobScreen/Run/JobCycles.h"
#include "UI/JobScreen/Run/JobLoaders.h"
#include "UI/JobScreen/Run/JobScreenRun.h"
#include "UI/Settings/Setup.h"
#include "cycles/LoaderRig.h"
#include "src/cycles/loaders/NAutomationCycle.h"
#include "src/machine/model/NMachine.h"
#include "support/ProgramWait.h"

namespace {

// Program time for what the loader and the belt do between two states.
constexpr uint32_t kLoaderMs = 600000;

bool RunUntil(const std::function<bool()>& done, uint32_t programMs) {
    return testsupport::EventuallyWithin(
        [&] {
            QCoreApplication::processEvents();
            return done();
        },
        programMs);
}

class TrayLoaderOnPlcSim : public testsupport::LoaderRig {
protected:
    void TearDown() override {
        NSetup::Program().Automation = mAutomationSetting;
        LoaderRig::TearDown();
    }
    int32_t mAutomationSetting = NSetup::Program().Automation;
};

TEST_F(TrayLoaderOnPlcSim, ATrayWhoseJobTheHostDoesNotKnowIsFlushed) {
    StartLoader(0, true);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    jobrunplc::EnsureApplication();
    NSetup::Program().Automation = 1;
    jobtest::FakeEnvironment environment;
    environment.machine = true;
    environment.ready = true;
    jobtest::RecordingErrors errors;
    uitest::ScriptedBoxes boxes;
    TScreenContext context = screentest::ProgramContext();
    TJobForm form(context, environment);
    form.show();
    DcsContext host;
    DcsSettings settings = host.GetSettings();
    settings.Automation = 1;
    host.SetSettings(settings);
    // The host link reports the unknown job itself and answers that the request failed.
    jobrun::FakeRequests requests;
    requests.answer = false;
    const std::vector<std::string>& asked = requests.numbers;
    TJobScreenRun::TOptions options;
    options.jobRequests = &requests;
    const std::unique_ptr<TJobScreenRun> made =
        MakeMachineJobScreenRun(form, host, *mMachine, std::move(options));
    TJobScreenRun& run = *made;
    TJobLoaders& loaders = run.Cycles().Loaders();

    // The tray waits at the raised inlet when the automation starts.
    Scan("777001");
    PlaceTray(0, 1, 0);
    PostJobMessage(&form, NJobMessage::StartAutomation);
    ASSERT_TRUE(RunUntil([&] { return loaders.IsAutomationRunning(); }, kLoaderMs))
        << errors.codes.size() << " messages";
    ASSERT_TRUE(RunUntil(
        [&] { return AutomationLogged("FLUSHING TRAY! ***No job data for the barcode read***"); },
        kLoaderMs))
        << "asked " << asked.size() << "; " << AutomationLog();
    EXPECT_FALSE(AutomationLogged("No barcode was read")) << "the barcode was read";
    EXPECT_FALSE(AutomationLogged("Job Data Downloaded")) << "no job data came";
    EXPECT_EQ(asked, std::vector<std::string>{"777001"});
    EXPECT_FALSE(AutomationLogged("***Error in Job Data***"));
    // The flushed tray is gone and the automation waits for the next one.
    EXPECT_TRUE(RunUntil(
        [&] {
            const std::string log = AutomationLog();
            const size_t flushed = log.find("FLUSHING TRAY!");
            return log.find("SetState: STATE_WAITING_FOR_TRAY", flushed) != std::string::npos;
        },
        kLoaderMs));
    EXPECT_TRUE(loaders.IsAutomationRunning());

    PostJobMessage(&form, NJobMessage::StopAutomation);
    EXPECT_TRUE(RunUntil([&] { return !loaders.IsAutomationRunning(); }, kLoaderMs));
    ASSERT_NE(loaders.GetAutomation(), nullptr);
    EXPECT_TRUE(loaders.GetAutomation()->WaitForEnd(kLoaderMs));
}

}  // namespace
