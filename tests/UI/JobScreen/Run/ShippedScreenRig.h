#pragma once
// The job screen over the shipped machine on plcsim: plcsim started with the shipped data
// folder's configuration, the program's settings read as the start-up reads them (unread, every
// setting would be 0: among them the probing's closure limit, which plcsim's probe noise alone
// would exceed), one application object, the screen's tools and materials from the machine's
// catalogue, and the demo job the cycle tests edge. The screen is on Qt's offscreen platform
// unless the test's command names another (a window system under Xvfb).

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "JobScreen/JobScreenFixture.h"
#include "UI/Items/StatusBar.h"
#include "UI/JobScreen/JobScreen.h"
#include "UI/Settings/Setup.h"
#include "UiTestSupport.h"
#include "cycles/CycleRig.h"
#include "phases/PlanFixture.h"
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

namespace jobrunplc {

// The shipped material the demo job is cut from.
inline constexpr const char* kMaterial = "CR-39";

// The one application object of a test program, made once the machine has connected (the server
// library then keeps its headless monitor; with an application object of widgets at its first
// connection it would make windows it takes down only from its exit handler). It lives to the
// program's end.
inline void EnsureApplication() {
    uitest::EnsureApplication("ui_jobrun_plc");
}

// Runs the screen's messages until the state is reached, at most the program time given.
inline bool RunUntil(const std::function<bool()>& done, uint32_t programMs) {
    return testsupport::EventuallyWithin(
        [&] {
            QCoreApplication::processEvents();
            return done();
        },
        programMs);
}

class ShippedScreenRig : public testsupport::CycleRig {
protected:
    void SetUp() override {
        CycleRig::SetUp();
        ASSERT_EQ(UseShippedMachine().size(), 4U) << "machine, tools, materials, plcsim";
        NSetup::Program().LoadAndNormalize();
        StartMachine();
        EnsureApplication();
    }

    // The screen's tools and materials from the machine's catalogue, before the screen is made;
    // keeps the shipped material (index and host code) and the first cutter for the job.
    void PrepareEnvironment(jobtest::FakeEnvironment& environment) {
        NListOfTools* tools = mMachine->GetToolStore()->GetTools();
        ASSERT_NE(tools, nullptr);
        const NListOfMaterials* materials = tools->GetMaterials();
        ASSERT_NE(materials, nullptr);
        environment.tools = tools;
        environment.machine = true;
        environment.probePoints = mMachine->GetProbingSystem()->GetProbePoints();
        environment.materials.clear();
        mMaterial = -1;
        for (uint32_t i = 0; i < materials->GetMaterialCount(); ++i) {
            const NMaterial* m = materials->GetMaterialAt(i);
            environment.materials.emplace_back(static_cast<int32_t>(i) + 1, m->mName.GetValue());
            if (m->mName.GetValue() == kMaterial) {
                mMaterial = static_cast<int32_t>(i);
                mMaterialHostCode = static_cast<int32_t>(m->mLmatid.GetValue());
            }
        }
        ASSERT_GE(mMaterial, 0) << materials->GetMaterialCount() << " materials, none "
                                << kMaterial;
        mCutter = 0;
        for (int32_t position = 1; position <= 7; ++position) {
            const NTool* tool = tools->GetToolAtPosition(position);
            if (tool == nullptr) {
                continue;
            }
            environment.Install(position, tool->GetType(), tool->mProfile.GetValue());
            environment.settings.emplace_back(position, mMaterial + 1, true);
            environment.settings.emplace_back(position, mMaterial + 1, false);
            if (tool->GetType() == 9 && mCutter == 0) {
                mCutter = position;
            }
        }
        ASSERT_GT(mCutter, 0) << "a cutter in the reference machine's tool store";
    }

    // The screen's choice lists, and the job's values in its fields.
    static void FillScreen(TJobForm& form) {
        form.Fields().FillFrameTypeList();
        form.Fields().FillMaterialList();
        form.Fields().FillRoughingToolList();
        form.Fields().FillFinishingToolList();
        form.Fields().FillFinishingCutterList();
        form.Fields().FillShelvingToolList();
        form.Fields().LoadAllItems();
    }

    // The demo job on the shipped material and cutter, shown: a metal frame, a rounded rectangle
    // in a 70 mm blank; the lens's front curve and thickness are left to be measured, and plcsim
    // holds a lens of 4 mm.
    void PrepareDemoJob(TJobForm& form, const char* number) {
        jobtest::ScreenFixture::MakeDemoJob(*gJob);
        gJob->SetNumber(number);
        for (NEye* eye : {gJob->GetRightEye(), gJob->GetLeftEye()}) {
            eye->SetMaterial(mMaterial);
            eye->SetRoughingTool(mCutter);
            eye->SetFinishingTool(mCutter);
            eye->SetFinishingCutter(mCutter);
            NLens* lens = eye->GetFinishedLens();
            phasetest::FillOutline(*lens->GetEdge(), testsupport::RoundedRectangle(25, 20, 8, 200));
            phasetest::FillOutline(*eye->GetBlankLens()->GetEdge(), testsupport::Circle(35.0, 200));
            lens->GetBackCurve()->SetBaseCurve(3.0);
            lens->GetFrontCurve()->SetBaseCurve(NUtils::kUnsetReal);
            lens->SetCenterThicknessOr(NUtils::kUnsetReal, NUtils::kUnsetReal);
        }
        FillScreen(form);
        form.Fields().Handlers().OnFrameTypeChanged(nullptr, 0);
        form.show();
        ASSERT_EQ(Control("<Workpiece kind=\"lens\" front-radius=\"132.50\" "
                          "back-radius=\"176.67\" ct=\"4.00\" diameter=\"70\"/>")
                      .find("Error"),
                  std::string::npos);
    }

    // The books of an edging cycle that ended well: every phase of the demo job logged, the cycle
    // time in the status bar, one more cycle counted, the job file's cycle sections, and the lens
    // plcsim holds measured.
    void ExpectBookedEdgingCycle(TJobForm& form, int32_t cyclesBefore, const std::string& job,
                                 const char* label) {
        for (const char* phase : {"Initial probing", "Roughing", "Probing", "Finishing"}) {
            EXPECT_TRUE(CycleLogged(std::string("Executing ") + phase + "\n")) << phase;
        }
        const QString time = form.GetStatusBar()->GetPanelText(1);
        EXPECT_TRUE(time.startsWith("Cycle Time: ")) << time.toStdString();
        std::printf("%s: %s\n", label, time.toStdString().c_str());
        EXPECT_EQ(NSetup::Program().CycleTotalCount, cyclesBefore + 1);
        std::ifstream in("previousjobs/" + job + ".xml");
        const std::string file((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        EXPECT_NE(file.find("PreCycle"), std::string::npos);
        EXPECT_NE(file.find("PostCycle"), std::string::npos);
        EXPECT_NEAR(gJob->GetRightEye()->GetFinishedLens()->GetCenterThickness(), 4.0, 0.02);
    }

    int32_t mMaterial = -1;
    int32_t mMaterialHostCode = 0;
    int32_t mCutter = 0;
};

// The rig with the screen's environment prepared before the test's body (PrepareEnvironment),
// ready: the shipped material and the cutter are known to what the test sets up.
class PreparedScreenRig : public ShippedScreenRig {
protected:
    void SetUp() override {
        ShippedScreenRig::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        PrepareEnvironment(mEnvironment);
        if (HasFatalFailure()) {
            return;
        }
        mEnvironment.ready = true;
    }

    jobtest::FakeEnvironment mEnvironment;
};

}  // namespace jobrunplc
