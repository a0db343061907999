#pragma once
// A sphere found from three points of one lens meridian or from four points in space. The probed
// lens curves fit the measured surfaces with it and ask it for heights, sags and crossings.
// Degenerate points give a fallback sphere, never an error.

#include "src/utils/geometry/NPolarPoint.h"

class NSphere {
public:
    // Three points of one meridian, each given by its polar radius and its z; the third point
    // counts on the far side of the axis.
    NSphere(const NPoint3D& p1, const NPoint3D& p2, const NPoint3D& p3);
    // Four points in space.
    NSphere(const NPoint3D& p1, const NPoint3D& p2, const NPoint3D& p3, const NPoint3D& p4);
    virtual ~NSphere() = default;

    // The radius plus the radius offset (a tool or probe compensation).
    double GetRadius() const { return mRadius + mRadiusOffset; }
    double GetRadiusOffset() const { return mRadiusOffset; }
    void SetRadiusOffset(double offset) { mRadiusOffset = offset; }
    NPoint3D GetCentre() const { return mCentre; }
    const NPoint3D& GetPoint(int i) const { return mPoints[i]; }

    // The z of the upper and lower half over the point's x and y; a point outside the outline
    // still gets a height.
    double HeightAbove(const NPoint2D& point) const;
    double HeightBelow(const NPoint2D& point) const;
    // The one of the two nearer to 0 (the lower on a tie).
    double Height(const NPoint2D& point) const;
    // Height at the point minus height at the origin.
    double Sag(const NPoint2D& point) const;
    // The crossing of the segment from-to with the sphere (radius without offset) nearest to
    // from; false when there is none on the segment.
    bool IntersectSegment(const NPoint3D& from, const NPoint3D& to, NPoint3D& point) const;

private:
    NPoint3D mPoints[4];
    NPoint3D mCentre;
    double mRadius = 0.0;
    double mRadiusOffset = 0.0;
};
