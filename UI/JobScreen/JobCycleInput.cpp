// The cycle input: the one record every cycle start, the tool-size calibration and the preview
// begin from, filled from the current job, the settings and the catalogues. Filling it also
// writes the settings' bevel limits and adjustments into the job's lenses, so that whatever
// runs next sees one consistent job. Beside it, the blank outlines put under the shape.

#include "UI/JobScreen/JobCycleInput.h"

#include <QPushButton>
#include <numbers>
#include <string>

#include "UI/Items/Languageunit.h"
#include "UI/Items/NumberItems.h"
#include "UI/JobScreen/JobEnvironment.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/JobScreen/JobScreen.h"
#include "UI/Settings/Setup.h"
#include "src/job/NCustomFrame.h"
#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/materials/NCycleParams.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/io/NStoredNames.h"

namespace {

// A blank without a diameter is taken as this large (mm).
constexpr double kFallbackBlankDiameter = 90.0;

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

}  // namespace

TJobCycleInput::TJobCycleInput(TJobForm& form)
    : mForm(form), mJob(&form.GetSession().Job()), mEnvironment(form.GetEnvironment()) {}

void TJobCycleInput::Renew() {
    // A cycle started on the record before may still read it; it is let go only once no cycle
    // runs any more.
    const TJobScreenSlots& screenSlots = mForm.GetSlots();
    const bool cycleRuns = mForm.Panel().IsCycleRunning() || mForm.Panel().IsAutomationRunning() ||
                           (screenSlots.cycleStillRuns && screenSlots.cycleStillRuns());
    if (!cycleRuns) {
        mRetiredCycleParams.clear();
    }
    if (mCycleParams != nullptr && cycleRuns) {
        mRetiredCycleParams.push_back(std::move(mCycleParams));
    }
    mCycleParams = std::make_unique<NCycleParams>();
}

bool TJobCycleInput::MayRebuildLensRules() const {
    if (mPreviousJobLoaded) {
        return true;
    }
    // The items are loaded unless a reload of all of them is under way (it quiets the
    // handlers).
    const NEye* eye = mJob->GetActiveEye();
    return eye != nullptr && !eye->IsRecut() && mForm.CallbacksActive();
}

