/*
 * Runs a derived class's Run on a thread of its own and tracks it with mStarted, mEntered and
 * mEnded, all under mStateLock. Resume starts it, Body carries it through, and mEndedSignal
 * announces both its entry and its end. Waiting for the end also joins the thread. RunInParallel
 * builds on this to share work between the caller and helper threads.
 */
#include "src/utils/core/NThread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "src/utils/core/NClock.h"

NThread::NThread(int tag, const std::string& name)
    : mName(name.substr(0, kMaxNameLength)), mTag(tag) {}

NThread::~NThread() {
    if (!mThread.joinable()) {
        return;
    }
    // Joins a thread that has already ended, leaving nothing to detach.
    if (!WaitForEnd(0)) {
        // The owner did not stop its thread before destroying it; nothing safe is left to do
        // but let it go.
        std::fprintf(stderr, "NThread: thread \"%s\" destroyed while running\n", mName.c_str());
        mThread.detach();
    }
}

int NThread::Resume() {
    std::unique_lock<std::mutex> guard(mStateLock);
    // Stays true after the end too, so an object runs its thread once at most.
    if (mStarted) {
        return 0;
    }
    mStarted = true;
    mThread = std::thread([this] { Body(); });
    // A thread not yet scheduled when its owner stops it would otherwise outlive a bounded
    // Terminate and begin on a destroyed object.
    mEndedSignal.wait(guard, [this] { return mEntered; });
    return 1;
}

void NThread::Body() {
    {
        std::lock_guard<std::mutex> guard(mStateLock);
        mThreadId.store(static_cast<int32_t>(::syscall(SYS_gettid)));
        mEntered = true;
        mEndedSignal.notify_all();
    }
    // Linux keeps 15 characters of a thread's name.
    const std::string shortName = mName.substr(0, 15);
    ::pthread_setname_np(::pthread_self(), shortName.c_str());
    // An exception leaving a std::thread's function would end the whole program.
    try {
        Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "NThread: thread \"%s\" ended by an exception: %s\n", mName.c_str(),
                     e.what());
    } catch (...) {
        std::fprintf(stderr, "NThread: thread \"%s\" ended by an exception\n", mName.c_str());
    }
    std::lock_guard<std::mutex> guard(mStateLock);
    mEnded = true;
    mEndedSignal.notify_all();
}

// Answers 0 when the thread still runs at the time limit; it is then not joined, and the caller
// may wait again.
int NThread::Terminate(uint32_t timeoutMs) {
    RequestStop();
    Wake();
    return WaitForEnd(timeoutMs) ? 1 : 0;
}

// Not to be called from the thread itself: mEnded is set only after Run returns. A thread never
// resumed counts as ended.
bool NThread::WaitForEnd() {
    {
        std::unique_lock<std::mutex> guard(mStateLock);
        mEndedSignal.wait(guard, [this] { return !mStarted || mEnded; });
    }
    JoinEnded();
    return true;
}

void NThread::JoinEnded() {
    // Two waiters may arrive together; the second then finds the thread no longer joinable. The id
    // check keeps a thread from joining itself.
    std::lock_guard<std::mutex> guard(mJoinLock);
    if (mThread.joinable() && mThread.get_id() != std::this_thread::get_id()) {
        mThread.join();
    }
}

bool NThread::WaitForEnd(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> guard(mStateLock);
    if (!NUtils::NClock::WaitFor(mEndedSignal, guard, timeoutMs,
                                 [this] { return !mStarted || mEnded; })) {
        return false;
    }
    // Released first so that a join doesn't hold up IsRunning and other users of the state.
    guard.unlock();
    JoinEnded();
    return true;
}

bool NThread::IsRunning() const {
    std::lock_guard<std::mutex> guard(mStateLock);
    return mStarted && !mEnded;
}

// Bit n stands for CPU n, so mask 5 means CPUs 0 and 2. Answers the previous mask, or 0 on
// failure.
uint64_t NThread::SetAffinity(uint64_t mask) {
    std::lock_guard<std::mutex> guard(mStateLock);
    // A thread that hasn't ended can't have been joined, so its handle stays valid while the lock
    // is held.
    if (!mStarted || mEnded) {
        return 0;
    }
    const pthread_t handle = mThread.native_handle();
    cpu_set_t previous;
    CPU_ZERO(&previous);
    if (::pthread_getaffinity_np(handle, sizeof(previous), &previous) != 0) {
        return 0;
    }
    cpu_set_t wanted;
    CPU_ZERO(&wanted);
    for (int cpu = 0; cpu < 64; ++cpu) {
        if (mask & (uint64_t{1} << cpu)) {
            CPU_SET(cpu, &wanted);
        }
    }
    if (::pthread_setaffinity_np(handle, sizeof(wanted), &wanted) != 0) {
        return 0;
    }
    uint64_t old = 0;
    for (int cpu = 0; cpu < 64; ++cpu) {
        if (CPU_ISSET(cpu, &previous)) {
            old |= uint64_t{1} << cpu;
        }
    }
    return old;
}

void NThread::Sleep(uint32_t milliseconds) {
    NUtils::NClock::Sleep(milliseconds);
}

namespace {

// One part of a parallel run.
class PartThread : public NThread {
public:
    PartThread(const std::string& name, std::function<void()> work)
        : NThread(0, name), mWork(std::move(work)) {}
    // Must wait here, not in the base destructor: mWork would be destroyed by then while Run may
    // still use it.
    ~PartThread() override { WaitForEnd(); }

protected:
    void Run() override { mWork(); }

private:
    std::function<void()> mWork;
};

}  // namespace

// With 4 parts, three threads take 1 to 3 and the caller takes 0; with 0 parts nothing runs. An
// exception in part 0 reaches the caller, those in other parts are only logged by Body. The
// threads refer to work by reference, so they must end before this returns.
void RunInParallel(size_t parts, const std::function<void(size_t)>& work, const std::string& name) {
    std::vector<std::unique_ptr<PartThread>> threads;
    for (size_t part = 1; part < parts; ++part) {
        threads.push_back(std::make_unique<PartThread>(name, [&work, part] { work(part); }));
        threads.back()->Resume();
    }
    if (parts > 0) {
        work(0);
    }
    threads.clear();  // each waits for its thread
}
