// What the shared time says on standard error with kTraceVariable set in the environment: which
// pacer holds the time, each step it lets the time take, and which thread keeps auto-advance
// from jumping (SimTime.cpp calls these with the page locked).

#pragma once

#include <cstdint>

#include "platform/simtime/SimTimePage.h"

namespace simtime::trace {

// At most every 200 ms of real time (per process): the pacer in `slot` holds the time at holdAt;
// where a rig's time stands still, the slot named is the cause.
void Hold(const page::Slot& late, int slot, int64_t holdAt, int64_t real);

// Each step of the time from holdAt for a late pacer that waits for another thread (where a
// rig's time runs on while a pass is late, the slot named let it).
void Step(const page::Slot& late, int64_t holdAt);

// At most every 200 ms of real time (per process): the thread of `slot` keeps the time from
// jumping under auto-advance at `now`.
void Running(const page::Slot& s, int slot, int64_t now, int64_t real);

}  // namespace simtime::trace
