// The change handlers of the job screen's fields: the edging, shelf, groove, tool and generator
// fields (the drill editor handles its own).

#include "UI/JobScreen/JobFieldHandlers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/CheckItems.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/Items/Textitemunit.h"
#include "UI/JobScreen/DrillEditor.h"
#include "UI/JobScreen/JobEnvironment.h"
#include "UI/JobScreen/JobFields.h"
#include "UI/JobScreen/JobScreen.h"
#include "UI/Settings/Setup.h"
#include "src/job/NCustomFrame.h"
#include "src/job/NEdge.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/job/NShelf.h"
#include "src/utils/core/NMessageService.h"
#include "src/utils/core/NUnset.h"

using NJobFields::EdgeOf;
using NJobFields::Finished;

TJobFieldHandlers::TJobFieldHandlers(TJobForm& form, TJobFields& fields, TJobFormControls& ui,
                                     TJobFormState& state)
    : mForm(form), mUi(ui), mState(state), mFields(fields), mJob(&form.GetSession().Job()) {}

bool TJobFieldHandlers::IsGrooved() const {
    const int32_t type = mJob->GetFrameType();
    if (type == NJob::kGroove) {
        return true;
    }
    if (type != NJob::kCustom) {
        return false;
    }
    const NLens* finished = mJob->GetActiveFinishedLens();
    const NCustomFrame* custom = finished != nullptr ? finished->GetCustomFrame() : nullptr;
    if (custom == nullptr) {
        return false;
    }
    for (int32_t i = 0; i < custom->GetElementCount(); ++i) {
        if (custom->GetElement(i).Type == NCustomFrame::kGroove) {
            return true;
        }
    }
    return false;
}

void TJobFieldHandlers::OnJobNumberEntered(QWidget*, uint16_t key) {
    if (key == NKeyCode::Enter) {
        mForm.Activation().SetFinalToolPathStale();
    }
    if (key == NKeyCode::Enter && mState.screenSlots.enterJobNumber) {
        mState.screenSlots.enterJobNumber(mUi.jobNumberEdit->text().toStdString());
    }
}

void TJobFieldHandlers::OnEyeChanged(QWidget*, uint16_t key) {
    mFields.RememberAskedTools();
    if (key != 0) {
        const char32_t eye = static_cast<char32_t>(mJob->GetActiveEyeCode());
        for (CTextItem* item : mForm.GetItems()) {
            item->SetEye(eye);
        }
    }
    mForm.Activation().SetFinalToolPathStale();
    mForm.Drill().ClearFeatureSelection();
    mForm.Drill().ResetDrillEntry();
    mForm.RequestRedraw();
    ShowFrameCurve();
    NEye* active = mJob->GetActiveEye();
    const bool recut = active != nullptr && active->IsRecut();
    mFields.mSizeItem->SetDisplayFlags(true, recut);
    const bool redrill = recut && active->GetFinishedLens()->GetDrillFeatureCount() > 0;
    mForm.FindControl("ReDrillEdit")->setVisible(redrill);
    mForm.FindControl("ReDrillLabel")->setVisible(redrill);
    mForm.Panel().UpdatePolishOption();
    mForm.Panel().UpdateSafetyBevelOptions();
    mFields.FillFinishingToolList();
    mFields.FillFinishingCutterList();
    const bool eitherRecut = mJob->GetRightEye()->IsRecut() || mJob->GetLeftEye()->IsRecut();
    const int32_t type = mJob->GetFrameType();
    const bool rimlessLike = type == NJob::kGroove || type == NJob::kCustom || type == -1;
    static_cast<CListEditItem*>(mFields.mFrameItem)->SetEnabled(!(eitherRecut && !rimlessLike));
    mFields.mMaterialItem->SetEnabled(!recut);
    mFields.mDiameterItem->SetEnabled(!recut);
    mFields.mDxItem->SetEnabled(!recut);
    mFields.mDyItem->SetEnabled(!recut);
    mFields.FillFrameTypeList();
    mForm.Panel().ReapplyEditLock();
    if (key != 0) {
        // The path held was the other eye's.
        mForm.Activation().DropFinalToolPath();
    }
}

