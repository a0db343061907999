// The C exports of libpvicom. The library state lives in one PviClient between PviInitialize and
// PviDeinitialize; the exports take a reference to it under a short lock and never hold that
// lock while calling into it, so callbacks may call any export.

#include <memory>
#include <mutex>

#include "platform/pvi/PviClient.h"
#include "platform/pvi/PviCom.h"

#define PVI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

namespace p = wire::pvi;

std::mutex gClientLock;  // guards gClient
std::shared_ptr<pvicom::PviClient> gClient;

std::shared_ptr<pvicom::PviClient> Client() {
    std::lock_guard<std::mutex> lock(gClientLock);
    return gClient;
}

}  // namespace

PVI_EXPORT int32_t PviInitialize(int32_t timeoutSeconds, int32_t retry, const char* initText,
                                 void* reserved) {
    (void)retry;
    (void)reserved;
    pvicom::Endpoint endpoint;
    if (!pvicom::ParseInitText(initText, timeoutSeconds, endpoint))
        return p::kErrProtocol;
    auto client = std::make_shared<pvicom::PviClient>(endpoint);
    std::shared_ptr<pvicom::PviClient> previous;
    {
        std::lock_guard<std::mutex> lock(gClientLock);
        previous = gClient;
        gClient = client;
    }
    if (previous)
        previous->Stop();
    client->Start(client);
    return 0;
}

PVI_EXPORT int32_t PviSetGlobEventMsg(int32_t event, PviCallback callback, int32_t mode,
                                      uintptr_t userParam) {
    auto client = Client();
    if (!client)
        return p::kErrNotInitialised;
    if (mode != PVI_MODE_CALLBACK)
        return p::kErrBadMode;
    return client->SetGlobalEvent(event, callback, userParam);
}

PVI_EXPORT int32_t PviDeinitialize(void) {
    std::shared_ptr<pvicom::PviClient> client;
    {
        std::lock_guard<std::mutex> lock(gClientLock);
        client.swap(gClient);
    }
    if (client)
        client->Stop();
    return 0;
}

PVI_EXPORT int32_t PviCreateRequest(const char* path, int32_t objectType,
                                    const char* objectDescription, PviCallback eventCallback,
                                    int32_t eventMode, uintptr_t eventParam,
                                    const char* linkDescription, PviCallback callback, int32_t mode,
                                    uintptr_t userParam) {
    auto client = Client();
    if (!client)
        return p::kErrNotInitialised;
    if (mode != PVI_MODE_CALLBACK || (eventCallback != nullptr && eventMode != PVI_MODE_CALLBACK))
        return p::kErrBadMode;
    return client->Create(path, objectType, objectDescription, eventCallback, eventParam,
                          linkDescription, callback, userParam);
}

PVI_EXPORT int32_t PviLinkRequest(const char* path, PviCallback eventCallback, int32_t eventMode,
                                  uintptr_t eventParam, const char* linkDescription,
                                  PviCallback callback, int32_t mode, uintptr_t userParam) {
    auto client = Client();
    if (!client)
        return p::kErrNotInitialised;
    if (mode != PVI_MODE_CALLBACK || (eventCallback != nullptr && eventMode != PVI_MODE_CALLBACK))
        return p::kErrBadMode;
    return client->Link(path, eventCallback, eventParam, linkDescription, callback, userParam);
}

PVI_EXPORT int32_t PviDeleteRequest(const char* path, PviCallback callback, int32_t mode,
                                    uintptr_t userParam) {
    auto client = Client();
    if (!client)
        return p::kErrNotInitialised;
    if (mode != PVI_MODE_CALLBACK)
        return p::kErrBadMode;
    return client->Delete(path, callback, userParam);
}

PVI_EXPORT int32_t PviUnlinkRequest(uint32_t linkHandle, PviCallback callback, int32_t mode,
                                    uintptr_t userParam) {
    auto client = Client();
    if (!client)
        return p::kErrNotInitialised;
    if (mode != PVI_MODE_CALLBACK)
        return p::kErrBadMode;
    return client->Unlink(linkHandle, callback, userParam);
}

PVI_EXPORT int32_t PviReadRequest(uint32_t linkHandle, int32_t accessType, PviCallback callback,
                                  int32_t mode, uintptr_t userParam) {
    auto client = Client();
    if (!client)
        return p::kErrNotInitialised;
    if (mode != PVI_MODE_CALLBACK && mode != PVI_MODE_CALLBACK_HELD)
        return p::kErrBadMode;
    return client->Read(linkHandle, accessType, callback, userParam,
                        mode == PVI_MODE_CALLBACK_HELD);
}

PVI_EXPORT int32_t PviWriteRequest(uint32_t linkHandle, int32_t accessType, const void* data,
                                   int32_t length, PviCallback callback, int32_t mode,
                                   uintptr_t userParam) {
    auto client = Client();
    if (!client)
        return p::kErrNotInitialised;
    if (mode != PVI_MODE_CALLBACK && mode != PVI_MODE_CALLBACK_HELD)
        return p::kErrBadMode;
    return client->Write(linkHandle, accessType, data, length, callback, userParam,
                         mode == PVI_MODE_CALLBACK_HELD);
}

