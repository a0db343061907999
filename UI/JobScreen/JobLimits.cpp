// The job limits check: before a cycle starts (and when the automation loads its next job) the
// current job must be complete and fit the machine and the installed tools. The check stops at
// the first failure, tells the operator, puts the keypad focus on the field to fix and flags the
// lens views for a redraw.

#include <QLineEdit>
#include <cmath>

#include "UI/Items/ListItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/JobScreen/JobEnvironment.h"
#include "UI/JobScreen/JobFields.h"
#include "UI/JobScreen/JobLimits.h"
#include "UI/Settings/Setup.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NEdge.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/job/NLensCurve.h"
#include "src/utils/core/NMessageService.h"
#include "src/utils/core/NUnset.h"

namespace {

bool IsSet(double value) {
    return !NUtils::IsUnset(value);
}
// A value of the job: a parameter holding a value outside its own limits (the unset value
// among them) has none.
bool HasValue(const NDoubleParam& param) {
    return param.IsValid() && IsSet(param.GetValue());
}

// A tool position the operator can choose (None, 0, and the unset value are not).
bool IsHolderPosition(int32_t position) {
    return position >= 1 && position <= 7;
}

}  // namespace

// The form must already have its session, job and environment, since all are taken here, and it
// must outlive this object.
TJobLimits::TJobLimits(TJobForm& form)
    : mForm(form), mJob(&form.GetSession().Job()), mEnvironment(form.GetEnvironment()) {}

// Ends a failed step: the result is always false, so a caller can return it directly. The text
// goes to the log only; any message to the operator is the caller's part.
bool TJobLimits::FailLimits(const char* text) {
    mForm.RequestRedraw();
    NLog::Write(mLog, NLogCategory::Ui, 7, "%s", text);
    return false;
}

// The order of the tests decides which field is reported when several are missing. On success
// `item` stays null and `frame` None; `frame` is set to Preview only for the two shelf fields.
bool TJobLimits::FindMissingJobField(TJobForm::TSideFrame& frame, CTextItem*& item) {
    frame = TJobForm::TSideFrame::None;
    item = nullptr;
    NEye* eye = mJob->GetActiveEye();
    bool grooverInstalled = false;
    for (int32_t position = 1; position <= 7; ++position) {
        // One groover with a non-zero profile at any of the seven positions is enough.
        if (mEnvironment.ToolType(position) == kGrooverType &&
            mEnvironment.ToolProfile(position) != 0) {
            grooverInstalled = true;
        }
    }
    // The frame field is reported in two cases: no frame type at all, or a selected groove with no
    // groover to cut it. CheckJobFields tells them apart to choose its message.
    if (!mJob->HasFrameType() || (mJob->GetFrameType() == NJob::kGroove &&
                                  mForm.Fields().IsGrooveSelected() && !grooverInstalled)) {
        item = mForm.Fields().mFrameItem;
        return false;
    }
    // The material list is keyed by the job's material id plus one; a material the catalogue
    // does not have is as missing as none at all.
    if (eye == nullptr || !eye->HasMaterial() ||
        !mEnvironment.HasMaterial(eye->GetMaterial() + 1)) {
        item = mForm.Fields().mMaterialItem;
        return false;
    }
    NLens* finished = eye->GetFinishedLens();
    if (!finished->IsBevelPlacementComplete()) {
        item = mForm.Fields().mBevelItem;
        return false;
    }
    if (!eye->HasRoughingTool()) {
        item = mForm.Fields().mRoughingToolItem;
        return false;
    }
    // A full-rim frame needs the finishing cutter and any other frame the finishing tool; the one
    // that does not apply is not asked for.
    const bool fullRim = mJob->IsFullRimFrame();
    if (fullRim && !eye->HasFinishingCutter()) {
        item = mForm.Fields().mFinishingCutterItem;
        return false;
    }
    if (!fullRim && !eye->HasFinishingTool()) {
        item = mForm.Fields().mFinishingToolItem;
        return false;
    }
    if (!eye->HasShelvingTool()) {
        item = mForm.Fields().mShelvingToolItem;
        return false;
    }
    // Shelving tool 0 means no shelf is cut, so its position and modifier may stay empty.
    if (eye->GetShelvingTool() != 0) {
        if (NUtils::IsUnset(finished->ShelfPositionRef())) {
            item = mForm.Fields().mShelfPositionItem;
            frame = TJobForm::TSideFrame::Preview;
            return false;
        }
        // The position above need only be set, while the modifier must also lie within its own
        // limits.
        if (!HasValue(finished->ShelfModifierParam())) {
            item = mForm.Fields().mShelfModifierItem;
            frame = TJobForm::TSideFrame::Preview;
            return false;
        }
    }
    return true;
}

