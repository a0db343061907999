/*
 * Builds complete, ready-to-run tool path chains from fixed settings, one recipe per phase kind.
 * BuildPhaseChain makes the PhaseChain with its eye, tilt limits and calculation system, then
 * hands it to a recipe in `chains`, which fills in tool, material and parameters before it adds
 * processors. Each processor takes pointers to earlier ones or to members of the PhaseChain, so
 * settings must stand before the processors that read them, and the PhaseChain must outlive their
 * use. The conversion steps deliver into the shared `points`, and the tilt checks read the same
 * vector. The chain is handed back with its system not yet started here; the result pointers mean
 * something after the caller's run.
 */
#pragma once
// The chains of the phases other than roughing, as the planning wires them, for the golden tests
// and the benchmarks: two-phase finishing on a full-rim lens, a wide groove, the back and front
// safety bevels, shelving and segmented shelving, carving and drilling (one chain per kind of
// drill feature). Each chain comes with everything it reads (lens, tool, material and cycle
// parameters, an earlier phase, a collision model that counts its calls) and cuts a rounded
// rectangle of `points` outline points on a 4 D lens 6 mm thick.

#include <memory>
#include <string>
#include <vector>

#include "src/job/NDrillFeature.h"
#include "src/job/NEdge.h"
#include "src/materials/NCycleParams.h"
#include "src/materials/NMaterialParams.h"
#include "src/materials/NTool.h"
#include "src/toolpath/NCarve.h"
#include "src/toolpath/NConvertToPVT.h"
#include "src/toolpath/NDrillPath.h"
#include "src/toolpath/NFinishingData.h"
#include "src/toolpath/NOutlineChain.h"
#include "src/toolpath/NPhaseCalculationSystem.h"
#include "src/toolpath/NSafetyBevelZ.h"
#include "src/toolpath/NSegmentedSpiral.h"
#include "src/toolpath/NShelfEntryExit.h"
#include "src/toolpath/NShelfZPosition.h"
#include "src/toolpath/NShelvingSpiral.h"
#include "src/toolpath/NSpiralToolPath.h"
#include "src/toolpath/NTiltAndWrap.h"
#include "src/toolpath/NZPosition.h"
#include "src/utils/core/NFormat.h"
#include "support/ToolPathFakes.h"
#include "support/ToolPathShapes.h"

