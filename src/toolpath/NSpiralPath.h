#pragma once
// The geometry of the spiral that leads the tool from outside the lens down to the outline a
// phase must reach, once round that outline and away again. It takes two closed tool-centre
// paths, the start path (round the outline the lens has before the phase) and the final path
// (round the outline the phase must reach), both in increasing polar angle and surrounding the
// centre, and makes four sections of points: run-on (an approach from outside the start path),
// spiral (revolutions from the start path to the final path), final shape (one revolution on the
// final path) and lift-off (a departure from the final path). For finishing and polishing it also
// makes the cut outline of the last revolution.
//
// The spiral variants (step, two-phase, wide-groove, shelving and segmented spirals, the Z
// spiral) derive from it and replace the point makers and counters they change. The processor
// NSpiralToolPath only adapts it to the chain; a test runs it with Build.
//
// Angles are polar angles about the lens centre in radians (the settings in degrees), lengths mm.
// Items are made one after the other in index order: the cursor into the final path carries
// from one item to the next.

#include <cstdint>
#include <vector>

#include "src/toolpath/NPathLookup.h"
#include "src/toolpath/NPathOffset.h"
#include "src/utils/core/NLog.h"
#include "src/utils/geometry/NPoint5D.h"

class NSpiralParameters;

class NSpiralPath {
public:
    // Spiral revolutions beyond this are refused as a fault of the settings.
    static constexpr int32_t kMaxRevolutions = 10000;
    // The final shape of the safety bevels runs half a percent past the full turn.
    static constexpr double kSafetyBevelFinalShapeFactor = 1.005;

    explicit NSpiralPath(const NSpiralParameters& params);
    virtual ~NSpiralPath() = default;
    NSpiralPath(const NSpiralPath&) = delete;
    NSpiralPath& operator=(const NSpiralPath&) = delete;

    // Setters a phase may call before the run.
    void SetEntryAngle(double radians);
    void SetEntryFixed(bool fixed) { mEntryFixed = fixed; }
    void SetMinimumDifference(double difference) { mMinimumDifference = difference; }

    // Takes the two paths (each needs at least two points), works out the entry point and the
    // number of revolutions, and counts the items of the four sections.
    virtual void Begin(std::vector<NPoint5D> startPath, std::vector<NPoint5D> finalPath);
    // Appends the points of item i (none, one, or for the finishing spiral a revolution at a
    // time) to out, the output made so far. A variant whose items are whole sections (the
    // wide-groove spirals) replaces it.
    virtual void MakeItem(int32_t i, std::vector<NPoint5D>& out);
    // Begin and every item: the whole output.
    std::vector<NPoint5D> Build(std::vector<NPoint5D> startPath, std::vector<NPoint5D> finalPath);

    int32_t GetItemCount() const { return mItemCount; }
    int32_t GetPassCount() const { return mPassCount; }
    // Degrees.
    double GetEntryAngle() const { return mEntryAngle; }
    int32_t GetRunOnCount() const { return mRunOnCount; }
    int32_t GetSpiralCount() const { return mSpiralCount; }
    int32_t GetFinalShapeCount() const { return mFinalShapeCount; }
    int32_t GetLiftOffCount() const { return mLiftOffCount; }
    int32_t GetCursor() const { return mCursor; }
    // The outline the last revolution cut (finishing and polishing), 400 points from angle 0.
    const std::vector<NPoint5D>& GetCutOutline() const { return mCutOutline; }
    const std::vector<CornerStruct>& GetCorners() const { return mCorners; }

    // The index k of the first segment (k - 1, k) of the path whose angles bracket the angle;
    // the last index when none does, 0 for a single point.
    static int32_t FindSegmentIndex(const std::vector<NPoint5D>& points, double angle);
    // Q with its third point set to its base point, and, when Q lies inside the start path at
    // its angle, Q and its base point moved the share t of the way out to the start path.
    static NPoint5D MoveTowardStart(const NPathLookup& start, const NPoint5D& q, double t);
    // ceil(depth / feed - margin) revolutions, not below 0; a feed that is not above 0, or more
    // than kMaxRevolutions, is refused (NToolPathError::kInvalidSetting).
    static int32_t Revolutions(double depth, double feed, double margin);

protected:
    virtual void Reset();
    // The number of revolutions, unless the parameters give it; logs it.
    virtual void PreparePassCount();
    virtual void ComputePassCount();
    virtual int32_t CountItems();
    virtual void CountRunOnItems();
    virtual void CountSpiralItems();
    virtual void CountFinalShapeItems();
    virtual void CountLiftOffItems();
    // Lengthens the final shape past backward steps of the final path that would otherwise
    // fall into the lift-off.
    void ExtendFinalShape();

