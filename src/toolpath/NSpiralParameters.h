#pragma once
// The numbers of one cutting phase that its tool-path processors read: the job's eye, the tool
// with its material parameters and the cycle parameters, the cutting radius and Z offset of the
// tool, feed and speeds, the number of spiral revolutions and the spiral settings of the
// material. The planning builds one record per phase from the phase type, the tool, its
// material parameters and the cycle parameters (the builder belongs to the planning and fills
// the values through SetValues); the phase owns it and every processor of its chain keeps a
// pointer to it. The processors only read it.
//
// Lengths are mm, the angle settings degrees, speeds metres per minute. A value a phase type
// does not use is 0; the pointers are not owned.
//
// Threads: the processors read the eye (and its lenses), the tool and the frozen material and
// cycle parameters through these pointers on the planning thread without a lock. That is sound
// because a started cycle owns the job: from its start until its threads are joined only the
// cycle's threads touch it, and the screens edit nothing meanwhile.

#include <cstdint>

#include "src/toolpath/NPhaseType.h"

class NEye;
class NTool;
class NMaterialParams;
class NCycleParams;

class NSpiralParameters {
public:
    // Spiral types.
    static constexpr int32_t kPlainSpiral = 0;
    static constexpr int32_t kZSpiral = 1;
    static constexpr int32_t kStepSpiral = 2;
    static constexpr int32_t kTwoPhaseSpiral = 3;

    struct NValues {
        int32_t phaseType = 0;
        NEye* eye = nullptr;
        NTool* tool = nullptr;
        NMaterialParams* materialParams = nullptr;
        NCycleParams* cycleParams = nullptr;
        bool edgeTypeFlag = false;
        double toolRadius = 0.0;
        double feed = 0.0;
        double speed = 0.0;
        double thirdRate = 0.0;
        double toolOffset = 0.0;
        int32_t passCount = 0;
        double sbCuttingPosition = 0.0;
        int32_t spiralType = 0;
        double startDistance = 0.0;
        double startAngle = 0.0;
        double startSpeed = 0.0;
        double entryAngle = 0.0;
        bool clockwise = false;
        double endDistance = 0.0;
        double endAngle = 0.0;
        double endSpeed = 0.0;
        double endZDistance = 0.0;
        double roughDifferential = 0.0;
        double finalShapeBuffer = 0.0;
        double finalShapeZBuffer = 0.0;
        double phaseOneSpeed = 0.0;
        double phaseOneFeed = 0.0;
        double phaseTwoSpeed = 0.0;
        double phaseTwoFeed = 0.0;
        double forwardFeed = 0.0;
        double backwardFeed = 0.0;
        double forwardSpeed = 0.0;
        double backwardSpeed = 0.0;
        double shelfEndExt = 0.0;
        double zFeed = 0.0;
    };

    NSpiralParameters() = default;
    explicit NSpiralParameters(const NValues& values) : mValues(values) {}
    virtual ~NSpiralParameters() = default;

    const NValues& GetValues() const { return mValues; }
    void SetValues(const NValues& values) { mValues = values; }
    void SetSBCuttingPosition(double position) { mValues.sbCuttingPosition = position; }

    int32_t GetPhaseType() const { return mValues.phaseType; }
    NEye* GetEye() const { return mValues.eye; }
    NTool* GetTool() const { return mValues.tool; }
    NMaterialParams* GetMaterialParams() const { return mValues.materialParams; }
    NCycleParams* GetCycleParams() const { return mValues.cycleParams; }
    // The job's frame is full-rim; never for roughing and grooving.
    bool GetEdgeTypeFlag() const { return mValues.edgeTypeFlag; }
    // From the tool centre to the cutting point; may be negative.
    double GetToolRadius() const { return mValues.toolRadius; }
    // Radial depth per pass or spiral revolution.
    double GetFeed() const { return mValues.feed; }
    // Feed rate of the cut, metres per minute.
    double GetSpeed() const { return mValues.speed; }
    double GetThirdRate() const { return mValues.thirdRate; }
    double GetToolOffset() const { return mValues.toolOffset; }
    // Spiral revolutions; -1 when the spiral works them out itself.
    int32_t GetPassCount() const { return mValues.passCount; }
    double GetSBCuttingPosition() const { return mValues.sbCuttingPosition; }
    int32_t GetSpiralType() const { return mValues.spiralType; }
    double GetStartDistance() const { return mValues.startDistance; }
    double GetStartAngle() const { return mValues.startAngle; }
    double GetStartSpeed() const { return mValues.startSpeed; }
    double GetEntryAngle() const { return mValues.entryAngle; }
    bool IsClockwise() const { return mValues.clockwise; }
    double GetEndDistance() const { return mValues.endDistance; }
    double GetEndAngle() const { return mValues.endAngle; }
    double GetEndSpeed() const { return mValues.endSpeed; }
    double GetEndZDistance() const { return mValues.endZDistance; }
    double GetRoughDifferential() const { return mValues.roughDifferential; }
    double GetFinalShapeBuffer() const { return mValues.finalShapeBuffer; }
    double GetFinalShapeZBuffer() const { return mValues.finalShapeZBuffer; }
    double GetPhaseOneSpeed() const { return mValues.phaseOneSpeed; }
    double GetPhaseOneFeed() const { return mValues.phaseOneFeed; }
    double GetPhaseTwoSpeed() const { return mValues.phaseTwoSpeed; }
    double GetPhaseTwoFeed() const { return mValues.phaseTwoFeed; }
    double GetForwardFeed() const { return mValues.forwardFeed; }
    double GetBackwardFeed() const { return mValues.backwardFeed; }
    double GetForwardSpeed() const { return mValues.forwardSpeed; }
    double GetBackwardSpeed() const { return mValues.backwardSpeed; }
    double GetShelfEndExt() const { return mValues.shelfEndExt; }
    double GetZFeed() const { return mValues.zFeed; }

protected:
    NValues mValues;
};
