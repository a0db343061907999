// The steps of the plan of one eye: each adds the phases one part of the job needs, with the
// values each phase is given.

#include <cfloat>
#include <cmath>

#include "src/job/NCustomFrame.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NLens.h"
#include "src/materials/NCycleParams.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterialParams.h"
#include "src/materials/NTool.h"
#include "src/phases/NCuttingPhases.h"
#include "src/phases/NPhaseConstants.h"
#include "src/phases/NPhasePlanBuilder.h"
#include "src/phases/NProbePhases.h"
#include "src/phases/NSimplePhases.h"
#include "src/phases/NSpiralParametersBuilder.h"
#include "src/phases/NSpiralPhase.h"
#include "src/phases/NVerifyDrillPhase.h"

using namespace NShapeGeometry;

namespace {

// Five degrees in radians: the widest angle between neighbouring points of a shelf segment that
// AppendProbePhase still takes as shelf edge and not as a gap.
constexpr double kFiveDegrees = 0.0872664626;

}  // namespace

// Adds the steps in the order they are executed, handing the same holder from one to the next so
// that the phases form one chain. The steps read mRoughingNeeded, mFinalShape and mShelfSegments,
// so these must be filled before the call. A GetProbeFirst value of 0 puts the probing after the
// roughing, 1 before it, and 2 before it and once more after it when roughing is needed.
void NPlanBuilder::BuildPhaseList(NCyclePhase*& holder, bool slippageTest) {
    const int32_t p = mCycleParams->GetProbeFirst();
    const bool probing = ProbingAllowed();
    // The blank offset calls for initial probing whatever the probe order is. Whether probing is
    // allowed is tested further down, in AppendInitialProbePhase.
    if (p == 0 || mCycleParams->GetUseProbeBlankOffset()) {
        AddInitialProbingPhase(holder);
    }
    if (slippageTest) {
        AddSlippageTestDrillingPhase(holder, 10.0, 15.0);
    }
    // The verify steps do not ask ProbingAllowed themselves, so it has to be tested here; without
    // it they would be planned with no probing before them.
    if (probing && (p == 1 || p == 2)) {
        AddProbingPhase(holder);
        AddVerifyBevelPhase(holder);
        AddVerifyGroovePhase(holder);
        AddVerifySafetyBevelPhase(holder);
    }
    AddRoughingPhase(holder);
    // With 0 this is the first full probing; with 2 the lens was probed above and is probed again
    // only if roughing takes material off in between. AddProbingPhase makes its own test of
    // ProbingAllowed.
    if (p == 0 || (p == 2 && mRoughingNeeded)) {
        AddProbingPhase(holder);
    }
    // With 1 and 2 the verify phases were added before the roughing, so only 0 adds them here and
    // no plan gets them twice.
    if (probing && p == 0) {
        AddVerifyBevelPhase(holder);
        AddVerifyGroovePhase(holder);
        AddVerifySafetyBevelPhase(holder);
    }
    if (!mEye->IsRecut()) {
        AddPausingPhase(holder);
    }
    const bool needsFinishing = NeedsFinishing();
    // A recut that needs no finishing gets a data phase where the finishing phase would stand. A
    // first cut that needs none gets neither.
    if (mEye->IsRecut() && !needsFinishing) {
        AddFinishingDataPhase(holder);
    }
    if (needsFinishing) {
        AddFinishingPhase(holder);
    }
    AddPolishingPhases(holder);
    AddSafetyBevelingPhases(holder);
    AddGroovingPhase(holder);
    AddShelvingPhases(holder);
    AddDrillingPhases(holder);
    if (slippageTest) {
        AddSlippageTestDrillingPhase(holder, 2.0, 7.0);
    }
}

// Steps call this freely before their own phase: a missing tool, or the tool of the previous
// change, adds nothing. Two steps in a row with the tool at position 5 therefore share one change.
// This is the only step that sets mLastToolPosition, so a phase appended without passing through
// here does not count as a change.
void NPlanBuilder::AddToolChangePhase(NCyclePhase*& holder, int32_t position,
                                      double chuckPressure) {
    NTool* tool = ToolAt(position);
    if (tool == nullptr || tool->GetPosition() == mLastToolPosition) {
        return;
    }
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Preparing Tool Change Phase (Tool = %d)", position);
    Append(holder, std::make_unique<NToolChangePhase>(&mFinalShape, mEye, tool), 0.0,
           &chuckPressure);
    mLastToolPosition = tool->GetPosition();
    // firstTool leaves -1 at the first change and is not set again, so the callback runs at most
    // once. It runs in the middle of the planning, when later phases do not exist yet, and so gets
    // only the position.
    if (mPlan.firstTool == -1) {
        mPlan.firstTool = position;
        if (mFirstToolKnown) {
            mFirstToolKnown(position);
        }
    }
}

