// Reports through the scripted message service: what the box shows, what the operator answers
// and what the error history records.
#include "errors/NErrorHandler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ErrorsTestSupport.h"
#include "support/LogFolder.h"

namespace {

using errorstest::HandlerFixture;
using errorstest::kTime;

const std::string kRecordRule(80, '-');
const std::string kHeaderRule(80, '=');

// Builds one history record exactly as the handler must write it, so that tests can compare the
// whole file. The body lines come without their indent; the seven spaces added here line them up
// with the text after "TEXT:  ". The time is the fixed kTime, so it matches only while the
// handler's clock is fixed as well.
std::string Record(const std::string& code, const std::string& file, int line,
                   const std::string& title, const std::vector<std::string>& lines,
                   const std::string& response) {
    std::string r = kRecordRule + "\nCODE:  " + code + "\nFILE:  " + file +
                    "\nLINE:  " + std::to_string(line) + "\nTIME:  " + kTime + "\nTEXT:  " + title +
                    "\n";
    for (const auto& l : lines) {
        r += "       " + l + "\n";
    }
    return r + "RESPONSE:  " + response + "\n";
}

// The block a handler writes once when it starts, ahead of its first record. A whole-file
// comparison therefore begins with Header() and then adds one Record() for each report.
std::string Header() {
    return kHeaderRule + "\nError Handler Start-Up Time:  " + kTime + "\n";
}

// The operator's language and the history's language are separate: the box is in German, while the
// record of the same report is in English. The queued answer must come back from Report and also
// appear in the record as a word.
TEST(NErrorHandlerReport, ShowsTheEntryAndRecordsItInEnglish) {
    HandlerFixture f;
    f.language = NLanguage::kGerman;
    f.service.QueueAnswer(NMessageBox::kAnswerNo);
    const int answer =
        f.handler->Report(1002, NMessageBox::kYesNo, "UI\\MaintenanceUnit", 412, {int64_t{3}});
    EXPECT_EQ(answer, NMessageBox::kAnswerNo);
    const auto shown = f.service.GetShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, f.handler->GetTitle(NLanguage::kGerman, 1002));
    // Builds the expected body from the catalogue by putting 3 in place of the two characters %d.
    // Index 2 is German, the same language as on the line before.
    EXPECT_EQ(shown[0].text,
              "[Frage]1002\n" + std::string(f.handler->GetText(NLanguage::kGerman, 1002))
                                    .replace(f.handler->GetText(2, 1002).find("%d"), 2, "3"));
    // Report adds the icon for the code's severity to the buttons the caller asked for.
    EXPECT_EQ(shown[0].flags, NMessageBox::kYesNo | NMessageBox::kIconQuestion);
    // The line break in the English text splits it into two indented lines of the record.
    EXPECT_EQ(
        f.History(),
        Header() + Record("[Question]1002", "UI\\MaintenanceUnit", 412, "Clear Confirmation",
                          {"Are you sure you want to clear the", "tool counts for Tool 3?"}, "NO"));
}

// Code 5 is not in the catalogue, so the report is made as code 1 throughout: the caption, the
// number in the box and the number in the history. File and line remain the caller's, which is
// what leads back to the faulty call.
TEST(NErrorHandlerReport, AnUnknownCodeIsShownAsUnknownError) {
    HandlerFixture f;
    EXPECT_EQ(f.handler->Report(5, NMessageBox::kOk, "a.cpp", 7, {}), NMessageBox::kAnswerOk);
    const auto shown = f.service.GetShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Unknown Error");
    EXPECT_EQ(shown[0].text, "[Error]1\nAn unknown error has occurred.");
    // kOk adds no bits of its own, so the icon is the whole value.
    EXPECT_EQ(shown[0].flags, NMessageBox::kIconError);
    EXPECT_EQ(f.History(), Header() + Record("[Error]1", "a.cpp", 7, "Unknown Error",
                                             {"An unknown error has occurred."}, "OK"));
}

