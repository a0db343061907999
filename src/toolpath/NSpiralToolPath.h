#pragma once
// The spiral processors of the chains: they adapt a spiral geometry (NSpiralPath or one of its
// variants) to the chain, with the start path and the final path taken from two earlier
// processors' published points. A variant of the spiral is a geometry of its own handed to the
// base constructor; its name stays "SpiralToolPath".

#include <memory>
#include <vector>

#include "src/toolpath/NPoint5DTaskProcessor.h"
#include "src/toolpath/NSpiralPath.h"
#include "src/toolpath/NSpiralVariants.h"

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
    NSpiralPath& Geometry() { return *mGeometry; }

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

// Spiral type 2: concentric rings.
class NStepSpiralToolPath : public NSpiralToolPath {
public:
    NStepSpiralToolPath(NPoint5DTaskProcessor* startPath, NPoint5DTaskProcessor* finalPath,
                        const NSpiralParameters* params);
};

// Spiral type 3: down to the intermediate path, then to the final path.
class NTwoPhaseSpiralToolPath : public NSpiralToolPath {
public:
    NTwoPhaseSpiralToolPath(NPoint5DTaskProcessor* startPath, NPoint5DTaskProcessor* finalPath,
                            const NSpiralParameters* params);
};

// The grooving phase's spiral for a groove wider than the groover (spiral type 0). The groove's
// width and depth come from the finished lens's edge, the groover width from the tool, the
// widening feed from the tool's material parameters, all read at Begin.
class NWideGrooveSpiral : public NSpiralToolPath {
public:
    NWideGrooveSpiral(NPoint5DTaskProcessor* startPath, NPoint5DTaskProcessor* finalPath,
                      const NSpiralParameters* params);

    void Begin() override;

protected:
    NWideGrooveSpiral(NPoint5DTaskProcessor* startPath, NPoint5DTaskProcessor* finalPath,
                      const NSpiralParameters* params,
                      std::unique_ptr<NWideGrooveSpiralPath> geometry);
};

// The same with the two phases (spiral type 3).
class NTwoPhaseWideGrooveSpiral : public NWideGrooveSpiral {
public:
    NTwoPhaseWideGrooveSpiral(NPoint5DTaskProcessor* startPath, NPoint5DTaskProcessor* finalPath,
                              const NSpiralParameters* params);
};

// The groove of the phase's lens and tool; a part the phase lacks (eye, lens edge, tool,
// material parameters) is refused (NToolPathError::kCalculationFailed).
NWideGroove WideGrooveOf(const NSpiralParameters& params);
