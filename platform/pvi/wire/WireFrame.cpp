/*
 * Turns typed fields into little-endian frames and back. On the way out, a writer begun with a
 * kind and sequence number takes chained field calls and is closed by TakeFrame; EncodeFrame
 * frames a payload that is already built. On the way in, Feed appends received bytes to the
 * assembler, Next cuts out one frame at a time, and a PayloadReader walks the payload in the order
 * its fields were written. Failures stick in both the reader and the assembler, so a caller may
 * run several reads and ask Finish once at the end.
 */
#include "platform/pvi/wire/WireFrame.h"

#include <cstring>

namespace wire {

namespace {

// Shifting instead of copying memory gives the same byte order on any host: PutLe(out, 0x0102, 2)
// appends 02, then 01.
void PutLe(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t GetLe(const uint8_t* in, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<uint64_t>(in[i]) << (8 * i);
    return value;
}

}  // namespace

PayloadWriter::PayloadWriter(uint8_t kind, uint32_t seq, std::vector<uint8_t> buffer)
    : mBytes(std::move(buffer)) {
    mBytes.clear();
    // Room for the small request, answer and event frames of the links without growing.
    mBytes.reserve(64);
    // Four zero bytes keep the place of the length, which is not known until the last field is in.
    PutLe(mBytes, 0, 4);
    mBytes.push_back(kind);
    PutLe(mBytes, seq, 4);
}

// Needs a writer begun by the frame constructor, since it overwrites the first four bytes. The
// length leaves itself out: a header and one U16 make 11 bytes, so 7 is stored. The storage is
// moved out with the frame.
std::vector<uint8_t> PayloadWriter::TakeFrame() {
    const uint64_t length = mBytes.size() - 4;
    for (int i = 0; i < 4; ++i)
        mBytes[static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
    return std::move(mBytes);
}

PayloadWriter& PayloadWriter::U8(uint8_t value) {
    mBytes.push_back(value);
    return *this;
}

PayloadWriter& PayloadWriter::U16(uint16_t value) {
    PutLe(mBytes, value, 2);
    return *this;
}

PayloadWriter& PayloadWriter::U32(uint32_t value) {
    PutLe(mBytes, value, 4);
    return *this;
}

PayloadWriter& PayloadWriter::I32(int32_t value) {
    PutLe(mBytes, static_cast<uint32_t>(value), 4);
    return *this;
}

PayloadWriter& PayloadWriter::F64(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutLe(mBytes, bits, 8);
    return *this;
}

PayloadWriter& PayloadWriter::Str(std::string_view text) {
    if (text.size() > kMaxStringLength)
        text = text.substr(0, kMaxStringLength);
    // PayloadReader::Str refuses a text that is too long or holds a NUL, so both cuts are made
    // before the length is written.
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    U16(static_cast<uint16_t>(text.size()));
    mBytes.insert(mBytes.end(), text.begin(), text.end());
    return *this;
}

PayloadWriter& PayloadWriter::Blob(const void* data, size_t length) {
    if (length > kMaxBlobLength)
        length = kMaxBlobLength;
    U32(static_cast<uint32_t>(length));
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (length > 0)
        mBytes.insert(mBytes.end(), bytes, bytes + length);
    return *this;
}

bool PayloadReader::Fail(const std::string& why) {
    // The first reason is kept, as it names the field where reading went wrong.
    if (!mFailed) {
        mFailed = true;
        mFailure = why;
    }
    return false;
}

bool PayloadReader::Take(void* out, size_t length, const char* field) {
    if (mFailed)
        return false;
    // mOffset never passes mSize, so this subtraction cannot wrap, while mOffset + length might.
    // With 10 bytes and mOffset at 8, a u32 fails and mOffset stays at 8.
    if (length > mSize - mOffset)
        return Fail(std::string(field) + " reaches past the payload");
    if (length > 0)
        std::memcpy(out, mData + mOffset, length);
    mOffset += length;
    return true;
}

bool PayloadReader::U8(uint8_t& value) {
    return Take(&value, 1, "u8");
}

bool PayloadReader::U16(uint16_t& value) {
    uint8_t raw[2];
    if (!Take(raw, 2, "u16"))
        return false;
    value = static_cast<uint16_t>(GetLe(raw, 2));
    return true;
}

bool PayloadReader::U32(uint32_t& value) {
    uint8_t raw[4];
    if (!Take(raw, 4, "u32"))
        return false;
    value = static_cast<uint32_t>(GetLe(raw, 4));
    return true;
}

bool PayloadReader::I32(int32_t& value) {
    uint32_t raw = 0;
    if (!U32(raw))
        return false;
    value = static_cast<int32_t>(raw);
    return true;
}

bool PayloadReader::F64(double& value) {
    uint8_t raw[8];
    if (!Take(raw, 8, "f64"))
        return false;
    const uint64_t bits = GetLe(raw, 8);
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool PayloadReader::Str(std::string& text) {
    uint16_t length = 0;
    if (!U16(length))
        return false;
    if (length > kMaxStringLength)
        return Fail("text longer than " + std::to_string(kMaxStringLength) + " bytes");
    if (length > mSize - mOffset)
        return Fail("text reaches past the payload");
    const char* begin = reinterpret_cast<const char*>(mData + mOffset);
    if (std::memchr(begin, 0, length) != nullptr)
        return Fail("text holds a NUL");
    // Reached after all checks, so a refused text leaves the caller's string as it was.
    text.assign(begin, length);
    mOffset += length;
    return true;
}

bool PayloadReader::Blob(std::vector<uint8_t>& data) {
    uint32_t length = 0;
    if (!U32(length))
        return false;
    // Both bounds are checked before assign, so a corrupt length cannot ask for a huge allocation.
    if (length > kMaxBlobLength)
        return Fail("data longer than " + std::to_string(kMaxBlobLength) + " bytes");
    if (length > mSize - mOffset)
        return Fail("data reaches past the payload");
    data.assign(mData + mOffset, mData + mOffset + length);
    mOffset += length;
    return true;
}

bool PayloadReader::Finish(std::string& why) const {
    if (mFailed) {
        why = mFailure;
        return false;
    }
    if (mOffset != mSize) {
        why = "bytes after the last field";
        return false;
    }
    return true;
}

std::vector<uint8_t> EncodeFrame(uint8_t kind, uint32_t seq, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> out;
    out.reserve(9 + payload.size());
    PutLe(out, 5 + payload.size(), 4);
    out.push_back(kind);
    PutLe(out, seq, 4);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

void FrameAssembler::Feed(const uint8_t* data, size_t length) {
    if (mMalformed)
        return;
    // Drop what was taken before growing, so a long-lived link does not keep old frames.
    if (mStart > 0 && mStart == mBuffer.size()) {
        mBuffer.clear();
        mStart = 0;
    } else if (mStart > 65536) {
        // Erasing moves the untaken bytes to the front, so it waits for more than 65536 taken
        // bytes instead of paying for a move at every frame.
        mBuffer.erase(mBuffer.begin(), mBuffer.begin() + static_cast<std::ptrdiff_t>(mStart));
        mStart = 0;
    }
    mBuffer.insert(mBuffer.end(), data, data + length);
}

FrameAssembler::Result FrameAssembler::Next(Frame& frame) {
    if (mMalformed)
        return Result::kMalformed;
    const size_t available = mBuffer.size() - mStart;
    if (available < 4)
        return Result::kNeedMore;
    const uint8_t* head = mBuffer.data() + mStart;
    const auto length = static_cast<uint32_t>(GetLe(head, 4));
    // Judged as soon as the four length bytes are here; otherwise a wild length would keep the
    // link waiting for a body while the buffer grows.
    if (length < kMinFrameLength || length > kMaxFrameLength) {
        mMalformed = true;
        mFailure = "frame length " + std::to_string(length) + " outside " +
                   std::to_string(kMinFrameLength) + ".." + std::to_string(kMaxFrameLength);
        return Result::kMalformed;
    }
    // A length of 8 means 12 bytes in all, with the payload in head[9] to head[11]. Nothing is
    // consumed before the whole frame is here, so a later call reads the same head again.
    if (available < 4 + static_cast<size_t>(length))
        return Result::kNeedMore;
    frame.kind = head[4];
    frame.seq = static_cast<uint32_t>(GetLe(head + 5, 4));
    frame.payload.assign(head + 9, head + 4 + length);
    mStart += 4 + length;
    return Result::kFrame;
}

}  // namespace wire
