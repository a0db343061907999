// The live server settings the monitor window changes under running threads.

#include <gtest/gtest.h>

#include <thread>

#include "server/base/ServerLiveSettings.h"

using namespace Corvan;

TEST(ServerLiveSettings, OptionBitsAreSetAndClearedOneAtATimeAndZeroAlwaysPasses) {
    TServerLiveSettings s;
    EXPECT_TRUE(s.Accepts(0)) << "a line of option 0 passes with no option set";
    EXPECT_FALSE(s.Accepts(2));
    s.SetLogOption(2, true);
    s.SetLogOption(16, true);
    EXPECT_EQ(s.LogOptions(), 18u);
    EXPECT_TRUE(s.Accepts(2));
    s.SetLogOption(2, false);
    EXPECT_EQ(s.LogOptions(), 16u) << "clearing one bit keeps the others";
    EXPECT_FALSE(s.Accepts(2));
}

TEST(ServerLiveSettings, ANegativePauseIsStoredAsZero) {
    struct Case {
        int32_t entered;
        int32_t stored;
    };
    for (const Case c : {Case{-1, 0}, Case{-2147483647 - 1, 0}, Case{0, 0}, Case{25, 25}}) {
        TServerLiveSettings s;
        s.SetStatusListenerThreadSleep(c.entered);
        s.SetCommandThreadSleep(c.entered);
        EXPECT_EQ(s.StatusListenerThreadSleep(), c.stored) << c.entered;
        EXPECT_EQ(s.CommandThreadSleep(), c.stored) << c.entered;
    }
}

TEST(ServerLiveSettingsConcurrency, AThreadReadsWhileTheWindowWrites) {
    TServerLiveSettings s;
    std::thread reader([&s] {
        for (int i = 0; i < 10000; ++i) {
            EXPECT_GE(s.CommandThreadSleep(), 0);
            (void)s.Accepts(4);
        }
    });
    for (int i = 0; i < 10000; ++i) {
        s.SetCommandThreadSleep(i % 7 - 3);
        s.SetLogOption(4, (i & 1) != 0);
    }
    reader.join();
}
