#include "src/utils/core/NObserver.h"

#include <algorithm>

void NObservable::Attach(NObserver* observer) {
    std::lock_guard<std::mutex> guard(mLock);
    mObservers.push_back({mNextSerial++, observer});
}

void NObservable::Detach(NObserver* observer) {
    std::lock_guard<std::mutex> guard(mLock);
    auto it = std::find_if(mObservers.begin(), mObservers.end(),
                           [observer](const Entry& e) { return e.observer == observer; });
    if (it != mObservers.end()) {
        mObservers.erase(it);
    }
}

void NObservable::SetChanged(bool changed, NHint hint) {
    std::lock_guard<std::mutex> guard(mLock);
    mChanged = changed;
    mHint = hint;
}

bool NObservable::HasChanged() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mChanged;
}

NHint NObservable::GetHint() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mHint;
}

void NObservable::ClearHint() {
    std::lock_guard<std::mutex> guard(mLock);
    mHint = 0;
}

size_t NObservable::GetObserverCount() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mObservers.size();
}

void NObservable::NotifyObservers(NObservable* source, NHint hint) {
    uint64_t lastCalled = 0;
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (!mChanged) {
            return;
        }
        mChanged = false;
    }
    // Walk the live list in attach order, by serial number, so that changes of the list made
    // by an observer during the pass never skip or repeat another observer. The lock is not
    // held while an observer runs.
    for (;;) {
        NObserver* next = nullptr;
        bool found = false;
        {
            std::lock_guard<std::mutex> guard(mLock);
            for (const Entry& e : mObservers) {
                if (e.serial > lastCalled) {
                    next = e.observer;
                    lastCalled = e.serial;
                    found = true;
                    break;
                }
            }
        }
        if (!found) {
            return;
        }
        // A null entry (Attach does not check) is passed over; the observers after it are
        // still told.
        if (next != nullptr) {
            next->Update(source, hint);
        }
    }
}
