/*
 * Builds CNC programs as text lines, converts them, starts them on the PLC and follows them to
 * their end. The Create functions and LoadFromFile fill FCode, ConvertToBRNCProg rewrites it in
 * place, and Start saves it if needed, sends the PLC commands and resumes the listener thread.
 * That thread polls status item 11 and reports changes to OnStatusChange, which sets the result
 * and the terminated flag that TCorvanActionRunNCProgram polls. Conversion therefore belongs
 * before saving and starting, and the listener has to end before the program's members do.
 */
#include "server/runtime/CorvanNCProgram.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "server/base/CommonData.h"
#include "server/base/ServerClock.h"
#include "server/base/VdlFormat.h"
#include "server/base/procs.h"
#include "server/base/vdl_IniFiles.h"
#include "server/pvi/BRStrg.h"
#include "server/runtime/CorvanConfiguration.h"
#include "server/runtime/CorvanMachineState.h"
#include "server/runtime/CorvanMessages.h"
#include "server/runtime/CorvanNCFiles.h"
#include "server/runtime/CorvanRuntime.h"
#include "server/runtime/CorvanRuntimeState.h"
#include "server/runtime/CorvanSourceHelpers.h"

namespace Corvan {

namespace {

// The built-in default reset position (X, Y, Z, A, C).
constexpr TLogAxisValues kDefaultResetPosition{60.0, 4.0, 1.0, 0.0, 0.0};

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    const std::string p = prefix;
    return text.size() >= p.size() && SameText(text.substr(0, p.size()), p);
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

}  // namespace

// The position of the axis word of `letter` (upper case) in a line: the letter not preceded by
// another letter and directly followed by a number. npos when there is none.
size_t FindAxisWord(const std::string& line, char letter) {
    // Case matters: "x10" is not found for 'X'. In "MAX5 X-2" the first X is passed over because
    // of the A before it, and the answer is 5.
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != letter)
            continue;
        if (i > 0 && std::isalpha(static_cast<unsigned char>(line[i - 1])))
            continue;
        if (i + 1 < line.size() && (IsNumberChar(line[i + 1]) || line[i + 1] == '+'))
            return i;
    }
    return std::string::npos;
}

// Adding the radius before the A rotation and taking it off afterwards makes the tilt turn about a
// point one radius below X zero; C then turns the result backwards in XY. With X 10, Z 0, A 90, C
// 0 and radius 5, x = 15 turns into x = 0, z = 15, and the result is (-5, Y, 15).
TContactPoint ToolContactPoint(const TLogAxisValues& p, double radius) {
    double x = p[laX] + radius;
    const double y = p[laY];
    double z = p[laZ];
    const double a = DegToRad(p[laA]);
    if (std::fabs(a) >= 1e-12) {
        const double rx = std::cos(a) * x - std::sin(a) * z;
        const double rz = std::sin(a) * x + std::cos(a) * z;
        x = rx;
        z = rz;
    }
    x -= radius;
    const double t = DegToRad(-p[laC]);
    return {x * std::cos(t) - y * std::sin(t), x * std::sin(t) + y * std::cos(t), z};
}

// ---------------------------------------------------------------- status listener

namespace {
// Registers the calling thread as a running status thread of the current runtime, or takes it
// out again (a plain registry: the library stays free of thread-local data).
void RegisterStatusThread(bool running) {
    TCorvanRuntime* runtime = CurrentRuntime();
    if (runtime == nullptr)
        return;
    TCorvanRuntime::TStatusThreads& threads = runtime->StatusThreads;
    const std::lock_guard<std::mutex> guard(threads.lock);
    const std::thread::id self = std::this_thread::get_id();
    if (running) {
        threads.ids.push_back(self);
    } else {
        threads.ids.erase(std::remove(threads.ids.begin(), threads.ids.end(), self),
                          threads.ids.end());
    }
}
}  // namespace

// Looks the calling thread up in the registry that RegisterStatusThread keeps, under the same
// lock; without a runtime the answer is false. Code that may run inside a status callback can ask
// this before destroying a listener, since a thread cannot join itself.
bool TCorvanNCProgStatusListenerThread::OnStatusThread() {
    TCorvanRuntime* runtime = CurrentRuntime();
    if (runtime == nullptr)
        return false;
    TCorvanRuntime::TStatusThreads& threads = runtime->StatusThreads;
    const std::lock_guard<std::mutex> guard(threads.lock);
    return std::find(threads.ids.begin(), threads.ids.end(), std::this_thread::get_id()) !=
           threads.ids.end();
}

