// The drill editor's behaviour: the entry and selection of features, their adding and removing,
// the change handlers of the drill fields and the limits of the entered coordinates.

#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>
#include <cmath>

#include "UI/Items/CheckItems.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/JobScreen/DrillEditor.h"
#include "UI/JobScreen/JobScreen.h"
#include "UI/Settings/Setup.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NEdge.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/utils/core/NUnset.h"

namespace {

// A hole has no end point of its own: wherever this type is handled, the end is set to the start.
constexpr int32_t kHole = 1;
// A rectangle has no diameter field and gets host feature type 2.
constexpr int32_t kRectangle = 3;

}  // namespace

// ---- Entry and selection -------------------------------------------------------------------

void TDrillEditor::ResetDrillEntry() {
    // One entry feature is reused for each new drill feature. Its fresh UUID keeps it from
    // matching a feature already in the job, since twins are paired by UUID.
    mEntryFeature->Reset();
    mEntryFeature->SetUuid(NDrillFeature::NewUuid());
    mEntryFeature->SetFeatureId(-1);
    // The editors must point at the entry before the values are cleared below: those writes go
    // through the same pointers and would otherwise wipe the coordinates of a feature in the job.
    PointDrillValues(mEntryFeature.get());
    // The former state is put back afterwards rather than simply switched on, so a caller that had
    // already turned the callbacks off keeps them off.
    const bool callbacks = mForm.CallbacksActive();
    mForm.SetCallbacksActive(false);
    for (CTextItem* item : DrillEntryItems()) {
        item->LoadValue();
    }
    mDrillTypeItem->SetValue(0);
    mDrillCoordinateSystemItem->SetValue(' ');
    mDrillCoordinateSystemItem->SetValue(mForm.Settings().DefaultDrillReference);
    for (double* value : {mDrillStartXValue, mDrillStartYValue, mDrillDiameterValue,
                          mDrillEndXValue, mDrillEndYValue, mDrillDepthValueValue,
                          mDrillLateralAngleValue, mDrillVerticalAngleValue}) {
        *value = NUtils::kUnsetReal;
    }
    // A new feature applies to both eyes unless the user unticks the box.
    mDrillBothEyes = 1;
    mForm.SetCallbacksActive(callbacks);
    BlankDrillEntry(true);
}

// Blanks or brings back the drill fields other than the type. The type stays usable because
// choosing one is what brings the others back, through OnDrillTypeChanged.
void TDrillEditor::BlankDrillEntry(bool blank) {
    bool focusBlanked = false;
    for (CTextItem* item : DrillEntryItems()) {
        if (item == mDrillTypeItem) {
            continue;
        }
        // Remembers whether the cursor stands on a field that is being blanked, so it can be moved
        // once the loop is done.
        focusBlanked = focusBlanked || item == mForm.GetCurrentItem();
        if (auto* list = dynamic_cast<CListEditItem*>(item)) {
            list->SetBlank(blank);
            if (!blank) {
                // A field brought back is loaded again from the feature the editors point at.
                list->LoadValue();
            }
        } else if (auto* number = dynamic_cast<CDoubleEditItem*>(item)) {
            number->SetBlank(blank);
            if (!blank) {
                number->LoadValue();
            }
        }
    }
    mDrillBothEyesItem->LoadValue();
    static_cast<QCheckBox*>(FindControl("DrillBothEyesCheckBox"))->setEnabled(!blank);
    if (blank) {
        mEntryFeature->SetFeatureId(-1);
        if (focusBlanked) {
            // The type row is the one entry field not blanked, so the focus goes there.
            mForm.FocusItem(mDrillTypeItem);
        }
    }
    UpdateFeatureButtons();
}

// Removing and stepping need a selected feature, while adding needs none selected, so the add
// button is worked out separately.
void TDrillEditor::UpdateFeatureButtons() {
    NLens* lens = mJob->GetActiveFinishedLens();
    const bool selected = lens != nullptr && lens->HasSelectedDrillFeature();
    for (const char* name : {"RemoveFeatureButton", "NextFeatureButton", "PrevFeatureButton"}) {
        FindControl(name)->setEnabled(selected);
    }
    UpdateAddFeatureButton();
}