// Only the title and text fall back to English. The severity name stays in the chosen language if
// that language exists, so Korean 3000 has an English caption above a body that starts with
// "[문의]3000". With language 8 or -3 the name is English too.
TEST(NErrorHandlerReport, FallsBackToEnglishTitleAndTextTogether) {
    struct Case {
        int language;
        int32_t code;
        std::string severityName;
    };
    const Case cases[] = {
        {NLanguage::kKorean, 3000, "문의"},    // no Korean entry
        {NLanguage::kFrench, 6418, "Erreur"},  // English only
        {NLanguage::kKorean, 11202, "오류"},
        {8, 6001, "Error"},  // no such language: all English
        {-3, 6001, "Error"},
    };
    for (const Case& c : cases) {
        HandlerFixture f;
        f.language = c.language;
        // Each case gets the same two strings; they are there for 3000, whose text shows an
        // original and a new value.
        f.handler->Report(c.code, NMessageBox::kOk, "x.cpp", 1,
                          {std::string("10.00"), std::string("12.01")});
        const auto shown = f.service.GetShown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, f.handler->GetTitle(NLanguage::kEnglish, c.code)) << c.code;
        const std::string body = shown[0].text;
        // Compares the first line only, which holds the severity name and the code; the text below
        // it differs from case to case.
        EXPECT_EQ(body.substr(0, body.find('\n')),
                  "[" + c.severityName + "]" + std::to_string(c.code));
    }
}

// The number format comes from the catalogue text and not from the caller: 4.0 shows as 4.00 in
// 6100, while 12.0 shows as 12 in 6253. A value the translation has no place for is left out, as
// with 123456 in the Korean text of 6000.
TEST(NErrorHandlerReport, FillsTheValuesInEveryLanguage) {
    struct Case {
        int language;
        int32_t code;
        std::vector<NReportArg> args;
        std::string body;
    };
    const Case cases[] = {
        {NLanguage::kEnglish,
         1000,
         {std::string("123")},
         "[Warning]1000\nJob number (123) not found in job storage.\nPlease verify entered job "
         "number."},
        {NLanguage::kKorean,
         1000,
         {std::string("123")},
         "[경고, 수칙]1000\n작업 번호를 작업 저장 장치에서 찾아낼 수 없습니다. 입력된 작업 번호를 "
         "확인해 주십시오."},
        {NLanguage::kEnglish,
         6000,
         {int64_t{123456}},
         "[Error]6000\nAn unknown cycle error has occurred [123456]."},
        {NLanguage::kKorean,
         6000,
         {int64_t{123456}},
         "[오류]6000\n알 수 없는 사이클 오류가 발생했습니다."},
        {NLanguage::kChinese, 6000, {int64_t{42}}, "[错误]6000\n已出现一个未知循环错误[42]。"},
        {NLanguage::kEnglish,
         6100,
         {4.0, 9.75, 9.75},
         "[Warning]6100\nThe requested base curve cannot be cut onto the lens.\nThe valid range "
         "for this lens is 4.00 to 9.75.\nDo you wish to cut the lens with a base curve bevel of "
         "9.75?"},
        {NLanguage::kEnglish,
         6253,
         {12.0, 5.0, 0.5},
         "[Warning]6253\nThe requested tilt of the lens has been reduced during segment "
         "shelving.\nTilt was reduced by up to 12 degrees to avoid a collision,\nand by up to 5 "
         "degrees due to machine limitations.\nThis may lead to edge thinning of up to 0.5 "
         "mm.\n\nWould you like to continue the cycle with the tilt reduction?"},
        {NLanguage::kEnglish,
         3000,
         {std::string("10.00"), std::string("12.01")},
         "[Question]3000\nThe value has changed by a large amount.\nOriginal Value:  10.00\nNew "
         "Value:  12.01\n\nDo you wish to keep the changes?"},
        {NLanguage::kEnglish,
         1014,
         {std::string("123 (NOT ON FILE)")},
         "[Warning]1014\nThe host was unable to send job number 123 (NOT ON FILE)"},
    };
    // A new fixture for each case keeps its box the only one in the list, so index 0 is the right
    // one.
    for (const Case& c : cases) {
        HandlerFixture f;
        f.language = c.language;
        f.handler->Report(c.code, NMessageBox::kOk, "x.cpp", 1, c.args);
        ASSERT_EQ(f.service.GetShown().size(), 1u);
        EXPECT_EQ(f.service.GetShown()[0].text, c.body) << c.code << "/" << c.language;
    }
    // Every language shows the three base curves of 6100.
    for (int language = 0; language < 7; ++language) {
        HandlerFixture f;
        f.language = language;
        // The third value differs from the second here, unlike in the table above, so a text that
        // left one of them out would be noticed. The loop covers languages 0 to 6; Korean, index
        // 7, is not among them.
        f.handler->Report(6100, NMessageBox::kYesNo, "x.cpp", 1, {4.0, 9.75, 9.5});
        // at(0) throws if no box was shown, which fails the test instead of reading past the end
        // of the list.
        const std::string body = f.service.GetShown().at(0).text;
        for (const char* value : {"4.00", "9.75", "9.50"}) {
            EXPECT_NE(body.find(value), std::string::npos) << language << ": " << body;
        }
    }
}

