#pragma once
// The PLC variables the server reads and writes: their names, types, element counts and byte
// layouts (little-endian, packed, booleans one byte). The model keeps typed state; these helpers
// turn it into the bytes that cross the link and back.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace plcsim {

enum class Var {
    kRequestSync,
    kRequest,
    kRequestStatus,
    kConfig,
    kTimer,
    kWatchDogTimer,
    kInfo,
    kInput,
    kOutput,
    kAnalogIn,
    kAnalogOut,
    kAchsenInfo,
    kErrorSync,
    kError,
    kProbeConfig,
    kAxesConfig,
    kToolConfig,
};
constexpr int kVariableCount = 17;

struct VariableDef {
    Var id;
    const char* name;
    const char* type;  // VT of the variable list: i32, boolean, f64 or struct
    int count;         // default element count
    int elementSize;   // bytes per element
    bool plcOwned;     // written by the PLC; a server write is overwritten at the next task
};

// In the order the server creates them.
const std::array<VariableDef, kVariableCount>& Variables();
const VariableDef& Def(Var id);
// The variable of a name (exact), or false.
bool FindVariable(const std::string& name, Var& id);

constexpr int kRequestSize = 42;
constexpr int kRequestStatusSize = 8;
constexpr int kAxisRecordSize = 79;
constexpr int kErrorSize = 264;
constexpr int kAxisRecords = 16;

struct RequestRecord {
    int32_t request = 0;
    int32_t param1 = 0;
    double param2 = 0.0;
    std::string param3;
    int32_t param4 = 0;
    double param5 = 0.0;
};

struct AxisRecord {
    bool present = false;
    std::string name;
    int32_t mode = 0;
    double istPos = 0.0;
    double sollPos = 0.0;
    double triggerPos = 0.0;
    double restweg = 0.0;
    bool inPos = false;
    int32_t override = 100;
    bool homingActive = false;
    bool referenced = false;
    bool refSwitch = false;
    double refPkt = 0.0;
    int32_t rpm = 0;
    bool softLimitsOff = false;
    bool encoderOffsetMeasured = false;
    double referenceOffset = 0.0;
    bool referenceOffsetValid = false;
    int32_t velocityMode = 0;
};

// Little-endian field access into a byte image; offsets are checked by the callers' layouts.
void PutI32(uint8_t* at, int32_t value);
void PutF64(uint8_t* at, double value);
int32_t GetI32(const uint8_t* at);
double GetF64(const uint8_t* at);

// Param3 is the characters up to the first NUL or up to the length byte, whichever comes first.
RequestRecord DecodeRequest(const uint8_t* bytes);
void EncodeAxisRecord(const AxisRecord& record, uint8_t* bytes);
// The text is cut to 255 characters; a NUL follows the last one when there is room.
void EncodeError(int32_t number, int32_t source, const std::string& text, uint8_t* bytes);

// The field names of an axis record, for the control port's Get.
bool AxisField(const AxisRecord& record, const std::string& field, double& value);

}  // namespace plcsim
