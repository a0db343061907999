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
    RemoveEntry(observer);
}

void NObservable::DetachAndWait(NObserver* observer) {
    std::unique_lock<NUtils::NSmallMutex> lock(mLock);
    if (!RemoveEntry(observer)) {
        return;
    }
    // No pass picks the observer up any more; one that already has may still be inside its
    // Update on another thread, and the caller is about to let the observer go.
    while (IsCalledElsewhere(observer)) {
        const uint32_t ended = mObservers->callsEnded.load();
        ++mObservers->detachWaiters;
        lock.unlock();
        mObservers->callsEnded.wait(ended);
        lock.lock();
        --mObservers->detachWaiters;
    }
}

bool NObservable::RemoveEntry(NObserver* observer) {
    if (!mObservers) {
        return false;
    }
    std::vector<Entry>& entries = mObservers->entries;
    auto it = std::find_if(entries.begin(), entries.end(),
                           [observer](const Entry& e) { return e.observer == observer; });
    if (it == entries.end()) {
        return false;
    }
    entries.erase(it);
    return std::none_of(entries.begin(), entries.end(),
                        [observer](const Entry& e) { return e.observer == observer; });
}

bool NObservable::IsCalledElsewhere(NObserver* observer) const {
    const std::thread::id self = std::this_thread::get_id();
    return std::any_of(
        mObservers->calls.begin(), mObservers->calls.end(),
        [observer, self](const Call& c) { return c.observer == observer && c.thread != self; });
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
    // held while an observer runs; the call is recorded, so a DetachAndWait on another thread
    // waits for it. The list, once made, lives as long as the subject.
    const std::thread::id self = std::this_thread::get_id();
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
            // A null entry (Attach does not check) is passed over; the observers after it are
            // still told.
            if (next != nullptr) {
                mObservers->calls.push_back({next, self});
            }
        }
        if (!found) {
            return;
        }
        if (next == nullptr) {
            continue;
        }
        // Ends the call's record even when Update throws, or a later DetachAndWait would wait for
        // a call that never ends.
        struct CallEnd {
            NObservable& subject;
            NObserver* observer;
            ~CallEnd() { subject.EndCall(observer); }
        } end{*this, next};
        next->Update(source, hint);
    }
}

void NObservable::EndCall(NObserver* observer) {
    const std::thread::id self = std::this_thread::get_id();
    bool wake = false;
    {
        std::lock_guard<NUtils::NSmallMutex> guard(mLock);
        std::vector<Call>& calls = mObservers->calls;
        auto it = std::find_if(calls.begin(), calls.end(), [observer, self](const Call& c) {
            return c.observer == observer && c.thread == self;
        });
        if (it != calls.end()) {
            calls.erase(it);
        }
        if (mObservers->detachWaiters > 0) {
            mObservers->callsEnded.fetch_add(1);
            wake = true;
        }
    }
    if (wake) {
        mObservers->callsEnded.notify_all();
    }
}
