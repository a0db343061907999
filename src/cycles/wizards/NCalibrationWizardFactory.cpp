/*
 * Turns a calibration id into a newly made wizard by walking a constant table of inclusive id
 * ranges and calling the builder of the range that holds the id. The builder gets the machine, the
 * id and the probe-pad choice, which is read from the machine at each call and not kept. The
 * caller owns the wizard, but the wizard keeps the bare machine pointer, so the machine must
 * outlive it.
 */
#include "src/cycles/wizards/NCalibrationWizardFactory.h"

#include <utility>

#include "src/cycles/wizards/NCalibrationWizard.h"
#include "src/cycles/wizards/NDiskCalibration.h"
#include "src/cycles/wizards/NFlatDiskCalibration.h"
#include "src/cycles/wizards/NMaintenanceWizards.h"
#include "src/cycles/wizards/NPolishWheelCleaning.h"
#include "src/cycles/wizards/NProbeRangeCalibrations.h"
#include "src/cycles/wizards/NProbeXYZeroCalibrations.h"
#include "src/cycles/wizards/NSpindleRefToChuckCalibration.h"
#include "src/cycles/wizards/NSpindleZCalibrations.h"
#include "src/cycles/wizards/NToolSensorCalibration.h"
#include "src/cycles/wizards/NToolWizards.h"
#include "src/cycles/wizards/NXyzCalibrations.h"
#include "src/machine/parts/NCycleMachine.h"

namespace NCalibrationWizardFactory {

namespace {

// The result is already typed as the base pointer, so both arms of a pad choice in the table have
// one type; two different unique_ptr types would not compile there.
template <typename W, typename... A>
std::unique_ptr<NCalibrationWizard> Make(A&&... arguments) {
    return std::make_unique<W>(std::forward<A>(arguments)...);
}

using Builder = std::unique_ptr<NCalibrationWizard> (*)(NCycleMachine* machine, int32_t id,
                                                        bool pad);

// Calibration ids first..last and their wizard; pad: the machine calibrates its probe on the
// probe pad ("useProbePadCalibration").
struct Entry {
    int32_t first;
    int32_t last;
    Builder build;
};

// The ranges do not overlap, so the order of the rows is free; a new row must keep it so, because
// the first match wins. A builder is a plain function pointer, so its lambda cannot capture and
// has to take what it needs as an argument. The two wide ranges turn the id into an argument: 20
// to 27 become 0 to 7, and 29 to 35 become 1 to 7.
const Entry kEntries[] = {
    {1, 1, [](NCycleMachine* m, int32_t, bool) { return Make<NManualToolChange>(m); }},
    {3, 3, [](NCycleMachine* m, int32_t, bool) { return Make<NBasicSpindleXYCalibration>(m); }},
    {4, 4, [](NCycleMachine* m, int32_t, bool) { return Make<NBasicProbeXYZCalibration>(m); }},
    {5, 5, [](NCycleMachine* m, int32_t, bool) { return Make<NProbePadXYZCalibration>(m); }},
    {6, 6, [](NCycleMachine* m, int32_t, bool) { return Make<NToolStoreXYZCalibration>(m); }},
    {7, 7, [](NCycleMachine* m, int32_t, bool) { return Make<NToolStoreXYZAltCalibration>(m); }},
    {8, 8,
     [](NCycleMachine* m, int32_t, bool pad) {
         return pad ? Make<NProbeRangePad>(m, false) : Make<NProbeRangeAndZCalibration>(m);
     }},
    {9, 9,
     [](NCycleMachine* m, int32_t, bool pad) {
         return pad ? Make<NProbeRangePad>(m, true) : Make<NProbeZeroCalibration>(m);
     }},
    {10, 10, [](NCycleMachine* m, int32_t, bool) { return Make<NCaxisCalibration>(m); }},
    {11, 11, [](NCycleMachine* m, int32_t, bool) { return Make<NBaxisCalibration>(m, false); }},
    {12, 12, [](NCycleMachine* m, int32_t, bool) { return Make<NProbeXYCalibration>(m); }},
    {13, 13,
     [](NCycleMachine* m, int32_t, bool pad) {
         return pad ? Make<NSpindleToProbePadZCalibration>(m) : Make<NSpindleZCalibration>(m);
     }},
    {14, 14, [](NCycleMachine* m, int32_t, bool) { return Make<NBaxisCalibration>(m, true); }},
    {15, 15, [](NCycleMachine* m, int32_t, bool) { return Make<NFlatDiskCalibration>(m); }},
    {16, 16,
     [](NCycleMachine* m, int32_t, bool) { return Make<NSpindleRefToChuckCalibration>(m); }},
    {18, 18, [](NCycleMachine* m, int32_t, bool) { return Make<NToolSensorCalibration>(m); }},
    {20, 27,
     [](NCycleMachine* m, int32_t id, bool) { return Make<NToolLengthCalibration>(m, id - 20); }},
    {29, 35,
     [](NCycleMachine* m, int32_t id, bool) { return Make<NPolishWheelCleaning>(m, id - 28); }},
    {36, 36, [](NCycleMachine* m, int32_t, bool) { return Make<NMachineCleaning>(m); }},
    {37, 37, [](NCycleMachine* m, int32_t, bool) { return Make<NChangeProbeTips>(m); }},
};

}  // namespace

// Ids 11 and 14 both give a wizard constructed with the same kId, so GetWizardId does not tell
// which of the two was asked for.
std::unique_ptr<NCalibrationWizard> Build(NCycleMachine* machine, int32_t id) {
    for (const Entry& entry : kEntries) {
        if (id >= entry.first && id <= entry.last) {
            return entry.build(machine, id, machine->UseProbePadCalibration());
        }
    }
    // Reached for the gaps 2, 17, 19 and 28 as well as for anything below 1 or above 37; the
    // caller has to test for null.
    return nullptr;
}

std::unique_ptr<NCalibrationWizard> BuildDiskInsertion(NCycleMachine* machine) {
    return Make<NInsertCalibrationDisk>(machine);
}

}  // namespace NCalibrationWizardFactory
