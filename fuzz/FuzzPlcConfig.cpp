// plcsim's configuration file: the input is read as a --config file over the defaults. A file is
// either refused with a reason that names its line, or every number it leaves is finite and
// inside its range: durations from 0 to a day, positions within the largest magnitude, rates,
// the acceleration, the probe factors and the tool lengths positive, limits with min not above
// max.

#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/plcsim/PlcConfig.h"

namespace {

// The bound is inclusive and applies to the magnitude, so -kMaxMagnitude passes as well, while NaN
// and both infinities fail.
bool Finite(double value) {
    return std::isfinite(value) && std::fabs(value) <= plcsim::PlcConfig::kMaxMagnitude;
}

}  // namespace

// The checks on the values run only after a successful load; a refusal is judged by its message
// alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzsupport::PathIn("setup/plcsim.conf");
    fuzzsupport::WriteFile(path, fuzzsupport::Text(data, size));
    // A new object for each input keeps the values of one file from reaching the next. What the
    // file leaves unset is checked too, as a default.
    plcsim::PlcConfig config;
    std::string error;
    if (!config.Load(path, error)) {
        // rfind with position 0 matches only at the start, so the message must begin with the path
        // and a colon. The second form carries no line, because a file that cannot be read has
        // none to name.
        fuzzsupport::Check(error.rfind(path + ":", 0) == 0 || error == "cannot read " + path,
                           "a refusal names the file and its line");
        return 0;
    }
    for (const auto& [name, ms] : config.durations) {
        // Durations have their own upper limit instead of the one in Finite, and zero is allowed.
        fuzzsupport::Check(std::isfinite(ms) && ms >= 0 && ms <= plcsim::PlcConfig::kMaxDurationMs,
                           "a duration is finite and within a day");
    }
    for (const auto& [name, count] : config.counts) {
        fuzzsupport::Check(count >= 1 && count <= 4096, "an element count is 1..4096");
    }
    for (const plcsim::AxisLimits& limit : config.limits) {
        // Equal ends pass: limits of 5 and 5 are accepted, 5 and 4 are not.
        fuzzsupport::Check(Finite(limit.min) && Finite(limit.max) && limit.min <= limit.max,
                           "limits are finite, min not above max");
    }
    for (const double rate : config.rapidRates) {
        // Finite looks at the magnitude only, so a rate of -3 would pass it; the sign needs its
        // own test, here and for the acceleration and the probe factors.
        fuzzsupport::Check(Finite(rate) && rate > 0, "a rapid rate is finite and positive");
    }
    fuzzsupport::Check(Finite(config.acceleration) && config.acceleration > 0,
                       "the acceleration is finite and positive");
    fuzzsupport::Check(Finite(config.upperFactor) && config.upperFactor > 0 &&
                           Finite(config.lowerFactor) && config.lowerFactor > 0,
                       "the probe factors are finite and positive");
    // These values may be zero or negative, so only their magnitude is checked.
    for (const double value : {config.x0,
                               config.y0,
                               config.z0,
                               config.c0,
                               config.b0,
                               config.upperZero,
                               config.lowerZero,
                               config.tipGap,
                               config.tipTravel,
                               config.noiseCounts,
                               config.padXMin,
                               config.padXMax,
                               config.padYMin,
                               config.padYMax,
                               config.padThickness,
                               config.padZ0,
                               config.toolSensorZ,
                               config.holderX,
                               config.holderY,
                               config.holderZ,
                               config.holderDistance,
                               config.defaultToolLength}) {
        fuzzsupport::Check(Finite(value), "every number is finite and within its range");
    }
    for (int holder = 1; holder <= 7; ++holder) {
        // Asked through ToolLength for each holder from 1 to 7, whether or not holderToolLengths
        // has an entry for it, so the answer for a holder without one is covered as well.
        const double length = config.ToolLength(holder);
        fuzzsupport::Check(Finite(length), "a tool length is finite");
    }
    for (const auto& [holder, length] : config.holderToolLengths) {
        // The sign is checked on the stored entries themselves, whatever their holder number; zero
        // fails, and so does NaN, which compares false.
        fuzzsupport::Check(length > 0, "a holder's tool length is positive");
    }
    return 0;
}
