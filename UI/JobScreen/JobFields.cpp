// The job screen's fields: the fields made by their own function, the messages and strings,
// the list fillers, and the loading of the items from the job.

#include "UI/JobScreen/JobFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/CheckItems.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/ListEntries.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Items/TextItems.h"
#include "UI/JobScreen/JobEnvironment.h"
#include "UI/JobScreen/JobFieldHandlers.h"
#include "UI/JobScreen/JobScreen.h"
#include "UI/Settings/Setup.h"
#include "src/job/NCustomFrame.h"
#include "src/job/NEdge.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/utils/core/NUnset.h"

namespace NJobFields {

// Any character but 'R' gives the left eye, so a lower-case 'r' does too. The chain is followed
// with no null check: the job must already hold both eyes with their finished lenses. The lens
// returned still belongs to the job.
NLens* Finished(NJob* job, char eye) {
    return (eye == 'R' ? job->GetRightEye() : job->GetLeftEye())->GetFinishedLens();
}
// Has the same eye rule as Finished, and needs the finished lens to have its edge by the time the
// result is used.
NEdge* EdgeOf(NJob* job, char eye) {
    return Finished(job, eye)->GetEdge();
}

}  // namespace NJobFields

using NJobFields::EdgeOf;
using NJobFields::Finished;

namespace {

// The tool types the lists offer.
constexpr int32_t kCutter = 9;
// One type number covers four listed mills. They are told apart by profile, so a search for a mill
// passes kMillProfiles[i] along with this type.
constexpr int32_t kMill = 8;
// Searched for by type alone, without a profile, unlike the mills.
constexpr int32_t kCorvan = 12;

// A list entry's key, English text and value.
struct TEntryRow {
    const char* key;
    const char* text;
    // What the entry stands for when chosen. In the frame and bevel tables it is the final value;
    // in the tool tables 0 or -1 only holds the place until the refresh functions set the tool's
    // position.
    int32_t value;
};

}  // namespace

// The job's address is taken from the session once. The items made later are bound to values
// inside that job, so this object relies on the same job object staying in place. The handlers
// receive this object before any Create function has run, when there are no items to reach through
// it.
TJobFields::TJobFields(TJobForm& form, TItemList& items, TJobFormControls& ui, TJobFormState& state)
    : mForm(form),
      mUi(ui),
      mState(state),
      mItems(items),
      mJob(&form.GetSession().Job()),
      mEnvironment(form.GetEnvironment()),
      mHandlers(std::make_unique<TJobFieldHandlers>(form, *this, ui, state)) {}

// Defined in this file because destroying the handlers through their unique_ptr needs the complete
// TJobFieldHandlers type, which is included here.
TJobFields::~TJobFields() = default;

// The hint is tied to the form's status bar when it is made, so the bar must exist before the
// first field is created. The text is read as UTF-8.
CHintLine* TJobFields::AddHint(const std::string& key, const char* text) {
    auto* hint = Add<CHintLine>(key, mForm.GetStatusBar());
    hint->SetText(QString::fromUtf8(text));
    return hint;
}

// Returns the box so that the caller can hand the same help to several items, as the bevel and
// shelf fields do.
CHelpBox* TJobFields::AddHelp(const std::string& key, const char* title, const char* text) {
    auto* help = Add<CHelpBox>(key);
    help->SetTexts(QString::fromUtf8(title), QString::fromUtf8(text));
    return help;
}

// mGroups owns the group and callers only borrow it. The pointer stays good when the vector grows,
// because only the unique_ptr moves and not the group it points to.
CListGroup* TJobFields::NewGroup() {
    mGroups.push_back(std::make_unique<CListGroup>());
    return mGroups.back().get();
}