TCorvanNCProgStatusListenerThread::TCorvanNCProgStatusListenerThread(TOnNCProgStatusChange onChange)
    : FOnNCProgStatusChange(std::move(onChange)) {}

// The event ends the wait in Run, and the join then waits for a callback still in progress.
// Whatever the callback uses has to stay alive until this returns.
TCorvanNCProgStatusListenerThread::~TCorvanNCProgStatusListenerThread() {
    fStop.SetEvent();
    if (fThread.joinable())
        fThread.join();
}

void TCorvanNCProgStatusListenerThread::Resume() {
    if (!fThread.joinable())
        fThread = std::thread([this] { Run(); });
}

// A negative answer means unreadable and keeps a failed read apart from status 0. Item 11 is
// looked at only after a successful read, so an old value is not passed off as a new one.
int32_t TCorvanNCProgStatusListenerThread::ReadStatus() {
    TBRStrg* plc = Plc();
    if (plc == nullptr || !plc->ReadAllInfoItems())
        return -1;
    return Info(11);
}

std::string TCorvanNCProgStatusListenerThread::StatusString() const {
    return CommandStateText(FStatus.load());
}

void TCorvanNCProgStatusListenerThread::Run() {
    pthread_setname_np(pthread_self(), "CorvanNCStatus");
    RegisterStatusThread(true);
    struct Unregister {
        ~Unregister() { RegisterStatusThread(false); }
    } unregister;
    // Counting starts here, so a PLC that is unreadable from the outset also gets the full
    // kUnreachableMs before the program is given up.
    uint32_t lastRead = TServerClock::GetTickCount();
    bool unreachableReported = false;
    TServerPacer pacer("CorvanNCStatus", kPacerAllowanceMs);
    for (;;) {
        // Read anew in each pass, so a changed setting works without a restart of the thread.
        // Negative values become 0 first, because the cast would turn -1 into 4294967295.
        const uint32_t sleep = static_cast<uint32_t>(
            std::max(0, ServerConfiguration().Get().FNCStatusListenerThreadSleep));
        try {
            const int32_t status = ReadStatus();
            if (status >= 0) {
                lastRead = TServerClock::GetTickCount();
                const int32_t old = FStatus.load();
                if (status != old) {
                    // FStatus is stored after the callback: if the callback throws, the old value
                    // stays and the next pass reports the change again.
                    if (FOnNCProgStatusChange)
                        FOnNCProgStatusChange(status, old);
                    FStatus = status;
                }
            } else if (!unreachableReported &&
                       TServerClock::ElapsedSince(lastRead) > kUnreachableMs) {
                // A program whose PLC cannot be read any more would never end: it counts as
                // aborted.
                unreachableReported = true;
                // The flag stays set for the life of the thread, so this happens once, even if
                // reads succeed again later. FStatus is not changed, so StatusString goes on
                // showing the last status read.
                LogServerMessage(16, 0,
                                 "NC program status unreadable; the program counts as aborted");
                if (FOnNCProgStatusChange)
                    FOnNCProgStatusChange(5, FStatus.load());
            }
        } catch (const std::exception& e) {
            LogServerMessage(
                0, 0, std::string("Exception: TCorvanNCProgStatusListenerThread: ") + e.what());
        }
        // One wait serves as both pace and stop signal, so stopping does not have to sit out the
        // interval.
        if (fStop.WaitForEventUntil(pacer.Beat(sleep)) == kWaitObject0)
            return;
        uint32_t counter = FCounter.load();
        FCounter = counter >= 4294967294u ? 0 : counter + 1;
    }
}

// ---------------------------------------------------------------- program

TCorvanNCProgram::TCorvanNCProgram()
    : FStatusListenerThread(std::make_unique<TCorvanNCProgStatusListenerThread>(
          [this](int32_t newStatus, int32_t oldStatus) { OnStatusChange(newStatus, oldStatus); })) {
}

TCorvanNCProgram::~TCorvanNCProgram() {
    // The listener is joined before any other member goes, because its callback captures `this`
    // and sets the flags of this object.
    FStatusListenerThread.reset();
}

void TCorvanNCProgram::AddCode(const std::vector<std::string>& code, size_t line) {
    line = std::min(line, FCode.size());
    FCode.insert(FCode.begin() + static_cast<std::ptrdiff_t>(line), code.begin(), code.end());
}

