/*
 * Turns a calibration id into a new wizard through a constant table of id ranges. Build() takes
 * the first range that holds the id and hands its builder the machine, the id and the machine's
 * probe pad setting, which for some ids decides the wizard's class. The disk insertion wizard has
 * no id and is made by its own function. The caller owns what it gets.
 */
#include "src/cycles/NCalibrationWizardFactory.h"

#include <utility>

#include "src/cycles/NCalibrationWizard.h"
#include "src/cycles/NDiskCalibration.h"
#include "src/cycles/NFlatDiskCalibration.h"
#include "src/cycles/NMaintenanceWizards.h"
#include "src/cycles/NPolishWheelCleaning.h"
#include "src/cycles/NProbeRangeCalibrations.h"
#include "src/cycles/NProbeXYZeroCalibrations.h"
#include "src/cycles/NSpindleRefToChuckCalibration.h"
#include "src/cycles/NSpindleZCalibrations.h"
#include "src/cycles/NToolSensorCalibration.h"
#include "src/cycles/NToolWizards.h"
#include "src/cycles/NXyzCalibrations.h"
#include "src/machine/model/NMachine.h"

namespace NCalibrationWizardFactory {

namespace {

// Returns the base pointer whatever the class W. Without that, the two branches of a pad choice
// would have unrelated unique_ptr types and the conditional would not compile.
template <typename W, typename... A>
std::unique_ptr<NCalibrationWizard> Make(A&&... arguments) {
    return std::make_unique<W>(std::forward<A>(arguments)...);
}

using Builder = std::unique_ptr<NCalibrationWizard> (*)(NMachine* machine, int32_t id, bool pad);

// Calibration ids first..last and their wizard; pad: the machine calibrates its probe on the
// probe pad ("useProbePadCalibration").
struct Entry {
    // Both ends belong to the range; a single id has first equal to last.
    int32_t first;
    int32_t last;
    Builder build;
};

// Ranges must not overlap, since the first match wins. Two rows derive a number from the id: 20 to
// 27 give 0 to 7 for tool lengths, 29 to 35 give 1 to 7 for wheel cleaning, so 23 and 31 both give
// 3. Builders are plain function pointers, so the lambdas cannot capture.
const Entry kEntries[] = {
    {1, 1, [](NMachine* m, int32_t, bool) { return Make<NManualToolChange>(m); }},
    {3, 3, [](NMachine* m, int32_t, bool) { return Make<NBasicSpindleXYCalibration>(m); }},
    {4, 4, [](NMachine* m, int32_t, bool) { return Make<NBasicProbeXYZCalibration>(m); }},
    {5, 5, [](NMachine* m, int32_t, bool) { return Make<NProbePadXYZCalibration>(m); }},
    {6, 6, [](NMachine* m, int32_t, bool) { return Make<NToolStoreXYZCalibration>(m); }},
    {7, 7, [](NMachine* m, int32_t, bool) { return Make<NToolStoreXYZAltCalibration>(m); }},
    {8, 8,
     [](NMachine* m, int32_t, bool pad) {
         // With the pad, ids 8 and 9 share one class and differ in its flag.
         return pad ? Make<NProbeRangePad>(m, false) : Make<NProbeRangeAndZCalibration>(m);
     }},
    {9, 9,
     [](NMachine* m, int32_t, bool pad) {
         return pad ? Make<NProbeRangePad>(m, true) : Make<NProbeZeroCalibration>(m);
     }},
    {10, 10, [](NMachine* m, int32_t, bool) { return Make<NCaxisCalibration>(m); }},
    {11, 11, [](NMachine* m, int32_t, bool) { return Make<NBaxisCalibration>(m, false); }},
    {12, 12, [](NMachine* m, int32_t, bool) { return Make<NProbeXYCalibration>(m); }},
    {13, 13,
     [](NMachine* m, int32_t, bool pad) {
         return pad ? Make<NSpindleToProbePadZCalibration>(m) : Make<NSpindleZCalibration>(m);
     }},
    {14, 14, [](NMachine* m, int32_t, bool) { return Make<NBaxisCalibration>(m, true); }},
    {15, 15, [](NMachine* m, int32_t, bool) { return Make<NFlatDiskCalibration>(m); }},
    {16, 16, [](NMachine* m, int32_t, bool) { return Make<NSpindleRefToChuckCalibration>(m); }},
    {18, 18, [](NMachine* m, int32_t, bool) { return Make<NToolSensorCalibration>(m); }},
    {20, 27,
     [](NMachine* m, int32_t id, bool) { return Make<NToolLengthCalibration>(m, id - 20); }},
    {29, 35, [](NMachine* m, int32_t id, bool) { return Make<NPolishWheelCleaning>(m, id - 28); }},
    {36, 36, [](NMachine* m, int32_t, bool) { return Make<NMachineCleaning>(m); }},
    {37, 37, [](NMachine* m, int32_t, bool) { return Make<NChangeProbeTips>(m); }},
};

}  // namespace

// Null for an id in no range, such as 2, 17, 19 or 28, so the caller has to check. The pad setting
// is read anew for each wizard built.
std::unique_ptr<NCalibrationWizard> Build(NMachine* machine, int32_t id) {
    for (const Entry& entry : kEntries) {
        if (id >= entry.first && id <= entry.last) {
            return entry.build(machine, id, machine->UseProbePadCalibration());
        }
    }
    return nullptr;
}

std::unique_ptr<NCalibrationWizard> BuildDiskInsertion(NMachine* machine) {
    return Make<NInsertCalibrationDisk>(machine);
}

}  // namespace NCalibrationWizardFactory
