#pragma once
// The motion board as a cycle uses it: run a closed NC program and wait for its outcome, stop
// the motion, the abort flag the frame clears before and after a run, the two sets of
// controller gains. The machine's board over the server implements it; tests put an in-process
// fake in its place.
//
// ExecuteGCodeFile runs on the cycle's thread and blocks it; Stop and SetAbortRequest come from
// other threads.

#include <cstdint>

class BnrGCodeGenerator;

class NCycleMotion {
public:
    virtual ~NCycleMotion() = default;

    // Runs the closed program of the generator and answers its outcome (NMotionResult: 1 the
    // program ran to its end, else why not). The flag changes nothing.
    virtual int32_t ExecuteGCodeFile(const BnrGCodeGenerator& generator, bool flag = false) = 0;
    virtual void Stop() = 0;
    virtual void SetAbortRequest(bool abort) = 0;
    virtual bool IsAbortRequested() const = 0;
    virtual bool IsStopping() const = 0;
    virtual void UseEdgingOrProbingPid() = 0;
    virtual void UseStandardPid() = 0;
};
