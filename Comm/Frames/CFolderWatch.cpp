#include "Comm/Frames/CFolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                             IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                             IN_ONLYDIR | IN_DONT_FOLLOW;

}  // namespace

CFolderWatch::CFolderWatch() : mFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

CFolderWatch::~CFolderWatch() {
    if (mFd >= 0) {
        ::close(mFd);
    }
}

void CFolderWatch::Reset() {
    if (mFd >= 0) {
        ::close(mFd);
    }
    mFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    mFolders.clear();
    mDescriptors.clear();
    mChanged.clear();
    mLost = true;
}

bool CFolderWatch::Watch(const std::string& folder, bool& unchanged) {
    unchanged = false;
    if (mFd < 0) {
        mLost = true;
        return false;
    }
    Read();
    const auto known = mDescriptors.find(folder);
    const int knownWd = known != mDescriptors.end() ? known->second : -1;
    const bool quiet = knownWd >= 0 && mChanged.count(folder) == 0;
    const int wd = ::inotify_add_watch(mFd, folder.c_str(), kEvents);
    if (wd < 0) {
        // Out of watches, or the folder went meanwhile: nothing can be trusted to tell.
        mLost = true;
        return false;
    }
    // A folder renamed since it was first watched keeps its descriptor: file it under the name
    // it has now.
    const auto old = mFolders.find(wd);
    if (old != mFolders.end() && old->second != folder) {
        mDescriptors.erase(old->second);
    }
    mFolders[wd] = folder;
    mDescriptors[folder] = wd;
    unchanged = quiet && knownWd == wd;
    return true;
}

bool CFolderWatch::TakeChanges(std::unordered_set<std::string>& changed) {
    if (mFd < 0) {
        return false;
    }
    Read();
    changed.insert(mChanged.begin(), mChanged.end());
    mChanged.clear();
    const bool tracked = !mLost;
    mLost = false;
    return tracked;
}

void CFolderWatch::Read() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(mFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;  // nothing more for now (EAGAIN)
        }
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                mLost = true;  // events were dropped
                continue;
            }
            const auto folder = mFolders.find(event->wd);
            if (folder == mFolders.end()) {
                continue;
            }
            if ((event->mask & IN_IGNORED) != 0) {
                mDescriptors.erase(folder->second);
                mFolders.erase(folder);
                mLost = true;
                continue;
            }
            // A watched folder that moved or went, or a folder moved within the tree: the
            // folders' names no longer say where their events come from.
            if ((event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) != 0 ||
                ((event->mask & IN_ISDIR) != 0 &&
                 (event->mask & (IN_MOVED_FROM | IN_MOVED_TO)) != 0)) {
                mLost = true;
            }
            mChanged.insert(folder->second);
        }
    }
}
