#include "Comm/DCS/DcsTransport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Comm/DCSParse/DcsLine.h"
#include "Comm/DCSParse/DcsRecord.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NThread.h"

namespace {

const NLogSource kTransportLog("DCS");

speed_t BaudConstant(int baud) {
    switch (baud) {
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        default:
            return B9600;
    }
}

bool ParseAddress(const std::string& text, uint32_t& address) {
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1)
        return false;
    address = ntohl(a.s_addr);
    return true;
}

std::string AddressText(uint32_t address) {
    in_addr a{};
    a.s_addr = htonl(address);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof(text));
    return text;
}

void SetNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

int OpenListener(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return -1;
    const int yes = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    SetNonBlocking(s);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(s, 10) != 0) {
        NLog::Write(kTransportLog, NLogCategory::Dcs, 2, "Cannot listen on port %d: %s", port,
                    std::strerror(errno));
        close(s);
        return -1;
    }
    return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Serial port

DcsSerialTransport::DcsSerialTransport(std::string devicePath, int baudRate)
    : mDevice(std::move(devicePath)), mBaudRate(baudRate) {}

DcsSerialTransport::~DcsSerialTransport() {
    Close();
}

int DcsSerialTransport::Open() {
    Close();
    const int fd = ::open(mDevice.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        NLog::Write(kTransportLog, NLogCategory::Dcs, 2, "Cannot open serial device %s: %s",
                    mDevice.c_str(), std::strerror(errno));
        return -1;
    }
    // Not shared: a second opener of the device is refused.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        NLog::Write(kTransportLog, NLogCategory::Dcs, 2, "Serial device %s is in use",
                    mDevice.c_str());
        ::close(fd);
        return -1;
    }
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        NLog::Write(kTransportLog, NLogCategory::Dcs, 2, "Serial device %s cannot be configured",
                    mDevice.c_str());
        ::close(fd);
        return -1;
    }
    // Binary, 8 data bits, no parity, one stop bit, no flow control, NUL bytes kept.
    cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS | CSIZE);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, BaudConstant(mBaudRate));
    cfsetospeed(&tio, BaudConstant(mBaudRate));
    tcsetattr(fd, TCSANOW, &tio);
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIS, &lines);  // not every device has modem lines
    mFd = fd;
    return mFd;
}

int DcsSerialTransport::Receive(uint8_t* buffer, int size) {
    if (mFd < 0)
        return 0;
    const ssize_t n = ::read(mFd, buffer, static_cast<size_t>(size));
    return n > 0 ? static_cast<int>(n) : 0;
}

int DcsSerialTransport::Send(const uint8_t* data, int length) {
    if (mFd < 0)
        return 0;
    int sent = 0;
    const uint32_t start = GetMilliseconds();
    while (sent < length && GetElapsedMilliseconds(start) < 2000) {
        const ssize_t n = ::write(mFd, data + sent, static_cast<size_t>(length - sent));
        if (n > 0) {
            sent += static_cast<int>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            break;
        } else {
            NThread::Sleep(1);
        }
    }
    return sent;
}

void DcsSerialTransport::Close() {
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
}

void DcsSerialTransport::Purge() {
    if (mFd >= 0)
        tcflush(mFd, TCIOFLUSH);
}

// ---------------------------------------------------------------------------------------------
// Addresses

std::vector<DcsOwnAddress> DcsListOwnAddresses() {
    std::vector<DcsOwnAddress> list;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0)
        return list;
    for (ifaddrs* i = all; i != nullptr; i = i->ifa_next) {
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET)
            continue;
        if ((i->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        const auto* a = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        const auto* m = reinterpret_cast<const sockaddr_in*>(i->ifa_netmask);
        DcsOwnAddress own;
        own.Address = AddressText(ntohl(a->sin_addr.s_addr));
        own.Netmask = m != nullptr ? AddressText(ntohl(m->sin_addr.s_addr)) : "255.255.255.255";
        list.push_back(own);
    }
    freeifaddrs(all);
    return list;
}

bool DcsFindOwnAddress(std::string& address, const std::vector<DcsOwnAddress>& candidates,
                       const std::string& controlAddress) {
    uint32_t control = 0;
    const bool haveControl = ParseAddress(controlAddress, control);
    for (const DcsOwnAddress& c : candidates) {
        uint32_t a = 0, mask = 0;
        if (!ParseAddress(c.Address, a) || !ParseAddress(c.Netmask, mask))
            continue;
        if (!address.empty()) {
            if (address == c.Address)
                address.clear();
            continue;
        }
        if (haveControl && (a & mask) == (control & mask))
            continue;
        address = c.Address;
        return true;
    }
    return false;
}

std::string DcsReadAdapterAddress(const std::string& ownAddress,
                                  const std::vector<DcsOwnAddress>& candidates) {
    for (const DcsOwnAddress& c : candidates) {
        uint32_t a = 0, mask = 0;
        if (c.Address != ownAddress || !ParseAddress(c.Address, a) ||
            !ParseAddress(c.Netmask, mask))
            continue;
        return AddressText((a & mask) | ~mask);
    }
    return "255.255.255.255";
}

std::string DcsBuildAnnouncement(const std::string& ownAddress, int acceptPort,
                                 float serialNumber) {
    std::string r(1, DcsBytes::FS);
    r += "REQ=CON\r\nIP=" + ownAddress + "\r\nPORT=" + std::to_string(acceptPort) +
         "\r\nDEV=EDG\r\nVEN=ZEK\r\nMODEL=CORVAN\r\nSN=" +
         std::to_string(static_cast<long long>(serialNumber)) + "\r\n";
    r.push_back(DcsBytes::RS);
    // Announced only once the link has started, so always with its CRC line.
    DcsAppendCrcLine(r, r);
    r.push_back(DcsBytes::GS);
    return r;
}

