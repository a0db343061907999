#pragma once
// The job screen's companions as the program builds them around its main form: TJobCompanions
// over the program's frame library, frame editor, host link, machine and hardware monitor (the
// screen's slots for the final tool path, the probe display, the warm-up and the preview; the
// frame editor's follow-up once the host link has converted its job), and, when the machine has
// no link, the cycle simulator shown beside the screen for the life of the program, to which the
// run side's Start hands its planning.
//
// Made after the job screen and its run side, destroyed before them. GUI thread.

#include <memory>
#include <string>

class CDatabase;
class NGViewResources;
class NHardwareMonitor;
class NMachine;
class TJobCompanions;
class TJobCycleSimulator;
class TJobForm;
class TJobScreenRun;
class TMonitorRelay;
class TProgramObjects;
class TZekCamForm;

// What the companions use of the program's objects; each may be null (empty: none).
struct TCompanionParts {
    NMachine* machine = nullptr;
    NHardwareMonitor* monitor = nullptr;
    CDatabase* frames = nullptr;
    // The frame editor's absolute path; empty: not installed.
    std::string frameEditor;
    // The GL objects all lens views of the program share.
    NGViewResources* viewResources = nullptr;

    static TCompanionParts Of(const TProgramObjects& objects);
};

class TProgramJobCompanions {
public:
    // `run` and `relay` may be null (no host jobs; no hardware monitor). The relay's form at
    // this call is the one told again once a warm-up dialog has closed. The parts outlive this.
    TProgramJobCompanions(TJobForm& form, const TCompanionParts& parts, TJobScreenRun* run,
                          TMonitorRelay* relay);
    ~TProgramJobCompanions();
    TProgramJobCompanions(const TProgramJobCompanions&) = delete;
    TProgramJobCompanions& operator=(const TProgramJobCompanions&) = delete;

    TJobCompanions& Companions() { return *mCompanions; }
    // The cycle simulator; null while the machine has a link.
    TZekCamForm* Simulator() const { return mSimulator.get(); }

private:
    TJobForm& mForm;
    TJobScreenRun* mRun;
    std::unique_ptr<TZekCamForm> mSimulator;
    // The simulator as the run side's cycles drive it.
    std::unique_ptr<TJobCycleSimulator> mCycleSimulator;
    std::unique_ptr<TJobCompanions> mCompanions;
};
