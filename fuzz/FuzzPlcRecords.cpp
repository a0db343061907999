// The records read from the PLC's variables: the input, cut or padded to each record's size, is
// decoded as the request, the axis information (one record and the PLC's table of sixteen, names
// converted as the server does) and the PLC error. What a decoded record encodes to decodes to
// the same record again.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "server/pvi/BRTypes.h"

namespace {

std::vector<uint8_t> Image(const uint8_t* data, size_t size, size_t length) {
    std::vector<uint8_t> image(length, 0);
    std::copy_n(data, std::min(size, length), image.begin());
    return image;
}

template <typename Record, typename Decode, typename Encode>
void CheckStable(const std::vector<uint8_t>& image, Decode decode, Encode encode,
                 const char* rule) {
    const Record first = decode(image.data());
    const auto once = encode(first);
    const auto twice = encode(decode(once.data()));
    fuzzsupport::CheckEqual(std::string(once.begin(), once.end()),
                            std::string(twice.begin(), twice.end()), rule);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Corvan;
    CheckStable<tBRRequest>(Image(data, size, kBRRequestSize), DecodeBRRequest, EncodeBRRequest,
                            "a request decodes to what it encodes");
    CheckStable<tBRError>(Image(data, size, kBRErrorSize), DecodeBRError, EncodeBRError,
                          "a PLC error decodes to what it encodes");

    std::vector<uint8_t> table = Image(data, size, kBRAchsInfoSize * kBRAchsenInfoCount);
    ConvertAxisNames(table.data(), table.size());
    for (size_t axis = 0; axis < kBRAchsenInfoCount; ++axis) {
        const std::vector<uint8_t> record(table.begin() + axis * kBRAchsInfoSize,
                                          table.begin() + (axis + 1) * kBRAchsInfoSize);
        const tBRAchsInfo info = DecodeBRAchsInfo(record.data());
        fuzzsupport::Check(info.Name.size() <= 6, "an axis name has at most 6 characters");
        CheckStable<tBRAchsInfo>(record, DecodeBRAchsInfo, EncodeBRAchsInfo,
                                 "an axis record decodes to what it encodes");
    }
    // A short variable: the conversion stays within what it is given.
    std::vector<uint8_t> shortTable = Image(data, size, std::min<size_t>(size, 100));
    ConvertAxisNames(shortTable.data(), shortTable.size());
    return 0;
}