void NPlanBuilder::AppendInitialProbePhase(NCyclePhase*& holder, int32_t type, NTool* tool,
                                           int32_t pass) {
    if (!ProbingAllowed()) {
        return;
    }
    const double chuck = mCycleParams->GetFinishChuck();
    Append(holder,
           std::make_unique<NInitialProbePhase>(type, &mFinalShape, mEye, mCycleParams, tool,
                                                pass != 0),
           0.0, &chuck);
    // The flag goes to the phase appended just above, which is the last of the list; nothing may
    // be appended in between.
    if (mCycleParams->GetUseProbeBlankOffset()) {
        mPhases.back()->SetInitialProbeFlag(true);
    }
}

// Plans the same probing twice, with the pass flag false and then true. The roughing tool decides
// whether there is any initial probing, but the tool handed to the phase is the finishing one: the
// finishing cutter for a full rim frame, else the finishing tool.
void NPlanBuilder::AddInitialProbingPhase(NCyclePhase*& holder) {
    if (!IsInstalled(mEye->GetRoughingTool())) {
        return;
    }
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Preparing Initial Probing Phase");
    NTool* tool =
        ToolAt(mEye->IsFullRimFrame() ? mEye->GetFinishingCutter() : mEye->GetFinishingTool());
    AppendInitialProbePhase(holder, NPhaseType::kInitialProbing, tool, 0);
    AppendInitialProbePhase(holder, NPhaseType::kInitialProbing, tool, 1);
}

// Adds the tool change and one phase that removes the bulk of the material. Nothing is added
// without a roughing tool, or for a recut whose material is already gone; a lens that is not a
// recut is roughed whatever mRoughingNeeded says.
void NPlanBuilder::AddRoughingPhase(NCyclePhase*& holder) {
    int32_t position = mEye->GetRoughingTool();
    NTool* tool = ToolAt(position);
    if (tool == nullptr) {
        return;
    }
    if (mEye->IsRecut() && !mRoughingNeeded) {
        NLog::Write(mLog, NLogCategory::Tpl, 4,
                    "Roughing:  Nothing to do ... Material already removed from lens.");
        return;
    }
    // A roughing cutter gives way to the tool that AddFinishingPhase picks later, which saves a
    // tool change. With a full rim frame, roughing cutter 3 and finishing cutter 5, position 5
    // does the roughing and the finishing step finds it already in place.
    if (tool->GetType() == NToolType::Cutter) {
        NTool* cutter = ToolAt(mEye->GetFinishingCutter());
        NTool* finishing = ToolAt(mEye->GetFinishingTool());
        if (cutter != nullptr && mEye->IsFullRimFrame()) {
            position = mEye->GetFinishingCutter();
        } else if (finishing != nullptr && finishing->GetType() == NToolType::Cutter) {
            position = mEye->GetFinishingTool();
        }
        // Cannot become null: the position is either unchanged or one whose tool was found just
        // above.
        tool = ToolAt(position);
    }
    const double chuck = mCycleParams->GetRoughChuck();
    AddToolChangePhase(holder, position, chuck);
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Preparing Roughing Phase (Tool = %d)", position);
    auto params = CreateSpiralParameters(NPhaseType::kRoughing, position);
    // Both kinds of phase take the same roughing parameters; the tool alone decides between them.
    if (tool->IsDefined()) {
        Append(holder, std::make_unique<NRoughingPhase>(std::move(params), &mFinalShape), 0.0,
               &chuck);
    } else {
        Append(holder, std::make_unique<NCarvingPhase>(std::move(params), &mFinalShape), 0.0,
               &chuck);
    }
}