// Pointers are kept in members for a few messages and strings; the others are only registered
// under their key. The Pause button and the Start/Stop panel must already be on the form, since
// their widths are read here.
void TJobFields::CreateMessageItems() {
    // Returns the new box so that a caller can keep it in a member; several calls below drop the
    // result.
    auto box = [this](const char* key, const char* title, const char* text) {
        auto* msg = Add<CMsgBox>(key);
        msg->SetTexts(QString::fromUtf8(title), QString::fromUtf8(text));
        return msg;
    };
    mMsgEffectiveDiameterLimit =
        box("MSG_EFFECTIVE_DIAMETER_LIMIT", "Effective Diameter Limit",
            "The proposed size change will cause the effective\ndiameter of the lens to exceed the "
            "90mm limit.\n\nPress OK to automatically adjust the size down\nto this maximum "
            "effective diameter limit.\n");
    mMsgHomeCarriages =
        box("MSG_HOME_CARRIAGES", "Home Carriages",
            "Before homing the carriages,\nplease verify that the B axis is in a vertical "
            "position.\n\nPress OK to home carriages.\nPress Cancel to skip homing carriages.\n");
    mMsgVerifyToolConfig = box("MSG_VERIFY_TOOL_CONFIG", "Verify Tool Configuration",
                               "No cutter tool is currently installed.\nA cutter must be "
                               "installed to continue.\n\nPlease verify tool configuration.");
    box("MSG_DRILL_FEATURE_SIZE", "Drill Feature Size",
        "A requested drill feature has a diameter smaller than the drill bit.\nThe size of the "
        "feature will be increased to match the drill bit size.\nContinue with job?");
    mMsgMissingJobData = box("MSG_MISSING_JOB_DATA", "Job Error",
                             "Incomplete job data.\nPlease Fill in missing value.");
    box("MSG_BEVEL_READ_ERROR", "Bevel Read Error",
        "Unable to read bevel data.\nBevel adjustments will be ignored.");
    box("MSG_LOAD_FRAME_DISABLED", "Load Frame",
        "The Load Frame function is disabled in automation mode.\nPlease disable automation on "
        "the Setup Screen\nto view the internal frame database.");
    box("MSG_JOB_NUMBER_WARNING", "Job Number Mismatch",
        "The job number currently displayed does not match the downloaded data.\nYou may have "
        "pressed START without downloading new data.\n\nPress OK to to continue as is (not "
        "recommended).\nPress CANCEL to go back and edit the job data.\n");
    box("MSG_CANNOT_SAVE_FRAME", "Cannot Save Frame",
        "The current frame cannot be saved after editing.\nImportant frame information was not "
        "downloaded from host.\n\nPress OK to to continue.\nPress CANCEL to skip editing.\n");
    box("MSG_MISSING_TRACE_DATA", "No trace data available",
        "No trace data was downloaded with the job.\nPlease verify job number.\n\nPress OK to "
        "continue.");
    box("MSG_START_WARMUP", "Spindle Warmup", "Press OK to start the spindle warmup procedure.");
    box("MSG_START_WARMUP_ON_ERROR", "Spindle Warmup",
        "A machine error has been detected, and will need\nto be reset before starting the "
        "spindle warmup.\n\nPress OK to reset & start the spindle warmup procedure.\nPress "
        "CANCEL to skip warmup.\nSkipping warming is not recommended.");
    box("MSG_START_CYCLE_ON_ERROR", "Start Cycle",
        "A machine error has been detected, and will need\nto be reset before starting the "
        "cycle.\n\nPress OK to reset & start the cycle.");
    // Both widths are read once, at creation. The strings made with them keep these numbers if the
    // controls are resized later.
    const int buttonWidth = mForm.FindControl("PauseButton")->width();
    const int panelWidth = mForm.FindControl("StartStopPanel")->width();
    Add<CStringItem>("STR_PROBE_TEST_INFO", QStringLiteral("Analysis begins at loop 6."));
    Add<CStringItem>("STR_RECUT", QStringLiteral("** Recut **"));
    // A printf pattern, not finished text: the %d has to be filled in before it is shown.
    Add<CStringItem>("STR_FRAME_SIZE", QStringLiteral("%d Eye"));
    // Takes two integers, the second padded to two digits: 5 and 7 give "Cycle Time: 5:07".
    Add<CStringItem>("STR_CYCLE_TIME", QStringLiteral("Cycle Time: %d:%02d"));
    Add<CStringItem>("STR_REPLACE_TOOL", QStringLiteral("Replace Tool # %d"));
    Add<CStringItem>("STR_CLEAN_VACUUM_BAG", QStringLiteral("Clean Vacuum Bag"));
    Add<CStringItem>("STR_CHANGE_PROBE_TIPS", QStringLiteral("Change Probe Tips"));
    Add<CStringItem>("STR_PAUSE", QStringLiteral("Pause"), buttonWidth);
    Add<CStringItem>("STR_PAUSING", QStringLiteral("Pausing"), buttonWidth);
    Add<CStringItem>("STR_RESUME", QStringLiteral("Resume"), buttonWidth);
    // These captions are kept in members as well as registered by key, and are made with the
    // panel's width, where Pause, Pausing and Resume use the button's.
    mStrStop = Add<CStringItem>("STR_STOP", QStringLiteral("Stop"), panelWidth);
    mStrStart = Add<CStringItem>("STR_START", QStringLiteral("Start"), panelWidth);
    mStrResetStart = Add<CStringItem>("STR_RESET_START", QStringLiteral("Reset"), panelWidth);
    mStrNotHomed = Add<CStringItem>(
        "STR_NOT_HOMED",
        QStringLiteral("The machine is not homed: Reset on the Setup screen homes the carriages."));
    // Plain key and text pairs that need neither a width nor a member. A new mode string only
    // needs a new row, as the loop below registers whatever is in the table.
    const std::pair<const char*, const char*> modes[] = {
        {"STR_LOOP_MODE_ACTIVE", "Cycle Loop Mode Enabled"},
        {"STR_LOOP_MODE_RUNNING", "Cycle Loop Mode Running .. Door Will Close Automatically"},
        {"STR_PROBE_LOOP_MODE_ACTIVE", "Probe Loop Mode Enabled"},
        {"STR_PROBE_LOOP_MODE_RUNNING", "Probe Loop Mode Running .. Door Will Close Automatically"},
        {"STR_PROBE_REPEATABILITY_MODE_ACTIVE", "Probe Repeatability Test Mode Enabled"},
        {"STR_PROBE_REPEATABILITY_MODE_RUNNING",
         "Probe Repeatability Test Mode Running .. Door Will Close Automatically"},
        {"STR_LENS_SIMULATION_MODE_ACTIVE", "Lens Simulation Mode Enabled"},
        {"STR_LENS_SIMULATION_MODE_RUNNING",
         "Lens Simulation Mode Running .. Door Will Close Automatically"},
        {"STR_LENS_SIMULATION_MODE_TECH_MSG",
         "Standard test probes a 48 mm square on an 8 base lens."},
        {"STR_TOOL_PICKUP_REPEATABILITY_MODE_ACTIVE",
         "Tool Pickup Repeatability Test Mode Enabled"},
        {"STR_TOOL_PICKUP_REPEATABILITY_MODE_RUNNING",
         "Tool Pickup Repeatability Test Mode Running .. Door Will Close Automatically"},
        {"STR_SLIPPAGE_TEST_MODE_ACTIVE", "Slippage Test Mode Enabled"},
    };
    for (const auto& [key, text] : modes) {
        Add<CStringItem>(key, QString::fromUtf8(text));
    }
    // The limits check's refusal of a number outside its editor's limits.
    mStrRangeTitle =
        Add<CStringItem>("STR_VALUE_RANGE_TITLE", QStringLiteral("Value Out of Range"));
    // This pattern is formatted twice. The first pass takes three integers, the decimals to show,
    // and turns each %% into %: with 2, 2, 2 the first line becomes "The value %0.2f is outside
    // the legal range." The second pass takes the value and the two limits. Dropping a doubled
    // percent sign would make the first pass consume a number it was not given.
    mStrRangeMessage = Add<CStringItem>(
        "STR_VALUE_RANGE_MESSAGE",
        QStringLiteral("The value %%0.%df is outside the legal range.\nThe valid range is "
                       "%%0.%df to %%0.%df.\nPlease verify the value."));
}

// ---- Edging fields -------------------------------------------------------------------------

