#pragma once
// PLC time: the clock of plcsim. Everything the PLC model times (tasks, motions, M-codes) runs on
// it; the few waits that the contract states in real time (the error hand-over of an aborting
// program, the gap before a probing program finishes, the link freeze) use real time.

#include "platform/pvi/wire/SimClock.h"

namespace plcsim {

using PlcClock = wire::SimClock;

}  // namespace plcsim
