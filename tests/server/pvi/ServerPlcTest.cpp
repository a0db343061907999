// CorvanServer's PLC object against plcsim: connection states, items, every variable with its
// byte layout, the request handshake, the watchdog, PLC errors, compensation modules and faults.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include <cstring>
#include "server/pvi/BRRequestNames.h"
#include "server/pvi/ServerPlcFixture.h"
#include "support/ServerClockSpeed.h"
#include "support/WaitFor.h"

// The tests of these two suites use plain TEST and start no PlcSimProcess.
TARVO_SUITES_WITHOUT_SIMULATOR(BRTypes, ServerPlcOffline);

using namespace Corvan;

namespace {

class ServerPlc : public testsupport::ServerPlcFixture {};

bool Has(const std::vector<int>& numbers, int n) {
    return std::find(numbers.begin(), numbers.end(), n) != numbers.end();
}

// Reads one attribute of a log element. The space in front of the name keeps a longer name with
// the same ending from matching: for p1 in <Req code="51" p1="3"/> the search is for a space and
// p1=", and the text up to the next quote, 3, is returned. A missing attribute gives the same
// empty string as an empty value.
std::string Attr(const std::string& element, const std::string& name) {
    const std::string head = " " + name + "=\"";
    const size_t at = element.find(head);
    if (at == std::string::npos)
        return "";
    const size_t start = at + head.size();
    return element.substr(start, element.find('"', start) - start);
}

}  // namespace

TEST_F(ServerPlc, ConnectionStatesRunFromNotConnectedToPlcAvailable) {
    ASSERT_TRUE(ConnectAndWait());
    const auto bit = [](tConnectionStatus s) { return StatusBit(s); };
    // cs_creating_items stays set to the end, and the later steps add their bits to it. Only
    // cs_not_connected is dropped, when cs_connected takes its place.
    const std::vector<tConnectionStati> expected = {
        static_cast<tConnectionStati>(bit(cs_not_connected) | bit(cs_creating_items)),
        static_cast<tConnectionStati>(bit(cs_connected) | bit(cs_creating_items)),
        static_cast<tConnectionStati>(bit(cs_connected) | bit(cs_creating_items) |
                                      bit(cs_items_created)),
        static_cast<tConnectionStati>(bit(cs_connected) | bit(cs_creating_items) |
                                      bit(cs_items_created) | bit(cs_sps_available)),
    };
    std::vector<tConnectionStati> seen;
    {
        // The callbacks may still append, so the list is copied under the lock and examined
        // afterwards.
        std::lock_guard<std::mutex> guard(lock);
        seen = states;
    }
    // The first status read may come before or after the last item; the order of the others
    // is fixed.
    ASSERT_GE(seen.size(), 3u) << "states: " << seen.size();
    EXPECT_EQ(seen[0], expected[0]);
    EXPECT_EQ(seen[1], expected[1]);
    // expected[2] is compared with nothing: if the status read comes before the last item, the
    // third state carries cs_sps_available and not yet cs_items_created.
    EXPECT_EQ(seen.back(), expected[3]) << ConnectionStatiText(seen.back());
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(Errors().empty()) << Errors().front().Text;
    // Line, device, station, CPU and the 17 variables are created, in this order.
    EXPECT_EQ(strg->Pvi().Count(), 5 + 17);
    EXPECT_TRUE(strg->Pvi().ItemsConnected());
    EXPECT_EQ(strg->Pvi().CPUItem()->PathString(), "@/Pvi/LNINA2/Host/PLC1/CPU");
    EXPECT_EQ(strg->BRErrorSyncItem()->GetObjectDescription(),
              "CD=\"BRErrorSync\" AT=rw RF=250 HY=0");
    EXPECT_EQ(strg->BRInfoItem()->GetLinkDescription(), "EV=e LT=prc VT=i32 VN=256");
    EXPECT_EQ(strg->Pvi().CPUItem()->StatusString(), "WarmStart");
}

TEST_F(ServerPlc, ACreateAnsweredWithAnErrorIsAFailedConnectNotAConnectedItem) {
    // Added before Connect, so it is created along with the regular items, and plcsim answers that
    // create with 410006.
    TIntegerItem* unknown =
        strg->Pvi().AddDataItem<TIntegerItem>("NoSuchVariable", nullptr, nullptr, -1, 1);
    strg->Connect();
    // ConnectAndWait cannot be used here: it also waits for IsConnectionCompleted(), which stays
    // false with a failed item. The PLC itself still becomes available.
    ASSERT_TRUE(WaitFor([&] { return strg->Pvi().PLCAvailable(); }));
    ASSERT_TRUE(WaitFor([&] { return Has(ErrorNumbers(), 410006); }));
    EXPECT_FALSE(unknown->Connected());
    EXPECT_FALSE(strg->IsConnectionCompleted());
    EXPECT_FALSE(strg->Pvi().ConnectionStati() & StatusBit(cs_items_created));
    const auto errors = Errors();
    const auto it = std::find_if(errors.begin(), errors.end(),
                                 [](const tBRFehler& e) { return e.Nummer == 410006; });
    // The iterator is valid because the wait above has already seen 410006 and nothing clears the
    // records in between.
    EXPECT_NE(it->Text.find("NoSuchVariable"), std::string::npos) << it->Text;
    EXPECT_EQ(it->Ort, tBRFehlerOrt::fo_pvi);
}

