#pragma once
// The bound entries of the server link (private to BnrInterface's units): the addresses found by
// name, kept as untyped pointers and called through the signature that each table gives.

#include <cstdint>

#include "src/machine/BnrInterface.h"

// How a table entry is called.
enum class BnrEntryKind : uint8_t {
    kNone,          // no export in this slot
    kVoid,          // void ()
    kInt,           // int32 ()
    kIntWithOn,     // int32 (int32): actions that take an on flag, called with 1
    kBool,          // uint8 ()
    kValue,         // int32 (): a predicate that answers the raw PLC value
    kDoubleGet,     // double ()
    kDoubleSet,     // void (double)
    kIntGet,        // int32 ()
    kIntSet,        // void (int32)
    kIntSetResult,  // int32 (int32)
};

struct BnrTableEntry {
    const char* name;
    BnrEntryKind kind;
};

// The single entries, bound by name after the version check.
namespace BnrSingle {
enum : int32_t {
    GetFeedRate = 0,
    AbsoluteMove,
    VelocityMove,
    GetVelocityMoveStatus,
    GetAxisPosition,
    GetSpindleRPM,
    GetToolLength,
    SetToolLength,
    GetCorvanServerDllVersion,
    GetCorvanBnRDllVersion,
    GetPlcVersion,
    GetBnRRunTimeVersion,
    SetChuckPressure,
    LoaderTestCycles,
    IsAxisHome,
    IsAxisAtHomeSwitch,
    SetSpindleType,
    IsAxisAtLimit,
    HomeAxis,
    SetProbeSettings,
    SetProbeSettingsEx,
    SetBacklashCompensation,
    SetLogOptions,
    GetTraysSensedAtInlet,
    GetTraysSensedAtStopper1,
    GetTraysSensedAtStopper2,
    GetTraysSensedAtStopper3,
    ResetTraysSensedCounters,
    GetBarcode,
    GetLensAtChuck,
    GetLensProbeReading,
    SetResetPos,
    GetResetPos,
    IsConveyorLocked,
    IsTraySensed,
    SetToolChangeCheckViceEmpty,
    GetToolChangeCheckViceEmpty,
    SendPLCRequest,
    GetPLCRequestStatus,
    GetPLCRequestResult,
    GetPLCInfo,
    kCount
};
}  // namespace BnrSingle

// The lifecycle entries, bound first.
namespace BnrLifecycle {
enum : int32_t {
    Execute = 0,
    CloseConnection,
    OpenConnection,
    SetCallBackFunctions,
    GetVersionString,
    ShutDownControl,
    kCount
};
}  // namespace BnrLifecycle

extern const char* const kBnrLifecycleNames[BnrLifecycle::kCount];
extern const char* const kBnrSingleNames[BnrSingle::kCount];
extern const BnrTableEntry kBnrActions[BnrAction::kCount];
extern const BnrTableEntry kBnrStates[BnrState::kCount];
extern const BnrTableEntry kBnrDoubleGetters[BnrDouble::kCount];
extern const BnrTableEntry kBnrDoubleSetters[BnrDouble::kCount];
extern const BnrTableEntry kBnrIntGetters[BnrInt::kCount];
extern const BnrTableEntry kBnrIntSetters[BnrInt::kCount];
extern const char* const kBnrTimerNames[BnrTimer::kCount];

struct BnrInterface::Binding {
    void* lifecycle[BnrLifecycle::kCount] = {};
    void* single[BnrSingle::kCount] = {};
    void* actions[BnrAction::kCount] = {};
    void* states[BnrState::kCount] = {};
    void* doubleGetters[BnrDouble::kCount] = {};
    void* doubleSetters[BnrDouble::kCount] = {};
    void* intGetters[BnrInt::kCount] = {};
    void* intSetters[BnrInt::kCount] = {};
    void* timers[BnrTimer::kCount] = {};
};

// A call into the library: counts itself in flight for as long as it lives, and tells whether the
// library may be called (loaded and not unloading). Counting before testing the unloading flag
// makes Unload either see the call or the call see Unload.
class BnrInterface::NCall {
public:
    explicit NCall(const BnrInterface& link) : mLink(link) {
        mLink.mCallsInFlight.fetch_add(1);
        mAllowed = !mLink.mUnloading.load() && mLink.mLibrary.load() != nullptr;
    }
    ~NCall() { mLink.mCallsInFlight.fetch_sub(1); }
    NCall(const NCall&) = delete;
    NCall& operator=(const NCall&) = delete;

    // The entry as a function of type F, or null when it may not be called: the library is not
    // loaded, the entry is not bound, or the connection it needs is not open.
    template <typename F>
    F Entry(void* entry, bool needsConnection) const {
        if (!mAllowed || entry == nullptr || (needsConnection && !mLink.mConnected.load())) {
            return nullptr;
        }
        return reinterpret_cast<F>(entry);
    }

private:
    const BnrInterface& mLink;
    bool mAllowed = false;
};
