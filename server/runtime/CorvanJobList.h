#pragma once
// Job lists of the host CAM program: a text file that names, item by item, the NC programs to
// run (probing, roughing, finishing, drilling ...) with tool, spindle speed, feed, chuck
// pressure and start position. The list is read into items, each item's program is converted
// for the CNC when the command is prepared, and the ExecuteList action runs the items one after
// the other on the command thread, reporting the list's end to the host (EXE_OK).
//
// The files a list names (ITEM_FILE, ITEM_DATA) must lie inside the data folder or the NC
// folder: a list cannot make the server read, delete or write anything elsewhere (409).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/runtime/CorvanAction.h"
#include "server/runtime/CorvanTypes.h"

namespace Corvan {

class TCorvanNCProgram;
class TCorvanJobExecutionList;

enum TCorvanJobExecutionItemTODO : uint8_t {
    itdNone = 0,
    itdChangeTool = 1,
    itdSetChuckPressure = 2,
    itdProbeSettings = 3,
    itdModifyNCProgram = 4,
    itdProbeCreateNCProgramProbingPosition = 5,
    itdProbeStartNCProgramProbingPosition = 6,
    itdProbeWaitForNCProgramProbingPositionEnd = 7,
    itdProbeCloseTips = 8,
    itdProbeFindInitialUpperTipPosition = 9,
    itdProbeCreateNCProgramNextStepStartPosition = 10,
    itdProbeStartNCProgramNextStepStartPosition = 11,
    itdProbeWaitForNCProgramNextStepStartPositionEnd = 12,
    itdStartNCProgram = 13,
    itdWaitForNCProgramEnd = 14,
};
constexpr int kTodoCount = 15;
// A set of to-dos: bit n is to-do n.
using TTodoSet = uint16_t;

enum TCorvanJobListExecutionResult : uint8_t { hlrUnknown = 0, hlrCompleted = 1, hlrAborted = 2 };

// Whether a path (absolute, or relative to the data folder) lies inside the data folder or the
// NC folder once "..", "." and links are resolved.
bool InsideServerFolders(const std::string& path);

class TJobListItemBlock;

class TCorvanJobExecutionItem {
public:
    explicit TCorvanJobExecutionItem(TCorvanJobExecutionList* owner);
    ~TCorvanJobExecutionItem();

    // Reads the item's keys from its block (the lines from ITEM_ID to ITEM_END).
    int32_t Parse(const std::vector<std::string>& block, std::string& errorString);
    int32_t CreateNCPrograms(std::string& errorString);
    bool IsProbingCycle() const;
    bool IsLastItem() const;
    void LogContent() const;
    // One step of the item; 0 or the first error of this call.
    int32_t Execute(std::string& errorString);
    // The item still has pending or active to-dos (recorded as the last item type when so).
    bool Active();
    double ProbeSamplesPerSecond() const;
    // Seconds from the chuck-pressure step to the end of the NC program (or to now).
    double Duration() const;
    std::string Name() const { return JobListItemTypeName(FID); }

    bool Pending(int todo) const { return (FTodos >> todo) & 1u; }
    bool IsActive(int todo) const { return (FActiveTodos >> todo) & 1u; }
    bool IsFinished(int todo) const { return (FFinishedTodos >> todo) & 1u; }

