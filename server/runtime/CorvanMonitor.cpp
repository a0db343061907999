/*
 * Carries queued messages from the runtime to the log list and the host, and keeps the one monitor
 * window and the three hooks the forms install. DrainMessages does the work of a display tick; the
 * headless monitor calls it from its own thread when no factory supplies a window. Hooks and
 * window have separate locks in the runtime's monitor part. Hooks are copied out under their lock
 * and called after it is released.
 */
#include "server/runtime/CorvanMonitor.h"

#include <pthread.h>

#include "server/base/ServerClock.h"
#include "server/runtime/CorvanMessages.h"
#include "server/runtime/CorvanRuntime.h"

namespace Corvan {

namespace {

// The monitor part of the current runtime; null before the library's start and after its end.
TCorvanRuntime::TMonitorPart* MonitorPart() {
    TCorvanRuntime* runtime = CurrentRuntime();
    return runtime != nullptr ? &runtime->Monitor : nullptr;
}

}  // namespace

TMonitorHooks MonitorHooks() {
    TMonitorHooks hooks;
    if (TCorvanRuntime::TMonitorPart* m = MonitorPart()) {
        // One lock for all three, so the caller never gets a mixture of old and new hooks.
        std::lock_guard<std::mutex> guard(m->hookLock);
        hooks.factory = m->factory;
        hooks.poster = m->poster;
        hooks.shutDownWaiter = m->shutDownWaiter;
    }
    return hooks;
}

void SetMonitorHooks(const TMonitorHooks& hooks) {
    if (TCorvanRuntime::TMonitorPart* m = MonitorPart()) {
        std::lock_guard<std::mutex> guard(m->hookLock);
        m->factory = hooks.factory;
        m->poster = hooks.poster;
        m->shutDownWaiter = hooks.shutDownWaiter;
    }
}

void SetMonitorWindowFactory(TMonitorWindowFactory factory) {
    if (TCorvanRuntime::TMonitorPart* m = MonitorPart()) {
        std::lock_guard<std::mutex> guard(m->hookLock);
        m->factory = std::move(factory);
    }
}

void SetMonitorMessagePoster(TWindowMessagePoster poster) {
    if (TCorvanRuntime::TMonitorPart* m = MonitorPart()) {
        std::lock_guard<std::mutex> guard(m->hookLock);
        m->poster = std::move(poster);
    }
}

void SetShutDownWaiter(TShutDownWaiter waiter) {
    if (TCorvanRuntime::TMonitorPart* m = MonitorPart()) {
        std::lock_guard<std::mutex> guard(m->hookLock);
        m->shutDownWaiter = std::move(waiter);
    }
}

TControlMonitorResult WaitForControlShutDown(const TControlMonitorSettings& settings) {
    const TShutDownWaiter waiter = MonitorHooks().shutDownWaiter;
    if (waiter)
        return waiter(settings);
    TControlMonitor monitor(settings);
    return monitor.WaitForShutDown();
}

void PostMonitorMessage(uintptr_t window, uint32_t message, uintptr_t w, intptr_t l) {
    const TWindowMessagePoster poster = MonitorHooks().poster;
    if (poster)
        poster(window, message, w, l);
}

// Runs until the list is empty, so messages that a continuation adds are taken in the same tick.
int DrainMessages(TCorvanMessageList& list, std::deque<std::string>& logLines) {
    int taken = 0;
    while (std::unique_ptr<TCorvanMessage> message = list.GetFirstMessage()) {
        ++taken;
        logLines.push_front(message->FLogText);
        // With 200 lines already there, the new one makes 201 and the oldest, at the back, goes.
        while (logLines.size() > kMonitorLogLines)
            logLines.pop_back();
        if (message->FMessageType != TCorvanMessageType::hmBoxMessage)
            continue;
        // The cast relies on hmBoxMessage being given only to TCorvanBoxMessage objects.
        auto& box = static_cast<TCorvanBoxMessage&>(*message);
        const TCorvanMessageBoxCallBack callBack = HostMessageBoxCallBack();
        // The box is already out of the list, so without a callback it is not shown later and its
        // continuation does not run.
        if (callBack == nullptr)
            continue;
        const std::string text = box.FMessageBoxText;  // the host's copy for the call
        const int32_t answer = callBack(box.FMessageBoxCode, text.c_str(), box.FMessageBoxFlags);
        if (box.FMessageBoxCallBack)
            box.FMessageBoxCallBack(answer);
    }
    return taken;
}

TCorvanHeadlessMonitor::TCorvanHeadlessMonitor() {
    fThread = std::thread([this] { Run(); });
}

// The flag is set under the lock so that the thread cannot miss it between its test and its wait.
// The join waits for a tick in progress, including an open host box, so a box continuation, which
// runs on that thread, must not destroy the monitor.
TCorvanHeadlessMonitor::~TCorvanHeadlessMonitor() {
    {
        std::lock_guard<std::mutex> guard(fLock);
        fStop = true;
    }
    fWake.notify_all();
    fThread.join();
}

std::vector<std::string> TCorvanHeadlessMonitor::LogLines() const {
    std::lock_guard<std::mutex> guard(fLock);
    return {fLogLines.begin(), fLogLines.end()};
}

void TCorvanHeadlessMonitor::Run() {
    pthread_setname_np(pthread_self(), "CorvanMonitor");
    std::deque<std::string> lines;
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(fLock);
            TServerClock::WaitFor(fWake, guard, kTickMs, [this] { return fStop; });
            if (fStop)
                return;
            // The tick works on a copy without the lock, so LogLines need not wait while a host
            // box is open. Only this thread changes the lines, so writing them back loses nothing.
            lines = fLogLines;
        }
        if (auto list = MessageList()) {
            try {
                DrainMessages(*list, lines);
            } catch (const std::exception& e) {
                // An exception ends this tick only: messages not yet taken stay in the list for
                // the next one, along with this report.
                LogServerMessage(0, 0, std::string("Server monitor: ") + e.what());
            }
        }
        std::lock_guard<std::mutex> guard(fLock);
        fLogLines = std::move(lines);
    }
}

TCorvanMonitorWindow* Monitor() {
    TCorvanRuntime::TMonitorPart* m = MonitorPart();
    if (m == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(m->windowLock);
    return m->window.get();
}

TCorvanMonitorWindow& EnsureMonitor(const std::string& caption) {
    // Fetched before the window lock is taken, so the two locks are never held together.
    const TMonitorWindowFactory factory = MonitorHooks().factory;
    TCorvanRuntime::TMonitorPart& m = Runtime().Monitor;
    std::lock_guard<std::mutex> guard(m.windowLock);
    if (!m.window) {
        // The factory runs under the window lock and must not call Monitor or EnsureMonitor, which
        // would wait for that same lock.
        if (factory)
            m.window = factory(caption);
        if (!m.window)
            m.window = std::make_unique<TCorvanHeadlessMonitor>();
    }
    return *m.window;
}

void ReleaseMonitor() {
    TCorvanRuntime::TMonitorPart* m = MonitorPart();
    if (m == nullptr)
        return;
    std::unique_ptr<TCorvanMonitorWindow> monitor;
    {
        std::lock_guard<std::mutex> guard(m->windowLock);
        // The window is destroyed after the lock is released. Its destructor may wait for a tick
        // whose host callback is asking for Monitor, and holding the lock would then block both.
        monitor = std::move(m->window);
    }
}

}  // namespace Corvan