// Sets the probe outlines in the plan, then appends one probing phase that follows them. With a
// shelving tool, each outline point is pulled in to the innermost shelf radius at its angle, so
// the shelf outline has as many points as the final shape, in the same order. The outlines belong
// to the plan and are rebuilt on each call from the same inputs, so repeated calls leave the same
// points.
void NPlanBuilder::AppendProbePhase(NCyclePhase*& holder, int32_t type, NTool* tool, int32_t pass) {
    mProbeShape = mFinalShape;
    const bool shelving = IsInstalled(mEye->GetShelvingTool());
    if (shelving) {
        mShelfProbeShape.clear();
        for (const NPoint& p : mFinalShape) {
            // 0 stands for no shelf at this angle, which is why the steps below treat a radius of
            // 0 as nothing found.
            double m = 0.0;
            for (const NShape& segment : mShelfSegments) {
                // One empty segment discards what earlier segments gave and ends the search, so
                // the point keeps its place on the outline.
                if (segment.empty()) {
                    m = 0.0;
                    break;
                }
                int found = NShapeGeometry::kNoSegment;
                double r = RadiusAtAngle(segment, p.GetAngle(), &found);
                // No part of the segment spans this angle. The test must come before found is used
                // as an index, since it may still hold kNoSegment.
                if (r >= kFltMax) {
                    continue;
                }
                const size_t k = static_cast<size_t>(found);
                // Neighbouring points more than five degrees apart are the two sides of an
                // opening, not a shelf edge, so the radius between them is dropped. The modulo
                // also checks the step from the last point back to the first, where an open
                // segment has its gap.
                if (AngleBetween(segment[k].GetAngle(),
                                 segment[(k + 1) % segment.size()].GetAngle()) > kFiveDegrees) {
                    r = 0.0;
                }
                if (r != 0.0 && (m == 0.0 || r < m)) {
                    m = r;
                }
            }
            NPoint q = p;
            // Points are only ever moved inwards: with m = 20, a radius of 25 becomes 20 and a
            // radius of 18 stays.
            if (m != 0.0 && p.GetRadius() >= m) {
                q.SetPolar(m, p.GetAngle());
            }
            mShelfProbeShape.push_back(q);
        }
    }
    const double chuck = mCycleParams->GetFinishChuck();
    Append(holder,
           std::make_unique<NProbePhase>(type, mProbeShape, shelving ? &mShelfProbeShape : nullptr,
                                         tool, ToolAt(mEye->GetRoughingTool()), mEye, mCycleParams,
                                         pass != 0),
           0.0, &chuck);
}

void NPlanBuilder::AddProbingPhase(NCyclePhase*& holder) {
    if (!IsInstalled(mEye->GetRoughingTool()) || !ProbingAllowed()) {
        return;
    }
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Preparing Probing Phase");
    NTool* tool =
        ToolAt(mEye->IsFullRimFrame() ? mEye->GetFinishingCutter() : mEye->GetFinishingTool());
    // In this bevel position each pass takes two phases, and both finish the first pass before
    // either starts the second.
    if (mEye->GetFinishedLens()->GetBevelPosition() == 5) {
        AppendProbePhase(holder, NPhaseType::kExecProbing1, tool, 0);
        AppendProbePhase(holder, NPhaseType::kExecProbing2, tool, 0);
        AppendProbePhase(holder, NPhaseType::kExecProbing1, tool, 1);
        AppendProbePhase(holder, NPhaseType::kExecProbing2, tool, 1);
    } else {
        AppendProbePhase(holder, NPhaseType::kProbing, tool, 0);
        AppendProbePhase(holder, NPhaseType::kProbing, tool, 1);
    }
}

void NPlanBuilder::AddVerifyBevelPhase(NCyclePhase*& holder) {
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Preparing Verify Bevel Phase");
    const double chuck = mCycleParams->GetFinishChuck();
    Append(holder, std::make_unique<NVerifyBevelPhase>(&mFinalShape, mEye), 0.0, &chuck);
}

void NPlanBuilder::AddVerifyGroovePhase(NCyclePhase*& holder) {
    if (!IsInstalled(mEye->GetGroovingTool())) {
        return;
    }
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Preparing Verify Groove Phase");
    const double chuck = mCycleParams->GetFinishChuck();
    NCyclePhase* phase =
        Append(holder, std::make_unique<NVerifyGroovePhase>(&mFinalShape, mEye), 0.0, &chuck);
    phase->SetThinGrooveEdge(mCycleParams->GetThinGrooveEdge());
}

