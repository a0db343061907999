#pragma once
// The server settings that the monitor window changes while the server's threads run: the
// log-option bits of the server log's filter and the pauses of the status-listener and command
// threads. Every field is atomic, so the window (GUI thread) writes while the threads read them
// at every round without a lock. A pause is never negative: a negative entry is stored as 0.
//
// Log options: 1 host communication, 2 PLC requests, 4 execution lists, 8 internal errors,
// 16 reset infos, 32 durations. A line logged with option 0 passes always.

#include <atomic>
#include <cstdint>
#include <functional>

namespace Corvan {

class TServerLiveSettings {
public:
    uint32_t LogOptions() const { return fLogOptions.load(); }
    void SetLogOptions(uint32_t options);
    // Adds or removes one option bit, leaving the others as they are.
    void SetLogOption(uint32_t option, bool on);
    // Whether a line logged with this option passes the filter.
    bool Accepts(int option) const;

    int32_t StatusListenerThreadSleep() const { return fStatusListenerThreadSleep.load(); }
    void SetStatusListenerThreadSleep(int32_t milliseconds);
    int32_t CommandThreadSleep() const { return fCommandThreadSleep.load(); }
    void SetCommandThreadSleep(int32_t milliseconds);

    bool AlwaysShowMonitor() const { return fAlwaysShowMonitor.load(); }
    void SetAlwaysShowMonitor(bool value) { fAlwaysShowMonitor.store(value); }

    // Told after each change of the log options or a pause, on the changing thread, so that an
    // owner that keeps these values elsewhere takes them over at once. Set before the object is
    // shared.
    void SetOnChange(std::function<void()> handler) { fOnChange = std::move(handler); }

private:
    void Changed() const {
        if (fOnChange)
            fOnChange();
    }

    std::function<void()> fOnChange;
    std::atomic<uint32_t> fLogOptions{0};
    std::atomic<int32_t> fStatusListenerThreadSleep{0};
    std::atomic<int32_t> fCommandThreadSleep{0};
    std::atomic<bool> fAlwaysShowMonitor{false};
};

}  // namespace Corvan
