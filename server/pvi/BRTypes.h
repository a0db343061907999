#pragma once
// The records exchanged with the PLC program through its global variables, with their byte
// images (little-endian, packed), the PVI type descriptions, and the server-side error record.
// Field and variable names are the PLC program's German names: they are the protocol.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Corvan {

// At most 13 characters; a longer text is cut.
using tBRNCProgName = std::string;
constexpr size_t kBRNCProgNameMax = 13;

struct tBRRequest {
    int32_t Request = 0;
    int32_t Param1 = 0;
    double Param2 = 0.0;
    tBRNCProgName Param3;
    int32_t Param4 = 0;
    double Param5 = 0.0;
};
constexpr size_t kBRRequestSize = 42;
std::array<uint8_t, kBRRequestSize> EncodeBRRequest(const tBRRequest& request);
tBRRequest DecodeBRRequest(const uint8_t* data);

struct tBRRequestStatus {
    int32_t Status = 0;
    int32_t Result = 0;
};
constexpr size_t kBRRequestStatusSize = 8;

enum class tBRAchsModus : uint8_t { bram_Achse = 0, bram_Spindel = 1, bram_SpindelAlsAchse = 2 };

struct tBRAchsInfo {
    bool Vorhanden = false;
    std::string Name;   // at most 6 characters
    uint8_t Modus = 0;  // tBRAchsModus as the PLC sends it (low byte of an i32)
    double IstPos = 0.0;
    double SollPos = 0.0;
    double TriggerPos = 0.0;
    double Restweg = 0.0;
    bool InPos = false;
    int32_t Override = 0;
    bool ReffahrtAktiv = false;
    bool Referenziert = false;
    bool RefSchalter = false;
    double RefPkt = 0.0;
    int32_t Drehzahl = 0;
    bool SWEndlagenAus = false;
    bool GeberversatzGemessen = false;
    double ReferenzOffset = 0.0;
    bool ReferenzOffsetGueltig = false;
    int32_t VelocityMode = 0;
};
constexpr size_t kBRAchsInfoSize = 79;
constexpr size_t kBRAchsenInfoCount = 16;
// The server's image: the name as a length byte and up to 6 characters.
tBRAchsInfo DecodeBRAchsInfo(const uint8_t* data);
std::array<uint8_t, kBRAchsInfoSize> EncodeBRAchsInfo(const tBRAchsInfo& info);
// Rewrites the names of the first 16 records from the PLC's NUL-terminated form into the
// server's short-string form (length byte, at most 6 characters).
void ConvertAxisNames(uint8_t* data, size_t size);

struct tBRError {
    int32_t Nummer = 0;
    int32_t Quelle = 0;
    std::string Text;
};
constexpr size_t kBRErrorSize = 264;
// The text is read from byte 9 up to the first NUL.
tBRError DecodeBRError(const uint8_t* data);
std::array<uint8_t, kBRErrorSize> EncodeBRError(const tBRError& error);

enum class tBRFehlerOrt {
    fo_unbekannt = 0,
    fo_pvi = 1,
    fo_Achsen = 2,
    fo_NC = 3,
    fo_SPS = 4,
    fo_SPS_Info = 5,
    fo_PC = 6,
    fo_Power_Supply_Error = 7,
};

enum class tBRFehlerKlasse {
    fk_unbekannt = 0,
    fk_Information = 1,
    fk_Warnung = 2,
    fk_Fehler = 3,
    fk_FatalerFehler = 4,
};

struct tBRFehler {
    int32_t Nummer = 0;
    std::string Text;
    tBRFehlerOrt Ort = tBRFehlerOrt::fo_unbekannt;
    int32_t Achse = 0;
    tBRFehlerKlasse Klasse = tBRFehlerKlasse::fk_unbekannt;
};

// The PLC's error record as a server error (source decides the place).
tBRFehler PlcErrorToFehler(const tBRError& error);

// The PLC version word: MinorLow, MinorHigh, MajorLow, MajorHigh from the lowest byte up.
using tBRPLCVersion = uint32_t;
// The four bytes, top byte first, as unsigned decimals joined by ".".
std::string PLCVersionText(uint32_t version);

// PVI type descriptions of the record variables.
extern const char* const kBRRequestTypeDescription;
extern const char* const kBRErrorTypeDescription;
// These carry "VN=%d" for the element count.
std::string BRRequestStatusTypeDescription(int elements);
std::string BRAchsenInfoTypeDescription(int elements);

// Little-endian scalars in byte images.
int32_t GetI32(const uint8_t* p);
void PutI32(uint8_t* p, int32_t v);
double GetF64(const uint8_t* p);
void PutF64(uint8_t* p, double v);

}  // namespace Corvan
