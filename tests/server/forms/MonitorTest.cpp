// The server monitor window: its grids and colours, manual functions, request sender and output
// toggle against plcsim with a fake runtime; the log list and the host's message boxes without a
// PLC.

#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <atomic>
#include <cmath>
#include <thread>

#include "../pvi/ServerPlcFixture.h"
#include "FakeRuntime.h"
#include "FormsTestSupport.h"
#include "server/forms/CategoryPanel.h"
#include "server/forms/ColorGrid.h"
#include "server/forms/FrmCorvanServerMonitor.h"
#include "server/forms/VdlButton.h"
#include "server/forms/VdlComboBox.h"
#include "server/forms/VdlEdit.h"
#include "server/forms/VdlLabel.h"

// Names the two suites further down that build their window without ServerPlcFixture.
TARVO_SUITES_WITHOUT_SIMULATOR(MonitorMessagesThreaded, ServerMonitorOffline);

using namespace Corvan;
using formstest::BoxRecorder;
using formstest::FakeRuntime;

namespace {

const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 0);
const QColor kSilver(192, 192, 192);

// The key begins with a space and ends with the opening quote, so "p1" cannot match the end of a
// longer name. From an element holding p1="12" it returns 12. A missing attribute gives an empty
// string, just as an empty one does.
std::string Attr(const std::string& element, const std::string& name) {
    const std::string key = " " + name + "=\"";
    const size_t at = element.find(key);
    if (at == std::string::npos)
        return {};
    const size_t start = at + key.size();
    return element.substr(start, element.find('"', start) - start);
}

// Looks for the number in column 0. Row 0 holds the captions, so the search starts at 1, and a
// result of 0 or less means not found.
int RowOf(TColorStringGrid* grid, const QString& number) {
    for (int row = 1; row < grid->RowCount(); ++row)
        if (grid->Cell(0, row) == number)
            return row;
    return -1;
}

}  // namespace

// Runs the window against the simulated PLC. Mind the argument order in these tests: Cell and
// SelectCell take column then row, CellBrush takes row then column.
class ServerMonitor : public testsupport::ServerPlcFixture {
protected:
    void SetUp() override {
        ServerPlcFixture::SetUp();
        // A failed ASSERT leaves only the function it stands in, so the base class's failure has
        // to be asked for before going on.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(ConnectAndWait());
        // Set before the window is built, so that the window finds the connection from its
        // constructor on.
        runtime.exchange = strg.get();
        monitor = std::make_unique<TFrm_CorvanServerMonitor>(runtime);
        monitor->show();
        // The reference for "no special colour", read from the value column of the information
        // grid; the state colours checked below are in column 3.
        normal = monitor->CellBrush(monitor->sgr_Infos, 1, 2);
    }
    void TearDown() override {
        // The window goes first: it works on the runtime, whose plain pointer leads to the
        // connection that the base class then takes down.
        monitor.reset();
        ServerPlcFixture::TearDown();
    }

    // Reads the PLC's variables as the status listener does, then refreshes the window.
    void Refresh() {
        // On failure this leaves only the helper. The test is marked as failed but carries on
        // after the call.
        ASSERT_TRUE(strg->ReadAllInfoItems());
        monitor->UpdateDisplay();
    }
    void SetInfo(int index, int value) {
        ASSERT_EQ(plc->Control("<Set var=\"BRInfo\" index=\"" + std::to_string(index) +
                               "\" value=\"" + std::to_string(value) + "\"/>"),
                  "<Ok/>");
        // plcsim takes the value at its next cycle.
        ASSERT_TRUE(WaitFor([&] {
            // Reads again at each attempt, since the list from an earlier read would never change.
            // The size is tested before the index because the list may be shorter.
            strg->ReadInfo();
            const auto info = strg->BRInfo();
            return index < static_cast<int>(info.size()) && info[index] == value;
        })) << "BRInfo "
            << index << " = " << value;
    }
    // Status and Result are set by two separate commands, so a read may see one new and one old
    // value. The wait therefore ends only when both match in the same read.
    void SetRequestStatus(int code, int status, int result) {
        for (const auto& [field, value] : {std::pair{"Status", status}, {"Result", result}}) {
            ASSERT_EQ(plc->Control("<Set var=\"BRRequestStatus\" index=\"" + std::to_string(code) +
                                   "\" field=\"" + field + "\" value=\"" + std::to_string(value) +
                                   "\"/>"),
                      "<Ok/>");
        }
        ASSERT_TRUE(WaitFor([&] {
            strg->ReadRequestStatus();
            const auto all = strg->BRRequestStatus();
            return code < static_cast<int>(all.size()) && all[code].Status == status &&
                   all[code].Result == result;
        })) << "request "
            << code;
    }

    // Declared before the window, so it is destroyed after it; the window keeps using it until
    // then.
    FakeRuntime runtime;
    BoxRecorder boxes;
    std::unique_ptr<TFrm_CorvanServerMonitor> monitor;
    QColor normal;
};

