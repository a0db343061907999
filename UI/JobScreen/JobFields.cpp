// The job screen's field items: the builders that bind every editor to the current job, the
// list fillers, and the change handlers of the edging, shelf, groove and generator fields.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include "UI/CaptionItems.h"
#include "UI/CheckItems.h"
#include "UI/JobScreen/JobEnvironment.h"
#include "UI/JobScreen/JobScreen.h"
#include "UI/KeyCodes.h"
#include "UI/Languageunit.h"
#include "UI/ListEntries.h"
#include "UI/ListItems.h"
#include "UI/MessageItems.h"
#include "UI/NumberItems.h"
#include "UI/Settings/Setup.h"
#include "UI/StatusBar.h"
#include "UI/TextItems.h"
#include "src/job/NCustomFrame.h"
#include "src/job/NEdge.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/job/NLensCurve.h"
#include "src/job/NShelf.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NMessageService.h"
#include "src/utils/core/NUnset.h"

namespace {

NLens* Finished(NJob* job, char eye) {
    return (eye == 'R' ? job->GetRightEye() : job->GetLeftEye())->GetFinishedLens();
}
NEdge* EdgeOf(NJob* job, char eye) {
    return Finished(job, eye)->GetEdge();
}

// The mill profiles in the order the lists offer them.
constexpr int32_t kMillProfiles[4] = {8, 11, 2, 10};
// The cutter profiles in the order the lists offer them.
constexpr int32_t kCutterProfiles[7] = {1, 4, 2, 3, 13, 14, 15};
constexpr int32_t kCutter = 9;
constexpr int32_t kMill = 8;
constexpr int32_t kCorvan = 12;

}  // namespace

template <typename T, typename... Args>
T* TJobForm::Add(Args&&... args) {
    T* item = new T(std::forward<Args>(args)...);
    mItems.push_back(item);
    return item;
}

CHintLine* TJobForm::AddHint(const std::string& key, const char* text) {
    auto* hint = Add<CHintLine>(key, GetStatusBar());
    hint->SetText(QString::fromUtf8(text));
    return hint;
}

CHelpBox* TJobForm::AddHelp(const std::string& key, const char* title, const char* text) {
    auto* help = Add<CHelpBox>(key);
    help->SetTexts(QString::fromUtf8(title), QString::fromUtf8(text));
    return help;
}

CListGroup* TJobForm::NewGroup() {
    mGroups.push_back(std::make_unique<CListGroup>());
    return mGroups.back().get();
}

TChangeCallback TJobForm::Handler(void (TJobForm::*handler)(QWidget*, uint16_t)) {
    return [this, handler](QWidget* control, uint16_t key) { (this->*handler)(control, key); };
}

void TJobForm::CreateItems() {
    Add<CFormItem>("FRM_JOB_SCREEN", this, QStringLiteral("Job Screen"));
    CreateJobNumberItems();
    CreateTrayCountItems();
    CreateEyeItems();
    CreateSizeItems();
    CreateFrameTypeEntries();
    CreateFrameTypeItems();
    CreateMaterialItems();
    CreateCheckItems();
    CreateBevelItems();
    CreateBevelModifierItems();
    CreateEdgeAngleItems();
    CreateGrooveAngleItems();
    CreateLargeBlockItems();
    CreateToolEntries();
    CreateToolItems();
    CreateDrillItems();
    CreateShelfItems();
    CreateGrooveWidthDepthItems();
    CreateGeneratorItems();
    Add<CGroupBoxItem>("GBX_RIGHT_LENS", mRightLensBox);
    Add<CGroupBoxItem>("GBX_LEFT_LENS", mLeftLensBox);
    CreateMessageItems();
}

void TJobForm::CreateMessageItems() {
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
    const int buttonWidth = FindControl("PauseButton")->width();
    const int panelWidth = FindControl("StartStopPanel")->width();
    Add<CStringItem>("STR_PROBE_TEST_INFO", QStringLiteral("Analysis begins at loop 6."));
    Add<CStringItem>("STR_RECUT", QStringLiteral("** Recut **"));
    Add<CStringItem>("STR_FRAME_SIZE", QStringLiteral("%d Eye"));
    Add<CStringItem>("STR_PAUSE", QStringLiteral("Pause"), buttonWidth);
    Add<CStringItem>("STR_PAUSING", QStringLiteral("Pausing"), buttonWidth);
    Add<CStringItem>("STR_RESUME", QStringLiteral("Resume"), buttonWidth);
    mStrStop = Add<CStringItem>("STR_STOP", QStringLiteral("Stop"), panelWidth);
    mStrStart = Add<CStringItem>("STR_START", QStringLiteral("Start"), panelWidth);
    mStrResetStart = Add<CStringItem>("STR_RESET_START", QStringLiteral("Reset"), panelWidth);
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
    mStrRangeMessage = Add<CStringItem>(
        "STR_VALUE_RANGE_MESSAGE",
        QStringLiteral("The value %%0.%df is outside the legal range.\nThe valid range is "
                       "%%0.%df to %%0.%df.\nPlease verify the value."));
}

// ---- Edging fields -------------------------------------------------------------------------

void TJobForm::CreateJobNumberItems() {
    const int width = mJobNumberBox->width();
    mStrJobNumber = Add<CStringItem>("STR_JOB_NUMBER", QStringLiteral("Job Number"), width);
    Add<CStringItem>("STR_JOB_NUMBER_HOST", QStringLiteral("Job Number - Host"), width);
    Add<CStringItem>("STR_JOB_NUMBER_INTERNAL", QStringLiteral("Job Number - Internal"), width);
    auto* hint = AddHint("HNT_JOB_NUMBER", "Enter job number via keypad or barcode.");
    auto* help = AddHelp("HLP_JOB_NUMBER", "Job Number",
                         "Job number may be entered with\nthe keypad or with a barcode wand.");
    mJobNumberItem = Add<CJobNumber>("EDT_JOB_NUMBER", mJobNumberEdit, mJob->GetNumberBuffer(),
                                     static_cast<int32_t>(NJob::GetNumberLength()), hint, help,
                                     Handler(&TJobForm::OnJobNumberEntered));
}

void TJobForm::CreateTrayCountItems() {
    Add<CLabelItem>("LBL_TRAY", static_cast<QLabel*>(FindControl("TrayCountLabel")));
    AddHint("HNT_TRAY_CT", "Number of trays on belt.");
    AddHelp("HLP_TRAY_CT", "Tray Count", "Tray Count");
}

void TJobForm::CreateEyeItems() {
    Add<CLabelItem>("LBL_EYE", static_cast<QLabel*>(FindControl("EyeLabel")));
    auto* hint = AddHint("HNT_EYE", "Select the eye to edge.");
    auto* help = AddHelp("HLP_EYE", "Eye", "Select the eye which is to be edged.");
    CListGroup* group = NewGroup();
    QWidget* edit = FindControl("EyeEdit");
    Add<CListEntry>("LST_EYE_RIGHT", QStringLiteral("Right"), 'R', group, edit);
    Add<CListEntry>("LST_EYE_LEFT", QStringLiteral("Left"), 'L', group, edit);
    mEyeItem = Add<CListEditItem>("EDT_EYE", edit, mJob->GetActiveEyeRef(), group, hint, help,
                                  Handler(&TJobForm::OnEyeChanged));
}

void TJobForm::CreateSizeItems() {
    auto* label = static_cast<QLabel*>(FindControl("SizeLabel"));
    mBoxSizeLabel = Add<CLabelItem>("LBL_BOX_SIZE", label, QStringLiteral("Box Size"));
    mCircSizeLabel = Add<CLabelItem>("LBL_CIRC_SIZE", label, QStringLiteral("Circ. Size"));
    auto* hint = AddHint("HNT_SIZE",
                         "if < 65mm, change size by desired amount, otherwise change desired "
                         "circumference size.");
    auto* help = AddHelp(
        "HLP_SIZE", "Size",
        "Specifies a sizing offset for this eye (in mm).  If the value is less than 65, the "
        "entry will be treated as an offset.  If the value is greater than 65, the entry will "
        "be treated as the desired C-size.  An offset will be applied to the Box Size or Circ. "
        "Size depending on the Size Dimension field on the Setup Preference screen.");
    mSizeItem =
        Add<CDoubleEditItem>("EDT_SIZE", static_cast<QLineEdit*>(FindControl("SizeEdit")),
                             &EdgeOf(mJob, 'R')->GetSizeParam(), &EdgeOf(mJob, 'L')->GetSizeParam(),
                             -40.0, 260.0, 2, hint, help, Handler(&TJobForm::OnSizeChanged));
    mSizeItem->SetDisplayFlags(true, false);
    ApplySizeLabel();
}

// The size field's caption names what an offset is applied to: the box width ("Box Size") or
// the circumference ("Circ. Size"), after the set-up's size dimension.
void TJobForm::ApplySizeLabel() {
    const bool circumference = Settings().SizeDimension == 1;
    (circumference ? mBoxSizeLabel : mCircSizeLabel)->SetAlternate(false);
    (circumference ? mCircSizeLabel : mBoxSizeLabel)->SetAlternate(true);
}