void TJobFields::CreateJobNumberItems() {
    // The three captions are made with the same width, that of the box they head, read once here.
    const int width = mUi.jobNumberBox->width();
    mStrJobNumber = Add<CStringItem>("STR_JOB_NUMBER", QStringLiteral("Job Number"), width);
    Add<CStringItem>("STR_JOB_NUMBER_HOST", QStringLiteral("Job Number - Host"), width);
    Add<CStringItem>("STR_JOB_NUMBER_INTERNAL", QStringLiteral("Job Number - Internal"), width);
    auto* hint = AddHint("HNT_JOB_NUMBER", "Enter job number via keypad or barcode.");
    auto* help = AddHelp("HLP_JOB_NUMBER", "Job Number",
                         "Job number may be entered with\nthe keypad or with a barcode wand.");
    // The item is given the job's own number buffer together with the length NJob states for it.
    // The two must agree, since the length is all the item is told about the buffer's size.
    mJobNumberItem =
        Add<CJobNumber>("EDT_JOB_NUMBER", mUi.jobNumberEdit, mJob->GetNumberBuffer(),
                        static_cast<int32_t>(NJob::GetNumberLength()), hint, help,
                        Handler(mHandlers.get(), &TJobFieldHandlers::OnJobNumberEntered));
}

// The size field's caption names what an offset is applied to: the box width ("Box Size") or
// the circumference ("Circ. Size"), after the set-up's size dimension.
void TJobFields::ApplySizeLabel() {
    // A size dimension of 1 means circumference, and any other value means box. The label not
    // wanted is set to false before the wanted one is set to true, so exactly one of the two ends
    // up true. It must be called again after the setting changes.
    const bool circumference = mForm.Settings().SizeDimension == 1;
    (circumference ? mBoxSizeLabel : mCircSizeLabel)->SetAlternate(false);
    (circumference ? mCircSizeLabel : mBoxSizeLabel)->SetAlternate(true);
}

// The row order matters: FillFrameTypeList picks entries by index, 0 to 2 for Plastic, Metal and
// Rimless, 3 for Groove, 4 for Custom and 5 for None. The entries are made without a group, and
// that function decides which are offered.
void TJobFields::CreateFrameTypeEntries() {
    static const TEntryRow entries[6] = {
        {"LST_FRAME_PLASTIC", "Plastic", 0}, {"LST_FRAME_METAL", "Metal", 1},
        {"LST_FRAME_RIMLESS", "Rimless", 2}, {"LST_FRAME_GROOVE", "Groove", 3},
        {"LST_FRAME_CUSTOM", "Custom", 4},   {"LST_FRAME_NONE", "None", -1}};
    QWidget* edit = mForm.FindControl("FrameEdit");
    for (int i = 0; i < 6; ++i) {
        mFrameEntries[i] = Add<CListEntry>(entries[i].key, QString::fromUtf8(entries[i].text),
                                           entries[i].value, nullptr, edit);
    }
}

// One edit control serves two list items, the ordinary bevel list and the rimless one. Both work
// with the same hint, help and change handler, but on different values of the lens.
void TJobFields::CreateBevelItems() {
    mUi.bevelLabel->setText("Bevel");
    Add<CLabelItem>("LBL_BEVEL", mUi.bevelLabel, QStringLiteral("Bevel"));
    Add<CLabelItem>("LBL_GROOVE", mUi.bevelLabel, QStringLiteral("Groove"));
    auto* hint = AddHint("HNT_BEVEL", "Select bevel placement.");
    auto* help = AddHelp(
        "HLP_BEVEL", "Bevel / Groove",
        "Specifies the location of the bevel or groove.\n\nFixed - Specifies the location of the "
        "bevel or groove from the lens front as a fixed distance.  The adjacent modifier "
        "specifies the distance in millimeters.\n\nPercent - Specifies the location of the "
        "bevel or groove from the lens front as a percentage of the finished edge thickness.  "
        "The adjacent modifier specifies the percentage.\n\nAutomatic - Specifies the location "
        "of the bevel or groove from the lens front as a percentage of the finished edge "
        "thickness.  The Default Percent on the Setup Preference Screen specifies the "
        "percentage.  If the Center Automatic checkbox on the Setup Preference Screen is "
        "checked, Automatic bevels will be centered in areas of the lens that are less than the "
        "width of the bevel.  Automatic grooves will be centered in areas of the lens that are "
        "less than 2.0mm.  The Default Percent will be applied everywhere else.\n\nBack - "
        "Specifies the location of the bevel or groove from the lens back as a fixed distance.  "
        "The adjacent modifier specifies the distance in millimeters.\n\nCenter - Specifies the "
        "location of the bevel or groove to be equidistant from the lens front and back.\n\n"
        "Base - Specifies the bevel or groove to follow a curve that is placed a fixed distance "
        "from the lens front.  The adjacent modifier specifies the curve to follow in diopters "
        "based on an index of 1.53.  The second modifier specifies the minimum distance from "
        "the lens front in millimeters.\n\nBase% - Specifies the bevel or groove to follow a "
        "curve that is placed as a percentage of the finished edge thickness.  The adjacent "
        "modifier specifies the curve to follow in diopters based on an index of 1.53.  The "
        "second modifier specifies the minimum distance from the lens front as a percentage.");
    CListGroup* group = NewGroup();
    // Pairs an entry with the width the edit control has while that entry is made.
    struct Bevel {
        TEntryRow entry;
        int width;
    };
    const Bevel bevels[] = {
        {{"LST_BEVEL_AUTOMATIC", "Automatic", 0}, 127}, {{"LST_BEVEL_BACK", "Back", 2}, 88},
        {{"LST_BEVEL_CENTER", "Center", 3}, 127},       {{"LST_BEVEL_BASE", "Base", 4}, 88},
        {{"LST_BEVEL_BASE_PCT", "Base%", 8}, 88},       {{"LST_BEVEL_FIXED", "Fixed", 6}, 88},
        {{"LST_BEVEL_PERCENT", "Percent", 7}, 88}};
    for (const Bevel& b : bevels) {
        // The resize comes before the entry is made, because the entry is handed this control.
        // Only the width changes; the height is passed back as it was.
        mUi.bevelEdit->resize(b.width, mUi.bevelEdit->height());
        Add<CListEntry>(b.entry.key, QString::fromUtf8(b.entry.text), b.entry.value, group,
                        mUi.bevelEdit);
    }
    // The rimless list has the single choice Standard, whose value 99 does not occur in the
    // ordinary bevel list.
    CListGroup* rimless = NewGroup();
    Add<CListEntry>("LST_BEVEL_STANDARD", QStringLiteral("Standard"), 99, rimless, mUi.bevelEdit);
    // The loop leaves the control at 88, the width of its last row, Percent. This puts it back to
    // 127 before the two items are built on it.
    mUi.bevelEdit->resize(127, mUi.bevelEdit->height());
    // The item gets the addresses of the right and left lens values, in that order, not copies.
    // The finished lenses must therefore outlive the item and stay where they are.
    mBevelItem =
        Add<CListEditItem>("EDT_BEVEL", mUi.bevelEdit, &Finished(mJob, 'R')->BevelPositionRef(),
                           &Finished(mJob, 'L')->BevelPositionRef(), group, hint, help,
                           Handler(mHandlers.get(), &TJobFieldHandlers::OnBevelTypeChanged));
    mRimlessBevelItem = Add<CListEditItem>(
        "EDT_RIMLESS_BEVEL", mUi.bevelEdit, &Finished(mJob, 'R')->RimlessPositionRef(),
        &Finished(mJob, 'L')->RimlessPositionRef(), rimless, hint, help,
        Handler(mHandlers.get(), &TJobFieldHandlers::OnBevelTypeChanged));
    // Both items sit on the same edit control, so only one may be active at a time. The ordinary
    // bevel list is the one in use at the start.
    mRimlessBevelItem->SetActive(false);
}