TEST_F(ServerPlc, ReadsEveryPlcVariableWithItsLayout) {
    ASSERT_TRUE(ConnectAndWait());
    ASSERT_EQ(plc->Control("<Set var=\"BRInfo\" index=\"70\" value=\"-123456\"/>"), "<Ok/>");
    ASSERT_EQ(plc->Control("<Set var=\"BRInput\" index=\"200\" value=\"1\"/>"), "<Ok/>");
    ASSERT_EQ(strg->SendPLCCommand(15, 1, 7.0, "", 0, 0.0), 0);  // BROutput[7] := 1
    // The getters below answer from the server's copies, so the values set above show only after
    // this read.
    ASSERT_TRUE(strg->ReadAllInfoItems());

    const std::vector<int32_t> info = strg->BRInfo();
    ASSERT_EQ(info.size(), 256u);
    EXPECT_EQ(info[70], -123456);
    EXPECT_EQ(info[3], 100) << "feed override";
    EXPECT_EQ(strg->BRPLCVersionString(), "0.27.44.32");
    EXPECT_TRUE(strg->BRInput()[200]);
    EXPECT_TRUE(strg->BRInput()[1]) << "air pressure good";
    EXPECT_TRUE(strg->BROutput()[7]);
    EXPECT_EQ(strg->BROutput().size(), 256u);

    const std::vector<tBRAchsInfo> axes = strg->BRAchsenInfo();
    ASSERT_EQ(axes.size(), 16u);
    const char* names[5] = {"X", "Y", "Z", "A", "C"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(axes[i].Vorhanden) << i;
        EXPECT_EQ(axes[i].Name, names[i]);
        EXPECT_EQ(axes[i].Modus, 0);
        // No axis is moved in this test, so the position the server read earlier still equals the
        // one plcsim reports now.
        EXPECT_DOUBLE_EQ(axes[i].IstPos, plc->GetNumber("var=\"BRAchsenInfo\" index=\"" +
                                                        std::to_string(i) + "\" field=\"IstPos\""));
        EXPECT_EQ(axes[i].Override, 100);
    }
    EXPECT_FALSE(axes[5].Vorhanden);

    const std::vector<double> analog = strg->BRAnalogIn();
    ASSERT_EQ(analog.size(), 4u);
    // BRAnalogOut is not one of the six variables of ReadAllInfoItems, so it needs a read of its
    // own.
    EXPECT_TRUE(strg->BRAnalogOutItem()->ReadSync());
    EXPECT_EQ(strg->BRAnalogOut(), std::vector<double>(4, 0.0));
    const tBRRequestStatus s15 = strg->BRRequestStatusItem()->GetRequestStatus(15);
    EXPECT_EQ(s15.Status, 0);
    EXPECT_EQ(strg->BRRequestStatus().size(), 256u);
}

TEST_F(ServerPlc, WritesServerVariablesByteForByte) {
    ASSERT_TRUE(ConnectAndWait());
    // A different value in each element shows a shifted or swapped one: index 0 gets -100 and
    // index 255 gets 255 * 3 - 100 = 665. The setters change the server's copy, and UpdateSync
    // sends it to the PLC.
    for (int i = 0; i < 256; ++i)
        strg->SetBRConfigValue(i, i * 3 - 100);
    strg->SetBRTimerValue(5, 4321);
    strg->BRProbeConfigItem()->SetElementValue(11, 1.25);
    strg->BRToolConfigItem()->SetElementValue(63, -7.5);
    strg->BRAxesConfigItem()->SetElementValue(19, 1 << 30);
    ASSERT_TRUE(strg->BRConfigDataItem()->UpdateSync());
    ASSERT_TRUE(strg->BRTimerDataItem()->UpdateSync());
    ASSERT_TRUE(strg->BRProbeConfigItem()->UpdateSync());
    ASSERT_TRUE(strg->BRToolConfigItem()->UpdateSync());
    ASSERT_TRUE(strg->BRAxesConfigItem()->UpdateSync());
    EXPECT_EQ(plc->Get("var=\"BRConfig\" index=\"255\""), "665");
    EXPECT_EQ(plc->Get("var=\"BRConfig\" index=\"0\""), "-100");
    EXPECT_EQ(plc->Get("var=\"BRTimer\" index=\"5\""), "4321");
    // 1.25 and -7.5 are exact in binary, in float as well as in double, so they can be compared
    // without a tolerance.
    EXPECT_EQ(plc->GetNumber("var=\"BRProbeConfig\" index=\"11\""), 1.25);
    EXPECT_EQ(plc->GetNumber("var=\"BRToolConfig\" index=\"63\""), -7.5);
    EXPECT_EQ(plc->GetNumber("var=\"BRAxesConfig\" index=\"19\""), 1 << 30);

    // The request record: Param3 cut to 13 characters.
    ASSERT_EQ(strg->SendPLCCommand(7, 1, 2.0, "ABCDEFGHIJKLMNOPQRST", 3, 4.0), 0);
    const std::vector<std::string> log = RequestLog();
    ASSERT_FALSE(log.empty());
    const std::string& last = log.back();
    EXPECT_EQ(Attr(last, "code"), "7");
    EXPECT_EQ(Attr(last, "p1"), "1");
    EXPECT_EQ(Attr(last, "p2"), "2.000");
    EXPECT_EQ(Attr(last, "p3"), "ABCDEFGHIJKLM");
    EXPECT_EQ(Attr(last, "p4"), "3");
    EXPECT_EQ(Attr(last, "p5"), "4.000");
    const auto lines = LogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Set AR010 IP P1=1 P2=2.000 P4=3 P5=4.000 P3=ABCDEFGHIJKLM"),
              lines.end())
        << "every request of the parameter form is logged: " << (lines.empty() ? "" : lines.back());
}

