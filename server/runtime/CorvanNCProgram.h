#pragma once
// One NC program for the PLC's CNC: its lines, the file it is written to in the NC folder, its
// start on the CNC (deselect, select, start) and its end, followed by a status listener thread
// of its own. The server writes four programs of its own (axes warm-up, probe start position,
// reset, start position) and converts the programs of a job list into the form the CNC runs.
//
// A program object is filled once, saved once, started once and freed by its owner (the
// RunNCProgram action, a job-list item, the reset sequence or the control monitor's warm-up).
// Its listener thread writes only the termination flag and the result (atomics); everything
// else belongs to the owner's thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/base/Vdl_SyncObjects.h"
#include "server/runtime/CorvanAction.h"
#include "server/runtime/CorvanTypes.h"

namespace Corvan {

enum TCorvanCNCStartMode : uint8_t { hcmNormal = 0, hcmLargeGCodeFile = 1 };
enum TCorvanNCProgramExecutionResult : uint8_t { hprUnknown = 0, hprCompleted = 1, hprAborted = 2 };
enum TCorvanResetType : uint8_t { hrtManualReset = 0, hrtAutomationReset = 1 };
enum TCorvanResetStrategy : uint8_t {
    hrsUnknown = 0,
    hrsZ_Y_XAC = 1,
    hrsXSecure_Z_Y_XAC = 2,
    hrsAutomationXSecure_XYZAC = 3,
    hrsAutomationZSecure_XYZAC = 4,
};

// Follows the CNC program state (BRInfo[11]) and tells the owner each change.
class TCorvanNCProgStatusListenerThread {
public:
    // (new state, old state)
    using TOnNCProgStatusChange = std::function<void(int32_t, int32_t)>;

    // A PLC that cannot be read for this long counts as an aborted program.
    static constexpr uint32_t kUnreachableMs = 10000;
    // In a test rig with one simulated time, how long a pass of the thread may take before the
    // rig's time waits for it.
    static constexpr uint32_t kPacerAllowanceMs = 200;

    explicit TCorvanNCProgStatusListenerThread(TOnNCProgStatusChange onChange);
    // Whether the caller runs on a status thread of some program: such a thread must not destroy
    // the command that owns it (the destructor joins the thread).
    static bool OnStatusThread();
    ~TCorvanNCProgStatusListenerThread();

    // Starts the thread (once; later calls do nothing).
    void Resume();
    // Refreshes the PLC variables and answers the CNC state (-1 when the read failed).
    int32_t ReadStatus();
    std::string StatusString() const;
    uint32_t Counter() const { return FCounter.load(); }

private:
    void Run();

    TOnNCProgStatusChange FOnNCProgStatusChange;
    std::atomic<int32_t> FStatus{0};
    std::atomic<uint32_t> FCounter{0};
    tVdlEventObject fStop{"", false, false};
    std::thread fThread;
};

class TCorvanNCProgram {
public:
    TCorvanNCProgram();
    ~TCorvanNCProgram();
    TCorvanNCProgram(const TCorvanNCProgram&) = delete;
    TCorvanNCProgram& operator=(const TCorvanNCProgram&) = delete;

    const std::vector<std::string>& Code() const { return FCode; }
    std::vector<std::string>& Code() { return FCode; }
    // Inserts the lines in order, the first becoming line `line` (0-based).
    void AddCode(const std::vector<std::string>& code, size_t line);

    // 400 missing, 401 unreadable. The file name becomes the program name: the name without
    // folder and extension, split at "_", the last part, "_" and the first part.
    int32_t LoadFromFile(const std::string& fileName, std::string& errorString);
    // 406 when writing fails.
    int32_t SaveToFile(const std::string& fileName, std::string& errorString);

    int32_t CreateAxesWarmupProgram(const std::string& fileName, std::string& errorString);
    // initPosition: X, Y, Z, A, C of the probing start.
    int32_t CreateProbeStartPosition(const std::string& fileName,
                                     const TLogAxisValues& initPosition, bool isProbeCurvature,
                                     std::string& errorString, bool closeUpperTipOnly);
    // hrsUnknown (with the error) when the file could not be written.
    TCorvanResetStrategy CreateResetProgram(TCorvanResetType resetType, const std::string& fileName,
                                            std::string& errorString, bool saveProgramFile);
    int32_t CreateStartPositionProgram(const std::string& fileName, std::string& errorString);
    // Numbers the lines, adds the feed mode (and spline) lines around the G01 moves, optionally
    // mirrors Z and Y and computes inverse-time feeds, and writes the feed list.
    int32_t ConvertToBRNCProg(bool mirrorZAndY, bool calcFeedRate, double feed, double zOffset,
                              std::string& errorString);

    // Deselects, selects and starts the program on the CNC (normal mode), or starts it at once
    // (large-file mode). 0, or 200, 201, 205, or 406 when the unsaved program could not be
    // written (then nothing is sent). A start that fails leaves the program terminated.
    int32_t Start(std::string& errorString, TCorvanCNCStartMode mode);

    void OnStatusChange(int32_t newStatus, int32_t oldStatus);

    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& name) { FFileName = name; }
    bool Terminated() const { return FTerminated.load(); }
    TCorvanNCProgramExecutionResult ExecutionResult() const { return FExecutionResult.load(); }
    bool Started() const { return FStarted; }
    bool DeselectPreviousProgram() const { return FDeselectPreviousProgram; }
    void SetDeselectPreviousProgram(bool value) { FDeselectPreviousProgram = value; }
    bool ProgramFileSaved() const { return FProgramFileSaved; }
    void SetProgramFileSaved(bool value) { FProgramFileSaved = value; }
    TCorvanNCProgStatusListenerThread& StatusListener() { return *FStatusListenerThread; }

private:
    void Terminate(TCorvanNCProgramExecutionResult result);
    int32_t Finish(int32_t number, const std::string& text, std::string& errorString,
                   const std::string& fileName);

    std::vector<std::string> FCode;
    std::string FFileName;
    std::atomic<bool> FTerminated{false};
    std::atomic<TCorvanNCProgramExecutionResult> FExecutionResult{hprUnknown};
    std::unique_ptr<TCorvanNCProgStatusListenerThread> FStatusListenerThread;
    bool FStarted = false;
    bool FDeselectPreviousProgram = true;
    bool FProgramFileSaved = false;
};

// The tool contact point of a position (X, Y, Z, A, C) for the inverse-time feed.
struct TContactPoint {
    double x, y, z;
};
TContactPoint ToolContactPoint(const TLogAxisValues& position, double radius);

// Starts an NC program and follows it to its end; in connection mode 2 reports the PLC's
// probing-finished flag to the host (PROBING FINISHED) once per rising edge.
class TCorvanActionRunNCProgram : public TCorvanAction {
public:
    TCorvanActionRunNCProgram(std::unique_ptr<TCorvanNCProgram> program, TCorvanCNCStartMode mode);
    void Execute() override;
    TCorvanNCProgram& Program() { return *FProgram; }

private:
    std::unique_ptr<TCorvanNCProgram> FProgram;
    TCorvanCNCStartMode FMode;
    bool FLastProbingFinished = false;
};

}  // namespace Corvan
