/*
 * Keeps the two installed handlers in one process-wide object and forwards log lines and boxes to
 * them. Each call copies its handler under the lock and runs the copy after releasing it.
 */
#include "server/base/ServerServices.h"

#include <mutex>

#include "server/base/ProcessObject.h"

namespace Corvan {
namespace {

// guards both handlers
struct Handlers {
    std::mutex lock;
    TServerLogHandler log;
    TServerMessageBoxHandler box;
};

Handlers& Services() {
    static TProcessObject<Handlers> handlers;  // threads may log while the library ends
    return handlers.Get();
}

}  // namespace

void SetServerLogHandler(TServerLogHandler handler) {
    std::lock_guard<std::mutex> guard(Services().lock);
    Services().log = std::move(handler);
}

void SetServerMessageBoxHandler(TServerMessageBoxHandler handler) {
    std::lock_guard<std::mutex> guard(Services().lock);
    Services().box = std::move(handler);
}

void LogServerMessage(int logOption, int code, const std::string& text) {
    TServerLogHandler handler;
    {
        std::lock_guard<std::mutex> guard(Services().lock);
        // Running the handler under the lock would deadlock as soon as it logged something itself,
        // since the mutex is not recursive. A replaced handler may therefore still finish a call
        // begun before the change.
        handler = Services().log;
    }
    if (handler) {
        handler(logOption, code, text);
    }
}

int ServerMessageBox(int code, const std::string& text, int flags) {
    TServerMessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> guard(Services().lock);
        handler = Services().box;
    }
    if (handler) {
        return handler(code, text, flags);
    }
    // Option 0 passes the log-option filter whatever bits are set.
    LogServerMessage(0, code, "Message box without a host: " + text);
    return 0;
}

}  // namespace Corvan
