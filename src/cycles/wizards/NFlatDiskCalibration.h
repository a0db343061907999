#pragma once
// The two disk wizards that involve the operator: the insertion of the calibration disk, which
// the calibration cycle queues once in front of the first wizard that needs the disk, and the
// B-axis calibration on the flat disk (the operator inserts it; the wizard finds its edge, logs
// its notch, finds the angle at which the face is level from one probing turn and measures the
// face tilt there).

#include <optional>
#include <vector>

#include "src/cycles/wizards/NDiskCalibration.h"
#include "src/pathpoints/NToolPathPoint.h"

class NInsertCalibrationDisk : public NDiskCalibration {
public:
    static constexpr int32_t kId = 2;
    explicit NInsertCalibrationDisk(NCycleMachine* machine);
};

class NFlatDiskCalibration : public NDiskCalibration {
public:
    static constexpr int32_t kId = 15;
    // A change of the lower reading by more than this, in counts, is the disk's edge.
    static constexpr int32_t kEdgeCounts = 20;

    explicit NFlatDiskCalibration(NCycleMachine* machine);

    // Logs the disk's edge; NCycleException 6400 when there is none.
    void FindDiskEdge();
    void CheckNotch();
    // One probing turn at 121 stations; sets the best angle. NCycleException 6402 when the
    // program failed or recorded nothing (the tilt would otherwise be measured at a guess).
    void FindBestAngle();
    void MeasureBAxisTilt();

    // The X of the first row whose lower reading jumps by more than 20 counts; nothing without.
    static std::optional<double> FindEdgeX(const std::vector<BnrRawProbePoint>& rows);
    // The level search's result: the highest and the lowest value with their angles (the first
    // of equals wins), and the angle in the middle of them.
    struct Level {
        double maxP = -9999.0;
        double minP = 9999.0;
        double maxC = -9999.0;
        double minC = 9999.0;
        double bestAngle = 0.0;
    };
    // Nothing without points.
    static std::optional<Level> FindLevel(const std::vector<NProbePathPoint>& points);

    double GetBestAngle() const { return mBestAngle; }

private:
    double mBestAngle = 0.0;
    const double mSearchRadius = 45.0;
};
