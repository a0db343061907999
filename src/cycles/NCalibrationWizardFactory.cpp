#include "src/cycles/NCalibrationWizardFactory.h"

#include <utility>

#include "src/cycles/NCalibrationWizard.h"
#include "src/cycles/NToolWizards.h"
#include "src/cycles/NXyzCalibrations.h"
#include "src/machine/model/NMachine.h"

namespace NCalibrationWizardFactory {

namespace {

template <typename W, typename... A>
std::unique_ptr<NCalibrationWizard> Make(A&&... arguments) {
    return std::make_unique<W>(std::forward<A>(arguments)...);
}

using Builder = std::unique_ptr<NCalibrationWizard> (*)(NMachine* machine, int32_t id, bool pad);

// Calibration ids first..last and their wizard; pad: the machine calibrates its probe on the
// probe pad ("useProbePadCalibration").
struct Entry {
    int32_t first;
    int32_t last;
    Builder build;
};

const Entry kEntries[] = {
    {1, 1, [](NMachine* m, int32_t, bool) { return Make<NManualToolChange>(m); }},
    {3, 3, [](NMachine* m, int32_t, bool) { return Make<NBasicSpindleXYCalibration>(m); }},
    {4, 4, [](NMachine* m, int32_t, bool) { return Make<NBasicProbeXYZCalibration>(m); }},
    {5, 5, [](NMachine* m, int32_t, bool) { return Make<NProbePadXYZCalibration>(m); }},
    {6, 6, [](NMachine* m, int32_t, bool) { return Make<NToolStoreXYZCalibration>(m); }},
    {7, 7, [](NMachine* m, int32_t, bool) { return Make<NToolStoreXYZAltCalibration>(m); }},
    {20, 27,
     [](NMachine* m, int32_t id, bool) { return Make<NToolLengthCalibration>(m, id - 20); }},
};

}  // namespace

std::unique_ptr<NCalibrationWizard> Build(NMachine* machine, int32_t id) {
    for (const Entry& entry : kEntries) {
        if (id >= entry.first && id <= entry.last) {
            return entry.build(machine, id, machine->UseProbePadCalibration());
        }
    }
    return nullptr;
}

std::unique_ptr<NCalibrationWizard> BuildDiskInsertion(NMachine*) {
    return nullptr;
}

}  // namespace NCalibrationWizardFactory
