#pragma once
// The seam between the stand-in machine server library of the machine tests (fakeserver/) and
// the test program that drives it. The library exports every name of the server's interface with
// its exact signature; each export packs its arguments into a FakeCall and hands it to the hooks
// that the test program installs (FakeCorvan_SetHooks), which answer it. So the machine model
// under test loads a real shared library by path and binds it by name, while the test decides
// every answer.

#include <cstdint>

namespace fakeserver {

struct FakeCall {
    const char* name = "";
    int32_t i[5] = {};
    double d[3] = {};
    const char* text = nullptr;
    const void* pointer = nullptr;
};

struct FakeAnswer {
    int32_t i = 0;
    double d = 0.0;
    // Written to the out arguments of the version queries when set.
    bool outValid = false;
    int32_t out[4] = {};
};

class FakeServerHooks {
public:
    virtual FakeAnswer Call(const FakeCall& call) = 0;

protected:
    ~FakeServerHooks() = default;
};

// How an export is called; the library reports the kind of every name it exports, so a test can
// hold the binding's tables against the server's real signatures.
enum class FakeKind : int32_t {
    kMissing = 0,
    kVoid,       // void ()
    kInt,        // int32 ()
    kIntInt,     // int32 (int32)
    kBool,       // uint8 ()
    kDoubleGet,  // double ()
    kDoubleSet,  // void (double)
    kIntSet,     // void (int32)
    kBoolInt,    // uint8 (int32)
    kOther,
};

using SetHooksFunction = void (*)(FakeServerHooks*);
using KindOfFunction = int32_t (*)(const char*);

}  // namespace fakeserver
