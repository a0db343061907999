#include "server/forms/VdlCommon.h"

#include <execinfo.h>

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPalette>
#include <QThread>
#include <QVariant>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "server/base/ServerServices.h"
#include "server/base/ThrowTrace.h"

namespace Corvan {

namespace {

// guards gExceptionLog
std::mutex gExceptionLogLock;
std::string gExceptionLog;

// Appends the exception with the stack of its throw where the base kept it (a throw of the
// server's own code on this thread), else with the stack of the handler that caught it.
void AppendException(const char* where, const std::string& what, const std::exception* caught) {
    const std::string path = ExceptionLogFile();
    if (path.empty())
        return;
    std::vector<std::string> trace;
    if (caught != nullptr)
        trace = ThrowTraceOf(*caught);
    const bool thrownAt = !trace.empty();
    if (!thrownAt) {
        void* frames[48];
        const int count = ::backtrace(frames, 48);
        if (char** symbols = ::backtrace_symbols(frames, count)) {
            trace.assign(symbols, symbols + count);
            std::free(symbols);
        }
    }
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::lock_guard<std::mutex> guard(gExceptionLogLock);
    std::ofstream out(path, std::ios::app);
    out << stamp << " exception in " << where << ": " << what << "\n";
    out << (thrownAt ? "  thrown at:\n" : "  caught at:\n");
    for (const std::string& frame : trace)
        out << "    " << frame << "\n";
}

QPalette AppPalette() {
    return QApplication::palette();
}

}  // namespace

bool IsGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

namespace {

using TGuiJobQueue = std::deque<std::function<void()>>;

// Jobs for the GUI thread. The queue is handed over under gJobLock; the call posted to the
// dispatcher carries no data, it only wakes the GUI thread. The queue and the dispatcher are
// reached only through these pointers under the lock, and ReleaseGuiJobs takes both away under
// it: once the library goes, no thread holds either, and the static objects destroyed at unload
// are empty.
std::mutex gJobLock;  // guards gJobs, gDispatcher, gReleasing
std::unique_ptr<TGuiJobQueue> gJobs;
QObject* gDispatcher = nullptr;
// The dispatcher the GUI thread is to delete for ReleaseGuiJobs; null again once it did.
QObject* gReleasing = nullptr;
// With gJobLock: a blocking call's job has run, or the GUI thread deleted gReleasing.
std::condition_variable gJobDone;
// Held while a dispatcher is made, so that one thread makes it. Not gJobLock: moving the new
// dispatcher to the GUI thread delivers an event to it, whose handler takes gJobLock.
std::mutex gDispatcherMakeLock;

// Calls reach the GUI thread as Qt's queued calls of lambdas that capture nothing: the posting
// thread makes the call and its event under gJobLock, which the dispatcher takes before Qt runs
// or destroys the call, and which an event filter of the application takes before it reads the
// event (SeePostedGuiJobs; filters see the event before the dispatcher). So no reader meets a
// write the race checker cannot order (Qt's event queue is invisible to it).
class TGuiDispatcher : public QObject {
public:
    bool event(QEvent* event) override {
        { std::lock_guard<std::mutex> guard(gJobLock); }
        return QObject::event(event);
    }
};

// Makes the dispatcher on the GUI thread on first use; it lives until ReleaseGuiJobs.
void MakeDispatcher(QCoreApplication* app) {
    std::lock_guard<std::mutex> making(gDispatcherMakeLock);
    {
        std::lock_guard<std::mutex> guard(gJobLock);
        if (gDispatcher != nullptr && gDispatcher->thread() == app->thread())
            return;
    }
    auto* dispatcher = new TGuiDispatcher;
    if (dispatcher->thread() != app->thread())
        dispatcher->moveToThread(app->thread());
    std::lock_guard<std::mutex> guard(gJobLock);
    gDispatcher = dispatcher;
}

// On the GUI thread, for ReleaseGuiJobs on another thread.
void DeleteReleasingDispatcher() {
    QObject* dispatcher = nullptr;
    {
        std::lock_guard<std::mutex> guard(gJobLock);
        dispatcher = gReleasing;
    }
    // Also takes its pending calls out of Qt's queue.
    delete dispatcher;
    // Notified under the lock: the waiting thread goes on to unload the library, which
    // destroys the condition.
    std::lock_guard<std::mutex> guard(gJobLock);
    gReleasing = nullptr;
    gJobDone.notify_all();
}

}  // namespace

void SeePostedGuiJobs() {
    std::lock_guard<std::mutex> guard(gJobLock);
}

void ProcessGuiJobs() {
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard<std::mutex> guard(gJobLock);
            if (!gJobs || gJobs->empty())
                return;
            job = std::move(gJobs->front());
            gJobs->pop_front();
        }
        GuardHandler("GUI job", job);
    }
}

