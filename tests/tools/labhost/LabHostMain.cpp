// The lab-host simulator as a program, for trying the host link by hand:
//   labhost listen <port> <jobs folder>
//   labhost connect <port> <jobs folder>
//   labhost announce <udp port> <jobs folder>
//   labhost serial <device> <jobs folder>
// each followed by any number of
//   --delay <job>=<ms>       the reply to that job waits so many milliseconds (the program clock)
//                            after the request's ACK, to answer within the device's wait or later
//   --answer-as <job>=<other> a request for the job is answered as the other job, with its lines
//   --close-half-way <job>   every reply to that job breaks off half-way: the host hangs up
// It serves "<job>.dcs" files of the folder until it is interrupted.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tools/labhost/LabHost.h"

namespace {

// "<job>=<value>": the job and the value; false when either is missing.
bool SplitAssignment(const std::string& text, std::string& job, std::string& value) {
    const size_t equals = text.find('=');
    if (equals == 0 || equals == std::string::npos || equals + 1 == text.size())
        return false;
    job = text.substr(0, equals);
    value = text.substr(equals + 1);
    return true;
}

// One option and its argument into the faults; false when it is not one.
bool TakeOption(const std::string& option, const std::string& argument, labhost::Faults& faults) {
    std::string job;
    std::string value;
    if (option == "--close-half-way" && !argument.empty()) {
        faults.CloseInsideReplyFor.insert(argument);
        return true;
    }
    if (!SplitAssignment(argument, job, value))
        return false;
    if (option == "--answer-as") {
        faults.AnswerAsJobFor[job] = value;
        return true;
    }
    char* end = nullptr;
    const unsigned long ms = std::strtoul(value.c_str(), &end, 10);
    if (option != "--delay" || *end != '\0' || value[0] == '-' || ms > 3600000UL)
        return false;
    faults.ReplyDelayMs[job] = static_cast<uint32_t>(ms);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr,
                     "usage: labhost listen|connect|announce|serial <port|device> <jobs> "
                     "[--delay <job>=<ms>] [--answer-as <job>=<other>] "
                     "[--close-half-way <job>]...\n");
        return 2;
    }
    const std::string way = argv[1];
    labhost::Faults faults;
    for (int i = 4; i + 1 < argc; i += 2) {
        if (!TakeOption(argv[i], argv[i + 1], faults)) {
            std::fprintf(stderr, "not an option: %s %s\n", argv[i], argv[i + 1]);
            return 2;
        }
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
    host.GetFaults() = faults;
    if (!host.Start()) {
        std::fprintf(stderr, "cannot start\n");
        return 1;
    }
    std::printf("lab host running (port %d)\n", host.GetPort());
    std::fflush(stdout);
    while (true)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}
