#pragma once
// CorvanServer's runtime driven through its exports against plcsim: the data folder's settings
// point the server at plcsim on free ports (with the NC folder shared and the server clock at
// plcsim's time scale), the runtime starts as the loaded library does, and what the server
// reports through the two host callbacks is recorded for the assertions.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/base/CommonData.h"
#include "server/base/ServerClock.h"
#include "server/runtime/CorvanExports.h"
#include "server/runtime/CorvanLibrary.h"
#include "support/PlcSimProcess.h"

namespace testsupport {

// One report of the exec-function or message-box callback.
struct HostReport {
    int32_t function = 0;  // exec-function kind; -1 for a message box
    int32_t parameter = 0;
    std::string text;
};

// The callbacks are plain function pointers: they record into this one process-wide list.
class HostReports {
public:
    static HostReports& Instance() {
        static HostReports reports;
        return reports;
    }
    void Add(HostReport report) {
        std::lock_guard<std::mutex> guard(fLock);
        fReports.push_back(std::move(report));
    }
    std::vector<HostReport> All() {
        std::lock_guard<std::mutex> guard(fLock);
        return fReports;
    }
    void Clear() {
        std::lock_guard<std::mutex> guard(fLock);
        fReports.clear();
    }

private:
    std::mutex fLock;  // guards fReports
    std::vector<HostReport> fReports;
};

inline int32_t RecordMessageBox(int32_t code, const char* text, int32_t) {
    HostReports::Instance().Add({-1, code, text != nullptr ? text : "<null>"});
    return 0;
}

inline int32_t RecordExecFunction(int32_t function, int32_t parameter, const char* text) {
    HostReports::Instance().Add({function, parameter, text != nullptr ? text : "<null>"});
    return 0;
}

class CorvanServerFixture : public testing::Test {
protected:
    static constexpr double kScale = 10.0;

    void SetUp() override {
        HostReports::Instance().Clear();
        folder = std::filesystem::current_path().string();
        ncFolder = folder + "/mnt";
        PlcSimOptions options = PlcSimAt(kScale, NcTimeFactor());
        options.ncDir = ncFolder;
        plc = std::make_unique<PlcSimProcess>(options);
        ASSERT_TRUE(plc->IsRunning()) << plc->Failure();
        // The host connects once the PLC runs, as a machine's control monitor does: a
        // connection made while the runtime still starts finds no PLC for the requests that set
        // the machine up.
        ASSERT_TRUE(plc->WaitUntilRunning());
        WriteSettings(plc->PviPort());
        StartLibrary();
    }

    void TearDown() override {
        CloseConnection();
        Corvan::CorvanLibraryFinish();
        plc.reset();
        Corvan::TServerClock::SetSpeed(1.0);
    }

    virtual double NcTimeFactor() const { return 1.0; }

    void WriteSettings(uint16_t pviPort) {
        std::ofstream(folder + "/Host.ini")
            << "[BR]\nConnectType=2\nRemoteIP=127.0.0.1\nRemotePort=" << pviPort
            << "\nConnectTimeOut=60\n[Runtime]\nPviLibrary=" << TARVO_PVICOM_PATH
            << "\nNCFolder=" << ncFolder << "\nClockSpeed=" << kScale << "\n";
    }

    // The library's start as loading it does, with the host's callbacks registered.
    void StartLibrary() {
        Corvan::ResetCD(folder, "Host");
        Corvan::CorvanLibraryStart();
        const TCorvanServerCallBacks callBacks{RecordMessageBox, RecordExecFunction};
        SetCallBackFunctions(&callBacks);
    }

    // The server gives the PLC link a fixed time to come up (10 s of its clock), which the fast
    // clock on a loaded machine can make too short: the host opens again, as a host would, and
    // what the failed open reported is dropped.
    void Connect() {
        int32_t result = OpenConnection(2);
        for (int i = 0; i < 4 && result == 300; ++i) {
            HostReports::Instance().Clear();
            result = OpenConnection(2);
        }
        ASSERT_EQ(result, 0);
    }

    template <typename Predicate>
    static bool WaitFor(Predicate done, int realMs = 15000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    static std::vector<HostReport> Reports() { return HostReports::Instance().All(); }

    // The first report of this kind (and parameter, unless any), waited for.
    static bool WaitForReport(int32_t function, int32_t parameter, HostReport* found = nullptr,
                              int realMs = 15000) {
        HostReport report;
        const bool ok = WaitFor(
            [&] {
                for (const HostReport& r : Reports()) {
                    if (r.function == function && r.parameter == parameter) {
                        report = r;
                        return true;
                    }
                }
                return false;
            },
            realMs);
        if (ok && found != nullptr)
            *found = report;
        return ok;
    }

    static int CountReports(int32_t function) {
        int n = 0;
        for (const HostReport& r : Reports())
            n += r.function == function ? 1 : 0;
        return n;
    }

    static std::string ReportsText() {
        std::ostringstream out;
        for (const HostReport& r : Reports())
            out << "(" << r.function << ", " << r.parameter << ", " << r.text << ") ";
        return out.str();
    }

    void WriteProgram(const std::string& name, const std::string& text) {
        std::ofstream(ncFolder + "/" + name + ".cnc") << text;
    }

    // The <Req .../> elements of plcsim's request log with this code.
    std::vector<std::string> Requests(int code) {
        const std::string reply = plc->Control("<Log since=\"0\"/>");
        const std::string needle = "code=\"" + std::to_string(code) + "\"";
        std::vector<std::string> entries;
        size_t at = 0;
        while ((at = reply.find("<Req ", at)) != std::string::npos) {
            const size_t end = reply.find("/>", at);
            const std::string entry = reply.substr(at, end - at + 2);
            if (entry.find(needle) != std::string::npos)
                entries.push_back(entry);
            at = end;
        }
        return entries;
    }

    std::unique_ptr<PlcSimProcess> plc;
    std::string folder;
    std::string ncFolder;
};

}  // namespace testsupport