// Runs the steps in a fixed order. Later ones lean on earlier ones: the drill size is compared
// only once the drill is known to be installed, and the number fields come last, after the steps
// with more specific messages.
bool TJobLimits::CheckLimitations() {
    NLog::Write(mLog, NLogCategory::Ui, 7, "CheckLimitations()");
    if (!mForm.isVisible()) {
        return true;
    }
    NEye* eye = mJob->GetActiveEye();
    // Tested once here, so that the steps can take the eye by reference.
    if (eye == nullptr) {
        return FailLimits("Cycle Not Valid");
    }
    if (!CheckSimulationData(*eye)) {
        return false;
    }
    // Must run before the drilling tool is read below, so that steps 2 and 9 judge the position as
    // this call leaves it.
    mForm.ToolChoice().SelectDrillingTool();
    const bool hasDrillFeatures = eye->GetFinishedLens()->GetDrillFeatureCount() > 0;
    const int32_t drillPosition = eye->GetDrillingTool();
    // The && chain stops at the first false, so the operator is not shown the messages of later
    // steps. Steps 7 and 9 can ask a question and still let the chain go on.
    return CheckDrillInstalled(hasDrillFeatures, drillPosition) && CheckJobFields() &&
           CheckBlankRanges(*eye) && CheckGrooveDepth(*eye) && CheckLensHeight(*eye) &&
           CheckEdgeTilt(*eye) && CheckDrillSize(*eye, hasDrillFeatures, drillPosition) &&
           CheckCarvingDepth(*eye) && CheckNumberFields();
}

// 1. Lens simulation data.
bool TJobLimits::CheckSimulationData(NEye& eye) {
    if (mEnvironment.OperationMode() != kLensSimulationMode) {
        return true;
    }
    NLens* finished = eye.GetFinishedLens();
    NLens* blank = eye.GetBlankLens();
    NLensCurve* back = finished->GetBackCurve();
    // Each value is paired with its log text. The first bad one in this order ends the check; the
    // operator sees the same missing-data message for each, and only the log names the value.
    const std::pair<const NDoubleParam*, const char*> values[] = {
        {&back->BaseCurveParam(), "Base Curve Range Error"},
        {&back->CrossCurveParam(), "Cross Curve Range Error"},
        {&finished->CenterThicknessParam(), "Center Thickness Range Error"},
        {&blank->DiameterParam(), "Diameter Range Error"},
        {&finished->DxParam(), "Dx Range Error"},
        {&finished->DyParam(), "Dy Range Error"},
        {&back->LayoutAxisParam(), "Layout Axis Range Error"},
        {&back->PrismParam(), "Prism Range Error"},
        {&back->PrismAxisParam(), "Prism Axis Range Error"},
        {&finished->GetFrontCurve()->BaseCurveParam(), "Front Curve Range Error"},
    };
    for (const auto& [param, text] : values) {
        if (!HasValue(*param)) {
            mForm.Fields().mMsgMissingJobData->Show(NMessageBox::kOk);
            return FailLimits(text);
        }
    }
    return true;
}

