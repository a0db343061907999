#pragma once
// The job session: the current job, the jobs waiting to become it, and the one rule by which the
// screens and a cycle share them: the job is handed over, never shared. The screen edits the
// current job; Start hands it to the cycle (from then until the cycle has ended, only the
// cycle's threads touch it); the cycle's end hands it back. A queued job becomes the current job
// through the temporary folder's "nextjob.xml" (the job files' LoadNextJob), never by swapping
// pointers, so the current job object stays the same for everything that holds it.
//
// Made and used on the GUI thread; the hand-over state is atomic so that a cycle's observer may
// ask for it from its own thread.

#include <atomic>
#include <deque>
#include <memory>

class NJob;

// The program's current job and queue under the names the cycle side and the tests still use:
// the job of the session a job screen publishes, and the queue the program's session is made
// over. New code reaches both through the screen context's session.
extern NJob* gJob;
extern std::deque<std::shared_ptr<NJob>> gJobQueue;

class TJobSession {
public:
    using TQueue = std::deque<std::shared_ptr<NJob>>;

    // A session with a fresh, empty job, over the queue given (kept, not owned; it outlives
    // the session), or over a queue of its own.
    explicit TJobSession(TQueue* queue = nullptr);
    ~TJobSession();
    TJobSession(const TJobSession&) = delete;
    TJobSession& operator=(const TJobSession&) = delete;

    // The current job; always there, the same object for the session's life.
    NJob& Job() const { return *mJob; }
    // The current job for editing: null while a cycle holds it.
    NJob* Edit() const { return IsWithCycle() ? nullptr : mJob.get(); }
    TQueue& Queue() const { return *mQueue; }

    // Start: the job goes to the cycle. False when a cycle holds it already.
    bool HandToCycle();
    // The cycle has ended: the job comes back to the screens. False when no cycle held it.
    bool TakeBack();
    bool IsWithCycle() const { return mWithCycle.load(); }

    // The program's queue (gJobQueue), for the program's session.
    static TQueue& ProgramQueue();
    // The current job becomes gJob; Withdraw clears gJob when it is still this session's job.
    void Publish();
    void Withdraw();

private:
    std::unique_ptr<NJob> mJob;
    std::unique_ptr<TQueue> mOwnQueue;
    TQueue* mQueue;
    std::atomic<bool> mWithCycle{false};
};
