// The drill frame of the job screen: the drill-feature fields, the entry of a new feature, the
// selection of a feature of the active eye and the adding and removing of features. A feature
// that applies to both eyes has a twin with the same UUID in the other eye's finished lens;
// every value edited is copied into the twin.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "UI/CaptionItems.h"
#include "UI/CheckItems.h"
#include "UI/JobScreen/JobControls.h"
#include "UI/JobScreen/JobScreen.h"
#include "UI/KeyCodes.h"
#include "UI/Languageunit.h"
#include "UI/ListEntries.h"
#include "UI/ListItems.h"
#include "UI/MessageItems.h"
#include "UI/NumberItems.h"
#include "UI/Settings/Setup.h"
#include "UI/StatusBar.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NEdge.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/utils/core/NUnset.h"

using jobcontrols::Place;

namespace {

// These are the values of the Hole and Rectangle entries in the type list and have to change
// together with them. A slot is 2 and fails both tests, which gives it an end point of its own as
// well as a diameter.
constexpr int32_t kHole = 1;
constexpr int32_t kRectangle = 3;

}  // namespace

// The names given to Place are what later code goes by: the items look their controls up with
// FindControl, and GiveTwinDrillValue compares object names. This has to run before
// CreateDrillItems, and a control renamed here alone would stop passing its value to the twin.
void TJobForm::CreateDrillControls() {
    auto& c = mControls;
    QWidget* f = mDrillFrame;
    struct Row {
        const char* label;
        const char* caption;
        const char* edit;
        int left;
        int top;
    };
    // Rows 28 pixels apart; the right column ends above the keypad, which stands at the frame's
    // lower right.
    const Row rows[] = {
        {"DrillTypeLabel", "Type", "DrillTypeEdit", 0, 2},
        {"DrillReferenceLabel", "Reference", "DrillCoordinateSystemEdit", 0, 30},
        {"DrillStartXLabel", "Start X", "DrillStartXEdit", 0, 58},
        {"DrillStartYLabel", "Start Y", "DrillStartYEdit", 0, 86},
        {"DrillDiameterLabel", "Diameter", "DrillDiameterEdit", 0, 114},
        {"DrillEndXLabel", "End X", "DrillEndXEdit", 290, 58},
        {"DrillEndYLabel", "End Y", "DrillEndYEdit", 290, 86},
        {"DrillDepthLabel", "Depth", "DrillDepthEdit", 290, 2},
        {"DrillAngleModeLabel", "Angle Mode", "DrillAngleModeEdit", 0, 142},
        {"DrillLateralAngleLabel", "Angle", "DrillLateralAngleEdit", 0, 170},
        {"DrillVerticalAngleLabel", "Vertical Angle", "DrillVerticalAngleEdit", 0, 198},
        {"BothEyesLabel", "Both Eyes", nullptr, 0, 226},
        {"ReDrillLabel", "Re-Drill", "ReDrillEdit", 290, 30},
    };
    // A row without an edit name gets its label alone, as Both Eyes does, whose check box is
    // placed below. A right-column row has left 290: its label starts at 298 and its edit runs
    // from 400 to 520, which leaves room for the depth amount at 524.
    for (const Row& row : rows) {
        Place<QLabel>(f, c, row.label, 8 + row.left, row.top, 100, 26)->setText(row.caption);
        if (row.edit != nullptr) {
            Place<QLineEdit>(f, c, row.edit, 110 + row.left, row.top, 120, 26);
        }
    }
    Place<QLineEdit>(f, c, "DrillCoordinateSideEdit", 234, 30, 50, 26);
    Place<QLineEdit>(f, c, "DrillDepthValueEdit", 524, 2, 50, 26);
    Place<QCheckBox>(f, c, "DrillBothEyesCheckBox", 110, 226, 26, 26);
    // The vertical angle stays out of sight in both angle modes, because OnDrillAngleModeChanged
    // hides it again whenever it runs.
    c["DrillVerticalAngleLabel"]->hide();
    c["DrillVerticalAngleEdit"]->hide();
    c["DrillVerticalAngleEdit"]->setEnabled(false);
    c["ReDrillLabel"]->hide();
    c["ReDrillEdit"]->hide();
    const char* buttons[][2] = {{"AddFeatureButton", "Add"},
                                {"RemoveFeatureButton", "Remove"},
                                {"NextFeatureButton", "Next"},
                                {"PrevFeatureButton", "Prev"}};
    // Below the first column, clear of the keypad at the screen's lower right.
    int left = 8;
    for (const auto& pair : buttons) {
        auto* button = Place<QPushButton>(f, c, pair[0], left, 254, 84, 26);
        button->setText(pair[1]);
        // Without this a press would take the keyboard focus from the field being edited. The Add
        // and Remove handlers end that edit themselves, through mCurrentItem, before they use the
        // values.
        button->setFocusPolicy(Qt::NoFocus);
        left += 88;
    }
    // A touch on a lens shape picks a drill feature of the active eye.
    for (QWidget* box :
         {static_cast<QWidget*>(mRightLensBox), static_cast<QWidget*>(mLeftLensBox)}) {
        // Qt delivers a mouse event to the innermost widget under the pointer, so a filter on the
        // box alone would miss a press that a child takes. findChildren returns the children that
        // exist now, so the boxes have to be filled before this runs.
        box->installEventFilter(this);
        for (QWidget* child : box->findChildren<QWidget*>()) {
            child->installEventFilter(this);
        }
    }
    QObject::connect(static_cast<QPushButton*>(c["AddFeatureButton"]), &QPushButton::clicked, this,
                     [this] { AddFeatureButtonClick(); });
    QObject::connect(static_cast<QPushButton*>(c["RemoveFeatureButton"]), &QPushButton::clicked,
                     this, [this] { RemoveFeatureButtonClick(); });
    QObject::connect(static_cast<QPushButton*>(c["NextFeatureButton"]), &QPushButton::clicked, this,
                     [this] { NextFeatureButtonClick(); });
    QObject::connect(static_cast<QPushButton*>(c["PrevFeatureButton"]), &QPushButton::clicked, this,
                     [this] { PrevFeatureButtonClick(); });
}

// Makes the given feature the edited one. The items hold the addresses of these member pointers,
// not of the values, so moving the pointers turns the whole frame to another feature without
// building new items. The screen changes once the items load their values. The pointers must be
// moved away before the feature is destroyed, as RemoveFeatureButtonClick does.
void TJobForm::PointDrillValues(NDrillFeature* feature) {
    mEditedFeature = feature;
    mDrillTypeValue = feature->GetFeatureTypeRef();
    mDrillCoordinateSystemValue = feature->GetCoordinateSystemRef();
    mDrillCoordinateSideValue = feature->GetCoordinateSideRef();
    mDrillStartXValue = feature->GetStartXRef();
    mDrillStartYValue = feature->GetStartYRef();
    mDrillDiameterValue = feature->GetDiameterRef();
    mDrillEndXValue = feature->GetEndXRef();
    mDrillEndYValue = feature->GetEndYRef();
    mDrillDepthValue = feature->GetDepthRef();
    mDrillDepthValueValue = feature->GetDepthValueRef();
    mDrillAngleModeValue = feature->GetAngleModeRef();
    mDrillLateralAngleValue = feature->GetLateralAngleRef();
    mDrillVerticalAngleValue = feature->GetVerticalAngleRef();
}