// 2. Drilling tool.
bool TJobLimits::CheckDrillInstalled(bool hasDrillFeatures, int32_t drillPosition) {
    // Without drill features no drill is needed. The position is tested first, so the environment
    // is asked only about positions 1 to 7.
    if (hasDrillFeatures &&
        !(IsHolderPosition(drillPosition) && mEnvironment.IsToolInstalledAt(drillPosition))) {
        mForm.ReportError(6310);
        return FailLimits("Drill Missing");
    }
    return true;
}

// 3. Mandatory fields.
bool TJobLimits::CheckJobFields() {
    TJobForm::TSideFrame frame = TJobForm::TSideFrame::None;
    CTextItem* missing = nullptr;
    if (FindMissingJobField(frame, missing)) {
        return true;
    }
    // The side frame is brought up first, so that the field is on screen when the focus goes to
    // it.
    if (frame != TJobForm::TSideFrame::None) {
        mForm.ShowSideFrame(frame);
    }
    mForm.FocusItem(missing);
    // The current item is read after FocusItem has moved it. A groove frame stopped at the frame
    // field means the groover is missing and has its own error; a job with no frame type gets the
    // general message.
    if (mForm.GetCurrentItem() == mForm.Fields().mFrameItem &&
        mJob->GetFrameType() == NJob::kGroove && mForm.Fields().IsGrooveSelected()) {
        mForm.ReportError(6311);
    } else {
        mForm.Fields().mMsgMissingJobData->Show(NMessageBox::kOk);
    }
    return FailLimits("Cycle Not Valid");
}

bool TJobLimits::CheckBlankRanges(NEye& eye) {
    // 4. Front curve (an empty value counts as inside).
    if (!mForm.Fields().mFrontCurveItem->IsInRange()) {
        mForm.ShowSideFrame(TJobForm::TSideFrame::Generator);
        mForm.FocusItem(mForm.Fields().mFrontCurveItem);
        mForm.ReportError(6301, 0,
                          {mForm.Fields().mFrontCurveItem->GetMinimum(),
                           mForm.Fields().mFrontCurveItem->GetMaximum()});
        return FailLimits("Front Curve Range Error");
    }

    // 5. Blank diameter, unless a recut.
    if (!eye.IsRecut() && !mForm.Fields().mDiameterItem->IsInRange()) {
        mForm.ShowSideFrame(TJobForm::TSideFrame::Generator);
        mForm.FocusItem(mForm.Fields().mDiameterItem);
        mForm.ReportError(6307, 0,
                          {mForm.Fields().mDiameterItem->GetMinimum(),
                           mForm.Fields().mDiameterItem->GetMaximum()});
        return FailLimits("Blank Diameter Range Error");
    }
    return true;
}

// 6. Groove depth.
bool TJobLimits::CheckGrooveDepth(NEye& eye) {
    const NDoubleParam& grooveDepth = eye.GetFinishedLens()->GetEdge()->GetGrooveDepthParam();
    // The 1e-9 lets a depth entered as 0.01 pass when its stored value is a rounding error
    // smaller. An unset or out-of-limits depth fails as well, but only for groove frames.
    if (mJob->GetFrameType() == NJob::kGroove &&
        (!HasValue(grooveDepth) || grooveDepth.GetValue() < 0.01 - 1e-9)) {
        mForm.ShowSideFrame(TJobForm::TSideFrame::Preview);
        mForm.FocusItem(mForm.Fields().mGrooveDepthItem);
        mForm.ReportError(6417);
        return FailLimits("Groove Depth Error.");
    }
    return true;
}