// ---------------------------------------------------------------------------------------------
// TCP

DcsTcpTransport::DcsTcpTransport(Options options) : mOptions(std::move(options)) {}

DcsTcpTransport::~DcsTcpTransport() {
    Close();
}

int DcsTcpTransport::Open() {
    Close();
    switch (mOptions.Settings.HostConnection) {
        case 0:
            mSocket = AnnounceAndAccept();
            break;
        case 1:
            mSocket = ListenForHost();
            break;
        case 2:
            mSocket = ConnectToHost();
            break;
        default:
            break;
    }
    return mSocket;
}

int DcsTcpTransport::AcceptWithin(int listener) {
    const uint32_t start = GetMilliseconds();
    const std::string& allowed = mOptions.Settings.HostAllowedAddress;
    while (GetElapsedMilliseconds(start) < kAcceptWaitMs) {
        if (mOptions.Stop != nullptr && mOptions.Stop->load())
            return -1;
        NThread::Sleep(kAcceptPollMs);
        sockaddr_in peer{};
        socklen_t length = sizeof(peer);
        const int s = accept(listener, reinterpret_cast<sockaddr*>(&peer), &length);
        if (s < 0)
            continue;
        const std::string from = AddressText(ntohl(peer.sin_addr.s_addr));
        if (!allowed.empty() && from != allowed) {
            NLog::Write(kTransportLog, NLogCategory::Dcs, 2, "Refused host connection from %s",
                        from.c_str());
            close(s);
            continue;
        }
        SetNonBlocking(s);
        return s;
    }
    return -1;
}

int DcsTcpTransport::AnnounceAndAccept() {
    const std::vector<DcsOwnAddress> candidates = mOptions.OwnAddresses();
    std::string own;
    if (!DcsFindOwnAddress(own, candidates, mOptions.ControlAddress)) {
        NLog::Write(kTransportLog, NLogCategory::Dcs, 2, "No own address to announce");
        return -1;
    }
    const std::string broadcast = DcsReadAdapterAddress(own, candidates);
    if (mOptions.OnAnnounce)
        mOptions.OnAnnounce();
    const std::string record =
        DcsBuildAnnouncement(own, mOptions.AcceptPort, mOptions.Settings.SerialNumber);
    const int udp = socket(AF_INET, SOCK_DGRAM, 0);
    if (udp < 0)
        return -1;
    const int yes = 1;
    setsockopt(udp, SOL_SOCKET, SO_BROADCAST, &yes, sizeof(yes));
    const int listener = OpenListener(mOptions.AcceptPort);
    if (listener < 0) {
        close(udp);
        return -1;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(mOptions.AnnouncePort));
    inet_pton(AF_INET, broadcast.c_str(), &to.sin_addr);
    if (sendto(udp, record.data(), record.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)) <
        0)
        NLog::Write(kTransportLog, NLogCategory::Dcs, 2, "Announcement to %s failed: %s",
                    broadcast.c_str(), std::strerror(errno));
    const int s = AcceptWithin(listener);
    close(listener);
    close(udp);
    return s;
}

int DcsTcpTransport::ListenForHost() {
    const int listener = OpenListener(static_cast<int>(mOptions.Settings.HostDevicePort));
    if (listener < 0)
        return -1;
    const int s = AcceptWithin(listener);
    close(listener);
    return s;
}

int DcsTcpTransport::ConnectToHost() {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(static_cast<int>(mOptions.Settings.RemoteDevicePort));
    if (getaddrinfo(mOptions.Settings.RemoteIPAddress.c_str(), port.c_str(), &hints, &found) != 0 ||
        found == nullptr) {
        NLog::Write(kTransportLog, NLogCategory::Dcs, 2, "Host %s cannot be resolved",
                    mOptions.Settings.RemoteIPAddress.c_str());
        return -1;
    }
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s >= 0) {
        SetNonBlocking(s);
        connect(s, found->ai_addr, found->ai_addrlen);  // completes in the background
    }
    freeaddrinfo(found);
    return s;
}

int DcsTcpTransport::Receive(uint8_t* buffer, int size) {
    if (mSocket < 0 && Open() < 0)
        return 0;
    const ssize_t n = recv(mSocket, buffer, static_cast<size_t>(size), MSG_DONTWAIT);
    if (n > 0)
        return static_cast<int>(n);
    if (n == 0 || errno == ECONNABORTED || errno == ECONNRESET || errno == EPIPE ||
        errno == ECONNREFUSED) {
        // The connection is lost: find the host again.
        ++mLosses;
        Close();
        Open();
    }
    return 0;
}

int DcsTcpTransport::Send(const uint8_t* data, int length) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (mSocket < 0 && Open() < 0)
            return 0;
        int sent = 0;
        const uint32_t start = GetMilliseconds();
        bool lost = false;
        while (sent < length && GetElapsedMilliseconds(start) < 2000) {
            const ssize_t n = send(mSocket, data + sent, static_cast<size_t>(length - sent),
                                   MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<int>(n);
            } else if (errno == EAGAIN || errno == EINTR || errno == ENOTCONN) {
                NThread::Sleep(1);
            } else {
                lost = errno == ECONNABORTED || errno == ECONNRESET || errno == EPIPE;
                break;
            }
        }
        if (!lost)
            return sent;
        Close();
    }
    return 0;
}

void DcsTcpTransport::Close() {
    if (mSocket >= 0)
        close(mSocket);
    mSocket = -1;
}
