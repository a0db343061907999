#pragma once
// The two listeners of plcsim: the PVI link (up to four live clients on one PLC, frames of the
// PVI protocol) and the control port (text elements). Each connection has a thread of its own; a
// malformed frame or an overlong element closes that connection with a logged reason, and so
// does a PVI connection that has not sent its HELLO within its time (PLC time, at least
// kMinHelloRealMs of real time, so a client merely slow to be scheduled at a high time scale is
// not cut off). A greeted connection that then sends no frame for its idle time (PLC time, at
// least kMinIdleRealMs of real time) is closed too, so that clients that fell silent do not
// keep the four slots; libpvicom pings every 2 s of real time and keeps its connection. Answers
// go out without blocking: a client that takes none of them for the idle time has stopped reading
// and is closed as well.

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/plcsim/PlcClock.h"
#include "platform/plcsim/PlcModel.h"
#include "platform/pvi/wire/WireListener.h"
#include "platform/pvi/wire/WireSocket.h"

namespace plcsim {

class PviServer : public wire::TcpListener {
public:
    static constexpr size_t kMaxConnections = 4;
    static constexpr double kMinHelloRealMs = 500.0;
    // Beyond the 6 s of real time after which libpvicom itself gives a silent link up.
    static constexpr double kMinIdleRealMs = 10000.0;
    // The shortest and longest real time a connection waiting for its next frame sleeps before it
    // looks at the PLC time and the listener's state again.
    static constexpr int64_t kShortestWaitNs = 1000000;
    static constexpr int64_t kLongestWaitNs = 200000000;
    // helloMs: the PLC time a connection has for its HELLO; idleMs: the PLC time a greeted
    // connection may send nothing.
    PviServer(PlcModel& model, const PlcClock& clock, double helloMs, double idleMs);
    ~PviServer() override;

protected:
    void Serve(Connection& connection) override;
    bool Accepts(size_t open) const override { return open < kMaxConnections; }
    void Refuse(int fd) override;
    const char* Kind() const override { return "PVI link"; }

private:
    // Wakes every connection waiting for its next frame (a link drop asked for).
    void WakeConnections();

    PlcModel& mModel;
    const PlcClock& mClock;
    const double mHelloMs;
    const double mIdleMs;
    // guards mWakes: the wake of each connection that is being served
    std::mutex mWakesLock;
    std::set<const wire::WakePipe*> mWakes;
};

class ControlServer : public wire::ControlListener {
public:
    explicit ControlServer(PlcModel& model);
};

}  // namespace plcsim