PVI_EXPORT int32_t PviRead(uint32_t linkHandle, int32_t accessType, void* reserved,
                           int32_t reservedLength, void* buffer, int32_t size) {
    (void)reserved;
    (void)reservedLength;
    auto client = Client();
    if (!client)
        return p::kErrNotInitialised;
    return client->ReadSync(linkHandle, accessType, buffer, size);
}

PVI_EXPORT int32_t PviGetResponseInfo(uintptr_t answer, uint32_t* linkHandle, void* reserved,
                                      void* info, int32_t infoLength) {
    (void)reserved;
    auto client = Client();
    if (!client)
        return p::kErrUnknownAnswer;
    return client->ResponseInfo(answer, linkHandle, info, infoLength);
}

PVI_EXPORT int32_t PviCreateResponse(uintptr_t answer, uint32_t* linkHandle) {
    auto client = Client();
    return client ? client->TakeResponse(answer, linkHandle, nullptr, 0) : p::kErrUnknownAnswer;
}

PVI_EXPORT int32_t PviLinkResponse(uintptr_t answer, uint32_t* linkHandle) {
    auto client = Client();
    return client ? client->TakeResponse(answer, linkHandle, nullptr, 0) : p::kErrUnknownAnswer;
}

PVI_EXPORT int32_t PviReadResponse(uintptr_t answer, void* buffer, int32_t size) {
    auto client = Client();
    return client ? client->TakeResponse(answer, nullptr, buffer, size) : p::kErrUnknownAnswer;
}

PVI_EXPORT int32_t PviWriteResponse(uintptr_t answer) {
    auto client = Client();
    return client ? client->TakeResponse(answer, nullptr, nullptr, 0) : p::kErrUnknownAnswer;
}

PVI_EXPORT int32_t PviDeleteResponse(uintptr_t answer) {
    auto client = Client();
    return client ? client->TakeResponse(answer, nullptr, nullptr, 0) : p::kErrUnknownAnswer;
}

PVI_EXPORT int32_t PviUnlinkResponse(uintptr_t answer) {
    auto client = Client();
    return client ? client->TakeResponse(answer, nullptr, nullptr, 0) : p::kErrUnknownAnswer;
}

// The names the server resolves but never calls: present, doing nothing.
#define PVI_NOT_IMPLEMENTED(name)     \
    PVI_EXPORT int32_t name(...) {    \
        return p::kErrNotImplemented; \
    }

PVI_NOT_IMPLEMENTED(PviXInitialize)
PVI_NOT_IMPLEMENTED(PviXDeinitialize)
PVI_NOT_IMPLEMENTED(PviXSetGlobEventMsg)
PVI_NOT_IMPLEMENTED(PviXCreateRequest)
PVI_NOT_IMPLEMENTED(PviXCreateResponse)
PVI_NOT_IMPLEMENTED(PviCreate)
PVI_NOT_IMPLEMENTED(PviXCreate)
PVI_NOT_IMPLEMENTED(PviXDeleteRequest)
PVI_NOT_IMPLEMENTED(PviXDeleteResponse)
PVI_NOT_IMPLEMENTED(PviDelete)
PVI_NOT_IMPLEMENTED(PviXDelete)
PVI_NOT_IMPLEMENTED(PviXLinkRequest)
PVI_NOT_IMPLEMENTED(PviXLinkResponse)
PVI_NOT_IMPLEMENTED(PviLink)
PVI_NOT_IMPLEMENTED(PviXLink)
PVI_NOT_IMPLEMENTED(PviChgLinkRequest)
PVI_NOT_IMPLEMENTED(PviXChgLinkRequest)
PVI_NOT_IMPLEMENTED(PviChgLinkResponse)
PVI_NOT_IMPLEMENTED(PviXChgLinkResponse)
PVI_NOT_IMPLEMENTED(PviChgLink)
PVI_NOT_IMPLEMENTED(PviXChgLink)
PVI_NOT_IMPLEMENTED(PviXUnlinkRequest)
PVI_NOT_IMPLEMENTED(PviXUnlinkResponse)
PVI_NOT_IMPLEMENTED(PviUnlink)
PVI_NOT_IMPLEMENTED(PviXUnlink)
PVI_NOT_IMPLEMENTED(PviUnlinkAll)
PVI_NOT_IMPLEMENTED(PviXUnlinkAll)
PVI_NOT_IMPLEMENTED(PviReadArgumentRequest)
PVI_NOT_IMPLEMENTED(PviXReadArgumentRequest)
PVI_NOT_IMPLEMENTED(PviXReadRequest)
PVI_NOT_IMPLEMENTED(PviXReadResponse)
PVI_NOT_IMPLEMENTED(PviXRead)
PVI_NOT_IMPLEMENTED(PviXWriteRequest)
PVI_NOT_IMPLEMENTED(PviXWriteResponse)
PVI_NOT_IMPLEMENTED(PviWriteResultResponse)
PVI_NOT_IMPLEMENTED(PviXWriteResultResponse)
PVI_NOT_IMPLEMENTED(PviWrite)
PVI_NOT_IMPLEMENTED(PviXWrite)
PVI_NOT_IMPLEMENTED(PviXGetResponseInfo)
PVI_NOT_IMPLEMENTED(PviGetVersion)