TEST_F(ServerMonitor, InformationRowsShowTheirTextsAndColours) {
    struct Case {
        int index;
        int value;
        const char* text;
        QColor colour;  // invalid: the grid's normal colour
    };
    // Words plcsim does not derive from its model; the derived ones are in the table test.
    const Case cases[] = {
        {52, 1, "Cover OPEN", kRed},
        {52, 0, "Cover CLOSED", {}},
        {54, 1, "Chiller NOT ready", kRed},
        {56, 1, "Lens on chuck", kGreen},
        {56, 0x100, "Lens on chuck", {}},  // the colour looks at the lowest byte only
        {59, 0, "No next tray admitted", {}},
        {60, 5, "Busy", kGreen},
        {61, 1, "Alarm", kRed},
        {61, 0, "Ok", {}},
        {70, 12, "", {}},
    };
    // Fills BRInfo for the first time; the version word is taken from it right after.
    Refresh();
    // The PLC's version word: four bytes, highest first.
    const int32_t version = strg->BRInfo()[0];
    EXPECT_EQ(monitor->sgr_Infos->Cell(3, 1), QString("%1.%2.%3.%4")
                                                  .arg((version >> 24) & 0xFF)
                                                  .arg((version >> 16) & 0xFF)
                                                  .arg((version >> 8) & 0xFF)
                                                  .arg(version & 0xFF));
    // Some words come twice, first with an alarm value and then with a harmless one: 52 goes from
    // 1 to 0. This also shows that a cell returns to its normal colour.
    for (const Case& c : cases) {
        SetInfo(c.index, c.value);
        Refresh();
        const int row = RowOf(monitor->sgr_Infos, QString::number(c.index));
        // Stops here when the row is missing, as -1 would be used as a row number below.
        ASSERT_GT(row, 0) << c.index;
        EXPECT_EQ(monitor->sgr_Infos->Cell(2, row), QString::number(c.value)) << c.index;
        EXPECT_EQ(monitor->sgr_Infos->Cell(3, row).toStdString(), c.text) << c.index;
        const QColor expected = c.colour.isValid() ? c.colour : normal;
        EXPECT_EQ(monitor->CellBrush(monitor->sgr_Infos, row, 3), expected)
            << c.index << "=" << c.value;
    }
    EXPECT_EQ(monitor->sgr_Infos->RowCount(), 28) << "27 words and the captions";
}

TEST_F(ServerMonitor, AxesInputsOutputsAndRequestsFollowThePlc) {
    Refresh();
    // Axes: five rows, the C position in 0..360.
    ASSERT_EQ(monitor->sgr_AxisInfos->RowCount(), 6);
    const auto axes = strg->BRAchsenInfo();
    for (int row = 1; row <= 5; ++row) {
        const QString exists = monitor->sgr_AxisInfos->Cell(0, row);
        EXPECT_TRUE(exists == "True" || exists == "False");
        if (exists == "False") {
            // The position of an axis that does not exist is greyed out, whatever number it holds.
            EXPECT_EQ(monitor->CellBrush(monitor->sgr_AxisInfos, row, 2), kSilver);
        }
    }
    const double c = monitor->sgr_AxisInfos->Cell(2, 5).toDouble();
    // The range is half open: a full turn must be shown as 0, not as 360.
    EXPECT_GE(c, 0.0);
    EXPECT_LT(c, 360.0);
    (void)axes;

    // Inputs: a set input is green, cells past input 72 silver; selection names the input.
    ASSERT_EQ(plc->Control("<Set var=\"BRInput\" index=\"9\" value=\"1\"/>"), "<Ok/>");
    // Input index 10 is cleared explicitly, so that the cell beside the green one has a known
    // state.
    ASSERT_EQ(plc->Control("<Set var=\"BRInput\" index=\"10\" value=\"0\"/>"), "<Ok/>");
    ASSERT_TRUE(WaitFor([&] {
        strg->ReadInputs();
        return strg->BRInput()[9] && !strg->BRInput()[10];
    }));
    Refresh();
    // The PLC's array counts from 0 and the shown numbers from 1, so BRInput[9] is the cell with
    // "10".
    EXPECT_EQ(monitor->sgr_Inputs->Cell(9, 0), "10");
    EXPECT_EQ(monitor->CellBrush(monitor->sgr_Inputs, 0, 9), kGreen);
    EXPECT_NE(monitor->CellBrush(monitor->sgr_Inputs, 0, 10), kGreen);
    // A row has 20 cells: column 12 of row 3 is 3 * 20 + 12 + 1 = 73, one past the last input.
    EXPECT_EQ(monitor->sgr_Inputs->Cell(12, 3), "") << "no input 73";
    EXPECT_EQ(monitor->CellBrush(monitor->sgr_Inputs, 3, 12), kSilver);
    monitor->sgr_Inputs->SelectCell(0, 0);
    EXPECT_EQ(monitor->stb_CurrentInput->Text(0), "E Stop");
    monitor->sgr_Inputs->SelectCell(13, 3);
    // Column 13 of row 3 would be 74. Selecting it leaves the previous name in place and does not
    // clear it.
    EXPECT_EQ(monitor->stb_CurrentInput->Text(0), "E Stop") << "input 74 does not exist";
    monitor->sgr_Outputs->SelectCell(17, 0);
    EXPECT_EQ(monitor->stb_CurrentOutput->Text(0), "Lens Holder Up");

    // Requests: 87 rows in table order, status and result colours.
    EXPECT_EQ(monitor->sgr_Requests->RowCount(), 88);
    struct Case {
        int status, result;
        const char* statusText;
        QColor statusColour, resultColour;
    };
    const Case cases[] = {
        {0, 0, "Inactive", {}, {}},
        {1, 1, "Active", kGreen, kGreen},
        {0x100, 2, "Active", {}, kYellow},  // active, but its low byte is zero
        {0, 3, "Inactive", {}, {}},
    };
    // The row is looked up by request number, because the rows follow the order of the table and
    // not the numbers.
    const int row = RowOf(monitor->sgr_Requests, "52");
    ASSERT_GT(row, 0);
    EXPECT_EQ(monitor->sgr_Requests->Cell(1, row), "Close door");
    for (const Case& k : cases) {
        SetRequestStatus(52, k.status, k.result);
        Refresh();
        EXPECT_EQ(monitor->sgr_Requests->Cell(2, row).toStdString(), k.statusText);
        EXPECT_EQ(monitor->sgr_Requests->Cell(3, row), QString::number(k.result));
        EXPECT_EQ(monitor->CellBrush(monitor->sgr_Requests, row, 2),
                  k.statusColour.isValid() ? k.statusColour : normal)
            << k.status;
        EXPECT_EQ(monitor->CellBrush(monitor->sgr_Requests, row, 3),
                  k.resultColour.isValid() ? k.resultColour : normal)
            << k.result;
    }
}

