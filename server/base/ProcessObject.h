#pragma once
// An object the server's threads share for as long as the library's code is mapped: built on
// first use in the library's own static storage and never destroyed, so that a thread still
// running while the library ends (at the program's exit) finds it whole, and so that nothing of
// it is left on the heap once the library is unloaded. Whatever the object itself puts on the
// heap, its owner gives back when the runtime ends (hooks removed, PVI library unbound, named
// objects forgotten).

#include <new>

namespace Corvan {

template <typename T>
class TProcessObject {
public:
    TProcessObject() { ::new (static_cast<void*>(&mValue)) T(); }
    // Never destroys the object: see above.
    ~TProcessObject() {}
    TProcessObject(const TProcessObject&) = delete;
    TProcessObject& operator=(const TProcessObject&) = delete;

    T& Get() { return mValue; }

private:
    union {
        T mValue;
    };
};

}  // namespace Corvan