// The full rim frame is asked first, so an installed grooving tool makes no difference there.
// Verifying and cutting both take the minimum from here, so they work to the same limit.
double NPlanBuilder::MinSafetyBevelEdge() const {
    if (mEye->IsFullRimFrame()) {
        return mCycleParams->mMinSafetyBevelEdgeBevel;
    }
    return IsInstalled(mEye->GetGroovingTool()) ? mCycleParams->mMinSafetyBevelEdgeGroove
                                                : mCycleParams->mMinSafetyBevelEdgeRimless;
}

void NPlanBuilder::AddVerifySafetyBevelPhase(NCyclePhase*& holder) {
    if (!IsInstalled(mEye->GetSafetyBevelingTool())) {
        return;
    }
    const NEdge* edge = mEye->GetFinishedLens()->GetEdge();
    // Follows the condition in AddSafetyBevelingPhases: the edge is verified only when a back or
    // front safety bevel will be cut. A lens without edge data can still need the back one.
    if (!NeedsBackSafetyBevel() && !(edge != nullptr && edge->HasFrontSafetyBevel())) {
        return;
    }
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Preparing Verify Safety Bevel Phase");
    const double chuck = mCycleParams->GetFinishChuck();
    const bool bevelled = mEye->IsFullRimFrame() || IsInstalled(mEye->GetGroovingTool());
    NCyclePhase* phase =
        Append(holder, std::make_unique<NVerifySafetyBevelPhase>(&mFinalShape, mEye, bevelled), 0.0,
               &chuck);
    phase->SetSafetyBevelEdgeWarning(mCycleParams->mMinSafetyBevelEdgeWarning);
    phase->SetMinSafetyBevelEdge(MinSafetyBevelEdge());
}

void NPlanBuilder::AddPausingPhase(NCyclePhase*& holder) {
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Preparing Pausing Phase");
    const double chuck = mCycleParams->GetFinishChuck();
    Append(holder, std::make_unique<NPausePhase>(&mFinalShape), 0.0, &chuck);
}

void NPlanBuilder::AddFinishingDataPhase(NCyclePhase*& holder) {
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Preparing Finishing Data Phase");
    const double chuck = mCycleParams->GetFinishChuck();
    // The pointer only refers to the phase; the plan's list owns it. It stays good when the list
    // grows, because the list moves its owning pointers and not the phases.
    mFinishingDataPhase =
        Append(holder, std::make_unique<NDataPhase>(NPhaseType::kFinishingData, &mFinalShape, mEye),
               0.0, &chuck);
}

void NPlanBuilder::AppendSpiralPhase(NCyclePhase*& holder, int32_t type, int32_t flag, NTool* tool,
                                     NMaterialParams* materialParams, double ownCutOffset) {
    const double chuck = mCycleParams->GetFinishChuck();
    Append(
        holder,
        std::make_unique<NSpiralPhase>(type, &mFinalShape, tool, mEye, materialParams, flag != 0),
        ownCutOffset, &chuck);
}

// In the split form the finishing takes two spiral phases, otherwise one finishing phase. Without
// a tool at the chosen position nothing is added, not even the tool change.
void NPlanBuilder::AddFinishingPhase(NCyclePhase*& holder) {
    const int32_t position =
        mEye->IsFullRimFrame() ? mEye->GetFinishingCutter() : mEye->GetFinishingTool();
    NTool* tool = ToolAt(position);
    if (tool == nullptr) {
        return;
    }
    const double chuck = mCycleParams->GetFinishChuck();
    AddToolChangePhase(holder, position, chuck);
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Preparing Finishing Phase (Tool = %d)", position);
    if (SplitForm()) {
        // The first pass stands off by the rough differential and the partial pass after it by 0.
        AppendSpiralPhase(holder, NPhaseType::kFinishing, 0, tool,
                          mCycleParams->GetMaterialParams(position),
                          mCycleParams->GetRoughDifferential());
        // An installed cutter is preferred, the other kind is the fallback, and with neither the
        // first pass stands alone. If the partial tool is the one already in use,
        // AddToolChangePhase adds nothing.
        NTool* partial = mTools->GetInstalledCutter();
        if (partial == nullptr) {
            partial = mTools->GetInstalledCorvanTool();
        }
        if (partial != nullptr) {
            AddToolChangePhase(holder, partial->GetPosition(), chuck);
            AppendSpiralPhase(holder, NPhaseType::kPartialFinishing, 1, partial,
                              mCycleParams->GetMaterialParams(partial->GetPosition()), 0.0);
        }
        return;
    }
    const NMaterialParams* material = mCycleParams->GetMaterialParams(position);
    // Material parameters may be missing for a position, and the cut offset is then 0. Unlike the
    // spiral phases, this one is appended without a chuck pressure.
    Append(holder,
           std::make_unique<NFinishingPhase>(
               CreateSpiralParameters(NPhaseType::kFinishing, position), &mFinalShape),
           material != nullptr ? material->GetFinishRoughDifferential() : 0.0, nullptr);
}

