#include "src/utils/terminal/NTerminalEvents.h"

#include <algorithm>

namespace NUtils {

// ---- NTerminalEventObservable ----

// Undoes a link on both sides at once. Undoing one side only would leave the other holding a
// pointer that outlives its target (a variable deleted while a connection still lists it).
void NTerminalEventObservable::Unlink(NTerminalEventObservable* observable,
                                      NTerminalEventObserver* watcher) {
    if (observable == nullptr || watcher == nullptr) {
        return;
    }
    auto& watchers = observable->mWatchers;
    auto w = std::find(watchers.begin(), watchers.end(), watcher);
    if (w != watchers.end()) {
        watchers.erase(w);
    }
    auto& observables = watcher->mObservables;
    auto o = std::find(observables.begin(), observables.end(), observable);
    if (o != observables.end()) {
        observables.erase(o);
    }
}

std::recursive_mutex& NTerminalEventObservable::GetLinkLock() {
    static std::recursive_mutex lock;
    return lock;
}

NTerminalEventObservable::~NTerminalEventObservable() {
    std::lock_guard<std::recursive_mutex> guard(GetLinkLock());
    while (!mWatchers.empty()) {
        Unlink(this, mWatchers.back());
    }
}

void NTerminalEventObservable::Attach(NTerminalEventObserver* watcher) {
    std::lock_guard<std::recursive_mutex> guard(GetLinkLock());
    if (watcher == nullptr || IsAttached(watcher)) {
        return;
    }
    mWatchers.push_back(watcher);
    watcher->Attach(this);
}

void NTerminalEventObservable::Detach(NTerminalEventObserver* watcher) {
    std::lock_guard<std::recursive_mutex> guard(GetLinkLock());
    Unlink(this, watcher);
}

bool NTerminalEventObservable::IsAttached(const NTerminalEventObserver* watcher) const {
    std::lock_guard<std::recursive_mutex> guard(GetLinkLock());
    return std::find(mWatchers.begin(), mWatchers.end(), watcher) != mWatchers.end();
}

int NTerminalEventObservable::GetWatcherCount() const {
    std::lock_guard<std::recursive_mutex> guard(GetLinkLock());
    return static_cast<int>(mWatchers.size());
}

void NTerminalEventObservable::NotifyTextEvent(const NTerminalEventMessage& message,
                                               int32_t excludedId) {
    std::lock_guard<std::recursive_mutex> guard(GetLinkLock());
    // By index: a watcher may unlink itself while it is told.
    for (size_t i = 0; i < mWatchers.size(); ++i) {
        if (mWatchers[i]->GetId() != excludedId) {
            mWatchers[i]->OnTextEvent(message);
        }
    }
}

void NTerminalEventObservable::NotifyBinaryEvent(NTerminalBinaryCommand_SET& packet,
                                                 int32_t excludedId) {
    std::lock_guard<std::recursive_mutex> guard(GetLinkLock());
    for (size_t i = 0; i < mWatchers.size(); ++i) {
        if (mWatchers[i]->GetId() != excludedId) {
            mWatchers[i]->OnBinaryEvent(packet);
        }
    }
}

// ---- NTerminalEventObserver ----

NTerminalEventObserver::~NTerminalEventObserver() {
    DetachAll();
}

void NTerminalEventObserver::Attach(NTerminalEventObservable* observable) {
    std::lock_guard<std::recursive_mutex> guard(NTerminalEventObservable::GetLinkLock());
    if (observable == nullptr || IsAttached(observable)) {
        return;
    }
    mObservables.push_back(observable);
    observable->Attach(this);
}

void NTerminalEventObserver::Detach(NTerminalEventObservable* observable) {
    std::lock_guard<std::recursive_mutex> guard(NTerminalEventObservable::GetLinkLock());
    NTerminalEventObservable::Unlink(observable, this);
}

bool NTerminalEventObserver::IsAttached(const NTerminalEventObservable* observable) const {
    std::lock_guard<std::recursive_mutex> guard(NTerminalEventObservable::GetLinkLock());
    return std::find(mObservables.begin(), mObservables.end(), observable) != mObservables.end();
}

void NTerminalEventObserver::DetachAll() {
    std::lock_guard<std::recursive_mutex> guard(NTerminalEventObservable::GetLinkLock());
    while (!mObservables.empty()) {
        NTerminalEventObservable::Unlink(mObservables.back(), this);
    }
}

}  // namespace NUtils
