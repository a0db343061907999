#pragma once
// The terminal's packets: a text message (MSG), a request to watch a variable (WATCH) and a
// variable's value (SET). Each is written either as a text line (for WATCH and SET a var command
// that a terminal on the other side runs) or, on a binary connection, as a frame: a 32-bit
// little-endian length (type byte and payload), the type byte and the payload.

#include <cstdint>
#include <string>

#include "src/utils/core/NLog.h"
#include "src/utils/io/NIoStream.h"

namespace NUtils {

class NTerminalConnection;

namespace NTerminalPacketType {
inline constexpr int32_t Msg = 1;
inline constexpr int32_t Watch = 19;
inline constexpr int32_t Set = 20;
}  // namespace NTerminalPacketType

class NTerminalBinaryPacket {
public:
    NTerminalBinaryPacket(const NLogSource* log, int category, int32_t type);
    virtual ~NTerminalBinaryPacket() = default;

    NTerminalBinaryPacket(const NTerminalBinaryPacket&) = delete;
    NTerminalBinaryPacket& operator=(const NTerminalBinaryPacket&) = delete;

    // Acts on a received packet whose payload is in `input`.
    virtual void Execute(NIoStream& input, NIoStream& output) = 0;
    // The text form without its line end.
    virtual void WriteText(NIoStream& output) = 0;
    // The payload of the binary form.
    virtual void WriteBinary(NIoStream& output) = 0;

    int32_t GetType() const { return mType; }
    // The frame's length field: the type byte and the payload.
    int32_t GetLength() const { return mTypeSize + mPayloadLength; }

    // Writes the whole line (type 0, text) or frame (type 1, binary) inside the stream's
    // semaphore; nothing for another type.
    void Send(NIoStream& output, int connectionType);

protected:
    const int32_t mType;
    const int32_t mTypeSize = 1;
    int32_t mPayloadLength = 0;
    const NLogSource* mLog;
    int mCategory;
};

class NTerminalBinaryCommand_MSG : public NTerminalBinaryPacket {
public:
    NTerminalBinaryCommand_MSG(const NLogSource* log, int category, const std::string& text);

    void Execute(NIoStream& input, NIoStream& output) override;
    void WriteText(NIoStream& output) override;
    void WriteBinary(NIoStream& output) override;

    const std::string& GetText() const { return mText; }

private:
    std::string mText;
};

class NTerminalBinaryCommand_WATCH : public NTerminalBinaryPacket {
public:
    NTerminalBinaryCommand_WATCH(const NLogSource* log, int category,
                                 NTerminalConnection* connection, const std::string& path,
                                 bool silent);

    void Execute(NIoStream& input, NIoStream& output) override;
    void WriteText(NIoStream& output) override;
    void WriteBinary(NIoStream& output) override;

    bool IsSilent() const { return mSilent; }
    const std::string& GetPath() const { return mPath; }

private:
    bool mSilent;
    std::string mPath;
    NTerminalConnection* mConnection;
};

class NTerminalBinaryCommand_SET : public NTerminalBinaryPacket {
public:
    // A packet to send: the data object writes its binary form into the packet at once, so the
    // packet keeps a snapshot of the value.
    NTerminalBinaryCommand_SET(const NLogSource* log, int category, const NSerializable* data,
                               const std::string& path, const std::string& valueText);
    // A received packet; Execute fills it.
    NTerminalBinaryCommand_SET(const NLogSource* log, int category,
                               NTerminalConnection* connection);

    void Execute(NIoStream& input, NIoStream& output) override;
    void WriteText(NIoStream& output) override;
    void WriteBinary(NIoStream& output) override;

    const std::string& GetPath() const { return mPath; }

private:
    NTerminalConnection* mConnection = nullptr;
    std::string mPath;
    std::string mValueText;
    NOutputStream mData;
};

}  // namespace NUtils
