#pragma once
// The subject-observer pair through which parts, cycles, parameters and streams report changes.
// Notification runs synchronously on the notifying thread; an observer that touches the screens
// hands the event on to the screen's thread first.

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "src/utils/core/NSmallMutex.h"

class NObservable;

// A notification code. Pointer-sized, since some subjects pass an object's identity in it.
using NHint = std::intptr_t;

class NObserver {
public:
    virtual void Update(NObservable* source, NHint hint) = 0;

protected:
    ~NObserver() = default;
};

class NObservable {
public:
    NObservable() = default;
    virtual ~NObservable() = default;

    NObservable(const NObservable&) = delete;
    NObservable& operator=(const NObservable&) = delete;

    // Appends the observer; the same observer may stand in the list more than once.
    void Attach(NObserver* observer);
    // Removes the first entry of the observer; nothing when it is not attached. A pass on
    // another thread that picked the observer up before may still be calling it.
    void Detach(NObserver* observer);
    // Detach, and when that was the observer's last entry, waits until no other thread is still
    // inside its Update from this subject, so the caller may destroy the observer on return. A
    // call on the detaching thread itself (an observer detaching from within its own Update) is
    // not waited for. Only for an observer whose Update never waits for the detaching thread.
    void DetachAndWait(NObserver* observer);

    void SetChanged(bool changed, NHint hint);
    bool HasChanged() const;
    NHint GetHint() const;
    void ClearHint();

    // When the changed flag is set, clears it and calls every observer in list order with the
    // given source and hint. Observers may attach and detach during the pass: one detached before
    // its turn is not called, one attached during the pass is called after the others.
    void NotifyObservers(NObservable* source, NHint hint);
    void Notify(NHint hint) { NotifyObservers(this, hint); }
    void NotifyAll() { Notify(0); }

    size_t GetObserverCount() const;
    NObservable* GetSubject() { return this; }

private:
    struct Entry {
        uint64_t serial;
        NObserver* observer;
    };
    // An Update running now, and on which thread.
    struct Call {
        NObserver* observer;
        std::thread::id thread;
    };
    struct List {
        std::vector<Entry> entries;
        uint64_t nextSerial = 1;
        std::vector<Call> calls;
        // Detaching threads waiting for a call to end; a call that ends while one waits bumps
        // callsEnded and wakes them.
        uint32_t detachWaiters = 0;
        std::atomic<uint32_t> callsEnded{0};
    };

    // Removes the first entry; true when it was the observer's last. Called under mLock.
    bool RemoveEntry(NObserver* observer);
    bool IsCalledElsewhere(NObserver* observer) const;
    void EndCall(NObserver* observer);

    // guards every member below
    mutable NUtils::NSmallMutex mLock;
    bool mChanged = false;
    NHint mHint = 0;
    // Made at the first Attach and kept: most subjects (a catalogue's hundreds of thousands of
    // parameters) are never observed, and an empty subject then costs one pointer.
    std::unique_ptr<List> mObservers;
};
