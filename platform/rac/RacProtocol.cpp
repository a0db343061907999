/*
 * Turns link messages into payload bytes and back, and typed values into text and back. A value
 * travels as a type byte followed by its data, and that byte comes from the position of the
 * variant's alternative. The decoders chain their reads with &&, so the first failure stops the
 * chain, and then let one common ending choose the reason to report. Encoding checks nothing, so a
 * bad path or type is only caught by the side that decodes it.
 */
#include "platform/rac/RacProtocol.h"

#include <charconv>
#include <cmath>

namespace rac {

namespace {

using wire::PayloadReader;
using wire::PayloadWriter;

// The type byte goes first because GetValue needs it to know how to read the rest. An int of 5,
// for example, is written as type 2 and then the four-byte number.
void PutValue(PayloadWriter& w, const Value& value) {
    w.U8(static_cast<uint8_t>(TypeOf(value)));
    switch (TypeOf(value)) {
        case ValueType::kBool:
            w.U8(std::get<bool>(value) ? 1 : 0);
            break;
        case ValueType::kInt:
            w.I32(std::get<int32_t>(value));
            break;
        case ValueType::kDouble:
            w.F64(std::get<double>(value));
            break;
        default:
            w.Str(std::get<std::string>(value));
            break;
    }
}

// Reads a type byte; false unless it names one of the four types.
bool GetType(PayloadReader& r, ValueType& type, std::string& why) {
    uint8_t raw = 0;
    if (!r.U8(raw))
        return false;
    // Checked before the cast below, so no value outside the enum gets through. Zero, which is
    // kNone, is refused too: a declared or watched path must have a real type.
    if (raw < 1 || raw > 4) {
        why = "unknown value type " + std::to_string(raw);
        return false;
    }
    type = static_cast<ValueType>(raw);
    return true;
}

bool GetValue(PayloadReader& r, Value& value, std::string& why) {
    ValueType type = ValueType::kNone;
    if (!GetType(r, type, why))
        return false;
    switch (type) {
        case ValueType::kBool: {
            uint8_t raw = 0;
            if (!r.U8(raw))
                return false;
            // Only the two bytes PutValue writes are accepted; a 2 is an error rather than another
            // form of true.
            if (raw > 1) {
                why = "a bool is 0 or 1, not " + std::to_string(raw);
                return false;
            }
            value = raw == 1;
            return true;
        }
        case ValueType::kInt: {
            int32_t raw = 0;
            if (!r.I32(raw))
                return false;
            value = raw;
            return true;
        }
        case ValueType::kDouble: {
            double raw = 0;
            if (!r.F64(raw))
                return false;
            value = raw;
            return true;
        }
        default: {
            std::string text;
            if (!r.Str(text))
                return false;
            if (!IsValidString(text)) {
                why = "a string value longer than " + std::to_string(kMaxStringValue) + " bytes";
                return false;
            }
            value = std::move(text);
            return true;
        }
    }
}

bool GetPath(PayloadReader& r, std::string& path, std::string& why) {
    if (!r.Str(path))
        return false;
    if (!IsValidPath(path)) {
        // The reason quotes at most 40 bytes, so an overlong path does not fill the message.
        why = "not a path: '" + path.substr(0, 40) + "'";
        return false;
    }
    return true;
}

// Ends a decode: a field of this message that broke its rule, else the reader's verdict.
bool Done(const PayloadReader& r, bool fieldsOk, const std::string& own, std::string& why) {
    // When a rule is broken the rest of the payload is still unread, so the specific reason has to
    // win over the reader's. A type byte of 9 is thus reported as "unknown value type 9". A read
    // that ran short leaves own empty and falls through to the reader.
    if (!fieldsOk && !own.empty()) {
        why = own;
        return false;
    }
    return r.Finish(why);
}

}  // namespace

ValueType TypeOf(const Value& value) {
    // Relies on Value listing its alternatives in the order of the type numbers: int32_t has index
    // 1 and so becomes 2, kInt. Reordering the variant would change the bytes on the link.
    return static_cast<ValueType>(value.index() + 1);
}

const char* TypeName(ValueType type) {
    switch (type) {
        case ValueType::kBool:
            return "bool";
        case ValueType::kInt:
            return "int";
        case ValueType::kDouble:
            return "double";
        case ValueType::kString:
            return "string";
        default:
            return "none";
    }
}

bool ParseTypeName(std::string_view text, ValueType& type) {
    // kNone is left out on purpose of the loop, so the text "none" is refused although TypeName
    // can produce it.
    for (ValueType t :
         {ValueType::kBool, ValueType::kInt, ValueType::kDouble, ValueType::kString}) {
        if (text == TypeName(t)) {
            type = t;
            return true;
        }
    }
    return false;
}

bool IsValidPath(std::string_view path) {
    if (path.empty() || path.size() > kMaxPathLength || path[0] != '/')
        return false;
    for (char c : path) {
        // Bytes above 127 fail whether char is signed or not: they are either negative and below
        // the blank, or greater than the tilde.
        if (c < ' ' || c > '~' || c == '"')
            return false;
    }
    return true;
}

bool IsValidString(std::string_view text) {
    return text.size() <= kMaxStringValue && text.find('\0') == std::string_view::npos;
}

std::string ValueText(const Value& value) {
    switch (TypeOf(value)) {
        case ValueType::kBool:
            return std::get<bool>(value) ? "1" : "0";
        case ValueType::kInt:
            return std::to_string(std::get<int32_t>(value));
        case ValueType::kDouble: {
            char text[64];
            // Without a format or precision, to_chars gives the shortest text that reads back as
            // the same double, such as "0.1", and 64 characters are ample for it.
            const auto [end, ec] = std::to_chars(text, text + sizeof text, std::get<double>(value));
            return ec == std::errc() ? std::string(text, end) : std::string("nan");
        }
        default:
            return std::get<std::string>(value);
    }
}

// The output is assigned only once the text has been accepted, so a refused text leaves the
// caller's value as it was.
bool ParseValue(ValueType type, std::string_view text, Value& value) {
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    switch (type) {
        case ValueType::kBool:
            if (text == "1" || text == "true")
                value = true;
            else if (text == "0" || text == "false")
                value = false;
            else
                return false;
            return true;
        case ValueType::kInt: {
            int32_t number = 0;
            const auto [ptr, ec] = std::from_chars(begin, end, number);
            // The whole text must be consumed: "12x" stops early at the x and is refused. So are a
            // leading blank or plus sign, and 2147483648, which is out of range for int32_t.
            if (ec != std::errc() || ptr != end || text.empty())
                return false;
            value = number;
            return true;
        }
        case ValueType::kDouble: {
            double number = 0;
            const auto [ptr, ec] = std::from_chars(begin, end, number);
            // from_chars also accepts "inf" and "nan", so the finite check is what keeps them out.
            if (ec != std::errc() || ptr != end || text.empty() || !std::isfinite(number))
                return false;
            value = number;
            return true;
        }
        case ValueType::kString:
            if (!IsValidString(text))
                return false;
            value = std::string(text);
            return true;
        default:
            return false;
    }
}

std::vector<uint8_t> Encode(const Hello& m) {
    return PayloadWriter().U16(m.version).Str(m.name).Take();
}
std::vector<uint8_t> Encode(const Declare& m) {
    return PayloadWriter().Str(m.path).U8(static_cast<uint8_t>(m.type)).Take();
}
std::vector<uint8_t> Encode(const Watch& m) {
    return PayloadWriter().Str(m.path).U8(static_cast<uint8_t>(m.type)).U32(m.id).Take();
}
std::vector<uint8_t> Encode(const Unwatch& m) {
    return PayloadWriter().Str(m.path).Take();
}
std::vector<uint8_t> Encode(const Set& m) {
    PayloadWriter w;
    w.Str(m.path);
    PutValue(w, m.value);
    return w.Take();
}
std::vector<uint8_t> Encode(const Notify& m) {
    PayloadWriter w;
    w.U32(m.id);
    PutValue(w, m.value);
    return w.Take();
}

bool Decode(const std::vector<uint8_t>& payload, Hello& m, std::string& why) {
    PayloadReader r(payload);
    std::string own;
    // Neither field has a rule of its own here, so the result of the chain is dropped and a short
    // payload is left to the reader's verdict. The version is only read; comparing it is up to the
    // caller.
    r.U16(m.version) && r.Str(m.name);
    return Done(r, true, own, why);
}
bool Decode(const std::vector<uint8_t>& payload, Declare& m, std::string& why) {
    PayloadReader r(payload);
    std::string own;
    const bool ok = GetPath(r, m.path, own) && GetType(r, m.type, own);
    return Done(r, ok, own, why);
}
bool Decode(const std::vector<uint8_t>& payload, Watch& m, std::string& why) {
    PayloadReader r(payload);
    std::string own;
    // The order of the chain is the order of the fields on the link and must match Encode. On
    // failure m may already hold the fields read so far, so it must not be used then.
    const bool ok = GetPath(r, m.path, own) && GetType(r, m.type, own) && r.U32(m.id);
    return Done(r, ok, own, why);
}
bool Decode(const std::vector<uint8_t>& payload, Unwatch& m, std::string& why) {
    PayloadReader r(payload);
    std::string own;
    const bool ok = GetPath(r, m.path, own);
    return Done(r, ok, own, why);
}
bool Decode(const std::vector<uint8_t>& payload, Set& m, std::string& why) {
    PayloadReader r(payload);
    std::string own;
    const bool ok = GetPath(r, m.path, own) && GetValue(r, m.value, own);
    return Done(r, ok, own, why);
}
bool Decode(const std::vector<uint8_t>& payload, Notify& m, std::string& why) {
    PayloadReader r(payload);
    std::string own;
    const bool ok = r.U32(m.id) && GetValue(r, m.value, own);
    return Done(r, ok, own, why);
}

}  // namespace rac
