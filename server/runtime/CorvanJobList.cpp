/*
 * Reads a job list file into items and runs them one after another on the machine, one short pass
 * per call. Loading turns each item's keys into values and a set of to-dos. A pass then starts the
 * to-dos whose preconditions hold and checks the ones under way, so nothing here blocks while the
 * machine works. To-dos depend on each other through their pending, active and finished states,
 * not through their order in the file. The action at the end drives this: it loads the list, asks
 * on each call whether the list has terminated, and otherwise gives the first unfinished item
 * another pass.
 */
#include "server/runtime/CorvanJobList.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "server/base/CommonData.h"
#include "server/base/ServerClock.h"
#include "server/base/VdlFormat.h"
#include "server/base/procs.h"
#include "server/base/vdl_IniFiles.h"
#include "server/pvi/BRRequestNames.h"
#include "server/pvi/BRStrg.h"
#include "server/runtime/CorvanActions.h"
#include "server/runtime/CorvanConfiguration.h"
#include "server/runtime/CorvanMachineState.h"
#include "server/runtime/CorvanMessages.h"
#include "server/runtime/CorvanNCFiles.h"
#include "server/runtime/CorvanNCProgram.h"
#include "server/runtime/CorvanRuntimeState.h"
#include "server/runtime/CorvanSourceHelpers.h"