// Method 0 polishes dry, 1 wet, and 2 does both, dry before wet. The two share one tool, so a
// single change in front serves them both.
void NPlanBuilder::AddPolishingPhases(NCyclePhase*& holder) {
    const int32_t position = mEye->GetPolishingTool();
    NTool* tool = ToolAt(position);
    if (tool == nullptr) {
        return;
    }
    const double chuck = mCycleParams->GetFinishChuck();
    AddToolChangePhase(holder, position, chuck);
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Preparing Polishing Phase");
    NMaterialParams* material = mCycleParams->GetMaterialParams(position);
    const int32_t method = mEye->GetPolishingMethod();
    // The line is a log format and must hold one %d for the tool position. In the split form only
    // the full pass gets the take-off and the partial pass gets 0; otherwise the single phase gets
    // it.
    auto add = [&](int32_t type, int32_t partialType, double takeOff, const char* line) {
        NLog::Write(mLog, NLogCategory::Tpl, 4, line, position);
        if (SplitForm()) {
            AppendSpiralPhase(holder, type, 0, tool, material, takeOff);
            AppendSpiralPhase(holder, partialType, 1, tool, material, 0.0);
        } else {
            Append(holder,
                   std::make_unique<NPolishingPhase>(CreateSpiralParameters(type, position),
                                                     &mFinalShape),
                   takeOff, nullptr);
        }
    };
    if (method == 0 || method == 2) {
        add(NPhaseType::kDryPolishing, NPhaseType::kPartialDryPolishing,
            material != nullptr ? material->GetDryPolishTakeOff() : 0.0,
            "Preparing Dry Polishing Phase (Tool = %d)");
    }
    if (method == 1 || method == 2) {
        add(NPhaseType::kWetPolishing, NPhaseType::kPartialWetPolishing,
            material != nullptr ? material->GetWetPolishTakeOff() : 0.0,
            "Preparing Wet Polishing Phase (Tool = %d)");
    }
}

// Cuts the back before the front with one tool change for both. The change comes after the test
// for work to do, so a lens without safety bevels does not fetch the tool.
void NPlanBuilder::AddSafetyBevelingPhases(NCyclePhase*& holder) {
    const int32_t position = mEye->GetSafetyBevelingTool();
    NTool* tool = ToolAt(position);
    if (tool == nullptr) {
        return;
    }
    const NEdge* edge = mEye->GetFinishedLens()->GetEdge();
    const bool back = NeedsBackSafetyBevel();
    const bool front = edge != nullptr && edge->HasFrontSafetyBevel();
    if (!back && !front) {
        return;
    }
    const double chuck = mCycleParams->GetFinishChuck();
    AddToolChangePhase(holder, position, chuck);
    NMaterialParams* material = mCycleParams->GetMaterialParams(position);
    const double minimum = MinSafetyBevelEdge();
    auto add = [&](int32_t type, int32_t partialType, const char* line, bool isBack) {
        NLog::Write(mLog, NLogCategory::Tpl, 4, line, position);
        if (SplitForm()) {
            AppendSpiralPhase(holder, type, 0, tool, material, 0.0);
            // Has to be set before the partial phase is appended: the call at the end of the
            // lambda reaches only the last phase of the list, which by then is the partial one.
            mPhases.back()->SetMinSafetyBevelEdge(minimum);
            AppendSpiralPhase(holder, partialType, 1, tool, material, 0.0);
        } else if (isBack) {
            Append(holder,
                   std::make_unique<NBackSBPhase>(CreateSpiralParameters(type, position),
                                                  &mFinalShape),
                   0.0, &chuck);
        } else {
            Append(holder,
                   std::make_unique<NFrontSBPhase>(CreateSpiralParameters(type, position),
                                                   &mFinalShape),
                   0.0, &chuck);
        }
        mPhases.back()->SetMinSafetyBevelEdge(minimum);
    };
    if (back) {
        add(NPhaseType::kBackSafetyBevel, NPhaseType::kPartialBackSafetyBevel,
            "Preparing Back Safety Beveling Phase (Tool = %d)", true);
    }
    if (front) {
        add(NPhaseType::kFrontSafetyBevel, NPhaseType::kPartialFrontSafetyBevel,
            "Preparing Front Safety Beveling Phase (Tool = %d)", false);
    }
}