// The history is read line by line, so a line break inside a value could pass for a RESPONSE line
// of its own. The handler writes it as a backslash and an n, which leaves the value on a single
// line and the real answer, OK, as the only RESPONSE line.
TEST(NErrorHandlerReport, AValueCannotForgeAHistoryLine) {
    HandlerFixture f;
    f.handler->Report(1014, NMessageBox::kOk, "Comm\\DcsUnit", 9,
                      {std::string("7 (X\nRESPONSE:  YES)")});
    EXPECT_EQ(
        f.History(),
        Header() + Record("[Warning]1014", "Comm\\DcsUnit", 9, "Unable to Send Job",
                          {"The host was unable to send job number 7 (X\\nRESPONSE:  YES)"}, "OK"));
}

// The text of 6000 wants a number and gets a string. The report must not be lost over that: the
// box shows the text with its %d still in place, the answer is returned and the record is written.
TEST(NErrorHandlerReport, MissingOrWrongValuesAreShownUnfilledAndStillRecorded) {
    HandlerFixture f;
    EXPECT_EQ(f.handler->Report(6000, NMessageBox::kOk, "x.cpp", 3, {std::string("oops")}),
              NMessageBox::kAnswerOk);
    EXPECT_EQ(f.service.GetShown().at(0).text,
              "[Error]6000\nAn unknown cycle error has occurred [%d].");
    EXPECT_NE(f.History().find("RESPONSE:  OK"), std::string::npos);
}

// The words belong to the answers 1 to 7. 0 and 8 lie just outside and are recorded as <unknown>,
// but Report still returns the number unchanged.
TEST(NErrorHandlerReport, RecordsEveryAnswerWord) {
    const std::pair<int, const char*> answers[] = {
        {1, "OK"},  {2, "CANCEL"}, {3, "ABORT"},     {4, "RETRY"},    {5, "IGNORE"},
        {6, "YES"}, {7, "NO"},     {0, "<unknown>"}, {8, "<unknown>"}};
    for (const auto& [answer, word] : answers) {
        HandlerFixture f;
        f.service.QueueAnswer(answer);
        EXPECT_EQ(f.handler->Report(6306, NMessageBox::kOkCancel, "x.cpp", 1, {}), answer);
        // The line break at the end of the search text makes the match cover the whole word, so a
        // longer word starting the same way would not pass.
        EXPECT_NE(f.History().find(std::string("RESPONSE:  ") + word + "\n"), std::string::npos)
            << word;
        EXPECT_EQ(f.service.GetShown().at(0).flags,
                  NMessageBox::kOkCancel | NMessageBox::kIconWarning);
    }
}

