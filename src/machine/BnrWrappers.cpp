// The guarded wrappers of the server link: each calls its export when the library is loaded, the
// entry is bound and (for all but five) the connection is open; otherwise it answers its default
// and, while the library is loaded, logs its slot name with " NOT LINKED".

#include <vector>

#include "src/machine/BnrBinding.h"
#include "src/machine/BnrInterface.h"

namespace {

// Guards the lookups by table index. Zero is the first valid index and count itself is already
// outside, so with a count of 5 the indexes 0 to 4 pass while -1 and 5 are refused.
bool InTable(int32_t index, int32_t count) {
    return index >= 0 && index < count;
}

}  // namespace

// Runs one command on the server and hands back the export's own result; -1 stands for a command
// that was not sent. The command type is narrowed to the single byte the export takes, so only
// values from 0 to 255 arrive unchanged.
int32_t BnrInterface::Execute(int32_t commandType, int32_t parameter, const char* text) {
    // The call object is created before the entry is looked up and lives until the method returns,
    // so it spans both the lookup and the export call. The other wrappers keep the same order.
    const NCall call(*this);
    // The slot is read through mBinding before Entry can judge anything, so the binding must exist
    // even while no library is loaded. The last argument, true, also demands an open connection.
    const auto fn = call.Entry<BnrApi::Execute>(mBinding->lifecycle[BnrLifecycle::Execute], true);
    if (fn == nullptr) {
        NotLinked("bnrExecute");
        return -1;
    }
    // A null text is passed on as null. It has to be caught here because measuring the length of a
    // null pointer for the copy is undefined.
    if (text == nullptr) {
        return fn(static_cast<uint8_t>(commandType), parameter, nullptr);
    }
    // The library never sees the caller's buffer, only a copy of its own.
    std::vector<char> copy(text, text + std::char_traits<char>::length(text) + 1);
    // The buffer includes the terminating zero, so a text of two characters takes three bytes. It
    // lives until the export has returned.
    return fn(static_cast<uint8_t>(commandType), parameter, copy.data());
}

// The lookup passes false because the connection cannot be open yet when this is called; with
// true, a connection could not be opened through this wrapper.
int32_t BnrInterface::OpenConnection(int32_t mode) {
    const NCall call(*this);
    const auto fn = call.Entry<BnrApi::OpenConnection>(
        mBinding->lifecycle[BnrLifecycle::OpenConnection], false);
    if (fn == nullptr) {
        NotLinked("bnrOpenConnection");
        return -1;
    }
    return fn(mode);
}

// Needs an open connection, so closing when none is open does not reach the export: the call is
// logged as not linked and answers -1.
int32_t BnrInterface::CloseConnection() {
    const NCall call(*this);
    const auto fn = call.Entry<BnrApi::CloseConnection>(
        mBinding->lifecycle[BnrLifecycle::CloseConnection], true);
    if (fn == nullptr) {
        NotLinked("bnrCloseConnection");
        return -1;
    }
    return fn();
}

// Works without a connection, so the callbacks can be registered before OpenConnection is called.
void BnrInterface::SetCallBackFunctions(const BnrApi::CallBacks& callBacks) {
    const NCall call(*this);
    const auto fn = call.Entry<BnrApi::SetCallBackFunctions>(
        mBinding->lifecycle[BnrLifecycle::SetCallBackFunctions], false);
    if (fn == nullptr) {
        NotLinked("bnrSetCallBackFunctions");
        return;
    }
    // The library keeps its own copy of the two pointers.
    const BnrApi::CallBacks record = callBacks;
    // The export receives the address of a local record, which is valid only until this method
    // returns.
    fn(&record);
}

// Needs an open connection, so it has to run before CloseConnection. Nothing is returned; a
// shutdown that was not sent shows only in the log.
void BnrInterface::ShutDownControl() {
    const NCall call(*this);
    const auto fn = call.Entry<BnrApi::ShutDownControl>(
        mBinding->lifecycle[BnrLifecycle::ShutDownControl], true);
    if (fn == nullptr) {
        NotLinked("bnrShutDownControl");
        return;
    }
    fn();
}

// Fills the four parts through the caller's variables and needs no open connection. When the entry
// cannot be called the variables keep their old values, so callers should initialise them first.
void BnrInterface::GetPlcVersion(int32_t& a, int32_t& b, int32_t& c, int32_t& d) {
    const NCall call(*this);
    const auto fn =
        call.Entry<BnrApi::FourParts>(mBinding->single[BnrSingle::GetPlcVersion], false);
    if (fn == nullptr) {
        NotLinked("bnrIoGetPlcVersion");
        return;
    }
    fn(&a, &b, &c, &d);
}

