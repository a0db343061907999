// The drill editor's controls and fields: the drill frame's labels, editors and buttons, and the
// items over the feature edited.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/CheckItems.h"
#include "UI/Items/ListEntries.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/JobScreen/DrillEditor.h"
#include "UI/JobScreen/JobControls.h"
#include "UI/JobScreen/JobFields.h"
#include "UI/JobScreen/JobScreen.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"

using jobcontrols::Place;

// The job's address is taken once, here, so the session must keep the same job object for as long
// as the editor lives.
TDrillEditor::TDrillEditor(TJobForm& form) : mForm(form), mJob(&form.GetSession().Job()) {}

// Destroying mEntryFeature needs the full NDrillFeature type, which this file includes.
TDrillEditor::~TDrillEditor() = default;

// Most callers cast or use the result without checking it, so a name passed here must match a
// created control exactly, letter case included.
QWidget* TDrillEditor::FindControl(const char* name) const {
    return mForm.FindControl(QString::fromLatin1(name));
}

// Lays out the controls only, with no values behind them. It has to run before CreateDrillItems,
// whose items look these controls up by name and keep pointers to them.
void TDrillEditor::CreateDrillControls() {
    auto& c = mForm.Controls();
    QWidget* f = FindControl("DrillFrame");
    // One line of the frame: a label and, unless edit is null, the line edit beside it. The left
    // value is a column offset added to the x of both, not a position of its own.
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
    // For "End X" the offset 290 puts the label at 8 + 290 = 298 and its edit at 110 + 290 = 400,
    // 120 wide, so the edit ends at 520.
    for (const Row& row : rows) {
        Place<QLabel>(f, c, row.label, 8 + row.left, row.top, 100, 26)->setText(row.caption);
        // The Both Eyes row has no line edit; its check box is placed after the loop, in the same
        // spot at x 110.
        if (row.edit != nullptr) {
            Place<QLineEdit>(f, c, row.edit, 110 + row.left, row.top, 120, 26);
        }
    }
    // The side shares the Reference row. The reference edit ends at 110 + 120 = 230, so this one
    // runs from 234 to 284 and stays clear of the right column's labels at 298.
    Place<QLineEdit>(f, c, "DrillCoordinateSideEdit", 234, 30, 50, 26);
    // The angle modes' longest name ("Normal to Front") needs the row's whole width.
    c["DrillAngleModeEdit"]->resize(174, 26);
    // The amount stands right of the depth choice, which ends at 520, and like the side it has no
    // label of its own.
    Place<QLineEdit>(f, c, "DrillDepthValueEdit", 524, 2, 50, 26);
    Place<QCheckBox>(f, c, "DrillBothEyesCheckBox", 110, 226, 26, 26);
    // The vertical angle and the re-drill choice start out hidden. Their controls must exist all
    // the same, because CreateDrillItems builds items on them regardless.
    c["DrillVerticalAngleLabel"]->hide();
    c["DrillVerticalAngleEdit"]->hide();
    c["DrillVerticalAngleEdit"]->setEnabled(false);
    c["ReDrillLabel"]->hide();
    c["ReDrillEdit"]->hide();
    // Each pair is the object name, by which the clicks and items find the button, and the caption
    // shown on it.
    const char* buttons[][2] = {{"AddFeatureButton", "Add"},
                                {"RemoveFeatureButton", "Remove"},
                                {"NextFeatureButton", "Next"},
                                {"PrevFeatureButton", "Prev"}};
    // Below the first column, clear of the keypad at the screen's lower right.
    int left = 8;
    // Buttons are 84 wide and step by 88, so they start at 8, 96, 184 and 272 with a gap of 4, and
    // the last one ends at 356.
    for (const auto& pair : buttons) {
        auto* button = Place<QPushButton>(f, c, pair[0], left, 254, 84, 26);
        button->setText(pair[1]);
        // A click must not pull the keyboard focus away from the widget that has it.
        button->setFocusPolicy(Qt::NoFocus);
        left += 88;
    }
    // A touch on a lens shape picks a drill feature of the active eye.
    for (const char* name : {"RightLensBox", "LeftLensBox"}) {
        QWidget* box = FindControl(name);
        box->installEventFilter(&mForm);
        // Qt sends a mouse event to the innermost widget first, so a filter on the box alone could
        // miss touches on its children. The search covers all descendants, but only those present
        // now: a child added to a box later needs its own filter.
        for (QWidget* child : box->findChildren<QWidget*>()) {
            child->installEventFilter(&mForm);
        }
    }
    // The form is the context object of these four connections, so Qt drops them when the form
    // goes. The lambdas hold the editor's own pointer, so the editor must not be destroyed while
    // the form can still send clicks.
    QObject::connect(static_cast<QPushButton*>(c["AddFeatureButton"]), &QPushButton::clicked,
                     &mForm, [this] { AddFeatureButtonClick(); });
    QObject::connect(static_cast<QPushButton*>(c["RemoveFeatureButton"]), &QPushButton::clicked,
                     &mForm, [this] { RemoveFeatureButtonClick(); });
    QObject::connect(static_cast<QPushButton*>(c["NextFeatureButton"]), &QPushButton::clicked,
                     &mForm, [this] { NextFeatureButtonClick(); });
    QObject::connect(static_cast<QPushButton*>(c["PrevFeatureButton"]), &QPushButton::clicked,
                     &mForm, [this] { PrevFeatureButtonClick(); });
}