TEST(NErrorHandlerReport, IconFollowsTheSeverity) {
    EXPECT_EQ(NErrorHandler::IconOf(NSeverity::kError), 16u);
    EXPECT_EQ(NErrorHandler::IconOf(NSeverity::kWarning), 48u);
    EXPECT_EQ(NErrorHandler::IconOf(NSeverity::kInformation), 64u);
    EXPECT_EQ(NErrorHandler::IconOf(NSeverity::kQuestion), 32u);
    // 0 is what GetSeverity returns for an unknown code; it has no icon.
    EXPECT_EQ(NErrorHandler::IconOf(0), 0u);
    HandlerFixture f;
    // 1007 is the catalogue's one code with the severity information, so it is the only one that
    // can show this icon through Report.
    f.handler->Report(1007, NMessageBox::kOk, "x.cpp", 1, {});
    EXPECT_EQ(f.service.GetShown().at(0).flags, NMessageBox::kIconInformation);
}

// ErrorCode adds a line for each pending error below the main text, in the order they were added,
// and puts the command error text last. Showing the box uses them up: the list and the command
// text are both empty afterwards, so the next box does not repeat them.
TEST(NErrorHandlerErrorCode, ListsThePendingPlcErrorsThenEmptiesThem) {
    HandlerFixture f;
    NPlcErrorList pending({40133});
    // Takes the PLC's own number, whereas the constructor above was given a catalogue code. 110 is
    // listed as 40154 and 201 as 40243.
    pending.AppendPlcError(110);
    pending.AppendPlcError(201);
    pending.SetCommandErrorText("fo_SPS: Toolstore door");
    // The handler works on the caller's list through this pointer and empties it there, so the
    // list has to outlive its use by the handler.
    f.handler->SetPlcErrorList(&pending);
    f.language = NLanguage::kKorean;
    f.handler->ErrorCode(40102, 0, "Misc\\HardwareMonitorUnit", 90);
    const auto shown = f.service.GetShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "PLC 메시지 300");
    // ErrorCode takes no button flags from its caller; the box has OK alone.
    EXPECT_EQ(shown[0].flags, NMessageBox::kOk | NMessageBox::kIconError);
    // 40243 has no Korean text: its line is English.
    const std::string expected =
        "[오류]40102\n" + std::string(f.handler->GetText(NLanguage::kKorean, 40102)) +
        "\n[오류]40133 - " + std::string(f.handler->GetText(NLanguage::kKorean, 40133)) +
        "\n[오류]40154 - " + std::string(f.handler->GetText(NLanguage::kKorean, 40154)) +
        "\n[오류]40243 - Toolstore: Incorrect initial state\n"
        "fo_SPS: Toolstore door";
    // Each line falls back by itself: 40243 has an English text after a Korean severity name,
    // between lines that are otherwise Korean.
    EXPECT_EQ(shown[0].text, expected);
    EXPECT_EQ(pending.Size(), 0u);
    EXPECT_EQ(pending.GetCommandErrorText(), "");
    // The record holds the English title and the text as shown.
    EXPECT_NE(f.History().find("CODE:  [Error]40102\nFILE:  Misc\\HardwareMonitorUnit\nLINE:  90\n"
                               "TIME:  " +
                               std::string(kTime) + "\nTEXT:  PLC message 300\n"),
              std::string::npos);
    // Unlike in Report, the body is recorded in the operator's language; the title and the
    // severity name on the CODE line are still English.
    EXPECT_NE(f.History().find("       [오류]40243 - Toolstore: Incorrect initial state\n"
                               "       fo_SPS: Toolstore door\nRESPONSE:  OK\n"),
              std::string::npos);

    // The next box lists nothing.
    f.language = NLanguage::kEnglish;
    f.handler->ErrorCode(40102, 0, "Misc\\HardwareMonitorUnit", 90);
    // The line break after the main text is there even when nothing follows it, so a body from
    // ErrorCode ends with one where a body from Report does not.
    EXPECT_EQ(f.service.GetShown().at(1).text, "[Error]40102\nUnable to connect to PLC in time\n");
}

