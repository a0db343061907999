#pragma once
// A started, homed machine on plcsim (time scale 10, program clock at 10) for cycles to run on,
// and an observer that records the hints a cycle sends.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "machine/model/MachineRig.h"
#include "src/cycles/NCycle.h"
#include "src/machine/NMachineFolders.h"
#include "src/utils/core/NObserver.h"

namespace testsupport {

// Collects every hint in the order received (called on the cycle's thread).
class HintRecorder : public NObserver {
public:
    void Update(NObservable*, NHint hint) override {
        std::lock_guard<std::mutex> guard(mLock);
        mHints.push_back(hint);
    }
    std::vector<NHint> Hints() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mHints;
    }

private:
    // guards mHints
    mutable std::mutex mLock;
    std::vector<NHint> mHints;
};

class CycleRig : public MachineRig {
protected:
    // plcsim, the machine over it, and the machine's start; the machine is ready for a cycle.
    void StartMachine() {
        BuildAtPlc();
        // A machine that could not be built (plcsim not up, link refused) ends the test here.
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(mMachine, nullptr);
        ASSERT_TRUE(StartAndWait());
        ASSERT_EQ(mMachine->GetState(), NPart::PART_READY) << "error " << mMachine->GetErrorCode();
    }

    // The reference machine of the shipped data folder: its files copied into the data folder
    // as the start-up does, and plcsim started with its configuration. As on every machine of
    // the rig, the spindle is known to hold the tool of holder 1 (plcsim's spindle holds a
    // tool; a machine that holds one it does not know refuses to start): the rig's hardware
    // values join the shipped coordinate system. The rig's tests put their workpieces in
    // through the control port, so the shipped demo workpiece, which a closing door would lay
    // into an empty chuck, is left out of plcsim's copy. Before StartMachine; answers the names
    // copied.
    std::vector<std::string> UseShippedMachine() {
        const std::vector<std::string> copied =
            NMachineFolders::CopyMissingSetupFiles(TARVO_SHIPPED_SETUP_DIR, "setup");
        WriteHardware({});
        const std::filesystem::path config =
            std::filesystem::current_path() / "setup" / "plcsim.conf";
        std::stringstream kept;
        {
            std::ifstream in(config);
            std::string line;
            while (std::getline(in, line)) {
                if (line.rfind("demo-workpiece", 0) != 0) {
                    kept << line << "\n";
                }
            }
        }
        std::ofstream(config, std::ios::trunc) << kept.str();
        mPlcArgs = {"--config", config.string()};
        return copied;
    }

    // Waits for the cycle's frame to be over (its thread ended): state 6, or an error state left
    // by a refused start, whose frame ends without state 6. Real time, generous: the frame's own
    // waits are bounded on the program clock.
    static bool WaitForEnd(NCycle& cycle) { return cycle.WaitForEnd(240000); }

    std::string CycleLog() const { return mLog.Read(NLogCategory::Cycle); }
    bool CycleLogged(const std::string& text) const {
        return CycleLog().find(text) != std::string::npos;
    }
    size_t CycleLogCount(const std::string& text) const {
        return mLog.Count(NLogCategory::Cycle, text);
    }
};

}  // namespace testsupport
