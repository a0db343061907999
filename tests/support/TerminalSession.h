#pragma once
// A terminal connection driven by a test: lines and frames go in, the answers written to the
// connection's output come back as text.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "src/utils/io/NIoStream.h"
#include "src/utils/setup/NListParam.h"
#include "src/utils/setup/NParam.h"
#include "src/utils/terminal/NTerminalObject.h"
#include "src/utils/terminal/NTerminalProtocol.h"
#include "src/utils/terminal/NTerminalVariable.h"
#include "support/HexOf.h"
#include "support/LogFolder.h"
#include "support/TempDir.h"

namespace testsupport {

// Every test of the terminal logs into a folder of its own.
class LoggedTest : public ::testing::Test {
protected:
    LogFolder mLogDir;
};

class TerminalSession {
public:
    // With no root the connection starts at the parameter registry.
    explicit TerminalSession(NUtils::NTerminalFolder* root = nullptr, int32_t number = 1)
        : mConnection(number, mOutput, root) {}

    // Runs one line and answers everything written since the last call.
    std::string Run(const std::string& line) {
        mConnection.ExecuteLine(line);
        return Take();
    }
    // Hands bytes to the connection as received binary data; bytes of an incomplete frame wait
    // for the next call.
    std::string Receive(const std::string& bytes) {
        mInput.WriteText(bytes);
        mConnection.ReceiveBinary(mInput);
        return Take();
    }
    // Everything written to the connection's output since the last call.
    // Taken inside the stream's semaphore: other threads write the changes of watched values.
    std::string Take() {
        mOutput.Wait();
        std::string text = mOutput.Peek();
        mOutput.Clear();
        mOutput.Release();
        return text;
    }

    NUtils::NTerminalConnection& Connection() { return mConnection; }
    NUtils::NIoStream& Output() { return mOutput; }
    // Received bytes not taken yet.
    size_t Waiting() const { return mInput.GetSize(); }

private:
    NUtils::NIoStream mOutput;
    NUtils::NIoStream mInput;
    NUtils::NTerminalConnection mConnection;
};

// A terminal tree of its own: a root holding the boolean "on" and the folder "machine", which
// holds the integer "speed" (5, 0 to 10), the real "gain" (0.5, 0 to 2), the text "label"
// ("two words") and the list "mode" (items 10, 20, 30; 10 selected). All registered with master
// ID -1.
struct TerminalTree {
    TerminalTree() {
        on.Init(true, "on");
        speed.Init(5, 0, 10, "speed", true);
        gain.Init(0.5, 0.0, 2.0, "gain");
        label.Init("two words", "label");
        mode.SetName("mode");
        mode.AddItem(new NListItem(0, "ten", 10, true, 0));
        mode.AddItem(new NListItem(0, "twenty", 20, true, 0));
        mode.AddItem(new NListItem(0, "thirty", 30, true, 0));
        root.AddFolder(&machine);
        root.AddObject(new NUtils::NTerminalParam(&on, -1));
        for (NParam* param : {static_cast<NParam*>(&speed), static_cast<NParam*>(&gain),
                              static_cast<NParam*>(&label), static_cast<NParam*>(&mode)}) {
            machine.AddObject(new NUtils::NTerminalParam(param, -1));
        }
    }
    ~TerminalTree() {
        for (NUtils::NTerminalFolder* folder : {&root, &machine}) {
            while (folder->GetObjectCount() > 0) {
                folder->RemoveObject(folder->GetObject(0), true);
            }
        }
    }
    NUtils::NTerminalParam* Wrapper(const std::string& path) {
        return dynamic_cast<NUtils::NTerminalParam*>(root.FindVariable(path));
    }

    NBoolParam on;
    NIntParam speed;
    NDoubleParam gain;
    NStringParam label;
    NListParam mode;
    NUtils::NTerminalFolder root{"root"};
    NUtils::NTerminalFolder machine{"machine"};
};

}  // namespace testsupport
