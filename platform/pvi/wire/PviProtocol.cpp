#include "platform/pvi/wire/PviProtocol.h"

namespace wire::pvi {

void Put(PayloadWriter& w, const Hello& m) {
    w.U16(m.version).Str(m.name);
}
std::vector<uint8_t> Encode(const Hello& m) {
    PayloadWriter w;
    Put(w, m);
    return w.Take();
}
void Put(PayloadWriter& w, const Create& m) {
    w.U8(m.type).Str(m.path).Str(m.objectDescription).Str(m.linkDescription);
}
std::vector<uint8_t> Encode(const Create& m) {
    PayloadWriter w;
    Put(w, m);
    return w.Take();
}
void Put(PayloadWriter& w, const Link& m) {
    w.Str(m.path).Str(m.linkDescription);
}
std::vector<uint8_t> Encode(const Link& m) {
    PayloadWriter w;
    Put(w, m);
    return w.Take();
}
void Put(PayloadWriter& w, const Delete& m) {
    w.U32(m.handle);
}
std::vector<uint8_t> Encode(const Delete& m) {
    PayloadWriter w;
    Put(w, m);
    return w.Take();
}
void Put(PayloadWriter& w, const Read& m) {
    w.U32(m.handle).U16(m.access);
}
std::vector<uint8_t> Encode(const Read& m) {
    PayloadWriter w;
    Put(w, m);
    return w.Take();
}
void Put(PayloadWriter& w, const Write& m) {
    w.U32(m.handle).U16(m.access).Blob(m.data);
}
std::vector<uint8_t> Encode(const Write& m) {
    PayloadWriter w;
    Put(w, m);
    return w.Take();
}
void Put(PayloadWriter& w, const HelloAck& m) {
    w.U16(m.version).Str(m.name).F64(m.timeScale);
}
std::vector<uint8_t> Encode(const HelloAck& m) {
    PayloadWriter w;
    Put(w, m);
    return w.Take();
}
void Put(PayloadWriter& w, const Answer& m) {
    w.I32(m.error).U32(m.handle).Blob(m.data);
}
std::vector<uint8_t> Encode(const Answer& m) {
    PayloadWriter w;
    Put(w, m);
    return w.Take();
}
void Put(PayloadWriter& w, const Event& m) {
    w.U32(m.handle).U16(m.code).I32(m.error).Blob(m.data);
}
std::vector<uint8_t> Encode(const Event& m) {
    PayloadWriter w;
    Put(w, m);
    return w.Take();
}
void Put(PayloadWriter& w, const Bye& m) {
    w.I32(m.reason).Str(m.text);
}
std::vector<uint8_t> Encode(const Bye& m) {
    PayloadWriter w;
    Put(w, m);
    return w.Take();
}

bool Decode(const std::vector<uint8_t>& payload, Hello& m, std::string& why) {
    PayloadReader r(payload);
    r.U16(m.version) && r.Str(m.name);
    return r.Finish(why);
}
bool Decode(const std::vector<uint8_t>& payload, Create& m, std::string& why) {
    PayloadReader r(payload);
    r.U8(m.type) && r.Str(m.path) && r.Str(m.objectDescription) && r.Str(m.linkDescription);
    return r.Finish(why);
}
bool Decode(const std::vector<uint8_t>& payload, Link& m, std::string& why) {
    PayloadReader r(payload);
    r.Str(m.path) && r.Str(m.linkDescription);
    return r.Finish(why);
}
bool Decode(const std::vector<uint8_t>& payload, Delete& m, std::string& why) {
    PayloadReader r(payload);
    r.U32(m.handle);
    return r.Finish(why);
}
bool Decode(const std::vector<uint8_t>& payload, Read& m, std::string& why) {
    PayloadReader r(payload);
    r.U32(m.handle) && r.U16(m.access);
    return r.Finish(why);
}
bool Decode(const std::vector<uint8_t>& payload, Write& m, std::string& why) {
    PayloadReader r(payload);
    r.U32(m.handle) && r.U16(m.access) && r.Blob(m.data);
    return r.Finish(why);
}
bool Decode(const std::vector<uint8_t>& payload, HelloAck& m, std::string& why) {
    PayloadReader r(payload);
    r.U16(m.version) && r.Str(m.name) && r.F64(m.timeScale);
    return r.Finish(why);
}
bool Decode(const std::vector<uint8_t>& payload, Answer& m, std::string& why) {
    PayloadReader r(payload);
    r.I32(m.error) && r.U32(m.handle) && r.Blob(m.data);
    return r.Finish(why);
}
bool Decode(const std::vector<uint8_t>& payload, Event& m, std::string& why) {
    PayloadReader r(payload);
    r.U32(m.handle) && r.U16(m.code) && r.I32(m.error) && r.Blob(m.data);
    return r.Finish(why);
}
bool Decode(const std::vector<uint8_t>& payload, Bye& m, std::string& why) {
    PayloadReader r(payload);
    r.I32(m.reason) && r.Str(m.text);
    return r.Finish(why);
}

}  // namespace wire::pvi
