#pragma once
// The error numbers of the tool-path calculation and the exception that carries them out of a
// processor. A phase calculation system turns a failed run into one of these numbers (see
// NPhaseCalculationSystem::Run); the planning hands it on as its error code, which stops the
// cycle with a message from the catalogue.

#include <cstdint>
#include <string>

#include "src/utils/core/NException.h"

namespace NToolPathError {
// A processor failed: it threw, or the run could not go on.
inline constexpr int32_t kCalculationFailed = 7003;
// A loop of a processor reached its iteration bound without finishing its work.
inline constexpr int32_t kNotConverged = 7004;
// An outline or path without points was given where points are needed.
inline constexpr int32_t kEmptyOutline = 7005;
// A setting leaves a path without a step to advance by (a feed, step or pass depth of 0), or
// would make it grow without end.
inline constexpr int32_t kInvalidSetting = 7006;
// A point cannot be reached: the tool still collides with its tilt taken back as far as it goes,
// or the machine's axes cannot get there.
inline constexpr int32_t kUnreachablePoint = 7007;
}  // namespace NToolPathError

class NToolPathException : public NException {
public:
    NToolPathException(int32_t number, const std::string& text) : NException(number, text) {}
};
