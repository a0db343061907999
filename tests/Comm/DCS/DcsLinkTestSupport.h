#pragma once
// A host link of its own for every test, with its log in the test's folder and the program
// clock running faster, and the lab-host simulator to talk to. The link's waits and the lab
// host's thread pace the program clock (the rig's one simulated time), so a loaded machine makes
// a session slower, never a time-out.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "Comm/DCS/DcsHostLink.h"
#include "Comm/DcsTestSupport.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NLog.h"
#include "support/ProgramWait.h"
#include "tools/labhost/LabHost.h"

namespace dcstest {

// A free port for the link to listen on, chosen below the kernel's range of ports it hands out
// itself (32768 and up): a lab host of another test, listening on a port the kernel picked, can
// never be given this number between the test's choice and the link's listening, and be reached
// by this test's host in the link's place.
inline int FreePort(int type = SOCK_STREAM) {
    constexpr int kFirst = 20000;
    constexpr int kCount = 12000;
    const int start = static_cast<int>(std::random_device{}() % kCount);
    for (int i = 0; i < kCount; ++i) {
        const int port = kFirst + (start + i) % kCount;
        const int s = socket(AF_INET, type, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        const bool free = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
        close(s);
        if (free)
            return port;
    }
    return 0;
}

// Label lines of a small job the simulated host serves.
inline std::string SmallJobLines() {
    return "DO=B\r\nFMFR=ZEK\r\nFRAM=Square\r\nEYESIZ=48\r\nTRCFMT=1;4;U;R;F\r\n"
           "R=2828;2828;2828;2828\r\nA=4500;13500;22500;31500\r\n";
}

class DcsLinkTest : public DcsTest {
protected:
    void SetUp() override {
        DcsTest::SetUp();
        NUtils::NClock::SetSpeed(10);
        mSettings.HostPort = 3;
        mSettings.HostConnection = 2;
        mSettings.RemoteIPAddress = "127.0.0.1";
        mSettings.SerialNumber = 1234;
    }
    void TearDown() override {
        mLink.reset();
        NUtils::NClock::SetSpeed(1);
        DcsTest::TearDown();
    }

    void Apply() { mContext.SetSettings(mSettings); }

    DcsHostLink& Link() {
        if (!mLink)
            mLink = std::make_unique<DcsHostLink>(mContext);
        return *mLink;
    }

    // Waits until one of the final session statuses arrives; answers it, -1 if none. The bound
    // is on the program clock, which holds while the link or the lab host falls behind: far
    // beyond the longest session (every try of two requests waiting out the host's silence).
    int WaitForOutcome(uint32_t programMs = 300000) {
        int outcome = -1;
        testsupport::EventuallyWithin(
            [&] {
                for (int code : mReceiver.Codes())
                    if (code == 4 || code == 8 || code == 9 || code == 10 || code == 14 ||
                        code == 15) {
                        outcome = code;
                        return true;
                    }
                return false;
            },
            programMs, 50);
        return outcome;
    }

    std::string LogText() {
        NLog::Instance().FlushAll();
        return testsupport::ReadFile(NLog::GetCategoryPath(NLogCategory::Dcs));
    }

    DcsSettings mSettings;
    std::unique_ptr<DcsHostLink> mLink;
};

}  // namespace dcstest
