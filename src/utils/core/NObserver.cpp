#include "src/utils/core/NObserver.h"

#include <algorithm>
#include <mutex>

void NObservable::Attach(NObserver* observer) {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    if (!mObservers) {
        mObservers = std::make_unique<List>();
    }
    mObservers->entries.push_back({mObservers->nextSerial++, observer});
}

void NObservable::Detach(NObserver* observer) {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    if (!mObservers) {
        return;
    }
    std::vector<Entry>& entries = mObservers->entries;
    auto it = std::find_if(entries.begin(), entries.end(),
                           [observer](const Entry& e) { return e.observer == observer; });
    if (it != entries.end()) {
        entries.erase(it);
    }
}

void NObservable::SetChanged(bool changed, NHint hint) {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    mChanged = changed;
    mHint = hint;
}

bool NObservable::HasChanged() const {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    return mChanged;
}

NHint NObservable::GetHint() const {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    return mHint;
}

void NObservable::ClearHint() {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    mHint = 0;
}

size_t NObservable::GetObserverCount() const {
    std::lock_guard<NUtils::NSmallMutex> guard(mLock);
    return mObservers ? mObservers->entries.size() : 0;
}

void NObservable::NotifyObservers(NObservable* source, NHint hint) {
    uint64_t lastCalled = 0;
    {
        std::lock_guard<NUtils::NSmallMutex> guard(mLock);
        if (!mChanged) {
            return;
        }
        mChanged = false;
        if (!mObservers) {
            return;
        }
    }
    // Walk the live list in attach order, by serial number, so that changes of the list made
    // by an observer during the pass never skip or repeat another observer. The lock is not
    // held while an observer runs. The list, once made, lives as long as the subject.
    for (;;) {
        NObserver* next = nullptr;
        bool found = false;
        {
            std::lock_guard<NUtils::NSmallMutex> guard(mLock);
            for (const Entry& e : mObservers->entries) {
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
