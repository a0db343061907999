// The job screen's fields as a table: one row per field with its key, editor, control, texts,
// limits, eyes and change handler, and the builder that makes the row's items in their order.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <span>
#include <type_traits>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/CheckItems.h"
#include "UI/Items/ListEntries.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/JobScreen/JobFieldHandlers.h"
#include "UI/JobScreen/JobFields.h"
#include "UI/JobScreen/JobScreen.h"
#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/job/NLensCurve.h"

namespace NJobFieldRows {

// The editor a field has.
enum class TEditor { None, Number, List, ComboBox, Check };
// The values an editor edits: one per eye, one per eye that a change copies to the other eye,
// or the one value both eyes share.
enum class TEyes { Each, Linked, One };
// The list group of a list editor: none, a new one (kept in a member or not), or one kept by
// a field before.
enum class TGroup { None, New, Shared };

// Number editors: the unset value allowed, a blank allowed, a sign shown (and for a negative
// entry as well).
constexpr uint32_t kAllowUnset = 1;
// A bit of its own, so a row can combine it with others. The groove depth passes kAllowUnset |
// kAllowBlank, 1 | 2 = 3, and Build then calls both AllowUnset and AllowBlank on the editor.
constexpr uint32_t kAllowBlank = 2;
// Makes Build call SetDisplayFlags(true, false); the size row uses it.
constexpr uint32_t kSigned = 4;
// Enough without kSigned, because Build tests for either bit. The base curve row has 1 | 8 = 9;
// masked with 4 | 8 = 12 that leaves 8, so SetDisplayFlags gets true for both arguments.
constexpr uint32_t kSignedNegative = 8;

// A caption made before a field's hint: a label, or the group box the field sits in.
struct TCaption {
    // A null key marks the end of a row's captions: Build stops at the first one it meets.
    const char* key = nullptr;
    // The name that Build hands to the form's FindControl. Two captions may name the same control,
    // as the box size and circumference size captions do with SizeLabel.
    const char* control = nullptr;
    // The English text; null: the control's own.
    const char* text = nullptr;
    // Decides which item class Build makes and which Qt class it casts the control to, so it must
    // agree with the real widget. With a box, text and member are not read.
    bool box = false;
    CLabelItem* TJobFields::*member = nullptr;
};

// One fixed choice of a list, for rows whose choices are known when the program is built. Build
// turns the text from UTF-8 into a QString and adds the entries in array order, ahead of the
// editor itself.
struct TListEntryRow {
    const char* key;
    const char* text;
    int32_t value;
};

}  // namespace NJobFieldRows

using namespace NJobFieldRows;

namespace {

// Any character other than 'R' selects the left eye, so callers must pass 'R' or 'L' and get no
// complaint about anything else. The result refers to the job's own eye, which lets Build take
// addresses of the values below it.
NEye& EyeOf(NJob& job, char eye) {
    return *(eye == 'R' ? job.GetRightEye() : job.GetLeftEye());
}
// Dereferences the lens pointer directly, so both eyes need a finished lens before the rows are
// built: Build asks for the 'R' and the 'L' value of a per-eye field regardless of which eye is
// active.
NLens& FinishedOf(NJob& job, char eye) {
    return *EyeOf(job, eye).GetFinishedLens();
}
// The last step of the path from job to eye to finished lens to edge. The edge pointer is
// dereferenced as well, so it has to be set on both eyes before a row that uses an edge value is
// built.
NEdge& EdgeOfEye(NJob& job, char eye) {
    return *FinishedOf(job, eye).GetEdge();
}

// The value getters of the rows: an eye's value of the job.
template <NDoubleParam& (NEdge::*Param)()>
NDoubleParam& EdgeNumber(NJob& job, char eye) {
    // The parentheses around the member access are required, since the call operator binds tighter
    // than .* does. The accessor is a template argument, so each instance is an ordinary function
    // whose address fits TFieldRow::number.
    return (EdgeOfEye(job, eye).*Param)();
}
// The counterpart of EdgeNumber for check boxes. It returns a reference because Build passes the
// address of the result to the item; a getter returning by value would not fit the row's pointer
// type.
template <NBoolParam& (NEdge::*Param)()>
NBoolParam& EdgeCheck(NJob& job, char eye) {
    return (EdgeOfEye(job, eye).*Param)();
}
// For NEdge accessors that return a reference to the list code. NEye's list accessors return a
// pointer instead and go through EyeList.
template <int32_t& (NEdge::*Ref)()>
int32_t& EdgeList(NJob& job, char eye) {
    return (EdgeOfEye(job, eye).*Ref)();
}
// Reads the finished lens, not the blank. The diameter lives on the blank lens, so its row has a
// lambda of its own instead of this getter.
template <NDoubleParam& (NLens::*Param)()>
NDoubleParam& LensNumber(NJob& job, char eye) {
    return (FinishedOf(job, eye).*Param)();
}
// Goes one level deeper than LensNumber, to the finished lens's back curve, which must exist for
// both eyes when the row is built. The base curve, cross curve, layout axis, prism and prism axis
// rows use it.
template <NDoubleParam& (NLensCurve::*Param)()>
NDoubleParam& BackCurveNumber(NJob& job, char eye) {
    return (FinishedOf(job, eye).GetBackCurve()->*Param)();
}
// The accessor belongs to the eye itself and returns a pointer, which is dereferenced here so that
// the result matches the type of TFieldRow::list. Material and the tool choices are read this way.
template <int32_t* (NEye::*Ref)()>
int32_t& EyeList(NJob& job, char eye) {
    return *(EyeOf(job, eye).*Ref)();
}

// Keeps a row's editor in its member of the fields.
template <auto Member>
void Keep(TJobFields& fields, CTextItem* item) {
    using TItem = std::remove_reference_t<decltype(fields.*Member)>;
    // decltype of the member access is a reference to the member's pointer type; stripping the
    // reference gives the type to cast to. The downcast is not checked at run time, so the
    // member's item class has to match the item that Build makes for the row's editor: a
    // CDoubleEditItem for Number, a CListEditItem for List, a CComboBoxItem for ComboBox, a
    // CCheckEditItem for Check.
    fields.*Member = static_cast<TItem>(item);
}

// The values are the character codes of 'R' and 'L', 82 and 76 in ASCII, the same letters that
// EyeOf and the row getters compare with. The eye row binds them to the job's active eye.
constexpr NJobFieldRows::TListEntryRow kEyeEntries[] = {{"LST_EYE_RIGHT", "Right", 'R'},
                                                        {"LST_EYE_LEFT", "Left", 'L'}};

}  // namespace