// Follows the same rule as GetPlcVersion: no connection is needed, and the four outputs stay
// untouched when the entry is not available.
void BnrInterface::GetCorvanServerDllVersion(int32_t& major, int32_t& minor, int32_t& release,
                                             int32_t& build) {
    const NCall call(*this);
    const auto fn = call.Entry<BnrApi::FourParts>(
        mBinding->single[BnrSingle::GetCorvanServerDllVersion], false);
    if (fn == nullptr) {
        NotLinked("bnrIoGetCorvanServerDllVersion");
        return;
    }
    fn(&major, &minor, &release, &build);
}

// The first part is a 16-bit value, unlike the other version queries. The export writes straight
// through the pointers, so the variable's width must match the signature. Without an entry all
// three outputs stay as they were.
void BnrInterface::GetBnRRunTimeVersion(int16_t& version, int32_t& a, int32_t& b) {
    const NCall call(*this);
    const auto fn = call.Entry<BnrApi::RunTimeVersion>(
        mBinding->single[BnrSingle::GetBnRRunTimeVersion], false);
    if (fn == nullptr) {
        NotLinked("bnrIoGetBnRRunTimeVersion");
        return;
    }
    fn(&version, &a, &b);
}

// Triggers an action by its index. The slot in mBinding->actions and the row in kBnrActions share
// that index, so both tables must keep the same order. Results of actions are dropped.
void BnrInterface::CallAction(int32_t action) {
    // The range check comes before everything else here because the log line below already reads
    // the name from the action table.
    if (!InTable(action, BnrAction::kCount)) {
        NotLinked("bnrIoAction", action);
        return;
    }
    // Logged before the lookup, so the log shows the attempt even when the entry then turns out
    // not to be linked.
    NLog::Write(mLog, NLogCategory::Sys, 3, "Call action: %s", kBnrActions[action].name);
    const NCall call(*this);
    void* entry = call.Entry<void*>(mBinding->actions[action], true);
    if (entry == nullptr) {
        NotLinked("bnrIoAction", action);
        return;
    }
    // The entry is an untyped pointer, and the kind in the table decides which signature it is
    // called through. A wrong kind would call the function with the wrong signature, which is
    // undefined.
    switch (kBnrActions[action].kind) {
        case BnrEntryKind::kVoid:
            reinterpret_cast<BnrApi::VoidAction>(entry)();
            break;
        case BnrEntryKind::kIntWithOn:
            // These actions take an argument, and it is fixed at 1 here; this method offers no way
            // to pass another value.
            reinterpret_cast<BnrApi::IntActionWithArgument>(entry)(1);
            break;
        default:
            reinterpret_cast<BnrApi::IntAction>(entry)();
            break;
    }
}

// Reads a state by index. False has two meanings: the PLC reports the state as off, or it could
// not be asked, in which case there is a log entry while the library is loaded.
bool BnrInterface::ReadState(int32_t state) {
    const NCall call(*this);
    // The index test runs first, so an index outside the table does not touch the states array and
    // ends in the same branch as an unbound entry.
    void* entry = InTable(state, BnrState::kCount)
                      ? call.Entry<void*>(mBinding->states[state], true)
                      : nullptr;
    if (entry == nullptr) {
        NotLinked("bnrIoState", state);
        return false;
    }
    // Value states must be read as 32 bits and boolean ones as a single byte. A raw value of 256,
    // for example, has a zero low byte and would read as false through the byte signature, but it
    // is true here.
    if (kBnrStates[state].kind == BnrEntryKind::kValue) {
        return reinterpret_cast<BnrApi::ValueState>(entry)() != 0;
    }
    return reinterpret_cast<BnrApi::BoolState>(entry)() != 0;
}

// Returns 0.0 for an index outside the table, an unbound entry or a closed connection, which a
// caller cannot tell from a real reading of zero.
double BnrInterface::GetDoubleValue(int32_t index) {
    const NCall call(*this);
    const auto fn = InTable(index, BnrDouble::kCount)
                        ? call.Entry<BnrApi::DoubleGetter>(mBinding->doubleGetters[index], true)
                        : nullptr;
    if (fn == nullptr) {
        NotLinked("bnrIoGetDoubleValue", index);
        return 0.0;
    }
    return fn();
}