TEST_F(ServerPlc, HandshakeTakenRefusedTimedOutAndWithoutPlc) {
    ASSERT_TRUE(ConnectAndWait());
    // Drops what the connect recorded, because the checks below compare the complete list of error
    // numbers.
    ClearRecords();
    // Taken: the start effect is visible right after the call.
    EXPECT_EQ(strg->SendPLCCommand(51, 3, 0.0, "", 0, 0.0), 0);
    // BRInfo() gives the cached copy, so it has to be read again before the effect of the request
    // can be seen there.
    ASSERT_TRUE(strg->ReadInfo());
    EXPECT_EQ(strg->BRInfo()[51], 3);
    EXPECT_TRUE(ErrorNumbers().empty());

    // Refused: result 1 and 410010; the next request starts at once and is taken.
    ASSERT_EQ(plc->Control("<Fault kind=\"refuse\" count=\"1\"/>"), "<Ok/>");
    EXPECT_EQ(strg->SendPLCCommand(51, 4, 0.0, "", 0, 0.0), 1);
    EXPECT_EQ(ErrorNumbers(), std::vector<int>{410010});
    EXPECT_EQ(Errors()[0].Ort, tBRFehlerOrt::fo_SPS);
    EXPECT_NE(Errors()[0].Text.find(" Request: 51 Params: 1: 4 ; 2: 0.000"), std::string::npos)
        << Errors()[0].Text;
    // After a refusal the server's copy of BRRequestSync is 1, which the PLC never clears by
    // itself: a server that waited for 0 would give up with -1 and 410011. Taken, with no new
    // error and logged as taken, the request went out without a wait.
    EXPECT_EQ(strg->SendPLCCommand(51, 5, 0.0, "", 0, 0.0), 0) << "no wait after a refusal";
    EXPECT_EQ(ErrorNumbers().size(), 1u);
    const std::vector<std::string> afterRefusal = RequestLog();
    ASSERT_FALSE(afterRefusal.empty());
    EXPECT_EQ(Attr(afterRefusal.back(), "p1"), "5");
    EXPECT_EQ(Attr(afterRefusal.back(), "sync"), "0");

    // Time-out: -1 after about 5 s, the request written once, 410011 although the sync copy
    // of the refused request before was 1.
    ASSERT_EQ(plc->Control("<Fault kind=\"refuse\" count=\"1\"/>"), "<Ok/>");
    // A second refusal, only to leave the sync copy at 1 before the time-out is provoked.
    EXPECT_EQ(strg->SendPLCCommand(51, 6, 0.0, "", 0, 0.0), 1);
    // Removes the 410010 of that refusal, so the list checked after the time-out holds this call's
    // errors alone.
    ClearRecords();
    const size_t logged = RequestLog().size();
    ASSERT_EQ(plc->Control("<Fault kind=\"handshake-timeout\" count=\"1\"/>"), "<Ok/>");
    const uint32_t start = TServerClock::GetTickCount();
    EXPECT_EQ(strg->SendPLCCommand(51, 7, 0.0, "", 0, 0.0), -1);
    // The wait lasts its 5 s and ends with the time-out's answer (-1 above, 410011 here).
    EXPECT_GE(TServerClock::ElapsedSince(start), 4900u);
    EXPECT_EQ(ErrorNumbers(), std::vector<int>{410011}) << "the number of this call's failure";
    // plcsim logs the held request when its task takes it.
    EXPECT_TRUE(WaitFor([&] { return RequestLog().size() >= logged + 1; }));
    // The wait above ends at the first new entry, while this comparison also fails if the request
    // was written twice.
    EXPECT_EQ(RequestLog().size(), logged + 1) << "the request is written once";

    // No PLC: -2 and 410012.
    ASSERT_EQ(plc->Control("<Clear/>"), "<Ok/>");
    // Each poll sends a request until one is taken, so the PLC is through with the held request
    // before the next case begins.
    ASSERT_TRUE(WaitFor([&] { return strg->SendPLCCommand(51, 1, 0.0, "", 0, 0.0) == 0; }));
    ClearRecords();
    plc->Stop();
    // The request has to start after the server has noticed the loss. Before that it would be
    // written and could end as a handshake time-out with -1 instead of -2.
    ASSERT_TRUE(WaitFor([&] { return !strg->Pvi().PLCAvailable(); }));
    EXPECT_EQ(strg->SendPLCCommand(51, 8, 0.0, "", 0, 0.0), -2);
    // Looked up in the list instead of compared with all of it, since losing the link can add
    // error numbers of its own.
    EXPECT_TRUE(Has(ErrorNumbers(), 410012));
    EXPECT_FALSE(Has(ErrorNumbers(), 410010));
}

