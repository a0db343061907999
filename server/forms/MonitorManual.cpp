// The server monitor's manual functions and settings: the manual-function buttons, the request
// sender, the command queue, the axis warm-up, the output toggle and the tool and probe
// configuration. Every request the window sends is logged with its code and parameters.

#include "server/base/CommonData.h"
#include "server/base/ServerServices.h"
#include "server/base/VdlFormat.h"
#include "server/forms/ColorGrid.h"
#include "server/forms/FrmCorvanServerMonitor.h"
#include "server/forms/VdlComboBox.h"
#include "server/forms/VdlCommon.h"
#include "server/forms/VdlEdit.h"
#include "server/forms/VdlLabel.h"
#include "server/pvi/BRRequestNames.h"

namespace Corvan {

namespace {

constexpr int kErrorFlags = kMbIconError;  // 16
// Answer 1 of a request leads to this text and answer -1 to the timeout text below;
// RequestErrorReport makes that choice, while ToggleOutputClicked uses this one directly.
constexpr int kTextRequestRefused = 1002;
constexpr int kTextRequestTimeout = 1003;
constexpr int kTextCommandsCleared = 110;
constexpr int kTextNoToolInSpindle = 600;
// Counted in bytes and without the closing zero byte, which SendRequestClicked adds after the cut,
// so P3 leaves that handler with at most 13 bytes.
constexpr size_t kParam3Characters = 12;

// The first characters of a text that fit in `bytes` bytes of UTF-8, cut at a character.
std::string FirstCharacters(const QString& text, size_t characters) {
    // This first cut counts QString's UTF-16 units, so the result can still be longer than the
    // limit once it is UTF-8; the loop below deals with the rest.
    std::string cut = S(text.left(static_cast<qsizetype>(characters)));
    // Bytes of the form 10xxxxxx continue a character and bytes from 0xC0 up start one, so no half
    // character is left at the end. Eleven plain letters and an é make 13 bytes: the first step
    // drops the é's second byte, the last test drops its lead byte 0xC3, and 11 bytes remain.
    while (cut.size() > characters) {
        cut.pop_back();
        while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80)
            cut.pop_back();
        if (!cut.empty() && static_cast<unsigned char>(cut.back()) >= 0xC0)
            cut.pop_back();
    }
    return cut;
}

}  // namespace

// The handlers here send through this method, which logs the request before it goes out and the
// answer after it, so a request still waiting for its answer already stands in the log. It shows
// no box: the caller gets the result and decides what the operator sees.
int TFrm_CorvanServerMonitor::SendLogged(const std::string& action, int32_t request, int32_t p1,
                                         double p2, const std::string& p3, int32_t p4, double p5) {
    // The log line stops at the zero byte that ends a typed P3, while the PLC gets p3 in full.
    // Without a zero byte, find gives npos and the whole text is shown.
    const std::string shownP3 = p3.substr(0, p3.find('\0'));
    LogServerMessage(0, 0,
                     FormatText("Monitor: %s: request %d (%s) P1=%d P2=%.3f P3=%s P4=%d P5=%.3f",
                                {action, int64_t{request}, RequestName(request), int64_t{p1}, p2,
                                 shownP3, int64_t{p4}, p5}));
    // The same -2 comes from the PLC seam when the exchange is gone by the time of the send, so
    // callers need to know only one value for this case.
    if (!fPlc.Exists()) {
        LogServerMessage(0, 0, "Monitor: no PLC object; the request is not sent");
        return -2;
    }
    const int result = fPlc.SendRequest(request, p1, p2, p3, p4, p5);
    LogServerMessage(
        0, 0, FormatText("Monitor: request %d answered %d", {int64_t{request}, int64_t{result}}));
    return result;
}

// Turns an answer from SendLogged into a box for the operator. Only -1 and 1 have a text; every
// other value, including the -2 for a missing PLC object, returns silently and is found in the log
// alone.
void TFrm_CorvanServerMonitor::RequestErrorReport(int32_t request, int result) {
    int text = 0;
    if (result == -1)
        text = kTextRequestTimeout;
    else if (result == 1)
        text = kTextRequestRefused;
    if (text == 0)
        return;
    // The texts come from the language files: filled by the checked formatter.
    ShowBox(text, FormatErrorText(text, {int64_t{request}, RequestName(request)}), kErrorFlags);
}

