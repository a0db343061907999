// librac black-box: loaded by absolute path as the edger loads it, talking to racsim.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>

#include "tests/platform/rac/RacFixture.h"

namespace {

using ractest::OtherClient;
using ractest::RacTest;
using testsupport::RacTestClient;

// The library is reached by symbol name alone, so a name exported with C++ mangling, or left
// hidden, makes dlsym return null and fails here even though the library itself loaded.
TEST(RacClientLib, ExportsTheThirteenFunctions) {
    RacTestClient rac;
    ASSERT_TRUE(rac.Loaded()) << dlerror();
    for (const char* name :
         {"OpenConnection", "CloseConnection", "ConnectionStatus", "ShutDownDll",
          "StartWatchingBool", "StartWatchingDouble", "StartWatchingInt", "StartWatchingString",
          "StopWatchingParameter", "SendBool", "SendDouble", "SendInt", "SendString"})
        EXPECT_NE(::dlsym(rac.LibraryHandle(), name), nullptr) << name << " is not exported";
    EXPECT_EQ(rac.ConnectionStatus(), 0) << "idle before OpenConnection";
}

// Return codes as checked here: 0 is accepted, 2 is a refused path or value, and 1 is a refused
// connection argument or a send with no connection. A bad path gives 2 while not connected, so
// arguments are judged before the link is.
TEST(RacClientLib, RefusesBadArgumentsAndSendsNothingWhileNotConnected) {
    RacTestClient rac;
    ASSERT_TRUE(rac.Loaded());
    // Connection arguments: kind 1, an IPv4 address, a port number as text.
    EXPECT_EQ(rac.OpenConnection(2, "127.0.0.1", "5512", 1), 1);
    // A host name is refused: the address has to be given in numbers.
    EXPECT_EQ(rac.OpenConnection(1, "localhost", "5512", 1), 1);
    EXPECT_EQ(rac.OpenConnection(1, nullptr, "5512", 1), 1);
    // 0 and 65536 lie just outside the range 1 to 65535. The others fail as text: a trailing
    // letter, nothing at all, a sign, and six digits.
    for (const char* port : {"0", "65536", "55x", "", "-1", "123456"})
        EXPECT_EQ(rac.OpenConnection(1, "127.0.0.1", port, 1), 1) << port;
    EXPECT_EQ(rac.OpenConnection(1, "127.0.0.1", nullptr, 1), 1);
    // A refused OpenConnection starts nothing, so the status is still idle and not connecting.
    EXPECT_EQ(rac.ConnectionStatus(), 0);

    // The slash and 127 letters make 128 bytes, one more than a path may have; the 127-byte path
    // at the end of this test is the longest accepted. The string is a named variable because the
    // loop below keeps only its c_str() pointer.
    const std::string tooLong = "/" + std::string(127, 'p');
    // In turn: no leading slash, empty, bytes outside ASCII, a quotation mark, too long, and null.
    // The cast gives the null the same type as the other elements, without which the list's
    // element type could not be deduced.
    for (const char* path : {"io/Machine", "", "/io/\xC3\xA9", "/io/\"x\"", tooLong.c_str(),
                             static_cast<const char*>(nullptr)}) {
        // Building a std::string from a null pointer is undefined, so the failure message uses a
        // word in its place.
        const std::string shown = path == nullptr ? "null" : path;
        EXPECT_EQ(rac.WatchBool(path, 1), 2) << shown;
        EXPECT_EQ(rac.WatchString(path, 1), 2) << shown;
        EXPECT_EQ(rac.StartWatchingInt(path, 1, nullptr), 2) << shown;
        EXPECT_EQ(rac.SendInt(path, 1), 2) << shown;
        EXPECT_EQ(rac.SendDouble(path, 1.0), 2) << shown;
        EXPECT_EQ(rac.StopWatchingParameter(path), 2) << shown;
    }
    EXPECT_EQ(rac.SendString("/io/x", std::string(256, 's').c_str()), 2) << "over 255 bytes";
    EXPECT_EQ(rac.SendString("/io/x", nullptr), 2);
    // Well-formed, but nowhere to go.
    EXPECT_EQ(rac.SendBool("/io/x", true), 1);
    // At 255 bytes the string passes the value check and fails only for want of a connection: 1,
    // where 256 bytes gave 2.
    EXPECT_EQ(rac.SendString("/io/x", std::string(255, 's').c_str()), 1);
    const std::string longest = "/" + std::string(126, 'p');
    // Unlike a send, a watch is accepted with no connection. It is kept and sent once there is
    // one, which the tests below rely on when they watch before Connect().
    EXPECT_EQ(rac.WatchInt(longest.c_str(), 1), 0) << "127 bytes is a path";
}

// Adds nothing to the fixture; it gives the tests that need a controller a suite name of their
// own.
class RacLink : public RacTest {};

// The statuses met here are 0 idle, 1 connecting for the first time, 3 connected, and 4 lost and
// retrying. Start() is not used, because it would have the controller running before the client
// tries to connect.
TEST_F(RacLink, StatusRunsFromConnectingToConnectedAndBackAfterTheControllerRestarts) {
    // Nothing listens yet on the port the controller will have.
    testsupport::RacSimOptions options = testsupport::RacSimAt(20);
    options.port = testsupport::FreeLoopbackPort();
    ASSERT_TRUE(rac.Loaded());
    // 0 means that the attempt has begun, not that it succeeded: nothing listens on the port yet,
    // and the connection is made in the background.
    ASSERT_EQ(rac.Connect(options.port), 0);
    EXPECT_EQ(rac.ConnectionStatus(), 1) << "connecting while nothing listens";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(rac.ConnectionStatus(), 1) << "still connecting, retrying";

    // Started with the same options, racsim takes the port the client is already trying, so no
    // second Connect is needed.
    cell = std::make_unique<testsupport::RacSimProcess>(options);
    ASSERT_TRUE(cell->IsRunning()) << cell->Failure();
    ASSERT_TRUE(rac.WaitForStatus(3, 3000)) << "connected within a retry";

    cell->Crash();
    ASSERT_TRUE(rac.WaitForStatus(4, 3000)) << "lost and retrying";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Having been connected once, the client stays at 4 while it retries and does not fall back to
    // 1.
    EXPECT_EQ(rac.ConnectionStatus(), 4);
    EXPECT_EQ(rac.SendInt("/io/Machine", 1), 1) << "a value sent while lost is dropped";

    ASSERT_TRUE(cell->Restart()) << cell->Failure();
    ASSERT_TRUE(rac.WaitForStatus(3, 3000)) << "connected again";
    EXPECT_EQ(rac.SendInt("/io/Machine", 1), 0);

    EXPECT_EQ(rac.CloseConnection(), 0);
    EXPECT_EQ(rac.ConnectionStatus(), 0);
}

// The second argument of Connect, 0 here, turns retrying off. The one failed attempt then ends at
// 0, where the test above stays at 1.
TEST_F(RacLink, WithoutAutomaticReconnectionAFailedConnectionEndsIdle) {
    ASSERT_TRUE(rac.Loaded());
    ASSERT_EQ(rac.Connect(testsupport::FreeLoopbackPort(), 0), 0);
    EXPECT_TRUE(rac.WaitForStatus(0, 3000));
}

TEST_F(RacLink, WatchesAndDeclarationsAreSentAgainOnEveryConnection) {
    Start();
    ASSERT_EQ(rac.WatchInt("/io/Conveyor/BeltDirection", 1), 0);
    // Identifier 0 with no callback declares the parameter's type without watching it.
    ASSERT_EQ(rac.StartWatchingInt("/io/Machine", 0, nullptr), 0);
    Connect();
    // The Set can leave out the type because the watch has already declared the parameter as int.
    ASSERT_EQ(cell->Control("<Set path=\"/io/Conveyor/BeltDirection\" value=\"-1\"/>"), "<Ok/>");
    ASSERT_TRUE(RacTestClient::WaitFor([&] { return rac.Count(1) == 1; }, 3000));

    ASSERT_TRUE(cell->Restart()) << cell->Failure();
    ASSERT_TRUE(rac.WaitForStatus(3, 3000));
    // Status 3 tells only that the link is up. The round trip through /sync shows that racsim has
    // also handled the watches sent again, before the control port sets a value.
    Sync();
    // The new controller knows the watch and the declared type without anything done here.
    EXPECT_EQ(cell->Control("<Set path=\"/io/Conveyor/BeltDirection\" value=\"1\"/>"), "<Ok/>");
    // The count runs on across the restart: one notification from the old controller and one from
    // the new.
    ASSERT_TRUE(RacTestClient::WaitFor([&] { return rac.Count(1) == 2; }, 3000));
    EXPECT_EQ(rac.Latest(1), rac::Value(int32_t{1}));
    // rfind with position 0 can match only at the start, so a result of 0 means that the reply
    // begins with "<Error=".
    EXPECT_EQ(cell->Control("<Set path=\"/io/Machine\" type=\"double\" value=\"1.5\"/>")
                  .rfind("<Error=", 0),
              0u)
        << "/io/Machine was declared int again";
}

TEST_F(RacLink, EachTypeIsDeclaredWatchedSetAndNotifiedToEveryWatcherTheSenderIncluded) {
    Start();
    // The order of the rows matters: row i is watched by librac under identifier 100 + i, and the
    // checks below find each value by that sum, so /t/double, row 2, is 102.
    const struct {
        const char* path;
        rac::ValueType type;
        rac::Value value;
        const char* text;
    } cases[] = {
        {"/t/bool", rac::ValueType::kBool, true, "1"},
        {"/t/int", rac::ValueType::kInt, int32_t{-7}, "-7"},
        {"/t/double", rac::ValueType::kDouble, 2.5, "2.5"},
        {"/t/string", rac::ValueType::kString, std::string("PAL 1.67"), "PAL 1.67"},
    };
    unsigned id = 100;
    for (const auto& c : cases) {
        switch (c.type) {
            case rac::ValueType::kBool:
                ASSERT_EQ(rac.WatchBool(c.path, id++), 0);
                break;
            case rac::ValueType::kInt:
                ASSERT_EQ(rac.WatchInt(c.path, id++), 0);
                break;
            case rac::ValueType::kDouble:
                ASSERT_EQ(rac.WatchDouble(c.path, id++), 0);
                break;
            default:
                ASSERT_EQ(rac.WatchString(c.path, id++), 0);
                break;
        }
    }
    Connect();
    OtherClient other(cell->Port());
    for (const auto& c : cases)
        ASSERT_EQ(other.Watch(c.path, c.type, 7), 0);
    // The watches could be queued earlier, but a Send is accepted only on a live connection.
    ASSERT_TRUE(other.WaitConnected());

    // The other client sets each value: both watchers hear it, librac through its callbacks.
    for (const auto& c : cases)
        ASSERT_EQ(other.Send(c.path, c.value), 0);
    // One notification for each row. The /sync value sent by Connect() has no watcher and adds
    // none.
    ASSERT_TRUE(RacTestClient::WaitFor([&] { return rac.Notifications().size() == 4; }, 3000));
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(rac.Latest(100 + i), cases[i].value) << cases[i].path;
        EXPECT_EQ(Get(cases[i].path), cases[i].text) << cases[i].path;
    }
    // librac's own SET comes back to it, and to the other watcher.
    ASSERT_EQ(rac.SendString("/t/string", "SV"), 0);
    ASSERT_EQ(rac.SendBool("/t/bool", false), 0);
    ASSERT_EQ(rac.SendInt("/t/int", 2147483647), 0);
    // -0.0625 is -1/16, which binary holds exactly, so it can be compared for equality after its
    // trip through the controller.
    ASSERT_EQ(rac.SendDouble("/t/double", -0.0625), 0);
    // Four from the other client's sends and four from librac's own.
    ASSERT_TRUE(RacTestClient::WaitFor([&] { return rac.Notifications().size() == 8; }, 3000));
    EXPECT_EQ(rac.Latest(103), rac::Value(std::string("SV")));
    EXPECT_EQ(rac.Latest(100), rac::Value(false));
    EXPECT_EQ(rac.Latest(101), rac::Value(int32_t{2147483647}));
    EXPECT_EQ(rac.Latest(102), rac::Value(-0.0625));
    // The other client also hears its own four sends besides librac's four.
    ASSERT_TRUE(RacTestClient::WaitFor([&] { return other.Seen().size() == 8; }, 3000));
    for (const auto& [watchId, value] : other.Seen())
        EXPECT_EQ(watchId, 7u) << "each watcher hears its own identifier";
}

