#pragma once
// The machine object over the real CorvanServer (loaded by absolute path) and plcsim at a raised
// time scale, with the program clock and the server's clock raised to match; or offline, over a
// server library that does not exist. The server reads its settings from "<program>.ini" in the
// test's data folder, written here before the machine loads it.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/machine/NMachineFolders.h"
#include "src/machine/model/NMachine.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NLog.h"
#include "support/LogFolder.h"
#include "support/PlcSimProcess.h"
#include "support/ProgramWait.h"
#include "support/TempDir.h"
#include "support/ThrownNumber.h"

namespace testsupport {

// Remembers what a part told its observers.
class HintLog : public NObserver {
public:
    void Update(NObservable*, NHint hint) override {
        const std::lock_guard<std::mutex> lock(mLock);
        mHints.push_back(hint);
    }
    std::vector<NHint> Hints() {
        const std::lock_guard<std::mutex> lock(mLock);
        return mHints;
    }
    void Clear() {
        const std::lock_guard<std::mutex> lock(mLock);
        mHints.clear();
    }

private:
    // guards mHints
    std::mutex mLock;
    std::vector<NHint> mHints;
};

class MachineRig : public testing::Test {
protected:
    static constexpr double kScale = 10.0;

    // Writes "setup/machine.xml" with these hardware values (name, text) before the machine
    // reads it; the spindle holds the tool of place 1 (plcsim's spindle holds a tool).
    // The automation values go to the group "automation". The coordinate system of a file
    // already there (a shipped machine's) is kept.
    static void WriteHardware(
        const std::vector<std::pair<std::string, std::string>>& values,
        const std::vector<std::pair<std::string, std::string>>& automation = {}) {
        std::filesystem::create_directories("setup");
        std::string kept;
        {
            std::ifstream in("setup/machine.xml");
            const std::string text((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            const std::string end = "</coordinateSystem>";
            const size_t open = text.find("<coordinateSystem>");
            const size_t close = text.find(end);
            if (open != std::string::npos && close != std::string::npos && close > open) {
                kept = "\t" + text.substr(open, close + end.size() - open) + "\n";
            }
        }
        std::ofstream out("setup/machine.xml");
        const auto group = [&out](const char* name,
                                  const std::vector<std::pair<std::string, std::string>>& items) {
            out << "\t<" << name << ">\n";
            for (const auto& [key, text] : items) {
                out << "\t\t<" << key << " valid=\"yes\" empty=\"no\">" << text << "</" << key
                    << ">\n";
            }
            out << "\t</" << name << ">\n";
        };
        out << "<?xml version=\"1.0\"?>\n<root>\n";
        group("hardware", values);
        group("automation", automation);
        out << "\t<parts>\n\t\t<spindle>\n\t\t\t<installedToolIndex valid=\"yes\" "
               "empty=\"no\">1</installedToolIndex>\n\t\t</spindle>\n\t</parts>\n"
            << kept << "</root>\n";
    }

    // "setup/machine.xml" names a B-axis type other than 0.
    static bool IsIndustrial() {
        std::ifstream in("setup/machine.xml");
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        const size_t at = text.find("<bAxisType");
        const size_t value = at == std::string::npos ? at : text.find('>', at);
        return value != std::string::npos && value + 1 < text.size() && text[value + 1] != '0';
    }

    // A machine whose server library is missing: built, offline, inert.
    void BuildOffline() {
        mMachine = std::make_unique<NMachine>(
            (std::filesystem::current_path() / "missing" / "libCorvanServer.so").string());
    }

    // plcsim and the server's settings, for a machine the test builds itself (as the start-up
    // does); the program clock runs at the rig's scale.
    void StartPlc() {
        if (!std::filesystem::exists("setup/machine.xml")) {
            WriteHardware({});
        }
        const std::string folder = std::filesystem::current_path().string();
        const std::string nc = folder + "/mnt";
        PlcSimOptions options = PlcSimAt(kScale, NcTimeFactor());
        options.ncDir = nc;
        options.extraArgs = mPlcArgs;
        // A machine with a B axis holds the lens with the industrial clamp, whose PLC reports
        // the open clamp on the pivot's over-chuck sensor.
        if (mPlcArgs.empty() && IsIndustrial()) {
            std::ofstream("plcsim-industrial.conf") << "industrial-clamp = 1\n";
            options.extraArgs = {"--config", folder + "/plcsim-industrial.conf"};
        }
        mPlc = std::make_unique<PlcSimProcess>(options);
        ASSERT_TRUE(mPlc->IsRunning()) << mPlc->Failure();
        ASSERT_TRUE(mPlc->WaitUntilRunning());
        WriteServerSettingsFor(*mPlc, folder, nc, kScale, 60, true);
        for (const std::string& request : mBeforeBuild) {
            ASSERT_EQ(Control(request).find("Error"), std::string::npos) << request;
        }
        NMachineFolders::SetNcFolder(nc + "/");
        NUtils::NClock::SetSpeed(kScale);
    }

    // The server library stays mapped after the machine unloads it, so that what the server
    // still holds at its end is not reported as lost by the leak checker (the library's memory
    // would be gone); its end runs when the test program ends. The next machine's connection
    // starts the server afresh all the same, as loading it again would.
    static void KeepServerMapped() {
        static void* const kept = ::dlopen(TARVO_CORVANSERVER_PATH, RTLD_NOW | RTLD_NODELETE);
        ASSERT_NE(kept, nullptr) << ::dlerror();
    }

    // plcsim, the server's settings, and the machine over the server.
    void BuildAtPlc() {
        StartPlc();
        if (HasFatalFailure()) {
            return;
        }
        BuildMachine();
    }

    // The machine over the server, once plcsim runs and the server's settings are written.
    void BuildMachine() {
        KeepServerMapped();
        if (HasFatalFailure()) {
            return;
        }
        mMachine = std::make_unique<NMachine>(TARVO_CORVANSERVER_PATH, TARVO_LIBRAC_PATH);
        // The server gives the PLC link a fixed time to come up (10 s of its clock), which a fast
        // clock on a loaded machine can make too short while the link's objects are made: a
        // machine built again connects anew, as a restarted program would.
        for (int i = 0; i < 4 && !mMachine->GetLink()->IsConnected(); ++i) {
            mMachine.reset();
            mMachine = std::make_unique<NMachine>(TARVO_CORVANSERVER_PATH, TARVO_LIBRAC_PATH);
        }
        ASSERT_TRUE(mMachine->GetLink()->IsConnected());
    }

    // Multiplies plcsim's program durations: 1, the machine's own program time, unless the
    // rig's checks do not depend on it (RigNcTimeFactor()).
    virtual double NcTimeFactor() const { return 1.0; }

    // Every test reads its own hardware values.
    void SetUp() override {
        std::error_code ec;
        std::filesystem::remove_all("setup", ec);
    }

    void TearDown() override {
        mMachine.reset();
        mPlc.reset();
    }

    // Waits (program time) until the condition holds.
    static bool Eventually(const std::function<bool()>& done, uint32_t programMs = 120000) {
        return EventuallyWithin(done, programMs, 20);
    }

    // Requests a start and waits until it has run: the machine told its observers of STARTING
    // and then of READY or ERROR, however quickly it went through them and however late the
    // start began (a second start begins in READY). A start that does not end is reported with
    // the machine's log.
    testing::AssertionResult StartAndWait() {
        mStates.Clear();
        mMachine->Attach(&mStates);
        mMachine->RequestStart();
        const bool ran = Eventually([this] {
            const std::vector<NHint> seen = mStates.Hints();
            const auto starting = std::find(seen.begin(), seen.end(), NPart::PART_STARTING);
            const auto ended = std::find_if(starting, seen.end(), [](NHint hint) {
                return hint == NPart::PART_READY || hint == NPart::PART_ERROR;
            });
            const int32_t state = mMachine->GetState();
            return ended != seen.end() &&
                   (state == NPart::PART_READY || state == NPart::PART_ERROR);
        });
        mMachine->Detach(&mStates);
        if (ran) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure()
               << "the start had not ended after 120 s of program time (state "
               << mMachine->GetState() << "); the machine's log:\n"
               << SysLog();
    }

    std::string Control(const std::string& request) { return mPlc->Control(request); }

    std::string SysLog() const { return mLog.Read(NLogCategory::Sys); }
    bool Logged(const std::string& text) const { return SysLog().find(text) != std::string::npos; }
    size_t CountLogged(const std::string& text) const {
        const std::string log = SysLog();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
            ++n;
        }
        return n;
    }

    // The <Req .../> entries of plcsim's request log with this code.
    size_t Requests(int code) {
        const std::string reply = Control("<Log since=\"0\"/>");
        const std::string needle = "code=\"" + std::to_string(code) + "\"";
        size_t n = 0;
        for (size_t at = reply.find("<Req "); at != std::string::npos;
             at = reply.find("<Req ", at + 1)) {
            const size_t end = reply.find("/>", at);
            n += reply.substr(at, end - at).find(needle) != std::string::npos ? 1 : 0;
        }
        return n;
    }

    LogFolder mLog;
    // What the machine told of its states during a start; outlives the machine.
    HintLog mStates;
    // Requests to plcsim's control port sent before the machine is built.
    std::vector<std::string> mBeforeBuild;
    // Further arguments of plcsim, e.g. {"--config", path}.
    std::vector<std::string> mPlcArgs;
    std::unique_ptr<PlcSimProcess> mPlc;
    std::unique_ptr<NMachine> mMachine;
};

}  // namespace testsupport