// Clears both eyes, because a feature's twin is selected along with it. The editors still point at
// the former feature afterwards; callers follow up with SelectFeature or ResetDrillEntry to point
// them elsewhere.
void TDrillEditor::ClearFeatureSelection() {
    mJob->GetRightEye()->GetFinishedLens()->ClearDrillFeatureSelection();
    mJob->GetLeftEye()->GetFinishedLens()->ClearDrillFeatureSelection();
    BlankDrillEntry(true);
}

// Does not drop an earlier selection, so callers run ClearFeatureSelection first. An index without
// a feature changes nothing.
void TDrillEditor::SelectFeature(int32_t index) {
    NLens* lens = mJob->GetActiveFinishedLens();
    NDrillFeature* feature = lens != nullptr ? lens->GetDrillFeatureAt(index) : nullptr;
    if (feature == nullptr) {
        return;
    }
    feature->SetSelected(true);
    NDrillFeature* twin = TwinOf(*feature);
    PointDrillValues(feature);
    // For a feature of the job the box shows whether a twin exists; it is not a value kept in the
    // feature.
    mDrillBothEyes = twin != nullptr ? 1 : 0;
    if (twin != nullptr) {
        twin->SetSelected(true);
    }
    const bool callbacks = mForm.CallbacksActive();
    // With callbacks off, loading the fields is not taken for an edit and is not written back to
    // the feature or its twin.
    mForm.SetCallbacksActive(false);
    // The type row stays out of the blanking: it shows the chosen feature's type here.
    mDrillTypeItem->LoadValue();
    BlankDrillEntry(false);
    // Called by hand for the layout: which end point items are active and which fields are shown
    // for this type. OnDrillValueChanged returns early while the callbacks are off.
    OnDrillTypeChanged(nullptr, 0);
    mForm.SetCallbacksActive(callbacks);
    UpdateFeatureButtons();
}

// Copies the entry into the active eye's lens and, when both eyes are wanted, a mirrored twin into
// the other lens, then starts a new blank entry.
void TDrillEditor::AddFeatureButtonClick() {
    // The open edit is closed and the fields stored before anything is checked, so a value still
    // being typed counts too.
    if (mForm.GetCurrentItem() != nullptr) {
        mForm.GetCurrentItem()->StopEdit();
    }
    for (CTextItem* item : DrillEntryItems()) {
        item->StoreValue();
    }
    if (mEditedFeature == mEntryFeature.get()) {
        LimitDrillCoordinates();
    }
    NLens* lens = mJob->GetActiveFinishedLens();
    // Only the entry can be added. With a feature of the job in the editors, or with no type
    // chosen, the click ends here.
    if (lens == nullptr || mEditedFeature != mEntryFeature.get() ||
        mEntryFeature->GetFeatureType() <= 0 || NUtils::IsUnset(mEntryFeature->GetFeatureType())) {
        return;
    }
    // The lens receives a copy, so the entry feature stays with the editor for the next one.
    auto feature = std::make_unique<NDrillFeature>(*mEntryFeature);
    // The entered values are in the entry's reference.
    feature->SetCoordinateSystem(feature->GetCoordinateSystem(), true);
    // Set before the mirrored twin is made from this feature, since the pair is matched by UUID.
    feature->SetUuid(NDrillFeature::NewUuid());
    feature->SetSelected(false);
    if (feature->GetFeatureType() == kHole) {
        feature->SetEndX(feature->GetStartX());
        feature->SetEndY(feature->GetStartY());
    }
    // Type 3 becomes host type 2; types 1 and 2 become 1.
    feature->SetHostFeatureType(feature->GetFeatureType() == kRectangle ? 2 : 1);
    // The count before appending serves as the id: with three features already there, the new one
    // gets 3.
    feature->SetFeatureId(lens->GetDrillFeatureCount());
    NDrillFeature* added = lens->AppendDrillFeature(std::move(feature));
    if (mDrillBothEyes != 0 && added != nullptr) {
        // The other eye is drawn mirrored: a centred X changes sign there.
        NLens* other = mJob->GetOtherFinishedLens();
        // Ids are counted per lens. If this eye held three features and the other two, the pair
        // gets ids 3 and 2; the UUID ties them together, not the id.
        const int32_t id = other->GetDrillFeatureCount();
        other->AddMirroredDrillFeature(*added)->SetFeatureId(id);
    }
    ClearFeatureSelection();
    ResetDrillEntry();
    mForm.RequestRedraw();
}

