#pragma once
// The probe data of one probing pass, one probe: probe path points (the probe tip's position and
// the measured value in millimetres), in the order they were taken. Made by the raw probe data's
// conversion and handed to the cycles, which own and delete it.

#include <cstddef>
#include <vector>

#include "src/machine/NCoordinateSystemPosition.h"
#include "src/toolpath/NToolPathPoint.h"
#include "src/utils/core/NLog.h"

class NMachineProbeData {
public:
    NMachineProbeData() = default;
    virtual ~NMachineProbeData() = default;

    // Appends one point: X, Y, Z, 0 for A, B and C of the position, and the value.
    void Add(const NCS_ProbePosition& position, double value);
    int GetCount() const { return static_cast<int>(mPoints.size()); }
    const NProbePathPoint& GetPoint(size_t index) const { return mPoints.at(index); }
    const std::vector<NProbePathPoint>& GetPoints() const { return mPoints; }

private:
    NLogSource mLog{"ProbingSystem"};
    std::vector<NProbePathPoint> mPoints;
};
