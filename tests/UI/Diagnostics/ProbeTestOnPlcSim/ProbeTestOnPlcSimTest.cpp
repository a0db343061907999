// The diagnostics screen's probe repeatability test on plcsim: after the operator's OK the job
// screen (offscreen platform) enters the built-in test job "005" through the host link and
// presses Start by itself; the cycle runs in probe repeatability mode with 100 loops, stopping
// at its first error, until the operator stops it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "Comm/DCS/DcsHostLink.h"
#include "Comm/DCSParse/DcsContext.h"
#include "JobScreen/JobScreenFixture.h"
#include "JobScreen/Run/ShippedScreenRig.h"
#include "Screens/ScreenRig.h"
#include "UI/App/MachineCycles.h"
#include "UI/App/ScreenMachines.h"
#include "UI/Diagnostics/DiagnosticsScreen.h"
#include "UI/JobScreen/JobActivation.h"
#include "UI/JobScreen/Run/JobCycles.h"
#include "UI/JobScreen/Run/JobScreenRun.h"
#include "UI/Screens/RunSettings.h"
#include "UI/Settings/Setup.h"
#include "UiTestSupport.h"
#include "src/job/NJob.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NToolStore.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NTool.h"

// The leaks of the system libraries the offscreen platform loads are not ours (the screens' tests
// leave them out the same way, tests/support/lsan-qt.supp).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libfontconfig.so\n";
}

namespace {

// Program milliseconds: the job's arrival and the cycle's start, the cycle's end once stopped.
constexpr uint32_t kStartMs = 120000;
constexpr uint32_t kEndMs = 3000000;

using jobrunplc::RunUntil;

class ProbeTestOnPlcSim : public jobrunplc::PreparedScreenRig {
protected:
    void SetUp() override {
        PreparedScreenRig::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The test job names the lens material by the host's type 2: the shop's material of the
        // demo job answers to it.
        mTools = mMachine->GetToolStore()->GetTools();
        mTools->GetMaterials()
            ->GetMaterialAt(static_cast<uint32_t>(mMaterial))
            ->mLmattype.SetValue(2);
        // The settings' tool table follows the machine's store, as the start-up fills it.
        NSetup& setup = NSetup::Program();
        NListOfTools* tools = mTools;
        setup.SetToolCatalogue(tools);
        for (int32_t position = 1; position <= NSetup::kPositions; ++position) {
            const NTool* tool = tools->GetToolAtPosition(position);
            setup.ToolTypes[position - 1] = tool != nullptr ? tool->GetType() : 0;
            setup.ToolProfiles[position - 1] = tool != nullptr ? tool->GetProfile() : 0;
        }
        mForm = std::make_unique<TJobForm>(mJobContext, mEnvironment);
        FillScreen(*mForm);
        mLink = std::make_unique<DcsHostLink>(mHostContext);
        DcsHostLink* link = mLink.get();
        TJobScreenRun::TOptions options;
        options.jobRequests = link;
        options.runSettings = &mRun;
        mJobRun = MakeMachineJobScreenRun(*mForm, mHostContext, *mMachine, std::move(options));
        mContext = screentest::ProgramContext();
        mContext.machine = mMachine.get();
        mLinks.runSettings = &mRun;
        // The program's navigator shows the job screen in the diagnostics screen's place first.
        mLinks.probeTestJob = [this] {
            mScreen->hide();
            mForm->show();
            mForm->Activation().UserProbeTestLoopMode();
        };
        mScreen =
            std::make_unique<TDiagnosticsForm>(mContext, MakeDiagnosticsMachine(mContext.machine),
                                               nullptr, std::function<void()>(), &mLinks);
        mScreen->show();
        QCoreApplication::processEvents();
        ASSERT_EQ(Control("<Workpiece kind=\"lens\" front-radius=\"88.33\" back-radius=\"88.33\" "
                          "ct=\"3.00\" diameter=\"75\"/>")
                      .find("Error"),
                  std::string::npos);
    }
    void TearDown() override {
        mScreen.reset();
        mJobRun.reset();
        mLink.reset();
        mForm.reset();
        NSetup::Program().SetToolCatalogue(nullptr);
        PreparedScreenRig::TearDown();
    }

    NListOfTools* mTools = nullptr;
    jobtest::RecordingErrors mErrors;
    uitest::ScriptedBoxes mBoxes;
    TRunSettings mRun;
    TScreenContext mJobContext = screentest::ProgramContext();
    DcsContext mHostContext;
    std::unique_ptr<TJobForm> mForm;
    std::unique_ptr<DcsHostLink> mLink;
    std::unique_ptr<TJobScreenRun> mJobRun;
    TScreenContext mContext;
    TDiagnosticsLinks mLinks;
    std::unique_ptr<TDiagnosticsForm> mScreen;
};

TEST_F(ProbeTestOnPlcSim, OkLoadsTheTestJobAndTheJobScreenStartsTheRepeatabilityCycle) {
    ASSERT_FALSE(HasFatalFailure());
    mBoxes->QueueAnswer(1);
    mScreen->Button("TestProbeButton")->click();
    ASSERT_EQ(mBoxes.Shown().size(), 1u);
    EXPECT_EQ(mBoxes.Shown()[0].caption, "Probe Repeatability Test");
    EXPECT_FALSE(mScreen->isVisible());
    EXPECT_TRUE(mForm->isVisible());
    TJobCycles& cycles = mJobRun->Cycles();
    ASSERT_TRUE(RunUntil([&] { return cycles.GetCycle() != nullptr; }, kStartMs))
        << "job " << mForm->GetSession().Job().GetNumber() << ", errors " << mErrors.codes.size()
        << (mErrors.codes.empty() ? 0 : mErrors.codes.front()) << ", boxes "
        << mBoxes.Shown().size() << " " << mBoxes.Shown().back().caption << ": "
        << mBoxes.Shown().back().text;
    EXPECT_EQ(std::string(mForm->GetSession().Job().GetNumber()), "005");
    EXPECT_EQ(mJobRun->Diagnostics().mode, 3);
    EXPECT_EQ(mJobRun->Diagnostics().loopCount, 100);
    EXPECT_TRUE(mJobRun->Diagnostics().stopOnError);
    ASSERT_TRUE(RunUntil([this] { return CycleLogged("Loop #1"); }, kEndMs))
        << "the repeatability cycle loops";

    // The operator stops it on the job screen.
    cycles.StartStopPanelClick();
    ASSERT_TRUE(RunUntil([&] { return !cycles.IsCycleRunning(); }, kEndMs));
    EXPECT_FALSE(CycleLogged("Loop #100"));
}

}  // namespace
