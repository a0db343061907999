#include "server/hosting/CorvanServerWindows.h"

#include <QApplication>
#include <atomic>
#include <memory>
#include <mutex>

#include "server/forms/FrmCorvanServerMonitor.h"
#include "server/forms/ServerWindows.h"
#include "server/forms/VdlCommon.h"
#include "server/hosting/CorvanMonitorRuntime.h"
#include "server/runtime/CorvanMonitor.h"

namespace Corvan {

namespace {

std::mutex gWindowsLock;  // guards gRuntime, gWindows
std::unique_ptr<TCorvanMonitorRuntime> gRuntime;
std::unique_ptr<TServerWindows> gWindows;

bool HostHasWidgets() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// The library's windows object, made on first use once the host has an application object with
// widgets; null before.
TServerWindows* Windows() {
    if (!HostHasWidgets())
        return nullptr;
    std::lock_guard<std::mutex> guard(gWindowsLock);
    if (!gRuntime)
        return nullptr;
    if (!gWindows)
        gWindows = std::make_unique<TServerWindows>(*gRuntime);
    return gWindows.get();
}

// The runtime's monitor as a window on the GUI thread. Every call returns at once; the GUI
// thread does the work in the order of the calls.
class TCorvanMonitorForm : public TCorvanMonitorWindow {
public:
    explicit TCorvanMonitorForm(TServerWindows& windows) : fWindows(windows) {}
    // The window goes before the runtime frees the PLC object it reads.
    ~TCorvanMonitorForm() override { fWindows.DestroyMonitor(); }

    void Open(bool alwaysShow) override {
        fShowing = alwaysShow;
        fWindows.OpenMonitor();
    }
    void ShowWindow() override {
        fShowing = true;
        fWindows.ShowMonitor();
    }
    void HideWindow() override {
        fShowing = false;
        fWindows.HideMonitor();
    }
    void UpdateDisplay() override {
        TServerWindows* windows = &fWindows;
        PostToGuiThread([windows] {
            if (TFrm_CorvanServerMonitor* monitor = windows->Monitor())
                monitor->UpdateDisplay();
        });
    }
    bool Showing() const override { return fShowing.load(); }

private:
    TServerWindows& fWindows;
    std::atomic<bool> fShowing{false};
};

}  // namespace

void InstallServerWindows() {
    {
        std::lock_guard<std::mutex> guard(gWindowsLock);
        if (!gRuntime)
            gRuntime = std::make_unique<TCorvanMonitorRuntime>();
    }
    SetMonitorWindowFactory([](const std::string&) -> std::unique_ptr<TCorvanMonitorWindow> {
        TServerWindows* windows = Windows();
        if (windows == nullptr)
            return nullptr;
        return std::make_unique<TCorvanMonitorForm>(*windows);
    });
    SetShutDownWaiter([](const TControlMonitorSettings& settings) {
        if (TServerWindows* windows = Windows())
            return windows->WaitForShutDown(settings);
        TControlMonitor monitor(settings);
        return monitor.WaitForShutDown();
    });
}

void RemoveServerWindows() {
    SetMonitorWindowFactory(nullptr);
    SetShutDownWaiter(nullptr);
    std::unique_ptr<TServerWindows> windows;
    std::unique_ptr<TCorvanMonitorRuntime> runtime;
    {
        std::lock_guard<std::mutex> guard(gWindowsLock);
        windows = std::move(gWindows);
        runtime = std::move(gRuntime);
    }
    windows.reset();
    runtime.reset();
    ReleaseGuiJobs();
}

}  // namespace Corvan