    virtual void MakeRunOnPoint(int32_t i, std::vector<NPoint5D>& out);
    virtual void MakeSpiralPoint(int32_t i, std::vector<NPoint5D>& out);
    virtual void MakeFinalShapePoint(std::vector<NPoint5D>& out);
    virtual void MakeLiftOffPoint(int32_t i, std::vector<NPoint5D>& out);
    void MakeCutOutline(const std::vector<NPoint5D>& out);
    // The radial distance of lift-off item i from the final path (the end distance times the
    // item's share of the section, capped at the end distance), and that share.
    double LiftOffDistance(int32_t i, double& share) const;
    // The final path's point at the cursor moved out by d, point and base point alike, its final
    // point the old base point, at the end speed.
    NPoint5D LiftedPoint(double d) const;

    // Walks the cursor forward through the final path from the previous angle, counting points
    // until the signed steps add up to the limit (radians). A path that does not go round the
    // centre never gets there: the walk is bounded and then fails (NToolPathError::kNotConverged).
    int32_t CountWalk(double limit, double previousAngle, bool condition);
    // The angle of the final path's point before the cursor.
    double AngleBeforeCursor() const;
    void AdvanceCursor();
    // The final path's point at the cursor, and the point k of any closed path, index modulo
    // its count.
    const NPoint5D& AtCursor() const { return mFinal[static_cast<uint32_t>(mCursor)]; }
    // A radius a point maker needs: a lookup that found no segment means the paths do not
    // surround the centre, which the spiral refuses.
    static double Require(double radius, const char* path);
    // The points of the revolution buffer, cleaned of loops, appended to out.
    void FlushRevolution(std::vector<NPoint5D>& out);
    // Point k of a path moved out to the largest radius the path has at its angle, with the base
    // point interpolated there and point k's own Z.
    static NPoint5D LargestRadiusPoint(const NPathLookup& path, uint32_t k);

    // The two phases of a two-phase spiral: the intermediate path (the final path pushed out by
    // the final-shape buffer, point k at the angle of final point k), the revolutions of each
    // phase and the spiral items each phase makes.
    struct NTwoPhase {
        NPathLookup intermediate;
        int32_t phaseOneRevolutions = 0;
        int32_t phaseTwoRevolutions = 0;
        int32_t phaseOneCount = 0;
        int32_t phaseTwoCount = 0;
    };
    // The final path with every radius increased by the final-shape buffer, angles kept.
    std::vector<NPoint5D> BuildIntermediatePath(const std::vector<NPoint5D>& finalPath) const;
    // The phase's own feed of phase one (two), or the spiral's feed when it is 0.
    double PhaseOneFeed() const;
    double PhaseTwoFeed() const;
    // The spiral section as two counting walks in a row, the second going on from the angle the
    // first stopped at; logged through the variant's log source.
    void CountTwoPhaseItems(NTwoPhase& phases, const NLogSource& log);

    const NSpiralParameters& mParams;
    NLogSource mLog{"SpiralToolPath"};
    std::vector<CornerStruct> mCorners;
    NPathLookup mStart;
    NPathLookup mFinal;
    std::vector<NPoint5D> mCutOutline;
    std::vector<NPoint5D> mRevolution;
    int32_t mCursor = 0;
    bool mEntryFixed = false;
    double mMinimumDifference = 0.0;
    int32_t mPassCount = 0;
    double mFinalShapeFactor = 1.0;
    double mEntryAngle = 0.0;  // degrees
    int32_t mRunOnCount = 0;
    int32_t mSpiralCount = 0;
    int32_t mFinalShapeCount = 0;
    int32_t mLiftOffCount = 0;
    int32_t mItemCount = 1;
};

// The spiral of the back safety bevel with the Z spiral setting: every point stays on the final
// path, and the spiral runs in Z from the depth up to 0 instead.
class NSpiralZPath : public NSpiralPath {
public:
    NSpiralZPath(const NSpiralParameters& params, double depth);

    double GetDepth() const { return mDepth; }

protected:
    void PreparePassCount() override;
    void ComputePassCount() override;
    void MakeRunOnPoint(int32_t i, std::vector<NPoint5D>& out) override;
    void MakeSpiralPoint(int32_t i, std::vector<NPoint5D>& out) override;
    void MakeFinalShapePoint(std::vector<NPoint5D>& out) override;
    void MakeLiftOffPoint(int32_t i, std::vector<NPoint5D>& out) override;

private:
    NLogSource mZLog{"SpiralZToolPath"};
    double mDepth;
};
