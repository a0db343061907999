/*
 * Queues bytes in memory: writers append at the back of one deque and readers take from its front,
 * so values must be read in the order and with the types they were written. ReadInt, ReadDouble
 * and ReadString are built on ReadByte, which throws on an empty queue; what they had taken by
 * then stays taken. AppendAll and AppendBytes move bytes between two streams.
 */
#include "src/utils/io/NIoStream.h"

#include <cstring>

#include "src/utils/core/NException.h"

namespace NUtils {

NIoStream::NIoStream() : NSemaphore("IoStream", 1, 1) {}

// Copies only the queued bytes; the base objects are made afresh, so the copy has a semaphore of
// its own.
NIoStream::NIoStream(const NIoStream& other)
    : NObservable(), NSemaphore("IoStream", 1, 1), mBytes(other.mBytes) {}

void NIoStream::WriteInt(int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first whatever the machine's byte order: 258 (0x0102) goes out as 02 01 00
        // 00.
        mBytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
}

void NIoStream::WriteDouble(double value) {
    uint64_t bits = 0;
    // memcpy takes the bit pattern without breaking the aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) {
        mBytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
}

void NIoStream::WriteText(const std::string& text) {
    mBytes.insert(mBytes.end(), text.begin(), text.end());
}

// A zero byte inside the text would end it early for ReadString.
void NIoStream::WriteString(const std::string& text) {
    WriteText(text);
    mBytes.push_back(0);
}

void NIoStream::WriteBlock(const void* buffer, size_t count) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    mBytes.insert(mBytes.end(), bytes, bytes + count);
}

void NIoStream::AppendAll(NIoStream& other) {
    // Appending to itself would end with the clear below emptying the stream.
    if (&other == this) {
        return;
    }
    mBytes.insert(mBytes.end(), other.mBytes.begin(), other.mBytes.end());
    other.mBytes.clear();
}

void NIoStream::AppendBytes(NIoStream& other, size_t count) {
    if (&other == this) {
        return;
    }
    while (count > 0 && !other.mBytes.empty()) {
        mBytes.push_back(other.mBytes.front());
        other.mBytes.pop_front();
        --count;
    }
}

uint8_t NIoStream::ReadByte(bool remove) {
    if (mBytes.empty()) {
        throw NUtilsException(NUtilsException::kStreamEmpty);
    }
    const uint8_t byte = mBytes.front();
    if (remove) {
        mBytes.pop_front();
    }
    return byte;
}

bool NIoStream::ReadBool() {
    const uint8_t byte = ReadByte();
    if (byte == 0x00) {
        return false;
    }
    if (byte == 0xFF) {
        return true;
    }
    throw NUtilsException(NUtilsException::kBadBoolean);
}

int32_t NIoStream::ReadInt() {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        bits |= static_cast<uint32_t>(ReadByte()) << (8 * i);
    }
    return static_cast<int32_t>(bits);
}

double NIoStream::ReadDouble() {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) {
        bits |= static_cast<uint64_t>(ReadByte()) << (8 * i);
    }
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string NIoStream::ReadString() {
    std::string text;
    for (;;) {
        const uint8_t byte = ReadByte();
        if (byte == 0) {
            return text;
        }
        text.push_back(static_cast<char>(byte));
    }
}

size_t NIoStream::ReadBlock(void* buffer, size_t count) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t taken = 0;
    // Stops at an empty queue instead of throwing, so a short count is how the caller learns of
    // missing bytes.
    while (taken < count && !mBytes.empty()) {
        bytes[taken++] = mBytes.front();
        mBytes.pop_front();
    }
    return taken;
}

}  // namespace NUtils
