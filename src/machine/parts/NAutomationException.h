#pragma once
// The exception of the automation loader (arm, automation door, conveyor and the automation
// system that owns them) with the numbers it throws. The loader throws it with the number alone;
// the cycles catch it and report the number through the error handler, whose catalogue holds the
// texts ("Automation system.").

#include <cstdint>
#include <string>

#include "src/utils/core/NException.h"

class NAutomationException : public NException {
public:
    using NException::NException;
    explicit NAutomationException(int32_t number) : NException(number, std::string()) {}
};

namespace NAutomationError {
inline constexpr int32_t kArmNotOutside = 20001;
inline constexpr int32_t kDoorOpenTimedOut = 20002;
inline constexpr int32_t kDoorCloseTimedOut = 20004;
inline constexpr int32_t kDoorNotOpen = 20005;
inline constexpr int32_t kPivotInsideTimedOut = 20006;
inline constexpr int32_t kPivotOutsideTimedOut = 20007;
inline constexpr int32_t kArmInsideRetracted = 20008;
inline constexpr int32_t kArmUpTimedOut = 20009;
inline constexpr int32_t kArmDownTimedOut = 20010;
inline constexpr int32_t kSlideArmNotInside = 20011;
inline constexpr int32_t kSlideArmNotUp = 20012;
inline constexpr int32_t kSlideOutTimedOut = 20013;
inline constexpr int32_t kSlideInTimedOut = 20014;
inline constexpr int32_t kCupArmNotUp = 20015;
inline constexpr int32_t kCupSlideNotIn = 20016;
inline constexpr int32_t kCup1DownTimedOut = 20017;
inline constexpr int32_t kCup1UpTimedOut = 20018;
inline constexpr int32_t kCup2DownTimedOut = 20019;
inline constexpr int32_t kHoldRawTimedOut = 20021;
inline constexpr int32_t kHoldFinishedTimedOut = 20023;
inline constexpr int32_t kNoServerLink = 20025;
inline constexpr int32_t kNoArm = 20026;
inline constexpr int32_t kNoDoor = 20027;
inline constexpr int32_t kNoConveyor = 20028;
// The lens clamp stands over the chuck (or the spindle runs): the arm must not enter.
inline constexpr int32_t kClampInTheWay = 20035;
// A move whose other conditions do not hold (the arm half-way, down while pivoting, the slide
// out while pivoting out): the part's "not ready".
inline constexpr int32_t kNotReady = 11002;
}  // namespace NAutomationError
