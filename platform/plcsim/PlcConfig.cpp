#include "platform/plcsim/PlcConfig.h"

#include "platform/plcsim/Workpiece.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace plcsim {

namespace {

// A finite number no larger than `largest`: "nan", "inf" and 1e300 are not settings.
bool ParseDouble(const std::string& text, double& value,
                 double largest = PlcConfig::kMaxMagnitude) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value) && std::fabs(value) <= largest;
}

bool ParseInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

const char* const kAxisNames[5] = {"X", "Y", "Z", "A", "C"};

const std::set<std::string> kPositive = {"acceleration", "upper-factor", "lower-factor", "rapid.X",
                                         "rapid.Y",      "rapid.Z",      "rapid.A",      "rapid.C"};

}  // namespace

PlcConfig::PlcConfig() {
    durations = {
        {"door-open", 1200},
        {"door-close", 1200},
        {"pivot", 350},
        {"clamp", 400},
        {"store-door-open", 900},
        {"store-door-close", 550},
        {"carriage-extend", 550},
        {"carriage-retract", 700},
        {"tips-open", 1000},
        {"tips-close", 650},
        {"unit-raise", 1250},
        {"unit-lower", 800},
        {"spindle-up", 1500},
        {"spindle-down", 3000},
        {"vice-open", 800},
        {"vice-close", 1200},
        {"vacuum", 200},
        {"arm-in-out", 1000},
        {"arm-up", 1150},
        {"arm-down", 750},
        {"slide-out", 800},
        {"slide-in", 500},
        {"cups", 800},
        {"automation-door-open", 1700},
        {"automation-door-close", 950},
        {"remote-panel", 200},
        {"switch", 100},
        {"chuck-pressure", 500},
        {"tool-change", 8000},
        {"tool-length", 6000},
        {"homing", 3000},
        {"home-switch", 200},
        {"drives-on", 200},
        {"probe-zpos", 500},
        {"simulate-motors", 100},
        {"pid", 50},
        {"loader-test", 10000},
        {"loader-step", 1000},
        {"automation", 1000},
        {"unload-load", 5000},
        {"home-switch-test", 1000},
        {"tray-move", 1000},
        {"tray-follow", 2000},
        {"watchdog", 1000},
        {"deselect", 20},
        {"select", 50},
        {"stop", 300},
        {"station-settle", 20},
        {"startup-step", 300},
        {"shutdown", 1000},
        {"mister", 100},
        {"calibration-step", 500},
        {"calibration-approach", 1000},
        {"handshake-hold", 6000},
        // A PVI link connection that has not sent its HELLO by then is closed.
        {"link-hello", 5000},
        // A greeted PVI link connection that sends no frame for that long is closed (at least
        // 10 s of real time; libpvicom pings every 2 s).
        {"link-idle", 20000},
    };
    limits[0] = {true, -10.0, 400.0};
    limits[1] = {true, -10.0, 250.0};
    limits[2] = {true, -150.0, 150.0};
    limits[3] = {false, -130.0, 40.0};  // set by request 122
    limits[4] = {false, 0.0, 0.0};
}

double PlcConfig::Duration(const std::string& name) const {
    const auto found = durations.find(name);
    return found == durations.end() ? 0.0 : found->second;
}

double PlcConfig::ToolLength(int holder) const {
    const auto found = holderToolLengths.find(holder);
    return found == holderToolLengths.end() ? defaultToolLength : found->second;
}