TEST_F(ServerMonitor, AToolValueTurnsRedOnlyWhenItDiffersFromThePlcsByMoreThanAThousandth) {
    // The runtime's side of the comparison. Element 3 of the PLC's array belongs to it and is
    // shown in grid row 4, as row 0 holds the captions.
    runtime.tool.ToolLengths[0] = 10.0;  // row 3: tool 1 length
    runtime.tool.DefaultTool = 2;        // row 11
    struct Case {
        double plcLength;
        bool red;
    };
    // The limit itself is still equal: 10.001 against 10.0 stays normal, 10.0011 turns red, and so
    // does 9.9989 below it.
    for (const Case c :
         {Case{10.0, false}, Case{10.001, false}, Case{10.0011, true}, Case{9.9989, true}}) {
        // Works on a copy with two elements changed and sets the whole array again, so the other
        // values stay what the PLC gave.
        std::vector<double> plcTool = strg->BRToolConfig();
        ASSERT_GE(plcTool.size(), 12u);
        plcTool[3] = c.plcLength;
        plcTool[11] = 2.0;
        strg->BRToolConfigItem()->SetValue(plcTool);
        // Not Refresh: that would first read the PLC's variables, and the value just set should be
        // shown without a read in between.
        monitor->UpdateDisplay();
        EXPECT_EQ(monitor->sgr_ToolConfiguration->Cell(1, 4), "Tool 1 length");
        EXPECT_EQ(monitor->CellBrush(monitor->sgr_ToolConfiguration, 4, 2) == kRed, c.red)
            << c.plcLength;
        EXPECT_NE(monitor->CellBrush(monitor->sgr_ToolConfiguration, 12, 2), kRed)
            << "the default tool compares as a number";
    }
}

TEST_F(ServerMonitor, CommandsGridHasACaptionRowAndMarksStartedCommands) {
    monitor->UpdateDisplay();
    // An empty list still has one row under the captions, filled with "-".
    ASSERT_EQ(monitor->sgr_ActiveCommands->RowCount(), 2);
    EXPECT_EQ(monitor->sgr_ActiveCommands->Cell(0, 1), "-");
    EXPECT_EQ(monitor->stbr_Status->Text(5), "Cmd: ---");
    // The fields are given by position, the fourth being the started mark; a change to the order
    // of the struct's fields changes what these lines mean.
    runtime.commands = {{3, 7, "job", true, "Start cycle", "eye R"}, {4, 0, "", false, "Stop", ""}};
    monitor->UpdateDisplay();
    ASSERT_EQ(monitor->sgr_ActiveCommands->RowCount(), 3);
    EXPECT_EQ(monitor->sgr_ActiveCommands->Cell(3, 1), "job");
    EXPECT_EQ(monitor->CellBrush(monitor->sgr_ActiveCommands, 1, 4), kGreen);
    EXPECT_NE(monitor->CellBrush(monitor->sgr_ActiveCommands, 2, 4), kGreen);
    EXPECT_EQ(monitor->stbr_Status->Text(5), "Cmd: Start cycle eye R");
    monitor->SkipCurrentClicked();
    // Two commands and the captions made three rows, and one command is now gone. The click
    // refreshes the grid itself, as the test does not call UpdateDisplay.
    EXPECT_EQ(monitor->sgr_ActiveCommands->RowCount(), 2);
    monitor->ClearListClicked();
    const auto calls = runtime.Calls();
    ASSERT_FALSE(calls.empty());
    // rfind with position 0 tests the beginning only. The space after 110 keeps a longer number
    // such as 1100 from matching, and the error text that follows is left open.
    EXPECT_EQ(calls.back().rfind("AbortAllCommands 110 ", 0), 0u) << calls.back();
    EXPECT_NE(calls.back().find("reported"), std::string::npos);
}

