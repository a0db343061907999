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
#include "src/toolpath/NPoint5DTaskProcessor.h"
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
    void MakeSections(std::vector<NPoint5D>& out);
    std::vector<NPoint5D> Build(std::vector<NPoint5D> outerPath, std::vector<NPoint5D> innerPath);

    int32_t GetRevolutions() const { return mRevolutions; }
    // Degrees.
    double GetStartAngle() const { return mStartAngle; }

protected:
    struct NAt {
        double radius = 0.0;
        double baseAngle = 0.0;
        double baseRadius = 0.0;
    };
    // The radius of the first segment that holds the angle, with the base angle and radius
    // there; an angle the path leaves out is refused (NToolPathError::kCalculationFailed).
    static NAt At(const NPathLookup& path, double angle);
    static NPoint5D PointAt(double radius, double angle, double baseRadius, double baseAngle);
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

// One row of a spiral's CSV: X, Y, Z, angle, radius, final X and final Y.
std::string SpiralCsvRow(const NPoint5D& p);
// The rows of a transition file: "X,Y,radius,angle," per point.
std::string TransitionCsv(const std::vector<NPoint5D>& path);

// The outer path is the damage removal of the present shape, the inner the damage removal of the
// shelf contour.
class NShelvingSpiral : public NPoint5DTaskProcessor {
public:
    NShelvingSpiral(NPoint5DTaskProcessor* outerPath, NPoint5DTaskProcessor* innerPath,
                    const NSpiralParameters* params);
    ~NShelvingSpiral() override;

    void Begin() override;
    void ProcessItem(uint32_t item) override;
    void Finish() override;
    bool IsItemReady(uint32_t) override { return true; }
    std::string GetName() const override { return "SpiralToolPath"; }
    std::string GetCsvHeader() const override { return "X,Y,Z,Angle,Radius,FinalX,FinalY"; }
    std::string GetCsvValues(uint32_t row) const override;

    const NShelvingSpiralPath& GetGeometry() const { return *mGeometry; }

protected:
    NShelvingSpiral(NPoint5DTaskProcessor* outerPath, NPoint5DTaskProcessor* innerPath,
                    const NSpiralParameters* params, std::unique_ptr<NShelvingSpiralPath> geometry);

private:
    NPoint5DTaskProcessor* mOuterPath;
    NPoint5DTaskProcessor* mInnerPath;
    std::unique_ptr<NShelvingSpiralPath> mGeometry;
};

// Writes the intermediate path to "Transition.csv" in the diagnostic folder at every Begin.
class NTwoPhaseShelvingSpiral : public NShelvingSpiral {
public:
    NTwoPhaseShelvingSpiral(NPoint5DTaskProcessor* outerPath, NPoint5DTaskProcessor* innerPath,
                            const NSpiralParameters* params);

    void Begin() override;
};