// Removes the selected feature together with its twin.
void TDrillEditor::RemoveFeatureButtonClick() {
    NLens* lens = mJob->GetActiveFinishedLens();
    if (lens == nullptr || !lens->HasSelectedDrillFeature()) {
        return;
    }
    // The edit is closed and stored while the editors still point into the selected feature, ahead
    // of the repointing below.
    if (mForm.GetCurrentItem() != nullptr) {
        mForm.GetCurrentItem()->StopEdit();
    }
    for (CTextItem* item : DrillEntryItems()) {
        item->StoreValue();
    }
    // The editors must not keep addresses in a feature about to go.
    PointDrillValues(mEntryFeature.get());
    // SelectFeature also selected the twin, so removing the selection on both lenses takes the
    // pair.
    mJob->GetRightEye()->GetFinishedLens()->RemoveSelectedDrillFeature();
    mJob->GetLeftEye()->GetFinishedLens()->RemoveSelectedDrillFeature();
    ResetDrillEntry();
    mForm.RequestRedraw();
}

void TDrillEditor::NextFeatureButtonClick() {
    NLens* lens = mJob->GetActiveFinishedLens();
    if (lens == nullptr || !lens->HasSelectedDrillFeature()) {
        return;
    }
    // Read before clearing, because the next index is worked out from the current selection.
    const int32_t next = lens->GetNextDrillFeatureIndex();
    ClearFeatureSelection();
    SelectFeature(next);
    mForm.RequestRedraw();
}

void TDrillEditor::PrevFeatureButtonClick() {
    NLens* lens = mJob->GetActiveFinishedLens();
    if (lens == nullptr || !lens->HasSelectedDrillFeature()) {
        return;
    }
    // As with the next feature, the index has to be read while the selection still stands.
    const int32_t previous = lens->GetPreviousDrillFeatureIndex();
    ClearFeatureSelection();
    SelectFeature(previous);
    mForm.RequestRedraw();
}

// ---- Handlers ------------------------------------------------------------------------------

void TDrillEditor::OnDrillTypeChanged(QWidget*, uint16_t key) {
    // A key of 0 marks a call made by the program, another key one made by the user. Only the
    // user's choice blanks the fields or brings them back.
    const int32_t type = mDrillTypeItem->GetValue();
    if (type <= 0 || NUtils::IsUnset(type)) {
        if (key != 0) {
            BlankDrillEntry(true);
        }
        return;
    }
    if (key != 0) {
        BlankDrillEntry(false);
    }
    const bool hole = type == kHole;
    // The end point has two sets of items on the same editors. A hole uses the ones that repeat
    // its start point, with the editors disabled; the other types use the editable ones.
    mDrillEndXItem->SetActive(!hole);
    mDrillEndYItem->SetActive(!hole);
    mDrillEndXStartItem->SetActive(hole);
    mDrillEndYStartItem->SetActive(hole);
    FindControl("DrillEndXEdit")->setEnabled(!hole);
    FindControl("DrillEndYEdit")->setEnabled(!hole);
    const bool diameter = type != kRectangle;
    FindControl("DrillDiameterLabel")->setVisible(diameter);
    FindControl("DrillDiameterEdit")->setVisible(diameter);
    // Hidden for now; OnDrillDepthChanged below shows it again when the depth code calls for a
    // value.
    FindControl("DrillDepthValueEdit")->hide();
    // These handlers refresh the fields that depend on others. They get no control, so they store
    // no field of their own.
    OnDrillReferenceChanged(nullptr, 0);
    OnDrillDepthChanged(nullptr, 0);
    OnDrillAngleModeChanged(nullptr, 0);
    // The other eye's twin takes the type, and with it a hole's end point.
    OnDrillValueChanged(FindControl("DrillTypeEdit"), key);
}

