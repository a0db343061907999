#pragma once
// The byte links to the lab host: a serial device (termios) or TCP in one of three ways
// (announce by UDP broadcast and accept the host, listen on a port, connect to the host).
// All operations are non-blocking except opening a TCP way that waits for the host.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Comm/DCSParse/DcsContext.h"

class DcsTransport {
public:
    virtual ~DcsTransport() = default;
    // Opens the link; answers the handle, -1 when not open.
    virtual int Open() = 0;
    // What has arrived (never waits); 0 when nothing or on an error.
    virtual int Receive(uint8_t* buffer, int size) = 0;
    virtual int Send(const uint8_t* data, int length) = 0;
    virtual void Close() = 0;
    // Discards pending input and output.
    virtual void Purge() = 0;
    virtual int GetHandle() const = 0;
    // How often the peer was found to have closed the link (a serial device never is).
    virtual int GetLosses() const { return 0; }
};

class DcsSerialTransport : public DcsTransport {
public:
    DcsSerialTransport(std::string devicePath, int baudRate);
    ~DcsSerialTransport() override;

    int Open() override;
    int Receive(uint8_t* buffer, int size) override;
    int Send(const uint8_t* data, int length) override;
    void Close() override;
    void Purge() override;
    int GetHandle() const override { return mFd; }

private:
    std::string mDevice;
    int mBaudRate;
    int mFd = -1;
};

// One IPv4 address of this machine with its netmask, dotted.
struct DcsOwnAddress {
    std::string Address;
    std::string Netmask;
};

// The machine's IPv4 addresses (loopback left out), in interface order.
std::vector<DcsOwnAddress> DcsListOwnAddresses();

// Picks the first address not on the control network (same network under the address's own
// netmask, whole addresses compared). A given address equal to a candidate asks for the one
// after it. Answers false when none is suitable.
bool DcsFindOwnAddress(std::string& address, const std::vector<DcsOwnAddress>& candidates,
                       const std::string& controlAddress);

// The directed broadcast address of the subnet of the own address; 255.255.255.255 when the
// address is not among the candidates.
std::string DcsReadAdapterAddress(const std::string& ownAddress,
                                  const std::vector<DcsOwnAddress>& candidates);

// "REQ=CON" announcement record.
std::string DcsBuildAnnouncement(const std::string& ownAddress, int acceptPort, float serialNumber);

class DcsTcpTransport : public DcsTransport {
public:
    static constexpr int kAnnouncePort = 33511;
    static constexpr int kAcceptPort = 50010;
    static constexpr uint32_t kAcceptWaitMs = 12000;
    static constexpr uint32_t kAcceptPollMs = 500;

    struct Options {
        DcsSettings Settings;
        std::string ControlAddress;
        int AnnouncePort = kAnnouncePort;
        int AcceptPort = kAcceptPort;
        std::function<std::vector<DcsOwnAddress>()> OwnAddresses = DcsListOwnAddresses;
        // Called when the announce way has found its own address, before it announces.
        std::function<void()> OnAnnounce;
        // Set when the link shuts down: a wait for the host ends early.
        const std::atomic<bool>* Stop = nullptr;
    };

    explicit DcsTcpTransport(Options options);
    ~DcsTcpTransport() override;

    int Open() override;
    int Receive(uint8_t* buffer, int size) override;
    int Send(const uint8_t* data, int length) override;
    void Close() override;
    void Purge() override {}
    int GetHandle() const override { return mSocket; }
    int GetLosses() const override { return mLosses; }

private:
    int AnnounceAndAccept();
    int ListenForHost();
    int ConnectToHost();
    int AcceptWithin(int listener);

    Options mOptions;
    int mSocket = -1;
    int mLosses = 0;
};
