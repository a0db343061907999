// The setup screen over the started machine at plcsim and the real CorvanServer (offscreen
// platform): a touch on Pivot Clamp Arm writes "KeepClampOverChuck" and turns the clamp when it
// is ready; the chuck and clamp types reach "machine.xml" when the screen is left; Reset asks,
// restarts and homes the machine behind the busy box; the show/hide button reaches the server and
// flips; the versions panel shows and keeps the live versions.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LayoutCheck.h"
#include "UI/App/ScreenMachines.h"
#include "UI/Items/MessageItems.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "UI/Setup/SetupScreen.h"
#include "UI/Shell/Busyboxform.h"
#include "UiTestSupport.h"
#include "cycles/CycleRig.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NLensClamp.h"
#include "src/utils/core/NMessageService.h"

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libfontconfig.so\n";
}

namespace {

constexpr int kOk = 1;
constexpr int kCancel = 2;

class SetupOnPlc : public testsupport::CycleRig {
protected:
    void SetUp() override {
        CycleRig::SetUp();
        StartMachine();
        if (HasFatalFailure()) {
            return;
        }
        uitest::EnsureApplication("ui_setup_plc");
        NUiMessages::SetService(&mMessages);
        mSaved = NSetup::Program();
        mContext.settings = &NSetup::Program();
        mContext.machine = mMachine.get();
        mScreen = std::make_unique<TSetupForm>(mContext, MakeSetupMachine(mContext.machine));
        mScreen->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        mScreen.reset();
        NUiMessages::SetService(nullptr);
        NSetup::Program() = mSaved;
        CycleRig::TearDown();
    }

    bool Serve(const std::function<bool()>& done) {
        return Eventually([&] {
            QCoreApplication::processEvents();
            return done();
        });
    }
    void Touch(const char* key) {
        uitest::Touch(mScreen->Row(key)->control);
        QCoreApplication::sendPostedEvents(mScreen.get());
    }

    NScriptedMessageService mMessages;
    NSetup mSaved;
    TScreenContext mContext;
    std::unique_ptr<TSetupForm> mScreen;
};

// The screen over an offline machine of the given hardware.
class SetupOffline : public testsupport::MachineRig {
protected:
    void Make(const std::vector<std::pair<std::string, std::string>>& hardware) {
        WriteHardware(hardware);
        BuildOffline();
        uitest::EnsureApplication("ui_setup_plc");
        mSaved = NSetup::Program();
        mContext.settings = &NSetup::Program();
        mContext.machine = mMachine.get();
        mScreen = std::make_unique<TSetupForm>(mContext, MakeSetupMachine(mContext.machine));
        mScreen->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        mScreen.reset();
        NSetup::Program() = mSaved;
        MachineRig::TearDown();
    }

    NSetup mSaved;
    TScreenContext mContext;
    std::unique_ptr<TSetupForm> mScreen;
};

}  // namespace

struct HardwareCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> hardware;
    int32_t automation;
    bool automationTab;
    bool pivotShown;
    bool pivotEnabled;
};

// Which rows and pages the machine's hardware shows, and each page's layout, as screenshots
// for a person to look at (test-output/setup/).
TEST_F(SetupOffline, TheHardwareDecidesTheAutomationPageAndThePivotRow) {
    const HardwareCase cases[] = {
        {"automation-on",
         {{"automationInstalled", "1"}, {"loaderType", "0"}},
         1,
         true,
         true,
         false},
        {"automation-off",
         {{"automationInstalled", "1"}, {"loaderType", "0"}},
         0,
         false,
         true,
         true},
        {"b-axis-type-1", {{"bAxisType", "1"}}, 0, false, false, false},
    };
    for (const HardwareCase& c : cases) {
        SCOPED_TRACE(c.name);
        NSetup::Program().Automation = c.automation;
        Make(c.hardware);
        QTabWidget* pages = mScreen->GetPages();
        EXPECT_EQ(pages->isTabVisible(TSetupForm::kAutomationPage), c.automationTab);
        const NSettingRows::TBuiltRow* pivot = mScreen->Row("CHK_PIVOT_CLAMP_ARM");
        EXPECT_EQ(!pivot->control->isHidden(), c.pivotShown);
        if (c.pivotShown) {
            EXPECT_EQ(pivot->control->isEnabled(), c.pivotEnabled);
        } else {
            // Central Vacuum and the rows below it move up into the pivot row's place.
            EXPECT_EQ(mScreen->Row("CHK_CENTRAL_VACUUM")->control->y(), pivot->control->y());
        }
        const QString output = QStringLiteral(TARVO_TEST_OUTPUT_DIR);
        QDir().mkpath(output);
        for (int page = 0; page < 4; ++page) {
            if (!pages->isTabVisible(page)) {
                continue;
            }
            pages->setCurrentIndex(page);
            const std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(*mScreen);
            EXPECT_TRUE(findings.empty()) << uitest::DescribeLayout(findings);
            mScreen->grab().save(
                QString("%1/setup-%2-page%3.png").arg(output).arg(c.name).arg(page));
        }
        mScreen.reset();
        mMachine.reset();
    }
}

