#pragma once
// A cycle's logic on the in-process fake of the machine's parts (support/FakeCycleMachine.h):
// no plcsim, no server; the program clock runs fast, NC programs go to the test's own NC folder
// and the cycle log to its own log folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cycles/CycleRig.h"
#include "src/cycles/NCycle.h"
#include "src/machine/NMachineFolders.h"
#include "src/utils/core/NClock.h"
#include "support/FakeCycleMachine.h"
#include "support/LogFolder.h"
#include "support/ProgramWait.h"

namespace testsupport {

class FakeCycleRig : public testing::Test {
protected:
    // The cycles' own waits (settling, polling) pass quickly; nothing else runs on the clock.
    static constexpr double kClockSpeed = 50.0;

    void SetUp() override {
        mSpeed = NUtils::NClock::GetSpeed();
        NUtils::NClock::SetSpeed(kClockSpeed);
        const std::string folder = std::filesystem::current_path().string();
        NMachineFolders::SetNcFolder(folder + "/mnt/");
        NMachineFolders::SetTempFolder(folder + "/temp/");
        mMachine = std::make_unique<FakeCycleMachine>();
    }
    void TearDown() override {
        mMachine.reset();
        NUtils::NClock::SetSpeed(mSpeed);
    }

    // The bounds of the waits are generous real times (the program clock runs kClockSpeed times
    // faster): a loaded machine may hold a cycle's thread back for seconds.
    static constexpr uint32_t kGenerousRealMs = 240000;
    static constexpr uint32_t ProgramMs(uint32_t realMs) {
        return static_cast<uint32_t>(realMs * kClockSpeed);
    }
    static bool WaitForEnd(NCycle& cycle) { return cycle.WaitForEnd(ProgramMs(kGenerousRealMs)); }
    static bool Eventually(const std::function<bool()>& done, uint32_t realMs = kGenerousRealMs) {
        return EventuallyWithin(done, ProgramMs(realMs), 5);
    }

    std::string CycleLog() const { return mLog.Read(NLogCategory::Cycle); }
    bool CycleLogged(const std::string& text) const {
        return CycleLog().find(text) != std::string::npos;
    }
    size_t CycleLogCount(const std::string& text) const {
        return mLog.Count(NLogCategory::Cycle, text);
    }
    std::string SysLog() const { return mLog.Read(NLogCategory::Sys); }
    bool Logged(const std::string& text) const { return SysLog().find(text) != std::string::npos; }

    LogFolder mLog;
    std::unique_ptr<FakeCycleMachine> mMachine;

private:
    double mSpeed = 1.0;
};

}  // namespace testsupport
