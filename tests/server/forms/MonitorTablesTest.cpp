// The rules of the server monitor as plain functions of the PLC's values: information texts and
// colours, request colours, the tool comparison and the manual-function requests and pictures.

#include <gtest/gtest.h>

#include "server/forms/MonitorTables.h"

using namespace Corvan;

TEST(MonitorTables, InformationWordsGiveTheirTextsAndColours) {
    struct Case {
        int index;
        int32_t value;
        const char* text;
        TCellColor colour;
    };
    using C = TCellColor;
    const Case cases[] = {
        {0, 0x01020304, "1.2.3.4", C::Normal},
        {0, -1, "255.255.255.255", C::Normal},
        {1, 1, "Drives ON", C::Green},
        {1, 0, "Drives OFF", C::Normal},
        {2, 1, "Axes referenced", C::Green},
        {2, 0, "Axes NOT referenced", C::Red},
        {3, 100, "100%", C::Normal},
        {3, 99, "99%", C::Red},
        {11, 1, "state 1", C::Yellow},
        {11, 2, "state 2", C::Green},
        {11, 4, "state 4", C::Yellow},
        {11, 5, "state 5", C::Red},
        {11, 3, "state 3", C::Normal},
        {40, 0, "MANUAL", C::Yellow},
        {40, 1, "AUTOMATIC", C::Green},
        {40, 2, "UNSAFE", C::Red},
        {40, 3, "", C::Normal},
        {51, -1, "Unknown tool!", C::Red},
        {51, 0, "Empty", C::Silver},
        {51, 1, "Tool 1", C::Green},
        {51, 7, "Tool 7", C::Green},
        {51, 8, "Invalid value 8!", C::Red},
        {53, 1, "E stop PRESSED", C::Red},
        {55, 1, "Start PRESSED", C::Green},
        {55, 0x100, "Start PRESSED", C::Normal},  // the text is the word, the colour its low byte
        {57, 0, "No lens on suction cup", C::Normal},
        {58, 1, "Tray in pos. 1 or 2", C::Green},
        {60, 0, "Waiting", C::Normal},
        {65, 1, "Axes ready", C::Green},
        {65, 0, "Axes not ready", C::Red},
        {66, 0, "No Error", C::Normal},
        {66, 1, "Error", C::Red},
        {62, 5, "", C::Normal},
        {71, 5, "", C::Normal},
    };
    // Stands for the caller's own lookup of state names. The prefix shows that the texts of word
    // 11 come from this function and are passed on unchanged.
    const auto state = [](int32_t s) { return "state " + std::to_string(s); };
    for (const Case& c : cases) {
        EXPECT_EQ(InfoValueText(c.index, c.value, state), c.text) << c.index << "=" << c.value;
        EXPECT_EQ(InfoValueColor(c.index, c.value), c.colour) << c.index << "=" << c.value;
    }
    // There are 27 rows but the indexes go up to 71, so a row number must not be taken for an
    // index.
    ASSERT_EQ(InfoRows().size(), 27u);
    EXPECT_EQ(InfoRows().front().index, 0);
    EXPECT_EQ(InfoRows().back().index, 71);
}

TEST(MonitorTables, RequestAndToolColours) {
    EXPECT_EQ(RequestStatusColor(1), TCellColor::Green);
    EXPECT_EQ(RequestStatusColor(0x100), TCellColor::Normal);
    EXPECT_EQ(RequestResultColor(1), TCellColor::Green);
    EXPECT_EQ(RequestResultColor(2), TCellColor::Yellow);
    EXPECT_EQ(RequestResultColor(3), TCellColor::Normal);
    EXPECT_EQ(ToolValueColor(10.0, 10.001), TCellColor::Normal);
    EXPECT_EQ(ToolValueColor(10.0, 10.0011), TCellColor::Red);
    EXPECT_EQ(ToolValueColor(10.0, 9.999), TCellColor::Normal);
    EXPECT_EQ(ToolValueColor(10.0, 9.9989), TCellColor::Red);
}

TEST(MonitorTables, ManualFunctionsSendByTheirRules) {
    struct Case {
        int button;
        int32_t status, result;
        int parameter;  // -1: nothing sent
        double param5;
    };
    // Button 3 sends 0 while its request is active. When inactive the result decides: 0 or 2 sends
    // 1, 1 sends 0, and 3 or -1 sends nothing. Button 2 goes by the status alone, so result 1
    // still sends 1. Buttons 37 and 34 both send 1, but only 37 adds a fifth parameter of 1.0.
    const Case cases[] = {
        {3, 1, 2, 0, 0.0},  {3, 0, 2, 1, 0.0},   {3, 0, 0, 1, 0.0},  {3, 0, 1, 0, 0.0},
        {3, 0, 3, -1, 0.0}, {3, 0, -1, -1, 0.0}, {37, 0, 0, 1, 1.0}, {37, 0, 1, 0, 0.0},
        {34, 0, 0, 1, 0.0}, {2, 1, 0, 0, 0.0},   {2, 0, 1, 1, 0.0},  {0, 0, 0, 2, 0.0},
        {1, 1, 1, 0, 0.0},
    };
    for (const Case& c : cases) {
        const int p = ManualFunctionParameter(c.button, {c.status, c.result});
        EXPECT_EQ(p, c.parameter) << c.button << " " << c.status << "/" << c.result;
        // -1 is no parameter, so the fifth one is asked for only when something is sent.
        if (p >= 0) {
            EXPECT_EQ(ManualFunctionParam5(c.button, p), c.param5) << c.button;
        }
    }
    ASSERT_EQ(ManualFunctions().size(), 38u);
    EXPECT_EQ(ManualFunctions()[3].request, 52);
    EXPECT_EQ(ManualFunctions()[37].request, 91);
}

TEST(MonitorTables, ManualFunctionPicturesComeFromTheirStatus) {
    std::vector<int32_t> info(100, 0);
    std::vector<tBRRequestStatus> status(256);
    // The first number is Status, the second Result. They differ in both entries, so a picture
    // taken from the wrong field gives another number.
    status[52] = {0, 2};
    status[64] = {1, 0};
    info[1] = 1;
    EXPECT_EQ(ManualFunctionPicture(3, info, status), 2) << "Door: Result of 52";
    EXPECT_EQ(ManualFunctionPicture(11, info, status), 1) << "Vacuum: Status of 64";
    EXPECT_EQ(ManualFunctionPicture(1, info, status), 1) << "Drives: word 1";
    EXPECT_EQ(ManualFunctionPicture(0, info, status), 0);
    info[66] = 1;
    EXPECT_EQ(ManualFunctionPicture(0, info, status), 3) << "an error state";
    // With empty vectors the function must test the size before it indexes; the picture is then 0.
    EXPECT_EQ(ManualFunctionPicture(0, {}, {}), 0) << "no values yet";
}

// Numbers count from 1. Those outside the table, such as 0 or 73, give an empty name and no error.
TEST(MonitorTables, InputAndOutputNames) {
    EXPECT_EQ(InputName(1), "E Stop");
    EXPECT_EQ(InputName(72), "Spare");
    EXPECT_EQ(InputName(73), "");
    EXPECT_EQ(OutputName(48), "Loader Trigger Scanner");
    EXPECT_EQ(OutputName(61), "");
    EXPECT_EQ(OutputName(0), "");
}
