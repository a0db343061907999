// The shared library's start and end: the runtime starts when the host loads the library and
// ends when the host unloads it, before any export can be called and after the last one.

#include "server/runtime/CorvanLibrary.h"

namespace {

__attribute__((constructor)) void CorvanServerLoaded() {
    try {
        Corvan::CorvanLibraryStart();
    } catch (...) {
        // A start that failed leaves the exports answering their defaults; it must not take the
        // host down while it loads the library.
    }
}

__attribute__((destructor)) void CorvanServerUnloaded() {
    try {
        Corvan::CorvanLibraryFinish();
    } catch (...) {
    }
}

}  // namespace
