// The shutdown asked for (as another program asks it) while a calibration runs on plcsim: with
// the calibration's busy box up, with its prompt up, and with the hardware monitor's error box
// of a failed calibration up. The calibration is stopped as its Cancel stops it and has ended
// before the shutdown stops the machine; the shutdown then runs to its end, the machine stopped
// with the spindle standing, and the stop under the calibration raises no error of its own.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <filesystem>
#include <memory>
#include <string>

#include "UI/App/HardwareMonitorUnit.h"
#include "UI/App/MachineShutdownActions.h"
#include "UI/App/ScreenMachines.h"
#include "UI/App/ShutdownAfterCycle.h"
#include "UI/Calibration/CalibrationScreen.h"
#include "UI/Items/QtMessageService.h"
#include "UI/Screens/MonitorEvent.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/Busyboxform.h"
#include "UI/Shell/Shutdownunit.h"
#include "UiTestSupport.h"
#include "cycles/CalibrationRig.h"
#include "errors/NErrorHandler.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/machine/parts/NSpindle.h"
#include "src/utils/core/NMessageService.h"

namespace {

// When the request comes.
enum class TWhen { BusyBoxUp, PromptUp, ErrorBoxUp };

struct ShutdownCase {
    const char* name;
    TWhen when;
};

// The screen's boxes: answered with their first button, and the one with `caption` takes the
// shutdown request while it is up, as the program's modal box serves the request that arrives
// during it, and stays up until the shutdown has run.
class PromptTakingTheRequest : public NScriptedMessageService {
public:
    int Show(const std::string& caption, const std::string& text, uint32_t flags) override {
        if (caption == mCaption && mWhileUp) {
            auto whileUp = std::move(mWhileUp);
            mWhileUp = nullptr;
            whileUp();
        }
        return NScriptedMessageService::Show(caption, text, flags);
    }
    void TakeRequestIn(std::string caption, std::function<void()> whileUp) {
        mCaption = std::move(caption);
        mWhileUp = std::move(whileUp);
    }

private:
    std::string mCaption;
    std::function<void()> mWhileUp;
};

// The program's shutdown without its end: the controller is not shut down and nothing powers
// off, so the rig's plcsim stays to be looked at.
class RigShutdownActions : public TMachineShutdownActions {
public:
    explicit RigShutdownActions(NMachine* machine)
        : TMachineShutdownActions(machine, std::filesystem::current_path().string(), false, {}) {}
    void ShutDownControl() override {}
};

class ShutdownDuringCalibrationOnPlcSim : public testsupport::StartedCalibrationRig,
                                          public testing::WithParamInterface<ShutdownCase> {
protected:
    void SetUp() override {
        StartedCalibrationRig::SetUp();
        uitest::EnsureApplication("ui_calibration_plc");
        NUiMessages::SetService(&mPrompts);
        mSavedSettings = NSetup::Program();
        NSetup::Program().ToolTypes[0] = 9;
        // The hardware monitor as the program runs it: it watches the screen's cycle, tells its
        // errors in boxes (the test's) and posts them to the screen.
        mErrors = std::make_unique<NErrorHandler>("logs/error.log", mMonitorBoxes);
        mMonitor = std::make_unique<NHardwareMonitor>(*mMachine, *mErrors);
        mContext.settings = &NSetup::Program();
        mContext.machine = mMachine.get();
        mContext.watchCycle = [this](NCycle* cycle) {
            if (cycle != nullptr) {
                mMonitor->AttachCycle(cycle);
            } else {
                mMonitor->DetachCycle();
            }
        };
        mScreen =
            std::make_unique<TCalibrationForm>(mContext, MakeCalibrationMachine(mMachine.get()));
        TCalibrationForm* screen = mScreen.get();
        mMonitor->SetNotifyForm([screen](int32_t machineError, int32_t cycleError) {
            QMetaObject::invokeMethod(
                screen,
                [screen, machineError, cycleError] {
                    TMonitorEvent event(machineError, cycleError);
                    QCoreApplication::sendEvent(screen, &event);
                },
                Qt::QueuedConnection);
        });
        mMonitor->Resume();
        mScreen->show();
    }
    void TearDown() override {
        mMonitorBoxes.SetHold(false);
        while (mMonitorBoxes.GetOpenCount() > 0) {
            mMonitorBoxes.ReleaseOne();
        }
        if (mMonitor != nullptr) {
            mMonitor->SetNotifyForm(nullptr);
        }
        mScreen.reset();
        QCoreApplication::processEvents();
        mMonitor.reset();
        mErrors.reset();
        NUiMessages::SetService(nullptr);
        NSetup::Program() = mSavedSettings;
        StartedCalibrationRig::TearDown();
    }

    bool Serve(const std::function<bool()>& done, uint32_t programMs = 120000) {
        return Eventually(
            [&] {
                QCoreApplication::processEvents();
                return done();
            },
            programMs);
    }
    size_t MonitorBoxesWith(const std::string& text) const {
        size_t n = 0;
        for (const auto& box : mMonitorBoxes.GetShown()) {
            n += box.text.find(text) != std::string::npos ? 1 : 0;
        }
        return n;
    }

    PromptTakingTheRequest mPrompts;
    NScriptedMessageService mMonitorBoxes;
    std::unique_ptr<NErrorHandler> mErrors;
    std::unique_ptr<NHardwareMonitor> mMonitor;
    NSetup mSavedSettings;
    TScreenContext mContext;
    std::unique_ptr<TCalibrationForm> mScreen;
};

TEST_P(ShutdownDuringCalibrationOnPlcSim, StopsTheCalibrationFirstAndEndsWithTheMachineStopped) {
    const TWhen when = GetParam().when;
    if (when == TWhen::ErrorBoxUp) {
        // No disk in the chuck: the C axis fails once its prompt is answered.
        ASSERT_EQ(Control("<Workpiece kind=\"none\"/>"), "<Ok/>");
        mMonitorBoxes.SetHold(true);
    }
    RigShutdownActions actions(mMachine.get());
    TBusyBoxScreen busyBox(nullptr);
    TShutdownForm shutdownForm(actions, &busyBox, nullptr);
    bool calibrationRanAtShutdown = false;
    TShutdownAfterCycle request(TShutdownAfterCycle::ProgramSteps(nullptr, mMonitor.get(), [&] {
        const NCalibrationCycle* cycle = mScreen->GetCycle();
        calibrationRanAtShutdown = cycle != nullptr && cycle->IsRunning();
        shutdownForm.ShutDownClick();
    }));
    bool calibrationRanAtRequest = false;
    const auto takeRequest = [&] {
        const NCalibrationCycle* cycle = mScreen->GetCycle();
        calibrationRanAtRequest = cycle != nullptr && cycle->IsRunning();
        request.Request();
        ASSERT_TRUE(Serve([&request] { return request.IsDone(); }));
    };
    if (when == TWhen::PromptUp) {
        mPrompts.TakeRequestIn("Insert Calibration Disk", takeRequest);
    }

    uitest::Touch(mScreen->GetStepBox(TCalibrationForm::kCAxis));
    QCoreApplication::sendPostedEvents();
    mScreen->GetStartButton()->click();
    ASSERT_TRUE(mScreen->IsRunning());
    NCalibrationCycle* cycle = mScreen->GetCycle();
    ASSERT_NE(cycle, nullptr);
    if (when == TWhen::BusyBoxUp) {
        takeRequest();
    } else if (when == TWhen::PromptUp) {
        ASSERT_TRUE(Serve([&] { return request.IsDone() || !mScreen->IsRunning(); }));
    } else if (when == TWhen::ErrorBoxUp) {
        ASSERT_TRUE(Serve([this] { return mMonitorBoxes.GetOpenCount() > 0; }))
            << "no error box for the failed calibration";
        takeRequest();
    }
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(request.IsDone()) << "the request was not taken; boxes: "
                                  << (mPrompts.GetShown().empty()
                                          ? std::string("none")
                                          : mPrompts.GetShown().front().caption);
    EXPECT_TRUE(cycle->WaitForEnd(120000));
    QCoreApplication::processEvents();

    if (when != TWhen::ErrorBoxUp) {
        EXPECT_TRUE(calibrationRanAtRequest) << "the request came after the calibration";
        EXPECT_FALSE(calibrationRanAtShutdown) << "the machine was stopped under the calibration";
        EXPECT_TRUE(cycle->IsStopping());
        EXPECT_EQ(cycle->GetMachineErrorCode(), 0);
        EXPECT_EQ(cycle->GetCycleErrorCode(), 0);
    }
    EXPECT_EQ(MonitorBoxesWith("not ready"), 0u) << "an error raised by the shutdown's stop";
    EXPECT_EQ(mMachine->GetState(), NPart::PART_STOPPED);
    EXPECT_TRUE(mMachine->GetSpindle()->IsOff());
    EXPECT_FALSE(mMachine->IsLocked());
}

INSTANTIATE_TEST_SUITE_P(Calibration, ShutdownDuringCalibrationOnPlcSim,
                         testing::Values(ShutdownCase{"BusyBoxUp", TWhen::BusyBoxUp},
                                         ShutdownCase{"PromptUp", TWhen::PromptUp},
                                         ShutdownCase{"ErrorBoxUp", TWhen::ErrorBoxUp}),
                         [](const testing::TestParamInfo<ShutdownCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
