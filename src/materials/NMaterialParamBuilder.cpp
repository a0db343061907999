// The cycle-parameter builder: copies the job material's settings for every installed tool into
// the cycle's frozen material parameter records.
#include <algorithm>

#include "src/materials/NCycleParams.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NMaterialSettings.h"
#include "src/materials/NTool.h"

namespace {

// The nine records of one tool, in lookup order.
struct ToolSettings {
    // A pointer stays null when the lookup finds nothing or finds a record of another class.
    // MakeRecord tests the ones its tool type needs before it reads them. The struct owns nothing
    // and lives only while the record of one tool is being built.
    const NEdgingMaterialSettings* roughing = nullptr;
    const NEdgingMaterialSettings* finishing = nullptr;
    const NEdgingMaterialSettings* shelving = nullptr;
    const NPolishingMaterialSettings* dryPolish = nullptr;
    const NPolishingMaterialSettings* wetPolish = nullptr;
    const NPolishingMaterialSettings* safetyBevel = nullptr;
    const NEdgingMaterialSettings* grooving = nullptr;
    const NDrillMaterialSettings* drilling = nullptr;
    const NDrillMillMaterialSettings* drillingMilling = nullptr;
};

// Returns the smaller of the two: with a limit of 100, a value of 120 becomes 100 and a value of
// 80 stays 80. Zero has no special meaning, so a limit of 0 turns a positive value into 0.
double Capped(double value, double limit) {
    return limit < value ? limit : value;
}

// The values every pass shares, from an edging or a polishing record alike.
template <class Settings>
void CopyPass(const Settings& s, NPassValues& v) {
    // The target is the pass part of a larger block, so the fields that block adds keep what they
    // had. The feed rate is copied as set; callers that limit it must do so after this call, or
    // the copy would overwrite the limited value.
    v.feed = s.mFeed.GetValue();
    v.feedRate = s.mFeedRate.GetValue();
    v.motorRPM = s.mMotorRPM.GetValue();
    v.startDistance = s.mStartDistance.GetValue();
    v.startAngle = s.mStartAngle.GetValue();
    v.startSpeed = s.mStartSpeed.GetValue();
    v.entryAngle = s.mEntryAngle.GetValue();
    v.endDistance = s.mEndDistance.GetValue();
    v.endAngle = s.mEndAngle.GetValue();
    v.endSpeed = s.mEndSpeed.GetValue();
    v.finalShapeBuffer = s.mFinalShapeBuffer.GetValue();
    v.phaseOneSpeed = s.mPhaseOneSpeed.GetValue();
    v.phaseOneFeed = s.mPhaseOneFeed.GetValue();
    v.phaseTwoSpeed = s.mPhaseTwoSpeed.GetValue();
    v.phaseTwoFeed = s.mPhaseTwoFeed.GetValue();
}

// An edging block without the extras only some kinds of tool use.
template <class Settings>
NEdgingValues EdgingBlock(const Settings& s) {
    // The block starts from its initial values, so the rough differential, the carving fragments
    // and the widening feed are still 0 on return. Edging fills the last two, and MakeRecord fills
    // the first where it is needed.
    NEdgingValues v;
    CopyPass(s, v);
    // The settings hold these flags as numbers; anything other than 0 counts as true.
    v.needMister = s.mNeedMister.GetValue() != 0;
    v.needAirOnly = s.mNeedAirOnly.GetValue() != 0;
    v.spiralType = s.mSpiralType.GetValue();
    v.spiralClockwise = s.mSpiralClockwise.GetValue();
    return v;
}

// Builds a block from an edging record. The limit touches feedRate alone: feed, the phase feeds
// and the widening feed pass through as set.
NEdgingValues Edging(const NEdgingMaterialSettings& s, double feedRateLimit, bool capped) {
    NEdgingValues v = EdgingBlock(s);
    if (capped) {
        v.feedRate = Capped(v.feedRate, feedRateLimit);
    }
    // Both extras are copied whatever the tool is; the constructors of the record kinds clear the
    // ones their kind does not carry.
    v.carvingFragments = s.mCarvingFragments.GetValue();
    v.wideningFeed = s.mWideningFeed.GetValue();
    return v;
}

// The safety-bevel block comes from a polishing record.
NEdgingValues SafetyBevel(const NPolishingMaterialSettings& s) {
    // The template reads the settings by name, which lets a polishing record fill an edging block.
    // No feed rate limit is applied on this path.
    return EdgingBlock(s);
}

// Serves the dry and the wet block alike. The feed rate is taken as set, without the limit, and
// the block has no mister or air-only flag to fill.
NPolishValues Polish(const NPolishingMaterialSettings& s) {
    NPolishValues v;
    CopyPass(s, v);
    v.takeOff = s.mTakeOff.GetValue();
    v.spiralType = s.mSpiralType.GetValue();
    v.spiralClockwise = s.mSpiralClockwise.GetValue();
    return v;
}

// Like Edging, this limits feedRate alone; the forward, backward and Z feeds pass through as set.
NShelfValues Shelf(const NEdgingMaterialSettings& s, double feedRateLimit) {
    NShelfValues v;
    CopyPass(s, v);
    v.feedRate = Capped(v.feedRate, feedRateLimit);
    v.needMister = s.mNeedMister.GetValue() != 0;
    v.needAirOnly = s.mNeedAirOnly.GetValue() != 0;
    v.spiralType = s.mSpiralType.GetValue();
    v.endZDistance = s.mEndZDistance.GetValue();
    v.forwardFeed = s.mForwardFeed.GetValue();
    v.backwardFeed = s.mBackwardFeed.GetValue();
    v.forwardSpeed = s.mForwardSpeed.GetValue();
    v.backwardSpeed = s.mBackwardSpeed.GetValue();
    v.zFeed = s.mZFeed.GetValue();
    v.finalShapeZBuffer = s.mFinalShapeZBuffer.GetValue();
    v.shelfEndExt = s.mShelfEndExt.GetValue();
    // Comes from the same setting as needMister, so the two flags agree in a shelving block built
    // here.
    v.wet = s.mNeedMister.GetValue() != 0;
    return v;
}

// Gives a drill-mill its whole block and a drill its starting block. The wide pullback distance
// and the wide feed must stay in hundredths here, because their getters do the conversion; scaling
// them here as well would apply it twice.
NDrillValues Drill(const NDrillMillMaterialSettings& s) {
    NDrillValues v;
    v.plungeFeed = s.mPlungeFeed.GetValue();
    v.motorRPM = s.mMotorRPM.GetValue();
    v.needMister = s.mNeedMister.GetValue() != 0;
    v.needAirOnly = s.mNeedAirOnly.GetValue() != 0;
    v.startDistance = s.mStartDistance.GetValue();
    v.entrySpeed = s.mEntrySpeed.GetValue();
    v.entryRPM = s.mEntryRPM.GetValue();
    v.entryDistance = s.mEntryDistance.GetValue();
    v.drillSpeed = s.mDrillSpeed.GetValue();
    v.drillRPM = s.mDrillRPM.GetValue();
    v.pullback = s.mPullback.GetValue() != 0;
    v.pullbackDistance = s.mPullbackDistance.GetValue();
    v.pullbackSpeed = s.mPullbackSpeed.GetValue();
    v.exitSpeed = s.mExitSpeed.GetValue();
    v.exitRPM = s.mExitRPM.GetValue();
    v.exitDistance = s.mExitDistance.GetValue();
    v.punchThruDistance = s.mPunchThruDistance.GetValue();
    v.millingType = s.mMillingType.GetValue();
    // Kept as a number, unlike the plain pullback above, which is reduced to true or false.
    v.widePullback = s.mWidePullback.GetValue();
    v.widePullbackDistance = s.mWidePullbackDistance.GetValue();
    v.widePullbackSpeed = s.mWidePullbackSpeed.GetValue();
    v.slotEntrySpeed = s.mSlotEntrySpeed.GetValue();
    v.wideFeed = s.mWideFeed.GetValue();
    v.wideSpeed = s.mWideSpeed.GetValue();
    v.smoothingOffset = s.mSmoothingOffset.GetValue();
    v.smoothingSpeed = s.mSmoothingSpeed.GetValue();
    return v;
}

// Picks the record kind from the tool type. A tool gets a record only if every settings record its
// kind reads is present; otherwise the result is null, never a partly filled record.
std::unique_ptr<NMaterialParams> MakeRecord(int32_t type, const ToolSettings& s, double limit) {
    switch (type) {
        case NToolType::Cutter:
        case NToolType::Mill: {
            if (s.roughing == nullptr || s.finishing == nullptr || s.shelving == nullptr) {
                return nullptr;
            }
            NEdgingValues rough = Edging(*s.roughing, limit, true);
            // The differential is a finishing setting but travels in the rough block, because
            // GetFinishRoughDifferential reads it from there. The finishing block keeps 0.
            rough.roughDifferential = s.finishing->mRoughDifferential.GetValue();
            const NEdgingValues finish = Edging(*s.finishing, limit, true);
            const NShelfValues shelf = Shelf(*s.shelving, limit);
            if (type == NToolType::Mill) {
                return std::make_unique<NMillMaterialParams>(rough, finish, shelf);
            }
            return std::make_unique<NCutterMaterialParams>(rough, finish, shelf);
        }
        case NToolType::Corvan: {
            // This kind needs a safety bevel where the cutter and the mill need shelving, so
            // missing shelving settings do not matter here.
            if (s.roughing == nullptr || s.finishing == nullptr || s.safetyBevel == nullptr) {
                return nullptr;
            }
            NEdgingValues rough = Edging(*s.roughing, limit, true);
            rough.roughDifferential = s.finishing->mRoughDifferential.GetValue();
            return std::make_unique<NCorvanMaterialParams>(rough, Edging(*s.finishing, limit, true),
                                                           SafetyBevel(*s.safetyBevel));
        }
        case NToolType::Groove:
            if (s.grooving == nullptr) {
                return nullptr;
            }
            // The grooving block ends up as the finishing block of the record, so it is read
            // through the finish getters.
            return std::make_unique<NGrooveMaterialParams>(Edging(*s.grooving, limit, true));
        case NToolType::DrillMill:
            if (s.drillingMilling == nullptr) {
                return nullptr;
            }
            return std::make_unique<NDrillMaterialParams>(Drill(*s.drillingMilling));
        case NToolType::Drill: {
            // A drill has "Drilling" settings only; without "DrillingMilling" settings for it
            // there is nothing to take the other drilling values from.
            if (s.drilling == nullptr || s.drillingMilling == nullptr) {
                return nullptr;
            }
            // Starts from the full drilling-milling block and then replaces two values. With a
            // plunge feed of 40 there and 25 in the drilling settings, the record holds 25, while
            // the entry speed still comes from the drilling-milling settings.
            NDrillValues values = Drill(*s.drillingMilling);
            values.plungeFeed = s.drilling->mPlungeFeed.GetValue();
            values.motorRPM = s.drilling->mMotorRPM.GetValue();
            return std::make_unique<NDrillMaterialParams>(values);
        }
        case NToolType::Polish:
            if (s.dryPolish == nullptr || s.wetPolish == nullptr || s.safetyBevel == nullptr) {
                return nullptr;
            }
            // Dry comes before wet; both have the same type, so the compiler would accept them
            // swapped.
            return std::make_unique<NPolishMaterialParams>(
                Polish(*s.dryPolish), Polish(*s.wetPolish), SafetyBevel(*s.safetyBevel));
        case NToolType::SafetyBevel:
            if (s.safetyBevel == nullptr) {
                return nullptr;
            }
            return std::make_unique<NSafetyBevelMaterialParams>(SafetyBevel(*s.safetyBevel));
        default:
            // A tool type without a record kind gives the same null as missing settings, so the
            // caller cannot tell the two apart.
            return nullptr;
    }
}

}  // namespace