void TDrillEditor::OnDrillReferenceChanged(QWidget*, uint16_t key) {
    // Runs before the reference is read, because it may turn Edge into Box and the rest must work
    // with the corrected one.
    LimitDrillReference();
    const int32_t reference = mDrillCoordinateSystemItem->GetValue();
    // A key steps past the blank reference: it goes on to the reference editor once more, whose
    // next entry is a reference of its own (handled by that call).
    if (key != 0 && reference == ' ' && !mPassingReferenceKey) {
        // Limits the hand-over to one step: if the nested call still finds the blank entry, it
        // carries on below instead of pressing the key again.
        mPassingReferenceKey = true;
        mDrillCoordinateSystemItem->KeyPress(key);
        mPassingReferenceKey = false;
        return;
    }
    // Before an X is entered there is nothing to re-express: the values entered next are in
    // the new reference.
    const bool known = reference == 'C' || reference == 'E' || reference == 'B';
    if (mForm.CallbacksActive() && mEditedFeature != nullptr &&
        NUtils::IsUnset(mEditedFeature->GetStartX()) && known) {
        mEditedFeature->SetCoordinateSystem(reference, true);
    }
    // The feature's X values follow into the new reference, on both eyes.
    if (mForm.CallbacksActive() && mEditedFeature != nullptr &&
        !NUtils::IsUnset(mEditedFeature->GetStartX()) && !NUtils::IsUnset(reference)) {
        // The entry feature has no twin yet, so the lookup is made only for a feature of the job.
        NDrillFeature* twin =
            mEditedFeature != mEntryFeature.get() ? TwinOf(*mEditedFeature) : nullptr;
        const int32_t code = mJob->GetActiveEyeCode();
        // Each feature is converted with the edge of its own lens and its own eye code, as the two
        // shapes may differ.
        mEditedFeature->ApplyCoordinateSystem(*mJob->GetActiveFinishedLens()->GetEdge(), code);
        if (twin != nullptr) {
            twin->SetCoordinateSystem(reference, false);
            twin->ApplyCoordinateSystem(*mJob->GetOtherFinishedLens()->GetEdge(),
                                        code == 'R' ? 'L' : 'R');
        }
        for (CTextItem* item :
             {static_cast<CTextItem*>(mDrillCoordinateSideItem),
              static_cast<CTextItem*>(mDrillStartXItem), static_cast<CTextItem*>(mDrillEndXItem)}) {
            // The conversion changed the feature behind the editors, so the side and X fields are
            // loaded again.
            item->LoadValue();
        }
    }
    // Box and Edge references are taken from a side and show the side field. For the others it is
    // hidden and the reference editor widens to the width of the start X editor.
    const bool side = reference == 'E' || reference == 'B';
    QWidget* edit = FindControl("DrillCoordinateSystemEdit");
    FindControl("DrillCoordinateSideEdit")->setVisible(side);
    edit->resize(side ? mDrillCoordinateSystemWidth : FindControl("DrillStartXEdit")->width(),
                 edit->height());
    // No control is passed, because the twin was already converted above; this call leaves a
    // hole's end point, the add button and the redraw.
    OnDrillValueChanged(nullptr, key);
}

void TDrillEditor::OnDrillDepthChanged(QWidget* control, uint16_t key) {
    const int32_t depth = mDrillDepthItem->GetValue();
    // Depth codes 1 and 2 take an entered value; for other codes its field is hidden.
    FindControl("DrillDepthValueEdit")->setVisible(depth == 1 || depth == 2);
    OnDrillValueChanged(control, key);
}

void TDrillEditor::OnDrillAngleModeChanged(QWidget* control, uint16_t key) {
    // Mode 'A' shows the lateral angle. The vertical angle stays hidden in either mode.
    const bool specify = mDrillAngleModeItem->GetValue() == 'A';
    FindControl("DrillLateralAngleEdit")->setVisible(specify);
    FindControl("DrillLateralAngleLabel")->setVisible(specify);
    FindControl("DrillVerticalAngleEdit")->hide();
    FindControl("DrillVerticalAngleLabel")->hide();
    // The mode is stored and given to the twin here rather than through OnDrillValueChanged. Calls
    // with key 0, as from OnDrillTypeChanged, affect the layout alone.
    if (key != 0 && control != nullptr && mForm.CallbacksActive() && mEditedFeature != nullptr) {
        mDrillAngleModeItem->StoreValue();
        if (mEditedFeature != mEntryFeature.get()) {
            GiveTwinDrillValue(control);
        }
    }
}

