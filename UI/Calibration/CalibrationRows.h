// The calibration screen's tables: its step rows, the operator's prompts and the edit rows,
// shared by the screen's files.
#pragma once

#include <QString>
#include <cstdint>
#include <utility>

#include "UI/Calibration/CalibrationScreen.h"
#include "UI/Items/SettingRows.h"
#include "UI/Settings/Setup.h"
#include "src/utils/core/NLog.h"

namespace calibration_rows {

// Being constexpr at namespace scope, it has internal linkage, so each file that includes this
// header gets its own copy without a clash. The same holds for the tables below.
constexpr const char* kErrorSource = "UI\\CalibrationScreen";

// Inline, so the files that include this header share one function and with it one log source,
// built at the first call.
inline const NLogSource& CalibrationLog() {
    static const NLogSource source("CalibrationScreen");
    return source;
}

// A step row: its name (the keys are "LBL_", "HNT_", "HLP_" and "CHK_" with it), the label's
// caption ("&&" for one ampersand), the texts, its place in the steps group, the kind it adds to
// the cycle (0: none), the wizard whose end unticks it, and its place in the cycle's order.
struct TStepRow {
    // SPINDLE_TO_CHUCK, for instance, gives LBL_SPINDLE_TO_CHUCK, HNT_SPINDLE_TO_CHUCK and so on.
    // Renaming a row therefore changes all four keys, and texts stored under the old ones are no
    // longer found.
    const char* name;
    // Qt takes a single ampersand in a caption as the mark of a shortcut key, so "Probe X && Y"
    // shows as "Probe X & Y". The hint and help texts of the same row are written with one
    // ampersand and would lose it if used as a caption.
    const char* caption;
    const char* hint;
    // Kept apart from the caption because the two may differ: the row captioned "Tool Storage" has
    // the help title "Tool Store Alternate Calibration".
    const char* helpTitle;
    const char* help;
    // The rows stand in three blocks, starting at 60, 310 and 495, with 35 between neighbours
    // inside a block. A row put into a block means moving the ones below it by hand.
    int top;
    // The B Axis Radius row has 0. TMachineCalibration::MakeCycle passes each number it is given
    // to AddCalibration without a test, so a 0 has to be left out when the kinds are gathered.
    int32_t kind;
    // Equal to the kind in all rows but Tool Lengths, which adds kind 20 and ends with wizard 19.
    // Looking for the ended wizard among the kinds would miss that row and leave it ticked.
    int32_t wizard;
    // Differs from the place in the table, and MakeCycle queues the kinds as they are given, so
    // they must be sorted by this first. With Tool Sensor, B Axis and Runout and Probe Range
    // ticked, the table gives kinds 18, 15, 8; their orders 5, 10, 6 make it 18, 8, 15.
    int order;
};

// The index in this table is the row number that FlagOf compares with the form's constants, so a
// row can only be moved together with its constant. A row too many does not compile, but one too
// few would leave a last row of null texts and zeros. The order numbers run from 1 to 14, each
// used once; a new row needs a number of its own and the later ones shifted.
constexpr TStepRow kSteps[TCalibrationForm::kStepCount] = {
    {"SPINDLE_TO_CHUCK", "Spindle To Chuck",
     "Select to perform basic calibration for spindle to chuck.", "Spindle To Chuck",
     "This will perform the basic spindle to chuck calibration.\n\nThis calibration is used to "
     "determine a starting point, and\ndoes not need to be performed normally.",
     60, 3, 3, 1},
    {"PROBE_TO_CHUCK", "Probe To Chuck", "Select to perform basic calibration for probe to chuck.",
     "Probe To Chuck",
     "This will perform the basic probe to chuck calibration.\n\nThis calibration is used to "
     "determine a starting point, and\ndoes not need to be performed normally.",
     95, 4, 4, 2},
    {"PROBE_TO_CALIBRATION_PAD", "Probe To Calibration Pad",
     "Select to perform basic calibration for probe to calibration pad.",
     "Probe To Calibration Pad",
     "This will perform the basic probe to calibration pad calibration.\n\nThis calibration is "
     "used to determine a starting point, and\ndoes not need to be performed normally.",
     130, 5, 5, 3},
    {"TOOL_STORAGE_ALT", "Tool Storage", "Select to perform basic calibration for the tool store.",
     "Tool Store Alternate Calibration",
     "This will perform tool store calibration using an alternative\nmethod.", 165, 7, 7, 4},
    {"TOOL_SENSOR", "Tool Sensor ", "Select to perform tool sensor calibration.", "Tool Sensor",
     "This will perform the tool sensor calibration.\nThis calibration is used to determine the "
     "tool presetter position\n(for accurate tool lengths).",
     200, 18, 18, 5},
    {"B_AXIS_AND_RUNOUT", "B Axis and Runout",
     "Select to perform B axis calibration with runout adjustment.", "B Axis and Runout",
     "This will perform calibration of the B axis.\nThis calibration determines the tilt of the B "
     "axis.\nAn additional measurement is taken to compensate for runout.",
     235, 15, 15, 10},
    {"PROBE_RANGE", "Probe Range", "Select to perform probe range calibration.", "Probe Range",
     "This will perform the probe range calibration.\nThis calibration determines the range of "
     "motion for the probe.",
     310, 8, 8, 6},
    {"B_AXIS", "B Axis", "Select to perform B axis calibration.", "BAxis",
     "This will perform calibration of the B axis.\nThis calibration determines the tilt of the B "
     "axis.",
     345, 11, 11, 7},
    {"C_AXIS", "C Axis", "Select to perform C axis calibration.", "C Axis",
     "This will perform calibration of the C axes.\nThis calibration determines the C axis "
     "alignment.",
     380, 10, 10, 8},
    {"PROBE_XY", "Probe X && Y", "Select to perform the probe X & Y calibration.", "Probe X & Y",
     "This will perform the probe X & Y calibration.\nThis calibration will determine the center "
     "position\nof the lens to the probe.",
     415, 12, 12, 9},
    {"SPINDLE_Z", "Spindle Z ", "Select to perform spindle Z calibration.", "Spindle Z",
     "This will perform the spindle Z calibration.\nThis calibration is used to determine the Z "
     "calibration.",
     495, 13, 13, 11},
    {"TOOL_LENGTHS", "Tool Lengths", "Select to perform tool length calibration.", "Tool Lengths",
     "This will perform the tool length calibration.\nThis calibration is used to measure the "
     "length of all tools.",
     530, 20, 19, 12},
    {"SPINDLE_TO_CHUCK_XY", "Spindle To Chuck X && Y",
     "Select to perform spindle X & Y calibration.", "Spindle X & Y",
     "This will perform the spindle X & Y calibration.\nThis calibration is used to find the "
     "center position of\nthe lens to the spindle.",
     565, 16, 16, 13},
    {"B_AXIS_RADIUS", "B Axis Radius", "Select to perform B axis radius calibration.",
     "B Axis Radius",
     "This will perform the B axis radius calibration.\nThis calibration is used to determine the "
     "center of\nrotation of the B axis, to provide good tilt sizes.",
     600, 0, 0, 14},
};

// The step flag a row is bound to: B Axis shares the one of B Axis and Runout.
constexpr int FlagOf(int row) {
    // Ticking either of the two rows sets the same flag, yet they add different kinds, 11 for B
    // Axis and 15 for B Axis and Runout. The flag alone thus does not tell which kind to add; the
    // row does. Any other row number comes back unchanged.
    return row == TCalibrationForm::kBAxis ? TCalibrationForm::kBAxisAndRunout : row;
}

// The operator's prompts: the wizard and step that wait for them, the box's key, title and text.
struct TPrompt {
    // The same numbers as the wizard column of kSteps. Wizard 2, which asks for the calibration
    // disk, is in no step row, so its end has no row to untick.
    int32_t wizard;
    // Counted within its wizard, so it identifies a prompt only together with it: step 1 occurs
    // for several wizards.
    int32_t step;
    // Each prompt has its own key even where the texts are equal, as for the two "Insert Pattern"
    // boxes of wizards 13 and 16, so each can be translated separately.
    const char* key;
    const char* title;
    const char* text;
};

// Each pair of wizard and step occurs once here, so a search by the pair finds at most one prompt
// and the order of the rows does not matter. The pairs of kSafetyButtonSteps and kMeasurementStep
// below are not in this table, so those steps need their own handling. The pair of kPatternStep is
// in it: that step has something to do before its prompt as well as the prompt itself.
constexpr TPrompt kPrompts[] = {
    {3, 1, "MSG_SPINDLE_TO_CHUCK_REMOVE_TOOL", "Hold Tool in Place",
     "The first 20mm cutter needs to be installed in the machine.\nSince the first 20mm cutter is "
     "currently not installed,\na manual tool change is required.\n\nCarefully hold the tool in "
     "place, and\npress OK to release the tool from the spindle."},
    {3, 3, "MSG_SPINDLE_TO_CHUCK_INSERT_FIRST_CUTTER", "Load 20mm Cutter in Spindle",
     "Place the previously removed tool back into\nthe tool store in the correct location.\n\n"
     "Carefully remove the first 20mm cutter from the tool holder,\nso that it can be placed into "
     "the spindle.\n\nCarefully hold the first 20mm cutter in the spindle, and\npress OK to clamp "
     "the first 20mm cutter into the spindle."},
    {3, 4, "MSG_SPINDLE_TO_CHUCK_INSERT_FIRST_CUTTER_NEXT", "First 20mm Cutter is in spindle",
     "Press OK to continue"},
    {3, 7, "MSG_SPINDLE_TO_CHUCK_ADJUST_POSITION", "Adjust Position",
     "Using the hand controller, move the 20mm cutter in the spindle\nwithin 1mm of the top of the "
     "lens chuck, and then adjust the\nX and Y position to align the cutter with the chuck. This "
     "will\nset the approximate X, Y, and Z spindle position."},
    {4, 1, "MSG_PROBE_TO_CHUCK_ADJUST_POSITION", "Adjust Position",
     "Using the hand controller, move the probes, so that:\nC axis: probe tips line up with "
     "smallest chuck radius(oval shape):\nZ axis: bottom probe approximately 3mm above chuck "
     "collar.\nX axis: right side of the clamp.\nY axis: center of the clamp."},
    {5, 1, "MSG_PROBE_TO_CAL_PAD_ADJUST_POSITION", "Adjust Position",
     "Using the hand controller, move the probes, so that:\nZ axis : probe tips center to the "
     "probe pad.\nX axis : right side of the probe pad.\nY axis : center of the probe pad."},
    {7, 1, "MSG_MANUAL_REMOVE_TOOL", "Hold Tool in Place",
     "The tool needs to be removed from spindle.\nCarefully hold the tool in place, and\npress OK "
     "to release the tool from the spindle."},
    {7, 2, "MSG_MANUAL_PUTBACK_TOOL", "Putback Tool",
     "Place the previously removed tool back into\nthe tool store in the correct location.\n\n"
     "Make sure tool is flush with the back on the fork.\n"},
    {7, 3, "MSG_CALIBRATE_TOOL_STORE", "Calibrate Tool Store",
     "Using the hand controller, move the spindle\ninto position directly on top of tool #1 as if "
     "you were\ninserting the tool directly into the spindle.\n\nPress OK when you finish."},
    {2, 1, "MSG_INSERT_CALIBRATION_DISK", "Insert Calibration Disk",
     "Please insert the calibration disk in the lens chuck.\n\nPress OK to continue."},
    {15, 1, "MSG_INSERT_FLAT_CALIBRATION_DISK", "Insert Flat Calibration Disk",
     "Please insert the flat calibration disk in the lens chuck.\n\nPress OK to continue."},
    {13, 1, "MSG_SPINDLE_Z_INSERT_PATTERN", "Insert Pattern",
     "Using a block, please insert a\nblank pattern into the lens chuck.\n\nPress OK to continue."},
    {13, 2, "MSG_CALIBRATE_SPINDLE_Z", "Calibrate Z Position",
     "Using the hand controller, move the spindle\nso that the tool is touching the top of the "
     "pattern.\n\nPress OK to continue."},
    {16, 1, "MSG_SPINDLE_XY_INSERT_PATTERN", "Insert Pattern",
     "Using a block, please insert a\nblank pattern into the lens chuck.\n\nPress OK to continue."},
};

// The waiting steps answered with the box of the hand controller's safety button.
constexpr std::pair<int32_t, int32_t> kSafetyButtonSteps[] = {
    {3, 9}, {4, 3}, {5, 3}, {7, 5}, {13, 6}};
// The spindle X & Y calibration's step that needs the two measurements.
constexpr std::pair<int32_t, int32_t> kMeasurementStep = {16, 3};
// The Spindle Z prompt that turns the bevel adjustment off first.
constexpr std::pair<int32_t, int32_t> kPatternStep = {13, 1};

// The edit rows, each in its group box (TPlace: `page` the group, `slot` its place there, three
// columns of two): the coordinate system's offsets, by their parameter's name, which gives their
// limits too, and the probe speed of the settings.
constexpr NSettingRows::TSettingRow kEdits[] = {
    {.labelKey = "LBL_X_ORIGIN",
     .label = "X",
     .labelControl = "LblX_ORIGIN",
     .kind = NSettingRows::TKind::Number,
     .key = "EDT_X_ORIGIN",
     .control = "EdtX_ORIGIN",
     .parameter = "chuckXoffset",
     .decimals = 3,
     .hintKey = "HNT_X_ORIGIN",
     .hint = "Enter the X Origin value.",
     .helpKey = "HLP_X_ORIGIN",
     .helpTitle = "X Origin",
     .help = "Enter the X Origin value, for size calibration.",
     .place = {.page = 0, .slot = 0}},
    {.labelKey = "LBL_Y_ORIGIN",
     .label = "Y",
     .labelControl = "LblY_ORIGIN",
     .kind = NSettingRows::TKind::Number,
     .key = "EDT_Y_ORIGIN",
     .control = "EdtY_ORIGIN",
     .parameter = "chuckYoffset",
     .decimals = 3,
     .hintKey = "HNT_Y_ORIGIN",
     .hint = "Enter the Y Origin value.",
     .helpKey = "HLP_Y_ORIGIN",
     .helpTitle = "Y Origin",
     .help = "Enter the Y Origin value, for size calibration.",
     .place = {.page = 0, .slot = 1}},
    {.labelKey = "LBL_Z_ORIGIN",
     .label = "Z",
     .labelControl = "LblZ_ORIGIN",
     .kind = NSettingRows::TKind::Number,
     .key = "EDT_Z_ORIGIN",
     .control = "EdtZ_ORIGIN",
     .parameter = "chuckZoffset",
     .decimals = 3,
     .hintKey = "HNT_Z_ORIGIN",
     .hint = "Enter the Z Origin value.",
     .helpKey = "HLP_Z_ORIGIN",
     .helpTitle = "Z Origin",
     .help = "Enter the Z Origin value, for size calibration.",
     .place = {.page = 0, .slot = 2}},
    {.labelKey = "LBL_B_ORIGIN",
     .label = "B",
     .labelControl = "LblB_ORIGIN",
     .kind = NSettingRows::TKind::Number,
     .key = "EDT_B_ORIGIN",
     .control = "EdtB_ORIGIN",
     .parameter = "chuckBoffset",
     .decimals = 3,
     .hintKey = "HNT_B_ORIGIN",
     .hint = "Enter the B Origin value.",
     .helpKey = "HLP_B_ORIGIN",
     .helpTitle = "B Origin",
     .help = "Enter the B Origin value, for tilt angle.",
     .place = {.page = 0, .slot = 3}},
    {.labelKey = "LBL_C_ORIGIN",
     .label = "C",
     .labelControl = "LblC_ORIGIN",
     .kind = NSettingRows::TKind::Number,
     .key = "EDT_C_ORIGIN",
     .control = "EdtC_ORIGIN",
     .parameter = "chuckCoffset",
     .decimals = 3,
     .hintKey = "HNT_C_ORIGIN",
     .hint = "Enter the C Origin value.",
     .helpKey = "HLP_C_ORIGIN",
     .helpTitle = "C Origin",
     .help = "Enter the C Origin value, for axis home.",
     .place = {.page = 0, .slot = 4}},
    {.labelKey = "LBL_RADIUS_ORIGIN",
     .label = "Radius",
     .labelControl = "LblRADIUS_ORIGIN",
     .kind = NSettingRows::TKind::Number,
     .key = "EDT_RADIUS_ORIGIN",
     .control = "EdtRADIUS_ORIGIN",
     .parameter = "armHeightOffset",
     .decimals = 3,
     .hintKey = "HNT_RADIUS_ORIGIN",
     .hint = "Enter the Radius Origin value.",
     .helpKey = "HLP_RADIUS_ORIGIN",
     .helpTitle = "Radius Origin",
     .help =
         "Enter the Radius origin value, for calibrating the radius.\nTo calibrate this value, "
         "first "
         "calibrate the size\nfor a round lens with a fixed bevel at 0 degrees.\nNext, run a round "
         "lens with a dynamic bevel, and measure the size.\nAdjust the radius number by the amount "
         "of "
         "size error.\nIf the dynamic bevel lens is large,\nreduce the radius calibration by the "
         "size "
         "difference.",
     .place = {.page = 0, .slot = 5}},
    {.labelKey = "LBL_X_PROBE",
     .label = "X",
     .labelControl = "LblX_PROBE",
     .kind = NSettingRows::TKind::Number,
     .key = "EDT_X_PROBE",
     .control = "EdtX_PROBE",
     .parameter = "probeXoffset",
     .decimals = 3,
     .hintKey = "HNT_X_PROBE",
     .hint = "Enter the X probe origin value.",
     .helpKey = "HLP_X_PROBE",
     .helpTitle = "Probe X Origin",
     .help = "Enter the X probe origin value.",
     .place = {.page = 1, .slot = 0}},
    {.labelKey = "LBL_Y_PROBE",
     .label = "Y",
     .labelControl = "LblY_PROBE",
     .kind = NSettingRows::TKind::Number,
     .key = "EDT_Y_PROBE",
     .control = "EdtY_PROBE",
     .parameter = "probeYoffset",
     .decimals = 3,
     .hintKey = "HNT_Y_PROBE",
     .hint = "Enter the Y probe origin value.",
     .helpKey = "HLP_Y_PROBE",
     .helpTitle = "Probe Y Origin",
     .help = "Enter the Y probe origin value.",
     .place = {.page = 1, .slot = 1}},
    {.labelKey = "LBL_Z_PROBE",
     .label = "Z",
     .labelControl = "LblZ_PROBE",
     .kind = NSettingRows::TKind::Number,
     .key = "EDT_Z_PROBE",
     .control = "EdtZ_PROBE",
     .parameter = "probeZoffset",
     .decimals = 3,
     .hintKey = "HNT_Z_PROBE",
     .hint = "Enter the Z probe origin value.",
     .helpKey = "HLP_Z_PROBE",
     .helpTitle = "Z Probe Origin",
     .help = "Enter the Z probe origin value.",
     .place = {.page = 1, .slot = 2}},
    {.labelKey = "LBL_SPEED_PROBE",
     .label = "Speed",
     .labelControl = "LblSPEED_PROBE",
     .kind = NSettingRows::TKind::Number,
     .key = "EDT_SPEED_PROBE",
     .control = "EdtSPEED_PROBE",
     .number = &NSetup::VelScan,
     .decimals = 3,
     .minimum = 1.0,
     .maximum = 10.0,
     .hintKey = "HNT_SPEED_PROBE",
     .hint = "Enter the Probe Speed, in m/min.",
     .helpKey = "HLP_SPEED_PROBE",
     .helpTitle = "Probe Speed",
     .help = "Enter the desired probe speed, in meters per minute.",
     .place = {.page = 1, .slot = 3}},
    {.labelKey = "LBL_X_TOOL_STORE",
     .label = "X",
     .labelControl = "LblX_TOOL_STORE",
     .kind = NSettingRows::TKind::Number,
     .key = "EDT_X_TOOL_STORE",
     .control = "EdtX_TOOL_STORE",
     .parameter = "firstToolXposition",
     .decimals = 3,
     .hintKey = "HNT_X_TOOL_STORE",
     .hint = "Enter the X tool store origin value.",
     .helpKey = "HLP_X_TOOL_STORE",
     .helpTitle = "X Store Origin",
     .help = "Enter the X origin value, for the tool store.",
     .place = {.page = 2, .slot = 0}},
    {.labelKey = "LBL_Y_TOOL_STORE",
     .label = "Y",
     .labelControl = "LblY_TOOL_STORE",
     .kind = NSettingRows::TKind::Number,
     .key = "EDT_Y_TOOL_STORE",
     .control = "EdtY_TOOL_STORE",
     .parameter = "firstToolYposition",
     .decimals = 3,
     .hintKey = "HNT_Y_TOOL_STORE",
     .hint = "Enter the Y tool store origin value.",
     .helpKey = "HLP_Y_TOOL_STORE",
     .helpTitle = "Y Origin",
     .help = "Enter the Y origin value, for the tool store.",
     .place = {.page = 2, .slot = 1}},
    {.labelKey = "LBL_Z_TOOL_STORE",
     .label = "Z",
     .labelControl = "LblZ_TOOL_STORE",
     .kind = NSettingRows::TKind::Number,
     .key = "EDT_Z_TOOL_STORE",
     .control = "EdtZ_TOOL_STORE",
     .parameter = "firstToolZposition",
     .decimals = 3,
     .hintKey = "HNT_Z_TOOL_STORE",
     .hint = "Enter the Z tool store origin value.",
     .helpKey = "HLP_Z_TOOL_STORE",
     .helpTitle = "Z Origin",
     .help = "Enter the Z origin value, for the tool store.",
     .place = {.page = 2, .slot = 2}},
    {.labelKey = "LBL_WIDTH_TOOL_STORE",
     .label = "Width",
     .labelControl = "LblWIDTH_TOOL_STORE",
     .kind = NSettingRows::TKind::Number,
     .key = "EDT_WIDTH_TOOL_STORE",
     .control = "EdtWIDTH_TOOL_STORE",
     .parameter = "toolDistance",
     .decimals = 3,
     .hintKey = "HNT_WIDTH_TOOL_STORE",
     .hint = "Enter the width between tools.",
     .helpKey = "HLP_WIDTH_TOOL_STORE",
     .helpTitle = "Tool Store Width",
     .help = "Enter the width between tools in the tool store.",
     .place = {.page = 2, .slot = 3}},
    {.labelKey = "LBL_SENSOR_Z_TOOL_STORE",
     .label = "SensorZ",
     .labelControl = "LblSENSOR_Z_TOOL_STORE",
     .kind = NSettingRows::TKind::Number,
     .key = "EDT_SENSOR_Z_TOOL_STORE",
     .control = "EdtSENSOR_Z_TOOL_STORE",
     .parameter = "toolSensorZPosition",
     .decimals = 3,
     .hintKey = "HNT_SENSOR_Z_TOOL_STORE",
     .hint = "Enter the Z position of the tool sensor.",
     .helpKey = "HLP_SENSOR_Z_TOOL_STORE",
     .helpTitle = "Tool Sensor Z",
     .help = "Enter the Z position of the tool sensor's top, for measuring\nthe tool lengths.",
     .place = {.page = 2, .slot = 4}},
};

// Goes with kFormats index by index: entry 0 is the feed, 1 to 5 are the axis positions and 6 is
// the estimated time. An entry added, removed or moved in one array needs the same change in the
// other, and an entry left out at the end would be a null pointer.
constexpr const char* kFormatKeys[7] = {"STR_FEED_RATE",     "STR_X_POSITION", "STR_Y_POSITION",
                                        "STR_Z_POSITION",    "STR_B_POSITION", "STR_C_POSITION",
                                        "STR_ESTIMATED_TIME"};
// The specifier depends on the entry: "%d" for the feed, "%0.2f" for the five positions and
// "%0.0f" for the time. WithNumber has to be given exactly that text. The sign after B and C is
// not ASCII; where the compiler writes strings in UTF-8 it takes two bytes, so these formats must
// not be read as Latin-1.
constexpr const char* kFormats[7] = {"Feed: %d%%",
                                     "X=%0.2f mm",
                                     "Y=%0.2f mm",
                                     "Z=%0.2f mm",
                                     "B=%0.2f\u00BA",
                                     "C=%0.2f\u00BA",
                                     "Estimated Time: < %0.0f min."};

// A translated format with its one number put in; the text is never used as a format itself.
inline QString WithNumber(const QString& format, const char* specifier, const QString& number) {
    // Works on a copy, so the caller's translated format stays as it was and can be used again for
    // the next value.
    QString text = format;
    // The specifier is matched letter by letter and is not interpreted, so the number must come
    // already rounded: "%0.2f" with "12.3456" shows all four decimals. A translation that writes
    // "%0.1f" instead finds no match and shows its specifier as plain text, where a printf-style
    // call would read its arguments by it.
    text.replace(QString::fromLatin1(specifier), number);
    // Does what printf would do with a doubled percent sign: "Feed: %d%%" with "85" becomes "Feed:
    // 85%%" above and "Feed: 85%" here. Without this step the operator would see two signs.
    text.replace("%%", "%");
    return text;
}

// The same distance as between neighbouring step rows in kSteps. Those tops are written out as
// numbers there, so changing this value does not move them.
constexpr int kPitch = 35;

}  // namespace calibration_rows
