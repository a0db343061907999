#pragma once
// The numbers of one cutting phase (NSpiralParameters), chosen by phase type from the tool, the
// material parameters of its holder position and the cycle parameters: cutting radius and Z
// offset of the tool, feed and speeds, the number of spiral passes and the spiral settings of
// the material's block for the phase.

#include <cstdint>
#include <memory>

#include "src/toolpath/NSpiralParameters.h"

class NEye;
class NTool;
class NMaterialParams;
class NCycleParams;

// The tool, material parameters and cycle parameters must be given.
std::unique_ptr<NSpiralParameters> CreateSpiralParameters(int32_t phaseType, NEye* eye, NTool* tool,
                                                          NMaterialParams* materialParams,
                                                          NCycleParams* cycleParams);

// The back safety bevel's cut at another position on the cutter: the cutting position, and the
// tool radius and Z offset that follow from it.
void SetSafetyBevelCuttingPosition(NSpiralParameters& params, double position);

// ceil(depth / perPass - 0.001); 0 when nothing is removed per pass.
int32_t PassCount(double depth, double perPass);