// The steps here depend on order: the entries are made, the angle pointers are set, and only then
// is the item created and loaded through those pointers.
void TJobFields::CreateEdgeAngleItems() {
    // The cast is not checked at run time, so the control of this name has to be a QLabel. The
    // same holds for the other casts of FindControl results.
    auto* label = static_cast<QLabel*>(mForm.FindControl("EdgeAngleLabel"));
    Add<CLabelItem>("LBL_BEVEL_EDGE_ANGLE", label, QStringLiteral("Bevel Angle"));
    Add<CLabelItem>("LBL_RIMLESS_EDGE_ANGLE", label, QStringLiteral("Rimless Angle"));
    auto* hint = AddHint("HNT_EDGE_ANGLE", "Enter the type of angle to apply to the lens edge.");
    auto* help = AddHelp(
        "HLP_EDGE_ANGLE", "Edge Angle",
        "Specifies the finished edge angle.\n\nDynamic \u2013 Specifies the finished edge of the "
        "lens to be normal to the lens front at each point.\n\nFixed \u2013 Specifies the "
        "finished edge to be a constant angle from the lens front.  The adjacent modifier "
        "specifies the angle in degrees.");
    CListGroup* group = NewGroup();
    mEdgeAngleGroup = group;
    QWidget* edit = mForm.FindControl("EdgeAngleEdit");
    // The values are character codes kept as integers: 'F' is 70 and 'D' is 68. The job's angle
    // code holds the same letters.
    Add<CListEntry>("LST_EDGE_ANGLE_FIXED", QStringLiteral("Fixed"), 'F', group, edit);
    Add<CListEntry>("LST_EDGE_ANGLE_DYNAMIC", QStringLiteral("Dynamic"), 'D', group, edit);
    // Must come before the item is made and loaded: until this call the four angle pointers have
    // not been aimed at the job. The start is with the bevel angles, not the rimless ones.
    PointEdgeAngles(false);
    // What is passed is the address of the pointer members, one level more than for the bevel
    // item. PointEdgeAngles can thus switch the item between bevel and rimless angles without
    // building it again.
    mEdgeAngleItem = Add<CListEditItem>(
        "EDT_EDGE_ANGLE", edit, &mRightEdgeAngleValue, &mLeftEdgeAngleValue, group, hint, help,
        Handler(mHandlers.get(), &TJobFieldHandlers::OnEdgeAngleChanged));
    mEdgeAngleItem->LoadValue();
    auto* modHint = AddHint("HNT_EDGE_ANGLE_MODIFIER", "Enter the desired edge angle, in degrees.");
    auto* modHelp =
        AddHelp("HLP_EDGE_ANGLE_MODIFIER", "Edge Angle", "Specifies the edge angle in degrees.");
    // Works through pointer members as the angle item does, so the modifier follows the same
    // switch between bevel and rimless.
    mEdgeAngleModifierItem = Add<CDoubleEditItem>(
        "EDT_EDGE_ANGLE_MODIFIER",
        static_cast<QLineEdit*>(mForm.FindControl("EdgeAngleModifierEdit")),
        &mRightEdgeAngleModifierValue, &mLeftEdgeAngleModifierValue, 0.0, 55.0, 0, modHint, modHelp,
        Handler(mHandlers.get(), &TJobFieldHandlers::OnEdgeAngleModifierChanged));
}

// Aims the four pointers at the rimless or the bevel angles of the job's edges. No value is copied
// or changed: both sets stay in the job, and switching back finds the earlier angles again. Code
// and modifier are moved together for both eyes, so an angle type is not paired with the other
// set's degrees. The items are not reloaded here; that is left to the caller.
void TJobFields::PointEdgeAngles(bool rimlessLike) {
    NEdge* right = EdgeOf(mJob, 'R');
    NEdge* left = EdgeOf(mJob, 'L');
    // The getters return references, so these are addresses inside the job, and a write through
    // them changes the job itself.
    mRightEdgeAngleValue = rimlessLike ? &right->GetRimlessAngleCode() : &right->GetEdgeAngleCode();
    mLeftEdgeAngleValue = rimlessLike ? &left->GetRimlessAngleCode() : &left->GetEdgeAngleCode();
    mRightEdgeAngleModifierValue =
        rimlessLike ? &right->GetRimlessAngleModifierParam() : &right->GetEdgeAngleModifierParam();
    mLeftEdgeAngleModifierValue =
        rimlessLike ? &left->GetRimlessAngleModifierParam() : &left->GetEdgeAngleModifierParam();
}