// A row either names a make function, and then nothing else in it is read, or describes captions,
// hint, editor and callbacks for Build. The tables use designated initializers, which C++ requires
// in declaration order, so moving a member here breaks the rows that set it along with its
// neighbours. Members a row leaves out keep the defaults given here, which is why each default
// means "nothing to do".
struct TJobFields::TFieldRow {
    TEditor editor = TEditor::None;
    // The key of the editor's item. It is not read when the editor is None, as in the tray row,
    // whose caption and hint carry keys of their own.
    const char* key = nullptr;
    // Looked up by name for the editor. Rows may share a control: the bevel modifier and the bevel
    // percent both use BevelModifierEdit, and the finishing tool and cutter both use
    // FinishingToolEdit.
    const char* control = nullptr;
    // Filled from the front without gaps, because the first entry without a key ends the loop in
    // Build. The front safety bevel row uses all three places, including the label of the back
    // check box, so the back row needs no caption.
    TCaption captions[3] = {};
    // A null hint key: the hint and help of the row before.
    const char* hintKey = nullptr;
    // This text and the three help members below are read only when hintKey is set; a row that
    // gave a help key alone would still get the help of the row before.
    const char* hint = nullptr;
    const char* helpKey = nullptr;
    const char* helpTitle = nullptr;
    const char* helpText = nullptr;
    // The limits and the decimals are passed to Number editors only. Size, for example, takes
    // -40.0 to 260.0 with 2 decimals, one range that covers both its offsets and its full sizes.
    double minimum = 0.0;
    double maximum = 0.0;
    uint8_t decimals = 0;
    // One is looked at for List editors only; the other editors bind a right and a left value in
    // any case. Linked binds both values too and then switches on copying to the other eye.
    TEyes eyes = TEyes::Each;
    // The value of an eye, by the editor.
    NDoubleParam& (*number)(NJob& job, char eye) = nullptr;
    // Build calls only the getter that belongs to the row's editor: number for Number, check for
    // Check, list for List and ComboBox. That one must be set, while the others can stay null.
    NBoolParam& (*check)(NJob& job, char eye) = nullptr;
    // Called with 'R' and 'L' to get two separate values, except for a List row with TEyes::One.
    // There only the 'R' call is made, and the getters of the eye and frame rows ignore the
    // letter.
    int32_t& (*list)(NJob& job, char eye) = nullptr;
    // Matters to List and ComboBox editors, the only ones that are handed the group.
    TGroup group = TGroup::None;
    // Written when the group is New and read when it is Shared, so a Shared row must name a
    // member, while a New row may leave it null if nobody needs the group later, as the eye row
    // does.
    CListGroup* TJobFields::*groupMember = nullptr;
    // Added only for a New group. The span does not own its entries, so it must point to an array
    // that lives as long as the table, such as kEyeEntries.
    std::span<const TListEntryRow> entries = {};
    // Called on the object in mHandlers when the value changes. Null is allowed: the groove width,
    // prism and probe rows, among others, have no reaction of their own and pass an empty
    // callback.
    void (TJobFieldHandlers::*handler)(QWidget*, uint16_t) = nullptr;
    // A function pointer rather than a pointer to member, because the kept items have different
    // types and one member pointer type could not hold them all. Keep supplies the right instance
    // for each member.
    void (*keep)(TJobFields& fields, CTextItem* item) = nullptr;
    // The kAllow and kSigned bits above; Build looks at them for Number editors and ignores them
    // for the rest.
    uint32_t flags = 0;
    // What the fields do once the editor is made (fill its list, set its caption).
    void (TJobFields::*then)() = nullptr;
    // A field made by its own function in place of the row.
    void (TJobFields::*make)() = nullptr;
};

using H = TJobFieldHandlers;

