#pragma once
// Waiting in real time for a state that no program clock governs: a simulator's own state read
// through its control port, a process that ends, a port that closes. The bound only ends a test
// that would otherwise hang; it is generous so that a loaded machine never decides a result.
// (Waits on the machine's behaviour in program time use EventuallyWithin, ProgramWait.h.)

#include <chrono>
#include <thread>

namespace testsupport {

// Real milliseconds a test waits at most for a state it needs.
constexpr int kGenerousRealMs = 30000;

// Polls until the predicate holds; false when it did not within realMs.
template <typename Predicate>
bool WaitForReal(Predicate done, int realMs = kGenerousRealMs, int pollMs = 5) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
    return done();
}

}  // namespace testsupport
