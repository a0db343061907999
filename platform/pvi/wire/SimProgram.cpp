#include "platform/pvi/wire/SimProgram.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace wire {

void LogLine(const char* program, const std::string& text) {
    static std::mutex lock;  // guards standard error, so lines of threads never mix
    std::lock_guard<std::mutex> guard(lock);
    std::fprintf(stderr, "%s: %s\n", program, text.c_str());
    std::fflush(stderr);
}

void CatchStopSignals(void (*onStop)(int)) {
    struct sigaction action {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}

bool StdinClosed() {
    pollfd in{0, POLLIN, 0};
    if (::poll(&in, 1, 0) <= 0)
        return false;
    char buffer[64];
    return ::read(0, buffer, sizeof buffer) <= 0;
}

}  // namespace wire