TEST_F(RacLink, AWatchHearsTheCurrentValueAtOnceAndNothingAfterItEnds) {
    Start();
    // Nothing has declared this parameter yet, so the Set has to name its type.
    ASSERT_EQ(cell->Control("<Set path=\"/io/Stoppers/MaxTraysPassedStopper1\" type=\"int\" "
                            "value=\"4\"/>"),
              "<Ok/>");
    Connect();
    ASSERT_EQ(rac.WatchInt("/io/Stoppers/MaxTraysPassedStopper1", 7), 0);
    // No value changes after the watch is made, so this single notification is the current value,
    // 4.
    ASSERT_TRUE(RacTestClient::WaitFor([&] { return rac.Count(7) == 1; }, 3000));
    EXPECT_EQ(rac.Latest(7), rac::Value(int32_t{4}));
    // Replaced by a declaration, the watch ends; so does a stopped one.
    ASSERT_EQ(rac.WatchBool("/io/Shutdown", 8), 0);
    ASSERT_EQ(rac.StartWatchingInt("/io/Stoppers/MaxTraysPassedStopper1", 0, nullptr), 0);
    ASSERT_EQ(rac.StopWatchingParameter("/io/Shutdown"), 0);
    // The last Set below goes to this watch. Once it is heard, notifications for the two earlier
    // Sets would have arrived too, so the counts can show that none came.
    ASSERT_EQ(rac.WatchString("/io/Last", 9), 0);
    // The control port is a separate connection. Without this, racsim might handle the Sets before
    // the ended watches.
    Sync();
    ASSERT_EQ(cell->Control("<Set path=\"/io/Stoppers/MaxTraysPassedStopper1\" value=\"5\"/>"),
              "<Ok/>");
    ASSERT_EQ(cell->Control("<Set path=\"/io/Shutdown\" type=\"bool\" value=\"1\"/>"), "<Ok/>");
    ASSERT_EQ(cell->Control("<Set path=\"/io/Last\" type=\"string\" value=\"end\"/>"), "<Ok/>");
    ASSERT_TRUE(RacTestClient::WaitFor([&] { return rac.Count(9) == 1; }, 3000));
    EXPECT_EQ(rac.Count(7), 1u);
    EXPECT_EQ(rac.Count(8), 0u);
}

