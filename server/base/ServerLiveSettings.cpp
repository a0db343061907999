/*
 * Stores each new value atomically before calling Changed, so that the owner's handler already
 * reads the new value.
 */
#include "server/base/ServerLiveSettings.h"

namespace Corvan {

void TServerLiveSettings::SetLogOptions(uint32_t options) {
    fLogOptions.store(options);
    Changed();
}

void TServerLiveSettings::SetLogOption(uint32_t option, bool on) {
    if (on) {
        fLogOptions.fetch_or(option);
    } else {
        fLogOptions.fetch_and(~option);
    }
    Changed();
}

bool TServerLiveSettings::Accepts(int option) const {
    // One shared bit is enough: with options 5, option 4 passes (5 & 4 = 4) and option 2 does not
    // (5 & 2 = 0).
    return option == 0 || (fLogOptions.load() & static_cast<uint32_t>(option)) != 0;
}

void TServerLiveSettings::SetStatusListenerThreadSleep(int32_t milliseconds) {
    fStatusListenerThreadSleep.store(milliseconds < 0 ? 0 : milliseconds);
    Changed();
}

void TServerLiveSettings::SetCommandThreadSleep(int32_t milliseconds) {
    fCommandThreadSleep.store(milliseconds < 0 ? 0 : milliseconds);
    Changed();
}

}  // namespace Corvan