TEST_F(ServerPlc, ACallerWaitingTooLongForTheRequestSemaphoreGetsASemaphoreTimeout) {
    ASSERT_TRUE(ConnectAndWait());
    ClearRecords();
    // Another holder of the process's request semaphore (it is shared by name).
    tVdlSemaphore other("BRRequest", 1, 1);
    ASSERT_EQ(other.Enter(5000), kWaitObject0);  // after the timer download of the arrange
    const size_t logged = RequestLog().size();
    // The same -1 and 410011 as a handshake time-out. The two are told apart by the request log,
    // which does not grow here, and by the end of the error text.
    EXPECT_EQ(strg->SendPLCCommand(51, 2, 0.0, "", 0, 0.0), -1);
    // Released before the assertions that can leave the test early, and before the last request,
    // which needs the semaphore.
    other.Leave();
    EXPECT_EQ(RequestLog().size(), logged) << "nothing is written without the semaphore";
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Nummer, 410011);
    EXPECT_EQ(errors[0].Ort, tBRFehlerOrt::fo_PC);
    // With a shorter text, size() - 18 would wrap round to a huge position and substr would throw.
    // 18 is the length of the expected ending with its leading space.
    ASSERT_GE(errors[0].Text.size(), 18u);
    EXPECT_EQ(errors[0].Text.substr(errors[0].Text.size() - 18), " Semaphore timeout");
    EXPECT_EQ(strg->SendPLCCommand(51, 2, 0.0, "", 0, 0.0), 0) << "free again";
}

// Requests that meet a held request semaphore reach the PLC in the order their callers came.
TEST_F(ServerPlc, WaitingRequestsReachThePlcInTheOrderTheyCame) {
    ASSERT_TRUE(ConnectAndWait());
    tVdlSemaphore other("BRRequest", 1, 1);
    ASSERT_EQ(other.Enter(5000), kWaitObject0);
    const size_t logged = RequestLog().size();
    // Neither rising nor falling, so an order by number would not pass for the order of arrival.
    const std::vector<int> tools = {3, 6, 2, 5};
    // 99 is none of the results 0, 1, -1 and -2 seen in these tests, so a caller that did not
    // store its answer stands out.
    std::vector<int> results(tools.size(), 99);
    std::vector<std::thread> callers;
    for (size_t i = 0; i < tools.size(); ++i) {
        // i is captured by value because the loop goes on changing it. Each thread writes its own
        // element of results, so no lock is needed.
        callers.emplace_back(
            [&, i] { results[i] = strg->SendPLCCommand(51, tools[i], 0.0, "", 0, 0.0); });
        // The next caller starts only when this one is queued, which fixes the order: the second
        // thread is created after Waiting() has reached 1. The check is not an ASSERT, because
        // leaving the test with unjoined threads would terminate the process.
        EXPECT_TRUE(testsupport::WaitForReal([&] {
            return other.Waiting() == static_cast<int>(i) + 1;
        })) << "caller "
            << i << " waits for the semaphore";
    }
    // One release is enough for all four: each caller gives the semaphore back after its request,
    // which lets the next one in.
    other.Leave();
    for (std::thread& t : callers)
        t.join();
    EXPECT_EQ(results, std::vector<int>(tools.size(), 0));
    std::vector<int> reached;
    const std::vector<std::string> log = RequestLog();
    // Starts behind the entries that were there before, and the code filter passes over requests
    // of other kinds.
    for (size_t i = logged; i < log.size(); ++i) {
        if (Attr(log[i], "code") == "51")
            reached.push_back(std::stoi(Attr(log[i], "p1")));
    }
    EXPECT_EQ(reached, tools) << "the PLC took the requests in their callers' order";
}

TEST_F(ServerPlc, WaitsForCommandResultStatusAndInfo) {
    ASSERT_TRUE(ConnectAndWait());
    ASSERT_EQ(strg->SendPLCCommand(66, 55, 0.0, "", 0, 0.0), 0);  // chuck pressure: value class
    EXPECT_TRUE(strg->WaitForPLCCommandResult(66, 55, 30000));
    EXPECT_TRUE(strg->WaitForPLCCommandStatus(66, 0, 30000));
    EXPECT_TRUE(strg->WaitForPLCInfo(3, 100, 0)) << "one read even without time";
    // The feed override stays at 100, so 99 does not come and the wait has to end at its 200 ms.
    EXPECT_FALSE(strg->WaitForPLCInfo(3, 99, 200));
}

TEST_F(ServerPlc, WatchdogReportsAStuckPlcOnceAndItsRecovery) {
    ASSERT_TRUE(ConnectAndWait());
    ClearRecords();
    ASSERT_EQ(plc->Control("<Fault kind=\"watchdog-stuck\"/>"), "<Ok/>");
    ASSERT_TRUE(WaitFor([&] { return Has(ErrorNumbers(), 304); }));
    EXPECT_EQ(Errors()[0].Ort, tBRFehlerOrt::fo_PC);
    // 15 s more on the server clock: no second report.
    const uint32_t reported = TServerClock::GetTickCount();
    // 15 s of server time are about 3 s real. The limit of 60000 is real milliseconds and replaces
    // the default of 10 s.
    ASSERT_TRUE(WaitFor([&] { return TServerClock::ElapsedSince(reported) >= 15000; }, 60000));
    const std::vector<int> numbers = ErrorNumbers();
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 304), 1);
    EXPECT_EQ(strg->LastWatchDogEvent(), tWatchDogEvent::wde_failed);
    ASSERT_EQ(plc->Control("<Clear/>"), "<Ok/>");
    // The recovery is looked for in the log, as a line of its own, and after that in the watchdog
    // state.
    ASSERT_TRUE(WaitFor([&] {
        const auto lines = LogLines();
        return std::find(lines.begin(), lines.end(), "Watchdog recovered") != lines.end();
    }));
    ASSERT_TRUE(WaitFor([&] { return strg->LastWatchDogEvent() == tWatchDogEvent::wde_active; }));
}

