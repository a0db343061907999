/*
 * Lets the user view and edit one material's settings in a grid of Regular, AR and Thick columns,
 * driven by a table of setting rows. The constructor's Build turns each table row into a hint, a
 * help box and an edit, plus a label where the row has one, and files the edit under the row's
 * slot and column. ShowMaterial looks up each row's parameter by name, fills the same cell and
 * remembers what it displayed. StoreMaterial compares the cells with that memory and writes back
 * those that differ, so it relies on a ShowMaterial call before it.
 */
#include "UI/Material/MaterialGeneralPage.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/CheckItems.h"
#include "UI/Items/ListEntries.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NumberItems.h"
#include "src/materials/NMaterial.h"

namespace NMaterialPages {

namespace {

// Index 0 is the roughing text and index 1 the finishing text. The Regular, AR and Thick edits of
// a chuck row share one entry, so a change of wording here shows in three help boxes.
constexpr const char* kChuckHelp[] = {
    "The force the machine exerts in clamping the lens during roughing. For lenses\n"
    "with Anti-reflective Coatings (AR), the pressure can be reduced\n"
    "to prevent cracking or crazing of the lens.  Multiply entered value\n"
    "times 10 to get approximate force in pounds. (e.g. 6 x 10 = 60lbs.).",
    "The force the machine exerts in clamping the lens during finishing. For lenses\n"
    "with Anti-reflective Coatings (AR), the pressure can be reduced\n"
    "to prevent cracking or crazing of the lens.  Multiply entered value\n"
    "times 10 to get approximate force in pounds. (e.g. 6 x 10 = 60lbs.)."};
// Shared by the three LMATID edits, whose hints are worded alike too.
constexpr const char* kLmatidHelp =
    "Enter the LMATID value for this material.\nThis value needs to match the LMATID value\n"
    "sent by the host software for this material.";
constexpr const char* kFeedHelp[] = {
    "Enter the feed percentage to be applied for this material\n"
    "against the normal feed during a regular cycle.\n",
    "Enter the feed percentage to be applied for this material\n"
    "against the normal feed during an AR coated lens cycle.\n",
    "Enter the feed percentage to be applied for this material\n"
    "against the normal feed during a thick lens cycle.\n"};
// Indexed by column like the feed texts, but used by two table rows, rough speed and carve speed.
// The wording therefore names the kind of cycle and not the operation.
constexpr const char* kSpeedHelp[] = {
    "Enter the speed percentage to be applied for this material\n"
    "against the normal speed during a regular cycle.\n",
    "Enter the speed percentage to be applied for this material\n"
    "against the normal speed during an AR coated lens cycle.\n",
    "Enter the speed percentage to be applied for this material\n"
    "against the normal speed during a thick lens cycle.\n"};

// The last number of a choice is the value that goes between the list and the material:
// ShowMaterial passes the parameter's integer to the list item, and StoreMaterial writes the
// selected integer back. Picking Wet, for example, stores 1. Renumbering the choices would change
// what already stored materials mean, while reordering the entries with their numbers kept would
// not.
constexpr NSettingRows::TChoice kPolishMethods[] = {
    {"LST_POLISH_DRY", "Dry", 0}, {"LST_POLISH_WET", "Wet", 1}, {"LST_POLISH_BOTH", "Dry/Wet", 2}};

using NSettingRows::TKind;

// Row by row, Regular, AR, Thick: a row's first edit carries its label. The chuck pressures'
// edits start at 1.0: the material stores less as invalid and then reads it as its minimum, so
// an edit accepting it would lose the entered value.
const NSettingRows::TSettingRow kRows[] = {
    {.labelKey = "LBL_ROUGH_CHUCK",
     .label = "Roughing",
     .labelControl = "RoughChuckLabel",
     .kind = TKind::Number,
     .key = "EDT_ROUGH_CHUCK",
     .control = "MaterialRoughChuck",
     .parameter = "RoughChuck",
     .decimals = 1,
     .minimum = 1.0,
     .maximum = 20.0,
     .hintKey = "HNT_MATERIAL_ROUGH_CHUCK",
     .hint = "Chuck pressure to use during roughing cycle (lbs, x10).",
     .helpKey = "HLP_MATERIAL_ROUGH_CHUCK",
     .helpTitle = "Roughing Chuck",
     .help = kChuckHelp[0],
     .place = {.column = 0, .slot = 0}},
    {.kind = TKind::Number,
     .key = "EDT_AR_ROUGH_CHUCK",
     .control = "ARRoughChuck",
     .parameter = "ARRoughChuck",
     .decimals = 1,
     .minimum = 1.0,
     .maximum = 20.0,
     .hintKey = "HNT_AR_ROUGH_CHUCK",
     .hint = "Chuck pressure to use for an AR coated lens roughing cycle (lbs, x10).",
     .helpKey = "HLP_AR_ROUGH_CHUCK",
     .helpTitle = "AR Roughing Chuck",
     .help = kChuckHelp[0],
     .place = {.column = 1, .slot = 0}},
    {.kind = TKind::Number,
     .key = "EDT_THICK_ROUGH_CHUCK",
     .control = "ThickRoughChuck",
     .parameter = "ThickRoughChuck",
     .decimals = 1,
     .minimum = 1.0,
     .maximum = 20.0,
     .hintKey = "HNT_THICK_ROUGH_CHUCK",
     .hint = "Chuck pressure to use for a thick lens during roughing cycle (lbs, x10).",
     .helpKey = "HLP_THICK_ROUGH_CHUCK",
     .helpTitle = "Thick Roughing Chuck",
     .help = kChuckHelp[0],
     .place = {.column = 2, .slot = 0}},
    {.labelKey = "LBL_FINISH_CHUCK",
     .label = "Finishing",
     .labelControl = "FinishChuckLabel",
     .kind = TKind::Number,
     .key = "EDT_FINISH_CHUCK",
     .control = "MaterialFinishChuck",
     .parameter = "FinishChuck",
     .decimals = 1,
     .minimum = 1.0,
     .maximum = 20.0,
     .hintKey = "HNT_MATERIAL_FINISH_CHUCK",
     .hint = "Chuck pressure to use during finishing cycles (lbs, x10).",
     .helpKey = "HLP_MATERIAL_FINISH_CHUCK",
     .helpTitle = "Finishing Chuck",
     .help = kChuckHelp[1],
     .place = {.column = 0, .slot = 1}},
    {.kind = TKind::Number,
     .key = "EDT_AR_FINISH_CHUCK",
     .control = "ARFinishChuck",
     .parameter = "ARFinishChuck",
     .decimals = 1,
     .minimum = 1.0,
     .maximum = 20.0,
     .hintKey = "HNT_AR_FINISH_CHUCK",
     .hint = "Chuck pressure to use for an AR coated lens finishing cycle (lbs, x10).",
     .helpKey = "HLP_AR_FINISH_CHUCK",
     .helpTitle = "AR Finishing Chuck",
     .help = kChuckHelp[1],
     .place = {.column = 1, .slot = 1}},
    {.kind = TKind::Number,
     .key = "EDT_THICK_FINISH_CHUCK",
     .control = "ThickFinishChuck",
     .parameter = "ThickFinishChuck",
     .decimals = 1,
     .minimum = 1.0,
     .maximum = 20.0,
     .hintKey = "HNT_THICK_FINISH_CHUCK",
     .hint = "Chuck pressure to use for a thick lens during finishing cycle (lbs, x10).",
     .helpKey = "HLP_THICK_FINISH_CHUCK",
     .helpTitle = "Thick Finishing Chuck",
     .help = kChuckHelp[1],
     .place = {.column = 2, .slot = 1}},
    {.labelKey = "LBL_POLISH",
     .label = "Polish",
     .labelControl = "PolishLabel",
     .kind = TKind::Check,
     .key = "CHK_POLISH",
     .control = "MaterialPolish",
     .parameter = "Polish",
     .hintKey = "HNT_MATERIAL_POLISH",
     .hint = "If checked, polish will be enabled by default for this material.",
     .helpKey = "HLP_MATERIAL_POLISH",
     .helpTitle = "Polish",
     .help = "If checked, the polishing cycle will be\na default for this material.",
     .place = {.column = 0, .slot = 2}},
    {.kind = TKind::Check,
     .key = "CHK_AR_POLISH",
     .control = "ARPolish",
     .parameter = "ARPolish",
     .hintKey = "HNT_AR_POLISH",
     .hint =
         "If checked, polish will be enabled by default for an AR coated lens of this material.",
     .helpKey = "HLP_AR_POLISH",
     .helpTitle = "AR Polish",
     .help = "If checked, the polishing cycle will be\na default for an AR coated lens of this "
             "material.",
     .place = {.column = 1, .slot = 2}},
    {.kind = TKind::Check,
     .key = "CHK_THICK_POLISH",
     .control = "ThickPolish",
     .parameter = "ThickPolish",
     .hintKey = "HNT_THICK_POLISH",
     .hint = "If checked, polish will be enabled by default for a thick lens of this material.",
     .helpKey = "HLP_THICK_POLISH",
     .helpTitle = "Thick Polish",
     .help =
         "If checked, the polishing cycle will be\na default for a thick lens of this material.",
     .place = {.column = 2, .slot = 2}},
    {.labelKey = "LBL_BACK_SAFETY_BEVEL",
     .label = "Back Safety Bevel",
     .labelControl = "SafetyBevelLabel",
     .kind = TKind::Check,
     .key = "CHK_BACK_SAFETY_BEVEL_POLISH",
     .control = "MaterialSafetyBevel",
     .parameter = "BackSB",
     .hintKey = "HNT_BACK_SAFETY_BEVEL",
     .hint = "If checked, safety beveling will be enabled by default for this material.",
     .helpKey = "HLP_BACK_SAFETY_BEVEL",
     .helpTitle = "Safety Bevel",
     .help = "If checked, the safety bevel cycle will be\na default for this material.",
     .place = {.column = 0, .slot = 3}},
    {.kind = TKind::Check,
     .key = "CHK_AR_BACK_SAFETY_BEVEL",
     .control = "ARSafetyBevel",
     .parameter = "ARBackSB",
     .hintKey = "HNT_AR_BACK_SAFETY_BEVEL",
     .hint = "If checked, safety beveling will be enabled by default for an AR coated lens of this "
             "material.",
     .helpKey = "HLP_AR_BACK_SAFETY_BEVEL",
     .helpTitle = "AR Safety Bevel",
     .help = "If checked, the safety bevel cycle will be\na default for an AR coated lens of this "
             "material.",
     .place = {.column = 1, .slot = 3}},
    {.kind = TKind::Check,
     .key = "CHK_THICK_BACK_SAFETY_BEVEL",
     .control = "ThickSafetyBevel",
     .parameter = "ThickBackSB",
     .hintKey = "HNT_THICK_BACK_SAFETY_BEVEL",
     .hint = "If checked, safety beveling will be enabled by default for a thick lens of this "
             "material.",
     .helpKey = "HLP_THICK_BACK_SAFETY_BEVEL",
     .helpTitle = "Thick Safety Bevel",
     .help =
         "If checked, the safety bevel cycle will be\na default for a thick lens of this material.",
     .place = {.column = 2, .slot = 3}},
    {.labelKey = "LBL_FRONT_SAFETY_BEVEL",
     .label = "Front Safety Bevel",
     .labelControl = "FrontSafetyBevelLabel",
     .kind = TKind::Check,
     .key = "CHK_FRONT_SAFETY_BEVEL_POLISH",
     .control = "MaterialFrontSafetyBevel",
     .parameter = "FrontSB",
     .hintKey = "HNT_FRONT_SAFETY_BEVEL",
     .hint = "If checked, front safety beveling will be enabled by default for this material.",
     .helpKey = "HLP_FRONT_SAFETY_BEVEL",
     .helpTitle = "Front Safety Bevel",
     .help = "If checked, the front safety bevel cycle will be\na default for this material.",
     .place = {.column = 0, .slot = 4}},
    {.kind = TKind::Check,
     .key = "CHK_AR_FRONT_SAFETY_BEVEL",
     .control = "ARFrontSafetyBevel",
     .parameter = "ARFrontSB",
     .hintKey = "HNT_AR_FRONT_SAFETY_BEVEL",
     .hint =
         "If checked, front safety beveling will be enabled by default for an AR coated lens of "
         "this material.",
     .helpKey = "HLP_AR_FRONT_SAFETY_BEVEL",
     .helpTitle = "AR Front Safety Bevel",
     .help = "If checked, the front safety bevel cycle will be\na default for an AR coated lens of "
             "this "
             "material.",
     .place = {.column = 1, .slot = 4}},
    {.kind = TKind::Check,
     .key = "CHK_THICK_FRONT_SAFETY_BEVEL",
     .control = "ThickFrontSafetyBevel",
     .parameter = "ThickFrontSB",
     .hintKey = "HNT_THICK_FRONT_SAFETY_BEVEL",
     .hint =
         "If checked, front safety beveling will be enabled by default for a thick lens of this "
         "material.",
     .helpKey = "HLP_THICK_FRONT_SAFETY_BEVEL",
     .helpTitle = "Thick Front Safety Bevel",
     .help = "If checked, the front safety bevel cycle will be\na default for a thick lens of this "
             "material.",
     .place = {.column = 2, .slot = 4}},
    {.labelKey = "LBL_POLISH_METHOD",
     .label = "Polishing Method",
     .labelControl = "PolishMethodLabel",
     .kind = TKind::List,
     .key = "LST_POLISH_METHOD",
     .control = "MaterialPolishMethod",
     .parameter = "PolishMethod",
     .choices = kPolishMethods,
     .hintKey = "HNT_MATERIAL_POLISH_METHOD",
     .hint = "Select the polishing method to use for this material.",
     .helpKey = "HLP_MATERIAL_POLISH_METHOD",
     .helpTitle = "Polish Method",
     .help = "This tells the edger which polishing method\nto use for this material.",
     .place = {.column = 0, .slot = 5}},
    {.kind = TKind::List,
     .key = "LST_AR_POLISH_METHOD",
     .control = "ARPolishMethod",
     .parameter = "ARPolishMethod",
     .choices = kPolishMethods,
     .hintKey = "HNT_AR_POLISH_METHOD",
     .hint = "Select the polishing method to use for an AR coated lens for this material.",
     .helpKey = "HLP_AR_POLISH_METHOD",
     .helpTitle = "AR Polish Method",
     .help = "This tells the edger which polishing method\nto use for an AR coated lens of this "
             "material.",
     .place = {.column = 1, .slot = 5}},
    {.kind = TKind::List,
     .key = "LST_THICK_POLISH_METHOD",
     .control = "ThickPolishMethod",
     .parameter = "ThickPolishMethod",
     .choices = kPolishMethods,
     .hintKey = "HNT_THICK_POLISH_METHOD",
     .hint = "Select the polishing method to use for a thick lens for this material.",
     .helpKey = "HLP_THICK_POLISH_METHOD",
     .helpTitle = "Thick Polish Method",
     .help =
         "This tells the edger which polishing method\nto use for a thick lens of this material.",
     .place = {.column = 2, .slot = 5}},
    {.labelKey = "LBL_LMATID",
     .label = "LMATID",
     .labelControl = "LmatidLabel",
     .kind = TKind::Number,
     .key = "EDT_LMATID",
     .control = "MaterialLmatid",
     .parameter = "Lmatid",
     .decimals = 0,
     .minimum = 0,
     .maximum = 32767,
     .hintKey = "HNT_MATERIAL_LMATID",
     .hint = "Enter the LMATID value to use for this material.",
     .helpKey = "HLP_MATERIAL_LMATID",
     .helpTitle = "LMATID",
     .help = kLmatidHelp,
     .place = {.column = 0, .slot = 6}},
    {.kind = TKind::Number,
     .key = "EDT_AR_LMATID",
     .control = "ARLmatid",
     .parameter = "ARLmatid",
     .decimals = 0,
     .minimum = 0,
     .maximum = 32767,
     .hintKey = "HNT_AR_LMATID",
     .hint = "Enter the LMATID value to use for this material.",
     .helpKey = "HLP_AR_LMATID",
     .helpTitle = "LMATID",
     .help = kLmatidHelp,
     .place = {.column = 1, .slot = 6}},
    {.kind = TKind::Number,
     .key = "EDT_THICK_LMATID",
     .control = "ThickLmatid",
     .parameter = "ThickLmatid",
     .decimals = 0,
     .minimum = 0,
     .maximum = 32767,
     .hintKey = "HNT_THICK_LMATID",
     .hint = "Enter the LMATID value to use for this material.",
     .helpKey = "HLP_THICK_LMATID",
     .helpTitle = "LMATID",
     .help = kLmatidHelp,
     .place = {.column = 2, .slot = 6}},
    {.labelKey = "LBL_TRIGGER_THICK",
     .label = "Trigger Thick",
     .labelControl = "TriggerLabel",
     .kind = TKind::Number,
     .key = "EDT_THICK_TRIGGER",
     .control = "ThickTrigger",
     .parameter = "ThickTrigger",
     .decimals = 1,
     .minimum = 0,
     .maximum = 30.0,
     .hintKey = "HNT_THICK_TRIGGER",
     .hint = "Enter thickness in MM when material should be treated as thick.",
     .helpKey = "HLP_THICK_TRIGGER",
     .helpTitle = "Thick Trigger",
     .help = "Enter the thickness in MM when the material should\n"
             "be treated as thick.  The Thick settings will then be\n"
             "applied if any part of the lens is thicker than the value.",
     .place = {.column = 2, .slot = 7}},
    {.labelKey = "LBL_ROUGH_FEED_PER",
     .label = "Rough Feed Percent",
     .labelControl = "RoughFeedPercentLabel",
     .kind = TKind::Number,
     .key = "EDT_ROUGH_FEED_PERCENT",
     .control = "MaterialRoughFeedPercent",
     .parameter = "RoughFeedPercent",
     .decimals = 0,
     .minimum = 0,
     .maximum = 100,
     .hintKey = "HNT_ROUGH_FEED_PERCENT",
     .hint = "Percentage of normal feed value to be applied during roughing.",
     .helpKey = "HLP_ROUGH_FEED_PERCENT",
     .helpTitle = "Rough Feed Percent",
     .help = kFeedHelp[0],
     .place = {.column = 0, .slot = 8}},
    {.kind = TKind::Number,
     .key = "EDT_AR_ROUGH_FEED_PERCENT",
     .control = "ARRoughFeedPercent",
     .parameter = "ARRoughFeedPercent",
     .decimals = 0,
     .minimum = 0,
     .maximum = 100,
     .hintKey = "HNT_AR_ROUGH_FEED_PERCENT",
     .hint = "Percentage of normal feed value to be applied when roughing an AR coated lens.",
     .helpKey = "HLP_AR_ROUGH_FEED_PERCENT",
     .helpTitle = "AR Rough Feed Percent",
     .help = kFeedHelp[1],
     .place = {.column = 1, .slot = 8}},
    {.kind = TKind::Number,
     .key = "EDT_THICK_ROUGH_FEED_PERCENT",
     .control = "ThickRoughFeedPercent",
     .parameter = "ThickRoughFeedPercent",
     .decimals = 0,
     .minimum = 0,
     .maximum = 100,
     .hintKey = "HNT_THICK_ROUGH_FEED_PERCENT",
     .hint = "Percentage of normal feed value to be applied when roughing a thick lens.",
     .helpKey = "HLP_THICK_ROUGH_FEED_PERCENT",
     .helpTitle = "Thick Rough Feed Percent",
     .help = kFeedHelp[2],
     .place = {.column = 2, .slot = 8}},
    {.labelKey = "LBL_ROUGH_SPEED_PER",
     .label = "Rough Speed Percent",
     .labelControl = "RoughSpeedPercentLabel",
     .kind = TKind::Number,
     .key = "EDT_ROUGH_SPEED_PERCENT",
     .control = "MaterialRoughSpeedPercent",
     .parameter = "RoughSpeedPercent",
     .decimals = 0,
     .minimum = 0,
     .maximum = 100,
     .hintKey = "HNT_ROUGH_SPEED_PERCENT",
     .hint = "Percentage of normal speed value to be applied during roughing.",
     .helpKey = "HLP_ROUGH_SPEED_PERCENT",
     .helpTitle = "Rough Speed Percent",
     .help = kSpeedHelp[0],
     .place = {.column = 0, .slot = 9}},
    {.kind = TKind::Number,
     .key = "EDT_AR_ROUGH_SPEED_PERCENT",
     .control = "ARRoughSpeedPercent",
     .parameter = "ARRoughSpeedPercent",
     .decimals = 0,
     .minimum = 0,
     .maximum = 100,
     .hintKey = "HNT_AR_ROUGH_SPEED_PERCENT",
     .hint = "Percentage of normal speed value to be applied when roughing an AR coated lens.",
     .helpKey = "HLP_AR_ROUGH_SPEED_PERCENT",
     .helpTitle = "AR Rough Speed Percent",
     .help = kSpeedHelp[1],
     .place = {.column = 1, .slot = 9}},
    {.kind = TKind::Number,
     .key = "EDT_THICK_ROUGH_SPEED_PERCENT",
     .control = "ThickRoughSpeedPercent",
     .parameter = "ThickRoughSpeedPercent",
     .decimals = 0,
     .minimum = 0,
     .maximum = 100,
     .hintKey = "HNT_THICK_ROUGH_SPEED_PERCENT",
     .hint = "Percentage of normal speed value to be applied when roughing a thick lens.",
     .helpKey = "HLP_THICK_ROUGH_SPEED_PERCENT",
     .helpTitle = "Thick Rough Speed Percent",
     .help = kSpeedHelp[2],
     .place = {.column = 2, .slot = 9}},
    {.labelKey = "LBL_CARVE_SPEED_PER",
     .label = "Carve Speed Percent",
     .labelControl = "CarveSpeedPercentLabel",
     .kind = TKind::Number,
     .key = "EDT_CARVE_SPEED_PERCENT",
     .control = "MaterialCarveSpeedPercent",
     .parameter = "CarveSpeedPercent",
     .decimals = 0,
     .minimum = 0,
     .maximum = 100,
     .hintKey = "HNT_CARVE_SPEED_PERCENT",
     .hint = "Percentage of normal speed value to be applied during carving.",
     .helpKey = "HLP_CARVE_SPEED_PERCENT",
     .helpTitle = "Carve Speed Percent",
     .help = kSpeedHelp[0],
     .place = {.column = 0, .slot = 10}},
    {.kind = TKind::Number,
     .key = "EDT_AR_CARVE_SPEED_PERCENT",
     .control = "ARCarveSpeedPercent",
     .parameter = "ARCarveSpeedPercent",
     .decimals = 0,
     .minimum = 0,
     .maximum = 100,
     .hintKey = "HNT_AR_CARVE_SPEED_PERCENT",
     .hint = "Percentage of normal speed value to be applied when carving an AR coated lens.",
     .helpKey = "HLP_AR_CARVE_SPEED_PERCENT",
     .helpTitle = "AR Carve Speed Percent",
     .help = kSpeedHelp[1],
     .place = {.column = 1, .slot = 10}},
    {.kind = TKind::Number,
     .key = "EDT_THICK_CARVE_SPEED_PERCENT",
     .control = "ThickCarveSpeedPercent",
     .parameter = "ThickCarveSpeedPercent",
     .decimals = 0,
     .minimum = 0,
     .maximum = 100,
     .hintKey = "HNT_THICK_CARVE_SPEED_PERCENT",
     .hint = "Percentage of normal speed value to be applied when carving a thick lens.",
     .helpKey = "HLP_THICK_CARVE_SPEED_PERCENT",
     .helpTitle = "Thick Carve Speed Percent",
     .help = kSpeedHelp[2],
     .place = {.column = 2, .slot = 10}},

};

}  // namespace

// Hands out a view of the static table, so nothing is copied and the span stays valid while the
// program runs. Build, ShowMaterial and StoreMaterial walk this same table, which is why a new
// setting needs a row here and a free cell in the grid, but no code of its own in those methods.
std::span<const NSettingRows::TSettingRow> GeneralRows() {
    return kRows;
}

bool TakesEntry(const CDoubleEditItem& item) {
    const double value = item.GetValue();
    return item.GetMinimum() <= value && value <= item.GetMaximum();
}

}  // namespace NMaterialPages

