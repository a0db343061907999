#pragma once
// An in-memory first-in first-out byte queue with little-endian typed writers and readers.
// Integers are 4 bytes, reals 8 bytes IEEE 754, booleans one byte 0xFF/0x00, strings their
// bytes and a 0x00. No operation takes the stream's own semaphore: users that share a stream
// between threads hold it around a whole group of operations.

#include <cstdint>
#include <deque>
#include <string>

#include "src/utils/core/NObserver.h"
#include "src/utils/core/NSemaphore.h"

namespace NUtils {

class NIoStream : public NObservable, public NSemaphore {
public:
    NIoStream();
    NIoStream(const NIoStream& other);
    NIoStream& operator=(const NIoStream&) = delete;
    ~NIoStream() override = default;

    bool IsEmpty() const { return mBytes.empty(); }
    size_t GetSize() const { return mBytes.size(); }
    void Clear() { mBytes.clear(); }

    void WriteByte(uint8_t byte) { mBytes.push_back(byte); }
    void WriteChar(char c) { mBytes.push_back(static_cast<uint8_t>(c)); }
    void WriteBool(bool value) { mBytes.push_back(value ? 0xFF : 0x00); }
    void WriteInt(int32_t value);
    void WriteDouble(double value);
    // The characters without a terminator.
    void WriteText(const std::string& text);
    // The characters followed by one 0x00.
    void WriteString(const std::string& text);
    void WriteBlock(const void* buffer, size_t count);
    // Moves every byte of the other stream to the back of this one.
    void AppendAll(NIoStream& other);
    // Moves up to count bytes from the front of the other stream to the back of this one.
    void AppendBytes(NIoStream& other, size_t count);

    // The front byte, removed unless `remove` is false. Throws NUtilsException 60500 when empty.
    uint8_t ReadByte(bool remove = true);
    // Throws 60502 for a byte other than 0x00 and 0xFF (the byte stays taken).
    bool ReadBool();
    int32_t ReadInt();
    double ReadDouble();
    // Bytes up to and including the next 0x00; answers those before it.
    std::string ReadString();
    // Takes up to count bytes; answers how many. Never throws.
    size_t ReadBlock(void* buffer, size_t count);

    // A view of the queued bytes, front first (for tests and dumps).
    std::string Peek() const { return std::string(mBytes.begin(), mBytes.end()); }

private:
    std::deque<uint8_t> mBytes;
};

class NInputStream : public NIoStream {};
class NOutputStream : public NIoStream {};

// An object that writes its binary form into a stream and reads it back.
class NSerializable {
public:
    virtual ~NSerializable() = default;
    virtual void Write(NIoStream& stream) const = 0;
    virtual void Read(NIoStream& stream) = 0;
};

}  // namespace NUtils
