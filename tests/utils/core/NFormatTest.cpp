/*
 * Holds FormatFixed to the exact text of printf's "%f", including signed zero, infinities, NaN and
 * very large or tiny values.
 */
#include "src/utils/core/NFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(NFormat, FixedIsWhatPrintfGives) {
    const double values[] = {0.0,
                             -0.0,
                             0.5,
                             -1.25,
                             2.5e-7,  // rounds at the sixth decimal
                             5e-7,
                             1.5e-6,
                             123456.7890125,
                             -2147483648.0,
                             2147483647.0,
                             1e300,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::nan("")};
    for (double v : values) {
        // The failure message uses %g, because %f would show the smallest values as 0.000000. At
        // the other end 1e300 needs 301 digits before the point.
        EXPECT_EQ(NUtils::FormatFixed(v), NUtils::FormatC("%f", v)) << NUtils::FormatC("%g", v);
    }
}
