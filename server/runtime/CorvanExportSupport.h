#pragma once
// Helpers shared by the units that define the exported functions: every export keeps exceptions
// inside (a failure is logged and the export answers its default), reaches the runtime once and
// holds it for the whole call, and the single requests go through the PLC exchange when there is
// one.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "server/runtime/CorvanMessages.h"
#include "server/runtime/CorvanRuntime.h"

namespace Corvan {

// Runs `body`; an exception is logged with the export's name and `fallback` answered.
template <typename R, typename Body>
R Guarded(const char* exportName, R fallback, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::exception& e) {
        LogServerMessage(0, 0, std::string(exportName) + ": " + e.what());
    } catch (...) {
        LogServerMessage(0, 0, std::string(exportName) + ": unknown exception");
    }
    return fallback;
}

template <typename Body>
void GuardedVoid(const char* exportName, Body&& body) noexcept {
    Guarded<int>(exportName, 0, [&] {
        body();
        return 0;
    });
}

// Runs `body` with the current runtime, reached once and held until the call ends; without a
// runtime (before the library's start, after its end) `fallback` is answered. An exception is
// logged as by Guarded.
template <typename R, typename Body>
R Exported(const char* exportName, R fallback, Body&& body) noexcept {
    return Guarded<R>(exportName, fallback, [&]() -> R {
        const std::shared_ptr<TCorvanRuntime> runtime = HoldRuntime();
        if (!runtime)
            return fallback;
        return body(*runtime);
    });
}

template <typename Body>
void ExportedVoid(const char* exportName, Body&& body) noexcept {
    Exported<int>(exportName, 0, [&](TCorvanRuntime& runtime) {
        body(runtime);
        return 0;
    });
}

// One request through the held runtime's PLC exchange: its handshake result, -2 without one.
int32_t SendRequest(TCorvanRuntime& runtime, int32_t request, int32_t param1, double param2 = 0.0,
                    const std::string& param3 = std::string(), int32_t param4 = 0,
                    double param5 = 0.0);

// Splits a version text at "."; true with the four numbers when it has exactly four parts and
// each is an integer.
bool ParseVersionText(const std::string& text, int32_t (&parts)[4]);

}  // namespace Corvan
