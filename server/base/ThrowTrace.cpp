#include "server/base/ThrowTrace.h"

#include <execinfo.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <typeinfo>

namespace Corvan {

namespace {

std::atomic<bool> gThrowTracing{false};

constexpr int kTraceFrames = 48;

// The traced exceptions that still exist, one slot each: a traced throw takes a free slot and
// hands the runtime a destructor of ours for the object, which frees the slot (on whichever
// thread the exception ends) before it runs the object's own. So a trace is only ever matched
// to the very exception it was taken for, never to a later one the allocator placed at the same
// address (thrown inside the C++ library, or while tracing was off).
constexpr int kSlots = 64;
struct TSlot {
    const void* object = nullptr;
    uint64_t serial = 0;
    void (*destroy)(void*) = nullptr;
};
// guards gSlots
std::mutex gSlotsLock;
TSlot gSlots[kSlots];

// The calling thread's last traced throw.
struct TThrowTrace {
    const void* object = nullptr;
    int slot = -1;
    uint64_t serial = 0;
    int count = 0;
    void* frames[kTraceFrames];
};
thread_local TThrowTrace tLastThrow;

void DestroyTraced(void* object) {
    void (*destroy)(void*) = nullptr;
    {
        const std::lock_guard<std::mutex> lock(gSlotsLock);
        for (TSlot& slot : gSlots) {
            if (slot.object == object) {
                destroy = slot.destroy;
                slot.object = nullptr;
                slot.destroy = nullptr;
                break;
            }
        }
    }
    if (destroy != nullptr)
        destroy(object);
}

// Takes a slot for the thrown object; -1 when all are taken (the throw is then not traced).
int TakeSlot(const void* object, void (*destroy)(void*), uint64_t& serial) {
    const std::lock_guard<std::mutex> lock(gSlotsLock);
    for (int i = 0; i < kSlots; ++i) {
        if (gSlots[i].object == nullptr) {
            gSlots[i].object = object;
            gSlots[i].destroy = destroy;
            serial = ++gSlots[i].serial;
            return i;
        }
    }
    return -1;
}

bool StillExists(const TThrowTrace& trace) {
    const std::lock_guard<std::mutex> lock(gSlotsLock);
    return trace.slot >= 0 && gSlots[trace.slot].object == trace.object &&
           gSlots[trace.slot].serial == trace.serial;
}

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
    if (last.object == nullptr || last.object != dynamic_cast<const void*>(&caught) ||
        !StillExists(last))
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
        uint64_t serial = 0;
        const int slot = Corvan::TakeSlot(object, destroy, serial);
        last.object = slot >= 0 ? object : nullptr;
        last.slot = slot;
        last.serial = serial;
        if (slot >= 0) {
            last.count = ::backtrace(last.frames, Corvan::kTraceFrames);
            destroy = &Corvan::DestroyTraced;
        }
    }
    __real___cxa_throw(object, type, destroy);
}
}
