#include "src/utils/NCycleMessage.h"

namespace NUtils {

NCycleCommand::NCycleCommand() = default;

NCycleMessage::NCycleMessage() = default;

NCycleMessage::~NCycleMessage() {
    if (NCycleRegistryLink* link = mGroup.GetRegistryLink())
        link->UnregisterGroup(mGroup.GetPath());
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
    mType.Read(stream);
    mButtons.Read(stream);
    mTextStringId.Read(stream);
    mTextLibId.Read(stream);
    mText.Read(stream);
    const int32_t length = stream.ReadInt();
    mImage.SetLengthAndRead(stream, length);
    mResponseId.Read(stream);
    mIntValueA.Read(stream);
    mDoubleValueA.Read(stream);
    mStringValueA.Read(stream);
    mState.Read(stream);
}

}  // namespace NUtils
