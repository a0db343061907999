// The stack of a throw is matched only to the exception it was taken for: an exception thrown
// inside the C++ library (not traced) gets none, though the allocator may place it where an
// earlier, traced one lay; a traced exception kept and rethrown still has its own.

#include "server/base/ThrowTrace.h"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

[[gnu::noinline]] void ThrowTraceTestThrower() {
    throw std::runtime_error("traced");
}

namespace {

TEST(ThrowTrace, AnExceptionOfTheLibraryGetsNoOtherThrowsStack) {
    Corvan::SetThrowTracing(true);
    std::exception_ptr kept;
    for (int round = 0; round < 3; ++round) {
        try {
            ThrowTraceTestThrower();
        } catch (const std::exception& e) {
            EXPECT_FALSE(Corvan::ThrowTraceOf(e).empty());
        }
        // Thrown inside the library, where the traced exception's memory may be reused.
        try {
            (void)std::stoi("not a number");
        } catch (const std::exception& e) {
            EXPECT_TRUE(Corvan::ThrowTraceOf(e).empty()) << round;
        }
        try {
            (void)std::vector<int>().at(3);
        } catch (const std::exception& e) {
            EXPECT_TRUE(Corvan::ThrowTraceOf(e).empty()) << round;
        }
    }
    // A traced exception kept past its handler and rethrown keeps its stack.
    try {
        ThrowTraceTestThrower();
    } catch (...) {
        kept = std::current_exception();
    }
    try {
        std::rethrow_exception(kept);
    } catch (const std::exception& e) {
        EXPECT_FALSE(Corvan::ThrowTraceOf(e).empty());
    }
    kept = nullptr;
    Corvan::SetThrowTracing(false);
}

}  // namespace