int32_t TCorvanNCProgram::LoadFromFile(const std::string& fileName, std::string& errorString) {
    if (const int32_t result = ReadTextFileLines(fileName, FCode, errorString); result != 0)
        return result;
    const std::string base = FileNameWithoutExt(fileName);
    if (base.empty()) {
        FFileName = fileName;
    } else {
        // Only the first and last parts survive, in swapped order: "12_lens_7.nc" becomes "7_12".
        // Without an underscore both parts are the whole name.
        const std::string first = base.substr(0, base.find('_'));
        const std::string last = base.substr(base.rfind('_') + 1);
        FFileName = last + "_" + first;
    }
    return 0;
}

// On success FFileName becomes the given path and the program counts as saved, so Start does not
// write it again. On failure both stay as they were.
int32_t TCorvanNCProgram::SaveToFile(const std::string& fileName, std::string& errorString) {
    errorString.clear();
    try {
        WriteFileAtomically(fileName, JoinLines(FCode));
    } catch (const std::exception& e) {
        errorString = FormatErrorText(406, {fileName});
        LogServerMessage(8, 406, errorString + " (" + e.what() + ")");
        return 406;
    }
    FFileName = fileName;
    FProgramFileSaved = true;
    return 0;
}

// The caller gets its own number and text; the 406 of the failed save and its cause appear only in
// the log.
int32_t TCorvanNCProgram::Finish(int32_t number, const std::string& text, std::string& errorString,
                                 const std::string& fileName) {
    std::string saveError;
    if (SaveToFile(fileName, saveError) != 0) {
        errorString = FormatErrorText(number, {text});
        return number;
    }
    return 0;
}

int32_t TCorvanNCProgram::CreateAxesWarmupProgram(const std::string& fileName,
                                                  std::string& errorString) {
    errorString.clear();
    FFileName = fileName;
    const int32_t feed = ServerConfiguration().Get().FAxesWarmupFeedrate;
    const auto& c = kCleanPosition;
    const auto& r = kDefaultResetPosition;
    // R1 is not changed inside the loop, so the program runs until it is stopped from outside. X
    // moves apart from Y and Z: first on the way to the clean position, last on the way back.
    FCode = {
        "S0",
        F("F%d", {int64_t{feed}}),
        "R1=1",
        "$WHILE R1",
        F("%s %s%.6f %s%.6f", {"G01", "X", c[laX], "C", 180.0}),
        F("%s %s%.6f %s%.6f %s%.6f %s%.6f",
          {"G01", "Y", c[laY], "Z", c[laZ], "A", c[laA], "C", 0.0}),
        F("%s %s%.6f %s%.6f %s%.6f %s%.6f",
          {"G01", "Y", r[laY], "Z", r[laZ], "A", 0.0, "C", 180.0}),
        F("%s %s%.6f %s%.6f", {"G01", "X", r[laX], "C", 0.0}),
        "$ENDWHILE",
        "M30",
    };
    return Finish(203, fileName, errorString, fileName);
}

int32_t TCorvanNCProgram::CreateProbeStartPosition(const std::string& fileName,
                                                   const TLogAxisValues& init,
                                                   bool isProbeCurvature, std::string& errorString,
                                                   bool closeUpperTipOnly) {
    errorString.clear();
    FFileName = fileName;
    const TVec2Kar probe = SharedProbeConfiguration().Get().fProbeSpindleOffset;
    // The probe's offset from the spindle is taken off X and Y, so that the probe and not the
    // spindle arrives at the target. X first stops at its offset + 85, then Z is set, and only
    // then X and Y close in; the order keeps X away while Z moves. With an X offset of 20 and a
    // probe offset of 5 the first X is 100.
    FCode = {
        "S0",
        F("%s %s%.6f %s%.6f %s%.6f %s%.6f",
          {"G00", "X", Offset(laX) + 45.0 + 40.0 - probe.x, "Y", Offset(laY) - probe.y, "A",
           Offset(laA) + init[laA], "C",
           Offset(laC) + init[laC] + (isProbeCurvature ? 90.0 : 0.0)}),
        F("%s %s%.6f %s", {"G00", "Z", Offset(laZ) + init[laZ], "M206"}),
        F("%s %s%.6f %s%.6f",
          {"G00", "X", Offset(laX) + init[laX] - probe.x, "Y", Offset(laY) + init[laY] - probe.y}),
        closeUpperTipOnly ? "M211" : "M210",
        "M30",
    };
    return Finish(203, fileName, errorString, fileName);
}

