#pragma once
// The machine parts over a connected server link to the stand-in machine, with the program clock
// raised so that the parts' 100 ms polls and the machine's motions pass quickly; and a look at
// what the parts logged.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "src/machine/BnrInterface.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NLog.h"
#include "support/FakeMachine.h"
#include "support/LogFolder.h"
#include "support/ProgramWait.h"
#include "support/TempDir.h"
#include "support/ThrownNumber.h"

namespace testsupport {

// Remembers every notification of a part.
class Recorder : public NObserver {
public:
    void Update(NObservable*, NHint hint) override {
        const std::lock_guard<std::mutex> lock(mLock);
        mHints.push_back(hint);
    }
    std::vector<NHint> Hints() {
        const std::lock_guard<std::mutex> lock(mLock);
        return mHints;
    }
    size_t Count() { return Hints().size(); }

private:
    // guards mHints
    std::mutex mLock;
    std::vector<NHint> mHints;
};

class PartsRig : public testing::Test {
protected:
    static constexpr double kSpeed = 5.0;

    void SetUp() override {
        NUtils::NClock::SetSpeed(kSpeed);
        ASSERT_TRUE(mLibrary.IsOpen());
        mLibrary.Install(&mMachine);
        mLink.Connect();
        ASSERT_TRUE(mLink.IsConnected());
        mMachine.ClearCalls();
    }
    void TearDown() override { mLink.Close(); }

    // Waits (program time) until the condition holds; by default for up to 10 s real.
    static bool Eventually(const std::function<bool()>& done, uint32_t programMs = 50000) {
        return EventuallyWithin(done, programMs);
    }

    std::string SysLog() const { return mLog.Read(NLogCategory::Sys); }
    bool Logged(const std::string& text) const { return SysLog().find(text) != std::string::npos; }

    // Declared first, so that it outlives every part: a part may still be notifying it from the
    // polling thread while a test detaches it.
    Recorder mRecorder;
    LogFolder mLog;
    FakeServerLibrary mLibrary{TARVO_FAKE_SERVER_PATH};
    fakeserver::FakeMachine mMachine;
    BnrInterface mLink{TARVO_FAKE_SERVER_PATH};
};

}  // namespace testsupport
