// The C exports of librac. One client per process: the functions take no handle, and the
// edger's callbacks carry only the identifier given at registration.

#include <cstring>
#include <type_traits>

#include "platform/rac/Rac.h"
#include "platform/rac/RacClient.h"

#define RAC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Lives until the library is unloaded; its destructor ends the I/O thread.
rac::RacClient& Client() {
    static rac::RacClient client;
    return client;
}

// The path as text, read no further than one byte past the longest valid path; empty (a bad
// path) when null or too long.
std::string PathText(const char* path) {
    if (path == nullptr)
        return std::string();
    const size_t length = ::strnlen(path, rac::kMaxPathLength + 1);
    return length > rac::kMaxPathLength ? std::string() : std::string(path, length);
}

template <typename T, typename Callback>
int StartWatching(const char* path, unsigned int id, Callback callback, rac::ValueType type) {
    rac::WatchCallback forward;
    if (callback != nullptr) {
        forward = [callback](uint32_t watchId, const rac::Value& value) {
            if constexpr (std::is_same_v<T, std::string>)
                callback(watchId, std::get<std::string>(value).c_str());
            else
                callback(watchId, std::get<T>(value));
        };
    }
    return Client().Watch(PathText(path), type, id, std::move(forward));
}

int Send(const char* path, rac::Value value) {
    return Client().Send(PathText(path), value);
}

}  // namespace

RAC_EXPORT int OpenConnection(int kind, const char* host, const char* port, int autoReconnect) {
    rac::Endpoint endpoint;
    if (kind != 1 || !rac::ParseEndpoint(host, port, endpoint))
        return 1;
    Client().Open(endpoint, autoReconnect != 0);
    return 0;
}

RAC_EXPORT int CloseConnection(void) {
    Client().Close();
    return 0;
}

RAC_EXPORT int ConnectionStatus(void) {
    return Client().GetStatus();
}

RAC_EXPORT int ShutDownDll(void) {
    Client().Shutdown();
    return 0;
}

RAC_EXPORT int StartWatchingBool(const char* path, unsigned int id, RacBoolCallback callback) {
    return StartWatching<bool>(path, id, callback, rac::ValueType::kBool);
}

RAC_EXPORT int StartWatchingDouble(const char* path, unsigned int id, RacDoubleCallback callback) {
    return StartWatching<double>(path, id, callback, rac::ValueType::kDouble);
}

RAC_EXPORT int StartWatchingInt(const char* path, unsigned int id, RacIntCallback callback) {
    return StartWatching<int32_t>(path, id, callback, rac::ValueType::kInt);
}

RAC_EXPORT int StartWatchingString(const char* path, unsigned int id, RacStringCallback callback) {
    return StartWatching<std::string>(path, id, callback, rac::ValueType::kString);
}

RAC_EXPORT int StopWatchingParameter(const char* path) {
    return Client().Unwatch(PathText(path));
}

RAC_EXPORT int SendBool(const char* path, bool value) {
    return Send(path, value);
}

RAC_EXPORT int SendDouble(const char* path, double value) {
    return Send(path, value);
}

RAC_EXPORT int SendInt(const char* path, int value) {
    return Send(path, static_cast<int32_t>(value));
}

RAC_EXPORT int SendString(const char* path, const char* value) {
    // Read no further than one byte past the longest string the link carries.
    const size_t length = value == nullptr ? 0 : ::strnlen(value, rac::kMaxStringValue + 1);
    if (value == nullptr || length > rac::kMaxStringValue)
        return rac::RacClient::kBadArgument;
    return Send(path, std::string(value, length));
}
