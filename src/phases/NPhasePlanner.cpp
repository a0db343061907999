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
#include "src/phases/NProbePhases.h"
#include "src/phases/NShapeSmoothing.h"
#include "src/phases/NSimplePhases.h"
#include "src/phases/NSpiralParametersBuilder.h"
#include "src/phases/NSpiralPhase.h"
#include "src/phases/NToolPathThread.h"
#include "src/phases/NVerifyDrillPhase.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/geometry/NAngle.h"

using namespace NShapeGeometry;

namespace {

constexpr double kFltMax = static_cast<double>(FLT_MAX);
constexpr int32_t kSlippageTest = 100;
constexpr double kFiveDegrees = 0.0872664626;

std::string CsvNumber(double v) {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s.setf(std::ios::fixed);
    s.precision(4);
    s << v;
    return s.str();
}

}  // namespace

bool NToolPathThread::IsInstalled(int32_t position) const {
    return mTools != nullptr && position != NListOfTools::kUnset &&
           mTools->IsPositionUsed(position);
}

NTool* NToolPathThread::ToolAt(int32_t position) const {
    return IsInstalled(position) ? mTools->GetToolAtPosition(position) : nullptr;
}

bool NToolPathThread::ProbingAllowed() const {
    return !mCycleParams->IsPatternMaterial() && !mCycleParams->IsLensSimulation();
}

bool NToolPathThread::SplitForm() const {
    const NCustomFrame* frame = mEye->GetFinishedLens()->GetCustomFrame();
    return frame != nullptr && frame->HasElements() && frame->HasBevelElement() &&
           frame->IsEnabled();
}

std::unique_ptr<NSpiralParameters> NToolPathThread::CreateSpiralParameters(int32_t phaseType,
                                                                           int32_t position) {
    return ::CreateSpiralParameters(phaseType, mEye, ToolAt(position),
                                    mCycleParams->GetMaterialParams(position), mCycleParams);
}