void TJobFieldHandlers::ShowFrameCurve() {
    auto* field = qobject_cast<QLineEdit*>(mForm.FindControl("FrameCurve"));
    if (field == nullptr) {
        return;
    }
    const NEye* active = mJob->GetActiveEye();
    const bool shown =
        mJob->IsValid() && active != nullptr && !NUtils::IsUnset(active->GetFrameCurve());
    if (shown) {
        field->setText(QString::asprintf("%0.1f", active->GetFrameCurve()));
    }
    field->setVisible(shown);
}

namespace {

// The two labels whose captions follow the frame type: the bevel label ("Bevel" or "Groove")
// and the edge angle label ("Bevel Angle" or "Rimless Angle"), each an item per caption.
constexpr const char* kFrameTypeLabels[] = {"LBL_BEVEL", "LBL_GROOVE", "LBL_BEVEL_EDGE_ANGLE",
                                            "LBL_RIMLESS_EDGE_ANGLE"};

}  // namespace

void TJobFieldHandlers::ManageFrameTypeLabels() {
    // A label item looks its text up only while it is the label's caption: each takes its turn
    // before a translation, so whichever the frame type chooses later shows its own language.
    for (const char* key : kFrameTypeLabels) {
        static_cast<CLabelItem*>(mForm.FindItem(key))->SetAlternate(true);
    }
}

void TJobFieldHandlers::ShowFrameTypeLabels() {
    const int32_t type = mFields.mFrameItem->GetValue();
    const bool grooved = IsGrooved();
    const bool rimlessLike =
        type == NJob::kRimless || type == NJob::kGroove || type == NJob::kCustom;
    const bool shown[] = {!grooved, grooved, !rimlessLike, rimlessLike};
    // The one left first, so the chosen one writes the caption last.
    for (bool pass : {false, true}) {
        for (size_t i = 0; i < std::size(kFrameTypeLabels); ++i) {
            if (shown[i] == pass) {
                static_cast<CLabelItem*>(mForm.FindItem(kFrameTypeLabels[i]))->SetAlternate(pass);
            }
        }
    }
}

void TJobFieldHandlers::OnFrameTypeChanged(QWidget*, uint16_t key) {
    mFields.RememberAskedTools();
    if (mForm.ToolChoice().IsFrameSizeOffsetFollowing()) {
        mForm.ToolChoice().ApplyFrameSizeOffset();
    }
    if (key != 0 && mState.callbacksActive) {
        mForm.ToolChoice().ApplyEdgeDefaults();
    }
    const int32_t type = mFields.mFrameItem->GetValue();
    mFields.mGrooveSelected = type == NJob::kGroove;
    const bool rimless = type == NJob::kRimless;
    const bool bevelled = type == NJob::kPlastic || type == NJob::kMetal;
    const bool grooved = IsGrooved();
    const bool rimlessLike = rimless || type == NJob::kGroove || type == NJob::kCustom;
    mFields.mBevelItem->SetActive(!rimless);
    mFields.mRimlessBevelItem->SetActive(rimless);
    mFields.mFinishingCutterItem->SetActive(bevelled);
    mFields.mFinishingToolItem->SetActive(!bevelled);
    mFields.mShelfPositionItem->SetActive(bevelled);
    mFields.mRimlessShelfPositionItem->SetActive(rimless);
    mFields.mGrooveShelfPositionItem->SetActive(grooved);
    // A frame change gives the shelf the frame's default position and modifier unless they
    // came from the job or the operator. While the items reload from the job the editors still
    // show the last job's values: only a change made on a shown job has defaults to apply.
    if (mState.callbacksActive) {
        CListEditItem* inUse = grooved    ? mFields.mGrooveShelfPositionItem
                               : rimless  ? mFields.mRimlessShelfPositionItem
                               : bevelled ? mFields.mShelfPositionItem
                                          : nullptr;
        const int32_t position = grooved || rimless ? 1 : 6;
        if (inUse != nullptr &&
            (!mFields.mShelfPositionChosen || NUtils::IsUnset(inUse->GetValue()))) {
            inUse->SetValue(position);
            int32_t& other = mJob->GetOtherFinishedLens()->ShelfPositionRef();
            if (!mFields.mShelfPositionChosen || NUtils::IsUnset(other)) {
                other = position;
            }
        }
        if (!mFields.mShelfModifierChosen) {
            for (char eye : {'R', 'L'}) {
                Finished(mJob, eye)->ShelfModifierParam().SetValue(2.0);
            }
            mFields.mShelfModifierItem->LoadValue();
        }
    }
    if (key != 0 && mState.callbacksActive) {
        mFields.mEdgeAngleItem->StoreValue();
        mFields.mEdgeAngleItem->CopyToOtherEye();
        mFields.mEdgeAngleModifierItem->StoreValue();
        mFields.mEdgeAngleModifierItem->CopyToOtherEye();
    }
    mFields.PointEdgeAngles(rimlessLike);
    mFields.mEdgeAngleItem->LoadValue();
    mFields.mEdgeAngleModifierItem->LoadValue();
    for (const char* name :
         {"GrooveAngleLabel", "GrooveAngleEdit", "GrooveAngleModifierEdit", "GrooveWidthLabel",
          "GrooveWidthEdit", "GrooveDepthLabel", "GrooveDepthEdit"}) {
        mForm.FindControl(name)->setVisible(grooved);
    }
    ShowFrameTypeLabels();
    mUi.bevelLabel->setVisible(!rimless);
    mUi.bevelEdit->setVisible(!rimless);
    OnBevelTypeChanged(nullptr, 0);
    OnShelvingToolChanged(nullptr, key);
    mForm.RequestRedraw();
}