// A custom frame that is enabled and has elements gets a partial groove, any other lens a full
// one. Both phases are linked and added to the list by hand instead of through Append, and only
// the partial one is given a chuck pressure here.
void NPlanBuilder::AddGroovingPhase(NCyclePhase*& holder) {
    const int32_t position = mEye->GetGroovingTool();
    NTool* tool = ToolAt(position);
    if (tool == nullptr) {
        return;
    }
    const double chuck = mCycleParams->GetFinishChuck();
    AddToolChangePhase(holder, position, chuck);
    const NCustomFrame* frame = mEye->GetFinishedLens()->GetCustomFrame();
    if (frame != nullptr && frame->HasElements() && frame->IsEnabled()) {
        NLog::Write(mLog, NLogCategory::Tpl, 4, "Preparing Partial Grooving Phase (Tool = %d)",
                    position);
        auto phase =
            std::make_unique<NSpiralPhase>(NPhaseType::kPartialGrooving, &mFinalShape, tool, mEye,
                                           mCycleParams->GetMaterialParams(position), false);
        const NEdge* edge = mEye->GetFinishedLens()->GetEdge();
        phase->SetGrooveWidth(edge != nullptr ? edge->GetGrooveWidth() : 0.0);
        // The plain pointer is taken for the calls that follow; linking has to come before the
        // move below, which leaves phase empty.
        NCyclePhase* raw = phase.get();
        raw->LinkAfter(holder);
        raw->SetChuckPressure(chuck);
        mPhases.push_back(std::move(phase));
        return;
    }
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Preparing Grooving Phase (Tool = %d)", position);
    auto phase = std::make_unique<NGroovingPhase>(
        CreateSpiralParameters(NPhaseType::kGrooving, position), &mFinalShape);
    phase->LinkAfter(holder);
    mPhases.push_back(std::move(phase));
}

// Adds one phase for each usable shelf segment after a single tool change. The phases are made
// from segments that live in the plan, so mShelfSegments must be final by now.
void NPlanBuilder::AddShelvingPhases(NCyclePhase*& holder) {
    const int32_t position = mEye->GetShelvingTool();
    if (ToolAt(position) == nullptr) {
        return;
    }
    AddToolChangePhase(holder, position, mCycleParams->GetFinishChuck());
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Shelf Segment Count = %d",
                static_cast<int>(mShelfSegments.size()));
    // Marked before the segments are looked at, so it is also set when every one of them is
    // skipped.
    mEye->GetFinishedLens()->SetShelfPathDone(true);
    for (size_t i = 0; i < mShelfSegments.size(); ++i) {
        const NShape& segment = mShelfSegments[i];
        // Three points or fewer do not make a path. The numbering still counts a skipped segment:
        // if the first is dropped, the next is logged and handed on as number 2.
        if (segment.size() <= 3) {
            NLog::Write(mLog, NLogCategory::Tpl, 4,
                        "Only %d point(s) defined for shelf ... skipping.",
                        static_cast<int>(segment.size()));
            continue;
        }
        NLog::Write(mLog, NLogCategory::Tpl, 4, "Preparing Shelving Phase #%d (Tool = %d)",
                    static_cast<int>(i + 1), position);
        std::unique_ptr<NCyclePhase> phase;
        // Only an open shelf needs to know which segment it is, so the number goes to the
        // segmented phase alone.
        if (mShelfOpen) {
            phase = std::make_unique<NSegmentedShelvingPhase>(
                CreateSpiralParameters(NPhaseType::kSegmentedShelving, position), segment,
                static_cast<int32_t>(i + 1));
        } else {
            phase = std::make_unique<NShelvingPhase>(
                CreateSpiralParameters(NPhaseType::kShelving, position), segment);
        }
        phase->LinkAfter(holder);
        mPhases.push_back(std::move(phase));
    }
}

