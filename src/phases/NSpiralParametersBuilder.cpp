/*
 * Fills one value record for a cutting phase and wraps it in an NSpiralParameters object.
 * CreateSpiralParameters works in a fixed order: the spiral block for the phase type is copied
 * first, then the bevel flag and cutting position lead to the tool radius and Z offset, then a
 * switch sets feed, speeds and pass count, and last the speeds left at zero are filled in. The
 * helpers read their input from the same record, so a field must be set before the helper that
 * uses it runs. SetSafetyBevelCuttingPosition repeats only the radius and offset step on a
 * finished object.
 */
#include "src/phases/NSpiralParametersBuilder.h"

#include <cmath>

#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NLens.h"
#include "src/materials/NCycleParams.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NMaterialParams.h"
#include "src/materials/NTool.h"
#include "src/phases/NPhaseConstants.h"
#include "src/phases/NPhaseTypes.h"
#include "src/utils/geometry/NAngle.h"

namespace {

// The spiral settings of one block of the material.
struct SpiralBlock {
    int32_t spiralType = 0;
    double startDistance = 0.0, startAngle = 0.0, startSpeed = 0.0, entryAngle = 0.0;
    bool clockwise = true;
    double endDistance = 0.0, endAngle = 0.0, endSpeed = 0.0, finalShapeBuffer = 0.0;
    double phaseOneSpeed = 0.0, phaseOneFeed = 0.0, phaseTwoSpeed = 0.0, phaseTwoFeed = 0.0;
};

// Pastes the prefix into the getter names, so every block is read field by field in the same way.
// It expands to a lambda that is called on the spot and needs a variable named m in scope. The
// direction is passed as an expression because the shelving block supplies a constant instead of a
// getter.
#define TARVO_SPIRAL_BLOCK(prefix, clockwiseGetter)                       \
    [&]() {                                                               \
        SpiralBlock b;                                                    \
        b.spiralType = static_cast<int32_t>(m.Get##prefix##SpiralType()); \
        b.startDistance = m.Get##prefix##StartDistance();                 \
        b.startAngle = m.Get##prefix##StartAngle();                       \
        b.startSpeed = m.Get##prefix##StartSpeed();                       \
        b.entryAngle = m.Get##prefix##EntryAngle();                       \
        b.clockwise = clockwiseGetter;                                    \
        b.endDistance = m.Get##prefix##EndDistance();                     \
        b.endAngle = m.Get##prefix##EndAngle();                           \
        b.endSpeed = m.Get##prefix##EndSpeed();                           \
        b.finalShapeBuffer = m.Get##prefix##FinalShapeBuffer();           \
        b.phaseOneSpeed = m.Get##prefix##PhaseOneSpeed();                 \
        b.phaseOneFeed = m.Get##prefix##PhaseOneFeed();                   \
        b.phaseTwoSpeed = m.Get##prefix##PhaseTwoSpeed();                 \
        b.phaseTwoFeed = m.Get##prefix##PhaseTwoFeed();                   \
        return b;                                                         \
    }()

// Overwrites only the fields that all blocks share; the phase type, tool and shelving-only values
// already in v stay as they are.
void Apply(const SpiralBlock& b, NSpiralParameters::NValues& v) {
    v.spiralType = b.spiralType;
    v.startDistance = b.startDistance;
    v.startAngle = b.startAngle;
    v.startSpeed = b.startSpeed;
    v.entryAngle = b.entryAngle;
    v.clockwise = b.clockwise;
    v.endDistance = b.endDistance;
    v.endAngle = b.endAngle;
    v.endSpeed = b.endSpeed;
    v.finalShapeBuffer = b.finalShapeBuffer;
    v.phaseOneSpeed = b.phaseOneSpeed;
    v.phaseOneFeed = b.phaseOneFeed;
    v.phaseTwoSpeed = b.phaseTwoSpeed;
    v.phaseTwoFeed = b.phaseTwoFeed;
}

// Reads v.phaseType, which must be set beforehand. Cases that leave with break go through the type
// 1 reset at the end, while those that return skip it.
void LoadSpiralSettings(const NMaterialParams& m, NSpiralParameters::NValues& v) {
    switch (v.phaseType) {
        case NPhaseType::kRoughing:
            Apply(TARVO_SPIRAL_BLOCK(Rough, m.GetRoughSpiralClockwise()), v);
            break;
        case NPhaseType::kFinishing:
        case NPhaseType::kGrooving:
            Apply(TARVO_SPIRAL_BLOCK(Finish, m.GetFinishSpiralClockwise()), v);
            break;
        case NPhaseType::kShelving:
        case NPhaseType::kSegmentedShelving:
            // Shelving has no direction setting here and runs clockwise at all times.
            Apply(TARVO_SPIRAL_BLOCK(Shelf, true), v);
            v.entryAngle = m.GetShelfEntryAngle();
            v.endZDistance = m.GetShelfEndZDistance();
            v.finalShapeZBuffer = m.GetShelfFinalShapeZBuffer();
            v.forwardFeed = m.GetShelfForwardFeed();
            v.backwardFeed = m.GetShelfBackwardFeed();
            v.forwardSpeed = m.GetShelfForwardSpeed();
            v.backwardSpeed = m.GetShelfBackwardSpeed();
            v.shelfEndExt = m.GetShelfShelfEndExt();
            v.zFeed = m.GetShelfZFeed();
            // Shelving drops type 2 as well as type 1, which is why it has its own test and
            // returns before the shared reset.
            if (v.spiralType == 1 || v.spiralType == 2) {
                v.spiralType = 0;
            }
            return;
        case NPhaseType::kDryPolishing:
            Apply(TARVO_SPIRAL_BLOCK(DryPolish, m.GetDryPolishSpiralClockwise()), v);
            break;
        case NPhaseType::kWetPolishing:
            Apply(TARVO_SPIRAL_BLOCK(WetPolish, m.GetWetPolishSpiralClockwise()), v);
            break;
        case NPhaseType::kBackSafetyBevel:
            // The Z spiral (type 1) belongs to the back safety bevel alone.
            Apply(TARVO_SPIRAL_BLOCK(SafetyBevel, m.GetSafetyBevelSpiralClockwise()), v);
            // Returning here keeps type 1; a break would let the reset below turn it into 0.
            return;
        case NPhaseType::kFrontSafetyBevel:
            Apply(TARVO_SPIRAL_BLOCK(SafetyBevel, m.GetSafetyBevelSpiralClockwise()), v);
            break;
        // Phase types without a block in the material, drilling among them, get fixed start and
        // end values. Speeds and buffers are not set here.
        default:
            v.spiralType = 0;
            v.startDistance = 3.0;
            v.startAngle = 90.0;
            v.endDistance = 3.0;
            v.endAngle = 90.0;
            v.clockwise = true;
            return;
    }
    // Reached by roughing, finishing, grooving, both polishing types and the front safety bevel,
    // where a configured type 1 becomes 0.
    if (v.spiralType == 1) {
        v.spiralType = 0;
    }
}

#undef TARVO_SPIRAL_BLOCK

// Picks the percentage by which the material scales roughing. The feed flag is tested first, so
// mill matters only for speeds. The result is a percentage, not a factor: the caller multiplies by
// 0.01, so a feed of 4.0 at 80 percent becomes 3.2.
double MaterialPercent(const NCycleParams& cycle, const NEye* eye, bool feed, bool mill) {
    const NMaterial* material = cycle.GetMaterial();
    if (material == nullptr) {
        return 100.0;
    }
    const NEdge* edge = eye != nullptr && eye->GetFinishedLens() != nullptr
                            ? eye->GetFinishedLens()->GetEdge()
                            : nullptr;
    // The anti-reflective percentage wins over the thick one when an edge is both. Without an eye,
    // finished lens or edge both flags are false and the plain percentage applies.
    const bool ar = edge != nullptr && edge->IsAntiReflective();
    const bool thick = !ar && edge != nullptr && edge->IsThick();
    if (feed) {
        return (ar      ? material->mARRoughFeedPercent
                : thick ? material->mThickRoughFeedPercent
                        : material->mRoughFeedPercent)
            .GetValue();
    }
    if (mill) {
        return (ar      ? material->mARCarveSpeedPercent
                : thick ? material->mThickCarveSpeedPercent
                        : material->mCarveSpeedPercent)
            .GetValue();
    }
    return (ar      ? material->mARRoughSpeedPercent
            : thick ? material->mThickRoughSpeedPercent
                    : material->mRoughSpeedPercent)
        .GetValue();
}

// Dereferences the tool, so callers test it for null first. The bevel flag and, for the back
// safety bevel, the cutting position must already be in the record.
double ToolRadius(const NSpiralParameters::NValues& v) {
    const NTool& t = *v.tool;
    switch (v.phaseType) {
        case NPhaseType::kFinishing:
        case NPhaseType::kDryPolishing:
        case NPhaseType::kWetPolishing:
            return v.edgeTypeFlag ? t.GetBevelRadius() : t.GetRadius();
        case NPhaseType::kBackSafetyBevel:
            // The cutting position is measured along the slanted face, so its sine share comes off
            // the front radius. With a front radius of 50, an angle of 30 degrees and a position
            // of 2, the radius is 50 - 0.5 * 2 = 49.
            return t.GetFrontRadius() -
                   std::sin(t.GetSafetyBevelAngle() * kDegree) * v.sbCuttingPosition;
        case NPhaseType::kFrontSafetyBevel:
            return t.GetType() == NToolType::SafetyBevel
                       ? t.GetFrontRadius() - std::sin(t.GetFrontSafetyBevelAngle() * kDegree) *
                                                  t.GetSBInnerCuttingPosition()
                       : t.GetFrontRadius();
        default:
            return t.GetRadius();
    }
}

// Z counterpart of ToolRadius, with the same preconditions. Both must be worked out from the same
// cutting position, or radius and height would describe different points on the cutter.
double ToolOffset(const NSpiralParameters::NValues& v) {
    const NTool& t = *v.tool;
    switch (v.phaseType) {
        case NPhaseType::kRoughing:
            return t.GetBackBevelZ() + 1.0;
        case NPhaseType::kFinishing:
            return v.edgeTypeFlag ? t.GetBevelZPosition()
                                  : t.GetBackBevelZ() + t.mRimlessCuttingPosition.GetValue();
        case NPhaseType::kGrooving:
            return t.GetGrooverOffset();
        case NPhaseType::kDryPolishing:
        case NPhaseType::kWetPolishing:
            return v.edgeTypeFlag ? t.GetBevelZPosition() : t.GetBackBevelZ() + 1.0;
        case NPhaseType::kBackSafetyBevel:
            // The cosine share moves Z where the sine share moves the radius. At 60 degrees, a
            // position of 2 lowers the bevel Z by 0.5 * 2 = 1.
            return t.GetSafetyBevelZPosition() -
                   std::cos(t.GetSafetyBevelAngle() * kDegree) * v.sbCuttingPosition;
        case NPhaseType::kFrontSafetyBevel:
            return t.GetType() == NToolType::SafetyBevel
                       ? t.GetSafetyBevelZPosition() + std::cos(t.GetSafetyBevelAngle() * kDegree) *
                                                           t.GetSBInnerCuttingPosition()
                       : t.GetBevelZPosition() - t.GetFrontWidth() - 0.5;
        // Shelving and drilling get no Z offset from the tool.
        default:
            return 0.0;
    }
}

}  // namespace

// The small deduction absorbs rounding in the division: a quotient of 3.0000001 gives 3 passes
// instead of 4, while 3.33 still gives 4. A depth of 0 gives 0 passes.
int32_t PassCount(double depth, double perPass) {
    if (perPass <= 0.0) {
        return 0;
    }
    return static_cast<int32_t>(std::ceil(depth / perPass - 0.001));
}

std::unique_ptr<NSpiralParameters> CreateSpiralParameters(int32_t type, NEye* eye, NTool* tool,
                                                          NMaterialParams* materialParams,
                                                          NCycleParams* cycleParams) {
    NSpiralParameters::NValues v;
    v.phaseType = type;
    v.eye = eye;
    v.tool = tool;
    v.materialParams = materialParams;
    v.cycleParams = cycleParams;
    // Without all three inputs the object carries just the phase type and the pointers; the
    // numbers keep their defaults.
    if (tool == nullptr || materialParams == nullptr || cycleParams == nullptr) {
        return std::make_unique<NSpiralParameters>(v);
    }
    const NMaterialParams& m = *materialParams;
    // Must precede ToolRadius and ToolOffset, which read this position for the back safety bevel.
    v.sbCuttingPosition = tool->GetSBInnerCuttingPosition();
    LoadSpiralSettings(m, v);
    v.roughDifferential = m.GetFinishRoughDifferential();
    // Roughing and grooving work with the plain radius whatever the frame is. For other types the
    // flag follows the full-rim frame, and a missing eye counts as not full rim.
    v.edgeTypeFlag = type == NPhaseType::kRoughing || type == NPhaseType::kGrooving
                         ? false
                         : eye != nullptr && eye->IsFullRimFrame();
    v.toolRadius = ToolRadius(v);
    v.toolOffset = ToolOffset(v);
    const bool mill = !tool->IsDefined();
    switch (type) {
        case NPhaseType::kRoughing:
            // Roughing is the one case scaled by the material's percentages; the other cases take
            // the configured values directly.
            v.feed = m.GetRoughFeed() * MaterialPercent(*cycleParams, eye, true, mill) * 0.01;
            v.speed = m.GetRoughFeedRate() * MaterialPercent(*cycleParams, eye, false, mill) * 0.01;
            v.thirdRate = m.GetRoughMotorRPM();
            // Here -1 stands in place of a computed count, since no depth is divided by the feed.
            v.passCount = -1;
            break;
        case NPhaseType::kFinishing:
            v.feed = m.GetFinishFeed();
            v.speed = m.GetFinishFeedRate();
            v.thirdRate = m.GetFinishMotorRPM();
            // Depends on roughDifferential having been stored before the switch. A differential of
            // 0.5 with a feed of 0.2 gives 3 passes.
            v.passCount = PassCount(v.roughDifferential, v.feed);
            break;
        case NPhaseType::kGrooving: {
            v.feed = m.GetFinishFeed();
            v.speed = m.GetFinishFeedRate();
            v.thirdRate = m.GetFinishMotorRPM();
            const NEdge* edge = eye != nullptr && eye->GetFinishedLens() != nullptr
                                    ? eye->GetFinishedLens()->GetEdge()
                                    : nullptr;
            // A missing edge counts as a groove depth of 0 and so gives 0 passes.
            v.passCount = PassCount(edge != nullptr ? edge->GetGrooveDepth() : 0.0, v.feed);
            break;
        }
        case NPhaseType::kShelving:
        case NPhaseType::kSegmentedShelving:
            v.feed = m.GetShelfFeed();
            v.speed = m.GetShelfFeedRate();
            v.thirdRate = m.GetShelfMotorRPM();
            v.passCount = -1;
            break;
        case NPhaseType::kDryPolishing:
            v.feed = m.GetDryPolishFeed();
            v.speed = m.GetDryPolishFeedRate();
            v.thirdRate = m.GetDryPolishMotorRPM();
            v.passCount = PassCount(m.GetDryPolishTakeOff(), v.feed);
            break;
        case NPhaseType::kWetPolishing:
            v.feed = m.GetWetPolishFeed();
            v.speed = m.GetWetPolishFeedRate();
            v.thirdRate = m.GetWetPolishMotorRPM();
            v.passCount = PassCount(m.GetWetPolishTakeOff(), v.feed);
            break;
        case NPhaseType::kBackSafetyBevel:
            v.feed = m.GetSafetyBevelFeed();
            v.speed = m.GetSafetyBevelFeedRate();
            v.thirdRate = m.GetSafetyBevelMotorRPM();
            // The depth runs along the slanted face, and its sine share is what the feed has to
            // cover. At 30 degrees, a depth of 1.0 and a feed of 0.2 give 0.5 / 0.2 = 2.5, so 3
            // passes.
            v.passCount = PassCount(
                std::sin(tool->GetSafetyBevelAngle() * kDegree) * tool->GetSafetyBevelBackDepth(),
                v.feed);
            break;
        case NPhaseType::kFrontSafetyBevel:
            v.feed = m.GetSafetyBevelFeed();
            v.speed = m.GetSafetyBevelFeedRate();
            v.thirdRate = m.GetSafetyBevelMotorRPM();
            // The front side uses a fixed 30 degrees, so half of the front depth is divided by the
            // feed: a depth of 1.0 at a feed of 0.25 gives 2 passes.
            v.passCount =
                PassCount(std::sin(30.0 * kDegree) * tool->GetSafetyBevelFrontDepth(), v.feed);
            break;
        case NPhaseType::kDrilling:
            v.feed = m.GetFinishFeed();
            v.speed = m.GetDrillMillPlungeFeed() * 0.06;
            v.thirdRate = m.GetDrillMillMotorRPM();
            v.passCount = -1;
            break;
        default:
            v.feed = m.GetFinishFeed();
            v.speed = m.GetFinishFeedRate();
            v.thirdRate = 0.0;
            v.passCount = -1;
            break;
    }
    // Comes after the switch so that it overrides the count computed there for any phase type.
    if (v.spiralType == NSpiralParameters::kTwoPhaseSpiral) {
        v.passCount = -1;
    }
    // Zero means that the block sets no speed of its own. This must follow the switch, because
    // v.speed is the fallback for spirals that are not two-phase.
    if (v.startSpeed == 0.0) {
        v.startSpeed =
            v.spiralType == NSpiralParameters::kTwoPhaseSpiral ? v.phaseOneSpeed : v.speed;
    }
    if (v.endSpeed == 0.0) {
        v.endSpeed = v.spiralType == NSpiralParameters::kTwoPhaseSpiral ? v.phaseTwoSpeed : v.speed;
    }
    return std::make_unique<NSpiralParameters>(v);
}

// Works on a copy of the values and stores it back, so feed, speeds and pass count survive. For
// phase types other than the back safety bevel the radius and offset do not depend on this
// position and come out unchanged.
void SetSafetyBevelCuttingPosition(NSpiralParameters& params, double position) {
    NSpiralParameters::NValues v = params.GetValues();
    v.sbCuttingPosition = position;
    if (v.tool != nullptr) {
        v.toolRadius = ToolRadius(v);
        v.toolOffset = ToolOffset(v);
    }
    params.SetValues(v);
}
