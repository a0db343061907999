// The program's main screens built through the registry on the screen rig over the shipped
// machine on plcsim (offscreen platform): the job screen over the machine's catalogue with the
// demo job, the frame screen shown from its navigation column, and the job screen again.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QString>

#include "JobScreen/Run/ShippedScreenRig.h"
#include "Screens/ScreenRig.h"
#include "UI/JobScreen/FrameScreen.h"
#include "src/job/NJob.h"

namespace {

class ScreensOnPlcSim : public jobrunplc::ShippedScreenRig {};

TEST_F(ScreensOnPlcSim, TheJobAndFrameScreensOverTheShippedMachineShowEachOther) {
    jobtest::FakeEnvironment environment;
    PrepareEnvironment(environment);
    screentest::ScreenRig rig(environment, mMachine.get());
    ASSERT_EQ(rig.context.machine, static_cast<NCycleMachine*>(mMachine.get()));
    ASSERT_NE(rig.context.motion, nullptr);
    auto* job = rig.Show<TJobForm>(TScreenId::Job);
    ASSERT_NE(job, nullptr);
    PrepareDemoJob(*job, "0451");
    EXPECT_EQ(QString(rig.session.Job().GetNumber()), QString("0451"));

    job->findChild<QPushButton*>("FrameButton")->click();
    auto* frame = dynamic_cast<TFrameForm*>(rig.registry.Current());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(job->isVisible());
    frame->GetButton(TFrameForm::TTarget::Job)->click();
    EXPECT_TRUE(job->isVisible());
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(QString(rig.session.Job().GetNumber()), QString("0451"));
}

}  // namespace
