#pragma once
// Stand-ins for what the tool-path processors ask of their neighbours, for the tests and the
// benchmarks: a collision checker that follows a rule, counts its calls and can be made to cost
// time per call like the machine model's; an earlier phase with a fixed tilt and outline; a
// finishing-data phase that keeps what it was asked to write.

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/materials/NTool.h"
#include "src/pathpoints/NToolPathCollisionChecker.h"
#include "src/pathpoints/NToolPathPoint.h"
#include "src/toolpath/NPoint5DTaskProcessor.h"
#include "src/toolpath/NSurfaceHeights.h"
#include "src/toolpath/NToolPathErrors.h"
#include "src/toolpath/NToolPathPhase.h"
#include "src/utils/geometry/NAngle.h"

namespace testsupport {

// A collision model by rule: a point collides when its B lies above the largest tilt the rule
// allows at the point (in radians; no rule allows every tilt). FindClearance answers the A travel
// (degrees) that the shelf processors turn into a reduction of 1.5 degrees per degree of travel,
// so one answer clears the point. `work` burns that many rounds of arithmetic per call, to stand
// for the cost of the machine model's check.
class CountingCollisionChecker : public NToolPathCollisionChecker {
public:
    std::function<double(const NToolPathPoint&)> largestTilt;
    // Answered as the out value of every call when set (the machine's "outside the travel").
    double fixedAnswer = 0.0;
    int work = 0;

    int32_t CheckPoint(int32_t, NToolPathPoint* point, double& out) override {
        ++checks;
        Burn();
        out = fixedAnswer != 0.0 ? fixedAnswer : (Excess(*point) > 1e-12 ? 1.0 : 0.0);
        return 0;
    }
    int32_t CheckPosition(int32_t, double& out) override {
        out = 0.0;
        return 0;
    }
    int32_t FindClearance(int32_t, NToolPathPoint* point, char, int32_t, double& out) override {
        ++clearances;
        Burn();
        const double excess = Excess(*point);
        out =
            fixedAnswer != 0.0 ? fixedAnswer : (excess > 1e-12 ? excess * 180.0 / kPi / 1.5 : 0.0);
        return out > 0.0 ? 1 : 0;
    }

    int64_t checks = 0;
    int64_t clearances = 0;
    double sink = 0.0;

private:
    double Excess(const NToolPathPoint& point) const {
        return largestTilt ? point.GetB() - largestTilt(point) : 0.0;
    }
    void Burn() {
        double x = sink;
        for (int k = 0; k < work; ++k) {
            x = std::sin(x + k);
        }
        sink = x;
    }
};

// An earlier phase: a tilt by angle, a cut outline and the bevel tool's depth.
class FakePhase : public NToolPathPhase {
public:
    std::function<double(double)> tilt = [](double) { return 0.0; };
    std::vector<NPoint> outline;
    double bevelToolDepth = 0.0;

    double GetPhaseTiltAt(double angle) const override { return tilt(angle); }
    std::vector<NPoint> GetShapePoints() const override { return outline; }
    double GetBevelToolDepth(int32_t) const override { return bevelToolDepth; }
    void SetDataFile(const std::string& fileName, int32_t mode) override {
        file = fileName;
        fileMode = mode;
    }
    void WriteDataPoints(const std::vector<NPoint>& points, bool fullRim,
                         const NTool* tool) override {
        written = points;
        writtenFullRim = fullRim;
        writtenTool = tool;
        ++writes;
    }

    std::string file;
    int32_t fileMode = 0;
    std::vector<NPoint> written;
    bool writtenFullRim = false;
    const NTool* writtenTool = nullptr;
    int writes = 0;
};

// The first processor of a test chain: publishes the points it was given.
class PointSource : public NPoint5DTaskProcessor {
public:
    explicit PointSource(std::vector<NPoint5D> points)
        : NPoint5DTaskProcessor(nullptr), mPoints(std::move(points)) {}

    void Begin() override {
        for (const NPoint5D& p : mPoints) {
            GetOutput().Append(p);
        }
    }
    void Finish() override {
        GetOutput().Publish();
        SetItemCount(GetOutput().GetCount());
    }
    bool IsItemReady(uint32_t) override { return true; }
    std::string GetName() const override { return "PointSource"; }

private:
    std::vector<NPoint5D> mPoints;
};

// A lens with a flat front and back (by default 2 and 5, an edge 3 mm thick everywhere), and a
// flat shelf when one is given.
class FlatSurfaces : public NSurfaceHeights {
public:
    double front = 2.0;
    double back = 5.0;
    bool hasShelf = false;
    double shelf = 0.0;

    double FrontZ(double, double) const override { return front; }
    double BackZ(double, double) const override { return back; }
    bool ShelfZ(double, double, double& z) const override {
        z = shelf;
        return hasShelf;
    }
};

// The error number a tool-path run threw, 0 when it threw none.
inline int32_t ToolPathErrorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const NToolPathException& e) {
        return e.GetNumber();
    }
    return 0;
}

}  // namespace testsupport
