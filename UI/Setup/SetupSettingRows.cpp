// The setup screen's Settings and Comm / Password pages: their choices and row tables, and the
// columns of every page.

#include "UI/Settings/Setup.h"
#include "UI/Setup/SetupPages.h"

namespace NSetupPages {

using NSettingRows::TChoice;
using NSettingRows::TColumn;
using NSettingRows::TKind;
using NSettingRows::TSettingRow;

namespace {

// ---------------------------------------------------------------- choices

constexpr TChoice kChucks[] = {{"LST_CHUCK_VARIO_19MM", "Vario 19mm P/N:10-0190", 0},
                               {"LST_CHUCK_VARIO_17MM", "Vario 17mm P/N:10-0170", 1},
                               {"LST_CHUCK_NIDEK_17MM", "Nidek 17mm P/N:10-0171:", 2},
                               {"LST_ESSILOR_19MM", "Essilor 19mm P/N:10-0191", 3},
                               {"LST_VANDREL_19MM", "Vandrel 19mm P/N:10-0192", 4},
                               {"LST_VANDREL_1622MM", "Vandrel 16x22mm P/N:10-1622", 5},
                               {"LST_CHUCK_VARIO_20MM", "Vario 20mm P/N:10-0200", 6}};
constexpr TChoice kClamps[] = {{"LST_20MM", "20mm", 0}, {"LST_17MM", "17mm", 1}};
constexpr TChoice kWarnings[] = {{"LST_SHOW", "Show", 1}, {"LST_DONT_SHOW", "Don't Show", 0}};
constexpr TChoice kPorts[] = {
    {"LST_PORT_NONE", "None", 0}, {"LST_PORT_COM2", "COM2", 2}, {"LST_PORT_TCPIP", "TCP/IP", 3}};
constexpr TChoice kConnections[] = {{"LST_HOST_CONNECTION_AUTO", "Autoconnect", 0},
                                    {"LST_HOST_CONNECTION_LOCAL", "Local", 1},
                                    {"LST_HOST_CONNECTION_REMOTE", "Remote", 2}};
constexpr TChoice kBaudRates[] = {{"LST_BAUD_9600", "9600", 9600},
                                  {"LST_BAUD_19200", "19200", 19200},
                                  {"LST_BAUD_38400", "38400", 38400},
                                  {"LST_BAUD_57600", "57600", 57600}};
constexpr TChoice kTraceFormats[] = {{"LST_TRCFMT_1", "1", 1},
                                     {"LST_TRCFMT_2", "2", 2},
                                     {"LST_TRCFMT_3", "3", 3},
                                     {"LST_TRCFMT_4", "4", 4}};
constexpr TChoice kInitLevels[] = {{"LST_INIT_AUTO", "Auto", 0}, {"LST_INIT_NONE", "None", 2}};

// ---------------------------------------------------------------- Settings

const TSettingRow kSettingsTable[] = {
    {.labelKey = "LBL_CHUCK_TYPE",
     .label = "Chuck Type",
     .kind = TKind::Combo,
     .key = "CBX_CHUCK_TYPE",
     .control = "ChuckTypeComboBox",
     .copy = TCopy::ChuckType,
     .choices = kChucks,
     .helpKey = "HLP_CHUCK_TYPE",
     .help = "Specifies the lens chuck currently installed in the machine.\nThe software uses "
             "this parameter to avoid collision between\nthe tool and clamping system.",
     .change = TChange::ChuckType,
     .place = {kSettings, 2, 7}},
    {.labelKey = "LBL_CLAMP_TYPE",
     .label = "Clamp Type",
     .kind = TKind::Combo,
     .key = "CBX_CLAMP_TYPE",
     .control = "ClampTypeComboBox",
     .copy = TCopy::ClampType,
     .choices = kClamps,
     .helpKey = "HLP_CLAMP_TYPE",
     .help = "Specifies the lens clamp currently installed in the machine.\nThe software uses "
             "this parameter to avoid collision between\nthe tool and clamping system.",
     .change = TChange::ClampType,
     .place = {kSettings, 3, 9}},
    {.labelKey = "LBL_THIN_GROOVE_EDGE",
     .label = "Groove Thin Edge",
     .kind = TKind::Number,
     .key = "EDT_THIN_GROOVE_EDGE",
     .control = "ThinGrooveEdge",
     .number = &NSetup::ThinGrooveEdge,
     .decimals = 1,
     .minimum = 0.0f,
     .maximum = 5.0f,
     .helpKey = "HLP_THIN_GROOVE_EDGE",
     .help = "Specifies the lens thickness in millimeters at which a\nwarning is displayed when "
             "a lens is too thin to be grooved.\nThe warning can be disabled in Automation "
             "mode.  A value\nof zero (0) will disable this feature.",
     .place = {kSettings, 0, 0}},
    {.labelKey = "LBL_MIN_SB_EDGE_WARNING",
     .label = "Min S.B. Edge Warning",
     .kind = TKind::List,
     .key = "LST_THIN_SB_EDGE",
     .control = "MinSBEdgeWarning",
     .flag = &NSetup::MinSafetyBevelEdgeWarning,
     .choices = kWarnings,
     .helpKey = "HLP_MIN_SB_EDGE",
     .help = "Specifies whether to display warnings associated with Safety Bevel\n\nShow - "
             "Displays a warning if the lens is detected to be\nthinner than the Min S.B. Edge "
             "for Bevel, Rimless, or Groove.\nThe operator will have a choice to skip safety "
             "beveling,\nonly safety bevel portions of the lens thicker than Min S.B. Edge,\nor "
             "safety bevel everywhere.\n\nDon't Show - No warning is displayed and the lens "
             "will only\nbe safety beveled where the lens is thicker than Min S.B.Edge.\n\nThe "
             "warning can be disabled in Automation mode.",
     .place = {kSettings, 0, 1}},
    {.labelKey = "LBL_MIN_SB_EDGE_BEVEL",
     .label = "Min S.B. Edge (Bevel)",
     .kind = TKind::Number,
     .key = "EDT_MIN_SB_EDGE_BEVEL",
     .control = "MinSBEdgeBevel",
     .number = &NSetup::MinSafetyBevelEdgeBevel,
     .decimals = 1,
     .minimum = 0.0f,
     .maximum = 6.0f,
     .helpKey = "HLP_MIN_SB_EDGE_BEVEL",
     .help = "Specifies the minimum beveled lens thickness at which a\nwarning is displayed for "
             "safety beveling.  A value of\nzero (0) will turn off the warning message.",
     .place = {kSettings, 0, 2}},
    {.labelKey = "LBL_MIN_SB_EDGE_RIMLESS",
     .label = "Min S.B. Edge (Rimless)",
     .kind = TKind::Number,
     .key = "EDT_MIN_SB_EDGE_RIMLESS",
     .control = "MinSBEdgeRimless",
     .number = &NSetup::MinSafetyBevelEdgeRimless,
     .decimals = 1,
     .minimum = 0.0f,
     .maximum = 6.0f,
     .helpKey = "HLP_MIN_SB_EDGE_RIMLESS",
     .help = "Specifies the minimum rimless lens thickness at which a\nwarning is displayed for "
             "safety beveling.  A value of\nzero (0) will  turn off the warning message.",
     .place = {kSettings, 0, 3}},
    {.labelKey = "LBL_MIN_SB_EDGE_GROOVE",
     .label = "Min S.B. Edge (Groove)",
     .kind = TKind::Number,
     .key = "EDT_MIN_SB_EDGE_GROOVE",
     .control = "MinSBEdgeGroove",
     .number = &NSetup::MinSafetyBevelEdgeGroove,
     .decimals = 1,
     .minimum = 0.0f,
     .maximum = 6.0f,
     .helpKey = "HLP_MIN_SB_EDGE_GROOVE",
     .help = "Specifies the minimum grooved lens thickness at which a\nwarning is displayed for "
             "safety beveling.  A value of\nzero (0) will  turn off the warning message.",
     .place = {kSettings, 0, 4}},
    {.labelKey = "LBL_FRONT_BASE_LIMIT",
     .label = "Front Base Limit",
     .kind = TKind::Number,
     .key = "EDT_FRONT_BASE_LIMIT",
     .control = "FrontBaseLimit",
     .number = &NSetup::BevelFrontMinDist,
     .decimals = 1,
     .minimum = 0.0f,
     .maximum = 3.0f,
     .helpKey = "HLP_FRONT_BASE_LIMIT",
     .help = "Specifies the minimum allowed distance in millimeters\nbetween the bevel or groove "
             "and the front of the lens for\na Base Curve if the Method is Fixed.  This may "
             "override the\nJob Screen entry to fit the requested curve.  A value of\nzero (0) "
             "will allow the bevel apex to touch the front of the lens.",
     .place = {kSettings, 0, 5}},
    {.labelKey = "LBL_BACK_BASE_LIMIT",
     .label = "Back Base Limit",
     .kind = TKind::Number,
     .key = "EDT_BACK_BASE_LIMIT",
     .control = "BackBaseLimit",
     .number = &NSetup::BevelBackMinDist,
     .decimals = 1,
     .minimum = 0.0f,
     .maximum = 3.0f,
     .helpKey = "HLP_BACK_BASE_LIMIT",
     .help = "Specifies the minimum allowed distance in millimeters\nbetween the bevel or groove "
             "and the back of the lens for\na Base Curve if the Method is Fixed. This may "
             "override the\nJob Screen entry to fit the requested curve.  A value of\nzero (0) "
             "will allow the bevel apex to touch the back of the lens.",
     .place = {kSettings, 0, 6}},
    {.labelKey = "LBL_TRACE_SIZE_ADJ",
     .label = "Trace Size Adj.",
     .kind = TKind::Number,
     .key = "EDT_TRACE_SIZE_ADJ",
     .control = "TraceSizeAdj",
     .number = &NSetup::TraceSizeAdj,
     .decimals = 2,
     .minimum = -5.0f,
     .maximum = 5.0f,
     .helpKey = "HLP_TRACE_SIZE_ADJ",
     .help = "Specifies the amount in millimeters to adjust the box size\nof downloaded shapes "
             "for frame fit.  The size change is not\nvisible on the Job Screen.  This is set "
             "after the internal\nsizing of the edger is verified.",
     .place = {kSettings, 0, 7}},
    {.labelKey = "LBL_BEVEL_ADJ",
     .label = "Bevel / Groove Adj.",
     .kind = TKind::Number,
     .key = "EDT_BEVEL_ADJ",
     .control = "BevelAdjEdit",
     .number = &NSetup::BevelAdj,
     .decimals = 2,
     .minimum = -5.0f,
     .maximum = 5.0f,
     .helpKey = "HLP_BEVEL_ADJ",
     .help = "Specifies the amount in millimeters to shift the bevel\n(cutter & polish) and "
             "groove positions after calibration is\ncomplete.  Increase this number to move "
             "the bevel and\ngroove forward.  Decrease this number to move the\nbevel and "
             "groove backward.",
     .place = {kSettings, 1, 0}},
    {.labelKey = "LBL_SHELF_ADJ",
     .label = "Shelf Adj.",
     .kind = TKind::Number,
     .key = "EDT_SHELF_ADJ",
     .control = "ShelfAdjEdit",
     .number = &NSetup::ShelfAdj,
     .decimals = 2,
     .minimum = -5.0f,
     .maximum = 5.0f,
     .helpKey = "HLP_SHELF_ADJ",
     .help = "Specifies the amount in millimeters to adjust the shelf\nthickness after "
             "calibration is complete.  Increase this\nnumber to increase the shelf thickness.  "
             "Decrease this number\nto decrease the shelf thickness.",
     .place = {kSettings, 1, 1}},
    {.labelKey = "LBL_AXIS_ADJ",
     .label = "Axis Adj.",
     .kind = TKind::Number,
     .key = "EDT_AXIS_ADJ",
     .control = "AxisAdjEdit",
     .number = &NSetup::AxisAdj,
     .decimals = 2,
     .minimum = -5.0f,
     .maximum = 5.0f,
     .helpKey = "HLP_AXIS_ADJ",
     .help = "Specifies the amount in degrees to adjust the shape axis\nafter calibration is "
             "complete.  Increase this number to\nrotate the shape clockwise.  Decrease this "
             "number to rotate\nthe lens counterclockwise.",
     .place = {kSettings, 1, 2}},
    {.labelKey = "LBL_TILT_REDUCTION",
     .label = "Tilt Reduction Warning",
     .kind = TKind::Number,
     .key = "EDT_TILT_REDUCTION",
     .control = "TiltReduction",
     .number = &NSetup::TiltReduction,
     .decimals = 1,
     .minimum = 0.0f,
     .maximum = 20.0f,
     .helpKey = "HLP_TILT_REDUCTION",
     .help = "Specifies the amount by which the tilt angle may be reduced\nwithout prompting "
             "the user.  The edger computes the maximum\ntilt angle for every job and tool set.  "
             "If this angle results\nin a potential collision, it is automatically reduced to "
             "a\nsafe value.  If the reduction is greater than Tilt Reduction,\nthe user is "
             "prompted to accept the change; else, the reduced\ntilt angle is accepted without "
             "prompting the user.",
     .place = {kSettings, 1, 3}},
    {.labelKey = "LBL_MAX_TILT_BEVEL",
     .label = "Max. Tilt Bevel",
     .kind = TKind::Number,
     .key = "EDT_MAX_TILT_BEVEL",
     .control = "MaxTiltBevel",
     .number = &NSetup::MaxTiltBevel,
     .decimals = 1,
     .minimum = 0.0f,
     .maximum = 60.0f,
     .helpKey = "HLP_MAX_TILT_BEVEL",
     .help = "Specifies the maximum tilt angle in degrees for a beveled\nlens.  If a tilt value "
             "is requested beyond this limit, the\ntilt will be capped at this value.",
     .place = {kSettings, 1, 4}},
    {.labelKey = "LBL_MAX_TILT_RIMLESS",
     .label = "Max. Tilt Rimless",
     .kind = TKind::Number,
     .key = "EDT_MAX_TILT_RIMLESS",
     .control = "MaxTiltRimless",
     .number = &NSetup::MaxTiltRimless,
     .decimals = 1,
     .minimum = 0.0f,
     .maximum = 60.0f,
     .helpKey = "HLP_MAX_TILT_RIMLESS",
     .help = "Specifies the maximum tilt angle in degrees for a rimless\nlens.  If a tilt value "
             "is requested beyond this limit, the\ntilt will be capped at this value.",
     .place = {kSettings, 1, 5}},
    {.labelKey = "LBL_MAX_TILT_SHELF",
     .label = "Max. Tilt Shelf",
     .kind = TKind::Number,
     .key = "EDT_MAX_TILT_SHELF",
     .control = "MaxTiltShelf",
     .number = &NSetup::MaxTiltShelf,
     .decimals = 1,
     .minimum = 0.0f,
     .maximum = 60.0f,
     .helpKey = "HLP_MAX_TILT_SHELF",
     .help = "Specifies the maximum tilt angle in degrees for a shelved\nlens.  If a tilt value "
             "is requested beyond this limit, the\ntilt will be capped at this value.",
     .place = {kSettings, 1, 6}},
};

// ---------------------------------------------------------------- Comm / Password

const TSettingRow kHostTable[] = {
    {.labelKey = "LBL_HOST_PORT",
     .label = "Port",
     .kind = TKind::List,
     .key = "LST_HOST_PORT",
     .control = "HostPort",
     .flag = &NSetup::HostPort,
     .choices = kPorts,
     .helpKey = "HLP_HOST_PORT",
     .helpTitle = "Host Port",
     .help = "Select the communication port to which the host is connected.",
     .change = TChange::HostPort,
     .place = {kCommunications, 0, 0}},
    {.labelKey = "LBL_HOST_CONNECTION",
     .label = "Connection",
     .kind = TKind::List,
     .key = "LST_HOST_CONNECTION",
     .control = "HostConnectionEdit",
     .flag = &NSetup::HostConnection,
     .choices = kConnections,
     .helpKey = "HLP_HOST_CONNECTION",
     .helpTitle = "Host Connection",
     .help = "Select the type of connection to the host.",
     .change = TChange::HostConnection,
     .place = {kCommunications, 0, 1}},
    {.labelKey = "LBL_IP_ADDRESS",
     .label = "IP Address",
     .labelFromControl = true,
     .kind = TKind::Address,
     .key = "EDT_IP_ADDRESS",
     .control = "HostIPAddressEdit",
     .copy = TCopy::HostAddress,
     .helpKey = "HLP_IP_ADDRESS",
     .helpTitle = "IP Address",
     .help = "Enter the IP address to use for TCP/IP communications.",
     .place = {kCommunications, 0, 2}},
    {.labelKey = "LBL_HOST_DEVICE_PORT",
     .label = "Device Port",
     .labelFromControl = true,
     .kind = TKind::Number,
     .key = "EDT_HOST_DEVICE_PORT",
     .control = "HostDevicePortEdit",
     .copy = TCopy::DevicePort,
     .decimals = 0,
     .minimum = 0.0f,
     .maximum = 65535.0f,
     .helpKey = "HLP_HOST_DEVICE_PORT",
     .helpTitle = "Device Port",
     .help = "Enter the device port to use for TCP/IP communications.",
     .place = {kCommunications, 0, 3}},
    {.labelKey = "LBL_BAUD_RATE",
     .label = "Baud Rate",
     .kind = TKind::List,
     .key = "LST_BAUD_RATE",
     .control = "HostBaudRate",
     .flag = &NSetup::HostBaudRate,
     .choices = kBaudRates,
     .helpKey = "HLP_BAUD_RATE",
     .helpTitle = "Host Baud Rate",
     .help = "Select the baud rate to use for communications with the host.\nThis value is only "
             "used for serial communications.",
     .place = {kCommunications, 0, 4}},
    {.labelKey = "LBL_MAX_TRCFMT",
     .label = "Max. TRCFMT",
     .kind = TKind::List,
     .key = "LST_MAX_TRCFMT",
     .control = "HostMaxTRCFMT",
     .flag = &NSetup::HostMaxTRCFMT,
     .choices = kTraceFormats,
     .helpKey = "HLP_MAX_TRCFMT",
     .helpTitle = "Host Max. TRCFMT",
     .help = "Select the DCS trace format (TRCFMT).\nThe higher the number, the more compact the "
             "transmitted trace data.",
     .place = {kCommunications, 0, 5}},
    {.labelKey = "LBL_INIT_LEVEL",
     .label = "Init. Level",
     .kind = TKind::List,
     .key = "LST_INIT_LEVEL",
     .control = "HostInitLevel",
     .flag = &NSetup::HostInitLevel,
     .choices = kInitLevels,
     .helpKey = "HLP_INIT_LEVEL",
     .helpTitle = "Host Init. Level",
     .help = "Select the initialization level for communcations with the host.",
     .place = {kCommunications, 0, 6}},
};

const TSettingRow kProtectTable[] = {
    {.labelKey = "LBL_PROTECT_SETUP",
     .label = "Protect Setup",
     .kind = TKind::Check,
     .key = "CHK_PROTECT_SETUP",
     .control = "ProtectSetup",
     .flag = &NSetup::ProtectSetup,
     .helpKey = "HLP_PROTECT_SETUP",
     .help = "Check this option to password protect the setup screen.",
     .place = {kPassword, 0, 0}},
    {.labelKey = "LBL_PROTECT_TOOL",
     .label = "Protect Tool",
     .kind = TKind::Check,
     .key = "CHK_PROTECT_TOOL",
     .control = "ProtectTool",
     .flag = &NSetup::ProtectTool,
     .helpKey = "HLP_PROTECT_TOOL",
     .help = "Check this option to password protect the tool screen.",
     .place = {kPassword, 0, 1}},
    {.labelKey = "LBL_PROTECT_MATERIAL",
     .label = "Protect Material",
     .kind = TKind::Check,
     .key = "CHK_PROTECT_MATERIAL",
     .control = "ProtectMaterial",
     .flag = &NSetup::ProtectMaterial,
     .helpKey = "HLP_PROTECT_MATERIAL",
     .help = "Check this option to password protect the material screen.",
     .place = {kPassword, 0, 2}},
    {.labelKey = "LBL_PROTECT_FRAME",
     .label = "Protect Frame",
     .kind = TKind::Check,
     .key = "CHK_PROTECT_FRAME",
     .control = "ProtectFrame",
     .flag = &NSetup::ProtectFrame,
     .helpKey = "HLP_PROTECT_FRAME",
     .help = "Check this option to password protect the frame screen.",
     .place = {kPassword, 0, 3}},
    {.labelKey = "LBL_PROTECT_CALIBRATION",
     .label = "Protect Calibration",
     .labelFromControl = true,
     .kind = TKind::Check,
     .key = "CHK_PROTECT_CALIBRATION",
     .control = "ProtectCalibration",
     .flag = &NSetup::ProtectCalibration,
     .helpKey = "HLP_PROTECT_CALIBRATION",
     .help = "Check this option to password protect the calibration screen.",
     .place = {kPassword, 0, 4}},
    {.labelKey = "LBL_PROTECT_MAINT",
     .label = "Protect Maint.",
     .kind = TKind::Check,
     .key = "CHK_PROTECT_MAINT",
     .control = "ProtectMaint",
     .flag = &NSetup::ProtectMaint,
     .helpKey = "HLP_PROTECT_MAINT",
     .help = "Check this option to password protect the maintenance screen.",
     .place = {kPassword, 0, 5}},
};

}  // namespace

std::span<const TSettingRow> SettingsRows() {
    return kSettingsTable;
}
std::span<const TSettingRow> HostRows() {
    return kHostTable;
}
std::span<const TSettingRow> ProtectRows() {
    return kProtectTable;
}

std::vector<std::vector<TColumn>> Columns() {
    return {
        // Preferences: check boxes; numbers and lists; the two tool lists; the right column;
        // the language row.
        {{4, 180, 188, 20},
         {210, 202, 414, 110},
         {210, 202, 414, 203},
         {526, 162, 690, 121},
         {526, 90, 620, 171}},
        // Settings: the left and right columns; the two drop-downs under their labels, below
        // the right column.
        {{4, 192, 198, 100},
         {300, 182, 484, 100},
         {300, 200, 300, 300, true},
         {300, 200, 300, 121, true}},
        // Communications.
        {{8, 119, 136, 129}},
        // Automation: the list and number rows; the check boxes after their labels.
        {{8, 118, 132, 121}, {8, 250, 268, 27}},
        // Password.
        {{8, 150, 166, 27}},
    };
}

}  // namespace NSetupPages