TEST_F(ServerPlc, PlcErrorsArePostedAndAcknowledged) {
    ASSERT_TRUE(ConnectAndWait());
    ClearRecords();
    ASSERT_EQ(plc->Control("<Error number=\"9003\" source=\"3\" text=\"Soft limit Z\"/>"), "<Ok/>");
    ASSERT_EQ(plc->Control("<Error number=\"9010\" source=\"100\" text=\"Part time-out\"/>"),
              "<Ok/>");
    // The lambda is called on the spot, but only if the wait failed. It then lists the log lines,
    // the errors and the PLC's sync value, which show how far the handshake got.
    ASSERT_TRUE(WaitFor([&] { return Errors().size() >= 2; })) << [&] {
        std::string all;
        for (const auto& l : LogLines())
            all += l + "\n";
        for (const auto& e : Errors())
            all += std::to_string(e.Nummer) + " " + e.Text + "\n";
        return all + plc->Get("var=\"BRErrorSync\"");
    }();
    const auto errors = Errors();
    EXPECT_EQ(errors[0].Nummer, 9003);
    EXPECT_EQ(errors[0].Text, "Soft limit Z");
    // The place comes from the source number: source 3 becomes an axis error with Achse 3, and
    // source 100 below becomes fo_SPS.
    EXPECT_EQ(errors[0].Ort, tBRFehlerOrt::fo_Achsen);
    EXPECT_EQ(errors[0].Achse, 3);
    EXPECT_EQ(errors[1].Nummer, 9010);
    EXPECT_EQ(errors[1].Ort, tBRFehlerOrt::fo_SPS);
    ASSERT_TRUE(WaitFor([&] { return plc->Get("var=\"BRErrorSync\"") == "0"; }))
        << "the server acknowledges with BRErrorSync 0";
}

TEST_F(ServerPlc, DownloadsTheCompensationModulesOfTheAxesThatHaveThem) {
    // Only Z gets a table, and its positive points are out of order (20, 0, 10) so that the
    // sorting can be seen in the module. The temporary stream closes the file at the end of the
    // statement, before the server looks for it.
    std::ofstream(folder + "/SpindleSlopeCompZ.ini")
        << "[CompPositiv]\nCount=3\n1=20;0.003;\n2=0;0.001;\n3=10;0.002;\n"
        << "[CompNegativ]\nCount=2\n1=0;-0.001;\n2=10;-0.002;\n";
    ASSERT_TRUE(ConnectAndWait());
    ClearRecords();
    const size_t before = RequestLog().size();
    strg->DownloadAxisSlopeCompSettings();
    const std::vector<std::string> log = RequestLog();
    // One request for each of the five axes, sent by the time the download call returns.
    ASSERT_EQ(log.size(), before + 5);
    const char* letters = "XYZAC";
    for (int axis = 0; axis < 5; ++axis) {
        const std::string& r = log[before + static_cast<size_t>(axis)];
        EXPECT_EQ(Attr(r, "code"), "23");
        // P1 tells whether the axis has a table: 1 for index 2, which is Z, and 0 for the others.
        // The module names in P3 are sent either way, such as CP_X;CN_X for axis 0.
        EXPECT_EQ(Attr(r, "p1"), axis == 2 ? "1" : "0") << r;
        EXPECT_EQ(Attr(r, "p2"), std::to_string(axis) + ".000");
        EXPECT_EQ(Attr(r, "p3"), std::string("CP_") + letters[axis] + ";CN_" + letters[axis]);
    }
    const std::string modules = strg->Pvi().GetModulesSync();
    EXPECT_NE(modules.find("CP_Z"), std::string::npos) << modules;
    EXPECT_NE(modules.find("CN_Z"), std::string::npos) << modules;
    std::ifstream module(folder + "/SpindleSlopeCompZ_P.tmp", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(module)), {});
    // Three points of two 4-byte floats make 24 bytes, and 4 more stand in front of them.
    ASSERT_EQ(bytes.size(), 28u);
    float second[2];
    // The second point starts at 4 + 8 = 12. It is copied out because a char buffer promises no
    // alignment for float.
    std::memcpy(second, bytes.data() + 12, 8);
    // After sorting, the second point is the file's third, 10;0.002, which becomes 10000 and 2.
    EXPECT_FLOAT_EQ(second[0], 10000.0f) << "sorted by position, times 1000";
    EXPECT_FLOAT_EQ(second[1], 2.0f);
    EXPECT_TRUE(ErrorNumbers().empty());
}

TEST_F(ServerPlc, ADroppedAnswerFailsOnlyItsOwnRead) {
    ASSERT_TRUE(ConnectAndWait());
    ClearRecords();
    ASSERT_EQ(plc->Control("<Fault kind=\"drop-answer\" var=\"BRInfo\" op=\"read\" count=\"1\"/>"),
              "<Ok/>");
    // The fault's count of 1 is used up by this read, so it ends in its time-out and the read
    // further down is answered.
    EXPECT_FALSE(strg->ReadInfo());
    EXPECT_EQ(ErrorNumbers(), std::vector<int>{410004});
    EXPECT_NE(Errors()[0].Text.find("BRInfo"), std::string::npos);
    EXPECT_TRUE(strg->ReadInfo()) << "the next read gets its own answer";
    EXPECT_EQ(strg->BRInfo()[3], 100);
}

