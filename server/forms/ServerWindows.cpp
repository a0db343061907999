#include "server/forms/ServerWindows.h"

#include <QApplication>
#include <QCursor>
#include <QThread>
#include <atomic>

#include "platform/faces/ScreenFaces.h"
#include "server/base/CommonData.h"
#include "server/forms/FrmControlMonitor.h"
#include "server/forms/FrmCorvanServerMonitor.h"
#include "server/forms/SoftkeyList.h"
#include "server/forms/VdlCommon.h"
#include "server/forms/VdlForm.h"

namespace Corvan {

namespace {

// The windows whose monitor has been shown; null before, and once they are destroyed.
std::atomic<TServerWindows*> gShownWindows{nullptr};

// The end of the process runs the exit handlers in the reverse order of their registration, and
// the host's Qt takes global objects of its own down among them (the accessibility cache that a
// widget's destruction uses), although its application object may outlive them. The library's
// end is registered when the library is loaded, before those objects exist: the monitor window
// therefore goes from a handler registered once it has been shown (with what its showing made
// in Qt), which runs before them. An unload runs it as well, before the library's end.
void DestroyShownMonitorAtTheEnd() {
    struct TEnd {
        ~TEnd() {
            if (TServerWindows* windows = gShownWindows.load())
                windows->DestroyMonitor();
        }
    };
    static TEnd end;
    (void)end;
}

}  // namespace

void SetupAllForms() {
    if (auto* main = dynamic_cast<TVdlForm*>(QApplication::activeWindow()))
        main->SetupForm();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* form = dynamic_cast<TVdlForm*>(top);
        if (form != nullptr && form->isVisible() && form != QApplication::activeWindow())
            form->SetupForm();
    }
}

void ShowBusyCursor(bool busy) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    auto show = [busy] {
        if (busy)
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QApplication::restoreOverrideCursor();
    };
    if (QThread::currentThread() == app->thread()) {
        show();
        return;
    }
    // A read on another thread: the GUI thread shows the cursor and takes it back, in the order
    // the read tells it.
    PostToGuiThread(show);
}

TServerWindows::TServerWindows(TMonitorRuntime& runtime) : fRuntime(runtime) {
    fGui = PostToGuiThread([] {
        // Before the windows: they are drawn in the faces the program brings (a host that made
        // them its own already, as Tarvo does, is left as it is).
        NScreenFaces::Install();
        InstallSoftkeyHook();
    });
    if (fGui) {
        CD().SetFormsSetupHandler([] { PostToGuiThread([] { SetupAllForms(); }); });
        CD().SetBusyCursorHandler(ShowBusyCursor);
    }
}

TServerWindows::~TServerWindows() {
    TServerWindows* self = this;
    gShownWindows.compare_exchange_strong(self, nullptr);
    if (!fGui)
        return;
    CD().SetFormsSetupHandler(nullptr);
    CD().SetBusyCursorHandler(nullptr);
    RunOnGuiThread([this] {
        // Jobs queued for the windows run before the windows go.
        ProcessGuiJobs();
        delete fMonitor;
        fMonitor = nullptr;
        RemoveSoftkeyHook();
    });
}

void TServerWindows::OpenMonitor() {
    PostToGuiThread([this] {
        if (fMonitor != nullptr)
            return;
        fMonitor = new TFrm_CorvanServerMonitor(fRuntime);
        fMonitor->show();
        if (!fRuntime.LiveSettings().AlwaysShowMonitor()) {
            fMonitor->showMinimized();
            fMonitor->hide();
        }
        fMonitor->UpdateDisplay();
        gShownWindows = this;
        DestroyShownMonitorAtTheEnd();
    });
}

void TServerWindows::DestroyMonitor() {
    if (!fGui)
        return;
    RunOnGuiThread([this] {
        ProcessGuiJobs();
        delete fMonitor;
        fMonitor = nullptr;
    });
}

void TServerWindows::ShowMonitor() {
    PostToGuiThread([this] {
        if (fMonitor != nullptr) {
            fMonitor->showNormal();
            fMonitor->raise();
        }
    });
}

void TServerWindows::HideMonitor() {
    PostToGuiThread([this] {
        if (fMonitor != nullptr) {
            fMonitor->showMinimized();
            fMonitor->hide();
        }
    });
}

TControlMonitorResult TServerWindows::RunControlMonitor(const TControlMonitorSettings& settings,
                                                        TControlMonitorMode mode,
                                                        bool allowServiceMode) {
    TControlMonitorResult result = TControlMonitorResult::Closed;
    const auto run = [&](auto& monitor) {
        switch (mode) {
            case TControlMonitorMode::cmm_WaitForStart:
                result = monitor.WaitForStart(allowServiceMode);
                break;
            case TControlMonitorMode::cmm_WaitForTermination:
                result = monitor.WaitForShutDown();
                break;
            case TControlMonitorMode::cmm_WaitForRestart:
                result = monitor.WaitForRestart();
                break;
            case TControlMonitorMode::cmm_Unknown:
                break;
        }
    };
    const bool shown = fGui && RunOnGuiThread([&] {
                           TFrm_ControlMonitor window(settings);
                           run(window);
                       });
    if (!shown) {
        TControlMonitor monitor(settings);
        run(monitor);
    }
    return result;
}

TControlMonitorResult TServerWindows::WaitForShutDown(const TControlMonitorSettings& settings) {
    return RunControlMonitor(settings, TControlMonitorMode::cmm_WaitForTermination, false);
}

TControlMonitorResult TServerWindows::WaitForStart(const TControlMonitorSettings& settings,
                                                   bool allowServiceMode) {
    return RunControlMonitor(settings, TControlMonitorMode::cmm_WaitForStart, allowServiceMode);
}

TControlMonitorResult TServerWindows::WaitForRestart(const TControlMonitorSettings& settings) {
    return RunControlMonitor(settings, TControlMonitorMode::cmm_WaitForRestart, false);
}

}  // namespace Corvan