void TJobFieldHandlers::OnBevelTypeChanged(QWidget*, uint16_t) {
    CListEditItem* active = mFields.mBevelItem->GetActive()          ? mFields.mBevelItem
                            : mFields.mRimlessBevelItem->GetActive() ? mFields.mRimlessBevelItem
                                                                     : nullptr;
    if (active != nullptr && mState.callbacksActive) {
        active->StoreValue();
    }
    const int32_t value = active != nullptr ? active->GetValue() : 3;
    bool modifier = false;
    bool percent = false;
    bool baseCurve = false;
    switch (value) {
        case 2:
        case 6:
            modifier = true;
            break;
        case 7:
            percent = true;
            break;
        case 4:
            modifier = baseCurve = true;
            break;
        case 8:
            percent = baseCurve = true;
            break;
        default:
            break;
    }
    const bool narrow = modifier || percent;
    mUi.bevelEdit->resize(narrow ? 88 : 127, mUi.bevelEdit->height());
    mUi.bevelModifierEdit->setVisible(narrow);
    mUi.bevelBaseCurveEdit->setVisible(baseCurve);
    mFields.mBevelModifierItem->SetActive(modifier);
    mFields.mBevelPercentItem->SetActive(percent);
    mFields.mBevelBaseCurveItem->SetActive(baseCurve);
    if (mState.callbacksActive) {
        mFields.mBevelItem->CopyToOtherEye();
    }
    RebuildBevelRules();
    OnGrooveAngleChanged(nullptr, 0);
    mForm.CycleInput().EnablePreviewRefresh();
}

void TJobFieldHandlers::OnBevelValueChanged(QWidget* control, uint16_t) {
    for (CDoubleEditItem* item :
         {mFields.mBevelBaseCurveItem, mFields.mBevelModifierItem, mFields.mBevelPercentItem}) {
        if (item->GetControl() == control && item->GetActive() && mState.callbacksActive) {
            item->StoreValue();
            if (item->GetCopyToOtherEye()) {
                item->CopyToOtherEye();
            }
        }
    }
    RebuildBevelRules();
    FieldChanged();
}

namespace {

// The width of an angle's list edit: narrow beside its modifier for a fixed angle.
constexpr int32_t kFixedAngle = 'F';
constexpr int kNarrowAngleEdit = 88;
constexpr int kWideAngleEdit = 127;

// Narrows an angle's list edit and shows its modifier beside it for a fixed angle.
void FitAngleEdit(QWidget* edit, QWidget* modifier, bool fixed) {
    edit->resize(fixed ? kNarrowAngleEdit : kWideAngleEdit, edit->height());
    modifier->setVisible(fixed);
}

}  // namespace

void TJobFieldHandlers::OnEdgeAngleChanged(QWidget*, uint16_t) {
    FitAngleEdit(mForm.FindControl("EdgeAngleEdit"), mForm.FindControl("EdgeAngleModifierEdit"),
                 mFields.mEdgeAngleItem->GetValue() == kFixedAngle);
    FieldChanged();
}

void TJobFieldHandlers::OnEdgeAngleModifierChanged(QWidget*, uint16_t) {
    FieldChanged();
}

