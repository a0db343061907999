/*
 * Guards one job with an atomic flag that says whether a cycle holds it, and publishes that job
 * through gJob.
 */
#include "UI/Screens/JobSession.h"

#include "src/job/NJob.h"

NJob* gJob = nullptr;
std::deque<std::shared_ptr<NJob>> gJobQueue;

TJobSession::TJobSession(TQueue* queue) : mJob(std::make_unique<NJob>()), mQueue(queue) {
    if (mQueue == nullptr) {
        mOwnQueue = std::make_unique<TQueue>();
        mQueue = mOwnQueue.get();
    }
}

TJobSession::~TJobSession() = default;

// Test and set are one atomic step, so of two simultaneous starts only one gets true.
bool TJobSession::HandToCycle() {
    bool expected = false;
    return mWithCycle.compare_exchange_strong(expected, true);
}

bool TJobSession::TakeBack() {
    bool expected = true;
    return mWithCycle.compare_exchange_strong(expected, false);
}

TJobSession::TQueue& TJobSession::ProgramQueue() {
    return gJobQueue;
}

void TJobSession::Publish() {
    gJob = mJob.get();
}

void TJobSession::Withdraw() {
    // Another session may have published since; its job stays.
    if (gJob == mJob.get()) {
        gJob = nullptr;
    }
}