using NSettingRows::TKind;
using NSettingRows::TSettingRow;

namespace {

// Pixel geometry of the grid. The column heads start at 4 and are 24 high, so they end at 28,
// above the first row at 34. A row's edits are 27 high and the step is 37, which leaves a gap of
// 10 between rows; the separator lines drawn by Build have to fit into that gap.
constexpr int kHeaderTop = 4;
constexpr int kFirstRowTop = 34;
constexpr int kRowStep = 37;
// Left edges of the Regular, AR and Thick columns, indexed by a row's place.column. Edits are 100
// wide and the columns 130 apart, so 30 pixels stay free between them. The row labels run from 160
// to 365 and so end just before the first column at 370.
constexpr int kColumnLeft[] = {370, 500, 630};
constexpr const char* kColumnPrefix[] = {"Material", "AR", "Thick"};

// Group labels: key, text, first row, rows spanned.
struct TGroup {
    // Becomes the label's Qt object name, by which style sheets and findChild can address it; it
    // is not displayed.
    const char* name;
    const char* key;
    const char* text;
    // Counted in grid slots, the same numbers as place.slot in the settings table.
    int firstRow;
    int rows;
};
// The groups follow one another without a gap: slots 0-1, 2-4, 5, 6 and 7-10, eleven in all.
// Moving, inserting or removing a slot in the settings table means adjusting firstRow and rows
// here too, or the captions and separators end up beside the wrong settings.
constexpr TGroup kGroups[] = {
    {"ChuckPressureLabel", "LBL_CHUCK_PRESSURE", "Chuck Pressure", 0, 2},
    {"MatDefaultOptLabel", "LBL_MAT_DEFAULT_OPT", "Material Default Options", 2, 3},
    {"PolishingLabel", "LBL_POLISHING", "Polishing", 5, 1},
    {"DCSOMALabel", "LBL_DCSOMA", "DSC / OMA", 6, 1},
    {"ProcessSettingsLabel", "LBL_PROCESS_SETTINGS", "Process Settings", 7, 4},
};

// Converts a grid slot to the y coordinate of its top edge: slot 0 gives 34, slot 5 gives 34 + 5 *
// 37 = 219 and the last slot, 10, gives 404. Labels, edits and separators take their height from
// here, which keeps them aligned.
int RowTop(int row) {
    return kFirstRowTop + row * kRowStep;
}

}  // namespace

