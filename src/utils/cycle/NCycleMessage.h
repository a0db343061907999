#pragma once
// The utility cycle's command, status and message groups. Their values are ordinary parameters,
// so screens and the remote terminal watch and change them like any other setting once a cycle
// kind has entered its cycle's group into the parameter registry.

#include <cstdint>
#include <string>

#include "src/utils/core/NObserver.h"
#include "src/utils/devices/NImageJPEG.h"
#include "src/utils/io/NIoStream.h"
#include "src/utils/setup/NParam.h"
#include "src/utils/setup/NParamGroup.h"

namespace NUtils {

// Orders given to a cycle. The sender fills the parameters A to C directly, then
// NCycle::SendCommand sets the number and raises "newCommand"; the state that takes the order
// acknowledges it.
class NCycleCommand {
public:
    static constexpr double kLargestFloat = 3.4028234663852886e+38;

    NCycleCommand();
    virtual ~NCycleCommand() = default;

    NCycleCommand(const NCycleCommand&) = delete;
    NCycleCommand& operator=(const NCycleCommand&) = delete;

    NParamGroup& GetParamGroup() { return mGroup; }
    // Lowers "newCommand", notifying its observers.
    void Acknowledge() { mNewCommand.SetValue(false); }

    NParamGroup mGroup{"command"};
    NIntParam mCommandId;
    NIntParam mIntParameterA;
    NIntParam mIntParameterB;
    NIntParam mIntParameterC;
    NDoubleParam mDoubleParameterA;
    NDoubleParam mDoubleParameterB;
    NDoubleParam mDoubleParameterC;
    NStringParam mStringParameterA;
    NBoolParam mNewCommand;
};

// A cycle's status. Cycle kinds derive their own status and add parameters to the group.
class NCycleStatus {
public:
    NCycleStatus();
    virtual ~NCycleStatus() = default;

    NCycleStatus(const NCycleStatus&) = delete;
    NCycleStatus& operator=(const NCycleStatus&) = delete;

    NParamGroup& GetParamGroup() { return mGroup; }

    NParamGroup mGroup{"status"};
    // The running state's class name; the empty text when the cycle is not running.
    NStringParam mCycleState;
    // Not 0: the state that just ran failed.
    NIntParam mErrorCode;
    NBoolParam mStopRequested;
};

// What the cycle wants to show the operator, and the operator's answer.
class NCycleMessage : public NSerializable, public NObservable {
public:
    NCycleMessage();
    // Takes the message group's parameters out of the parameter registry.
    ~NCycleMessage() override;

    NParamGroup& GetParamGroup() { return mGroup; }
    NImageJPEG& GetImage() { return mImage; }

    // The binary form: type, buttons, textStringId, textLibId, text (each in its parameter's
    // binary form), the picture's length and bytes, responseId, intValueA, doubleValueA,
    // stringValueA, state. Reading takes each record into a parameter of the same kind only:
    // a record of another kind, or one that ends early, throws and leaves that parameter as it
    // was; the parameters keep their own names.
    void Write(NIoStream& stream) const override;
    void Read(NIoStream& stream) override;

    NParamGroup mGroup{"message"};
    NIntParam mButtons;
    NIntParam mType;
    NIntParam mTextStringId;
    NIntParam mTextLibId;
    NStringParam mText;
    NIntParam mResponseId;
    NIntParam mIntValueA;
    NDoubleParam mDoubleValueA;
    NStringParam mStringValueA;
    NIntParam mState;

private:
    NImageJPEG mImage;
};

}  // namespace NUtils
