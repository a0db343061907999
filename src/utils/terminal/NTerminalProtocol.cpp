#include "src/utils/terminal/NTerminalProtocol.h"

#include <exception>

#include "src/utils/core/NFormat.h"
#include "src/utils/io/NIoStream.h"
#include "src/utils/terminal/NRegistry.h"
#include "src/utils/terminal/NTerminalObject.h"
#include "src/utils/terminal/NTerminalPacket.h"

namespace NUtils {

namespace {

constexpr int kAnswerLogLevel = 7;
constexpr int kFrameLogLevel = 1;

}  // namespace

// ---- NTerminalCommandLine ----

NTerminalCommandLine::NTerminalCommandLine(const std::string& line) {
    const size_t length = line.size();
    size_t position = 0;
    for (std::string& word : mWords) {
        while (position < length && line[position] == ' ') {
            ++position;
        }
        while (position < length && line[position] != ' ') {
            if (line[position] == '\\' && position + 1 < length) {
                ++position;
            }
            word += line[position];
            ++position;
        }
    }
}

std::string NTerminalCommandLine::GetWord(int index) const {
    if (index < 0 || index >= kMaxWords) {
        return std::string();
    }
    return mWords[static_cast<size_t>(index)];
}

std::string NTerminalCommandLine::GetLine() const {
    std::string line = mWords[0];
    for (size_t i = 0; i + 1 < mWords.size(); ++i) {
        if (!mWords[i + 1].empty()) {
            line += ' ';
            line += mWords[i + 1];
        }
    }
    return line;
}

std::string NTerminalCommandLine::Escape(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        if (c == ' ' || c == '\\') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

// ---- NTerminalResponse ----

NTerminalResponse::NTerminalResponse(const NLogSource* log, int category)
    : mLog(log), mCategory(category) {}

NTerminalResponse::NTerminalResponse(const NLogSource* log, int category, const std::string& text,
                                     bool error)
    : mLog(log), mCategory(category), mError(error), mText(text) {}

void NTerminalResponse::Send(NIoStream& output) const {
    static const NLogSource kNoSource("Terminal");
    const NLogSource& log = mLog != nullptr ? *mLog : kNoSource;
    output.Wait();
    if (mNoAnswer) {
        NLog::Write(log, mCategory, kAnswerLogLevel, "No response to send");
    } else if (mEvent) {
        output.WriteText("EVT: " + mText + "\r\n");
        NLog::Write(log, mCategory, kAnswerLogLevel, "Sent EVENT : %s", mText.c_str());
    } else if (mError) {
        output.WriteText("ERR: " + mText + "\r\n");
        NLog::Write(log, mCategory, kAnswerLogLevel, "Sent ERROR MESSAGE : %s", mText.c_str());
    } else {
        output.WriteText(" OK: " + mText + "\r\n");
        NLog::Write(log, mCategory, kAnswerLogLevel, "Sent OK MESSAGE : %s", mText.c_str());
    }
    output.Release();
}

NTerminalUnknownCommand::NTerminalUnknownCommand(const NLogSource* log, int category,
                                                 const std::string& received)
    : NTerminalResponse(
          log, category,
          "Unknown command. Type 'help' or 'var <variable name> help' for help. RCV=" + received,
          true) {}

NTerminalNullMessage::NTerminalNullMessage(const NLogSource* log, int category)
    : NTerminalResponse(log, category) {
    mNoAnswer = true;
}

NTerminalEventMessage::NTerminalEventMessage(const NLogSource* log, int category,
                                             const std::string& text)
    : NTerminalResponse(log, category, text, false) {
    mEvent = true;
}

// ---- NTerminalConnectionWatcher ----

NTerminalConnectionWatcher::NTerminalConnectionWatcher(NTerminalConnection& connection, int32_t id)
    : NTerminalEventObserver(id), mConnection(connection) {}

NTerminalConnectionWatcher::~NTerminalConnectionWatcher() {
    DetachAll();
}

void NTerminalConnectionWatcher::OnTextEvent(const NTerminalEventMessage& message) {
    if (mConnection.IsTextMode()) {
        message.Send(mConnection.GetOutput());
    }
}

void NTerminalConnectionWatcher::OnBinaryEvent(NTerminalBinaryCommand_SET& packet) {
    if (!mConnection.IsTextMode()) {
        packet.Send(mConnection.GetOutput(), 1);
    }
}

// ---- NTerminalConnection ----

NTerminalConnection::NTerminalConnection(int32_t connectionNumber, NIoStream& output,
                                         NTerminalFolder* root)
    : mConnectionNumber(connectionNumber),
      mOutput(output),
      mRoot(root != nullptr ? root : NRegistry::Instance()),
      mCurrent(mRoot),
      mLog(FormatC("Terminal connection #%d", connectionNumber)),
      mCommandLine(std::make_unique<NTerminalCommandLine>()),
      mWatcher(*this, connectionNumber) {}

NTerminalConnection::~NTerminalConnection() {
    mWatcher.DetachAll();
}

void NTerminalConnection::SetCommandLine(const std::string& line) {
    mCommandLine = std::make_unique<NTerminalCommandLine>(line);
}

void NTerminalConnection::ExecuteLine(const std::string& line) {
    // The tree stays as it is for the whole line: no node it resolved goes away meanwhile.
    std::lock_guard<std::recursive_mutex> guard(NTerminalFolder::GetTreeLock());
    SetCommandLine(line);
    mCurrent->Execute(*this, mOutput);
}

void NTerminalConnection::ReceiveBinary(NIoStream& input) {
    while (!IsCloseRequested()) {
        if (mPendingLength == 0) {
            if (input.GetSize() < 4) {
                return;
            }
            // Bounded before anything is read or allocated for the frame.
            const auto length = static_cast<uint32_t>(input.ReadInt());
            if (length == 0 || length > kMaxFrameLength) {
                NLog::Write(mLog, NLogCategory::Comm, kFrameLogLevel,
                            "Frame refused: length %u outside 1 to %u", length, kMaxFrameLength);
                input.Clear();
                RequestClose();
                return;
            }
            mPendingLength = length;
        }
        if (input.GetSize() < mPendingLength) {
            return;  // the rest of the frame has not arrived yet
        }
        const uint32_t length = mPendingLength;
        mPendingLength = 0;
        const int32_t type = input.ReadByte();
        NInputStream payload;
        payload.AppendBytes(input, length - 1);

        std::unique_ptr<NTerminalBinaryPacket> packet;
        if (type == NTerminalPacketType::Msg) {
            packet = std::make_unique<NTerminalBinaryCommand_MSG>(&mLog, NLogCategory::Comm, "");
        } else if (type == NTerminalPacketType::Watch) {
            packet = std::make_unique<NTerminalBinaryCommand_WATCH>(&mLog, NLogCategory::Comm, this,
                                                                    "", false);
        } else if (type == NTerminalPacketType::Set) {
            packet = std::make_unique<NTerminalBinaryCommand_SET>(&mLog, NLogCategory::Comm, this);
        } else {
            NLog::Write(mLog, NLogCategory::Comm, kFrameLogLevel,
                        "Frame skipped: unknown packet type %d", type);
            continue;
        }
        std::lock_guard<std::recursive_mutex> guard(NTerminalFolder::GetTreeLock());
        mCurrentPacket = packet.get();
        try {
            packet->Execute(payload, mOutput);
        } catch (const std::exception& e) {
            NLog::Write(mLog, NLogCategory::Comm, kFrameLogLevel, "Exception in frame: %s",
                        e.what());
            RequestClose();
        }
        mCurrentPacket = nullptr;
    }
}

}  // namespace NUtils