// 7. Lens height over the clamp.
bool TJobLimits::CheckLensHeight(NEye& eye) {
    NLens* blank = eye.GetBlankLens();
    // Without a usable blank diameter the height is not judged, and the step passes.
    if (!HasValue(blank->DiameterParam())) {
        return true;
    }
    NLens* finished = eye.GetFinishedLens();
    // Starting at 0 keeps the result at or below the centre, so -lowest is never negative: a
    // lowest point at y = -35 asks for the back surface at 35.
    double lowest = 0.0;
    const NEdge* blankEdge = blank->GetEdge();
    for (uint32_t i = 0; i < blankEdge->GetPointCount(); ++i) {
        lowest = std::min(lowest, blankEdge->GetScaledPoint(i).GetY());
    }
    const NDoubleParam& thickness = finished->CenterThicknessParam();
    // The margin is the centre thickness less the back surface's height there: 25 with a height of
    // 3 gives 22, which is over 20 and raises the question. Without a usable thickness it is 0 and
    // the step passes.
    const double margin =
        HasValue(thickness) ? thickness.GetValue() - finished->GetBackSurfaceZ(-lowest, 90.0) : 0.0;
    if (margin > 20.0 && !mEnvironment.KeepClampOverChuck()) {
        const int answer = mForm.ReportErrorAnswer(6306, NMessageBox::kOkCancel, {});
        mForm.RequestRedraw();
        NLog::Write(mLog, NLogCategory::Ui, 7, "Lens Too Thick Error");
        // Only Cancel stops the check. After OK the cycle may go on, although the log line has
        // been written either way.
        if (answer == NMessageBox::kAnswerCancel) {
            return false;
        }
    }
    return true;
}

// 8. Edge tilt of a fixed edge angle.
bool TJobLimits::CheckEdgeTilt(NEye& eye) {
    // The tilt limits apply to a fixed edge angle alone; other settings pass at once.
    if (mForm.Fields().mEdgeAngleItem->GetValue() != NEdge::kFixed) {
        return true;
    }
    const NSetup& setup = mForm.Settings();
    const bool rimless = mJob->GetFrameType() == NJob::kRimless;
    // The modifier the editor shows: the rimless angle's for rimless-like frames.
    const NDoubleParam* bound = mJob->GetActiveEyeCode() == 'L'
                                    ? mForm.Fields().mLeftEdgeAngleModifierValue
                                    : mForm.Fields().mRightEdgeAngleModifierValue;
    // Read ahead of the test, but compared only when HasValue holds, so an unset modifier is never
    // measured against a limit.
    const double modifier = bound->GetValue();
    if (HasValue(*bound)) {
        // A modifier equal to the limit passes. Two limits can apply in turn: with a bevel limit
        // of 15 and a shelf limit of 10, a modifier of 12 passes here and fails below if a
        // shelving tool is in use.
        if (rimless && modifier > setup.MaxTiltRimless) {
            mForm.ReportError(6412, 0, {setup.MaxTiltRimless});
            return FailLimits("Tilt Limit Error");
        }
        if (!rimless && modifier > setup.MaxTiltBevel) {
            mForm.ReportError(6413, 0, {setup.MaxTiltBevel});
            return FailLimits("Tilt Limit Error");
        }
        // Only a shelving tool of the holder counts; None (0) is a choice, not a tool.
        if (IsHolderPosition(eye.GetShelvingTool()) && modifier > setup.MaxTiltShelf) {
            mForm.ReportError(6414, 0, {setup.MaxTiltShelf});
            return FailLimits("Tilt Limit Error");
        }
    }
    return true;
}