TEST_F(ServerMonitor, ManualFunctionsToggleByTheRequestsStatus) {
    struct Case {
        int button;
        int code;
        int status, result;
        const char* p1;  // null: nothing is sent
        const char* p5;
    };
    // The expected parameters are texts as they appear in the request log, where the fifth one has
    // three decimals.
    const Case cases[] = {
        {3, 52, 1, 2, "0", "0.000"},  {3, 52, 0, 2, "1", "0.000"}, {3, 52, 0, 0, "1", "0.000"},
        {3, 52, 0, 1, "0", "0.000"},  {3, 52, 0, 3, nullptr, ""},  {37, 91, 0, 0, "1", "1.000"},
        {34, 91, 0, 0, "1", "0.000"}, {2, 46, 1, 0, "0", "0.000"}, {2, 46, 0, 0, "1", "0.000"},
        {0, 0, 0, 0, "2", "0.000"},
    };
    for (const Case& c : cases) {
        SetRequestStatus(c.code, c.status, c.result);
        Refresh();
        // Counted after the status has been set and read, so that any further entry comes from the
        // click.
        const size_t before = RequestLog().size();
        boxes.Clear();
        monitor->ManualFunctionClicked(c.button);
        const auto log = RequestLog();
        // Handled before log.back() is looked at, since the last entry would be the request of an
        // earlier case.
        if (c.p1 == nullptr) {
            EXPECT_EQ(log.size(), before) << "button " << c.button << " sends nothing";
            EXPECT_TRUE(boxes.Boxes().empty()) << "and shows nothing";
            continue;
        }
        ASSERT_EQ(log.size(), before + 1) << "button " << c.button;
        EXPECT_EQ(Attr(log.back(), "code"), std::to_string(c.code));
        EXPECT_EQ(Attr(log.back(), "p1"), c.p1)
            << "button " << c.button << " status " << c.status << " result " << c.result;
        EXPECT_EQ(Attr(log.back(), "p5"), c.p5) << "button " << c.button;
    }
    // Every request is logged with its code and parameters.
    bool logged = false;
    // Searches all lines, because the request of button 37 is followed by those of later cases.
    for (const std::string& line : LogLines())
        logged = logged || line.find(
                               "request 91 (Loader test) P1=1 P2=0.000 P3= P4=0 "
                               "P5=1.000") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(ServerMonitor, ManualFunctionPicturesFollowTheStatus) {
    SetRequestStatus(52, 0, 2);
    SetRequestStatus(64, 1, 0);
    Refresh();
    EXPECT_EQ(monitor->ManualFunctionPictureShown(3), 2) << "Door shows the result of 52";
    EXPECT_EQ(monitor->ManualFunctionPictureShown(11), 1) << "Vacuum shows the status of 64";
    // Only the result changes, from 2 to 1, and the picture has to follow it at the next refresh.
    SetRequestStatus(52, 0, 1);
    Refresh();
    EXPECT_EQ(monitor->ManualFunctionPictureShown(3), 1);
}

TEST_F(ServerMonitor, AFailedRequestIsReportedWithItsLanguageTextFilledSafely) {
    // A translated text with more conversions than values, and one that printf would write with.
    std::ofstream(folder + "/Hostde.txt") << "[Msg]\n1003=Request %d (%s) timed out %n %s\n";
    // The file was rewritten after the common data had been set up; this makes CD() use the new
    // message text.
    CD().UpdateTextFile();
    // One handshake is made to time out, which is to be that of the click below.
    ASSERT_EQ(plc->Control("<Fault kind=\"handshake-timeout\" count=\"1\"/>"), "<Ok/>");
    SetRequestStatus(52, 0, 0);
    Refresh();
    monitor->ManualFunctionClicked(3);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    // Compares the beginning only: the number and the name fill the first two conversions, and
    // what becomes of %n and the surplus %s is left open.
    EXPECT_EQ(boxes.Boxes()[0].text.rfind("Request 52 (Close door) timed out", 0), 0u)
        << boxes.Boxes()[0].text;
}

TEST_F(ServerMonitor, SendPassesTwelveCharactersAndRefusesAWholeNumberBeyond32Bits) {
    monitor->cbx_Request->SetValue(7);
    monitor->edt_Param1->SetValue(12);
    monitor->edt_Param2->SetValue(2.5);
    // Twenty letters, of which the first twelve, A to L, are expected in the request.
    monitor->edt_Param3->setText("ABCDEFGHIJKLMNOPQRST");
    monitor->edt_Param4->SetValue(-4);
    monitor->edt_Param5->SetValue(0.25);
    size_t before = RequestLog().size();
    monitor->SendRequestClicked();
    auto log = RequestLog();
    ASSERT_EQ(log.size(), before + 1);
    EXPECT_EQ(Attr(log.back(), "code"), "7");
    EXPECT_EQ(Attr(log.back(), "p1"), "12");
    EXPECT_EQ(Attr(log.back(), "p2"), "2.500");
    EXPECT_EQ(Attr(log.back(), "p3"), "ABCDEFGHIJKL");
    EXPECT_EQ(Attr(log.back(), "p4"), "-4");
    EXPECT_EQ(Attr(log.back(), "p5"), "0.250");

    // 4294967296 is 2 to the 32nd, whose low 32 bits are all zero, so cutting it down would send
    // 0. 2147483648 is one more than the largest 32-bit integer. The lowest one, -2147483648, is
    // refused as well.
    for (const double tooLarge : {4294967296.0, 2147483648.0, -2147483648.0}) {
        // Entered as text, in plain digits: format 'f' with no decimals keeps the number from
        // turning into an exponent form such as 4.29497e+09.
        monitor->edt_Param1->setText(QString::number(tooLarge, 'f', 0));
        before = RequestLog().size();
        boxes.Clear();
        monitor->SendRequestClicked();
        EXPECT_EQ(RequestLog().size(), before) << tooLarge << " is not sent as 0";
        ASSERT_EQ(boxes.Boxes().size(), 1u) << tooLarge;
        EXPECT_NE(boxes.Boxes()[0].text.find("Param1"), std::string::npos);
    }
}

TEST_F(ServerMonitor, ToggleSendsTheOutputNumberOfTheSelectedCell) {
    Refresh();
    // Column 5 of row 2 is output index 2 * 20 + 5 = 45, expected as the second parameter and
    // found again at BROutput()[45].
    monitor->sgr_Outputs->SelectCell(5, 2);
    const size_t before = RequestLog().size();
    monitor->ToggleOutputClicked();
    auto log = RequestLog();
    ASSERT_EQ(log.size(), before + 1);
    EXPECT_EQ(Attr(log.back(), "code"), "15");
    EXPECT_EQ(Attr(log.back(), "p2"), "45.000");
    // The output's state at the start is not assumed. Whatever the first toggle sends is taken
    // from the log, and the second must send the opposite.
    const std::string first = Attr(log.back(), "p1");
    // Once the output follows, the next toggle sends the other state.
    ASSERT_TRUE(WaitFor([&] {
        strg->ReadOutputs();
        return strg->BROutput()[45] == (first == "1");
    }));
    // Brings the window up to date with the changed output before its colour is checked and the
    // next toggle is sent.
    Refresh();
    EXPECT_EQ(monitor->CellBrush(monitor->sgr_Outputs, 2, 5) == kGreen, first == "1");
    monitor->ToggleOutputClicked();
    log = RequestLog();
    EXPECT_EQ(Attr(log.back(), "p1"), first == "1" ? "0" : "1");
}

TEST_F(ServerMonitor, TakeZOffsetNeedsAToolInTheSpindle) {
    // Index 2 is the length of tool 3, the one placed in the spindle further down.
    runtime.tool.ToolLengths[2] = 100.0;
    runtime.tool.SensorZPosition = 20.0;
    // The tool in the spindle is what the PLC reports after request 51.
    const auto toolOnSpindle = [&](int tool) {
        ASSERT_EQ(strg->SendPLCCommand(51, tool, 0.0, "", 0, 0.0), 0);
        ASSERT_TRUE(WaitFor([&] {
            strg->ReadInfo();
            return strg->BRInfo()[51] == tool;
        }));
        Refresh();
    };
    // Tool 0 is an empty spindle: the click must show box 600 and leave the sensor position at 20.
    toolOnSpindle(0);
    monitor->ToolConfigurationTakeZOffsetClicked();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].code, 600);
    EXPECT_EQ(runtime.tool.SensorZPosition, 20.0) << "nothing changes";

    toolOnSpindle(3);
    const double z = strg->BRAchsenInfo()[2].IstPos;
    monitor->ToolConfigurationTakeZOffsetClicked();
    // The length above the old sensor position is 100 - 20 = 80, so the new position lies 80 below
    // the Z axis. With Z at 100.25 it would be 20.25.
    EXPECT_DOUBLE_EQ(runtime.tool.SensorZPosition, z - (100.0 - 20.0));
}