// Getters and setters are separate arrays under the same BnrDouble index, so one value may be
// readable and still have no bound setter. The value is passed on without a range check.
void BnrInterface::SetDoubleValue(int32_t index, double value) {
    const NCall call(*this);
    const auto fn = InTable(index, BnrDouble::kCount)
                        ? call.Entry<BnrApi::DoubleSetter>(mBinding->doubleSetters[index], true)
                        : nullptr;
    if (fn == nullptr) {
        NotLinked("bnrIoSetDoubleValue", index);
        return;
    }
    fn(value);
}

// The export answers a 32-bit integer, which a double holds exactly, so the conversion loses
// nothing.
double BnrInterface::GetIntValue(int32_t index) {
    const NCall call(*this);
    const auto fn = InTable(index, BnrInt::kCount)
                        ? call.Entry<BnrApi::IntGetter>(mBinding->intGetters[index], true)
                        : nullptr;
    if (fn == nullptr) {
        NotLinked("bnrIoGetIntValue", index);
        return 0.0;
    }
    return static_cast<double>(fn());
}

// Some setters return a result and others do not. The kind stored under the same index in
// kBnrIntSetters picks the signature, so that table and mBinding->intSetters must stay in step.
void BnrInterface::SetIntValue(int32_t index, int32_t value) {
    const NCall call(*this);
    void* entry = InTable(index, BnrInt::kCount)
                      ? call.Entry<void*>(mBinding->intSetters[index], true)
                      : nullptr;
    if (entry == nullptr) {
        NotLinked("bnrIoSetIntValue", index);
        return;
    }
    if (kBnrIntSetters[index].kind == BnrEntryKind::kIntSetResult) {
        // The setter's answer is dropped, so callers do not learn whether the value was accepted.
        reinterpret_cast<BnrApi::IntSetterWithResult>(entry)(value);
    } else {
        reinterpret_cast<BnrApi::IntSetter>(entry)(value);
    }
}

// Timers have a table of their own, so the index is a BnrTimer one and not a BnrInt one. The time
// goes to the export unchanged.
void BnrInterface::SetTimer(int32_t index, int32_t milliseconds) {
    const NCall call(*this);
    const auto fn = InTable(index, BnrTimer::kCount)
                        ? call.Entry<BnrApi::IntSetter>(mBinding->timers[index], true)
                        : nullptr;
    if (fn == nullptr) {
        NotLinked("bnrIoSetTimer", index);
        return;
    }
    fn(milliseconds);
}

template <typename F>
F BnrInterface::SingleEntry(const NCall& call, int32_t slot, const char* name) const {
    // Shared lookup of the wrappers below. It always demands an open connection, logs a missing
    // entry under the given name and returns null, leaving the default answer to the caller. The
    // slot is not range checked, so it must be a BnrSingle constant.
    const auto fn = call.Entry<F>(mBinding->single[slot], true);
    if (fn == nullptr) {
        NotLinked(name);
    }
    return fn;
}

// A rate of 0 is also the answer when the entry cannot be called.
int32_t BnrInterface::GetFeedRate() {
    const NCall call(*this);
    const auto fn = SingleEntry<BnrApi::IntQuery>(call, BnrSingle::GetFeedRate, "bnrIoGetFeedRate");
    return fn != nullptr ? fn() : 0;
}

// Passes the move on as given, with no limit check at this level; limits have to be checked before
// the call, as NAxis::CheckMove does. There is no result, so a move that was not sent shows only
// in the log.
void BnrInterface::AbsoluteMove(int32_t axis, double position, double feed, double third) {
    const NCall call(*this);
    const auto fn =
        SingleEntry<BnrApi::AbsoluteMove>(call, BnrSingle::AbsoluteMove, "bnrIoAbsoluteMove");
    if (fn != nullptr) {
        fn(axis, position, feed, third);
    }
}

// The fallback 0.0 is also a valid position, so the value alone does not prove that the axis was
// read.
double BnrInterface::GetAxisPosition(int32_t axis) {
    const NCall call(*this);
    const auto fn = SingleEntry<BnrApi::GetAxisPosition>(call, BnrSingle::GetAxisPosition,
                                                         "bnrIoGetAxisPosition");
    return fn != nullptr ? fn(axis) : 0.0;
}

// False covers both an axis away from its limit and an answer that could not be obtained.
bool BnrInterface::IsAxisAtLimit(int32_t axis) {
    const NCall call(*this);
    const auto fn =
        SingleEntry<BnrApi::AxisPredicate>(call, BnrSingle::IsAxisAtLimit, "bnrIoIsAxisAtLimit");
    return fn != nullptr && fn(axis) != 0;
}

