#pragma once
// The fixed tables of the server monitor window and the rules that turn live PLC values into
// texts, colours and requests: the rows of the information grid, the names of the inputs and
// outputs, the manual-function buttons with their request rules and pictures. Plain functions of
// the values, so that the rules can be checked without a window.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "server/pvi/BRTypes.h"

namespace Corvan {

enum class TCellColor { Normal, Green, Red, Yellow, Silver };

struct TInfoRow {
    int index;  // the BRInfo word
    const char* description;
};
// The 27 rows of the information grid, in order.
const std::vector<TInfoRow>& InfoRows();
// The value text of an information word (`stateText` names the NC program states).
std::string InfoValueText(int index, int32_t value,
                          const std::function<std::string(int32_t)>& stateText);
TCellColor InfoValueColor(int index, int32_t value);

constexpr int kInputCount = 72;
constexpr int kOutputCount = 60;
// Names of input and output n (from 1); empty outside.
std::string InputName(int n);
std::string OutputName(int n);

// The request rule of a manual-function button.
enum class TManualRule {
    Parameter2,  // always parameter 2
    Parameter0,  // always parameter 0
    Remote,      // 0 when the request's Status is 1, else 1
    Toggle,      // by Result and Status (ToggleParameter)
};
// The picture of a button: its index 0..2, or 3 for an error.
enum class TManualPicture {
    ErrorState,  // 3 when information word 66 is non-zero, else 0
    DrivesOn,    // information word 1
    Result,      // Result of the request
    Status,      // Status of the request
};
struct TManualFunction {
    const char* caption;
    int request;
    TManualRule rule;
    TManualPicture picture;
};
constexpr int kManualFunctionCount = 38;
const std::vector<TManualFunction>& ManualFunctions();
// The parameter a toggle sends: Result 0 -> 1, 1 -> 0, 2 -> 0 when Status is 1 else 1; -1 for
// any other Result (nothing is sent).
int ToggleParameter(int32_t status, int32_t result);
// The parameter button `index` sends for the request's status entry; -1: nothing.
int ManualFunctionParameter(int index, const tBRRequestStatus& entry);
// Param5 of button `index` for that parameter ("Loader test load only" sends 1.0 with 1).
double ManualFunctionParam5(int index, int parameter);
// The picture index (0..3) of button `index`.
int ManualFunctionPicture(int index, const std::vector<int32_t>& info,
                          const std::vector<tBRRequestStatus>& status);

TCellColor RequestStatusColor(int32_t status);
TCellColor RequestResultColor(int32_t result);
// Red when the configured value differs from the PLC's copy by more than 0.001.
TCellColor ToolValueColor(double configured, double plc);

// Rows of the configuration grids: number and description.
struct TConfigRow {
    int number;
    const char* description;
};
const std::vector<TConfigRow>& ToolConfigurationRows();
const std::vector<TConfigRow>& CoordinateSystemRows();
const std::vector<TConfigRow>& ProbeConfigurationRows();
const std::vector<TConfigRow>& SharedProbeConfigurationRows();

// The 17 PLC data items of the threads panel: column captions in item order.
const std::vector<const char*>& PviItemCaptions();

}  // namespace Corvan