// Turns all the entry fields to another feature at once. The items were given the addresses of
// these member pointers, not of the feature's fields, so changing the pointers is enough and no
// item has to be rebuilt. The feature must not be null and must outlive its time as the edited
// one. Nothing here refreshes what the edits show, and the both-eyes and re-drill choices are not
// part of the feature's values, so they stay as they were.
void TDrillEditor::PointDrillValues(NDrillFeature* feature) {
    // A plain pointer that owns nothing: the feature may be the editor's own mEntryFeature or
    // belong to someone else.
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

// Builds the items over the controls, which CreateDrillControls must have made already. The
// editor's own feature comes first and the value pointers are set to it, so each item has a real
// field behind it from the moment it is created.
void TDrillEditor::CreateDrillItems() {
    mEntryFeature = std::make_unique<NDrillFeature>();
    mEntryFeature->SetFeatureId(-1);
    PointDrillValues(mEntryFeature.get());
    CreateDrillPlacementItems();
    CreateDrillDepthAndAngleItems();
    CreateDrillEyeAndFeatureItems();
}

// Adds one choice field: an optional label, the hint and help, the entries, and last the edit item
// that ties them together. The value argument is the address of a member pointer, which lets
// PointDrillValues switch features later. An entry's value is the number stored in the feature
// when it is chosen; some lists use character codes, so 'C' is stored as 67.
CListEditItem* TDrillEditor::AddDrillList(const char* label, const char* labelControl,
                                          const char* hintKey, const char* hint,
                                          const char* helpKey, const char* title, const char* text,
                                          std::initializer_list<TEntry> entries, const char* key,
                                          const char* control, int32_t** value,
                                          void (TDrillEditor::*handler)(QWidget*, uint16_t)) {
    // The drill side passes null for both label arguments, since it stands in the Reference row
    // and has no label.
    if (label != nullptr) {
        mForm.Fields().Add<CLabelItem>(label, static_cast<QLabel*>(FindControl(labelControl)));
    }
    auto* hintItem = mForm.Fields().AddHint(hintKey, hint);
    auto* helpItem = mForm.Fields().AddHelp(helpKey, title, text);
    // Every list gets a group of its own. The entries and the edit item are given the same group,
    // which is what links the choices to this field and keeps them out of the other lists.
    CListGroup* group = mForm.Fields().NewGroup();
    QWidget* edit = FindControl(control);
    for (const TEntry& entry : entries) {
        mForm.Fields().Add<CListEntry>(entry.key, QString::fromUtf8(entry.text), entry.value, group,
                                       edit);
    }
    // Without a handler the item gets an empty callback; otherwise the member function is bound to
    // this editor, so the editor must outlive the item's use.
    return mForm.Fields().Add<CListEditItem>(
        key, edit, value, group, hintItem, helpItem,
        handler != nullptr ? TJobFields::Handler(this, handler) : TChangeCallback{});
}

// Adds one number field. Unlike AddDrillList it needs a label, and it takes no handler: all fields
// made here report to OnDrillValueChanged. The limits and decimals apply to typed numbers, while
// the two allowances at the end let the field go without one.
CDoubleEditItem* TDrillEditor::AddDrillNumber(const char* label, const char* labelControl,
                                              const char* hintKey, const char* hint,
                                              const char* helpKey, const char* title,
                                              const char* text, const char* key,
                                              const char* control, double** value, double minimum,
                                              double maximum, uint8_t decimals) {
    mForm.Fields().Add<CLabelItem>(label, static_cast<QLabel*>(FindControl(labelControl)));
    auto* hintItem = mForm.Fields().AddHint(hintKey, hint);
    auto* helpItem = mForm.Fields().AddHelp(helpKey, title, text);
    auto* item = mForm.Fields().Add<CDoubleEditItem>(
        key, static_cast<QLineEdit*>(FindControl(control)), value, minimum, maximum, decimals,
        hintItem, helpItem, TJobFields::Handler(this, &TDrillEditor::OnDrillValueChanged));
    item->AllowUnset();
    item->AllowBlank();
    return item;
}

// The start-point mirror shares the end edit and the end field's hint and help.
CDoubleEditItem* TDrillEditor::AddDrillStartMirror(const char* control, double** value,
                                                   const char* hintKey) {
    // The end field must have been added already, because its hint and help are found by key
    // instead of being created again.
    auto* hint = static_cast<CHintLine*>(mForm.FindItem(hintKey));
    // The help key is made from the hint key by swapping the four-letter prefix: "HNT_DRILL_END_X"
    // loses "HNT_" and becomes "HLP_DRILL_END_X". Both keys must therefore keep the same ending.
    auto* help = static_cast<CHelpBox*>(
        mForm.FindItem(std::string("HLP_") + std::string(hintKey).substr(4)));
    // The ninth character of the control's name is the axis: "DrillEndXEdit" gives "X" and the key
    // "EDT_DRILL_START_X". A control name of another shape would give a wrong key. The limits
    // match those of the start field, since both work on the same value.
    auto* item = mForm.Fields().Add<CDoubleEditItem>(
        "EDT_DRILL_START_" + std::string(control).substr(8, 1),
        static_cast<QLineEdit*>(FindControl(control)), value, -50.0, 50.0, 2, hint, help);
    item->AllowUnset();
    item->AllowBlank();
    // Two items now sit on one edit. The mirror begins inactive, so that the end item is the one
    // working the edit until the two are switched.
    item->SetActive(false);
    return item;
}

// The feature type, its reference and side, its start and end points and its diameter.
void TDrillEditor::CreateDrillPlacementItems() {
    // The stored type is the entry's number, 0 to 3, where 0 is the blank choice for no feature
    // type.
    mDrillTypeItem = AddDrillList(
        "LBL_DRILL_TYPE", "DrillTypeLabel", "HNT_DRILL_TYPE",
        "Select the type of feature to drill into the lens.", "HLP_DRILL_TYPE", "Feature Type",
        "Select the type of feature to drill into the lens.",
        {{"LST_DRILL_TYPE_NONE", " ", 0},
         {"LST_DRILL_TYPE_HOLE", "Hole", 1},
         {"LST_DRILL_TYPE_SLOT", "Slot", 2},
         {"LST_DRILL_TYPE_RECTANGLE", "Rectangle", 3}},
        "EDT_DRILL_TYPE", "DrillTypeEdit", &mDrillTypeValue, &TDrillEditor::OnDrillTypeChanged);
    // The reference is stored as a character code, and the blank choice is a space (32), not 0.
    // Code that tests for no reference has to compare with ' '.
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
        &TDrillEditor::OnDrillReferenceChanged);
    // Keeps the width given at layout, 120 pixels, so it has to be read after CreateDrillControls
    // and before anything resizes the edit.
    mDrillCoordinateSystemWidth = FindControl("DrillCoordinateSystemEdit")->width();
    // There is no blank choice here, unlike the reference: the list offers only 'N' and 'T'.
    mDrillCoordinateSideItem = AddDrillList(
        nullptr, nullptr, "HNT_DRILL_COORDINATE_SIDE", "Select the side for the drill feature.",
        "HLP_DRILL_COORDINATE_SIDE", "Drill Side", "Select the side for the drill feature.",
        {{"LST_DRILL_COORD_NASAL", "Nasal", 'N'}, {"LST_DRILL_COORD_TEMPORAL", "Temporal", 'T'}},
        "EDT_DRILL_COORDINATE_SIDE", "DrillCoordinateSideEdit", &mDrillCoordinateSideValue,
        &TDrillEditor::OnDrillSideChanged);
    // Start and end points share one range, -50 to 50 with two decimals, so a value that fits the
    // start field also fits the end field and the mirrors.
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
    // The lower limit of 0 belongs to the range itself; a diameter not yet entered is covered by
    // the field's being allowed to stay blank.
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
    // Shows the start X in the End X edit: the control is the end field's, the value pointer the
    // start's. It must follow mDrillEndXItem, whose hint and help it looks up.
    mDrillEndXStartItem =
        AddDrillStartMirror("DrillEndXEdit", &mDrillStartXValue, "HNT_DRILL_END_X");
    mDrillEndYItem = AddDrillNumber(
        "LBL_DRILL_END_Y", "DrillEndYLabel", "HNT_DRILL_END_Y",
        "Select the ending Y location of the feature.", "HLP_DRILL_END_Y", "End Y",
        "Enter the ending Y location of the feature.\nFor holes, this value is not used.",
        "EDT_DRILL_END_Y", "DrillEndYEdit", &mDrillEndYValue, -50, 50, 2);
    // The same arrangement for Y, and again only after the end item exists.
    mDrillEndYStartItem =
        AddDrillStartMirror("DrillEndYEdit", &mDrillStartYValue, "HNT_DRILL_END_Y");
}