// Adds a drilling phase for each feature that needs cutting, in the lens's order. The verify phase
// and the tool change wait for the first such feature, so a lens whose features are all skipped
// gets neither. With three features and the first skipped, the plan gets verify, tool change, #2
// and #3.
void NPlanBuilder::AddDrillingPhases(NCyclePhase*& holder) {
    const int32_t position = mEye->GetDrillingTool();
    if (ToolAt(position) == nullptr) {
        return;
    }
    const double chuck = mCycleParams->GetFinishChuck();
    NLens& lens = *mEye->GetFinishedLens();
    bool first = true;
    for (int32_t i = 0; i < lens.GetDrillFeatureCount(); ++i) {
        const NDrillFeature* feature = lens.GetDrillFeature(i);
        if (feature == nullptr || !feature->IsCutNeeded()) {
            NLog::Write(mLog, NLogCategory::Tpl, 4,
                        "Skipping drill feature ... Type = NONE, or don't need to cut.");
            continue;
        }
        if (first) {
            NLog::Write(mLog, NLogCategory::Tpl, 4, "Preparing Verify Drilling Phase");
            Append(holder,
                   std::make_unique<NVerifyDrillPhase>(
                       &mFinalShape, &mShelfShape,
                       CreateSpiralParameters(NPhaseType::kDrilling, position)),
                   0.0, &chuck);
            // Comes after the verify phase, so the drilling tool is fetched only once that phase
            // has had its turn.
            AddToolChangePhase(holder, position, chuck);
            first = false;
        }
        NLog::Write(mLog, NLogCategory::Tpl, 4, "Preparing Drilling Phase #%d (Tool = %d)",
                    static_cast<int>(i + 1), position);
        Append(holder,
               std::make_unique<NDrillingPhase>(
                   CreateSpiralParameters(NPhaseType::kDrilling, position), &mFinalShape, *feature),
               0.0, &chuck);
    }
}

// Both numbers are X positions, the start and the end of a slot along Y = 0. The calls in
// BuildPhaseList give 10 to 15 before the roughing and 2 to 7 after all other phases; at a
// diameter of 1 the two slots stay clear of each other.
void NPlanBuilder::AddSlippageTestDrillingPhase(NCyclePhase*& holder, double x, double y) {
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Preparing Slippage Test Drilling Phase (%0.2f,%0.2f",
                x, y);
    // The tool comes from the list of tools and not from the eye, because the test does not depend
    // on the job having a drilling tool. Without a drill mill the plan goes on without these
    // slots.
    NTool* drillMill = mTools != nullptr ? mTools->GetInstalledDrillMill() : nullptr;
    if (drillMill == nullptr) {
        NLog::Write(mLog, NLogCategory::Tpl, 2, "No DrillMill installed!");
        return;
    }
    const int32_t position = drillMill->GetPosition();
    const double chuck = mCycleParams->GetFinishChuck();
    AddToolChangePhase(holder, position, chuck);
    // One slot for each side value, so a call adds two drilling phases behind one tool change.
    for (int32_t side : {'N', 'T'}) {
        NDrillFeature feature;
        feature.SetCoordinateSystem('E', true);
        feature.SetCoordinateSide(side);
        feature.SetHostFeatureType(1);
        feature.SetStartX(x);
        feature.SetStartY(0.0);
        feature.SetEndX(y);
        feature.SetEndY(0.0);
        feature.SetDiameter(1.0);
        feature.SetDepth(0);
        feature.SetAngleMode('A', true);
        feature.SetLateralAngle(0.0);
        feature.SetFeatureType(NDrillFeature::kSlot);
        Append(holder,
               std::make_unique<NDrillingPhase>(
                   CreateSpiralParameters(NPhaseType::kDrilling, position), &mFinalShape, feature),
               0.0, &chuck);
    }
}
