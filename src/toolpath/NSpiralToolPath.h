#pragma once
// The spiral processors of the chains: they adapt a spiral geometry (NSpiralPath or one of its
// variants) to the chain, with the start path and the final path taken from two earlier
// processors' published points. A variant of the spiral is a geometry of its own handed to the
// base constructor; its name stays "SpiralToolPath".

#include <memory>
#include <vector>

#include "src/toolpath/NPoint5DTaskProcessor.h"
#include "src/toolpath/NSpiralPath.h"

class NSpiralToolPath : public NPoint5DTaskProcessor {
public:
    NSpiralToolPath(NPoint5DTaskProcessor* startPath, NPoint5DTaskProcessor* finalPath,
                    const NSpiralParameters* params);

    // Setters a phase may call between construction and the run.
    void SetEntryAngle(double radians) { mGeometry->SetEntryAngle(radians); }
    void SetEntryFixed(bool fixed) { mGeometry->SetEntryFixed(fixed); }
    void SetMinimumDifference(double difference) { mGeometry->SetMinimumDifference(difference); }
    // Valid after the run.
    const std::vector<NPoint5D>& GetCutOutline() const { return mGeometry->GetCutOutline(); }
    const NSpiralPath& GetGeometry() const { return *mGeometry; }

    void Begin() override;
    void ProcessItem(uint32_t item) override;
    void Finish() override;
    bool IsItemReady(uint32_t) override { return true; }
    std::string GetName() const override { return "SpiralToolPath"; }
    uint32_t GetItemCount() const override;
    std::string GetCsvHeader() const override;
    std::string GetCsvValues(uint32_t row) const override;

protected:
    // For the variants: the geometry that makes their points.
    NSpiralToolPath(NPoint5DTaskProcessor* startPath, NPoint5DTaskProcessor* finalPath,
                    const NSpiralParameters* params, std::unique_ptr<NSpiralPath> geometry);

private:
    NPoint5DTaskProcessor* mStartPath;
    NPoint5DTaskProcessor* mFinalPath;
    std::unique_ptr<NSpiralPath> mGeometry;
    bool mFinished = false;
};

// The back safety bevel's spiral in Z over the final path, down to the depth.
class NSpiralZToolPath : public NSpiralToolPath {
public:
    NSpiralZToolPath(NPoint5DTaskProcessor* startPath, NPoint5DTaskProcessor* finalPath,
                     double depth, const NSpiralParameters* params);
};