TEST_F(SetupOnPlc, PivotClampArmWritesTheParameterAndTurnsTheReadyClamp) {
    NLensClamp* clamp = mMachine->GetLensClamp();
    ASSERT_TRUE(clamp->IsReady());
    const bool keepBefore = clamp->KeepClampOverChuck();
    auto* box = static_cast<QCheckBox*>(mScreen->Row("CHK_PIVOT_CLAMP_ARM")->control);
    ASSERT_FALSE(box->isHidden());
    ASSERT_EQ(box->isChecked(), !keepBefore);
    ASSERT_TRUE(box->isEnabled());

    // Unchecked: the clamp stays over the chuck.
    if (box->isChecked()) {
        Touch("CHK_PIVOT_CLAMP_ARM");
    }
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(clamp->KeepClampOverChuck());
    EXPECT_TRUE(Serve([clamp] { return clamp->IsOverChuck(); }));

    // Checked again: the ready clamp turns outside the chuck.
    Touch("CHK_PIVOT_CLAMP_ARM");
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(clamp->KeepClampOverChuck());
    EXPECT_TRUE(Serve([clamp] { return clamp->IsOutsideChuck(); }));
}

// The clamp that is not ready keeps its place: the parameter is written all the same (the turn,
// when the clamp is ready, returns only once the clamp has arrived).
TEST_F(SetupOnPlc, PivotClampArmLeavesAClampThatIsNotReadyWhereItIs) {
    NLensClamp* clamp = mMachine->GetLensClamp();
    ASSERT_TRUE(clamp->IsReady());
    auto* box = static_cast<QCheckBox*>(mScreen->Row("CHK_PIVOT_CLAMP_ARM")->control);
    if (box->isChecked()) {
        Touch("CHK_PIVOT_CLAMP_ARM");
    }
    ASSERT_TRUE(Serve([clamp] { return clamp->IsOverChuck(); }));
    clamp->SetState(NPart::PART_STOPPED);
    Touch("CHK_PIVOT_CLAMP_ARM");
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(clamp->KeepClampOverChuck());
    EXPECT_TRUE(clamp->IsOverChuck());
    EXPECT_FALSE(clamp->IsOutsideChuck());
    clamp->SetState(NPart::PART_READY);
}

TEST_F(SetupOnPlc, ChuckAndClampTypesReachMachineXmlWhenTheScreenIsLeft) {
    mScreen->GetPages()->setCurrentIndex(TSetupForm::kSettingsPage);
    const int32_t chuckBefore = mMachine->GetChuckType();
    const int32_t clampBefore = mMachine->GetTopsideClampType();
    Touch("CBX_CHUCK_TYPE");
    mScreen->HandleKey(39);
    const int32_t chuck = mMachine->GetChuckType();
    EXPECT_NE(chuck, chuckBefore);
    EXPECT_EQ(static_cast<QComboBox*>(mScreen->Row("CBX_CHUCK_TYPE")->control)->currentIndex(),
              chuck);
    Touch("CBX_CLAMP_TYPE");
    mScreen->HandleKey(39);
    const int32_t clamp = mMachine->GetTopsideClampType();
    EXPECT_NE(clamp, clampBefore);

    ASSERT_TRUE(mScreen->LeaveScreen());
    std::ifstream in("setup/machine.xml");
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(xml.find(">" + std::to_string(chuck) + "</chuckType>"), std::string::npos) << xml;
    EXPECT_NE(xml.find(">" + std::to_string(clamp) + "</topsideClampType>"), std::string::npos)
        << xml;
}

