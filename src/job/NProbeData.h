#pragma once
// The points a probing pass records on one lens surface: at each angle around the lens, at a
// known radius from its centre, the position the probe measured along the probing axis.
// NProbeData keeps them in the order of recording with one reference value, the base point.
// The probing phases rotate the points onto the lens's reference angle and correct their drift;
// the lens copies them, stores them in the job document and fits its probed curves to them.

#include <cstdint>
#include <memory>
#include <vector>

#include "src/utils/core/NLog.h"
#include "src/utils/geometry/NPolarPoint.h"

namespace NUtils {
class NXmlElement;
}

class NProbePoint {
public:
    NProbePoint(double angle, double radius, double position, double offset = 0.0)
        : mAngle(angle), mRadius(radius), mPosition(position), mOffset(offset) {}

    // The corrected values, which every reader uses: angle minus shift (degrees), and position
    // plus offset plus drift correction (mm).
    double GetAngle() const { return mAngle - mShift; }
    double GetRadius() const { return mRadius; }
    double GetPosition() const { return mPosition + mOffset + mCorrection; }
    double GetOffset() const { return mOffset; }

    void SetShift(double degrees) { mShift = degrees; }
    void SetCorrection(double mm) { mCorrection = mm; }

private:
    double mAngle;
    double mRadius;
    double mPosition;
    double mOffset;
    double mShift = 0.0;
    double mCorrection = 0.0;
};

// The point at the probe point's corrected angle (degrees) and radius, its height the corrected
// position.
NPoint3D ProbePointToPoint3D(const NProbePoint& point);

class NProbeData {
public:
    // The most points a document may give; a larger count is refused unread.
    static constexpr int32_t kMaxPoints = 100000;

    NProbeData() = default;
    NProbeData(const NProbeData&) = delete;
    NProbeData& operator=(const NProbeData&) = delete;
    virtual ~NProbeData() = default;

    int32_t GetCount() const { return static_cast<int32_t>(mPoints.size()); }
    // The points in order; they stay owned by the probe data and the list must not outlive it.
    std::vector<NProbePoint*> GetPoints() const;
    const NProbePoint& GetPoint(int32_t i) const { return *mPoints[static_cast<size_t>(i)]; }

    void AddPoint(double angle, double radius, double position);
    void AddPointWithOffset(double angle, double radius, double position, double offset);
    // Deletes every point; the base point stays.
    void Clear() { mPoints.clear(); }
    // Replaces the points by plain points holding the given points' corrected values. The base
    // point is not copied.
    void CopyFrom(const std::vector<NProbePoint*>& points);

    void SetBasePoint(double value) { mBasePoint = value; }
    double GetBasePoint() const { return mBasePoint; }

    // Rotates every point so that the first point (from the first index on) lying within 4
    // degrees of the target reads the target. Nothing changes when there is none.
    void ShiftToAngle(double target, int32_t first);
    // Corrects a linear drift: the points from first up to (not including) last are raised so
    // that the first reads the position of the last. Negative indices count from the end;
    // indices that name no point change nothing.
    void CorrectDrift(int32_t first, int32_t last);
    // Keeps keep evenly spaced points up to the last index and deletes the rest. A last index
    // too small for the number to keep (no whole step between kept points) changes nothing.
    void ReducePoints(int32_t keep, int32_t last);

    // The children of a probe-data element.
    void WriteXml(NUtils::NXmlElement& element) const;
    // False (and the data left empty) when the element states more than kMaxPoints points.
    bool ReadXml(const NUtils::NXmlElement& element);
    // Sets every value to what WriteXml's text of it reads back as (the base point and offsets
    // to 2 decimals, the rest to 3), so that what is fitted to the data is what a job file holds.
    void RoundAsWritten();

private:
    NLogSource mLog{"NProbeData"};
    std::vector<std::unique_ptr<NProbePoint>> mPoints;
    double mBasePoint = 0.0;
};
