#pragma once
// The frame codec of the platform's TCP links (the PVI link between libpvicom and plcsim, and the
// automation link). A frame is little-endian: u32 length of what follows (kind, sequence number,
// payload), u8 kind, u32 sequence number, payload. Payload fields are read through a bounded
// reader that never reads past the payload and reports a malformed field instead.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wire {

// Bounds of the codec. A length outside [kMinFrameLength, kMaxFrameLength] closes the link.
constexpr uint32_t kMinFrameLength = 5;
constexpr uint32_t kMaxFrameLength = 1048576;
constexpr uint32_t kMaxStringLength = 4096;
constexpr uint32_t kMaxBlobLength = 65536;

struct Frame {
    uint8_t kind = 0;
    uint32_t seq = 0;
    std::vector<uint8_t> payload;
};

// Appends fields to a payload, or to a whole frame.
class PayloadWriter {
public:
    PayloadWriter() = default;
    // Writes a whole frame of the given kind into `buffer`, emptied first so that a sender can
    // hand back the storage of its previous frame; the fields that follow are the payload and
    // TakeFrame fills in the length.
    PayloadWriter(uint8_t kind, uint32_t seq, std::vector<uint8_t> buffer = {});

    PayloadWriter& U8(uint8_t value);
    PayloadWriter& U16(uint16_t value);
    PayloadWriter& U32(uint32_t value);
    PayloadWriter& I32(int32_t value);
    PayloadWriter& F64(double value);
    // A text of at most kMaxStringLength bytes without NUL; a longer one is cut.
    PayloadWriter& Str(std::string_view text);
    // At most kMaxBlobLength bytes; a longer one is cut.
    PayloadWriter& Blob(const void* data, size_t length);
    PayloadWriter& Blob(const std::vector<uint8_t>& data) { return Blob(data.data(), data.size()); }

    const std::vector<uint8_t>& Bytes() const { return mBytes; }
    std::vector<uint8_t> Take() { return std::move(mBytes); }
    // The frame begun by the frame constructor, its length filled in.
    std::vector<uint8_t> TakeFrame();

private:
    std::vector<uint8_t> mBytes;
};

// Reads fields of a payload. Every read answers false, and the reader stays failed, once a
// field would reach past the end or break its bound; the failure text says which field.
class PayloadReader {
public:
    explicit PayloadReader(const std::vector<uint8_t>& payload)
        : mData(payload.data()), mSize(payload.size()) {}
    PayloadReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    bool U8(uint8_t& value);
    bool U16(uint16_t& value);
    bool U32(uint32_t& value);
    bool I32(int32_t& value);
    bool F64(double& value);
    bool Str(std::string& text);
    bool Blob(std::vector<uint8_t>& data);

    // True when every byte was read and nothing failed.
    bool Complete() const { return !mFailed && mOffset == mSize; }
    bool Failed() const { return mFailed; }
    const std::string& Failure() const { return mFailure; }
    // True when the payload was exactly the fields read; otherwise false with the reason (the
    // failed field, or bytes left after the last one).
    bool Finish(std::string& why) const;

private:
    bool Take(void* out, size_t length, const char* field);
    bool Fail(const std::string& why);

    const uint8_t* mData;
    size_t mSize;
    size_t mOffset = 0;
    bool mFailed = false;
    std::string mFailure;
};

std::vector<uint8_t> EncodeFrame(uint8_t kind, uint32_t seq, const std::vector<uint8_t>& payload);

// Cuts a byte stream into frames. A length outside the codec's bounds makes the stream malformed
// for good: the owner closes the connection.
class FrameAssembler {
public:
    enum class Result { kNeedMore, kFrame, kMalformed };

    void Feed(const uint8_t* data, size_t length);
    // Takes the next complete frame, if any.
    Result Next(Frame& frame);
    const std::string& Failure() const { return mFailure; }
    // Bytes received but not yet taken as frames.
    size_t Pending() const { return mBuffer.size() - mStart; }

private:
    std::vector<uint8_t> mBuffer;
    size_t mStart = 0;
    bool mMalformed = false;
    std::string mFailure;
};

}  // namespace wire