TEST_F(SetupOnPlc, ResetAsksThenRestartsAndHomesBehindTheBusyBox) {
    mMessages.QueueAnswer(kCancel);
    mScreen->Commands().ResetHomeClick();
    EXPECT_EQ(mMessages.GetShown().size(), 1U);
    EXPECT_EQ(mScreen->Commands().GetBusyBox(), nullptr);

    mMessages.QueueAnswer(kOk);
    mScreen->Commands().ResetHomeClick();
    ASSERT_NE(mScreen->Commands().GetBusyBox(), nullptr);
    EXPECT_TRUE(Serve([this] { return mScreen->Commands().GetBusyBox()->isVisible(); }));
    // READY closes the box.
    EXPECT_TRUE(Serve([this] {
        return !mScreen->Commands().GetBusyBox()->isVisible() &&
               mMachine->GetState() == NPart::PART_READY;
    }));
}

// A Reset whose homing fails (its program cannot be written: the NC folder's disk full, the file
// on /dev/full) closes the busy box with the machine's error, and the next Reset, with the space
// back, homes.
TEST_F(SetupOnPlc, AResetWhoseHomingFailsClosesTheBusyBox) {
    const std::filesystem::path program =
        std::filesystem::path(NMachineFolders::GetNcFolder()) / "Reset.cnc";
    std::filesystem::remove(program);
    std::filesystem::create_symlink("/dev/full", program);
    mMessages.QueueAnswer(kOk);
    mScreen->Commands().ResetHomeClick();
    ASSERT_NE(mScreen->Commands().GetBusyBox(), nullptr);
    EXPECT_TRUE(Serve([this] {
        return !mScreen->Commands().GetBusyBox()->isVisible() &&
               mMachine->GetState() == NPart::PART_ERROR;
    })) << "state "
        << mMachine->GetState();
    EXPECT_EQ(mMachine->GetErrorCode(), NMachine::kNcFolderFull);
    std::filesystem::remove(program);
    mMessages.QueueAnswer(kOk);
    mScreen->Commands().ResetHomeClick();
    EXPECT_TRUE(Serve([this] {
        return !mScreen->Commands().GetBusyBox()->isVisible() &&
               mMachine->GetState() == NPart::PART_READY;
    }));
}

// The rig hosts no server windows, so the monitor window's own showing is not seen here: the
// server's Execute export is reached (bound, no "NOT LINKED") and the caption follows.
TEST_F(SetupOnPlc, ShowAndHideReachTheServerAndFlipTheCaption) {
    QPushButton* button = mScreen->Button("ShowVelicam");
    EXPECT_EQ(button->text().simplified(), QString("Show V&&U"));
    button->click();
    EXPECT_TRUE(mScreen->Commands().IsServerWindowShown());
    EXPECT_EQ(button->text().simplified(), QString("Hide V&&U"));
    button->click();
    EXPECT_FALSE(mScreen->Commands().IsServerWindowShown());
    EXPECT_EQ(button->text().simplified(), QString("Show V&&U"));
    EXPECT_FALSE(Logged("bnrExecute NOT LINKED"));
}

// Online, the live versions of the server library, the PLC and the runtime are shown and kept in
// [Versions] without the leading "= ".
TEST_F(SetupOnPlc, OnlineTheVersionsPanelShowsAndKeepsTheLiveVersions) {
    std::ifstream in(NSetup::Program().FilePath());
    const std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const char* keys[] = {"CorvanServer", "BnRPLC", "BnRRuntime"};
    for (int row = 2; row < 5; ++row) {
        const std::string shown = mScreen->Versions().VersionValue(row)->text().toStdString();
        ASSERT_EQ(shown.rfind("= ", 0), 0U) << shown;
        ASSERT_GT(shown.size(), 2U) << keys[row - 2];
        EXPECT_NE(ini.find(std::string(keys[row - 2]) + "=" + shown.substr(2)), std::string::npos)
            << ini;
    }
    EXPECT_EQ(mScreen->Versions().VersionValue(5)->text().toStdString(),
              mMachine->GetSerialNumber());
}
