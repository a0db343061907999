#include <gtest/gtest.h>

#include "src/graphics/NGTypes.h"

TEST(NGMatrix, Placeholder) {
    EXPECT_EQ(NGMatrix::Identity()[0], 1.0);
}
