#pragma once
// The sending side of one automation connection of racsim. Any thread queues frames for it (a
// SET of one client notifies the others); only the connection's own thread writes them to the
// socket, without blocking, so a client that stops reading never holds up racsim: once its
// queue passes the bound the connection is closed instead.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/pvi/wire/WireSocket.h"

namespace racsim {

class Peer {
public:
    static constexpr size_t kMaxQueued = 1024 * 1024;

    explicit Peer(int id);
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    int Id() const { return mId; }
    // Readable when frames were queued or the connection is to be dropped.
    int WakeFd() const { return mWake.ReadFd(); }
    void Queue(const std::vector<uint8_t>& frame);
    // Takes what is queued into out, which the connection's thread has sent in full.
    void TakeQueued(std::vector<uint8_t>& out);
    // Asks the connection's thread to close the connection.
    void Drop();
    bool Overflowed() const;
    bool Dropped() const;
    // Empties the wake descriptor.
    void DrainWake() const { mWake.Drain(); }

private:
    const int mId;
    wire::WakePipe mWake;
    // guards mQueued, mOverflowed, mDropped
    mutable std::mutex mLock;
    std::vector<uint8_t> mQueued;
    bool mOverflowed = false;
    bool mDropped = false;
};

}  // namespace racsim