// The entry feature belongs to no lens; it collects the values of a feature not yet added and is
// marked by the ID -1. The pointers are set to it first, so that no item is created on a pointer
// that leads nowhere.
void TJobForm::CreateDrillItems() {
    mEntryFeature = std::make_unique<NDrillFeature>();
    mEntryFeature->SetFeatureId(-1);
    PointDrillValues(mEntryFeature.get());
    CreateDrillPlacementItems();
    CreateDrillDepthAndAngleItems();
    CreateDrillEyeAndFeatureItems();
}

// Adds one list field with its hint, help, entries and editor. A null label leaves the label out,
// as for the side, which stands beside the reference; a null handler gives an empty callback. The
// value argument is the address of a pointer that PointDrillValues moves later, so it must be a
// member and not a local variable.
CListEditItem* TJobForm::AddDrillList(const char* label, const char* labelControl,
                                      const char* hintKey, const char* hint, const char* helpKey,
                                      const char* title, const char* text,
                                      std::initializer_list<TEntry> entries, const char* key,
                                      const char* control, int32_t** value,
                                      void (TJobForm::*handler)(QWidget*, uint16_t)) {
    if (label != nullptr) {
        mFields->Add<CLabelItem>(label, static_cast<QLabel*>(FindControl(labelControl)));
    }
    auto* hintItem = mFields->AddHint(hintKey, hint);
    auto* helpItem = mFields->AddHelp(helpKey, title, text);
    CListGroup* group = mFields->NewGroup();
    QWidget* edit = FindControl(control);
    for (const TEntry& entry : entries) {
        mFields->Add<CListEntry>(entry.key, QString::fromUtf8(entry.text), entry.value, group,
                                 edit);
    }
    return mFields->Add<CListEditItem>(
        key, edit, value, group, hintItem, helpItem,
        handler != nullptr ? TJobFields::Handler(this, handler) : TChangeCallback{});
}

// Adds one number field that may stay unset or blank, since a feature is entered piece by piece.
// The fields made here share one handler, OnDrillValueChanged, which tells them apart by their
// control.
CDoubleEditItem* TJobForm::AddDrillNumber(const char* label, const char* labelControl,
                                          const char* hintKey, const char* hint,
                                          const char* helpKey, const char* title, const char* text,
                                          const char* key, const char* control, double** value,
                                          double minimum, double maximum, uint8_t decimals) {
    mFields->Add<CLabelItem>(label, static_cast<QLabel*>(FindControl(labelControl)));
    auto* hintItem = mFields->AddHint(hintKey, hint);
    auto* helpItem = mFields->AddHelp(helpKey, title, text);
    auto* item = mFields->Add<CDoubleEditItem>(
        key, static_cast<QLineEdit*>(FindControl(control)), value, minimum, maximum, decimals,
        hintItem, helpItem, TJobFields::Handler(this, &TJobForm::OnDrillValueChanged));
    item->AllowUnset();
    item->AllowBlank();
    return item;
}

// The start-point mirror shares the end edit and the end field's hint and help.
CDoubleEditItem* TJobForm::AddDrillStartMirror(const char* control, double** value,
                                               const char* hintKey) {
    // The hint and help must exist already, so AddDrillNumber has to run first for the end field.
    // The help key is made from the hint key: HNT_DRILL_END_X loses its first four characters and
    // becomes HLP_DRILL_END_X.
    auto* hint = static_cast<CHintLine*>(FindItem(hintKey));
    auto* help =
        static_cast<CHelpBox*>(FindItem(std::string("HLP_") + std::string(hintKey).substr(4)));
    // The axis letter is the character at index 8 of the control's name: DrillEndXEdit gives X,
    // and so EDT_DRILL_START_X.
    auto* item = mFields->Add<CDoubleEditItem>(
        "EDT_DRILL_START_" + std::string(control).substr(8, 1),
        static_cast<QLineEdit*>(FindControl(control)), value, -50.0, 50.0, 2, hint, help);
    item->AllowUnset();
    item->AllowBlank();
    // Inactive until OnDrillTypeChanged meets a hole. Of the two items on an end edit, that method
    // leaves one active and the other not.
    item->SetActive(false);
    return item;
}

