// The lab-host simulator as a program, for trying the host link by hand:
//   labhost listen <port> <jobs folder>
//   labhost connect <port> <jobs folder>
//   labhost announce <udp port> <jobs folder>
//   labhost serial <device> <jobs folder>
// each followed by any number of "--delay <job>=<ms>": the reply to that job waits so many
// milliseconds (the program clock) after the request's ACK, to answer within the device's wait
// or later than it. It serves "<job>.dcs" files of the folder until it is interrupted.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "tools/labhost/LabHost.h"

int main(int argc, char** argv) {
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr,
                     "usage: labhost listen|connect|announce|serial <port|device> <jobs> "
                     "[--delay <job>=<ms>]...\n");
        return 2;
    }
    const std::string way = argv[1];
    std::map<std::string, uint32_t> delays;
    for (int i = 4; i + 1 < argc; i += 2) {
        const std::string delay = argv[i + 1];
        const size_t equals = delay.find('=');
        char* end = nullptr;
        const unsigned long ms =
            equals == std::string::npos ? 0 : std::strtoul(delay.c_str() + equals + 1, &end, 10);
        if (std::strcmp(argv[i], "--delay") != 0 || equals == 0 || equals == std::string::npos ||
            end == nullptr || *end != '\0' || end == delay.c_str() + equals + 1 || ms > 3600000UL) {
            std::fprintf(stderr, "not a delay: %s %s\n", argv[i], argv[i + 1]);
            return 2;
        }
        delays[delay.substr(0, equals)] = static_cast<uint32_t>(ms);
    }
    labhost::Options options;
    options.JobsFolder = argv[3];
    options.PeersInThisProcessOnly = false;  // the device is another program
    if (way == "listen") {
        options.HostMode = labhost::Mode::TcpListen;
    } else if (way == "connect") {
        options.HostMode = labhost::Mode::TcpConnect;
    } else if (way == "announce") {
        options.HostMode = labhost::Mode::Announce;
    } else if (way == "serial") {
        options.HostMode = labhost::Mode::Serial;
        options.SerialDevice = argv[2];
    } else {
        std::fprintf(stderr, "unknown way: %s\n", way.c_str());
        return 2;
    }
    if (way != "serial")
        options.Port = std::atoi(argv[2]);
    labhost::LabHost host(options);
    host.GetFaults().ReplyDelayMs = delays;
    if (!host.Start()) {
        std::fprintf(stderr, "cannot start\n");
        return 1;
    }
    std::printf("lab host running (port %d)\n", host.GetPort());
    std::fflush(stdout);
    while (true)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}
