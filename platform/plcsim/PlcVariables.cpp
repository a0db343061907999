/*
 * Holds one fixed table of variables and converts requests, axis records and errors between typed
 * values and packed byte images. The table is found either by enum index or by a name scan. The
 * record coders place fields at literal offsets and pass numbers through the four Put and Get
 * helpers, so the offsets here and the size constants in the header have to change together. Apart
 * from the constant table nothing is shared, and callers supply buffers of the full record size.
 */
#include "platform/plcsim/PlcVariables.h"

#include <algorithm>
#include <cstring>

namespace plcsim {

const std::array<VariableDef, kVariableCount>& Variables() {
    // Row order must match the Var enum, because Def uses the enum value as the index. A row
    // missing at the end would still compile and leave a null name for FindVariable to compare.
    static const std::array<VariableDef, kVariableCount> kVariables = {{
        {Var::kRequestSync, "BRRequestSync", "i32", 1, 4, false},
        {Var::kRequest, "BRRequest", "struct", 1, kRequestSize, false},
        {Var::kRequestStatus, "BRRequestStatus", "struct", 256, kRequestStatusSize, true},
        {Var::kConfig, "BRConfig", "i32", 256, 4, false},
        {Var::kTimer, "BRTimer", "i32", 256, 4, false},
        {Var::kWatchDogTimer, "BRWatchDogTimer", "boolean", 1, 1, false},
        {Var::kInfo, "BRInfo", "i32", 256, 4, true},
        {Var::kInput, "BRInput", "boolean", 256, 1, true},
        {Var::kOutput, "BROutput", "boolean", 256, 1, true},
        {Var::kAnalogIn, "BRAnalogIn", "f64", 4, 8, true},
        {Var::kAnalogOut, "BRAnalogOut", "f64", 4, 8, true},
        {Var::kAchsenInfo, "BRAchsenInfo", "struct", kAxisRecords, kAxisRecordSize, true},
        {Var::kErrorSync, "BRErrorSync", "i32", 1, 4, false},
        {Var::kError, "BRError", "struct", 1, kErrorSize, true},
        {Var::kProbeConfig, "BRProbeConfig", "f64", 64, 8, false},
        {Var::kAxesConfig, "BRAxesConfig", "i32", 64, 4, false},
        {Var::kToolConfig, "BRToolConfig", "f64", 64, 8, false},
    }};
    return kVariables;
}

// No range check: the id must be one of the enumerators.
const VariableDef& Def(Var id) {
    return Variables()[static_cast<size_t>(id)];
}

// Linear scan; id keeps its old value when nothing matches.
bool FindVariable(const std::string& name, Var& id) {
    for (const VariableDef& def : Variables()) {
        if (name == def.name) {
            id = def.id;
            return true;
        }
    }
    return false;
}

void PutI32(uint8_t* at, int32_t value) {
    // Unsigned, so the shifts work on the plain bit pattern: -2 is stored as FE FF FF FF.
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

void PutF64(uint8_t* at, double value) {
    uint64_t bits = 0;
    // Copies the bit pattern, as a cast would convert the number instead. 1.0 becomes six zero
    // bytes, then F0 3F.
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

int32_t GetI32(const uint8_t* at) {
    uint32_t bits = 0;
    // Widened before shifting, since a byte of 0x80 or more moved up by 24 would not fit a signed
    // int.
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(at[i]) << (8 * i);
    return static_cast<int32_t>(bits);
}

double GetF64(const uint8_t* at) {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<uint64_t>(at[i]) << (8 * i);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

RequestRecord DecodeRequest(const uint8_t* bytes) {
    RequestRecord r;
    r.request = GetI32(bytes + 0);
    r.param1 = GetI32(bytes + 4);
    r.param2 = GetF64(bytes + 8);
    // The text area is the 13 bytes at 17 to 29, so a length byte of 200 is read as 13 and never
    // runs into param4 at 30.
    const int length = std::min<int>(bytes[16], 13);
    for (int i = 0; i < length && bytes[17 + i] != 0; ++i)
        r.param3.push_back(static_cast<char>(bytes[17 + i]));
    r.param4 = GetI32(bytes + 30);
    r.param5 = GetF64(bytes + 34);
    return r;
}

void EncodeAxisRecord(const AxisRecord& r, uint8_t* b) {
    // Clears the name's unused tail, so a shorter name leaves no old characters behind.
    std::memset(b, 0, kAxisRecordSize);
    b[0] = r.present ? 1 : 0;
    // Longer names are cut to 6 characters, which keeps byte 7 zero as the terminator.
    const size_t nameLength = std::min<size_t>(r.name.size(), 6);
    std::memcpy(b + 1, r.name.data(), nameLength);  // NUL-terminated within 7 bytes
    PutI32(b + 8, r.mode);
    PutF64(b + 12, r.istPos);
    PutF64(b + 20, r.sollPos);
    PutF64(b + 28, r.triggerPos);
    PutF64(b + 36, r.restweg);
    b[44] = r.inPos ? 1 : 0;
    // Packed fields such as this one at 45 are unaligned, which the bytewise helpers allow.
    PutI32(b + 45, r.override);
    b[49] = r.homingActive ? 1 : 0;
    b[50] = r.referenced ? 1 : 0;
    b[51] = r.refSwitch ? 1 : 0;
    PutF64(b + 52, r.refPkt);
    PutI32(b + 60, r.rpm);
    b[64] = r.softLimitsOff ? 1 : 0;
    b[65] = r.encoderOffsetMeasured ? 1 : 0;
    PutF64(b + 66, r.referenceOffset);
    b[74] = r.referenceOffsetValid ? 1 : 0;
    // The last field ends at 75 + 4 = 79, exactly kAxisRecordSize.
    PutI32(b + 75, r.velocityMode);
}

void EncodeError(int32_t number, int32_t source, const std::string& text, uint8_t* bytes) {
    std::memset(bytes, 0, kErrorSize);
    PutI32(bytes + 0, number);
    PutI32(bytes + 4, source);
    // 255 is the most the length byte can hold, and 9 + 255 fills kErrorSize exactly. The cut
    // counts bytes, so it can split a multibyte character.
    const size_t length = std::min<size_t>(text.size(), 255);
    bytes[8] = static_cast<uint8_t>(length);
    std::memcpy(bytes + 9, text.data(), length);
}

// Booleans come back as 0 or 1. The axis name has no entry because the result is a number, and an
// unknown field leaves value untouched.
bool AxisField(const AxisRecord& r, const std::string& field, double& value) {
    if (field == "Vorhanden")
        value = r.present;
    else if (field == "Modus")
        value = r.mode;
    else if (field == "IstPos")
        value = r.istPos;
    else if (field == "SollPos")
        value = r.sollPos;
    else if (field == "TriggerPos")
        value = r.triggerPos;
    else if (field == "Restweg")
        value = r.restweg;
    else if (field == "InPos")
        value = r.inPos;
    else if (field == "Override")
        value = r.override;
    else if (field == "ReffahrtAktiv")
        value = r.homingActive;
    else if (field == "Referenziert")
        value = r.referenced;
    else if (field == "RefSchalter")
        value = r.refSwitch;
    else if (field == "RefPkt")
        value = r.refPkt;
    else if (field == "Drehzahl")
        value = r.rpm;
    else if (field == "SWEndlagenAus")
        value = r.softLimitsOff;
    else if (field == "GeberversatzGemessen")
        value = r.encoderOffsetMeasured;
    else if (field == "ReferenzOffset")
        value = r.referenceOffset;
    else if (field == "ReferenzOffsetGueltig")
        value = r.referenceOffsetValid;
    else if (field == "VelocityMode")
        value = r.velocityMode;
    else
        return false;
    return true;
}

}  // namespace plcsim