// The value sent depends on the last status of the same request: the status entry goes to
// ManualFunctionParameter, which picks P1 or answers a negative number for "send nothing". P5 is
// then derived from the button and the chosen P1.
void TFrm_CorvanServerMonitor::ManualFunctionClicked(int index) {
    if (index < 0 || index >= kManualFunctionCount)
        return;
    const TManualFunction& f = ManualFunctions()[static_cast<size_t>(index)];
    tBRRequestStatus entry;
    {
        // The status list is indexed by request number. It is empty without an exchange, and then
        // the default entry is used; the size test must stay ahead of the access.
        const std::vector<tBRRequestStatus> status = fPlc.RequestStatus();
        if (static_cast<size_t>(f.request) < status.size())
            entry = status[static_cast<size_t>(f.request)];
    }
    const int parameter = ManualFunctionParameter(index, entry);
    if (parameter < 0) {
        LogServerMessage(0, 0,
                         FormatText("Monitor: manual function %s: nothing sent for result %d",
                                    {std::string(f.caption), int64_t{entry.Result}}));
        return;
    }
    const int result = SendLogged(std::string("manual function ") + f.caption, f.request, parameter,
                                  0.0, "", 0, ManualFunctionParam5(index, parameter));
    RequestErrorReport(f.request, result);
}

// Sends whatever request and parameters the operator entered. The checks run first, and a failure
// in either whole number ends the handler before anything is logged or sent.
void TFrm_CorvanServerMonitor::SendRequestClicked() {
    if (!PlcConnected())
        return;
    // A whole number that does not fit 32 bits is refused, never sent as 0.
    for (auto [edit, name] : {std::pair{edt_Param1, "Param1"}, std::pair{edt_Param4, "Param4"}}) {
        if (!edit->FitsInteger()) {
            ShowBox(0,
                    FormatText("%s: %s is no whole number of 32 bits; the request is not sent",
                               {std::string(name), S(edit->text())}),
                    kErrorFlags);
            return;
        }
    }
    const int32_t request = cbx_Request->Value();
    if (request == TVdlComboBox::kNoValue)
        return;
    std::string p3 = FirstCharacters(edt_Param3->text(), kParam3Characters);
    // The zero byte is appended after the cut so that it cannot be cut off: "ABC" goes out as four
    // bytes, an empty field as one.
    p3.push_back('\0');
    const int result = SendLogged("Send", request, edt_Param1->AsInteger(), edt_Param2->AsDouble(),
                                  p3, edt_Param4->AsInteger(), edt_Param5->AsDouble());
    RequestErrorReport(request, result);
}

void TFrm_CorvanServerMonitor::SkipCurrentClicked() {
    LogServerMessage(0, 0, "Monitor: skip current command");
    fRuntime.DeleteCurrentCommand();
    UpdateDisplay();
}

void TFrm_CorvanServerMonitor::ClearListClicked() {
    LogServerMessage(0, 0, "Monitor: clear the command list");
    // The number and its text are handed over as the error of each aborted command, and true asks
    // for the host to be told, so that it does not take them for finished.
    fRuntime.AbortAllCommands(kTextCommandsCleared, GetErrorText(kTextCommandsCleared), true);
    UpdateDisplay();
}

void TFrm_CorvanServerMonitor::StartAxesWarmupClicked() {
    const int answer =
        ShowBox(0,
                "Axes warm up program will start. Only start if all axes are in reset position!!! "
                "Continue?",
                kMbOkCancel | kMbIconQuestion);
    // The warm-up moves the axes, so any answer but OK ends here with only a log line.
    if (answer != kIdOk) {
        LogServerMessage(0, 0, "Monitor: axes warm up not started (not confirmed)");
        return;
    }
    LogServerMessage(0, 0, "Monitor: axes warm up program started");
    std::string error;
    const int32_t result = fRuntime.StartAxesWarmup(error);
    // StartAxesWarmup answers 0 or an error number and fills the text only as a by-product; the
    // box shows both, for example "17: " followed by the text for a result of 17.
    if (result != 0)
        ShowBox(result, FormatText("%d: %s", {int64_t{result}, error}), kMbOk);
}

void TFrm_CorvanServerMonitor::StopWarmupClicked() {
    // The answer is not looked at here, so a refusal or timeout shows up in the log but opens no
    // box.
    SendLogged("stop warm up", 5, 0, 0.0, "", 0, 0.0);
}

void TFrm_CorvanServerMonitor::ToggleOutputClicked() {
    if (!PlcConnected())
        return;
    const int row = sgr_Outputs->Row();
    const int column = sgr_Outputs->Col();
    if (row < 0 || column < 0)
        return;
    // The grid holds 20 outputs to a row, counted from zero: row 2, column 3 is output 43.
    const int output = row * 20 + column;
    if (output >= 0 && output < kOutputCount) {
        const std::vector<bool> outputs = fPlc.Outputs();
        // An output missing from the copy counts as off, so the click then asks for on.
        const bool on = static_cast<size_t>(output) < outputs.size() && outputs[output];
        // P1 is the wanted state, the opposite of the last one read, and P2 the output's number.
        // Unlike RequestErrorReport, the test below shows the refused text for every answer other
        // than 0.
        const int result = SendLogged("toggle output", 15, on ? 0 : 1, output, "", 0, 0.0);
        if (result != 0) {
            ShowBox(kTextRequestRefused,
                    FormatErrorText(kTextRequestRefused, {int64_t{15}, RequestName(15)}),
                    kErrorFlags);
        }
    }
    UpdateDisplay();
}

