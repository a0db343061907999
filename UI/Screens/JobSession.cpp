#include "UI/Screens/JobSession.h"

#include "src/job/NJob.h"

TJobSession::TJobSession(TQueue* queue) : mJob(std::make_unique<NJob>()), mQueue(queue) {
    if (mQueue == nullptr) {
        mOwnQueue = std::make_unique<TQueue>();
        mQueue = mOwnQueue.get();
    }
}

TJobSession::~TJobSession() = default;

bool TJobSession::HandToCycle() {
    bool expected = false;
    return mWithCycle.compare_exchange_strong(expected, true);
}

bool TJobSession::TakeBack() {
    bool expected = true;
    return mWithCycle.compare_exchange_strong(expected, false);
}
