#pragma once
// The time page every test rig runs on (see platform/simtime/SimTime.h).

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace testsupport {

// How long the shared time waits for a late periodic thread, in real time, before it passes it
// over (a thread blocked for good must not stop the rig): far longer than a loaded machine keeps
// a runnable thread waiting.
inline constexpr double kRigHoldLimitRealMs = 5000.0;

// The environment variable that turns the rigs' auto-advance on ("1") for a run, to measure what
// it gains on the rigs of the suite.
inline constexpr const char* kRigAutoAdvanceVariable = "TARVO_RIG_AUTO_ADVANCE";

// Whether a simulator rig turns on the shared time's auto-advance by default: only when
// kRigAutoAdvanceVariable is "1". On the machine-side rigs the server's status and command threads
// poll the PLC in passes of synchronous reads every 10 simulated ms, which at the rigs' scale keep
// a request in flight nearly all the time: the time seldom finds every thread waiting, and the
// short slices of the waits cost CPU. A lone rig on a quiet machine gains a little by it; the
// suite, whose rigs share the machine's cores, loses.
inline bool RigAutoAdvance() {
    const char* value = std::getenv(kRigAutoAdvanceVariable);
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// The simulators alive in this program whose rig must keep the time at its scale (auto-advance
// off): while there is one, no other simulator turns auto-advance on.
inline std::atomic<int>& RealPacedSimulators() {
    static std::atomic<int> count{0};
    return count;
}

}  // namespace testsupport
