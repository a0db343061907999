#pragma once
// The smoothing of a per-point value of a tool path (Z, tilt): passes of the weights 1/4, 1/2,
// 1/4 over each inner value and its two neighbours, every pass from a copy of the values at its
// start; the first and the last value never change, and fewer than three values stay as they
// are. A mode other than plain lets a pass only raise (mode > 0) or only lower (mode < 0) a
// value.

#include <vector>

namespace NSmoothing {

void Smooth(std::vector<double>& values, int passes, int mode = 0);

}  // namespace NSmoothing
