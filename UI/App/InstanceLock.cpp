/*
 * Takes the lock without waiting; mFd stays -1 if the open or the flock fails.
 */
#include "UI/App/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

TInstanceLock::TInstanceLock(const std::string& dataFolder) {
    const std::string path = (std::filesystem::path(dataFolder) / kFileName).string();
    // O_CLOEXEC keeps a program started from this one from inheriting the descriptor and with it
    // the lock.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    mFd = fd;
}

TInstanceLock::~TInstanceLock() {
    if (mFd >= 0) {
        ::close(mFd);
    }
}
