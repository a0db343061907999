#pragma once
// Links between the terminal's variables and their remote watchers (the connections that want to
// hear of every change). Both sides keep a list of the other; the links are undone from either
// side, and destroying a variable makes every watcher forget it.
//
// All links of the program share one lock (GetLinkLock). Notification holds it while it calls
// the watchers, so a connection that detaches itself (when it goes away) is never called
// afterwards.

#include <cstdint>
#include <mutex>
#include <vector>

namespace NUtils {

class NTerminalBinaryCommand_SET;
class NTerminalEventMessage;
class NTerminalEventObserver;

class NTerminalEventObservable {
public:
    NTerminalEventObservable() = default;
    // Every watcher forgets this observable, then the list is cleared.
    virtual ~NTerminalEventObservable();

    NTerminalEventObservable(const NTerminalEventObservable&) = delete;
    NTerminalEventObservable& operator=(const NTerminalEventObservable&) = delete;

    // The lock of every watcher list and every watcher's list of observables. Recursive: the two
    // sides call each other back while linking, and a watcher may unlink while it is told.
    static std::recursive_mutex& GetLinkLock();

    // Links both sides; nothing when already linked.
    void Attach(NTerminalEventObserver* watcher);
    // Unlinks both sides; nothing when not linked.
    void Detach(NTerminalEventObserver* watcher);
    bool IsAttached(const NTerminalEventObserver* watcher) const;
    int GetWatcherCount() const;

    // Tells every watcher, in list order, whose identifier is not the excluded one.
    void NotifyTextEvent(const NTerminalEventMessage& message, int32_t excludedId);
    void NotifyBinaryEvent(NTerminalBinaryCommand_SET& packet, int32_t excludedId);

private:
    friend class NTerminalEventObserver;
    static void Unlink(NTerminalEventObservable* observable, NTerminalEventObserver* watcher);

    // guarded by the link lock
    std::vector<NTerminalEventObserver*> mWatchers;
};

class NTerminalEventObserver {
public:
    explicit NTerminalEventObserver(int32_t id) : mId(id) {}
    // Unlinks itself from every observable it is linked to. A derived watcher calls DetachAll in
    // its own destructor, so that no change reaches it once its own part is gone.
    virtual ~NTerminalEventObserver();

    NTerminalEventObserver(const NTerminalEventObserver&) = delete;
    NTerminalEventObserver& operator=(const NTerminalEventObserver&) = delete;

    // The number of the connection this watcher stands for.
    int32_t GetId() const { return mId; }

    void Attach(NTerminalEventObservable* observable);
    void Detach(NTerminalEventObservable* observable);
    bool IsAttached(const NTerminalEventObservable* observable) const;
    // Unlinks from every observable.
    void DetachAll();

    // A change, as an event line for a text connection and as a SET packet for a binary one.
    // Called with the link lock held.
    virtual void OnTextEvent(const NTerminalEventMessage& message) = 0;
    virtual void OnBinaryEvent(NTerminalBinaryCommand_SET& packet) = 0;

private:
    friend class NTerminalEventObservable;

    const int32_t mId;
    // guarded by the link lock
    std::vector<NTerminalEventObservable*> mObservables;
};

}  // namespace NUtils