TCorvanResetStrategy TCorvanNCProgram::CreateResetProgram(TCorvanResetType resetType,
                                                          const std::string& fileName,
                                                          std::string& errorString,
                                                          bool saveProgramFile) {
    errorString.clear();
    FFileName = fileName;
    FCode.clear();
    const int32_t last = RuntimeFlags().LastItemType.load();
    LogServerMessage(16, 0, "gLastItemType = " + JobListItemTypeName(last));
    const bool noSecureX = last <= 3 || (last >= 6 && last <= 8) || last == 13;
    const bool drilling = (last >= 6 && last <= 8) || last == 13;
    const std::string secureX = F("%s %s%.6f", {"G00", "X", Offset(laX) + 45.0 + 40.0 + 15.0});
    TCorvanResetStrategy strategy;
    if (resetType == hrtManualReset) {
        strategy = noSecureX ? hrsZ_Y_XAC : hrsXSecure_Z_Y_XAC;
        if (!noSecureX)
            FCode.push_back(secureX);
    } else if (drilling) {
        strategy = hrsAutomationZSecure_XYZAC;
        FCode.push_back(F("%s %s%.6f", {"G00", "Z", kDefaultResetPosition[laZ]}));
    } else {
        strategy = hrsAutomationXSecure_XYZAC;
        FCode.push_back(secureX);
    }
    FCode.push_back("S0");
    const TCorvanServerValues server = ServerConfiguration().Get();
    if (resetType == hrtManualReset) {
        const TLogAxisValues& r = server.FResetPositions;
        // Z and Y each get a block of their own here, so X, A and C move only once both are in
        // place. The automatic branch moves all five axes in one block after its clearance move.
        FCode.push_back(F("%s %s%.6f", {"G00", "Z", r[laZ]}));
        FCode.push_back(F("%s %s%.6f", {"G00", "Y", r[laY]}));
        FCode.push_back(
            F("%s %s%.6f %s%.6f %s%.6f", {"G00", "X", r[laX], "A", r[laA], "C", r[laC]}));
    } else {
        const TLogAxisValues& r = server.FAutomationResetPositions;
        FCode.push_back(
            F("%s %s%.6f %s%.6f %s%.6f %s%.6f %s%.6f",
              {"G00", "X", r[laX], "Y", r[laY], "Z", r[laZ], "A", r[laA], "C", r[laC]}));
    }
    FCode.push_back("M209");
    FCode.push_back("M30");
    // Without saving, the code stays in FCode for the caller; hrsUnknown is the sign of a failed
    // save.
    if (saveProgramFile && SaveToFile(fileName, errorString) != 0)
        return hrsUnknown;
    return strategy;
}

int32_t TCorvanNCProgram::CreateStartPositionProgram(const std::string& fileName,
                                                     std::string& errorString) {
    errorString.clear();
    FFileName = fileName;
    FCode = {
        F("%s %s%.6f %s%.6f %s%.6f %s%.6f %s%.6f",
          {"G92", "X", Offset(laX), "Y", Offset(laY), "Z", Offset(laZ), "A", Offset(laA), "C",
           Offset(laC)}),
        "S20000",
        F("%s %s%.6f %s%s %s%.6f",
          {"G00", "X", 100.0, "Y", "0", "Z", ToolConfiguration().GetToolLength(1)}),
        "M30",
    };
    return Finish(207, fileName, errorString, fileName);
}