void ReleaseGuiJobs() {
    QObject* dispatcher = nullptr;
    std::unique_ptr<TGuiJobQueue> dropped;
    {
        std::lock_guard<std::mutex> guard(gJobLock);
        dispatcher = std::exchange(gDispatcher, nullptr);
        dropped = std::move(gJobs);
    }
    // Destroyed outside the lock: a job's closure may hold anything. No thread reaches the queue
    // any more.
    dropped.reset();
    if (dispatcher == nullptr)
        return;  // nothing was ever queued
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        delete dispatcher;  // also takes its pending calls out of Qt's queue
        return;
    }
    // From another thread the GUI thread deletes it, and the caller waits for that on our own
    // lock and condition, so the race checker sees the hand-back.
    {
        std::unique_lock<std::mutex> lock(gJobLock);
        gReleasing = dispatcher;
        QMetaObject::invokeMethod(
            app, [] { DeleteReleasingDispatcher(); }, Qt::QueuedConnection);
        gJobDone.wait(lock, [] { return gReleasing == nullptr; });
    }
    // The GUI thread may still be returning from that call, and Qt destroys the call with code
    // of this library after it. The caller is about to unload the library, so it waits until
    // the GUI thread has left them: a blocking call of Qt's own code alone (a plain QObject's
    // deleteLater) returns only once the GUI thread has finished every earlier event, and runs
    // no code of the library itself.
    auto* barrier = new QObject;
    barrier->moveToThread(app->thread());
    QMetaObject::invokeMethod(barrier, "deleteLater", Qt::BlockingQueuedConnection);
}

bool PostToGuiThread(std::function<void()> call) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return false;
    MakeDispatcher(app);
    // Posted under the lock, so that ReleaseGuiJobs cannot take the dispatcher down in between;
    // posting only queues the call, the dispatcher that takes the lock runs it later.
    std::lock_guard<std::mutex> guard(gJobLock);
    if (gDispatcher == nullptr)
        return false;  // released meanwhile: the library is going
    if (!gJobs)
        gJobs = std::make_unique<TGuiJobQueue>();
    gJobs->push_back(std::move(call));
    QMetaObject::invokeMethod(
        gDispatcher, [] { ProcessGuiJobs(); }, Qt::QueuedConnection);
    return true;
}

bool RunOnGuiThread(const std::function<void()>& call) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return false;
    if (QThread::currentThread() == app->thread()) {
        call();
        return true;
    }
    bool done = false;  // guarded by gJobLock
    std::exception_ptr failure;
    const bool posted = PostToGuiThread([&] {
        try {
            call();
        } catch (...) {
            failure = std::current_exception();
        }
        // Notified under the lock: the caller may go on to unload the library, which destroys
        // the condition.
        std::lock_guard<std::mutex> guard(gJobLock);
        done = true;
        gJobDone.notify_all();
    });
    if (!posted)
        return false;
    std::unique_lock<std::mutex> lock(gJobLock);
    gJobDone.wait(lock, [&] { return done; });
    lock.unlock();
    if (failure)
        std::rethrow_exception(failure);
    return true;
}

void GuardHandler(const char* where, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        LogServerMessage(0, 0, std::string("Exception in ") + where + ": " + e.what());
        AppendException(where, e.what(), &e);
    } catch (...) {
        LogServerMessage(0, 0, std::string("Exception in ") + where);
        AppendException(where, "unknown exception", nullptr);
    }
}

void SetExceptionLogFile(const std::string& path) {
    std::lock_guard<std::mutex> guard(gExceptionLogLock);
    gExceptionLog = path;
    // The stacks of the throws are kept while there is a log to write them to.
    SetThrowTracing(!path.empty());
}

std::string ExceptionLogFile() {
    std::lock_guard<std::mutex> guard(gExceptionLogLock);
    return gExceptionLog;
}

int VdlTag(const QObject* object) {
    const QVariant tag = object->property("Tag");
    return tag.isValid() ? tag.toInt() : 0;
}

void SetVdlTag(QObject* object, int tag) {
    object->setProperty("Tag", tag);
}

bool VdlShowHint(const QObject* object) {
    const QVariant show = object->property("ShowHint");
    return show.isValid() && show.toBool();
}

void SetVdlShowHint(QObject* object, bool show) {
    object->setProperty("ShowHint", show);
}

QColor ClBtnFace() {
    return AppPalette().color(QPalette::Button);
}
QColor ClWindow() {
    return AppPalette().color(QPalette::Base);
}
QColor ClInfoBk() {
    return AppPalette().color(QPalette::ToolTipBase);
}
QColor ClBtnShadow() {
    return AppPalette().color(QPalette::Dark);
}
QColor ClBtnHighlight() {
    return AppPalette().color(QPalette::Light);
}
QColor ClWindowFrame() {
    return AppPalette().color(QPalette::Shadow);
}
QColor ClGrayText() {
    return AppPalette().color(QPalette::Disabled, QPalette::Text);
}

QColor FocusColor(TFocusedColorType type, const QColor& current) {
    switch (type) {
        case TFocusedColorType::fcLightYellow:
        case TFocusedColorType::fcBeige:
            return ClInfoBk();
        case TFocusedColorType::fcYellow:
            return ClFocusYellow();
        case TFocusedColorType::fcNone:
            break;
    }
    return current;
}

int VirtualKeyOf(const QKeyEvent& event) {
    const int key = event.key();
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return kVkF1 + (key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Escape:
            return kVkEscape;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return 13;
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Tab:
            return 9;
        case Qt::Key_PageUp:
            return 33;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_Delete:
            return 46;
        default:
            break;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return '0' + (key - Qt::Key_0);
    return 0;
}

QColor ColorAfterLockChange(bool locked, bool focused, const QColor& current,
                            const QColor& lockedColor) {
    if (locked)
        return lockedColor;
    if (focused)
        return ClInfoBk();
    return current == lockedColor ? ClWindow() : current;
}

}  // namespace Corvan