void TJobFieldHandlers::OnGrooveAngleChanged(QWidget*, uint16_t) {
    if (IsGrooved()) {
        FitAngleEdit(mForm.FindControl("GrooveAngleEdit"),
                     mForm.FindControl("GrooveAngleModifierEdit"),
                     mFields.mGrooveAngleItem->GetValue() == kFixedAngle);
    }
    mForm.RequestRedraw();
}

void TJobFieldHandlers::OnGrooveAngleModifierChanged(QWidget*, uint16_t) {
    mForm.RequestRedraw();
}

void TJobFieldHandlers::RebuildBevelRules() {
    if (!mForm.CycleInput().MayRebuildLensRules()) {
        return;
    }
    for (char eye : {'R', 'L'}) {
        Finished(mJob, eye)->RebuildBevelRule(false);
    }
}

void TJobFieldHandlers::RebuildShelfRules() {
    for (char eye : {'R', 'L'}) {
        Finished(mJob, eye)->RebuildShelfRule();
    }
}

void TJobFieldHandlers::RebuildShelfOutlines() {
    const bool fullRim = mJob->IsFullRimFrame();
    for (char eye : {'R', 'L'}) {
        Finished(mJob, eye)->BuildShelfFromHeights(eye, fullRim);
    }
}

void TJobFieldHandlers::FieldChanged() {
    mForm.RequestRedraw();
    mForm.CycleInput().EnablePreviewRefresh();
}

namespace {

// The most effective diameter a lens may be cut to, in mm.
constexpr double kEffectiveDiameterLimit = 90.0;
constexpr double kDiameterTolerance = 0.01;
// A size value from here up is the wanted circumference (C-size), below it an offset.
constexpr double kCSize = 65.0;

// The size of the eyes' edges (the active one, or both) applied to their shapes, and the value
// given to their shelves; `shelfSize` applies it to the shelves' shapes as well.
void ApplySize(NJob* job, char active, bool both, int32_t format, bool shelfSize) {
    for (char eye : {'R', 'L'}) {
        if (!both && eye != active) {
            continue;
        }
        NEdge* edge = EdgeOf(job, eye);
        const double value = edge->GetSizeParam().GetValue();
        if (NUtils::IsUnset(value)) {
            continue;
        }
        edge->SetSize(static_cast<float>(value), format);
        if (NShelf* shelf = Finished(job, eye)->GetShelf()) {
            shelf->SetSizeValue(value);
            if (shelfSize) {
                shelf->SetSize(static_cast<float>(value), format);
            }
        }
    }
}

}  // namespace

void TJobFieldHandlers::OnSizeChanged(QWidget*, uint16_t key) {
    if (!mJob->IsValid() || !mState.callbacksActive) {
        mForm.RequestRedraw();
        return;
    }
    // A size typed by the operator no longer follows the frame type.
    if (key != 0) {
        mForm.ToolChoice().StopFollowingFrameSizeOffset();
    }
    const double value = mFields.mSizeItem->GetValue();
    const int32_t format = !NUtils::IsUnset(value) && value >= kCSize
                               ? 2
                               : static_cast<int32_t>(mForm.Settings().SizeDimension);
    auto store = [this] {
        mFields.mSizeItem->StoreValue();
        if (mFields.mSizeItem->GetCopyToOtherEye()) {
            mFields.mSizeItem->CopyToOtherEye();
        }
    };
    if (key != 0) {
        store();
    }
    const char active = mJob->GetActiveEyeCode() == 'L' ? 'L' : 'R';
    ApplySize(mJob, active, mFields.mSizeItem->GetCopyToOtherEye() || key == 0, format, false);
    mForm.RequestRedraw();
    if (key == 0 || NUtils::IsUnset(value)) {
        return;
    }
    // The size may not take the lens past the effective-diameter limit: the operator is told
    // and the size is brought down to it.
    const NEdge* edge = EdgeOf(mJob, active);
    const double diameter = edge->GetEffectiveDiameter();
    // A size brought down to the limit measures a hair above it (the circumference is reached
    // to within 0.005 mm).
    if (diameter <= kEffectiveDiameterLimit + kDiameterTolerance) {
        return;
    }
    if (mFields.mMsgEffectiveDiameterLimit != nullptr) {
        mFields.mMsgEffectiveDiameterLimit->Show(NMessageBox::kOk | NMessageBox::kIconWarning);
    }
    const double k = kEffectiveDiameterLimit / diameter;
    const double width = edge->GetBoxWidth();
    const double perimeter = edge->GetPerimeter();
    double limited = format == 2   ? value * k
                     : format == 1 ? k * perimeter - (perimeter - value)
                                   : k * width - (width - value);
    int32_t limitedFormat = format;
    if (format == 2 && limited < kCSize) {
        // A C-size brought down below the C-sizes would be read as an offset from then on (on
        // the next key, at the next load) and take the lens far past the limit: the editor takes
        // the offset, in the setting's dimension, that gives the same outline. The outline
        // scales about the centre, so the unscaled measure is the measure over the scale.
        limitedFormat = static_cast<int32_t>(mForm.Settings().SizeDimension) == 1 ? 1 : 0;
        const double scale = edge->GetSizeScale() > 0.0 ? edge->GetSizeScale() : 1.0;
        const double measure = limitedFormat == 1 ? perimeter : edge->GetSymmetricWidth();
        limited = k * measure - measure / scale;
    }
    mFields.mSizeItem->SetValue(limited);
    store();
    ApplySize(mJob, active, mFields.mSizeItem->GetCopyToOtherEye(), limitedFormat, true);
    mForm.RequestRedraw();
}