// The feature type, its reference and side, its start and end points and its diameter.
void TJobForm::CreateDrillPlacementItems() {
    mDrillTypeItem = AddDrillList(
        "LBL_DRILL_TYPE", "DrillTypeLabel", "HNT_DRILL_TYPE",
        "Select the type of feature to drill into the lens.", "HLP_DRILL_TYPE", "Feature Type",
        "Select the type of feature to drill into the lens.",
        {{"LST_DRILL_TYPE_NONE", " ", 0},
         {"LST_DRILL_TYPE_HOLE", "Hole", 1},
         {"LST_DRILL_TYPE_SLOT", "Slot", 2},
         {"LST_DRILL_TYPE_RECTANGLE", "Rectangle", 3}},
        "EDT_DRILL_TYPE", "DrillTypeEdit", &mDrillTypeValue, &TJobForm::OnDrillTypeChanged);
    // The values are character codes, and the handlers and limits compare with the same ones. The
    // blank entry is a space and not 0, so a test for no reference has to look for ' '.
    mDrillCoordinateSystemItem = AddDrillList(
        "LBL_DRILL_REFERENCE", "DrillReferenceLabel", "HNT_DRILL_COORDINATE_SYSTEM",
        "Select the coordinate system for the drill feature.", "HLP_DRILL_COORDINATE_SYSTEM",
        "Drill Coordinates",
        "Select the coordinate system for the drill feature.\nThe options for the field are "
        "Center, Edge, and Box.",
        {{"LST_DRILL_COORD_NONE", " ", ' '},
         {"LST_DRILL_COORD_CENTER", "Center", 'C'},
         {"LST_DRILL_COORD_EDGE", "Edge", 'E'},
         {"LST_DRILL_COORD_BOX", "Box", 'B'}},
        "EDT_DRILL_COORDINATE_SYSTEM", "DrillCoordinateSystemEdit", &mDrillCoordinateSystemValue,
        &TJobForm::OnDrillReferenceChanged);
    // Kept because OnDrillReferenceChanged resizes this edit: it returns to this width while the
    // side is shown and otherwise takes the width of the Start X edit.
    mDrillCoordinateSystemWidth = FindControl("DrillCoordinateSystemEdit")->width();
    mDrillCoordinateSideItem = AddDrillList(
        nullptr, nullptr, "HNT_DRILL_COORDINATE_SIDE", "Select the side for the drill feature.",
        "HLP_DRILL_COORDINATE_SIDE", "Drill Side", "Select the side for the drill feature.",
        {{"LST_DRILL_COORD_NASAL", "Nasal", 'N'}, {"LST_DRILL_COORD_TEMPORAL", "Temporal", 'T'}},
        "EDT_DRILL_COORDINATE_SIDE", "DrillCoordinateSideEdit", &mDrillCoordinateSideValue,
        &TJobForm::OnDrillSideChanged);
    mDrillStartXItem = AddDrillNumber(
        "LBL_DRILL_START_X", "DrillStartXLabel", "HNT_DRILL_START_X",
        "Select the starting X location of the feature.", "HLP_DRILL_START_X", "Start X",
        "Select the starting X location of the feature.\nFor holes, this value indicates the X "
        "position of the center of the hole.",
        "EDT_DRILL_START_X", "DrillStartXEdit", &mDrillStartXValue, -50, 50, 2);
    mDrillStartYItem = AddDrillNumber(
        "LBL_DRILL_START_Y", "DrillStartYLabel", "HNT_DRILL_START_Y",
        "Select the starting Y location of the feature.", "HLP_DRILL_START_Y", "Start Y",
        "Select the starting Y location of the feature.\nFor holes, this value indicates the Y "
        "position of the center of the hole.",
        "EDT_DRILL_START_Y", "DrillStartYEdit", &mDrillStartYValue, -50, 50, 2);
    mDrillDiameterItem =
        AddDrillNumber("LBL_DRILL_DIAMETER", "DrillDiameterLabel", "HNT_DRILL_DIAMETER",
                       "Select the diameter for drilling the feature.", "HLP_DRILL_DIAMETER",
                       "Diameter", "Enter the diameter for drilling the feature.",
                       "EDT_DRILL_DIAMETER", "DrillDiameterEdit", &mDrillDiameterValue, 0, 10, 2);
    mDrillEndXItem = AddDrillNumber(
        "LBL_DRILL_END_X", "DrillEndXLabel", "HNT_DRILL_END_X",
        "Select the ending X location of the feature.", "HLP_DRILL_END_X", "End X",
        "Enter the ending X location of the feature.\nFor holes, this value is not used.",
        "EDT_DRILL_END_X", "DrillEndXEdit", &mDrillEndXValue, -50, 50, 2);
    // A second item on the End X edit, bound to the Start X value, so that for a hole the edit
    // shows the start point as its end.
    mDrillEndXStartItem =
        AddDrillStartMirror("DrillEndXEdit", &mDrillStartXValue, "HNT_DRILL_END_X");
    mDrillEndYItem = AddDrillNumber(
        "LBL_DRILL_END_Y", "DrillEndYLabel", "HNT_DRILL_END_Y",
        "Select the ending Y location of the feature.", "HLP_DRILL_END_Y", "End Y",
        "Enter the ending Y location of the feature.\nFor holes, this value is not used.",
        "EDT_DRILL_END_Y", "DrillEndYEdit", &mDrillEndYValue, -50, 50, 2);
    mDrillEndYStartItem =
        AddDrillStartMirror("DrillEndYEdit", &mDrillStartYValue, "HNT_DRILL_END_Y");
}

// The depth reference and its amount, the angle mode and the two angles.
void TJobForm::CreateDrillDepthAndAngleItems() {
    mDrillDepthItem = AddDrillList(
        "LBL_DRILL_DEPTH", "DrillDepthLabel", "HNT_DRILL_DEPTH",
        "Select the drill depth reference.", "HLP_DRILL_DEPTH", "Depth",
        "Select the drill depth reference type.\nThru - Lens will be drilled through the lens "
        "until reaching the Punch Thru Distance.\nRemove - Lens will be drilled into the amount "
        "specified in MM.\nRemain - Lens will leave the amount specified in MM\n",
        {{"LST_DRILL_THRU", "Thru", 0},
         {"LST_DRILL_REMOVE", "Remove", 1},
         {"LST_DRILL_REMAIN", "Remain", 2}},
        "EDT_DRILL_DEPTH", "DrillDepthEdit", &mDrillDepthValue, &TJobForm::OnDrillDepthChanged);
    {
        auto* hint = mFields->AddHint("HNT_DRILL_DEPTH_VALUE", "Enter the amount in MM.");
        auto* help =
            mFields->AddHelp("HLP_DRILL_DEPTH_VALUE", "Depth",
                             "Enter the amount of material to remove or remain after drilling "
                             "feature.\n");
        // AddDrillNumber would add a label as well, and the amount has none because it stands
        // beside the depth edit; hence the field is put together here.
        mDrillDepthValueItem = mFields->Add<CDoubleEditItem>(
            "EDT_DRILL_DEPTH_VALUE", static_cast<QLineEdit*>(FindControl("DrillDepthValueEdit")),
            &mDrillDepthValueValue, 0.0, 20.0, 1, hint, help,
            TJobFields::Handler(this, &TJobForm::OnDrillValueChanged));
        mDrillDepthValueItem->AllowUnset();
        mDrillDepthValueItem->AllowBlank();
    }
    mDrillAngleModeItem = AddDrillList(
        "LBL_DRILL_ANGLE_MODE", "DrillAngleModeLabel", "HNT_DRILL_ANGLE_MODE",
        "Select the drill angle mode for the drill feature.", "HLP_DRILL_ANGLE_MODE",
        "Drill Angle Mode",
        "Select the drill angle mode for the drill feature.\nThe options for the field are "
        "Normal to Front, and Specify Angle.",
        {{"LST_DRILL_ANGLE_MODE_FRONT", "Normal to Front", 'F'},
         {"LST_DRILL_ANGLE_MODE_ANGLE", "Specify Angle", 'A'}},
        "EDT_DRILL_ANGLE_MODE", "DrillAngleModeEdit", &mDrillAngleModeValue,
        &TJobForm::OnDrillAngleModeChanged);
    mDrillLateralAngleItem = AddDrillNumber(
        "LBL_DRILL_LATERAL_ANGLE", "DrillLateralAngleLabel", "HNT_DRILL_LATERAL_ANGLE",
        "Enter the lateral angle of the feature to drill.", "HLP_DRILL_LATERAL_ANGLE",
        "Lateral Angle", "Enter the lateral angle of the feature to drill.",
        "EDT_DRILL_LATERAL_ANGLE", "DrillLateralAngleEdit", &mDrillLateralAngleValue, 0, 90, 1);
    mDrillVerticalAngleItem = AddDrillNumber(
        "LBL_DRILL_VERTICAL_ANGLE", "DrillVerticalAngleLabel", "HNT_DRILL_VERTICAL_ANGLE",
        "Enter the vertical angle of the feature to drill.", "HLP_DRILL_VERTICAL_ANGLE",
        "Vertical Angle", "Enter the vertical angle of the feature to drill.",
        "EDT_DRILL_VERTICAL_ANGLE", "DrillVerticalAngleEdit", &mDrillVerticalAngleValue, 0, 90, 1);
}

