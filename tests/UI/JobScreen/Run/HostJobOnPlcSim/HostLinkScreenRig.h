#pragma once
// The job screen over the shipped machine on plcsim with the program's host link, as the tests of
// this folder drive it: the screen's environment from the machine's catalogue (ready before the
// test's body, so the shipped material's host code is known to the jobs a test serves), the
// screen bound to the machine and asking its jobs of the rig's host link, and the keypad's clock
// in the test's hands.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <cstdint>
#include <memory>
#include <string>

#include "Comm/DCS/DcsHostLink.h"
#include "Comm/DCSParse/DcsContext.h"
#include "JobScreen/JobScreenFixture.h"
#include "JobScreen/Run/ShippedScreenRig.h"
#include "UI/App/MachineCycles.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/TextItems.h"
#include "UI/JobScreen/Run/JobCycleMachine.h"
#include "UI/JobScreen/Run/JobCycles.h"
#include "UI/JobScreen/Run/JobScreenRun.h"
#include "src/utils/core/NClock.h"

namespace jobrunplc {

// Bounds of the waits, program milliseconds: the Start panel turning green, the cycle's end.
inline constexpr uint32_t kPanelMs = 60000;
inline constexpr uint32_t kCycleEndMs = 30000000;

class HostLinkScreenRig : public PreparedScreenRig {
protected:
    // The job screen on the rig's machine, shown, its lists filled; its errors and boxes recorded
    // for as long as it lives. A test makes it once its host link is set up.
    struct Screen {
        explicit Screen(HostLinkScreenRig& rig) : form(context, rig.mEnvironment) {
            form.SetTickSource([this] { return tick; });
            FillScreen(form);
            form.show();
            TJobScreenRun::TOptions options;
            options.jobRequests = rig.mLink.get();
            run = MakeMachineJobScreenRun(form, rig.mContext, *rig.mMachine, std::move(options));
        }
        Screen(const Screen&) = delete;
        Screen& operator=(const Screen&) = delete;

        // Keys on the keypad, each well apart from the one before: digits, 'E' Enter, 'C' Clear.
        void Keys(const std::string& keys) {
            for (char key : keys) {
                form.KeypadKey(key == 'E'   ? NKeyCode::Enter
                               : key == 'C' ? NKeyCode::Clear
                                            : static_cast<uint16_t>(key));
                tick += 500;
                form.KeypressTimerTimer();
            }
        }
        // The job-number field made the current item, the number typed and entered.
        void TypeJob(const std::string& number) {
            form.FocusItem(form.Fields().mJobNumberItem);
            Keys(number + "E");
        }
        QPushButton* StartPanel() {
            return qobject_cast<QPushButton*>(form.FindControl("StartStopPanel"));
        }
        // The Start panel green: the job can be started.
        bool RunUntilGreen() {
            return RunUntil(
                [this] {
                    return form.Panel().GetPanelState() == TStartStopPanel::TPanelState::Green;
                },
                kPanelMs);
        }
        // The screen's messages run until its cycle's end has been handled, and the cycle has
        // ended.
        bool RunUntilEnded(TScreenCycle& cycle) {
            const bool ended =
                RunUntil([this] { return !run->Cycles().IsCycleRunning(); }, kCycleEndMs) &&
                cycle.WaitForEnd(kCycleEndMs);
            QCoreApplication::processEvents();
            return ended;
        }

        jobtest::RecordingErrors errors;
        uitest::ScriptedBoxes boxes;
        TScreenContext context = screentest::ProgramContext();
        TJobForm form;
        uint32_t tick = GetMilliseconds() + 1000;
        std::unique_ptr<TJobScreenRun> run;
    };

    // plcsim holds the demo job's lens: 4 mm thick in a 70 mm blank.
    testing::AssertionResult HoldDemoLens() {
        const std::string reply = Control(
            "<Workpiece kind=\"lens\" front-radius=\"132.50\" back-radius=\"176.67\" "
            "ct=\"4.00\" diameter=\"70\"/>");
        if (reply.find("Error") == std::string::npos) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "plcsim answered " << reply;
    }

    DcsContext mContext;
    std::unique_ptr<DcsHostLink> mLink;
};

}  // namespace jobrunplc