namespace testsupport {

// A new kind needs a name in PhaseKindName, an entry in AllPhaseKinds and a case in
// BuildPhaseChain. Without that case it would be built as a drilling chain.
enum class PhaseKind {
    kFinishingTwoPhase,
    kWideGroove,
    kBackSafetyBevel,
    kFrontSafetyBevelWheel,
    kFrontSafetyBevelTool,
    kShelving,
    kSegmentedShelving,
    kCarving,
    kDrillHole,
    kDrillWideHole,
    kDrillSlot,
    kDrillWideSlot,
    kDrillShape,
};

// The name also becomes the name of the calculation system in BuildPhaseChain. The switch has no
// default, so a compiler that warns about unhandled enumerators can point out a kind left out
// here.
inline const char* PhaseKindName(PhaseKind kind) {
    switch (kind) {
        case PhaseKind::kFinishingTwoPhase:
            return "finishing_two_phase";
        case PhaseKind::kWideGroove:
            return "wide_groove";
        case PhaseKind::kBackSafetyBevel:
            return "back_safety_bevel";
        case PhaseKind::kFrontSafetyBevelWheel:
            return "front_safety_bevel_wheel";
        case PhaseKind::kFrontSafetyBevelTool:
            return "front_safety_bevel_tool";
        case PhaseKind::kShelving:
            return "shelving";
        case PhaseKind::kSegmentedShelving:
            return "segmented_shelving";
        case PhaseKind::kCarving:
            return "carving";
        case PhaseKind::kDrillHole:
            return "drill_hole";
        case PhaseKind::kDrillWideHole:
            return "drill_wide_hole";
        case PhaseKind::kDrillSlot:
            return "drill_slot";
        case PhaseKind::kDrillWideSlot:
            return "drill_wide_slot";
        case PhaseKind::kDrillShape:
            return "drill_shape";
    }
    // Reached only with a value that is none of the enumerators.
    return "";
}

// The list is kept by hand beside the enum, so a kind missing here is skipped by any loop over it.
// It is built at the first call, and the reference stays valid until the program ends.
inline const std::vector<PhaseKind>& AllPhaseKinds() {
    static const std::vector<PhaseKind> kinds = {PhaseKind::kFinishingTwoPhase,
                                                 PhaseKind::kWideGroove,
                                                 PhaseKind::kBackSafetyBevel,
                                                 PhaseKind::kFrontSafetyBevelWheel,
                                                 PhaseKind::kFrontSafetyBevelTool,
                                                 PhaseKind::kShelving,
                                                 PhaseKind::kSegmentedShelving,
                                                 PhaseKind::kCarving,
                                                 PhaseKind::kDrillHole,
                                                 PhaseKind::kDrillWideHole,
                                                 PhaseKind::kDrillSlot,
                                                 PhaseKind::kDrillWideSlot,
                                                 PhaseKind::kDrillShape};
    return kinds;
}

// One phase's chain and everything it reads. Not copied or moved: the processors keep pointers
// into it.
struct PhaseChain {
    PhaseKind kind = PhaseKind::kFinishingTwoPhase;
    // Must be set before a recipe runs: Common stores its raw pointer in the parameters, and
    // several recipes change its lenses.
    std::unique_ptr<NEye> eye;
    NTool tool;
    NCycleParams cycle;
    // Stays null for finishing, the safety bevels and both shelving kinds, whose recipes set no
    // material.
    std::unique_ptr<NMaterialParams> material;
    // Made by the recipe once its values are complete. The processors keep its address, so putting
    // another object here after the chain is built would leave them with dangling pointers.
    std::unique_ptr<NSpiralParameters> params;
    CountingCollisionChecker checker;
    // The earlier phase. Its address goes to the tilt steps of the wide groove and to the Z step
    // of the front bevel wheel; finishing passes null instead.
    FakePhase linked;
    // Filled by the drilling recipe only; the other kinds leave it as constructed.
    NDrillFeature feature;
    // Shared by every conversion step of a chain. Where there are two, the first serves the tilt
    // check and the second gives the finished path.
    std::vector<NToolPathPoint> points;
    // Declared after everything the processors point to. Members are destroyed in reverse order,
    // so the system and its processors go before the parameters, tool and eye they refer to.
    std::unique_ptr<NPhaseCalculationSystem> system;
    // The results a phase reads after its run, when the chain has them.
    NCheckTiltStatus* check = nullptr;
    // Set by the two shelving recipes. Like `check`, it points to a processor owned by `system`
    // and must not be deleted or used after it.
    NFindShelfZPosition* shelfZ = nullptr;

    PhaseChain() = default;
    // Declaring the copy operations, even as deleted, also keeps the compiler from generating
    // moves, so the addresses given to the processors stay right.
    PhaseChain(const PhaseChain&) = delete;
    PhaseChain& operator=(const PhaseChain&) = delete;

