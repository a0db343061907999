#pragma once
// Tarvo's server link to the real CorvanServer library on a simulated PLC: plcsim runs on free
// loopback ports at a raised time scale, the program clock runs at the same scale, the server's
// settings (written where the loaded library looks for them: "<program name>.ini" in the data
// folder) point it at plcsim, the PVI library and the NC folder shared with plcsim, and the link
// loads libCorvanServer.so by its absolute path and connects.
//
//   class SpindleAtPlcSim : public testsupport::MachineAtPlcSim {};
//   TEST_F(SpindleAtPlcSim, ...) { NSpindle spindle(Link()); ... Plc().Control("<Fault .../>"); }

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "src/machine/BnrInterface.h"
#include "src/machine/NMachineFolders.h"
#include "src/utils/core/NClock.h"
#include "support/PlcSimProcess.h"
#include "support/ProgramWait.h"

namespace testsupport {

class MachineAtPlcSim : public testing::Test {
protected:
    void SetUp() override {
        const std::string folder = std::filesystem::current_path().string();
        mNcFolder = folder + "/mnt";
        PlcSimOptions options = PlcSimAt(Scale(), NcTimeFactor());
        options.ncDir = mNcFolder;
        // The server library, loaded once per program, keeps the PLC address of its start: a
        // later plcsim of the same program listens where the first one did.
        static uint16_t serverPort = 0;
        if (serverPort != 0) {
            options.extraArgs = {"--pvi-port", std::to_string(serverPort)};
        }
        mPlc = std::make_unique<PlcSimProcess>(options);
        ASSERT_TRUE(mPlc->IsRunning()) << mPlc->Failure();
        if (serverPort == 0) {
            serverPort = mPlc->PviPort();
        }
        NUtils::NClock::SetSpeed(Scale());
        NMachineFolders::SetNcFolder(mNcFolder + "/");
        NMachineFolders::SetTempFolder(folder + "/temp/");
        WriteServerSettings(folder);
        KeepServerLoaded();
        mLink = std::make_unique<BnrInterface>(TARVO_CORVANSERVER_PATH);
        if (ConnectAtSetUp()) {
            // The server gives the PLC link a fixed time to come up, which a fast clock on a
            // loaded machine can make too short: a few tries.
            for (int i = 0; i < 5 && !mLink->IsConnected(); ++i) {
                mLink->Close();
                mLink->Connect();
            }
            ASSERT_TRUE(mLink->IsConnected()) << "the link to CorvanServer on plcsim is not up";
        }
    }

    void TearDown() override {
        if (mLink != nullptr) {
            mLink->Close();
        }
        mLink.reset();
        mPlc.reset();
    }

    // plcsim's time scale, which the program clock and the server's clock follow.
    virtual double Scale() const { return 10.0; }
    // False: the test prepares plcsim and connects itself.
    virtual bool ConnectAtSetUp() const { return true; }
    // Multiplies plcsim's program durations (below 1: programs run faster than the parts).
    virtual double NcTimeFactor() const { return 1.0; }

    BnrInterface* Link() { return mLink.get(); }
    PlcSimProcess& Plc() { return *mPlc; }
    const std::string& NcFolder() const { return mNcFolder; }

    // Waits in program time until the condition holds; by default for up to 30 s real.
    static bool Eventually(const std::function<bool()>& done, uint32_t programMs = 300000) {
        return EventuallyWithin(done, programMs);
    }

    // A test-control request to plcsim that must be taken.
    void Control(const std::string& request) {
        const std::string reply = mPlc->Control(request);
        ASSERT_EQ(reply.find("<Error"), std::string::npos) << request << " -> " << reply;
    }

    // How many requests of this code plcsim has logged.
    size_t RequestCount(int code) {
        const std::string log = mPlc->Control("<Log since=\"0\"/>");
        const std::string needle = "code=\"" + std::to_string(code) + "\"";
        size_t count = 0;
        for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) {
            ++count;
        }
        return count;
    }

    // plcsim's value of one element, e.g. PlcValue("var=\"BRInfo\" index=\"11\"").
    std::string PlcValue(const std::string& what) {
        const std::string reply = mPlc->Control("<Get " + what + "/>");
        const size_t open = reply.find('"');
        const size_t close = reply.find('"', open + 1);
        return open == std::string::npos || close == std::string::npos
                   ? reply
                   : reply.substr(open + 1, close - open - 1);
    }

private:
    // The program holds the server library from the first test to its end, as the host does: a
    // Close then only drops the link's own reference, and the singletons the library never frees
    // stay reachable. The library's start (which takes the settings' clock speed and PLC address)
    // therefore runs once per test program; CTest runs each test in a program of its own.
    static void KeepServerLoaded() {
        static void* const handle = ::dlopen(TARVO_CORVANSERVER_PATH, RTLD_NOW | RTLD_LOCAL);
        (void)handle;
    }

    // The loaded server reads "<program name>.ini" in the current folder.
    void WriteServerSettings(const std::string& folder) const {
        WriteServerSettingsFor(*mPlc, folder, mNcFolder, Scale(), 60, false);
    }

    std::string mNcFolder;
    std::unique_ptr<PlcSimProcess> mPlc;
    std::unique_ptr<BnrInterface> mLink;
};

}  // namespace testsupport
