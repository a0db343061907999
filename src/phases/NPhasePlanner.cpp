// The plan of one eye: which phases the job needs, in which order, with the values each phase
// is given, and the passes over the finished plan (cut offsets, data file, collision tests).

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <sstream>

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
#include "src/phases/NShapeSmoothing.h"
#include "src/phases/NSimplePhases.h"
#include "src/phases/NSpiralParametersBuilder.h"
#include "src/phases/NSpiralPhase.h"
#include "src/phases/NVerifyDrillPhase.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/geometry/NAngle.h"

using namespace NShapeGeometry;

namespace {

// The classic locale keeps the decimal sign a point; a locale that writes a comma would split one
// number into two CSV columns. 12.5 comes out as "12.5000".
std::string CsvNumber(double v) {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s.setf(std::ios::fixed);
    s.precision(4);
    s << v;
    return s.str();
}

}  // namespace

// False for a missing tool list or an unset position too, so callers can pass whatever position
// the eye gives them.
bool NPlanBuilder::IsInstalled(int32_t position) const {
    return mTools != nullptr && position != NListOfTools::kUnset &&
           mTools->IsPositionUsed(position);
}

// An unset or empty position gives null, so callers can test the tool and its presence in one
// step.
NTool* NPlanBuilder::ToolAt(int32_t position) const {
    return IsInstalled(position) ? mTools->GetToolAtPosition(position) : nullptr;
}

bool NPlanBuilder::ProbingAllowed() const {
    return !mCycleParams->IsPatternMaterial() && !mCycleParams->IsLensSimulation();
}

// All four conditions must hold; a lens without a custom frame simply answers false.
bool NPlanBuilder::SplitForm() const {
    const NCustomFrame* frame = mEye->GetFinishedLens()->GetCustomFrame();
    return frame != nullptr && frame->HasElements() && frame->HasBevelElement() &&
           frame->IsEnabled();
}

// Fills in the tool and the material values that belong to the position. The leading :: is needed:
// inside the class the member's own name hides the free function of the same name.
std::unique_ptr<NSpiralParameters> NPlanBuilder::CreateSpiralParameters(int32_t phaseType,
                                                                        int32_t position) {
    return ::CreateSpiralParameters(phaseType, mEye, ToolAt(position),
                                    mCycleParams->GetMaterialParams(position), mCycleParams);
}

// Takes ownership of the phase and hands back a plain pointer, which stays valid while mPhases
// holds the phase. That pointer is read before the move, because the move empties the unique_ptr.
// A null chuckPressure leaves the phase's own pressure as it was.
NCyclePhase* NPlanBuilder::Append(NCyclePhase*& holder, std::unique_ptr<NCyclePhase> phase,
                                  double ownCutOffset, const double* chuckPressure) {
    NCyclePhase* raw = phase.get();
    raw->SetOwnCutOffset(ownCutOffset);
    raw->LinkAfter(holder);
    if (chuckPressure != nullptr) {
        raw->SetChuckPressure(*chuckPressure);
    }
    mPhases.push_back(std::move(phase));
    return raw;
}

// The order of steps matters: the roughing check compares the blank phase and final shape made
// just before it, and the phase list is linked on from the blank phase. The cut offsets and
// collision tests come last because they need the complete list.
void NPlanBuilder::PlanPhases() {
    // The steps below use the eye, both lenses and the cycle parameters without testing them
    // again, so a missing one ends planning here with kNoPlan and no phases built.
    if (mEye == nullptr || mCycleParams == nullptr || mEye->GetFinishedLens() == nullptr ||
        mEye->GetBlankLens() == nullptr) {
        SetErrorCode(kNoPlan);
        return;
    }
    const uint32_t start = GetMilliseconds();
    mFinalShape.clear();
    mShelfSegments.clear();
    NLens& finished = *mEye->GetFinishedLens();
    MakeBlankAndFinalShape(finished, *mEye->GetBlankLens());
    CheckRoughingNeeded();
    PrepareShelf(finished);
    mLastToolPosition = -1;
    // A pattern is treated as flat, with base curve 0 on both sides. These values are written into
    // the eye's own finished lens, not a copy, and must be in place before the phases are built
    // from it.
    if (mCycleParams->IsPatternMaterial()) {
        finished.GetFrontCurve()->SetBaseCurve(0.0);
        finished.GetBackCurve()->SetBaseCurve(0.0);
        finished.SetCenterThicknessOr(3.0, NUtils::kUnsetReal);
    }

    NCyclePhase* holder = mBlankPhase.get();
    BuildPhaseList(holder, mCycleParams->GetOperationMode() == kSlippageTest);
    PassOverPlan(finished);
    DumpPhaseTable();
    NLog::Write(mLog, NLogCategory::Tpl, 6,
                "Completed determination of required cycle phases (%0.3fs).",
                GetElapsedMilliseconds(start) * 0.001);
}

