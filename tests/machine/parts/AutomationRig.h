#pragma once
// The automation loader's parts over the stand-in machine: the parts rig with the program clock
// raised further (the loader's motions and tray moves last seconds), and a look at the
// automation log.

#include <filesystem>
#include <functional>
#include <string>

#include "PartsRig.h"

namespace testsupport {

class AutomationRig : public PartsRig {
protected:
    static constexpr double kLoaderSpeed = 20.0;

    void SetUp() override {
        PartsRig::SetUp();
        NUtils::NClock::SetSpeed(kLoaderSpeed);
    }

    std::string AutomationLog() const {
        NLog::Instance().FlushAll();
        return ReadFile(mLog /
                        std::filesystem::path(NLog::GetCategoryPath(NLogCategory::Automation))
                            .filename()
                            .string());
    }
    bool LoggedAutomation(const std::string& text) const {
        return AutomationLog().find(text) != std::string::npos;
    }
    // Waits (program time) until the condition holds. At the loader's clock speed the parts rig's
    // default would leave only a fraction of a real second, too little on a loaded machine or
    // under ThreadSanitizer.
    static bool Eventually(const std::function<bool()>& done, uint32_t programMs = 100000) {
        return PartsRig::Eventually(done, programMs);
    }
    // Lets program time pass, for a test that shows something does not happen.
    static void Settle(uint32_t programMs = 300) { NUtils::NClock::Sleep(programMs); }
    // Waits until the polling thread has run whole passes that began after the call, so that
    // every state the parts watch has been read and told since. A new observer of a slot no
    // part watches hears once from the next pass; three in a row leave one whole pass between.
    void WaitForPolls() {
        for (int i = 0; i < 3; ++i) {
            Recorder witness;
            mLink.SetStateObserver(BnrState::IsSpindleOn, &witness);
            const bool heard = Eventually([&] { return witness.Count() > 0; });
            mLink.ClearStateObserver(BnrState::IsSpindleOn);
            ASSERT_TRUE(heard) << "the polling thread runs";
        }
    }
};

}  // namespace testsupport
