#pragma once
// CorvanServer's PLC object connected to a plcsim of its own at real time, for the server
// benchmarks: settings in a folder under the system's temporary folder, and a wait of at most
// 10 s for the connection to complete.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "server/base/CommonData.h"
#include "server/pvi/BRStrg.h"
#include "support/PlcSimProcess.h"

namespace benchsupport {

struct ServerAtPlcSim {
    std::unique_ptr<testsupport::PlcSimProcess> plc;
    std::unique_ptr<Corvan::TBRStrg> strg;
    bool ready = false;

    // `name` keeps the settings folders of several benchmarks apart.
    explicit ServerAtPlcSim(const std::string& name) {
        plc = std::make_unique<testsupport::PlcSimProcess>(testsupport::PlcSimAt(1.0));
        if (!plc->IsRunning())
            return;
        const auto folder = std::filesystem::temp_directory_path() /
                            ("corvan-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "Host.ini")
            << "[BR]\nConnectType=2\nRemoteIP=127.0.0.1\nRemotePort=" << plc->PviPort()
            << "\n[Runtime]\nPviLibrary=" << TARVO_PVICOM_PATH << "\n";
        Corvan::ResetCD(folder.string(), "Host");
        strg = std::make_unique<Corvan::TBRStrg>();
        strg->Connect();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline && !ready) {
            ready = strg->Pvi().PLCAvailable() && strg->IsConnectionCompleted();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

}  // namespace benchsupport
