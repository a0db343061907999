#pragma once
// plcsim's settings: the durations of the parts, the axes' soft limits and rates, the element
// counts of the variables, the PLC version, the probe and the true machine geometry. The
// defaults are the built-in values; a --config file (lines "key = value", '#' starts a comment)
// changes any of them. Unknown keys, unreadable values and numbers that are not finite or lie
// outside their range are errors, so a typo is not silently ignored.

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace plcsim {

struct AxisLimits {
    bool enabled = false;
    double min = 0.0;
    double max = 0.0;
};

struct PlcConfig {
    // The largest magnitude of any number of the file, and the longest duration (a day in ms):
    // a number that is not finite or lies outside its range is refused with its key and line.
    static constexpr double kMaxMagnitude = 1e6;
    static constexpr double kMaxDurationMs = 86400000.0;

    // Durations in PLC ms, by part name (see PlcConfig.cpp for the names).
    std::map<std::string, double> durations;
    // Element counts by variable name; the default is each variable's own count.
    std::map<std::string, int> counts;
    // BRInfo[0]: a.b.c.d in one word, a in bits 31-24.
    int32_t version = (0 << 24) | (27 << 16) | (44 << 8) | 32;

    std::array<AxisLimits, 5> limits;
    std::array<double, 5> rapidRates{200.0, 200.0, 200.0, 90.0, 360.0};  // units/s
    double acceleration = 2000.0;                                        // units/s^2

    // True machine geometry of the probe frame.
    double x0 = 185.0, y0 = 7.0, z0 = 2.68, c0 = 31.0, b0 = -31.5;
    // Probe tips: raw = zero + factor * deflection.
    double upperZero = 20000.0, lowerZero = 20000.0;
    double upperFactor = 635.0, lowerFactor = 635.0;
    double tipGap = 0.05;
    double tipTravel = 25.0;
    double noiseCounts = 1.0;
    // The calibration pad on the machine (machine X and Y ranges) and its thickness.
    double padXMin = 185.0, padXMax = 255.0, padYMin = 40.0, padYMax = 60.0;
    double padThickness = 4.0;
    double padZ0 = 2.68;

    double toolSensorZ = 103.0;
    // A machine with a B axis holds the lens with the industrial clamp, which has no pivot: its
    // PLC reports the open clamp on the pivot's over-chuck sensor (request 61's Result).
    bool industrialClamp = false;
    // The tool store's holders (machine axes): holder n lies at X = holderX + (n - 1) *
    // holderDistance, Y = holderY, Z = holderZ. The spindle's vice, opened or closed there,
    // leaves its tool in the holder or takes the holder's tool.
    double holderX = 151.88, holderY = 0.4, holderZ = 104.12, holderDistance = 30.0;
    double defaultToolLength = 60.0;
    // Holders whose tool has a length of its own ("tool-length.N", holder N 1..7).
    std::map<int, double> holderToolLengths;
    // The true length of the tool of a holder.
    double ToolLength(int holder) const;
    // The demo workpiece ("demo-workpiece = lens" or a preset, its parameters as
    // "demo-workpiece.<name> = value"): the kind first, then the parameters, as a <Workpiece/>
    // element names them. Empty: none, and the chuck stays as the control port leaves it.
    std::vector<std::pair<std::string, std::string>> demoWorkpiece;

    PlcConfig();

    double Duration(const std::string& name) const;

    // Reads a --config file over the defaults. False with the reason (file and line).
    bool Load(const std::string& path, std::string& error);
    // Applies one key = value; false with the reason.
    bool Apply(const std::string& key, const std::string& value, std::string& error);

private:
    bool ApplyDemoWorkpiece(const std::string& key, const std::string& value, std::string& error);
};

}  // namespace plcsim