namespace Corvan {

namespace fs = std::filesystem;

namespace {

// Counted from the moment the chuck pressure step starts; a longer wait ends the item with error
// 501, whose text shows the limit in seconds (3000 / 1000.0 = 3.0).
constexpr uint32_t kChuckPressureTimeOutMs = 3000;

// The name part of a line (the text before its first "="); empty without "=".
std::string KeyOf(const std::string& line) {
    // The key is compared as it stands, without trimming, so a blank before the "=" makes it a
    // different key.
    const size_t equals = line.find('=');
    return equals == std::string::npos ? std::string() : line.substr(0, equals);
}

std::string ValueOf(const std::string& line) {
    // Just the first "=" splits the line, so a value may itself contain "=". Blanks around the
    // value are dropped.
    const size_t equals = line.find('=');
    return equals == std::string::npos ? std::string() : Trim(line.substr(equals + 1));
}

// The first line of the block with that key; -1 when none.
int FindKey(const std::vector<std::string>& lines, const std::string& key, size_t from = 0,
            size_t to = std::string::npos) {
    // Clamping lets the default npos mean "to the end of the lines". The range is half open, so
    // line `to` itself is not looked at.
    to = std::min(to, lines.size());
    for (size_t i = from; i < to; ++i) {
        if (KeyOf(lines[i]) == key)
            return static_cast<int>(i);
    }
    return -1;
}

bool ParseNumber(const std::string& text, double& value) {
    // Text that is no number arrives as an exception and is turned into false. Infinity and NaN
    // are refused too, but by then `value` has already been overwritten, so callers must not use
    // it after false.
    try {
        value = StrToFloatDot(text);
        return std::isfinite(value);
    } catch (const std::exception&) {
        return false;
    }
}

bool ParseInteger(const std::string& text, int32_t& value) {
    // Parsed in 64 bits first so that 3000000000 is refused as out of range instead of being cut
    // down to a wrong 32-bit number. On failure `value` keeps what it had.
    int64_t v = 0;
    if (!TryStrToInt(text, v) || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

std::string ResolvePath(const std::string& path) {
    // A relative path is appended to the data folder as plain text, with no separator put in
    // between.
    if (!path.empty() && path.front() == '/')
        return path;
    return DataFolder() + path;
}

}  // namespace

// Tells whether a path from a list file lies below the data folder or the NC folder. The path is
// resolved first, so ".." parts and symbolic links count by where they lead. An empty path or one
// that cannot be resolved is refused.
bool InsideServerFolders(const std::string& path) {
    if (path.empty())
        return false;
    std::error_code ec;
    const fs::path file = fs::weakly_canonical(fs::path(ResolvePath(path)), ec);
    if (ec)
        return false;
    for (const std::string& folder : {DataFolder(), NCFolder()}) {
        // A folder that cannot be resolved is passed over, and the other one can still match.
        const fs::path root = fs::weakly_canonical(fs::path(folder), ec);
        if (ec)
            continue;
        // Paths are compared part by part, not as text, so "/data/nc2/a" is not taken to be inside
        // "/data/nc". A folder written with a trailing slash ends in an empty part that matches no
        // file name; the comparison stops there, and the condition below still accepts it.
        const auto mismatch =
            std::mismatch(root.begin(), root.end(), file.begin(), file.end()).first;
        // Inside: every part of the folder leads the file's path, and there is more after it.
        if (mismatch == root.end() || (mismatch->empty() && std::next(mismatch) == root.end())) {
            if (file != root)
                return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- item

TCorvanJobExecutionItem::TCorvanJobExecutionItem(TCorvanJobExecutionList* owner)
    : FNCProgram(std::make_unique<TCorvanNCProgram>()),
      FOwner(owner),
      FNCProgramProbePosition(std::make_unique<TCorvanNCProgram>()),
      FNCProgramStartPosition(std::make_unique<TCorvanNCProgram>()) {}

TCorvanJobExecutionItem::~TCorvanJobExecutionItem() = default;

// Depends on the probing task types standing next to each other in the enum, from httProbeOffset
// to httProbeTilt. The task belongs to the list, so the items of one list are either all probing
// or all not.
bool TCorvanJobExecutionItem::IsProbingCycle() const {
    const TCorvanJobListTaskType task = FOwner->TaskType();
    return task >= httProbeOffset && task <= httProbeTilt;
}

// Has its meaning once the list is completely loaded; while items are still being added, the
// newest one is the last.
bool TCorvanJobExecutionItem::IsLastItem() const {
    return FOwner->IndexOf(this) == FOwner->Count() - 1;
}

// A tool number outside 1 to 7 counts as length 0, so it adds nothing to the Z values computed
// from it.
double TCorvanJobExecutionItem::ToolLength(int tool) const {
    return tool >= 1 && tool <= 7 ? ToolConfiguration().GetToolLength(tool) : 0.0;
}

// The keys of one item's block, read with the list file's name for the error texts.
class TJobListItemBlock {
public:
    // Keeps references to the block, the file name and the error text, not copies, so all three
    // must outlive this object. Parse uses it as a local for that reason.
    TJobListItemBlock(const std::vector<std::string>& block, const std::string& listFile,
                      std::string& errorString)
        : fBlock(block), fListFile(listFile), fErrorString(errorString) {}

    // The line of `key` in the block; -1 when none.
    int Line(const char* key) const { return FindKey(fBlock, key); }
    // Indexes the block directly, so a caller must have ruled out the -1 that Line gives for a
    // missing key.
    std::string Value(int line) const { return ValueOf(fBlock[line]); }
    const std::vector<std::string>& Lines() const { return fBlock; }
    // The error text of the parse, for the calls that fill it themselves.
    std::string& ErrorText() const { return fErrorString; }

    // Fills the error text and hands the number back, so that a caller can report and return in
    // one statement.
    int32_t Error(int32_t number, const std::vector<TFormatArg>& args) const {
        fErrorString = FormatErrorText(number, args);
        return number;
    }
    int32_t Missing(const char* key) const { return Error(402, {std::string(key), fListFile}); }
    // Reads an integer key; `present` tells whether it was there.
    int32_t Integer(const char* key, int32_t& value, bool& present) const {
        // A missing key is no error here: the result is 0, `present` is false and `value` keeps
        // its former content, so a default set by the caller stands. A key that is there but
        // unreadable gives 403 with the whole line in the text.
        const int at = Line(key);
        present = at >= 0;
        if (present && !ParseInteger(Value(at), value))
            return Error(403, {fBlock[at], fListFile});
        return 0;
    }
    int32_t Number(const char* key, double& value, bool& present) const {
        // Works like Integer, with error 405 for text that is not a finite number.
        const int at = Line(key);
        present = at >= 0;
        if (present && !ParseNumber(Value(at), value))
            return Error(405, {fBlock[at], fListFile});
        return 0;
    }
    int32_t CheckedPath(const std::string& path) const {
        return InsideServerFolders(path) ? 0 : Error(409, {path});
    }

private:
    const std::vector<std::string>& fBlock;
    const std::string& fListFile;
    std::string& fErrorString;
};

int32_t TCorvanJobExecutionItem::Parse(const std::vector<std::string>& block,
                                       std::string& errorString) {
    errorString.clear();
    const TJobListItemBlock keys(block, FOwner->FFileName, errorString);
    // The order matters for the conditions below: ParseFiles adds the probing to-dos, ParseMotion
    // decides on the later tool change and ParseProbing reads the upper tip setting. The first
    // part that fails ends the parse with its own error.
    int32_t result = ParseFiles(keys);
    if (result == 0)
        result = ParseMotion(keys);
    if (result == 0)
        result = ParseProbing(keys);
    if (result != 0)
        return result;
    // These three steps bring the axes to a start position after the tool change that follows
    // probing. They depend on the flag as ParseMotion set it; LoadFromFile may set the flag later
    // for neighbouring items, but adds no steps then.
    if (Pending(itdProbeCreateNCProgramProbingPosition) && FChangeToolAfterwards) {
        AddTodo(itdProbeCreateNCProgramNextStepStartPosition);
        AddTodo(itdProbeStartNCProgramNextStepStartPosition);
        AddTodo(itdProbeWaitForNCProgramNextStepStartPositionEnd);
    }
    // The search is removed here and not left out in ParseFiles, because ITEM_UPONLY is read after
    // the probing steps have been added.
    if (Pending(itdProbeFindInitialUpperTipPosition) && FCloseUpperTipOnly)
        RemoveTodo(itdProbeFindInitialUpperTipPosition);
    return 0;
}

int32_t TCorvanJobExecutionItem::ParseFiles(const TJobListItemBlock& keys) {
    int32_t result = 0;
    const int idLine = keys.Line("ITEM_ID");
    if (idLine < 0)
        return keys.Missing("ITEM_ID");
    FID = JobListItemTypeOf(keys.Value(idLine));

    const int fileLine = keys.Line("ITEM_FILE");
    if (fileLine < 0)
        return keys.Missing("ITEM_FILE");
    // The path is checked before the file is opened. CheckedPath resolves it in the same way as
    // the load below, so both speak of the same file.
    const std::string programFile = keys.Value(fileLine);
    if ((result = keys.CheckedPath(programFile)) != 0)
        return result;
    if ((result = FNCProgram->LoadFromFile(ResolvePath(programFile), keys.ErrorText())) != 0)
        return result;
    AddTodo(itdStartNCProgram);
    AddTodo(itdWaitForNCProgramEnd);
    // In the other connection modes the program runs as loaded, and StartPendingProgramTodos does
    // not wait for this step.
    if (ConnectionMode() < 2)
        AddTodo(itdModifyNCProgram);

    const int dataLine = keys.Line("ITEM_DATA");
    // A data file makes the item drive to a probing position before its own program: create the
    // positioning program, start it, wait for its end, then bring Z to where both tips read within
    // range.
    if (dataLine >= 0) {
        FDataFile = keys.Value(dataLine);
        if ((result = keys.CheckedPath(FDataFile)) != 0)
            return result;
        FDataFile = ResolvePath(FDataFile);
        // Both data files are deleted already while the list is parsed, so files left by an
        // earlier run are gone before the program starts. The result of the deletion is ignored,
        // since a file that does not exist is the normal case.
        AddTodo(itdProbeCreateNCProgramProbingPosition);
        AddTodo(itdProbeStartNCProgramProbingPosition);
        AddTodo(itdProbeWaitForNCProgramProbingPositionEnd);
        AddTodo(itdProbeFindInitialUpperTipPosition);
        ::unlink(ProbeDataFilePath().c_str());
        ::unlink(FDataFile.c_str());
        if ((result = ProbeConfiguration().Validate(keys.ErrorText())) != 0)
            return result;
    }
    return 0;
}

int32_t TCorvanJobExecutionItem::ParseMotion(const TJobListItemBlock& keys) {
    TCorvanRuntimeFlags& flags = RuntimeFlags();
    bool present = false;
    int32_t result = 0;
    int32_t tool = -1;
    if ((result = keys.Integer("ITEM_TOOL", tool, present)) != 0)
        return result;
    // For probing, ITEM_TOOL names the tool to be fitted after the measurement, so it is compared
    // with the last tool asked for. With 1 remembered and ITEM_TOOL=2, a tool change follows. The
    // comparison has to come before the new number is remembered, or it would always find them
    // equal.
    if (present) {
        FTool = tool;
        AddTodo(itdChangeTool);
        if (IsProbingCycle() && tool != flags.RememberedTool.load())
            FChangeToolAfterwards = true;
        flags.RememberedTool = tool;
    }
    // Rotation and feed are optional: without the key the fields keep their initial values, which
    // is why `present` is not looked at.
    if ((result = keys.Integer("ITEM_ROT", FRot, present)) != 0)
        return result;
    if ((result = keys.Number("ITEM_FEED", FFeed, present)) != 0)
        return result;
    int32_t chuck = 0;
    if ((result = keys.Integer("ITEM_CHUCK", chuck, present)) != 0)
        return result;
    // A given pressure is remembered and sent to the machine. Without the key the item takes over
    // the last given pressure and adds no step, since nothing has to be set.
    if (present) {
        FChuck = chuck;
        flags.RememberedChuckPressure = chuck;
        AddTodo(itdSetChuckPressure);
    } else {
        FChuck = flags.RememberedChuckPressure.load();
    }
    // The start position is required for all five axes; the first missing key ends the parse with
    // error 402.
    const std::pair<const char*, double*> starts[] = {{"ITEM_INIX", &FIniX},
                                                      {"ITEM_INIY", &FIniY},
                                                      {"ITEM_INIZ", &FIniZ},
                                                      {"ITEM_INIA", &FIniA},
                                                      {"ITEM_INIC", &FIniC}};
    for (const auto& [key, field] : starts) {
        if ((result = keys.Number(key, *field, present)) != 0)
            return result;
        if (!present)
            return keys.Missing(key);
    }
    // Offsets are optional, unlike the start position; an axis without a key keeps its initial
    // offset.
    const std::pair<const char*, double*> offsets[] = {{"ITEM_OFFX", &FOffX},
                                                       {"ITEM_OFFY", &FOffY},
                                                       {"ITEM_OFFZ", &FOffZ},
                                                       {"ITEM_OFFA", &FOffA},
                                                       {"ITEM_OFFC", &FOffC}};
    for (const auto& [key, field] : offsets) {
        if ((result = keys.Number(key, *field, present)) != 0)
            return result;
    }
    // Every ITEM_CMD line is read; the first unknown one is the error.
    for (const std::string& text : keys.Lines()) {
        if (KeyOf(text) != "ITEM_CMD")
            continue;
        const std::string value = ValueOf(text);
        // These flags take effect in ModifyNCProgram, which writes the codes into the program
        // head. ModifyProbingNCProgram does not look at them.
        if (value == "M200") {
            FMisterOn = true;
        } else if (value == "M202") {
            FCleanWet = true;
        } else if (value == "M203") {
            FCleanDry = true;
        } else if (result == 0) {
            result = keys.Error(404, {text});
        }
    }
    return result;
}

int32_t TCorvanJobExecutionItem::ParseProbing(const TJobListItemBlock& keys) {
    TCorvanRuntimeFlags& flags = RuntimeFlags();
    bool present = false;
    int32_t result = 0;
    int32_t alarms = 0;
    if ((result = keys.Integer("ITEM_ALARM", alarms, present)) != 0)
        return result;
    // As with the chuck pressure, a missing key takes over the last given value, and the request
    // to the machine is added just for a key that is there.
    if (present) {
        FProbeAlarms = alarms;
        flags.RememberedProbeAlarms = alarms;
        AddTodo(itdProbeSettings);
    } else {
        FProbeAlarms = flags.RememberedProbeAlarms.load();
    }
    double resolution = 0.0;
    if ((result = keys.Number("ITEM_RESOL", resolution, present)) != 0)
        return result;
    // The resolution is remembered in the same way but adds no step of its own; it travels with
    // the alarms in the probe settings request, converted to samples per second.
    if (present) {
        FProbeResolution = resolution;
        flags.RememberedProbeResolution = resolution;
    } else {
        FProbeResolution = flags.RememberedProbeResolution.load();
    }
    int32_t upOnly = 0;
    if ((result = keys.Integer("ITEM_UPONLY", upOnly, present)) != 0)
        return result;
    // Exactly 1 switches it on; any other integer, or no key, leaves it off.
    FCloseUpperTipOnly = present && upOnly == 1;
    return 0;
}

void TCorvanJobExecutionItem::LogContent() const {
    LogServerMessage(
        4, 0, F("Item=%s Prog.=%s Tool=%d", {Name(), FNCProgram->FileName(), int64_t{FTool}}));
}

void TCorvanJobExecutionItem::Log(const std::string& step) const {
    LogServerMessage(32, 0, F("%s %s (Exec%d)", {Name(), step, int64_t{FExecuteCounter}}));
}

// Each to-do is one bit, and moves from pending through active to finished. For number 3 the mask
// is 8: the bit is cleared in FTodos and set in FActiveTodos. The start time serves steps with a
// time limit. A step that fails after this call stays active, so it is not started a second time.
void TCorvanJobExecutionItem::StartTodo(int todo) {
    FTodos &= TTodoSet(~(1u << todo));
    FActiveTodos |= TTodoSet(1u << todo);
    FTodoStartTimes[todo] = TServerClock::GetTickCount();
}

void TCorvanJobExecutionItem::FinishTodo(int todo) {
    FActiveTodos &= TTodoSet(~(1u << todo));
    FFinishedTodos |= TTodoSet(1u << todo);
}

// Goes from pending straight to finished, so steps that wait for IsFinished go on as if this one
// had been carried out.
void TCorvanJobExecutionItem::SkipTodo(int todo) {
    FTodos &= TTodoSet(~(1u << todo));
    FFinishedTodos |= TTodoSet(1u << todo);
}

// Can be called ahead of time for the whole list or from the item's own pass. Whichever comes
// first takes the step out of the pending set, and a later call returns 0 without touching the
// program again. Head and tail would otherwise be inserted twice.
int32_t TCorvanJobExecutionItem::CreateNCPrograms(std::string& errorString) {
    errorString.clear();
    if (!Pending(itdModifyNCProgram))
        return 0;
    Log("TIME: Modify NC program");
    StartTodo(itdModifyNCProgram);
    const int32_t result =
        IsProbingCycle() ? ModifyProbingNCProgram(errorString) : ModifyNCProgram(errorString);
    LogServerMessage(
        32, 0, F("%s Modify NC program finished (Exec%d)", {Name(), int64_t{FExecuteCounter}}));
    if (result == 0)
        FinishTodo(itdModifyNCProgram);
    return result;
}

int32_t TCorvanJobExecutionItem::ModifyNCProgram(std::string& errorString) {
    const TCorvanServerValues server = ServerConfiguration().Get();
    // Relies on the drilling item types forming one unbroken range in the enum. For them the
    // calculated feed rate stays off, whatever the server configuration says.
    const bool drilling = FID >= hitHoleNotch && FID <= hitLateralHole;
    // The conversion runs before head and tail are added, so those lines go into the file exactly
    // as they are built below.
    int32_t result = FNCProgram->ConvertToBRNCProg(true, server.FCalcFeedRate && !drilling, FFeed,
                                                   FOffZ, errorString);
    if (result != 0)
        return result;
    const double toolLength = ToolLength(FTool);
    std::vector<std::string> head = {"F5000"};
    if (FCleanWet)
        head.push_back("M202");
    if (FCleanDry)
        head.push_back("M203");
    head.push_back(FRot < 1 ? std::string("S0") : F("S%d", {int64_t{FRot}}));
    // The first G92 leaves out the item's X, Y, A and C offsets but already includes its Z offset
    // and the tool length. C is turned by 90 degrees: a machine offset of 10 becomes 100.
    head.push_back(
        F("%s %s%.6f %s%.6f %s%.6f %s%.6f %s%.6f",
          {"G92", "X", Offset(laX), "Y", Offset(laY), "Z", Offset(laZ) + FOffZ + toolLength, "A",
           Offset(laA), "C", Offset(laC) + 90.0}));
    // X goes to 100 before Z moves, and the full start position follows further down. Changing
    // this order changes the path the tool takes to the workpiece.
    head.push_back(F("%sX%.6f", {"G00", 100.0}));
    // The list gives Z with the opposite sign to the program: an ITEM_INIZ of 12.5 is written as
    // "G00Z-12.500000".
    head.push_back(F("%sZ%.6f", {"G00", -FIniZ}));
    head.push_back(FMisterOn ? "M200" : "M201");
    // Now the item's offsets are subtracted on X, Y, A and C: a machine offset of 50 with an
    // ITEM_OFFX of 2 gives X48. Z is the exception, its offset is added. The move to the start
    // position comes afterwards and is read in these coordinates.
    head.push_back(
        F("%sX%.6fY%.6fZ%.6fA%.6fC%.6f",
          {"G92", Offset(laX) - FOffX, Offset(laY) - FOffY, Offset(laZ) + FOffZ + toolLength,
           Offset(laA) - FOffA, Offset(laC) - FOffC + 90.0}));
    head.push_back(F("%sX%.6fY%.6fZ%.6fA%.6fC%.6f", {"G00", FIniX, FIniY, -FIniZ, FIniA, FIniC}));
    if (FRot > 0)
        head.push_back("M209");
    // The feed is written times 1000, so 1.5 becomes "F1500.000000".
    head.push_back(F("F%.6f", {FFeed * 1000.0}));
    FNCProgram->AddCode(head, 0);

    // The tail goes back to plain machine offsets, without the item's offsets and without the 90
    // degrees on C. Only the tool length stays in Z. X is then moved away before A turns to 0.
    std::vector<std::string> tail = {
        F("%s %s%.6f %s%.6f %s%.6f %s%.6f %s%.6f",
          {"G92", "X", Offset(laX), "Y", Offset(laY), "Z", Offset(laZ) + toolLength, "A",
           Offset(laA), "C", Offset(laC)}),
        F("%sX%.6f", {"G00", 100.0}),
        F("%sA%.6f", {"G00", 0.0}),
    };
    if (FMisterOn)
        tail.push_back("M201");
    // Between items with the same tool the spindle is left turning. It stops when a tool change
    // follows or the list ends, and both answers need the completely loaded list.
    if (FRot > 0 && (FChangeToolAfterwards || IsLastItem())) {
        tail.push_back("S0");
        LogServerMessage(32, 0,
                         F("Added S0 (ChangeToolAfterwards=%d ; IsLastItem=%d)",
                           {int64_t{FChangeToolAfterwards}, int64_t{IsLastItem()}}));
    }
    // The tail is placed at the index of the last line, not behind it: with 30 lines that is 29.
    // The check for an empty program keeps the unsigned size from wrapping around. It is computed
    // after the head was added, because that shifts the index.
    const size_t last = FNCProgram->Code().empty() ? 0 : FNCProgram->Code().size() - 1;
    FNCProgram->AddCode(tail, last);
    return FNCProgram->SaveToFile(NCProgramFilePath(FNCProgram->FileName()), errorString);
}

// The probing counterpart of ModifyNCProgram. Z carries no tool length here, and C is turned by 90
// degrees only for the curvature task, in head and tail alike.
int32_t TCorvanJobExecutionItem::ModifyProbingNCProgram(std::string& errorString) {
    const TCorvanServerValues server = ServerConfiguration().Get();
    int32_t result =
        FNCProgram->ConvertToBRNCProg(false, server.FCalcFeedRate, FFeed, FOffZ, errorString);
    if (result != 0)
        return result;
    const TCorvanJobListTaskType task = FOwner->TaskType();
    const double k = task == httProbeCurvature ? 90.0 : 0.0;
    std::vector<std::string>& code = FNCProgram->Code();
    // The first converted line gives way to the head inserted next, so this has to stay after the
    // conversion.
    if (!code.empty())
        code.erase(code.begin());
    // M204 ends the head and M205 opens the tail, so the pair encloses the item's own code.
    FNCProgram->AddCode({F("F%.6f", {FFeed * 1000.0}),
                         F("%sX%.6fY%.6fZ%.6fA%.6fC%.6f",
                           {"G92", Offset(laX) - FOffX, Offset(laY) - FOffY, Offset(laZ) + FOffZ,
                            Offset(laA) - FOffA, Offset(laC) - FOffC + k}),
                         "M204"},
                        0);
    // The X position of the retreat allows for where the probe sits on the spindle: an offset of
    // 10 gives 85 - 10 = 75.
    const double probeX = SharedProbeConfiguration().Get().fProbeSpindleOffset.x;
    std::vector<std::string> tail = {
        "M205",
        F("%s %s%.6f %s%.6f %s%.6f %s%.6f %s%.6f",
          {"G92", "X", Offset(laX), "Y", Offset(laY), "Z", Offset(laZ), "A", Offset(laA), "C",
           Offset(laC) + k}),
        F("%sX%.6f", {"G00", 85.0 - probeX}),
        (task == httProbeOffset && !IsLastItem()) ? "M208" : "M207",
    };
    // If the same tool goes on after this measurement, the program itself sets S20000 and moves to
    // X100, Y0 and the length of tool 1. With a tool change to follow this is left out.
    if (task != httProbeOffset && task != httProbeTilt && !FChangeToolAfterwards) {
        tail.push_back("S20000");
        tail.push_back(
            F("%s %s%.6f %s%s %s%.6f", {"G00", "X", 100.0, "Y", "0", "Z", ToolLength(1)}));
    }
    const size_t last = code.empty() ? 0 : code.size() - 1;
    FNCProgram->AddCode(tail, last);
    return FNCProgram->SaveToFile(NCProgramFilePath(FNCProgram->FileName()), errorString);
}

// True while a step is pending or started, which includes a step that failed after its start.
// Asking also records the item's type in the shared runtime flags, so the call is more than a
// plain query.
bool TCorvanJobExecutionItem::Active() {
    const bool active = FTodos != 0 || FActiveTodos != 0;
    if (active)
        RuntimeFlags().LastItemType = FID;
    return active;
}

double TCorvanJobExecutionItem::ProbeSamplesPerSecond() const {
    // Written as a negated comparison so that zero, negative values and NaN all give 0 instead of
    // a division by them.
    if (!(FProbeResolution > 0.0))
        return 0.0;
    // Feed times 1000 is per minute, hence the 60. A feed of 1.2 with a resolution of 0.1 gives
    // 1200 / 60 / 0.1 = 200 samples per second.
    return FFeed * 1000.0 / 60.0 / FProbeResolution;
}

double TCorvanJobExecutionItem::Duration() const {
    // A start time of 0 stands for "not started". An item that has started but not ended is
    // measured up to now.
    if (FStartTime == 0)
        return 0.0;
    const uint32_t end = FEndTime != 0 ? FEndTime : TServerClock::GetTickCount();
    // The unsigned subtraction stays right when the tick counter wraps: from 4294967291 to 5 it
    // gives 10 milliseconds.
    return static_cast<uint32_t>(end - FStartTime) / 1000.0;
}

int32_t TCorvanJobExecutionItem::SendItemRequest(int32_t request, int32_t p1, double p2, int32_t p4,
                                                 double p5, std::string& errorString) {
    TBRStrg* plc = Plc();
    // No PLC connection and a refused command are reported alike, as error 502 with the request's
    // number and name.
    if (plc != nullptr && plc->SendPLCCommand(request, p1, p2, "", p4, p5) == 0)
        return 0;
    errorString = FormatErrorText(502, {int64_t{request}, RequestName(request)});
    return 502;
}

int32_t TCorvanJobExecutionItem::StartAxisMove(TLogAxis axis, double target,
                                               std::string& errorString) {
    if (axis == laC)
        target = ReduceToOneTurn(target);
    // Axis and target are stored even if no move turns out to be needed, because FollowActiveTodos
    // compares the position with them to end the step. Within 0.01 of the target nothing is sent
    // and the result is 0.
    FMovingAxis = axis;
    FTargetPosition = target;
    if (std::fabs(AxisInfo(axis).IstPos - target) <= 0.01)
        return 0;
    return SendItemRequest(45, axis, target, 2, TCorvanActionMoveAxis::MoveFeed(axis), errorString);
}

// Checks whether both probe tips read within the configured range at the present Z. If not, it
// returns false and the Z position to move to; on true, `newTarget` is left alone. The tilt task
// is accepted without a measurement.
bool TCorvanJobExecutionItem::CheckProbeZPosition(double& newTarget) {
    if (FOwner->TaskType() == httProbeTilt)
        return true;
    // The axis position and the analog inputs are read from stored values, so these are refreshed
    // first.
    if (TBRStrg* plc = Plc())
        plc->ReadAllInfoItems();
    const double z = AxisInfo(laZ).IstPos;
    const TCorvanProbeConfiguration& probe = ProbeConfiguration();
    const double lower = probe.AnalogToMMLower(static_cast<int32_t>(std::floor(AnalogIn(1))), z);
    const double upper = probe.AnalogToMMUpper(static_cast<int32_t>(std::floor(AnalogIn(0))), z);
    const TCorvanProbeValues v = probe.Get();
    if (lower >= v.FMinimumInitialValue && upper <= v.FMaximumInitialValue)
        return true;
    // Moves Z so that the middle between the tips meets the middle of the range. With z = 10, a
    // range of 2 to 8, lower = 1 and upper = 5 it is 10 + (5 - 2 - 1) = 12; readings that shift
    // along with Z then become 3 and 7.
    newTarget = z + ((v.FMinimumInitialValue + v.FMaximumInitialValue) / 2.0 -
                     (upper - lower) / 2.0 - lower);
    return false;
}

void TCorvanJobExecutionItem::ReadProbeData(int32_t& result, std::string& errorString) {
    if (ConnectionMode() < 2 && !FDataFile.empty()) {
        std::string error;
        const int32_t converted = ConvertProbeData(FDataFile, FOwner->TaskType(), error, FIniY);
        // Any conversion error is logged, even one that does not make the item fail below.
        if (converted != 0)
            LogServerMessage(8, converted, error);
        // A probing run without probe data is a failed run; single wrong lines are not.
        if ((converted == 602 || converted == 406) && result == 0) {
            result = converted;
            errorString = error;
        }
        Log("TIME: Probe data written");
    }
    // For offset probing the signal is left out; the other tasks send it with the first item whose
    // data is read, as the list signals once.
    if (FOwner->TaskType() != httProbeOffset)
        FOwner->SignalEndToVelicam();
    // Keeps FollowActiveTodos from reading the data again at the program's end if it was already
    // read during the run.
    FProbeDataRead = true;
}

// One pass over the item's to-dos. The first error of the call is the one reported; later steps
// do not replace it.
struct TCorvanJobExecutionItem::TPass {
    explicit TPass(std::string& error) : errorString(error) {}
    // A number of 0 is ignored, so results can be passed in unchecked. The message is a reference,
    // so in a call such as Fail(Send(..., text), text) it shows what the send wrote into the text,
    // whichever argument is evaluated first.
    void Fail(int32_t number, const std::string& message) {
        if (number != 0 && result == 0) {
            result = number;
            errorString = message;
        }
    }
    int32_t result = 0;
    std::string& errorString;
    std::string text;    // the error text of the step at hand
    bool again = false;  // a step ended: the to-dos are looked at once more
};

namespace {

bool FrontDoorClosed() {
    return StatusIs(52, 1, 1);
}

}  // namespace

int32_t TCorvanJobExecutionItem::Execute(std::string& errorString) {
    FExecuteCounter = FExecuteCounter >= 9999 ? 0 : FExecuteCounter + 1;
    errorString.clear();
    if (!Active())
        return 0;
    TPass pass(errorString);
    // The loop runs once in any case and again whenever a step ended, so steps that waited for it
    // can start in the same call. It stops when a round ends nothing or an error turns up.
    pass.again = true;
    while (pass.again && pass.result == 0) {
        pass.again = false;
        // False means the tool change was skipped and `again` is set, so the round starts over
        // with that step finished.
        if (!StartPendingTodos(pass))
            continue;
        // This runs even after an error above, but the NC program starts in it test pass.result
        // first, so an earlier error keeps them from starting.
        StartPendingProgramTodos(pass);
        if (pass.result != 0)
            break;
        FollowActiveTodos(pass);
    }
    return pass.result;
}

bool TCorvanJobExecutionItem::StartPendingTodos(TPass& pass) {
    const bool probing = IsProbingCycle();
    const TCorvanJobListTaskType task = FOwner->TaskType();
    // A probing item changes the tool after its program, since the new tool is meant for the next
    // step. Other items change it before their program, which waits for it.
    if (Pending(itdChangeTool) && !(probing && !IsFinished(itdWaitForNCProgramEnd))) {
        if (Info(51) == FTool) {
            SkipTodo(itdChangeTool);
            Log("TIME: no tool change necessary");
            pass.again = true;
            return false;
        }
        StartTodo(itdChangeTool);
        pass.Fail(SendItemRequest(55, FTool, 0.0, 0, 0.0, pass.text), pass.text);
    }
    // Until one of these conditions holds, the step stays pending and is tested again in the next
    // round.
    if (Pending(itdSetChuckPressure) &&
        (RequestStatus(61).Result == 1 || ServerConfiguration().Get().FEOB ||
         task == httProbeTilt)) {
        // The item's duration counts from here.
        FStartTime = TServerClock::GetTickCount();
        StartTodo(itdSetChuckPressure);
        pass.Fail(SendItemRequest(66, FChuck, 0.0, 0, 0.0, pass.text), pass.text);
    }
    if (Pending(itdProbeSettings)) {
        StartTodo(itdProbeSettings);
        const int32_t sent =
            SendItemRequest(67, FProbeAlarms, ProbeSamplesPerSecond(), 0, 0.0, pass.text);
        // Nothing is waited for: once the request is sent the step is finished, and
        // FollowActiveTodos has no part in it.
        if (sent == 0) {
            FinishTodo(itdProbeSettings);
        } else {
            LogServerMessage(32, 0, "Set probe settings failed");
            pass.Fail(sent, pass.text);
        }
    }
    if (Pending(itdProbeCreateNCProgramProbingPosition)) {
        StartTodo(itdProbeCreateNCProgramProbingPosition);
        // The file name is fixed, so the program is created when the item runs, and each item
        // replaces the one written before.
        const int32_t created = FNCProgramProbePosition->CreateProbeStartPosition(
            NCProgramFilePath("ProbePos"), {FIniX, FIniY, FIniZ, FIniA, FIniC},
            task == httProbeCurvature, pass.text, FCloseUpperTipOnly);
        if (created == 0)
            FinishTodo(itdProbeCreateNCProgramProbingPosition);
        pass.Fail(created, pass.text);
    }
    // The program must exist and the front door be closed. A non-probing item also waits for its
    // tool change; a probing item must not, because its tool change comes after the measurement
    // and both would wait for each other.
    if (Pending(itdProbeStartNCProgramProbingPosition) &&
        IsFinished(itdProbeCreateNCProgramProbingPosition) &&
        (probing || !PendingOrActive(itdChangeTool)) && FrontDoorClosed()) {
        StartTodo(itdProbeStartNCProgramProbingPosition);
        if (pass.result == 0) {
            const int32_t started = FNCProgramProbePosition->Start(pass.text, hcmNormal);
            if (started == 0)
                FinishTodo(itdProbeStartNCProgramProbingPosition);
            pass.Fail(started, pass.text);
        }
    }
    // The wait becomes active in the same round as the start, so FollowActiveTodos can watch the
    // program at once.
    if (Pending(itdProbeWaitForNCProgramProbingPositionEnd) &&
        IsFinished(itdProbeStartNCProgramProbingPosition))
        StartTodo(itdProbeWaitForNCProgramProbingPositionEnd);
    if (Pending(itdProbeFindInitialUpperTipPosition) &&
        IsFinished(itdProbeWaitForNCProgramProbingPositionEnd)) {
        StartTodo(itdProbeFindInitialUpperTipPosition);
        double target = 0.0;
        // If the tips already read within range, the step ends here. Otherwise Z is moved and the
        // step stays active until FollowActiveTodos sees the axis at its target.
        if (CheckProbeZPosition(target)) {
            FinishTodo(itdProbeFindInitialUpperTipPosition);
            Log("TIME: Position OK");
        } else {
            Log("TIME: Move Z to probe position");
            pass.Fail(StartAxisMove(laZ, target, pass.text), pass.text);
        }
    }
    return true;
}

void TCorvanJobExecutionItem::StartPendingProgramTodos(TPass& pass) {
    const bool probing = IsProbingCycle();
    // Does the work for a list whose programs were not created in advance. After ParseList the
    // step is no longer pending and this is passed over.
    if (Pending(itdModifyNCProgram))
        pass.Fail(CreateNCPrograms(pass.text), pass.text);
    // The item's own program comes last in the chain: modified if the connection mode asks for it,
    // tool in place unless probing, positioning finished, door closed.
    if (Pending(itdStartNCProgram) && (probing || !PendingOrActive(itdChangeTool)) &&
        (IsFinished(itdModifyNCProgram) || ConnectionMode() >= 2) &&
        !PendingOrActive(itdProbeWaitForNCProgramProbingPositionEnd) &&
        !PendingOrActive(itdProbeFindInitialUpperTipPosition) && FrontDoorClosed()) {
        // The test of request 65 below needs the present status, not the one from an earlier read.
        if (TBRStrg* plc = Plc())
            plc->ReadRequestStatus();
        if (probing || RequestStatus(65).Result == 0) {
            StartTodo(itdStartNCProgram);
            const int32_t tool = Info(51);
            // The tool is checked once more right before the start. Tool 2 in the spindle for an
            // item that wants 3 gives error 603; a number outside 1 to 7 gives 600. Probing items
            // run without this check.
            if (!probing && (tool < 1 || tool > 7)) {
                pass.Fail(600, GetErrorText(600));
            } else if (!probing && tool != FTool) {
                pass.Fail(603, GetErrorText(603));
            } else if (pass.result == 0) {
                const int32_t started = FNCProgram->Start(pass.text, hcmNormal);
                if (started == 0)
                    FinishTodo(itdStartNCProgram);
                pass.Fail(started, pass.text);
            }
        } else {
            // The step has not been started at this point, so it stays pending while the error
            // ends the pass.
            pass.Fail(108, GetErrorText(108));
        }
    }
    if (Pending(itdWaitForNCProgramEnd) && IsFinished(itdStartNCProgram))
        StartTodo(itdWaitForNCProgramEnd);
    // Creating this program needs no waiting, so it is done early. Its start below waits for the
    // tool change, which for probing waits for the end of the measurement; that gives the order
    // measure, change tool, move to start position.
    if (Pending(itdProbeCreateNCProgramNextStepStartPosition)) {
        StartTodo(itdProbeCreateNCProgramNextStepStartPosition);
        const int32_t created = FNCProgramStartPosition->CreateStartPositionProgram(
            NCProgramFilePath("StartPos"), pass.text);
        if (created == 0)
            FinishTodo(itdProbeCreateNCProgramNextStepStartPosition);
        pass.Fail(created, pass.text);
    }
    if (Pending(itdProbeStartNCProgramNextStepStartPosition) &&
        IsFinished(itdProbeCreateNCProgramNextStepStartPosition) && IsFinished(itdChangeTool) &&
        FrontDoorClosed()) {
        StartTodo(itdProbeStartNCProgramNextStepStartPosition);
        if (pass.result == 0) {
            const int32_t started = FNCProgramStartPosition->Start(pass.text, hcmNormal);
            if (started == 0)
                FinishTodo(itdProbeStartNCProgramNextStepStartPosition);
            pass.Fail(started, pass.text);
        }
    }
    if (Pending(itdProbeWaitForNCProgramNextStepStartPositionEnd) &&
        IsFinished(itdProbeStartNCProgramNextStepStartPosition))
        StartTodo(itdProbeWaitForNCProgramNextStepStartPositionEnd);
}

void TCorvanJobExecutionItem::FollowActiveTodos(TPass& pass) {
    const bool probing = IsProbingCycle();
    if (IsActive(itdChangeTool) && RequestStatus(55).Status == 0) {
        FinishTodo(itdChangeTool);
        Log("TIME: Tool change ended");
        pass.again = true;
    }
    if (IsActive(itdSetChuckPressure)) {
        // Done when the reported result equals the requested pressure, not just when the request
        // was accepted.
        if (RequestStatus(66).Result == FChuck) {
            FinishTodo(itdSetChuckPressure);
            Log("TIME: SetChuckPressure ended");
            pass.again = true;
        } else if (TServerClock::ElapsedSince(FTodoStartTimes[itdSetChuckPressure]) >
                   kChuckPressureTimeOutMs) {
            pass.Fail(501, FormatErrorText(501, {kChuckPressureTimeOutMs / 1000.0}));
        }
    }
    if (IsActive(itdProbeWaitForNCProgramProbingPositionEnd) &&
        FNCProgramProbePosition->Terminated()) {
        Log("TIME: Probing position reached");
        // The step is finished before the result is judged, so the wait is over in the failing
        // case too.
        FinishTodo(itdProbeWaitForNCProgramProbingPositionEnd);
        // A positioning program that did not complete leaves the probe elsewhere.
        if (FNCProgramProbePosition->ExecutionResult() != hprCompleted)
            pass.Fail(204, GetErrorText(204));
        pass.again = true;
    }
    // Both are needed: the move request has ended and the axis stands within 0.01 of the target.
    // For a target of 12, 12.008 is accepted and 12.02 is not.
    if (IsActive(itdProbeFindInitialUpperTipPosition) && RequestStatus(45).Status == 0 &&
        std::fabs(AxisInfo(FMovingAxis).IstPos - FTargetPosition) <= 0.01) {
        FinishTodo(itdProbeFindInitialUpperTipPosition);
        Log("TIME: Find initial probe position ended");
        pass.again = true;
    }
    if (IsActive(itdWaitForNCProgramEnd)) {
        // Data can be fetched while the program is still running, as soon as Info(68) is not 0. If
        // that never happens, the end of the program below fetches it.
        if (probing && !FProbeDataRead && Info(68) != 0)
            ReadProbeData(pass.result, pass.errorString);
        if (FNCProgram->Terminated()) {
            Log("TIME: NC program ended");
            FinishTodo(itdWaitForNCProgramEnd);
            if (FNCProgram->ExecutionResult() != hprCompleted)
                pass.Fail(204, GetErrorText(204));
            if (probing && !FProbeDataRead)
                ReadProbeData(pass.result, pass.errorString);
            // Taken after the probe data has been read, so that time is part of the item's
            // duration.
            FEndTime = TServerClock::GetTickCount();
            pass.again = true;
        }
    }
    if (IsActive(itdProbeWaitForNCProgramNextStepStartPositionEnd) &&
        FNCProgramStartPosition->Terminated()) {
        Log("TIME: Next step start position reached");
        FinishTodo(itdProbeWaitForNCProgramNextStepStartPositionEnd);
        pass.again = true;
    }
    // The chuck pressure starts only while the clamp is over the lens; once the program has
    // ended it can no longer start, and the item would never end.
    if (pass.result == 0 && IsFinished(itdWaitForNCProgramEnd) && Pending(itdSetChuckPressure) &&
        FActiveTodos == 0) {
        pass.Fail(504, FormatErrorText(504, {Name()}));
    }
}

// ---------------------------------------------------------------- list

TCorvanJobExecutionList::TCorvanJobExecutionList() = default;
TCorvanJobExecutionList::~TCorvanJobExecutionList() = default;

// Compares addresses, not contents; an item that is not in the list gives -1.
int TCorvanJobExecutionList::IndexOf(const TCorvanJobExecutionItem* item) const {
    for (size_t i = 0; i < fItems.size(); ++i) {
        if (fItems[i].get() == item)
            return static_cast<int>(i);
    }
    return -1;
}

int32_t TCorvanJobExecutionList::LoadFromFile(const std::string& fileName,
                                              std::string& errorString) {
    // The old content goes first, so a failed load leaves no items behind. The errors in the item
    // loop below clear the list again for the same reason.
    fItems.clear();
    FFile.clear();
    if (const int32_t result = ReadTextFileLines(fileName, FFile, errorString); result != 0)
        return result;
    // Must be set before the items are parsed, because they take the file name for their error
    // texts from the list.
    FFileName = fileName;
    int32_t result = 0;
    const int taskLine = FindKey(FFile, "TASK_ID");
    if (taskLine < 0) {
        result = 402;
        errorString = FormatErrorText(402, {std::string("TASK_ID"), fileName});
    } else {
        FName = ValueOf(FFile[taskLine]);
        if (TaskType() == httUnknown) {
            result = 407;
            errorString = FormatErrorText(407, {FName});
        }
    }
    // Checked even if TASK_ID was wrong; with both at fault, the error of TASK_END is the one
    // reported.
    const int endLine = FindKey(FFile, "TASK_END");
    if (endLine < 0) {
        result = 402;
        errorString = FormatErrorText(402, {std::string("TASK_END"), fileName});
    } else {
        int32_t end = 0;
        if (!ParseInteger(ValueOf(FFile[endLine]), end)) {
            result = 403;
            errorString = FormatErrorText(403, {FFile[endLine], fileName});
        } else {
            FCycleComplete = end != 0;
        }
    }
    if (result != 0)
        return result;
    for (size_t i = 0; i < FFile.size(); ++i) {
        if (KeyOf(FFile[i]) != "ITEM_ID")
            continue;
        const int end = FindKey(FFile, "ITEM_END", i + 1);
        auto item = std::make_unique<TCorvanJobExecutionItem>(this);
        fItems.push_back(std::move(item));
        if (end < 0) {
            errorString = FormatErrorText(402, {std::string("ITEM_END"), fileName});
            fItems.clear();
            return 402;
        }
        // The block includes its ITEM_END line: with ITEM_ID at index 3 and ITEM_END at 9 it holds
        // 7 lines, and the search goes on at 10.
        const std::vector<std::string> block(FFile.begin() + static_cast<std::ptrdiff_t>(i),
                                             FFile.begin() + end + 1);
        result = fItems.back()->Parse(block, errorString);
        if (result != 0) {
            fItems.clear();
            return result;
        }
        i = static_cast<size_t>(end);
    }
    // Needs all items parsed, as each is compared with the next. Tools 1, 1, 3 mark the second
    // item. The last item has no successor and is not marked here. Writing `i + 1 < size` keeps an
    // empty list from wrapping below zero.
    for (size_t i = 0; i + 1 < fItems.size(); ++i) {
        if (fItems[i]->FTool != fItems[i + 1]->FTool)
            fItems[i]->FChangeToolAfterwards = true;
    }
    LogContent();
    return 0;
}

void TCorvanJobExecutionList::LogContent() const {
    for (const auto& item : fItems)
        item->LogContent();
}

TCorvanJobExecutionItem* TCorvanJobExecutionList::ActiveItem() {
    // The first unfinished item wins, so an item gets its turn when those before it have no steps
    // left.
    for (const auto& item : fItems) {
        if (item->Active())
            return item.get();
    }
    return nullptr;
}

int32_t TCorvanJobExecutionList::Execute(std::string& errorString) {
    errorString.clear();
    TCorvanJobExecutionItem* item = ActiveItem();
    if (item == nullptr)
        return 0;
    const int32_t result = item->Execute(errorString);
    // Makes sure a failure comes with a text, even if the failing step gave none.
    if (result != 0 && errorString.empty())
        errorString = GetErrorText(result);
    return result;
}

bool TCorvanJobExecutionList::Terminated() {
    int counted = 0;
    for (const auto& item : fItems) {
        // Items with steps left, or whose program has not terminated, are not counted and keep the
        // list running.
        if (item->Active() || !item->FNCProgram->Terminated())
            continue;
        ++counted;
        const TCorvanNCProgramExecutionResult result = item->FNCProgram->ExecutionResult();
        // An unknown or aborted program ends the whole list at once, with error 104 or 103 naming
        // the item. The items after it are not waited for.
        if (result == hprUnknown || result == hprAborted) {
            const int32_t number = result == hprUnknown ? 104 : 103;
            FExecutionResult = hlrAborted;
            FExecutionErrorCode = number;
            FExecutionErrorString = FormatErrorText(number, {item->Name()});
            return true;
        }
    }
    // An empty list counts 0 of 0 and is completed straight away. The inner check lets the
    // durations be logged once, however often this is called.
    if (counted == Count()) {
        if (FExecutionResult != hlrCompleted) {
            FExecutionResult = hlrCompleted;
            LogDuration();
        }
        return true;
    }
    return false;
}

void TCorvanJobExecutionList::LogDuration() const {
    std::string line = FName;
    for (const auto& item : fItems)
        line += F(" %s=%dsec", {item->Name(), int64_t(std::llround(item->Duration()))});
    LogServerMessage(32, 0, line);
}

void TCorvanJobExecutionList::CreateDurationFile() const {
    std::string content;
    for (size_t i = 0; i < fItems.size(); ++i) {
        // One line per item, numbered from 1, in whole rounded seconds: a first item of 12.5
        // seconds ends in "=13".
        content += F("%d(%s)=%d", {int64_t(i + 1), fItems[i]->Name(),
                                   int64_t(std::llround(fItems[i]->Duration()))}) +
                   "\r\n";
    }
    // The task name is one of the known task types, so it names no folder.
    const std::string folder = ConnectionMode() >= 2 ? DataFolder() : ExeDrivePath("veliwin/ZEK/");
    const std::string path = folder + FName + "_Duration.txt";
    try {
        WriteFileAtomically(path, content);
    } catch (const std::exception& e) {
        // A failed write is logged and goes no further, so it does not turn a completed list into
        // a failed one.
        LogServerMessage(8, 406, "Writing " + path + " failed: " + e.what());
    }
}

void TCorvanJobExecutionList::SignalEndToVelicam() {
    if (FEndSignaledToVelicam)
        return;
    FEndSignaledToVelicam = true;
    ExecFunction(CORVAN_EXEC_EXE_OK, FID, "Execute list");
}

// ---------------------------------------------------------------- action

TCorvanActionExecuteList::TCorvanActionExecuteList(int32_t listID, std::string listFile)
    : TCorvanAction(FormatText("Execute List \"%s\"", {listFile}), kNoTimeOut),
      FListFile(std::move(listFile)),
      FList(std::make_unique<TCorvanJobExecutionList>()) {
    FList->FID = listID;
}

TCorvanActionExecuteList::~TCorvanActionExecuteList() = default;

void TCorvanActionExecuteList::ParseList() {
    LogServerMessage(4, 0, FormatText("Loading list file %s", {FListFile}));
    std::string error;
    int32_t result = FList->LoadFromFile(FListFile, error);
    if (result == 0) {
        LogServerMessage(4, 0, FormatText("File %s parsed", {FListFile}));
        // Starts after the whole list is loaded, since the tail of a program depends on the next
        // tool and on being the last item. The first error stops the loop.
        for (int i = 0; i < FList->Count() && result == 0; ++i)
            result = FList->Item(i).CreateNCPrograms(error);
    }
    if (result != 0) {
        Fail(result, error.empty() ? GetErrorText(result) : error);
        LogServerMessage(8, result, FName + ": " + FErrorString);
    }
    // Set after a failure too, so Execute does not load the file a second time.
    FListParsed = true;
}

void TCorvanActionExecuteList::Execute() {
    TCorvanAction::Execute();
    // Runs on the first call: the machine must be ready and the list loaded before anything moves.
    // If all is well the same call goes on to the first pass.
    if (FStatus == hasUnknown) {
        FStatus = hasRunning;
        if (Info(51) == -1) {
            Fail(112, GetErrorText(112));
        } else if (MotorsSimulated()) {
            Fail(114, GetErrorText(114));
        } else if (!FListParsed) {
            std::string error;
            const int32_t result = FList->LoadFromFile(FListFile, error);
            FListParsed = true;
            if (result != 0)
                Fail(result, error);
        }
        if (FStatus != hasRunning) {
            LogServerMessage(8, FErrorCode, FName + ": " + FErrorString);
            return;
        }
    }
    if (FStatus != hasRunning)
        return;
    // Asked before the next pass, so an aborted program is reported before any further step of the
    // list can start.
    if (FList->Terminated()) {
        if (FList->FExecutionResult == hlrCompleted) {
            FStatus = hasCompleted;
            FList->CreateDurationFile();
        } else {
            Fail(FList->FExecutionErrorCode, FList->FExecutionErrorString);
            LogServerMessage(4, 0, "List aborted");
        }
        return;
    }
    std::string error;
    const int32_t result = FList->Execute(error);
    if (result != 0) {
        Fail(result, error);
        LogServerMessage(8, result, FName + ": " + error);
        LogServerMessage(4, 0, "List aborted");
    }
}

}  // namespace Corvan
