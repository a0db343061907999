// The lab-host simulator as a program, for trying the host link by hand:
//   labhost listen <port> <jobs folder>
//   labhost connect <port> <jobs folder>
//   labhost announce <udp port> <jobs folder>
//   labhost serial <device> <jobs folder>
// It serves "<job>.dcs" files of the folder until it is interrupted.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tools/labhost/LabHost.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: labhost listen|connect|announce|serial <port|device> <jobs>\n");
        return 2;
    }
    const std::string way = argv[1];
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
    if (!host.Start()) {
        std::fprintf(stderr, "cannot start\n");
        return 1;
    }
    std::printf("lab host running (port %d)\n", host.GetPort());
    std::fflush(stdout);
    while (true)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}
