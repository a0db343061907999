/*
 * Passes reports to one installed handler and counts the calls in progress, so that a change of
 * handler can wait until the count is back at zero. The lock covers the pointer and the count but
 * not the handler's call, so reports from several threads may overlap.
 */
#include "Misc/ProgramErrors.h"

#include <condition_variable>
#include <mutex>

#include "src/utils/core/NLog.h"

namespace NProgramErrors {

namespace {

// guards gHandler and gRunning
std::mutex gLock;
std::condition_variable gIdle;
NErrorHandlerBase* gHandler = nullptr;
// Reports running through the installed handler right now.
int gRunning = 0;

}  // namespace

void SetHandler(NErrorHandlerBase* handler) {
    std::unique_lock<std::mutex> lock(gLock);
    gIdle.wait(lock, [] { return gRunning == 0; });
    gHandler = handler;
}

int Report(int32_t code, uint32_t buttons, const char* file, int32_t line,
           const std::vector<NReportArg>& args) {
    NErrorHandlerBase* handler = nullptr;
    {
        std::lock_guard<std::mutex> guard(gLock);
        handler = gHandler;
        if (handler != nullptr) {
            ++gRunning;
        }
    }
    if (handler == nullptr) {
        static const NLogSource source("ErrorHandlerUnit");
        NLog::Write(source, NLogCategory::Sys, 1,
                    "Error %d reported by %s line %d before the error handler exists", code,
                    file != nullptr ? file : "?", line);
        return 1;
    }
    // Lowers the count on scope exit, after the answer is computed and also when the handler
    // throws; a count left above zero would block SetHandler forever.
    struct Done {
        ~Done() {
            {
                std::lock_guard<std::mutex> guard(gLock);
                --gRunning;
            }
            gIdle.notify_all();
        }
    } done;
    return handler->Report(code, buttons, file, line, args);
}

}  // namespace NProgramErrors
