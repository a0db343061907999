#pragma once
// The wizard kinds behind the calibration ids: one entry per id (or range of ids) in the table of
// the .cpp. The calibration cycle asks it for the wizard of a single id; the ids that stand for
// several others (38, 40) are expanded by the cycle itself.

#include <cstdint>
#include <memory>

class NCalibrationWizard;
class NCycleMachine;

namespace NCalibrationWizardFactory {

// The wizard of the id, or null for an id that builds nothing.
std::unique_ptr<NCalibrationWizard> Build(NCycleMachine* machine, int32_t id);
// The calibration-disk insertion queued in front of the first wizard that needs the disk.
std::unique_ptr<NCalibrationWizard> BuildDiskInsertion(NCycleMachine* machine);

}  // namespace NCalibrationWizardFactory
