#pragma once
// The PLC's error hand-over: one error at a time in BRError, announced by BRErrorSync = 1 and
// taken by the server writing it back to 0; errors raised meanwhile wait in a queue of 16 (the
// oldest goes when it is full).

#include <cstdint>
#include <deque>
#include <string>

namespace plcsim {

struct PlcError {
    int32_t number = 0;
    int32_t source = 0;
    std::string text;
};

class ErrorQueue {
public:
    static constexpr size_t kMaxQueued = 16;

    void Raise(const PlcError& error);
    // The server wrote BRErrorSync.
    void SyncWritten(int32_t value);
    // Once per task: the next queued error goes out when the last one was taken.
    void Step();
    // Request 0: the error state ends and errors not yet sent are dropped.
    void Acknowledge();
    void Reset();

    int32_t Sync() const { return mSync; }
    bool ErrorState() const { return mErrorState; }
    const PlcError& Current() const { return mCurrent; }
    size_t Queued() const { return mQueue.size(); }
    // Counts the errors taken by the server (its write of 0 after a 1).
    uint64_t Taken() const { return mTaken; }

private:
    void Publish(const PlcError& error);

    int32_t mSync = 0;
    bool mErrorState = false;
    PlcError mCurrent;
    std::deque<PlcError> mQueue;
    uint64_t mTaken = 0;
};

}  // namespace plcsim
