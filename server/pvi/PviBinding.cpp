#include "server/pvi/PviBinding.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <utility>

#include "server/base/ProcessObject.h"
#include "server/base/ServerServices.h"

namespace Corvan {

const char* const kPviFunctionNames[57] = {
    "PviInitialize",
    "PviXInitialize",
    "PviDeinitialize",
    "PviXDeinitialize",
    "PviSetGlobEventMsg",
    "PviXSetGlobEventMsg",
    "PviCreateRequest",
    "PviXCreateRequest",
    "PviCreateResponse",
    "PviXCreateResponse",
    "PviCreate",
    "PviXCreate",
    "PviDeleteRequest",
    "PviXDeleteRequest",
    "PviDeleteResponse",
    "PviXDeleteResponse",
    "PviDelete",
    "PviXDelete",
    "PviLinkRequest",
    "PviXLinkRequest",
    "PviLinkResponse",
    "PviXLinkResponse",
    "PviLink",
    "PviXLink",
    "PviChgLinkRequest",
    "PviXChgLinkRequest",
    "PviChgLinkResponse",
    "PviXChgLinkResponse",
    "PviChgLink",
    "PviXChgLink",
    "PviUnlinkRequest",
    "PviXUnlinkRequest",
    "PviUnlinkResponse",
    "PviXUnlinkResponse",
    "PviUnlink",
    "PviXUnlink",
    "PviUnlinkAll",
    "PviXUnlinkAll",
    "PviReadArgumentRequest",
    "PviXReadArgumentRequest",
    "PviReadRequest",
    "PviXReadRequest",
    "PviReadResponse",
    "PviXReadResponse",
    "PviRead",
    "PviXRead",
    "PviWriteRequest",
    "PviXWriteRequest",
    "PviWriteResponse",
    "PviXWriteResponse",
    "PviWriteResultResponse",
    "PviXWriteResultResponse",
    "PviWrite",
    "PviXWrite",
    "PviGetResponseInfo",
    "PviXGetResponseInfo",
    "PviGetVersion",
};

namespace {

int32_t StubInitialize(int32_t, int32_t, const char*, void*) {
    return kPviNotResolved;
}
int32_t StubSetGlobEventMsg(int32_t, TPviCallback, int32_t, uintptr_t) {
    return kPviNotResolved;
}
int32_t StubDeinitialize() {
    return kPviNotResolved;
}
int32_t StubCreateRequest(const char*, int32_t, const char*, TPviCallback, int32_t, uintptr_t,
                          const char*, TPviCallback, int32_t, uintptr_t) {
    return kPviNotResolved;
}
int32_t StubHandleResponse(uintptr_t, uint32_t*) {
    return kPviNotResolved;
}
int32_t StubPathRequest(const char*, TPviCallback, int32_t, uintptr_t) {
    return kPviNotResolved;
}
int32_t StubResponse(uintptr_t) {
    return kPviNotResolved;
}
int32_t StubLinkRequest(const char*, TPviCallback, int32_t, uintptr_t, const char*, TPviCallback,
                        int32_t, uintptr_t) {
    return kPviNotResolved;
}
int32_t StubUnlinkRequest(uint32_t, TPviCallback, int32_t, uintptr_t) {
    return kPviNotResolved;
}
int32_t StubReadRequest(uint32_t, int32_t, TPviCallback, int32_t, uintptr_t) {
    return kPviNotResolved;
}
int32_t StubReadResponse(uintptr_t, void*, int32_t) {
    return kPviNotResolved;
}
int32_t StubRead(uint32_t, int32_t, void*, int32_t, void*, int32_t) {
    return kPviNotResolved;
}
int32_t StubWriteRequest(uint32_t, int32_t, const void*, int32_t, TPviCallback, int32_t,
                         uintptr_t) {
    return kPviNotResolved;
}
int32_t StubGetResponseInfo(uintptr_t, uint32_t*, void*, void*, int32_t) {
    return kPviNotResolved;
}

TPviFunctions Stubs() {
    TPviFunctions f{};
    f.PviInitialize = StubInitialize;
    f.PviSetGlobEventMsg = StubSetGlobEventMsg;
    f.PviDeinitialize = StubDeinitialize;
    f.PviCreateRequest = StubCreateRequest;
    f.PviCreateResponse = StubHandleResponse;
    f.PviDeleteRequest = StubPathRequest;
    f.PviDeleteResponse = StubResponse;
    f.PviLinkRequest = StubLinkRequest;
    f.PviLinkResponse = StubHandleResponse;
    f.PviUnlinkRequest = StubUnlinkRequest;
    f.PviUnlinkResponse = StubResponse;
    f.PviReadRequest = StubReadRequest;
    f.PviReadResponse = StubReadResponse;
    f.PviRead = StubRead;
    f.PviWriteRequest = StubWriteRequest;
    f.PviWriteResponse = StubResponse;
    f.PviGetResponseInfo = StubGetResponseInfo;
    return f;
}

// The stubs as the published pointers, without an owner on the heap: what is published while
// no PVI library is bound.
std::shared_ptr<const TPviFunctions> StubFunctions() {
    static const TPviFunctions stubs = Stubs();
    return std::shared_ptr<const TPviFunctions>(std::shared_ptr<const TPviFunctions>(), &stubs);
}

// guards the handle and the published pointers
struct Binding {
    std::mutex lock;
    void* handle = nullptr;
    std::shared_ptr<const TPviFunctions> functions = StubFunctions();
};

Binding& State() {
    static TProcessObject<Binding> binding;  // callbacks may run while the library ends
    return binding.Get();
}

// Puts a resolved address into the pointer of that name, when the name is one the server calls.
void Assign(TPviFunctions& f, const char* name, void* address, size_t& unusedIndex) {
    auto set = [&](auto& pointer) {
        pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(address);
    };
    if (!std::strcmp(name, "PviInitialize"))
        set(f.PviInitialize);
    else if (!std::strcmp(name, "PviSetGlobEventMsg"))
        set(f.PviSetGlobEventMsg);
    else if (!std::strcmp(name, "PviDeinitialize"))
        set(f.PviDeinitialize);
    else if (!std::strcmp(name, "PviCreateRequest"))
        set(f.PviCreateRequest);
    else if (!std::strcmp(name, "PviCreateResponse"))
        set(f.PviCreateResponse);
    else if (!std::strcmp(name, "PviDeleteRequest"))
        set(f.PviDeleteRequest);
    else if (!std::strcmp(name, "PviDeleteResponse"))
        set(f.PviDeleteResponse);
    else if (!std::strcmp(name, "PviLinkRequest"))
        set(f.PviLinkRequest);
    else if (!std::strcmp(name, "PviLinkResponse"))
        set(f.PviLinkResponse);
    else if (!std::strcmp(name, "PviUnlinkRequest"))
        set(f.PviUnlinkRequest);
    else if (!std::strcmp(name, "PviUnlinkResponse"))
        set(f.PviUnlinkResponse);
    else if (!std::strcmp(name, "PviReadRequest"))
        set(f.PviReadRequest);
    else if (!std::strcmp(name, "PviReadResponse"))
        set(f.PviReadResponse);
    else if (!std::strcmp(name, "PviRead"))
        set(f.PviRead);
    else if (!std::strcmp(name, "PviWriteRequest"))
        set(f.PviWriteRequest);
    else if (!std::strcmp(name, "PviWriteResponse"))
        set(f.PviWriteResponse);
    else if (!std::strcmp(name, "PviGetResponseInfo"))
        set(f.PviGetResponseInfo);
    else if (unusedIndex < 40)
        f.unused[unusedIndex++] = address;
}

}  // namespace

int LoadPviLibrary(const std::string& absolutePath) {
    Binding& b = State();
    if (absolutePath.empty() || absolutePath.front() != '/') {
        // A bare name would be looked up along the library search path, where anything could
        // stand in for the PVI library.
        LogServerMessage(
            0, 0, "PVI library not loaded: \"" + absolutePath + "\" is not an absolute path");
        std::lock_guard<std::mutex> guard(b.lock);
        b.handle = nullptr;
        return 1;
    }
    void* handle = ::dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        LogServerMessage(0, 0, "PVI library not loaded: " + std::string(why ? why : absolutePath));
        std::lock_guard<std::mutex> guard(b.lock);
        b.handle = nullptr;
        return 1;
    }
    TPviFunctions f = Stubs();
    size_t unusedIndex = 0;
    int result = 0;
    for (size_t i = 0; i < 57; ++i) {
        void* address = ::dlsym(handle, kPviFunctionNames[i]);
        if (address == nullptr) {
            result = static_cast<int>(2 + i);
            break;
        }
        Assign(f, kPviFunctionNames[i], address, unusedIndex);
    }
    std::lock_guard<std::mutex> guard(b.lock);
    b.handle = handle;
    b.functions = std::make_shared<TPviFunctions>(f);
    return result;
}

void UnloadPviLibrary() {
    Binding& b = State();
    std::shared_ptr<const TPviFunctions> bound;
    {
        std::lock_guard<std::mutex> guard(b.lock);
        b.handle = nullptr;
        bound = std::exchange(b.functions, StubFunctions());
    }
}

std::shared_ptr<const TPviFunctions> PviFunctions() {
    Binding& b = State();
    std::lock_guard<std::mutex> guard(b.lock);
    return b.functions;
}

}  // namespace Corvan
