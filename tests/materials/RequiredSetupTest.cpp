// A catalogue object registers its parameters with the setup system its builder hands it: built
// without one, it is refused before it registers anything, rather than falling back on the
// program's own.

#include <gtest/gtest.h>

#include <stdexcept>

#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NTool.h"

TEST(RequiredSetup, ToolsMaterialsAndAToolsRegistrationWithoutASetupAreRefused) {
    EXPECT_THROW(NListOfTools(7, nullptr), std::invalid_argument);
    EXPECT_THROW(NMaterial(1, "CR39", NMaterial::LoaderValues(), nullptr), std::invalid_argument);
    NTool tool;
    EXPECT_THROW(tool.Register(), std::invalid_argument);
}