    // The results of the run as text: tilt status and reduction, or the shelf's results.
    std::string Results() const {
        std::string text;
        // No recipe sets both pointers, so one line at most comes out. The safety bevels and
        // carving set neither and give an empty text.
        if (check != nullptr) {
            text += NUtils::FormatC("tilt status,%d,tilt reduction,%.6f\n", check->GetStatus(),
                                    check->GetTiltReduction());
        }
        if (shelfZ != nullptr) {
            text += NUtils::FormatC(
                "tilt status,%d,collision reduction,%.6f,limit reduction,%.6f,edge thinning,%.4f\n",
                shelfZ->GetTiltStatus(), shelfZ->GetCollisionTiltReduction(),
                shelfZ->GetLimitTiltReduction(), shelfZ->GetMaxEdgeThinning());
        }
        return text;
    }
};

namespace chains {

// Radians per degree: 8.0 * kDeg is about 0.14 rad.
constexpr double kDeg = kPi / 180.0;

// The outline chain of one shape: start shape, tool-centre path, corners (unless left out) and
// damage removal; answers the damage removal and gives the start shape.
inline NPoint5DTaskProcessor* OutlineChain(NPhaseCalculationSystem& s,
                                           const NSpiralParameters& params,
                                           std::vector<NPoint> outline, bool corners,
                                           NPoint5DTaskProcessor** shape = nullptr,
                                           bool open = false) {
    // The system takes ownership of each processor; the pointers kept here only wire the next
    // steps and stay valid as long as the system holds them.
    auto* start = s.AddProcessor(std::make_unique<NStartShape>(std::move(outline)));
    auto* centre = s.AddProcessor(std::make_unique<NFindToolPath>(start, &params));
    centre->SetOpenPath(open);
    NPoint5DTaskProcessor* last = centre;
    // Without corners the damage removal reads the tool-centre path directly, as the open shelf
    // segment needs it.
    if (corners) {
        last = s.AddProcessor(std::make_unique<NAddCorners>(centre, start, &params));
    }
    if (shape != nullptr) {
        *shape = start;
    }
    return s.AddProcessor(std::make_unique<NRemoveDamage>(last, start, &params, nullptr));
}

// The finished outline and the one a phase starts from, `stock` mm larger all round.
inline std::vector<NPoint> Target(int n) {
    return RoundedRectangle(25.0, 17.0, 6.0, n);
}
// All three sizes grow by the stock: 0.8 gives 25.8, 17.8 and 6.8, and 0 gives the same outline as
// Target.
inline std::vector<NPoint> Present(int n, double stock) {
    return RoundedRectangle(25.0 + stock, 17.0 + stock, 6.0 + stock, n);
}

// The values shared by the recipes, which then overwrite what differs, such as speed or passCount.
// The result holds pointers into `c`, so `c.eye` must be set already. materialParams is left for
// the recipe to set.
inline NSpiralParameters::NValues Common(PhaseChain& c, int32_t phaseType) {
    NSpiralParameters::NValues v;
    v.phaseType = phaseType;
    v.eye = c.eye.get();
    v.tool = &c.tool;
    v.cycleParams = &c.cycle;
    v.passCount = -1;
    v.clockwise = true;
    v.startDistance = 2.0;
    v.startAngle = 30.0;
    v.entryAngle = 45.0;
    v.endDistance = 2.0;
    v.endAngle = 30.0;
    v.startSpeed = 3.0;
    v.endSpeed = 4.0;
    v.speed = 2.5;
    return v;
}

// The second half of a finishing or grooving phase: Z, tilt, conversion and check on the target
// chain, then the spiral, the tilt over it and the final conversion.
template <typename Spiral>
void EdgePhase(PhaseChain& c, int n, double stock, bool finishingData) {
    // `c.params` is dereferenced at once, so the recipe must have made it before calling this.
    NPhaseCalculationSystem& s = *c.system;
    const NSpiralParameters& p = *c.params;
    auto* present = OutlineChain(s, p, Present(n, stock), true);
    auto* target = OutlineChain(s, p, Target(n), true);
    auto* z = s.AddProcessor(std::make_unique<NFindZPosition>(target, target, &p));
    // Finishing has no earlier phase to follow, so its tilt steps get null; grooving gets the fake
    // one.
    const NToolPathPhase* linked = p.GetPhaseType() == NPhaseType::kFinishing ? nullptr : &c.linked;
    auto* firstTilt = s.AddProcessor(
        std::make_unique<NFindTiltAndWrap>(z, target, &p, linked, 0.0, 0.0, nullptr));
    s.AddProcessor(std::make_unique<NConvertToPVT>(firstTilt, &c.points, &p, false));
    // Checks the points of the conversion just added, so it has to stand between that conversion
    // and the final one, which uses the same vector.
    c.check = s.AddProcessor(std::make_unique<NCheckTiltStatus>(&c.points, &p, &c.checker, 0.0));
    auto* spiral = s.AddProcessor(std::make_unique<Spiral>(present, z, &p));
    // Grooving refers its tilt to the path that already has Z positions, the other phase type to
    // the plain target chain.
    NPoint5DTaskProcessor* reference =
        p.GetPhaseType() == NPhaseType::kGrooving ? static_cast<NPoint5DTaskProcessor*>(z) : target;
    // Same step as the first tilt, but over the spiral and with the check handed in, so the
    // outcome for the target outline is available when the whole spiral is tilted.
    auto* tilt = s.AddProcessor(
        std::make_unique<NFindTiltAndWrap>(spiral, reference, &p, linked, 0.0, 0.0, c.check));
    if (finishingData) {
        // The callback answers any number with a fresh FakePhase, so no real phase has to exist.
        s.AddProcessor(std::make_unique<NCreateFinishingData>(
            tilt, &p, "finishing.xml", 'R', [](int32_t) { return std::make_unique<FakePhase>(); }));
    }
    s.AddProcessor(std::make_unique<NConvertToPVT>(tilt, &c.points, &p, true));
}

inline void Finishing(PhaseChain& c, int n) {
    c.eye->GetFinishedLens()->GetEdge()->SetEdgeAngle('D', 0.0);
    c.tool.mToolDiameter.SetValue(20.0);
    NSpiralParameters::NValues v = Common(c, NPhaseType::kFinishing);
    v.edgeTypeFlag = true;
    // Half the tool diameter of 20 set above; the two must be changed together.
    v.toolRadius = 10.0;
    v.feed = 0.2;
    v.spiralType = NSpiralParameters::kTwoPhaseSpiral;
    // The same 0.8 is passed to EdgePhase as stock, so the starting outline lies as far out as
    // this differential says.
    v.roughDifferential = 0.8;
    v.finalShapeBuffer = 0.2;
    v.phaseOneFeed = 0.3;
    v.phaseOneSpeed = 3.0;
    v.phaseTwoSpeed = 1.5;
    c.params = std::make_unique<NSpiralParameters>(v);
    // The tool holder collides beyond 8 degrees of tilt round the nasal side.
    c.checker.largestTilt = [](const NToolPathPoint& p) {
        // The remainder folds the difference into -pi to pi, so angles on both sides of the wrap
        // count as near. C = -3.0 gives -6.14, folded to 0.14, which is under 0.6 and yields 8
        // degrees. Elsewhere 1.0 rad, about 57 degrees, lies above the tilt limits set in
        // BuildPhaseChain.
        return std::fabs(std::remainder(p.GetC() - kPi, kTwoPi)) < 0.6 ? 8.0 * kDeg : 1.0;
    };
    EdgePhase<NTwoPhaseSpiralToolPath>(c, n, 0.8, true);
}

inline void WideGroove(PhaseChain& c, int n) {
    NEdge& edge = *c.eye->GetFinishedLens()->GetEdge();
    edge.SetGroove(2.2, 2.2);
    edge.SetGrooveDepthOr(0.6, 0.6);
    edge.SetGrooveAngle('D', 0.0);
    edge.SetRimlessAngle('D', 0.0);
    c.tool.mToolDiameter.SetValue(20.0);
    // Narrower than the 2.2 groove, so one cut at full depth cannot make the width and the
    // widening spiral has work to do.
    c.tool.mGrooverWidth.SetValue(1.0);
    c.tool.mSmallShaftDiameter.SetValue(16.0);
    NEdgingValues grooving;
    grooving.wideningFeed = 0.4;
    c.material = std::make_unique<NGrooveMaterialParams>(grooving);
    NSpiralParameters::NValues v = Common(c, NPhaseType::kGrooving);
    v.materialParams = c.material.get();
    // The tool radius of 10 less the groove depth of 0.6.
    v.toolRadius = 9.4;
    v.feed = 0.3;
    v.passCount = 1;
    c.params = std::make_unique<NSpiralParameters>(v);
    // Swings between 9 and 15 degrees round the lens, so the groove has to follow a changing tilt
    // rather than a constant one.
    c.linked.tilt = [](double angle) { return (12.0 + 3.0 * std::sin(angle)) * kDeg; };
    // With no stock, the present and target chains start from equal outlines; the groove cuts into
    // an edge already at size.
    EdgePhase<NWideGrooveSpiral>(c, n, 0.0, false);
}

inline void SafetyBevel(PhaseChain& c, int n) {
    NPhaseCalculationSystem& s = *c.system;
    const NSpiralParameters& p = *c.params;
    // Both chains use the finished outline, since a safety bevel takes nothing off the size of the
    // lens.
    auto* present = OutlineChain(s, p, Target(n), true);
    auto* target = OutlineChain(s, p, Target(n), true);
    auto* spiral = s.AddProcessor(std::make_unique<NSpiralToolPath>(present, target, &p));
    NPoint5DTaskProcessor* z = nullptr;
    // The three kinds differ in the step that finds Z; the wheel, handled by the default, is the
    // one that also reads the earlier phase.
    switch (c.kind) {
        case PhaseKind::kBackSafetyBevel:
            z = s.AddProcessor(std::make_unique<NFindBSBZPosition>(spiral, &p, 2.5));
            break;
        case PhaseKind::kFrontSafetyBevelTool:
            z = s.AddProcessor(std::make_unique<NFindAltFSBZPosition>(spiral, &p, 2.5));
            break;
        default:
            z = s.AddProcessor(std::make_unique<NFindFSBZPosition>(spiral, &p, &c.linked, 2.5));
            break;
    }
    s.AddProcessor(std::make_unique<NConvertToPVT>(z, &c.points, &p, false));
}

inline void SafetyBevels(PhaseChain& c, int n) {
    const bool back = c.kind == PhaseKind::kBackSafetyBevel;
    c.tool.mFrontRadius.SetValue(12.0);
    c.tool.mSafetyBevelAngle.SetValue(45.0);
    c.tool.mFrontSafetyBevelAngle.SetValue(40.0);
    c.tool.mSafetyBevelBackDepth.SetValue(0.3);
    c.tool.mSafetyBevelFrontDepth.SetValue(0.3);
    c.tool.mBevelZPosition.SetValue(4.0);
    c.tool.mFrontBevelWidth.SetValue(1.0);
    c.tool.mSafetyBevelZPosition.SetValue(1.0);
    // Both front kinds share one phase type; SafetyBevel tells them apart by `c.kind`.
    NSpiralParameters::NValues v =
        Common(c, back ? NPhaseType::kBackSafetyBevel : NPhaseType::kFrontSafetyBevel);
    v.toolRadius = 12.0;
    v.feed = 0.2;
    c.params = std::make_unique<NSpiralParameters>(v);
    c.linked.outline = Target(n);
    c.linked.tilt = [](double angle) { return (10.0 + 2.0 * std::cos(angle)) * kDeg; };
    // Comes last because it dereferences `c.params` and wires in the earlier phase.
    SafetyBevel(c, n);
}

// The shelf floor 1.2 mm behind the front surface.
inline void AddShelfRule(NLens& lens) {
    lens.SetShelfPositionOr(NShelfPosition::Fixed, NShelfPosition::Fixed);
    lens.SetShelfModifier(1.2, 1.2);
    lens.SetShelfOffset(0.0);
    // Rebuilt after the setters, so that the rule reflects the new position, modifier and offset.
    lens.RebuildShelfRule();
}

// Besides returning values it changes the lens, tool, tilt limits and collision model of `c`, so
// it has to run before the chain is wired.
inline NSpiralParameters::NValues ShelfValues(PhaseChain& c, int32_t type) {
    AddShelfRule(*c.eye->GetFinishedLens());
    c.tool.mType.SetValue(NToolType::Cutter);
    c.tool.mPosition.SetValue(1);
    c.cycle.SetMaxTilts(55.0, 55.0, 25.0);
    NSpiralParameters::NValues v = Common(c, type);
    v.toolRadius = 10.0;
    v.feed = 0.8;
    v.speed = 3.0;
    v.forwardFeed = 0.6;
    v.backwardFeed = 0.2;
    v.forwardSpeed = 3.0;
    v.backwardSpeed = 4.0;
    v.zFeed = 0.1;
    v.endZDistance = 1.0;
    v.finalShapeZBuffer = 0.05;
    v.shelfEndExt = 1.5;
    // The holder reaches the lens beyond 8 degrees of tilt round the top.
    c.checker.largestTilt = [](const NToolPathPoint& p) {
        // 0.5 rad is about 29 degrees to each side, so C from about 61 to 119 degrees is
        // restricted. The 1.0 rad elsewhere is about 57 degrees, just above the 55 set as limit.
        return std::fabs(std::remainder(p.GetC() - kPi / 2.0, kTwoPi)) < 0.5 ? 8.0 * kDeg : 1.0;
    };
    return v;
}

inline void Shelving(PhaseChain& c, int n) {
    c.params = std::make_unique<NSpiralParameters>(ShelfValues(c, NPhaseType::kShelving));
    NPhaseCalculationSystem& s = *c.system;
    const NSpiralParameters& p = *c.params;
    NPoint5DTaskProcessor* shape = nullptr;
    auto* outer = OutlineChain(s, p, Target(n), true, &shape);
    // Each size is 1.5 less than in Target, which makes the shelf 1.5 mm wide.
    auto* inner = OutlineChain(s, p, RoundedRectangle(23.5, 15.5, 4.5, n), true);
    auto* spiral = s.AddProcessor(std::make_unique<NShelvingSpiral>(outer, inner, &p));
    c.shelfZ = s.AddProcessor(std::make_unique<NFindShelfZPosition>(spiral, shape, &p, &c.checker));
    auto* ends = s.AddProcessor(
        std::make_unique<NShelfEntryExit>(c.shelfZ, shape, outer, &p, &c.checker, 1.0, false));
    s.AddProcessor(std::make_unique<NConvertToPVT>(ends, &c.points, &p, true));
}

inline void SegmentedShelving(PhaseChain& c, int n) {
    c.params = std::make_unique<NSpiralParameters>(ShelfValues(c, NPhaseType::kSegmentedShelving));
    NPhaseCalculationSystem& s = *c.system;
    const NSpiralParameters& p = *c.params;
    NPoint5DTaskProcessor* shape = nullptr;
    auto* outer = OutlineChain(s, p, Target(n), true, &shape);
    // The shelf along the top of the lens, from 30 to 150 degrees.
    std::vector<NPoint> segment;
    // Keeps the outline's order and includes both bounds. The segment has fewer than n points, and
    // a very small n can leave too few for a usable path.
    for (const NPoint& q : RoundedRectangle(23.5, 15.5, 4.5, n)) {
        const double a = NormalizeRadians(q.GetAngle());
        if (a >= 30.0 * kDeg && a <= 150.0 * kDeg) {
            segment.push_back(q);
        }
    }
    NPoint5DTaskProcessor* segmentShape = nullptr;
    // The segment has two loose ends, so it is wired as an open path and without corners.
    auto* inner = OutlineChain(s, p, segment, false, &segmentShape, true);
    auto* extended = s.AddProcessor(std::make_unique<NExtendShelf>(inner, segmentShape, &p));
    auto* spiral = s.AddProcessor(std::make_unique<NSegmentedSpiral>(outer, extended, &p));
    c.shelfZ = s.AddProcessor(std::make_unique<NFindShelfZPosition>(spiral, shape, &p, &c.checker));
    auto* ends = s.AddProcessor(
        std::make_unique<NShelfEntryExit>(c.shelfZ, shape, outer, &p, &c.checker, 1.0, true));
    s.AddProcessor(std::make_unique<NConvertToPVT>(ends, &c.points, &p, true));
}

inline void Carving(PhaseChain& c, int n) {
    c.eye->GetBlankLens()->SetDiameter(64.0);
    c.tool.mToolDiameter.SetValue(8.0);
    c.tool.mFluteLength.SetValue(12.0);
    NEdgingValues rough;
    rough.feed = 2.0;
    rough.startDistance = 3.0;
    rough.carvingFragments = 4;
    c.material = std::make_unique<NMillMaterialParams>(rough, NEdgingValues(), NShelfValues());
    // Carving runs under the roughing phase type; NCarve in the chain below is what makes it
    // carving.
    NSpiralParameters::NValues v = Common(c, NPhaseType::kRoughing);
    v.materialParams = c.material.get();
    v.toolRadius = 4.0;
    v.toolOffset = 1.0;
    c.params = std::make_unique<NSpiralParameters>(v);
    NPhaseCalculationSystem& s = *c.system;
    const NSpiralParameters& p = *c.params;
    auto* blank = OutlineChain(s, p, Circle(31.0, n), true);
    auto* target = OutlineChain(s, p, Target(n), true);
    // Both outlines are respaced before NCarve combines them.
    auto* blankSpaced = s.AddProcessor(std::make_unique<NSpaceToolPath>(blank));
    auto* targetSpaced = s.AddProcessor(std::make_unique<NSpaceToolPath>(target));
    auto* carve = s.AddProcessor(std::make_unique<NCarve>(blankSpaced, targetSpaced, &p));
    auto* z = s.AddProcessor(std::make_unique<NFindZPosition>(carve, target, &p));
    s.AddProcessor(std::make_unique<NConvertToPVT>(z, &c.points, &p, false));
}

// Drilling with entry, pecks with pullback, punch-through, and widening of features wider than
// the drill with a smoothing pass.
inline NDrillValues DrillSettings() {
    NDrillValues d;
    d.startDistance = 2.0;
    d.entryDistance = 1.0;
    d.entrySpeed = 200.0;
    d.entryRPM = 6000.0;
    d.drillSpeed = 150.0;
    d.drillRPM = 9000.0;
    d.pullback = true;
    d.pullbackDistance = 1.5;
    d.pullbackSpeed = 300.0;
    d.exitDistance = 0.5;
    d.exitSpeed = 100.0;
    d.exitRPM = 7000.0;
    d.punchThruDistance = 0.5;
    d.widePullback = 1;
    // With the 1.6 mm drill of Drilling, 80 percent is 1.28 mm, and the wideFeed of 30 below is
    // 0.48 mm.
    d.widePullbackDistance = 80.0;  // 0.8 of the tool diameter
    d.widePullbackSpeed = 320.0;
    d.slotEntrySpeed = 180.0;
    d.wideFeed = 30.0;  // 0.3 of the tool diameter
    d.wideSpeed = 250.0;
    d.smoothingOffset = 0.1;
    d.smoothingSpeed = 120.0;
    return d;
}

// Takes no point count, as the path comes from the drill feature and not from an outline.
inline void Drilling(PhaseChain& c) {
    c.tool.mToolDiameter.SetValue(1.6);
    c.tool.mFluteLength.SetValue(12.0);
    c.tool.mPosition.SetValue(4);
    c.cycle.mActiveEyeCode = 'R';
    c.cycle.SetMaxTilts(55.0, 30.0, 25.0);
    const NDrillValues d = DrillSettings();
    c.material = std::make_unique<NDrillMaterialParams>(d);
    NSpiralParameters::NValues v = Common(c, NPhaseType::kDrilling);
    v.materialParams = c.material.get();
    v.speed = 0.5;
    v.thirdRate = 5000.0;
    c.params = std::make_unique<NSpiralParameters>(v);
    // Holes start and end at the same point. A diameter of 1.6 equals the drill's, while 3.0 is
    // wider and calls for the widening passes; the shape row gives no diameter.
    const struct {
        PhaseKind kind;
        int32_t type;
        double startX, startY, endX, endY, diameter;
    } features[] = {
        {PhaseKind::kDrillHole, 1, 22.0, 6.0, 22.0, 6.0, 1.6},
        {PhaseKind::kDrillWideHole, 1, 22.0, 6.0, 22.0, 6.0, 3.0},
        {PhaseKind::kDrillSlot, 2, 20.0, 6.0, 23.0, 6.5, 1.6},
        {PhaseKind::kDrillWideSlot, 2, 20.0, 6.0, 23.0, 6.5, 3.0},
        {PhaseKind::kDrillShape, 3, 19.0, 4.0, 23.0, 7.0, 0.0},
    };
    // Copies the one row that matches. A kind without a row would leave the feature as
    // constructed.
    for (const auto& f : features) {
        if (f.kind != c.kind) {
            continue;
        }
        *c.feature.GetFeatureTypeRef() = f.type;
        c.feature.SetStartX(f.startX);
        c.feature.SetStartY(f.startY);
        c.feature.SetEndX(f.endX);
        c.feature.SetEndY(f.endY);
        c.feature.SetDiameter(f.diameter);
    }
    // The drill's holder collides beyond 6 degrees of tilt.
    c.checker.largestTilt = [](const NToolPathPoint&) { return 6.0 * kDeg; };
    NPhaseCalculationSystem& s = *c.system;
    const NSpiralParameters& p = *c.params;
    // MakeDrillPath receives the feature while the chain is being built, so the feature must be
    // filled before this call.
    NPoint5DTaskProcessor* path = s.AddProcessor(MakeDrillPath(&p, &c.feature));
    auto* tilt =
        s.AddProcessor(std::make_unique<NFindTiltDrilling>(path, &p, 0.0, &c.feature, nullptr));
    s.AddProcessor(std::make_unique<NConvertToPVTDrilling>(tilt, &c.points, &p, &c.feature));
    c.check = s.AddProcessor(std::make_unique<NCheckTiltStatus>(&c.points, &p, &c.checker, 0.0));
    // Starts again from the untilted `path`, not from the first tilt, and gets the check's
    // outcome; the last conversion then replaces the trial points.
    auto* second =
        s.AddProcessor(std::make_unique<NFindTiltDrilling>(path, &p, 0.0, &c.feature, c.check));
    s.AddProcessor(std::make_unique<NConvertToPVTDrilling>(second, &c.points, &p, &c.feature));
}

}  // namespace chains

// The chain of the phase kind over outlines of n points; `work` is the collision model's cost
// per call (rounds of arithmetic).
inline std::unique_ptr<PhaseChain> BuildPhaseChain(PhaseKind kind, int n, int work = 0,
                                                   void* userData = nullptr,
                                                   NProgressCallback callback = nullptr) {
    // On the heap from the start, so the address stays the same when the pointer is returned.
    auto c = std::make_unique<PhaseChain>();
    c->kind = kind;
    c->eye = MakeThickEye(4.0, 6.0);
    c->checker.work = work;
    // Default limits; the shelving and drilling recipes set their own over them.
    c->cycle.SetMaxTilts(30.0, 25.0, 25.0);
    // Must exist before the recipe runs, since every recipe adds its processors to it.
    c->system = std::make_unique<NPhaseCalculationSystem>(PhaseKindName(kind), userData, callback);
    c->system->SetDebugDump(NDebugDump(false, "temp"));
    switch (kind) {
        case PhaseKind::kFinishingTwoPhase:
            chains::Finishing(*c, n);
            break;
        case PhaseKind::kWideGroove:
            chains::WideGroove(*c, n);
            break;
        case PhaseKind::kBackSafetyBevel:
        case PhaseKind::kFrontSafetyBevelWheel:
        case PhaseKind::kFrontSafetyBevelTool:
            chains::SafetyBevels(*c, n);
            break;
        case PhaseKind::kShelving:
            chains::Shelving(*c, n);
            break;
        case PhaseKind::kSegmentedShelving:
            chains::SegmentedShelving(*c, n);
            break;
        case PhaseKind::kCarving:
            chains::Carving(*c, n);
            break;
        // Takes the five drill kinds, for which n has no effect.
        default:
            chains::Drilling(*c);
            break;
    }
    return c;
}

}  // namespace testsupport
