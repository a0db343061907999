#pragma once
// What the job screen does for the tool-size calibration dialog: it fetches the built-in test
// job "002" from the host link and makes it the current job, and it places the job's blank
// edges and fills a cycle input from it as it does for its own starts. The dialog rewrites the
// job in between (the calibration job). Reached through the screen context; the program's job
// screen answers it, tests give their own.
//
// GUI thread.

#include <functional>
#include <string>

class NCycleParams;

class TCalibrationJobs {
public:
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
};