void TJobFieldHandlers::OnThickOrARChanged(QWidget*, uint16_t) {
    const bool thick = mUi.thickCheckBox->isChecked();
    const bool ar = mUi.arCheckBox->isChecked();
    mUi.arCheckBox->setEnabled(!thick);
    mUi.arLabel->setEnabled(!thick);
    mUi.thickCheckBox->setEnabled(!ar);
    mUi.thickLabel->setEnabled(!ar);
    mForm.Panel().ReapplyEditLock();
    mForm.RequestRedraw();
}

namespace {

bool IsStepKey(uint16_t key) {
    return key == NKeyCode::Decrement || key == NKeyCode::Increment || key == 'k' || key == 'm';
}

bool IsDigitOrStepKey(uint16_t key) {
    return (key >= '0' && key <= '9') || IsStepKey(key);
}

}  // namespace

void TJobFieldHandlers::OnShelfPositionChanged(QWidget*, uint16_t key) {
    if (IsStepKey(key)) {
        mFields.mShelfPositionChosen = true;
    }
    CListEditItem* active =
        mFields.mShelfPositionItem->GetActive()          ? mFields.mShelfPositionItem
        : mFields.mRimlessShelfPositionItem->GetActive() ? mFields.mRimlessShelfPositionItem
        : mFields.mGrooveShelfPositionItem->GetActive()  ? mFields.mGrooveShelfPositionItem
                                                         : nullptr;
    if (active != nullptr && mState.callbacksActive) {
        active->StoreValue();
    }
    // The edit's own visibility, not its frame's: a job loaded while another side frame shows
    // lays the shelf edits out too, so the preview frame shows them right when it appears.
    if (!mUi.shelfPositionEdit->isHidden()) {
        const int32_t value = active != nullptr ? active->GetValue() : NUtils::kUnsetInt;
        const bool base = value == 3;
        const bool modifier = base || value == 1 || value == 2 || value == 5 || value == 6;
        mUi.shelfPositionEdit->resize(base ? 53 : 103, mUi.shelfPositionEdit->height());
        mUi.shelfModifierEdit->setVisible(modifier);
        mUi.shelfBaseCurveEdit->setVisible(base);
        mFields.mShelfModifierItem->SetActive(modifier);
        mFields.mShelfBaseCurveItem->SetActive(base);
    }
    if (mState.callbacksActive) {
        mFields.mShelfPositionItem->CopyToOtherEye();
        if (mForm.CycleInput().MayRebuildLensRules()) {
            RebuildShelfRules();
        }
    }
    mForm.CycleInput().EnablePreviewRefresh();
}

void TJobFieldHandlers::OnShelfBaseCurveChanged(QWidget*, uint16_t) {
    if (mState.callbacksActive) {
        mFields.mShelfBaseCurveItem->StoreValue();
        mFields.mShelfBaseCurveItem->CopyToOtherEye();
        RebuildShelfRules();
    }
    mForm.CycleInput().EnablePreviewRefresh();
}

void TJobFieldHandlers::OnShelfModifierChanged(QWidget*, uint16_t key) {
    if (IsDigitOrStepKey(key)) {
        mFields.mShelfModifierChosen = true;
    }
    if (mState.callbacksActive) {
        mFields.mShelfModifierItem->StoreValue();
        mFields.mShelfModifierItem->CopyToOtherEye();
        RebuildShelfRules();
    }
    mForm.CycleInput().EnablePreviewRefresh();
}

