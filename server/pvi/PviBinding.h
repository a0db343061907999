#pragma once
// The binding of the PVI client library (libpvicom). The server does not link it: it loads the
// library from an absolute, configured path and resolves its 57 entry points by name, in a fixed
// order. A call whose entry point was not found answers kPviNotResolved and does nothing, so the
// callers can call every pointer unconditionally.

#include <cstdint>
#include <memory>
#include <string>

namespace Corvan {

using TPviCallback = void (*)(uintptr_t answer, uintptr_t userParam);

// The mode every request passes: answers come through the callback.
constexpr int32_t kPviModeCallback = -3;
// libpvicom's mode for a read or write that more requests follow at once (the reads of one
// pass): it goes out together with the next request of kPviModeCallback, in one send. A library
// that refuses it (19012) is asked with kPviModeCallback.
constexpr int32_t kPviModeCallbackHeld = -103;
constexpr int32_t kPviErrorBadMode = 19012;
// What a call answers when the library or that entry point is missing.
constexpr int32_t kPviNotResolved = 19011;

struct TPviFunctions {
    int32_t (*PviInitialize)(int32_t, int32_t, const char*, void*);
    int32_t (*PviSetGlobEventMsg)(int32_t, TPviCallback, int32_t, uintptr_t);
    int32_t (*PviDeinitialize)();
    int32_t (*PviCreateRequest)(const char*, int32_t, const char*, TPviCallback, int32_t, uintptr_t,
                                const char*, TPviCallback, int32_t, uintptr_t);
    int32_t (*PviCreateResponse)(uintptr_t, uint32_t*);
    int32_t (*PviDeleteRequest)(const char*, TPviCallback, int32_t, uintptr_t);
    int32_t (*PviDeleteResponse)(uintptr_t);
    int32_t (*PviLinkRequest)(const char*, TPviCallback, int32_t, uintptr_t, const char*,
                              TPviCallback, int32_t, uintptr_t);
    int32_t (*PviLinkResponse)(uintptr_t, uint32_t*);
    int32_t (*PviUnlinkRequest)(uint32_t, TPviCallback, int32_t, uintptr_t);
    int32_t (*PviUnlinkResponse)(uintptr_t);
    int32_t (*PviReadRequest)(uint32_t, int32_t, TPviCallback, int32_t, uintptr_t);
    int32_t (*PviReadResponse)(uintptr_t, void*, int32_t);
    int32_t (*PviRead)(uint32_t, int32_t, void*, int32_t, void*, int32_t);
    int32_t (*PviWriteRequest)(uint32_t, int32_t, const void*, int32_t, TPviCallback, int32_t,
                               uintptr_t);
    int32_t (*PviWriteResponse)(uintptr_t);
    int32_t (*PviGetResponseInfo)(uintptr_t, uint32_t*, void*, void*, int32_t);
    // The other names of the list are resolved (their presence is part of the load result)
    // but never called.
    void* unused[40];
};

// The 57 names in their order of resolution.
extern const char* const kPviFunctionNames[57];

// Loads the library and resolves the names: 0 all found, 1 library missing, not loadable or the
// path not absolute, 2 + position of the first missing name (PviInitialize 2 ... PviGetVersion
// 58), the names after it unresolved. The library stays loaded until the process ends.
int LoadPviLibrary(const std::string& absolutePath);
// Forgets the library handle and publishes the stubs again; a caller that took the pointers
// keeps its copy.
void UnloadPviLibrary();

// The pointers of the last load (every one a stub answering kPviNotResolved before any load).
std::shared_ptr<const TPviFunctions> PviFunctions();

}  // namespace Corvan