void TJobFields::CreateLargeBlockItems() {
    Add<CLabelItem>("LBL_LARGE_BLOCK", static_cast<QLabel*>(mForm.FindControl("LargeBlockLabel")));
    auto* hint =
        AddHint("HNT_LARGE_BLOCK", "Check this box to indicate that a large block is being used.");
    auto* help = AddHelp("HLP_LARGE_BLOCK", "Large Block",
                         "Select this option to use a large block.\nThis will cause the probing "
                         "cycle to adjust,\nto avoid interfering with the block.");
    // The right and left addresses are the same one: the block size is a single setting of the
    // cycle input, shared by both eyes.
    Add<CCheckEditItem>(
        "CHK_LARGE_BLOCK", static_cast<QCheckBox*>(mForm.FindControl("LargeBlockCheckBox")),
        &mForm.CycleInput().LargeBlockValue(), &mForm.CycleInput().LargeBlockValue(), hint, help);
}

// Makes one entry per tool choice, without a group. The list fillers add these same objects to
// several lists, so a new value set on an entry shows in each list that holds it. The values given
// here are placeholders until the two refresh calls at the end.
void TJobFields::CreateToolEntries() {
    mNoneEntry = Add<CListEntry>("LST_NONE", QStringLiteral("None"), 0, nullptr, 0, 0);
    mCutterEntry = Add<CListEntry>("LST_CUTTER", QStringLiteral("Cutter"), 0, nullptr, 0, 0);
    // The order must match kMillProfiles, because the refresh and the fillers pair mMillEntries[i]
    // with kMillProfiles[i]. Swapping two rows would put a mill's name on another mill's position.
    const TEntryRow mills[4] = {
        {"LST_MILL_DIA_1_8in_2Flute", "1/8\" (2 Flute)", 0},
        {"LST_MILL_DIA_1_8in_2Flute_Stratum", "1/8\" Stratum 2-Flute Mill", 0},
        {"LST_MILL_DIA_1_4in_2Flute", "1/4\" (2 Flute)", 0},
        {"LST_MILL_DIA_1_4in_2Flute_Stratum", "1/4\" Stratum 2-Flute Mill", 0}};
    for (int i = 0; i < 4; ++i) {
        mMillEntries[i] =
            Add<CListEntry>(mills[i].key, QString::fromUtf8(mills[i].text), 0, nullptr, 0, 0);
    }
    mCorvanEntry =
        Add<CListEntry>("LST_CORVAN", QStringLiteral("Bevel & SB Combined Tool"), 0, nullptr, 0, 0);
    // The order must match kCutterProfiles, for the same reason as with the mills. The -1 marks a
    // cutter without a position; 0 is taken by None.
    const TEntryRow cutters[7] = {{"LST_CUTTER_BEVEL", "Bevel", -1},
                                  {"LST_CUTTER_SHALLOW_BEVEL", "Shallow", -1},
                                  {"LST_CUTTER_STEEP_BEND_1", "Steep-Bend 1", -1},
                                  {"LST_CUTTER_STEEP_BEND_2", "Steep-Bend 2", -1},
                                  {"LST_CUTTER_TBEVEL", "T-Bevel", -1},
                                  {"LST_CUTTER_STRATUM", "Stratum (PCD)", -1},
                                  {"LST_CUTTER_BEVEL_LONG_11mm", "Bevel Long \"11mm\"", -1}};
    for (int i = 0; i < 7; ++i) {
        mCutterEntries[i] =
            Add<CListEntry>(cutters[i].key, QString::fromUtf8(cutters[i].text), -1, nullptr, 0, 0);
    }
    // The refresh functions use the entries without a null check, so they can run only once the
    // whole set has been made.
    RefreshToolEntryValues();
    RefreshCutterEntryValues();
}

// Three items share one edit control and one pair of lens values, and differ only in the list they
// offer: bevelled, rimless or grooved. Fixed and Base are in each list; Bevel and Groove are in
// one list each.
void TJobFields::CreateShelfPositionItems() {
    Add<CLabelItem>("LBL_SHELF_POSITION",
                    static_cast<QLabel*>(mForm.FindControl("ShelfPositionLabel")));
    Add<CLabelItem>("LBL_SHELF_HEIGHT",
                    static_cast<QLabel*>(mForm.FindControl("ShelfHeightLabel")));
    auto* hint = AddHint("HNT_SHELF_POSITION", "Select position for shelving lens.");
    auto* help = AddHelp(
        "HLP_SHELF_POSITION", "Shelf Position",
        "Specifies the location of the shelf.\n\nBevel / Groove - Specifies the shelf to follow "
        "the bevel or groove.  The adjacent modifier specifies the distance in millimeters from "
        "the back of the bevel or groove to the shelf.\n\nFixed - Specifies the shelf to follow "
        "the lens front.  The adjacent modifier specifies the distance in millimeters from the "
        "lens front to the shelf.\n\nBase - Specifies the shelf to follow a curve that is placed "
        "a fixed distance from the lens front.  The adjacent modifier specifies the curve to "
        "follow in diopters based on an index of 1.53.  The second modifier specifies the "
        "minimum distance from the lens front in millimeters.");
    CListGroup* bevelled = NewGroup();
    CListGroup* rimless = NewGroup();
    CListGroup* grooved = NewGroup();
    // The key is the one the bevel list uses, but the value is not: Fixed is 1 here and 6 there,
    // and Base is 3 here and 4 there. A stored number therefore has meaning only together with its
    // own field.
    auto* fixed = Add<CListEntry>("LST_BEVEL_FIXED", QStringLiteral("Fixed"), 1, bevelled,
                                  mUi.shelfPositionEdit);
    rimless->Add(fixed);
    grooved->Add(fixed);
    auto* base = Add<CListEntry>("LST_BEVEL_BASE", QStringLiteral("Base"), 3, bevelled,
                                 mUi.shelfPositionEdit);
    rimless->Add(base);
    grooved->Add(base);
    // Bevel and Groove both have the value 6. The stored position only says that the shelf follows
    // the bevel or groove, and the active list decides which word is shown for it.
    Add<CListEntry>("LST_BEVEL_BEVEL", QStringLiteral("Bevel"), 6, bevelled, mUi.shelfPositionEdit);
    Add<CListEntry>("LST_BEVEL_GROOVE", QStringLiteral("Groove"), 6, grooved,
                    mUi.shelfPositionEdit);
    // The three items below are given these same two addresses, so a position set through one is
    // the position the others load.
    int32_t* right = &Finished(mJob, 'R')->ShelfPositionRef();
    int32_t* left = &Finished(mJob, 'L')->ShelfPositionRef();
    mShelfPositionItem = Add<CListEditItem>(
        "EDT_SHELF_POSITION", mUi.shelfPositionEdit, right, left, bevelled, hint, help,
        Handler(mHandlers.get(), &TJobFieldHandlers::OnShelfPositionChanged));
    mRimlessShelfPositionItem = Add<CListEditItem>(
        "EDT_RIMLESS_SHELF_POSITION", mUi.shelfPositionEdit, right, left, rimless, hint, help,
        Handler(mHandlers.get(), &TJobFieldHandlers::OnShelfPositionChanged));
    mGrooveShelfPositionItem = Add<CListEditItem>(
        "EDT_GROOVE_SHELF_POSITION", mUi.shelfPositionEdit, right, left, grooved, hint, help,
        Handler(mHandlers.get(), &TJobFieldHandlers::OnShelfPositionChanged));
    // Leaves only the bevelled item active on the shared edit control.
    mRimlessShelfPositionItem->SetActive(false);
    mGrooveShelfPositionItem->SetActive(false);
}

