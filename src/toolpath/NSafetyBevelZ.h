#pragma once
// Z of the points of a safety-bevelling spiral: the bevelling tool touches the lens surface at
// the finished edge, cuts no deeper than its chamfer allows anywhere round it, and leaves the
// minimum edge thickness.
// - NFindBSBZPosition (back safety bevel) and NFindAltFSBZPosition (front safety bevel with a
//   safety-bevel tool) put each point on the cut surface at its final point and raise it by the
//   most any neighbouring edge point reaches into the tool's chamfer cone; the two differ in the
//   surface, the chamfer angle and depth and the direction of the cone.
// - NFindFSBZPosition (front safety bevel with any other tool) models the bevelling wheel at a
//   fixed 30-degree tilt as a cylinder and lowers each point by how far the finishing phase's
//   edge and a profile inside it reach into it.
// The geometry is in NSafetyBevelGeometry; the processors adapt it to the chain.
//
// Lengths mm, angles radians unless a name says degrees.

#include <cstdint>
#include <memory>
#include <vector>

#include "src/toolpath/NBoxGrid.h"
#include "src/toolpath/NPoint.h"
#include "src/toolpath/NPoint5DTaskProcessor.h"
#include "src/utils/core/NLog.h"
#include "src/utils/geometry/NPoint5D.h"

class NBevel;
class NLens;
class NTool;
class NToolPathPhase;

namespace NSafetyBevelGeometry {

// The fixed tilt of the bevelling wheel of a tool other than a safety-bevel tool.
inline constexpr double kWheelAngle = 30.0;

// The chamfer cone of a safety-bevel cut.
struct NCone {
    // The back surface with a cone opening upward, or the front surface with one opening downward.
    bool back = true;
    double frontRadius = 0.0;
    // Degrees.
    double chamferAngle = 0.0;
    double minimumEdge = 0.0;
    // sin(chamfer angle) times the chamfer depth.
    double chamferDrop = 0.0;
};

// The points with Z on the cut surface at their final point and tilt 0.
std::vector<NPoint5D> SurfaceCopy(const std::vector<NPoint5D>& points, const NBevel& bevel,
                                  bool back);

// The cone test over the surface copy: the neighbours of each point are looked up in a grid of
// the final points, so a point tests only the final points within the tool's reach.
class NConeTest {
public:
    NConeTest(std::vector<NPoint5D> surface, const NBevel& bevel, const NCone& cone);
    // The Z of point a: its surface height plus the largest excess of a neighbouring final
    // point (refined along the two final segments of the worst one) over the cone, plus the
    // shortfall of the edge below the minimum edge with the chamfer drop. Logs the adjustment.
    double ZAt(uint32_t a, const NLogSource& log) const;

private:
    double Excess(double z0, double k, double da, double d, double z) const;

    std::vector<NPoint5D> mSurface;
    const NBevel* mBevel;
    NCone mCone;
    NBoxGrid mGrid;
};

// The chamfer triangle of the bevelling wheel: the side for wheel angle w, tilt phi and surface
// angle beta (degrees) and the front chamfer depth.
double SolveChamferTriangle(double wheelAngle, double phi, double beta, double depth);
// A closed outline moved by the distance along the bisectors of its corners (outward for
// positive distances on an outline of increasing angle), without the moved points that come
// closer than the distance to the given outline.
std::vector<NPoint> OffsetOutline(const std::vector<NPoint>& outline, double distance);

// The wheel test of the front safety bevel over the finishing phase's edge profile and the
// profile inside it: each profile's points are indexed by angle, so a point tests only those
// that can lie in the wheel.
class NWheelTest {
public:
    struct NWheel {
        double radius = 0.0;
        double length = 0.0;
        double top = 5.5;
    };
    NWheelTest(const std::vector<NPoint>& edgeProfile, const std::vector<NPoint>& innerProfile,
               const NWheel& wheel);
    // How far the profiles reach into the wheel at the point, the larger of the two.
    double DepthAt(const NPoint5D& point) const;

private:
    struct NProfile {
        std::vector<NPoint> points;
        std::vector<double> angles;   // sorted, in [0, 2 pi)
        std::vector<uint32_t> order;  // point index of each sorted angle
        double largestRadius = 0.0;
        double lowestZ = 0.0;
        double highestZ = 0.0;
    };
    static NProfile Index(const std::vector<NPoint>& points);
    double ProfileDepth(const NProfile& profile, const NPoint5D& point) const;

