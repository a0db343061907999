// racsim's control port: values set and read by path, the scenarios, the log, faults and
// shutdown. One table maps each element name to its handler; every handler runs with the model's
// lock held.

#include <charconv>
#include <cmath>

#include "platform/rac/RacModel.h"

namespace racsim {

namespace {

std::string Ok() {
    return "<Ok/>";
}
std::string Err(const std::string& why) {
    return wire::FormatControlElement("Error", why);
}
std::string Reply(const std::string& value) {
    return wire::FormatControlElement("Value", value);
}

// Succeeds only when the whole text is a number: from_chars stops at the first character it cannot
// use, so "12x" leaves ptr short of end and fails. Missing or empty text, a leading space and a
// number too large for T fail as well. A refused "12x" has already put 12 into value, so callers
// must not use value after false.
template <typename T>
bool ToNumber(const std::optional<std::string>& text, T& value) {
    if (!text || text->empty())
        return false;
    const char* end = text->data() + text->size();
    auto [ptr, ec] = std::from_chars(text->data(), end, value);
    // from_chars accepts "inf" and "nan" for floating types. Without this test a nan would also
    // get past the limitMs <= 0 check in RunControl, since comparisons with nan are false.
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value))
            return false;
    }
    return ec == std::errc() && ptr == end;
}

// An optional number attribute: false only when it is present and not a number.
template <typename T>
bool Optional(const wire::ControlElement& e, const char* key, T& value) {
    // An absent attribute leaves value as it was, so callers put the default there first. One that
    // is present but empty is an error, not the default.
    return !e.Has(key) || ToNumber(e.Get(key), value);
}

}  // namespace

// Holds the lock for the whole request, so a handler must not call a method that takes it, such as
// Set or Watch: one thread cannot lock a std::mutex twice.
std::string RacModel::Control(const wire::ControlElement& request) {
    std::lock_guard<std::mutex> lock(mLock);
    return ControlLocked(request);
}

std::string RacModel::ControlLocked(const wire::ControlElement& request) {
    using Handler = std::function<std::string(const wire::ControlElement&)>;
    const std::map<std::string, Handler> handlers = {
        {"Set",
         [this](const wire::ControlElement& e) {
             const std::string path = e.Get("path").value_or("");
             if (!rac::IsValidPath(path))
                 return Err("not a path: '" + path + "'");
             if (!e.Has("value"))
                 return Err("Set needs a value");
             rac::ValueType type = rac::ValueType::kNone;
             // A type given here is not compared with the stored one yet; WriteLocked refuses a
             // mismatch. Without the attribute the parameter must already have a type, because
             // text such as "1" could be an int, a double or a string.
             if (e.Has("type")) {
                 if (!rac::ParseTypeName(*e.Get("type"), type))
                     return Err("the type is bool, int, double or string");
             } else {
                 const auto found = mPaths.find(path);
                 if (found == mPaths.end() || found->second.type == rac::ValueType::kNone)
                     return Err("give the type of the new parameter " + path);
                 type = found->second.type;
             }
             rac::Value value;
             if (!rac::ParseValue(type, *e.Get("value"), value))
                 return Err("not a " + std::string(rac::TypeName(type)) + " value: '" +
                            *e.Get("value") + "'");
             // The origin is not "racsim", so the write is handled like a client's: setting the
             // main cycle's new-command flag to true here runs the command.
             const std::string why = WriteLocked("control", path, value);
             return why.empty() ? Ok() : Err(why);
         }},
        {"Get",
         [this](const wire::ControlElement& e) {
             if (e.Has("scenario")) {
                 // A name with no recorded status answers "idle", and that includes a name
                 // RunControl does not know.
                 const auto found = mScenarioStatus.find(*e.Get("scenario"));
                 return Reply(found == mScenarioStatus.end() ? "idle" : found->second);
             }
             const std::string path = e.Get("path").value_or("");
             const auto found = mPaths.find(path);
             // A parameter can exist with a type and no value yet, after a declaration or a watch
             // for example; that is an error here, not an empty value.
             if (found == mPaths.end() || !found->second.value)
                 return Err("no value for '" + path + "'");
             return Reply(rac::ValueText(*found->second.value));
         }},
        {"Run", [this](const wire::ControlElement& e) { return RunControl(e); }},
        {"Send", [this](const wire::ControlElement& e) { return SendControl(e); }},
        {"Log",
         [this](const wire::ControlElement& e) {
             uint64_t since = 0;
             if (!Optional(e, "since", since))
                 return Err("since is a sequence number");
             // The log elements come first and Ok closes the reply, even when there are none. The
             // bound is exclusive: since 5 starts at entry 6, so a reader passes the last seq it
             // saw.
             return LogText(since) + Ok();
         }},
        {"Fault", [this](const wire::ControlElement& e) { return FaultLocked(e); }},
        {"Clear",
         [this](const wire::ControlElement&) {
             // Only the lasting faults are undone; a drop leaves nothing to clear. The main state
             // is not touched either: after a stuck reset it stays WAIT_FOR_RESET until another
             // command or write changes it.
             mRefuse = false;
             mNoAck = false;
             mStuckReset = false;
             LogLocked("Clear", {});
             return Ok();
         }},
        {"Shutdown",
         [this](const wire::ControlElement&) {
             // Only the first request sets the time, so repeating it does not postpone the end.
             // ShutdownDue turns true 100 ms later: a request at 5000 is due from 5100.
             if (!mShutdownAtRealMs)
                 mShutdownAtRealMs = mClock.RealMs();
             mStopping = true;
             mChanged.notify_all();
             return Ok();
         }},
    };
    const auto handler = handlers.find(request.name);
    if (handler == handlers.end())
        return Err("unknown request " + request.name);
    return handler->second(request);
}

