// The diagnostics screen's loader tests on plcsim's tray loader (offscreen platform): the
// endurance run counts one loader cycle at a time and stops; the stepwise run goes on one step per
// "Next Loader Step" and a stop while it waits for a step ends it at once.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Misc/RecordingErrorHandler.h"
#include "UI/App/ScreenMachines.h"
#include "UI/Diagnostics/DiagnosticsScreen.h"
#include "UI/Items/QtMessageService.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "UiTestSupport.h"
#include "cycles/LoaderRig.h"
#include "src/cycles/loaders/NAutomationTest.h"
#include "src/machine/model/NMachine.h"
#include "src/utils/core/NMessageService.h"

namespace diagnosticsloadertest {

// Fixture for tests that watch the form drive a loader test on the simulated PLC. The machine
// belongs to LoaderRig; the form gets a raw pointer to it through mContext, which fixes the order
// of TearDown.
class DiagnosticsLoaderTestOnPlc : public testsupport::LoaderRig {
protected:
    // Called from the test body rather than from SetUp. A fatal failure or a skip inside
    // StartLoader returns from that function alone, so the state is checked here and once more by
    // the caller before mScreen is used.
    void Make() {
        StartLoader(0);
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        uitest::EnsureApplication("ui_diagnostics");
        NUiMessages::SetService(&mMessages);
        mContext.settings = &NSetup::Program();
        mContext.machine = mMachine.get();
        mScreen =
            std::make_unique<TDiagnosticsForm>(mContext, MakeDiagnosticsMachine(mContext.machine));
        mScreen->show();
        QCoreApplication::processEvents();
        mScreen->GetPages()->setCurrentIndex(TDiagnosticsForm::kAutomationPage);
    }
    // The form goes first because it points at the machine that LoaderRig::TearDown takes down.
    // The global message service is cleared afterwards, since mMessages dies with the fixture.
    void TearDown() override {
        mScreen.reset();
        NUiMessages::SetService(nullptr);
        LoaderRig::TearDown();
    }
    // Polls done and runs the Qt event loop before each poll. The test occupies the thread that
    // owns the widgets, so queued refreshes and timers would stand still in a plain wait.
    bool Serve(const std::function<bool()>& done, uint32_t ms = 240000) {
        return Eventually(
            [&] {
                QCoreApplication::processEvents();
                return done();
            },
            ms);
    }
    // Once the test runs, a tray with two lenses at the first stopper.
    void TrayWhenRunning() {
        // The comparison is "at least kRunning", so a state already past it also ends the wait.
        // GetLoaderTest is null until a start, hence the check before it.
        ASSERT_TRUE(Serve([this] {
            return mScreen->LoaderTest().GetLoaderTest() != nullptr &&
                   mScreen->LoaderTest().GetLoaderTest()->GetState() >= NCycle::kRunning;
        }));
        PlaceTray(1, 11, 12);
    }
    bool Finished() {
        NAutomationTest* test = mScreen->LoaderTest().GetLoaderTest();
        return test != nullptr && test->GetState() == NCycle::kFinished;
    }
    // The arm steps the test has taken (each logs its name after it).
    size_t Steps() {
        // Just these names count as steps; other lines of the test's log are passed over. A step
        // missing here would leave the count unchanged, and the wait for one more step would time
        // out. The vector is static, so the lambda below uses it without a capture.
        static const std::vector<std::string> names = {
            "HoldRawLens",  "MoveArmDown",        "MoveArmUp",       "MoveSlideIn",
            "MoveSlideOut", "ReleaseRawLens",     "TapLens",         "RotateArmInsideMachine",
            "TurnOffAir1",  "TurnOffAir2",        "TurnOnAir1",      "RotateArmOutsideMachine",
            "TurnOnAir2",   "RotateCup1FaceDown", "RotateCup1FaceUp"};
        const std::vector<std::string> messages =
            Messages(NLogCategory::Automation, "AutomationTest");
        return static_cast<size_t>(
            std::count_if(messages.begin(), messages.end(), [](const std::string& m) {
                return std::find(names.begin(), names.end(), m) != names.end();
            }));
    }
    QPushButton* Button(const char* name) { return mScreen->Button(name); }