TEST_F(RacLink, ValuesOfTheWrongTypeAreDroppedAndLogged) {
    Start();
    ASSERT_EQ(rac.StartWatchingInt("/io/Machine", 0, nullptr), 0);
    Connect();
    ASSERT_EQ(rac.SendInt("/io/Machine", 1), 0);
    OtherClient other(cell->Port());
    ASSERT_EQ(other.Watch("/io/Machine", rac::ValueType::kInt, 3), 0);
    ASSERT_TRUE(other.WaitConnected());
    // Whether the watch reaches racsim before or after the value 1, it hears it exactly once, as a
    // change or as the current value.
    ASSERT_TRUE(RacTestClient::WaitFor([&] { return other.Seen().size() == 1; }, 3000));

    // Send returns 0 for the wrong type as well: the sender is not told, and the controller does
    // the dropping.
    ASSERT_EQ(other.Send("/io/Machine", 2.5), 0);
    ASSERT_EQ(other.Send("/io/Machine", std::string("1")), 0);
    ASSERT_EQ(other.Send("/cycle/Main/status/CycleState", int32_t{3}), 0);
    // A watch of another type than the declared one is refused too: it hears nothing.
    ASSERT_EQ(rac.WatchBool("/io/Machine", 4), 0);
    // Sent last on the same connection, so when this 2 is heard the wrong values before it have
    // been dealt with. A count of 2, for 1 and then 2, shows that none of them got through.
    ASSERT_EQ(other.Send("/io/Machine", int32_t{2}), 0);
    ASSERT_TRUE(RacTestClient::WaitFor([&] { return other.Seen().size() == 2; }, 3000));
    EXPECT_EQ(other.Seen().back().second, rac::Value(int32_t{2}));
    EXPECT_EQ(rac.Count(4), 0u);
    EXPECT_EQ(Get("/io/Machine"), "2");
    EXPECT_EQ(Get("/cycle/Main/status/CycleState"), "WAIT_FOR_RESET");
    const std::string log = Log();
    EXPECT_NE(log.find("<Dropped"), std::string::npos) << log;
    EXPECT_NE(log.find("path=\"/io/Machine\" type=\"double\" value=\"2.5\""), std::string::npos);
    EXPECT_NE(log.find("type=\"string\" value=\"1\" why="), std::string::npos);
    // The control port refuses a wrong type too, but answers with an error where a client's value
    // is dropped.
    EXPECT_EQ(
        cell->Control("<Set path=\"/io/Machine\" type=\"bool\" value=\"1\"/>").rfind("<Error=", 0),
        0u);
}

