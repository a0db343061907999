#pragma once
// A thread whose body is the virtual Run of the object. Threads start when resumed; stopping is
// cooperative: Terminate asks the body to end (stop flag plus Wake) and joins with a time-out.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class NThread {
public:
    static constexpr size_t kMaxNameLength = 64;
    // How long Terminate waits for the body to notice its stop request.
    static constexpr uint32_t kDefaultTerminateTimeoutMs = 5000;

    // The thread is created suspended: Run begins at the first Resume, once the derived object
    // is complete.
    NThread(int tag, const std::string& name);
    virtual ~NThread();

    NThread(const NThread&) = delete;
    NThread& operator=(const NThread&) = delete;

    // Starts the thread on the first call and returns once its body has begun, so that a stop
    // request from then on is seen by Run. Answers the previous suspend count: 1 when this call
    // started the thread, 0 otherwise.
    int Resume();

    // Asks the body to stop (IsStopRequested becomes true), wakes it and waits for its end.
    // Answers non-zero when the thread has ended within the time-out (or never started).
    int Terminate(uint32_t timeoutMs = kDefaultTerminateTimeoutMs);

    // Waits for the body to return. The plain form waits without limit; the bounded form answers
    // false when the time-out passed first. Both answer true at once for a thread never started.
    bool WaitForEnd();
    bool WaitForEnd(uint32_t timeoutMs);

    bool IsRunning() const;
    bool IsStopRequested() const { return mStopRequested.load(); }

    // Sets the processor affinity mask of the thread; answers the previous mask, 0 on failure or
    // while the thread has not started.
    uint64_t SetAffinity(uint64_t mask);

    // Suspends the calling thread, measured on the program clock.
    static void Sleep(uint32_t milliseconds);

    const std::string& GetName() const { return mName; }
    int GetTag() const { return mTag; }
    // The operating system's id of the thread (0 before it started).
    int32_t GetThreadId() const { return mThreadId.load(); }

protected:
    virtual void Run() = 0;

    // Called by Terminate after the stop flag is set: a body that blocks on a semaphore or a
    // condition releases it here so it can see the flag.
    virtual void Wake() {}

    void RequestStop() { mStopRequested.store(true); }

private:
    void Body();
    void JoinEnded();

    std::string mName;
    int mTag;
    std::mutex mJoinLock;  // guards joining mThread
    std::thread mThread;
    std::atomic<int32_t> mThreadId{0};
    std::atomic<bool> mStopRequested{false};

    // guards mStarted, mEntered, mEnded
    mutable std::mutex mStateLock;
    std::condition_variable mEndedSignal;  // also tells Resume that the body has begun
    bool mStarted = false;
    bool mEntered = false;
    bool mEnded = false;
};

// Runs work(0) … work(parts − 1) at once: part 0 on the calling thread, each other on a thread
// of its own named `name`; returns when every part has returned. The parts share nothing but
// what work guards itself.
void RunInParallel(size_t parts, const std::function<void(size_t)>& work, const std::string& name);