void TJobForm::CreateFrameTypeEntries() {
    static const TEntry entries[6] = {
        {"LST_FRAME_PLASTIC", "Plastic", 0}, {"LST_FRAME_METAL", "Metal", 1},
        {"LST_FRAME_RIMLESS", "Rimless", 2}, {"LST_FRAME_GROOVE", "Groove", 3},
        {"LST_FRAME_CUSTOM", "Custom", 4},   {"LST_FRAME_NONE", "None", -1}};
    QWidget* edit = FindControl("FrameEdit");
    for (int i = 0; i < 6; ++i) {
        mFrameEntries[i] = Add<CListEntry>(entries[i].key, QString::fromUtf8(entries[i].text),
                                           entries[i].value, nullptr, edit);
    }
}

void TJobForm::CreateFrameTypeItems() {
    Add<CLabelItem>("LBL_FRAME", static_cast<QLabel*>(FindControl("FrameLabel")));
    auto* hint = AddHint("HNT_FRAME", "Select the type of frame for these lenses.");
    auto* help = AddHelp("HLP_FRAME", "Frame", "Select the type of frame for these lenses.");
    mFrameGroup = NewGroup();
    mFrameItem =
        Add<CListEditItem>("EDT_FRAME", FindControl("FrameEdit"), mJob->GetFrameTypeRef(),
                           mFrameGroup, hint, help, Handler(&TJobForm::OnFrameTypeChanged));
}

void TJobForm::CreateMaterialItems() {
    Add<CLabelItem>("LBL_MATERIAL", static_cast<QLabel*>(FindControl("MaterialLabel")));
    auto* hint = AddHint("HNT_MATERIAL", "Select the type of material being edged.");
    auto* help = AddHelp("HLP_MATERIAL", "Material", "Select the material to edge.");
    mMaterialGroup = NewGroup();
    mMaterialItem =
        Add<CComboBoxItem>("CBX_MATERIAL", mMaterialComboBox, mJob->GetRightEye()->GetMaterialRef(),
                           mJob->GetLeftEye()->GetMaterialRef(), mMaterialGroup, hint, help,
                           Handler(&TJobForm::OnMaterialChanged));
    FillMaterialList();
}

void TJobForm::CreateCheckItems() {
    struct Check {
        const char* label;
        const char* labelControl;
        const char* hintKey;
        const char* hint;
        const char* helpKey;
        const char* helpTitle;
        const char* helpText;
        const char* key;
        const char* box;
        NBoolParam& (NEdge::*param)();
        void (TJobForm::*handler)(QWidget*, uint16_t);
    };
    const Check ar = {"LBL_AR",
                      "ARLabel",
                      "HNT_AR",
                      "If checked, the lens will be processed with AR coated settings.",
                      "HLP_EYE_AR",
                      "AR",
                      "Select this option for AR lens process settings.",
                      "CHK_AR",
                      "ARCheckBox",
                      &NEdge::GetARParam,
                      &TJobForm::OnThickOrARChanged};
    const Check thick = {"LBL_THICK",
                         "ThickLabel",
                         "HNT_THICK",
                         "If checked, the lens will be processed with Thick lens settings.",
                         "HLP_EYE_THICK",
                         "Thick",
                         "Select this option for thick lens process settings.",
                         "CHK_THICK",
                         "ThickCheckBox",
                         &NEdge::GetThickParam,
                         &TJobForm::OnThickOrARChanged};
    auto make = [this](const Check& c) {
        Add<CLabelItem>(c.label, static_cast<QLabel*>(FindControl(c.labelControl)));
        auto* hint = AddHint(c.hintKey, c.hint);
        auto* help = AddHelp(c.helpKey, c.helpTitle, c.helpText);
        auto* item = Add<CCheckEditItem>(
            c.key, static_cast<QCheckBox*>(FindControl(c.box)), &(EdgeOf(mJob, 'R')->*c.param)(),
            &(EdgeOf(mJob, 'L')->*c.param)(), hint, help, Handler(c.handler));
        item->SetCopyToOtherEye(true);
        return item;
    };
    mARItem = make(ar);
    mThickItem = make(thick);
    // Safety bevel (front, then back, sharing one hint and help), then polish.
    Add<CLabelItem>("LBL_SAFETY_BEVEL", static_cast<QLabel*>(FindControl("SafetyBevelLabel")));
    Add<CLabelItem>("LBL_FRONT_SAFETY_BEVEL", static_cast<QLabel*>(FindControl("FrontSBLabel")));
    Add<CLabelItem>("LBL_BACK_SAFETY_BEVEL", static_cast<QLabel*>(FindControl("BackSBLabel")));
    auto* hint = AddHint("HNT_SAFETY_BEVEL", "If checked, the lens will be safety beveled.");
    auto* help = AddHelp("HLP_EYE_SAFETY_BEVEL", "Safety Bevel",
                         "Select this option to safety bevel the edge of the lens.");
    mSafetyBevelFrontItem = Add<CCheckEditItem>(
        "CHK_SAFETY_BEVEL_FRONT", static_cast<QCheckBox*>(FindControl("FrontSBCheckBox")),
        &EdgeOf(mJob, 'R')->GetFrontSBParam(), &EdgeOf(mJob, 'L')->GetFrontSBParam(), hint, help,
        Handler(&TJobForm::OnEdgeChoiceChanged));
    mSafetyBevelFrontItem->SetCopyToOtherEye(true);
    mSafetyBevelBackItem = Add<CCheckEditItem>(
        "CHK_SAFETY_BEVEL_BACK", static_cast<QCheckBox*>(FindControl("BackSBCheckBox")),
        &EdgeOf(mJob, 'R')->GetBackSBParam(), &EdgeOf(mJob, 'L')->GetBackSBParam(), hint, help,
        Handler(&TJobForm::OnEdgeChoiceChanged));
    mSafetyBevelBackItem->SetCopyToOtherEye(true);
    const Check polish = {"LBL_POLISH",
                          "PolishLabel",
                          "HNT_POLISH",
                          "If checked, the lens will be polished.",
                          "HLP_EYE_POLISH",
                          "Polish",
                          "Select this option to polish the edge of the lens.",
                          "CHK_POLISH",
                          "PolishCheckBox",
                          &NEdge::GetPolishParam,
                          &TJobForm::OnEdgeChoiceChanged};
    mPolishItem = make(polish);
}

void TJobForm::CreateBevelItems() {
    mBevelLabel->setText("Bevel");
    Add<CLabelItem>("LBL_BEVEL", mBevelLabel, QStringLiteral("Bevel"));
    Add<CLabelItem>("LBL_GROOVE", mBevelLabel, QStringLiteral("Groove"));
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
    struct Bevel {
        TEntry entry;
        int width;
    };
    const Bevel bevels[] = {
        {{"LST_BEVEL_AUTOMATIC", "Automatic", 0}, 127}, {{"LST_BEVEL_BACK", "Back", 2}, 88},
        {{"LST_BEVEL_CENTER", "Center", 3}, 127},       {{"LST_BEVEL_BASE", "Base", 4}, 88},
        {{"LST_BEVEL_BASE_PCT", "Base%", 8}, 88},       {{"LST_BEVEL_FIXED", "Fixed", 6}, 88},
        {{"LST_BEVEL_PERCENT", "Percent", 7}, 88}};
    for (const Bevel& b : bevels) {
        mBevelEdit->resize(b.width, mBevelEdit->height());
        Add<CListEntry>(b.entry.key, QString::fromUtf8(b.entry.text), b.entry.value, group,
                        mBevelEdit);
    }
    CListGroup* rimless = NewGroup();
    Add<CListEntry>("LST_BEVEL_STANDARD", QStringLiteral("Standard"), 99, rimless, mBevelEdit);
    mBevelEdit->resize(127, mBevelEdit->height());
    mBevelItem =
        Add<CListEditItem>("EDT_BEVEL", mBevelEdit, &Finished(mJob, 'R')->BevelPositionRef(),
                           &Finished(mJob, 'L')->BevelPositionRef(), group, hint, help,
                           Handler(&TJobForm::OnBevelTypeChanged));
    mRimlessBevelItem = Add<CListEditItem>("EDT_RIMLESS_BEVEL", mBevelEdit,
                                           &Finished(mJob, 'R')->RimlessPositionRef(),
                                           &Finished(mJob, 'L')->RimlessPositionRef(), rimless,
                                           hint, help, Handler(&TJobForm::OnBevelTypeChanged));
    mRimlessBevelItem->SetActive(false);
}