void TJobCycleInput::FillCycleInput(NCycleParams& params) {
    const NSetup& setup = mForm.Settings();
    NListOfTools* tools = mEnvironment.ToolCatalogue();
    NListOfMaterials* materials = tools != nullptr ? tools->GetMaterials() : nullptr;
    const bool right = mJob->GetActiveEyeCode() == 'R';
    NEye* eye = right ? mJob->GetRightEye() : mJob->GetLeftEye();
    NLens* finished = eye->GetFinishedLens();
    NLens* finishedLenses[] = {mJob->GetRightEye()->GetFinishedLens(),
                               mJob->GetLeftEye()->GetFinishedLens()};
    const int32_t frame = mJob->GetFrameType();

    for (NLens* lens : finishedLenses) {
        lens->SetFrontBevelLimit(setup.BevelFrontMinDist);
        lens->SetBackBevelLimit(setup.BevelBackMinDist);
    }
    finished->SetBevelOffset(-static_cast<double>(setup.BevelAdj));
    finished->SetShelfOffset(setup.ShelfAdj);
    params.SetAxisAdj(-Radians(setup.AxisAdj));
    if (MayRebuildLensRules()) {
        for (NLens* lens : finishedLenses) {
            lens->RebuildBevelRule(frame == NJob::kRimless);
        }
        for (NLens* lens : finishedLenses) {
            lens->RebuildShelfRule();
        }
    }
    const bool rimlessLike = frame == NJob::kRimless || frame == NJob::kGroove;
    params.SetRoughDifferential(rimlessLike ? setup.RoughDifferentialRimless
                                            : setup.RoughDifferential);
    params.SetFullRimFrame(mJob->IsFullRimFrame());
    finished->GetCustomFrame()->SetEnabled(frame == NJob::kCustom ||
                                           eye->GetLastFrameType() == NJob::kCustom);
    params.SetVelScan(setup.VelScan);
    params.SetThinGrooveEdge(setup.ThinGrooveEdge);
    params.mMinSafetyBevelEdgeWarning = setup.MinSafetyBevelEdgeWarning != 0;
    params.mMinSafetyBevelEdgeBevel = setup.MinSafetyBevelEdgeBevel;
    params.mMinSafetyBevelEdgeRimless = setup.MinSafetyBevelEdgeRimless;
    params.mMinSafetyBevelEdgeGroove = setup.MinSafetyBevelEdgeGroove;

    const bool blankDiameterMissing = NUtils::IsUnset(eye->GetBlankLens()->GetDiameter());
    const bool boxValueMissing =
        NUtils::IsUnset(finished->GetFbocin()) || NUtils::IsUnset(finished->GetFbocup()) ||
        NUtils::IsUnset(finished->GetBcocin()) || NUtils::IsUnset(finished->GetBcocup());
    const bool decentrationValueMissing =
        NUtils::IsUnset(finished->GetDx()) || NUtils::IsUnset(finished->GetDy());
    const bool decentrationMissing = boxValueMissing && decentrationValueMissing;
    params.SetProbeFirst(setup.ProbeFirst);
    params.SetUseProbeBlankOffset(setup.ProbeBlankOffset != 0 &&
                                  (blankDiameterMissing || decentrationMissing));
    params.SetMaxTilts(setup.MaxTiltBevel, setup.MaxTiltRimless, setup.MaxTiltShelf);
    params.SetTraceSizeAdj(eye->GetUseTraceSizeAdjustment() ? setup.TraceSizeAdj : 0.0, 0);
    params.SetPolishingTiltOffset(rimlessLike ? setup.PolishingTiltOffset : 0.0);
    params.SetFinishSmoothing(1);
    params.SetOperationMode(mEnvironment.OperationMode());
    if (mLargeBlock != 0) {
        params.SetProbeRectangle(57.0, 32.0);
    } else {
        params.SetProbeRectangle(34.0, 30.0);
    }

    // The job number comes from outside (an operator, a barcode, the host): it names the file
    // only through the sanitizer, and a number that names no file leaves the input incomplete.
    bool complete = true;
    params.mJobFile.clear();
    if (auto name = NUtils::PreviousJobFileName(mJob->GetNumber())) {
        params.mJobFile = std::string(setup.PreviousJobsFolder) + "/" + *name;
    } else {
        complete = false;
        NLog::Write(mLog, NLogCategory::Ui, 4, "No job file for job number \"%s\".",
                    mJob->GetNumber());
    }
    params.mActiveEyeCode = right ? 'R' : 'L';
    params.mProbeDeltaWarning = setup.ProbeDeltaWarning;
    params.mProbePointCount = mEnvironment.ProbePoints();
    params.SetShapeRotation(0.0F);

    // A material the catalogue lacks leaves the material, its chuck values and the per-tool
    // parameters empty: the input is incomplete and a start refuses it.
    NMaterial* material = materials != nullptr && eye->HasMaterial()
                              ? materials->FindMaterial(eye->GetMaterial() + 1)
                              : nullptr;
    if (material == nullptr) {
        complete = false;
        params.SetPatternMaterial(false);
    } else {
        params.SetPatternMaterial(material->mName.GetValue() == "Pattern");
        const NEdge* edge = finished->GetEdge();
        if (edge->IsThick()) {
            params.SetChucks(static_cast<float>(material->mThickRoughChuck.GetValue()),
                             static_cast<float>(material->mThickFinishChuck.GetValue()));
        } else if (edge->IsAntiReflective()) {
            params.SetChucks(static_cast<float>(material->mARRoughChuck.GetValue()),
                             static_cast<float>(material->mARFinishChuck.GetValue()));
        } else {
            params.SetChucks(static_cast<float>(material->mRoughChuck.GetValue()),
                             static_cast<float>(material->mFinishChuck.GetValue()));
        }
    }
    params.SetDontSafetyBevelSmallB(setup.DontSafetyBevelSmallB != 0);
    if (material != nullptr) {
        params.BuildMaterialParams(material, tools, setup.MaxFeedRate);
    }
    params.SetComplete(complete);
}

void TJobCycleInput::PositionBlankEdges() {
    for (NEye* eye : {mJob->GetRightEye(), mJob->GetLeftEye()}) {
        if (eye->IsRecut()) {
            continue;
        }
        NLens* blank = eye->GetBlankLens();
        const NLens* finished = eye->GetFinishedLens();
        const double horizontal = finished->GetDecentrationX();
        const double vertical = finished->GetDecentrationY();
        const double x = eye == mJob->GetRightEye() ? -horizontal : horizontal;
        blank->GetEdge()->MakeCircle(blank->GetDiameter(), kFallbackBlankDiameter, x, -vertical);
    }
}

void TJobCycleInput::RefreshFromPreviewFrame() {
    CLanguage::StoreItems(mForm.GetItems());
    // Only what filling writes into the job counts here, as the preparation replaces the
    // record at once; a scratch record spares the one a paused cycle may still read.
    NCycleParams scratch;
    FillCycleInput(scratch);
    mForm.ToolChoice().PrepareJobForMachine();
    PostJobMessage(&mForm, NJobMessage::RefreshViews);
    PostJobMessage(&mForm, NJobMessage::BuildPreviewJob);
}

void TJobCycleInput::EnablePreviewRefresh() {
    // The preview frame puts its Refresh button into the screen's preview area.
    QWidget* preview = mForm.FindControl(QStringLiteral("PreviewFrame"));
    if (auto* refresh = preview->findChild<QPushButton*>(QStringLiteral("RefreshButton"))) {
        refresh->setEnabled(true);
    }
}
