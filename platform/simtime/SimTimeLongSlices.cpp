#include "platform/simtime/SimTimeLongSlices.h"

#include <time.h>

#include <atomic>

namespace simtime::longslices {

namespace {

constexpr auto kOrder = std::memory_order_seq_cst;

int64_t MonotonicNs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

template <class T>
std::atomic_ref<T> Atomic(const T& field) {
    return std::atomic_ref<T>(const_cast<T&>(field));
}

}  // namespace

void Bar(page::Page& page) {
    Atomic(page.longSlicesBarred).fetch_add(1, kOrder);
    for (;;) {
        const int64_t left = Atomic(page.longSliceEndRealNs).load(kOrder) - MonotonicNs();
        if (left <= 0)
            return;
        const timespec t{static_cast<time_t>(left / 1000000000),
                         static_cast<long>(left % 1000000000)};
        ::nanosleep(&t, nullptr);
    }
}

void Lift(page::Page& page) {
    Atomic(page.longSliceEpoch).fetch_add(1, kOrder);
    Atomic(page.longSlicesBarred).fetch_sub(1, kOrder);
}

uint32_t Epoch(const page::Page& page) {
    return Atomic(page.longSliceEpoch).load(kOrder);
}

bool Take(page::Page& page, int64_t sliceNs, uint32_t epoch) {
    // While a change waits for the long slices to end, none begins (nor tells of its end, which
    // would keep the change waiting).
    if (Atomic(page.longSlicesBarred).load(kOrder) != 0)
        return false;
    // Told to the page before the look at the bars, as a change bars long slices before it
    // looks at their ends, so that one of the two sees the other.
    const int64_t end = MonotonicNs() + sliceNs;
    std::atomic_ref<int64_t> latest(page.longSliceEndRealNs);
    int64_t seen = latest.load(kOrder);
    while (seen < end && !latest.compare_exchange_weak(seen, end, kOrder)) {
    }
    return Atomic(page.longSlicesBarred).load(kOrder) == 0 &&
           Atomic(page.longSliceEpoch).load(kOrder) == epoch &&
           Atomic(page.autoAdvance).load(kOrder) == 0;
}

}  // namespace simtime::longslices
