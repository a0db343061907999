// The setup screen's Preferences and Automation pages: their choices and row tables.

#include "UI/Settings/Setup.h"
#include "UI/Setup/SetupPages.h"

namespace NSetupPages {

using NSettingRows::TChoice;
using NSettingRows::TColumn;
using NSettingRows::TKind;
using NSettingRows::TSettingRow;

namespace {

// ---------------------------------------------------------------- choices

constexpr TChoice kAngles[] = {{"LST_EDGE_ANGLE_FIXED", "Fixed", 70},
                               {"LST_EDGE_ANGLE_DYNAMIC", "Dynamic", 68}};
// Each entry holds a text key, the English caption and the choice's number. The numbers do not
// follow the order on the screen: Base% stands fifth but carries 8, while Fixed and Percent after
// it carry 6 and 7, and 1 and 5 are not offered. An entry may move within the list as long as its
// number moves with it; numbering the entries by position would give a stored setting another
// meaning. The distance and percentage that go with Fixed and Percent are edited in the Default
// Fixed and Default Percent rows.
constexpr TChoice kPlacements[] = {
    {"LST_BEVEL_AUTOMATIC", "Automatic", 0}, {"LST_BEVEL_BACK", "Back", 2},
    {"LST_BEVEL_CENTER", "Center", 3},       {"LST_BEVEL_BASE", "Base", 4},
    {"LST_BEVEL_BASE_PCT", "Base%", 8},      {"LST_BEVEL_FIXED", "Fixed", 6},
    {"LST_BEVEL_PERCENT", "Percent", 7}};
// The three numbers are neither positions nor in rising order, and none of them is 0, so a zero
// setting matches no entry. Code that reads DefaultDrillReference has to compare it with these
// numbers and cannot use it as an index. The choice affects only features newly created on the Job
// screen, as the row's help says.
constexpr TChoice kDrillReferences[] = {{"LST_DRILL_REFERENCE_CENTER", "Center", 67},
                                        {"LST_DRILL_REFERENCE_EDGE", "Edge", 69},
                                        {"LST_DRILL_REFERENCE_BOX", "Box", 66}};
// The setting behind this list is named ProbeFirst but takes three values, so it cannot be read as
// a yes or no. A test for non-zero would put Before Rough (1) and Both (2) together, and a test
// for 1 alone would miss the probing before roughing that Both includes. The operator's help
// explains the entries in another order than the list shows them, so the numbers are to be taken
// from here.
constexpr TChoice kProbeOrders[] = {{"LST_BEFORE_FINISH", "Before Finish", 0},
                                    {"LST_BEFORE_ROUGH", "Before Rough", 1},
                                    {"LST_BOTH", "Both", 2}};
// Shared by the right and left recut rows, each of which binds its own setting, so the eyes may
// differ: RightRecutCursor at 0 puts the cursor in Size after a right eye while LeftRecutCursor at
// 1 puts it in Job after a left one. An entry added here shows up in both lists.
constexpr TChoice kRecuts[] = {{"LST_RECUT_SIZE", "Size", 0}, {"LST_RECUT_JOB", "Job", 1}};
// The numbers are the same 0 and 1 as in kRecuts, and both tables have the same type, so the
// compiler would not notice if a row were given the wrong one. The choice decides which measure a
// size adjustment goes to: the box size for 0, the circumference for 1.
constexpr TChoice kSizes[] = {{"LST_SIZE_BOX", "Box", 0}, {"LST_SIZE_CIRC", "Circumference", 1}};
// Percent and Fixed carry the numbers they also have in kPlacements, 7 and 6, and not 0 and 1, so
// a setting of 0 matches neither. The choice changes how one and the same Host value is read: a
// Base modifier of 2 is two millimeters from the lens front under Fixed, but two percent under
// Percent.
constexpr TChoice kBaseCurves[] = {{"LST_BASE_BEVEL_PERCENT", "Percent", 7},
                                   {"LST_BASE_BEVEL_FIXED", "Fixed", 6}};
// Here the numbers do run with the positions, from 0 to 7. A language put in the middle should
// still take an unused number such as 8: if the later ones were shifted instead, a stored 6 would
// no longer mean Chinese. The captions are in English for each language, and the Korean one tells
// the operator that only the error messages are translated.
constexpr TChoice kLanguages[] = {
    {"LST_LANG_ENGLISH", "English", 0}, {"LST_LANG_FRENCH", "French", 1},
    {"LST_LANG_GERMAN", "German", 2},   {"LST_LANG_ITALIAN", "Italian", 3},
    {"LST_LANG_SPANISH", "Spanish", 4}, {"LST_LANG_PORTUGUESE", "Portuguese", 5},
    {"LST_LANG_CHINESE", "Chinese", 6}, {"LST_LANG_KOREAN", "Korean (Err Msg Only)", 7}};
// Both numbers are non-zero, so the setting cannot be tested as a flag; it has to be compared with
// one of them, and a setting of 0 names no eye. The choice must agree with the order in which the
// lenses enter the loader, which nothing in this table can check.
constexpr TChoice kEyes[] = {{"LST_EYE_RIGHT", "Right", 82}, {"LST_EYE_LEFT", "Left", 76}};
// The numbers start at 1 and equal the count of barcodes on a tray: 1 for one code shared by both
// eyes, 2 for one code per eye. A setting of 0 therefore matches no entry.
constexpr TChoice kBarcodes[] = {{"LST_BARCODE_SINGLE", "Single", 1},
                                 {"LST_BARCODE_DUAL", "Dual", 2}};

// ---------------------------------------------------------------- Preferences

#define TARVO_ANGLE_HELP(angle)                                                                   \
    "Specifies the " angle                                                                        \
    " if not provided by the Host.\n\nDynamic - Variable angle in degrees so that the tool "      \
    "stays\nnormal to the lens front.\n\nFixed - Constant angle in degrees.  The angle value in " \
    "the\nadjacent modifier box will be used."
// The macro joins adjacent string literals at compile time, so its argument must itself be a
// literal; a variable would not compile. Here the text starts "Specifies the Bevel Angle if not
// provided by the Host." The result is a single literal that lasts as long as the program, so the
// row can keep the bare pointer.
constexpr const char* kBevelAngleHelp = TARVO_ANGLE_HELP("Bevel Angle");
// Differs from the bevel text in the angle's name alone; a change to the wording belongs in the
// macro, where it reaches all three. The "adjacent modifier box" it speaks of is the unlabelled
// number row that follows each angle list in the table below.
constexpr const char* kGrooveAngleHelp = TARVO_ANGLE_HELP("Groove Angle");
// The last use before the macro is undefined. Help for a further angle has to be added above the
// #undef, or the name is no longer known.
constexpr const char* kRimlessAngleHelp = TARVO_ANGLE_HELP("Rimless Angle");
#undef TARVO_ANGLE_HELP

// The designated initializers must keep the order in which TSettingRow declares its members; those
// left out take their defaults. Pivot Clamp Arm binds a copy instead of a flag, because its value
// belongs to the machine and not to NSetup. TSetupMachineRows finds several of these rows by key,
// so a key renamed only here still compiles but is no longer found there. A row added below Pivot
// Clamp Arm in this column must also join the list in AdaptToMachine, or it stays put when the
// others move up to fill the hidden pivot row's place.
const TSettingRow kPreferencesToAutomation[] = {
    {.labelKey = "LBL_EYE_TOGGLE",
     .label = "Eye Toggle",
     .kind = TKind::Check,
     .key = "CHK_EYE_TOGGLE",
     .control = "EyeToggle",
     .flag = &NSetup::EyeToggle,
     .helpKey = "HLP_EYE_TOGGLE",
     .help = "If checked, then it will automatically toggle to the left\neye after the right has "
             "been cut.  The operator may still\nmanually toggle back to the right eye for recut.",
     .place = {kPreferences, 0, 0}},
    {.labelKey = "LBL_STRIP_ZEROS",
     .label = "Strip Leading Zeros",
     .kind = TKind::Check,
     .key = "CHK_STRIP_ZEROS",
     .control = "StripLeadingZeros",
     .flag = &NSetup::StripLeadingZeros,
     .helpKey = "HLP_STRIP_ZEROS",
     .help = "If checked, leading zeros will be stripped from job numbers\nrequested from the "
             "Host.",
     .place = {kPreferences, 0, 1}},
    {.labelKey = "LBL_PROBE_BLANK_OFFSET",
     .label = "Probe Blank Offset",
     .kind = TKind::Check,
     .key = "CHK_PROBE_BLANK_OFFSET",
     .control = "ProbeBlankOffsetCheckBox",
     .flag = &NSetup::ProbeBlankOffset,
     .helpKey = "HLP_PROBE_BLANK_OFFSET",
     .help = "If checked, this will invoke a special probing method to\nestimate the lens center. "
             " This will optimize the roughing\ncycle to prevent axis slippage due to blank "
             "decentration.\nUse this when blocking information is not available from\nthe Host.",
     .place = {kPreferences, 0, 2}},
    {.labelKey = "LBL_PIVOT_CLAMP_ARM",
     .label = "Pivot Clamp Arm",
     .kind = TKind::Check,
     .key = "CHK_PIVOT_CLAMP_ARM",
     .control = "PivotClampArmCheckBox",
     .copy = TCopy::PivotClampArm,
     .helpKey = "HLP_PIVOT_CLAMP_ARM",
     .help = "If checked, the clamp arm will pivot for each cycle in\nmanual mode.  If unchecked, "
             "the clamp arm will remain over\nthe chuck to allow manual loading of steep back "
             "curve lenses.",
     .change = TChange::PivotClampArm,
     .place = {kPreferences, 0, 3}},
    {.labelKey = "LBL_CENTRAL_VACUUM",
     .label = "Using Central Vacuum",
     .kind = TKind::Check,
     .key = "CHK_CENTRAL_VACUUM",
     .control = "CentralVacuumCheckBox",
     .flag = &NSetup::CentralVacuum,
     .helpKey = "HLP_CENTRAL_VACUUM",
     .help = "This should be checked if a central vacuum system is\nconnected to the edger.",
     .change = TChange::CentralVacuum,
     .place = {kPreferences, 0, 4}},
    {.labelKey = "LBL_BLOCK_180_OFFSET",
     .label = "Block 180 Offset",
     .kind = TKind::Check,
     .key = "CHK_BLOCK_180_OFFSET",
     .control = "Block180OffsetCheckBox",
     .flag = &NSetup::Block180Offset,
     .helpKey = "HLP_BLOCK_180_OFFSET",
     .help = "If checked, this will offset the edging axis by 180 degrees.",
     .change = TChange::Block180Offset,
     .place = {kPreferences, 0, 5}},
    {.labelKey = "LBL_CENTER_AUTO_BEVEL",
     .label = "Center Automatic",
     .kind = TKind::Check,
     .key = "CHK_CENTER_AUTO_BEVEL",
     .control = "CenterAutoBevelCheckBox",
     .flag = &NSetup::CenterAutoBevel,
     .helpKey = "HLP_CENTER_AUTO_BEVEL",
     .help = "If checked, Automatic bevels will be centered in areas of\nthe lens that are less "
             "than the width of the bevel.\nAutomatic grooves will be centered in areas of the "
             "lens\nthat are thinner than 2.0mm.  The requested percentage will\nbe applied "
             "everywhere else.",
     .place = {kPreferences, 0, 6}},
    {.labelKey = "LBL_AUTOMATION",
     .label = "Automation",
     .kind = TKind::Check,
     .key = "CHK_AUTOMATION",
     .control = "Automation",
     .flag = &NSetup::Automation,
     .helpKey = "HLP_AUTOMATION",
     .help = "If checked, pressing start will begin the automation process.\nUncheck this option "
             "for non-automated edging.",
     .change = TChange::Automation,
     .place = {kPreferences, 0, 7}},
};

// The three modifier boxes have no label and stand in column -1 with the same last number as the
// angle list before them, so each must directly follow its list. Having no label, they name their
// help window through helpTitle. The limits are in the unit of the help text: Default Fixed runs
// from 0 to 5 millimeters, Default Percent from 0 to 100 percent of the finished edge thickness.
// On a 4 mm edge, 25 percent puts the bevel 1 mm from the front; on an 8 mm edge it is 2 mm, where
// a Fixed 1.00 stays at 1 mm.
const TSettingRow kPreferencesAfterAutomation[] = {
    {.labelKey = "LBL_FIXED_BEVEL_DIST",
     .label = "Default Fixed",
     .kind = TKind::Number,
     .key = "EDT_FIXED_BEVEL_DIST",
     .control = "FixedBevelDist",
     .number = &NSetup::FixedBevelDist,
     .decimals = 2,
     .minimum = 0.0f,
     .maximum = 5.0f,
     .helpKey = "HLP_FIXED_BEVEL_DIST",
     .help = "Specifies the distance used for Fixed placement if not\nprovided by the Host.  This "
             "is the location of the bevel\nor groove from the lens front in millimeters.",
     .place = {kPreferences, 1, 0}},
    {.labelKey = "LBL_BEVEL_PERCENT",
     .label = "Default Percent",
     .kind = TKind::Number,
     .key = "EDT_BEVEL_PERCENT",
     .control = "BevelPercent",
     .number = &NSetup::BevelPercent,
     .decimals = 2,
     .minimum = 0.0f,
     .maximum = 100.0f,
     .helpKey = "HLP_BEVEL_PERCENT",
     .help = "Specifies the percentage used for Percent placement if\nnot provided by the Host.  "
             "This is the Location of the\nbevel or groove from the lens front as a percentage "
             "of\nthe finished edge thickness.",
     .place = {kPreferences, 1, 1}},
    {.labelKey = "LBL_GROOVE_WIDTH",
     .label = "Default Groove Width",
     .kind = TKind::Number,
     .key = "EDT_GROOVE_WIDTH",
     .control = "GrooveWidthEdit",
     .number = &NSetup::GrooveWidth,
     .decimals = 2,
     .minimum = 0.0f,
     .maximum = 3.0f,
     .helpKey = "HLP_GROOVE_WIDTH",
     .help = "Specifies the groove width in millimeters if not provided\nby the Host.  If the "
             "requested width is less than the tool\nwidth, the groove will be equal to the tool "
             "width.",
     .place = {kPreferences, 1, 2}},
    {.labelKey = "LBL_GROOVE_DEPTH",
     .label = "Default Groove Depth",
     .kind = TKind::Number,
     .key = "EDT_GROOVE_DEPTH",
     .control = "GrooveDepthEdit",
     .number = &NSetup::GrooveDepth,
     .decimals = 2,
     .minimum = 0.0f,
     .maximum = 1.0f,
     .helpKey = "HLP_GROOVE_DEPTH",
     .help = "Specifies the groove depth in millimeters if not provided\nby the Host.  If the "
             "requested depth is exceeding the tool\ncapabilities, the maximum possible depth "
             "will be processed.",
     .place = {kPreferences, 1, 3}},
    {.labelKey = "LBL_DEFAULT_EDGE_ANGLE",
     .label = "Default Bevel Angle",
     .kind = TKind::List,
     .key = "LST_DEFAULT_EDGE_ANGLE",
     .control = "DefaultEdgeAngle",
     .flag = &NSetup::DefaultEdgeAngle,
     .choices = kAngles,
     .helpKey = "HLP_DEFAULT_EDGE_ANGLE",
     .help = kBevelAngleHelp,
     .change = TChange::EdgeAngle,
     .place = {kPreferences, 1, 4}},
    {.kind = TKind::Number,
     .key = "EDT_DEFAULT_EDGE_ANGLE_MODIFIER",
     .control = "DefaultEdgeAngleModifier",
     .number = &NSetup::DefaultEdgeAngleModifier,
     .decimals = 0,
     .minimum = 0.0f,
     .maximum = 55.0f,
     .helpKey = "HLP_DEFAULT_EDGE_ANGLE_MODIFIER",
     .helpTitle = "Default Bevel Angle",
     .help = "Enter the default angle of the edge of the lens.\nIf this value is not downloaded "
             "from a host,\nthen the default specified here will be used.",
     .place = {kPreferences, -1, 4}},
    {.labelKey = "LBL_DEFAULT_GROOVE_ANGLE",
     .label = "Default Groove Angle",
     .kind = TKind::List,
     .key = "LST_DEFAULT_GROOVE_ANGLE",
     .control = "DefaultGrooveAngle",
     .flag = &NSetup::DefaultGrooveAngle,
     .choices = kAngles,
     .helpKey = "HLP_DEFAULT_GROOVE_ANGLE",
     .help = kGrooveAngleHelp,
     .change = TChange::GrooveAngle,
     .place = {kPreferences, 1, 5}},
    {.kind = TKind::Number,
     .key = "EDT_DEFAULT_GROOVE_ANGLE_MODIFIER",
     .control = "DefaultGrooveAngleModifier",
     .number = &NSetup::DefaultGrooveAngleModifier,
     .decimals = 0,
     .minimum = 0.0f,
     .maximum = 55.0f,
     .helpKey = "HLP_DEFAULT_GROOVE_ANGLE_MODIFIER",
     .helpTitle = "Default Groove Angle",
     .help = "Enter the default angle of the groove of the lens.\nIf this value is not "
             "downloaded from a host,\nthen the default specified here will be used.",
     .place = {kPreferences, -1, 5}},
    {.labelKey = "LBL_DEFAULT_RIMLESS_ANGLE",
     .label = "Default Rimless Angle",
     .kind = TKind::List,
     .key = "LST_DEFAULT_RIMLESS_ANGLE",
     .control = "DefaultRimlessAngle",
     .flag = &NSetup::DefaultRimlessAngle,
     .choices = kAngles,
     .helpKey = "HLP_DEFAULT_RIMLESS_ANGLE",
     .help = kRimlessAngleHelp,
     .change = TChange::RimlessAngle,
     .place = {kPreferences, 1, 6}},
    {.kind = TKind::Number,
     .key = "EDT_DEFAULT_RIMLESS_ANGLE_MODIFIER",
     .control = "DefaultRimlessAngleModifier",
     .number = &NSetup::DefaultRimlessAngleModifier,
     .decimals = 0,
     .minimum = 0.0f,
     .maximum = 55.0f,
     .helpKey = "HLP_DEFAULT_RIMLESS_ANGLE_MODIFIER",
     .helpTitle = "Default Rimless Angle",
     .help = "Enter the default angle of the rimless edge of the lens.\nIf this value is not "
             "downloaded from a host,\nthen the default specified here will be used.",
     .place = {kPreferences, -1, 6}},
    {.labelKey = "LBL_DEFAULT_BEVEL",
     .label = "Default Placement",
     .kind = TKind::List,
     .key = "LST_DEFAULT_BEVEL",
     .control = "DefaultBevel",
     .flag = &NSetup::DefaultBevel,
     .choices = kPlacements,
     .helpKey = "HLP_DEFAULT_BEVEL",
     .help = "Specifies method for bevel or groove placement if not\nprovided by Host.",
     .place = {kPreferences, 1, 7}},
    {.labelKey = "LBL_DEFAULT_DRILL_REFERENCE",
     .label = "Default Drill Ref.",
     .kind = TKind::List,
     .key = "LST_DEFAULT_DRILL_REFERENCE",
     .control = "DefaultDrillReferenceEdit",
     .flag = &NSetup::DefaultDrillReference,
     .choices = kDrillReferences,
     .helpKey = "HLP_DEFAULT_DRILL_REFERENCE",
     .help = "Specifies the default drill coordinates reference for newly\ncreated features on "
             "the Job screen.",
     .place = {kPreferences, 1, 8}},
    {.labelKey = "LBL_DEFAULT_MATERIAL",
     .label = "Default Material",
     .kind = TKind::List,
     .key = "LST_DEFAULT_MATERIAL",
     .control = "DefaultMaterial",
     .flag = &NSetup::DefaultMaterial,
     .helpKey = "HLP_DEFAULT_MATERIAL",
     .help = "Specifies the default lens material to be used on the\nJob Screen for internal "
             "Frames and Jobs.",
     .place = {kPreferences, 1, 9}},
    {.labelKey = "LBL_DEFAULT_SB_TOOL",
     .label = "Default Safety Bevel Tool",
     .kind = TKind::List,
     .key = "LST_DEFAULT_SB_TOOL",
     .control = "DefaultSBTool",
     .flag = &NSetup::DefaultSBTool,
     .helpKey = "HLP_DEFAULT_SB_TOOL",
     .help = "Specifies the default tool to be used during\nthe safety beveling phases.",
     .place = {kPreferences, 2, 10}},
    {.labelKey = "LBL_CARVING_TOOL",
     .label = "Carving Tool",
     .kind = TKind::List,
     .key = "LST_CARVING_TOOL",
     .control = "CarvingTool",
     .flag = &NSetup::CarvingTool,
     .hintKey = "HNT_CARVING_TOOL",
     .hint = "Select the tool to use for carving.",
     .helpKey = "HLP_CARVING_TOOL",
     .help = "Specifies the tool to be used during the carving phases.",
     .place = {kPreferences, 2, 11}},
    {.labelKey = "LBL_PROBE_ORDER",
     .label = "Probe Order",
     .kind = TKind::List,
     .key = "EDT_PROBE_ORDER",
     .control = "ProbeOrderEdit",
     .flag = &NSetup::ProbeFirst,
     .choices = kProbeOrders,
     .helpKey = "HLP_PROBE_ORDER",
     .help = "Specifies the preferred method of probing.\n\nBefore Rough - probe before "
             "roughing.\nBefore Finish - probe before finishing.\nBoth - probe before roughing "
             "and again before finishing.",
     .place = {kPreferences, 3, 0}},
    {.labelKey = "LBL_RIGHT_RECUT_CURSOR",
     .label = "Right Recut Cursor",
     .kind = TKind::List,
     .key = "LST_RIGHT_RECUT_CURSOR",
     .control = "RightRecutCursor",
     .flag = &NSetup::RightRecutCursor,
     .choices = kRecuts,
     .helpKey = "HLP_RIGHT_RECUT_CURSOR",
     .help = "Specifies the field where the cursor will appear after\ncutting a right eye.  "
             "Toggle between Job and Size.",
     .place = {kPreferences, 3, 1}},
    {.labelKey = "LBL_LEFT_RECUT_CURSOR",
     .label = "Left Recut Cursor",
     .kind = TKind::List,
     .key = "LST_LEFT_RECUT_CURSOR",
     .control = "LeftRecutCursor",
     .flag = &NSetup::LeftRecutCursor,
     .choices = kRecuts,
     .helpKey = "HLP_LEFT_RECUT_CURSOR",
     .help = "Specifies the field where the cursor will appear after\ncutting a left eye.  "
             "Toggle between Job and Size.",
     .place = {kPreferences, 3, 2}},
    {.labelKey = "LBL_SIZE_DIMENSION",
     .label = "Sizing Method",
     .kind = TKind::List,
     .key = "LST_SIZE_DIMENSION",
     .control = "SizeDimension",
     .flag = &NSetup::SizeDimension,
     .choices = kSizes,
     .helpKey = "HLP_SIZE_DIMENSION",
     .help = "Specifies how the Size field is used on the\nJob and Frame Screen.\n\nBox - size "
             "adjustment is applied to the box size.\n\nCircumference - size adjustment is "
             "applied to the\ncircumference size.",
     .place = {kPreferences, 3, 3}},
    {.labelKey = "LBL_BASE_BEVEL_OFFSET",
     .label = "Base Curve Method",
     .kind = TKind::List,
     .key = "EDT_BASE_BEVEL_OFFSET",
     .control = "BaseBevelOffsetEdit",
     .flag = &NSetup::BaseBevelOffsetFormat,
     .choices = kBaseCurves,
     .helpKey = "HLP_BASE_BEVEL_OFFSET",
     .help = "Specifies how the Base bevel or groove modifier is\ninterpreted when downloaded "
             "from the Host.\n\nFixed - will interpret the modifier to be a specified\ndistance "
             "in millimeters from the front of the lens.\nPercent - will interpret the modifier "
             "to be a specified\npercentage from the front of the lens.",
     .place = {kPreferences, 3, 4}},
    // The language label is the page's own and keeps its English caption.
    {.label = "Language",
     .kind = TKind::List,
     .key = "LST_LANGUAGE",
     .control = "LanguageEdit",
     .flag = &NSetup::Language,
     .choices = kLanguages,
     .helpKey = "HLP_LANGUAGE",
     .helpTitle = "Language",
     .help = "Specifies the language to use when displaying screen text.",
     .change = TChange::Language,
     .place = {kPreferences, 4, 12}},
};

// ---------------------------------------------------------------- Automation

const TSettingRow kAutomationTable[] = {
    {.labelKey = "LBL_FIRST_EYE",
     .label = "First Eye",
     .kind = TKind::List,
     .key = "LST_FIRST_EYE",
     .control = "AutomationFirstEye",
     .flag = &NSetup::AutomationFirstEye,
     .choices = kEyes,
     .helpKey = "HLP_FIRST_EYE",
     .helpTitle = "First Eye",
     .help = "Select the eye that should be edged first in automated mode.\nThis should match "
             "the lens that enters the loader first.",
     .place = {kAutomation, 0, 0}},
    {.labelKey = "LBL_BARCODE_TYPE",
     .label = "Barcode Type",
     .kind = TKind::List,
     .key = "LST_BARCODE_TYPE",
     .control = "AutomationBarcodeType",
     .flag = &NSetup::BarcodeType,
     .choices = kBarcodes,
     .helpKey = "HLP_BARCODE_TYPE",
     .helpTitle = "Barcode Type",
     .help = "Select the type of barcode on job trays.\nIf each tray has one barcode, select "
             "single.\nIf each tray has two barcodes (one for each eye), select dual.\n",
     .place = {kAutomation, 0, 1}},
    {.labelKey = "LBL_C_LOADING_POS",
     .label = "C Loading Pos.",
     .labelFromControl = true,
     .kind = TKind::Number,
     .key = "EDT_C_LOADING_POS",
     .control = "CLoadingPosEdit",
     .copy = TCopy::CLoadingPosition,
     .decimals = 1,
     .minimum = 0.0f,
     .maximum = 0.0f,
     .helpKey = "HLP_C_LOADING_POS",
     .helpTitle = "C Loading Position",
     .help = "Position of C axis during lens loading.\nSets the axis position to use while "
             "loading a lens.",
     .place = {kAutomation, 0, 2}},
    {.labelKey = "LBL_DONT_SB_SMALLB",
     .label = "Don't Safety Bevel Small B",
     .labelFromControl = true,
     .kind = TKind::Check,
     .key = "CHK_DONT_SB_SMALLB",
     .control = "DontSBSmallBCheckBox",
     .flag = &NSetup::DontSafetyBevelSmallB,
     .helpKey = "HLP_DONT_SB_SMALLB",
     .helpTitle = "Don't Safety Bevel Small B",
     .help = "Select this checkbox if you don't want\nto back safety bevel, if it is "
             "determined\nthat a tool collision is inevitable.",
     .place = {kAutomation, 1, 3}},
    {.labelKey = "LBL_DISPLAY_MESSAGES",
     .label = "Display Messages",
     .labelFromControl = true,
     .kind = TKind::Check,
     .key = "CHK_DISPLAY_MESSAGES",
     .control = "DisplayMessagesCheckBox",
     .flag = &NSetup::DisplayMessages,
     .helpKey = "HLP_DISPLAY_MESSAGES",
     .helpTitle = "Display Messages",
     .help = "Select this checkbox to display all\nedging cycle messages during automation.",
     .change = TChange::DisplayMessages,
     .place = {kAutomation, 1, 4}},
    {.labelKey = "LBL_REPROBE_SMALLER",
     .label = "Always Reprobe 2mm Smaller",
     .labelFromControl = true,
     .kind = TKind::Check,
     .key = "CHK_REPROBE_SMALLER",
     .control = "ReprobeSmallerCheckbox",
     .flag = &NSetup::AlwaysReprobeSmaller,
     .helpKey = "HLP_REPROBE_SMALLER",
     .helpTitle = "Always Reprobe Smaller",
     .help = "Select this checkbox to always reprobe\n2mm smaller if probe falls off.",
     .place = {kAutomation, 1, 5}},
    {.labelKey = "LBL_DONT_GROOVE_THIN",
     .label = "Don't Groove Thin Edge",
     .labelFromControl = true,
     .kind = TKind::Check,
     .key = "CHK_DONT_GROOVE_THIN",
     .control = "DontGrooveThinEdgeCheckbox",
     .flag = &NSetup::DontGrooveThinEdge,
     .helpKey = "HLP_DONT_GROOVE_THIN",
     .helpTitle = "Don't Groove Thin Edge",
     .help = "Select this checkbox to skip grooving\nphase if edge thinner than specified "
             "thickness.",
     .place = {kAutomation, 1, 6}},
    {.labelKey = "LBL_DONT_SAFETY_BEVEL_THIN",
     .label = "Don't Safety Bevel Thin Edge",
     .labelFromControl = true,
     .kind = TKind::Check,
     .key = "CHK_DONT_SAFETY_BEVEL_THIN",
     .control = "DontSafetyBevelThinEdgeCheckbox",
     .flag = &NSetup::DontSafetyBevelThinEdge,
     .helpKey = "HLP_DONT_SAFETY_BEVEL_THIN",
     .helpTitle = "Don't Safety Bevel Thin Edge",
     .help = "Select this checkbox to skip safety beveling\nphase if edge thinner than "
             "specified thickness.",
     .place = {kAutomation, 1, 7}},
};

}  // namespace

// Returns a view of the table, not a copy; the array lives as long as the program, so the caller
// may keep the span. The rows all stand in column 0 of the page and end with Automation, which
// leaves the caller a point between the two Preferences tables.
std::span<const TSettingRow> PreferencesRowsToAutomation() {
    // The array converts to a span that takes its length from the type, eight rows at present, so
    // a row added to the table is counted without a number to update here.
    return kPreferencesToAutomation;
}
// The rest of the same page, columns 1 to 4 and the modifier boxes, to be registered after the
// first part: the rows' order is also that of the up and down keys, so swapping the two calls
// would change how the keys walk through the page.
std::span<const TSettingRow> PreferencesRowsAfterAutomation() {
    // Three of the lists in this span, Default Material, Default Safety Bevel Tool and Carving
    // Tool, have no choices in the table. Whoever builds the rows cannot count on an entry being
    // there for them, as it can for the lists with a fixed set.
    return kPreferencesAfterAutomation;
}
// These rows are needed even on a machine without automation: AdaptToMachine hides the page's tab
// there, but still looks up the Don't Safety Bevel Small B row to clear it. Leaving them
// unregistered for such a machine would make that lookup fail. AutomationChanged may run earlier,
// while the Preferences rows are being built, and returns when it does not find that row yet.
std::span<const TSettingRow> AutomationRows() {
    // The C loading position in this table has 0 for both its minimum and its maximum, as its
    // range belongs to the machine's parameter. After building these rows the screen has to call
    // LimitCLoadingPosition, which sets the true limits or disables the field when there is no
    // such parameter. The value itself is a working copy in TSetupMachineRows, so changing it does
    // not touch NSetup.
    return kAutomationTable;
}

}  // namespace NSetupPages
