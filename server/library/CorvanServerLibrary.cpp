// The shared library's start and end: the runtime starts when the host loads the library and
// ends when the host unloads it (or the program ends), before any export can be called and after
// the last one.

#include <cstdlib>

#include "server/hosting/CorvanServerWindows.h"
#include "server/runtime/CorvanLibrary.h"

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
// uses. An exit handler registered by a shared library also runs when the library is unloaded.
__attribute__((constructor)) void CorvanServerLoaded() {
    try {
        Corvan::CorvanLibraryStart();
        Corvan::InstallServerWindows();
    } catch (...) {
        // A start that failed leaves the exports answering their defaults; it must not take the
        // host down while it loads the library.
    }
    std::atexit(CorvanServerUnloaded);
}

}  // namespace