    TCorvanJobListItemType FID = hitUnknown;
    std::unique_ptr<TCorvanNCProgram> FNCProgram;
    std::string FDataFile;
    int32_t FTool = -1;
    double FFeed = 0.0;
    int32_t FRot = 0;
    int32_t FChuck = 0;
    double FIniC = 0, FIniA = 0, FIniZ = 0, FIniX = 0, FIniY = 0;
    double FOffC = 0, FOffA = 0, FOffZ = 0, FOffX = 0, FOffY = 0;
    bool FMisterOn = false, FCleanWet = false, FCleanDry = false;
    double FProbeResolution = 0.2;
    int32_t FProbeAlarms = 0;
    TTodoSet FTodos = 0;
    std::array<uint32_t, kTodoCount> FTodoStartTimes{};
    TTodoSet FActiveTodos = 0;
    TTodoSet FFinishedTodos = 0;
    uint32_t FStartTime = 0;
    uint32_t FEndTime = 0;
    TCorvanJobExecutionList* FOwner;
    TLogAxis FMovingAxis = laX;
    double FTargetPosition = 0.0;
    std::unique_ptr<TCorvanNCProgram> FNCProgramProbePosition;
    bool FProbeDataRead = false;
    int32_t FExecuteCounter = 0;
    bool FChangeToolAfterwards = false;
    std::unique_ptr<TCorvanNCProgram> FNCProgramStartPosition;
    bool FCloseUpperTipOnly = false;

private:
    struct TPass;
    // The keys of Parse: the program and probe-data files, the tool, feeds, start position,
    // offsets and commands, and the probe's settings.
    int32_t ParseFiles(const TJobListItemBlock& keys);
    int32_t ParseMotion(const TJobListItemBlock& keys);
    int32_t ParseProbing(const TJobListItemBlock& keys);
    // The parts of one pass of Execute: the pending to-dos up to the probe's start position
    // (false when the pass begins again), the pending program to-dos, and the active ones.
    bool StartPendingTodos(TPass& pass);
    void StartPendingProgramTodos(TPass& pass);
    void FollowActiveTodos(TPass& pass);
    void AddTodo(int todo) { FTodos |= TTodoSet(1u << todo); }
    void RemoveTodo(int todo) { FTodos &= TTodoSet(~(1u << todo)); }
    void StartTodo(int todo);
    void FinishTodo(int todo);
    void SkipTodo(int todo);
    bool PendingOrActive(int todo) const { return Pending(todo) || IsActive(todo); }
    void Log(const std::string& step) const;
    int32_t ModifyNCProgram(std::string& errorString);
    int32_t ModifyProbingNCProgram(std::string& errorString);
    int32_t SendItemRequest(int32_t request, int32_t p1, double p2, int32_t p4, double p5,
                            std::string& errorString);
    int32_t StartAxisMove(TLogAxis axis, double target, std::string& errorString);
    bool CheckProbeZPosition(double& newTarget);
    void ReadProbeData(int32_t& result, std::string& errorString);
    double ToolLength(int tool) const;
};

class TCorvanJobExecutionList {
public:
    TCorvanJobExecutionList();
    ~TCorvanJobExecutionList();

    int32_t LoadFromFile(const std::string& fileName, std::string& errorString);
    void LogContent() const;
    TCorvanJobListTaskType TaskType() const { return JobListTaskTypeOf(FName); }
    // One step: the item steps of the first active item.
    int32_t Execute(std::string& errorString);
    // Every item has ended; the result tells how.
    bool Terminated();
    TCorvanJobExecutionItem* ActiveItem();
    bool IsProgramRunning() { return ActiveItem() != nullptr; }
    void LogDuration() const;
    void CreateDurationFile() const;
    // Reports the list's end to the host (EXE_OK), once per list.
    void SignalEndToVelicam();

    int Count() const { return static_cast<int>(fItems.size()); }
    TCorvanJobExecutionItem& Item(int index) { return *fItems[static_cast<size_t>(index)]; }
    int IndexOf(const TCorvanJobExecutionItem* item) const;

    std::vector<std::string> FFile;
    std::string FFileName;
    std::string FName;
    bool FCycleComplete = false;
    TCorvanJobListExecutionResult FExecutionResult = hlrUnknown;
    std::string FExecutionErrorString;
    int32_t FExecutionErrorCode = 0;
    int32_t FID = 0;
    bool FEndSignaledToVelicam = false;

private:
    std::vector<std::unique_ptr<TCorvanJobExecutionItem>> fItems;
};

class TCorvanActionExecuteList : public TCorvanAction {
public:
    TCorvanActionExecuteList(int32_t listID, std::string listFile);
    ~TCorvanActionExecuteList() override;

    // Loads the list and converts its programs (when the command is prepared); an error aborts
    // the action with that error.
    void ParseList();
    void Execute() override;

    TCorvanJobExecutionList& List() { return *FList; }
    const std::string& ListFile() const { return FListFile; }

private:
    std::string FListFile;
    std::unique_ptr<TCorvanJobExecutionList> FList;
    bool FListParsed = false;
};

}  // namespace Corvan
