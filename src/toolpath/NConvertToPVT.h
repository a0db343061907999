#pragma once
// The last processor of every chain: the list of NPoint5D becomes the machine's
// position-velocity-time points, appended to the phase's point vector. Each point's segment time
// comes from the feed, points whose segment is too short are dropped, and the axis velocities
// through every point follow at the end. NConvertToPVT serves the edging phases (the distance
// from the lens centre in X, the direction in C); NConvertToPVTDrilling serves the drilling
// phases, whose points are Cartesian and whose hole is turned onto the X axis. The geometry is in
// NPvtGeometry.

#include <cstdint>
#include <vector>

#include "src/pathpoints/NToolPathPoint.h"
#include "src/toolpath/NPoint5DTaskProcessor.h"
#include "src/utils/geometry/NPoint5D.h"

class NDrillFeature;

namespace NPvtGeometry {

struct NSettings {
    int32_t phaseType = 0;
    double toolOffset = 0.0;
    // The phase's feed rate, metres per minute, for points without their own.
    double speed = 0.0;
    // Time the segments between the shape points (finishing, grooving, shelving) instead of
    // between the machine points.
    bool shapeTiming = false;
};

// The machine point of an edging point, without its timing and rotations.
NToolPathPoint MachinePoint(const NPoint5D& point, double toolOffset, int32_t phaseType);
// The radial depth of the point down to the final outline along its direction (for grooving
// from a reference 0.5 mm out from the final point; for shelving the point's own value).
double ComputeXRotation(const NPoint5D& point, int32_t phaseType);
// Converts input point i and appends it to the destination unless its segment from the last
// destination point is too short; answers whether it was appended.
bool AppendPoint(std::vector<NToolPathPoint>& destination, const std::vector<NPoint5D>& input,
                 size_t i, const NSettings& settings);
// The velocities through every point of a finished path.
void ComputeVelocities(std::vector<NToolPathPoint>& points);
// Every point appended, then the velocities.
std::vector<NToolPathPoint> Convert(const std::vector<NPoint5D>& input, const NSettings& settings);

// The drilling point of input point i (Cartesian, C from the direction of the first input
// point), timed at its own feed (a drill feed in mm per minute, times 0.06) or the phase's speed;
// appended unless its segment is too short.
bool AppendDrillingPoint(std::vector<NToolPathPoint>& destination,
                         const std::vector<NPoint5D>& input, size_t i, double speed,
                         double thirdRate);
// Turns the points about the lens centre so that the hole's middle (mx, my) lies on the
// positive X axis, with C the turn, and moves each point along X so that a tilted drill meets
// the front surface (height surfaceZ at the middle) at the turned position.
void TurnOntoXAxis(std::vector<NToolPathPoint>& points, double mx, double my, double surfaceZ);

}  // namespace NPvtGeometry

class NConvertToPVT : public NPoint5DTaskProcessor {
public:
    // Empties the destination, the phase's point vector.
    NConvertToPVT(NPoint5DTaskProcessor* predecessor, std::vector<NToolPathPoint>* destination,
                  const NSpiralParameters* params, bool shapeTiming);

    void Begin() override;
    void ProcessItem(uint32_t item) override;
    void Finish() override;
    bool IsItemReady(uint32_t) override { return true; }
    std::string GetName() const override { return "Convert to PVT"; }
    std::string GetCsvHeader() const override;
    std::string GetCsvValues(uint32_t row) const override;

    // The radial depth of working point i.
    double ComputeXRotation(uint32_t i) const;

private:
    NPoint5DTaskProcessor* mPredecessor;
    std::vector<NToolPathPoint>* mDestination;
    bool mShapeTiming;
    NPvtGeometry::NSettings mSettings;
};

class NConvertToPVTDrilling : public NPoint5DTaskProcessor {
public:
    NConvertToPVTDrilling(NPoint5DTaskProcessor* predecessor,
                          std::vector<NToolPathPoint>* destination, const NSpiralParameters* params,
                          const NDrillFeature* feature);

    void Begin() override;
    void ProcessItem(uint32_t item) override;
    void Finish() override;
    bool IsItemReady(uint32_t) override { return true; }
    std::string GetName() const override { return "Convert to PVT"; }
    std::string GetCsvHeader() const override;
    std::string GetCsvValues(uint32_t row) const override;

private:
    std::vector<NToolPathPoint>* mDestination;
    const NDrillFeature* mFeature;
    NPoint5DTaskProcessor* mPredecessor;
    std::vector<NToolPathPoint> mFinished;
};
