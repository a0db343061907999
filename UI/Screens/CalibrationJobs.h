#pragma once
// What the job screen does for the tool-size calibration dialog: it fetches the built-in test
// job "002" from the host link and makes it the current job, and it places the job's blank
// edges and fills a cycle input from it as it does for its own starts. The dialog rewrites the
// job in between (the calibration job). It asks the operator the dialog's cycle questions with
// its own question routines, shows a planning error of the dialog's cycle as its own, and,
// without a machine link, runs the dialog's calibration job on its cycle simulator. Reached
// through the screen context; the program's job screen answers it, tests give their own.
//
// GUI thread.

#include <cstdint>
#include <functional>
#include <string>

class NCycleParams;

class TCalibrationJobs {
public:
    // A cycle's question as the job screen's question routines take it: its code, the figures
    // the tilt messages show (from the cycle, or from the planning of a run on the simulator),
    // and what an answer that wants the phases after the current one planned again does (empty:
    // nothing).
    struct TQuestion {
        int32_t code = 0;
        double collisionTiltReduction = 0.0;
        double limitTiltReduction = 0.0;
        double maxEdgeThinning = 0.0;
        std::function<void()> resetFollowingPhases;
    };
    // What a run on the cycle simulator reports; a question comes with its figures.
    enum class TSimulatorEvent { Started, Paused, Completed, Question };
    using TSimulatorEvents = std::function<void(TSimulatorEvent event, const TQuestion& question)>;

    virtual ~TCalibrationJobs() = default;
    // Empties the host link's queue of parsed records and asks the link for test job "002";
    // `ready` is called on the GUI thread once the job is the current job (a later request
    // replaces an earlier one that has not been answered). False when the link refused.
    virtual bool RequestTestJob(std::function<void()> ready) = 0;
    // Places the current job's blank edges under its shape.
    virtual void PositionBlankEdges() = 0;
    // Applies the chosen tools' geometry to the active eye's edge and fills the cycle input
    // from the current job.
    virtual void FillCycleInput(NCycleParams& input) = 0;
    // The folder the previous-job files go to.
    virtual std::string PreviousJobsFolder() const = 0;

    // Asks the operator as the job screen asks its own cycle's questions: a tilt reduction,
    // else the lens check's message. True when the answer stops the cycle. Without a job
    // screen nothing is asked and the cycle goes on.
    virtual bool AskCycleQuestion(const TQuestion& question) {
        (void)question;
        return false;
    }
    // The planning of the dialog's cycle failed: the job screen shows the error as it shows
    // its own cycle's (the message is posted to it; it returns at once). False: no job screen
    // takes it.
    virtual bool PostToolPathError(int32_t code) {
        (void)code;
        return false;
    }

    // The cycle simulator stands in for the machine (no machine link) and shows.
    virtual bool IsSimulatorShowing() const { return false; }
    // Plans the current job's right eye over `input` (the planning writes into `dataFile`) and
    // hands the planning to the simulator; the run's events go to `events` until the run is
    // stopped or another one begins. The input outlives the run. False: no run began.
    virtual bool StartSimulatorRun(NCycleParams& input, const std::string& dataFile,
                                   TSimulatorEvents events) {
        (void)input;
        (void)dataFile;
        (void)events;
        return false;
    }
    // Lets the run go on after a pause point.
    virtual void ResumeSimulatorRun() {}
    // Ends the run at once and lets its planning go; nothing is reported afterwards.
    virtual void StopSimulatorRun() {}
};
