#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "src/utils/core/NClock.h"
#include "src/utils/setup/NParam.h"
#include "src/utils/setup/NSetupSystem.h"
#include "support/LogFolder.h"
#include "support/TempDir.h"

using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

struct FastClock {
    explicit FastClock(double speed) { NUtils::NClock::SetSpeed(speed); }
    ~FastClock() { NUtils::NClock::SetSpeed(1.0); }
};

// Polls in real time, bounded, until the condition holds.
template <typename Condition>
bool WaitUntil(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

}  // namespace

TEST(NSetupSystemConcurrency, AutoSaveWritesChangedFilesEachPeriodAndStopsCleanly) {
    FastClock clock(200.0);  // two seconds pass in ten real milliseconds
    TempDir dir;
    testsupport::LogFolder logs;
    const std::string path = dir / "machine.xml";
    NIntParam count;
    count.Init(1, 0, 100, "Count", false);
    {
        NSetupSystem setup;
        EXPECT_EQ(setup.GetName(), "NSetupSystem");
        setup.SetBaseFolder(dir.Path() + "/");
        setup.RegisterParam("machine.xml:/hardware/", &count);
        setup.StartAutoSave(2);
        EXPECT_TRUE(setup.IsRunning());
        ASSERT_TRUE(
            WaitUntil([&] { return ReadFile(path).find(">1</Count>") != std::string::npos; }));
        count.SetValue(2);
        ASSERT_TRUE(
            WaitUntil([&] { return ReadFile(path).find(">2</Count>") != std::string::npos; }));
        EXPECT_TRUE(WaitUntil([&] { return !count.IsChanged(); }));

        // Periodic saving off: the wait under way ends with one more save, and after that a
        // change is no longer written by the thread.
        setup.StartAutoSave(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        count.SetValue(3);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(ReadFile(path).find(">3</Count>"), std::string::npos);
        EXPECT_TRUE(setup.SaveFiles(true));
        EXPECT_NE(ReadFile(path).find(">3</Count>"), std::string::npos);
        setup.UnregisterParam("machine.xml:/hardware/", &count);
    }  // the destructor stops the thread
}

TEST(NSetupSystemConcurrency, TreeAndValuesChangeWhileTheAutoSaveRuns) {
    FastClock clock(1000.0);
    TempDir dir;
    testsupport::LogFolder logs;
    NSetupSystem setup;
    setup.SetBaseFolder(dir.Path() + "/");
    NIntParam count;
    count.Init(0, 0, 1000000, "Count", false);
    NDoubleParam speed;
    speed.Init(0.0, 0.0, 1e9, "Speed");
    setup.RegisterParam("machine.xml:/hardware/", &count);
    setup.RegisterParam("machine.xml:/hardware/", &speed);
    setup.StartAutoSave(1);

    std::atomic<bool> stop{false};
    std::thread setter([&] {
        for (int i = 1; i <= 2000; ++i) {
            count.SetValue(i);
            speed.SetValue(i * 0.5);
        }
    });
    std::thread registrar([&] {
        std::vector<NBoolParam> flags(20);
        for (int round = 0; round < 50 && !stop.load(); ++round) {
            for (size_t i = 0; i < flags.size(); ++i) {
                flags[i].Init(true, "F" + std::to_string(i));
                setup.RegisterParam("machine.xml:/parts/probes/upper/", &flags[i]);
            }
            setup.Load("machine.xml:/parts/");
            for (NBoolParam& f : flags) {
                setup.UnregisterParam("machine.xml:/parts/probes/upper/", &f);
            }
        }
    });
    setter.join();
    stop.store(true);
    registrar.join();
    setup.StartAutoSave(0);
    ASSERT_TRUE(setup.SaveFiles(true));
    setup.UnregisterParam("machine.xml:/hardware/", &count);
    setup.UnregisterParam("machine.xml:/hardware/", &speed);

    // The last values reached the file, whatever the thread saved in between.
    NSetupSystem reader;
    reader.SetBaseFolder(dir.Path() + "/");
    NIntParam back;
    back.Init(0, 0, 1000000, "Count", false);
    reader.RegisterParam("machine.xml:/hardware/", &back);
    reader.Load("machine.xml:/hardware/");
    EXPECT_EQ(back.GetValue(), 2000);
    reader.UnregisterParam("machine.xml:/hardware/", &back);
}

namespace {

// A text whose value takes long to read, as a large file on a slow disk takes long to write.
class SlowText : public NStringParam {
public:
    std::string ToText() const override {
        entered.store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return NStringParam::ToText();
    }
    mutable std::atomic<bool> entered{false};
};

}  // namespace

TEST(NSetupSystemConcurrency, DestructionWaitsForASaveUnderWay) {
    FastClock clock(1000.0);  // the stop's time-out passes long before the save ends
    TempDir dir;
    testsupport::LogFolder logs;
    const std::string path = dir / "slow.xml";
    SlowText text;
    text.Init("kept", "Text");
    {
        NSetupSystem setup;
        setup.SetBaseFolder(dir.Path() + "/");
        setup.RegisterParam("slow.xml:/", &text);
        text.SetChanged(true);
        setup.StartAutoSave(1);
        ASSERT_TRUE(WaitUntil([&] { return text.entered.load(); }));
    }  // the save under way still uses the system's tree and locks
    EXPECT_NE(ReadFile(path).find(">kept</Text>"), std::string::npos);
}
