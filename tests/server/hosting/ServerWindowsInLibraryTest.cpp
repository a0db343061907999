// libCorvanServer.so in a Qt host: the monitor window comes up on the host's GUI thread when a
// worker thread opens the connection, host boxes reach the host's callback on the GUI thread, and
// unloading the library takes every window and Qt object of it away, load after load.

#include <dlfcn.h>

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "server/forms/FormsTestSupport.h"
#include "server/runtime/CorvanExports.h"

namespace {

constexpr const char* kMonitorTitle = "Tarvo - B&R interface";

std::mutex gBoxLock;  // guards gBoxes
struct TBox {
    int32_t code;
    bool onGuiThread;
};
std::vector<TBox> gBoxes;

int32_t RecordBox(int32_t code, const char*, int32_t) {
    const bool gui = QThread::currentThread() == QCoreApplication::instance()->thread();
    std::lock_guard<std::mutex> guard(gBoxLock);
    gBoxes.push_back({code, gui});
    return 1;
}

int32_t IgnoreExec(int32_t, int32_t, const char*) {
    return 0;
}

QWidget* MonitorWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowTitle() == kMonitorTitle)
            return w;
    }
    return nullptr;
}

// Loads the library. Its base layers keep a few process-lifetime singletons that the load makes
// and no unload frees (threads may still report into them while the process ends); they are not
// what this test looks for, so the leak checker is told to leave the load's own allocations be.
void* LoadLibrary() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
    void* library = ::dlopen(TARVO_CORVANSERVER_PATH, RTLD_NOW | RTLD_LOCAL);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    return library;
}

template <typename Function>
Function Bind(void* library, const char* name) {
    return reinterpret_cast<Function>(::dlsym(library, name));
}

// Runs a call on a worker thread while the GUI thread keeps its event loop going until the call
// is done: an unload on the worker waits for the GUI thread, so the loop must not stop first
// (however slow the machine; the test's own time limit ends a call that never returns).
template <typename Call>
void OnWorker(Call call) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        call();
        done = true;
    });
    while (!done.load())
        formstest::Spin(5);
    worker.join();
}

TEST(ServerWindowsInLibrary, EachLoadShowsTheMonitorOnTheGuiThreadAndUnloadLeavesNothingOfIt) {
    const qsizetype topLevelBefore = QApplication::topLevelWidgets().size();
    for (int load = 0; load < 4; ++load) {
        SCOPED_TRACE(load);
        {
            std::lock_guard<std::mutex> guard(gBoxLock);
            gBoxes.clear();
        }
        void* library = LoadLibrary();
        ASSERT_NE(library, nullptr) << ::dlerror();
        const auto setCallBacks =
            Bind<decltype(&SetCallBackFunctions)>(library, "SetCallBackFunctions");
        const auto open = Bind<decltype(&OpenConnection)>(library, "OpenConnection");
        const auto close = Bind<decltype(&CloseConnection)>(library, "CloseConnection");
        const auto execute = Bind<decltype(&Execute)>(library, "Execute");
        ASSERT_TRUE(setCallBacks && open && close && execute);
        const TCorvanServerCallBacks callBacks{RecordBox, IgnoreExec};
        setCallBacks(&callBacks);

        // The simulation mode needs no PLC; it queues the box "B+R Simulation CNC" (code 1).
        int32_t opened = -1;
        OnWorker([&] { opened = open(1); });
        ASSERT_EQ(opened, 0);
        ASSERT_TRUE(formstest::SpinUntil([] { return MonitorWindow() != nullptr; }));
        QPointer<QWidget> monitor = MonitorWindow();
        EXPECT_EQ(monitor->thread(), QCoreApplication::instance()->thread());
        formstest::Spin(20);
        EXPECT_FALSE(monitor->isVisible()) << "hidden unless always shown";
        {
            std::lock_guard<std::mutex> guard(gBoxLock);
            EXPECT_TRUE(gBoxes.empty()) << "no box while the window is hidden";
        }

        OnWorker([&] { execute(CORVAN_CMD_SHOW, 0, ""); });
        EXPECT_TRUE(formstest::SpinUntil([&] { return monitor->isVisible(); }));
        ASSERT_TRUE(formstest::SpinUntil([] {
            std::lock_guard<std::mutex> guard(gBoxLock);
            return !gBoxes.empty();
        }));
        {
            std::lock_guard<std::mutex> guard(gBoxLock);
            EXPECT_EQ(gBoxes.front().code, 1);
            for (const TBox& box : gBoxes)
                EXPECT_TRUE(box.onGuiThread) << "boxes reach the host on its GUI thread only";
        }
        OnWorker([&] { execute(CORVAN_CMD_HIDE, 0, ""); });
        EXPECT_TRUE(formstest::SpinUntil([&] { return !monitor->isVisible(); }));
        OnWorker([&] { close(); });

        // The host may unload from any thread: from a worker the unload waits for the GUI
        // thread to take the windows down; on the GUI thread it does so itself.
        if (load % 2 == 0)
            OnWorker([&] { ::dlclose(library); });
        else
            ::dlclose(library);
        EXPECT_EQ(::dlopen(TARVO_CORVANSERVER_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr)
            << "the library stays loaded";
        EXPECT_TRUE(monitor.isNull()) << "the window goes with the library";
        EXPECT_EQ(QApplication::topLevelWidgets().size(), topLevelBefore);
        // Whatever the library left queued with Qt would run now, into unmapped code.
        formstest::Spin(50);
    }
}

}  // namespace