void TJobFields::FillFinishingLists() {
    FillFinishingToolList();
    FillFinishingCutterList();
}

// ---- List fillers --------------------------------------------------------------------------

void TJobFields::RefreshToolEntryValues() {
    TJobEnvironment& env = mEnvironment;
    // None has the value 0, the number that the cutter search below also treats as "not found".
    mNoneEntry->SetValue(0);
    // Profile 1 is preferred wherever it sits. Without it, the lowest position from 1 to 7 that
    // holds a cutter with a profile above 0 is taken: with profile 4 at position 3 and profile 2
    // at position 5, the entry gets 3. If there is none, it stays 0.
    int32_t cutter = env.FindPosition(kCutter, 1);
    if (cutter == 0) {
        for (int32_t position = 1; position <= 7; ++position) {
            if (env.ToolType(position) == kCutter && env.ToolProfile(position) > 0) {
                cutter = position;
                break;
            }
        }
    }
    mCutterEntry->SetValue(cutter);
    for (int i = 0; i < 4; ++i) {
        // A mill that is not found keeps whatever the search returned. The entry still exists
        // then, and it is the fillers' installed check that keeps it out of the lists.
        mMillEntries[i]->SetValue(env.FindPosition(kMill, kMillProfiles[i]));
    }
    mCorvanEntry->SetValue(env.FindPosition(kCorvan));
}

// Gives each cutter entry its position, or -1 when it has none. The plain search result will not
// do: a 0 would equal the value of None, which can stand in the same finishing cutter list. So a
// cutter found at 4 gets 4, and one not found gets -1.
void TJobFields::RefreshCutterEntryValues() {
    for (int i = 0; i < 7; ++i) {
        const int32_t position = mEnvironment.FindPosition(kCutter, kCutterProfiles[i]);
        mCutterEntries[i]->SetValue(position > 0 ? position : -1);
    }
}

// Rebuilds the frame list from the installed tools, the recut state of the eyes and the custom
// frame of the active eye. It can also change the job, since a missing frame type may be replaced
// below. The None entry and the first three entries depend on the type left after that step.
void TJobFields::FillFrameTypeList() {
    // The frame's handler activates tool editors, which load.
    RememberAskedTools();
    mFrameGroup->Clear();
    NEye* active = mJob->GetActiveEye();
    const bool activeRecut = active != nullptr && active->IsRecut();
    const bool eitherRecut = mJob->GetRightEye()->IsRecut() || mJob->GetLeftEye()->IsRecut();
    const bool wasCustom = mJob->GetFrameType() == NJob::kCustom;
    // A type of -1 may stand only while the active eye is a recut. Otherwise the job is switched
    // to Groove, and the type is read again below so that the rest works with the new one.
    if (mJob->GetFrameType() == -1 && !activeRecut) {
        mJob->SetFrameType(NJob::kGroove);
    }
    const int32_t type = mJob->GetFrameType();
    const bool rimlessLike = type == NJob::kGroove || type == NJob::kCustom || type == -1;
    bool addedThree = false;
    // Plastic, Metal and Rimless are held back only if the type is Groove, Custom or -1 and at
    // least one eye is a recut. A Groove job with a recut left eye loses the three; a Metal job
    // with the same recut keeps them.
    if (!(rimlessLike && eitherRecut)) {
        for (int i = 0; i < 3; ++i) {
            mFrameGroup->Add(mFrameEntries[i]);
        }
        addedThree = true;
    }
    // Without an active eye the last type is unset. It is consulted only together with
    // activeRecut, which is false in that case.
    const int32_t lastType = active != nullptr ? active->GetLastFrameType() : NUtils::kUnsetInt;
    bool groover = false;
    for (int32_t position = 1; position <= 7; ++position) {
        // One tool of type 5 with a profile other than 0, in any of the positions 1 to 7, is
        // enough. Once true, the remaining positions cannot make it false again.
        groover = groover ||
                  (mEnvironment.ToolType(position) == 5 && mEnvironment.ToolProfile(position) != 0);
    }
    // For a new lens, Groove needs a groover or a loaded groove job. For a recut the installed
    // tools do not count: Groove is offered only if the eye was last cut as Groove.
    if (((groover || mGrooveJobLoaded) && !activeRecut) ||
        (activeRecut && lastType == NJob::kGroove)) {
        mFrameGroup->Add(mFrameEntries[3]);
    }
    const NLens* finished = active != nullptr ? active->GetFinishedLens() : nullptr;
    // A custom frame without elements counts as none, so Custom is not listed for it. Both
    // pointers are tested before they are followed.
    const bool hasCustom = finished != nullptr && finished->GetCustomFrame() != nullptr &&
                           finished->GetCustomFrame()->HasElements();
    // A custom shape alone is not enough. The job must also have been Custom, or the three basic
    // types must be on offer, or the recut eye must last have been Custom.
    if ((wasCustom || addedThree || (activeRecut && lastType == NJob::kCustom)) && hasCustom) {
        mFrameGroup->Add(mFrameEntries[4]);
    }
    if (rimlessLike && activeRecut) {
        mFrameGroup->Add(mFrameEntries[5]);
    }
    if (!mEnvironment.IsTranslationMode()) {
        // A refill is no frame change: the frame's defaults are not applied.
        const bool callbacks = mState.callbacksActive;
        mState.callbacksActive = false;
        mFrameItem->SetListGroup(mFrameGroup);
        // Puts back the earlier state instead of plain true, so a caller that had already turned
        // callbacks off still has them off afterwards.
        mState.callbacksActive = callbacks;
    }
    // Taken from the item after its new list is set, so that it reflects the entry the field now
    // holds. In translation mode the list is not handed over, and the item's present value is
    // used.
    mGrooveSelected = mFrameItem->GetValue() == NJob::kGroove;
}

