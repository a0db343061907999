// The tool screen over the started machine at plcsim and the real CorvanServer (offscreen
// platform): the tool store opens and closes with the caption following it, and a store whose
// door sticks leaves the screen's flag and caption as they were; the length calibrations and the
// pick run as cycles the screen holds until their end, an Abort of the busy box or Ctrl+C
// included; "Set Active" with the spindle emptied by hand.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>

#include "Misc/ProgramErrors.h"
#include "UI/App/ScreenMachines.h"
#include "UI/Items/MessageItems.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/Busyboxform.h"
#include "UI/Tools/ToolScreen.h"
#include "UiTestSupport.h"
#include "cycles/CalibrationRig.h"
#include "cycles/StockedToolStore.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NFrontDoor.h"
#include "src/machine/parts/NSpindle.h"
#include "src/machine/parts/NToolStore.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NErrorHandlerBase.h"
#include "src/utils/core/NMessageService.h"

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libfontconfig.so\n";
}

namespace {

// Records the numbers reported through the program's error handler.
class Reports : public NErrorHandlerBase {
public:
    Reports() : NErrorHandlerBase("", "") { NProgramErrors::SetHandler(this); }
    ~Reports() override { NProgramErrors::SetHandler(nullptr); }
    int Report(int32_t number, uint32_t, const char*, int32_t,
               const std::vector<NReportArg>&) override {
        numbers.push_back(number);
        return 1;
    }
    std::vector<int32_t> numbers;
};

class ToolScreenOnPlc : public testsupport::CalibrationRig {
protected:
    // The reference machine with its tool store stocked: where a tool change runs.
    virtual bool Stocked() const { return false; }
    void SetUp() override {
        CalibrationRig::SetUp();
        if (Stocked()) {
            UseShippedMachine();
        }
        StartMachine();
        if (HasFatalFailure()) {
            return;
        }
        if (Stocked()) {
            testsupport::StockToolStore(*mMachine);
        }
        uitest::EnsureApplication("ui_tools_plc");
        NUiMessages::SetService(&mMessages);
        mSaved = NSetup::Program();
        // The positions as the start-up fills them from the catalogue.
        NListOfTools* tools = mMachine->GetToolStore()->GetTools();
        // A tool at position 3 for the calibrations of that position.
        if (tools->GetToolAtPosition(3) == nullptr) {
            tools->GetTool(15)->mPosition.SetValue(3);
        }
        NSetup::Program().SetToolCatalogue(tools);
        for (int p = 1; p <= NSetup::kPositions; ++p) {
            const NTool* tool = tools->GetToolAtPosition(p);
            NSetup::Program().ToolTypes[p - 1] = tool != nullptr ? tool->GetType() : 0;
            NSetup::Program().ToolProfiles[p - 1] = tool != nullptr ? tool->GetProfile() : 0;
        }
        mContext.settings = &NSetup::Program();
        mContext.machine = mMachine.get();
        mScreen = std::make_unique<TToolForm>(mContext, MakeToolMachine(mContext.machine));
        mScreen->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        mScreen.reset();
        NUiMessages::SetService(nullptr);
        NSetup::Program() = mSaved;
        NSetup::Program().SetToolCatalogue(nullptr);
        CalibrationRig::TearDown();
    }
    // Runs the event loop until the screen has let its cycles go.
    bool CyclesLetGo() {
        return Eventually([&] {
            QCoreApplication::processEvents();
            return !mScreen->Cycles().IsCycleHeld();
        });
    }
    // The busy box's Abort, pressed as soon as the box is shown.
    void AbortWhenShown() {
        QMetaObject::invokeMethod(
            qApp,
            [this] {
                if (mScreen->Cycles().BusyBox() != nullptr &&
                    mScreen->Cycles().BusyBox()->isVisible()) {
                    mScreen->Cycles().BusyBox()->done(TBusyBoxScreen::kAbort);
                }
            },
            Qt::QueuedConnection);
    }
    QString Caption() const { return mScreen->Status().ToolStoreButton()->text().simplified(); }

