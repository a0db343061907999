/*
 * Wraps the POSIX calls behind the links' TCP connections: opening IPv4 sockets, sending whole
 * buffers and waking a polling thread through a pipe. ListenTcp and ConnectTcp hand back a
 * blocking descriptor that the caller has to close, or -1 with the reason after closing what they
 * had opened. Addresses must be literals, as inet_pton looks up no host names.
 */
#include "platform/pvi/wire/WireSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace wire {

namespace {

bool ParseAddress(const std::string& address, uint16_t port, sockaddr_in& out) {
    std::memset(&out, 0, sizeof out);
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    return ::inet_pton(AF_INET, address.c_str(), &out.sin_addr) == 1;
}

}  // namespace

bool IsLoopbackAddress(const std::string& address) {
    in_addr parsed{};
    if (::inet_pton(AF_INET, address.c_str(), &parsed) != 1)
        return false;
    return (ntohl(parsed.s_addr) >> 24) == 127;
}

int ListenTcp(const std::string& address, uint16_t port, uint16_t& boundPort, std::string& error) {
    sockaddr_in where{};
    if (!ParseAddress(address, port, where)) {
        error = "not an IPv4 address: " + address;
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
        ::listen(fd, 8) != 0) {
        error = "cannot listen on " + address + ":" + std::to_string(port) + ": " +
                std::strerror(errno);
        ::close(fd);
        return -1;
    }
    // With port 0 the system picks the port at bind, so the real one has to be read back.
    socklen_t size = sizeof where;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&where), &size);
    boundPort = ntohs(where.sin_port);
    return fd;
}

int ConnectTcp(const std::string& address, uint16_t port, int timeoutMs, std::string& error) {
    sockaddr_in where{};
    if (!ParseAddress(address, port, where)) {
        error = "not an IPv4 address: " + address;
        return -1;
    }
    // Non-blocking during the connect, so that poll can bound the wait by timeoutMs.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    int result = ::connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where);
    if (result != 0 && errno == EINPROGRESS) {
        pollfd wait{fd, POLLOUT, 0};
        result = ::poll(&wait, 1, timeoutMs);
        if (result == 1) {
            // A writable socket says that the connect has ended, not that it worked; SO_ERROR
            // holds the outcome. It goes into errno, as ETIMEDOUT does below, so that one error
            // path can describe each failure.
            int soError = 0;
            socklen_t length = sizeof soError;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length);
            result = soError == 0 ? 0 : -1;
            errno = soError;
        } else {
            if (result == 0)
                errno = ETIMEDOUT;
            result = -1;
        }
    }
    if (result != 0) {
        error = "cannot connect to " + address + ":" + std::to_string(port) + ": " +
                std::strerror(errno);
        ::close(fd);
        return -1;
    }
    // Back to blocking, because SendAll would take the EAGAIN of a full send buffer for a lost
    // peer.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    SetNoDelay(fd);
    return fd;
}

bool SendAll(int fd, const void* data, size_t length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (length > 0) {
        // send may take less than it was offered: with 60 of 100 bytes taken, the next round
        // offers the last 40.
        const ssize_t sent = ::send(fd, bytes, length, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

// A failed send may have put out part of the frame, and later bytes would be read as its rest, so
// the connection cannot be used further. The descriptor stays open for its owner to close.
bool SendOrShutdown(int fd, const std::vector<uint8_t>& frame) {
    if (fd < 0)
        return false;
    if (!SendAll(fd, frame.data(), frame.size())) {
        ::shutdown(fd, SHUT_RDWR);
        return false;
    }
    return true;
}

void SetNoDelay(int fd) {
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

void CloseFd(int fd) {
    if (fd >= 0)
        ::close(fd);
}

bool ParsePort(std::string_view text, uint16_t& port, bool allowZero) {
    if (text.empty())
        return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Checked at each digit, so value stays below 655360 and cannot overflow however long the
        // text is.
        if (value > 65535)
            return false;
    }
    if (value == 0 && !allowZero)
        return false;
    port = static_cast<uint16_t>(value);
    return true;
}

WakePipe::WakePipe() {
    int fds[2];
    // Non-blocking at both ends: Drain stops when the pipe is empty, and Wake never hangs on a
    // full one, whose unread bytes wake the reader anyway. Without a pipe both ends stay -1, and
    // Wake and Drain do nothing.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        mRead = fds[0];
        mWrite = fds[1];
    }
}

WakePipe::~WakePipe() {
    CloseFd(mRead);
    CloseFd(mWrite);
}

void WakePipe::Wake() const {
    if (mWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(mWrite, &byte, 1);
    }
}

void WakePipe::Drain() const {
    char drain[64];
    while (mRead >= 0 && ::read(mRead, drain, sizeof drain) > 0) {
    }
}

}  // namespace wire
