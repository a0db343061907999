/*
 * Takes a shutdown request over a Unix socket and passes it to a callback once. Start() prepares
 * the folder, binds and listens, then resumes the thread; Run() waits on the socket and on a wake
 * pipe, and gives clients to Serve() one at a time. Serve() checks the peer's user, reads the
 * line, answers and runs the callback on this thread. SendRequest() is the client's end and uses
 * the same folder, name and request text.
 */
#include "UI/App/ShutdownSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

// A socket address for a file in a folder, reached through an open handle of the folder, so a
// data folder with a long path still fits the address's 108 bytes.
class TFolderAddress {
public:
    // With handle 7 the address reads /proc/self/fd/7/shutdown.sock, however long the folder's own
    // path is. When the folder cannot be opened, the path stays empty and IsOk() is false.
    TFolderAddress(const std::string& folder, const char* name) {
        mDir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        std::memset(&mAddress, 0, sizeof mAddress);
        mAddress.sun_family = AF_UNIX;
        if (mDir >= 0) {
            const std::string path = "/proc/self/fd/" + std::to_string(mDir) + "/" + name;
            std::strncpy(mAddress.sun_path, path.c_str(), sizeof mAddress.sun_path - 1);
        }
    }
    ~TFolderAddress() {
        if (mDir >= 0) {
            ::close(mDir);
        }
    }
    // A copy would close the same handle a second time.
    TFolderAddress(const TFolderAddress&) = delete;
    TFolderAddress& operator=(const TFolderAddress&) = delete;
    bool IsOk() const { return mDir >= 0; }
    int Dir() const { return mDir; }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&mAddress); }
    socklen_t Size() const { return sizeof mAddress; }

private:
    int mDir = -1;
    sockaddr_un mAddress{};
};

std::string RunFolder(const std::string& dataFolder) {
    return (std::filesystem::path(dataFolder) / TShutdownListener::kFolder).string();
}

}  // namespace

TShutdownListener::TShutdownListener(std::string dataFolder, std::function<void()> request)
    : NThread(0, "Shutdown Listener"),
      mDataFolder(std::move(dataFolder)),
      mRequest(std::move(request)) {}

TShutdownListener::~TShutdownListener() {
    // Run() polls these handles until its thread has ended, so they are closed only after the
    // wait.
    Terminate();
    WaitForEnd();
    if (mListen >= 0) {
        ::close(mListen);
        ::unlink(SocketPath().c_str());
    }
    for (int fd : mWakePipe) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

std::string TShutdownListener::SocketPath() const {
    return RunFolder(mDataFolder) + "/" + kSocketName;
}

bool TShutdownListener::Start() {
    const std::string folder = RunFolder(mDataFolder);
    ::mkdir(folder.c_str(), 0700);
    // Only the user may enter the folder, whatever made it before.
    struct stat info {};
    // lstat does not follow links, so a symbolic link in the folder's place fails the directory
    // test. The result of mkdir is not looked at, since the folder may be there already; chmod
    // then brings an older one to 0700.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid() || ::chmod(folder.c_str(), 0700) != 0) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Cannot use the folder %s", folder.c_str());
        return false;
    }
    TFolderAddress address(folder, kSocketName);
    if (!address.IsOk()) {
        return false;
    }
    // A socket left by a process that ended; the instance lock says no other program serves it.
    ::unlinkat(address.Dir(), kSocketName, 0);
    mListen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The order matters: bind creates the file, so its mode can be set only afterwards, and listen
    // comes after that, so no client can connect before the mode is 0600.
    if (mListen < 0 || ::bind(mListen, address.Get(), address.Size()) != 0 ||
        ::fchmodat(address.Dir(), kSocketName, 0600, 0) != 0 || ::listen(mListen, 4) != 0 ||
        ::pipe2(mWakePipe, O_CLOEXEC) != 0) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Cannot listen on %s: %s", SocketPath().c_str(),
                    std::strerror(errno));
        return false;
    }
    Resume();
    return true;
}

void TShutdownListener::Wake() {
    if (mWakePipe[1] >= 0) {
        // One byte is enough to end the poll in Run(); its value is not looked at.
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = ::write(mWakePipe[1], &byte, 1);
    }
}

void TShutdownListener::Run() {
    while (!IsStopRequested()) {
        pollfd fds[2] = {{mListen, POLLIN, 0}, {mWakePipe[0], POLLIN, 0}};
        // There is no timeout: the thread sleeps until a client connects or Wake() writes to the
        // pipe.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        // Looked at before the socket, so a stop goes ahead of a waiting client. The byte stays in
        // the pipe, as the loop ends here.
        if ((fds[1].revents & POLLIN) != 0) {
            break;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            const int client = ::accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                Serve(client);
                ::close(client);
            }
        }
    }
}

void TShutdownListener::Serve(int client) {
    ucred peer{};
    socklen_t size = sizeof peer;
    // The kernel fills in these ids; they are not taken from anything the client sends.
    if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        peer.uid != ::getuid()) {
        NLog::Write(mLog, NLogCategory::Sys, 2, "Shutdown request refused: peer pid %d uid %d",
                    static_cast<int>(peer.pid), static_cast<int>(peer.uid));
        return;
    }
    // A short request, read within a second; anything else is ignored.
    char buffer[32] = {};
    size_t length = 0;
    pollfd fd{client, POLLIN, 0};
    // A stream may deliver the line in pieces, so reads are joined until a newline comes. At most
    // 31 bytes are read, which leaves the last zero in place to end the text for strcmp.
    while (length < sizeof buffer - 1 && ::poll(&fd, 1, 1000) > 0) {
        const ssize_t got = ::read(client, buffer + length, sizeof buffer - 1 - length);
        if (got <= 0) {
            break;
        }
        length += static_cast<size_t>(got);
        if (std::memchr(buffer, '\n', length) != nullptr) {
            break;
        }
    }
    if (std::strcmp(buffer, kRequest) != 0) {
        NLog::Write(mLog, NLogCategory::Sys, 2, "Unknown request on the shutdown socket ignored");
        return;
    }
    // exchange gives the earlier value, so only the first request goes on; later ones are closed
    // without an answer.
    if (mRequested.exchange(true)) {
        return;
    }
    NLog::Write(mLog, NLogCategory::Sys, 3, "Shutdown requested by pid %d",
                static_cast<int>(peer.pid));
    // Answered before the callback runs, so the client does not wait for the shutdown it asked
    // for.
    [[maybe_unused]] const ssize_t written = ::write(client, "OK\n", 3);
    if (mRequest) {
        mRequest();
    }
}

bool TShutdownListener::SendRequest(const std::string& dataFolder) {
    TFolderAddress address(RunFolder(dataFolder), kSocketName);
    if (!address.IsOk()) {
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    bool taken = false;
    if (::connect(fd, address.Get(), address.Size()) == 0 &&
        ::write(fd, kRequest, std::strlen(kRequest)) ==
            static_cast<ssize_t>(std::strlen(kRequest))) {
        char answer[4] = {};
        pollfd pfd{fd, POLLIN, 0};
        // Waits up to 5 seconds for the answer. All three bytes must come in one read; the fourth
        // stays zero and ends the text.
        if (::poll(&pfd, 1, 5000) > 0 && ::read(fd, answer, 3) == 3) {
            taken = std::strcmp(answer, "OK\n") == 0;
        }
    }
    ::close(fd);
    return taken;
}