    NScriptedMessageService mMessages;
    NSetup mSaved;
    TScreenContext mContext;
    std::unique_ptr<TToolForm> mScreen;
};

}  // namespace

TEST_F(ToolScreenOnPlc, TheToolStoreOpensAndCloses) {
    ASSERT_TRUE(mScreen->Status().ToolStoreButton()->isEnabled());
    mScreen->Status().ToolStoreClick();
    EXPECT_TRUE(mScreen->Status().IsToolStoreOpen());
    EXPECT_TRUE(mMachine->GetToolStore()->IsExtendedAndOpen());
    EXPECT_EQ(Caption(), QString("Close Tool Store"));
    mScreen->Status().ToolStoreClick();
    EXPECT_FALSE(mScreen->Status().IsToolStoreOpen());
    EXPECT_TRUE(mMachine->GetToolStore()->IsRetractedAndClosed());
    EXPECT_EQ(Caption(), QString("Open Tool Store"));
}

TEST_F(ToolScreenOnPlc, AStuckStoreDoorLeavesTheFlagAndCaption) {
    ASSERT_NE(Control("<Fault kind=\"stuck\" part=\"store-door\"/>").find("Ok"), std::string::npos);
    mScreen->Status().ToolStoreClick();
    EXPECT_FALSE(mScreen->Status().IsToolStoreOpen());
    EXPECT_EQ(Caption(), QString("Open Tool Store"));
}