bool PlcConfig::Apply(const std::string& key, const std::string& value, std::string& error) {
    double number = 0.0;
    auto number_ok = [&](double largest = kMaxMagnitude) {
        if (ParseDouble(value, number, largest))
            return true;
        error = key + ": not a finite number within +-" +
                std::to_string(static_cast<long>(largest)) + ": " + value;
        return false;
    };
    if (key.rfind("duration.", 0) == 0) {
        const std::string name = key.substr(9);
        if (durations.count(name) == 0) {
            error = "unknown duration: " + name;
            return false;
        }
        if (!number_ok(kMaxDurationMs))
            return false;
        if (number < 0) {
            error = key + ": a duration is 0.." +
                    std::to_string(static_cast<long>(kMaxDurationMs)) + " ms";
            return false;
        }
        durations[name] = number;
        return true;
    }
    if (key.rfind("count.", 0) == 0) {
        int count = 0;
        if (!ParseInt(value, count) || count < 1 || count > 4096) {
            error = key + ": an element count is 1..4096";
            return false;
        }
        counts[key.substr(6)] = count;
        return true;
    }
    if (key.rfind("tool-length.", 0) == 0) {
        int holder = 0;
        if (!ParseInt(key.substr(12), holder) || holder < 1 || holder > 7) {
            error = key + ": a holder is 1..7";
            return false;
        }
        if (!number_ok())
            return false;
        if (number <= 0) {
            error = key + ": a tool length is positive";
            return false;
        }
        holderToolLengths[holder] = number;
        return true;
    }
    if (key.rfind("limit.", 0) == 0) {
        for (int axis = 0; axis < 5; ++axis) {
            if (key.substr(6) != kAxisNames[axis])
                continue;
            if (value == "none") {
                limits[axis].enabled = false;
                return true;
            }
            const size_t comma = value.find(',');
            double low = 0.0;
            double high = 0.0;
            if (comma == std::string::npos || !ParseDouble(Trim(value.substr(0, comma)), low) ||
                !ParseDouble(Trim(value.substr(comma + 1)), high) || low > high) {
                error =
                    key + ": limits are 'min,max' (finite numbers, min not above max) or 'none'";
                return false;
            }
            limits[axis] = {true, low, high};
            return true;
        }
        error = "unknown axis: " + key;
        return false;
    }
    if (key == "demo-workpiece" || key.rfind("demo-workpiece.", 0) == 0)
        return ApplyDemoWorkpiece(key, value, error);
    if (key == "industrial-clamp") {
        if (value != "0" && value != "1") {
            error = key + ": 0 or 1";
            return false;
        }
        industrialClamp = value == "1";
        return true;
    }
    if (key == "version") {
        int parts[4] = {0, 0, 0, 0};
        std::stringstream in(value);
        std::string part;
        int n = 0;
        while (std::getline(in, part, '.')) {
            if (n == 4 || !ParseInt(part, parts[n]) || parts[n] < 0 || parts[n] > 255) {
                error = "version: a.b.c.d with numbers 0..255";
                return false;
            }
            ++n;
        }
        if (n != 4) {
            error = "version: a.b.c.d with numbers 0..255";
            return false;
        }
        version = static_cast<int32_t>(
            (static_cast<uint32_t>(parts[0]) << 24) | (static_cast<uint32_t>(parts[1]) << 16) |
            (static_cast<uint32_t>(parts[2]) << 8) | static_cast<uint32_t>(parts[3]));
        return true;
    }
    const std::map<std::string, double*> numbers = {
        {"x0", &x0},
        {"y0", &y0},
        {"z0", &z0},
        {"c0", &c0},
        {"b0", &b0},
        {"upper-zero", &upperZero},
        {"lower-zero", &lowerZero},
        {"upper-factor", &upperFactor},
        {"lower-factor", &lowerFactor},
        {"tip-gap", &tipGap},
        {"noise", &noiseCounts},
        {"acceleration", &acceleration},
        {"pad-x-min", &padXMin},
        {"pad-x-max", &padXMax},
        {"pad-y-min", &padYMin},
        {"pad-y-max", &padYMax},
        {"pad-thickness", &padThickness},
        {"pad-z0", &padZ0},
        {"tool-sensor-z", &toolSensorZ},
        {"tool-length", &defaultToolLength},
        {"holder-x", &holderX},
        {"holder-y", &holderY},
        {"holder-z", &holderZ},
        {"holder-distance", &holderDistance},
        {"rapid.X", &rapidRates[0]},
        {"rapid.Y", &rapidRates[1]},
        {"rapid.Z", &rapidRates[2]},
        {"rapid.A", &rapidRates[3]},
        {"rapid.C", &rapidRates[4]},
    };
    const auto found = numbers.find(key);
    if (found == numbers.end()) {
        error = "unknown setting: " + key;
        return false;
    }
    if (!number_ok())
        return false;
    // Rates, the acceleration and the probe tips' factors divide: they are positive.
    if (kPositive.count(key) != 0 && !(number > 0.0)) {
        error = key + ": positive";
        return false;
    }
    *found->second = number;
    return true;
}

bool PlcConfig::ApplyDemoWorkpiece(const std::string& key, const std::string& value,
                                   std::string& error) {
    std::vector<std::pair<std::string, std::string>> next = demoWorkpiece;
    if (key == "demo-workpiece") {
        if (!next.empty() && next.front().first == "kind")
            next.front().second = value;
        else
            next.insert(next.begin(), {"kind", value});
    } else {
        next.emplace_back(key.substr(15), value);
    }
    // A parameter may come before its kind; the whole is checked once the kind is known.
    if (!next.empty() && next.front().first == "kind") {
        Workpiece trial;
        if (!trial.Configure(next, error)) {
            error = key + ": " + error;
            return false;
        }
    }
    demoWorkpiece = std::move(next);
    return true;
}

bool PlcConfig::Load(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        line = Trim(line);
        if (line.empty())
            continue;
        const size_t equals = line.find('=');
        std::string why;
        if (equals == std::string::npos) {
            why = "a line is key = value";
        } else if (Apply(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)), why)) {
            continue;
        }
        error = path + ":" + std::to_string(number) + ": " + why;
        return false;
    }
    if (!demoWorkpiece.empty() && demoWorkpiece.front().first != "kind") {
        error = path + ": demo-workpiece." + demoWorkpiece.front().first +
                " without demo-workpiece (its kind or preset)";
        return false;
    }
    return true;
}

}  // namespace plcsim