TEST_F(ServerMonitor, ChangeEntriesSetTheirFields) {
    // Entries have the numbering of the PLC's tool array: 11 is the default tool and 4 the length
    // of tool 2, at index 1. The entered 5.0 arrives as the whole number 5.
    monitor->cbx_ToolConfigurationChangeValue->SetValue(11);
    monitor->edt_ToolConfigurationChangeValue->SetValue(5.0);
    monitor->ToolConfigurationChangeValueClicked();
    EXPECT_EQ(runtime.tool.DefaultTool, 5);
    monitor->cbx_ToolConfigurationChangeValue->SetValue(4);
    monitor->edt_ToolConfigurationChangeValue->SetValue(55.125);
    monitor->ToolConfigurationChangeValueClicked();
    EXPECT_DOUBLE_EQ(runtime.tool.ToolLengths[1], 55.125);
    monitor->cbx_ProbeConfigurationChangeValue->SetValue(2);
    monitor->edt_ProbeConfigurationChangeValue->SetValue(321.0);
    monitor->ProbeConfigurationChangeValueClicked();
    EXPECT_EQ(runtime.probe.Analog0Lower, 321);
    const auto calls = runtime.Calls();
    // A changed probe value is also passed on to the host, and the runtime's record of calls is
    // where this shows.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "WriteProbeConfigurationToHost"), calls.end());
    EXPECT_EQ(monitor->cbx_Request->count(), 87);
    EXPECT_EQ(monitor->cbx_Request->itemText(0), "0: Acknowledge error");
}

