#pragma once
// The time page every test rig runs on (see platform/simtime/SimTime.h).

namespace testsupport {

// How long the shared time waits for a late periodic thread, in real time, before it passes it
// over (a thread blocked for good must not stop the rig): far longer than a loaded machine keeps
// a runnable thread waiting.
inline constexpr double kRigHoldLimitRealMs = 5000.0;

}  // namespace testsupport
