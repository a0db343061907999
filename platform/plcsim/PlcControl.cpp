// The control port's requests: the runtime state and shutdown that the control monitor uses,
// and, with --test-control, the test commands (values, buttons, workpieces, tools, trays,
// errors, faults, the request log). One table maps each element name to its handler.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#include "platform/plcsim/PlcModel.h"

namespace plcsim {

namespace {

// Builds the one-element answer that the handlers return. Values go in as text, so numbers pass
// through Number or std::to_string first.
std::string Reply(const std::string& name, const std::string& value) {
    return wire::FormatControlElement(name, value);
}

std::string Ok() {
    return "<Ok/>";
}
// A refusal is an ordinary reply whose element is Error and whose value is the reason. Handlers
// return it and never throw, so the caller tells success from refusal by the element name alone.
std::string Err(const std::string& why) {
    return Reply("Error", why);
}

// Accepts a number only if the whole text is one: a missing attribute, an empty text or "12mm"
// gives false. from_chars also reads "inf" and "nan", which is why the finite check follows. On
// false, value may already hold the leading part (12 for "12mm"), so callers must return without
// using it.
bool ToDouble(const std::optional<std::string>& text, double& value) {
    if (!text)
        return false;
    const char* end = text->data() + text->size();
    auto [ptr, ec] = std::from_chars(text->data(), end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

bool ParseIntValue(const std::optional<std::string>& text, int& value) {
    if (!text)
        return false;
    const char* end = text->data() + text->size();
    auto [ptr, ec] = std::from_chars(text->data(), end, value);
    return ec == std::errc() && ptr == end;
}

// Whole numbers are written without decimals, so 3.0 becomes "3" and a test can compare counts and
// states as plain text. Other values get six decimals, so 0.5 becomes "0.500000". The 1e15 bound
// keeps the short form to magnitudes at which a double still holds whole numbers exactly.
std::string Number(double value) {
    char text[64];
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        std::snprintf(text, sizeof text, "%.0f", value);
    else
        std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

// The position of the name is the index into mAxes, so the order of this list must match that
// array: "Z" gives 2 and "C" gives 4. Names are case-sensitive, and anything else, the empty text
// included, gives -1, which callers must check before indexing.
int AxisIndex(const std::string& name) {
    static const char* const kNames[5] = {"X", "Y", "Z", "A", "C"};
    for (int i = 0; i < 5; ++i) {
        if (name == kNames[i])
            return i;
    }
    return -1;
}

}  // namespace

// Takes mLock for the whole request. The methods ending in Locked rely on the lock being held and
// do not take it themselves; since a std::mutex cannot be locked twice by one thread, a handler
// must not call back into Control.
std::string PlcModel::Control(const wire::ControlElement& request) {
    std::lock_guard<std::mutex> lock(mLock);
    const std::string reply = ControlLocked(request, false);
    // What a command changed is in the variables at once, not only after the next task.
    PublishLocked(mTaskTime);
    return reply;
}

// Command and Shutdown are answered in every configuration; the rest needs testControl. With
// deferred true the "when" attribute is not looked at, so the request goes straight to its
// handler.
std::string PlcModel::ControlLocked(const wire::ControlElement& request, bool deferred) {
    const std::string& name = request.name;
    if (name == "Command")
        return Reply("Command", std::to_string(mRuntime));
    // A repeated Shutdown keeps the time of the first one, so asking again does not push the
    // shutdown back. The new runtime state is both stored and returned.
    if (name == "Shutdown") {
        if (!mShutdownAt)
            mShutdownAt = mTaskTime;
        mRuntime = kRuntimeShutdown;
        return Reply("Command", std::to_string(kRuntimeShutdown));
    }
    // Without the test commands enabled, a test command gets the same answer as a misspelt name.
    if (!mOptions.testControl)
        return Err("unknown request " + name);

    if (!deferred) {
        // "when" has the form program:k. The prefix is 8 characters long, so for "program:3" the
        // rest is "3" and the request is queued with the count 3. The Ok returned here says only
        // that the request was queued: its own attributes have not been checked yet.
        if (const auto when = request.Get("when")) {
            int programs = 0;
            if (when->rfind("program:", 0) != 0 || !ParseIntValue(when->substr(8), programs) ||
                programs < 1)
                return Err("when is program:k with k at least 1");
            wire::ControlElement later = request;
            // The stored copy must lose "when", because handlers such as Workpiece and Geometry
            // pass on all attributes they are given and would take it for a parameter.
            std::erase_if(later.attributes, [](const auto& a) { return a.first == "when"; });
            mDeferred.push_back({programs, later});
            return Ok();
        }
    }

    using Handler = std::function<std::string(const wire::ControlElement&)>;
    // The table is built anew on each call because its lambdas capture this; a static table would
    // keep pointing at the model that built it first. A new command needs an entry here, and it
    // gets "when" support from the code above without further work.
    const std::map<std::string, Handler> handlers = {
        {"Get", [this](const wire::ControlElement& e) { return GetLocked(e); }},
        {"Set", [this](const wire::ControlElement& e) { return SetLocked(e); }},
        {"Fault", [this](const wire::ControlElement& e) { return FaultLocked(e); }},
        {"Clear",
         [this](const wire::ControlElement&) {
             ClearFaultsLocked();
             return Ok();
         }},
        {"Button",
         [this](const wire::ControlElement& e) {
             if (e.Get("name").value_or("") != "start")
                 return Err("the button is start");
             int pressed = 0;
             if (!ParseIntValue(e.Get("pressed"), pressed))
                 return Err("pressed is 0 or 1");
             // Any nonzero integer counts as pressed and is stored as 1, so the variable holds 0
             // or 1 only.
             SetInfo(55, pressed != 0 ? 1 : 0);
             return Ok();
         }},
        {"Workpiece",
         [this](const wire::ControlElement& e) {
             std::string error;
             // Configure works on a copy that replaces mWorkpiece only on success, so a refused
             // request leaves the present workpiece untouched. Since the copy starts from the
             // present workpiece, Configure sees its settings as well as the new attributes. A
             // workpiece set this way counts as uncut.
             Workpiece next = mWorkpiece;
             if (!next.Configure(e.attributes, error))
                 return Err(error);
             mWorkpiece = next;
             mWorkpieceCut = false;
             return Ok();
         }},
        {"Probe",
         [this](const wire::ControlElement& e) {
             // clear="1" removes the override and ignores the other attributes. Otherwise both
             // tips must be given, since the override is set for the pair.
             if (e.Get("clear").value_or("0") == "1") {
                 mProbe.SetOverride(std::nullopt, std::nullopt);
                 return Ok();
             }
             int upper = 0;
             int lower = 0;
             if (!ParseIntValue(e.Get("upper"), upper) || !ParseIntValue(e.Get("lower"), lower))
                 return Err("upper and lower are raw counts");
             mProbe.SetOverride(upper, lower);
             return Ok();
         }},
        {"Tool", [this](const wire::ControlElement& e) { return ToolLocked(e); }},
        {"ToolSensor", [this](const wire::ControlElement& e) { return ToolSensorLocked(e); }},
        {"Vice", [this](const wire::ControlElement& e) { return ViceLocked(e); }},
        {"Tray", [this](const wire::ControlElement& e) { return TrayLocked(e); }},
        {"Jog", [this](const wire::ControlElement& e) { return JogLocked(e); }},
        {"Error",
         [this](const wire::ControlElement& e) {
             int number = 0;
             // 100 is the source reported when the request names none; the fault plc-error uses
             // the same default.
             int source = 100;
             if (!ParseIntValue(e.Get("number"), number))
                 return Err("number is an integer");
             if (e.Has("source") && !ParseIntValue(e.Get("source"), source))
                 return Err("source is an integer");
             RaiseError(number, source, e.Get("text").value_or(""));
             return Ok();
         }},
        {"Cpu",
         [this](const wire::ControlElement& e) {
             std::string text = e.Get("text").value_or("");
             if (text.size() > 16)
                 return Err("the status text is at most 16 characters");
             mCpuText = text;
             return Ok();
         }},
        {"Reset",
         [this](const wire::ControlElement&) {
             ColdStartLocked();
             return Ok();
         }},
        {"Geometry",
         [this](const wire::ControlElement& e) {
             PlcConfig& geometry = mProbe.MutableConfig();
             // The attribute names are configuration keys, so Apply checks them just as it checks
             // the lines of a --config file, and its reason becomes the reply.
             for (const auto& [key, value] : e.attributes) {
                 std::string error;
                 if (!geometry.Apply(key, value, error))
                     return Err(error);
             }
             return Ok();
         }},
        {"Log", [this](const wire::ControlElement& e) { return LogLocked(e); }},
    };
    // Element names must match exactly, case included.
    const auto handler = handlers.find(name);
    if (handler == handlers.end())
        return Err("unknown request " + name);
    return handler->second(request);
}

// Every attribute is checked before the first assignment, so a refused request changes neither
// presence nor length. Without "present" the tool is put in; without "length" the holder keeps the
// length it had. So holder 3 with length 72.5 becomes present at 72.5, and a later present="0"
// empties it but keeps 72.5.
std::string PlcModel::ToolLocked(const wire::ControlElement& e) {
    int holder = 0;
    // The range check also guards the array accesses below, which use the holder number itself as
    // the index.
    if (!ParseIntValue(e.Get("holder"), holder) || holder < 1 || holder > 7)
        return Err("holder is 1..7");
    int present = 1;
    if (e.Has("present") &&
        (!ParseIntValue(e.Get("present"), present) || present < 0 || present > 1))
        return Err("present is 0 or 1");
    double length = mToolLength[static_cast<size_t>(holder)];
    if (e.Has("length") && (!ToDouble(e.Get("length"), length) || length <= 0))
        return Err("length is a positive number");
    mToolPresent[static_cast<size_t>(holder)] = present != 0;
    mToolLength[static_cast<size_t>(holder)] = length;
    return Ok();
}

// Each attribute can be sent alone: the locals start from the current state, so what is not named
// is written back unchanged. Both are checked before either is stored.
std::string PlcModel::ToolSensorLocked(const wire::ControlElement& e) {
    // z: the sensor's true height; pressed: the operator holds it down (1) or lets go.
    if (!e.Has("z") && !e.Has("pressed"))
        return Err("z or pressed");
    double z = mToolSensorZ;
    if (e.Has("z") && !ToDouble(e.Get("z"), z))
        return Err("z is a number");
    int pressed = mToolSensorHeld ? 1 : 0;
    if (e.Has("pressed") &&
        (!ParseIntValue(e.Get("pressed"), pressed) || pressed < 0 || pressed > 1))
        return Err("pressed is 0 or 1");
    mToolSensorZ = z;
    mToolSensorHeld = pressed != 0;
    return Ok();
}

std::string PlcModel::ViceLocked(const wire::ControlElement& e) {
    // The operator puts a holder's tool into the open spindle vice, or (0) takes the
    // spindle's tool out of it.
    int tool = 0;
    if (!ParseIntValue(e.Get("tool"), tool) || tool < 0 || tool > 7)
        return Err("tool is 0 (take out) or 1..7");
    // State 1 of switch 57 is the open vice. A vice on its way between its states is judged by
    // what State() returns at this moment.
    if (mSwitches[57].State() != 1)
        return Err("the spindle vice is closed");
    // Exchanging a tool takes two requests, tool="0" and then the new number. Taking out of an
    // empty spindle is accepted and changes nothing.
    if (tool > 0 && mToolOnSpindle > 0)
        return Err("the spindle holds a tool");
    mToolOnSpindle = tool;
    return Ok();
}

// Both "at" and "present" are required, while the lens numbers are optional and fall back to the
// defaults of Places. Nothing reaches the loader until all four have been read.
std::string PlcModel::TrayLocked(const wire::ControlElement& e) {
    int at = 0;
    int present = 0;
    if (!ParseIntValue(e.Get("at"), at) || at < 0 || at > 3)
        return Err("at is 0 (inlet) .. 3");
    if (!ParseIntValue(e.Get("present"), present) || present < 0 || present > 1)
        return Err("present is 0 or 1");
    // The lenses in the tray's two places (numbers of the test's own; 0: none).
    LoaderModel::Places lenses;
    if ((e.Has("a") && !ParseIntValue(e.Get("a"), lenses.a)) ||
        (e.Has("b") && !ParseIntValue(e.Get("b"), lenses.b)))
        return Err("a and b are lens numbers");
    mLoader.PlaceTray(at, present != 0, lenses);
    return Ok();
}

std::string PlcModel::JogLocked(const wire::ControlElement& e) {
    // Jogging needs the remote panel on, which is status 1 of request 46. It is checked first, so
    // with the panel off even a malformed jog gets this answer.
    if (StatusOf(46) != 1)
        return Err("the remote panel is off");
    const int axis = AxisIndex(e.Get("axis").value_or(""));
    double to = 0.0;
    double speed = 0.0;
    if (axis < 0 || !ToDouble(e.Get("to"), to) || !ToDouble(e.Get("speed"), speed) || speed <= 0)
        return Err("axis X Y Z A or C, to and a positive speed");
    std::string why;
    // StartMove can still refuse the move and gives its reason in why. Ok therefore means that the
    // axis accepted the move, not that it has arrived.
    if (!mAxes[static_cast<size_t>(axis)].StartMove(to, speed, why))
        return Err(why);
    return Ok();
}

// Returns the logged requests as a run of Req elements closed by Ok, so a reader knows where the
// list ends, and an empty list is just Ok. Passing the last sequence number seen gives only what
// is new: with entries 5, 6 and 7, since="5" returns 6 and 7.
std::string PlcModel::LogLocked(const wire::ControlElement& e) {
    int since = 0;
    if (e.Has("since") && !ParseIntValue(e.Get("since"), since))
        return Err("since is a sequence number");
    std::string out;
    for (const Request& r : mRequestLog) {
        if (r.seq <= since)
            continue;
        char p2[32];
        char p5[32];
        // The two floating-point parameters are written with a fixed three decimals, so their text
        // does not depend on whether the value is whole, as it would with Number.
        std::snprintf(p2, sizeof p2, "%.3f", r.record.param2);
        std::snprintf(p5, sizeof p5, "%.3f", r.record.param5);
        out += wire::FormatControlElement("Req", std::nullopt,
                                          {{"seq", std::to_string(r.seq)},
                                           {"code", std::to_string(r.record.request)},
                                           {"p1", std::to_string(r.record.param1)},
                                           {"p2", p2},
                                           {"p3", r.record.param3},
                                           {"p4", std::to_string(r.record.param4)},
                                           {"p5", p5},
                                           {"sync", std::to_string(r.sync)},
                                           {"t", Number(std::round(r.plcMs))}});
    }
    return out + Ok();
}

// Reads one element of a variable from the model's own state. "cnc" and "lenses" are names of this
// port rather than PLC variables, so they must be handled before FindVariable, which would not be
// asked for them otherwise than to look up a variable.
std::string PlcModel::GetLocked(const wire::ControlElement& e) const {
    const std::string var = e.Get("var").value_or("");
    if (var == "cnc") {
        // Program name, state, file line of the block in work, blocks run since the start.
        return Reply("Value", mCnc->ProgramName() + ";" + std::to_string(mCnc->GetState()) + ";" +
                                  std::to_string(mCnc->CurrentLine()) + ";" +
                                  std::to_string(mCnc->BlocksRun()));
    }
    if (var == "lenses") {
        // Where the loader's lenses are: cups, chuck, the trays by zone, trays gone, lenses lost.
        return Reply("Value", mLoader.Describe());
    }
    Var id;
    if (!FindVariable(var, id))
        return Err("unknown variable " + var);
    // A missing index means element 0, so scalar variables can be read without one. The bounds
    // check here is what lets the element lambda and the cases below index without checks of their
    // own.
    int index = 0;
    if (e.Has("index") && !ParseIntValue(e.Get("index"), index))
        return Err("index is an integer");
    if (index < 0 || index >= Count(id))
        return Err("index outside the variable");
    const std::string field = e.Get("field").value_or("");
    auto element = [&](auto& values) -> std::string {
        return Number(static_cast<double>(values[static_cast<size_t>(index)]));
    };
    switch (id) {
        case Var::kRequestSync:
            return Reply("Value", Number(mRequestSync));
        case Var::kErrorSync:
            return Reply("Value", Number(mErrors.Sync()));
        case Var::kWatchDogTimer:
            return Reply("Value", Number(mWatchDog));
        case Var::kInfo:
            return Reply("Value", element(mInfo));
        case Var::kInput:
            return Reply("Value", element(mInput));
        case Var::kOutput:
            return Reply("Value", element(mOutput));
        case Var::kAnalogIn:
            return Reply("Value", element(mAnalogIn));
        case Var::kAnalogOut:
            return Reply("Value", element(mAnalogOut));
        case Var::kConfig:
            return Reply("Value", element(mConfigData));
        case Var::kTimer:
            return Reply("Value", element(mTimerData));
        case Var::kAxesConfig:
            return Reply("Value", element(mAxesConfig));
        case Var::kProbeConfig:
            return Reply("Value", element(mProbeConfig));
        case Var::kToolConfig:
            return Reply("Value", element(mToolConfig));
        case Var::kRequestStatus:
            if (field == "Result")
                return Reply("Value", Number(ResultOf(index)));
            // Status is the default field, so a request's state can be read without naming it.
            if (field == "Status" || field.empty())
                return Reply("Value", Number(StatusOf(index)));
            return Err("the fields are Status and Result");
        case Var::kAchsenInfo: {
            // Only the first five elements are backed by axes. For a higher index within the
            // variable, the record stays as default-constructed and its fields are still readable.
            AxisRecord record;
            if (index < 5)
                record = mAxes[static_cast<size_t>(index)].Record(
                    mOverride, static_cast<int>(std::lround(mSpindleRpm)));
            double value = 0.0;
            if (!AxisField(record, field, value))
                return Err("unknown axis field " + field);
            return Reply("Value", Number(value));
        }
        case Var::kError:
            if (field == "Nummer")
                return Reply("Value", Number(mErrors.Current().number));
            if (field == "Quelle")
                return Reply("Value", Number(mErrors.Current().source));
            if (field == "Text")
                return Reply("Value", mErrors.Current().text);
            return Err("the fields are Nummer, Quelle and Text");
        case Var::kRequest: {
            // The request is decoded afresh from the raw bytes on each read, so the answer shows
            // what those bytes hold now.
            const RequestRecord r = DecodeRequest(mRequestBytes.data());
            if (field == "Request")
                return Reply("Value", Number(r.request));
            if (field == "Param3")
                return Reply("Value", r.param3);
            return Err("the field is Request or Param3");
        }
    }
    return Err("unknown variable " + var);
}

std::string PlcModel::SetLocked(const wire::ControlElement& e) {
    const std::string var = e.Get("var").value_or("");
    int index = 0;
    double value = 0.0;
    if (!ParseIntValue(e.Get("index"), index) || !ToDouble(e.Get("value"), value))
        return Err("index and value are numbers");
    if (var == "BRInfo") {
        if (index < 0 || index >= static_cast<int>(mInfo.size()))
            return Err("index outside the variable");
        // These elements have more behind them than a stored number. 53 and 52 go through the
        // emergency-stop and cover functions, which the faults "estop" and "opened-by-hand" use
        // too, and 3 sets mOverride, which the axis records are built from. Writing them with
        // SetInfo would bypass that.
        if (index == 53)
            EStopLocked(value != 0, mTaskTime);
        else if (index == 52)
            CoverLocked(value != 0);
        else if (index == 3)
            mOverride = static_cast<int32_t>(value);
        else
            SetInfo(index, static_cast<int32_t>(value));
        return Ok();
    }
    if (var == "BRInput") {
        if (index < 0 || index >= static_cast<int>(mInput.size()))
            return Err("index outside the variable");
        SetInput(index, value != 0);
        return Ok();
    }
    if (var == "BRRequestStatus") {
        // A request's entry as a test needs it (e.g. a switch stopped between its states).
        if (index < 0 || index >= static_cast<int>(mStatus.size()))
            return Err("index outside the variable");
        const std::string field = e.Get("field").value_or("");
        if (field != "Status" && field != "Result")
            return Err("field is Status or Result");
        // The test takes the entry over: a switch on its way stops where it is, so that its
        // arrival does not overwrite what was set.
        if (const auto part = mSwitches.find(index);
            part != mSwitches.end() && part->second.Moving())
            part->second.SetState(part->second.State());
        // Only the named half of the entry is passed; the other is nullopt.
        if (field == "Status")
            SetStatus(index, static_cast<int32_t>(value), std::nullopt);
        else if (field == "Result")
            SetStatus(index, std::nullopt, static_cast<int32_t>(value));
        return Ok();
    }
    return Err("only BRInfo, BRInput and BRRequestStatus elements are set here");
}

// Both filters may be left out, in which case they stay empty. A filter that is given must be a
// known variable or operation, so a misspelt one is refused rather than armed. mDropAnswer is
// replaced only after all checks, and a second request replaces the first rather than adding to
// it.
std::string PlcModel::DropAnswerFaultLocked(const wire::ControlElement& e) {
    DropFault fault;
    fault.var = e.Get("var").value_or("");
    fault.op = e.Get("op").value_or("");
    Var unused;
    if (!fault.var.empty() && !FindVariable(fault.var, unused))
        return Err("unknown variable " + fault.var);
    if (!fault.op.empty() && fault.op != "read" && fault.op != "write")
        return Err("op is read or write");
    if (e.Has("count") && !ParseIntValue(e.Get("count"), fault.count))
        return Err("count is an integer");
    mDropAnswer = fault;
    return Ok();
}

// Arms an abort of the running program by line, by time or by both. With neither given, the time
// becomes 0 ms. The optional error number is passed along with the trigger.
std::string PlcModel::CncAbortFaultLocked(const wire::ControlElement& e) {
    std::optional<int> atLine;
    std::optional<double> afterMs;
    std::optional<int32_t> error;
    int number = 0;
    double ms = 0.0;
    if (e.Has("at-block")) {
        if (!ParseIntValue(e.Get("at-block"), number))
            return Err("at-block is a line number");
        atLine = number;
    }
    if (e.Has("after-ms")) {
        if (!ToDouble(e.Get("after-ms"), ms))
            return Err("after-ms is a number");
        afterMs = ms;
    }
    // This default also keeps an arming request distinct from the call in ClearFaultsLocked, which
    // passes three empty values to disarm.
    if (!atLine && !afterMs)
        afterMs = 0.0;
    if (e.Has("error")) {
        if (!ParseIntValue(e.Get("error"), number))
            return Err("error is an error number");
        error = number;
    }
    mCnc->ArmAbort(atLine, afterMs, error);
    return Ok();
}

// Looks the part up in order: axis letters, the fixed names, then the names of the switches. The
// first match wins, so a switch must not share a name with an earlier entry. The part stays stuck
// until ClearFaultsLocked.
std::string PlcModel::StuckFaultLocked(const wire::ControlElement& e) {
    const std::string part = e.Get("part").value_or("");
    if (const int axis = AxisIndex(part); axis >= 0) {
        mAxes[static_cast<size_t>(axis)].SetStuck(true);
        return Ok();
    }
    if (part == "spindle") {
        mSpindleStuck = true;
        return Ok();
    }
    if (part == "tips") {
        mProbe.UpperTip().SetStuck(true);
        mProbe.LowerTip().SetStuck(true);
        return Ok();
    }
    if (part == "unit") {
        mProbe.Unit().SetStuck(true);
        return Ok();
    }
    if (part == "tool-sensor") {
        // A broken tool-length sensor that reads pressed with no tool on it.
        mToolSensorStuck = true;
        return Ok();
    }
    for (auto& [code, switchPart] : mSwitches) {
        if (switchPart.Name() == part) {
            switchPart.SetStuck(true);
            return Ok();
        }
    }
    return Err("unknown part " + part);
}

std::string PlcModel::LinkFreezeFaultLocked(const wire::ControlElement& e) {
    double ms = 0.0;
    if (!ToDouble(e.Get("ms"), ms) || ms < 0 || ms > 600000)
        return Err("ms is 0..600000");
    // Real milliseconds, as a test states them; in a rig with one simulated time the same
    // span of PLC time at the scale, during which the rig's time runs free (the threads
    // waiting for the frozen link would otherwise hold it).
    if (mClock.InRig()) {
        // The end is stored on the rig's clock here and on the real clock in the other branch, so
        // whoever compares against mLinkFrozenUntil must use the matching clock. With ms="500" and
        // a scale of 10, the freeze lasts 5000 ms of PLC time.
        mLinkFrozenUntil = mClock.NowMs() + ms * mClock.Scale();
        mClock.RunFreeFor(ms * mClock.Scale());
    } else {
        mLinkFrozenUntil = mClock.RealMs() + ms;
    }
    return Ok();
}

// Shared by "handshake-timeout" and "refuse": the caller passes the slot to arm. Without "code"
// the fault carries no code, and without "count" it keeps the default of CountedFault. The slot is
// written last, so a refused request leaves an earlier fault armed.
std::string PlcModel::CountedFaultLocked(const wire::ControlElement& e,
                                         std::optional<CountedFault>& armed) {
    CountedFault fault;
    int code = 0;
    if (e.Has("code")) {
        if (!ParseIntValue(e.Get("code"), code))
            return Err("code is a request code");
        fault.code = code;
    }
    if (e.Has("count") && !ParseIntValue(e.Get("count"), fault.count))
        return Err("count is an integer");
    armed = fault;
    return Ok();
}

// FaultLocked sends just three kinds here, so whatever is neither of the first two is treated as
// "lens-between-tips". A further probe fault needs its own branch ahead of that part.
std::string PlcModel::ProbeFaultLocked(const std::string& kind, const wire::ControlElement& e) {
    if (kind == "probe-noise") {
        double counts = 0.0;
        if (!ToDouble(e.Get("counts"), counts) || counts < 0 || counts > 10000)
            return Err("counts is 0..10000");
        mProbe.SetNoise(counts);
        return Ok();
    }
    if (kind == "tip-drift") {
        // A tip whose reading wanders from now on, so that two readings at one place differ.
        const std::string tip = e.Get("tip").value_or("upper");
        double rate = 0.0;
        if (tip != "upper" && tip != "lower")
            return Err("tip is upper or lower");
        if (!ToDouble(e.Get("counts-per-s"), rate) || std::fabs(rate) > 10000)
            return Err("counts-per-s is -10000..10000");
        // The drift counts from the current task time. The tip that is not named gets rate 0, so a
        // second request for the other tip ends the drift of the first.
        mProbe.SetDrift(mTaskTime, tip == "upper" ? rate : 0.0, tip == "lower" ? rate : 0.0);
        return Ok();
    }
    // "lens-between-tips": a lens left between the tips of the lowered unit, as a cycle stopped
    // while probing leaves it: closed tips rest on it and never meet, until cleared.
    double thickness = 4.0;
    int lowered = 1;
    if (e.Has("thickness") &&
        (!ToDouble(e.Get("thickness"), thickness) || thickness <= 0 || thickness > 50))
        return Err("thickness is a length in mm, 0..50");
    if (e.Has("lowered") &&
        (!ParseIntValue(e.Get("lowered"), lowered) || lowered < 0 || lowered > 1))
        return Err("lowered is 0 or 1");
    mProbe.SetTrapped(thickness);
    // The unit's state, the status of request 65 and the published end positions must change
    // together, or a client would see the unit lowered in one place and raised in another. With
    // lowered="0" the unit is left where it is.
    if (lowered == 1) {
        mProbe.Unit().SetState(1);
        SetStatus(65, 1, std::nullopt);
        PublishProbeEndsLocked();
    }
    return Ok();
}

std::string PlcModel::OpenedByHandFaultLocked(const wire::ControlElement& e) {
    const std::string part = e.Get("part").value_or("door");
    int open = 1;
    if (e.Has("open") && (!ParseIntValue(e.Get("open"), open) || open < 0 || open > 1))
        return Err("open is 0 or 1");
    if (part == "door") {
        // Only opening is offered for the door; the cover below can be set both ways.
        if (open == 0)
            return Err("a door opened by hand closes by request 52");
        // The door is open at once, its target too: nothing closes it but request 52.
        mSwitches[52].SetState(0);
        SetStatus(52, 0, std::nullopt);
        SwitchArrivedLocked(52);
        InterlockLocked(102, "Spindle is moving while door is open");
        return Ok();
    }
    if (part == "cover") {
        CoverLocked(open != 0);
        return Ok();
    }
    return Err("part is door or cover");
}

// Picks the fault by its "kind". Most branches set state that lasts until ClearFaultsLocked resets
// it, so a new lasting fault needs its reset there as well.
std::string PlcModel::FaultLocked(const wire::ControlElement& e) {
    const std::string kind = e.Get("kind").value_or("");
    if (kind == "handshake-timeout")
        return CountedFaultLocked(e, mHandshakeTimeout);
    if (kind == "refuse")
        return CountedFaultLocked(e, mRefuse);
    if (kind == "drop-answer")
        return DropAnswerFaultLocked(e);
    if (kind == "plc-error") {
        int number = 0;
        int source = 100;
        if (!ParseIntValue(e.Get("number"), number) ||
            (e.Has("source") && !ParseIntValue(e.Get("source"), source)))
            return Err("number and source are integers");
        RaiseError(number, source, e.Get("text").value_or(""));
        return Ok();
    }
    if (kind == "cnc-abort")
        return CncAbortFaultLocked(e);
    if (kind == "select-fails") {
        mSelectFails = true;
        return Ok();
    }
    if (kind == "fell-off") {
        // With after-rows="3" the fall is only armed. With 0, or without the attribute, the
        // workpiece is set to "none" at once and the count is removed again, so that nothing stays
        // armed for later.
        int rows = 0;
        if (e.Has("after-rows") && (!ParseIntValue(e.Get("after-rows"), rows) || rows < 0))
            return Err("after-rows is a row count");
        mFellOffAfterRows = rows;
        if (rows == 0) {
            std::string unused;
            mWorkpiece.Configure({{"kind", "none"}}, unused);
            mFellOffAfterRows.reset();
        }
        return Ok();
    }
    if (kind == "probe-noise" || kind == "tip-drift" || kind == "lens-between-tips")
        return ProbeFaultLocked(kind, e);
    if (kind == "stuck")
        return StuckFaultLocked(e);
    if (kind == "water-low" || kind == "air-low") {
        // The machine's supplies: a low water level or a low air pressure until cleared.
        (kind == "water-low" ? mWaterLow : mAirLow) = true;
        return Ok();
    }
    if (kind == "opened-by-hand")
        return OpenedByHandFaultLocked(e);
    if (kind == "estop") {
        int on = 1;
        if (e.Has("on") && !ParseIntValue(e.Get("on"), on))
            return Err("on is 0 or 1");
        EStopLocked(on != 0, mTaskTime);
        return Ok();
    }
    if (kind == "link-drop") {
        // The drop is both counted and announced. The notice runs while Control holds mLock, so it
        // must not call anything that takes that lock.
        ++mLinkDrops;
        if (mLinkDropNotice)
            mLinkDropNotice();
        return Ok();
    }
    if (kind == "link-freeze")
        return LinkFreezeFaultLocked(e);
    if (kind == "slow-link") {
        double ms = 0.0;
        if (!ToDouble(e.Get("ms"), ms) || ms < 0 || ms > 10000)
            return Err("ms is 0..10000");
        mSlowLinkRealMs = ms;
        return Ok();
    }
    if (kind == "exit") {
        mExitAtRealMs = mClock.RealMs();
        return Ok();
    }
    if (kind == "cpu-offline") {
        mCpuOffline = true;
        return Ok();
    }
    if (kind == "watchdog-stuck") {
        mWatchDogStuck = true;
        return Ok();
    }
    if (kind == "version") {
        std::string error;
        // The text is parsed into a scratch configuration and only the version is copied, so a
        // refused value leaves mConfig as it was. ClearFaultsLocked brings back the version the
        // program was started with.
        PlcConfig probe;
        if (!probe.Apply("version", e.Get("value").value_or(""), error))
            return Err(error);
        mConfig.version = probe.version;
        return Ok();
    }
    if (kind == "drop-lens") {
        // The lens held by the cup falls at the next arrival of an arm motion (its request code,
        // 79 to 85), or at once without one.
        int cup = 1;
        // 0 stands for no motion named, which is the drop at once; a value given in the request
        // must lie in 79..85.
        int on = 0;
        if (e.Has("cup") && (!ParseIntValue(e.Get("cup"), cup) || cup < 1 || cup > 2))
            return Err("cup is 1 or 2");
        if (e.Has("on") && (!ParseIntValue(e.Get("on"), on) || on < 79 || on > 85))
            return Err("on is an arm motion's request code (79..85)");
        mLoader.ArmDrop(cup, on);
        return Ok();
    }
    if (kind == "axes-missing") {
        mAxesMissing = true;
        return Ok();
    }
    return Err("unknown fault " + kind);
}

// Returns the fault state to that of a start, taking version and noise from mOptions.config rather
// than from fixed numbers. It does not undo what has already happened: a workpiece that fell off,
// a door opened by hand, an emergency stop and a probe override each need a request of their own.
void PlcModel::ClearFaultsLocked() {
    mHandshakeTimeout.reset();
    mRefuse.reset();
    mDropAnswer.reset();
    mSelectFails = false;
    mFellOffAfterRows.reset();
    mCpuOffline = false;
    mWatchDogStuck = false;
    mLinkFrozenUntil = 0.0;
    mSlowLinkRealMs = 0.0;
    mAxesMissing = false;
    mLoader.ClearDrop();
    mSpindleStuck = false;
    mToolSensorStuck = false;
    mWaterLow = false;
    mAirLow = false;
    // An open cover is closed through CoverLocked, as in the other places that move it, and a
    // closed one is left alone.
    if (mCoverOpen)
        CoverLocked(false);
    mConfig.version = mOptions.config.version;
    mProbe.SetNoise(mOptions.config.noiseCounts);
    mProbe.SetDrift(0.0, 0.0, 0.0);
    mProbe.SetTrapped(std::nullopt);
    mProbe.UpperTip().SetStuck(false);
    mProbe.LowerTip().SetStuck(false);
    mProbe.Unit().SetStuck(false);
    for (AxisModel& axis : mAxes)
        axis.SetStuck(false);
    // Only the stuck mark is removed; the switches keep the states they have.
    for (auto& [code, part] : mSwitches)
        part.SetStuck(false);
    mCnc->ArmAbort(std::nullopt, std::nullopt, std::nullopt);
    // mRequestSync goes back to 0 only if mHeldSince was set. Without that condition, clearing
    // faults would also wipe the sync value of a request that no fault is holding.
    if (mHeldSince) {
        mHeldSince.reset();
        mRequestSync = 0;
    }
}

}  // namespace plcsim
