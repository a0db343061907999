#pragma once
// The hand-over between a phase that waits on the planning thread for the machine (probe data,
// the operator's go-ahead) and the machine cycle's thread that ends the wait. The wait has no
// time-out; the owner's stop cancels it, and a cancelled wait never blocks again, so a stop that
// comes before the wait is not lost.

#include <atomic>

#include "src/utils/core/NSemaphore.h"

class NMachineWait {
public:
    // Planning thread. Answers false when the wait was cancelled instead of released.
    bool Wait() {
        if (mCancelled.load()) {
            return false;
        }
        mSignal.Wait();
        return !mCancelled.load();
    }
    // Machine cycle's thread. A release before the wait lets the wait pass at once; a second
    // release while one is pending has no effect.
    void Release() { mSignal.Release(); }
    // Any thread.
    void Cancel() {
        mCancelled.store(true);
        mSignal.Release();
    }
    bool IsCancelled() const { return mCancelled.load(); }

private:
    NSemaphore mSignal{"", 0, 1};
    std::atomic<bool> mCancelled{false};
};
