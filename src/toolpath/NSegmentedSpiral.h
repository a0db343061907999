#pragma once
// The segmented-shelving phase's spiral. A segmented shelf runs along part of the outline only,
// so instead of going round the lens the spiral works over the angle range the final path spans,
// from its first point's angle to its last point's, in back-and-forth passes: each pass runs
// forward at one depth and backward at the same or a slightly greater one, every pass a little
// closer to the final path, and a closing pass on the final path can follow. A range that runs
// across angle 0 (its last angle below its first) is worked over the short way round through 0.
// The two-phase variant cuts down to a transition path (the final path pushed out by a buffer)
// first, then down to the final path, with their own feeds and speeds.
//
// NSegmentedSpiralPath is the geometry; the processors adapt it to the chain. Angles radians,
// lengths mm; Z is only an offset that the shelf Z position raises by the shelf's height.

#include <cstdint>
#include <vector>

#include "src/toolpath/NPathLookup.h"
#include "src/toolpath/NSpiralProcessor.h"
#include "src/utils/core/NLog.h"
#include "src/utils/geometry/NPoint5D.h"

class NSegmentedSpiralPath {
public:
    static constexpr double kStep = 0.017453292519943295;  // one degree

    explicit NSegmentedSpiralPath(const NSpiralParameters& params);
    virtual ~NSegmentedSpiralPath() = default;
    NSegmentedSpiralPath(const NSegmentedSpiralPath&) = delete;
    NSegmentedSpiralPath& operator=(const NSegmentedSpiralPath&) = delete;

    // Takes the start path (closed round the centre) and the final path (an open piece), and
    // counts the passes. A pass depth of 0, or a phase feed of 0, is refused
    // (NToolPathError::kInvalidSetting).
    virtual void Begin(std::vector<NPoint5D> startPath, std::vector<NPoint5D> finalPath);
    void Make(std::vector<NPoint5D>& out);
    std::vector<NPoint5D> Build(std::vector<NPoint5D> startPath, std::vector<NPoint5D> finalPath);

    int32_t GetPassCount() const { return mPassCount; }
    double GetLargestStock() const { return mLargestStock; }
    double GetPassDepth() const { return mPassDepth; }
    double GetStartAngle() const { return mStartAngle; }
    double GetEndAngle() const { return mEndAngle; }
    // The angle the passes cover from the start angle.
    double GetSpan() const { return mSpan; }
    const std::vector<double>& GetAngles() const { return mAngles; }

protected:
    // Calls the maker at every angle step of the range, in order.
    template <typename Maker>
    void ForEachAngle(Maker maker) const;

    virtual void ComputePassCount();
    virtual void AddForwardPass(int32_t k, std::vector<NPoint5D>& out);
    virtual void AddBackwardPass(int32_t k, std::vector<NPoint5D>& out);
    virtual void AddFinalPass(std::vector<NPoint5D>& out);

    const NSpiralParameters& mParams;
    NLogSource mLog{"SegmentedSpiral"};
    NPathLookup mStart;
    NPathLookup mFinal;
    double mForwardFeed = 0.0;
    double mBackwardFeed = 0.0;
    double mPassDepth = 0.0;
    double mLargestStock = 0.0;
    double mStartAngle = 0.0;
    double mEndAngle = 0.0;
    double mSpan = 0.0;
    std::vector<double> mAngles;
    int32_t mPassCount = 1;

private:
    void ComputeAngleRange();
};

class NTwoPhaseSegmentedSpiralPath : public NSegmentedSpiralPath {
public:
    explicit NTwoPhaseSegmentedSpiralPath(const NSpiralParameters& params)
        : NSegmentedSpiralPath(params) {}

    void Begin(std::vector<NPoint5D> startPath, std::vector<NPoint5D> finalPath) override;

    const std::vector<NPoint5D>& GetTransitionPath() const { return mTransition.GetPoints(); }
    int32_t GetPhaseOnePasses() const { return mPhaseOne; }
    int32_t GetPhaseTwoPasses() const { return mPhaseTwo; }

protected:
    void ComputePassCount() override;
    void AddForwardPass(int32_t k, std::vector<NPoint5D>& out) override;
    void AddBackwardPass(int32_t k, std::vector<NPoint5D>& out) override;
    void AddFinalPass(std::vector<NPoint5D>& out) override;

private:
    // A point of phase one: on the transition path at the angle, final point on the final path.
    NPoint5D PhaseOnePoint(double angle) const;

    NLogSource mTwoPhaseLog{"TwoPhaseSegmentedSpiral"};
    NPathLookup mTransition;
    int32_t mPhaseOne = 0;
    int32_t mPhaseTwo = 0;
};

class NSegmentedSpiral : public NPathSpiralProcessor<NSegmentedSpiralPath> {
public:
    // The start path is the damage removal of the present shape, the final path the shelf
    // extension of the shelf contour.
    NSegmentedSpiral(NPoint5DTaskProcessor* startPath, NPoint5DTaskProcessor* finalPath,
                     const NSpiralParameters* params);

    std::string GetCsvHeader() const override { return "X,Y,Z,Angle,Radius,FinalX,FinalY,"; }

protected:
    using NPathSpiralProcessor::NPathSpiralProcessor;
};

// Writes the transition path to "Transition.csv" in the diagnostic folder at every Begin.
class NTwoPhaseSegmentedSpiral : public NSegmentedSpiral {
public:
    NTwoPhaseSegmentedSpiral(NPoint5DTaskProcessor* startPath, NPoint5DTaskProcessor* finalPath,
                             const NSpiralParameters* params);

    void Begin() override;
};
