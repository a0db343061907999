#pragma once
// The utility cycle's command, status and message groups.

#include <cstdint>
#include <string>

#include "src/utils/NCycleValue.h"
#include "src/utils/NImageJPEG.h"
#include "src/utils/NIoStream.h"
#include "src/utils/NObserver.h"

namespace NUtils {

// Orders given to a cycle. The sender fills the parameters A to C directly, then
// NCycle::SendCommand sets the number and raises "newCommand"; the state that takes the order
// acknowledges it.
class NCycleCommand {
public:
    NCycleCommand();
    virtual ~NCycleCommand() = default;

    NCycleCommand(const NCycleCommand&) = delete;
    NCycleCommand& operator=(const NCycleCommand&) = delete;

    NCycleGroup& GetParamGroup() { return mGroup; }
    // Lowers "newCommand", notifying its observers.
    void Acknowledge() { mNewCommand.Set(false); }

    NCycleGroup mGroup{"command"};
    NCycleInt mCommandId{mGroup, "commandId", 0, -2147483647, 2147483647, true};
    NCycleInt mIntParameterA{mGroup, "intParameterA", 0, -2147483647, 2147483647, true};
    NCycleInt mIntParameterB{mGroup, "intParameterB", 0, -2147483647, 2147483647, true};
    NCycleInt mIntParameterC{mGroup, "intParameterC", 0, -2147483647, 2147483647, true};
    NCycleDouble mDoubleParameterA{mGroup, "doubleParameterA", 0.0, -kLargestFloat, kLargestFloat};
    NCycleDouble mDoubleParameterB{mGroup, "doubleParameterB", 0.0, -kLargestFloat, kLargestFloat};
    NCycleDouble mDoubleParameterC{mGroup, "doubleParameterC", 0.0, -kLargestFloat, kLargestFloat};
    NCycleString mStringParameterA{mGroup, "stringParameterA"};
    NCycleBool mNewCommand{mGroup, "newCommand", false};

    static constexpr double kLargestFloat = 3.4028234663852886e+38;
};

// A cycle's status. Cycle kinds derive their own status and add values to the group.
class NCycleStatus {
public:
    NCycleStatus() = default;
    virtual ~NCycleStatus() = default;

    NCycleStatus(const NCycleStatus&) = delete;
    NCycleStatus& operator=(const NCycleStatus&) = delete;

    NCycleGroup& GetParamGroup() { return mGroup; }

    NCycleGroup mGroup{"status"};
    // The running state's class name; empty when the cycle is not running.
    NCycleString mCycleState{mGroup, "CycleState"};
    // Not 0: the state that just ran failed.
    NCycleInt mErrorCode{mGroup, "ErrorCode", 0, 0, 2147483647, true};
    NCycleBool mStopRequested{mGroup, "StopRequested", false};
};

// What the cycle wants to show the operator, and the operator's answer.
class NCycleMessage : public NSerializable, public NObservable {
public:
    NCycleMessage();
    // Tells the registry that the group goes away.
    ~NCycleMessage() override;

    NCycleGroup& GetParamGroup() { return mGroup; }
    NImageJPEG& GetImage() { return mImage; }

    // The binary form: type, buttons, textStringId, textLibId, text, the picture's length and
    // bytes, responseId, intValueA, doubleValueA, stringValueA, state.
    void Write(NIoStream& stream) const override;
    void Read(NIoStream& stream) override;

    NCycleGroup mGroup{"message"};
    NCycleInt mButtons{mGroup, "buttons", 0, 0, 2147483647, true};
    NCycleInt mType{mGroup, "type", 0, 0, 2147483647, true};
    NCycleInt mTextStringId{mGroup, "textStringId", 0, 0, 2147483647, true};
    NCycleInt mTextLibId{mGroup, "textLibId", 0, 0, 2147483647, true};
    NCycleString mText{mGroup, "text", true};
    NCycleInt mResponseId{mGroup, "responseId", 0, 0, 2147483647, true};
    NCycleInt mIntValueA{mGroup, "intValueA", 0, 0, 2147483647, true, true};
    NCycleDouble mDoubleValueA{mGroup, "doubleValueA", 0.0, 0.0, 2147483647.0, true};
    NCycleString mStringValueA{mGroup, "stringValueA", true};
    NCycleInt mState{mGroup, "state", 0, 0, 4, true};

private:
    NImageJPEG mImage;
};

}  // namespace NUtils
