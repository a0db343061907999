#pragma once
// The host-link settings as they stood when the setup screen was shown: leaving the screen
// restarts the host link when any of them changed since, the remote address and port included
// (the link reads every one of them when it starts).

#include <cstdint>
#include <cstring>
#include <string>

#include "UI/Settings/Setup.h"

struct THostSnapshot {
    int32_t port = 0;
    int32_t connection = 0;
    float devicePort = 0.0f;
    int32_t baudRate = 0;
    int32_t maxTraceFormat = 0;
    int32_t initLevel = 0;
    std::string remoteAddress;
    float remotePort = 0.0f;

    static THostSnapshot Of(const NSetup& settings) {
        THostSnapshot snapshot;
        snapshot.port = settings.HostPort;
        snapshot.connection = settings.HostConnection;
        snapshot.devicePort = settings.HostDevicePort;
        snapshot.baudRate = settings.HostBaudRate;
        snapshot.maxTraceFormat = settings.HostMaxTRCFMT;
        snapshot.initLevel = settings.HostInitLevel;
        snapshot.remoteAddress.assign(
            settings.RemoteIPAddress,
            strnlen(settings.RemoteIPAddress, sizeof settings.RemoteIPAddress));
        snapshot.remotePort = settings.RemoteDevicePort;
        return snapshot;
    }

    bool operator==(const THostSnapshot&) const = default;
};
