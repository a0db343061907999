#pragma once
// The shelving phase's spiral: from the tool-centre path round the lens's present outline (the
// outer path) it winds in, one degree a point, onto the tool-centre path round the shelf contour
// (the inner path): a start section, the spiral, one revolution on the inner path and an end
// section. The two-phase variant winds down to an intermediate path a buffer outside the inner
// path, then runs one revolution on it and one on the inner path, both flagged as final-shape
// revolutions (the entry and exit processor lifts them). Z, tilt and wrap stay 0; the shelf Z
// position gives them.
//
// NShelvingSpiralPath is the geometry over the two paths; the processors adapt it to the chain.
// Angles radians (the settings' degrees), lengths mm.

#include <cstdint>
#include <string>
#include <vector>

#include "src/toolpath/NPathLookup.h"
#include "src/toolpath/NSpiralProcessor.h"
#include "src/utils/core/NLog.h"
#include "src/utils/geometry/NPoint5D.h"

class NShelvingSpiralPath {
public:
    static constexpr double kStep = 0.017453292519943295;  // one degree

    explicit NShelvingSpiralPath(const NSpiralParameters& params);
    virtual ~NShelvingSpiralPath() = default;
    NShelvingSpiralPath(const NShelvingSpiralPath&) = delete;
    NShelvingSpiralPath& operator=(const NShelvingSpiralPath&) = delete;

    // Takes both paths (closed round the centre); works out the start angle and, unless the
    // parameters give them, the revolutions.
    virtual void Begin(std::vector<NPoint5D> outerPath, std::vector<NPoint5D> innerPath);
    // Appends the sections in order.
    void Make(std::vector<NPoint5D>& out);
    std::vector<NPoint5D> Build(std::vector<NPoint5D> outerPath, std::vector<NPoint5D> innerPath);

    int32_t GetRevolutions() const { return mRevolutions; }
    // Degrees.
    double GetStartAngle() const { return mStartAngle; }

protected:
    void AdvanceAngle();
    // Points per revolution.
    static int64_t PointsFor(double revolutions);

    virtual void ComputeRevolutions();
    virtual void AddSpiralSection(std::vector<NPoint5D>& out);
    virtual void AddFinalRevolution(std::vector<NPoint5D>& out);

    const NSpiralParameters& mParams;
    NLogSource mLog{"ShelvingSpiral"};
    NPathLookup mOuter;
    NPathLookup mInner;
    int32_t mRevolutions = 0;
    double mStartAngle = 0.0;
    double mAngle = 0.0;

private:
    void AddStartSection(std::vector<NPoint5D>& out);
    void AddEndSection(std::vector<NPoint5D>& out);
};

class NTwoPhaseShelvingSpiralPath : public NShelvingSpiralPath {
public:
    explicit NTwoPhaseShelvingSpiralPath(const NSpiralParameters& params)
        : NShelvingSpiralPath(params) {}

    void Begin(std::vector<NPoint5D> outerPath, std::vector<NPoint5D> innerPath) override;

    const std::vector<NPoint5D>& GetIntermediatePath() const { return mIntermediate.GetPoints(); }
    int32_t GetPhaseOneRevolutions() const { return mPhaseOneRevolutions; }

protected:
    void ComputeRevolutions() override;
    void AddSpiralSection(std::vector<NPoint5D>& out) override;
    void AddFinalRevolution(std::vector<NPoint5D>& out) override;

private:
    NLogSource mTwoPhaseLog{"TwoPhaseShelvingSpiral"};
    NPathLookup mIntermediate;
    int32_t mPhaseOneRevolutions = 0;
};

// The outer path is the damage removal of the present shape, the inner the damage removal of the
// shelf contour.
class NShelvingSpiral : public NPathSpiralProcessor<NShelvingSpiralPath> {
public:
    NShelvingSpiral(NPoint5DTaskProcessor* outerPath, NPoint5DTaskProcessor* innerPath,
                    const NSpiralParameters* params);

    std::string GetCsvHeader() const override { return "X,Y,Z,Angle,Radius,FinalX,FinalY"; }

protected:
    using NPathSpiralProcessor::NPathSpiralProcessor;
};

// Writes the intermediate path to "Transition.csv" in the diagnostic folder at every Begin.
class NTwoPhaseShelvingSpiral : public NShelvingSpiral {
public:
    NTwoPhaseShelvingSpiral(NPoint5DTaskProcessor* outerPath, NPoint5DTaskProcessor* innerPath,
                            const NSpiralParameters* params);

    void Begin() override;
};
