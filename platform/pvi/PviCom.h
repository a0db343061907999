#pragma once
// The C interface of libpvicom, our PVI client library: what the server resolves by name after
// loading the library by absolute path. Requests are asynchronous: the library later calls the
// request's callback on its own I/O thread with the answer handle and the request's user
// parameter; the answer is read with PviGetResponseInfo and one of the Pvi...Response calls.
// Every function answers 0 or an error number (19001..19012, 12055; see PviProtocol.h).

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*PviCallback)(uintptr_t answer, uintptr_t userParam);

// The one mode value requests take.
#define PVI_MODE_CALLBACK (-3)
// The same for a read or write request that more requests follow at once (the reads of one
// polling pass): it is written to the link together with the next request made with
// PVI_MODE_CALLBACK, in one send, or by the I/O thread within 150 ms when none comes.
#define PVI_MODE_CALLBACK_HELD (-103)

int32_t PviInitialize(int32_t timeoutSeconds, int32_t retry, const char* initText, void* reserved);
int32_t PviSetGlobEventMsg(int32_t event, PviCallback callback, int32_t mode, uintptr_t userParam);
int32_t PviDeinitialize(void);

int32_t PviCreateRequest(const char* path, int32_t objectType, const char* objectDescription,
                         PviCallback eventCallback, int32_t eventMode, uintptr_t eventParam,
                         const char* linkDescription, PviCallback callback, int32_t mode,
                         uintptr_t userParam);
int32_t PviLinkRequest(const char* path, PviCallback eventCallback, int32_t eventMode,
                       uintptr_t eventParam, const char* linkDescription, PviCallback callback,
                       int32_t mode, uintptr_t userParam);
int32_t PviDeleteRequest(const char* path, PviCallback callback, int32_t mode, uintptr_t userParam);
int32_t PviUnlinkRequest(uint32_t linkHandle, PviCallback callback, int32_t mode,
                         uintptr_t userParam);
int32_t PviReadRequest(uint32_t linkHandle, int32_t accessType, PviCallback callback, int32_t mode,
                       uintptr_t userParam);
int32_t PviWriteRequest(uint32_t linkHandle, int32_t accessType, const void* data, int32_t length,
                        PviCallback callback, int32_t mode, uintptr_t userParam);

// Synchronous read (the version, access 2), at most 5000 ms.
int32_t PviRead(uint32_t linkHandle, int32_t accessType, void* reserved, int32_t reservedLength,
                void* buffer, int32_t size);

// Fills five little-endian int32 fields: sequence, response type, access type or event code,
// error, data length.
int32_t PviGetResponseInfo(uintptr_t answer, uint32_t* linkHandle, void* reserved, void* info,
                           int32_t infoLength);
int32_t PviCreateResponse(uintptr_t answer, uint32_t* linkHandle);
int32_t PviLinkResponse(uintptr_t answer, uint32_t* linkHandle);
int32_t PviReadResponse(uintptr_t answer, void* buffer, int32_t size);
int32_t PviWriteResponse(uintptr_t answer);
int32_t PviDeleteResponse(uintptr_t answer);
int32_t PviUnlinkResponse(uintptr_t answer);

#ifdef __cplusplus
}
#endif
