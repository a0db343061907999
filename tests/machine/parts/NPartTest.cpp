// The part base: the refusal reasons, the state changes with their notifications, the reset, and
// every part's construction without a server link, and the polls of a part's wait on the rig's
// time.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "machine/parts/PartsRig.h"
#include "src/machine/parts/NFrontDoor.h"
#include "src/machine/parts/NHandController.h"
#include "src/machine/parts/NIonizer.h"
#include "src/machine/parts/NMachineHealth.h"
#include "src/machine/parts/NStartButton.h"
#include "src/machine/parts/NVacuum.h"
#include "src/utils/core/NClock.h"

using testsupport::Recorder;
using testsupport::ThrownNumber;

namespace {

// A part with no hardware: its Start and Stop can be made to fail.
class TestPart : public NPart {
public:
    void PowerOn() override { ChangePowered(true); }
    void PowerOff() override { ChangePowered(false); }
    void Enable() override { ChangeEnabled(true); }
    void Disable() override { ChangeEnabled(false); }
    void Start() override {
        errorSeenAtStart = GetErrorCode();
        SetState(PART_STARTING);
        if (failStart) {
            Fail<NPartException>(4711);
        }
        SetState(PART_READY);
    }
    void Stop() override {
        errorSeenAtStop = GetErrorCode();
        SetState(PART_STOPPING);
        SetState(PART_STOPPED);
    }
    void Break(int32_t number) { SetStateAndThrow(PART_ERROR, NException(number, "broken")); }

    bool failStart = false;
    int32_t errorSeenAtStart = -1;
    int32_t errorSeenAtStop = -1;
};

}  // namespace

TEST(NPart, CheckOperableReportsTheLastFailingCheck) {
    const struct {
        bool powered, enabled;
        bool start;
        int32_t errorState;  // 0: none
        int32_t number;
        const char* text;
    } cases[] = {
        {true, true, true, 0, 0, ""},
        {false, true, true, 0, NPart::kNotPowered, "Part NOT POWERED"},
        {true, false, true, 0, NPart::kNotEnabled, "Part NOT ENABLED"},
        {false, false, true, 0, NPart::kNotEnabled, "Part NOT ENABLED"},
        {true, true, false, 0, NPart::kNotReady, "Part NOT READY"},
        {false, true, false, 0, NPart::kNotReady, "Part NOT READY"},
        {true, true, true, 1234, 1234, "Part in ERROR DETECTED STATE - need to reset"},
    };
    for (const auto& c : cases) {
        TestPart part;
        if (c.start) {
            part.Start();
        }
        if (c.errorState != 0) {
            EXPECT_EQ(ThrownNumber([&] { part.Break(c.errorState); }), c.errorState);
        }
        if (!c.powered) {
            part.PowerOff();
        }
        if (!c.enabled) {
            part.Disable();
        }
        std::string reason;
        EXPECT_EQ(part.CheckOperable(reason), c.number) << c.text;
        EXPECT_EQ(reason, c.text);
        EXPECT_EQ(part.CanOperate(false), c.number == 0) << c.text;
        EXPECT_TRUE(part.CanOperate(true)) << "the override always operates";
    }
}

TEST(NPart, StateChangesNotifyWithTheStateAndFlagsOnlyWhenTheyChange) {
    TestPart part;
    Recorder recorder;
    part.Attach(&recorder);
    part.Start();
    EXPECT_EQ(recorder.Hints(), (std::vector<NHint>{NPart::PART_STARTING, NPart::PART_READY}));
    part.PowerOn();
    part.Enable();
    EXPECT_EQ(recorder.Count(), 2u) << "unchanged flags notify nobody";
    part.PowerOff();
    EXPECT_EQ(recorder.Count(), 3u);
    EXPECT_EQ(recorder.Hints().back(), 0);
    part.SetState(NPart::PART_STOPPED, 7);
    EXPECT_EQ(part.GetErrorCode(), 7);
    part.SetState(NPart::PART_READY);
    EXPECT_EQ(part.GetErrorCode(), 7) << "a negative number leaves the error number";
    part.Detach(&recorder);
}

TEST(NPart, ErrorStateStoresTheNumberAndOtherStatesDoNotThrow) {
    TestPart part;
    EXPECT_EQ(ThrownNumber([&] { part.SetStateAndThrow(NPart::PART_READY, NException(9, "")); }),
              0);
    EXPECT_EQ(part.GetErrorCode(), 0);
    EXPECT_EQ(ThrownNumber([&] { part.Break(55); }), 55);
    EXPECT_TRUE(part.IsInError());
    EXPECT_EQ(part.GetErrorCode(), 55);
}

TEST(NPart, ResetClearsTheErrorNumberBeforeStopAndStart) {
    TestPart part;
    ThrownNumber([&] { part.Break(55); });
    part.failStart = true;
    EXPECT_EQ(ThrownNumber([&] { part.Reset(); }), 4711);
    EXPECT_EQ(part.errorSeenAtStop, 0);
    EXPECT_EQ(part.errorSeenAtStart, 0);
    EXPECT_EQ(part.GetState(), NPart::PART_STARTING) << "a failed start leaves the state";
    EXPECT_EQ(part.GetErrorCode(), 4711);
    part.failStart = false;
    part.Reset();
    EXPECT_TRUE(part.IsReady());
}

TEST(NPart, EveryPartWithoutAServerLinkFailsWith1012) {
    const std::function<void()> builds[] = {
        [] { NFrontDoor part(nullptr); },     [] { NHandController part(nullptr); },
        [] { NIonizer part(nullptr); },       [] { NMister part(nullptr); },
        [] { NMachineHealth part(nullptr); }, [] { NVacuum part(nullptr); },
    };
    for (const auto& build : builds) {
        EXPECT_EQ(ThrownNumber(build), NPart::kNoServerLink);
    }
    NStartButton button(nullptr);
    EXPECT_TRUE(button.IsInError()) << "the start button is left in error without a throw";
    EXPECT_FALSE(button.IsPressed());
}

// The diagnostics time a motion by a part's polls. A poll that comes back late (a starved
// thread) holds the rig's time, so what the wait measures does not grow with the machine's load:
// here the second look stalls for 1 real s, 10 simulated s at the rig's scale of 10.
TEST(NPart, APollThatComesBackLateHoldsTheRigsTime) {
    struct Polling : NPart {
        using NPart::WaitFor;
    };
    NUtils::NClock::SetSpeed(10.0);
    int looks = 0;
    const int64_t start = NUtils::NClock::GetMicroseconds();
    const bool done = Polling::WaitFor(
        [&] {
            if (++looks == 2) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            }
            return looks >= 2;
        },
        1000);
    const int64_t tookMs = (NUtils::NClock::GetMicroseconds() - start) / 1000;
    EXPECT_TRUE(done);
    EXPECT_EQ(looks, 3) << "two looks in the loop and the last after it";
    // One poll and its allowance, with room for the test's own scheduling on a loaded machine
    // (some 400 real ms); without the hold the stall alone would read 10000 ms.
    EXPECT_GE(tookMs, static_cast<int64_t>(NPart::kPollMs));
    EXPECT_LT(tookMs, 5000) << "the time ran on while the poll was late";
}