// ---------------------------------------------------------------- without a PLC

class ServerMonitorOffline : public testing::Test {
protected:
    // The runtime's exchange stays null, so the window has no PLC. It is not shown here; a test
    // that needs the display timer calls show() itself.
    void SetUp() override { monitor = std::make_unique<TFrm_CorvanServerMonitor>(runtime); }
    FakeRuntime runtime;
    std::unique_ptr<TFrm_CorvanServerMonitor> monitor;
};

// The two status bars at the window's foot, one above the other, each with its panels side by
// side in their order: none drawn over another.
TEST_F(ServerMonitorOffline, TheStatusBarsShowTheirPanelsSideBySide) {
    monitor->show();
    // Lets the pending layout work run; before that the geometries read below need not be final.
    QCoreApplication::processEvents();
    const QRect lower = monitor->stbr_Status2->geometry();
    const QRect upper = monitor->stbr_Status->geometry();
    EXPECT_FALSE(lower.intersects(upper));
    // The bar called lower here is the one with the smaller y, so it lies above the other. QRect's
    // bottom() is the last row inside the rectangle, so two bars that touch still pass.
    EXPECT_LE(lower.bottom(), upper.top());
    EXPECT_EQ(upper.bottom(), monitor->rect().bottom());
    for (TPanelBar* bar : {monitor->stbr_Status2, monitor->stbr_Status}) {
        const QList<QLabel*> panels = bar->findChildren<QLabel*>();
        // Each panel is a label of the bar. Equal counts show that no other label is among them,
        // which the comparison with the left neighbour relies on.
        ASSERT_EQ(panels.size(), bar->Count());
        for (int i = 0; i < panels.size(); ++i) {
            const QRect at = panels[i]->geometry();
            EXPECT_TRUE(bar->rect().contains(at)) << panels[i]->text().toStdString();
            EXPECT_GT(at.width(), 0) << panels[i]->text().toStdString();
            if (i > 0) {
                EXPECT_GT(at.left(), panels[i - 1]->geometry().right())
                    << panels[i]->text().toStdString() << " over "
                    << panels[i - 1]->text().toStdString();
            }
        }
    }
}

// A reading longer than its panel's first width widens the panel: it is shown whole, the panels
// after it moved aside, none over another (the last panel takes what the bar leaves). In a font
// of the display's size (13 pixels), so that the readings are wider than the panels' first
// widths on any platform.
TEST_F(ServerMonitorOffline, AStatusPanelWidensToHoldItsReading) {
    QFont font = monitor->font();
    font.setPixelSize(13);
    monitor->stbr_Status->setFont(font);
    monitor->stbr_Status2->setFont(font);
    monitor->show();
    QCoreApplication::processEvents();
    const std::vector<std::pair<TPanelBar*, std::vector<QString>>> readings = {
        {monitor->stbr_Status2,
         {"Lower: 35876 -> 134.946 mm", "Upper: 35876 -> 134.946 mm", "Diff.: 0 -> 0.000 mm"}},
        {monitor->stbr_Status,
         {"X: 60.000", "Y: -12.500", "Z: 100.250", "A: 0.000", "C: 121.000", "Cmd: ---"}}};
    for (const auto& [bar, texts] : readings) {
        for (int i = 0; i < static_cast<int>(texts.size()); ++i)
            bar->SetText(i, texts[static_cast<size_t>(i)]);
    }
    // The new texts change the widths the panels ask for; the layout moves them only when the
    // events are processed.
    QCoreApplication::processEvents();
    for (const auto& [bar, texts] : readings) {
        const QList<QLabel*> panels = bar->findChildren<QLabel*>();
        ASSERT_EQ(panels.size(), static_cast<int>(texts.size()));
        for (int i = 0; i < panels.size(); ++i) {
            const QLabel* panel = panels[i];
            // Measured in the panel's own font and compared with contentsRect, which leaves out
            // the frame, so a text that runs under the frame fails.
            const int need = panel->fontMetrics().horizontalAdvance(panel->text());
            if (i + 1 < panels.size()) {
                EXPECT_GE(panel->contentsRect().width(), need) << panel->text().toStdString();
            }
            if (i > 0) {
                EXPECT_GT(panel->geometry().left(), panels[i - 1]->geometry().right())
                    << panel->text().toStdString();
            }
        }
    }
}

