// The material catalogue's file "materials.xml" (see FuzzCatalogues.h).

#include "fuzz/FuzzCatalogues.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::CatalogueRoundTrip("materials.xml", data, size);
    return 0;
}
