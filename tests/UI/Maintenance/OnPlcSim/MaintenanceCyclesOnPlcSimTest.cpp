// The maintenance screen's cycles on the started reference machine at plcsim (offscreen
// platform), the test playing the operator through the scripted message boxes: each button runs
// its cycle to its end without an error, with the boxes of its waiting steps, and the screen
// releases the cycle afterwards.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "UI/App/ScreenMachines.h"
#include "UI/Maintenance/MaintenanceScreen.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/Busyboxform.h"
#include "UiTestSupport.h"
#include "cycles/CalibrationRig.h"
#include "cycles/StockedToolStore.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NSpindle.h"
#include "src/machine/parts/NToolStore.h"

// LeakSanitizer calls this hook by name for its suppression list: a leak whose allocation stack
// passes through either library is dropped from the report, while others still count.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libfontconfig.so\n";
}

namespace {

using TCycle = TMaintenanceForm::TCycle;

// How a cycle ended, read as the screen lets the hardware monitor go.
struct CycleEnd {
    // Tells a recorded end from the defaults, which would otherwise read as a cycle that ended
    // without error.
    bool seen = false;
    bool inError = false;
    int32_t machineError = 0;
    int32_t cycleError = 0;
};

class MaintenanceOnPlc : public testsupport::StartedCalibrationRig {
protected:
    bool Shipped() const override { return true; }

    void SetUp() override {
        StartedCalibrationRig::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so this stops the
        // code below from using a machine that did not start.
        if (HasFatalFailure()) {
            return;
        }
        testsupport::StockToolStore(*mMachine);
        uitest::EnsureApplication("ui_maintenance_plc");
        // Taken before the tool type below is changed, so that TearDown can put back the
        // program-wide settings.
        mSaved = NSetup::Program();
        // The stocked store's polishing wheel stands at position 6.
        NSetup::Program().ToolTypes[5] = 3;
        mContext.settings = &NSetup::Program();
        mContext.machine = mMachine.get();
        // Called with the cycle when watching begins and with null when it ends. The results are
        // copied on the null call, through the pointer kept from the first, so Run can check them
        // after the screen has released the cycle.
        mContext.watchCycle = [this](NCycle* cycle) {
            if (cycle != nullptr) {
                mWatched = cycle;
                return;
            }
            if (mWatched != nullptr) {
                mEnd.seen = true;
                mEnd.inError = mWatched->IsInError();
                mEnd.machineError = mWatched->GetMachineErrorCode();
                mEnd.cycleError = mWatched->GetCycleErrorCode();
            }
            mWatched = nullptr;
        };
        mScreen =
            std::make_unique<TMaintenanceForm>(mContext, MakeMaintenanceMachine(mMachine.get()));
        mScreen->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // The screen goes first, because it was built on the machine and settings that the next
        // two lines tear down and restore.
        mScreen.reset();
        NSetup::Program() = mSaved;
        StartedCalibrationRig::TearDown();
    }

    // Starts the cycle as the button does and serves the screen until it has released it.
    void Run(TCycle kind, int position = 0) {
        // Only the wheel cleaning has a button per position; for the other kinds `position` is
        // ignored.
        if (kind == TCycle::CleanWheel) {
            mScreen->Counters().CleanButton(position)->click();
        } else {
            mScreen->Cycles().UtilityButton(kind)->click();
        }
        // Without this check, a click that started nothing would satisfy the wait below at once,
        // since it waits for a null cycle.
        ASSERT_NE(mScreen->Cycles().GetCycle(), nullptr);
        ASSERT_TRUE(Eventually(
            [&] {
                // The test itself occupies the GUI thread, so each poll has to deliver the pending
                // Qt events.
                QCoreApplication::processEvents();
                return mScreen->Cycles().GetCycle() == nullptr;
            },
            1200000));
        ASSERT_TRUE(mEnd.seen);
        EXPECT_FALSE(mEnd.inError) << mEnd.machineError << " " << mEnd.cycleError << "\n"
                                   << CycleLog() << SysLog();
    }
    std::vector<std::string> Titles() const {
        std::vector<std::string> titles;
        for (const auto& box : mBoxes.Shown()) {
            titles.push_back(box.caption);
        }
        return titles;
    }

    uitest::ScriptedBoxes mBoxes;
    NSetup mSaved;
    TScreenContext mContext;
    // Not owned; set only between the two calls of the watcher.
    NCycle* mWatched = nullptr;
    CycleEnd mEnd;
    std::unique_ptr<TMaintenanceForm> mScreen;
};

}  // namespace

TEST_F(MaintenanceOnPlc, CleanInteriorAsksAtEachCleaningStepAndPutsTheStoreBack) {
    Run(TCycle::CleanMachine);
    // Comparing the whole list fixes the order of the boxes and also fails on an extra one.
    EXPECT_EQ(Titles(),
              (std::vector<std::string>{"Clean Tool Store", "Clean Machine", "Clean B Axis"}));
    EXPECT_TRUE(mMachine->GetToolStore()->IsRetractedAndClosed());
    EXPECT_FALSE(mScreen->Cycles().GetBusyBox()->isVisible());
}

TEST_F(MaintenanceOnPlc, DailyProbeCalibrationAsksForTheDisk) {
    ASSERT_EQ(Control("<Workpiece kind=\"caldisk\"/>"), "<Ok/>");
    Run(TCycle::ProbeZero);
    EXPECT_EQ(Titles(), std::vector<std::string>{"Insert Calibration Disk"});
}

TEST_F(MaintenanceOnPlc, ChangeProbeTipsAsksForTheDiskThenTheTipsAndTheirSpacing) {
    ASSERT_EQ(Control("<Workpiece kind=\"caldisk\"/>"), "<Ok/>");
    Run(TCycle::ChangeProbeTips);
    const std::vector<std::string> titles = Titles();
    // Guards the indexing below; boxes after the third are accepted.
    ASSERT_GE(titles.size(), 3u);
    EXPECT_EQ(titles[0], "Insert Calibration Disk");
    EXPECT_EQ(titles[1], "Change Probe Tips");
    EXPECT_EQ(titles[2], "Check Probe Tip Spacing");
}

TEST_F(MaintenanceOnPlc, CleanDressesTheWheelOfItsPosition) {
    // Position 6 is entry 5 of the zero-based `ToolTypes`, which SetUp marked as the wheel.
    Run(TCycle::CleanWheel, 6);
    EXPECT_EQ(Titles(), std::vector<std::string>{"Clean Wheel"});
    EXPECT_EQ(mMachine->GetSpindle()->GetInstalledToolIndex(), 6);
}