void TDrillEditor::OnDrillSideChanged(QWidget* control, uint16_t key) {
    OnDrillValueChanged(control, key);
}

// Copies one field, picked by the control's object name. It reads from the edited feature, so the
// field must have been stored there first. A control with another name copies nothing.
void TDrillEditor::GiveTwinDrillValue(QWidget* control) {
    NDrillFeature* twin = TwinOf(*mEditedFeature);
    if (twin == nullptr || control == nullptr) {
        return;
    }
    const NDrillFeature& feature = *mEditedFeature;
    const QString name = control->objectName();
    const bool hole = feature.GetFeatureType() == kHole;
    // Coordinates re-expressed in the twin's own reference on its own lens.
    bool placeTwin = false;
    if (name == QLatin1String("DrillTypeEdit")) {
        twin->SetFeatureType(feature.GetFeatureType());
        placeTwin = true;
    } else if (name == QLatin1String("DrillCoordinateSideEdit")) {
        twin->SetCoordinateSide(feature.GetCoordinateSide());
        placeTwin = true;
    } else if (name == QLatin1String("DrillStartXEdit")) {
        // X values go through the setter meant for the other eye's value, because the eyes are
        // mirrored; Y values are copied as they are.
        twin->SetStartXFromOtherEye(feature.GetStartX());
    } else if (name == QLatin1String("DrillStartYEdit")) {
        twin->SetStartY(feature.GetStartY());
    } else if (name == QLatin1String("DrillDiameterEdit")) {
        twin->SetDiameter(feature.GetDiameter());
    } else if (name == QLatin1String("DrillEndXEdit")) {
        twin->SetEndXFromOtherEye(feature.GetEndX());
    } else if (name == QLatin1String("DrillEndYEdit")) {
        twin->SetEndY(feature.GetEndY());
    } else if (name == QLatin1String("DrillDepthEdit")) {
        twin->SetDepth(feature.GetDepth());
    } else if (name == QLatin1String("DrillDepthValueEdit")) {
        *twin->GetDepthValueRef() = feature.GetDepthValue();
    } else if (name == QLatin1String("DrillAngleModeEdit")) {
        *twin->GetAngleModeRef() = feature.GetAngleMode();
    } else if (name == QLatin1String("DrillLateralAngleEdit")) {
        twin->SetLateralAngle(feature.GetLateralAngle());
    } else if (name == QLatin1String("DrillVerticalAngleEdit")) {
        twin->SetVerticalAngle(feature.GetVerticalAngle());
    }
    // The twin's end is taken from its own start, not from this eye's end, as the two eyes' X
    // values can differ. This also covers a type just changed to a hole.
    if (hole) {
        twin->SetEndX(twin->GetStartX());
        twin->SetEndY(twin->GetStartY());
    }
    // A new type or side can change what the stored coordinates refer to, so they are worked out
    // again on the twin's own edge.
    if (placeTwin) {
        const int32_t other = mJob->GetActiveEyeCode() == 'L' ? 'R' : 'L';
        twin->ApplyCoordinateSystem(*mJob->GetOtherFinishedLens()->GetEdge(), other);
    }
}

