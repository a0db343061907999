#pragma once
// racsim's automation port: any number of clients up to a bound, each on a thread of its own that
// reads its frames and writes what the model queued for it. A malformed frame closes that
// connection with a logged reason.

#include <cstddef>

#include "platform/pvi/wire/WireListener.h"
#include "platform/rac/RacModel.h"

namespace racsim {

class AutomationServer : public wire::TcpListener {
public:
    static constexpr size_t kMaxConnections = 64;

    explicit AutomationServer(RacModel& model) : mModel(model) {}
    ~AutomationServer() override { Stop(); }

protected:
    void Serve(Connection& connection) override;
    bool Accepts(size_t open) const override;
    void Refuse(int fd) override;
    const char* Kind() const override { return "automation port"; }

private:
    RacModel& mModel;
};

}  // namespace racsim
