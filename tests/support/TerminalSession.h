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
#include "support/TerminalTree.h"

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

}  // namespace testsupport