// In translation mode it returns before the group is cleared, so the present list stays whole. The
// finishing and shelving fillers differ: they rebuild the group and only skip handing it to the
// item.
void TJobFields::FillMaterialList() {
    if (mEnvironment.IsTranslationMode()) {
        return;
    }
    mMaterialGroup->Clear();
    for (const auto& [id, name] : mEnvironment.Materials()) {
        // Materials without a name are left out, but the others keep their numbers. With ids 1, 2
        // and 3 and no name for 2, the list holds the values 0 and 2, so a value is not the same
        // as a row index.
        if (name.empty()) {
            continue;
        }
        // The stored value is the id less one: the material with id 1 is selected by 0.
        Add<CListEntry>(std::string(), QString::fromStdString(name), id - 1, mMaterialGroup,
                        mUi.materialComboBox);
    }
    mMaterialItem->SetListGroup(mMaterialGroup);
}

// The old tools are recorded before the group is cleared, because RememberAskedTools looks up
// values in the present groups. The entries are listed with the values last set by
// RefreshToolEntryValues, which is not called here, so it has to run first after a tool change.
void TJobFields::FillRoughingToolList() {
    RememberAskedTools();
    mRoughingToolGroup->Clear();
    if (mEnvironment.IsInstalled(kCutter)) {
        mRoughingToolGroup->Add(mCutterEntry);
    }
    const int32_t carving = mForm.Settings().CarvingTool;
    for (int i = 0; i < 4; ++i) {
        // A mill has to pass two tests for roughing: it must be installed, and the catalogue must
        // have it for the carving tool chosen in the set-up. The finishing and shelving lists ask
        // only for the first.
        if (mEnvironment.IsInstalled(kMill, kMillProfiles[i]) &&
            mEnvironment.CatalogueHasToolAt(kMill, kMillProfiles[i], carving)) {
            mRoughingToolGroup->Add(mMillEntries[i]);
        }
    }
    if (mEnvironment.IsInstalled(kCorvan)) {
        mRoughingToolGroup->Add(mCorvanEntry);
    }
    mRoughingToolItem->SetListGroup(mRoughingToolGroup);
}

// RememberAskedTools has to come before the refresh as well as before the clearing. The entries
// are shared, so new positions would change the values in the old groups, and the test whether an
// asked tool was still listed would give a different answer.
void TJobFields::FillFinishingToolList() {
    RememberAskedTools();
    RefreshToolEntryValues();
    mFinishingToolGroup->Clear();
    if (mEnvironment.IsInstalled(kCutter)) {
        mFinishingToolGroup->Add(mCutterEntry);
    }
    for (int i = 0; i < 4; ++i) {
        if (mEnvironment.IsInstalled(kMill, kMillProfiles[i])) {
            mFinishingToolGroup->Add(mMillEntries[i]);
        }
    }
    if (mEnvironment.IsInstalled(kCorvan)) {
        mFinishingToolGroup->Add(mCorvanEntry);
    }
    NEye* active = mJob->GetActiveEye();
    // None is a choice only while the active eye is a recut; for a new lens the list holds nothing
    // but installed tools.
    if (active != nullptr && active->IsRecut()) {
        mFinishingToolGroup->Add(mNoneEntry);
    }
    // In translation mode the group is filled but not given to the item, so its selection is left
    // alone.
    if (!mEnvironment.IsTranslationMode()) {
        mFinishingToolItem->SetListGroup(mFinishingToolGroup);
    }
}

// Lists single cutter profiles, where the finishing tool list has one Cutter entry for them
// together. The order of steps is the same: remember, refresh, clear, fill.
void TJobFields::FillFinishingCutterList() {
    RememberAskedTools();
    RefreshCutterEntryValues();
    mFinishingCutterGroup->Clear();
    for (int i = 0; i < 7; ++i) {
        if (mEnvironment.IsInstalled(kCutter, kCutterProfiles[i])) {
            mFinishingCutterGroup->Add(mCutterEntries[i]);
        }
    }
    NEye* active = mJob->GetActiveEye();
    if (active != nullptr && active->IsRecut()) {
        mFinishingCutterGroup->Add(mNoneEntry);
    }
    // The combined tool is offered here as well as in the finishing tool list, through the same
    // entry and so with the same position.
    if (mEnvironment.IsInstalled(kCorvan)) {
        mFinishingCutterGroup->Add(mCorvanEntry);
    }
    if (!mEnvironment.IsTranslationMode()) {
        mFinishingCutterItem->SetListGroup(mFinishingCutterGroup);
    }
}

// None comes first and does not depend on a recut, unlike in the finishing lists, so this list is
// not empty even with no tools installed. The combined tool is not offered for shelving.
void TJobFields::FillShelvingToolList() {
    RememberAskedTools();
    mShelvingToolGroup->Clear();
    mShelvingToolGroup->Add(mNoneEntry);
    if (mEnvironment.IsInstalled(kCutter)) {
        mShelvingToolGroup->Add(mCutterEntry);
    }
    for (int i = 0; i < 4; ++i) {
        if (mEnvironment.IsInstalled(kMill, kMillProfiles[i])) {
            mShelvingToolGroup->Add(mMillEntries[i]);
        }
    }
    if (!mEnvironment.IsTranslationMode()) {
        mShelvingToolItem->SetListGroup(mShelvingToolGroup);
    }
}