void TJobFieldHandlers::OnShelfHeightChanged(QWidget* control, uint16_t key) {
    if (key == 0 || control == nullptr) {
        return;
    }
    // The edited height goes to the same side (nasal, temporal, top, bottom) of the other eye.
    NLens* active = mJob->GetActiveFinishedLens();
    NLens* other = mJob->GetOtherFinishedLens();
    const bool right = mJob->GetActiveEyeCode() == 'R';
    CDoubleEditItem* item = nullptr;
    NDoubleParam* source = nullptr;
    NDoubleParam* target = nullptr;
    if (control == mForm.FindControl("ShelfHeightRightEdit")) {
        item = mFields.mShelfHeightRightItem;
        source = right ? &active->ShelfHeightNasalParam() : &active->ShelfHeightTemporalParam();
        target = right ? &other->ShelfHeightNasalParam() : &other->ShelfHeightTemporalParam();
    } else if (control == mForm.FindControl("ShelfHeightLeftEdit")) {
        item = mFields.mShelfHeightLeftItem;
        source = right ? &active->ShelfHeightTemporalParam() : &active->ShelfHeightNasalParam();
        target = right ? &other->ShelfHeightTemporalParam() : &other->ShelfHeightNasalParam();
    } else if (control == mForm.FindControl("ShelfHeightTopEdit")) {
        item = mFields.mShelfHeightTopItem;
        source = &active->ShelfHeightTopParam();
        target = &other->ShelfHeightTopParam();
    } else if (control == mForm.FindControl("ShelfHeightBottomEdit")) {
        item = mFields.mShelfHeightBottomItem;
        source = &active->ShelfHeightBottomParam();
        target = &other->ShelfHeightBottomParam();
    }
    if (item == nullptr) {
        return;
    }
    item->StoreValue();
    target->SetValue(source->GetValue());
    RebuildShelfOutlines();
    OnSizeChanged(nullptr, 0);
    mForm.RequestRedraw();
}

// ---- Tools ---------------------------------------------------------------------------------

void TJobFieldHandlers::ShowMissingTool(TToolSlot slot, uint16_t key) {
    CListEditItem* items[4] = {mFields.mRoughingToolItem, mFields.mFinishingToolItem,
                               mFields.mFinishingCutterItem, mFields.mShelvingToolItem};
    CListEditItem* item = items[slot];
    if (item == nullptr) {
        return;
    }
    const int eye = mJob->GetActiveEyeCode() == 'L' ? 1 : 0;
    // The operator's choice replaces what the job asked for.
    if (key != 0) {
        mFields.mAskedTools[slot][eye] = NUtils::kUnsetInt;
        if (item->GetCopyToOtherEye()) {
            mFields.mAskedTools[slot][1 - eye] = NUtils::kUnsetInt;
        }
    }
    if (!item->GetActive() || item->GetValue() != NUtils::kUnsetInt) {
        return;
    }
    const int32_t asked = mFields.mAskedTools[slot][eye];
    if (NUtils::IsUnset(asked)) {
        // No tool chosen and none asked for (no job yet): nothing to show, not "?".
        NControls::SetCaption(item->GetControl(), QString());
        return;
    }
    const QString text = slot == kCutterSlot ? mForm.ToolChoice().DescribeCutter(asked)
                                             : mForm.ToolChoice().DescribeTool(asked);
    if (!text.isEmpty()) {
        item->ShowWarningText(text);
    }
}

void TJobFieldHandlers::OnRoughingToolChanged(QWidget*, uint16_t key) {
    ShowMissingTool(kRoughingSlot, key);
}

void TJobFieldHandlers::OnFinishingToolChanged(QWidget*, uint16_t key) {
    mForm.Panel().UpdatePolishOption();
    OnShelvingToolChanged(nullptr, key);
    ShowMissingTool(kFinishingSlot, key);
    mForm.CycleInput().EnablePreviewRefresh();
}

void TJobFieldHandlers::OnFinishingCutterChanged(QWidget*, uint16_t key) {
    mForm.Panel().UpdatePolishOption();
    OnShelvingToolChanged(nullptr, key);
    ShowMissingTool(kCutterSlot, key);
    mForm.CycleInput().EnablePreviewRefresh();
}

