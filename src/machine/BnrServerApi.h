#pragma once
// The C signatures of the machine server's exports that the binding calls, as the server library
// exports them. The binding looks every export up by name at run time and calls it through one
// of these pointer types; the library is never linked. A boolean is one byte; some predicates
// answer the raw 32-bit PLC value instead (kinds "value" in the binding's tables).

#include <cstdint>

namespace BnrApi {

using Bool = uint8_t;

using MessageBoxCallBack = int32_t (*)(int32_t code, const char* text, int32_t flags);
using ExecFunctionCallBack = int32_t (*)(int32_t function, int32_t parameter, const char* text);
struct CallBacks {
    MessageBoxCallBack messageBox;
    ExecFunctionCallBack execFunction;
};

// Lifecycle.
using SetCallBackFunctions = void (*)(const CallBacks*);
using OpenConnection = int32_t (*)(int32_t mode);
using CloseConnection = int32_t (*)();
using ShutDownControl = void (*)();
using Execute = int32_t (*)(uint8_t type, int32_t parameter, const char* text);
using GetVersionString = void (*)(const char**, const char**, const char**);

// Versions.
using FourParts = void (*)(int32_t*, int32_t*, int32_t*, int32_t*);
using RunTimeVersion = void (*)(int16_t*, int32_t*, int32_t*);

// Table entries by kind.
using VoidAction = void (*)();
using IntAction = int32_t (*)();
using IntActionWithArgument = int32_t (*)(int32_t);
using BoolState = Bool (*)();
using ValueState = int32_t (*)();
using DoubleGetter = double (*)();
using DoubleSetter = void (*)(double);
using IntGetter = int32_t (*)();
using IntSetter = void (*)(int32_t);
using IntSetterWithResult = int32_t (*)(int32_t);

// Single entries.
using AbsoluteMove = void (*)(int32_t axis, double position, double feed, double unused);
using GetAxisPosition = double (*)(int32_t axis);
using AxisPredicate = Bool (*)(int32_t axis);
using HomeAxis = Bool (*)(int32_t axis);
using GetToolLength = double (*)(int32_t tool);
using SetChuckPressure = int32_t (*)(int32_t pressure);
using IsConveyorLocked = Bool (*)(int32_t stopper);
using IsTraySensed = int32_t (*)(int32_t stopper);
using SetProbeSettings = void (*)(int32_t, double);
using SetProbeSettingsEx = void (*)(int32_t, double, Bool);
using SetSpindleType = void (*)(int32_t type, double deceleration);
using SetBacklashCompensation = void (*)(uint8_t axis, int32_t lowerLimit, int32_t distance,
                                         int32_t speed, int32_t acceleration);
using SetLogOptions = void (*)(Bool, Bool, Bool, Bool, Bool, Bool, Bool);
using IntQuery = int32_t (*)();
using SetBool = void (*)(Bool);
using SendPLCRequest = Bool (*)(int32_t request, int32_t param1, double param2, const char* param3,
                                int32_t param4, double param5);
using CodeQuery = int32_t (*)(int32_t code);

}  // namespace BnrApi
