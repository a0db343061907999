#pragma once
// Puts catalogue tools into the tool store's holders for the cycles that change tools: the
// cutter "Bevel" (the spindle's tool at the start) stays at 1; a mill at 2, cutters at 3 to 5, a
// polish wheel at 6 and a groover at 7.

#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/materials/NListOfTools.h"

namespace testsupport {

inline void StockToolStore(NCycleMachine& machine) {
    NListOfTools* tools = machine.GetToolStore()->GetTools();
    const struct {
        int32_t toolId;
        int32_t position;
    } places[] = {{9, 2}, {15, 3}, {18, 4}, {19, 5}, {8, 6}, {30, 7}};
    for (const auto& place : places) {
        tools->GetTool(place.toolId)->mPosition.SetValue(place.position);
    }
}

}  // namespace testsupport
