// HMF surface maps: the input is read as an HMF file and the map asked for heights inside,
// on the edge of and outside its grid.

#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "src/utils/geometry/NSurfaceMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzsupport::PathIn("temp/map.hmf");
    fuzzsupport::WriteFile(path, fuzzsupport::Text(data, size));
    std::string error;
    const std::unique_ptr<NHmfParser> map = NHmfParser::Create(path, &error);
    if (!map) {
        fuzzsupport::Check(!error.empty(), "a refused map says why");
        return 0;
    }
    const double h = (map->GetCount() - 1) / 2.0;
    for (const double x : {0.0, 0.25, -h, h, h + 1.0, -1e300, 1e300}) {
        for (const double y : {0.0, -0.75, h, -h - 0.5}) {
            map->GetValue(x, y);
            map->GetSample(x, y);
        }
    }
    return 0;
}
