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
#include "platform/pvi/wire/WireListener.h"

namespace plcsim {

class PviServer : public wire::TcpListener {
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

class ControlServer : public wire::ControlListener {
public:
    explicit ControlServer(PlcModel& model);
};

}  // namespace plcsim