// The depth reference and its amount, the angle mode and the two angles.
void TDrillEditor::CreateDrillDepthAndAngleItems() {
    // The stored values are 0 for Thru, 1 for Remove and 2 for Remain. Only the last two use the
    // amount in the field built next.
    mDrillDepthItem = AddDrillList(
        "LBL_DRILL_DEPTH", "DrillDepthLabel", "HNT_DRILL_DEPTH",
        "Select the drill depth reference.", "HLP_DRILL_DEPTH", "Depth",
        "Select the drill depth reference type.\nThru - Lens will be drilled through the lens "
        "until reaching the Punch Thru Distance.\nRemove - Lens will be drilled into the amount "
        "specified in MM.\nRemain - Lens will leave the amount specified in MM\n",
        {{"LST_DRILL_THRU", "Thru", 0},
         {"LST_DRILL_REMOVE", "Remove", 1},
         {"LST_DRILL_REMAIN", "Remain", 2}},
        "EDT_DRILL_DEPTH", "DrillDepthEdit", &mDrillDepthValue, &TDrillEditor::OnDrillDepthChanged);
    {
        auto* hint = mForm.Fields().AddHint("HNT_DRILL_DEPTH_VALUE", "Enter the amount in MM.");
        auto* help = mForm.Fields().AddHelp(
            "HLP_DRILL_DEPTH_VALUE", "Depth",
            "Enter the amount of material to remove or remain after drilling "
            "feature.\n");
        // Built by hand because AddDrillNumber always adds a label and the amount has none. It
        // otherwise follows the same pattern, with the same change handler and the same
        // allowances, over 0 to 20 with one decimal.
        mDrillDepthValueItem = mForm.Fields().Add<CDoubleEditItem>(
            "EDT_DRILL_DEPTH_VALUE", static_cast<QLineEdit*>(FindControl("DrillDepthValueEdit")),
            &mDrillDepthValueValue, 0.0, 20.0, 1, hint, help,
            TJobFields::Handler(this, &TDrillEditor::OnDrillValueChanged));
        mDrillDepthValueItem->AllowUnset();
        mDrillDepthValueItem->AllowBlank();
    }
    // Stored as the character codes 'F' and 'A'. There is no blank choice, so a feature whose mode
    // is neither code matches no entry.
    mDrillAngleModeItem = AddDrillList(
        "LBL_DRILL_ANGLE_MODE", "DrillAngleModeLabel", "HNT_DRILL_ANGLE_MODE",
        "Select the drill angle mode for the drill feature.", "HLP_DRILL_ANGLE_MODE",
        "Drill Angle Mode",
        "Select the drill angle mode for the drill feature.\nThe options for the field are "
        "Normal to Front, and Specify Angle.",
        {{"LST_DRILL_ANGLE_MODE_FRONT", "Normal to Front", 'F'},
         {"LST_DRILL_ANGLE_MODE_ANGLE", "Specify Angle", 'A'}},
        "EDT_DRILL_ANGLE_MODE", "DrillAngleModeEdit", &mDrillAngleModeValue,
        &TDrillEditor::OnDrillAngleModeChanged);
    mDrillLateralAngleItem = AddDrillNumber(
        "LBL_DRILL_LATERAL_ANGLE", "DrillLateralAngleLabel", "HNT_DRILL_LATERAL_ANGLE",
        "Enter the lateral angle of the feature to drill.", "HLP_DRILL_LATERAL_ANGLE",
        "Lateral Angle", "Enter the lateral angle of the feature to drill.",
        "EDT_DRILL_LATERAL_ANGLE", "DrillLateralAngleEdit", &mDrillLateralAngleValue, 0, 90, 1);
    // Created like the lateral angle, with the same 0 to 90 range, though its label and edit start
    // hidden and the edit disabled.
    mDrillVerticalAngleItem = AddDrillNumber(
        "LBL_DRILL_VERTICAL_ANGLE", "DrillVerticalAngleLabel", "HNT_DRILL_VERTICAL_ANGLE",
        "Enter the vertical angle of the feature to drill.", "HLP_DRILL_VERTICAL_ANGLE",
        "Vertical Angle", "Enter the vertical angle of the feature to drill.",
        "EDT_DRILL_VERTICAL_ANGLE", "DrillVerticalAngleEdit", &mDrillVerticalAngleValue, 0, 90, 1);
}

