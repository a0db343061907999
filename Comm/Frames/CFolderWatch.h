#pragma once
// Watches the folders of a tree for changes (inotify), so that what was read of them can be kept
// until something under them changes. The folders to watch are given one by one, as a walk of
// the tree meets them; an event names the folder in which an entry was added, removed, renamed,
// written or changed. Whenever the watch cannot tell what changed (its queue overflowed, a
// folder could not be watched, a watched folder was moved or removed, inotify is missing), it
// says so, and the whole tree must be looked at again.
//
// Not thread-safe: its owner guards it.

#include <string>
#include <unordered_map>
#include <unordered_set>

class CFolderWatch {
public:
    CFolderWatch();
    ~CFolderWatch();
    CFolderWatch(const CFolderWatch&) = delete;
    CFolderWatch& operator=(const CFolderWatch&) = delete;

    // Stops watching every folder and forgets what happened (another tree, or a fresh start).
    void Reset();
    // Watches the folder itself (not the folders below it); false when it cannot be watched,
    // which loses track. `unchanged` tells whether it was watched already, with no change since.
    bool Watch(const std::string& folder, bool& unchanged);
    // Takes the events that arrived since the last call: adds the folders in which something
    // changed. Answers false when the watch lost track since the last call (or cannot watch at
    // all); it then watches on for the folders given again.
    bool TakeChanges(std::unordered_set<std::string>& changed);

private:
    void Read();

    int mFd;
    // Folders by watch descriptor and back.
    std::unordered_map<int, std::string> mFolders;
    std::unordered_map<std::string, int> mDescriptors;
    // Folders with events not yet taken, and whether track was lost since the last take.
    std::unordered_set<std::string> mChanged;
    bool mLost = true;
};
