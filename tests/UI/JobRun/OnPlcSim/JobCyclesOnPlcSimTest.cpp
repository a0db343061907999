// A job started from the job screen runs its edging cycle on plcsim to the end: the screen (on
// Qt's offscreen platform) checks the job, prepares it for the machine, makes the cycle through
// the program's machine side (the real machine object over CorvanServer, the planning and the
// G-code generator), answers its events through the screen's messages, and books the finished
// cycle: the cycle time in the status bar, the job file's sections, the counters. The program's
// settings are read as the start-up reads them, so the cycle runs on their defaults.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "JobScreen/JobScreenFixture.h"
#include "UI/JobRun/JobCycles.h"
#include "UI/JobRun/MachineCycles.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/Settings/Setup.h"
#include "UI/StatusBar.h"
#include "cycles/CycleRig.h"
#include "phases/PlanFixture.h"
#include "src/cycles/NEdgingCycle.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/job/NLensCurve.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NProbingSystem.h"
#include "src/machine/parts/NToolStore.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NUnset.h"
#include "support/ToolPathShapes.h"

// The leaks of the system libraries the offscreen platform loads are not ours (the screens' tests
// leave them out the same way, tests/support/lsan-qt.supp).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libfontconfig.so\n";
}

namespace {

constexpr const char* kMaterial = "CR-39";
// Real time; the cycle takes a fraction of it at plcsim's time scale.
constexpr uint32_t kCycleEndMs = 3000000;

// Made once the machine has connected: the server library then keeps its headless monitor
// (with an application object of widgets at its first connection it makes its windows, which it
// would take down only from its exit handler, after the application object). It lives to the
// program's end.
QApplication& Application() {
    static int argc = 1;
    static char name[] = "ui_jobrun_plc_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

class JobCyclesOnPlcSim : public testsupport::CycleRig {
protected:
    void SetUp() override {
        CycleRig::SetUp();
        ASSERT_EQ(UseShippedMachine().size(), 4U) << "machine, tools, materials, plcsim";
        // Unread, every setting would be 0: among them the probing's closure limit, which plcsim's
        // probe noise alone would then exceed.
        NSetup::Program().LoadAndNormalize();
        StartMachine();
        Application();
    }
};

TEST_F(JobCyclesOnPlcSim, AJobStartedFromTheScreenRunsItsCycleOnPlcSim) {
    ASSERT_FALSE(HasFatalFailure());
    NListOfTools* tools = mMachine->GetToolStore()->GetTools();
    ASSERT_NE(tools, nullptr);

    // The screen's environment answers from the machine's tool catalogue.
    jobtest::FakeEnvironment environment;
    environment.tools = tools;
    environment.machine = true;
    environment.probePoints = mMachine->GetProbingSystem()->GetProbePoints();
    environment.materials.clear();
    int32_t material = -1;
    const NListOfMaterials* materials = tools->GetMaterials();
    ASSERT_NE(materials, nullptr);
    for (uint32_t i = 0; i < materials->GetMaterialCount(); ++i) {
        const NMaterial* m = materials->GetMaterialAt(i);
        environment.materials.emplace_back(static_cast<int32_t>(i) + 1, m->mName.GetValue());
        if (m->mName.GetValue() == kMaterial) {
            material = static_cast<int32_t>(i);
        }
    }
    ASSERT_GE(material, 0) << materials->GetMaterialCount() << " materials, none " << kMaterial;
    int32_t cutter = 0;
    for (int32_t position = 1; position <= 7; ++position) {
        const NTool* tool = tools->GetToolAtPosition(position);
        if (tool == nullptr) {
            continue;
        }
        environment.Install(position, tool->GetType(), tool->mProfile.GetValue());
        environment.settings.emplace_back(position, material + 1, true);
        environment.settings.emplace_back(position, material + 1, false);
        if (tool->GetType() == 9 && cutter == 0) {
            cutter = position;
        }
    }
    ASSERT_GT(cutter, 0) << "a cutter in the reference machine's tool store";

    jobtest::RecordingErrors errors;
    uitest::ScriptedBoxes boxes;
    TJobForm form(environment);
    // The demo job on the shipped material and the reference machine's cutter: a metal frame,
    // a rounded rectangle in a 70 mm blank; the lens's front curve and thickness are measured.
    jobtest::ScreenFixture::MakeDemoJob(*gJob);
    gJob->SetNumber("5150");
    for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
        eye->SetMaterial(material);
        eye->SetRoughingTool(cutter);
        eye->SetFinishingTool(cutter);
        eye->SetFinishingCutter(cutter);
        NLens* lens = eye->GetFinishedLens();
        phasetest::FillOutline(*lens->GetEdge(), testsupport::RoundedRectangle(25, 20, 8, 200));
        phasetest::FillOutline(*eye->GetBlankLens()->GetEdge(), testsupport::Circle(35.0, 200));
        lens->GetBackCurve()->SetBaseCurve(3.0);
        lens->GetFrontCurve()->SetBaseCurve(NUtils::kUnsetReal);
        lens->SetCenterThicknessOr(NUtils::kUnsetReal, NUtils::kUnsetReal);
    }
    form.FillFrameTypeList();
    form.FillMaterialList();
    form.FillRoughingToolList();
    form.FillFinishingToolList();
    form.FillFinishingCutterList();
    form.FillShelvingToolList();
    form.LoadAllItems();
    form.OnFrameTypeChanged(nullptr, 0);
    form.show();

    ASSERT_EQ(Control("<Workpiece kind=\"lens\" front-radius=\"132.50\" back-radius=\"176.67\" "
                      "ct=\"4.00\" diameter=\"70\"/>")
                  .find("Error"),
              std::string::npos);

    TMachineJobCycles machine(*mMachine, tools);
    TDiagnosticsState diagnostics;
    NSetup& setup = NSetup::Program();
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
    EXPECT_TRUE(CycleLogged("Executing Initial probing\n"));
    EXPECT_TRUE(CycleLogged("Executing Roughing\n"));
    EXPECT_TRUE(CycleLogged("Executing Probing\n"));
    EXPECT_TRUE(CycleLogged("Executing Finishing\n"));
    EXPECT_TRUE(errors.codes.empty()) << errors.codes.size() << " messages, the first "
                                      << (errors.codes.empty() ? 0 : errors.codes.front());

    // The finished cycle's bookkeeping.
    const QString time = form.GetStatusBar()->GetPanelText(1);
    EXPECT_TRUE(time.startsWith("Cycle Time: ")) << time.toStdString();
    std::printf("job screen cycle on plcsim: %s\n", time.toStdString().c_str());
    EXPECT_EQ(setup.CycleTotalCount, cyclesBefore + 1);
    std::ifstream in("previousjobs/5150.xml");
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(file.find("PreCycle"), std::string::npos);
    EXPECT_NE(file.find("PostCycle"), std::string::npos);
    // The measured lens.
    EXPECT_NEAR(gJob->GetRightEye()->GetFinishedLens()->GetCenterThickness(), 4.0, 0.02);
    const std::string log = CycleLog();
    for (size_t at = log.find("Executing "); at != std::string::npos;
         at = log.find("Executing ", at + 1)) {
        std::printf("%s\n", log.substr(at, log.find('\n', at) - at).c_str());
    }
}

}  // namespace