    misctest::RecordingErrorHandler mReports{"history.txt"};
    NScriptedMessageService mMessages;
    TScreenContext mContext;
    std::unique_ptr<TDiagnosticsForm> mScreen;
};

TEST_F(DiagnosticsLoaderTestOnPlc, TheEnduranceRunCountsOneLoaderCycleAtATimeUntilStopped) {
    Make();
    if (HasFatalFailure() || IsSkipped()) {
        return;
    }
    std::vector<QString> counts;
    // Connected before the start so that the first text, 0, is caught too. textChanged fires on a
    // real change, so repeated equal texts add no entry.
    QObject::connect(mScreen->Edit("EnduranceCountEdit"), &QLineEdit::textChanged,
                     [&counts](const QString& text) { counts.push_back(text); });
    Button("LoaderEnduranceButton")->click();
    EXPECT_TRUE(mScreen->LoaderTest().IsLoaderTestRunning());
    EXPECT_EQ(Button("LoaderEnduranceButton")->text(), "Stop Loader Endurance");
    EXPECT_FALSE(Button("LoaderStepsButton")->isEnabled());
    EXPECT_FALSE(Button("NextLoaderStepButton")->isEnabled());
    ASSERT_NO_FATAL_FAILURE(TrayWhenRunning());
    // Reaching 2 means the texts 0, 1 and 2 have been seen, which is why three entries are
    // expected below. Later cycles may add more, so just the first three are compared.
    ASSERT_TRUE(Serve([this] { return mScreen->Edit("EnduranceCountEdit")->text().toInt() >= 2; }))
        << Lenses();
    EXPECT_FALSE(Button("NextLoaderStepButton")->isEnabled()) << "never during an endurance run";
    // Every count from 0 on, each once: one a loader cycle.
    ASSERT_GE(counts.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(counts[i], QString::number(i));
    }
    Button("LoaderEnduranceButton")->click();
    // The form reports the run as ended at once, while the test object still winds down; the wait
    // for kFinished follows separately.
    EXPECT_FALSE(mScreen->LoaderTest().IsLoaderTestRunning());
    EXPECT_EQ(Button("LoaderEnduranceButton")->text(), "Start Loader Endurance");
    ASSERT_TRUE(Serve([this] { return Finished(); }));
    EXPECT_TRUE(Button("LoaderStepsButton")->isEnabled());
    // The stopped test stays reachable through GetLoaderTest, so its error state can still be read
    // here.
    EXPECT_FALSE(mScreen->LoaderTest().GetLoaderTest()->IsInError())
        << mScreen->LoaderTest().GetLoaderTest()->GetMachineErrorCode();
    EXPECT_TRUE(mReports.Codes().empty());

    // A start while the last test is still held stops and joins it before the next one.
    Button("LoaderStepsButton")->click();
    NAutomationTest* next = mScreen->LoaderTest().GetLoaderTest();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(mScreen->Edit("EnduranceCountEdit")->text(), "0");
    // The same button stops the run again. Waiting for kFinished keeps the test from still working
    // when TearDown begins.
    Button("LoaderStepsButton")->click();
    EXPECT_TRUE(Serve([this] { return Finished(); }));
}

TEST_F(DiagnosticsLoaderTestOnPlc, TheStepwiseRunGoesOnOneStepAtATimeAndAStopWhileWaitingEndsIt) {
    Make();
    if (HasFatalFailure() || IsSkipped()) {
        return;
    }
    // The handler is called directly because click() on a disabled button does nothing and would
    // prove nothing.
    mScreen->LoaderTest().NextLoaderStepButtonClick();
    EXPECT_EQ(mScreen->LoaderTest().GetLoaderTest(), nullptr) << "no test: nothing";
    Button("LoaderStepsButton")->click();
    EXPECT_EQ(Button("LoaderStepsButton")->text(), "Stop Loader Stepwise");
    EXPECT_FALSE(Button("LoaderEnduranceButton")->isEnabled());
    ASSERT_NO_FATAL_FAILURE(TrayWhenRunning());
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(Serve([this] { return Button("NextLoaderStepButton")->isEnabled(); }))
            << "waits for the next step";
        ASSERT_TRUE(mScreen->LoaderTest().GetLoaderTest()->IsWaitingForStep());
        // Counted while the test waits, so the number stands still. With 3 steps logged before the
        // click, the wait below ends at 4.
        const size_t steps = Steps();
        Button("NextLoaderStepButton")->click();
        ASSERT_TRUE(Serve([&] { return Steps() == steps + 1; })) << "one step";
    }
    ASSERT_TRUE(Serve([this] { return Button("NextLoaderStepButton")->isEnabled(); }));
    // The test is waiting again here, so this count must still hold once it has finished.
    const size_t steps = Steps();
    Button("LoaderStepsButton")->click();
    EXPECT_EQ(Button("LoaderStepsButton")->text(), "Start Loader Stepwise");
    ASSERT_TRUE(Serve([this] { return Finished(); }, 60000)) << "the stop ends the wait";
    EXPECT_FALSE(Button("NextLoaderStepButton")->isEnabled());
    EXPECT_EQ(Steps(), steps) << "no step taken after the stop";
}

}  // namespace diagnosticsloadertest
