#pragma once
// Radius lookups by direction on a closed tool path (a list of NPoint5D in the order of the path;
// segment k joins point k and point k + 1, the last one joins the last point and the first). A
// segment brackets a direction when the direction lies no farther from either end's angle than
// the two ends lie from each other; the value is interpolated linearly by angle along it.
//
// The spirals, the re-spacing and the Z position ask for a radius at every point of another
// path. The lookup files the segments in angular buckets (NAngleArcIndex) once, so each query
// tests only the few segments near its direction, and still gives exactly the answer of a walk
// over every segment in order.

#include <cstdint>
#include <vector>

#include "src/utils/geometry/NAngleArcIndex.h"
#include "src/utils/geometry/NPoint5D.h"

class NPathLookup {
public:
    // The answer of a lookup that found no bracketing segment: the largest single-precision
    // value, which also stands for an unset real of the lens model.
    static constexpr double kNotFound = 3.4028234663852886e38;

    struct NHit {
        bool found = false;
        double radius = 0.0;
        double baseAngle = 0.0;
        double baseRadius = 0.0;
        uint32_t segment = 0;
    };

    NPathLookup() = default;
    explicit NPathLookup(std::vector<NPoint5D> points);

    const std::vector<NPoint5D>& GetPoints() const { return mPoints; }
    uint32_t GetCount() const { return static_cast<uint32_t>(mPoints.size()); }
    const NPoint5D& operator[](uint32_t i) const { return mPoints[i]; }

    // The radius on the first segment whose point angles bracket the angle; kNotFound when none
    // does.
    double RadiusAt(double angle) const;
    // The base radius on the first segment whose base angles bracket the angle; kNotFound when
    // none does.
    double BaseRadiusAt(double angle) const;
    // Among the segments whose point angles bracket the angle, the one with the largest radius
    // above the floor (the first of equal ones), with the base angle interpolated along it
    // (base angle of its first point plus the share of the base angles' distance) and the base
    // radius interpolated at that base angle. Not found when none lies above the floor.
    NHit LargestRadiusAt(double angle, double floor) const;
    // The same for the first segment that brackets the angle.
    NHit FirstRadiusAt(double angle) const;
    // The same, a path that leaves the angle out being refused
    // (NToolPathError::kCalculationFailed).
    NHit RequireFirstRadiusAt(double angle) const;
    // The point of the path at the angle: the radius of the first segment that holds it, base
    // and final point the base point there. Refused as RequireFirstRadiusAt.
    NPoint5D PointAt(double angle) const;

private:
    // The value on the first segment of the index that brackets the angle, interpolated between
    // the given radius of its two points.
    double FirstValueAt(const NAngleArcIndex& index, double angle,
                        double (NPoint5D::*radius)() const) const;
    // Fills the base angle and base radius of a hit on segment k.
    void InterpolateBase(double angle, uint32_t k, NHit& hit) const;
    uint32_t Next(uint32_t k) const { return k + 1 == mPoints.size() ? 0 : k + 1; }

    std::vector<NPoint5D> mPoints;
    NAngleArcIndex mAngles;
    NAngleArcIndex mBaseAngles;
};