void TDrillEditor::OnDrillValueChanged(QWidget* control, uint16_t key) {
    // A value loaded by code changes nothing, unless a drill limit set it.
    const bool limited = mDrillLimitLatch;
    // The latch is read before the limits below can use it up. The callbacks check lets
    // SelectFeature run the handlers without storing anything.
    if (mEditedFeature == nullptr || (key == 0 && !limited) || !mForm.CallbacksActive()) {
        return;
    }
    if (control != nullptr) {
        // The limit runs before the store, so the feature receives the corrected value. With a box
        // width of 50 and reference 'C', an X of 40 becomes 29: setting it calls this handler
        // again, the nested call uses up the latch and stores 29, and the outer call then stores
        // the same value.
        if (control == FindControl("DrillStartXEdit")) {
            LimitDrillStartX();
        } else if (control == FindControl("DrillStartYEdit")) {
            // The reference depends on the Y values too: a Y at or beyond the half-height moves it
            // from Edge to Box.
            LimitDrillReference();
            // With key 0 the value was just set by a limit, and LimitDrillReference has already
            // used up the latch, so the Y is not tested again.
            if (key != 0) {
                LimitDrillStartY();
            }
        } else if (control == FindControl("DrillEndXEdit")) {
            LimitDrillEndX();
        } else if (control == FindControl("DrillEndYEdit")) {
            // When a limit has just set the end Y, this call uses up the latch and LimitDrillEndY
            // tests the value once more. It now lies inside the bound, so no further change
            // follows.
            LimitDrillReference();
            LimitDrillEndY();
        }
        for (CTextItem* item : DrillEntryItems()) {
            if (item->GetControl() == control) {
                item->StoreValue();
            }
        }
    }
    // A hole's end point is its start point.
    if (mEditedFeature->GetFeatureType() == kHole) {
        // Follows the store, so the end takes the start just entered, and the repeating items then
        // show it.
        mEditedFeature->SetEndX(mEditedFeature->GetStartX());
        mEditedFeature->SetEndY(mEditedFeature->GetStartY());
        mDrillEndXStartItem->LoadValue();
        mDrillEndYStartItem->LoadValue();
    }
    // Comes after the store, because the twin is given what the feature now holds.
    if (mEditedFeature != mEntryFeature.get()) {
        GiveTwinDrillValue(control);
    }
    UpdateAddFeatureButton();
    mForm.RequestRedraw();
}

void TDrillEditor::UpdateAddFeatureButton() {
    QWidget* add = FindControl("AddFeatureButton");
    // Off until each check below has passed.
    add->setEnabled(false);
    NLens* lens = mJob->GetActiveFinishedLens();
    if (lens == nullptr || lens->HasSelectedDrillFeature()) {
        return;
    }
    // Tests the text shown rather than the feature's values; a single space counts as empty. For a
    // hole the end editors are filled from the start point, so entering the start is enough.
    for (const char* name :
         {"DrillStartXEdit", "DrillStartYEdit", "DrillEndXEdit", "DrillEndYEdit"}) {
        const QString text = static_cast<QLineEdit*>(FindControl(name))->text();
        if (text.isEmpty() || text == " ") {
            return;
        }
    }
    add->setEnabled(true);
}

// ---- Drill limits --------------------------------------------------------------------------

namespace {

// Keeps the marker for an unset value out of the arithmetic.
double OrZero(double value) {
    return NUtils::IsUnset(value) ? 0.0 : value;
}

// The X limits of each drill reference: from the centre, half the box width and 4 mm either
// way; from the box or the edge, from -4 mm to half the box width.
double LimitDrillX(int32_t reference, double width, double x) {
    if (reference == 'C') {
        // With a width of 50 the range is -29 to 29, so 30 becomes 29.
        return std::clamp(x, -(width / 2.0 + 4.0), width / 2.0 + 4.0);
    }
    if (reference == 'B' || reference == 'E') {
        // With a width of 50 the range is -4 to 25, so -6 becomes -4.
        return std::clamp(x, -4.0, width / 2.0);
    }
    // With a blank or unset reference there is no origin to measure from, so X stays as entered.
    return x;
}

// Brings an entered drill coordinate within its limit. The value set here fires the field's
// change handlers again; the latch lets that one call pass.
template <typename Limit>
void LimitDrillValue(bool& latch, CDoubleEditItem* item, Limit limit) {
    const double value = item->GetValue();
    // An empty field stays empty instead of turning into a limit value.
    if (NUtils::IsUnset(value)) {
        return;
    }
    const double limited = limit(value);
    // The latch is set only when a change handler is about to run and clear it. Set without a
    // change, it would make the next limit skip a value that needs checking. It must also come
    // before SetValue, which runs that handler.
    if (limited != value) {
        latch = true;
        item->SetValue(limited);
    }
}

}  // namespace