TEST_F(RacLink, ACallbackMayCallTheLibraryAndShutDownForgetsEveryWatch) {
    Start();
    // The edger's answer to a belt command: run the belt, then write 0 back, from the callback.
    rac.OnNotification([&](const RacTestClient::Notification& note) {
        // The test for 0 ends the exchange: -1 is answered with 0, and the notification of that 0
        // is not answered again. The identifier is checked first because std::get throws if the
        // value holds another type.
        if (note.id == 1 && std::get<int32_t>(note.value) != 0)
            rac.SendInt("/io/Conveyor/BeltDirection", 0);
    });
    ASSERT_EQ(rac.WatchInt("/io/Conveyor/BeltDirection", 1), 0);
    Connect();
    ASSERT_EQ(cell->Control("<Set path=\"/io/Conveyor/BeltDirection\" type=\"int\" value=\"-1\"/>"),
              "<Ok/>");
    ASSERT_TRUE(RacTestClient::WaitFor([&] { return rac.Count(1) == 2; }, 3000));
    EXPECT_EQ(rac.Latest(1), rac::Value(int32_t{0}));
    EXPECT_EQ(Get("/io/Conveyor/BeltDirection"), "0");

    // With the callback gone, a watch 1 that survived would still be counted but would not write 0
    // over the values set below.
    rac.OnNotification(nullptr);
    EXPECT_EQ(rac.ShutDownDll(), 0);
    EXPECT_EQ(rac.ConnectionStatus(), 0);
    Connect();
    // A watch made now is told of each change. The second change is told after everything the
    // first caused, so once it has been, a watch that survived would have been told of the
    // first.
    ASSERT_EQ(rac.WatchInt("/io/Conveyor/BeltDirection", 2), 0);
    // The parameter stands at 0, so 1 and then 0 are both changes. No Sync() is needed: if the
    // watch arrives after the first Set, it hears 1 as the current value.
    for (const int32_t value : {1, 0}) {
        ASSERT_EQ(cell->Control("<Set path=\"/io/Conveyor/BeltDirection\" value=\"" +
                                std::to_string(value) + "\"/>"),
                  "<Ok/>");
        ASSERT_TRUE(
            RacTestClient::WaitFor([&] { return rac.Latest(2) == rac::Value(value); }, 3000));
    }
    // Still the -1 and the 0 from before the shutdown.
    EXPECT_EQ(rac.Count(1), 2u) << "no watch survives ShutDownDll";
}

}  // namespace