// The export's one-byte answer is widened to an integer; 0 is also returned when the homing
// request could not be sent.
int32_t BnrInterface::HomeAxis(int32_t axis) {
    const NCall call(*this);
    const auto fn = SingleEntry<BnrApi::HomeAxis>(call, BnrSingle::HomeAxis, "bnrIoHomeAxis");
    return fn != nullptr ? fn(axis) : 0;
}

// An axis that cannot be asked counts as not homed.
bool BnrInterface::IsAxisHome(int32_t axis) {
    const NCall call(*this);
    const auto fn =
        SingleEntry<BnrApi::AxisPredicate>(call, BnrSingle::IsAxisHome, "bnrIoIsAxisHome");
    return fn != nullptr && fn(axis) != 0;
}

bool BnrInterface::IsAxisAtHomeSwitch(int32_t axis) {
    const NCall call(*this);
    const auto fn = SingleEntry<BnrApi::AxisPredicate>(call, BnrSingle::IsAxisAtHomeSwitch,
                                                       "bnrIoIsAxisAtHomeSwitch");
    return fn != nullptr && fn(axis) != 0;
}

// The tool number is not checked here, and 0.0 also stands for a length that could not be read.
double BnrInterface::GetToolLength(int32_t tool) {
    const NCall call(*this);
    const auto fn =
        SingleEntry<BnrApi::GetToolLength>(call, BnrSingle::GetToolLength, "bnrIoGetToolLength");
    return fn != nullptr ? fn(tool) : 0.0;
}

// The export returns an integer, but it is dropped.
void BnrInterface::SetChuckPressure(int32_t pressure) {
    const NCall call(*this);
    const auto fn = SingleEntry<BnrApi::SetChuckPressure>(call, BnrSingle::SetChuckPressure,
                                                          "bnrIoSetChuckPressure");
    if (fn != nullptr) {
        fn(pressure);
    }
}

bool BnrInterface::IsConveyorLocked(int32_t stopper) {
    const NCall call(*this);
    const auto fn = SingleEntry<BnrApi::IsConveyorLocked>(call, BnrSingle::IsConveyorLocked,
                                                          "bnrIoIsConveyorLocked");
    return fn != nullptr && fn(stopper) == 0;
}

// The export answers a raw 32-bit value, unlike the one-byte predicates, so any nonzero value
// counts as sensed.
bool BnrInterface::IsTraySensed(int32_t stopper) {
    const NCall call(*this);
    const auto fn =
        SingleEntry<BnrApi::IsTraySensed>(call, BnrSingle::IsTraySensed, "bnrIoIsTraySensed");
    return fn != nullptr && fn(stopper) != 0;
}

void BnrInterface::SetProbeSettings(int32_t kind, double value) {
    const NCall call(*this);
    const auto fn = SingleEntry<BnrApi::SetProbeSettings>(call, BnrSingle::SetProbeSettings,
                                                          "bnrIoSetProbeSettings");
    if (fn != nullptr) {
        fn(kind, value);
    }
}

// The flag crosses the library boundary as one byte and is written out as 1 or 0.
void BnrInterface::SetProbeSettingsEx(int32_t kind, double value, bool flag) {
    const NCall call(*this);
    const auto fn = SingleEntry<BnrApi::SetProbeSettingsEx>(call, BnrSingle::SetProbeSettingsEx,
                                                            "bnrIoSetProbeSettingsEx");
    if (fn != nullptr) {
        fn(kind, value, flag ? 1 : 0);
    }
}

void BnrInterface::SetSpindleType(int32_t type, double deceleration) {
    const NCall call(*this);
    const auto fn =
        SingleEntry<BnrApi::SetSpindleType>(call, BnrSingle::SetSpindleType, "bnrIoSetSpindleType");
    if (fn != nullptr) {
        fn(type, deceleration);
    }
}

void BnrInterface::SetBacklashCompensation(int32_t axis, int32_t lowerLimit, int32_t distance,
                                           int32_t speed, int32_t acceleration) {
    const NCall call(*this);
    const auto fn = SingleEntry<BnrApi::SetBacklashCompensation>(
        call, BnrSingle::SetBacklashCompensation, "bnrIoSetBacklashCompensation");
    if (fn != nullptr) {
        // The axis travels as a single byte; the axis indexes 0 to 4 fit without change.
        fn(static_cast<uint8_t>(axis), lowerLimit, distance, speed, acceleration);
    }
}

