#pragma once
// The machine's motion board over the machine server: it owns the five axes, brings the drives
// up, runs NC program files on the PLC's CNC (Execute RunNCProgram), resets and stops the CNC,
// and switches the axes between their two sets of controller gains.
//
// ExecuteGCodeFile runs on a cycle's thread and blocks it; Stop and SetAbortRequest come from
// other threads and only set flags and send commands. The program's outcome arrives through an
// execution listener on the server's reporting thread.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "src/machine/NAxis.h"
#include "src/machine/NCycleMotion.h"
#include "src/utils/core/NLog.h"

class BnrInterface;
class BnrGCodeGenerator;

class BnrMotionSystem : public NMotionBoard, public NCycleMotion {
public:
    // How long a reset and a stop wait for the PLC's confirmation, seconds.
    static constexpr uint32_t kResetWaitSeconds = 60;
    static constexpr uint32_t kStopWaitSeconds = 20;
    // The wait for a program's end is bounded: ten times its estimated duration (the lowest feed
    // override that lets a cycle start is 10 %) plus this margin, in seconds.
    static constexpr uint32_t kProgramMarginSeconds = 120;

    explicit BnrMotionSystem(BnrInterface* link);

    bool Initialize() override;
    int32_t Reset() override;
    void Stop() override;

    // Runs the closed program of the generator: 1 executed, 2 not ended within its bound (the CNC
    // is stopped), 4 failed without a usable error number (also a program whose file was not
    // written, which is never sent), 5 another program runs, 8 aborted, or the listener's error
    // number when it is 100 or more. The flag changes nothing.
    int32_t ExecuteGCodeFile(const BnrGCodeGenerator& generator, bool flag = false) override;
    // The bound of a program's wait for its estimated duration, seconds.
    static uint32_t ProgramTimeoutSeconds(uint32_t estimatedSeconds);
    void SetAbortRequest(bool abort) override;
    bool IsAbortRequested() const override { return mAbortRequest.load(); }
    bool IsStopping() const override { return mStopping.load(); }
    bool IsBusy() const { return mBusy.load(); }
    void UseEdgingOrProbingPid() override;
    void UseStandardPid() override;

private:
    void UpdatePid(int32_t set);

    BnrInterface* mLink;
    std::atomic<bool> mBusy{false};
    std::atomic<bool> mAbortRequest{false};
    std::atomic<bool> mStopping{false};
    // Held while a stop or an abort request sets its flag and while a program's start looks at
    // the flag and is sent: a stop asked for while the start is on its way either keeps it from
    // being sent or sends its own command after it, never lets the program run after the stop.
    std::mutex mStartLock;
    NLogSource mLog{"MotionSystem"};
};