// Meant to run once per loaded program: afterwards the numbered lines begin with "N", so a second
// run would find no G00 or G01 and write an empty feed list. FFileName has to be set before, since
// it names that list.
int32_t TCorvanNCProgram::ConvertToBRNCProg(bool mirrorZAndY, bool calcFeedRate, double feed,
                                            double zOffset, std::string& errorString) {
    errorString.clear();
    const double radius = ServerConfiguration().Get().FRadiusOffset - zOffset;
    const bool spline = ServerConfiguration().Get().FEnableSpline;
    // The argument is scaled by 1000, while an F line in the program replaces the value unscaled:
    // 2.5 becomes 2500, "F1800" stays 1800.
    double currentFeed = feed * 1000.0;
    TLogAxisValues previous{};
    TLogAxisValues current{};
    long first = -1;
    long last = -1;
    bool haveInverseFeed = false;
    double lastInverseFeed = 0.0;
    std::vector<std::string> feedList;
    static const char kLetters[kAxisCount] = {'X', 'Y', 'Z', 'A', 'C'};
    for (size_t i = 0; i < FCode.size(); ++i) {
        std::string line = Trim(FCode[i]);
        if (StartsWithNoCase(line, "F")) {
            currentFeed = StrToFloatDef(line.substr(1), currentFeed);
        }
        const bool g01 = StartsWithNoCase(line, "G01");
        if (StartsWithNoCase(line, "G00") || g01) {
            // Rapid moves update the position too, so the first G01 after a G00 is measured from
            // where the rapid ended. Axes that a line does not name keep their value.
            previous = current;
            for (int a = 0; a < kAxisCount; ++a) {
                const size_t at = FindAxisWord(line, kLetters[a]);
                if (at == std::string::npos)
                    continue;
                size_t end = at + 1;
                while (end < line.size() && (IsNumberChar(line[end]) || line[end] == '+'))
                    ++end;
                current[a] = StrToFloatDef(line.substr(at + 1, end - at - 1), 0.0);
            }
        }
        if (g01) {
            if (first < 0)
                first = static_cast<long>(i);
            last = static_cast<long>(i);
            double listFeed = currentFeed;
            if (calcFeedRate) {
                const TContactPoint p = ToolContactPoint(previous, radius);
                const TContactPoint c = ToolContactPoint(current, radius);
                const double d = std::sqrt((c.x - p.x) * (c.x - p.x) + (c.y - p.y) * (c.y - p.y) +
                                           (c.z - p.z) * (c.z - p.z));
                // A move whose contact points coincide keeps the feed before it (the first
                // such move the programmed feed): an inverse-time feed of d = 0 is undefined.
                if (d > 0.0) {
                    // Under G93 the F word is the inverse of the move's time, so the feed is
                    // divided by the path of the contact point: 2000 over a distance of 4 gives
                    // F500.
                    listFeed = currentFeed / d;
                    lastInverseFeed = listFeed;
                    haveInverseFeed = true;
                } else if (haveInverseFeed) {
                    listFeed = lastInverseFeed;
                }
                line = F("%s F%.6f", {line, listFeed});
            }
            // X and Y turned back by C, taken from the axis position and not from the contact
            // point.
            const double t = DegToRad(-current[laC]);
            const double rx = current[laX] * std::cos(t) - current[laY] * std::sin(t);
            const double ry = current[laX] * std::sin(t) + current[laY] * std::cos(t);
            feedList.push_back(F("%.6f %.6f %.6f %.6f %.6f %.6f %.6f %.6f",
                                 {current[laX], current[laY], current[laZ], current[laA],
                                  current[laC], rx, ry, listFeed}));
        }
        // Comes after the feed calculation, so `current` and the feed list keep the unmirrored
        // values. "G01 Y-2.5 Z3" becomes "G01 Y2.5 Z-3".
        if ((StartsWithNoCase(line, "G00") || g01) && mirrorZAndY) {
            for (char letter : {'Z', 'Y'}) {
                const size_t at = FindAxisWord(line, letter);
                if (at == std::string::npos)
                    continue;
                if (at + 1 < line.size() && line[at + 1] == '-')
                    line.erase(at + 1, 1);
                else
                    line.insert(at + 1, "-");
            }
        }
        // The number is the line's index plus one; the lines inserted below carry none.
        FCode[i] = F("N%d %s", {int64_t(i + 1), line});
    }
    if (first >= 0) {
        auto insertAt = [this](long index, const std::string& text) {
            FCode.insert(FCode.begin() + std::min<long>(index, static_cast<long>(FCode.size())),
                         text);
        };
        // Each insertion shifts what follows, so the offsets depend on this order. With first = 2
        // and last = 5, G93 goes to 2, the last G01 moves to 6 and G94 goes to 7. With a spline,
        // G801 goes to 2, the last G01 moves to 7, G802 goes to 8 and G94 ends up at 9.
        insertAt(first, calcFeedRate ? "G93" : "G94");
        insertAt(last + 2, "G94");
        if (spline) {
            insertAt(first, "G801 CE=400.0 BC2");
            // The spline ends after its last move: right after the last G01, before the G94.
            insertAt(last + 3, "G802 BC2");
        }
    }
    const std::string feedFile = NCDataFilePath(FFileName);
    try {
        WriteFileAtomically(feedFile, JoinLines(feedList));
    } catch (const std::exception&) {
        errorString = FormatErrorText(406, {feedFile});
        return 406;
    }
    return 0;
}

void TCorvanNCProgram::Terminate(TCorvanNCProgramExecutionResult result) {
    // Result first, flag second: the action tests the flag from another thread and then reads the
    // result, which has to be in place by then.
    FExecutionResult = result;
    FTerminated = true;
}

