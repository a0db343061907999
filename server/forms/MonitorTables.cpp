#include "server/forms/MonitorTables.h"

#include "server/base/VdlFormat.h"

namespace Corvan {

namespace {

bool LowByte(int32_t value) {
    return (value & 0xFF) != 0;
}

// The text stands for the whole word; only the colours look at its lowest byte.
std::string TwoTexts(int32_t value, const char* set, const char* unset) {
    return value != 0 ? set : unset;
}

int32_t At(const std::vector<int32_t>& values, size_t index) {
    return index < values.size() ? values[index] : 0;
}

tBRRequestStatus At(const std::vector<tBRRequestStatus>& values, size_t index) {
    return index < values.size() ? values[index] : tBRRequestStatus{};
}

}  // namespace

const std::vector<TInfoRow>& InfoRows() {
    static const std::vector<TInfoRow> kRows = {
        {0, "PLC version"},          {1, "Drives on"},
        {2, "All axes referenced"},  {3, "Override"},
        {11, "NC program status"},   {40, "Key switch"},
        {51, "Tool on spindle"},     {52, "Top cover open"},
        {53, "Emergency stop"},      {54, "Chiller not ready"},
        {55, "Start pressed"},       {56, "Auto. loaded"},
        {57, "Auto. preloaded"},     {58, "Auto. box"},
        {59, "Auto. next box"},      {60, "Auto. busy"},
        {61, "Auto. alarm"},         {62, "Auto. preload"},
        {63, "Auto. load"},          {64, "Auto. unload"},
        {65, "Axes ready"},          {66, "Error state"},
        {67, "Tool len. sensor"},    {68, "Probing finished"},
        {69, "Probes closed diff."}, {70, "Loader test counter"},
        {71, "Probes closed micro"},
    };
    return kRows;
}

std::string InfoValueText(int index, int32_t value,
                          const std::function<std::string(int32_t)>& stateText) {
    const auto u = static_cast<uint32_t>(value);
    switch (index) {
        case 0:
            return FormatText("%d.%d.%d.%d", {int64_t{u >> 24}, int64_t{(u >> 16) & 0xFF},
                                              int64_t{(u >> 8) & 0xFF}, int64_t{u & 0xFF}});
        case 1:
            return TwoTexts(value, "Drives ON", "Drives OFF");
        case 2:
            return TwoTexts(value, "Axes referenced", "Axes NOT referenced");
        case 3:
            return std::to_string(value) + "%";
        case 11:
            return stateText ? stateText(value) : std::to_string(value);
        case 40:
            return value == 0 ? "MANUAL" : value == 1 ? "AUTOMATIC" : value == 2 ? "UNSAFE" : "";
        case 51:
            if (value == -1)
                return "Unknown tool!";
            if (value == 0)
                return "Empty";
            if (value >= 1 && value <= 7)
                return "Tool " + std::to_string(value);
            return "Invalid value " + std::to_string(value) + "!";
        case 52:
            return TwoTexts(value, "Cover OPEN", "Cover CLOSED");
        case 53:
            return TwoTexts(value, "E stop PRESSED", "E stop NOT pressed");
        case 54:
            return TwoTexts(value, "Chiller NOT ready", "Chiller ready");
        case 55:
            return TwoTexts(value, "Start PRESSED", "Start NOT pressed");
        case 56:
            return TwoTexts(value, "Lens on chuck", "No lens on chuck");
        case 57:
            return TwoTexts(value, "Lens on suction cup", "No lens on suction cup");
        case 58:
            return TwoTexts(value, "Tray in pos. 1 or 2", "No tray in pos. 1 or 2");
        case 59:
            return TwoTexts(value, "Next tray admitted", "No next tray admitted");
        case 60:
            return value == 0 ? "Waiting" : "Busy";
        case 61:
            return value == 0 ? "Ok" : "Alarm";
        case 65:
            return value == 0 ? "Axes not ready" : "Axes ready";
        case 66:
            return value == 0 ? "No Error" : "Error";
        default:
            return "";
    }
}

TCellColor InfoValueColor(int index, int32_t value) {
    const bool set = LowByte(value);
    switch (index) {
        case 1:
            return set ? TCellColor::Green : TCellColor::Normal;
        case 2:
            return set ? TCellColor::Green : TCellColor::Red;
        case 3:
            return value != 100 ? TCellColor::Red : TCellColor::Normal;
        case 11:
            if (value == 1 || value == 4)
                return TCellColor::Yellow;
            if (value == 2)
                return TCellColor::Green;
            return value == 5 ? TCellColor::Red : TCellColor::Normal;
        case 40:
            return value == 0   ? TCellColor::Yellow
                   : value == 1 ? TCellColor::Green
                   : value == 2 ? TCellColor::Red
                                : TCellColor::Normal;
        case 51:
            if (value == 0)
                return TCellColor::Silver;
            return value >= 1 && value <= 7 ? TCellColor::Green : TCellColor::Red;
        case 52:
        case 53:
        case 54:
            return set ? TCellColor::Red : TCellColor::Normal;
        case 55:
        case 56:
        case 57:
        case 58:
        case 59:
        case 60:
            return set ? TCellColor::Green : TCellColor::Normal;
        case 61:
        case 66:
            return set ? TCellColor::Red : TCellColor::Normal;
        case 65:
            return value != 0 ? TCellColor::Green : TCellColor::Red;
        default:
            return TCellColor::Normal;
    }
}

std::string InputName(int n) {
    static const char* const kNames[kInputCount] = {
        "E Stop",
        "Air Pressure",
        "Spindle RPM Zero",
        "Enable Drives On",
        "Varporiser Water Level",
        "Chiller ready",
        "Unsafe Mode",
        "Enable Exhauster",
        "Tool Presetting",
        "Start Button Left",
        "Start Button Right",
        "Stop Button",
        "Tool Store Back",
        "Tool Store Front",
        "Tool Store Door Closed",
        "Tool Store Door Open",
        "Vice Pin Backwards",
        "Lens Holder Work Position",
        "Lens Holder Change Position",
        "Probing System Upper Position",
        "Upper Probe Tip Open",
        "Lower Probe Tip Open",
        "Frequency Converter Spindle Ready",
        "Probing System Lower Position",
        "Vice Open",
        "Vice Closed",
        "Vice Piston Back",
        "Speed Counter RPM",
        "Splash Guard Open Left",
        "Splash Guard Closed Left",
        "Splash Guard Safety Left",
        "Splash Guard Open Right",
        "Splash Guard Closed Right",
        "Splash Guard Safety Right",
        "Cover Closed",
        "Frequency Converter Conveyor Ready",
        "Job Tray At Stopper 1",
        "Job Tray At Stopper 2",
        "Job Tray At Stopper 3",
        "Job Tray At Entry Stopper",
        "Loader Vacuum Raw Part",
        "Loader Vacuum Finished Part",
        "Loader Upper Remote Cylinder Back",
        "Loader Upper Remote Cylinder Front",
        "Loader Lower Remote Cylinder Back",
        "Loader Lower Remote Cylinder Front",
        "Loader Swivel Cylinder In Machine",
        "Loader Swivel Cylinder At Conveyor",
        "Loader Vacuum Cup Raw Part Pos",
        "Loader Vacuum Cup Finished Part Pos",
        "Loader Remote Cylinder Up",
        "Loader Remote Cylinder Down",
        "Loader Door Open",
        "Loader Door Closed",
        "Spare",
        "Spare",
        "Spare",
        "Spare",
        "Spare",
        "Spare",
        "Remote Panel Jog Minus",
        "Remote Panel Jog Rapid",
        "Remote Panel Jog Plus",
        "Spare",
        "Remote Panel Axis Select Bit 0",
        "Remote Panel Axis Select Bit 1",
        "Remote Panel Axis Select Bit 2",
        "Spare",
        "Remote Panel Jog Select Bit 0",
        "Remote Panel Jog Select Bit 1",
        "Remote Panel Jog Select Bit 2",
        "Spare",
    };
    return n >= 1 && n <= kInputCount ? kNames[n - 1] : "";
}

std::string OutputName(int n) {
    static const char* const kNames[kOutputCount] = {
        "Power Servo Amplifier",
        "Enable Frequency Converter Spindle",
        "Enable Conveyor Motor Left",
        "Enable Conveyor Motor Right",
        "Exhauster Motor On",
        "Power Supply Ionizer On",
        "Open Vice Spindle",
        "Clean Vice Spindle",
        "Cylinder Probe Tip Down",
        "Cylinder Probe Tip Up",
        "Open Probing System",
        "Forward Tool Store Holder",
        "Open Tool Store Door",
        "Vaporizer Air",
        "Vaporizer Water",
        "Lens Holder Work Position",
        "Lens Holder Change Position",
        "Lens Holder Up",
        "Lens Holder Down",
        "Pin",
        "Open Splash Guard",
        "Close Splash Guard",
        "Ionizer Air Breath",
        "Spare",
        "Loader Stopper Outlet",
        "Loader Stopper 1",
        "Loader Stopper 2",
        "Loader Stopper 3",
        "Loader Clamping",
        "Spare",
        "Loader Cup 1 Vacuum",
        "Loader Cup 1 Blow Out",
        "Loader Cup 2 Vacuum",
        "Loader Cup 2 Blow Out",
        "Loader Release Clamping Remote Cylinder",
        "Loader Remote Cylinder Forward",
        "Loader Remote Cylinder Backward",
        "Loader Swivel Cylinder In Machine",
        "Loader Swivel Cylinder At Conveyor",
        "Loader Suction Cup Raw Part Pos",
        "Loader Suction Cup Finish Part Pos",
        "Loader Remote Cylinder Up",
        "Loader Remote Cylinder Down",
        "Loader Open Door",
        "Loader Close Door",
        "Spare",
        "Spare",
        "Loader Trigger Scanner",
        "Spare",
        "Spare",
        "Spare",
        "Spare",
        "Spare",
        "Spare",
        "Spare",
        "Spare",
        "Spare",
        "Spare",
        "Spare",
        "Spare",
    };
    return n >= 1 && n <= kOutputCount ? kNames[n - 1] : "";
}

const std::vector<TManualFunction>& ManualFunctions() {
    using R = TManualRule;
    using P = TManualPicture;
    static const std::vector<TManualFunction> kFunctions = {
        {"Error ack", 0, R::Parameter2, P::ErrorState},
        {"Drives", 22, R::Parameter0, P::DrivesOn},
        {"Remote", 46, R::Remote, P::Result},
        {"Door", 52, R::Toggle, P::Result},
        {"Lens clamp up/down", 56, R::Toggle, P::Result},
        {"Lens clamp pivot", 61, R::Toggle, P::Result},
        {"Probes up/down", 65, R::Toggle, P::Result},
        {"Probes open", 63, R::Toggle, P::Result},
        {"Tool clamp", 57, R::Toggle, P::Result},
        {"Tool storage door", 54, R::Toggle, P::Result},
        {"Tool storage <->", 62, R::Toggle, P::Result},
        {"Vacuum", 64, R::Toggle, P::Status},
        {"Mist", 60, R::Toggle, P::Result},
        {"Scan barcode", 88, R::Toggle, P::Result},
        {"Automation door", 98, R::Toggle, P::Result},
        {"Loader arm <->", 81, R::Toggle, P::Result},
        {"Loader up", 79, R::Toggle, P::Result},
        {"Loader down", 80, R::Toggle, P::Result},
        {"Loader in machine", 82, R::Toggle, P::Result},
        {"Loader over belt", 83, R::Toggle, P::Result},
        {"Raw part down", 84, R::Toggle, P::Result},
        {"Raw part vacuum", 75, R::Toggle, P::Result},
        {"Raw part blow", 76, R::Toggle, P::Result},
        {"Loader Z clamp", 89, R::Toggle, P::Result},
        {"Fin. part down", 85, R::Toggle, P::Result},
        {"Fin. part vacuum", 77, R::Toggle, P::Result},
        {"Fin. part blow", 78, R::Toggle, P::Result},
        {"Tray align", 90, R::Toggle, P::Result},
        {"Inlet stopper", 74, R::Toggle, P::Result},
        {"Stopper 1", 71, R::Toggle, P::Result},
        {"Stopper 2", 72, R::Toggle, P::Result},
        {"Stopper3", 73, R::Toggle, P::Result},
        {"Conveyor belt fwd.", 86, R::Toggle, P::Result},
        {"Conveyor belt bkw.", 87, R::Toggle, P::Result},
        {"Loader test", 91, R::Toggle, P::Status},
        {"Loader test stepwise", 96, R::Toggle, P::Status},
        {"Loader test step", 97, R::Toggle, P::Status},
        {"Loader test load only", 91, R::Toggle, P::Status},
    };
    return kFunctions;
}

int ToggleParameter(int32_t status, int32_t result) {
    switch (result) {
        case 0:
            return 1;
        case 1:
            return 0;
        case 2:
            return status == 1 ? 0 : 1;
        default:
            return -1;
    }
}

int ManualFunctionParameter(int index, const tBRRequestStatus& entry) {
    if (index < 0 || index >= kManualFunctionCount)
        return -1;
    switch (ManualFunctions()[static_cast<size_t>(index)].rule) {
        case TManualRule::Parameter2:
            return 2;
        case TManualRule::Parameter0:
            return 0;
        case TManualRule::Remote:
            return entry.Status == 1 ? 0 : 1;
        case TManualRule::Toggle:
            return ToggleParameter(entry.Status, entry.Result);
    }
    return -1;
}

double ManualFunctionParam5(int index, int parameter) {
    return index == 37 && parameter == 1 ? 1.0 : 0.0;
}

int ManualFunctionPicture(int index, const std::vector<int32_t>& info,
                          const std::vector<tBRRequestStatus>& status) {
    if (index < 0 || index >= kManualFunctionCount)
        return 0;
    const TManualFunction& f = ManualFunctions()[static_cast<size_t>(index)];
    int32_t picture = 0;
    switch (f.picture) {
        case TManualPicture::ErrorState:
            picture = At(info, 66) != 0 ? 3 : 0;
            break;
        case TManualPicture::DrivesOn:
            picture = At(info, 1);
            break;
        case TManualPicture::Result:
            picture = At(status, static_cast<size_t>(f.request)).Result;
            break;
        case TManualPicture::Status:
            picture = At(status, static_cast<size_t>(f.request)).Status;
            break;
    }
    // Values beyond the four pictures show as an error.
    return picture >= 0 && picture <= 3 ? picture : 3;
}

TCellColor RequestStatusColor(int32_t status) {
    return LowByte(status) ? TCellColor::Green : TCellColor::Normal;
}

TCellColor RequestResultColor(int32_t result) {
    return result == 1 ? TCellColor::Green : result == 2 ? TCellColor::Yellow : TCellColor::Normal;
}

TCellColor ToolValueColor(double configured, double plc) {
    const double difference = configured > plc ? configured - plc : plc - configured;
    return difference > 0.001 ? TCellColor::Red : TCellColor::Normal;
}

const std::vector<TConfigRow>& ToolConfigurationRows() {
    static const std::vector<TConfigRow> kRows = {
        {0, "Tool 1 position X"}, {1, "Tool 1 position Y"},  {2, "Tool 1 position Z"},
        {3, "Tool 1 length"},     {4, "Tool 2 length"},      {5, "Tool 3 length"},
        {6, "Tool 4 length"},     {7, "Tool 5 length"},      {8, "Tool 6 length"},
        {9, "Tool 7 length"},     {10, "Sensor Z position"}, {11, "Default tool"},
    };
    return kRows;
}

const std::vector<TConfigRow>& CoordinateSystemRows() {
    static const std::vector<TConfigRow> kRows = {
        {0, "X offset"}, {1, "Y offset"}, {2, "Z offset"}, {3, "A offset"}, {4, "C offset"},
        {5, "X home"},   {6, "Y home"},   {7, "Z home"},   {8, "A home"},   {9, "C home"},
    };
    return kRows;
}

const std::vector<TConfigRow>& ProbeConfigurationRows() {
    static const std::vector<TConfigRow> kRows = {
        {1, "Z0"},
        {2, "Lower tip at Z0"},
        {3, "Upper tip at Z0"},
        {4, "Diff. tips closed"},
        {5, "Lower factor"},
        {6, "Upper factor"},
        {7, "Resolution lens"},
        {8, "Resolution calib."},
        {9, "Resolution curve"},
    };
    return kRows;
}

const std::vector<TConfigRow>& SharedProbeConfigurationRows() {
    static const std::vector<TConfigRow> kRows = {
        {1, "Probe spindle offset X"},  {2, "Probe spindle offset Y"},  {3, "Z initial position"},
        {4, "Upper tip start level"},   {5, "Z minimum position"},      {6, "Z maximum position"},
        {7, "Calib. plate thickness"},  {8, "Min. dist. probe C axis"}, {9, "Thin lens threshold"},
        {10, "Tip gradient threshold"},
    };
    return kRows;
}

const std::vector<const char*>& PviItemCaptions() {
    static const std::vector<const char*> kCaptions = {
        "Err", "ESy", "Inf", "In",  "Out", "AIn", "AOut", "WD",  "Req",
        "RSy", "RSt", "AxI", "Con", "PrC", "AxC", "ToC",  "Tim",
    };
    return kCaptions;
}

namespace {

// The tables are made while the library loads, before it registers its end: a static made later
// would be destroyed before that end, which may still show the monitor window and read them.
[[maybe_unused]] const bool kTablesMadeAtLoad =
    (InfoRows(), ManualFunctions(), ToolConfigurationRows(), CoordinateSystemRows(),
     ProbeConfigurationRows(), SharedProbeConfigurationRows(), PviItemCaptions(), true);

}  // namespace

}  // namespace Corvan
