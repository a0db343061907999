// The PVI binding: loaded only from an absolute path, every name resolved in its order.

#include <gtest/gtest.h>

#include "server/pvi/PviBinding.h"

using namespace Corvan;

TEST(PviBinding, LoadsOnlyFromAnAbsolutePathAndReportsTheFirstMissingName) {
    EXPECT_EQ(LoadPviLibrary("libpvicom.so"), 1) << "a bare name is never searched for";
    EXPECT_EQ(LoadPviLibrary("./libpvicom.so"), 1);
    EXPECT_EQ(LoadPviLibrary("/nonexistent/libpvicom.so"), 1);
    // The answers tell the failures apart: 1 when the library itself was not loaded, 3 when its
    // second name was missing, 0 once everything is bound.
    EXPECT_EQ(LoadPviLibrary(PARTIAL_PVI_PATH), 3) << "PviXInitialize is the second name";
    EXPECT_EQ(PviFunctions()->PviDeinitialize(), kPviNotResolved)
        << "an unresolved call answers an error instead of crashing";
    EXPECT_EQ(LoadPviLibrary(TARVO_PVICOM_PATH), 0);
    EXPECT_EQ(std::string(kPviFunctionNames[56]), "PviGetVersion");
    // Taken while the library is still bound. After the unload PviFunctions() answers with the
    // stubs, so a pointer fetched then would equal the other side of the last comparison.
    const auto loaded = PviFunctions();
    UnloadPviLibrary();
    EXPECT_EQ(PviFunctions()->PviDeinitialize(), kPviNotResolved) << "the stubs once unbound";
    EXPECT_NE(loaded->PviDeinitialize, PviFunctions()->PviDeinitialize)
        << "a copy taken before keeps the library's pointers";
}