// Both eyes, the re-drill choice and the feature buttons.
void TJobForm::CreateDrillEyeAndFeatureItems() {
    mFields->Add<CLabelItem>("LBL_DRILL_BOTH_EYES",
                             static_cast<QLabel*>(FindControl("BothEyesLabel")));
    auto* hint =
        mFields->AddHint("HNT_DRILL_BOTH_EYES", "Check to apply drill feature to both eyes.");
    auto* help =
        mFields->AddHelp("HLP_DRILL_BOTH_EYES", "Both Eyes",
                         "Checking this box will apply the drill feature to both eyes.\nIf the "
                         "checkbox is clear,\nthen the feature will apply to only the active "
                         "eye.");
    // Bound to a member of the form and not to the feature, because whether a feature applies to
    // both eyes follows from whether it has a twin. SelectFeature sets the member from the twin;
    // for a new feature it tells AddFeatureButtonClick to make one.
    mDrillBothEyesItem = mFields->Add<CCheckEditItem>(
        "CHK_DRILL_BOTH_EYES", static_cast<QCheckBox*>(FindControl("DrillBothEyesCheckBox")),
        &mDrillBothEyes, hint, help, TJobFields::Handler(this, &TJobForm::OnDrillBothEyesChanged));
    {
        mFields->Add<CLabelItem>("LBL_REDRILL", static_cast<QLabel*>(FindControl("ReDrillLabel")));
        auto* redrillHint =
            mFields->AddHint("HNT_REDRILL", "Select which features are to be redrilled.");
        auto* redrillHelp = mFields->AddHelp("HLP_REDRILL", "Re-Drill",
                                             "Select the features that are to be redrilled.");
        CListGroup* group = mFields->NewGroup();
        QWidget* edit = FindControl("ReDrillEdit");
        mFields->Add<CListEntry>("LST_REDRILL_NONE", QStringLiteral("None"), 0, group, edit);
        mFields->Add<CListEntry>("LST_REDRILL_ALL", QStringLiteral("All"), 1, group, edit);
        mFields->Add<CListEntry>("LST_REDRILL_CHANGED", QStringLiteral("Changed"), 2, group, edit);
        mFields->Add<CListEditItem>("EDT_REDRILL", edit, &mRedrill, group, redrillHint,
                                    redrillHelp);
    }
    mFields->Add<CButtonItem>("BTN_ADD_FEATURE",
                              static_cast<QPushButton*>(FindControl("AddFeatureButton")));
    mFields->Add<CButtonItem>("BTN_REMOVE_FEATURE",
                              static_cast<QPushButton*>(FindControl("RemoveFeatureButton")));
    mFields->Add<CButtonItem>("BTN_NEXT_FEATURE",
                              static_cast<QPushButton*>(FindControl("NextFeatureButton")));
    mFields->Add<CButtonItem>("BTN_PREV_FEATURE",
                              static_cast<QPushButton*>(FindControl("PrevFeatureButton")));
}

// Resetting, blanking and storing the entry walk through this list, and OnDrillValueChanged
// searches it by control. A new drill field has to be added here too, or those steps would pass it
// by.
std::vector<CTextItem*> TJobForm::DrillEntryItems() const {
    return {mDrillTypeItem,           mDrillCoordinateSystemItem,
            mDrillCoordinateSideItem, mDrillStartXItem,
            mDrillStartYItem,         mDrillDiameterItem,
            mDrillEndXItem,           mDrillEndXStartItem,
            mDrillEndYItem,           mDrillEndYStartItem,
            mDrillDepthItem,          mDrillDepthValueItem,
            mDrillAngleModeItem,      mDrillLateralAngleItem,
            mDrillVerticalAngleItem,  mDrillBothEyesItem};
}

// The other lens is the one opposite the active eye, so the feature has to belong to the active
// eye. A feature of the other eye would be looked up in its own lens and find itself. Null means
// that the feature applies to one eye, or that there is no other lens.
NDrillFeature* TJobForm::TwinOf(const NDrillFeature& feature) const {
    NLens* other = mJob->GetOtherFinishedLens();
    return other != nullptr ? other->FindDrillFeatureByUuid(feature.GetUuid()) : nullptr;
}

// ---- Entry and selection -------------------------------------------------------------------

void TJobForm::ResetDrillEntry() {
    mEntryFeature->Reset();
    mEntryFeature->SetUuid(NDrillFeature::NewUuid());
    mEntryFeature->SetFeatureId(-1);
    // The pointers may still lead into a feature of a lens. They go back to the entry before
    // anything is loaded or cleared, or the resets below would wipe that feature's values.
    PointDrillValues(mEntryFeature.get());
    // The state found is put back afterwards, since a caller may have switched the callbacks off
    // already. With them on, the reference set below would let OnDrillReferenceChanged work on
    // coordinates that are not cleared yet.
    const bool callbacks = mCallbacksActive;
    mCallbacksActive = false;
    for (CTextItem* item : DrillEntryItems()) {
        item->LoadValue();
    }
    mDrillTypeItem->SetValue(0);
    mDrillCoordinateSystemItem->SetValue(' ');
    mDrillCoordinateSystemItem->SetValue(Settings().DefaultDrillReference);
    // Unset and not 0, because 0 is a real coordinate. OnDrillReferenceChanged relies on this:
    // while Start X is unset, it takes a new reference over without converting an X.
    for (double* value : {mDrillStartXValue, mDrillStartYValue, mDrillDiameterValue,
                          mDrillEndXValue, mDrillEndYValue, mDrillDepthValueValue,
                          mDrillLateralAngleValue, mDrillVerticalAngleValue}) {
        *value = NUtils::kUnsetReal;
    }
    // A new feature starts out for both eyes. BlankDrillEntry below brings the check box into
    // line.
    mDrillBothEyes = 1;
    mCallbacksActive = callbacks;
    BlankDrillEntry(true);
}

