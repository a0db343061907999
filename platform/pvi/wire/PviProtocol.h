#pragma once
// The PVI link between libpvicom and plcsim: frame kinds, the payload of each, the object types,
// access types and error numbers both sides use. Every decoder answers false for a payload that
// does not hold exactly its fields; the caller then closes the connection.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pvi/wire/WireFrame.h"

namespace wire::pvi {

constexpr uint16_t kProtocolVersion = 1;

enum Kind : uint8_t {
    kHello = 0x01,
    kCreate = 0x02,
    kLink = 0x03,
    kDelete = 0x04,
    kRead = 0x05,
    kWrite = 0x06,
    kPing = 0x07,
    kHelloAck = 0x81,
    kAnswer = 0x82,
    kEvent = 0x83,
    kPong = 0x87,
    kBye = 0x8F,
};

// Object types of a create.
enum ObjectType : uint8_t {
    kObjectPvi = 0,  // linked, never created
    kObjectLine = 1,
    kObjectDevice = 2,
    kObjectStation = 3,
    kObjectCpu = 4,
    kObjectVariable = 7,
};

// Access types of reads and writes.
enum Access : uint16_t {
    kAccessVersion = 2,
    kAccessData = 11,
    kAccessStatus = 12,
    kAccessDownload = 21,
    kAccessModuleList = 34,
    kAccessVariableList = 36,
};

// Event codes.
enum EventCode : uint16_t {
    kEventError = 3,
    kEventDataChanged = 11,
    kEventConnect = 240,
    kEventDisconnect = 241,
    kEventArrange = 242,
};

// Error numbers of the substitute.
enum Error : int32_t {
    kErrUnknownAnswer = 12055,
    kErrLinkDown = 19001,
    kErrNotInitialised = 19002,
    kErrUnknownObject = 19003,
    kErrCpuOffline = 19004,
    kErrBadDescription = 19005,
    kErrWrongLength = 19006,
    kErrBadAccess = 19007,
    kErrDownloadFailed = 19008,
    kErrTimeout = 19009,
    kErrProtocol = 19010,
    kErrNotImplemented = 19011,
    kErrBadMode = 19012,
};

struct Hello {
    uint16_t version = kProtocolVersion;
    std::string name;
};
struct Create {
    uint8_t type = 0;
    std::string path;
    std::string objectDescription;
    std::string linkDescription;
};
struct Link {
    std::string path;
    std::string linkDescription;
};
struct Delete {
    uint32_t handle = 0;
};
struct Read {
    uint32_t handle = 0;
    uint16_t access = 0;
};
struct Write {
    uint32_t handle = 0;
    uint16_t access = 0;
    std::vector<uint8_t> data;
};
struct HelloAck {
    uint16_t version = kProtocolVersion;
    std::string name;
    double timeScale = 1.0;
};
struct Answer {
    int32_t error = 0;
    uint32_t handle = 0;
    std::vector<uint8_t> data;
};
struct Event {
    uint32_t handle = 0;
    uint16_t code = 0;
    int32_t error = 0;
    std::vector<uint8_t> data;
};
struct Bye {
    int32_t reason = 0;
    std::string text;
};

// Appends the message's fields to a payload or frame.
void Put(PayloadWriter& w, const Hello& m);
void Put(PayloadWriter& w, const Create& m);
void Put(PayloadWriter& w, const Link& m);
void Put(PayloadWriter& w, const Delete& m);
void Put(PayloadWriter& w, const Read& m);
void Put(PayloadWriter& w, const Write& m);
void Put(PayloadWriter& w, const HelloAck& m);
void Put(PayloadWriter& w, const Answer& m);
void Put(PayloadWriter& w, const Event& m);
void Put(PayloadWriter& w, const Bye& m);

std::vector<uint8_t> Encode(const Hello& m);
std::vector<uint8_t> Encode(const Create& m);
std::vector<uint8_t> Encode(const Link& m);
std::vector<uint8_t> Encode(const Delete& m);
std::vector<uint8_t> Encode(const Read& m);
std::vector<uint8_t> Encode(const Write& m);
std::vector<uint8_t> Encode(const HelloAck& m);
std::vector<uint8_t> Encode(const Answer& m);
std::vector<uint8_t> Encode(const Event& m);
std::vector<uint8_t> Encode(const Bye& m);

// Each answers false, with the reason, unless the payload is exactly the message.
bool Decode(const std::vector<uint8_t>& payload, Hello& m, std::string& why);
bool Decode(const std::vector<uint8_t>& payload, Create& m, std::string& why);
bool Decode(const std::vector<uint8_t>& payload, Link& m, std::string& why);
bool Decode(const std::vector<uint8_t>& payload, Delete& m, std::string& why);
bool Decode(const std::vector<uint8_t>& payload, Read& m, std::string& why);
bool Decode(const std::vector<uint8_t>& payload, Write& m, std::string& why);
bool Decode(const std::vector<uint8_t>& payload, HelloAck& m, std::string& why);
bool Decode(const std::vector<uint8_t>& payload, Answer& m, std::string& why);
bool Decode(const std::vector<uint8_t>& payload, Event& m, std::string& why);
bool Decode(const std::vector<uint8_t>& payload, Bye& m, std::string& why);

// A frame of the given kind with the encoded message, written into `reuse`'s storage (a sender
// hands back its previous frame so that a steady link does not allocate one per frame).
template <typename Message>
std::vector<uint8_t> FrameOf(uint8_t kind, uint32_t seq, const Message& m,
                             std::vector<uint8_t> reuse = {}) {
    PayloadWriter w(kind, seq, std::move(reuse));
    Put(w, m);
    return w.TakeFrame();
}

}  // namespace wire::pvi