// clang-format off
// One field a row; the order is the order of the items.
const TJobFields::TFieldRow TJobFields::kEdgingRows[] = {
    {.make = &TJobFields::CreateJobNumberItems},
    {.captions = {{.key = "LBL_TRAY", .control = "TrayCountLabel"}},
     .hintKey = "HNT_TRAY_CT", .hint = "Number of trays on belt.",
     .helpKey = "HLP_TRAY_CT", .helpTitle = "Tray Count", .helpText = "Tray Count"},
    {.editor = TEditor::List, .key = "EDT_EYE", .control = "EyeEdit",
     .captions = {{.key = "LBL_EYE", .control = "EyeLabel"}},
     .hintKey = "HNT_EYE", .hint = "Select the eye to edge.",
     .helpKey = "HLP_EYE", .helpTitle = "Eye", .helpText = "Select the eye which is to be edged.",
     .eyes = TEyes::One,
     .list = [](NJob& job, char) -> int32_t& { return *job.GetActiveEyeRef(); },
     .group = TGroup::New, .entries = kEyeEntries,
     .handler = &H::OnEyeChanged, .keep = &Keep<&TJobFields::mEyeItem>},
    {.editor = TEditor::Number, .key = "EDT_SIZE", .control = "SizeEdit",
     .captions = {{.key = "LBL_BOX_SIZE", .control = "SizeLabel", .text = "Box Size",
                   .member = &TJobFields::mBoxSizeLabel},
                  {.key = "LBL_CIRC_SIZE", .control = "SizeLabel", .text = "Circ. Size",
                   .member = &TJobFields::mCircSizeLabel}},
     .hintKey = "HNT_SIZE",
     .hint = "if < 65mm, change size by desired amount, otherwise change desired circumference "
             "size.",
     .helpKey = "HLP_SIZE", .helpTitle = "Size",
     .helpText = "Specifies a sizing offset for this eye (in mm).  If the value is less than 65, "
                 "the entry will be treated as an offset.  If the value is greater than 65, the "
                 "entry will be treated as the desired C-size.  An offset will be applied to the "
                 "Box Size or Circ. Size depending on the Size Dimension field on the Setup "
                 "Preference screen.",
     .minimum = -40.0, .maximum = 260.0, .decimals = 2,
     .number = &EdgeNumber<&NEdge::GetSizeParam>,
     .handler = &H::OnSizeChanged, .keep = &Keep<&TJobFields::mSizeItem>, .flags = kSigned,
     .then = &TJobFields::ApplySizeLabel},
    {.make = &TJobFields::CreateFrameTypeEntries},
    {.editor = TEditor::List, .key = "EDT_FRAME", .control = "FrameEdit",
     .captions = {{.key = "LBL_FRAME", .control = "FrameLabel"}},
     .hintKey = "HNT_FRAME", .hint = "Select the type of frame for these lenses.",
     .helpKey = "HLP_FRAME", .helpTitle = "Frame",
     .helpText = "Select the type of frame for these lenses.",
     .eyes = TEyes::One,
     .list = [](NJob& job, char) -> int32_t& { return *job.GetFrameTypeRef(); },
     .group = TGroup::New, .groupMember = &TJobFields::mFrameGroup,
     .handler = &H::OnFrameTypeChanged, .keep = &Keep<&TJobFields::mFrameItem>},
    {.editor = TEditor::ComboBox, .key = "CBX_MATERIAL", .control = "MaterialComboBox",
     .captions = {{.key = "LBL_MATERIAL", .control = "MaterialLabel"}},
     .hintKey = "HNT_MATERIAL", .hint = "Select the type of material being edged.",
     .helpKey = "HLP_MATERIAL", .helpTitle = "Material", .helpText = "Select the material to edge.",
     .list = &EyeList<&NEye::GetMaterialRef>,
     .group = TGroup::New, .groupMember = &TJobFields::mMaterialGroup,
     .handler = &H::OnMaterialChanged, .keep = &Keep<&TJobFields::mMaterialItem>,
     .then = &TJobFields::FillMaterialList},
    {.editor = TEditor::Check, .key = "CHK_AR", .control = "ARCheckBox",
     .captions = {{.key = "LBL_AR", .control = "ARLabel"}},
     .hintKey = "HNT_AR", .hint = "If checked, the lens will be processed with AR coated settings.",
     .helpKey = "HLP_EYE_AR", .helpTitle = "AR",
     .helpText = "Select this option for AR lens process settings.",
     .eyes = TEyes::Linked, .check = &EdgeCheck<&NEdge::GetARParam>,
     .handler = &H::OnThickOrARChanged, .keep = &Keep<&TJobFields::mARItem>},
    {.editor = TEditor::Check, .key = "CHK_THICK", .control = "ThickCheckBox",
     .captions = {{.key = "LBL_THICK", .control = "ThickLabel"}},
     .hintKey = "HNT_THICK",
     .hint = "If checked, the lens will be processed with Thick lens settings.",
     .helpKey = "HLP_EYE_THICK", .helpTitle = "Thick",
     .helpText = "Select this option for thick lens process settings.",
     .eyes = TEyes::Linked, .check = &EdgeCheck<&NEdge::GetThickParam>,
     .handler = &H::OnThickOrARChanged, .keep = &Keep<&TJobFields::mThickItem>},
    {.editor = TEditor::Check, .key = "CHK_SAFETY_BEVEL_FRONT", .control = "FrontSBCheckBox",
     .captions = {{.key = "LBL_SAFETY_BEVEL", .control = "SafetyBevelLabel"},
                  {.key = "LBL_FRONT_SAFETY_BEVEL", .control = "FrontSBLabel"},
                  {.key = "LBL_BACK_SAFETY_BEVEL", .control = "BackSBLabel"}},
     .hintKey = "HNT_SAFETY_BEVEL", .hint = "If checked, the lens will be safety beveled.",
     .helpKey = "HLP_EYE_SAFETY_BEVEL", .helpTitle = "Safety Bevel",
     .helpText = "Select this option to safety bevel the edge of the lens.",
     .eyes = TEyes::Linked, .check = &EdgeCheck<&NEdge::GetFrontSBParam>,
     .handler = &H::OnEdgeChoiceChanged, .keep = &Keep<&TJobFields::mSafetyBevelFrontItem>},
    {.editor = TEditor::Check, .key = "CHK_SAFETY_BEVEL_BACK", .control = "BackSBCheckBox",
     .eyes = TEyes::Linked, .check = &EdgeCheck<&NEdge::GetBackSBParam>,
     .handler = &H::OnEdgeChoiceChanged, .keep = &Keep<&TJobFields::mSafetyBevelBackItem>},
    {.editor = TEditor::Check, .key = "CHK_POLISH", .control = "PolishCheckBox",
     .captions = {{.key = "LBL_POLISH", .control = "PolishLabel"}},
     .hintKey = "HNT_POLISH", .hint = "If checked, the lens will be polished.",
     .helpKey = "HLP_EYE_POLISH", .helpTitle = "Polish",
     .helpText = "Select this option to polish the edge of the lens.",
     .eyes = TEyes::Linked, .check = &EdgeCheck<&NEdge::GetPolishParam>,
     .handler = &H::OnEdgeChoiceChanged, .keep = &Keep<&TJobFields::mPolishItem>},
    {.make = &TJobFields::CreateBevelItems},
    {.editor = TEditor::Number, .key = "EDT_BEVEL_BASE_CURVE", .control = "BevelBaseCurveEdit",
     .hintKey = "HNT_BEVEL_BASE_CURVE", .hint = "Enter the desired base curve bevel to edge.",
     .helpKey = "HLP_BEVEL_BASE_CURVE", .helpTitle = "Base Curve",
     .helpText = "Specifies the curve to follow in diopters",
     .minimum = 0.0, .maximum = 12.0, .decimals = 1,
     .number = &LensNumber<&NLens::BevelCurveParam>,
     .handler = &H::OnBevelValueChanged, .keep = &Keep<&TJobFields::mBevelBaseCurveItem>,
     .flags = kAllowUnset},
    {.editor = TEditor::Number, .key = "EDT_BEVEL_MODIFIER", .control = "BevelModifierEdit",
     .hintKey = "HNT_BEVEL_MODIFIER", .hint = "Enter the bevel modifier for this bevel type.",
     .helpKey = "HLP_BEVEL_MODIFIER", .helpTitle = "Bevel Modifier",
     .helpText = "Fixed - Specifies the fixed distance from the lens front in millimeters.\n\n"
                 "Back - Specifies the fixed distance from the lens back in millimeters.\n\n"
                 "Base - Specifies the minimum distance from the lens front in millimeters.\n",
     .minimum = 0.0, .maximum = 12.0, .decimals = 2,
     .number = &LensNumber<&NLens::BevelModifierParam>,
     .handler = &H::OnBevelValueChanged, .keep = &Keep<&TJobFields::mBevelModifierItem>},
    {.editor = TEditor::Number, .key = "EDT_BEVEL_PERCENT", .control = "BevelModifierEdit",
     .hintKey = "HNT_BEVEL_PERCENT", .hint = "Enter the bevel percent position.",
     .helpKey = "HLP_BEVEL_PERCENT", .helpTitle = "Bevel Percent",
     .helpText = "Percent - Specifies the percentage distance from the lens front in "
                 "millimeters.\n\nBase% - Specifies the minimum distance from the lens front as "
                 "a percentage.\n",
     .minimum = 0.0, .maximum = 99.9, .decimals = 1,
     .number = &LensNumber<&NLens::BevelPercentParam>,
     .handler = &H::OnBevelValueChanged, .keep = &Keep<&TJobFields::mBevelPercentItem>},
    {.make = &TJobFields::CreateEdgeAngleItems},
    {.editor = TEditor::List, .key = "EDT_GROOVE_ANGLE", .control = "GrooveAngleEdit",
     .captions = {{.key = "LBL_GROOVE_ANGLE", .control = "GrooveAngleLabel"}},
     .hintKey = "HNT_GROOVE_ANGLE", .hint = "Enter the type of angle to apply to the lens groove.",
     .helpKey = "HLP_GROOVE_ANGLE", .helpTitle = "Groove Angle",
     .helpText = "Specifies the groove angle.\n\nDynamic \u2013 Specifies the groove angle to be "
                 "normal to the lens front at each point.\n\nFixed \u2013 Specifies the groove "
                 "to be a constant angle from the lens front.  The adjacent modifier specifies "
                 "the angle in degrees.",
     .list = &EdgeList<&NEdge::GetGrooveAngleCode>,
     // The Fixed and Dynamic entries of the edge angle.
     .group = TGroup::Shared, .groupMember = &TJobFields::mEdgeAngleGroup,
     .handler = &H::OnGrooveAngleChanged, .keep = &Keep<&TJobFields::mGrooveAngleItem>},
    {.editor = TEditor::Number, .key = "EDT_GROOVE_ANGLE_MODIFIER",
     .control = "GrooveAngleModifierEdit",
     .hintKey = "HNT_GROOVE_ANGLE_MODIFIER", .hint = "Enter the desired groove angle, in degrees.",
     .helpKey = "HLP_GROOVE_ANGLE_MODIFIER", .helpTitle = "Groove Angle",
     .helpText = "Specifies the groove angle in degrees.",
     .minimum = 0.0, .maximum = 55.0, .decimals = 0,
     .number = &EdgeNumber<&NEdge::GetGrooveAngleModifierParam>,
     .handler = &H::OnGrooveAngleModifierChanged,
     .keep = &Keep<&TJobFields::mGrooveAngleModifierItem>},
    {.make = &TJobFields::CreateLargeBlockItems},
    {.make = &TJobFields::CreateToolEntries},
    {.editor = TEditor::List, .key = "EDT_ROUGHING_TOOL", .control = "RoughingToolEdit",
     .captions = {{.key = "GBX_ROUGHING_TOOL", .control = "RoughingToolGroupBox", .box = true}},
     .hintKey = "HNT_ROUGHING_TOOL", .hint = "Select the tool to use for the roughing pass.",
     .helpKey = "HLP_ROUGHING_TOOL", .helpTitle = "Roughing Tool",
     .helpText = "Select the tool to use for the roughing pass on the lens.",
     .list = &EyeList<&NEye::GetRoughingToolRef>,
     .group = TGroup::New, .groupMember = &TJobFields::mRoughingToolGroup,
     .handler = &H::OnRoughingToolChanged, .keep = &Keep<&TJobFields::mRoughingToolItem>,
     .then = &TJobFields::FillRoughingToolList},
    // The finishing tool and the finishing cutter share one edit.
    {.editor = TEditor::List, .key = "EDT_FINISHING_TOOL", .control = "FinishingToolEdit",
     .captions = {{.key = "GBX_FINISHING_TOOL", .control = "FinishingToolGroupBox", .box = true}},
     .hintKey = "HNT_FINISHING_TOOL", .hint = "Select the tool to use for the finishing pass.",
     .helpKey = "HLP_FINISHING_TOOL", .helpTitle = "Finishing Tool",
     .helpText = "Select the tool to use for the finishing pass on the lens.",
     .list = &EyeList<&NEye::GetFinishingToolRef>,
     .group = TGroup::New, .groupMember = &TJobFields::mFinishingToolGroup,
     .handler = &H::OnFinishingToolChanged, .keep = &Keep<&TJobFields::mFinishingToolItem>},
    {.editor = TEditor::List, .key = "EDT_FINISHING_CUTTER", .control = "FinishingToolEdit",
     .hintKey = "HNT_FINISHING_CUTTER", .hint = "Select the cutter to use for the finishing pass.",
     .helpKey = "HLP_FINISHING_CUTTER", .helpTitle = "Finishing Cutter",
     .helpText = "Select the cutter to use for the finishing pass on the lens.",
     .list = &EyeList<&NEye::GetFinishingCutterRef>,
     .group = TGroup::New, .groupMember = &TJobFields::mFinishingCutterGroup,
     .handler = &H::OnFinishingCutterChanged, .keep = &Keep<&TJobFields::mFinishingCutterItem>,
     .then = &TJobFields::FillFinishingLists},
    {.editor = TEditor::List, .key = "EDT_SHELVING_TOOL", .control = "ShelvingToolEdit",
     .captions = {{.key = "GBX_SHELVING_TOOL", .control = "ShelvingToolGroupBox", .box = true}},
     .hintKey = "HNT_SHELVING_TOOL", .hint = "Select the shelving option for this lens.",
     .helpKey = "HLP_SHELVING_TOOL", .helpTitle = "Shelve Lens",
     .helpText = "Select the shelving option for this lens.\nSelect None to disable shelving.",
     .list = &EyeList<&NEye::GetShelvingToolRef>,
     .group = TGroup::New, .groupMember = &TJobFields::mShelvingToolGroup,
     .handler = &H::OnShelvingToolChanged, .keep = &Keep<&TJobFields::mShelvingToolItem>,
     .then = &TJobFields::FillShelvingToolList},
};

