// The cycle pages' number rows of the material screen, with the record parameters they exchange.
#include <string>
#include <utility>
#include <vector>

#include "UI/Items/SettingRows.h"
#include "UI/Material/MaterialCyclePage.h"

namespace NMaterialPages {

namespace {

using NSettingRows::TKind;

// Each row's working copy numbers it (the page's special rows are told by it); its place is its
// group box and the slot in it. The first-cut feed's edit starts at 0.001, where its parameter's
// valid range starts: a value below would be stored invalid and read back as the minimum.
const NSettingRows::TSettingRow kCycleRowTable[] = {
    {.labelKey = "LBL_TOOL_RPM",
     .label = "Tool RPM x1000",
     .labelControl = "ToolRPMLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_TOOL_RPM",
     .control = "MaterialToolRPM",
     .parameter = "MotorRPM",
     .copy = 2,
     .decimals = 0,
     .minimum = 5,
     .maximum = 30,
     .hintKey = "HNT_TOOL_RPM",
     .hint = "Cycle feed rate in m/min.",
     .helpKey = "HLP_TOOL_RPM",
     .helpTitle = "Tool RPM",
     .help = "Specifies the Rotational Speed of the Tool. For Cutter & Polsiher the valid range is "
             ": 5-20  "
             "RPM, for all other tools the valid range is 5-30 RPM ",
     .place = {.page = kGeneralGroup, .slot = 1}},
    {.labelKey = "LBL_TAKE_OFF",
     .label = "Take Off (mm)",
     .labelControl = "TakeOffLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_TAKE_OFF",
     .control = "MaterialTakeOff",
     .parameter = "RoughDifferential",
     .copy = 3,
     .decimals = 2,
     .minimum = 0.01,
     .maximum = 10,
     .hintKey = "HNT_TAKE_OFF",
     .hint = "Take off in m/min.",
     .helpKey = "HNT_TAKE_OFF",
     .helpTitle = "Take off",
     .help = "Specifies the amount of Material that will be removed during the complete phase. "
             "Number is  "
             "radial. The valid range is: 0.01-10.00",
     .place = {.page = kGeneralGroup, .slot = 2}},
    {.labelKey = "LBL_SPIRAL_FEED",
     .label = "Feed (mm/rot)",
     .labelControl = "SpiralFeedLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_SPIRAL_FEED",
     .control = "MaterialSpiralFeed",
     .parameter = "Feed",
     .copy = 5,
     .decimals = 3,
     .minimum = 0.001,
     .maximum = 20,
     .hintKey = "HNT_SPIRAL_FEED",
     .hint = "",
     .helpKey = "HLP_SPIRAL_FEED",
     .helpTitle = "Spiral feed",
     .help = "Specifies the maximum amount of material to be removed per revolution of the lens.  "
             "Number "
             "is  radial.  The valid range is: 0.001-20.00",
     .place = {.page = kSpiralGroup, .slot = 0}},
    {.labelKey = "LBL_SPIRAL_SPEED",
     .label = "Speed (m/min)",
     .labelControl = "SpiralSpeedLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_SPIRAL_SPEED",
     .control = "MaterialSpiralSpeed",
     .parameter = "FeedRate",
     .copy = 6,
     .decimals = 2,
     .minimum = 0.1,
     .maximum = 15,
     .hintKey = "HNT_SPIRAL_SPEED",
     .hint = "",
     .helpKey = "HNT_SPIRAL_SPEED",
     .helpTitle = "Spiral speed",
     .help = "Specifies the Linear Speed of the Tool on the lens. The valid range is: 0.10-15.00 ",
     .place = {.page = kSpiralGroup, .slot = 1}},
    {.labelKey = "LBL_TWO_PHASES_SKIM_CUT_TAKE_OFF",
     .label = "Skim Cut Take-Off X(mm)",
     .labelControl = "TwoPhasesSkimCutTakeOffLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_SKIM_CUT_TAKE_OFF",
     .control = "MaterialTwoPhasesSkimCutTakeOff",
     .parameter = "FinalShapeBuffer",
     .copy = 30,
     .decimals = 6,
     .minimum = 0.000001,
     .maximum = 20,
     .hintKey = "HNT_TWO_PHASES_SKIM_CUT_TAKE_OFF",
     .hint = "",
     .helpKey = "HNT_TWO_PHASES_SKIM_CUT_TAKE_OFF",
     .helpTitle = "Two phases skim cut take off",
     .help =
         "Specifies the amount of Material that will be removed during the Skim Cut (in X-Axis "
         "direction). Number is radial and cannot exceed the total Take-Off. The valid range is: "
         "0.000001-20.000000",
     .place = {.page = kTwoPhasesGroup, .slot = 0}},
    {.labelKey = "LBL_TWO_PHASES_SKIM_CUT_Z_OFFSET",
     .label = "Skim Cut Take-Off Z(mm)",
     .labelControl = "TwoPhasesSkimCutZOffsetLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_SKIM_CUT_Z_OFFSET",
     .control = "MaterialTwoPhasesSkimCutZOffset",
     .parameter = "FinalShapeZBuffer",
     .copy = 31,
     .decimals = 6,
     .minimum = 0.000001,
     .maximum = 20,
     .hintKey = "HNT_TWO_PHASES_SKIM_CUT_Z_OFFSET",
     .hint = "",
     .helpKey = "HNT_TWO_PHASES_SKIM_CUT_Z_OFFSET",
     .helpTitle = "Two phases skim cut Z offset",
     .help =
         "Specifies the amount of Material that will be left over after the Skim Cut (in Z-Axis "
         "direction). The valid range is: 0.000001-20.000000",
     .place = {.page = kTwoPhasesGroup, .slot = 1}},
    {.labelKey = "LBL_TWO_PHASES_FIRST_CUT_FEED",
     .label = "First Cut Feed (mm/rot)",
     .labelControl = "TwoPhasesFirstCutFeedLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_FIRST_CUT_FEED",
     .control = "MaterialTwoPhasesFirstCutFeed",
     .parameter = "PhaseOneFeed",
     .copy = 32,
     .decimals = 4,
     .minimum = 0.001,
     .maximum = 20,
     .hintKey = "HNT_TWO_PHASES_FIRST_CUT_FEED",
     .hint = "",
     .helpKey = "HNT_TWO_PHASES_FIRST_CUT_FEED",
     .helpTitle = "First Cut Feed",
     .help = "Specifies the maximum amount of material to be removed per revolution of the lens "
             "during the "
             "First Cut. \nNumber is  radial.  The valid range is: 0.001-20.000",
     .place = {.page = kTwoPhasesGroup, .slot = 2}},
    {.labelKey = "LBL_TWO_PHASES_FIRST_CUT_SPEED",
     .label = "First Cut Speed (m/min)",
     .labelControl = "TwoPhasesFirstCutSpeedLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_FIRST_CUT_SPEED",
     .control = "MaterialTwoPhasesFirstCutSpeed",
     .parameter = "PhaseOneSpeed",
     .copy = 33,
     .decimals = 2,
     .minimum = 0.1,
     .maximum = 15,
     .hintKey = "HNT_TWO_PHASES_FIRST_CUT_SPEED",
     .hint = "",
     .helpKey = "HNT_TWO_PHASES_FIRST_CUT_SPEED",
     .helpTitle = "First Cut Speed",
     .help = "Specifies the Linear Speed of the Tool on the lens for the First Cut. The valid "
             "range is: "
             "0.10-15.00 ",
     .place = {.page = kTwoPhasesGroup, .slot = 3}},
    {.labelKey = "LBL_TWO_PHASES_SKIM_CUT_FEED",
     .label = "Skim Cut Feed (mm/rot)",
     .labelControl = "TwoPhasesSkimCutFeedLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_SKIM_CUT_FEED",
     .control = "MaterialTwoPhasesSkimCutFeed",
     .parameter = "PhaseTwoFeed",
     .copy = 34,
     .decimals = 3,
     .minimum = 0.001,
     .maximum = 20,
     .hintKey = "HNT_TWO_PHASES_SKIM_CUT_FEED",
     .hint = "",
     .helpKey = "HNT_TWO_PHASES_SKIM_CUT_FEED",
     .helpTitle = "Skim Cut Feed",
     .help = "Specifies the maximum amount of material to be removed per revolution of the lens "
             "during the "
             "Skim Cut. \nNumber is  radial. The valid range is: 0.001-20.000",
     .place = {.page = kTwoPhasesGroup, .slot = 4}},
    {.labelKey = "LBL_TWO_PHASES_SKIM_CUT_SPEED",
     .label = "Skim Cut Speed (m/min)",
     .labelControl = "TwoPhasesSkimCutSpeedLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_SKIM_CUT_SPEED",
     .control = "MaterialTwoPhasesSkimCutSpeed",
     .parameter = "PhaseTwoSpeed",
     .copy = 35,
     .decimals = 2,
     .minimum = 0.1,
     .maximum = 15,
     .hintKey = "HNT_TWO_PHASES_SKIM_CUT_SPEED",
     .hint = "",
     .helpKey = "HNT_TWO_PHASES_SKIM_CUT_SPEED",
     .helpTitle = "Two phases skim cut feed",
     .help =
         "Specifies the Linear Speed of the Tool on the lens for the Skim Cut. The valid range is: "
         "0.10-15.00",
     .place = {.page = kTwoPhasesGroup, .slot = 5}},
    {.label = "Widening Feed (mm/rot)",
     .labelControl = "WideningFeedLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_WIDENING_FEED",
     .control = "MaterialWideningFeed",
     .parameter = "WideningFeed",
     .copy = 36,
     .decimals = 2,
     .minimum = 0.01,
     .maximum = 0.5,
     .hintKey = "HNT_WIDENING_FEED",
     .hint = "",
     .helpKey = "HNT_WIDENING_FEED",
     .helpTitle = "Widening feed [mm]",
     .help =
         "Specifies the maximum amount of Z-Axis movement per revolution of the lens. This is only "
         "applied if the requested Groove Width exceeds the Tool's flute width. The valid range "
         "is: "
         "0.01-0.50",
     .place = {.page = kWideningGroup, .slot = 0}},
    {.labelKey = "LBL_SPIRAL_IN_DISTANCE",
     .label = "Distance (mm)",
     .labelControl = "SpiralInDistanceLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_SPIRAL_IN_DISTANCE",
     .control = "MaterialSpiralInDistance",
     .parameter = "StartDistance",
     .copy = 37,
     .decimals = 2,
     .minimum = 0,
     .maximum = 10,
     .hintKey = "HNT_SPIRAL_IN_DISTANCE",
     .hint = "",
     .helpKey = "HNT_SPIRAL_IN_DISTANCE",
     .helpTitle = "Spiral in distance",
     .help =
         "Specifies the radial offset between the Start Point of the cutting phase and the first "
         "Contact Point between tool and lens. The valid range is: 0.00-10.00",
     .place = {.page = kSpiralInGroup, .slot = 0}},
    {.labelKey = "LBL_SPIRAL_IN_SPEED",
     .label = "Speed (m/min)",
     .labelControl = "SpiralInSpeedLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_SPIRAL_IN_SPEED",
     .control = "MaterialSpiralInSpeed",
     .parameter = "StartSpeed",
     .copy = 38,
     .decimals = 2,
     .minimum = 0,
     .maximum = 15,
     .hintKey = "HNT_SPIRAL_IN_SPEED",
     .hint = "",
     .helpKey = "HNT_SPIRAL_IN_SPEED",
     .helpTitle = "Spiral in speed",
     .help =
         "Specifies the radial offset between the Start Point of the cutting phase and the first "
         "Contact Point between tool and lens.  The valid range is: 0.00-15.00",
     .place = {.page = kSpiralInGroup, .slot = 1}},
    {.labelKey = "LBL_SPIRAL_IN_ANGLE",
     .label = "Angle (deg)",
     .labelControl = "SpiralInAngleLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_SPIRAL_IN_ANGLE",
     .control = "MaterialSpiralInAngle",
     .parameter = "StartAngle",
     .copy = 39,
     .decimals = 1,
     .minimum = 0,
     .maximum = 720,
     .hintKey = "HNT_SPIRAL_IN_ANGLE",
     .hint = "",
     .helpKey = "HNT_SPIRAL_IN_ANGLE",
     .helpTitle = "Spiral in angle",
     .help = "Specifies the angular offset between the Start Point and the Contact Point. The "
             "valid range "
             "is: 0.0-720.0",
     .place = {.page = kSpiralInGroup, .slot = 2}},
    {.labelKey = "LBL_SPIRAL_IN_CONTACT_ANGLE",
     .label = "Contact Angle (deg)",
     .labelControl = "SpiralInContactAngleLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_SPIRAL_IN_CONTACT_ANGLE",
     .control = "MaterialSpiralInContactAngle",
     .parameter = "EntryAngle",
     .copy = 40,
     .decimals = 1,
     .minimum = 0,
     .maximum = 360,
     .hintKey = "HNT_SPIRAL_IN_CONTACT_ANGLE",
     .hint = "",
     .helpKey = "HNT_SPIRAL_IN_CONTACT_ANGLE",
     .helpTitle = "Spiral in contact angle",
     .help = "Specifies the shape angle where the first and last Contact Point is made between "
             "tool and "
             "lens.  The valid range is: 0.0-360.0",
     .place = {.page = kSpiralInGroup, .slot = 3}},
    {.labelKey = "LBL_SPIRAL_OUT_DISTANCE",
     .label = "Distance (mm)",
     .labelControl = "SpiralOutDistanceLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_SPIRAL_OUT_DISTANCE",
     .control = "MaterialSpiralOutDistance",
     .parameter = "EndDistance",
     .copy = 41,
     .decimals = 2,
     .minimum = 0,
     .maximum = 10,
     .hintKey = "HNT_SPIRAL_OUT_DISTANCE",
     .hint = "",
     .helpKey = "HNT_SPIRAL_OUT_DISTANCE",
     .helpTitle = "Spiral out distance",
     .help = "Specifies the radial offset between the Exit Point of the cutting phase and the End "
             "Point of "
             "this cutting phase. The valid range is: 0.00-10.00",
     .place = {.page = kSpiralOutGroup, .slot = 0}},
    {.labelKey = "LBL_SPIRAL_OUT_SPEED",
     .label = "Speed (m/min)",
     .labelControl = "SpiralOutSpeedLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_SPIRAL_OUT_SPEED",
     .control = "MaterialSpiralOutSpeed",
     .parameter = "EndSpeed",
     .copy = 42,
     .decimals = 2,
     .minimum = 0,
     .maximum = 15,
     .hintKey = "HNT_SPIRAL_OUT_SPEED",
     .hint = "",
     .helpKey = "HNT_SPIRAL_OUT_SPEED",
     .helpTitle = "Spiral out speed",
     .help = "Specifies the Speed applied between the Exit Point and the End Point. If Zero, the "
             "Spiral "
             "Speed will be applied. The valid range is: 0.00-15.00",
     .place = {.page = kSpiralOutGroup, .slot = 1}},
    {.labelKey = "LBL_SPIRAL_OUT_ANGLE",
     .label = "Angle (deg)",
     .labelControl = "SpiralOutAngleLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_SPIRAL_OUT_ANGLE",
     .control = "MaterialSpiralOutAngle",
     .parameter = "EndAngle",
     .copy = 43,
     .decimals = 1,
     .minimum = 0,
     .maximum = 720,
     .hintKey = "HNT_SPIRAL_OUT_ANGLE",
     .hint = "",
     .helpKey = "HNT_SPIRAL_OUT_ANGLE",
     .helpTitle = "Spiral out angle",
     .help = "Specifies the angular offset between the Exit Point and the End Point. The valid "
             "range is: "
             "0.0-720.0",
     .place = {.page = kSpiralOutGroup, .slot = 2}},
    {.labelKey = "LBL_SPIRAL_OUT_LIFT_OFF",
     .label = "Lift Off (mm)",
     .labelControl = "SpiralOutLiftOffLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_SPIRAL_OUT_LIFT_OFF",
     .control = "MaterialSpiralOutLiftOff",
     .parameter = "EndZDistance",
     .copy = 44,
     .decimals = 2,
     .minimum = 0,
     .maximum = 5,
     .hintKey = "HNT_SPIRAL_OUT_LIFT_OFF",
     .hint = "",
     .helpKey = "HNT_SPIRAL_OUT_LIFT_OFF",
     .helpTitle = "Spiral out lift off",
     .help = "Specifies an Offset to the tool's Z-Axis-Position after reaching the Exit Point. The "
             "valid "
             "range is: 0.00-5.00",
     .place = {.page = kSpiralOutGroup, .slot = 3}},
    {.labelKey = "LBL_SEGMENTED_SHELF_CW_FEED",
     .label = "CW Feed (mm/rot)",
     .labelControl = "SegmentedShelfCWFeedLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_SEGMENTED_SHELF_CW_FEED",
     .control = "MaterialSegmentedShelfCWFeed",
     .parameter = "ForwardFeed",
     .copy = 45,
     .decimals = 3,
     .minimum = 0.001,
     .maximum = 20,
     .hintKey = "HNT_SEGMENTED_SHELF_CW_FEED",
     .hint = "",
     .helpKey = "HNT_SEGMENTED_SHELF_CW_FEED",
     .helpTitle = "Segmented shelf clockwise feed",
     .help = "Specifies the maximum amount of material to be removed per revolution of the lens "
             "during the "
             "CW Cut. Number is  radial.  The valid range is: 0.001-20.000",
     .place = {.page = kShelfGroup, .slot = 0}},
    {.labelKey = "LBL_SEGMENTED_SHELF_CW_SPEED",
     .label = "CW Speed (m/min)",
     .labelControl = "SegmentedShelfCWSpeedLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_SEGMENTED_SHELF_CW_SPEED",
     .control = "MaterialSegmentedShelfCWSpeed",
     .parameter = "ForwardSpeed",
     .copy = 46,
     .decimals = 2,
     .minimum = 0.1,
     .maximum = 15,
     .hintKey = "HNT_SEGMENTED_SHELF_CW_SPEED",
     .hint = "",
     .helpKey = "HNT_SEGMENTED_SHELF_CW_SPEED",
     .helpTitle = "Segmented shelf clockwise speed",
     .help =
         "Specifies the Linear Speed of the Tool on the lens for the CW Cut. The valid range is: "
         "0.10-15.00 ",
     .place = {.page = kShelfGroup, .slot = 1}},
    {.labelKey = "LBL_SEGMENTED_SHELF_FEED_Z_OFFSET",
     .label = "Feed Z Offset (mm/rot)",
     .labelControl = "SegmentedShelfFeedZOffsetLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_SEGMENTED_SHELF_FEED_Z_OFFSET",
     .control = "MaterialSegmentedShelfFeedZOffset",
     .parameter = "ZFeed",
     .copy = 47,
     .decimals = 2,
     .minimum = -5,
     .maximum = 5,
     .hintKey = "HNT_SEGMENTED_SHELF_FEED_Z_OFFSET",
     .hint = "",
     .helpKey = "HNT_SEGMENTED_SHELF_FEED_Z_OFFSET",
     .helpTitle = "Segmented shelf feed Z offset",
     .help = "Specifies an Offset to the tool's Z-Axis-Position above the desired shelf.  A "
             "positive value "
             "will offset the tool position only in the CW direction.A negative value will offset "
             "the tool "
             "position only in the CCW direction.  The valid range is: (-5.00)-5.00 ",
     .place = {.page = kShelfGroup, .slot = 2}},
    {.labelKey = "LBL_SEGMENTED_SHELF_CCW_FEED",
     .label = "CCW Feed (mm/rot)",
     .labelControl = "SegmentedShelfCCWFeedLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_SEGMENTED_SHELF_CCW_FEED",
     .control = "MaterialSegmentedShelfCCWFeed",
     .parameter = "BackwardFeed",
     .copy = 48,
     .decimals = 3,
     .minimum = -20,
     .maximum = 20,
     .hintKey = "HNT_SEGMENTED_SHELF_CCW_FEED",
     .hint = "",
     .helpKey = "HNT_SEGMENTED_SHELF_CCW_FEED",
     .helpTitle = "Segmented shelf counter-clockwise feed",
     .help = "Specifies the maximum amount of material to be removed per revolution of the lens "
             "during the "
             "CCW Cut. Number is  radial. A negative number will move the tool away by that radial "
             "amount "
             "from the previous CW tool path  The valid range is: (-20.000)-20.000",
     .place = {.page = kShelfGroup, .slot = 3}},
    {.labelKey = "LBL_SEGMENTED_SHELF_CCW_SPEED",
     .label = "CCW Speed (m/min)",
     .labelControl = "SegmentedShelfCCWSpeedLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_SEGMENTED_SHELF_CCW_SPEED",
     .control = "MaterialSegmentedShelfCCWSpeed",
     .parameter = "BackwardSpeed",
     .copy = 49,
     .decimals = 2,
     .minimum = 0.1,
     .maximum = 15,
     .hintKey = "HNT_SEGMENTED_SHELF_CCW_SPEED",
     .hint = "",
     .helpKey = "HNT_SEGMENTED_SHELF_CCW_SPEED",
     .helpTitle = "Segmented shelf counter-clockwise speed",
     .help =
         "Specifies the Linear Speed of the Tool on the lens for the CCW Cut. The valid range is: "
         "0.10-15.00 ",
     .place = {.page = kShelfGroup, .slot = 4}},
    {.labelKey = "LBL_SEGMENTED_SHELF_PATH_EXTENSION",
     .label = "Path Extension (mm)",
     .labelControl = "SegmentedShelfPathExtensionLabel",
     .kind = TKind::Number,
     .key = "EDT_MATERIAL_SEGMENTED_SHELF_PATH_EXTENSION",
     .control = "MaterialSegmentedShelfPathExtension",
     .parameter = "ShelfEndExt",
     .copy = 50,
     .decimals = 2,
     .minimum = 0.1,
     .maximum = 15,
     .hintKey = "HNT_SEGMENTED_SHELF_PATH_EXTENSION",
     .hint = "",
     .helpKey = "HNT_SEGMENTED_SHELF_PATH_EXTENSION",
     .helpTitle = "Segmented shelf path extension",
     .help = "Specifies the distance to extend the Shelf toolpath beyond the shape. The valid "
             "range is: "
             "0.10-15.00",
     .place = {.page = kShelfGroup, .slot = 5}},
};

}  // namespace

// Gives access to kCycleRowTable, which has internal linkage and so cannot be named outside this
// file. Positions in the span follow the table, not the `copy` numbers, and the two must not be
// mixed: index 0 holds copy 2, index 3 holds copy 6, and index 4 already jumps to copy 30. Code
// that needs a particular row has to compare `copy`; code that keeps something per position has to
// walk the rows in this same order. Inserting a row in the middle shifts the positions of those
// after it but leaves their copy numbers alone.
std::span<const NSettingRows::TSettingRow> CycleRows() {
    // The array converts to a span that carries its own length, 25 rows at present, so a row added
    // to the table reaches callers with no count to update. Nothing is copied: the span points
    // into a constant array with static storage duration, so callers may keep the span or pointers
    // to its rows after the call, but cannot change a row through them.
    return kCycleRowTable;
}

// Decides from the row alone, with no page or record at hand, so the answer is the same whichever
// page asks. It holds for eight of the 25 cycle rows. The test relies on the group and copy
// numbers given in kCycleRowTable, so renumbering a row or moving it to another group there can
// change the answer here without a compile error. Ask it about cycle rows: copy numbers are
// distinct within that table, and nothing here checks which table a row came from.
bool ShelvingOnly(const NSettingRows::TSettingRow& row) {
    // The group test takes in copies 45 to 50, the whole segmented shelf box. The other two rows
    // are Z settings that sit in boxes shared with other cycles, so their group cannot tell them
    // apart: copy 31 (FinalShapeZBuffer) lies among the two-phase rows and copy 44 (EndZDistance)
    // among the spiral-out rows. Their neighbours must stay out of the test; for example copy 30
    // (FinalShapeBuffer), in the same box as copy 31, gives false. A new shelving row placed in
    // the shelf box is covered at once, while one placed in another box needs its copy number
    // added here.
    return row.place.page == kShelfGroup || row.copy == 31 || row.copy == 44;
}

// Translates a cycle row, whose `parameter` names a field of an edging record, to the name used in
// a polishing record. There are three outcomes: null for the nine rows rejected by the first test,
// a different name for copy 3, and the row's own name for the remaining fifteen. For example copy
// 5 passes the test, is not copy 3, and gives "Feed" unchanged; copy 36 gives null. The text
// returned is a string literal or the row's own pointer, so the caller must not free it.
const char* PolishingParameter(const NSettingRows::TSettingRow& row) {
    // Two kinds of row drop out here: those ShelvingOnly picks, and the widening box, which holds
    // just copy 36 (WideningFeed). Building on ShelvingOnly keeps the two answers in step, so a
    // row added to that rule loses its polishing name as well. The two-phase and spiral-out boxes
    // are not excluded as a whole: copy 32 still gives "PhaseOneFeed" and copy 43 still gives
    // "EndAngle", though copies 31 and 44 beside them give null.
    if (ShelvingOnly(row) || row.place.page == kWideningGroup) {
        // Null is an ordinary answer here, not a failure, and callers have to test for it before
        // using the name: building a std::string from a null pointer is undefined behaviour.
        // CycleParameterKeys makes that test before it stores the name.
        return nullptr;
    }
    // A polishing record keeps its take-off by that name.
    return row.copy == 3 ? "TakeOff" : row.parameter;
}

// Builds a flat list of pairs, the control's key first and the record parameter second, in three
// stretches: the controls named by hand, the cycle rows, then the drill rows. The keys can serve
// to look up a parameter, but the reverse is ambiguous because "SpiralType" stands against three
// keys. Nothing is sorted or merged, so loading the result into a map keyed by parameter would
// lose entries.
std::vector<std::pair<std::string, std::string>> CycleParameterKeys() {
    // These five controls have no row in kCycleRowTable, so the loop below would not supply them
    // and their keys are spelled out here. A further control kept outside the row tables needs its
    // own entry, and a key renamed elsewhere must be changed here by hand, since nothing ties
    // these texts to the controls at compile time.
    std::vector<std::pair<std::string, std::string>> keys = {
        {"LST_MATERIAL_COOLING", "CoolingMethod"},
        {"EDT_MATERIAL_FRAGMENTS", "CarvingFragments"},
        {"LST_MATERIAL_SPIRAL_METHOD", "SpiralType"},
        {"LST_MATERIAL_SPIRAL_METHOD_Z_DIRECTION", "SpiralType"},
        {"LST_MATERIAL_SPIRAL_METHOD_CARVING_ONLY", "SpiralType"}};
    // Adds one pair for each of the 25 rows, in table order, and does not filter by page: the
    // shelving and widening rows are listed too. A new row is therefore picked up without a change
    // here, provided it sets both `key` and `parameter`, because both are turned into strings
    // below. A missing label key, as on the widening row, does no harm since labels are not read
    // here.
    for (const NSettingRows::TSettingRow& row : kCycleRowTable) {
        // Asked once per row and kept, because the answer serves both as the test and as the value
        // in the next statement.
        const char* polishing = PolishingParameter(row);
        // The polishing name wins where there is one, and the edging name fills in for the nine
        // rows that have none. The choice changes the text for a single row: copy 3 is listed as
        // EDT_MATERIAL_TAKE_OFF with "TakeOff", not "RoughDifferential". Copy 36 has a null
        // polishing name and so is listed with "WideningFeed", while for a row such as copy 6 both
        // sides are the same "FeedRate". Code that needs the edging record's name for the take-off
        // has to read it from the row itself.
        keys.emplace_back(row.key, polishing != nullptr ? polishing : row.parameter);
    }
    // The drill rows, lists as well as number edits, come from their own table and follow the
    // cycle rows. PolishingParameter is deliberately not applied to them: its tests refer to the
    // copy numbers and groups of the cycle table, so a drill row that happened to carry copy 3
    // would come out as "TakeOff".
    for (const NSettingRows::TSettingRow& row : DrillRows()) {
        // The parameter is taken just as the row gives it, so a drill row must have a non-null key
        // and parameter. The pair holds its own copies of both texts.
        keys.emplace_back(row.key, row.parameter);
    }
    // The list is built anew on each call and belongs to the caller, who may sort or change it
    // without touching the tables. Its length is 5 named controls plus 25 cycle rows plus the
    // number of drill rows. A caller that looks up keys often should keep the result instead of
    // calling again for each lookup.
    return keys;
}

}  // namespace NMaterialPages