// The list group is created in the initializer list because Build, called from the body, already
// passes it to the polishing entries and list edits. The status bar is handed on to the hint
// lines.
TMaterialGeneralFrame::TMaterialGeneralFrame(QWidget* parent, TStatusBar* status)
    : QWidget(parent), mPolishMethods(std::make_unique<CListGroup>()) {
    setObjectName("GeneralFrame");
    Build(status);
}

// Defaulted here and not in the class, because destroying the unique_ptr needs the complete
// CListGroup type, which a header may merely forward declare.
TMaterialGeneralFrame::~TMaterialGeneralFrame() = default;

// Creates the widgets and items in an order set by what depends on what: hints and helps first,
// since the edits' constructors take them, then labels and polishing entries, then the edits. It
// is meant to run once per frame, from the constructor; a second run would append another set of
// items to the member lists.
void TMaterialGeneralFrame::Build(TStatusBar* status) {
    const auto rows = NMaterialPages::GeneralRows();
    // Hints and helps, row by row, column by column.
    std::array<std::array<CHintLine*, kColumns>, kRows> hints{};
    // Both grids start out filled with null pointers, because not every cell has a setting: slot
    // 7, the thick trigger, exists in the Thick column alone.
    std::array<std::array<CHelpBox*, kColumns>, kRows> helps{};
    for (const TSettingRow& row : rows) {
        // Slot and column are used as array indexes without a check, here and in the other
        // methods. A table row must therefore stay below kRows and kColumns, and no two rows may
        // share a cell, since the later one would replace the earlier one's pointers.
        const int r = row.place.slot;
        const int c = row.place.column;
        hints[r][c] = new CHintLine(row.hintKey, status);
        hints[r][c]->SetText(QString::fromUtf8(row.hint));
        helps[r][c] = new CHelpBox(row.helpKey);
        helps[r][c]->SetTexts(QString::fromUtf8(row.helpTitle), QString::fromUtf8(row.help));
        // The local grids vanish when Build returns; this list keeps the pointers so that
        // AppendItems can pass them on.
        mHelpItems.push_back(hints[r][c]);
        mHelpItems.push_back(helps[r][c]);
    }
    // Labels: column heads, groups, row labels (the polishing methods' entries after theirs).
    const char* heads[][3] = {{"RegularLabel", "LBL_REGULAR", "Regular"},
                              {"ARLabel", "LBL_AR", "AR"},
                              {"ThickLabel", "LBL_THICK", "Thick"}};
    // The heads array follows the column order of kColumnLeft, so index c picks the text and the
    // position together.
    for (int c = 0; c < kColumns; ++c) {
        auto* label = new QLabel(QString::fromUtf8(heads[c][2]), this);
        label->setObjectName(heads[c][0]);
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(kColumnLeft[c], kHeaderTop, 100, 24);
        mLabelItems.push_back(new CLabelItem(heads[c][1], label, label->text()));
    }
    for (const TGroup& group : kGroups) {
        auto* label = new QLabel(QString::fromUtf8(group.text), this);
        label->setObjectName(group.name);
        label->setWordWrap(true);
        // The label spans its whole group less the gap after the last row. Two rows give 2 * 37 -
        // 10 = 64 pixels, which is exactly from the top of the first row's edit to the bottom of
        // the second's. With the vertical centring below, the caption sits in the middle of its
        // rows.
        label->setGeometry(6, RowTop(group.firstRow), 150, group.rows * kRowStep - 10);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        mLabelItems.push_back(new CLabelItem(group.key, label, label->text()));
        // The first group gets no separator, as the column heads stand above it. For the others
        // the line falls into the gap between rows: the group at slot 2 starts at 108, so its line
        // is at 102, while the edits of slot 1 end at 71 + 27 = 98.
        if (group.firstRow > 0) {
            auto* line = new QFrame(this);
            line->setFrameShape(QFrame::HLine);
            line->setGeometry(6, RowTop(group.firstRow) - 6, 730, 2);
        }
    }
    for (const TSettingRow& row : rows) {
        // A null labelKey marks the AR and Thick cells of a row that is already labelled by its
        // first cell. Skipping them also matters for the choices further down: the three polishing
        // method rows all refer to kPolishMethods, yet just the labelled one gets as far as adding
        // entries, so the shared group receives three entries and not nine.
        if (row.labelKey == nullptr) {
            continue;
        }
        auto* label = new QLabel(QString::fromUtf8(row.label), this);
        label->setObjectName(row.labelControl);
        label->setGeometry(160, RowTop(row.place.slot), 205, 27);
        mLabelItems.push_back(new CLabelItem(row.labelKey, label, label->text()));
        // Rows that aren't lists give no choices in the table, so this loop does nothing for them.
        // The entries join the group before any list edit is created on it.
        for (const NSettingRows::TChoice& choice : row.choices) {
            mLabelItems.push_back(new CListEntry(choice.key, QString::fromUtf8(choice.text),
                                                 choice.value, mPolishMethods.get(), 100, 27));
        }
    }
    // The edits, row by row, Regular, AR, Thick.
    for (const TSettingRow& row : rows) {
        const int r = row.place.slot;
        const int c = row.place.column;
        const QRect where(kColumnLeft[c], RowTop(r), 100, 27);
        CTextItem* item = nullptr;
        // The kind chosen here fixes the real types behind mControls and mEdits. ShowMaterial and
        // StoreMaterial cast back by the same row.kind with static_cast and no check at run time,
        // so a new kind or another widget class has to be handled in all three places.
        if (row.kind == TKind::Check) {
            auto* box = new QCheckBox(this);
            box->setObjectName(row.control);
            // A check box is narrower than an edit, so it is moved in by 40 to stand near the
            // middle of the 100 wide column, under the centred head.
            box->setGeometry(kColumnLeft[c] + 40, RowTop(r), 24, 27);
            item = new CCheckEditItem(row.key, box, &mFlags[r][c], hints[r][c], helps[r][c]);
            mControls[r][c] = box;
        } else {
            auto* edit = new QLineEdit(this);
            edit->setObjectName(row.control);
            edit->setGeometry(where);
            edit->setAlignment(Qt::AlignRight);
            if (row.kind == TKind::List) {
                TChangeCallback changed;
                // Just the regular list gets a callback; AR and Thick receive an empty one.
                // PolishMethodChanged can therefore set those two without being called again
                // through them.
                if (c == 0) {
                    changed = [this](QWidget*, uint16_t key) { PolishMethodChanged(key); };
                }
                item = new CListEditItem(row.key, edit, &mFlags[r][c], mPolishMethods.get(),
                                         hints[r][c], helps[r][c], changed);
                // The AR and Thick methods follow the regular one.
                edit->setEnabled(c == 0);
            } else {
                // The item takes the address of a pointer to the number, not of the number itself.
                // Both the pointer and the number are kept in members, because a local pointer
                // would be gone once Build returns while the item still refers to it.
                mNumberRefs[r][c] = &mNumbers[r][c];
                item = new CDoubleEditItem(row.key, edit, &mNumberRefs[r][c], row.minimum,
                                           row.maximum, row.decimals, hints[r][c], helps[r][c]);
            }
            mControls[r][c] = edit;
        }
        // Stored twice for two uses: by cell for loading and storing, and in table order for
        // AppendItems and FindItem.
        mEdits[r][c] = item;
        mEditItems.push_back(item);
    }
}