TEST_F(ServerPlc, AfterALostLinkRequestsAnswerNoPlcAndTheConnectionComesBack) {
    ASSERT_TRUE(ConnectAndWait());
    // This empties the recorded states too. Otherwise the wait below would find the not-connected
    // state every first connect begins with and end before the link was dropped.
    ClearRecords();
    ASSERT_EQ(plc->Control("<Fault kind=\"link-drop\"/>"), "<Ok/>");
    // libpvicom connects again at once, so the outage can be over before a look at the state
    // would see it: wait for the recorded change to not connected instead.
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> guard(lock);
        return std::any_of(states.begin(), states.end(), [](tConnectionStati s) {
            return (s & StatusBit(cs_not_connected)) && !(s & StatusBit(cs_sps_available));
        });
    }));
    // -2 if the outage is still on, 0 if the link is already back. Both are right, but a time-out
    // (-1) or a refusal (1) is not.
    const int during = strg->SendPLCCommand(51, 2, 0.0, "", 0, 0.0);
    EXPECT_TRUE(during == -2 || during == 0) << during;  // the link may be back already
    // libpvicom reconnects and re-arranges; the server creates its items again.
    ASSERT_TRUE(WaitFor([&] { return strg->Pvi().PLCAvailable() && strg->Connected(); }));
    EXPECT_EQ(strg->SendPLCCommand(51, 2, 0.0, "", 0, 0.0), 0);
    ASSERT_TRUE(strg->ReadInfo());
    EXPECT_EQ(strg->BRInfo()[51], 2);
    const auto numbers = ErrorNumbers();
    EXPECT_LE(std::count(numbers.begin(), numbers.end(), 410005), 1) << "reported once";
}

TEST(ServerPlcOffline, NoWatchdogErrorWithoutAConnection) {
    // At 50 times real speed the 20 s below take 0.4 s.
    testsupport::ServerClockSpeed fast(50.0);
    const std::string dir = testsupport::ServerPlcFixture::MakeSettings(1);
    ResetCD(dir, "Host");
    // The list and its mutex are declared outside the block so that they outlive the object whose
    // viewer writes to them.
    std::vector<int> numbers;
    std::mutex guard;
    {
        TBRStrg strg;
        strg.AddEventViewer(0, &numbers, [&](void*, int id) {
            if (id != kMsgError)
                return;
            std::lock_guard<std::mutex> g(guard);
            numbers.push_back(strg.BRLastError().Nummer);
        });
        // 20 s on the server clock, never connected.
        const uint32_t start = TServerClock::GetTickCount();
        ASSERT_TRUE(
            testsupport::WaitForReal([&] { return TServerClock::ElapsedSince(start) >= 20000; }));
        // The watchdog has not left its first state, because Connect was not called.
        EXPECT_EQ(strg.LastWatchDogEvent(), tWatchDogEvent::wde_initialize);
    }
    EXPECT_TRUE(numbers.empty());
}

TEST(ServerPlcOffline, EmulationAnswersEveryRequestWithoutAPlc) {
    const std::string dir = testsupport::ServerPlcFixture::MakeSettings(1);
    ResetCD(dir, "Host");
    // CD() is shared by the whole process, so emulation is switched on before the object is made
    // and off again once the block has destroyed it.
    CD().SetEmulation(true);
    {
        TBRStrg strg;
        strg.Connect();
        EXPECT_TRUE(strg.Connected());
        // Connected() answers true in emulation although no PVI item is connected, so the two must
        // not be taken for the same thing.
        EXPECT_FALSE(strg.Pvi().ItemsConnected());
        EXPECT_EQ(strg.SendPLCCommand(40, 1, 20.0, "", 0, 0.0), 0);
        EXPECT_EQ(strg.BROverride(), 10000);
        // Even the highest 32-bit version counts as reached, so no version check holds a feature
        // back in emulation.
        EXPECT_TRUE(strg.BRPLCVersionIsAbove(0xFFFFFFFF));
    }
    CD().SetEmulation(false);
}