void TJobForm::CreateBevelModifierItems() {
    auto* baseHint = AddHint("HNT_BEVEL_BASE_CURVE", "Enter the desired base curve bevel to edge.");
    auto* baseHelp =
        AddHelp("HLP_BEVEL_BASE_CURVE", "Base Curve", "Specifies the curve to follow in diopters");
    mBevelBaseCurveItem = Add<CDoubleEditItem>(
        "EDT_BEVEL_BASE_CURVE", mBevelBaseCurveEdit, &Finished(mJob, 'R')->BevelCurveParam(),
        &Finished(mJob, 'L')->BevelCurveParam(), 0.0, 12.0, 1, baseHint, baseHelp,
        Handler(&TJobForm::OnBevelValueChanged));
    mBevelBaseCurveItem->AllowUnset();
    auto* modHint = AddHint("HNT_BEVEL_MODIFIER", "Enter the bevel modifier for this bevel type.");
    auto* modHelp = AddHelp(
        "HLP_BEVEL_MODIFIER", "Bevel Modifier",
        "Fixed - Specifies the fixed distance from the lens front in millimeters.\n\nBack - "
        "Specifies the fixed distance from the lens back in millimeters.\n\nBase - Specifies "
        "the minimum distance from the lens front in millimeters.\n");
    mBevelModifierItem = Add<CDoubleEditItem>(
        "EDT_BEVEL_MODIFIER", mBevelModifierEdit, &Finished(mJob, 'R')->BevelModifierParam(),
        &Finished(mJob, 'L')->BevelModifierParam(), 0.0, 12.0, 2, modHint, modHelp,
        Handler(&TJobForm::OnBevelValueChanged));
    auto* pctHint = AddHint("HNT_BEVEL_PERCENT", "Enter the bevel percent position.");
    auto* pctHelp = AddHelp(
        "HLP_BEVEL_PERCENT", "Bevel Percent",
        "Percent - Specifies the percentage distance from the lens front in millimeters.\n\n"
        "Base% - Specifies the minimum distance from the lens front as a percentage.\n");
    mBevelPercentItem = Add<CDoubleEditItem>(
        "EDT_BEVEL_PERCENT", mBevelModifierEdit, &Finished(mJob, 'R')->BevelPercentParam(),
        &Finished(mJob, 'L')->BevelPercentParam(), 0.0, 99.9, 1, pctHint, pctHelp,
        Handler(&TJobForm::OnBevelValueChanged));
}

void TJobForm::CreateEdgeAngleItems() {
    auto* label = static_cast<QLabel*>(FindControl("EdgeAngleLabel"));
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
    QWidget* edit = FindControl("EdgeAngleEdit");
    Add<CListEntry>("LST_EDGE_ANGLE_FIXED", QStringLiteral("Fixed"), 'F', group, edit);
    Add<CListEntry>("LST_EDGE_ANGLE_DYNAMIC", QStringLiteral("Dynamic"), 'D', group, edit);
    PointEdgeAngles(false);
    mEdgeAngleItem =
        Add<CListEditItem>("EDT_EDGE_ANGLE", edit, &mRightEdgeAngleValue, &mLeftEdgeAngleValue,
                           group, hint, help, Handler(&TJobForm::OnEdgeAngleChanged));
    mEdgeAngleItem->LoadValue();
    auto* modHint = AddHint("HNT_EDGE_ANGLE_MODIFIER", "Enter the desired edge angle, in degrees.");
    auto* modHelp =
        AddHelp("HLP_EDGE_ANGLE_MODIFIER", "Edge Angle", "Specifies the edge angle in degrees.");
    mEdgeAngleModifierItem = Add<CDoubleEditItem>(
        "EDT_EDGE_ANGLE_MODIFIER", static_cast<QLineEdit*>(FindControl("EdgeAngleModifierEdit")),
        &mRightEdgeAngleModifierValue, &mLeftEdgeAngleModifierValue, 0.0, 55.0, 0, modHint, modHelp,
        Handler(&TJobForm::OnEdgeAngleModifierChanged));
}

void TJobForm::PointEdgeAngles(bool rimlessLike) {
    NEdge* right = EdgeOf(mJob, 'R');
    NEdge* left = EdgeOf(mJob, 'L');
    mRightEdgeAngleValue = rimlessLike ? &right->GetRimlessAngleCode() : &right->GetEdgeAngleCode();
    mLeftEdgeAngleValue = rimlessLike ? &left->GetRimlessAngleCode() : &left->GetEdgeAngleCode();
    mRightEdgeAngleModifierValue =
        rimlessLike ? &right->GetRimlessAngleModifierParam() : &right->GetEdgeAngleModifierParam();
    mLeftEdgeAngleModifierValue =
        rimlessLike ? &left->GetRimlessAngleModifierParam() : &left->GetEdgeAngleModifierParam();
}

void TJobForm::CreateGrooveAngleItems() {
    Add<CLabelItem>("LBL_GROOVE_ANGLE", static_cast<QLabel*>(FindControl("GrooveAngleLabel")));
    auto* hint =
        AddHint("HNT_GROOVE_ANGLE", "Enter the type of angle to apply to the lens groove.");
    auto* help = AddHelp(
        "HLP_GROOVE_ANGLE", "Groove Angle",
        "Specifies the groove angle.\n\nDynamic \u2013 Specifies the groove angle to be normal "
        "to the lens front at each point.\n\nFixed \u2013 Specifies the groove to be a constant "
        "angle from the lens front.  The adjacent modifier specifies the angle in degrees.");
    // The Fixed and Dynamic entries of the edge angle.
    CListGroup* group = mEdgeAngleGroup;
    mGrooveAngleItem = Add<CListEditItem>("EDT_GROOVE_ANGLE", FindControl("GrooveAngleEdit"),
                                          &EdgeOf(mJob, 'R')->GetGrooveAngleCode(),
                                          &EdgeOf(mJob, 'L')->GetGrooveAngleCode(), group, hint,
                                          help, Handler(&TJobForm::OnGrooveAngleChanged));
    auto* modHint =
        AddHint("HNT_GROOVE_ANGLE_MODIFIER", "Enter the desired groove angle, in degrees.");
    auto* modHelp = AddHelp("HLP_GROOVE_ANGLE_MODIFIER", "Groove Angle",
                            "Specifies the groove angle in degrees.");
    mGrooveAngleModifierItem =
        Add<CDoubleEditItem>("EDT_GROOVE_ANGLE_MODIFIER",
                             static_cast<QLineEdit*>(FindControl("GrooveAngleModifierEdit")),
                             &EdgeOf(mJob, 'R')->GetGrooveAngleModifierParam(),
                             &EdgeOf(mJob, 'L')->GetGrooveAngleModifierParam(), 0.0, 55.0, 0,
                             modHint, modHelp, Handler(&TJobForm::OnGrooveAngleModifierChanged));
}

void TJobForm::CreateLargeBlockItems() {
    Add<CLabelItem>("LBL_LARGE_BLOCK", static_cast<QLabel*>(FindControl("LargeBlockLabel")));
    auto* hint =
        AddHint("HNT_LARGE_BLOCK", "Check this box to indicate that a large block is being used.");
    auto* help = AddHelp("HLP_LARGE_BLOCK", "Large Block",
                         "Select this option to use a large block.\nThis will cause the probing "
                         "cycle to adjust,\nto avoid interfering with the block.");
    Add<CCheckEditItem>("CHK_LARGE_BLOCK",
                        static_cast<QCheckBox*>(FindControl("LargeBlockCheckBox")), &mLargeBlock,
                        &mLargeBlock, hint, help);
}

