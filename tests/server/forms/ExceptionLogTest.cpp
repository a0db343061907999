// The server's exception log: an exception a window's handler meets is written with the stack of
// its throw.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "server/forms/VdlCommon.h"

// Outside any namespace and kept out of line, so that the program's exported names show them.
[[gnu::noinline]] void ExceptionLogThrowsFromDeepInside() {
    throw std::runtime_error("deep inside");
}
[[gnu::noinline]] void ExceptionLogCallsTheThrower() {
    ExceptionLogThrowsFromDeepInside();
}

using namespace Corvan;

TEST(ExceptionLog, TheTraceIsThatOfTheThrowNotOfTheCatch) {
    const std::string path = (std::filesystem::current_path() / "ExceptionLog.txt").string();
    std::filesystem::remove(path);
    SetExceptionLogFile(path);
    GuardHandler("the test's handler", [] { ExceptionLogCallsTheThrower(); });
    // Without a log nothing is written, and nothing is kept of later throws.
    SetExceptionLogFile(std::string());
    GuardHandler("unlogged", [] { ExceptionLogCallsTheThrower(); });

    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("exception in the test's handler: deep inside"), std::string::npos) << text;
    EXPECT_NE(text.find("thrown at:"), std::string::npos) << text;
    EXPECT_NE(text.find("ExceptionLogThrowsFromDeepInside"), std::string::npos)
        << "the frame that threw is in the trace:\n"
        << text;
    EXPECT_EQ(text.find("unlogged"), std::string::npos);
}

// An exception thrown inside the C++ library is logged with the handler's stack, never with the
// stack of an earlier throw whose memory it may reuse.
TEST(ExceptionLog, AnExceptionOfTheLibraryIsLoggedWhereItWasCaught) {
    const std::string path = (std::filesystem::current_path() / "ExceptionLog.txt").string();
    std::filesystem::remove(path);
    SetExceptionLogFile(path);
    GuardHandler("the first handler", [] { ExceptionLogCallsTheThrower(); });
    GuardHandler("the second handler", [] { (void)std::stoi("not a number"); });
    SetExceptionLogFile(std::string());
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t second = text.find("exception in the second handler");
    ASSERT_NE(second, std::string::npos) << text;
    const std::string logged = text.substr(second);
    EXPECT_NE(logged.find("caught at:"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("ExceptionLogThrowsFromDeepInside"), std::string::npos) << logged;
    std::filesystem::remove(path);
}
