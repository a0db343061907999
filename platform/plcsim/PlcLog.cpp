#include "platform/plcsim/PlcLog.h"

#include <cstdio>
#include <mutex>

namespace plcsim {

void LogLine(const std::string& text) {
    static std::mutex lock;  // guards standard error, so lines of threads never mix
    std::lock_guard<std::mutex> guard(lock);
    std::fprintf(stderr, "plcsim: %s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace plcsim