// Every outline the plan cuts to is densified, put in angle order and sized alike.
void NPlanBuilder::PrepareForCutting(NEdge& edge) const {
    edge.Densify();
    edge.Normalize();
    edge.SetSize(static_cast<float>(mCycleParams->GetTraceSizeAdj()),
                 mCycleParams->GetTraceSizeAdjFlag());
}

// Builds the blank phase from the blank's mirrored outline, and mFinalShape from the finished
// lens's mirrored outline after smoothing. Both go through PrepareForCutting, so their radii can
// be compared angle by angle later.
void NPlanBuilder::MakeBlankAndFinalShape(NLens& finished, NLens& blank) {
    {
        NEdge edge;
        if (blank.GetEdge() != nullptr && blank.GetEdge()->GetShape() != nullptr) {
            edge.SetShapeMirrored(*blank.GetEdge()->GetShape());
        }
        PrepareForCutting(edge);
        mBlankPhase = std::make_unique<NBlankPhase>(edge, mEye->IsRecut());
    }
    {
        NEdge edge;
        if (finished.GetEdge() != nullptr) {
            edge.CopyMirrored(*finished.GetEdge());
        }
        PrepareForCutting(edge);
        for (uint32_t i = 0; i < edge.GetPointCount(); ++i) {
            // The scaled point already includes the size adjustment, so mFinalShape holds radii at
            // cutting size. Polar values become X and Y here: radius 20 at 90 degrees gives (0,
            // 20).
            const NPoint2D p = edge.GetScaledPoint(i);
            NPoint q;
            q.SetXY(p.GetRadius() * std::cos(p.GetAngle()), p.GetRadius() * std::sin(p.GetAngle()));
            q.SetIndex(static_cast<int32_t>(i));
            mFinalShape.push_back(q);
        }
        // The copy has to be taken before SmoothShape, which changes mFinalShape in place; the CSV
        // dump below sets both outlines side by side.
        const NShape original = mFinalShape;
        const auto extents = NShapeSmoothing::SmoothShape(mFinalShape);
        NLog::Write(mLog, NLogCategory::Tpl, 4, "Original Shape:  A=%0.3f, B=%0.3f, C=%0.3f",
                    extents.width0, extents.height0, extents.perimeter0);
        NLog::Write(mLog, NLogCategory::Tpl, 4, "Smoothed Shape:  A=%0.3f, B=%0.3f, C=%0.3f",
                    extents.width, extents.height, extents.perimeter);
        std::string csv = "Original,,Smoothed\nX,Y,X,Y\n";
        for (size_t i = 0; i < mFinalShape.size(); ++i) {
            // Should the smoothed outline have more points than the original, the surplus rows
            // show a default point on the original side instead of reading past its end.
            const NPoint& before = i < original.size() ? original[i] : NPoint();
            csv += CsvNumber(before.GetX()) + "," + CsvNumber(before.GetY()) + "," +
                   CsvNumber(mFinalShape[i].GetX()) + "," + CsvNumber(mFinalShape[i].GetY()) + "\n";
        }
        mDebugDump.Write("", "SmoothedShape.csv", csv);
        NListOfPoint2D* points = edge.GetShape();
        // Smoothed radii are at cutting size, so they are divided by the scale before going back
        // into the edge: at scale 1.02 a radius of 25.5 is stored as 25.0. A scale of 0 counts as
        // 1 to avoid dividing by zero.
        const double scale = edge.GetSizeScale() != 0.0 ? edge.GetSizeScale() : 1.0;
        for (size_t i = 0; points != nullptr && i < mFinalShape.size() && i < points->GetCount();
             ++i) {
            NPoint2D smoothed = *points->GetPoint(static_cast<uint32_t>(i));
            smoothed.SetRadius(mFinalShape[i].GetRadius() / scale);
            smoothed.SetAngle(NormalizeRadians(mFinalShape[i].GetAngle()));
            points->SetPoint(static_cast<uint32_t>(i), smoothed);
        }
        // Measured only after the smoothed points are back in the edge, so the figure describes
        // the smoothed outline.
        NLog::Write(mLog, NLogCategory::Tpl, 7, "Final Shape PostSmooth Roughness: %0.4f",
                    edge.GetRoughness());
    }
}

