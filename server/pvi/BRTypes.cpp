/*
 * Translates between the PLC's packed byte images and the program's records, and supplies the PVI
 * type descriptions of the same layouts. The encoders and decoders use fixed byte offsets, which
 * must agree with the field order and sizes in the descriptions; a field changed in one place has
 * to be changed in all of them. Axis images need an extra step: DecodeBRAchsInfo expects names in
 * the form ConvertAxisNames leaves. The remaining functions turn PLC error sources and version
 * words into what the program shows.
 */
#include "server/pvi/BRTypes.h"

#include <bit>
#include <cstring>

namespace Corvan {

// The Get and Put helpers copy bytes without swapping, so on a big-endian machine every number
// would be wrong.
static_assert(std::endian::native == std::endian::little,
              "the PLC's images are little-endian and copied as such");

// Uses memcpy because fields may start at odd offsets, such as Override at 45, where a pointer
// cast would be undefined behaviour.
int32_t GetI32(const uint8_t* p) {
    int32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

void PutI32(uint8_t* p, int32_t v) {
    std::memcpy(p, &v, 4);
}

double GetF64(const uint8_t* p) {
    double v = 0;
    std::memcpy(&v, p, 8);
    return v;
}

void PutF64(uint8_t* p, double v) {
    std::memcpy(p, &v, 8);
}

// The array starts zeroed, so the bytes after a short name are 0. A longer name is cut; byte 16
// holds the length and the characters follow from 17, up to Param4 at 30.
std::array<uint8_t, kBRRequestSize> EncodeBRRequest(const tBRRequest& request) {
    std::array<uint8_t, kBRRequestSize> data{};
    PutI32(&data[0], request.Request);
    PutI32(&data[4], request.Param1);
    PutF64(&data[8], request.Param2);
    const size_t length = std::min(request.Param3.size(), kBRNCProgNameMax);
    data[16] = static_cast<uint8_t>(length);
    std::memcpy(&data[17], request.Param3.data(), length);
    PutI32(&data[30], request.Param4);
    PutF64(&data[34], request.Param5);
    return data;
}

tBRRequest DecodeBRRequest(const uint8_t* data) {
    tBRRequest r;
    r.Request = GetI32(data);
    r.Param1 = GetI32(data + 4);
    r.Param2 = GetF64(data + 8);
    // The length byte comes from outside and is limited before use. A zero byte ends the name
    // earlier: length 5 with "AB" and a zero gives "AB".
    const size_t length = std::min<size_t>(data[16], kBRNCProgNameMax);
    size_t n = 0;
    while (n < length && data[17 + n] != 0)
        ++n;
    r.Param3.assign(reinterpret_cast<const char*>(data + 17), n);
    r.Param4 = GetI32(data + 30);
    r.Param5 = GetF64(data + 34);
    return r;
}

// Expects a length byte at 1 and up to six characters from 2. Any nonzero byte counts as true, and
// of the four bytes from 8 only the first is taken for Modus.
tBRAchsInfo DecodeBRAchsInfo(const uint8_t* d) {
    tBRAchsInfo a;
    a.Vorhanden = d[0] != 0;
    const size_t length = std::min<size_t>(d[1], 6);
    a.Name.assign(reinterpret_cast<const char*>(d + 2), length);
    a.Modus = d[8];
    a.IstPos = GetF64(d + 12);
    a.SollPos = GetF64(d + 20);
    a.TriggerPos = GetF64(d + 28);
    a.Restweg = GetF64(d + 36);
    a.InPos = d[44] != 0;
    a.Override = GetI32(d + 45);
    a.ReffahrtAktiv = d[49] != 0;
    a.Referenziert = d[50] != 0;
    a.RefSchalter = d[51] != 0;
    a.RefPkt = GetF64(d + 52);
    a.Drehzahl = GetI32(d + 60);
    a.SWEndlagenAus = d[64] != 0;
    a.GeberversatzGemessen = d[65] != 0;
    a.ReferenzOffset = GetF64(d + 66);
    a.ReferenzOffsetGueltig = d[74] != 0;
    a.VelocityMode = GetI32(d + 75);
    return a;
}

// Mirrors DecodeBRAchsInfo offset for offset; names over six characters are cut, and bytes not
// written stay 0.
std::array<uint8_t, kBRAchsInfoSize> EncodeBRAchsInfo(const tBRAchsInfo& a) {
    std::array<uint8_t, kBRAchsInfoSize> d{};
    d[0] = a.Vorhanden ? 1 : 0;
    const size_t length = std::min<size_t>(a.Name.size(), 6);
    d[1] = static_cast<uint8_t>(length);
    std::memcpy(&d[2], a.Name.data(), length);
    d[8] = a.Modus;
    PutF64(&d[12], a.IstPos);
    PutF64(&d[20], a.SollPos);
    PutF64(&d[28], a.TriggerPos);
    PutF64(&d[36], a.Restweg);
    d[44] = a.InPos ? 1 : 0;
    PutI32(&d[45], a.Override);
    d[49] = a.ReffahrtAktiv ? 1 : 0;
    d[50] = a.Referenziert ? 1 : 0;
    d[51] = a.RefSchalter ? 1 : 0;
    PutF64(&d[52], a.RefPkt);
    PutI32(&d[60], a.Drehzahl);
    d[64] = a.SWEndlagenAus ? 1 : 0;
    d[65] = a.GeberversatzGemessen ? 1 : 0;
    PutF64(&d[66], a.ReferenzOffset);
    d[74] = a.ReferenzOffsetGueltig ? 1 : 0;
    PutI32(&d[75], a.VelocityMode);
    return d;
}

// Rewrites each seven-byte, zero-terminated name in place as a length byte plus six characters:
// "X" becomes 1, "X" and zeros. Run it once per image, as a second pass would take the length byte
// for a character. Records that do not fit completely into size are left alone.
void ConvertAxisNames(uint8_t* data, size_t size) {
    for (size_t i = 0; i < kBRAchsenInfoCount && (i + 1) * kBRAchsInfoSize <= size; ++i) {
        uint8_t* name = data + i * kBRAchsInfoSize + 1;
        size_t length = 0;
        while (length < 7 && name[length] != 0)
            ++length;
        if (length > 6)
            length = 6;  // a seventh character is dropped
        // The text moves up by one byte within the same field, so it goes through a buffer; its
        // zeros also clear what the old name left behind.
        uint8_t text[7] = {};
        std::memcpy(text, name, length);
        name[0] = static_cast<uint8_t>(length);
        std::memcpy(name + 1, text, 6);
    }
}

// Ignores the length byte at 8 and reads the text up to its first zero, at most 255 characters.
tBRError DecodeBRError(const uint8_t* data) {
    tBRError e;
    e.Nummer = GetI32(data);
    e.Quelle = GetI32(data + 4);
    size_t n = 0;
    while (n < 255 && data[9 + n] != 0)
        ++n;
    e.Text.assign(reinterpret_cast<const char*>(data + 9), n);
    return e;
}

std::array<uint8_t, kBRErrorSize> EncodeBRError(const tBRError& error) {
    std::array<uint8_t, kBRErrorSize> data{};
    PutI32(&data[0], error.Nummer);
    PutI32(&data[4], error.Quelle);
    // Stopping at 254 keeps a zero behind the text, which is where DecodeBRError ends it.
    const size_t length = std::min<size_t>(error.Text.size(), 254);
    data[8] = static_cast<uint8_t>(length);
    std::memcpy(&data[9], error.Text.data(), length);
    return data;
}

// Sources 0 to 15 are axis numbers, so 3 gives fo_Achsen with axis 3. Elsewhere Achse stays 0,
// which is also a valid axis; check Ort first.
tBRFehler PlcErrorToFehler(const tBRError& error) {
    tBRFehler f;
    f.Nummer = error.Nummer;
    f.Text = error.Text;
    f.Klasse = tBRFehlerKlasse::fk_Fehler;
    f.Achse = 0;
    const int32_t q = error.Quelle;
    if (q >= 0 && q <= 15) {
        f.Ort = tBRFehlerOrt::fo_Achsen;
        f.Achse = q;
    } else if (q == 50) {
        f.Ort = tBRFehlerOrt::fo_NC;
    } else if (q == 100) {
        f.Ort = tBRFehlerOrt::fo_SPS;
    } else if (q == 101) {
        f.Ort = tBRFehlerOrt::fo_SPS_Info;
    } else if (q == 150) {
        f.Ort = tBRFehlerOrt::fo_PC;
    } else if (q == 255) {
        f.Ort = tBRFehlerOrt::fo_Power_Supply_Error;
    } else {
        f.Ort = tBRFehlerOrt::fo_unbekannt;
    }
    return f;
}

std::string PLCVersionText(uint32_t version) {
    return std::to_string((version >> 24) & 0xFF) + "." + std::to_string((version >> 16) & 0xFF) +
           "." + std::to_string((version >> 8) & 0xFF) + "." + std::to_string(version & 0xFF);
}

// Dummy covers the length byte at 16, which puts Param3 at 17 and Param4 at 30.
const char* const kBRRequestTypeDescription =
    "VT=struct {.Request VT=i32} {.Param1 VT=i32} {.Param2 VT=f64} {.Dummy VT=u8} {.Param3 "
    "VT=string VL=13} {.Param4 VT=i32} {.Param5 VT=f64}";
const char* const kBRErrorTypeDescription =
    "VT=struct {.Nummer VT=i32} {.Quelle VT=i32} {.Laenge VT=i8} {.Text VT=string VL=255}";

std::string BRRequestStatusTypeDescription(int elements) {
    return "VT=struct VN=" + std::to_string(elements) + " {.Status VT=i32} {.Result VT=i32}";
}

// The sizes add up to the decoder's offsets: 1 for Vorhanden, 7 for Name and 4 for Modus put
// IstPos at 12.
std::string BRAchsenInfoTypeDescription(int elements) {
    return "VT=struct VN=" + std::to_string(elements) +
           " {.Vorhanden VT=boolean} {.Name VT=string VL=7} {.Modus VT=i32} {.IstPos VT=f64} "
           "{.SollPos VT=f64} {.TriggerPos VT=f64} {.Restweg VT=f64} {.InPos VT=boolean} "
           "{.Override VT=i32} {.ReffahrtAktiv VT=boolean} {.Referenziert VT=boolean} "
           "{.RefSchalter VT=boolean} {.RefPkt VT=f64} {.Drehzahl VT=i32} {.SWEndlagenAus "
           "VT=boolean} {.GeberversatzGemessen VT=boolean} {.ReferenzOffset VT=f64} "
           "{.ReferenzOffsetGueltig VT=boolean} {.VelocityMode VT=i32}";
}

}  // namespace Corvan
