#pragma once
// One instance of the program per data folder: an exclusive flock on "Tarvo.lock" there, held
// for the life of the process. The kernel lets it go when the process ends, however it ends.

#include <string>

class TInstanceLock {
public:
    static constexpr const char* kFileName = "Tarvo.lock";

    // Tries to take the lock; IsHeld tells whether it was taken.
    explicit TInstanceLock(const std::string& dataFolder);
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    bool IsHeld() const { return mFd >= 0; }

private:
    int mFd = -1;
};