// ErrorCode has no parameter for values, so a conversion in the text stays visible as %d. No list
// was attached here, and the box then holds the main text alone.
TEST(NErrorHandlerErrorCode, ShowsTheTextUnfilledAndWithoutAMachineListsNothing) {
    HandlerFixture f;
    f.handler->ErrorCode(6000, 0, "x.cpp", 1);
    EXPECT_EQ(f.service.GetShown().at(0).text,
              "[Error]6000\nAn unknown cycle error has occurred [%d].\n");
}

// As in Report, 123456 is replaced by code 1 and does not appear in the box.
TEST(NErrorHandlerErrorCode, AnUnknownCodeFallsBackAsInReport) {
    HandlerFixture f;
    f.handler->ErrorCode(123456, 0, "x.cpp", 1);
    const auto shown = f.service.GetShown().at(0);
    EXPECT_EQ(shown.caption, "Unknown Error");
    EXPECT_EQ(shown.text, "[Error]1\nAn unknown error has occurred.\n");
    EXPECT_EQ(shown.flags, NMessageBox::kIconError);
}

// The command error text is free text from outside the catalogue, so its line breaks are escaped
// like those of a report value. The breaks that belong to the catalogue text of 11105 stay real
// ones.
TEST(NErrorHandlerErrorCode, CommandErrorTextCannotForgeHistoryLines) {
    HandlerFixture f;
    NPlcErrorList pending;
    pending.SetCommandErrorText("bad\nRESPONSE:  YES");
    f.handler->SetPlcErrorList(&pending);
    f.handler->ErrorCode(11105, 0, "x.cpp", 1);
    EXPECT_EQ(f.service.GetShown().at(0).text,
              "[Error]11105\nMachine E-Stop pressed.\nRelease the E-Stop, then touch "
              "Reset.\nbad\\nRESPONSE:  YES");
    // The list is declared after the fixture and so is destroyed before it; detaching it keeps the
    // handler from holding a pointer to a list that is gone.
    f.handler->SetPlcErrorList(nullptr);
}

// The limit is 102400 bytes, 100 * 1024, and is checked when a handler is constructed. One byte
// more moves the whole file to error.bak, replacing the backup already there, and a new history
// starts with its own header. At exactly the limit the file stays and is continued.
TEST(NErrorHandlerHistory, RollsOverALargeHistoryAtStartUp) {
    testsupport::TempDir dir;
    testsupport::LogFolder logs;
    const std::string path = dir / "error.log";
    testsupport::WriteFile(path, std::string(102401, 'x'));
    testsupport::WriteFile(dir / "error.bak", "old backup");
    NScriptedMessageService service;
    {
        // The inner block ends the handler's life before the files are read.
        NErrorHandler handler(path, service, kTime);
        // Fixes the TIME line of the record, so that the whole new file can be compared with
        // Record().
        handler.SetTimeSource([] { return std::string(kTime); });
        handler.Report(1011, NMessageBox::kOk, "x.cpp", 2, {});
    }
    EXPECT_EQ(testsupport::ReadFile(dir / "error.bak"), std::string(102401, 'x'));
    EXPECT_EQ(testsupport::ReadFile(path), Header() + Record("[Error]1011", "x.cpp", 2, "ERROR",
                                                             {"An error has occurred."}, "OK"));
    // A history of exactly the limit stays where it is.
    testsupport::WriteFile(path, std::string(102400, 'y'));
    { NErrorHandler handler(path, service, kTime); }
    // Only the first 102400 bytes are compared, because the new handler adds its start-up header
    // after them.
    EXPECT_EQ(testsupport::ReadFile(path).substr(0, 102400), std::string(102400, 'y'));
}

}  // namespace