// Compares both outlines at each whole degree and stops at the first one where the blank stands
// out by more than 2.0. A final radius of 28 with a blank radius of 31 needs roughing (30 < 31);
// with a blank radius of 30 it does not. Angles where either radius reaches kFltMax do not count.
void NPlanBuilder::CheckRoughingNeeded() {
    mRoughingNeeded = false;
    {
        NShape blankShape;
        mBlankPhase->GetFinishedShape(blankShape);
        for (int d = 0; d < 360 && !mRoughingNeeded; ++d) {
            const double a = d * kPi / 180.0;
            const double finalRadius = RadiusAtAngle(mFinalShape, a);
            const double blankRadius = RadiusAtAngle(blankShape, a);
            mRoughingNeeded =
                finalRadius < kFltMax && blankRadius < kFltMax && finalRadius + 2.0 < blankRadius;
        }
    }
}

// Points of radius 0 are kept in mShelfShape, since SplitShelf reads them as the gaps between
// shelf segments. Without a shelving tool the shape is still filled but not split.
void NPlanBuilder::PrepareShelf(NLens& finished) {
    mShelfShape.clear();
    if (finished.GetShelf() != nullptr && finished.GetShelf()->GetPointCount() > 0) {
        NEdge edge;
        edge.CopyMirrored(*finished.GetShelf());
        PrepareForCutting(edge);
        for (uint32_t i = 0; i < edge.GetPointCount(); ++i) {
            const NPoint2D p = edge.GetScaledPoint(i);
            NPoint q;
            q.SetPolar(p.GetRadius(), p.GetAngle());
            mShelfShape.push_back(q);
        }
    }
    if (NTool* shelving = ToolAt(mEye->GetShelvingTool())) {
        // The narrowest segment allowed is one tool diameter wide.
        SplitShelf(2.0 * shelving->GetRadius());
    }
}

// The passes over the finished list: cut offsets from the last phase back, data file, checker
// and settings, then the collision tests in order (a probing's second execution is not tested).
void NPlanBuilder::PassOverPlan(NLens& finished) {
    // The data file must be set before the phase reads from it.
    if (mFinishingDataPhase != nullptr) {
        mFinishingDataPhase->SetDataFile(mDataFileName, mDataFileSide);
        mFinishingDataPhase->ReadFinishingData();
    }
    double running = 0.0;
    // Runs backwards because each phase is given the value returned by the phase that follows it;
    // the last phase starts from 0. The same pass hands out the checker and cycle parameters, so
    // it must be finished before the collision tests below.
    for (auto it = mPhases.rbegin(); it != mPhases.rend(); ++it) {
        NCyclePhase& phase = **it;
        running = phase.SetCutOffset(running);
        // With 10 drill features a drilling phase still gets the data file name; from 11 on it
        // gets an empty one.
        const bool manyHoles =
            phase.GetBaseType() == NPhaseType::kDrilling && finished.GetDrillFeatureCount() > 10;
        phase.SetDataFile(manyHoles ? std::string() : mDataFileName, mDataFileSide);
        phase.SetCollisionChecker(mCollisionChecker);
        phase.SetProgressCallback(mProgressCallback);
        phase.SetCycleParams(mCycleParams);
        phase.SetDebugDump(mDebugDump);
        // The first step of the reversed loop is the last phase of the plan, so the document is
        // cleared through that phase alone.
        if (it == mPhases.rbegin()) {
            phase.ClearDataDocument();
        }
    }
    bool skip = false;
    for (size_t i = 0; i < mPhases.size(); ++i) {
        NCyclePhase& phase = *mPhases[i];
        phase.SetSequenceIndex(static_cast<int32_t>(i));
        if (!skip) {
            // The first failing test sets the error and ends the loop; the phases after it are
            // neither tested nor given a sequence index.
            const int32_t result = phase.CheckCollisions();
            if (result != 0) {
                SetErrorCode(result);
                break;
            }
        }
        const int32_t type = phase.GetType();
        // Decides whether the next phase is tested. For kProbing, kExecProbing1, kExecProbing2 the
        // first is tested and sets skip, the second is passed over and keeps it, the third is
        // passed over and clears it, so the phase after them is tested again.
        skip = ((type == NPhaseType::kProbing || type == NPhaseType::kExecProbing2) && !skip) ||
               (type == NPhaseType::kExecProbing1 && skip);
    }
}

