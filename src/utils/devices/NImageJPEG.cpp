#include "src/utils/devices/NImageJPEG.h"

#include <algorithm>

#include "src/utils/core/NException.h"

namespace NUtils {

void NImageJPEG::SetData(std::vector<uint8_t> data) {
    mData = std::move(data);
    mLength = static_cast<int32_t>(mData.size());
}

void NImageJPEG::Write(NIoStream& stream) const {
    if (mLength <= 0)
        return;
    // The length was set together with the bytes; never write past them.
    const size_t count = std::min(static_cast<size_t>(mLength), mData.size());
    stream.WriteBlock(mData.data(), count);
}

void NImageJPEG::Read(NIoStream& stream) {
    SetLengthAndRead(stream, mLength);
}

void NImageJPEG::SetLengthAndRead(NIoStream& stream, int32_t length) {
    if (length > 0 && (length > kMaxLength || static_cast<size_t>(length) > stream.GetSize())) {
        throw NUtilsException(NUtilsException::kStreamEmpty);
    }
    mLength = length;
    if (length <= 0)
        return;
    std::vector<uint8_t> data(static_cast<size_t>(length));
    stream.ReadBlock(data.data(), data.size());
    mData = std::move(data);
}

}  // namespace NUtils