// Both eyes, the re-drill choice and the feature buttons.
void TDrillEditor::CreateDrillEyeAndFeatureItems() {
    mForm.Fields().Add<CLabelItem>("LBL_DRILL_BOTH_EYES",
                                   static_cast<QLabel*>(FindControl("BothEyesLabel")));
    auto* hint =
        mForm.Fields().AddHint("HNT_DRILL_BOTH_EYES", "Check to apply drill feature to both eyes.");
    auto* help = mForm.Fields().AddHelp(
        "HLP_DRILL_BOTH_EYES", "Both Eyes",
        "Checking this box will apply the drill feature to both eyes.\nIf the "
        "checkbox is clear,\nthen the feature will apply to only the active "
        "eye.");
    // The check box works on the editor's own mDrillBothEyes, not on a field of the feature, so
    // PointDrillValues does not change it. A change reaches the features only through
    // OnDrillBothEyesChanged.
    mDrillBothEyesItem = mForm.Fields().Add<CCheckEditItem>(
        "CHK_DRILL_BOTH_EYES", static_cast<QCheckBox*>(FindControl("DrillBothEyesCheckBox")),
        &mDrillBothEyes, hint, help,
        TJobFields::Handler(this, &TDrillEditor::OnDrillBothEyesChanged));
    {
        mForm.Fields().Add<CLabelItem>("LBL_REDRILL",
                                       static_cast<QLabel*>(FindControl("ReDrillLabel")));
        auto* redrillHint =
            mForm.Fields().AddHint("HNT_REDRILL", "Select which features are to be redrilled.");
        auto* redrillHelp = mForm.Fields().AddHelp("HLP_REDRILL", "Re-Drill",
                                                   "Select the features that are to be redrilled.");
        CListGroup* group = mForm.Fields().NewGroup();
        QWidget* edit = FindControl("ReDrillEdit");
        mForm.Fields().Add<CListEntry>("LST_REDRILL_NONE", QStringLiteral("None"), 0, group, edit);
        mForm.Fields().Add<CListEntry>("LST_REDRILL_ALL", QStringLiteral("All"), 1, group, edit);
        mForm.Fields().Add<CListEntry>("LST_REDRILL_CHANGED", QStringLiteral("Changed"), 2, group,
                                       edit);
        // No change callback is given and the item is not kept in a member, so DrillEntryItems
        // does not list it.
        mForm.Fields().Add<CListEditItem>("EDT_REDRILL", edit, &mRedrill, group, redrillHint,
                                          redrillHelp);
    }
    // These items stand for the buttons among the form's fields; the clicks themselves are
    // connected in CreateDrillControls.
    mForm.Fields().Add<CButtonItem>("BTN_ADD_FEATURE",
                                    static_cast<QPushButton*>(FindControl("AddFeatureButton")));
    mForm.Fields().Add<CButtonItem>("BTN_REMOVE_FEATURE",
                                    static_cast<QPushButton*>(FindControl("RemoveFeatureButton")));
    mForm.Fields().Add<CButtonItem>("BTN_NEXT_FEATURE",
                                    static_cast<QPushButton*>(FindControl("NextFeatureButton")));
    mForm.Fields().Add<CButtonItem>("BTN_PREV_FEATURE",
                                    static_cast<QPushButton*>(FindControl("PrevFeatureButton")));
}

