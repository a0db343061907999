#pragma once
// Carving: a mill removes the material between the blank and the target outline in layers, each
// layer cut in fragments. Per layer a run-in closes in from outside the blank onto the target
// path; then per fragment a radial plunge onto the target path, an arc along it and a radial
// retreat to beyond the blank. Every point gets the Z of its layer, measured down from the lens's
// back surface (the last layer as deep as the flute allows). Run-in and fragments follow the
// target path in the spiral's direction.
//
// NCarvePath is the geometry over the two re-spaced paths; NCarve adapts it to the chain.
// Lengths mm, angles radians (the settings' angles degrees).

#include <cstdint>
#include <vector>

#include "src/toolpath/NPathLookup.h"
#include "src/toolpath/NPoint5DTaskProcessor.h"
#include "src/utils/core/NLog.h"
#include "src/utils/geometry/NPoint5D.h"

class NSurfaceHeights;

struct NCarveSettings {
    double startDistance = 0.0;
    // Degrees.
    double startAngle = 0.0;
    double entryAngle = 0.0;
    double startSpeed = 0.0;
    bool clockwise = true;
    double toolDiameter = 0.0;
    double fluteLength = 0.0;
    double roughFeed = 0.0;
    int32_t fragments = 0;
    int32_t layerCount = 1;
};

class NCarvePath {
public:
    // Layers beyond this are refused as a fault of the settings.
    static constexpr int32_t kMaxLayers = 1000;

    // The surfaces must outlive the geometry.
    NCarvePath(const NCarveSettings& settings, const NSurfaceHeights& surfaces);

    // ceil(margin / rough feed) layers; a rough feed that is not above 0 is refused
    // (NToolPathError::kInvalidSetting).
    static int32_t LayerCount(double thicknessMargin, double roughFeed);

    // Takes the start (blank) and target paths, each closed round the centre: the shifted start
    // path, the start index under the entry angle and the run-in steps.
    void Begin(std::vector<NPoint5D> startPath, std::vector<NPoint5D> targetPath);
    // Appends the next layer.
    void MakeLayer(std::vector<NPoint5D>& out);
    std::vector<NPoint5D> Build(std::vector<NPoint5D> startPath, std::vector<NPoint5D> targetPath);

    int32_t GetStartIndex() const { return mStartIndex; }
    int32_t GetRunInSteps() const { return mRunInSteps; }
    double GetEntrySpan() const { return mEntrySpan; }
    // The Z of a layer (from 1) at a base point.
    double LayerZ(int32_t layer, double baseRadius, double baseAngle) const;

private:
    // The number of steps along the target path, in the direction of travel from the index,
    // until the angle covered reaches the limit. A path whose angles run against the direction
    // never gets there: the walk is bounded and then fails (NToolPathError::kNotConverged).
    int32_t WalkSteps(double limit, int32_t from) const;
    int32_t Step(int32_t index, int32_t by) const;
    void AddRunInPoint(int32_t i, std::vector<NPoint5D>& out);
    void AddPlunge(std::vector<NPoint5D>& out);
    void AddFragmentArc(std::vector<NPoint5D>& out);
    void AddRetreat(std::vector<NPoint5D>& out);
    NPoint5D Moved(const NPoint5D& along, double radius, double baseRadius) const;

    NCarveSettings mSettings;
    const NSurfaceHeights* mSurfaces;
    NPathLookup mStart;
    NPathLookup mShiftedStart;
    std::vector<NPoint5D> mTarget;
    int32_t mDirection = 1;
    int32_t mStartIndex = 0;
    int32_t mPathIndex = 0;
    int32_t mRunInSteps = 0;
    int32_t mLayer = 1;
    double mEntrySpan = 0.0;
};

class NCarve : public NPoint5DTaskProcessor {
public:
    // The start processor is the re-spaced path of the blank, the target the re-spaced path of
    // the target outline.
    NCarve(NPoint5DTaskProcessor* start, NPoint5DTaskProcessor* target,
           const NSpiralParameters* params);
    ~NCarve() override;

    void Begin() override;
    void ProcessItem(uint32_t item) override;
    void Finish() override;
    bool IsItemReady(uint32_t) override { return true; }
    std::string GetName() const override { return "Carve"; }

    const NCarvePath* GetGeometry() const { return mGeometry.get(); }

private:
    NPoint5DTaskProcessor* mStart;
    NPoint5DTaskProcessor* mTarget;
    NLogSource mLog{"Carve"};
    std::unique_ptr<NSurfaceHeights> mSurfaces;
    std::unique_ptr<NCarvePath> mGeometry;
};