// Blanks or brings back the drill fields except the type, which stays open because choosing a type
// is what brings the others back. Bringing them back also reloads them, as the pointers may lead
// to another feature than when the fields were last filled.
void TJobForm::BlankDrillEntry(bool blank) {
    bool focusBlanked = false;
    for (CTextItem* item : DrillEntryItems()) {
        if (item == mDrillTypeItem) {
            continue;
        }
        // Remembers whether the current field is among those being blanked, so that the focus can
        // move to the type field at the end and does not stay in a blank one.
        focusBlanked = focusBlanked || item == mCurrentItem;
        if (auto* list = dynamic_cast<CListEditItem*>(item)) {
            list->SetBlank(blank);
            if (!blank) {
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
            FocusItem(mDrillTypeItem);
        }
    }
    UpdateFeatureButtons();
}

// Remove, Next and Prev act on a selected feature and are off without one. Add follows the
// opposite rule, in UpdateAddFeatureButton.
void TJobForm::UpdateFeatureButtons() {
    NLens* lens = mJob->GetActiveFinishedLens();
    const bool selected = lens != nullptr && lens->HasSelectedDrillFeature();
    for (const char* name : {"RemoveFeatureButton", "NextFeatureButton", "PrevFeatureButton"}) {
        FindControl(name)->setEnabled(selected);
    }
}

// Clears both eyes, since SelectFeature selects a feature and its twin together. The editors still
// point at the feature they had, so ResetDrillEntry or SelectFeature has to follow to move them.
void TJobForm::ClearFeatureSelection() {
    mJob->GetRightEye()->GetFinishedLens()->ClearDrillFeatureSelection();
    mJob->GetLeftEye()->GetFinishedLens()->ClearDrillFeatureSelection();
    BlankDrillEntry(true);
}

// Turns the editors to the feature at this index in the active lens and selects its twin with it,
// so that a removal takes both. An index without a feature changes nothing. An earlier selection
// is not cleared here; callers do that first.
void TJobForm::SelectFeature(int32_t index) {
    NLens* lens = mJob->GetActiveFinishedLens();
    NDrillFeature* feature = lens != nullptr ? lens->GetDrillFeatureAt(index) : nullptr;
    if (feature == nullptr) {
        return;
    }
    feature->SetSelected(true);
    NDrillFeature* twin = TwinOf(*feature);
    PointDrillValues(feature);
    // Set before BlankDrillEntry, which loads the check box from it.
    mDrillBothEyes = twin != nullptr ? 1 : 0;
    if (twin != nullptr) {
        twin->SetSelected(true);
    }
    // Selecting a feature must leave its values as they are. With the flag off,
    // OnDrillReferenceChanged does not convert the X values and OnDrillValueChanged does not
    // store, while the fields are still shown or hidden to suit the type.
    const bool callbacks = mCallbacksActive;
    mCallbacksActive = false;
    BlankDrillEntry(false);
    OnDrillTypeChanged(nullptr, 0);
    mCallbacksActive = callbacks;
    UpdateFeatureButtons();
}

// Adds the entered feature to the active lens and, if both eyes are chosen, its mirror image to
// the other. The current edit is ended and the fields are stored before the checks, so pending
// input reaches the edited feature even when nothing is added, as when an existing feature is
// selected.
void TJobForm::AddFeatureButtonClick() {
    if (mCurrentItem != nullptr) {
        mCurrentItem->StopEdit();
    }
    for (CTextItem* item : DrillEntryItems()) {
        item->StoreValue();
    }
    if (mEditedFeature == mEntryFeature.get()) {
        // A coordinate outside its limit is corrected in its field, and the handler which that
        // fires stores it in the entry feature, in time for the copy below.
        LimitDrillCoordinates();
    }
    // While an existing feature is selected the editors point at it and not at the entry, so there
    // is no new feature to add. A type of 0, or an unset one, means that none has been chosen.
    NLens* lens = mJob->GetActiveFinishedLens();
    if (lens == nullptr || mEditedFeature != mEntryFeature.get() ||
        mEntryFeature->GetFeatureType() <= 0 || NUtils::IsUnset(mEntryFeature->GetFeatureType())) {
        return;
    }
    // A copy goes into the lens. The entry feature stays with the form, because the editors point
    // into it and the next feature is entered there.
    auto feature = std::make_unique<NDrillFeature>(*mEntryFeature);
    // The entered values are in the entry's reference.
    feature->SetCoordinateSystem(feature->GetCoordinateSystem(), true);
    // The twin below is copied from the added feature and has to share this UUID, or TwinOf would
    // not find it for later edits.
    feature->SetUuid(NDrillFeature::NewUuid());
    feature->SetSelected(false);
    if (feature->GetFeatureType() == kHole) {
        feature->SetEndX(feature->GetStartX());
        feature->SetEndY(feature->GetStartY());
    }
    // A hole (1) and a slot (2) give 1, a rectangle (3) gives 2.
    feature->SetHostFeatureType(feature->GetFeatureType() == kRectangle ? 2 : 1);
    // The count is read before the append: on an empty lens the ID is 0, on a lens with two
    // features it is 2.
    feature->SetFeatureId(lens->GetDrillFeatureCount());
    NDrillFeature* added = lens->AppendDrillFeature(std::move(feature));
    if (mDrillBothEyes != 0 && added != nullptr) {
        auto twin = std::make_unique<NDrillFeature>(*added);
        // The other eye is drawn mirrored: a centred X changes sign there.
        twin->MirrorForOtherEye();
        // Counted in the twin's own lens. The eyes may hold different numbers of features, so the
        // IDs of a pair may differ; the UUID is what ties them together.
        twin->SetFeatureId(mJob->GetOtherFinishedLens()->GetDrillFeatureCount());
        mJob->GetOtherFinishedLens()->AppendDrillFeature(std::move(twin));
    }
    ClearFeatureSelection();
    ResetDrillEntry();
    RequestRedraw();
}

void TJobForm::RemoveFeatureButtonClick() {
    NLens* lens = mJob->GetActiveFinishedLens();
    if (lens == nullptr || !lens->HasSelectedDrillFeature()) {
        return;
    }
    // The edit is ended and stored while the editors still point at the feature to be removed.
    // Once the pointers have moved, the same store would write that feature's values into the
    // entry.
    if (mCurrentItem != nullptr) {
        mCurrentItem->StopEdit();
    }
    for (CTextItem* item : DrillEntryItems()) {
        item->StoreValue();
    }
    // The editors must not keep addresses in a feature about to go.
    PointDrillValues(mEntryFeature.get());
    // Done on both lenses, because the twin was selected along with the feature. For a feature of
    // one eye the other lens must have nothing selected at this point, or an unrelated feature
    // would go too.
    mJob->GetRightEye()->GetFinishedLens()->RemoveSelectedDrillFeature();
    mJob->GetLeftEye()->GetFinishedLens()->RemoveSelectedDrillFeature();
    ResetDrillEntry();
    RequestRedraw();
}

void TJobForm::NextFeatureButtonClick() {
    NLens* lens = mJob->GetActiveFinishedLens();
    if (lens == nullptr || !lens->HasSelectedDrillFeature()) {
        return;
    }
    // Read before the selection is cleared, because the lens counts on from the feature selected
    // now.
    const int32_t next = lens->GetNextDrillFeatureIndex();
    ClearFeatureSelection();
    SelectFeature(next);
    RequestRedraw();
}

void TJobForm::PrevFeatureButtonClick() {
    NLens* lens = mJob->GetActiveFinishedLens();
    if (lens == nullptr || !lens->HasSelectedDrillFeature()) {
        return;
    }
    // As for Next, the index has to be taken while the feature is still selected.
    const int32_t previous = lens->GetPreviousDrillFeatureIndex();
    ClearFeatureSelection();
    SelectFeature(previous);
    RequestRedraw();
}

// ---- Handlers ------------------------------------------------------------------------------

void TJobForm::OnDrillTypeChanged(QWidget*, uint16_t key) {
    // Fits the frame to the chosen type. Key 0 means that code and not the operator made the
    // change; the fields are then neither blanked nor brought back here, and the caller sees to
    // that, as SelectFeature does.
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
    // Two items share each end edit. For a hole the mirrors take over and the edits are disabled,
    // so the end follows the start and cannot be typed. A slot or rectangle gets its own end items
    // back.
    const bool hole = type == kHole;
    mDrillEndXItem->SetActive(!hole);
    mDrillEndYItem->SetActive(!hole);
    mDrillEndXStartItem->SetActive(hole);
    mDrillEndYStartItem->SetActive(hole);
    FindControl("DrillEndXEdit")->setEnabled(!hole);
    FindControl("DrillEndYEdit")->setEnabled(!hole);
    const bool diameter = type != kRectangle;
    FindControl("DrillDiameterLabel")->setVisible(diameter);
    FindControl("DrillDiameterEdit")->setVisible(diameter);
    FindControl("DrillDepthValueEdit")->hide();
    // With key 0, OnDrillValueChanged drops out inside these calls unless a limit has just set a
    // value. The operator's key is kept for the last call, which stores the type and passes it to
    // the twin.
    OnDrillReferenceChanged(nullptr, 0);
    OnDrillDepthChanged(nullptr, 0);
    OnDrillAngleModeChanged(nullptr, 0);
    // The other eye's twin takes the type, and with it a hole's end point.
    OnDrillValueChanged(FindControl("DrillTypeEdit"), key);
}

void TJobForm::OnDrillReferenceChanged(QWidget*, uint16_t key) {
    // Runs first because it may replace Edge by Box; the reference read next then includes that
    // change.
    LimitDrillReference();
    const int32_t reference = mDrillCoordinateSystemItem->GetValue();
    // A key steps past the blank reference: it goes on to the reference editor once more, whose
    // next entry is a reference of its own (handled by that call).
    if (key != 0 && reference == ' ' && !mPassingReferenceKey) {
        // Holds the recursion to one step: if the nested call finds the blank entry again, it goes
        // on with the rest of the method and does not press the key another time. This call then
        // returns, since the nested one has done the work.
        mPassingReferenceKey = true;
        mDrillCoordinateSystemItem->KeyPress(key);
        mPassingReferenceKey = false;
        return;
    }
    // Before an X is entered there is nothing to re-express: the values entered next are in
    // the new reference.
    const bool known = reference == 'C' || reference == 'E' || reference == 'B';
    if (mCallbacksActive && mEditedFeature != nullptr &&
        NUtils::IsUnset(mEditedFeature->GetStartX()) && known) {
        mEditedFeature->SetCoordinateSystem(reference, true);
    }
    // The feature's X values follow into the new reference, on both eyes.
    if (mCallbacksActive && mEditedFeature != nullptr &&
        !NUtils::IsUnset(mEditedFeature->GetStartX()) && !NUtils::IsUnset(reference)) {
        // The entry feature is in no lens yet, so it has no twin to convert.
        NDrillFeature* twin =
            mEditedFeature != mEntryFeature.get() ? TwinOf(*mEditedFeature) : nullptr;
        const int32_t code = mJob->GetActiveEyeCode();
        // Each of the pair is converted on its own lens with its own eye code, since the outlines
        // may differ and nasal lies on opposite sides in the two eyes.
        mEditedFeature->ApplyCoordinateSystem(*mJob->GetActiveFinishedLens()->GetEdge(), code);
        if (twin != nullptr) {
            // False, unlike the calls with true, where the values are already in the given
            // reference: the twin's X values are still in the old one and are converted by the
            // next call.
            twin->SetCoordinateSystem(reference, false);
            twin->ApplyCoordinateSystem(*mJob->GetOtherFinishedLens()->GetEdge(),
                                        code == 'R' ? 'L' : 'R');
        }
        for (CTextItem* item :
             {static_cast<CTextItem*>(mDrillCoordinateSideItem),
              static_cast<CTextItem*>(mDrillStartXItem), static_cast<CTextItem*>(mDrillEndXItem)}) {
            item->LoadValue();
        }
    }
    const bool side = reference == 'E' || reference == 'B';
    QWidget* edit = FindControl("DrillCoordinateSystemEdit");
    FindControl("DrillCoordinateSideEdit")->setVisible(side);
    edit->resize(side ? mDrillCoordinateSystemWidth : FindControl("DrillStartXEdit")->width(),
                 edit->height());
    // With a null control no field is limited or stored, and GiveTwinDrillValue returns at once,
    // the twin having been converted above. What is left for a key is a hole's end point, the Add
    // button and the redraw.
    OnDrillValueChanged(nullptr, key);
}

void TJobForm::OnDrillDepthChanged(QWidget* control, uint16_t key) {
    const int32_t depth = mDrillDepthItem->GetValue();
    // 1 and 2 are Remove and Remain, which need an amount in mm; Thru needs none.
    FindControl("DrillDepthValueEdit")->setVisible(depth == 1 || depth == 2);
    OnDrillValueChanged(control, key);
}

void TJobForm::OnDrillAngleModeChanged(QWidget* control, uint16_t key) {
    const bool specify = mDrillAngleModeItem->GetValue() == 'A';
    FindControl("DrillLateralAngleEdit")->setVisible(specify);
    FindControl("DrillLateralAngleLabel")->setVisible(specify);
    FindControl("DrillVerticalAngleEdit")->hide();
    FindControl("DrillVerticalAngleLabel")->hide();
    // The mode is stored and passed on here and not through OnDrillValueChanged, so no limit,
    // button update or redraw follows. The store comes first because GiveTwinDrillValue reads the
    // feature and not the field. The null control that OnDrillTypeChanged passes skips this part.
    if (key != 0 && control != nullptr && mCallbacksActive && mEditedFeature != nullptr) {
        mDrillAngleModeItem->StoreValue();
        if (mEditedFeature != mEntryFeature.get()) {
            GiveTwinDrillValue(control);
        }
    }
}

void TJobForm::OnDrillSideChanged(QWidget* control, uint16_t key) {
    OnDrillValueChanged(control, key);
}

// Copies the one value that the control edits from the edited feature to its twin, so the caller
// has to store it first. The control is recognised by its object name, and a name without a branch
// here copies no value of its own. mEditedFeature must not be null.
void TJobForm::GiveTwinDrillValue(QWidget* control) {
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
        // X needs a setter that allows for the mirrored eye; Y is the same for both and is copied
        // as it is.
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
    // Taken from the twin's own start and not from the edited feature's end, because the twin's X
    // is expressed for the other eye.
    if (hole) {
        twin->SetEndX(twin->GetStartX());
        twin->SetEndY(twin->GetStartY());
    }
    if (placeTwin) {
        const int32_t other = mJob->GetActiveEyeCode() == 'L' ? 'R' : 'L';
        twin->ApplyCoordinateSystem(*mJob->GetOtherFinishedLens()->GetEdge(), other);
    }
}

void TJobForm::OnDrillValueChanged(QWidget* control, uint16_t key) {
    // A value loaded by code changes nothing, unless a drill limit set it.
    const bool limited = mDrillLimitLatch;
    // The latch was copied before the limit methods run, as they clear it. A limited value thus
    // gets through with key 0 and is stored like a typed one; otherwise the field would show one
    // value and the feature hold another.
    if (mEditedFeature == nullptr || (key == 0 && !limited) || !mCallbacksActive) {
        return;
    }
    if (control != nullptr) {
        // Limits come before the store, so that the feature and its twin receive the limited
        // value. A change of Y also checks the reference, since a Y beyond the shape cannot keep
        // the edge reference.
        if (control == FindControl("DrillStartXEdit")) {
            LimitDrillStartX();
        } else if (control == FindControl("DrillStartYEdit")) {
            LimitDrillReference();
            // Key 0 here means that a limit set the value, and LimitDrillReference has just used
            // up the latch. The value is within its bound already and is not limited again.
            if (key != 0) {
                LimitDrillStartY();
            }
        } else if (control == FindControl("DrillEndXEdit")) {
            LimitDrillEndX();
        } else if (control == FindControl("DrillEndYEdit")) {
            LimitDrillReference();
            LimitDrillEndY();
        }
        // Found by control, so a field needs no branch of its own here as long as it is in
        // DrillEntryItems.
        for (CTextItem* item : DrillEntryItems()) {
            if (item->GetControl() == control) {
                item->StoreValue();
            }
        }
    }
    // A hole's end point is its start point.
    if (mEditedFeature->GetFeatureType() == kHole) {
        mEditedFeature->SetEndX(mEditedFeature->GetStartX());
        mEditedFeature->SetEndY(mEditedFeature->GetStartY());
        // The mirrors put the new start into the disabled end edits, which UpdateAddFeatureButton
        // then finds filled.
        mDrillEndXStartItem->LoadValue();
        mDrillEndYStartItem->LoadValue();
    }
    if (mEditedFeature != mEntryFeature.get()) {
        GiveTwinDrillValue(control);
    }
    UpdateAddFeatureButton();
    RequestRedraw();
}

// Add is enabled when no feature of the active lens is selected and the four coordinate edits hold
// text. A hole meets this through its mirrors. Diameter, depth and angles take no part in the
// test.
void TJobForm::UpdateAddFeatureButton() {
    QWidget* add = FindControl("AddFeatureButton");
    add->setEnabled(false);
    NLens* lens = mJob->GetActiveFinishedLens();
    if (lens == nullptr || lens->HasSelectedDrillFeature()) {
        return;
    }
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

double OrZero(double value) {
    return NUtils::IsUnset(value) ? 0.0 : value;
}

// The X limits of each drill reference: from the centre, half the box width and 4 mm either
// way; from the box or the edge, from -4 mm to half the box width.
double LimitDrillX(int32_t reference, double width, double x) {
    // With a box 50 mm wide, an x of 40 becomes 29 from the centre and 25 from the box or edge; an
    // x of -10 stays in the first case and becomes -4 in the second. A width of 0 still gives
    // ordered ranges, as std::clamp requires. A blank reference sets no limit.
    if (reference == 'C') {
        return std::clamp(x, -(width / 2.0 + 4.0), width / 2.0 + 4.0);
    }
    if (reference == 'B' || reference == 'E') {
        return std::clamp(x, -4.0, width / 2.0);
    }
    return x;
}

// Brings an entered drill coordinate within its limit. The value set here fires the field's
// change handlers again; the latch lets that one call pass.
template <typename Limit>
void LimitDrillValue(bool& latch, CDoubleEditItem* item, Limit limit) {
    const double value = item->GetValue();
    if (NUtils::IsUnset(value)) {
        return;
    }
    const double limited = limit(value);
    // The latch is set only for a real change; otherwise no handler call would clear it and the
    // next limit would be skipped. When Start X goes from 40 to 29, SetValue runs
    // OnDrillValueChanged with key 0, LimitDrillStartX clears the latch there and returns, and 29
    // is stored.
    if (limited != value) {
        latch = true;
        item->SetValue(limited);
    }
}

}  // namespace

// Changes the reference from Edge to Box when a start or end Y reaches the top or bottom of the
// box, beyond which the shape has no edge to measure from. With a box 40 mm high, a Y of 20
// changes it and 19.99 does not.
void TJobForm::LimitDrillReference() {
    // The five limit methods share this one flag. The first to be called after a limit has set a
    // value takes the flag and does nothing else.
    if (mDrillLimitLatch) {
        mDrillLimitLatch = false;
        return;
    }
    if (mDrillCoordinateSystemItem->GetValue() != 'E') {
        return;
    }
    const NEdge* edge = mJob->GetActiveFinishedLens()->GetEdge();
    const double half = edge->GetBoxHeight() / 2.0;
    // The item now in charge of the End Y edit: for a hole that is the mirror, and so the start
    // value.
    CDoubleEditItem* endY = mDrillEndYItem->GetActive() ? mDrillEndYItem : mDrillEndYStartItem;
    for (const double y : {OrZero(mDrillStartYItem->GetValue()), OrZero(endY->GetValue())}) {
        // The comparisons with 0 keep an unset or zero Y from counting as outside when the box
        // height is 0.
        if ((y > 0 && y >= half) || (y < 0 && y <= -half)) {
            // Set before SetValue, because the reference handler that it fires begins by calling
            // this method; the latch ends that nested call at once.
            mDrillLimitLatch = true;
            mDrillCoordinateSystemItem->SetValue('B');
            return;
        }
    }
}

// The range follows the reference chosen now, so the same number may pass in one and be cut back
// in another: in a 50 mm box, 27 stays when measured from the centre and becomes 25 when measured
// from the edge.
void TJobForm::LimitDrillStartX() {
    if (mDrillLimitLatch) {
        mDrillLimitLatch = false;
        return;
    }
    const double width = mJob->GetActiveFinishedLens()->GetEdge()->GetBoxWidth();
    const int32_t reference = mDrillCoordinateSystemItem->GetValue();
    LimitDrillValue(mDrillLimitLatch, mDrillStartXItem,
                    [&](double x) { return LimitDrillX(reference, width, x); });
}

void TJobForm::LimitDrillEndX() {
    if (mDrillLimitLatch) {
        mDrillLimitLatch = false;
        return;
    }
    const double width = mJob->GetActiveFinishedLens()->GetEdge()->GetBoxWidth();
    const int32_t reference = mDrillCoordinateSystemItem->GetValue();
    LimitDrillValue(mDrillLimitLatch, mDrillEndXItem,
                    [&](double x) { return LimitDrillX(reference, width, x); });
}

void TJobForm::LimitDrillStartY() {
    if (mDrillLimitLatch) {
        mDrillLimitLatch = false;
        return;
    }
    // The bound is the same for all references: a box 40 mm high allows -24 to 24.
    const double bound = mJob->GetActiveFinishedLens()->GetEdge()->GetBoxHeight() / 2.0 + 4.0;
    LimitDrillValue(mDrillLimitLatch, mDrillStartYItem,
                    [&](double y) { return std::clamp(y, -bound, bound); });
}

void TJobForm::LimitDrillEndY() {
    if (mDrillLimitLatch) {
        mDrillLimitLatch = false;
        return;
    }
    const double half = mJob->GetActiveFinishedLens()->GetEdge()->GetBoxHeight() / 2.0;
    LimitDrillValue(mDrillLimitLatch, mDrillEndYItem, [&](double y) {
        // Set a hair inside the bound the test uses.
        if (y > half + 4.0) {
            // In the call that this value fires, LimitDrillReference has already taken the latch,
            // so this method tests the value a second time and it has to pass by itself. In a box
            // 40 mm high, 30 becomes 23.99, which is not above 24, and the chain ends.
            return half + 3.99;
        }
        if (y < -(half + 4.0)) {
            return -(half + 3.99);
        }
        return y;
    });
}

// Limits the four coordinates once more when a feature is added, since a value that was within its
// limit when typed may not fit a reference chosen later.
void TJobForm::LimitDrillCoordinates() {
    LimitDrillStartX();
    LimitDrillStartY();
    LimitDrillEndX();
    LimitDrillEndY();
}

// ---- Touch selection -----------------------------------------------------------------------

void TJobForm::SelectFeatureByTouch(int x, int y) {
    // The lens shape view inside its group, and its scale around its centre.
    constexpr int kViewLeft = 2;
    constexpr int kViewTop = 34;
    constexpr int kViewWidth = 282;
    constexpr int kViewHeight = 325;
    constexpr double kPixelsPerMm = 3.41;
    NLens* lens = mJob->GetActiveFinishedLens();
    if (lens == nullptr || lens->GetDrillFeatureCount() == 0) {
        return;
    }
    const int32_t code = mJob->GetActiveEyeCode() == 'L' ? 'L' : 'R';
    const QWidget* group = code == 'L' ? mLeftLensBox : mRightLensBox;
    // The touch comes in the coordinates of the group's parent. Taking off the group's position
    // and then the view's margin gives a point inside the view; a touch outside it leaves the
    // selection as it is.
    const int px = x - group->x() - kViewLeft;
    const int py = y - group->y() - kViewTop;
    if (px < 0 || py < 0 || px >= kViewWidth || py >= kViewHeight) {
        return;
    }
    const int cx = static_cast<int>(kViewWidth * 0.5);
    const int cy = static_cast<int>(kViewHeight * 0.5);
    const NEdge& edge = *lens->GetEdge();
    int32_t nearest = -1;
    int best = 0;
    for (int32_t i = 0; i < lens->GetDrillFeatureCount(); ++i) {
        const NDrillFeature* feature = lens->GetDrillFeature(i);
        // A selected feature is passed over, so a touch where two features lie close together goes
        // to the other one, and a touch on a lone selected feature clears the selection.
        if (feature == nullptr || feature->IsSelected()) {
            continue;
        }
        // A middle at X = 10 mm lies 34.1 pixels from the centre, so a touch at px 175 gives 175 -
        // 141 - 34.1, cut to 0. Y grows upwards on the lens and downwards on the screen, hence the
        // plus in dy: for a middle at Y = 10 mm, py 128 gives 34.1 + (128 - 162), also cut to 0.
        const int dx =
            static_cast<int>(px - cx - OrZero(feature->GetMidXCentered(edge, code)) * kPixelsPerMm);
        const int dy = static_cast<int>(OrZero(feature->GetMidY()) * kPixelsPerMm + (py - cy));
        const int distance = static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
        if (nearest < 0 || distance < best) {
            nearest = i;
            best = distance;
        }
    }
    // Both calls change the selection and the entry but not the lens's list of features, so the
    // index found above still holds.
    ClearFeatureSelection();
    ResetDrillEntry();
    if (nearest >= 0) {
        const double radius = OrZero(lens->GetDrillFeature(nearest)->GetDiameter()) * 0.5;
        // The reach is the feature's radius plus 5 pixels, so that a small hole can still be hit.
        // A diameter of 2 mm gives 3.41 + 5 = 8.41: a distance of 8 selects and 9 does not. An
        // unset diameter leaves the 5 pixels.
        if (best < radius * kPixelsPerMm + 5.0) {
            SelectFeature(nearest);
        }
    }
    RedrawEyes();
}

// For the entry feature the choice is just remembered, and AddFeatureButtonClick acts on it. For a
// feature already in the lens, the twin is made or removed at once. Key 0 leaves the lenses as
// they are.
void TJobForm::OnDrillBothEyesChanged(QWidget*, uint16_t key) {
    mDrillBothEyesItem->StoreValue();
    if (key == 0 || mEditedFeature == nullptr || mEditedFeature == mEntryFeature.get()) {
        return;
    }
    NLens* other = mJob->GetOtherFinishedLens();
    NDrillFeature* twin = TwinOf(*mEditedFeature);
    if (mDrillBothEyes != 0) {
        // A twin the other eye already holds is kept: a second one would be cut twice.
        if (twin == nullptr) {
            // The copy has to keep the UUID, which is how TwinOf finds it at the next edit.
            auto copy = std::make_unique<NDrillFeature>(*mEditedFeature);
            copy->MirrorForOtherEye();
            copy->SetFeatureId(other->GetDrillFeatureCount());
            other->AppendDrillFeature(std::move(copy));
        }
    } else if (twin != nullptr) {
        // Removal works on the selected feature, so the twin has to be the only one selected in
        // that lens. The active eye's feature stays, and the editors go on pointing at it.
        other->ClearDrillFeatureSelection();
        twin->SetSelected(true);
        other->RemoveSelectedDrillFeature();
    }
    RequestRedraw();
}