void TJobFieldHandlers::OnShelvingToolChanged(QWidget* control, uint16_t key) {
    // The finishing editors are made, and loaded, before the shelving editor.
    if (mFields.mShelvingToolItem == nullptr) {
        return;
    }
    if (mState.callbacksActive) {
        mFields.mShelvingToolItem->StoreValue();
        mFields.mShelvingToolItem->CopyToOtherEye();
        mForm.ToolChoice().ApplyToolGeometryToEdge(mJob->GetRightEye());
        mForm.ToolChoice().ApplyToolGeometryToEdge(mJob->GetLeftEye());
        RebuildShelfOutlines();
        if (key != 0) {
            OnSizeChanged(nullptr, 0);
        }
    }
    mForm.RequestRedraw();
    // The other tool editors run this handler too: only the shelving editor's own key is the
    // operator's choice of a shelving tool.
    ShowMissingTool(kShelvingSlot, control == mFields.mShelvingToolItem->GetControl() ? key : 0);
    mForm.CycleInput().EnablePreviewRefresh();
}

void TJobFieldHandlers::OnEdgeChoiceChanged(QWidget* control, uint16_t key) {
    if (!IsStepKey(key) || control == nullptr) {
        return;
    }
    for (char eye : {'R', 'L'}) {
        NEdge* edge = EdgeOf(mJob, eye);
        if (control == mFields.mPolishItem->GetControl()) {
            edge->SetUseDefaultPolish(false);
        } else if (control == mFields.mSafetyBevelFrontItem->GetControl()) {
            edge->SetUseDefaultFrontSB(false);
        } else if (control == mFields.mSafetyBevelBackItem->GetControl()) {
            edge->SetUseDefaultBackSB(false);
        }
    }
}

void TJobFieldHandlers::OnMaterialChanged(QWidget*, uint16_t key) {
    const bool edited =
        key != 0 || (mState.currentItem != nullptr && mState.currentItem == mFields.mMaterialItem);
    if (edited) {
        mForm.ToolChoice().ApplyEdgeDefaults();
    }
    NEye* eye = mJob->GetActiveEye();
    if (eye != nullptr && !mJob->GetRightEye()->IsRecut() && !mJob->GetLeftEye()->IsRecut()) {
        const bool pattern = eye->HasMaterial() &&
                             mState.environment.HasMaterial(eye->GetMaterial() + 1) &&
                             mState.environment.MaterialName(eye->GetMaterial() + 1) == "Pattern";
        mFields.mFrameItem->SetEnabled(!pattern);
        if (pattern) {
            mFields.mFrameItem->SetValue(NJob::kRimless);
            // A pattern is cut from a flat disc: the generator frame shows its values.
            const std::pair<const char*, const char*> values[] = {{"BaseCurveEdit", "0.0"},
                                                                  {"CrossCurveEdit", "0.0"},
                                                                  {"CenterThicknessEdit", "3.0"},
                                                                  {"FrontCurveEdit", "0.0"},
                                                                  {"LayoutAxisEdit", "0.0"},
                                                                  {"PrismAxisEdit", "0.0"},
                                                                  {"PrismEdit", "0.0"},
                                                                  {"DxEdit", "0.0"},
                                                                  {"DyEdit", "0.0"}};
            for (const auto& [name, text] : values) {
                if (auto* edit = qobject_cast<QLineEdit*>(mForm.FindControl(name))) {
                    edit->setText(QString::fromLatin1(text));
                }
            }
        }
    }
    if (edited) {
        mForm.Panel().UpdatePolishOption();
        mForm.Panel().UpdateSafetyBevelOptions();
    }
    mForm.Panel().ReapplyEditLock();
}

void TJobFieldHandlers::BlankValueChanged(CDoubleEditItem* item) {
    // A reload of every item sets the values from the job; only an edit goes back into it.
    if (item != nullptr && mState.callbacksActive) {
        item->StoreValue();
        item->CopyToOtherEye();
    }
    mForm.CycleInput().PositionBlankEdges();
}

void TJobFieldHandlers::OnBlankDiameterChanged(QWidget*, uint16_t) {
    BlankValueChanged(mFields.mDiameterItem);
}

void TJobFieldHandlers::OnDxChanged(QWidget*, uint16_t) {
    BlankValueChanged(mFields.mDxItem);
}

void TJobFieldHandlers::OnDyChanged(QWidget*, uint16_t) {
    BlankValueChanged(mFields.mDyItem);
}