TEST_F(ToolScreenOnPlc, LengthCalibrationsMeasureEveryToolOrTheOneAtAPosition) {
    const struct {
        int position;
        int id;
        const char* logged;
    } cases[] = {{0, 20, "Calibrating All Tool Lengths"}, {3, 23, "Calibrating Tool #3 Length"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const size_t before = Requests(50);
        // Returns once the cycle has ended: its end closes the busy box.
        mScreen->Cycles().CalibrateLength(c.position);
        EXPECT_EQ(mScreen->Cycles().GetStartedCalibrationId(), c.id);
        ASSERT_TRUE(CyclesLetGo());
        EXPECT_TRUE(CycleLogged(c.logged));
        EXPECT_GT(Requests(50), before);
        EXPECT_TRUE(mScreen->Cycles().AllCalibrateButton()->isEnabled());
        EXPECT_TRUE(mScreen->Status().CurrentToolLabel()->isVisibleTo(mScreen.get()));
    }
    EXPECT_EQ(mScreen->Cycles().GetEndedCycleCount(), 2);
}

TEST_F(ToolScreenOnPlc, NoLengthCalibrationOrPickWithoutAKnownToolInTheSpindle) {
    mMachine->GetSpindle()->SetInstalledTool(nullptr, false);
    Reports reports;
    const size_t before = Requests(50);
    mScreen->Cycles().CalibrateLength(3);
    mScreen->Cycles().PickTool(3);
    EXPECT_EQ(reports.numbers, (std::vector<int32_t>{10411, 10411}));
    EXPECT_FALSE(mScreen->Cycles().IsCycleHeld());
    EXPECT_EQ(mScreen->Cycles().GetStartedCalibrationId(), 0);
    EXPECT_EQ(Requests(50), before);
}

// The operator opens the chuck, takes the tool out of the spindle's vice and closes it again:
// "Set Active" then finds no tool in the clamp, reports it and records none.
TEST_F(ToolScreenOnPlc, SetActiveWithNoToolInTheSpindleReportsIt) {
    NSpindle* spindle = mMachine->GetSpindle();
    mMessages.QueueAnswer(1);
    mScreen->Status().SpindleChuckOpenClick();
    ASSERT_TRUE(Eventually([&] { return spindle->IsClampOpen(); }));
    ASSERT_EQ(Control("<Vice tool=\"0\"/>"), "<Ok/>");
    mScreen->Status().SpindleChuckCloseClick();
    ASSERT_TRUE(
        Eventually([&] { return spindle->IsClampClosed() && !spindle->IsToolInstalled(); }));
    Reports reports;
    mScreen->Status().SetActiveTool(3);
    EXPECT_EQ(reports.numbers, (std::vector<int32_t>{10413}));
    EXPECT_EQ(spindle->GetInstalledTool(), nullptr);
    EXPECT_EQ(spindle->GetInstalledToolIndex(), -1);
}

// Ctrl+C while the busy box shows a running cycle closes the box, as its Abort does; the cycle
// is held until its end.
TEST_F(ToolScreenOnPlc, CtrlCClosesTheBusyBoxOfARunningCycle) {
    // The calibration saves the settings before it starts; a value changed since then is read
    // back from the file.
    const int32_t automation = NSetup::Program().Automation;
    QMetaObject::invokeMethod(
        qApp,
        [this, automation] {
            TBusyBoxScreen* box = mScreen->Cycles().BusyBox();
            if (box != nullptr && box->isVisible()) {
                NSetup::Program().Automation = automation + 5;
                QKeyEvent key(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QString(QChar(3)));
                QCoreApplication::sendEvent(box, &key);
            }
        },
        Qt::QueuedConnection);
    mScreen->Cycles().CalibrateLength(3);
    EXPECT_TRUE(mScreen->Cycles().IsCycleHeld());
    EXPECT_FALSE(mScreen->Cycles().BusyBox()->isVisible());
    EXPECT_EQ(NSetup::Program().Automation, automation);
    ASSERT_TRUE(CyclesLetGo());
    EXPECT_EQ(mScreen->Cycles().GetEndedCycleCount(), 1);
}

class ToolScreenOnStockedPlc : public ToolScreenOnPlc {
protected:
    bool Stocked() const override { return true; }
};

TEST_F(ToolScreenOnStockedPlc, PickBringsTheToolOfThePositionIntoTheSpindle) {
    ASSERT_EQ(mMachine->GetSpindle()->GetInstalledToolIndex(), 1);
    mScreen->Cycles().PickTool(3);
    ASSERT_TRUE(CyclesLetGo());
    EXPECT_EQ(mMachine->GetSpindle()->GetInstalledToolIndex(), 3);
    EXPECT_TRUE(mScreen->Column(3).pick->isEnabled());
    EXPECT_EQ(mScreen->Cycles().GetEndedCycleCount(), 1);
}

TEST_F(ToolScreenOnPlc, AnAbortedCycleIsHeldWithTheMachineButtonsOffUntilItsEnd) {
    AbortWhenShown();
    mScreen->Cycles().CalibrateLength(3);
    // The busy box gave the screen back; the cycle runs on and is kept.
    ASSERT_TRUE(mScreen->Cycles().IsCycleHeld());
    NCalibrationCycle* running = mScreen->Cycles().GetCalibrationCycle();
    EXPECT_TRUE(mScreen->Status().CurrentToolLabel()->isVisibleTo(mScreen.get()));
    for (QPushButton* button :
         {mScreen->Cycles().AllCalibrateButton(), mScreen->Column(3).pick,
          mScreen->Column(3).calibrateLength, mScreen->Status().ChuckOpenButton(),
          mScreen->Status().ChuckCloseButton(), mScreen->Status().ToolStoreButton()}) {
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    }
    EXPECT_TRUE(mScreen->Column(3).details->isEnabled());
    // A new start of either kind and a forced chuck leave the running cycle alone.
    const bool clampOpen = mMachine->GetSpindle()->IsClampOpen();
    mScreen->Cycles().PickTool(3);
    mScreen->Cycles().CalibrateLength(0);
    mScreen->Status().SpindleChuckCloseClick();
    mScreen->Status().SpindleChuckOpenClick();
    EXPECT_EQ(mScreen->Cycles().GetCalibrationCycle(), running);
    EXPECT_EQ(mScreen->Cycles().GetToolChangeCycle(), nullptr);
    EXPECT_EQ(mScreen->Cycles().GetStartedCalibrationId(), 23);
    ASSERT_TRUE(CyclesLetGo());
    EXPECT_EQ(mMachine->GetSpindle()->IsClampOpen(), clampOpen);
    EXPECT_TRUE(mScreen->Cycles().AllCalibrateButton()->isEnabled());
    EXPECT_TRUE(mScreen->Status().ChuckCloseButton()->isEnabled());
    // Once it has ended a new start runs.
    mScreen->Cycles().CalibrateLength(0);
    EXPECT_EQ(mScreen->Cycles().GetStartedCalibrationId(), 20);
    ASSERT_TRUE(CyclesLetGo());
    EXPECT_EQ(mScreen->Cycles().GetEndedCycleCount(), 2);
}

TEST_F(ToolScreenOnPlc, LeavingWhileACycleRunsKeepsItUntilItsEnd) {
    AbortWhenShown();
    mScreen->Cycles().CalibrateLength(0);
    ASSERT_TRUE(mScreen->Cycles().IsCycleHeld());
    mScreen->LeaveScreen();
    mScreen->hide();
    EXPECT_TRUE(mScreen->Cycles().IsCycleHeld());
    // The end closes the busy box and lets the cycle go while the screen is hidden.
    ASSERT_TRUE(CyclesLetGo());
    EXPECT_EQ(mScreen->Cycles().GetEndedCycleCount(), 1);
}

// A length calibration asked for while the machine is not ready waits for the machine's start
// behind the busy box. A start that ends in the machine's error (here its homing program cannot
// be written: the NC folder's disk full, the file on /dev/full) closes the box, and no cycle
// runs; with the space back the next one starts the machine and calibrates.
TEST_F(ToolScreenOnPlc, AStartThatEndsInTheMachinesErrorClosesTheBusyBox) {
    // A closed front door is one of the things a start puts right.
    mMachine->GetFrontDoor()->Close(true, true);
    ASSERT_FALSE(mMachine->IsReadyToStartACycle(false, false));
    const std::filesystem::path program =
        std::filesystem::path(NMachineFolders::GetNcFolder()) / "Reset.cnc";
    std::filesystem::remove(program);
    std::filesystem::create_symlink("/dev/full", program);
    // A box still standing long after the machine's error is pressed away, so that a wait that
    // never ends fails the test instead of hanging it.
    bool stood = false;
    int errorTicks = 0;
    QTimer watch;
    watch.setInterval(100);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        TBusyBoxScreen* box = mScreen->Cycles().BusyBox();
        if (box == nullptr || !box->isVisible() || mMachine->GetState() != NPart::PART_ERROR) {
            return;
        }
        if (++errorTicks == 600) {
            stood = true;
            box->done(TBusyBoxScreen::kAbort);
        }
    });
    watch.start();
    mScreen->Cycles().CalibrateLength(3);
    watch.stop();
    EXPECT_FALSE(stood) << "the busy box stood after the machine's start had failed";
    EXPECT_EQ(mMachine->GetState(), NPart::PART_ERROR);
    EXPECT_EQ(mMachine->GetErrorCode(), NMachine::kNcFolderFull);
    EXPECT_FALSE(mScreen->Cycles().IsCycleHeld());
    EXPECT_EQ(mScreen->Cycles().GetStartedCalibrationId(), 0);

    std::filesystem::remove(program);
    mScreen->Cycles().CalibrateLength(3);
    EXPECT_NE(mScreen->Cycles().GetStartedCalibrationId(), 0);
    ASSERT_TRUE(CyclesLetGo());
    EXPECT_EQ(mScreen->Cycles().GetEndedCycleCount(), 1);
}
