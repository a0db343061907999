#include "server/base/ThrowTrace.h"

#include <execinfo.h>

#include <atomic>
#include <cstdlib>
#include <typeinfo>

namespace Corvan {

namespace {

std::atomic<bool> gThrowTracing{false};

constexpr int kTraceFrames = 48;

// The calling thread's last traced throw.
struct TThrowTrace {
    const void* object = nullptr;
    int count = 0;
    void* frames[kTraceFrames];
};
thread_local TThrowTrace tLastThrow;

}  // namespace

void SetThrowTracing(bool on) {
    gThrowTracing.store(on);
}

bool IsThrowTracing() {
    return gThrowTracing.load();
}

std::vector<std::string> ThrowTraceOf(const std::exception& caught) {
    std::vector<std::string> lines;
    const TThrowTrace& last = tLastThrow;
    if (last.object == nullptr || last.object != dynamic_cast<const void*>(&caught))
        return lines;
    char** symbols = ::backtrace_symbols(last.frames, last.count);
    if (symbols == nullptr)
        return lines;
    // The first frame is the wrapper below.
    for (int i = 1; i < last.count; ++i)
        lines.emplace_back(symbols[i]);
    std::free(symbols);
    return lines;
}

}  // namespace Corvan

// The C++ runtime's throw, wrapped by the link (-Wl,--wrap=__cxa_throw, set by this target for
// everything that links it).
extern "C" {
[[noreturn]] void __real___cxa_throw(void* object, std::type_info* type, void (*destroy)(void*));

[[noreturn]] void __wrap___cxa_throw(void* object, std::type_info* type, void (*destroy)(void*)) {
    if (Corvan::gThrowTracing.load(std::memory_order_relaxed)) {
        Corvan::TThrowTrace& last = Corvan::tLastThrow;
        last.object = object;
        last.count = ::backtrace(last.frames, Corvan::kTraceFrames);
    }
    __real___cxa_throw(object, type, destroy);
}
}