TEST_F(ServerMonitorOffline, OneTickTakes250MessagesAndKeepsTheNewest200) {
    for (int i = 0; i < 250; ++i)
        runtime.QueueLine("line " + std::to_string(i));
    monitor->DisplayTick();
    EXPECT_EQ(runtime.Queued(), 0u);
    ASSERT_EQ(monitor->lbx_Log->count(), 200);
    EXPECT_EQ(monitor->lbx_Log->item(0)->text(), "line 249");
    EXPECT_EQ(monitor->lbx_Log->item(199)->text(), "line 50");
    EXPECT_EQ(monitor->lbx_Log->currentRow(), 0);
}

TEST_F(ServerMonitorOffline, BoxesReachTheHostInOrderAsUtf8AndTheirContinuationsGetTheAnswer) {
    std::vector<std::string> shown;
    runtime.host = [&](int32_t code, const char* text, int32_t flags) {
        shown.push_back(std::to_string(code) + ":" + text + ":" + std::to_string(flags));
        // Each box gets an answer of its own, 101 for box 1 and 102 for box 2, so a continuation
        // that received another box's answer would show.
        return code + 100;
    };
    std::vector<std::pair<void*, int32_t>> answers;
    const auto keep = [&](void* sender, int32_t answer) { answers.emplace_back(sender, answer); };
    // The umlaut takes two bytes in UTF-8. The comparison below is by bytes, so a conversion to
    // another encoding on the way would fail it.
    runtime.QueueBox(1, "Tür offen", 4, keep);
    runtime.QueueLine("plain");
    runtime.QueueBox(2, "second", 0, keep);
    runtime.QueueBox(3, "no continuation", 0);
    monitor->AddLogEntry();
    EXPECT_EQ(shown,
              (std::vector<std::string>{"1:Tür offen:4", "2:second:0", "3:no continuation:0"}));
    ASSERT_EQ(answers.size(), 2u);
    // The sender handed to a continuation is the window itself. Box 3 has no continuation and
    // therefore adds no answer.
    EXPECT_EQ(answers[0], std::make_pair(static_cast<void*>(monitor.get()), 101));
    EXPECT_EQ(answers[1].second, 102);
    // Three boxes and one plain line: a box is logged even when the host has shown it.
    EXPECT_EQ(monitor->lbx_Log->count(), 4);
}

TEST_F(ServerMonitorOffline, WithoutAHostCallbackBoxesAreOnlyLogLines) {
    // The runtime's host function is left empty, so there is nothing to call and only the log
    // shows the message.
    runtime.QueueBox(5, "text", 0);
    monitor->AddLogEntry();
    EXPECT_EQ(monitor->lbx_Log->count(), 1);
    EXPECT_EQ(monitor->lbx_Log->item(0)->text(), "Box 5: text");
}