void TDrillEditor::LimitDrillReference() {
    // The pending change came from a limit, so this call only uses up the latch.
    if (mDrillLimitLatch) {
        mDrillLimitLatch = false;
        return;
    }
    if (mDrillCoordinateSystemItem->GetValue() != 'E') {
        return;
    }
    const NEdge* edge = mJob->GetActiveFinishedLens()->GetEdge();
    const double half = edge->GetBoxHeight() / 2.0;
    // OnDrillTypeChanged keeps one of the two end Y items active, and that one is read.
    CDoubleEditItem* endY = mDrillEndYItem->GetActive() ? mDrillEndYItem : mDrillEndYStartItem;
    for (const double y : {OrZero(mDrillStartYItem->GetValue()), OrZero(endY->GetValue())}) {
        // With a box height of 40, a Y of 20 or -20 moves the reference to Box and 19.9 does not.
        // The sign tests keep a Y of 0, and so an unset one, from matching when the height is
        // zero.
        if ((y > 0 && y >= half) || (y < 0 && y <= -half)) {
            mDrillLimitLatch = true;
            mDrillCoordinateSystemItem->SetValue('B');
            return;
        }
    }
}

// The allowed range depends on the reference, which is read from its editor at the time of the
// call.
void TDrillEditor::LimitDrillStartX() {
    if (mDrillLimitLatch) {
        mDrillLimitLatch = false;
        return;
    }
    const double width = mJob->GetActiveFinishedLens()->GetEdge()->GetBoxWidth();
    const int32_t reference = mDrillCoordinateSystemItem->GetValue();
    LimitDrillValue(mDrillLimitLatch, mDrillStartXItem,
                    [&](double x) { return LimitDrillX(reference, width, x); });
}

// Same range as the start X, with the box width and reference of the active lens.
void TDrillEditor::LimitDrillEndX() {
    if (mDrillLimitLatch) {
        mDrillLimitLatch = false;
        return;
    }
    const double width = mJob->GetActiveFinishedLens()->GetEdge()->GetBoxWidth();
    const int32_t reference = mDrillCoordinateSystemItem->GetValue();
    LimitDrillValue(mDrillLimitLatch, mDrillEndXItem,
                    [&](double x) { return LimitDrillX(reference, width, x); });
}

void TDrillEditor::LimitDrillStartY() {
    if (mDrillLimitLatch) {
        mDrillLimitLatch = false;
        return;
    }
    // With a box height of 40 the start Y is kept within -24 to 24.
    const double bound = mJob->GetActiveFinishedLens()->GetEdge()->GetBoxHeight() / 2.0 + 4.0;
    LimitDrillValue(mDrillLimitLatch, mDrillStartYItem,
                    [&](double y) { return std::clamp(y, -bound, bound); });
}

void TDrillEditor::LimitDrillEndY() {
    if (mDrillLimitLatch) {
        mDrillLimitLatch = false;
        return;
    }
    const double half = mJob->GetActiveFinishedLens()->GetEdge()->GetBoxHeight() / 2.0;
    LimitDrillValue(mDrillLimitLatch, mDrillEndYItem, [&](double y) {
        // Set a hair inside the bound the test uses.
        if (y > half + 4.0) {
            return half + 3.99;
        }
        if (y < -(half + 4.0)) {
            return -(half + 3.99);
        }
        return y;
    });
}

// Used on the entry just before it is added. Each limit expects the latch to be clear, since a
// latch left set would make the next one skip its check.
void TDrillEditor::LimitDrillCoordinates() {
    LimitDrillStartX();
    LimitDrillStartY();
    LimitDrillEndX();
    LimitDrillEndY();
}

// ---- Touch selection -----------------------------------------------------------------------

