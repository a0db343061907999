#pragma once
// Bevel rules: at a point of the lens edge (polar, about the lens centre) they tell how high
// along the lens axis the apex of the bevel, groove or shelf step lies. The lens owns one rule
// for its bevel and one for its shelf, built from its position codes; the tool-path planning,
// the phases, the 3-D view and the job screen ask them.
//
// Heights are in the lens's height frame (NLens::GetFrontSurfaceZ), lengths in mm, the rules'
// angles in radians unless a name says degrees. A rule refers to its lens and the lens's cutter
// data and must not outlive them; rules take no lock (the lens's discipline applies).

#include <memory>
#include <vector>

#include "src/utils/geometry/NPolarPoint.h"
#include "src/utils/geometry/NUtilsPoint.h"

class NLens;
class NEdge;
class NCutterBevelData;
class NLensCurve;

class NBevel {
public:
    static constexpr int kCorrectionCount = 400;

    NBevel(const NLens& lens, const NCutterBevelData& cutter, double offset);
    virtual ~NBevel();
    NBevel(const NBevel&) = delete;
    NBevel& operator=(const NBevel&) = delete;

    // Rebuilds the correction table: 400 samples every 0.9 degrees, all 0.
    virtual void FillCorrections();
    // The rule's own apex height at (radius, angle in radians).
    virtual double GetApexHeight(double radius, double angle) const = 0;
    // Set-up of the rules that need one.
    virtual void Recompute() {}

    double GetFrontZ(double radius, double angle) const;
    double GetBackZ(double radius, double angle) const;
    double GetEdgeThickness(double radius, double angle) const;
    // Apex height plus the correction at the angle plus the offset.
    double GetApexZ(double radius, double angle) const;
    double GetApexZOnTool(double radius, double angle, double tilt) const;
    // asin(radius / R) in degrees, R the radius of the front (back, negated) curve in the
    // meridian of the angle (degrees).
    double GetBaseCurveAngle(double radius, double angleDegrees) const;
    double GetBackCurveAngle(double radius, double angleDegrees) const;
    // The flank tilt at the apex, interpolated between the front and back slopes (degrees).
    double GetApexTiltAngle(double radius, double angleDegrees) const;
    // The smallest edge thickness along the (mirrored) outline, at the foot of the bevel.
    double GetMinEdgeThickness() const;
    // Whether the apex stays close enough to the front surface everywhere.
    bool IsApexWithinFrontLimit() const;
    // The crossing of the segment a-b with the front (back) surface, written to out.
    bool IntersectFront(const NUtils::NPoint3D& a, const NUtils::NPoint3D& b, NUtils::NPoint3D& out,
                        bool strict) const;
    bool IntersectBack(const NUtils::NPoint3D& a, const NUtils::NPoint3D& b, NUtils::NPoint3D& out,
                       bool strict) const;

    double GetOffset() const { return mOffset; }
    // Whether this rule places its apex relative to the given rule.
    virtual bool FollowsRule(const NBevel*) const { return false; }
    const NLens& GetLens() const { return *mLens; }

protected:
    double GetCorrection(double angle) const;
    // The lens's outline mirrored (angle pi - a), densified below 200 points.
    std::unique_ptr<NEdge> MakeMirroredOutline() const;
    bool Intersect(const NUtils::NPoint3D& a, const NUtils::NPoint3D& b, NUtils::NPoint3D& out,
                   bool strict, bool front) const;

    const NLens* mLens;
    const NCutterBevelData* mCutter;
    std::vector<NPoint4D> mCorrections;
    double mOffset;
};

// Halfway between the surfaces.
class NCenterBevel : public NBevel {
public:
    using NBevel::NBevel;
    double GetApexHeight(double radius, double angle) const override;
};

// BevelModifier in front of the back surface.
class NBackBevel : public NBevel {
public:
    using NBevel::NBevel;
    double GetApexHeight(double radius, double angle) const override;
};

// BevelPercent of the edge thickness behind the front surface.
class NPercentBevel : public NBevel {
public:
    using NBevel::NBevel;
    double GetApexHeight(double radius, double angle) const override;
};

// A distance behind the front surface, or behind the apex of a reference rule.
class NFixedBevel : public NBevel {
public:
    NFixedBevel(const NLens& lens, const NCutterBevelData& cutter, double offset, double distance,
                const NBevel* reference);
    double GetApexHeight(double radius, double angle) const override;
    bool FollowsRule(const NBevel* rule) const override {
        return rule != nullptr && rule == mReference;
    }
    const NBevel* GetReference() const { return mReference; }
    double GetDistance() const { return mDistance; }

private:
    double mDistance;
    const NBevel* mReference;  // not owned
};

// One third of the edge (or a set percentage), kept off the front surface.
class NAutoBevel : public NBevel {
public:
    using NBevel::NBevel;
    double GetApexHeight(double radius, double angle) const override;
};

// The apex follows a reference sphere of a chosen base curve, tilted by a prism and placed so
// that it fits the edge.
class NBaseBevel : public NBevel {
public:
    NBaseBevel(const NLens& lens, const NCutterBevelData& cutter, const NEdge& edge, double offset,
               bool shelfMode);
    ~NBaseBevel() override;

    double GetApexHeight(double radius, double angle) const override;
    void Recompute() override;

    // Searches the curves that fit and applies the nearest; true when the rule already fitted.
    bool FindFittingCurve();
    bool IsComplete() const;
    double GetSuggestedCurve() const { return mSuggestedCurve; }
    double GetLowestFittingCurve() const { return mLowestFittingCurve; }
    double GetHighestFittingCurve() const { return mHighestFittingCurve; }
    bool Fits() const { return mFits; }
    double GetCurve() const { return mCurve; }
    double GetPrism() const { return mPrism; }
    double GetPrismAxis() const { return mPrismAxis; }
    double GetBaseOffset() const { return mBaseOffset; }

private:
    void UpdateReference();
    void ModifierCalibration(const NLensCurve& r);
    void PercentCalibration(const NLensCurve& r);

    const NEdge* mEdge;
    bool mShelfMode;
    double mBaseOffset = 0.0;
    double mCurve;
    double mModifier;
    double mPrism;
    double mPrismAxis;
    bool mFits = false;
    double mSuggestedCurve;
    double mLowestFittingCurve;
    double mHighestFittingCurve;
    double mApexBase = 0.0;
    double mFrontLift = 0.0;
    double mBackClearance = 0.0;
    double mBoxOffsetX = 0.0;
    double mBoxOffsetY = 0.0;
    // The reference sphere for the current curve and prism.
    std::unique_ptr<NLensCurve> mReference;
};