TEST_F(ServerMonitorOffline, ACallbackThatRunsTheEventLoopGetsNoNestedCall) {
    int depth = 0;
    int deepest = 0;
    std::vector<int> order;
    runtime.host = [&](int32_t code, const char*, int32_t) {
        ++depth;
        // Keeps the largest number of callbacks open at once; 1 means that none began before the
        // previous one had returned.
        deepest = std::max(deepest, depth);
        order.push_back(code);
        // A modal box of the host: the event loop runs, display ticks come and go.
        monitor->DisplayTick();
        // Besides the tick made by hand above, this gives the window's own timer time to fire
        // while the box is still open.
        formstest::Spin(1200);
        --depth;
        return 1;
    };
    monitor->show();
    ASSERT_TRUE(monitor->TimerActive());
    runtime.QueueBox(1, "first", 0);
    runtime.QueueBox(2, "second", 0);
    // Waits for both boxes and for the second callback to end. Each of them takes at least 1.2
    // seconds, hence the long limit.
    ASSERT_TRUE(formstest::SpinUntil([&] { return order.size() == 2 && depth == 0; }, 15000));
    EXPECT_EQ(deepest, 1) << "a tick during an open box shows no other box";
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(ServerMonitorOffline, ABoxQueuedWhileClosedIsShownAtTheFirstTickAfterTheShow) {
    std::atomic<int> calls{0};
    runtime.host = [&](int32_t, const char*, int32_t) {
        calls.fetch_add(1);
        return 0;
    };
    monitor->show();
    monitor->close();
    // Closing stops the display timer, and with it the only thing that would take messages here.
    EXPECT_FALSE(monitor->TimerActive());
    runtime.QueueBox(9, "waits", 0);
    formstest::Spin(1200);
    EXPECT_EQ(calls.load(), 0) << "no box while the window is closed";
    monitor->show();
    EXPECT_TRUE(formstest::SpinUntil([&] { return calls.load() == 1; }, 5000));
}

TEST_F(ServerMonitorOffline, LogOptionsAndThreadPausesTakeEffectAtOnce) {
    // Menu item i stands for the bit 1 << i: 1 | 2 | 8 checks the items 0, 1 and 3 and leaves item
    // 2 unchecked.
    runtime.live.SetLogOptions(1 | 2 | 8);
    runtime.live.SetCommandThreadSleep(15);
    monitor->show();  // the first show reads the options and pauses
    EXPECT_TRUE(monitor->pmi_LogOptions[1]->isChecked());
    EXPECT_FALSE(monitor->pmi_LogOptions[2]->isChecked());
    EXPECT_EQ(monitor->edt_CommandThreadSleep->value(), 15);
    monitor->pmi_LogOptions[1]->trigger();  // "PLC requests"
    // Item 1 clears its bit 2, which leaves 1 | 8. Item 5 then adds 32 and the other bits stay.
    EXPECT_EQ(runtime.live.LogOptions(), 1u | 8u);
    EXPECT_FALSE(monitor->pmi_LogOptions[1]->isChecked());
    monitor->pmi_LogOptions[5]->trigger();  // "Duration"
    EXPECT_EQ(runtime.live.LogOptions(), 1u | 8u | 32u);
    monitor->edt_StatusListenerThreadSleep->setValue(-5);
    // The entered -5 reaches the settings as 0.
    EXPECT_EQ(runtime.live.StatusListenerThreadSleep(), 0) << "a pause is never negative";
    monitor->edt_CommandThreadSleep->setValue(40);
    EXPECT_EQ(runtime.live.CommandThreadSleep(), 40);
    monitor->CounterResetClicked();
    const auto calls = runtime.Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "ResetThreadCounters"), calls.end());
}

TEST_F(ServerMonitorOffline, WithoutAConnectionTheGridsStayAndSendDoesNothing) {
    // This fixture has no recorder of its own, so each test that looks at boxes makes one.
    BoxRecorder boxes;
    const QString before = monitor->sgr_Infos->Cell(0, 1);
    monitor->UpdateDisplay();
    EXPECT_EQ(monitor->sgr_Infos->Cell(0, 1), before);
    monitor->SendRequestClicked();
    monitor->ToggleOutputClicked();
    // Both clicks return quietly: without a connection there is neither a request nor an error
    // box.
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ServerMonitorOffline, TheWarmUpAsksFirstAndReportsAFailure) {
    BoxRecorder boxes(2);  // Cancel
    monitor->StartAxesWarmupClicked();
    // The recorder answers the question with 2, and the empty record shows that StartAxesWarmup
    // was not called.
    EXPECT_TRUE(runtime.Calls().empty()) << "Cancel ends it";
    boxes.SetAnswer(1);  // OK
    runtime.warmupResult = 17;
    runtime.warmupError = "no NC folder";
    // Removes the question of the first round, so that the two boxes counted below are the new
    // question and the error report.
    boxes.Clear();
    monitor->StartAxesWarmupClicked();
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].text, "17: no NC folder");
}

// ---------------------------------------------------------------- messages from worker threads

TEST(MonitorMessagesThreaded, MessagesQueuedByWorkerThreadsArriveInOrderOnTheGuiThread) {
    FakeRuntime runtime;
    TFrm_CorvanServerMonitor monitor(runtime);
    std::vector<int> seen;
    // Writes to seen without a lock: the callback runs from DisplayTick, which only this thread
    // calls.
    runtime.host = [&](int32_t code, const char*, int32_t) {
        seen.push_back(code);
        return 0;
    };
    std::thread worker([&] {
        for (int i = 0; i < 150; ++i)
            runtime.QueueBox(i, "box", 0);
    });
    // The window is never shown, so the ticks are made by hand. They begin while the worker may
    // still be queueing, so taking and adding overlap.
    while (seen.size() < 150) {
        monitor.DisplayTick();
        QCoreApplication::processEvents();
    }
    // Comes before the ASSERT, since returning from the test with a thread that was not joined
    // would end the program.
    worker.join();
    ASSERT_EQ(seen.size(), 150u);
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(seen[static_cast<size_t>(i)], i);
}
