// The long slices of the waits while auto-advance is off (SimTime.cpp): a wait's slice may last
// up to 100 ms of real time, since only a rise of the scale or auto-advance turned on can bring
// its end sooner, and each such change first bars new long slices and lets every one under way
// end. Everything here is read and written atomically, without the page's lock.

#pragma once

#include <cstdint>

#include "platform/simtime/SimTimePage.h"

namespace simtime::longslices {

// The longest real slice of a wait while auto-advance is off: an idle thread's wait of half a
// second costs five looks, not twenty-five.
constexpr double kLongSliceNs = 100e6;

// Bars long slices and waits until every one under way has ended (a change that could bring the
// end of a wait sooner than its slice computed before it); Lift lets them be again.
void Bar(page::Page& page);
void Lift(page::Page& page);

// The count of changes that have lifted their bar; a wait reads it before it reads the scale.
uint32_t Epoch(const page::Page& page);

// Whether a wait may sleep a long slice of sliceNs, which it tells the page: not while a change
// bars them, nor once a change has come since `epoch` was read or auto-advance is on.
bool Take(page::Page& page, int64_t sliceNs, uint32_t epoch);

}  // namespace simtime::longslices
