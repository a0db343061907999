#pragma once
// The bytes of one JPEG picture, carried inside the utility cycle's message. Its binary form is
// the bare bytes: the owner writes the length before them and reads it back before asking the
// holder to read.

#include <cstdint>
#include <string>
#include <vector>

#include "src/utils/io/NIoStream.h"

namespace NUtils {

class NImageJPEG : public NSerializable {
public:
    // The largest picture a record may carry; a longer length is refused before anything is
    // allocated.
    static constexpr int32_t kMaxLength = 32 * 1024 * 1024;

    NImageJPEG() = default;
    ~NImageJPEG() override = default;

    int32_t GetLength() const { return mLength; }
    const std::vector<uint8_t>& GetData() const { return mData; }
    // Takes the bytes of a JPEG file; the length becomes their count.
    void SetData(std::vector<uint8_t> data);

    // Writes the length's worth of bytes when the length is above 0; nothing otherwise.
    void Write(NIoStream& stream) const override;
    // Reads the length's worth of bytes (the length set before); see SetLengthAndRead.
    void Read(NIoStream& stream) override;
    // Stores the length, then, when it is above 0, replaces the bytes by that many read from the
    // stream; a length of 0 or less reads nothing and keeps the old bytes. A length above
    // kMaxLength or above what the stream holds throws NUtilsException 60500 and changes nothing.
    void SetLengthAndRead(NIoStream& stream, int32_t length);

private:
    std::vector<uint8_t> mData;
    int32_t mLength = 0;
};

}  // namespace NUtils
