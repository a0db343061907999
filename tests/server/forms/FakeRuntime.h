/*
 * Implements the monitor's runtime interface with public members: a test sets what the window will
 * read and afterwards looks at what the window changed or asked for. Messages enter at the back of
 * a queue and leave one at a time at its front, when the window takes them. Calls such as aborting
 * commands or starting the warm-up are appended as text to a record, which a test gets as a copy.
 * One mutex covers queue and record; the remaining members have no lock, so a test sets them on
 * the thread that runs the window.
 */
#pragma once
// A stand-in for the server runtime under the monitor window: a PLC exchange object a test may
// hand it, a message queue that any thread may fill, a command list, configuration objects in
// memory, and a record of what the window asked of it.

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "server/forms/MonitorPlc.h"
#include "server/forms/MonitorRuntime.h"

namespace formstest {

class FakeRuntime : public Corvan::TMonitorRuntime {
public:
    // The PLC the window reaches through Plc(); none unless a test sets one.
    Corvan::TBRStrg* exchange = nullptr;
    // The lambda reads exchange at each call, so a test may set or change the pointer after
    // construction. It captures this, which stays valid because the mutex member makes the class
    // impossible to copy or move.
    Corvan::TMonitorPlcOfExchange plc{[this] { return exchange; }};
    Corvan::TMonitorPlc& Plc() override { return plc; }

    // Queued messages (any thread).
    void Queue(Corvan::TMonitorMessage message) {
        std::lock_guard<std::mutex> guard(lock);
        messages.push_back(std::move(message));
    }
    // Sets the log text alone; type, code and continuation keep the defaults of TMonitorMessage.
    void QueueLine(const std::string& line) {
        Corvan::TMonitorMessage m;
        m.LogText = line;
        Queue(std::move(m));
    }
    void QueueBox(int code, const std::string& text, int flags,
                  std::function<void(void*, int32_t)> continuation = nullptr) {
        Corvan::TMonitorMessage m;
        m.MessageType = Corvan::TMonitorMessage::TType::Box;
        // The text for the log list: code 5 with "text" gives "Box 5: text".
        m.LogText = "Box " + std::to_string(code) + ": " + text;
        m.MessageBoxCode = code;
        m.MessageBoxText = text;
        m.MessageBoxFlags = flags;
        m.MessageBoxCallBack = std::move(continuation);
        Queue(std::move(m));
    }
    size_t Queued() {
        std::lock_guard<std::mutex> guard(lock);
        return messages.size();
    }
    // Returns a copy made under the lock, so the caller can walk through it while other calls are
    // being recorded.
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> guard(lock);
        return calls;
    }

    // The test for empty and the removal share one lock, so two takers cannot get the same
    // message. An empty queue gives nullopt at once instead of waiting.
    std::optional<Corvan::TMonitorMessage> TakeFirstMessage() override {
        std::lock_guard<std::mutex> guard(lock);
        if (messages.empty())
            return std::nullopt;
        Corvan::TMonitorMessage m = std::move(messages.front());
        messages.pop_front();
        return m;
    }
    Corvan::THostMessageBox HostMessageBox() override { return host; }
    std::vector<Corvan::TMonitorCommand> Commands() override { return commands; }
    // The call is recorded even when the list is empty; only the erase needs an element.
    void DeleteCurrentCommand() override {
        Record("DeleteCurrentCommand");
        if (!commands.empty())
            commands.erase(commands.begin());
    }
    void AbortAllCommands(int32_t errorNumber, const std::string& errorText,
                          bool reportError) override {
        Record("AbortAllCommands " + std::to_string(errorNumber) + " " + errorText + " " +
               (reportError ? "reported" : "silent"));
        commands.clear();
    }
    Corvan::TMonitorThreadInfo StatusListenerThread() override { return statusThread; }
    Corvan::TMonitorThreadInfo CommandThread() override { return commandThread; }
    void ResetThreadCounters() override { Record("ResetThreadCounters"); }
    Corvan::TServerLiveSettings& LiveSettings() override { return live; }
    Corvan::TMonitorToolConfiguration ToolConfiguration() override { return tool; }
    void SetToolConfiguration(const Corvan::TMonitorToolConfiguration& value) override {
        tool = value;
    }
    Corvan::TMonitorProbeConfiguration ProbeConfiguration() override { return probe; }
    void SetProbeConfiguration(const Corvan::TMonitorProbeConfiguration& value) override {
        probe = value;
    }
    void WriteProbeConfigurationToHost() override { Record("WriteProbeConfigurationToHost"); }
    int32_t ProbesClosedDifference() override { return probesClosedDifference; }
    // The lower and upper factors differ, so a mix-up shows in the result: analog 100 at z 0 gives
    // 1.0 here and 2.0 from the upper one.
    double AnalogToMMLower(int32_t analog, double z) override { return analog * 0.01 + z; }
    double AnalogToMMUpper(int32_t analog, double z) override { return analog * 0.02 + z; }
    Corvan::TMonitorSharedProbeConfiguration SharedProbeConfiguration() override { return shared; }
    std::array<double, 5> CoordinateOffsets() override { return offsets; }
    std::array<double, 5> ResetPositions() override { return homes; }
    std::string CommandStateText(int32_t state) override {
        static const char* const kTexts[5] = {"Unknown", "Startable", "Active", "Finished",
                                              "Suspended"};
        // The range is checked before the index is used; -1 and 5 give "Unknown", the same text as
        // state 0.
        return state >= 0 && state < 5 ? kTexts[state] : "Unknown";
    }
    int32_t StartAxesWarmup(std::string& errorText) override {
        Record("StartAxesWarmup");
        // Written on success too, so an empty warmupError clears what the caller's string held.
        errorText = warmupError;
        return warmupResult;
    }

    std::mutex lock;  // guards messages and calls
    std::deque<Corvan::TMonitorMessage> messages;
    std::vector<std::string> calls;
    // Used on the GUI thread only.
    Corvan::THostMessageBox host;
    std::vector<Corvan::TMonitorCommand> commands;
    Corvan::TServerLiveSettings live;
    Corvan::TMonitorToolConfiguration tool;
    Corvan::TMonitorProbeConfiguration probe;
    Corvan::TMonitorSharedProbeConfiguration shared;
    std::array<double, 5> offsets{};
    std::array<double, 5> homes{};
    Corvan::TMonitorThreadInfo statusThread;
    Corvan::TMonitorThreadInfo commandThread;
    int32_t probesClosedDifference = 0;
    int32_t warmupResult = 0;
    std::string warmupError;

private:
    // Takes the lock itself. The mutex is not recursive, so no caller may already hold it.
    void Record(const std::string& call) {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back(call);
    }
};

}  // namespace formstest
