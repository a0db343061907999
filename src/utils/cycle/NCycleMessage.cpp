#include "src/utils/cycle/NCycleMessage.h"

#include "src/utils/core/NException.h"
#include "src/utils/terminal/NRegistry.h"

namespace NUtils {

namespace {

constexpr int32_t kIntMax = 2147483647;

// Reads one parameter's record. The record is taken into a parameter of the same kind first,
// so that one of another kind (which would be read with the wrong layout) or one that ends
// early leaves the parameter as it was. The parameter keeps its own name: the registry and the
// terminal find it by that name.
template <typename Param>
void ReadRecord(NIoStream& stream, Param& param) {
    Param record;
    record.Read(stream);
    if (record.GetType() != param.GetType()) {
        throw NException(NUtilsException::kStreamEmpty,
                         "parameter " + param.GetName() + " of type " +
                             std::to_string(param.GetType()) + " found a record of type " +
                             std::to_string(record.GetType()));
    }
    record.SetName(param.GetName());
    NIoStream copy;
    record.Write(copy);
    param.Read(copy);
}

}  // namespace

NCycleCommand::NCycleCommand() {
    // -2147483648 is kept out of the range on purpose: it is what a fresh integer answers.
    mCommandId.Init(0, -kIntMax, kIntMax, "commandId", true);
    mIntParameterA.Init(0, -kIntMax, kIntMax, "intParameterA", true);
    mIntParameterB.Init(0, -kIntMax, kIntMax, "intParameterB", true);
    mIntParameterC.Init(0, -kIntMax, kIntMax, "intParameterC", true);
    mDoubleParameterA.Init(0.0, -kLargestFloat, kLargestFloat, "doubleParameterA");
    mDoubleParameterB.Init(0.0, -kLargestFloat, kLargestFloat, "doubleParameterB");
    mDoubleParameterC.Init(0.0, -kLargestFloat, kLargestFloat, "doubleParameterC");
    mStringParameterA.Init("", "stringParameterA");
    mNewCommand.Init(false, "newCommand");
    for (NParam* param :
         {static_cast<NParam*>(&mCommandId), static_cast<NParam*>(&mIntParameterA),
          static_cast<NParam*>(&mIntParameterB), static_cast<NParam*>(&mIntParameterC),
          static_cast<NParam*>(&mDoubleParameterA), static_cast<NParam*>(&mDoubleParameterB),
          static_cast<NParam*>(&mDoubleParameterC), static_cast<NParam*>(&mStringParameterA),
          static_cast<NParam*>(&mNewCommand)}) {
        mGroup.AddParam(param);
    }
}

NCycleStatus::NCycleStatus() {
    mCycleState.Init("", "CycleState");
    mErrorCode.Init(0, 0, kIntMax, "ErrorCode", true);
    mStopRequested.Init(false, "StopRequested");
    mGroup.AddParam(&mCycleState);
    mGroup.AddParam(&mErrorCode);
    mGroup.AddParam(&mStopRequested);
}

NCycleMessage::NCycleMessage() {
    mButtons.Init(0, 0, kIntMax, "buttons", true);
    mType.Init(0, 0, kIntMax, "type", true);
    mTextStringId.Init(0, 0, kIntMax, "textStringId", true);
    mTextLibId.Init(0, 0, kIntMax, "textLibId", true);
    mText.Init("", "text");
    mText.SetEmpty(true);
    mResponseId.Init(0, 0, kIntMax, "responseId", true);
    mIntValueA.Init(0, 0, kIntMax, "intValueA", true);
    mIntValueA.SetEmpty(true);
    mDoubleValueA.Init(0.0, 0.0, 2147483647.0, "doubleValueA");
    mDoubleValueA.SetEmpty(true);
    mStringValueA.Init("", "stringValueA");
    mStringValueA.SetEmpty(true);
    mState.Init(0, 0, 4, "state", true);
    for (NParam* param : {static_cast<NParam*>(&mButtons), static_cast<NParam*>(&mType),
                          static_cast<NParam*>(&mTextStringId), static_cast<NParam*>(&mTextLibId),
                          static_cast<NParam*>(&mText), static_cast<NParam*>(&mResponseId),
                          static_cast<NParam*>(&mIntValueA), static_cast<NParam*>(&mDoubleValueA),
                          static_cast<NParam*>(&mStringValueA), static_cast<NParam*>(&mState)}) {
        mGroup.AddParam(param);
    }
}

NCycleMessage::~NCycleMessage() {
    // The terminal objects refer to these parameters, which go with this object.
    NRegistry::UnregisterGroup(&mGroup);
}

void NCycleMessage::Write(NIoStream& stream) const {
    mType.Write(stream);
    mButtons.Write(stream);
    mTextStringId.Write(stream);
    mTextLibId.Write(stream);
    mText.Write(stream);
    stream.WriteInt(mImage.GetLength());
    mImage.Write(stream);
    mResponseId.Write(stream);
    mIntValueA.Write(stream);
    mDoubleValueA.Write(stream);
    mStringValueA.Write(stream);
    mState.Write(stream);
}

void NCycleMessage::Read(NIoStream& stream) {
    ReadRecord(stream, mType);
    ReadRecord(stream, mButtons);
    ReadRecord(stream, mTextStringId);
    ReadRecord(stream, mTextLibId);
    ReadRecord(stream, mText);
    const int32_t length = stream.ReadInt();
    mImage.SetLengthAndRead(stream, length);
    ReadRecord(stream, mResponseId);
    ReadRecord(stream, mIntValueA);
    ReadRecord(stream, mDoubleValueA);
    ReadRecord(stream, mStringValueA);
    ReadRecord(stream, mState);
}

}  // namespace NUtils