TEST(BRTypes, RecordsHaveThePlcByteLayout) {
    tBRRequest r;
    r.Request = 45;
    r.Param1 = 2;
    r.Param2 = 10.5;
    r.Param3 = "ABCDEFGHIJKLMNOPQRST";
    r.Param4 = 2;
    r.Param5 = 250.0;
    // The fields follow each other without padding: Param2 at 8, the length byte of Param3 at 16,
    // its 13 characters from 17 to 29, Param4 at 30 and Param5 at 34. The last two are therefore
    // unaligned and are read through GetI32 and GetF64.
    const auto image = EncodeBRRequest(r);
    EXPECT_EQ(image[0], 45);
    EXPECT_EQ(image[4], 2);
    EXPECT_EQ(GetF64(&image[8]), 10.5);
    EXPECT_EQ(image[16], 13);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[17]), 13), "ABCDEFGHIJKLM");
    EXPECT_EQ(GetI32(&image[30]), 2);
    EXPECT_EQ(GetF64(&image[34]), 250.0);
    // An empty Param3 is written with length 0.
    EXPECT_EQ(EncodeBRRequest(tBRRequest{})[16], 0);

    uint8_t axes[kBRAchsInfoSize * 16] = {};
    // Seven characters go into the name field of the first record, and six come back.
    // ConvertAxisNames works on the buffer in place, so it has to run before the record is
    // decoded.
    std::memcpy(axes + 1, "ABCDEFG", 7);
    ConvertAxisNames(axes, sizeof axes);
    EXPECT_EQ(DecodeBRAchsInfo(axes).Name, "ABCDEF");

    struct Case {
        int32_t quelle;
        tBRFehlerOrt ort;
        int32_t achse;
    };
    // Achse is filled only for an axis source, as with 7, and is 0 for the others. 50 and 51 lie
    // side by side and show that the number after fo_NC is already unknown.
    for (const Case& c :
         {Case{7, tBRFehlerOrt::fo_Achsen, 7}, Case{16, tBRFehlerOrt::fo_unbekannt, 0},
          Case{51, tBRFehlerOrt::fo_unbekannt, 0}, Case{50, tBRFehlerOrt::fo_NC, 0},
          Case{101, tBRFehlerOrt::fo_SPS_Info, 0},
          Case{255, tBRFehlerOrt::fo_Power_Supply_Error, 0}}) {
        const tBRFehler f = PlcErrorToFehler({1, c.quelle, "t"});
        EXPECT_EQ(f.Ort, c.ort) << c.quelle;
        EXPECT_EQ(f.Achse, c.achse) << c.quelle;
    }
    EXPECT_EQ(PLCVersionText(0x04030201), "4.3.2.1");
    EXPECT_EQ(PLCVersionText(0xFF000000), "255.0.0.0");
    EXPECT_EQ(RequestName(45), "Move axis");
    // A code without a name of its own gets "Request" and its number.
    EXPECT_EQ(RequestName(99), "Request99");
}

TEST_F(ServerPlc, AnswersThatCameTooLateDoNotCompleteTheNextOperation) {
    ASSERT_TRUE(ConnectAndWait());
    ClearRecords();
    ASSERT_EQ(plc->Control("<Set var=\"BRInfo\" index=\"70\" value=\"1\"/>"), "<Ok/>");
    // Answers held back for 4 s real from the reply on: the read gives up after 5 s server time
    // (1 s real), long before they come.
    ASSERT_EQ(plc->Control("<Fault kind=\"link-freeze\" ms=\"4000\"/>"), "<Ok/>");
    // This read was asked while element 70 was 1. Its answer is late, and the element is set to 2
    // afterwards, so the old answer can be told from a new one.
    EXPECT_FALSE(strg->ReadInfo());
    EXPECT_TRUE(Has(ErrorNumbers(), 410004));
    ASSERT_EQ(plc->Control("<Set var=\"BRInfo\" index=\"70\" value=\"2\"/>"), "<Ok/>");
    // The late answer arrives during these reads and is released without ending them.
    for (int i = 0; i < 20; ++i) {
        // A read that fails has used up its own time-out, about 1 s real, so twenty tries reach
        // well beyond the 4 s freeze.
        if (strg->ReadInfo())
            break;
    }
    ASSERT_TRUE(WaitFor([&] { return strg->ReadInfo() && strg->BRInfo()[70] == 2; }));
    // Both counters cover every answer so far, the late ones included. They can differ for a
    // moment while one is being handled, hence the wait.
    EXPECT_TRUE(WaitFor([&] {
        return strg->Pvi().AnswerItemsCreated() == strg->Pvi().AnswerItemsDestroyed();
    })) << "every queued answer was handled";
}

namespace {

// The six variables of a status pass, in the order they are read.
std::vector<TPviDataItem*> InfoItems(const TBRStrg& strg) {
    // The order matters to ALostAnswerEndsTheInfoPassAtItsVariable, which takes the index in this
    // list as the position in the pass.
    return {strg.BRInfoItem(),  strg.BRRequestStatusItem(), strg.BRAchsenInfoItem(),
            strg.BRInputItem(), strg.BROutputItem(),        strg.BRAnalogInItem()};
}

// Fills every cache with a pattern no PLC image has, so that a read shows in it.
void MarkCaches(const std::vector<TPviDataItem*>& items) {
    for (TPviDataItem* item : items)
        item->SetData(std::vector<uint8_t>(static_cast<size_t>(item->Size()), 0x5A));
}

// True only while every byte still holds the pattern, so one changed byte is enough to count as
// read.
bool Marked(const TPviDataItem* item) {
    return item->GetData() == std::vector<uint8_t>(static_cast<size_t>(item->Size()), 0x5A);
}

}  // namespace