NCyclePhase* NToolPathThread::Append(NCyclePhase*& holder, std::unique_ptr<NCyclePhase> phase,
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

void NToolPathThread::PlanPhases() {
    if (mEye == nullptr || mCycleParams == nullptr || mEye->GetFinishedLens() == nullptr ||
        mEye->GetBlankLens() == nullptr) {
        SetErrorCode(kNoPlan);
        return;
    }
    const uint32_t start = GetMilliseconds();
    mFinalShape.clear();
    mShelfSegments.clear();
    NLens& finished = *mEye->GetFinishedLens();
    NLens& blank = *mEye->GetBlankLens();
    const float sizeAdjustment = static_cast<float>(mCycleParams->GetTraceSizeAdj());
    const int32_t sizeFormat = mCycleParams->GetTraceSizeAdjFlag();
    // Every outline the plan cuts to is densified, put in angle order and sized alike.
    const auto prepareForCutting = [&](NEdge& edge) {
        edge.Densify();
        edge.Normalize();
        edge.SetSize(sizeAdjustment, sizeFormat);
    };

    {
        NEdge edge;
        if (blank.GetEdge() != nullptr && blank.GetEdge()->GetShape() != nullptr) {
            edge.SetShapeMirrored(*blank.GetEdge()->GetShape());
        }
        prepareForCutting(edge);
        mBlankPhase = std::make_unique<NBlankPhase>(edge, mEye->IsRecut());
    }
    {
        NEdge edge;
        if (finished.GetEdge() != nullptr) {
            edge.CopyMirrored(*finished.GetEdge());
        }
        prepareForCutting(edge);
        for (uint32_t i = 0; i < edge.GetPointCount(); ++i) {
            const NPoint2D p = edge.GetScaledPoint(i);
            NPoint q;
            q.SetXY(p.GetRadius() * std::cos(p.GetAngle()), p.GetRadius() * std::sin(p.GetAngle()));
            q.SetIndex(static_cast<int32_t>(i));
            mFinalShape.push_back(q);
        }
        const NShape original = mFinalShape;
        const auto extents = NShapeSmoothing::SmoothShape(mFinalShape);
        NLog::Write(mLog, NLogCategory::Tpl, 4, "Original Shape:  A=%0.3f, B=%0.3f, C=%0.3f",
                    extents.width0, extents.height0, extents.perimeter0);
        NLog::Write(mLog, NLogCategory::Tpl, 4, "Smoothed Shape:  A=%0.3f, B=%0.3f, C=%0.3f",
                    extents.width, extents.height, extents.perimeter);
        std::string csv = "Original,,Smoothed\nX,Y,X,Y\n";
        for (size_t i = 0; i < mFinalShape.size(); ++i) {
            const NPoint& before = i < original.size() ? original[i] : NPoint();
            csv += CsvNumber(before.GetX()) + "," + CsvNumber(before.GetY()) + "," +
                   CsvNumber(mFinalShape[i].GetX()) + "," + CsvNumber(mFinalShape[i].GetY()) + "\n";
        }
        mDebugDump.Write("", "SmoothedShape.csv", csv);
        NListOfPoint2D* points = edge.GetShape();
        const double scale = edge.GetSizeScale() != 0.0 ? edge.GetSizeScale() : 1.0;
        for (size_t i = 0; points != nullptr && i < mFinalShape.size() && i < points->GetCount();
             ++i) {
            NPoint2D smoothed = *points->GetPoint(static_cast<uint32_t>(i));
            smoothed.SetRadius(mFinalShape[i].GetRadius() / scale);
            smoothed.SetAngle(NormalizeRadians(mFinalShape[i].GetAngle()));
            points->SetPoint(static_cast<uint32_t>(i), smoothed);
        }
        NLog::Write(mLog, NLogCategory::Tpl, 7, "Final Shape PostSmooth Roughness: %0.4f",
                    edge.GetRoughness());
    }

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

    mShelfShape.clear();
    if (finished.GetShelf() != nullptr && finished.GetShelf()->GetPointCount() > 0) {
        NEdge edge;
        edge.CopyMirrored(*finished.GetShelf());
        prepareForCutting(edge);
        for (uint32_t i = 0; i < edge.GetPointCount(); ++i) {
            const NPoint2D p = edge.GetScaledPoint(i);
            NPoint q;
            q.SetPolar(p.GetRadius(), p.GetAngle());
            mShelfShape.push_back(q);
        }
    }
    if (NTool* shelving = ToolAt(mEye->GetShelvingTool())) {
        SplitShelf(2.0 * shelving->GetRadius());
    }
    mLastToolPosition = -1;
    if (mCycleParams->IsPatternMaterial()) {
        finished.GetFrontCurve()->SetBaseCurve(0.0);
        finished.GetBackCurve()->SetBaseCurve(0.0);
        finished.SetCenterThicknessOr(3.0, NUtils::kUnsetReal);
    }

    NCyclePhase* holder = mBlankPhase.get();
    BuildPhaseList(holder, mCycleParams->GetOperationMode() == kSlippageTest);

    if (mFinishingDataPhase != nullptr) {
        mFinishingDataPhase->SetDataFile(mDataFileName, mDataFileSide);
        mFinishingDataPhase->ReadFinishingData();
    }
    double running = 0.0;
    for (auto it = mPhases.rbegin(); it != mPhases.rend(); ++it) {
        NCyclePhase& phase = **it;
        running = phase.SetCutOffset(running);
        const bool manyHoles =
            phase.GetBaseType() == NPhaseType::kDrilling && finished.GetDrillFeatureCount() > 10;
        phase.SetDataFile(manyHoles ? std::string() : mDataFileName, mDataFileSide);
        phase.SetCollisionChecker(mCollisionChecker);
        phase.SetProgressCallback(mProgressCallback);
        phase.SetCycleParams(mCycleParams);
        phase.SetDebugDump(mDebugDump);
        if (it == mPhases.rbegin()) {
            phase.ClearDataDocument();
        }
    }
    bool skip = false;
    for (size_t i = 0; i < mPhases.size(); ++i) {
        NCyclePhase& phase = *mPhases[i];
        phase.SetSequenceIndex(static_cast<int32_t>(i));
        if (!skip) {
            const int32_t result = phase.CheckCollisions();
            if (result != 0) {
                SetErrorCode(result);
                break;
            }
        }
        const int32_t type = phase.GetType();
        skip = ((type == NPhaseType::kProbing || type == NPhaseType::kExecProbing2) && !skip) ||
               (type == NPhaseType::kExecProbing1 && skip);
    }
    DumpPhaseTable();
    NLog::Write(mLog, NLogCategory::Tpl, 6,
                "Completed determination of required cycle phases (%0.3fs).",
                GetElapsedMilliseconds(start) * 0.001);
}

void NToolPathThread::BuildPhaseList(NCyclePhase*& holder, bool slippageTest) {
    const int32_t p = mCycleParams->GetProbeFirst();
    const bool probing = ProbingAllowed();
    if (p == 0 || mCycleParams->GetUseProbeBlankOffset()) {
        AddInitialProbingPhase(holder);
    }
    if (slippageTest) {
        AddSlippageTestDrillingPhase(holder, 10.0, 15.0);
    }
    if (probing && (p == 1 || p == 2)) {
        AddProbingPhase(holder);
        AddVerifyBevelPhase(holder);
        AddVerifyGroovePhase(holder);
        AddVerifySafetyBevelPhase(holder);
    }
    AddRoughingPhase(holder);
    if (p == 0 || (p == 2 && mRoughingNeeded)) {
        AddProbingPhase(holder);
    }
    if (probing && p == 0) {
        AddVerifyBevelPhase(holder);
        AddVerifyGroovePhase(holder);
        AddVerifySafetyBevelPhase(holder);
    }
    if (!mEye->IsRecut()) {
        AddPausingPhase(holder);
    }
    const bool needsFinishing = NeedsFinishing();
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

void NToolPathThread::AddToolChangePhase(NCyclePhase*& holder, int32_t position,
                                         double chuckPressure) {
    NTool* tool = ToolAt(position);
    if (tool == nullptr || tool->GetPosition() == mLastToolPosition) {
        return;
    }
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Preparing Tool Change Phase (Tool = %d)", position);
    Append(holder, std::make_unique<NToolChangePhase>(&mFinalShape, mEye, tool), 0.0,
           &chuckPressure);
    mLastToolPosition = tool->GetPosition();
    if (mFirstTool.load() == -1) {
        mFirstTool.store(position);
    }
}

void NToolPathThread::AppendInitialProbePhase(NCyclePhase*& holder, int32_t type, NTool* tool,
                                              int32_t pass) {
    if (!ProbingAllowed()) {
        return;
    }
    const double chuck = mCycleParams->GetFinishChuck();
    Append(holder,
           std::make_unique<NInitialProbePhase>(type, &mFinalShape, mEye, mCycleParams, tool,
                                                pass != 0),
           0.0, &chuck);
    if (mCycleParams->GetUseProbeBlankOffset()) {
        mPhases.back()->SetInitialProbeFlag(true);
    }
}

void NToolPathThread::AddInitialProbingPhase(NCyclePhase*& holder) {
    if (!IsInstalled(mEye->GetRoughingTool())) {
        return;
    }
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Preparing Initial Probing Phase");
    NTool* tool = ToolAt(mCycleParams->IsFullRimFrame() ? mEye->GetFinishingCutter()
                                                        : mEye->GetFinishingTool());
    AppendInitialProbePhase(holder, NPhaseType::kInitialProbing, tool, 0);
    AppendInitialProbePhase(holder, NPhaseType::kInitialProbing, tool, 1);
}

void NToolPathThread::AddRoughingPhase(NCyclePhase*& holder) {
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
    if (tool->GetType() == NToolType::Cutter) {
        NTool* cutter = ToolAt(mEye->GetFinishingCutter());
        NTool* finishing = ToolAt(mEye->GetFinishingTool());
        if (cutter != nullptr && mCycleParams->IsFullRimFrame()) {
            position = mEye->GetFinishingCutter();
        } else if (finishing != nullptr && finishing->GetType() == NToolType::Cutter) {
            position = mEye->GetFinishingTool();
        }
        tool = ToolAt(position);
    }
    const double chuck = mCycleParams->GetRoughChuck();
    AddToolChangePhase(holder, position, chuck);
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Preparing Roughing Phase (Tool = %d)", position);
    auto params = CreateSpiralParameters(NPhaseType::kRoughing, position);
    if (tool->IsDefined()) {
        Append(holder, std::make_unique<NRoughingPhase>(std::move(params), &mFinalShape), 0.0,
               &chuck);
    } else {
        Append(holder, std::make_unique<NCarvingPhase>(std::move(params), &mFinalShape), 0.0,
               &chuck);
    }
}

void NToolPathThread::AppendProbePhase(NCyclePhase*& holder, int32_t type, NTool* tool,
                                       int32_t pass) {
    mProbeShape = mFinalShape;
    const bool shelving = IsInstalled(mEye->GetShelvingTool());
    if (shelving) {
        mShelfProbeShape.clear();
        for (const NPoint& p : mFinalShape) {
            double m = 0.0;
            for (const NShape& segment : mShelfSegments) {
                if (segment.empty()) {
                    m = 0.0;
                    break;
                }
                int found = NShapeGeometry::kNoSegment;
                double r = RadiusAtAngle(segment, p.GetAngle(), &found);
                if (r >= kFltMax) {
                    continue;
                }
                const size_t k = static_cast<size_t>(found);
                if (AngleBetween(segment[k].GetAngle(),
                                 segment[(k + 1) % segment.size()].GetAngle()) > kFiveDegrees) {
                    r = 0.0;
                }
                if (r != 0.0 && (m == 0.0 || r < m)) {
                    m = r;
                }
            }
            NPoint q = p;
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

void NToolPathThread::AddProbingPhase(NCyclePhase*& holder) {
    if (!IsInstalled(mEye->GetRoughingTool()) || !ProbingAllowed()) {
        return;
    }
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Preparing Probing Phase");
    NTool* tool = ToolAt(mCycleParams->IsFullRimFrame() ? mEye->GetFinishingCutter()
                                                        : mEye->GetFinishingTool());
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

void NToolPathThread::AddVerifyBevelPhase(NCyclePhase*& holder) {
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Preparing Verify Bevel Phase");
    const double chuck = mCycleParams->GetFinishChuck();
    Append(holder, std::make_unique<NVerifyBevelPhase>(&mFinalShape, mEye), 0.0, &chuck);
}

void NToolPathThread::AddVerifyGroovePhase(NCyclePhase*& holder) {
    if (!IsInstalled(mEye->GetGroovingTool())) {
        return;
    }
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Preparing Verify Groove Phase");
    const double chuck = mCycleParams->GetFinishChuck();
    NCyclePhase* phase =
        Append(holder, std::make_unique<NVerifyGroovePhase>(&mFinalShape, mEye), 0.0, &chuck);
    phase->SetThinGrooveEdge(mCycleParams->GetThinGrooveEdge());
}

double NToolPathThread::MinSafetyBevelEdge() const {
    if (mCycleParams->IsFullRimFrame()) {
        return mCycleParams->mMinSafetyBevelEdgeBevel;
    }
    return IsInstalled(mEye->GetGroovingTool()) ? mCycleParams->mMinSafetyBevelEdgeGroove
                                                : mCycleParams->mMinSafetyBevelEdgeRimless;
}

void NToolPathThread::AddVerifySafetyBevelPhase(NCyclePhase*& holder) {
    if (!IsInstalled(mEye->GetSafetyBevelingTool())) {
        return;
    }
    const NEdge* edge = mEye->GetFinishedLens()->GetEdge();
    if (!NeedsBackSafetyBevel() && !(edge != nullptr && edge->HasFrontSafetyBevel())) {
        return;
    }
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Preparing Verify Safety Bevel Phase");
    const double chuck = mCycleParams->GetFinishChuck();
    const bool bevelled = mCycleParams->IsFullRimFrame() || IsInstalled(mEye->GetGroovingTool());
    NCyclePhase* phase =
        Append(holder, std::make_unique<NVerifySafetyBevelPhase>(&mFinalShape, mEye, bevelled), 0.0,
               &chuck);
    phase->SetSafetyBevelEdgeWarning(mCycleParams->mMinSafetyBevelEdgeWarning);
    phase->SetMinSafetyBevelEdge(MinSafetyBevelEdge());
}

void NToolPathThread::AddPausingPhase(NCyclePhase*& holder) {
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Preparing Pausing Phase");
    const double chuck = mCycleParams->GetFinishChuck();
    Append(holder, std::make_unique<NPausePhase>(&mFinalShape), 0.0, &chuck);
}

void NToolPathThread::AddFinishingDataPhase(NCyclePhase*& holder) {
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Preparing Finishing Data Phase");
    const double chuck = mCycleParams->GetFinishChuck();
    mFinishingDataPhase =
        Append(holder, std::make_unique<NDataPhase>(NPhaseType::kFinishingData, &mFinalShape, mEye),
               0.0, &chuck);
}

void NToolPathThread::AppendSpiralPhase(NCyclePhase*& holder, int32_t type, int32_t flag,
                                        NTool* tool, NMaterialParams* materialParams,
                                        double ownCutOffset) {
    const double chuck = mCycleParams->GetFinishChuck();
    Append(
        holder,
        std::make_unique<NSpiralPhase>(type, &mFinalShape, tool, mEye, materialParams, flag != 0),
        ownCutOffset, &chuck);
}

void NToolPathThread::AddFinishingPhase(NCyclePhase*& holder) {
    const int32_t position =
        mCycleParams->IsFullRimFrame() ? mEye->GetFinishingCutter() : mEye->GetFinishingTool();
    NTool* tool = ToolAt(position);
    if (tool == nullptr) {
        return;
    }
    const double chuck = mCycleParams->GetFinishChuck();
    AddToolChangePhase(holder, position, chuck);
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Preparing Finishing Phase (Tool = %d)", position);
    if (SplitForm()) {
        AppendSpiralPhase(holder, NPhaseType::kFinishing, 0, tool,
                          mCycleParams->GetMaterialParams(position),
                          mCycleParams->GetRoughDifferential());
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
    Append(holder,
           std::make_unique<NFinishingPhase>(
               CreateSpiralParameters(NPhaseType::kFinishing, position), &mFinalShape),
           material != nullptr ? material->GetFinishRoughDifferential() : 0.0, nullptr);
}

void NToolPathThread::AddPolishingPhases(NCyclePhase*& holder) {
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

void NToolPathThread::AddSafetyBevelingPhases(NCyclePhase*& holder) {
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

void NToolPathThread::AddGroovingPhase(NCyclePhase*& holder) {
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

void NToolPathThread::AddShelvingPhases(NCyclePhase*& holder) {
    const int32_t position = mEye->GetShelvingTool();
    if (ToolAt(position) == nullptr) {
        return;
    }
    AddToolChangePhase(holder, position, mCycleParams->GetFinishChuck());
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Shelf Segment Count = %d",
                static_cast<int>(mShelfSegments.size()));
    mEye->GetFinishedLens()->SetShelfPathDone(true);
    for (size_t i = 0; i < mShelfSegments.size(); ++i) {
        const NShape& segment = mShelfSegments[i];
        if (segment.size() <= 3) {
            NLog::Write(mLog, NLogCategory::Tpl, 4,
                        "Only %d point(s) defined for shelf ... skipping.",
                        static_cast<int>(segment.size()));
            continue;
        }
        NLog::Write(mLog, NLogCategory::Tpl, 4, "Preparing Shelving Phase #%d (Tool = %d)",
                    static_cast<int>(i + 1), position);
        std::unique_ptr<NCyclePhase> phase;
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

void NToolPathThread::AddDrillingPhases(NCyclePhase*& holder) {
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

void NToolPathThread::AddSlippageTestDrillingPhase(NCyclePhase*& holder, double x, double y) {
    NLog::Write(mLog, NLogCategory::Tpl, 4, "Preparing Slippage Test Drilling Phase (%0.2f,%0.2f",
                x, y);
    NTool* drillMill = mTools != nullptr ? mTools->GetInstalledDrillMill() : nullptr;
    if (drillMill == nullptr) {
        NLog::Write(mLog, NLogCategory::Tpl, 2, "No DrillMill installed!");
        return;
    }
    const int32_t position = drillMill->GetPosition();
    const double chuck = mCycleParams->GetFinishChuck();
    AddToolChangePhase(holder, position, chuck);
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

void NToolPathThread::SplitShelf(double minimumWidth) {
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
    const size_t s0 = firstStart < 0 ? 0 : static_cast<size_t>(firstStart);
    size_t segment = 0;
    bool wrapped = false;
    bool previousPositive = false;
    for (size_t k = 0, i = s0; segment < count; ++k) {
        if (i >= n) {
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
    if (!mShelfOpen) {
        return;
    }
    for (NShape& seg : mShelfSegments) {
        while (seg.size() >= 5 && seg[0].EqualsXY(seg[1])) {
            seg.erase(seg.begin());
        }
        while (seg.size() >= 5 && seg[seg.size() - 1].EqualsXY(seg[seg.size() - 2])) {
            seg.pop_back();
        }
        if (seg.size() >= 2 && std::hypot(seg.front().GetX() - seg.back().GetX(),
                                          seg.front().GetY() - seg.back().GetY()) < minimumWidth) {
            SetErrorCode(kShelfTooNarrow);
            return;
        }
    }
    for (NShape& seg : mShelfSegments) {
        for (size_t k = 0; k < seg.size(); ++k) {
            seg[k].SetIndex(static_cast<int32_t>(k));
        }
    }
}

bool NToolPathThread::NeedsFinishing() const {
    if (mEye == nullptr || !mEye->IsRecut() || mBlankPhase == nullptr || mTools == nullptr ||
        mCycleParams == nullptr) {
        return true;
    }
    const NEdge* edge = mEye->GetFinishedLens()->GetEdge();
    const double change = edge != nullptr ? std::fabs(edge->GetSize() - edge->GetCutSize()) : 0.0;
    double allowance = 0.0;
    const int32_t polisher = mEye->GetPolishingTool();
    if (IsInstalled(polisher)) {
        const NMaterialParams* m = mCycleParams->GetMaterialParams(polisher);
        const int32_t method = mEye->GetPolishingMethod();
        if (m != nullptr && (method == 0 || method == 2)) {
            allowance += 0.5 * m->GetDryPolishTakeOff();
        }
        if (m != nullptr && (method == 1 || method == 2)) {
            allowance += 0.5 * m->GetWetPolishTakeOff();
        }
    }
    return change > 0.0 && change > allowance;
}

bool NToolPathThread::NeedsBackSafetyBevel() const {
    const NEdge* edge = mEye->GetFinishedLens()->GetEdge();
    return edge != nullptr && edge->HasBackSafetyBevel() &&
           (!IsInstalled(mEye->GetShelvingTool()) || mShelfOpen);
}

void NToolPathThread::FlagLastFinishingPhase() {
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

void NToolPathThread::DumpPhaseTable() {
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
