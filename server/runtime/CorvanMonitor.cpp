#include "server/runtime/CorvanMonitor.h"

#include <pthread.h>

#include "server/base/ServerClock.h"
#include "server/runtime/CorvanMessages.h"

namespace Corvan {

namespace {

std::mutex gHookLock;  // guards gFactory, gPoster, gShutDownWaiter
TMonitorWindowFactory gFactory;
TWindowMessagePoster gPoster;
TShutDownWaiter gShutDownWaiter;

std::mutex gMonitorLock;  // guards gMonitor
std::unique_ptr<TCorvanMonitorWindow> gMonitor;

}  // namespace

void SetMonitorWindowFactory(TMonitorWindowFactory factory) {
    std::lock_guard<std::mutex> guard(gHookLock);
    gFactory = std::move(factory);
}

void SetMonitorMessagePoster(TWindowMessagePoster poster) {
    std::lock_guard<std::mutex> guard(gHookLock);
    gPoster = std::move(poster);
}

void SetShutDownWaiter(TShutDownWaiter waiter) {
    std::lock_guard<std::mutex> guard(gHookLock);
    gShutDownWaiter = std::move(waiter);
}

TControlMonitorResult WaitForControlShutDown(const TControlMonitorSettings& settings) {
    TShutDownWaiter waiter;
    {
        std::lock_guard<std::mutex> guard(gHookLock);
        waiter = gShutDownWaiter;
    }
    if (waiter)
        return waiter(settings);
    TControlMonitor monitor(settings);
    return monitor.WaitForShutDown();
}

void PostMonitorMessage(uintptr_t window, uint32_t message, uintptr_t w, intptr_t l) {
    TWindowMessagePoster poster;
    {
        std::lock_guard<std::mutex> guard(gHookLock);
        poster = gPoster;
    }
    if (poster)
        poster(window, message, w, l);
}

int DrainMessages(TCorvanMessageList& list, std::deque<std::string>& logLines) {
    int taken = 0;
    while (std::unique_ptr<TCorvanMessage> message = list.GetFirstMessage()) {
        ++taken;
        logLines.push_front(message->FLogText);
        while (logLines.size() > kMonitorLogLines)
            logLines.pop_back();
        if (message->FMessageType != TCorvanMessageType::hmBoxMessage)
            continue;
        auto& box = static_cast<TCorvanBoxMessage&>(*message);
        const TCorvanMessageBoxCallBack callBack = HostMessageBoxCallBack();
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
            lines = fLogLines;
        }
        if (auto list = MessageList()) {
            try {
                DrainMessages(*list, lines);
            } catch (const std::exception& e) {
                LogServerMessage(0, 0, std::string("Server monitor: ") + e.what());
            }
        }
        std::lock_guard<std::mutex> guard(fLock);
        fLogLines = std::move(lines);
    }
}

TCorvanMonitorWindow* Monitor() {
    std::lock_guard<std::mutex> guard(gMonitorLock);
    return gMonitor.get();
}

TCorvanMonitorWindow& EnsureMonitor(const std::string& caption) {
    TMonitorWindowFactory factory;
    {
        std::lock_guard<std::mutex> guard(gHookLock);
        factory = gFactory;
    }
    std::lock_guard<std::mutex> guard(gMonitorLock);
    if (!gMonitor) {
        if (factory)
            gMonitor = factory(caption);
        if (!gMonitor)
            gMonitor = std::make_unique<TCorvanHeadlessMonitor>();
    }
    return *gMonitor;
}

void ReleaseMonitor() {
    std::unique_ptr<TCorvanMonitorWindow> monitor;
    {
        std::lock_guard<std::mutex> guard(gMonitorLock);
        monitor = std::move(gMonitor);
    }
}

}  // namespace Corvan
