#include "src/utils/terminal/NTerminalPacket.h"

#include <exception>

#include "src/utils/terminal/NTerminalObject.h"
#include "src/utils/terminal/NTerminalProtocol.h"
#include "src/utils/terminal/NTerminalVariable.h"

namespace NUtils {

namespace {

constexpr int kPacketLogLevel = 6;
constexpr int kFailureLogLevel = 1;

const NLogSource& SourceOf(const NLogSource* log) {
    static const NLogSource kNoSource("Terminal");
    return log != nullptr ? *log : kNoSource;
}

// Finds the variable a received packet names, from the connection's root folder.
NTerminalVariable* FindReceivedVariable(NTerminalConnection& connection, const std::string& path) {
    NTerminalFolder* root = connection.GetRootFolder();
    if (root == nullptr) {
        return nullptr;
    }
    auto* variable = dynamic_cast<NTerminalVariable*>(root->FindVariable(path));
    return variable != nullptr && variable->IsVariable() ? variable : nullptr;
}

}  // namespace

// ---- NTerminalBinaryPacket ----

NTerminalBinaryPacket::NTerminalBinaryPacket(const NLogSource* log, int category, int32_t type)
    : mType(type), mLog(log), mCategory(category) {}

void NTerminalBinaryPacket::Send(NIoStream& output, int connectionType) {
    output.Wait();
    if (connectionType == 0) {
        WriteText(output);
        output.WriteText("\r\n");
    } else if (connectionType == 1) {
        output.WriteInt(GetLength());
        output.WriteChar(static_cast<char>(mType));
        WriteBinary(output);
    } else {
        NLog::Write(SourceOf(mLog), mCategory, kFailureLogLevel,
                    "Packet not sent. Unknown connection type.");
    }
    output.Release();
}

// ---- NTerminalBinaryCommand_MSG ----

NTerminalBinaryCommand_MSG::NTerminalBinaryCommand_MSG(const NLogSource* log, int category,
                                                       const std::string& text)
    : NTerminalBinaryPacket(log, category, NTerminalPacketType::Msg), mText(text) {
    mPayloadLength = static_cast<int32_t>(mText.size()) + 1;
}

void NTerminalBinaryCommand_MSG::Execute(NIoStream& input, NIoStream& /*output*/) {
    mText = input.ReadString();
    mPayloadLength = static_cast<int32_t>(mText.size()) + 1;
    NLog::Write(SourceOf(mLog), mCategory, kPacketLogLevel, "Communication message received: %s",
                mText.c_str());
}

void NTerminalBinaryCommand_MSG::WriteText(NIoStream& output) {
    output.WriteText("MSG: " + mText);
}

void NTerminalBinaryCommand_MSG::WriteBinary(NIoStream& output) {
    output.WriteString(mText);
    NLog::Write(SourceOf(mLog), mCategory, kPacketLogLevel, "Communication message sent: %s",
                mText.c_str());
}

// ---- NTerminalBinaryCommand_WATCH ----

NTerminalBinaryCommand_WATCH::NTerminalBinaryCommand_WATCH(const NLogSource* log, int category,
                                                           NTerminalConnection* connection,
                                                           const std::string& path, bool silent)
    : NTerminalBinaryPacket(log, category, NTerminalPacketType::Watch),
      mSilent(silent),
      mPath(path),
      mConnection(connection) {
    mPayloadLength = static_cast<int32_t>(mPath.size()) + 2;
}

void NTerminalBinaryCommand_WATCH::Execute(NIoStream& input, NIoStream& output) {
    const NLogSource& log = SourceOf(mLog);
    try {
        mPath = input.ReadString();
        mSilent = input.ReadBool();
        mPayloadLength = static_cast<int32_t>(mPath.size()) + 2;
        NLog::Write(
            log, mCategory, kPacketLogLevel,
            mSilent ? "Command Watch (silent) received for %s" : "Command Watch received for %s",
            mPath.c_str());
        NTerminalVariable* variable =
            mConnection != nullptr ? FindReceivedVariable(*mConnection, mPath) : nullptr;
        if (variable != nullptr) {
            variable->ExecuteWatch(*mConnection, &input, output);
        } else {
            NTerminalBinaryCommand_MSG answer(
                mLog, mCategory,
                "Watch request received for " + mPath + ". Unable to find the NParam in registry.");
            answer.Send(output, 1);
        }
    } catch (const std::exception&) {
        NLog::Write(log, mCategory, kFailureLogLevel,
                    "Exception in NTerminalBinaryCommand_WATCH::Execute()");
        if (mConnection != nullptr) {
            mConnection->RequestClose();
        }
    }
}

void NTerminalBinaryCommand_WATCH::WriteText(NIoStream& output) {
    NLog::Write(SourceOf(mLog), mCategory, kPacketLogLevel, "Send text watch request for %s",
                mPath.c_str());
    output.WriteText("var " + mPath + " watch");
    if (mSilent) {
        output.WriteText(" silent");
    }
}

void NTerminalBinaryCommand_WATCH::WriteBinary(NIoStream& output) {
    output.WriteString(mPath);
    output.WriteBool(mSilent);
    NLog::Write(
        SourceOf(mLog), mCategory, kPacketLogLevel,
        mSilent ? "Binary command Watch (silent) sent for %s" : "Binary command Watch sent for %s",
        mPath.c_str());
}

// ---- NTerminalBinaryCommand_SET ----

NTerminalBinaryCommand_SET::NTerminalBinaryCommand_SET(const NLogSource* log, int category,
                                                       const NSerializable* data,
                                                       const std::string& path,
                                                       const std::string& valueText)
    : NTerminalBinaryPacket(log, category, NTerminalPacketType::Set),
      mPath(path),
      mValueText(valueText) {
    if (data != nullptr) {
        data->Write(mData);
    }
    mPayloadLength = static_cast<int32_t>(mPath.size() + mData.GetSize()) + 5;
}

NTerminalBinaryCommand_SET::NTerminalBinaryCommand_SET(const NLogSource* log, int category,
                                                       NTerminalConnection* connection)
    : NTerminalBinaryPacket(log, category, NTerminalPacketType::Set), mConnection(connection) {
    mPayloadLength = 5;
}

void NTerminalBinaryCommand_SET::Execute(NIoStream& input, NIoStream& output) {
    const NLogSource& log = SourceOf(mLog);
    try {
        mPath = input.ReadString();
        const int32_t size = input.ReadInt();
        NInputStream data;
        if (size < 0 || static_cast<size_t>(size) > input.GetSize()) {
            NLog::Write(log, mCategory, kFailureLogLevel,
                        "NTerminalBinaryCommand_SET::Execute buffer too small to read the data");
        } else {
            try {
                data.AppendBytes(input, static_cast<size_t>(size));
            } catch (const std::exception&) {
                NLog::Write(log, mCategory, kPacketLogLevel,
                            "NTerminalBinaryCommand_SET::Execute Exception will copying buffer");
                if (mConnection != nullptr) {
                    mConnection->RequestClose();
                }
                return;
            }
        }
        mPayloadLength = static_cast<int32_t>(mPath.size() + data.GetSize()) + 5;
        NTerminalVariable* variable =
            mConnection != nullptr ? FindReceivedVariable(*mConnection, mPath) : nullptr;
        if (variable != nullptr) {
            variable->ExecuteSet(*mConnection, &data, output);
            NLog::Write(log, mCategory, kPacketLogLevel, "%s updated with new data", mPath.c_str());
        } else {
            NTerminalBinaryCommand_MSG answer(
                mLog, mCategory,
                "Data received for " + mPath + ". Unable to find the NParam in registry.");
            answer.Send(output, 1);
        }
    } catch (const std::exception&) {
        NLog::Write(log, mCategory, kFailureLogLevel,
                    "Exception in NTerminalBinaryCommand_SET::Execute()");
        if (mConnection != nullptr) {
            mConnection->RequestClose();
        }
    }
}

void NTerminalBinaryCommand_SET::WriteText(NIoStream& output) {
    output.WriteText("var " + mPath + " set value " + mValueText);
}

void NTerminalBinaryCommand_SET::WriteBinary(NIoStream& output) {
    // A copy, so the packet keeps its bytes and can be sent again.
    NIoStream copy(mData);
    const auto size = static_cast<int32_t>(copy.GetSize());
    output.WriteString(mPath);
    output.WriteInt(size);
    output.AppendAll(copy);
    NLog::Write(SourceOf(mLog), mCategory, kPacketLogLevel, "Data sent for %s (size=%d)",
                mPath.c_str(), size);
}

}  // namespace NUtils