void TJobForm::CreateToolEntries() {
    mNoneEntry = Add<CListEntry>("LST_NONE", QStringLiteral("None"), 0, nullptr, 0, 0);
    mCutterEntry = Add<CListEntry>("LST_CUTTER", QStringLiteral("Cutter"), 0, nullptr, 0, 0);
    const TEntry mills[4] = {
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
    const TEntry cutters[7] = {{"LST_CUTTER_BEVEL", "Bevel", -1},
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
    RefreshToolEntryValues();
    RefreshCutterEntryValues();
}

void TJobForm::CreateToolItems() {
    auto eyeRefs = [this](int32_t* (NEye::*ref)()) {
        return std::pair<int32_t*, int32_t*>((mJob->GetRightEye()->*ref)(),
                                             (mJob->GetLeftEye()->*ref)());
    };
    // Roughing.
    Add<CGroupBoxItem>("GBX_ROUGHING_TOOL",
                       static_cast<QGroupBox*>(FindControl("RoughingToolGroupBox")));
    auto* hint = AddHint("HNT_ROUGHING_TOOL", "Select the tool to use for the roughing pass.");
    auto* help = AddHelp("HLP_ROUGHING_TOOL", "Roughing Tool",
                         "Select the tool to use for the roughing pass on the lens.");
    mRoughingToolGroup = NewGroup();
    auto rough = eyeRefs(&NEye::GetRoughingToolRef);
    mRoughingToolItem = Add<CListEditItem>("EDT_ROUGHING_TOOL", FindControl("RoughingToolEdit"),
                                           rough.first, rough.second, mRoughingToolGroup, hint,
                                           help, Handler(&TJobForm::OnRoughingToolChanged));
    FillRoughingToolList();
    // Finishing tool and finishing cutter share one edit.
    Add<CGroupBoxItem>("GBX_FINISHING_TOOL",
                       static_cast<QGroupBox*>(FindControl("FinishingToolGroupBox")));
    hint = AddHint("HNT_FINISHING_TOOL", "Select the tool to use for the finishing pass.");
    help = AddHelp("HLP_FINISHING_TOOL", "Finishing Tool",
                   "Select the tool to use for the finishing pass on the lens.");
    mFinishingToolGroup = NewGroup();
    auto finish = eyeRefs(&NEye::GetFinishingToolRef);
    mFinishingToolItem = Add<CListEditItem>("EDT_FINISHING_TOOL", FindControl("FinishingToolEdit"),
                                            finish.first, finish.second, mFinishingToolGroup, hint,
                                            help, Handler(&TJobForm::OnFinishingToolChanged));
    hint = AddHint("HNT_FINISHING_CUTTER", "Select the cutter to use for the finishing pass.");
    help = AddHelp("HLP_FINISHING_CUTTER", "Finishing Cutter",
                   "Select the cutter to use for the finishing pass on the lens.");
    mFinishingCutterGroup = NewGroup();
    auto cutter = eyeRefs(&NEye::GetFinishingCutterRef);
    mFinishingCutterItem = Add<CListEditItem>(
        "EDT_FINISHING_CUTTER", FindControl("FinishingToolEdit"), cutter.first, cutter.second,
        mFinishingCutterGroup, hint, help, Handler(&TJobForm::OnFinishingCutterChanged));
    FillFinishingToolList();
    FillFinishingCutterList();
    // Shelving.
    Add<CGroupBoxItem>("GBX_SHELVING_TOOL",
                       static_cast<QGroupBox*>(FindControl("ShelvingToolGroupBox")));
    hint = AddHint("HNT_SHELVING_TOOL", "Select the shelving option for this lens.");
    help = AddHelp("HLP_SHELVING_TOOL", "Shelve Lens",
                   "Select the shelving option for this lens.\nSelect None to disable shelving.");
    mShelvingToolGroup = NewGroup();
    auto shelf = eyeRefs(&NEye::GetShelvingToolRef);
    mShelvingToolItem = Add<CListEditItem>("EDT_SHELVING_TOOL", FindControl("ShelvingToolEdit"),
                                           shelf.first, shelf.second, mShelvingToolGroup, hint,
                                           help, Handler(&TJobForm::OnShelvingToolChanged));
    FillShelvingToolList();
}

// ---- Shelf, groove and generator fields ----------------------------------------------------

void TJobForm::CreateShelfItems() {
    Add<CLabelItem>("LBL_SHELF_POSITION", static_cast<QLabel*>(FindControl("ShelfPositionLabel")));
    Add<CLabelItem>("LBL_SHELF_HEIGHT", static_cast<QLabel*>(FindControl("ShelfHeightLabel")));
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
    auto* fixed = Add<CListEntry>("LST_BEVEL_FIXED", QStringLiteral("Fixed"), 1, bevelled,
                                  mShelfPositionEdit);
    rimless->Add(fixed);
    grooved->Add(fixed);
    auto* base =
        Add<CListEntry>("LST_BEVEL_BASE", QStringLiteral("Base"), 3, bevelled, mShelfPositionEdit);
    rimless->Add(base);
    grooved->Add(base);
    Add<CListEntry>("LST_BEVEL_BEVEL", QStringLiteral("Bevel"), 6, bevelled, mShelfPositionEdit);
    Add<CListEntry>("LST_BEVEL_GROOVE", QStringLiteral("Groove"), 6, grooved, mShelfPositionEdit);
    int32_t* right = &Finished(mJob, 'R')->ShelfPositionRef();
    int32_t* left = &Finished(mJob, 'L')->ShelfPositionRef();
    mShelfPositionItem =
        Add<CListEditItem>("EDT_SHELF_POSITION", mShelfPositionEdit, right, left, bevelled, hint,
                           help, Handler(&TJobForm::OnShelfPositionChanged));
    mRimlessShelfPositionItem =
        Add<CListEditItem>("EDT_RIMLESS_SHELF_POSITION", mShelfPositionEdit, right, left, rimless,
                           hint, help, Handler(&TJobForm::OnShelfPositionChanged));
    mGrooveShelfPositionItem =
        Add<CListEditItem>("EDT_GROOVE_SHELF_POSITION", mShelfPositionEdit, right, left, grooved,
                           hint, help, Handler(&TJobForm::OnShelfPositionChanged));
    mRimlessShelfPositionItem->SetActive(false);
    mGrooveShelfPositionItem->SetActive(false);

    hint = AddHint("HNT_SHELF_BASE_CURVE", "Enter the desired base curve for shelving.");
    help = AddHelp("HLP_SHELF_BASE_CURVE", "Shelf Base Curve",
                   "Specifies the curve to follow in diopters.");
    mShelfBaseCurveItem = Add<CDoubleEditItem>(
        "EDT_SHELF_BASE_CURVE", mShelfBaseCurveEdit, &Finished(mJob, 'R')->ShelfCurveParam(),
        &Finished(mJob, 'L')->ShelfCurveParam(), 0.0, 12.0, 2, hint, help,
        Handler(&TJobForm::OnShelfBaseCurveChanged));
    hint = AddHint("HNT_SHELF_MODIFIER", "Enter shelf percentage or distance modifier.");
    help = AddHelp(
        "HLP_SHELF_MODIFIER", "Shelf Modifier",
        "Bevel / Groove - Specifies the distance from the back of the bevel or groove to the "
        "shelf in millimeters.\n\nFixed - Specifies the distance from the lens front to the "
        "shelf in millimeters.\n\nBase - Specifies the minimum distance from the lens front in "
        "millimeters.");
    mShelfModifierItem = Add<CDoubleEditItem>(
        "EDT_SHELF_MODIFIER", mShelfModifierEdit, &Finished(mJob, 'R')->ShelfModifierParam(),
        &Finished(mJob, 'L')->ShelfModifierParam(), -12.0, 12.0, 2, hint, help,
        Handler(&TJobForm::OnShelfModifierChanged));

    hint = AddHint("HNT_SHELF_HEIGHT", "Enter shelf height at this angle.");
    help = AddHelp("HLP_SHELF_HEIGHT", "Shelf Height",
                   "Specifies the height of the shelf, or how far the shelf extends from the "
                   "rimless edge of the lens in millimeters.  This value may be specified for "
                   "each quadrant.");
    NLens* r = Finished(mJob, 'R');
    NLens* l = Finished(mJob, 'L');
    auto height = [&](const char* key, const char* control, NDoubleParam& rightValue,
                      NDoubleParam& leftValue) {
        return Add<CDoubleEditItem>(key, static_cast<QLineEdit*>(FindControl(control)), &rightValue,
                                    &leftValue, 0.0, 5.0, 2, hint, help,
                                    Handler(&TJobForm::OnShelfHeightChanged));
    };
    // The right and left edits show the nasal or temporal height as the eye has it.
    mShelfHeightRightItem = height("EDT_SHELF_HEIGHT_RIGHT", "ShelfHeightRightEdit",
                                   r->ShelfHeightNasalParam(), l->ShelfHeightTemporalParam());
    mShelfHeightTopItem = height("EDT_SHELF_HEIGHT_TOP", "ShelfHeightTopEdit",
                                 r->ShelfHeightTopParam(), l->ShelfHeightTopParam());
    mShelfHeightLeftItem = height("EDT_SHELF_HEIGHT_LEFT", "ShelfHeightLeftEdit",
                                  r->ShelfHeightTemporalParam(), l->ShelfHeightNasalParam());
    mShelfHeightBottomItem = height("EDT_SHELF_HEIGHT_BOTTOM", "ShelfHeightBottomEdit",
                                    r->ShelfHeightBottomParam(), l->ShelfHeightBottomParam());
}

void TJobForm::CreateGrooveWidthDepthItems() {
    Add<CLabelItem>("LBL_GROOVE_WIDTH", static_cast<QLabel*>(FindControl("GrooveWidthLabel")));
    auto* hint = AddHint("HNT_GROOVE_WIDTH", "Enter the desired width of the groove.");
    auto* help =
        AddHelp("HLP_GROOVE_WIDTH", "Groove Width", "Enter the desired width of the groove.");
    mGrooveWidthItem = Add<CDoubleEditItem>(
        "EDT_GROOVE_WIDTH", static_cast<QLineEdit*>(FindControl("GrooveWidthEdit")),
        &EdgeOf(mJob, 'R')->GetGrooveWidthParam(), &EdgeOf(mJob, 'L')->GetGrooveWidthParam(), 0.0,
        3.0, 2, hint, help, TChangeCallback{});
    Add<CLabelItem>("LBL_GROOVE_DEPTH", static_cast<QLabel*>(FindControl("GrooveDepthLabel")));
    hint = AddHint("HNT_GROOVE_DEPTH", "Enter the desired depth of the groove.");
    help = AddHelp("HLP_GROOVE_DEPTH", "Groove Depth", "Enter the desired depth of the groove.");
    mGrooveDepthItem = Add<CDoubleEditItem>(
        "EDT_GROOVE_DEPTH", static_cast<QLineEdit*>(FindControl("GrooveDepthEdit")),
        &EdgeOf(mJob, 'R')->GetGrooveDepthParam(), &EdgeOf(mJob, 'L')->GetGrooveDepthParam(), 0.0,
        1.0, 2, hint, help, TChangeCallback{});
    mGrooveDepthItem->AllowUnset();
    mGrooveDepthItem->AllowBlank();
}

void TJobForm::CreateGeneratorItems() {
    struct Field {
        const char* name;  // the stem of the keys
        const char* label;
        const char* edit;
        const char* hint;
        const char* helpTitle;
        const char* helpText;
        double minimum;
        double maximum;
        uint8_t decimals;
        bool signedNegative;
        NDoubleParam& (*value)(NLens& finished, NLens& blank);
        CDoubleEditItem** member;
        void (TJobForm::*handler)(QWidget*, uint16_t);
    };
    const Field fields[] = {
        {"BASE_CURVE", "BaseCurveLabel", "BaseCurveEdit",
         "Enter the base curve of the lens to edge.", "Base Curve",
         "Enter the base curve of the lens to edge.", -30, 30, 2, true,
         [](NLens& f, NLens&) -> NDoubleParam& { return f.GetBackCurve()->BaseCurveParam(); },
         nullptr, nullptr},
        {"CROSS_CURVE", "CrossCurveLabel", "CrossCurveEdit",
         "Enter the cross curve of the lens to edge.", "Cross Curve",
         "Enter the cross curve of the lens to edge.", -30, 30, 2, true,
         [](NLens& f, NLens&) -> NDoubleParam& { return f.GetBackCurve()->CrossCurveParam(); },
         nullptr, nullptr},
        {"CENTER_THICKNESS", "CenterThicknessLabel", "CenterThicknessEdit",
         "Enter the center thickness of the lens to edge.", "Center Thickness",
         "Enter the center thickness of the lens to edge.", 0, 30, 1, false,
         [](NLens& f, NLens&) -> NDoubleParam& { return f.CenterThicknessParam(); }, nullptr,
         nullptr},
        {"DIAMETER", "DiameterLabel", "DiameterEdit", "Blank diameter in mm.", "Diameter",
         "Enter the diameter of the lens blank.", 40, 90, 0, false,
         [](NLens&, NLens& b) -> NDoubleParam& { return b.DiameterParam(); }, &mDiameterItem,
         &TJobForm::OnBlankDiameterChanged},
        {"DX", "DxLabel", "DxEdit",
         "Block center to blank center decentration in X direction (in mm).", "Dx",
         "Enter the X distance from the\ncenter of the block to center of the blank.\n\nThe "
         "value should be positive if the block is towards the nasal.",
         -30, 30, 2, false, [](NLens& f, NLens&) -> NDoubleParam& { return f.DxParam(); }, &mDxItem,
         &TJobForm::OnDxChanged},
        {"DY", "DyLabel", "DyEdit",
         "Block center to blank center decentration in Y direction (in mm).", "Dy",
         "Enter the Y distance from the\ncenter of the block to center of the blank.\n\nThe "
         "value should be positive if the block is above center.",
         -30, 30, 2, false, [](NLens& f, NLens&) -> NDoubleParam& { return f.DyParam(); }, &mDyItem,
         &TJobForm::OnDyChanged},
        {"LAYOUT_AXIS", "LayoutAxisLabel", "LayoutAxisEdit",
         "Enter the layout axis of the lens to edge.", "Layout Axis",
         "Enter the layout axis of the lens to edge.", 0, 360, 0, false,
         [](NLens& f, NLens&) -> NDoubleParam& { return f.GetBackCurve()->LayoutAxisParam(); },
         nullptr, nullptr},
        {"PRISM", "PrismLabel", "PrismEdit", "Enter the prism of the lens to edge.", "Prism",
         "Enter the prism of the lens to edge.", 0, 20, 3, false,
         [](NLens& f, NLens&) -> NDoubleParam& { return f.GetBackCurve()->PrismParam(); }, nullptr,
         nullptr},
        {"PRISM_AXIS", "PrismAxisLabel", "PrismAxisEdit",
         "Enter the prism axis of the lens to edge.", "Prism Axis",
         "Enter the prism axis of the lens to edge.", -360, 360, 0, false,
         [](NLens& f, NLens&) -> NDoubleParam& { return f.GetBackCurve()->PrismAxisParam(); },
         nullptr, nullptr},
        {"FRONT_CURVE", "FrontCurveLabel", "FrontCurveEdit",
         "Enter the front curve of the lens to edge.", "Front Curve",
         "Enter the front curve of the lens to edge.", -30, 30, 2, false,
         [](NLens& f, NLens&) -> NDoubleParam& { return f.GetFrontCurve()->BaseCurveParam(); },
         &mFrontCurveItem, nullptr},
    };
    NEye* right = mJob->GetRightEye();
    NEye* left = mJob->GetLeftEye();
    for (const Field& f : fields) {
        const std::string stem = f.name;
        Add<CLabelItem>("LBL_" + stem, static_cast<QLabel*>(FindControl(f.label)));
        auto* hint = AddHint("HNT_" + stem, f.hint);
        auto* help = AddHelp("HLP_" + stem, f.helpTitle, f.helpText);
        auto* item = Add<CDoubleEditItem>(
            "EDT_" + stem, static_cast<QLineEdit*>(FindControl(f.edit)),
            &f.value(*right->GetFinishedLens(), *right->GetBlankLens()),
            &f.value(*left->GetFinishedLens(), *left->GetBlankLens()), f.minimum, f.maximum,
            f.decimals, hint, help, f.handler != nullptr ? Handler(f.handler) : TChangeCallback{});
        item->AllowUnset();
        if (f.signedNegative) {
            item->SetDisplayFlags(true, true);
        }
        if (f.member != nullptr) {
            *f.member = item;
        }
    }
    Add<CLabelItem>("LBL_PROBE_2MM_IN", static_cast<QLabel*>(FindControl("Probe2mmInLabel")));
    auto* hint = AddHint("HNT_PROBE_2MM_IN",
                         "If checked, the probe tips will follow a path 2 millimeters inside of "
                         "the normal location.");
    auto* help = AddHelp("HLP_PROBE_2MM_IN", "Probe 2mm In",
                         "If checked, the probe tips will follow a path 2 millimeters\ninside of "
                         "the normal location.  Use this feature if you know\nthe lens is "
                         "marginally too small for cutout and want to avoid\nthe probe tips "
                         "falling off the lens.");
    Add<CCheckEditItem>("CHK_PROBE_2MM_IN",
                        static_cast<QCheckBox*>(FindControl("Probe2mmInCheckBox")),
                        &right->GetProbe2mmInParam(), &left->GetProbe2mmInParam(), hint, help);
}

// ---- List fillers --------------------------------------------------------------------------

void TJobForm::RefreshToolEntryValues() {
    TJobEnvironment& env = mEnvironment;
    mNoneEntry->SetValue(0);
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
        mMillEntries[i]->SetValue(env.FindPosition(kMill, kMillProfiles[i]));
    }
    mCorvanEntry->SetValue(env.FindPosition(kCorvan));
}

void TJobForm::RefreshCutterEntryValues() {
    for (int i = 0; i < 7; ++i) {
        const int32_t position = mEnvironment.FindPosition(kCutter, kCutterProfiles[i]);
        mCutterEntries[i]->SetValue(position > 0 ? position : -1);
    }
}

void TJobForm::FillFrameTypeList() {
    // The frame's handler activates tool editors, which load.
    RememberAskedTools();
    mFrameGroup->Clear();
    NEye* active = mJob->GetActiveEye();
    const bool activeRecut = active != nullptr && active->IsRecut();
    const bool eitherRecut = mJob->GetRightEye()->IsRecut() || mJob->GetLeftEye()->IsRecut();
    const bool wasCustom = mJob->GetFrameType() == NJob::kCustom;
    if (mJob->GetFrameType() == -1 && !activeRecut) {
        mJob->SetFrameType(NJob::kGroove);
    }
    const int32_t type = mJob->GetFrameType();
    const bool rimlessLike = type == NJob::kGroove || type == NJob::kCustom || type == -1;
    bool addedThree = false;
    if (!(rimlessLike && eitherRecut)) {
        for (int i = 0; i < 3; ++i) {
            mFrameGroup->Add(mFrameEntries[i]);
        }
        addedThree = true;
    }
    const int32_t lastType = active != nullptr ? active->GetLastFrameType() : NUtils::kUnsetInt;
    bool groover = false;
    for (int32_t position = 1; position <= 7; ++position) {
        groover = groover ||
                  (mEnvironment.ToolType(position) == 5 && mEnvironment.ToolProfile(position) != 0);
    }
    if (((groover || mGrooveJobLoaded) && !activeRecut) ||
        (activeRecut && lastType == NJob::kGroove)) {
        mFrameGroup->Add(mFrameEntries[3]);
    }
    const NLens* finished = active != nullptr ? active->GetFinishedLens() : nullptr;
    const bool hasCustom = finished != nullptr && finished->GetCustomFrame() != nullptr &&
                           finished->GetCustomFrame()->HasElements();
    if ((wasCustom || addedThree || (activeRecut && lastType == NJob::kCustom)) && hasCustom) {
        mFrameGroup->Add(mFrameEntries[4]);
    }
    if (rimlessLike && activeRecut) {
        mFrameGroup->Add(mFrameEntries[5]);
    }
    if (!mEnvironment.IsTranslationMode()) {
        // A refill is no frame change: the frame's defaults are not applied.
        const bool callbacks = mCallbacksActive;
        mCallbacksActive = false;
        mFrameItem->SetListGroup(mFrameGroup);
        mCallbacksActive = callbacks;
    }
    mGrooveSelected = mFrameItem->GetValue() == NJob::kGroove;
}

void TJobForm::FillMaterialList() {
    if (mEnvironment.IsTranslationMode()) {
        return;
    }
    mMaterialGroup->Clear();
    for (const auto& [id, name] : mEnvironment.Materials()) {
        if (name.empty()) {
            continue;
        }
        Add<CListEntry>(std::string(), QString::fromStdString(name), id - 1, mMaterialGroup,
                        mMaterialComboBox);
    }
    mMaterialItem->SetListGroup(mMaterialGroup);
}

void TJobForm::FillRoughingToolList() {
    RememberAskedTools();
    mRoughingToolGroup->Clear();
    if (mEnvironment.IsInstalled(kCutter)) {
        mRoughingToolGroup->Add(mCutterEntry);
    }
    const int32_t carving = Settings().CarvingTool;
    for (int i = 0; i < 4; ++i) {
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

void TJobForm::FillFinishingToolList() {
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
    if (active != nullptr && active->IsRecut()) {
        mFinishingToolGroup->Add(mNoneEntry);
    }
    if (!mEnvironment.IsTranslationMode()) {
        mFinishingToolItem->SetListGroup(mFinishingToolGroup);
    }
}

void TJobForm::FillFinishingCutterList() {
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
    if (mEnvironment.IsInstalled(kCorvan)) {
        mFinishingCutterGroup->Add(mCorvanEntry);
    }
    if (!mEnvironment.IsTranslationMode()) {
        mFinishingCutterItem->SetListGroup(mFinishingCutterGroup);
    }
}

void TJobForm::FillShelvingToolList() {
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

void TJobForm::RememberAskedTools() {
    const CListGroup* groups[4] = {mRoughingToolGroup, mFinishingToolGroup, mFinishingCutterGroup,
                                   mShelvingToolGroup};
    NEye* eyes[2] = {mJob->GetRightEye(), mJob->GetLeftEye()};
    for (int e = 0; e < 2; ++e) {
        const int32_t tools[4] = {eyes[e]->GetRoughingTool(), eyes[e]->GetFinishingTool(),
                                  eyes[e]->GetFinishingCutter(), eyes[e]->GetShelvingTool()};
        for (int slot = 0; slot < 4; ++slot) {
            int32_t& asked = mAskedTools[slot][e];
            if (!NUtils::IsUnset(tools[slot])) {
                asked = tools[slot];
            } else if (groups[slot] == nullptr || groups[slot]->IndexOfValue(asked) >= 0) {
                // No tool asked for: an unset value that no missing tool explains.
                asked = NUtils::kUnsetInt;
            }
        }
    }
}

void TJobForm::LoadAllItems() {
    RememberAskedTools();
    mCallbacksActive = false;
    CLanguage::LoadItems(mItems);
    mCallbacksActive = true;
    // The eye's and the material's handlers run with the load and open their controls.
    Panel().ReapplyEditLock();
}

void TJobForm::LinkEqualEyeValues() {
    NEye* r = mJob->GetRightEye();
    NEye* l = mJob->GetLeftEye();
    NLens* rf = r->GetFinishedLens();
    NLens* lf = l->GetFinishedLens();
    NEdge* re = rf->GetEdge();
    NEdge* le = lf->GetEdge();
    auto same = [](const NDoubleParam& a, const NDoubleParam& b) {
        return a.GetValue() == b.GetValue();
    };
    mSizeItem->SetCopyToOtherEye(same(re->GetSizeParam(), le->GetSizeParam()));
    mMaterialItem->SetCopyToOtherEye(r->GetMaterial() == l->GetMaterial());
    const bool bevel = rf->BevelPositionRef() == lf->BevelPositionRef() &&
                       same(rf->BevelModifierParam(), lf->BevelModifierParam()) &&
                       same(rf->BevelPercentParam(), lf->BevelPercentParam()) &&
                       same(rf->BevelCurveParam(), lf->BevelCurveParam());
    for (CTextItem* item :
         {static_cast<CTextItem*>(mBevelItem), static_cast<CTextItem*>(mBevelBaseCurveItem),
          static_cast<CTextItem*>(mBevelModifierItem),
          static_cast<CTextItem*>(mBevelPercentItem)}) {
        item->SetCopyToOtherEye(bevel);
    }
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
    const bool groove = same(re->GetGrooveWidthParam(), le->GetGrooveWidthParam()) &&
                        same(re->GetGrooveDepthParam(), le->GetGrooveDepthParam());
    mGrooveWidthItem->SetCopyToOtherEye(groove);
    mGrooveDepthItem->SetCopyToOtherEye(groove);
    mDiameterItem->SetCopyToOtherEye(
        same(r->GetBlankLens()->DiameterParam(), l->GetBlankLens()->DiameterParam()));
    mShelfPositionItem->SetCopyToOtherEye(rf->ShelfPositionRef() == lf->ShelfPositionRef());
    mShelfBaseCurveItem->SetCopyToOtherEye(same(rf->ShelfCurveParam(), lf->ShelfCurveParam()));
    mShelfModifierItem->SetCopyToOtherEye(same(rf->ShelfModifierParam(), lf->ShelfModifierParam()));
    mShelfPositionChosen = !NUtils::IsUnset(rf->ShelfPositionRef());
    mShelfModifierChosen = !NUtils::IsUnset(rf->GetShelfModifier());
}

void TJobForm::RegisterTexts() {
    if (Language() != nullptr) {
        Language()->ExportForm("Job Screen", mItems);
    }
}

// ---- Change handlers -----------------------------------------------------------------------

bool TJobForm::IsGrooved() const {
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

void TJobForm::OnJobNumberEntered(QWidget*, uint16_t key) {
    if (key == NKeyCode::Enter) {
        mActivation->SetFinalToolPathStale();
    }
    if (key == NKeyCode::Enter && mSlots.enterJobNumber) {
        mSlots.enterJobNumber(mJobNumberEdit->text().toStdString());
    }
}

void TJobForm::OnEyeChanged(QWidget*, uint16_t key) {
    RememberAskedTools();
    if (key != 0) {
        const char32_t eye = static_cast<char32_t>(mJob->GetActiveEyeCode());
        for (CTextItem* item : mItems) {
            item->SetEye(eye);
        }
    }
    mActivation->SetFinalToolPathStale();
    ClearFeatureSelection();
    ResetDrillEntry();
    RequestRedraw();
    NEye* active = mJob->GetActiveEye();
    const bool recut = active != nullptr && active->IsRecut();
    mSizeItem->SetDisplayFlags(true, recut);
    const bool redrill = recut && active->GetFinishedLens()->GetDrillFeatureCount() > 0;
    FindControl("ReDrillEdit")->setVisible(redrill);
    FindControl("ReDrillLabel")->setVisible(redrill);
    Panel().UpdatePolishOption();
    Panel().UpdateSafetyBevelOptions();
    FillFinishingToolList();
    FillFinishingCutterList();
    const bool eitherRecut = mJob->GetRightEye()->IsRecut() || mJob->GetLeftEye()->IsRecut();
    const int32_t type = mJob->GetFrameType();
    const bool rimlessLike = type == NJob::kGroove || type == NJob::kCustom || type == -1;
    static_cast<CListEditItem*>(mFrameItem)->SetEnabled(!(eitherRecut && !rimlessLike));
    mMaterialItem->SetEnabled(!recut);
    mDiameterItem->SetEnabled(!recut);
    mDxItem->SetEnabled(!recut);
    mDyItem->SetEnabled(!recut);
    FillFrameTypeList();
    Panel().ReapplyEditLock();
}

void TJobForm::FollowFrameSizeOffset() {
    mFrameSizeOffsetFollows = true;
    mFrameSizeOffset = 0.0;
}

void TJobForm::ApplyFrameSizeOffset() {
    const int32_t type = mJob->GetFrameType();
    const double offset =
        type >= 0 && type < 4 ? static_cast<double>(Settings().Frame[type].SizeOffset) : 0.0;
    const double change = offset - mFrameSizeOffset;
    mFrameSizeOffset = offset;
    if (change == 0.0) {
        return;
    }
    const double value = mSizeItem->GetValue();
    if (!NUtils::IsUnset(value)) {
        mSizeItem->SetValue(value + change);
        mSizeItem->StoreValue();
    }
    // Both eyes hold the one offset.
    const char other = mJob->GetActiveEyeCode() == 'L' ? 'R' : 'L';
    NDoubleParam& size = EdgeOf(mJob, other)->GetSizeParam();
    if (!NUtils::IsUnset(size.GetValue())) {
        size.SetValue(size.GetValue() + change);
    }
    OnSizeChanged(nullptr, 0);
}

void TJobForm::OnFrameTypeChanged(QWidget*, uint16_t key) {
    RememberAskedTools();
    if (mFrameSizeOffsetFollows) {
        ApplyFrameSizeOffset();
    }
    if (key != 0 && mCallbacksActive) {
        ApplyEdgeDefaults();
    }
    const int32_t type = mFrameItem->GetValue();
    mGrooveSelected = type == NJob::kGroove;
    const bool rimless = type == NJob::kRimless;
    const bool bevelled = type == NJob::kPlastic || type == NJob::kMetal;
    const bool grooved = IsGrooved();
    const bool rimlessLike = rimless || type == NJob::kGroove || type == NJob::kCustom;
    mBevelItem->SetActive(!rimless);
    mRimlessBevelItem->SetActive(rimless);
    mFinishingCutterItem->SetActive(bevelled);
    mFinishingToolItem->SetActive(!bevelled);
    mShelfPositionItem->SetActive(bevelled);
    mRimlessShelfPositionItem->SetActive(rimless);
    mGrooveShelfPositionItem->SetActive(grooved);
    // A frame change gives the shelf the frame's default position and modifier unless they
    // came from the job or the operator. While the items reload from the job the editors still
    // show the last job's values: only a change made on a shown job has defaults to apply.
    if (mCallbacksActive) {
        CListEditItem* inUse = grooved    ? mGrooveShelfPositionItem
                               : rimless  ? mRimlessShelfPositionItem
                               : bevelled ? mShelfPositionItem
                                          : nullptr;
        const int32_t position = grooved || rimless ? 1 : 6;
        if (inUse != nullptr && (!mShelfPositionChosen || NUtils::IsUnset(inUse->GetValue()))) {
            inUse->SetValue(position);
            int32_t& other = mJob->GetOtherFinishedLens()->ShelfPositionRef();
            if (!mShelfPositionChosen || NUtils::IsUnset(other)) {
                other = position;
            }
        }
        if (!mShelfModifierChosen) {
            for (char eye : {'R', 'L'}) {
                Finished(mJob, eye)->ShelfModifierParam().SetValue(2.0);
            }
            mShelfModifierItem->LoadValue();
        }
    }
    if (key != 0 && mCallbacksActive) {
        mEdgeAngleItem->StoreValue();
        mEdgeAngleItem->CopyToOtherEye();
        mEdgeAngleModifierItem->StoreValue();
        mEdgeAngleModifierItem->CopyToOtherEye();
    }
    PointEdgeAngles(rimlessLike);
    mEdgeAngleItem->LoadValue();
    mEdgeAngleModifierItem->LoadValue();
    for (const char* name :
         {"GrooveAngleLabel", "GrooveAngleEdit", "GrooveAngleModifierEdit", "GrooveWidthLabel",
          "GrooveWidthEdit", "GrooveDepthLabel", "GrooveDepthEdit"}) {
        FindControl(name)->setVisible(grooved);
    }
    static_cast<CLabelItem*>(FindItem("LBL_BEVEL"))->SetAlternate(!grooved);
    static_cast<CLabelItem*>(FindItem("LBL_GROOVE"))->SetAlternate(grooved);
    mBevelLabel->setText(grooved ? "Groove" : "Bevel");
    mBevelLabel->setVisible(!rimless);
    mBevelEdit->setVisible(!rimless);
    auto* label = static_cast<QLabel*>(FindControl("EdgeAngleLabel"));
    label->setText(rimlessLike ? "Rimless Angle" : "Bevel Angle");
    OnBevelTypeChanged(nullptr, 0);
    OnShelvingToolChanged(nullptr, key);
    RequestRedraw();
}

void TJobForm::OnBevelTypeChanged(QWidget*, uint16_t) {
    CListEditItem* active = mBevelItem->GetActive()          ? mBevelItem
                            : mRimlessBevelItem->GetActive() ? mRimlessBevelItem
                                                             : nullptr;
    if (active != nullptr && mCallbacksActive) {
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
    mBevelEdit->resize(narrow ? 88 : 127, mBevelEdit->height());
    mBevelModifierEdit->setVisible(narrow);
    mBevelBaseCurveEdit->setVisible(baseCurve);
    mBevelModifierItem->SetActive(modifier);
    mBevelPercentItem->SetActive(percent);
    mBevelBaseCurveItem->SetActive(baseCurve);
    if (mCallbacksActive) {
        mBevelItem->CopyToOtherEye();
    }
    RebuildBevelRules();
    OnGrooveAngleChanged(nullptr, 0);
    EnablePreviewRefresh();
}

void TJobForm::OnBevelValueChanged(QWidget* control, uint16_t) {
    for (CDoubleEditItem* item : {mBevelBaseCurveItem, mBevelModifierItem, mBevelPercentItem}) {
        if (item->GetControl() == control && item->GetActive() && mCallbacksActive) {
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

void TJobForm::OnEdgeAngleChanged(QWidget*, uint16_t) {
    FitAngleEdit(FindControl("EdgeAngleEdit"), FindControl("EdgeAngleModifierEdit"),
                 mEdgeAngleItem->GetValue() == kFixedAngle);
    FieldChanged();
}

void TJobForm::OnEdgeAngleModifierChanged(QWidget*, uint16_t) {
    FieldChanged();
}

void TJobForm::OnGrooveAngleChanged(QWidget*, uint16_t) {
    if (IsGrooved()) {
        FitAngleEdit(FindControl("GrooveAngleEdit"), FindControl("GrooveAngleModifierEdit"),
                     mGrooveAngleItem->GetValue() == kFixedAngle);
    }
    RequestRedraw();
}

void TJobForm::OnGrooveAngleModifierChanged(QWidget*, uint16_t) {
    RequestRedraw();
}

void TJobForm::RebuildBevelRules() {
    if (!MayRebuildLensRules()) {
        return;
    }
    for (char eye : {'R', 'L'}) {
        Finished(mJob, eye)->RebuildBevelRule(false);
    }
}

void TJobForm::RebuildShelfRules() {
    for (char eye : {'R', 'L'}) {
        Finished(mJob, eye)->RebuildShelfRule();
    }
}

void TJobForm::RebuildShelfOutlines() {
    const bool fullRim = mJob->IsFullRimFrame();
    for (char eye : {'R', 'L'}) {
        Finished(mJob, eye)->BuildShelfFromHeights(eye, fullRim);
    }
}

void TJobForm::EnablePreviewRefresh() {
    // The preview frame puts its Refresh button into the screen's preview area.
    if (auto* refresh = mPreviewFrame->findChild<QPushButton*>(QStringLiteral("RefreshButton"))) {
        refresh->setEnabled(true);
    }
}

void TJobForm::FieldChanged() {
    RequestRedraw();
    EnablePreviewRefresh();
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

void TJobForm::OnSizeChanged(QWidget*, uint16_t key) {
    if (!mJob->IsValid() || !mCallbacksActive) {
        RequestRedraw();
        return;
    }
    // A size typed by the operator no longer follows the frame type.
    if (key != 0) {
        mFrameSizeOffsetFollows = false;
    }
    const double value = mSizeItem->GetValue();
    const int32_t format = !NUtils::IsUnset(value) && value >= kCSize
                               ? 2
                               : static_cast<int32_t>(Settings().SizeDimension);
    auto store = [this] {
        mSizeItem->StoreValue();
        if (mSizeItem->GetCopyToOtherEye()) {
            mSizeItem->CopyToOtherEye();
        }
    };
    if (key != 0) {
        store();
    }
    const char active = mJob->GetActiveEyeCode() == 'L' ? 'L' : 'R';
    ApplySize(mJob, active, mSizeItem->GetCopyToOtherEye() || key == 0, format, false);
    RequestRedraw();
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
    if (mMsgEffectiveDiameterLimit != nullptr) {
        mMsgEffectiveDiameterLimit->Show(NMessageBox::kOk | NMessageBox::kIconWarning);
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
        limitedFormat = static_cast<int32_t>(Settings().SizeDimension) == 1 ? 1 : 0;
        const double scale = edge->GetSizeScale() > 0.0 ? edge->GetSizeScale() : 1.0;
        const double measure = limitedFormat == 1 ? perimeter : edge->GetSymmetricWidth();
        limited = k * measure - measure / scale;
    }
    mSizeItem->SetValue(limited);
    store();
    ApplySize(mJob, active, mSizeItem->GetCopyToOtherEye(), limitedFormat, true);
    RequestRedraw();
}

void TJobForm::OnThickOrARChanged(QWidget*, uint16_t) {
    const bool thick = mThickCheckBox->isChecked();
    const bool ar = mARCheckBox->isChecked();
    mARCheckBox->setEnabled(!thick);
    mARLabel->setEnabled(!thick);
    mThickCheckBox->setEnabled(!ar);
    mThickLabel->setEnabled(!ar);
    Panel().ReapplyEditLock();
    RequestRedraw();
}

namespace {

bool IsStepKey(uint16_t key) {
    return key == NKeyCode::Decrement || key == NKeyCode::Increment || key == 'k' || key == 'm';
}

bool IsDigitOrStepKey(uint16_t key) {
    return (key >= '0' && key <= '9') || IsStepKey(key);
}

}  // namespace

void TJobForm::OnShelfPositionChanged(QWidget*, uint16_t key) {
    if (IsStepKey(key)) {
        mShelfPositionChosen = true;
    }
    CListEditItem* active = mShelfPositionItem->GetActive()          ? mShelfPositionItem
                            : mRimlessShelfPositionItem->GetActive() ? mRimlessShelfPositionItem
                            : mGrooveShelfPositionItem->GetActive()  ? mGrooveShelfPositionItem
                                                                     : nullptr;
    if (active != nullptr && mCallbacksActive) {
        active->StoreValue();
    }
    // The edit's own visibility, not its frame's: a job loaded while another side frame shows
    // lays the shelf edits out too, so the preview frame shows them right when it appears.
    if (!mShelfPositionEdit->isHidden()) {
        const int32_t value = active != nullptr ? active->GetValue() : NUtils::kUnsetInt;
        const bool base = value == 3;
        const bool modifier = base || value == 1 || value == 2 || value == 5 || value == 6;
        mShelfPositionEdit->resize(base ? 53 : 103, mShelfPositionEdit->height());
        mShelfModifierEdit->setVisible(modifier);
        mShelfBaseCurveEdit->setVisible(base);
        mShelfModifierItem->SetActive(modifier);
        mShelfBaseCurveItem->SetActive(base);
    }
    if (mCallbacksActive) {
        mShelfPositionItem->CopyToOtherEye();
        if (MayRebuildLensRules()) {
            RebuildShelfRules();
        }
    }
    EnablePreviewRefresh();
}

void TJobForm::OnShelfBaseCurveChanged(QWidget*, uint16_t) {
    if (mCallbacksActive) {
        mShelfBaseCurveItem->StoreValue();
        mShelfBaseCurveItem->CopyToOtherEye();
        RebuildShelfRules();
    }
    EnablePreviewRefresh();
}

void TJobForm::OnShelfModifierChanged(QWidget*, uint16_t key) {
    if (IsDigitOrStepKey(key)) {
        mShelfModifierChosen = true;
    }
    if (mCallbacksActive) {
        mShelfModifierItem->StoreValue();
        mShelfModifierItem->CopyToOtherEye();
        RebuildShelfRules();
    }
    EnablePreviewRefresh();
}

void TJobForm::OnShelfHeightChanged(QWidget* control, uint16_t key) {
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
    if (control == FindControl("ShelfHeightRightEdit")) {
        item = mShelfHeightRightItem;
        source = right ? &active->ShelfHeightNasalParam() : &active->ShelfHeightTemporalParam();
        target = right ? &other->ShelfHeightNasalParam() : &other->ShelfHeightTemporalParam();
    } else if (control == FindControl("ShelfHeightLeftEdit")) {
        item = mShelfHeightLeftItem;
        source = right ? &active->ShelfHeightTemporalParam() : &active->ShelfHeightNasalParam();
        target = right ? &other->ShelfHeightTemporalParam() : &other->ShelfHeightNasalParam();
    } else if (control == FindControl("ShelfHeightTopEdit")) {
        item = mShelfHeightTopItem;
        source = &active->ShelfHeightTopParam();
        target = &other->ShelfHeightTopParam();
    } else if (control == FindControl("ShelfHeightBottomEdit")) {
        item = mShelfHeightBottomItem;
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
    RequestRedraw();
}

// ---- Tools ---------------------------------------------------------------------------------

QString TJobForm::DescribeTool(int32_t position) const {
    NListOfTools* tools = mEnvironment.ToolCatalogue();
    const NTool* tool = tools != nullptr && !NUtils::IsUnset(position) && position > 0
                            ? tools->GetToolAtPosition(position)
                            : nullptr;
    if (tool == nullptr) {
        return {};
    }
    const CListEntry* entry = nullptr;
    if (tool->GetType() == kCutter) {
        entry = mCutterEntry;
    } else if (tool->GetType() == kCorvan) {
        entry = mCorvanEntry;
    } else if (tool->GetProfile() == 0) {
        entry = mNoneEntry;
    } else {
        for (int i = 0; i < 4; ++i) {
            if (kMillProfiles[i] == tool->GetProfile()) {
                entry = mMillEntries[i];
            }
        }
    }
    return entry != nullptr ? QStringLiteral("?[") + entry->GetText() + QStringLiteral("]")
                            : QString();
}

QString TJobForm::DescribeCutter(int32_t position) const {
    NListOfTools* tools = mEnvironment.ToolCatalogue();
    const NTool* tool = tools != nullptr && !NUtils::IsUnset(position) && position > 0
                            ? tools->GetToolAtPosition(position)
                            : nullptr;
    if (tool == nullptr) {
        return {};
    }
    for (int i = 0; i < 7; ++i) {
        if (kCutterProfiles[i] == tool->GetProfile()) {
            return QStringLiteral("?[") + mCutterEntries[i]->GetText() + QStringLiteral("]");
        }
    }
    return {};
}

void TJobForm::ShowMissingTool(TToolSlot slot, uint16_t key) {
    CListEditItem* items[4] = {mRoughingToolItem, mFinishingToolItem, mFinishingCutterItem,
                               mShelvingToolItem};
    CListEditItem* item = items[slot];
    if (item == nullptr) {
        return;
    }
    const int eye = mJob->GetActiveEyeCode() == 'L' ? 1 : 0;
    // The operator's choice replaces what the job asked for.
    if (key != 0) {
        mAskedTools[slot][eye] = NUtils::kUnsetInt;
        if (item->GetCopyToOtherEye()) {
            mAskedTools[slot][1 - eye] = NUtils::kUnsetInt;
        }
    }
    if (!item->GetActive() || item->GetValue() != NUtils::kUnsetInt) {
        return;
    }
    const int32_t asked = mAskedTools[slot][eye];
    if (NUtils::IsUnset(asked)) {
        return;
    }
    const QString text = slot == kCutterSlot ? DescribeCutter(asked) : DescribeTool(asked);
    if (!text.isEmpty()) {
        item->ShowWarningText(text);
    }
}

void TJobForm::OnRoughingToolChanged(QWidget*, uint16_t key) {
    ShowMissingTool(kRoughingSlot, key);
}

void TJobForm::OnFinishingToolChanged(QWidget*, uint16_t key) {
    Panel().UpdatePolishOption();
    OnShelvingToolChanged(nullptr, key);
    ShowMissingTool(kFinishingSlot, key);
    EnablePreviewRefresh();
}

void TJobForm::OnFinishingCutterChanged(QWidget*, uint16_t key) {
    Panel().UpdatePolishOption();
    OnShelvingToolChanged(nullptr, key);
    ShowMissingTool(kCutterSlot, key);
    EnablePreviewRefresh();
}

void TJobForm::OnShelvingToolChanged(QWidget* control, uint16_t key) {
    // The finishing editors are made, and loaded, before the shelving editor.
    if (mShelvingToolItem == nullptr) {
        return;
    }
    if (mCallbacksActive) {
        mShelvingToolItem->StoreValue();
        mShelvingToolItem->CopyToOtherEye();
        ApplyToolGeometryToEdge(mJob->GetRightEye());
        ApplyToolGeometryToEdge(mJob->GetLeftEye());
        RebuildShelfOutlines();
        if (key != 0) {
            OnSizeChanged(nullptr, 0);
        }
    }
    RequestRedraw();
    // The other tool editors run this handler too: only the shelving editor's own key is the
    // operator's choice of a shelving tool.
    ShowMissingTool(kShelvingSlot, control == mShelvingToolItem->GetControl() ? key : 0);
    EnablePreviewRefresh();
}

void TJobForm::OnEdgeChoiceChanged(QWidget* control, uint16_t key) {
    if (!IsStepKey(key) || control == nullptr) {
        return;
    }
    for (char eye : {'R', 'L'}) {
        NEdge* edge = EdgeOf(mJob, eye);
        if (control == mPolishItem->GetControl()) {
            edge->SetUseDefaultPolish(false);
        } else if (control == mSafetyBevelFrontItem->GetControl()) {
            edge->SetUseDefaultFrontSB(false);
        } else if (control == mSafetyBevelBackItem->GetControl()) {
            edge->SetUseDefaultBackSB(false);
        }
    }
}
