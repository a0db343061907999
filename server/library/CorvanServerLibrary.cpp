// The shared library's start and end: the runtime starts when the host loads the library and
// ends when the host unloads it (or the program ends), before any export can be called and after
// the last one.

#include <cxxabi.h>

#include "server/hosting/CorvanServerWindows.h"
#include "server/runtime/CorvanLibrary.h"

// This library's handle, as the linker provides it.
extern "C" void* __dso_handle;

namespace {

void CorvanServerUnloaded() {
    try {
        Corvan::CorvanLibraryFinish();
    } catch (...) {
    }
    // The windows go last: nothing of the library may stay with the host's Qt once it is gone.
    try {
        Corvan::RemoveServerWindows();
    } catch (...) {
    }
}

// Runs after every static initialiser of the runtime (this object is linked last). The end is
// registered here rather than as a destructor of the library: exit handlers run in reverse order
// of registration, so the runtime's end comes before the destruction of the objects it still
// uses.
__attribute__((constructor)) void CorvanServerLoaded() {
    try {
        Corvan::CorvanLibraryStart();
        Corvan::InstallServerWindows();
    } catch (...) {
        // A start that failed leaves the exports answering their defaults; it must not take the
        // host down while it loads the library.
    }
    // Registered with this library's handle, so that it runs when the library is unloaded (or
    // at the program's end, whichever comes first), also where atexit is not tied to the
    // library that called it (as under the race checker's interception).
    abi::__cxa_atexit([](void*) { CorvanServerUnloaded(); }, nullptr, &__dso_handle);
}

}  // namespace