void TDrillEditor::SelectFeatureByTouch(int x, int y) {
    // The lens shape view inside its group, and its scale around its centre.
    constexpr int kViewLeft = 2;
    constexpr int kViewTop = 34;
    constexpr int kViewWidth = 282;
    constexpr int kViewHeight = 325;
    // A point 10 mm from the centre is drawn 34.1 pixels away from it.
    constexpr double kPixelsPerMm = 3.41;
    NLens* lens = mJob->GetActiveFinishedLens();
    if (lens == nullptr || lens->GetDrillFeatureCount() == 0) {
        return;
    }
    const int32_t code = mJob->GetActiveEyeCode() == 'L' ? 'L' : 'R';
    const QWidget* group = FindControl(code == 'L' ? "LeftLensBox" : "RightLensBox");
    // From form coordinates to coordinates inside the lens view.
    const int px = x - group->x() - kViewLeft;
    const int py = y - group->y() - kViewTop;
    // A touch outside the view returns before the selection is cleared, so the current one stays.
    if (px < 0 || py < 0 || px >= kViewWidth || py >= kViewHeight) {
        return;
    }
    const int cx = static_cast<int>(kViewWidth * 0.5);
    // Cut to whole pixels: 325 / 2 gives 162.
    const int cy = static_cast<int>(kViewHeight * 0.5);
    const NEdge& edge = *lens->GetEdge();
    int32_t nearest = -1;
    int best = 0;
    for (int32_t i = 0; i < lens->GetDrillFeatureCount(); ++i) {
        const NDrillFeature* feature = lens->GetDrillFeature(i);
        // Selected features are passed over, so a second touch on overlapping features reaches the
        // other one, and a second touch on a lone feature deselects it.
        if (feature == nullptr || feature->IsSelected()) {
            continue;
        }
        const int dx =
            static_cast<int>(px - cx - OrZero(feature->GetMidXCentered(edge, code)) * kPixelsPerMm);
        // Screen Y grows downwards and feature Y upwards, hence the sum. For a feature at Y 10 mm,
        // a touch at py 130 gives 34.1 + (130 - 162), cut to 2 pixels.
        const int dy = static_cast<int>(OrZero(feature->GetMidY()) * kPixelsPerMm + (py - cy));
        const int distance = static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
        // On equal distances the earlier feature is kept.
        if (nearest < 0 || distance < best) {
            nearest = i;
            best = distance;
        }
    }
    // Cleared even when nothing is hit: a miss inside the view leaves a fresh blank entry. The
    // index found stays valid, as clearing removes no feature.
    ClearFeatureSelection();
    ResetDrillEntry();
    if (nearest >= 0) {
        const double radius = OrZero(lens->GetDrillFeature(nearest)->GetDiameter()) * 0.5;
        // A diameter of 2 mm gives 3.41 + 5 = 8.41, so a distance of 8 pixels selects and 9 does
        // not. An unset diameter leaves the 5 pixels.
        if (best < radius * kPixelsPerMm + 5.0) {
            SelectFeature(nearest);
        }
    }
    mForm.RedrawEyes();
}

void TDrillEditor::OnDrillBothEyesChanged(QWidget*, uint16_t key) {
    // Stored before the checks, because AddFeatureButtonClick reads this choice later for a new
    // entry too.
    mDrillBothEyesItem->StoreValue();
    if (key == 0 || mEditedFeature == nullptr || mEditedFeature == mEntryFeature.get()) {
        return;
    }
    NLens* other = mJob->GetOtherFinishedLens();
    NDrillFeature* twin = TwinOf(*mEditedFeature);
    if (mDrillBothEyes != 0) {
        // A twin the other eye already holds is kept: a second one would be cut twice.
        if (twin == nullptr) {
            // Counted before the twin is added, as in AddFeatureButtonClick.
            const int32_t id = other->GetDrillFeatureCount();
            NDrillFeature* copy = other->AddMirroredDrillFeature(*mEditedFeature);
            copy->SetFeatureId(id);
            // Selected with its feature, as a chosen feature's twin is, so a removal takes both.
            copy->SetSelected(mEditedFeature->IsSelected());
        }
    } else if (twin != nullptr) {
        // Removal works on the selection, so the other lens is first narrowed down to the twin
        // alone. The edited feature stays in its own lens.
        other->ClearDrillFeatureSelection();
        twin->SetSelected(true);
        other->RemoveSelectedDrillFeature();
    }
    mForm.RequestRedraw();
}
