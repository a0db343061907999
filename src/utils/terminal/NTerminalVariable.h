#pragma once
// Terminal variables: the tree nodes that stand for live values. NTerminalParam wraps one
// parameter and refers to it, so a terminal reads and writes the very object the program uses.
// A variable answers the var sub-commands (set, print, watch, connect), takes values received
// in SET packets, and sends every change to its remote watchers, except to the connection the
// change came from.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "src/utils/core/NLog.h"
#include "src/utils/core/NObserver.h"
#include "src/utils/io/NIoStream.h"
#include "src/utils/terminal/NTerminalEvents.h"
#include "src/utils/terminal/NTerminalObject.h"

class NParam;

namespace NUtils {

class NTerminalVariable : public NTerminalObject,
                          public NObserver,
                          public NTerminalEventObservable {
public:
    // A variable over raw data (kind 2). It observes `subject` from construction to destruction.
    NTerminalVariable(const std::string& name, NSerializable* data, NObservable* subject,
                      int32_t masterId);
    ~NTerminalVariable() override;

    bool IsParam() const;
    bool IsVariable() const;
    int32_t GetMasterId() const { return mMasterId.load(); }

    std::string Describe() const override;

    // Takes a value from the connection (binary mode: from `input`), then tells the other
    // watchers and the observers inside the program.
    virtual void ExecuteSet(NTerminalConnection& connection, NIoStream* input, NIoStream& output);
    virtual void ExecutePrint(NTerminalConnection& connection, NIoStream* input, NIoStream& output);
    // The value as one word of a command line.
    virtual std::string GetValueText() const;

    // Makes the connection a partner of the variable according to the master ID.
    void ExecuteConnect(NTerminalConnection& connection, NIoStream* input, NIoStream& output);
    // Attaches the connection's watcher and, unless the request is silent, sends the value.
    void ExecuteWatch(NTerminalConnection& connection, NIoStream* input, NIoStream& output);

    // Sends the current value to every watcher whose identifier is not the excluded one.
    void UpdateRemoteObservers(int32_t excludedId);

    // A change of the subject inside the program.
    void Update(NObservable* source, NHint hint) override;

protected:
    NTerminalVariable(const std::string& name, int32_t kind, NSerializable* data,
                      NObservable* subject, int32_t masterId);

    // Reads a received binary value into the data object.
    virtual void ReadBinaryValue(NIoStream& input, const NLogSource& log);
    // The hint that marks a change made through this variable.
    NHint SelfHint() const;
    // A log source named after the current path.
    NLogSource CurrentLog() const { return NLogSource(GetPath()); }
    // Answers with a message packet in the connection's form.
    void Answer(NTerminalConnection& connection, NIoStream& output, const NLogSource& log,
                const std::string& text);

    // Marks the thread that is applying a value received from a connection: notifications the
    // subject sends on that thread meanwhile are that very change (a list announces a new
    // selection with a hint of its own), which the sender must not get back.
    class ApplyingValue {
    public:
        explicit ApplyingValue(NTerminalVariable& variable);
        ~ApplyingValue();

    private:
        NTerminalVariable& mVariable;
    };

    NSerializable* mData;
    NObservable* mSubject;
    std::atomic<int32_t> mMasterId;
    std::atomic<std::thread::id> mApplyingThread{};
};

class NTerminalParam : public NTerminalVariable {
public:
    // Kind by the parameter's type; logs the registration.
    NTerminalParam(NParam* param, int32_t masterId);

    NParam* GetParam() const { return mParam; }

    void Execute(NTerminalConnection& connection, NIoStream& output) override;
    std::string Describe() const override;
    void ExecuteSet(NTerminalConnection& connection, NIoStream* input, NIoStream& output) override;
    void ExecutePrint(NTerminalConnection& connection, NIoStream* input,
                      NIoStream& output) override;
    std::string GetValueText() const override;

protected:
    // Takes only the value from the received binary form: the name, the type code, the limits
    // and the flags stay the program's own, and the value is applied through the kind's setter,
    // which checks it against the program's limits.
    void ReadBinaryValue(NIoStream& input, const NLogSource& log) override;

private:
    NParam* mParam;
};

}  // namespace NUtils
