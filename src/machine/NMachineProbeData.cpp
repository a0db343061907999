#include "src/machine/NMachineProbeData.h"

void NMachineProbeData::Add(const NCS_ProbePosition& position, double value) {
    mPoints.emplace_back(position.mX, position.mY, position.mZ, 0.0, position.mB, position.mC,
                         value);
}