TEST_F(ServerPlc, ReadingAllInfoItemsTakesEachOfTheSixVariables) {
    ASSERT_TRUE(ConnectAndWait());
    ClearRecords();
    ASSERT_EQ(plc->Control("<Set var=\"BRInfo\" index=\"70\" value=\"4711\"/>"), "<Ok/>");
    ASSERT_EQ(plc->Control("<Set var=\"BRRequestStatus\" index=\"30\" field=\"Result\" "
                           "value=\"-77\"/>"),
              "<Ok/>");
    // Neighbouring elements get opposite values, so neither a stale cache nor a shift by one gives
    // the right result for both.
    ASSERT_EQ(plc->Control("<Set var=\"BRInput\" index=\"200\" value=\"1\"/>"), "<Ok/>");
    ASSERT_EQ(plc->Control("<Set var=\"BRInput\" index=\"201\" value=\"0\"/>"), "<Ok/>");
    ASSERT_EQ(strg->SendPLCCommand(15, 1, 7.0, "", 0, 0.0), 0);  // BROutput[7] := 1
    const std::vector<TPviDataItem*> items = InfoItems(*strg);
    MarkCaches(items);
    std::vector<uint32_t> counts;
    // Counted after the command above and right before the pass, so that + 1 below means one read
    // of each item by this pass.
    for (const TPviDataItem* item : items)
        counts.push_back(item->ReadCount());

    ASSERT_TRUE(strg->ReadAllInfoItems());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_FALSE(Marked(items[i])) << items[i]->VariableName();
        EXPECT_EQ(items[i]->ReadCount(), counts[i] + 1) << items[i]->VariableName();
    }
    EXPECT_EQ(strg->BRInfo()[70], 4711);
    EXPECT_EQ(strg->BRRequestStatusItem()->GetRequestStatus(30).Result, -77);
    EXPECT_EQ(strg->BRAchsenInfoItem()->Record(2).Name, "Z");
    EXPECT_TRUE(strg->BRInput()[200]);
    EXPECT_FALSE(strg->BRInput()[201]);
    EXPECT_TRUE(strg->BROutput()[7]);
    EXPECT_EQ(strg->BRAnalogIn()[3], 0.0);
    EXPECT_TRUE(ErrorNumbers().empty());
}

// A read whose answer never comes ends the pass there, as reading one variable after the other
// would: one time-out reported, and the answers the PLC gave to the later reads taken nowhere.
TEST_F(ServerPlc, ALostAnswerEndsTheInfoPassAtItsVariable) {
    ASSERT_TRUE(ConnectAndWait());
    const std::vector<TPviDataItem*> items = InfoItems(*strg);
    // The first, a middle and the last variable: nothing read before the loss, something on both
    // sides of it, and nothing left after it.
    for (size_t lost : {size_t{0}, size_t{2}, size_t{5}}) {
        SCOPED_TRACE(items[lost]->VariableName());
        ClearRecords();
        ASSERT_EQ(plc->Control("<Fault kind=\"drop-answer\" var=\"" + items[lost]->VariableName() +
                               "\" op=\"read\" count=\"1\"/>"),
                  "<Ok/>");
        MarkCaches(items);
        std::vector<uint32_t> counts;
        for (const TPviDataItem* item : items)
            counts.push_back(item->ReadCount());

        EXPECT_FALSE(strg->ReadAllInfoItems());
        const auto errors = Errors();
        // One error only: the reads behind the lost one report no time-out of their own.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].Nummer, 410004);
        EXPECT_NE(errors[0].Text.find("PviReadRequest"), std::string::npos) << errors[0].Text;
        EXPECT_NE(errors[0].Text.find(items[lost]->VariableName()), std::string::npos)
            << errors[0].Text;
        for (size_t i = 0; i < items.size(); ++i) {
            // With lost = 2, items 0 and 1 hold new data, while items 2 to 5 keep the pattern
            // although the PLC answered 3 to 5.
            EXPECT_EQ(Marked(items[i]), i >= lost) << items[i]->VariableName();
            // The lost read is counted too, since it was waited for: with lost = 2 the counts of
            // items 0, 1 and 2 go up by one and the others stay.
            EXPECT_EQ(items[i]->ReadCount(), counts[i] + (i <= lost ? 1 : 0))
                << items[i]->VariableName();
        }
        EXPECT_TRUE(WaitFor([&] {
            return strg->Pvi().AnswerItemsCreated() == strg->Pvi().AnswerItemsDestroyed();
        })) << "the later answers were released";

        ASSERT_TRUE(strg->ReadAllInfoItems()) << "the next pass reads all again";
        for (const TPviDataItem* item : items)
            EXPECT_FALSE(Marked(item)) << item->VariableName();
        // Still the one error from above, so the repeated pass added none.
        EXPECT_EQ(Errors().size(), 1u);
    }
}

// The status and command threads both read the six variables, now and then beside a single read
// of one of them: neither waits for the other for ever, and every read gets its own answer.
TEST_F(ServerPlc, PassesOfTwoThreadsAndASingleReadShareTheItems) {
    ASSERT_TRUE(ConnectAndWait());
    ClearRecords();
    constexpr int kPasses = 150;
    // Atomic because all three threads may add to it.
    std::atomic<int> failed{0};
    std::atomic<int> passes{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kPasses; ++i) {
                if (!strg->ReadAllInfoItems())
                    failed.fetch_add(1);
                passes.fetch_add(1);
            }
        });
    }
    // Reads BRAchsenInfo alone, the third item of a pass, so it keeps meeting the passes in the
    // middle of their work.
    threads.emplace_back([&] {
        for (int i = 0; i < kPasses; ++i) {
            if (!strg->ReadAxesInfo())
                failed.fetch_add(1);
        }
    });
    // A deadlock between the threads would show here, as a join that does not return.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(passes.load(), 2 * kPasses);
    EXPECT_EQ(failed.load(), 0);
    EXPECT_TRUE(ErrorNumbers().empty());
    // Equal counters show that no answer was left behind when passes and single reads overlapped.
    EXPECT_TRUE(WaitFor(
        [&] { return strg->Pvi().AnswerItemsCreated() == strg->Pvi().AnswerItemsDestroyed(); }));
}
