// The tool catalogue's file "tools.xml" (see FuzzCatalogues.h).

#include "fuzz/FuzzCatalogues.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::CatalogueRoundTrip("tools.xml", data, size);
    return 0;
}
