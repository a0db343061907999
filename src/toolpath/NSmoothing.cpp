/*
 * The smoothing of a value list in place, with a scratch copy refreshed at each pass so that
 * neighbours already changed in that pass do not feed into later ones.
 */
#include "src/toolpath/NSmoothing.h"

#include <cstddef>

namespace NSmoothing {

void Smooth(std::vector<double>& values, int passes, int mode) {
    const size_t n = values.size();
    if (n < 3) {
        return;
    }
    std::vector<double> c(n);
    for (int pass = 0; pass < passes; ++pass) {
        c = values;
        for (size_t i = 1; i + 1 < n; ++i) {
            const double v = (c[i + 1] + (2.0 * c[i] + c[i - 1])) * 0.25;
            if (mode == 0 || (mode > 0 && values[i] < v) || (mode < 0 && values[i] > v)) {
                values[i] = v;
            }
        }
    }
}

}  // namespace NSmoothing
