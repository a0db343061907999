#pragma once
// The automation link between librac and racsim: frame kinds, typed values, the payload of each
// message, and the bounds both sides hold to. Paths are ASCII, start with '/' and are at most
// 127 bytes; string values are at most 255 bytes. Every decoder answers false, with the reason,
// unless the payload is exactly its message with a valid path and value; the caller then closes
// the connection.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/pvi/wire/WireFrame.h"

namespace rac {

constexpr uint16_t kProtocolVersion = 1;
constexpr size_t kMaxPathLength = 127;
constexpr size_t kMaxStringValue = 255;

enum Kind : uint8_t {
    kHello = 0x01,
    kDeclare = 0x02,
    kWatch = 0x03,
    kUnwatch = 0x04,
    kSet = 0x05,
    kPing = 0x07,
    kHelloAck = 0x81,
    kNotify = 0x85,
    kPong = 0x87,
};

enum class ValueType : uint8_t { kNone = 0, kBool = 1, kInt = 2, kDouble = 3, kString = 4 };

// The alternatives in the order of their type numbers.
using Value = std::variant<bool, int32_t, double, std::string>;

ValueType TypeOf(const Value& value);
// "bool", "int", "double", "string" ("none" for kNone).
const char* TypeName(ValueType type);
bool ParseTypeName(std::string_view text, ValueType& type);

// ASCII from blank to tilde without the double quote (so every path can be named on the control
// port), starting with '/', at most kMaxPathLength bytes.
bool IsValidPath(std::string_view path);
// At most kMaxStringValue bytes, no NUL.
bool IsValidString(std::string_view text);

// A value as text, independent of the locale: bools "1"/"0", doubles in their shortest exact form.
std::string ValueText(const Value& value);
// Reads a value of the given type from text (bools "1", "0", "true", "false"); false when the
// text is not one, or a string is too long.
bool ParseValue(ValueType type, std::string_view text, Value& value);

struct Hello {
    uint16_t version = kProtocolVersion;
    std::string name;
};
struct Declare {
    std::string path;
    ValueType type = ValueType::kNone;
};
struct Watch {
    std::string path;
    ValueType type = ValueType::kNone;
    uint32_t id = 0;
};
struct Unwatch {
    std::string path;
};
struct Set {
    std::string path;
    Value value;
};
struct Notify {
    uint32_t id = 0;
    Value value;
};

std::vector<uint8_t> Encode(const Hello& m);
std::vector<uint8_t> Encode(const Declare& m);
std::vector<uint8_t> Encode(const Watch& m);
std::vector<uint8_t> Encode(const Unwatch& m);
std::vector<uint8_t> Encode(const Set& m);
std::vector<uint8_t> Encode(const Notify& m);

bool Decode(const std::vector<uint8_t>& payload, Hello& m, std::string& why);
bool Decode(const std::vector<uint8_t>& payload, Declare& m, std::string& why);
bool Decode(const std::vector<uint8_t>& payload, Watch& m, std::string& why);
bool Decode(const std::vector<uint8_t>& payload, Unwatch& m, std::string& why);
bool Decode(const std::vector<uint8_t>& payload, Set& m, std::string& why);
bool Decode(const std::vector<uint8_t>& payload, Notify& m, std::string& why);

template <typename Message>
std::vector<uint8_t> FrameOf(uint8_t kind, uint32_t seq, const Message& m) {
    return wire::EncodeFrame(kind, seq, Encode(m));
}

}  // namespace rac