// 9. Drill size.
bool TJobLimits::CheckDrillSize(NEye& eye, bool hasDrillFeatures, int32_t drillPosition) {
    // Step 2 has already stopped jobs whose drill is missing, so in the full check this skips just
    // the jobs without drill features.
    if (!(hasDrillFeatures && IsHolderPosition(drillPosition) &&
          mEnvironment.IsToolInstalledAt(drillPosition))) {
        return true;
    }
    NLens* finished = eye.GetFinishedLens();
    // The environment gives the cutting radius, while features store diameters.
    const double drill = 2.0 * mEnvironment.ToolCutRadius(drillPosition);
    for (int32_t i = 0; i < finished->GetDrillFeatureCount(); ++i) {
        const NDrillFeature* feature = finished->GetDrillFeatureAt(i);
        if (feature == nullptr || !IsSet(feature->GetDiameter())) {
            continue;
        }
        // A feature may be up to 0.03 smaller than the drill without a question: with a drill of
        // 1.00, a hole of 0.98 passes and one of 0.95 asks.
        if (feature->GetDiameter() < drill - 0.03) {
            const int answer = mForm.ReportErrorAnswer(6309, NMessageBox::kOkCancel,
                                                       {drill, feature->GetDiameter()});
            mForm.RequestRedraw();
            NLog::Write(mLog, NLogCategory::Ui, 7, "Drill Diameter Tool Larger Error");
            if (answer == NMessageBox::kAnswerCancel) {
                return false;
            }
            // One OK covers the remaining features too, so the operator is asked at most once per
            // check.
            break;
        }
    }
    return true;
}

// 10. Carving depth.
bool TJobLimits::CheckCarvingDepth(NEye& eye) {
    NLens* blank = eye.GetBlankLens();
    // An unset or out-of-limits blank diameter is replaced by the default, so the depth is still
    // checked.
    const double diameter = HasValue(blank->DiameterParam()) ? blank->DiameterParam().GetValue()
                                                             : kDefaultCarvingDiameter;
    const int32_t roughing = eye.GetRoughingTool();
    // Only a mill with one of these two profiles is limited by its flute; any other roughing tool
    // passes.
    if (IsHolderPosition(roughing) && mEnvironment.ToolType(roughing) == kMillType &&
        (mEnvironment.ToolProfile(roughing) == 8 || mEnvironment.ToolProfile(roughing) == 11)) {
        const double margin = eye.GetFinishedLens()->FindMaxThicknessMargin(diameter);
        // One unit of the flute is held back: a flute of 12 allows a margin up to 11, so 11.5
        // fails. An unset margin has nothing to compare and passes.
        if (IsSet(margin) && mEnvironment.ToolFluteLength(roughing) - 1.0 < margin) {
            NLog::Write(mLog, NLogCategory::Ui, 7, "Lens too thick to carve!");
            mForm.ReportError(6418);
            return false;
        }
    }
    return true;
}

// 11. Every number field within its limits: values that came from the host or a file never
// passed through the editors.
bool TJobLimits::CheckNumberFields() {
    for (CTextItem* item : mForm.GetItems()) {
        // The class name guards the static_cast below; items of other kinds are skipped.
        if (item == nullptr || item->ClassName() != "CDoubleEditItem") {
            continue;
        }
        auto* number = static_cast<CDoubleEditItem*>(item);
        auto* control = static_cast<QLineEdit*>(number->GetControl());
        // Editors the frame type has hidden are not in use.
        if (!number->GetActive() || !control->isEnabled() || control->isHidden() ||
            number->IsInRange()) {
            continue;
        }
        // Finds the side frame that holds the field and shows it before the focus moves. A field
        // outside all three leaves the side frame as it is.
        if (mForm.FindControl("PreviewFrame")->isAncestorOf(control)) {
            mForm.ShowSideFrame(TJobForm::TSideFrame::Preview);
        } else if (mForm.FindControl("GeneratorFrame")->isAncestorOf(control)) {
            mForm.ShowSideFrame(TJobForm::TSideFrame::Generator);
        } else if (mForm.FindControl("DrillFrame")->isAncestorOf(control)) {
            mForm.ShowSideFrame(TJobForm::TSideFrame::Drill);
        }
        mForm.FocusItem(number);
        // The range texts are set for this one Validate call and cleared right after it. The step
        // fails whatever Validate does, since IsInRange has already decided.
        number->SetRangeTexts(mForm.Fields().mStrRangeTitle, mForm.Fields().mStrRangeMessage);
        number->Validate();
        number->SetRangeTexts(nullptr, nullptr);
        return FailLimits("Value Range Error");
    }
    return true;
}
