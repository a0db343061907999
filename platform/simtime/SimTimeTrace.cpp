/*
 * Formats what the shared time reports on standard error, one line for each call that passes its
 * checks. Hold and Running drop a call that comes too soon after their last line, each by a time
 * stamp of its own, so neither silences the other; Step has no such limit. All three just read the
 * slot they are given.
 */
#include "platform/simtime/SimTimeTrace.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace simtime::trace {

using namespace page;

void Hold(const Slot& late, int slot, int64_t holdAt, int64_t real) {
    // Looked up once per process, at the first call; setting the variable later has no effect on a
    // running process.
    static const bool trace = std::getenv(kTraceVariable) != nullptr;
    static std::atomic<int64_t> lastTrace{0};
    // Real times are nanoseconds: after a line at 1000000000 the next can come from 1200000000 on.
    if (!trace || real - lastTrace.load(std::memory_order_relaxed) < 200000000)
        return;
    lastTrace.store(real, std::memory_order_relaxed);
    char wait[64] = "not in a wait";
    // Both ends of the int64_t range are marks and no times, so they are told apart before the
    // value is printed as one.
    if (late.blockedUntil == kUntilWoken)
        std::snprintf(wait, sizeof wait, "waiting until woken");
    else if (late.blockedUntil != kNotBlocked)
        std::snprintf(wait, sizeof wait, "%s until %lld",
                      late.awaiting == kSleep    ? "sleeping"
                      : late.awaiting == kAnswer ? "waiting for an answer"
                                                 : "waiting for another thread",
                      static_cast<long long>(late.blockedUntil));
    std::fprintf(stderr,
                 "shared time: held at %lld by pacer %d \"%s\" (process %d, thread %d): "
                 "deadline %lld, allowance %lld, %s, late for %lld real ms\n",
                 static_cast<long long>(holdAt), slot, late.name, late.pid, late.tid,
                 static_cast<long long>(late.deadline), static_cast<long long>(late.allowance),
                 wait, static_cast<long long>((real - late.lateSinceRealNs) / 1000000));
}

void Step(const Slot& late, int64_t holdAt) {
    static const bool trace = std::getenv(kTraceVariable) != nullptr;
    if (!trace)
        return;
    std::fprintf(stderr,
                 "shared time: stepped from %lld to %lld for pacer \"%s\" (process %d, thread "
                 "%d) waiting for another thread until %lld\n",
                 static_cast<long long>(holdAt), static_cast<long long>(late.deadline), late.name,
                 late.pid, late.tid, static_cast<long long>(late.blockedUntil));
}

void Running(const Slot& s, int slot, int64_t now, int64_t real) {
    static const bool trace = std::getenv(kTraceVariable) != nullptr;
    static std::atomic<int64_t> lastTrace{0};
    if (!trace || real - lastTrace.load(std::memory_order_relaxed) < 200000000)
        return;
    lastTrace.store(real, std::memory_order_relaxed);
    // blockedSinceRealNs has a meaning just during a blocked wait, so a slot outside one shows 0
    // ms.
    std::fprintf(stderr,
                 "shared time: no jump at %lld: slot %d \"%s\" (process %d, thread %d) runs "
                 "(wait until %lld, awaiting %d, for %lld real ms)\n",
                 static_cast<long long>(now), slot, s.name, s.pid, s.tid,
                 static_cast<long long>(s.blockedUntil), s.awaiting,
                 static_cast<long long>(
                     s.blockedUntil == kNotBlocked ? 0 : (real - s.blockedSinceRealNs) / 1000000));
}

}  // namespace simtime::trace
