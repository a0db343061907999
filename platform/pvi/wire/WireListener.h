#pragma once
// The listeners of the simulators' TCP ports: an accept loop with one thread per connection, and
// the control port built on it (text elements in, one reply element out). A malformed frame or an
// overlong element closes that connection with a logged reason; the listener goes on.

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/pvi/wire/ControlText.h"
#include "platform/pvi/wire/WireSocket.h"

namespace wire {

class TcpListener {
public:
    virtual ~TcpListener();
    bool Listen(const std::string& address, uint16_t port, std::string& error);
    uint16_t Port() const { return mPort; }
    void Start();
    // Closes the listener and every connection, and joins their threads.
    void Stop();

protected:
    struct Connection {
        int fd = -1;
        int id = 0;
        std::thread thread;
        std::atomic<bool> done{false};
    };
    virtual void Serve(Connection& connection) = 0;
    // Whether one more connection is welcome, with `open` live connections (those whose peer
    // has not closed). Called with the connection list locked.
    virtual bool Accepts(size_t open) const {
        (void)open;
        return true;
    }
    virtual void Refuse(int fd) { (void)fd; }
    virtual const char* Kind() const = 0;
    bool Stopping() const { return mStopping.load(); }
    // Closes every connection (a dropped link).
    void DropConnections();

private:
    void AcceptLoop();
    void Reap();
    size_t LiveConnectionsLocked() const;

    int mListenFd = -1;
    uint16_t mPort = 0;
    std::thread mAcceptThread;
    std::atomic<bool> mStopping{false};
    // Wakes the accept loop, which otherwise sleeps until a client connects: at the stop, and
    // when a connection has ended, so that its thread is joined.
    WakePipe mAcceptWake;
    int mNextId = 1;
    // guards mConnections
    std::mutex mConnectionsLock;
    std::list<std::unique_ptr<Connection>> mConnections;
};

// A control port: each complete element is parsed and handed to the handler, whose answer is
// the reply; an element that does not parse is answered <Error="why"/>. Requests longer than
// 4096 bytes close the connection. At most kMaxConnections are open at once (a thread each); one
// more is answered <Error="too many connections"/> and closed.
class ControlListener : public TcpListener {
public:
    static constexpr size_t kMaxConnections = 16;
    // Runs on the connection's thread and answers the reply text.
    using Handler = std::function<std::string(const ControlElement&)>;
    using Logger = std::function<void(const std::string&)>;

    ControlListener(Handler handler, Logger log)
        : mHandler(std::move(handler)), mLog(std::move(log)) {}
    ~ControlListener() override { Stop(); }

protected:
    void Serve(Connection& connection) override;
    bool Accepts(size_t open) const override { return open < kMaxConnections; }
    void Refuse(int fd) override;
    const char* Kind() const override { return "control port"; }

private:
    Handler mHandler;
    Logger mLog;
};

}  // namespace wire