// Keeps, for each tool field and eye, the last tool the job asked for, even after the job's own
// value has become unset because that tool is not in the list. It reads both the job and the
// present groups, so it must run before either is changed by a refill or a load.
void TJobFields::RememberAskedTools() {
    // The slot order is roughing, finishing tool, finishing cutter, shelving. The tools array
    // below has to follow it, as one index serves both and mAskedTools too.
    const CListGroup* groups[4] = {mRoughingToolGroup, mFinishingToolGroup, mFinishingCutterGroup,
                                   mShelvingToolGroup};
    NEye* eyes[2] = {mJob->GetRightEye(), mJob->GetLeftEye()};
    for (int e = 0; e < 2; ++e) {
        const int32_t tools[4] = {eyes[e]->GetRoughingTool(), eyes[e]->GetFinishingTool(),
                                  eyes[e]->GetFinishingCutter(), eyes[e]->GetShelvingTool()};
        for (int slot = 0; slot < 4; ++slot) {
            int32_t& asked = mAskedTools[slot][e];
            // A set value simply replaces the remembered one. For an unset value the list decides:
            // if 4 was asked for and 4 is not in the list, the 4 is kept; if 4 is listed, the tool
            // was available and the value is unset for another reason, so the 4 is dropped. A
            // group not yet made also drops it.
            if (!NUtils::IsUnset(tools[slot])) {
                asked = tools[slot];
            } else if (groups[slot] == nullptr || groups[slot]->IndexOfValue(asked) >= 0) {
                // No tool asked for: an unset value that no missing tool explains.
                asked = NUtils::kUnsetInt;
            }
        }
    }
}

// Loads the items from the job with the callbacks off, then applies the edit lock again. The
// callbacks are on afterwards whatever they were before, so it does not suit a caller that needs
// them to stay off.
void TJobFields::LoadAllItems() {
    // Taken before the load and the handlers that run with it, so that the record shows the tools
    // the job held going in.
    RememberAskedTools();
    mState.callbacksActive = false;
    CLanguage::LoadItems(mItems);
    mState.callbacksActive = true;
    // The eye's and the material's handlers run with the load and open their controls.
    mForm.Panel().ReapplyEditLock();
}

// Decides for each field whether an entry for one eye is also copied to the other: yes if both
// eyes hold equal values now, no if they differ, so that a difference in the job is not
// overwritten. It needs the items made and the job's values in place, and the result is not
// updated when values change later.
void TJobFields::LinkEqualEyeValues() {
    NEye* r = mJob->GetRightEye();
    NEye* l = mJob->GetLeftEye();
    NLens* rf = r->GetFinishedLens();
    NLens* lf = l->GetFinishedLens();
    NEdge* re = rf->GetEdge();
    NEdge* le = lf->GetEdge();
    // An exact comparison without tolerance: 2.0 and 2.001 count as different and leave the field
    // unlinked.
    auto same = [](const NDoubleParam& a, const NDoubleParam& b) {
        return a.GetValue() == b.GetValue();
    };
    mSizeItem->SetCopyToOtherEye(same(re->GetSizeParam(), le->GetSizeParam()));
    mMaterialItem->SetCopyToOtherEye(r->GetMaterial() == l->GetMaterial());
    // The bevel values are linked as one set. If both eyes have the same position but 30 and 40
    // percent, the position, curve, modifier and percent fields are all left unlinked, so that no
    // part of a differing bevel is carried over.
    const bool bevel = rf->BevelPositionRef() == lf->BevelPositionRef() &&
                       same(rf->BevelModifierParam(), lf->BevelModifierParam()) &&
                       same(rf->BevelPercentParam(), lf->BevelPercentParam()) &&
                       same(rf->BevelCurveParam(), lf->BevelCurveParam());
    // The casts bring the items to their common base type, which the braced list needs to have a
    // single element type.
    for (CTextItem* item :
         {static_cast<CTextItem*>(mBevelItem), static_cast<CTextItem*>(mBevelBaseCurveItem),
          static_cast<CTextItem*>(mBevelModifierItem),
          static_cast<CTextItem*>(mBevelPercentItem)}) {
        item->SetCopyToOtherEye(bevel);
    }
    // Compares the values the pointers are aimed at now, bevel or rimless, as PointEdgeAngles last
    // set them. The other pair plays no part.
    mEdgeAngleItem->SetCopyToOtherEye(*mRightEdgeAngleValue == *mLeftEdgeAngleValue);
    mEdgeAngleModifierItem->SetCopyToOtherEye(
        same(*mRightEdgeAngleModifierValue, *mLeftEdgeAngleModifierValue));
    mGrooveAngleItem->SetCopyToOtherEye(re->GetGrooveAngleCode() == le->GetGrooveAngleCode());
    mGrooveAngleModifierItem->SetCopyToOtherEye(
        same(re->GetGrooveAngleModifierParam(), le->GetGrooveAngleModifierParam()));
    mRoughingToolItem->SetCopyToOtherEye(r->GetRoughingTool() == l->GetRoughingTool());
    mFinishingToolItem->SetCopyToOtherEye(r->GetFinishingTool() == l->GetFinishingTool());
    mFinishingCutterItem->SetCopyToOtherEye(r->GetFinishingCutter() == l->GetFinishingCutter());
    mShelvingToolItem->SetCopyToOtherEye(r->GetShelvingTool() == l->GetShelvingTool());
    // Width and depth are linked together: a difference in either one leaves both fields separate.
    const bool groove = same(re->GetGrooveWidthParam(), le->GetGrooveWidthParam()) &&
                        same(re->GetGrooveDepthParam(), le->GetGrooveDepthParam());
    mGrooveWidthItem->SetCopyToOtherEye(groove);
    mGrooveDepthItem->SetCopyToOtherEye(groove);
    mDiameterItem->SetCopyToOtherEye(
        same(r->GetBlankLens()->DiameterParam(), l->GetBlankLens()->DiameterParam()));
    mShelfPositionItem->SetCopyToOtherEye(rf->ShelfPositionRef() == lf->ShelfPositionRef());
    mShelfBaseCurveItem->SetCopyToOtherEye(same(rf->ShelfCurveParam(), lf->ShelfCurveParam()));
    mShelfModifierItem->SetCopyToOtherEye(same(rf->ShelfModifierParam(), lf->ShelfModifierParam()));
    // Records whether the job came with a shelf position and modifier, as opposed to unset ones.
    // The right eye's lens is the one asked.
    mShelfPositionChosen = !NUtils::IsUnset(rf->ShelfPositionRef());
    mShelfModifierChosen = !NUtils::IsUnset(rf->GetShelfModifier());
}
