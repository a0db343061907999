#pragma once
// Small POSIX TCP helpers of the platform links: IPv4 listeners bound to one address, connects
// with a time-out, whole-buffer sends that never raise SIGPIPE.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wire {

// True for an IPv4 address literal in 127.0.0.0/8.
bool IsLoopbackAddress(const std::string& address);

// Opens a listening socket on address:port (port 0: any free port). Answers the descriptor and
// the port actually bound, or -1 with the reason.
int ListenTcp(const std::string& address, uint16_t port, uint16_t& boundPort, std::string& error);

// Connects to address:port within timeoutMs (real time). Answers the descriptor or -1.
int ConnectTcp(const std::string& address, uint16_t port, int timeoutMs, std::string& error);

// Sends the whole buffer; false when the peer is gone.
bool SendAll(int fd, const void* data, size_t length);

// Sends a whole frame on a connection that a reader thread serves; when the peer is gone, shuts
// the socket down so that the reader sees the connection end. False when it did not go out.
bool SendOrShutdown(int fd, const std::vector<uint8_t>& frame);

// Turns off Nagle's delay: the links exchange small request and answer frames.
void SetNoDelay(int fd);

// Closes a descriptor, ignoring EINTR.
void CloseFd(int fd);

// Reads a port number written in decimal digits; 0 (any free port) only when allowZero.
bool ParsePort(std::string_view text, uint16_t& port, bool allowZero);

// Wakes a thread that waits in poll on ReadFd(): Wake from any thread, Drain once woken.
class WakePipe {
public:
    WakePipe();
    ~WakePipe();
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;

    int ReadFd() const { return mRead; }
    void Wake() const;
    void Drain() const;

private:
    int mRead = -1;
    int mWrite = -1;
};

}  // namespace wire
