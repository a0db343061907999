/*
 * Hands frames from many threads to one connection's thread: producers append under the lock and
 * then wake it, and it swaps the whole backlog out in one step.
 */
#include "platform/rac/RacPeer.h"

namespace racsim {

Peer::Peer(int id) : mId(id) {}

void Peer::Queue(const std::vector<uint8_t>& frame) {
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (mOverflowed)
            return;
        if (mQueued.size() + frame.size() > kMaxQueued) {
            // An overflow is final: the backlog is discarded, later frames are ignored, and the
            // wake below lets the connection's thread notice.
            mOverflowed = true;
            mQueued.clear();
        } else {
            mQueued.insert(mQueued.end(), frame.begin(), frame.end());
        }
    }
    mWake.Wake();
}

void Peer::TakeQueued(std::vector<uint8_t>& out) {
    std::lock_guard<std::mutex> lock(mLock);
    out.swap(mQueued);
    mQueued.clear();
}

void Peer::Drop() {
    {
        std::lock_guard<std::mutex> lock(mLock);
        mDropped = true;
    }
    mWake.Wake();
}

bool Peer::Overflowed() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mOverflowed;
}

bool Peer::Dropped() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mDropped;
}

}  // namespace racsim
