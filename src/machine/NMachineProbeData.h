#pragma once
// The probe data of one probing pass, one probe: probe path points (the probe tip's position and
// the measured value in millimetres), in the order they were taken. Made by the raw probe data's
// conversion and handed to the cycles, which own and delete it.
//
// Besides the points, the record answers what the cycles and calibrations ask of a pass: the
// differences to the other probe's record, jumps in the values, whether the probe fell off the
// lens, and the linear drift correction of a loop that should close on itself. A loop's closure
// compares the first value with the second-to-last one (the last point repeats the start); a
// record needs at least two points for that (HasLoop), and the operations that need a loop leave
// a shorter record alone.

#include <cstddef>
#include <string>
#include <vector>

#include "src/machine/NCoordinateSystemPosition.h"
#include "src/pathpoints/NToolPathPoint.h"
#include "src/utils/core/NLog.h"

class NMachineProbeData {
public:
    // How far apart the start and the end of a loop may lie before the probe is taken to have
    // left the lens, mm (exceeded, not reached).
    static constexpr double kMaxLoopClosure = 5.0;
    // The fewest points of a record that closes a loop.
    static constexpr int kMinLoopPoints = 2;

    NMachineProbeData() = default;
    virtual ~NMachineProbeData() = default;

    // Appends one point: X, Y, Z, 0 for A, B and C of the position, and the value.
    void Add(const NCS_ProbePosition& position, double value);
    int GetCount() const { return static_cast<int>(mPoints.size()); }
    const NProbePathPoint& GetPoint(size_t index) const { return mPoints.at(index); }
    const std::vector<NProbePathPoint>& GetPoints() const { return mPoints; }
    double GetValue(int index) const {
        return mPoints.at(static_cast<size_t>(index)).GetProbeValue();
    }
    bool HasLoop() const { return GetCount() >= kMinLoopPoints; }

    // Writes the points to the file, replacing it: one line "X,Y,Z,A,B,C,value" per point.
    // A file that cannot be written is left as it is; nothing is reported.
    void WriteCsv(const std::string& path) const;

    // From the start: the first point (from index 1 on) whose value differs from the one before
    // it by more than the threshold; from the end: the last such point. A default point (all
    // zero) when there is none.
    NProbePathPoint FindJump(double threshold, bool fromEnd) const;
    // The index of that point, or -1 when there is none (a found point may well read 0).
    int FindJumpIndex(double threshold, bool fromEnd) const;

    // The smallest and the largest absolute difference between the values of this record and
    // the other at the same index, over the indices both have; 99999 and -99999 when none.
    double MinDifference(const NMachineProbeData& other) const;
    double MaxDifference(const NMachineProbeData& other) const;

    // |first value - second-to-last value|: how far a loop misses closing; 0 without a loop.
    double GetLoopClosure() const;

    // Initial probing: the probe fell off when the two probes came at least as close as the
    // threshold somewhere.
    bool InitialProbeFellOff(double threshold, const NMachineProbeData& other) const;
    // A probing loop: the probe fell off when either record's loop misses closing by more than
    // kMaxLoopClosure, or the two probes came at least as close as the threshold.
    bool ProbeFellOff(double threshold, const NMachineProbeData& other) const;

    // Spreads the difference between the value at `first` and the value at count + endOffset
    // linearly over the points, so that the second equals the first, and rounds every value to
    // 4 decimals. Indices outside the record leave it untouched.
    void CorrectDrift(int first, int endOffset);

    // Rounds half away from zero to the given number of decimals.
    static double RoundTo(double value, int digits);

private:
    NLogSource mLog{"ProbingSystem"};
    std::vector<NProbePathPoint> mPoints;
};