int32_t TCorvanNCProgram::Start(std::string& errorString, TCorvanCNCStartMode mode) {
    errorString.clear();
    const std::string name = PLCProgramName(FFileName);
    const std::string shownName = name.substr(0, name.size() - 1);
    int32_t result = 0;
    TBRStrg* plc = Plc();
    if (!FProgramFileSaved) {
        // The file goes where the CNC looks for the name it is selected by: a program loaded
        // from a job list carries only its program name, which would otherwise be written
        // beside the host and never found. A program that could not be written is not
        // started: the CNC would run whatever an older file of that name holds.
        result = SaveToFile(NCProgramFilePath(FFileName), errorString);
    }
    if (result == 0 && plc == nullptr) {
        result = 201;
        errorString = GetErrorText(201);
    }
    if (result == 0) {
        plc->ReadInfo();
        const int32_t state = Info(11);
        if (state == 2 || state > 5) {
            result = 201;
            errorString = GetErrorText(201);
        }
    }
    if (result == 0 && FDeselectPreviousProgram) {
        // The previous program counts as deselected once status item 11 reads 0; after 3000 ms
        // without that the start is given up with 205.
        plc->SendPLCCommand(3, 1, 0.0, "", 0, 0.0);
        if (!plc->WaitForPLCInfo(11, 0, 3000)) {
            result = 205;
            errorString = GetErrorText(205);
        }
    }
    if (result == 0) {
        if (mode == hcmNormal) {
            plc->SendPLCCommand(2, 1, 0.0, name, 0, 0.0);
            // The start command goes out only after status 1 confirms the selection. The listener
            // comes last: resumed earlier, it could read a leftover 3 or 5 and end this program at
            // once.
            if (plc->WaitForPLCInfo(11, 1, 10000)) {
                plc->SendPLCCommand(4, 1, 0.0, "", 0, 0.0);
                FStatusListenerThread->Resume();
            } else {
                result = 200;
                errorString = FormatErrorText(200, {shownName});
            }
        } else {
            plc->SendPLCCommand(4, 1, 1.0, name, 0, 0.0);
            FStatusListenerThread->Resume();
        }
    }
    // A failed start counts as ended, so that nobody polling Terminated() is left waiting.
    if (result != 0)
        Terminate(hprUnknown);
    FStarted = result == 0;
    return result;
}

void TCorvanNCProgram::OnStatusChange(int32_t newStatus, int32_t) {
    // Runs on the listener thread. The first end wins: a 5 reported for an unreachable PLC after a
    // 3 does not turn a completed program into an aborted one. Values other than 3 and 5 leave the
    // program running.
    if (FTerminated.load())
        return;
    if (newStatus == 3)
        Terminate(hprCompleted);
    else if (newStatus == 5)
        Terminate(hprAborted);
}

// ---------------------------------------------------------------- RunNCProgram action

TCorvanActionRunNCProgram::TCorvanActionRunNCProgram(std::unique_ptr<TCorvanNCProgram> program,
                                                     TCorvanCNCStartMode mode)
    : TCorvanAction(FormatText("Run NC program %s", {program->FileName()}), kNoTimeOut),
      FProgram(std::move(program)),
      FMode(mode) {}

void TCorvanActionRunNCProgram::Execute() {
    TCorvanAction::Execute();
    if (FStatus == hasUnknown) {
        FStatus = hasRunning;
        FLastProbingFinished = false;
        FErrorString.clear();
        FErrorCode = FProgram->Start(FErrorString, FMode);
        if (FErrorCode != 0) {
            FStatus = hasAborted;
            LogServerMessage(8, FErrorCode, FName + ": " + FErrorString);
            return;
        }
        // FStatus is hasRunning now, so the nested call passes over the start and makes the first
        // check at once.
        Execute();
        return;
    }
    if (FStatus != hasRunning)
        return;
    const bool probingFinished = Info(68) != 0;
    // Reports the change from 0 to nonzero, not the state, so a flag that stays set over many
    // calls is reported once.
    if (ConnectionMode() == 2 && probingFinished && !FLastProbingFinished)
        ExecFunction(CORVAN_EXEC_PROBING_FINISHED, 0, "");
    FLastProbingFinished = probingFinished;
    // Read once so that both arguments below agree. If the listener ends the program just after
    // this, the next call sees it.
    const bool terminated = FProgram->Terminated();
    CheckResult(terminated && FProgram->ExecutionResult() == hprCompleted, terminated);
}

}  // namespace Corvan