void BnrInterface::SetLogOptions(bool o1, bool o2, bool o3, bool o4, bool o5, bool o6, bool o7) {
    const NCall call(*this);
    const auto fn =
        SingleEntry<BnrApi::SetLogOptions>(call, BnrSingle::SetLogOptions, "bnrIoSetLogOptions");
    if (fn != nullptr) {
        // The options are told apart only by position, so their order must match the export's
        // signature. Each bool converts to 1 or 0.
        fn(o1, o2, o3, o4, o5, o6, o7);
    }
}

// This and the three stopper queries differ only in their slot and logged name. An answer of 0
// means no trays counted or no answer available.
int32_t BnrInterface::GetTraysSensedAtInlet() {
    const NCall call(*this);
    const auto fn = SingleEntry<BnrApi::IntQuery>(call, BnrSingle::GetTraysSensedAtInlet,
                                                  "bnrIoGetTraysSensedAtInlet");
    return fn != nullptr ? fn() : 0;
}

int32_t BnrInterface::GetTraysSensedAtStopper1() {
    const NCall call(*this);
    const auto fn = SingleEntry<BnrApi::IntQuery>(call, BnrSingle::GetTraysSensedAtStopper1,
                                                  "bnrIoGetTraysSensedAtStopper1");
    return fn != nullptr ? fn() : 0;
}

int32_t BnrInterface::GetTraysSensedAtStopper2() {
    const NCall call(*this);
    const auto fn = SingleEntry<BnrApi::IntQuery>(call, BnrSingle::GetTraysSensedAtStopper2,
                                                  "bnrIoGetTraysSensedAtStopper2");
    return fn != nullptr ? fn() : 0;
}

int32_t BnrInterface::GetTraysSensedAtStopper3() {
    const NCall call(*this);
    const auto fn = SingleEntry<BnrApi::IntQuery>(call, BnrSingle::GetTraysSensedAtStopper3,
                                                  "bnrIoGetTraysSensedAtStopper3");
    return fn != nullptr ? fn() : 0;
}

// Uses the query signature because the export returns an integer, which is ignored.
void BnrInterface::ResetTraysSensedCounters() {
    const NCall call(*this);
    const auto fn = SingleEntry<BnrApi::IntQuery>(call, BnrSingle::ResetTraysSensedCounters,
                                                  "bnrIoResetTraysSensedCounters");
    if (fn != nullptr) {
        fn();
    }
}

// Returns the code as an integer; 0 also stands for an entry that could not be called.
int32_t BnrInterface::GetBarcode() {
    const NCall call(*this);
    const auto fn = SingleEntry<BnrApi::IntQuery>(call, BnrSingle::GetBarcode, "bnrIoGetBarcode");
    return fn != nullptr ? fn() : 0;
}

int32_t BnrInterface::GetLensAtChuck() {
    const NCall call(*this);
    const auto fn =
        SingleEntry<BnrApi::IntQuery>(call, BnrSingle::GetLensAtChuck, "bnrIoGetLensAtChuck");
    return fn != nullptr ? fn() : 0;
}

void BnrInterface::SetToolChangeCheckViceEmpty(bool check) {
    const NCall call(*this);
    const auto fn = SingleEntry<BnrApi::SetBool>(call, BnrSingle::SetToolChangeCheckViceEmpty,
                                                 "bnrIoSetToolChangeCheckViceEmpty");
    if (fn != nullptr) {
        fn(check ? 1 : 0);
    }
}

// True only when the export was called and answered nonzero, so false covers a refusal as well as
// a missing link.
bool BnrInterface::SendPLCRequest(int32_t request, int32_t param1, double param2,
                                  const char* param3, int32_t param4, double param5) {
    const NCall call(*this);
    const auto fn =
        SingleEntry<BnrApi::SendPLCRequest>(call, BnrSingle::SendPLCRequest, "bnrPLCSendRequest");
    // A null param3 is replaced by a string literal, so the export gets a valid pointer. Unlike
    // Execute, a given text is passed in the caller's own buffer.
    return fn != nullptr &&
           fn(request, param1, param2, param3 != nullptr ? param3 : "", param4, param5) != 0;
}

// An answer of 0 can come from the export or from a missing link, so it does not by itself show
// that the request is known.
int32_t BnrInterface::GetPLCRequestResult(int32_t request) {
    const NCall call(*this);
    const auto fn =
        SingleEntry<BnrApi::CodeQuery>(call, BnrSingle::GetPLCRequestResult, "bnrPLCRequestResult");
    return fn != nullptr ? fn(request) : 0;
}
