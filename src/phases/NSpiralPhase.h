#pragma once
// The cutting phase that computes its tool path itself, without a processor chain: it walks the
// final path lap after lap, moving each point from the start path towards the final path as the
// spiral goes on. The plan uses it for a finished edge with a custom frame in use, whose sectors
// need different cuts: a full phase that cuts everywhere but the type-1 sectors and a partial
// phase that cuts only those (grooving: the groove sectors).

#include "src/phases/NCyclePhase.h"

class NMaterialParams;

class NSpiralPhase : public NCyclePhase {
public:
    // Types 13, 14, 16, 19 to 26; the partial flag sets the bevel flag of all but 16.
    NSpiralPhase(int32_t type, const NShape* finalShape, NTool* tool, NEye* eye,
                 NMaterialParams* materialParams, bool partial);
    void SetGrooveWidth(double width) { mGrooveWidth = width; }
    int32_t CheckCollisions() override;
    int32_t CheckTilt() override;
    void CalculateToolPath() override;

    double GetRevolutions() const { return mRevolutions; }
    double GetCuttingPosition() const { return mSBCuttingPosition; }
    bool StepCuttingPosition();

private:
    // The collision number of the phase type.
    int32_t CollisionError() const;
    void ComputeRevolutions();
    void GenerateSpiral();
    void ApplySectorLifts();
    void ApplyFullRimLift(NShape& path) const;

    double mRevolutions = 0.0;
    double mGrooveWidth = 0.0;
    double mSBCuttingPosition = 0.0;
    NMaterialParams* mMaterialParams;
    NLogSource mPhaseLog{"SpiralPhase"};
};