std::string RacModel::FaultLocked(const wire::ControlElement& e) {
    const std::string kind = e.Get("kind").value_or("");
    if (kind == "drop") {
        // The entries stay in the map here; RemoveClient erases them. Unlike the other kinds this
        // one acts once and sets no flag, so clients that connect afterwards are unaffected.
        for (auto& [id, client] : mClients)
            client.peer->Drop();
    } else if (kind == "refuse") {
        mRefuse = true;
    } else if (kind == "no-ack") {
        mNoAck = true;
    } else if (kind == "stuck-reset") {
        mStuckReset = true;
    } else {
        return Err("unknown fault '" + kind + "'; racsim has drop, refuse, no-ack, stuck-reset");
    }
    LogLocked("Fault", {{"kind", kind}});
    return Ok();
}

std::string RacModel::SendControl(const wire::ControlElement& e) {
    const std::string cycle = e.Get("cycle").value_or("Edger");
    Command command;
    if (cycle == "Edger") {
        command.group = paths::kEdgerCommand;
    } else if (cycle == "JobData") {
        command.group = paths::kJobCommand;
    } else {
        return Err("the cycle is Edger or JobData");
    }
    command.stringA = e.Get("string").value_or("");
    if (!ToNumber(e.Get("id"), command.id))
        return Err("Send needs a command id");
    // Both parameters are optional and keep the defaults of Command when absent, while the id
    // above is required.
    if (!Optional(e, "int", command.intA) || !Optional(e, "double", command.doubleA))
        return Err("int and double are numbers");
    if (!rac::IsValidString(command.stringA))
        return Err("string is longer than " + std::to_string(rac::kMaxStringValue) + " bytes");
    const std::string why = SendLocked(command);
    return why.empty() ? Ok() : Err(why);
}

std::string RacModel::RunControl(const wire::ControlElement& e) {
    const std::string scenario = e.Get("scenario").value_or("");
    double limitMs = kStateTimeoutMs;
    // Zero and negative limits are refused; without the attribute kStateTimeoutMs applies.
    if (!Optional(e, "wait-ms", limitMs) || limitMs <= 0)
        return Err("wait-ms is a positive number of milliseconds");
    std::function<std::string()> body;
    // lens, start and error share this slot, as they all give edger commands; job replaces it with
    // its own.
    std::string slot = "edger";
    if (scenario == "lens") {
        double angle = 0.0;
        int32_t eye = 1;
        const std::string nextJob = e.Get("next-job").value_or("");
        if (!Optional(e, "angle", angle) || !Optional(e, "eye", eye))
            return Err("angle and eye are numbers");
        if (!rac::IsValidString(nextJob))
            return Err("next-job is longer than " + std::to_string(rac::kMaxStringValue) +
                       " bytes");
        // Everything is captured by value, because the locals and the request may be gone when the
        // body runs. Only this remains a reference to outside state, which is why the destructor
        // stops the scenarios.
        body = [this, angle, eye, nextJob, limitMs] {
            return RunLens(angle, eye, nextJob, limitMs);
        };
    } else if (scenario == "start") {
        body = [this, limitMs] {
            return GiveEdger({paths::kEdgerCommand, 1001, 0, 0.0, ""}, limitMs);
        };
    } else if (scenario == "error") {
        int32_t code = 0;
        if (!ToNumber(e.Get("code"), code))
            return Err("the error scenario needs a code");
        // The code travels as the int parameter of command 1008.
        body = [this, code, limitMs] {
            return GiveEdger({paths::kEdgerCommand, 1008, code, 0.0, ""}, limitMs);
        };
    } else if (scenario == "job") {
        const std::string barcode = e.Get("barcode").value_or("");
        // The barcode is required, while an empty next-job is accepted in the lens scenario.
        if (barcode.empty() || !rac::IsValidString(barcode))
            return Err("the job scenario needs a barcode of at most " +
                       std::to_string(rac::kMaxStringValue) + " bytes");
        slot = "job";
        body = [this, barcode, limitMs] { return RunJob(barcode, limitMs); };
    } else {
        return Err("unknown scenario '" + scenario + "'; racsim has lens, start, error, job");
    }
    const std::string why = StartScenarioLocked(scenario, slot, std::move(body));
    return why.empty() ? Ok() : Err(why);
}

}  // namespace racsim