// Cuts the closed ring of shelf points into runs of positive radius, one per segment. A shelf
// without gaps becomes a single segment with mShelfOpen false; a ring of zero radii only gives no
// segments but leaves mShelfOpen true.
void NPlanBuilder::SplitShelf(double minimumWidth) {
    mShelfOpen = false;
    mShelfSegments.clear();
    const size_t n = mShelfShape.size();
    if (n == 0) {
        return;
    }
    bool inside = mShelfShape[0].GetRadius() > 0.0;
    bool nonEmpty = false;
    size_t count = 0;
    long firstStart = -1;
    for (size_t i = 0; i < n; ++i) {
        const bool positive = mShelfShape[i].GetRadius() > 0.0;
        nonEmpty = nonEmpty || positive;
        if (inside && !positive) {
            inside = false;
            mShelfOpen = true;
        } else if (!inside && positive) {
            // A segment is counted where the radius goes from zero to positive. One already
            // running at index 0 is not counted here: it is either the tail of a segment that
            // starts later in the list, or the only one, which the check after the loop covers.
            inside = true;
            ++count;
            if (firstStart == -1) {
                firstStart = static_cast<long>(i);
            }
        } else if (!inside && !positive) {
            mShelfOpen = true;
        }
    }
    if ((inside || mShelfOpen) && count == 0 && nonEmpty) {
        count = 1;
    }
    if (count == 0) {
        return;
    }
    mShelfSegments.assign(count, NShape());
    // Starting at the first rise keeps a segment that crosses the end of the list in one piece.
    // With radii 5, 5, 0, 0, 5, 5 the start is index 4, and the single segment takes points 4, 5,
    // 0, 1.
    const size_t s0 = firstStart < 0 ? 0 : static_cast<size_t>(firstStart);
    size_t segment = 0;
    bool wrapped = false;
    bool previousPositive = false;
    for (size_t k = 0, i = s0; segment < count; ++k) {
        if (i >= n) {
            // Going round to index 0 makes sense just once, and only while a segment is still open
            // at the end of the list. With a start at 0 every point has already been seen.
            if (wrapped || !previousPositive || s0 == 0) {
                break;
            }
            wrapped = true;
            i = 0;
        }
        const NPoint& p = mShelfShape[i];
        if (p.GetRadius() > 0.0) {
            NPoint q;
            q.SetPolar(p.GetRadius(), p.GetAngle());
            q.SetIndex(static_cast<int32_t>(mShelfSegments[segment].size()));
            mShelfSegments[segment].push_back(q);
            previousPositive = true;
        } else {
            if (previousPositive) {
                ++segment;
            }
            previousPositive = false;
        }
        ++i;
        if (k > 2 * n) {
            break;
        }
    }
    // A closed shelf has no ends, so there is nothing to trim or measure.
    if (!mShelfOpen) {
        return;
    }
    for (NShape& seg : mShelfSegments) {
        // Repeated points are dropped at both ends, but a segment is never trimmed below four
        // points.
        while (seg.size() >= 5 && seg[0].EqualsXY(seg[1])) {
            seg.erase(seg.begin());
        }
        while (seg.size() >= 5 && seg[seg.size() - 1].EqualsXY(seg[seg.size() - 2])) {
            seg.pop_back();
        }
        // Width is the straight distance between the first and last point. With a tool radius of
        // 1.5 the minimum is 3.0, so ends 2.8 apart stop with kShelfTooNarrow.
        if (seg.size() >= 2 && std::hypot(seg.front().GetX() - seg.back().GetX(),
                                          seg.front().GetY() - seg.back().GetY()) < minimumWidth) {
            SetErrorCode(kShelfTooNarrow);
            return;
        }
    }
    // Points erased at the front leave the indices starting above 0, so they are numbered again.
    for (NShape& seg : mShelfSegments) {
        for (size_t k = 0; k < seg.size(); ++k) {
            seg[k].SetIndex(static_cast<int32_t>(k));
        }
    }
}

// Answers true whenever it can't be shown that finishing may be left out: for a first cut, and
// when the data to compare is missing. Otherwise a recut needs finishing only if its size change
// is more than polishing takes off.
bool NPlanBuilder::NeedsFinishing() const {
    if (mEye == nullptr || !mEye->IsRecut() || mBlankPhase == nullptr || mTools == nullptr ||
        mCycleParams == nullptr) {
        return true;
    }
    const NEdge* edge = mEye->GetFinishedLens()->GetEdge();
    if (edge != nullptr && NUtils::IsUnset(edge->GetCutSize())) {
        // No finishing of the edge ran to its end (a first cut stopped before it ended): the
        // recut finishes it, at any size.
        return true;
    }
    // Growth and shrinkage count alike. Without an edge the change is 0, which ends in false.
    const double change = edge != nullptr ? std::fabs(edge->GetSize() - edge->GetCutSize()) : 0.0;
    double allowance = 0.0;
    const int32_t polisher = mEye->GetPolishingTool();
    if (IsInstalled(polisher)) {
        const NMaterialParams* m = mCycleParams->GetMaterialParams(polisher);
        const int32_t method = mEye->GetPolishingMethod();
        // Method 0 counts the dry take-off, 1 the wet and 2 both, each by half. With take-offs of
        // 0.2 and 0.1, method 2 allows 0.15: a change of 0.1 is left to polishing, one of 0.2
        // needs finishing.
        if (m != nullptr && (method == 0 || method == 2)) {
            allowance += 0.5 * m->GetDryPolishTakeOff();
        }
        if (m != nullptr && (method == 1 || method == 2)) {
            allowance += 0.5 * m->GetWetPolishTakeOff();
        }
    }
    return change > 0.0 && change > allowance;
}

