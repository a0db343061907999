#pragma once
// What the targets of the platform's TCP links share: a connected socket pair, a reader that
// takes everything the other side writes until it closes, and the check that what a side wrote
// is whole frames of the link.

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/pvi/wire/WireFrame.h"
#include "platform/pvi/wire/WireSocket.h"

namespace fuzzlink {

// Both ends of a stream socket pair, closed when it goes.
struct SocketPair {
    int ours = -1;
    int theirs = -1;
    SocketPair() {
        int fds[2];
        fuzzsupport::Check(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0,
                           "a socket pair can be made");
        ours = fds[0];
        theirs = fds[1];
    }
    ~SocketPair() {
        wire::CloseFd(ours);
        wire::CloseFd(theirs);
    }
    SocketPair(const SocketPair&) = delete;
    SocketPair& operator=(const SocketPair&) = delete;
};

// Reads everything that arrives on fd until the other side closes, on a thread of its own (the
// side under test may write more than a socket holds before it reads on).
class Drain {
public:
    explicit Drain(int fd)
        : mThread([this, fd] {
              uint8_t buffer[16384];
              ssize_t n = 0;
              while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
                  mBytes.insert(mBytes.end(), buffer, buffer + n);
          }) {}
    // Waits for the end of the stream and answers what came.
    const std::vector<uint8_t>& Bytes() {
        if (mThread.joinable())
            mThread.join();
        return mBytes;
    }
    ~Drain() { Bytes(); }

private:
    std::vector<uint8_t> mBytes;
    std::thread mThread;
};

// The complete frames of a byte stream; the stream must be well formed (a last frame may be cut
// off when the writer closed the connection).
inline std::vector<wire::Frame> FramesOf(const std::vector<uint8_t>& bytes) {
    wire::FrameAssembler assembler;
    assembler.Feed(bytes.data(), bytes.size());
    std::vector<wire::Frame> frames;
    wire::Frame frame;
    wire::FrameAssembler::Result result;
    while ((result = assembler.Next(frame)) == wire::FrameAssembler::Result::kFrame)
        frames.push_back(frame);
    fuzzsupport::Check(result != wire::FrameAssembler::Result::kMalformed,
                       "what the side wrote is frames of the link");
    return frames;
}

}  // namespace fuzzlink
