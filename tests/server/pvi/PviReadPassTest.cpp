// The reads of one pass wake their caller once, when the last of them is answered: answers that
// come before the caller waits, while it waits, or from several threads all count, and the wait
// ends with them, not at its deadline.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "server/base/ServerClock.h"
#include "server/pvi/PviObjects.h"

using namespace Corvan;

TEST(PviReadPass, TheCallerWakesWhenTheLastReadSentIsAnswered) {
    // Two answers before the wait, as when the link answers while the pass is still being sent,
    // and the rest from other threads while the caller waits.
    struct TCase {
        size_t sent;
        size_t early;
        size_t threads;
    };
    for (const TCase c :
         {TCase{1, 0, 1}, TCase{6, 0, 1}, TCase{6, 2, 1}, TCase{6, 6, 0}, TCase{12, 0, 3}}) {
        SCOPED_TRACE(testing::Message() << c.sent << " sent, " << c.early << " early");
        TPviReadPass pass;
        for (size_t i = 0; i < c.early; ++i)
            pass.Answered();
        std::vector<std::thread> answering;
        const size_t late = c.sent - c.early;
        for (size_t t = 0; t < c.threads; ++t) {
            const size_t share = late / c.threads + (t < late % c.threads ? 1 : 0);
            answering.emplace_back([&pass, share] {
                for (size_t i = 0; i < share; ++i)
                    pass.Answered();
            });
        }
        // Far enough that only a missed wake reaches it, near enough that a miss fails soon.
        const int64_t deadline = TServerClock::GetMicroseconds() + 2'000'000;
        EXPECT_TRUE(pass.AwaitAnswers(c.sent, deadline));
        EXPECT_LT(TServerClock::GetMicroseconds(), deadline) << "woken, not timed out";
        for (std::thread& t : answering)
            t.join();
    }
}

TEST(PviReadPass, AnUnansweredReadKeepsTheCallerWaitingUntilTheDeadline) {
    TPviReadPass pass;
    pass.Answered();
    const int64_t deadline = TServerClock::GetMicroseconds() + 20'000;
    EXPECT_FALSE(pass.AwaitAnswers(2, deadline));
    EXPECT_GE(TServerClock::GetMicroseconds(), deadline);
}
