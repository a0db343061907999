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

// plcsim's NC time factor (the duration of every NC block and M-code is multiplied by it) for the
// rigs whose checks do not depend on how long a program runs: what a program moved, which
// programs ran, what the cycle logged and decided. A rig costs CPU per simulated second (the
// server polls the PLC every 10 ms of machine time), and cutting programs are most of the
// simulated time of the edging rigs. Part motions, the server and Tarvo keep their timing; a
// test that samples a program in time (continuous probe recordings take rows at 100/s of PLC
// time), times a fault in PLC ms, acts while a program runs (a stop, an open door) or checks a
// duration keeps the factor 1. Measured on the edging rigs and the demo-job runs: 0.1 takes most
// of the programs' time away; below it what is left (the machine's start, homing, part motions,
// planning) hides any further gain.
inline constexpr double kRigNcTimeFactor = 0.1;

// The environment variable that replaces kRigNcTimeFactor for a run (a number above 0), to
// measure what the factor gains or to run the rigs at the machine's own program time ("1").
inline constexpr const char* kRigNcTimeFactorVariable = "TARVO_RIG_NC_TIME_FACTOR";

// kRigNcTimeFactor, or the factor the environment names.
inline double RigNcTimeFactor() {
    const char* value = std::getenv(kRigNcTimeFactorVariable);
    if (value != nullptr && *value != '\0') {
        char* end = nullptr;
        const double factor = std::strtod(value, &end);
        if (end != value && *end == '\0' && factor > 0.0) {
            return factor;
        }
    }
    return kRigNcTimeFactor;
}

// The simulators alive in this program whose rig must keep the time at its scale (auto-advance
// off): while there is one, no other simulator turns auto-advance on.
inline std::atomic<int>& RealPacedSimulators() {
    static std::atomic<int> count{0};
    return count;
}

}  // namespace testsupport
