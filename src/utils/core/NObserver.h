#pragma once
// The subject-observer pair through which parts, cycles, parameters and streams report changes.
// Notification runs synchronously on the notifying thread; an observer that touches the screens
// hands the event on to the screen's thread first.

#include <cstdint>
#include <memory>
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
    // Removes the first entry of the observer; nothing when it is not attached.
    void Detach(NObserver* observer);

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
    struct List {
        std::vector<Entry> entries;
        uint64_t nextSerial = 1;
    };

    // guards every member below
    mutable NUtils::NSmallMutex mLock;
    bool mChanged = false;
    NHint mHint = 0;
    // Made at the first Attach and kept: most subjects (a catalogue's hundreds of thousands of
    // parameters) are never observed, and an empty subject then costs one pointer.
    std::unique_ptr<List> mObservers;
};