void TFrm_CorvanServerMonitor::ToolConfigurationChangeValueClicked() {
    // The runtime hands out a copy, so one field is changed in it and the whole record is set
    // again; without SetToolConfiguration the edit would be lost.
    TMonitorToolConfiguration tool = fRuntime.ToolConfiguration();
    const int entry = cbx_ToolConfigurationChangeValue->Value();
    TVdlEdit* edit = edt_ToolConfigurationChangeValue;
    if (entry == 0) {
        tool.Tool1AbsolutePosition.x = edit->AsDouble();
    } else if (entry == 1) {
        tool.Tool1AbsolutePosition.y = edit->AsDouble();
    } else if (entry == 2) {
        tool.Tool1AbsolutePosition.z = edit->AsDouble();
    } else if (entry >= 3 && entry <= 9) {
        // Entries 3 to 9 stand for tools 1 to 7, held at index 0 to 6: entry 5 sets the length of
        // tool 3 at index 2. The range test keeps the index inside the array.
        tool.ToolLengths[static_cast<size_t>(entry - 3)] = edit->AsDouble();
    } else if (entry == 10) {
        tool.SensorZPosition = edit->AsDouble();
    } else if (entry == 11) {
        tool.DefaultTool = edit->AsInteger();
    }
    fRuntime.SetToolConfiguration(tool);
    UpdateDisplay();
}

void TFrm_CorvanServerMonitor::ToolConfigurationDownloadClicked() {
    LogServerMessage(0, 0, "Monitor: download of the PLC configuration");
    fPlc.DownloadConfiguration();
    UpdateDisplay();
}

void TFrm_CorvanServerMonitor::ToolConfigurationTakeTool1PositionClicked() {
    {
        const std::vector<tBRAchsInfo> axes = fPlc.Axes();
        // With fewer than three axes, as without an exchange, the stored position stays as it was
        // instead of being partly overwritten.
        if (axes.size() >= 3) {
            TMonitorToolConfiguration tool = fRuntime.ToolConfiguration();
            tool.Tool1AbsolutePosition = {axes[0].IstPos, axes[1].IstPos, axes[2].IstPos};
            fRuntime.SetToolConfiguration(tool);
        }
    }
    UpdateDisplay();
}

void TFrm_CorvanServerMonitor::ToolConfigurationTakeZOffsetClicked() {
    const std::vector<int32_t> info = fPlc.Info();
    const int32_t tool = info.size() > 51 ? info[51] : 0;
    // Only tools 1 to 7 have a stored length, and tool - 1 is used as an index below. A short or
    // empty info record gives 0 and so ends in the same box.
    if (tool < 1 || tool > 7) {
        ShowBox(kTextNoToolInSpindle, GetErrorText(kTextNoToolInSpindle), kErrorFlags);
        UpdateDisplay();
        return;
    }
    const std::vector<tBRAchsInfo> axes = fPlc.Axes();
    TMonitorToolConfiguration config = fRuntime.ToolConfiguration();
    const double z = axes.size() > 2 ? axes[2].IstPos : 0.0;
    config.SensorZPosition =
        z - (config.ToolLengths[static_cast<size_t>(tool - 1)] - config.SensorZPosition);
    fRuntime.SetToolConfiguration(config);
    UpdateDisplay();
}

void TFrm_CorvanServerMonitor::ProbeConfigurationChangeValueClicked() {
    TMonitorProbeConfiguration probe = fRuntime.ProbeConfiguration();
    TVdlEdit* edit = edt_ProbeConfigurationChangeValue;
    switch (cbx_ProbeConfigurationChangeValue->Value()) {
        case 1:
            probe.Z0 = edit->AsDouble();
            break;
        case 2:
            probe.Analog0Lower = edit->AsInteger();
            break;
        case 3:
            probe.Analog0Upper = edit->AsInteger();
            break;
        case 5:
            probe.FactorZAnalogLower = edit->AsDouble();
            break;
        case 6:
            probe.FactorZAnalogUpper = edit->AsDouble();
            break;
        case 7:
            probe.ProbeResolutionLens = edit->AsDouble();
            break;
        case 8:
            probe.ProbeResolutionCalibration = edit->AsDouble();
            break;
        case 9:
            probe.ProbeResolutionCurvature = edit->AsDouble();
            break;
        // Leaving here also skips the write to the host, so an entry without a field changes
        // nothing.
        default:
            // Entry 4 is a measured value: nothing to change.
            return;
    }
    // The new values must be set before the write at the end, which takes no argument and works
    // from what the runtime holds.
    fRuntime.SetProbeConfiguration(probe);
    UpdateDisplay();
    fRuntime.WriteProbeConfigurationToHost();
}

void TFrm_CorvanServerMonitor::ProbeConfigurationDownloadClicked() {
    // Both download buttons do the same, since DownloadConfiguration sends one configuration for
    // tools and probes alike.
    ToolConfigurationDownloadClicked();
}

}  // namespace Corvan