// Apart from the shelf position, which has its own function, these are Number rows and one Check
// row, so none makes or shares a list group here, and all bind one unlinked value per eye. Integer
// limits such as -30 are accepted in the braces because a constant that a double holds exactly is
// not a narrowing conversion.
const TJobFields::TFieldRow TJobFields::kLensRows[] = {
    {.make = &TJobFields::CreateShelfPositionItems},
    {.editor = TEditor::Number, .key = "EDT_SHELF_BASE_CURVE", .control = "ShelfBaseCurveEdit",
     .hintKey = "HNT_SHELF_BASE_CURVE", .hint = "Enter the desired base curve for shelving.",
     .helpKey = "HLP_SHELF_BASE_CURVE", .helpTitle = "Shelf Base Curve",
     .helpText = "Specifies the curve to follow in diopters.",
     .minimum = 0.0, .maximum = 12.0, .decimals = 2,
     .number = &LensNumber<&NLens::ShelfCurveParam>,
     .handler = &H::OnShelfBaseCurveChanged, .keep = &Keep<&TJobFields::mShelfBaseCurveItem>},
    {.editor = TEditor::Number, .key = "EDT_SHELF_MODIFIER", .control = "ShelfModifierEdit",
     .hintKey = "HNT_SHELF_MODIFIER", .hint = "Enter shelf percentage or distance modifier.",
     .helpKey = "HLP_SHELF_MODIFIER", .helpTitle = "Shelf Modifier",
     .helpText = "Bevel / Groove - Specifies the distance from the back of the bevel or groove to "
                 "the shelf in millimeters.\n\nFixed - Specifies the distance from the lens "
                 "front to the shelf in millimeters.\n\nBase - Specifies the minimum distance "
                 "from the lens front in millimeters.",
     .minimum = -12.0, .maximum = 12.0, .decimals = 2,
     .number = &LensNumber<&NLens::ShelfModifierParam>,
     .handler = &H::OnShelfModifierChanged, .keep = &Keep<&TJobFields::mShelfModifierItem>},
    // The right and left edits show the nasal or temporal height as the eye has it; the four
    // heights share one hint and help.
    {.editor = TEditor::Number, .key = "EDT_SHELF_HEIGHT_RIGHT", .control = "ShelfHeightRightEdit",
     .hintKey = "HNT_SHELF_HEIGHT", .hint = "Enter shelf height at this angle.",
     .helpKey = "HLP_SHELF_HEIGHT", .helpTitle = "Shelf Height",
     .helpText = "Specifies the height of the shelf, or how far the shelf extends from the "
                 "rimless edge of the lens in millimeters.  This value may be specified for "
                 "each quadrant.",
     .minimum = 0.0, .maximum = 5.0, .decimals = 2,
     .number = [](NJob& job, char eye) -> NDoubleParam& {
         // The nasal side lies to the right for the right eye and to the left for the left eye.
         // The same edit therefore shows the nasal height for 'R' and the temporal height for 'L'.
         return eye == 'R' ? FinishedOf(job, eye).ShelfHeightNasalParam()
                           : FinishedOf(job, eye).ShelfHeightTemporalParam();
     },
     .handler = &H::OnShelfHeightChanged, .keep = &Keep<&TJobFields::mShelfHeightRightItem>},
    {.editor = TEditor::Number, .key = "EDT_SHELF_HEIGHT_TOP", .control = "ShelfHeightTopEdit",
     .minimum = 0.0, .maximum = 5.0, .decimals = 2,
     .number = &LensNumber<&NLens::ShelfHeightTopParam>,
     .handler = &H::OnShelfHeightChanged, .keep = &Keep<&TJobFields::mShelfHeightTopItem>},
    {.editor = TEditor::Number, .key = "EDT_SHELF_HEIGHT_LEFT", .control = "ShelfHeightLeftEdit",
     .minimum = 0.0, .maximum = 5.0, .decimals = 2,
     .number = [](NJob& job, char eye) -> NDoubleParam& {
         // The mirror image of the right edit: temporal for 'R', nasal for 'L'. The two lambdas
         // must stay opposite, or both edits would change the same height of an eye and the other
         // height could not be reached from them.
         return eye == 'R' ? FinishedOf(job, eye).ShelfHeightTemporalParam()
                           : FinishedOf(job, eye).ShelfHeightNasalParam();
     },
     .handler = &H::OnShelfHeightChanged, .keep = &Keep<&TJobFields::mShelfHeightLeftItem>},
    {.editor = TEditor::Number, .key = "EDT_SHELF_HEIGHT_BOTTOM",
     .control = "ShelfHeightBottomEdit",
     .minimum = 0.0, .maximum = 5.0, .decimals = 2,
     .number = &LensNumber<&NLens::ShelfHeightBottomParam>,
     .handler = &H::OnShelfHeightChanged, .keep = &Keep<&TJobFields::mShelfHeightBottomItem>},
    {.editor = TEditor::Number, .key = "EDT_GROOVE_WIDTH", .control = "GrooveWidthEdit",
     .captions = {{.key = "LBL_GROOVE_WIDTH", .control = "GrooveWidthLabel"}},
     .hintKey = "HNT_GROOVE_WIDTH", .hint = "Enter the desired width of the groove.",
     .helpKey = "HLP_GROOVE_WIDTH", .helpTitle = "Groove Width",
     .helpText = "Enter the desired width of the groove.",
     .minimum = 0.0, .maximum = 3.0, .decimals = 2,
     .number = &EdgeNumber<&NEdge::GetGrooveWidthParam>,
     .keep = &Keep<&TJobFields::mGrooveWidthItem>},
    {.editor = TEditor::Number, .key = "EDT_GROOVE_DEPTH", .control = "GrooveDepthEdit",
     .captions = {{.key = "LBL_GROOVE_DEPTH", .control = "GrooveDepthLabel"}},
     .hintKey = "HNT_GROOVE_DEPTH", .hint = "Enter the desired depth of the groove.",
     .helpKey = "HLP_GROOVE_DEPTH", .helpTitle = "Groove Depth",
     .helpText = "Enter the desired depth of the groove.",
     .minimum = 0.0, .maximum = 1.0, .decimals = 2,
     .number = &EdgeNumber<&NEdge::GetGrooveDepthParam>,
     .keep = &Keep<&TJobFields::mGrooveDepthItem>, .flags = kAllowUnset | kAllowBlank},
    // The generator frame's fields.
    {.editor = TEditor::Number, .key = "EDT_BASE_CURVE", .control = "BaseCurveEdit",
     .captions = {{.key = "LBL_BASE_CURVE", .control = "BaseCurveLabel"}},
     .hintKey = "HNT_BASE_CURVE", .hint = "Enter the base curve of the lens to edge.",
     .helpKey = "HLP_BASE_CURVE", .helpTitle = "Base Curve",
     .helpText = "Enter the base curve of the lens to edge.",
     .minimum = -30, .maximum = 30, .decimals = 2,
     .number = &BackCurveNumber<&NLensCurve::BaseCurveParam>,
     .flags = kAllowUnset | kSignedNegative},
    {.editor = TEditor::Number, .key = "EDT_CROSS_CURVE", .control = "CrossCurveEdit",
     .captions = {{.key = "LBL_CROSS_CURVE", .control = "CrossCurveLabel"}},
     .hintKey = "HNT_CROSS_CURVE", .hint = "Enter the cross curve of the lens to edge.",
     .helpKey = "HLP_CROSS_CURVE", .helpTitle = "Cross Curve",
     .helpText = "Enter the cross curve of the lens to edge.",
     .minimum = -30, .maximum = 30, .decimals = 2,
     .number = &BackCurveNumber<&NLensCurve::CrossCurveParam>,
     .flags = kAllowUnset | kSignedNegative},
    {.editor = TEditor::Number, .key = "EDT_CENTER_THICKNESS", .control = "CenterThicknessEdit",
     .captions = {{.key = "LBL_CENTER_THICKNESS", .control = "CenterThicknessLabel"}},
     .hintKey = "HNT_CENTER_THICKNESS", .hint = "Enter the center thickness of the lens to edge.",
     .helpKey = "HLP_CENTER_THICKNESS", .helpTitle = "Center Thickness",
     .helpText = "Enter the center thickness of the lens to edge.",
     .minimum = 0, .maximum = 30, .decimals = 1,
     .number = &LensNumber<&NLens::CenterThicknessParam>, .flags = kAllowUnset},
    {.editor = TEditor::Number, .key = "EDT_DIAMETER", .control = "DiameterEdit",
     .captions = {{.key = "LBL_DIAMETER", .control = "DiameterLabel"}},
     .hintKey = "HNT_DIAMETER", .hint = "Blank diameter in mm.",
     .helpKey = "HLP_DIAMETER", .helpTitle = "Diameter",
     .helpText = "Enter the diameter of the lens blank.",
     .minimum = 40, .maximum = 90, .decimals = 0,
     .number = [](NJob& job, char eye) -> NDoubleParam& {
         // Taken from the blank lens, whereas Dx and Dy, which belong to the same blank outline,
         // are values of the finished lens. The blank lens must exist for both eyes when this row
         // is built.
         return EyeOf(job, eye).GetBlankLens()->DiameterParam();
     },
     .handler = &H::OnBlankDiameterChanged, .keep = &Keep<&TJobFields::mDiameterItem>,
     .flags = kAllowUnset},
    {.editor = TEditor::Number, .key = "EDT_DX", .control = "DxEdit",
     .captions = {{.key = "LBL_DX", .control = "DxLabel"}},
     .hintKey = "HNT_DX",
     .hint = "Block center to blank center decentration in X direction (in mm).",
     .helpKey = "HLP_DX", .helpTitle = "Dx",
     .helpText = "Enter the X distance from the\ncenter of the block to center of the blank.\n\n"
                 "The value should be positive if the block is towards the nasal.",
     .minimum = -30, .maximum = 30, .decimals = 2,
     .number = &LensNumber<&NLens::DxParam>,
     .handler = &H::OnDxChanged, .keep = &Keep<&TJobFields::mDxItem>, .flags = kAllowUnset},
    {.editor = TEditor::Number, .key = "EDT_DY", .control = "DyEdit",
     .captions = {{.key = "LBL_DY", .control = "DyLabel"}},
     .hintKey = "HNT_DY",
     .hint = "Block center to blank center decentration in Y direction (in mm).",
     .helpKey = "HLP_DY", .helpTitle = "Dy",
     .helpText = "Enter the Y distance from the\ncenter of the block to center of the blank.\n\n"
                 "The value should be positive if the block is above center.",
     .minimum = -30, .maximum = 30, .decimals = 2,
     .number = &LensNumber<&NLens::DyParam>,
     .handler = &H::OnDyChanged, .keep = &Keep<&TJobFields::mDyItem>, .flags = kAllowUnset},
    {.editor = TEditor::Number, .key = "EDT_LAYOUT_AXIS", .control = "LayoutAxisEdit",
     .captions = {{.key = "LBL_LAYOUT_AXIS", .control = "LayoutAxisLabel"}},
     .hintKey = "HNT_LAYOUT_AXIS", .hint = "Enter the layout axis of the lens to edge.",
     .helpKey = "HLP_LAYOUT_AXIS", .helpTitle = "Layout Axis",
     .helpText = "Enter the layout axis of the lens to edge.",
     .minimum = 0, .maximum = 360, .decimals = 0,
     .number = &BackCurveNumber<&NLensCurve::LayoutAxisParam>, .flags = kAllowUnset},
    {.editor = TEditor::Number, .key = "EDT_PRISM", .control = "PrismEdit",
     .captions = {{.key = "LBL_PRISM", .control = "PrismLabel"}},
     .hintKey = "HNT_PRISM", .hint = "Enter the prism of the lens to edge.",
     .helpKey = "HLP_PRISM", .helpTitle = "Prism",
     .helpText = "Enter the prism of the lens to edge.",
     .minimum = 0, .maximum = 20, .decimals = 3,
     .number = &BackCurveNumber<&NLensCurve::PrismParam>, .flags = kAllowUnset},
    {.editor = TEditor::Number, .key = "EDT_PRISM_AXIS", .control = "PrismAxisEdit",
     .captions = {{.key = "LBL_PRISM_AXIS", .control = "PrismAxisLabel"}},
     .hintKey = "HNT_PRISM_AXIS", .hint = "Enter the prism axis of the lens to edge.",
     .helpKey = "HLP_PRISM_AXIS", .helpTitle = "Prism Axis",
     .helpText = "Enter the prism axis of the lens to edge.",
     .minimum = -360, .maximum = 360, .decimals = 0,
     .number = &BackCurveNumber<&NLensCurve::PrismAxisParam>, .flags = kAllowUnset},
    {.editor = TEditor::Number, .key = "EDT_FRONT_CURVE", .control = "FrontCurveEdit",
     .captions = {{.key = "LBL_FRONT_CURVE", .control = "FrontCurveLabel"}},
     .hintKey = "HNT_FRONT_CURVE", .hint = "Enter the front curve of the lens to edge.",
     .helpKey = "HLP_FRONT_CURVE", .helpTitle = "Front Curve",
     .helpText = "Enter the front curve of the lens to edge.",
     .minimum = -30, .maximum = 30, .decimals = 2,
     .number = [](NJob& job, char eye) -> NDoubleParam& {
         // The front curve's base curve, in contrast to the base curve row above, which edits the
         // same kind of value on the back curve.
         return FinishedOf(job, eye).GetFrontCurve()->BaseCurveParam();
     },
     .keep = &Keep<&TJobFields::mFrontCurveItem>, .flags = kAllowUnset},
    {.editor = TEditor::Check, .key = "CHK_PROBE_2MM_IN", .control = "Probe2mmInCheckBox",
     .captions = {{.key = "LBL_PROBE_2MM_IN", .control = "Probe2mmInLabel"}},
     .hintKey = "HNT_PROBE_2MM_IN",
     .hint = "If checked, the probe tips will follow a path 2 millimeters inside of the normal "
             "location.",
     .helpKey = "HLP_PROBE_2MM_IN", .helpTitle = "Probe 2mm In",
     .helpText = "If checked, the probe tips will follow a path 2 millimeters\ninside of the "
                 "normal location.  Use this feature if you know\nthe lens is marginally too "
                 "small for cutout and want to avoid\nthe probe tips falling off the lens.",
     .check = [](NJob& job, char eye) -> NBoolParam& {
         // The flag is held by the eye itself and not by its edge, so EdgeCheck cannot reach it.
         return EyeOf(job, eye).GetProbe2mmInParam();
     }},
};
// clang-format on

