/*
 * Gives each test its own plcsim process and a TBRStrg that finds it through a freshly written
 * Host.ini. SetUp starts the simulator first, because its port goes into the settings, and the
 * settings are in place before the PLC object is made. The object's callbacks add to the records
 * under one mutex, while the accessors hand out copies. A test normally calls ConnectAndWait,
 * clears the records and then polls with WaitFor. TearDown ends the object before the simulator.
 */
#pragma once
// CorvanServer's PLC object against plcsim started on free ports: the settings point the server
// at plcsim, the server clock runs at plcsim's time scale, and what the server reports (errors,
// connection states, log lines) is recorded for the assertions.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/base/CommonData.h"
#include "server/base/ServerClock.h"
#include "server/base/ServerServices.h"
#include "server/pvi/BRStrg.h"
#include "support/PlcSimProcess.h"

namespace testsupport {

class ServerPlcFixture : public testing::Test {
public:
    // Public and static, so tests without a simulator can write a settings folder too.
    static std::string MakeSettings(uint16_t pviPort);

protected:
    // Five server seconds pass in one real second, on both sides, so a 5 s time-out costs a test 1
    // s.
    static constexpr double kScale = 5.0;

    void SetUp() override {
        plc = std::make_unique<PlcSimProcess>(PlcSimAt(kScale));
        ASSERT_TRUE(plc->IsRunning()) << plc->Failure();
        Corvan::TServerClock::SetSpeed(kScale);
        Corvan::SetServerLogHandler([this](int, int, const std::string& text) {
            std::lock_guard<std::mutex> guard(lock);
            logLines.push_back(text);
        });
        folder = MakeSettings(plc->PviPort());
        Corvan::ResetCD(folder, "Host");
        strg = std::make_unique<Corvan::TBRStrg>();
        strg->SetOnConnectionStatusChange([this](Corvan::tConnectionStati s) {
            std::lock_guard<std::mutex> guard(lock);
            states.push_back(s);
        });
        // The object itself, not the member: the arrange thread may report while the member is
        // being reset.
        Corvan::TBRStrg* const object = strg.get();
        // The pair 0 and this is the key under which TearDown removes the viewer again.
        strg->AddEventViewer(0, this, [this, object](void*, int id) {
            if (id == Corvan::kMsgArranged)
                arranged.fetch_add(1);
            if (id != Corvan::kMsgError)
                return;
            // Asked before the mutex is taken, so the object is not called while the records are
            // locked.
            const Corvan::tBRFehler f = object->BRLastError();
            std::lock_guard<std::mutex> guard(lock);
            recordedErrors.push_back(f);
        });
    }

    void TearDown() override {
        // strg is null when SetUp stopped at its first assertion, since TearDown runs even then.
        if (strg)
            strg->DeleteEventViewer(0, this);
        strg.reset();
        plc.reset();
        // The handler captures this fixture, so it must go before the fixture does, but after the
        // object that may still log.
        Corvan::SetServerLogHandler(nullptr);
        Corvan::TServerClock::SetSpeed(1.0);
    }

    static std::string MakeSettingsIn(uint16_t pviPort) {
        static int serial = 0;
        // The counter gives each call in a process its own folder, srv-1, srv-2 and so on, so
        // files one test adds do not reach the next.
        const std::string dir =
            (std::filesystem::current_path() / ("srv-" + std::to_string(++serial))).string();
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "/Host.ini")
            << "[BR]\nConnectType=2\nRemoteIP=127.0.0.1\nRemotePort=" << pviPort
            << "\nConnectTimeOut=60\n[Runtime]\nPviLibrary=" << TARVO_PVICOM_PATH << "\n";
        return dir;
    }

    // Connects and waits (real time) until the PLC is available, every item connected and the
    // arrange (with its timer download) finished.
    bool ConnectAndWait() {
        // Counted before Connect, so that an arrange from an earlier connection does not satisfy
        // the wait.
        const int before = arranged.load();
        strg->Connect();
        const bool ok = WaitFor([&] {
            return strg->Pvi().PLCAvailable() && strg->IsConnectionCompleted() &&
                   arranged.load() > before;
        });
        if (!ok) {
            ADD_FAILURE() << "available " << strg->Pvi().PLCAvailable() << ", completed "
                          << strg->IsConnectionCompleted() << ", arranged " << arranged.load()
                          << ", state "
                          << Corvan::ConnectionStatiText(strg->Pvi().ConnectionStati());
        }
        return ok;
    }

    // The limit is real time, not server time. The predicate runs on every poll, so one that sends
    // a request sends it again each time.
    template <typename Predicate>
    static bool WaitFor(Predicate done, int realMs = 10000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A last look, for a condition that came true during the final sleep.
        return done();
    }

    std::vector<Corvan::tBRFehler> Errors() {
        std::lock_guard<std::mutex> guard(lock);
        return recordedErrors;
    }
    std::vector<int> ErrorNumbers() {
        std::vector<int> numbers;
        for (const auto& e : Errors())
            numbers.push_back(e.Nummer);
        return numbers;
    }
    void ClearRecords() {
        std::lock_guard<std::mutex> guard(lock);
        recordedErrors.clear();
        logLines.clear();
        states.clear();
    }
    std::vector<std::string> LogLines() {
        std::lock_guard<std::mutex> guard(lock);
        return logLines;
    }
    // The <Req .../> elements of plcsim's request log.
    std::vector<std::string> RequestLog() {
        const std::string reply = plc->Control("<Log since=\"0\"/>");
        std::vector<std::string> entries;
        size_t at = 0;
        while ((at = reply.find("<Req ", at)) != std::string::npos) {
            const size_t end = reply.find("/>", at);
            entries.push_back(reply.substr(at, end - at + 2));
            at = end;
        }
        return entries;
    }

public:
    std::unique_ptr<PlcSimProcess> plc;
    // TearDown resets this explicitly: left to the destructor, the mutex and records declared
    // below would be destroyed before it, while its callbacks still use them.
    std::unique_ptr<Corvan::TBRStrg> strg;
    std::string folder;
    std::atomic<int> arranged{0};
    std::mutex lock;  // guards the records below
    std::vector<Corvan::tBRFehler> recordedErrors;
    std::vector<Corvan::tConnectionStati> states;
    std::vector<std::string> logLines;
};

inline std::string ServerPlcFixture::MakeSettings(uint16_t pviPort) {
    return MakeSettingsIn(pviPort);
}

}  // namespace testsupport
