#pragma once
// What a probing phase takes from the planning thread when the machine has probed: the points
// of the upper (front) and lower (back) probe and the flags and offset the machine reported.

#include <vector>

#include "src/pathpoints/NToolPathPoint.h"

struct NProbeResult {
    std::vector<NProbePathPoint> front;
    std::vector<NProbePathPoint> back;
    bool noLens = false;
    bool lensTooThin = false;
    bool probeFellOff = false;
    double probeOffset = 0.0;
};

class NProbeDataSource {
public:
    virtual ~NProbeDataSource() = default;
    // A copy of what the machine cycle handed over last.
    virtual NProbeResult GetProbeData() const = 0;
};
