#pragma once
// Puts the server clock back to real time after a test that raised its speed.

#include <gtest/gtest.h>

#include "server/base/ServerClock.h"

namespace testsupport {

class ServerClockSpeed {
public:
    explicit ServerClockSpeed(double speed) { Corvan::TServerClock::SetSpeed(speed); }
    ~ServerClockSpeed() { Corvan::TServerClock::SetSpeed(1.0); }
};

}  // namespace testsupport
