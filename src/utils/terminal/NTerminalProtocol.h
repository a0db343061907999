#pragma once
// The terminal's text protocol: command lines split into words, the answer lines (" OK: ",
// "ERR: ", "EVT: "), and the connection object through which a transport hands a connected
// device's lines and binary frames to the interpreter. The program opens no port of its own:
// whatever carries the lines builds an NTerminalConnection over its output stream and calls
// ExecuteLine for every line and ReceiveBinary for the bytes it reads in binary mode.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "src/utils/core/NLog.h"
#include "src/utils/setup/NParam.h"
#include "src/utils/terminal/NTerminalEvents.h"

namespace NUtils {

class NIoStream;
class NTerminalBinaryPacket;
class NTerminalConnection;
class NTerminalFolder;

// One command line: up to 10 words. A backslash makes the next character part of the word
// (an escaped blank stays inside the word).
class NTerminalCommandLine {
public:
    static constexpr int kMaxWords = 10;

    explicit NTerminalCommandLine(const std::string& line = std::string());
    virtual ~NTerminalCommandLine() = default;

    // Empty past the words of the line.
    std::string GetWord(int index) const;
    // The words joined by single blanks (escapes are not restored).
    std::string GetLine() const;

    // Puts a backslash before every blank and backslash, so the text splits back into one word.
    static std::string Escape(const std::string& text);

private:
    std::array<std::string, kMaxWords> mWords;
};

// One answer line, written as text in every connection mode.
class NTerminalResponse {
public:
    // An OK answer with an empty text.
    NTerminalResponse(const NLogSource* log, int category);
    NTerminalResponse(const NLogSource* log, int category, const std::string& text, bool error);
    virtual ~NTerminalResponse() = default;

    // Writes "EVT: ", "ERR: " or " OK: ", the text and "\r\n" inside the stream's semaphore;
    // nothing for a null message.
    void Send(NIoStream& output) const;

    const std::string& GetText() const { return mText; }
    bool IsError() const { return mError; }
    bool IsEvent() const { return mEvent; }

protected:
    const NLogSource* mLog;
    int mCategory;
    bool mError = false;
    bool mEvent = false;
    bool mNoAnswer = false;
    std::string mText;
};

class NTerminalUnknownCommand : public NTerminalResponse {
public:
    NTerminalUnknownCommand(const NLogSource* log, int category, const std::string& received);
};

class NTerminalNullMessage : public NTerminalResponse {
public:
    NTerminalNullMessage(const NLogSource* log, int category);
};

class NTerminalEventMessage : public NTerminalResponse {
public:
    NTerminalEventMessage(const NLogSource* log, int category, const std::string& text);
};

// The watcher that stands for a connection in the variables' lists: writes each change in the
// form that fits the connection's mode.
class NTerminalConnectionWatcher : public NTerminalEventObserver {
public:
    NTerminalConnectionWatcher(NTerminalConnection& connection, int32_t id);
    ~NTerminalConnectionWatcher() override;

    void OnTextEvent(const NTerminalEventMessage& message) override;
    void OnBinaryEvent(NTerminalBinaryCommand_SET& packet) override;

private:
    NTerminalConnection& mConnection;
};

// One connected device.
class NTerminalConnection {
public:
    // Received frames longer than this (type byte and payload) are refused before anything is
    // read or allocated for them, and the connection is asked to close.
    static constexpr uint32_t kMaxFrameLength = 1u << 20;

    // `output` is where answers and the changes of watched variables are written; it must
    // outlive the connection. `root` is where the connection starts and where binary lookups
    // begin; the parameter registry when not given.
    NTerminalConnection(int32_t connectionNumber, NIoStream& output,
                        NTerminalFolder* root = nullptr);
    // Unlinks the connection from every variable it watches.
    virtual ~NTerminalConnection();

    NTerminalConnection(const NTerminalConnection&) = delete;
    NTerminalConnection& operator=(const NTerminalConnection&) = delete;

    // Runs one command line (without its line end) on the current folder. The tree lock is held
    // for the whole line, so the observers of a parameter set through it run on this thread
    // with the tree locked: they must not wait for another thread that uses the tree.
    void ExecuteLine(const std::string& line);
    // Takes every complete frame from the front of `input` and executes it; an incomplete frame
    // is left for the next call. A frame with a length of 0 or above kMaxFrameLength sets the
    // close request and empties the input; a frame of an unknown type is skipped.
    void ReceiveBinary(NIoStream& input);

    NTerminalFolder* GetRootFolder() const { return mRoot; }
    NTerminalFolder* GetCurrentFolder() const { return mCurrent; }
    void SetCurrentFolder(NTerminalFolder* folder) { mCurrent = folder; }
    NTerminalFolder* GetResolvedFolder() const { return mResolved; }
    void SetResolvedFolder(NTerminalFolder* folder) { mResolved = folder; }

    bool IsCloseRequested() const { return mCloseRequested.load(); }
    void RequestClose() { mCloseRequested.store(true); }
    bool IsPromptEnabled() const { return mPromptEnabled.load(); }
    void SetPromptEnabled(bool enabled) { mPromptEnabled.store(enabled); }

    // -1 until the device introduces itself.
    int32_t GetDeviceId() const { return mDeviceId.GetValue(); }
    NIntParam& GetDeviceIdParam() { return mDeviceId; }
    int32_t GetFallbackDeviceId() const { return mFallbackDeviceId; }
    void SetFallbackDeviceId(int32_t id) { mFallbackDeviceId = id; }
    int32_t GetConnectionNumber() const { return mConnectionNumber; }

    bool IsTextMode() const { return !mBinary.load(); }
    void SetBinaryMode() { mBinary.store(true); }
    // 0 text, 1 binary: the type that packets are sent with.
    int GetConnectionType() const { return mBinary.load() ? 1 : 0; }

    const NLogSource& GetLogSource() const { return mLog; }
    NIoStream& GetOutput() { return mOutput; }

    const NTerminalCommandLine& GetCommandLine() const { return *mCommandLine; }
    void SetCommandLine(const std::string& line);
    NTerminalBinaryPacket* GetCurrentPacket() const { return mCurrentPacket; }
    void SetCurrentPacket(NTerminalBinaryPacket* packet) { mCurrentPacket = packet; }
    NTerminalEventObserver* GetWatcher() { return &mWatcher; }

private:
    const int32_t mConnectionNumber;
    NIoStream& mOutput;
    NTerminalFolder* mRoot;
    NTerminalFolder* mCurrent;
    NTerminalFolder* mResolved = nullptr;
    std::atomic<bool> mCloseRequested{false};
    std::atomic<bool> mPromptEnabled{true};
    // Read by the threads that change watched variables, to choose the form of the change.
    std::atomic<bool> mBinary{false};
    NIntParam mDeviceId{-1};
    int32_t mFallbackDeviceId = -1;
    NLogSource mLog;
    std::unique_ptr<NTerminalCommandLine> mCommandLine;
    NTerminalBinaryPacket* mCurrentPacket = nullptr;
    // The length of a frame whose header was taken and whose rest has not all arrived yet.
    uint32_t mPendingLength = 0;
    NTerminalConnectionWatcher mWatcher;
};

}  // namespace NUtils
