#include "server/forms/VdlCommon.h"

#include <execinfo.h>

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QThread>
#include <QVariant>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <exception>
#include <fstream>
#include <mutex>

#include "server/base/ServerServices.h"

namespace Corvan {

namespace {

// guards gExceptionLog
std::mutex gExceptionLogLock;
std::string gExceptionLog;

void AppendException(const char* where, const std::string& what) {
    const std::string path = ExceptionLogFile();
    if (path.empty())
        return;
    void* frames[48];
    const int count = ::backtrace(frames, 48);
    char** symbols = ::backtrace_symbols(frames, count);
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::lock_guard<std::mutex> guard(gExceptionLogLock);
    std::ofstream out(path, std::ios::app);
    out << stamp << " exception in " << where << ": " << what << "\n";
    for (int i = 0; symbols != nullptr && i < count; ++i)
        out << "    " << symbols[i] << "\n";
    std::free(symbols);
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

// Jobs for the GUI thread. The queue is handed over under gJobLock; the event posted to the
// dispatcher carries no data, it only wakes the GUI thread.
std::mutex gJobLock;  // guards gJobs, gDispatcher
std::deque<std::function<void()>> gJobs;
QObject* gDispatcher = nullptr;
std::condition_variable gJobDone;  // with gJobLock: a blocking call's job has run

const QEvent::Type kJobEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class TGuiDispatcher : public QObject {
public:
    bool event(QEvent* event) override {
        {
            // The event was made on the posting thread; taking the job lock first makes that
            // hand-over visible to the race checker, which cannot see into Qt's event queue.
            std::lock_guard<std::mutex> guard(gJobLock);
        }
        if (event->type() == kJobEvent) {
            ProcessGuiJobs();
            return true;
        }
        return QObject::event(event);
    }
};

// The dispatcher on the GUI thread, made on first use; it lives until ReleaseGuiJobs.
QObject* Dispatcher(QCoreApplication* app) {
    {
        std::lock_guard<std::mutex> guard(gJobLock);
        if (gDispatcher != nullptr && gDispatcher->thread() == app->thread())
            return gDispatcher;
    }
    // Made and moved without the lock: the move delivers an event to the dispatcher, whose
    // handler takes the lock.
    auto* dispatcher = new TGuiDispatcher;
    if (dispatcher->thread() != app->thread())
        dispatcher->moveToThread(app->thread());
    std::lock_guard<std::mutex> guard(gJobLock);
    if (gDispatcher == nullptr || gDispatcher->thread() != app->thread())
        gDispatcher = dispatcher;
    else
        dispatcher->deleteLater();  // another thread made one first
    return gDispatcher;
}

}  // namespace

void ProcessGuiJobs() {
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard<std::mutex> guard(gJobLock);
            if (gJobs.empty())
                return;
            job = std::move(gJobs.front());
            gJobs.pop_front();
        }
        GuardHandler("GUI job", job);
    }
}

void ReleaseGuiJobs() {
    QObject* dispatcher = nullptr;
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> guard(gJobLock);
        dispatcher = gDispatcher;
        gDispatcher = nullptr;
        dropped.swap(gJobs);
    }
    dropped.clear();
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        // Deleting it here also takes its wake-up events out of Qt's queue.
        delete dispatcher;
        return;
    }
    // From another thread the GUI thread deletes it. The hand-back is Qt's own: the calling
    // thread is released by Qt after the call and its slot object are gone, so the GUI thread
    // runs no code of the library once the caller (about to unload it) goes on. The same wait
    // ensures that the GUI thread has left every earlier job of the library.
    QMetaObject::invokeMethod(
        app,
        [dispatcher] {
            delete dispatcher;
            // Makes the hand-back visible to the race checker, which cannot see Qt's semaphore.
            std::lock_guard<std::mutex> guard(gJobLock);
        },
        Qt::BlockingQueuedConnection);
    std::lock_guard<std::mutex> guard(gJobLock);
}

bool PostToGuiThread(std::function<void()> call) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return false;
    QObject* dispatcher = Dispatcher(app);
    QEvent* wake = nullptr;
    {
        std::lock_guard<std::mutex> guard(gJobLock);
        gJobs.push_back(std::move(call));
        wake = new QEvent(kJobEvent);
    }
    QCoreApplication::postEvent(dispatcher, wake);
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
    PostToGuiThread([&] {
        try {
            call();
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> guard(gJobLock);
            done = true;
        }
        gJobDone.notify_all();
    });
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
        AppendException(where, e.what());
    } catch (...) {
        LogServerMessage(0, 0, std::string("Exception in ") + where);
        AppendException(where, "unknown exception");
    }
}

void SetExceptionLogFile(const std::string& path) {
    std::lock_guard<std::mutex> guard(gExceptionLogLock);
    gExceptionLog = path;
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
