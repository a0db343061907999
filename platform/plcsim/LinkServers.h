#pragma once
// The two listeners of plcsim: the PVI link (up to four clients on one PLC, frames of the PVI
// protocol) and the control port (text elements). Each connection has a thread of its own; a
// malformed frame or an overlong element closes that connection with a logged reason.

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/plcsim/PlcClock.h"
#include "platform/plcsim/PlcModel.h"

namespace plcsim {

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
    // Whether one more connection is welcome (the PVI link takes four).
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

    int mListenFd = -1;
    uint16_t mPort = 0;
    std::thread mAcceptThread;
    std::atomic<bool> mStopping{false};
    int mNextId = 1;
    // guards mConnections
    std::mutex mConnectionsLock;
    std::list<std::unique_ptr<Connection>> mConnections;
};

class PviServer : public TcpListener {
public:
    static constexpr size_t kMaxConnections = 4;
    PviServer(PlcModel& model, const PlcClock& clock) : mModel(model), mClock(clock) {}
    ~PviServer() override { Stop(); }

protected:
    void Serve(Connection& connection) override;
    bool Accepts(size_t open) const override { return open < kMaxConnections; }
    void Refuse(int fd) override;
    const char* Kind() const override { return "PVI link"; }

private:
    PlcModel& mModel;
    const PlcClock& mClock;
};

class ControlServer : public TcpListener {
public:
    explicit ControlServer(PlcModel& model) : mModel(model) {}
    ~ControlServer() override { Stop(); }

protected:
    void Serve(Connection& connection) override;
    const char* Kind() const override { return "control port"; }

private:
    PlcModel& mModel;
};

}  // namespace plcsim
