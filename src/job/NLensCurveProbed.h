#pragma once
// Lens curves fitted to probe data, answering through the virtual operations of NLensCurve.
//
// NLensCurveProbed fits one sphere through the first three probe points and checks it against a
// second sphere through the next three. NLensCurveProbedBySector fits one sphere per angular
// sector between neighbouring probe points, so that the curve follows the measured surface
// sector by sector; ring points at the lens centre, and sectors whose points lie too close
// together to define a sphere, stay out of it. Both add a radius offset (the probe tip's
// compensation) to every fitted radius.

#include <memory>
#include <vector>

#include "src/job/NLensCurve.h"
#include "src/job/NProbeData.h"
#include "src/utils/core/NLog.h"
#include "src/utils/geometry/NSphere.h"

class NLensCurveProbed : public NLensCurve {
public:
    NLensCurveProbed(const NProbeData& data, double radiusOffset);
    ~NLensCurveProbed() override = default;

    double GetSurfaceHeight(double angle, double radius, bool addSag) const override;
    double GetBaseCurve() const override;
    double GetCrossCurve() const override { return GetBaseCurve(); }
    double GetLayoutAxis() const override { return 0.0; }
    double GetPrism() const override { return 0.0; }
    double GetPrismAxis() const override { return 0.0; }
    double GetCenterHeight() const override;
    double GetRating() const override { return 99.0; }
    bool IsValid() const override;

    const NSphere* GetSphere() const { return mSphere.get(); }

private:
    std::unique_ptr<NSphere> mSphere;
    bool mValid = true;
};

class NLensCurveProbedBySector : public NLensCurve {
public:
    // A sector of the turn with the sphere fitted to it. A sphere shared by two sectors (a pair
    // of points on both sides of angle 0) is owned by exactly one of them.
    class NProbedSector {
    public:
        NProbedSector(std::shared_ptr<const NSphere> sphere, bool ownsSphere, double startAngle,
                      double endAngle, double boundingRadius)
            : mSphere(std::move(sphere)),
              mOwnsSphere(ownsSphere),
              mStartAngle(startAngle),
              mEndAngle(endAngle),
              mBoundingRadius(boundingRadius) {}
        virtual ~NProbedSector() = default;

        const NSphere& GetSphere() const { return *mSphere; }
        bool OwnsSphere() const { return mOwnsSphere; }
        double GetStartAngle() const { return mStartAngle; }
        double GetEndAngle() const { return mEndAngle; }
        double GetBoundingRadius() const { return mBoundingRadius; }
        bool Contains(double angle) const { return mStartAngle <= angle && angle <= mEndAngle; }

    private:
        std::shared_ptr<const NSphere> mSphere;
        bool mOwnsSphere;
        double mStartAngle;  // radians
        double mEndAngle;
        double mBoundingRadius;
    };

    // The fewest probe points that give sectors.
    static constexpr int32_t kMinPoints = 10;
    // How far (mm) a probe point may lie from the fitted surface before the fit is rated 0.
    static constexpr double kRatingTolerance = 0.5;

    // The probe data are read while the curve is built; the curve keeps no answer that needs
    // them afterwards.
    NLensCurveProbedBySector(const NProbeData& data, double radiusOffset);
    ~NLensCurveProbedBySector() override;

    // Without sectors (fewer than kMinPoints probe points) the curve answers as an invalid one:
    // heights, curves and centre height 0, no crossing, not valid.
    double GetSurfaceHeight(double angle, double radius, bool addSag) const override;
    bool IntersectSegment(const NPoint3D& from, const NPoint3D& to,
                          NPoint3D& result) const override;
    double GetMeridianCurve(double angle) const override;
    double GetBaseCurve() const override;
    double GetCrossCurve() const override { return GetBaseCurve(); }
    double GetLayoutAxis() const override { return 0.0; }
    double GetPrism() const override { return 0.0; }
    double GetPrismAxis() const override { return 0.0; }
    double GetCenterHeight() const override { return mCenterHeight; }
    // 99 scaled down by the largest distance of a probe point from the fitted surface (0 at
    // kRatingTolerance or more, or for a fit that gave no finite surface); 0 without sectors.
    double GetRating() const override { return mRating; }
    bool IsValid() const override { return GetRating() > 1.0; }

    size_t GetSectorCount() const { return mSectors.size(); }
    const NProbedSector& GetSector(size_t i) const { return *mSectors[i]; }
    // The first sector holding the angle (radians, brought into [0, 2 pi) by one turn); the
    // first sector when none does; null without sectors.
    const NProbedSector* FindSector(double angle) const;

private:
    void BuildSectors();
    void AddSector(const NPoint3D& p1, const NPoint3D& p2, const NPoint3D& p3, const NPoint3D& c);
    void BuildLookup();
    double ComputeCenterHeight() const;
    double ComputeRating() const;
    // The curve of a sector's sphere with its sign.
    double SignedCurve(const NSphere& sphere) const;

    std::vector<std::unique_ptr<NProbedSector>> mSectors;
    const NProbeData* mData;
    double mRadiusOffset;
    NLogSource mLog{"NLensCurveProbedBySector"};

    // Filled once the sectors are built; the curve never changes afterwards.
    double mCenterHeight = 0.0;
    double mRating = 0.0;
    // Sector candidates per bucket of the turn, in list order, so FindSector need not walk
    // every sector.
    std::vector<std::vector<uint32_t>> mBuckets;
};
