/*
 * Publishes a raised error at once when mSync is 0, else queues it; SyncWritten publishes nothing
 * itself, so queued errors wait for Step.
 */
#include "platform/plcsim/ErrorQueue.h"

namespace plcsim {

void ErrorQueue::Publish(const PlcError& error) {
    mCurrent = error;
    mSync = 1;
    mErrorState = true;
}

void ErrorQueue::Raise(const PlcError& error) {
    if (mSync == 0) {
        Publish(error);
        return;
    }
    if (mQueue.size() == kMaxQueued)
        mQueue.pop_front();
    mQueue.push_back(error);
}

void ErrorQueue::SyncWritten(int32_t value) {
    // Repeated zeros leave the count alone.
    if (mSync == 1 && value == 0)
        ++mTaken;
    mSync = value;
}

void ErrorQueue::Step() {
    if (mSync == 0 && !mQueue.empty()) {
        Publish(mQueue.front());
        mQueue.pop_front();
    }
}

void ErrorQueue::Acknowledge() {
    mErrorState = false;
    // mSync and mCurrent stay, so an error already published can still be taken and counted.
    mQueue.clear();
}

void ErrorQueue::Reset() {
    *this = ErrorQueue();
}

}  // namespace plcsim
