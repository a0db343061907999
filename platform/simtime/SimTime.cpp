#include "platform/simtime/SimTime.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

#include "platform/simtime/SimTimeLongSlices.h"
#include "platform/simtime/SimTimePage.h"
#include "platform/simtime/SimTimeTrace.h"

namespace simtime {
namespace {

using namespace page;

// The grace of a pacer whose thread waits for another thread: the hold limit divided by this
// (100 ms real for a limit of 5 s). Past it the time steps by the pacer's allowance, once per
// grace.
constexpr int64_t kBlockedGraceDivisor = 50;
// How often a late pacer's process is looked for (a system call) while it holds the time.
constexpr int64_t kProcessCheckNs = 20000000;
// The grace of auto-advance for a thread waiting for another thread, an answer or a semaphore:
// the hold limit divided by this (50 ms real for a limit of 5 s). Two of the scheduler's
// periods on a loaded 8-core machine (about 24 ms each): a thread that the answer makes
// runnable runs within it even beside a full load, so an answer in flight is not jumped over,
// while a test that waits on another thread costs at most that much before the time may jump.
constexpr int64_t kAdvanceGraceDivisor = 100;
// The longest real slice of a wait of a thread of the rig under auto-advance
// (RealSliceNanoseconds).
constexpr double kRigSliceNs = 500e3;
// The longest real slice of any other wait: a hold, a jump of auto-advance or a new scale is
// noticed within it.
constexpr double kSliceNs = 20e6;
// Under auto-advance the slices of the waits read the time without the lock, as without it: the
// jumps come about where a thread begins or ends a wait or something in flight is answered, all
// under the lock. What no such event shows, a wait for another thread outlasting the grace, is
// seen by one locked look of the whole rig at most this often: the grace divided by this (5 ms
// for a grace of 50 ms), so a jump comes at most a tenth of the grace late, while the rig's
// threads no longer take turns at the page's lock every half millisecond each.
constexpr int64_t kAdvanceLooksPerGrace = 10;
// How long a held time is answered without the lock after a locked look (TryNowUnlocked): a
// millisecond of real time, far below the grace and the hold limit that the locked looks time,
// and far above the few microseconds between two looks of a rig's threads at a held time.
constexpr int64_t kHeldLookNs = 1000000;
// BlockedMark::previousAwaiting of a mark whose end frees the thread's wait slot.
constexpr int32_t kFreeWaitSlot = -1;

int64_t RealNs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// This process's mapping; set once (by CreatePage or the first look at the environment) and
// never unmapped, so readers need no lock for the pointer itself.
std::atomic<Page*> gPage{nullptr};
std::once_flag gAttach;

Page* Map(int fd) {
    void* address = ::mmap(nullptr, sizeof(Page), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return address == MAP_FAILED ? nullptr : static_cast<Page*>(address);
}

void AttachFromEnvironment() {
    const char* path = std::getenv(kEnvironmentVariable);
    if (path == nullptr || *path == '\0')
        return;
    const int fd = ::open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info {};
    Page* page = nullptr;
    if (::fstat(fd, &info) == 0 && static_cast<size_t>(info.st_size) >= sizeof(Page))
        page = Map(fd);
    ::close(fd);
    if (page == nullptr)
        return;
    if (std::atomic_ref<uint32_t>(page->magic).load(std::memory_order_acquire) != kMagic ||
        page->version != kVersion) {
        ::munmap(page, sizeof(Page));
        return;
    }
    gPage.store(page);
}

Page* CurrentPage() {
    std::call_once(gAttach, AttachFromEnvironment);
    return gPage.load(std::memory_order_acquire);
}

template <class T>
T Load(const T& field, std::memory_order order = std::memory_order_relaxed) {
    return std::atomic_ref<T>(const_cast<T&>(field)).load(order);
}

template <class T>
void Store(T& field, T value, std::memory_order order = std::memory_order_relaxed) {
    std::atomic_ref<T>(field).store(value, order);
}

// The time a slot holds the time at: its deadline; while its thread sleeps, no earlier than its
// allowance past the sleep's end (kNoDeadline: it holds nothing). A wait for another thread
// moves the deadline itself, a step at a time (NowLocked).
int64_t HoldingDeadline(const Slot& s) {
    if (s.blockedUntil == kNotBlocked || s.awaiting != kSleep)
        return s.deadline;
    if (s.blockedUntil == kNoDeadline || s.deadline == kNoDeadline)
        return kNoDeadline;
    const int64_t afterWait =
        s.blockedUntil > kNoDeadline - s.allowance ? kNoDeadline : s.blockedUntil + s.allowance;
    return std::max(s.deadline, afterWait);
}

// The earliest deadline of the pacers the time waits for (kNoDeadline: none), with the page
// locked.
int64_t EarliestDeadlineLocked(const Page& p) {
    int64_t limit = kNoDeadline;
    const int used = std::min(p.slotsUsed, kSlots);
    for (int i = 0; i < used; ++i) {
        const Slot& s = p.slots[i];
        if (s.pid != 0 && !s.passedOver)
            limit = std::min(limit, HoldingDeadline(s));
    }
    return limit;
}

void WakeAllOn(uint32_t& word) {
    std::atomic_ref<uint32_t>(word).fetch_add(1, std::memory_order_release);
    ::syscall(SYS_futex, &word, FUTEX_WAKE, std::numeric_limits<int32_t>::max(), nullptr, nullptr,
              0);
}

// Wakes the sleepers of every process that found the time standing: a hold may have ended, so
// their ends may have come before the long look they took. A sleeper that found the time running
// sleeps no longer than its end takes at the scale, which a hold only puts off, so it is left
// asleep.
void WakeHeldSleepers(Page& p) {
    WakeAllOn(p.heldWakeWord);
}

// Wakes every sleeper of every process: the time jumped, so their ends may have come.
void WakeSleepers(Page& p) {
    WakeAllOn(p.wakeWord);
    WakeHeldSleepers(p);
}

int64_t NowLocked(Page& p);

// Holds the page's lock; readers without the lock are sent to it until the holder has published
// what it changed.
class PageLock {
public:
    explicit PageLock(Page& page) : mPage(page) {
        if (::pthread_mutex_lock(&mPage.lock) == EOWNERDEAD)
            ::pthread_mutex_consistent(&mPage.lock);
        // Odd already when a holder died before publishing.
        const uint64_t seq = mPage.published.seq;
        if ((seq & 1) == 0) {
            Store(mPage.published.seq, seq + 1);
        }
    }
    ~PageLock() {
        // Each field is stored with release order, so none is seen before the odd sequence
        // number stored ahead of it (no fences: the thread sanitizer cannot follow them).
        constexpr auto kRelease = std::memory_order_release;
        Published& out = mPage.published;
        int64_t earliest = EarliestDeadlineLocked(mPage);
        // The time was held and the deadline it waited for has moved on (the late pacer beat,
        // went idle, was passed over or gone): the sleepers, which look at a held time less and
        // less often, are woken, or the first of them to oversleep its own allowance would hold
        // the time again while it sleeps.
        const bool holdMoved = mPage.heldSinceRealNs != 0 && earliest > Load(out.earliestDeadline);
        // A hold that may have ended is looked at once more before it is published: readers
        // without the lock answer a held time as it stands (TryNowUnlocked), and must see it run
        // again from here, not only after the next locked look.
        if (holdMoved) {
            NowLocked(mPage);
            earliest = EarliestDeadlineLocked(mPage);
        }
        Store(out.scale, mPage.scale, kRelease);
        Store(out.baseSimUs, mPage.baseSimUs, kRelease);
        Store(out.baseRealNs, mPage.baseRealNs, kRelease);
        Store(out.lastSimUs, mPage.lastSimUs, kRelease);
        Store(out.freeUntilSimUs, mPage.freeUntilSimUs, kRelease);
        Store(out.earliestDeadline, earliest, kRelease);
        Store(out.held, int64_t{mPage.heldSinceRealNs != 0 ? 1 : 0}, kRelease);
        Store(out.lookedRealNs, mPage.lookedRealNs, kRelease);
        Store(out.seq, out.seq + 1, kRelease);
        ::pthread_mutex_unlock(&mPage.lock);
        if (holdMoved)
            WakeHeldSleepers(mPage);
    }
    PageLock(const PageLock&) = delete;
    PageLock& operator=(const PageLock&) = delete;

private:
    Page& mPage;
};

// The ids of this process and thread, asked of the kernel once: every wait of the rig's threads
// looks them up. A child of fork asks again.
std::atomic<int32_t> gProcessId{0};
thread_local int32_t tThreadId = 0;

void ForgetIdsInChild() {
    gProcessId.store(0, std::memory_order_relaxed);
    tThreadId = 0;
}

void RegisterForkHandler() {
    static const bool registered = ::pthread_atfork(nullptr, nullptr, ForgetIdsInChild) == 0;
    (void)registered;
}

int32_t ProcessId() {
    int32_t pid = gProcessId.load(std::memory_order_relaxed);
    if (pid == 0) {
        RegisterForkHandler();
        pid = static_cast<int32_t>(::getpid());
        gProcessId.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

int32_t ThreadId() {
    if (tThreadId == 0) {
        RegisterForkHandler();
        tThreadId = static_cast<int32_t>(::gettid());
    }
    return tThreadId;
}

bool ProcessGone(int32_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

void CopyName(char (&to)[kNameBytes], const char* from) {
    std::strncpy(to, from != nullptr ? from : "", kNameBytes - 1);
    to[kNameBytes - 1] = '\0';
}

// Whether a slot of the page belongs to this thread of this process (looked for without the
// lock: a thread's own slots change only by its own pacers, or when its process is gone).
bool BeatsAPacer(const Page& p, int32_t pid, int32_t tid) {
    const int used = std::min(Load(p.slotsUsed, std::memory_order_acquire), kSlots);
    for (int i = 0; i < used; ++i) {
        if (Load(p.slots[i].tid) == tid && Load(p.slots[i].pid) == pid)
            return true;
    }
    return false;
}

// Whether a slot's thread waits, as auto-advance counts it, at `now` (the page locked): never
// once its wait's end has come (it is about to run), nor while it waits for a peer's answer (the
// answer comes without the time, however long the peer computes); a thread of the rig in a
// sleep on the time at once, in a wait for another thread once that wait has lasted the grace
// (until then what it waits for may be in flight). A pacer that is idle waits; one passed over
// is not waited for. The wait of a thread outside the rig only marks an end not to jump past.
// Something in flight keeps the time from jumping while it is marked.
bool WaitsForAdvance(const Page& p, const Slot& s, int64_t now, int64_t real) {
    if (s.kind == kInFlightSlot)
        return Load(s.inFlight) == 0;
    if (s.blockedUntil == kNotBlocked)
        return s.kind == kPacerSlot && (s.deadline == kNoDeadline || s.passedOver);
    if (s.blockedUntil <= now || s.awaiting == kAnswer)
        return false;
    return s.kind == kWaitSlot || s.awaiting == kSleep || s.periodWait == kInPeriodWait ||
           real - s.blockedSinceRealNs >= p.advanceGraceRealNs;
}

// With auto-advance on and the page locked: when every thread of the rig waits, the time jumps
// from `candidate` (the time at the rig's scale) to the earliest end of their waits, never past
// the deadline of a pacer the time waits for (a late pacer holds as ever). Answers the time the
// hold looks go on from. A thread that keeps the jump back and whose process is gone is freed.
int64_t AdvanceLocked(Page& p, int64_t real, int64_t candidate) {
    if (Load(p.autoAdvance) == 0)
        return candidate;
    const int64_t now = std::max(candidate, p.lastSimUs);
    int64_t earliest = kNoDeadline;
    int64_t hold = kNoDeadline;
    bool anyThread = false;
    const int used = std::min(p.slotsUsed, kSlots);
    for (int i = 0; i < used; ++i) {
        Slot& s = p.slots[i];
        if (s.pid == 0)
            continue;
        if (s.kind == kPacerSlot && !s.passedOver)
            hold = std::min(hold, HoldingDeadline(s));
        if (!WaitsForAdvance(p, s, now, real)) {
            if (real - s.checkedRealNs > kProcessCheckNs) {
                s.checkedRealNs = real;
                if (ProcessGone(s.pid)) {
                    Store(s.pid, 0);
                    continue;
                }
            }
            trace::Running(s, i, now, real);
            return candidate;
        }
        if (s.kind == kInFlightSlot)
            continue;
        if (s.kind != kWaitSlot)
            anyThread = true;
        if (s.blockedUntil != kNotBlocked)
            earliest = std::min(earliest, s.blockedUntil);
    }
    const int64_t target = std::min(earliest, std::max(hold, p.freeUntilSimUs));
    if (!anyThread || target == kNoDeadline || target <= now)
        return candidate;
    p.baseSimUs = target;
    p.baseRealNs = real;
    p.lastSimUs = target;
    ++p.jumps;
    p.jumpedSimUs += target - now;
    WakeSleepers(p);
    return target;
}

// The time now, with the page locked: the free-running time (moved on to the next end of a wait
// when auto-advance finds every thread of the rig waiting), held at the earliest deadline of a
// late pacer.
int64_t NowLocked(Page& p) {
    const int64_t real = RealNs();
    p.lookedRealNs = real;
    const int64_t candidate = AdvanceLocked(
        p, real,
        static_cast<int64_t>(static_cast<double>(p.baseSimUs) +
                             static_cast<double>(real - p.baseRealNs) / 1000.0 * p.scale));
    for (;;) {
        int limiter = -1;
        int64_t limit = kNoDeadline;
        const int used = std::min(p.slotsUsed, kSlots);
        for (int i = 0; i < used; ++i) {
            const Slot& s = p.slots[i];
            if (s.pid == 0 || s.passedOver)
                continue;
            const int64_t deadline = HoldingDeadline(s);
            if (deadline < limit) {
                limit = deadline;
                limiter = i;
            }
        }
        const int64_t holdAt = std::max(limit, p.freeUntilSimUs);
        if (limiter < 0 || candidate <= holdAt) {
            if (p.heldSinceRealNs != 0) {
                p.heldRealNs += real - p.heldSinceRealNs;
                p.heldSinceRealNs = 0;
            }
            p.lastSimUs = std::max(p.lastSimUs, candidate);
            return p.lastSimUs;
        }
        Slot& late = p.slots[limiter];
        if (late.lateSinceRealNs == 0) {
            late.lateSinceRealNs = real;
            late.checkedRealNs = real;
            ++p.holds;
        } else {
            if (real - late.checkedRealNs > kProcessCheckNs) {
                late.checkedRealNs = real;
                if (ProcessGone(late.pid)) {
                    Store(late.pid, 0);
                    continue;
                }
            }
            // Waiting beyond the grace for another thread, and for longer than the time has
            // come (not a wait that is over but whose thread has not run yet): what it waits
            // for, an answer, a lock's holder or a time-out, may need the time. The time steps
            // by the pacer's allowance, once per grace, as if the pass had beaten, and never
            // runs on to the wait's end: a late pass that is alive slows the rig down as far as
            // its waits take, and the rig never gets far past the pass's period while the pass
            // has not seen it (a pass that polls sensors must not miss what passes them).
            if (late.blockedUntil != kNotBlocked && late.awaiting == kOtherThread &&
                late.blockedUntil > holdAt && real - late.lateSinceRealNs > p.blockedGraceRealNs) {
                const int64_t step =
                    holdAt > kNoDeadline - late.allowance ? kNoDeadline : holdAt + late.allowance;
                late.deadline = std::max(late.deadline, step);
                late.lateSinceRealNs = 0;
                ++p.blockedSteps;
                trace::Step(late, holdAt);
                continue;
            }
            if (real - late.lateSinceRealNs > p.holdLimitRealNs) {
                late.passedOver = 1;
                ++p.passedOver;
                CopyName(p.lastPassedOver, late.name);
                continue;
            }
        }
        if (p.heldSinceRealNs == 0)
            p.heldSinceRealNs = real;
        trace::Hold(late, limiter, holdAt, real);
        // Held: the time goes on from here once the pacer has run.
        p.lastSimUs = std::max(p.lastSimUs, holdAt);
        p.baseSimUs = p.lastSimUs;
        p.baseRealNs = real;
        return p.lastSimUs;
    }
}

// The time now without the lock, as NowLocked would answer it: possible while no pacer holds
// the time and no hold is being timed, or a hold was looked at very recently, and no holder of
// the lock is changing the page. Answers false when the reader must take the lock.
bool TryNowUnlocked(const Page& p, int64_t& now, double& scale) {
    const Published& in = p.published;
    const uint64_t seq = Load(in.seq, std::memory_order_acquire);
    if ((seq & 1) != 0)
        return false;
    // Acquire loads: nothing after them (the real clock, the second look at the sequence
    // number) moves ahead of them, and a field seen from a later publication makes that look
    // see the later number.
    constexpr auto kAcquire = std::memory_order_acquire;
    scale = Load(in.scale, kAcquire);
    const int64_t baseSimUs = Load(in.baseSimUs, kAcquire);
    const int64_t baseRealNs = Load(in.baseRealNs, kAcquire);
    const int64_t lastSimUs = Load(in.lastSimUs, kAcquire);
    const int64_t freeUntilSimUs = Load(in.freeUntilSimUs, kAcquire);
    const int64_t earliest = Load(in.earliestDeadline, kAcquire);
    const int64_t held = Load(in.held, kAcquire);
    const int64_t lookedRealNs = Load(in.lookedRealNs, kAcquire);
    // Read after the base: a base published before this reading is never ahead of it.
    const int64_t real = RealNs();
    if (Load(in.seq) != seq)
        return false;
    if (held != 0) {
        // A held time stands still until a locked look ends the hold, counts it or passes the
        // late pacer over: it is answered as last looked at for a short while, and the first
        // reader after that looks again. Every thread of a rig held up by a late pass thus no
        // longer takes the lock for every look at the time.
        if (real - lookedRealNs >= kHeldLookNs)
            return false;
        now = lastSimUs;
        return true;
    }
    const auto candidate = static_cast<int64_t>(
        static_cast<double>(baseSimUs) + static_cast<double>(real - baseRealNs) / 1000.0 * scale);
    if (earliest != kNoDeadline && candidate > std::max(earliest, freeUntilSimUs))
        return false;  // a late pacer: the locked look holds the time and times the hold
    now = std::max(lastSimUs, candidate);
    return true;
}

// Whether a wait's slice under auto-advance is to look at the time with the lock: the first to ask
// once a tenth of the grace has passed since the last such look, in whichever process.
bool AdvanceLookDue(Page& p) {
    const int64_t real = RealNs();
    std::atomic_ref<int64_t> last(p.advanceLookRealNs);
    int64_t seen = last.load(std::memory_order_relaxed);
    if (real - seen < p.advanceGraceRealNs / kAdvanceLooksPerGrace)
        return false;
    return last.compare_exchange_strong(seen, real, std::memory_order_relaxed);
}

// Before a slot's holding deadline moves, with the page locked, answering the time now. A
// deadline that comes earlier (a blocked wait ends) may lie below times readers were answered
// without the lock, which the page does not record: the time is answered here first, so that the
// hold starts there and no later answer is less. A time held until now goes on from here rather
// than jumping over the hold when the deadline moves later.
int64_t AnswerNowBeforeAHoldMoves(Page& p) {
    return NowLocked(p);
}

// A thread that begins or ends a blocked wait runs at `now`. While one of its pacers has held
// the time for less than the grace, the pass is still given its period (a starved pass that
// catches up within the grace keeps every time its period promised). Past the grace, a pass that
// keeps coming back to begin or end waits is not starved but runs long on something the time
// must move for (polling a PLC value until the PLC's next task): the pacer then holds no earlier
// than its allowance past now, as after a beat, and holds again once the thread stops coming
// back for that long.
void SeenRunning(const Page& p, Slot& s, int64_t now) {
    if (s.deadline == kNoDeadline || s.lateSinceRealNs == 0 ||
        RealNs() - s.lateSinceRealNs <= p.blockedGraceRealNs)
        return;
    const int64_t allowed = now > kNoDeadline - s.allowance ? kNoDeadline : now + s.allowance;
    s.deadline = std::max(s.deadline, allowed);
    s.lateSinceRealNs = 0;
}

}  // namespace

bool CreatePage(const std::string& path, double scale, double holdLimitRealMs, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot create the time page " + path + ": " + std::strerror(errno);
        return false;
    }
    Page* page = nullptr;
    if (::ftruncate(fd, sizeof(Page)) == 0)
        page = Map(fd);
    const int mapError = errno;
    ::close(fd);
    if (page == nullptr) {
        error = "cannot map the time page " + path + ": " + std::strerror(mapError);
        return false;
    }
    std::memset(static_cast<void*>(page), 0, sizeof(Page));
    pthread_mutexattr_t attributes;
    ::pthread_mutexattr_init(&attributes);
    ::pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    ::pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    ::pthread_mutex_init(&page->lock, &attributes);
    ::pthread_mutexattr_destroy(&attributes);
    page->scale = scale > 0 ? scale : 1.0;
    page->holdLimitRealNs = static_cast<int64_t>(holdLimitRealMs * 1e6);
    page->blockedGraceRealNs = page->holdLimitRealNs / kBlockedGraceDivisor;
    page->advanceGraceRealNs = page->holdLimitRealNs / kAdvanceGraceDivisor;
    page->baseRealNs = RealNs();
    page->published.scale = page->scale;
    page->published.baseRealNs = page->baseRealNs;
    page->published.earliestDeadline = kNoDeadline;
    page->version = kVersion;
    // The magic last: a process that maps the page early finds it whole or not at all.
    std::atomic_ref<uint32_t>(page->magic).store(kMagic, std::memory_order_release);
    ::setenv(kEnvironmentVariable, path.c_str(), 1);
    std::call_once(gAttach, [] {});
    gPage.store(page, std::memory_order_release);
    return true;
}

bool Active() {
    return CurrentPage() != nullptr;
}

int64_t NowMicros() {
    Page* page = CurrentPage();
    if (page == nullptr)
        return RealNs() / 1000;
    int64_t now = 0;
    double scale = 1.0;
    if (TryNowUnlocked(*page, now, scale))
        return now;
    PageLock lock(*page);
    return NowLocked(*page);
}

double Scale() {
    Page* page = CurrentPage();
    if (page == nullptr)
        return 1.0;
    const Published& in = page->published;
    const uint64_t seq = Load(in.seq, std::memory_order_acquire);
    const double scale = Load(in.scale, std::memory_order_acquire);
    if ((seq & 1) == 0 && Load(in.seq) == seq)
        return scale;
    PageLock lock(*page);
    return page->scale;
}

void SetScale(double scale) {
    Page* page = CurrentPage();
    if (page == nullptr || !(scale > 0.0))
        return;
    const auto apply = [page, scale] {
        PageLock lock(*page);
        page->baseSimUs = NowLocked(*page);
        page->baseRealNs = RealNs();
        page->scale = scale;
    };
    bool rise = false;
    {
        PageLock lock(*page);
        rise = scale > page->scale;
    }
    if (!rise) {
        // A fall (or the same scale) only brings the ends of the waits later.
        apply();
        return;
    }
    longslices::Bar(*page);
    apply();
    longslices::Lift(*page);
}

bool AutoAdvance() {
    Page* page = CurrentPage();
    return page != nullptr && Load(page->autoAdvance) != 0;
}

void SetAutoAdvance(bool on) {
    Page* page = CurrentPage();
    if (page == nullptr)
        return;
    const auto apply = [page, on] {
        PageLock lock(*page);
        page->baseSimUs = NowLocked(*page);
        page->baseRealNs = RealNs();
        Store(page->autoAdvance, on ? 1 : 0, std::memory_order_seq_cst);
    };
    if (!on || AutoAdvance()) {
        apply();
        return;
    }
    // A jump could bring the end of a wait whose long slice began before: they end first.
    longslices::Bar(*page);
    apply();
    longslices::Lift(*page);
}

int64_t RealSliceNanoseconds(int64_t simMicros) {
    Page* page = CurrentPage();
    if (page == nullptr) {
        // No rig: nothing but the real clock can bring the end, so the wait lasts until then.
        const int64_t left = simMicros - RealNs() / 1000;
        if (left <= 0)
            return 0;
        return left > std::numeric_limits<int64_t>::max() / 1000
                   ? std::numeric_limits<int64_t>::max()
                   : std::max<int64_t>(left * 1000, 50000);
    }
    // Read before the scale: a change that comes after it makes the slice a short one.
    const uint32_t epoch = longslices::Epoch(*page);
    double scale = 1.0;
    int64_t now = 0;
    const bool advancing = Load(page->autoAdvance) != 0;
    if (!TryNowUnlocked(*page, now, scale) || (advancing && AdvanceLookDue(*page))) {
        // Held, or the rig's turn for a locked look under auto-advance: the look that finds
        // every thread of the rig waiting makes the time jump.
        PageLock lock(*page);
        now = NowLocked(*page);
        scale = page->scale;
    }
    if (simMicros <= now)
        return 0;
    const double ns = static_cast<double>(simMicros - now) * 1000.0 / scale;
    // A thread of the rig waiting on a condition or event (not woken by a jump) looks again
    // soon: until it has seen that a jump brought its end, it keeps the next jump back.
    if (advancing)
        return static_cast<int64_t>(std::clamp(
            ns, 50e3, BeatsAPacer(*page, ProcessId(), ThreadId()) ? kRigSliceNs : kSliceNs));
    // While auto-advance is off only a rise of the scale can bring a wait's end sooner than the
    // slice computed at the scale in force (a hold only makes it later), and a rise lets every
    // long slice end first (SetScale).
    const int64_t slice = static_cast<int64_t>(std::clamp(ns, 50e3, longslices::kLongSliceNs));
    if (slice <= static_cast<int64_t>(kSliceNs) || longslices::Take(*page, slice, epoch))
        return slice;
    return static_cast<int64_t>(kSliceNs);
}

void SleepUntil(int64_t simMicros) {
    if (NowMicros() >= simMicros)
        return;
    const BlockedWait blocked(simMicros, Awaiting::kTime);
    Page* page = CurrentPage();
    int64_t lastNow = -1;
    int64_t backoff = 0;
    for (;;) {
        // Read before the look at the time: a jump (or the end of a hold) after the look wakes
        // the wait below.
        const uint32_t word = page != nullptr ? Load(page->wakeWord, std::memory_order_acquire) : 0;
        const uint32_t heldWord =
            page != nullptr ? Load(page->heldWakeWord, std::memory_order_acquire) : 0;
        const int64_t now = NowMicros();
        if (now >= simMicros)
            return;
        int64_t ns = RealSliceNanoseconds(simMicros);
        // The time stands still (held for a late pacer): look again less and less often, and be
        // woken when the hold ends.
        const bool standing = now == lastNow;
        if (standing) {
            backoff = std::clamp<int64_t>(backoff * 2, 1000000, 20000000);
            ns = std::max(ns, backoff);
        } else {
            backoff = 0;
        }
        lastNow = now;
        timespec t{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        if (page != nullptr) {
            // Woken by a jump, and while standing by the end of a hold, in any process (a shared
            // futex: no FUTEX_PRIVATE_FLAG).
            uint32_t* futex = standing ? &page->heldWakeWord : &page->wakeWord;
            ::syscall(SYS_futex, futex, FUTEX_WAIT, standing ? heldWord : word, &t, nullptr, 0);
        } else {
            ::nanosleep(&t, nullptr);
        }
    }
}

void RunFreeUntil(int64_t simMicros) {
    Page* page = CurrentPage();
    if (page == nullptr)
        return;
    PageLock lock(*page);
    page->freeUntilSimUs = std::max(page->freeUntilSimUs, simMicros);
    // A hold it ends ends now, for the readers without the lock too.
    NowLocked(*page);
}

// Each pacer slot of one thread of one process (a thread may pace several periods); the caller
// holds the page's lock.
namespace {
template <class Visit>
void ForSlotsOfThread(Page& page, int32_t pid, int32_t tid, Visit&& visit) {
    const int used = std::min(page.slotsUsed, kSlots);
    for (int i = 0; i < used; ++i) {
        Slot& s = page.slots[i];
        if (s.pid == pid && s.tid == tid)
            visit(s);
    }
}

// A free slot made one of the given kind for a thread, holding nothing and in no wait; -1 when
// the page is full. The caller holds the page's lock.
int TakeSlot(Page& page, int32_t kind, const char* name, int32_t pid, int32_t tid) {
    for (int i = 0; i < kSlots; ++i) {
        Slot& s = page.slots[i];
        if (s.pid != 0)
            continue;
        s.kind = kind;
        s.passedOver = 0;
        s.lateSinceRealNs = 0;
        s.checkedRealNs = 0;
        s.deadline = kNoDeadline;
        s.allowance = 0;
        s.blockedUntil = kNotBlocked;
        s.blockedSinceRealNs = 0;
        s.periodWait = 0;
        s.awaiting = kOtherThread;
        Store(s.inFlight, 0);
        CopyName(s.name, name);
        Store(s.tid, tid);
        Store(s.pid, pid);
        Store(page.slotsUsed, std::max(page.slotsUsed, i + 1));
        return i;
    }
    return -1;
}

// Gives back the slot a pacer, a rig thread or an in-flight mark of this process took. With
// auto-advance the threads of the rig left may all wait now, so the time is looked at again.
void ReleaseSlot(int slot) {
    Page* page = CurrentPage();
    if (page == nullptr || slot < 0)
        return;
    PageLock lock(*page);
    Store(page->slots[slot].pid, 0);
    if (Load(page->autoAdvance) != 0)
        NowLocked(*page);
}

// With auto-advance, the wait of a thread that is no part of the rig, with an end: it holds no
// time and does not keep the time from jumping, but its end is one the time may jump to, never
// past (its time-out comes when it is due). Its end frees the slot.
BlockedMark BeginWaitOfAnotherThread(Page& page, int32_t pid, int32_t tid, int64_t untilSimMicros,
                                     Awaiting awaiting) {
    BlockedMark mark;
    if (untilSimMicros == kUntilWoken)
        return mark;
    PageLock lock(page);
    const int slot = TakeSlot(page, kWaitSlot, "wait", pid, tid);
    if (slot < 0)
        return mark;
    Slot& s = page.slots[slot];
    s.blockedUntil = untilSimMicros;
    s.awaiting = static_cast<int32_t>(awaiting);
    s.blockedSinceRealNs = RealNs();
    mark.previous = kNotBlocked;
    mark.previousAwaiting = kFreeWaitSlot;
    mark.marked = true;
    NowLocked(page);
    return mark;
}
}  // namespace

BlockedMark BeginBlockedWait(int64_t untilSimMicros, Awaiting awaiting) {
    BlockedMark mark;
    Page* page = CurrentPage();
    if (page == nullptr)
        return mark;
    const auto pid = ProcessId();
    const int32_t tid = ThreadId();
    if (!BeatsAPacer(*page, pid, tid)) {
        if (Load(page->autoAdvance) != 0)
            return BeginWaitOfAnotherThread(*page, pid, tid, untilSimMicros, awaiting);
        return mark;
    }
    PageLock lock(*page);
    const int64_t now = AnswerNowBeforeAHoldMoves(*page);
    const int64_t real = RealNs();
    ForSlotsOfThread(*page, pid, tid, [&](Slot& s) {
        SeenRunning(*page, s, now);
        if (!mark.marked) {
            mark.previous = s.blockedUntil;
            mark.previousAwaiting = s.awaiting;
            mark.marked = true;
        }
        s.blockedUntil = untilSimMicros;
        s.awaiting = static_cast<int32_t>(awaiting);
        s.blockedSinceRealNs = real;
        s.periodWait = s.periodWait == kPeriodNext && awaiting != Awaiting::kAnswer &&
                               untilSimMicros <= s.deadline
                           ? kInPeriodWait
                           : 0;
    });
    // The last thread of the rig to wait: the time jumps now.
    if (Load(page->autoAdvance) != 0)
        NowLocked(*page);
    return mark;
}

void EndBlockedWait(const BlockedMark& mark) {
    Page* page = CurrentPage();
    if (page == nullptr || !mark.marked)
        return;
    const auto pid = ProcessId();
    const int32_t tid = ThreadId();
    PageLock lock(*page);
    const int64_t now = AnswerNowBeforeAHoldMoves(*page);
    const int64_t real = RealNs();
    ForSlotsOfThread(*page, pid, tid, [&](Slot& s) {
        if (mark.previousAwaiting == kFreeWaitSlot) {
            if (s.kind == kWaitSlot)
                Store(s.pid, 0);
            return;
        }
        SeenRunning(*page, s, now);
        s.blockedUntil = mark.previous;
        s.awaiting = mark.previousAwaiting;
        s.periodWait = 0;
        // An outer wait goes on: its grace starts again (this thread ran).
        s.blockedSinceRealNs = real;
    });
}

Statistics ReadStatistics() {
    Statistics result;
    Page* page = CurrentPage();
    if (page == nullptr)
        return result;
    PageLock lock(*page);
    result.holds = page->holds;
    result.heldRealMs = static_cast<double>(page->heldRealNs) / 1e6;
    result.passedOver = page->passedOver;
    result.blockedSteps = page->blockedSteps;
    result.jumps = page->jumps;
    result.jumpedSimMicros = page->jumpedSimUs;
    result.lastPassedOver = page->lastPassedOver;
    return result;
}

Pacer::Pacer(const char* name, int64_t periodMicros, int64_t allowanceMicros)
    : mPeriod(periodMicros), mAllowance(allowanceMicros) {
    Page* page = CurrentPage();
    if (page == nullptr)
        return;
    PageLock lock(*page);
    const int64_t now = NowLocked(*page);
    for (int i = 0; i < kSlots; ++i) {
        Slot& s = page->slots[i];
        if (s.pid != 0 && ProcessGone(s.pid))
            Store(s.pid, 0);
        if (s.pid == 0) {
            s.kind = kPacerSlot;
            s.passedOver = 0;
            s.lateSinceRealNs = 0;
            s.checkedRealNs = 0;
            s.blockedSinceRealNs = 0;
            s.periodWait = 0;
            s.deadline = now + mPeriod + mAllowance;
            s.allowance = mAllowance;
            s.blockedUntil = kNotBlocked;
            s.awaiting = kOtherThread;
            CopyName(s.name, name);
            Store(s.tid, ThreadId());
            Store(s.pid, ProcessId());
            mSlot = i;
            Store(page->slotsUsed, std::max(page->slotsUsed, i + 1));
            return;
        }
    }
}

Pacer::~Pacer() {
    ReleaseSlot(mSlot);
}

void Pacer::Beat() {
    Page* page = CurrentPage();
    if (page == nullptr || mSlot < 0)
        return;
    PageLock lock(*page);
    Slot& s = page->slots[mSlot];
    s.deadline = NowLocked(*page) + mPeriod + mAllowance;
    s.allowance = mAllowance;
    s.periodWait = kPeriodNext;
    s.passedOver = 0;
    s.lateSinceRealNs = 0;
    const int32_t tid = ThreadId();
    if (s.tid != tid) {
        Store(s.tid, tid);
        s.blockedUntil = kNotBlocked;
        s.awaiting = kOtherThread;
    }
}

void Pacer::Idle() {
    Page* page = CurrentPage();
    if (page == nullptr || mSlot < 0)
        return;
    PageLock lock(*page);
    Slot& s = page->slots[mSlot];
    s.deadline = kNoDeadline;
    s.passedOver = 0;
    s.lateSinceRealNs = 0;
}

RigThread::RigThread(const char* name) {
    Page* page = CurrentPage();
    if (page == nullptr)
        return;
    PageLock lock(*page);
    mSlot = TakeSlot(*page, kRigThreadSlot, name, ProcessId(), ThreadId());
}

RigThread::~RigThread() {
    ReleaseSlot(mSlot);
}

InFlight::InFlight(const char* name) {
    Page* page = CurrentPage();
    if (page == nullptr)
        return;
    PageLock lock(*page);
    mSlot = TakeSlot(*page, kInFlightSlot, name, ProcessId(), 0);
    if (mSlot >= 0)
        page->slots[mSlot].blockedUntil = kUntilWoken;
}

InFlight::~InFlight() {
    ReleaseSlot(mSlot);
}

void InFlight::Mark(bool inFlight) {
    Page* page = CurrentPage();
    if (page == nullptr || mSlot < 0 || inFlight == mMarked)
        return;
    mMarked = inFlight;
    Slot& s = page->slots[mSlot];
    // Without auto-advance the mark means nothing yet: no lock, which every request of a busy
    // link would otherwise take twice.
    if (Load(page->autoAdvance) == 0) {
        Store(s.inFlight, inFlight ? 1 : 0);
        return;
    }
    PageLock lock(*page);
    Store(s.inFlight, inFlight ? 1 : 0);
    // Nothing in flight any more: the threads of the rig may all wait.
    if (!inFlight)
        NowLocked(*page);
}

void Pacer::SetPeriod(int64_t periodMicros, int64_t allowanceMicros) {
    mPeriod = periodMicros;
    mAllowance = allowanceMicros;
}

}  // namespace simtime