void NCycleParams::BuildMaterialParams(NMaterial* material, NListOfTools* tools,
                                       double feedRateLimit) {
    // The material and the limit are stored before the loop, so they are set even when there are
    // no tools.
    mMaterial = material;
    mMaxFeedRate = feedRateLimit;
    const NListOfMaterials* materials = tools != nullptr ? tools->GetMaterials() : nullptr;
    const uint32_t count = tools != nullptr ? tools->GetPositionCount() : 0;
    // Positions count from 1, and each turn makes exactly one AddMaterialParams call. With three
    // positions and nothing at the second, the calls carry a record, null and a record, so the
    // order of calls matches the positions.
    for (uint32_t p = 1; p <= count; ++p) {
        const NTool* tool = tools->GetToolAtPosition(static_cast<int32_t>(p));
        // The material and the catalogue are tested inside the loop so that a missing one still
        // yields one null for each position.
        if (tool == nullptr || material == nullptr || materials == nullptr) {
            AddMaterialParams(nullptr);
            continue;
        }
        const int32_t id = material->mID.GetValue();
        const std::string type = tool->mTypeName.GetValue();
        const std::string profile = tool->mProfileName.GetValue();
        // Captures the locals of this turn by reference, so it must not be kept beyond the turn.
        auto find = [&](int32_t code) { return materials->FindSettings(id, type, profile, code); };
        ToolSettings s;
        // The cast gives null both for a lookup without a result and for a record of another
        // class. All nine lookups run whatever the tool is; MakeRecord decides which of them
        // matter.
        s.roughing = dynamic_cast<const NEdgingMaterialSettings*>(find(NSettingsType::Roughing));
        s.finishing = dynamic_cast<const NEdgingMaterialSettings*>(find(NSettingsType::Finishing));
        s.shelving = dynamic_cast<const NEdgingMaterialSettings*>(find(NSettingsType::Shelving));
        s.dryPolish =
            dynamic_cast<const NPolishingMaterialSettings*>(find(NSettingsType::DryPolish));
        s.wetPolish =
            dynamic_cast<const NPolishingMaterialSettings*>(find(NSettingsType::WetPolish));
        s.safetyBevel =
            dynamic_cast<const NPolishingMaterialSettings*>(find(NSettingsType::SafetyBevel));
        s.grooving = dynamic_cast<const NEdgingMaterialSettings*>(find(NSettingsType::Grooving));
        s.drilling = dynamic_cast<const NDrillMaterialSettings*>(find(NSettingsType::Drilling));
        s.drillingMilling =
            dynamic_cast<const NDrillMillMaterialSettings*>(find(NSettingsType::DrillingMilling));
        // The settings were looked up by the type name, while the kind of record follows the
        // numeric type.
        AddMaterialParams(MakeRecord(tool->GetType(), s, feedRateLimit));
    }
}
