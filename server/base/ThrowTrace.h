#pragma once
// Where an exception was thrown. While tracing is on, every throw of the server's own code (the
// link wraps the C++ runtime's throw for every program the server's base is linked into) keeps
// the calling thread's stack of that moment, with the thrown object's address; the exception
// log takes it from there when the exception is caught on the same thread, so the log shows
// the place of the throw, not of the catch.

#include <exception>
#include <string>
#include <vector>

namespace Corvan {

// Off by default: a throw then costs what it always costs.
void SetThrowTracing(bool on);
bool IsThrowTracing();

// The stack of the thread's last traced throw when it threw `caught` (the object a catch clause
// holds, as its most derived object); empty otherwise (another exception since, another thread,
// tracing off).
std::vector<std::string> ThrowTraceOf(const std::exception& caught);

}  // namespace Corvan