void TJobFields::CreateEdgingItems() {
    // Passes the length along because the array turns into a plain pointer in the call; std::size
    // follows the table when rows are added. The job and the handlers object must be in place
    // first, since the rows take addresses in the one and bind callbacks to the other.
    BuildRows(kEdgingRows, std::size(kEdgingRows));
}

// Needs the same set-up as CreateEdgingItems. The first described row after the shelf position
// brings its own hint and help, so the table does not lean on the last hint of the edging rows.
void TJobFields::CreateLensItems() {
    BuildRows(kLensRows, std::size(kLensRows));
}

// Runs strictly in table order, which carries meaning: a row without a hint takes the hint of the
// row before, and a Shared group must have been stored by something earlier. The groove angle row,
// for instance, needs mEdgeAngleGroup set by then, and no described row sets it.
void TJobFields::BuildRows(const TFieldRow* rows, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // A make function replaces the whole row, so captions, hints or flags written beside it
        // would have no effect.
        if (rows[i].make != nullptr) {
            (this->*rows[i].make)();
        } else {
            Build(rows[i]);
        }
    }
}

// Makes a row's items in a fixed order: captions, hint and help, list entries, then the editor.
// After that it links the eyes, stores the editor in its member and runs the row's then function.
// Each stage uses what earlier ones made, such as the group and the last hint passed to the
// editor.
void TJobFields::Build(const TFieldRow& row) {
    for (const TCaption& caption : row.captions) {
        // The unused places of the three-element array have a null key. Without this stop they
        // would be looked up and added as captions with no key or control name.
        if (caption.key == nullptr) {
            break;
        }
        QWidget* control = mForm.FindControl(caption.control);
        if (caption.box) {
            // A group box gets its caption from CGroupBoxItem and has no label to keep, so the
            // label steps below are skipped. The cast relies on the row naming a real QGroupBox.
            Add<CGroupBoxItem>(caption.key, static_cast<QGroupBox*>(control));
            continue;
        }
        // Text from the row is used where the control's own cannot serve. SizeLabel has two
        // captions, "Box Size" and "Circ. Size", so each item carries its own text, and both are
        // kept in members to tell them apart later.
        auto* label = caption.text != nullptr
                          ? Add<CLabelItem>(caption.key, static_cast<QLabel*>(control),
                                            QString::fromUtf8(caption.text))
                          : Add<CLabelItem>(caption.key, static_cast<QLabel*>(control));
        // Only captions that are needed after building name a member; for the others the pointer
        // is dropped here once the item has been added.
        if (caption.member != nullptr) {
            this->*caption.member = label;
        }
    }
    // Without a key the previous hint and help stay in force. EDT_SHELF_HEIGHT_RIGHT sets them,
    // and the top, left and bottom rows then pass the same two to their editors. A new row placed
    // between those four with a hint of its own would change what the rows after it show.
    if (row.hintKey != nullptr) {
        mLastHint = AddHint(row.hintKey, row.hint);
        mLastHelp = AddHelp(row.helpKey, row.helpTitle, row.helpText);
    }
    // A row of captions and hints only, such as the tray count, ends here. Its keep and then are
    // not run, and the code below can count on an editor being made.
    if (row.editor == TEditor::None) {
        return;
    }
    QWidget* control = mForm.FindControl(row.control);
    // Stays null for Number and Check rows, which never pass it on. A List or ComboBox row has to
    // ask for New or Shared to get a group.
    CListGroup* group = nullptr;
    if (row.group == TGroup::New) {
        group = NewGroup();
        // The group is stored before the entries and the editor are made, so later rows and the
        // row's then function can find it.
        if (row.groupMember != nullptr) {
            this->*row.groupMember = group;
        }
        // The entries join the group before the editor that receives it. For the eye row this adds
        // "Right" and then "Left"; rows without entries, such as frame and material, skip the
        // loop.
        for (const TListEntryRow& entry : row.entries) {
            Add<CListEntry>(entry.key, QString::fromUtf8(entry.text), entry.value, group, control);
        }
    } else if (row.group == TGroup::Shared) {
        // Hands over the very group kept earlier, so both lists offer the same entries and a
        // change to the group shows in both. Nothing is created here, and the member is used as it
        // stands.
        group = this->*row.groupMember;
    }
    // An empty callback stands for "no reaction". The handler is bound to the object that
    // mHandlers holds at this moment, so replacing that object later would leave the items bound
    // to the old one.
    const TChangeCallback callback =
        row.handler != nullptr ? Handler(mHandlers.get(), row.handler) : TChangeCallback{};
    NJob& job = *mJob;
    CTextItem* item = nullptr;
    switch (row.editor) {
        case TEditor::Number: {
            // The right eye's value comes before the left's in this and the other two-eye calls
            // below. Both arguments have the same type, so a swap would compile and quietly
            // exchange the eyes.
            auto* number =
                Add<CDoubleEditItem>(row.key, static_cast<QLineEdit*>(control),
                                     &row.number(job, 'R'), &row.number(job, 'L'), row.minimum,
                                     row.maximum, row.decimals, mLastHint, mLastHelp, callback);
            // The options can only be set once the item exists, as they are calls on it and not
            // constructor arguments. They are independent: flags of 3 take this branch and the
            // next one but leave the sign display alone.
            if ((row.flags & kAllowUnset) != 0) {
                number->AllowUnset();
            }
            if ((row.flags & kAllowBlank) != 0) {
                number->AllowBlank();
            }
            // Either sign bit turns the sign on, and the second argument alone tells them apart.
            // Size with flags 4 gives (true, false); the cross curve with 1 | 8 = 9 gives (true,
            // true).
            if ((row.flags & (kSigned | kSignedNegative)) != 0) {
                number->SetDisplayFlags(true, (row.flags & kSignedNegative) != 0);
            }
            item = number;
            break;
        }
        case TEditor::List:
            // The two calls pick different overloads of the list item. With TEyes::One a single
            // address is passed, so the eye and frame lists edit one value of the job; otherwise
            // each eye has its own.
            item =
                row.eyes == TEyes::One
                    ? Add<CListEditItem>(row.key, control, &row.list(job, 'R'), group, mLastHint,
                                         mLastHelp, callback)
                    : Add<CListEditItem>(row.key, control, &row.list(job, 'R'), &row.list(job, 'L'),
                                         group, mLastHint, mLastHelp, callback);
            break;
        case TEditor::ComboBox:
            // Binds both eyes without looking at TEyes::One, so a value shared by the eyes needs a
            // List row instead. The only combo box row, material, holds one value per eye.
            item =
                Add<CComboBoxItem>(row.key, static_cast<QComboBox*>(control), &row.list(job, 'R'),
                                   &row.list(job, 'L'), group, mLastHint, mLastHelp, callback);
            break;
        case TEditor::Check:
            // Two separate parameters are bound even for linked fields such as AR or polish;
            // keeping them alike is left to the copy switched on below.
            item =
                Add<CCheckEditItem>(row.key, static_cast<QCheckBox*>(control), &row.check(job, 'R'),
                                    &row.check(job, 'L'), mLastHint, mLastHelp, callback);
            break;
        // Not reached, as None has returned above; it is listed so that the switch names every
        // editor and a compiler can warn when a new one is added without a case.
        case TEditor::None:
            break;
    }
    // Applies to whichever item the switch made, which is why it is set through the common base
    // pointer. In the edging table the AR, thick, safety bevel and polish boxes use it.
    if (row.eyes == TEyes::Linked) {
        item->SetCopyToOtherEye(true);
    }
    // Done before the then function, so that one can use the member and find the new item in it.
    // Rows without a keep function, such as the prism, leave the item reachable only by what Add
    // did with it.
    if (row.keep != nullptr) {
        row.keep(*this, item);
    }
    if (row.then != nullptr) {
        (this->*row.then)();
    }
}