bool NPlanBuilder::NeedsBackSafetyBevel() const {
    const NEdge* edge = mEye->GetFinishedLens()->GetEdge();
    // With a shelving tool installed, the bevel is wanted only if the shelf leaves gaps. Without
    // one, SplitShelf does not run and mShelfOpen is not looked at.
    return edge != nullptr && edge->HasBackSafetyBevel() &&
           (!IsInstalled(mEye->GetShelvingTool()) || mShelfOpen);
}

// The last grooving phase wins even if polishing follows it: in finishing, grooving, dry
// polishing, the grooving phase writes the path. Only a plan without grooving falls back to its
// last finishing or polishing phase, and a plan with neither writes nothing.
void FlagLastFinishingPhase(const NPhasePlan& plan) {
    const auto& mPhases = plan.phases;
    NCyclePhase* chosen = nullptr;
    for (auto it = mPhases.rbegin(); it != mPhases.rend() && chosen == nullptr; ++it) {
        if ((*it)->GetBaseType() == NPhaseType::kGrooving) {
            chosen = it->get();
        }
    }
    for (auto it = mPhases.rbegin(); it != mPhases.rend() && chosen == nullptr; ++it) {
        const int32_t base = (*it)->GetBaseType();
        if (base == NPhaseType::kFinishing || base == NPhaseType::kDryPolishing ||
            base == NPhaseType::kWetPolishing) {
            chosen = it->get();
        }
    }
    if (chosen != nullptr) {
        chosen->WriteFinalToolPath();
    }
}

// Logs one line with a fixed column per kind of phase, blank where no tool was used. Tools 3 for
// roughing, 5 for finishing and 7 for drilling give ",3,5,,,,,,,7,". If several phases share a
// column, the last one's tool is shown; columns 5 and 6, counted from 0, stay blank.
void NPlanBuilder::DumpPhaseTable() {
    int32_t cells[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    for (const auto& phase : mPhases) {
        const NTool* tool = phase->GetTool();
        if (tool == nullptr) {
            continue;
        }
        int cell = -1;
        switch (phase->GetBaseType()) {
            case NPhaseType::kRoughing:
                cell = 0;
                break;
            case NPhaseType::kFinishing:
                cell = 1;
                break;
            case NPhaseType::kGrooving:
                cell = 2;
                break;
            case NPhaseType::kDryPolishing:
            case NPhaseType::kWetPolishing:
                cell = 3;
                break;
            case NPhaseType::kBackSafetyBevel:
            case NPhaseType::kFrontSafetyBevel:
                cell = 4;
                break;
            case NPhaseType::kShelving:
            case NPhaseType::kSegmentedShelving:
                cell = 7;
                break;
            case NPhaseType::kDrilling:
                cell = 8;
                break;
            default:
                break;
        }
        if (cell >= 0) {
            cells[cell] = tool->GetToolId();
        }
    }
    std::string text[9];
    for (int k = 0; k < 9; ++k) {
        text[k] = cells[k] < 0 ? std::string() : std::to_string(cells[k]);
    }
    NLog::Write(mLog, NLogCategory::Tools, 4, ",%s,%s,%s,%s,%s,%s,%s,%s,%s,", text[0].c_str(),
                text[1].c_str(), text[2].c_str(), text[3].c_str(), text[4].c_str(), text[5].c_str(),
                text[6].c_str(), text[7].c_str(), text[8].c_str());
}

NPhasePlan::NPhasePlan() = default;
NPhasePlan::~NPhasePlan() = default;

// The builder is a temporary that fills the plan through a reference and is gone after the
// statement. The caller gets a plan object even when planning stopped early.
std::unique_ptr<NPhasePlan> MakePhasePlan(const NPlanInput& input) {
    auto plan = std::make_unique<NPhasePlan>();
    NPlanBuilder(input, *plan).PlanPhases();
    return plan;
}