// Adds the frame's items after whatever the list already holds: hints and helps, then labels with
// the polishing entries, then edits. The pointers are copied, so the caller's list and the frame
// refer to the same objects.
void TMaterialGeneralFrame::AppendItems(TItemList& list) const {
    list.insert(list.end(), mHelpItems.begin(), mHelpItems.end());
    list.insert(list.end(), mLabelItems.begin(), mLabelItems.end());
    list.insert(list.end(), mEditItems.begin(), mEditItems.end());
}

// Searches the edits alone, so the key of a label, hint, help or polishing entry gives nullptr, as
// does an unknown key. With duplicate keys the first in table order would win.
CTextItem* TMaterialGeneralFrame::FindItem(const std::string& key) const {
    for (CTextItem* item : mEditItems) {
        if (item->GetKey() == key) {
            return item;
        }
    }
    return nullptr;
}

// Fills each cell from the parameter named in its row and records the baseline that StoreMaterial
// compares against. A parameter the material doesn't have is shown as 0, an unticked box or choice
// value 0. The parameter is cast by the row's kind, so a Number row must name an NDoubleParam and
// the Check and List rows an NIntParam. It ends by enabling or disabling controls to suit the
// material.
void TMaterialGeneralFrame::ShowMaterial(const NMaterial& material) {
    for (const TSettingRow& row : NMaterialPages::GeneralRows()) {
        const int r = row.place.slot;
        const int c = row.place.column;
        CTextItem* item = mEdits[r][c];
        NParam* param = material.FindValue(row.parameter);
        switch (row.kind) {
            case TKind::Number: {
                auto* number = static_cast<NDoubleParam*>(param);
                // The number goes into the member the item is bound to, and LoadValue then brings
                // it into the edit. The order matters: loading first would display the previous
                // material's number.
                mNumbers[r][c] = number != nullptr ? number->GetValue() : 0.0;
                item->LoadValue();
                // The text is read back after loading, so the baseline is what the edit really
                // displays, in its own formatting, and not the number behind it.
                mShownTexts[r][c] = static_cast<QLineEdit*>(mControls[r][c])->text();
                break;
            }
            case TKind::Check: {
                auto* flag = static_cast<NIntParam*>(param);
                // Any nonzero value counts as ticked and is reduced to 1, in the flag and in the
                // baseline alike. A stored 2 thus appears ticked with baseline 1, and since an
                // untouched box also yields 1 on storing, the 2 stays in the material.
                mFlags[r][c] = flag != nullptr && flag->GetValue() != 0 ? 1 : 0;
                mShownFlags[r][c] = mFlags[r][c];
                static_cast<CCheckEditItem*>(item)->SetChecked(mFlags[r][c]);
                break;
            }
            default: {
                auto* method = static_cast<NIntParam*>(param);
                // Unlike a check box, a list keeps the integer as it is, because 0, 1 and 2 stand
                // for different methods.
                mShownFlags[r][c] = method != nullptr ? method->GetValue() : 0;
                mFlags[r][c] = mShownFlags[r][c];
                static_cast<CListEditItem*>(item)->SetValue(mShownFlags[r][c]);
                break;
            }
        }
    }
    // A pattern has only its regular values; its regular polishing method is fixed too.
    const bool pattern = material.mName.GetValue() == "Pattern";
    // The enabled state carries over from one material to the next, so it is set in both
    // directions: after a pattern, an ordinary material gets its AR and Thick edits back. The
    // thick trigger lies in the Thick column and is therefore disabled for a pattern as well.
    // Regular edits outside the polishing method row are left alone.
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            QWidget* control = mControls[r][c];
            // Cells without a setting have no control, such as the Regular and AR cells beside the
            // thick trigger.
            if (control == nullptr) {
                continue;
            }
            if (r == kPolishMethodRow) {
                if (c == 0) {
                    control->setEnabled(!pattern);
                } else if (pattern) {
                    // There is no matching enable for AR and Thick here: Build disabled these two
                    // lists, and they are to stay so for every material, as their value comes from
                    // the regular list.
                    control->setEnabled(false);
                }
            } else if (c > 0) {
                control->setEnabled(!pattern);
            }
        }
    }
}