    NProfile mEdge;
    NProfile mInner;
    NWheel mWheel;
};

}  // namespace NSafetyBevelGeometry

// The back safety bevel's Z (and, built with the front cone, the front one with a safety-bevel
// tool). The input is the spiral; the minimum edge is the phase's minimum safety-bevel edge
// thickness.
class NFindBSBZPosition : public NPoint5DTaskProcessor {
public:
    NFindBSBZPosition(NPoint5DTaskProcessor* input, const NSpiralParameters* params,
                      double minimumEdge);

    void Begin() override;
    void ProcessItem(uint32_t item) override;
    // Adds the spiral's own Z to every point and publishes.
    void Finish() override;
    bool IsItemReady(uint32_t) override { return true; }
    std::string GetName() const override { return mName; }
    // The number of the spiral's points.
    uint32_t GetItemCount() const override { return mInput->GetOutput().GetWorkingCount(); }
    std::string GetCsvHeader() const override { return "X,Y,Z"; }
    std::string GetCsvValues(uint32_t row) const override;

protected:
    NFindBSBZPosition(NPoint5DTaskProcessor* input, const NSpiralParameters* params,
                      double minimumEdge, bool back, const char* name, const char* logName);

private:
    NPoint5DTaskProcessor* mInput;
    double mMinimumEdge;
    bool mBack;
    const char* mName;
    NLogSource mLog;
    std::unique_ptr<NSafetyBevelGeometry::NConeTest> mTest;
};

class NFindAltFSBZPosition : public NFindBSBZPosition {
public:
    NFindAltFSBZPosition(NPoint5DTaskProcessor* input, const NSpiralParameters* params,
                         double minimumEdge);
};

// The front safety bevel's Z with the wheel at 30 degrees. The linked phase is the nearest
// earlier wet polishing, dry polishing, finishing or finishing-data phase; without one there is
// no edge to follow and the run is refused (NToolPathError::kCalculationFailed).
class NFindFSBZPosition : public NPoint5DTaskProcessor {
public:
    NFindFSBZPosition(NPoint5DTaskProcessor* input, const NSpiralParameters* params,
                      const NToolPathPhase* linkedPhase, double minimumEdge);

    void Begin() override;
    void ProcessItem(uint32_t item) override;
    void Finish() override;
    bool IsItemReady(uint32_t) override { return true; }
    std::string GetName() const override { return "FindFrontSBZPosition"; }
    uint32_t GetItemCount() const override { return mInput->GetOutput().GetWorkingCount(); }
    std::string GetCsvHeader() const override { return "X,Y,Z"; }
    std::string GetCsvValues(uint32_t row) const override;

    const std::vector<NPoint>& GetEdgeProfile() const { return mEdgeProfile; }
    const std::vector<NPoint>& GetInnerProfile() const { return mInnerProfile; }

private:
    // Z on the chamfer's lower edge at a point of the front surface.
    double ChamferZ(double radius, double angle) const;

    NPoint5DTaskProcessor* mInput;
    const NToolPathPhase* mLinkedPhase;
    double mMinimumEdge;
    const NLens* mLens = nullptr;
    const NTool* mTool = nullptr;
    double mChamferDrop = 0.0;
    std::vector<NPoint> mEdgeProfile;
    std::vector<NPoint> mInnerProfile;
    std::unique_ptr<NSafetyBevelGeometry::NWheelTest> mTest;
    NLogSource mLog{"FindFSBZPosition"};
};
