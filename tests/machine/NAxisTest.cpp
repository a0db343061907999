// The limit check every axis move makes: a side that is not set accepts everything, a set side
// accepts its own value.

#include <gtest/gtest.h>

#include <limits>

#include "src/machine/NAxis.h"

TEST(NAxis, ALimitChecksOnlyTheSidesThatAreSet) {
    NAxisLimit none;
    NAxisLimit maximumOnly;
    maximumOnly.SetMaximum(100.0);
    NAxisLimit minimumOnly;
    minimumOnly.SetMinimum(-5.0);
    NAxisLimit both;
    both.SetRange(-5.0, 100.0);
    // The largest finite double shows that an unset side has no bound at all, not merely a wide
    // one.
    const double huge = std::numeric_limits<double>::max();
    // Values 0.0001 beyond a limit must fail while the limit itself passes, so the check is
    // inclusive and has no tolerance that wide. The rows point at the local limits above, which
    // must outlive the table.
    const struct {
        const NAxisLimit* limit;
        double value;
        bool within;
        const char* what;
    } cases[] = {
        {&none, -huge, true, "no side set"},
        {&none, huge, true, "no side set"},
        {&maximumOnly, 100.0, true, "the maximum itself"},
        {&maximumOnly, 100.0001, false, "above the maximum"},
        {&maximumOnly, -huge, true, "no minimum"},
        {&minimumOnly, -5.0, true, "the minimum itself"},
        {&minimumOnly, -5.0001, false, "below the minimum"},
        {&minimumOnly, huge, true, "no maximum"},
        {&both, 50.0, true, "inside"},
        {&both, 100.5, false, "above"},
        {&both, -6.0, false, "below"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NAxis::IsWithinLimit(*c.limit, c.value), c.within) << c.what << " " << c.value;
    }
}