// Writes back just the cells that differ from what ShowMaterial displayed, and moves the baseline
// along with each write, so storing twice in a row changes nothing more. The material should be
// the one last shown; with another one, the user's changes would go into it while its remaining
// values stayed untouched. A null material is ignored, and so is a parameter the material lacks.
void TMaterialGeneralFrame::StoreMaterial(NMaterial* material) {
    if (material == nullptr) {
        return;
    }
    for (const TSettingRow& row : NMaterialPages::GeneralRows()) {
        const int r = row.place.slot;
        const int c = row.place.column;
        CTextItem* item = mEdits[r][c];
        NParam* param = material->FindValue(row.parameter);
        if (param == nullptr) {
            continue;
        }
        if (row.kind == TKind::Number) {
            // Texts are compared instead of numbers because an edit may display fewer digits than
            // the material holds. A feed of 87.5 in an edit with 0 decimals can't show its
            // fraction; writing the displayed number back would lose it although the user had
            // typed nothing.
            if (static_cast<QLineEdit*>(mControls[r][c])->text() == mShownTexts[r][c]) {
                continue;
            }
            auto* number = static_cast<CDoubleEditItem*>(item);
            // A refused entry leaves both the material and the baseline as they were. The text
            // still differs from the baseline, so the next store looks at it again and takes it
            // once it has been corrected.
            if (!NMaterialPages::TakesEntry(*number)) {
                continue;
            }
            static_cast<NDoubleParam*>(param)->SetValue(number->GetValue());
            mShownTexts[r][c] = static_cast<QLineEdit*>(mControls[r][c])->text();
            continue;
        }
        int32_t value = mFlags[r][c];
        // A check box is asked for its current state directly; a list's value comes from the flag
        // its item was bound to in Build.
        if (row.kind == TKind::Check) {
            value = static_cast<CCheckEditItem*>(item)->IsChecked() ? 1 : 0;
        }
        if (value != mShownFlags[r][c]) {
            static_cast<NIntParam*>(param)->SetValue(value);
            mShownFlags[r][c] = value;
        }
    }
}

// Runs when the regular polishing method changes. The owner's callback, if one is set, is called
// first and for any key, so at that moment the AR and Thick lists still hold their former values.
// With key 0 nothing more happens.
void TMaterialGeneralFrame::PolishMethodChanged(uint16_t key) {
    if (mPolishMethodChanged) {
        mPolishMethodChanged();
    }
    if (key != 0) {
        for (int c = 1; c < kColumns; ++c) {
            // Copies the regular value into columns 1 and 2. It is read from mFlags, so the
            // regular item must have updated its flag before calling back. The cast holds as long
            // as kPolishMethodRow matches the slot of the list rows in the settings table, which
            // is 5; moving those rows means changing both. If the regular method goes from Dry to
            // Dry/Wet, for instance, both followers are set to 2.
            static_cast<CListEditItem*>(mEdits[kPolishMethodRow][c])
                ->SetValue(mFlags[kPolishMethodRow][0]);
        }
    }
}