// Lists the fields that enter a feature's data, in one place for callers that treat them alike.
// Both start mirrors are included, so one edit can appear under two items; labels, buttons and the
// re-drill choice are not. It is useful only after CreateDrillItems, and a new entry field has to
// be added here too.
std::vector<CTextItem*> TDrillEditor::DrillEntryItems() const {
    return {mDrillTypeItem,           mDrillCoordinateSystemItem,
            mDrillCoordinateSideItem, mDrillStartXItem,
            mDrillStartYItem,         mDrillDiameterItem,
            mDrillEndXItem,           mDrillEndXStartItem,
            mDrillEndYItem,           mDrillEndYStartItem,
            mDrillDepthItem,          mDrillDepthValueItem,
            mDrillAngleModeItem,      mDrillLateralAngleItem,
            mDrillVerticalAngleItem,  mDrillBothEyesItem};
}

// A feature drilled in both eyes exists as two objects, one per lens, paired by the same UUID. The
// search runs in the other finished lens, and the result is null when there is no such lens, so
// callers must check it. The caller does not own the pointer.
NDrillFeature* TDrillEditor::TwinOf(const NDrillFeature& feature) const {
    NLens* other = mJob->GetOtherFinishedLens();
    return other != nullptr ? other->FindDrillFeatureByUuid(feature.GetUuid()) : nullptr;
}
