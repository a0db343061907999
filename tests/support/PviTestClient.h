/*
 * Turns the callback-based PVI requests into blocking calls. Each waiting form takes a fresh slot,
 * passes the slot's address to the library as the user word and sleeps on a condition variable
 * until the callback has filled it; events go by the same route into one of two sinks. One mutex
 * covers slots and sinks. Calls build on each other: initialise first, then connect the object
 * tree, then create variables, since the variables' paths lie below the CPU object and later reads
 * and writes look up the link ids stored at creation.
 */
#pragma once
// A PVI client for tests and benchmarks: loads libpvicom by absolute path as the server does,
// and offers waiting forms of its asynchronous requests, the object tree and the variables as
// the server creates them, and the request handshake. Callbacks run on libpvicom's thread and
// only store the answer.

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/pvi/PviCom.h"

namespace testsupport {

class PviTestClient {
public:
    // What a waiting form returns. A request that was refused at once or timed out has arrived
    // false while error keeps its initial 0, so an error of 0 means success only together with
    // arrived.
    struct Answer {
        bool arrived = false;
        int32_t result = 0;  // the request's immediate result
        int32_t type = 0;
        int32_t code = 0;
        int32_t error = 0;
        uint32_t link = 0;
        std::vector<uint8_t> data;
    };
    // One stored callback of an event. The param is the user word the callback got, which here is
    // the address of the sink that recorded it.
    struct Event {
        int32_t code = 0;
        int32_t error = 0;
        uintptr_t param = 0;
        std::vector<uint8_t> data;
    };

    // A failed load only ends the constructor early with every function pointer still null;
    // callers find out through Loaded().
    explicit PviTestClient(const std::string& library = TARVO_PVICOM_PATH) {
        // RTLD_NOW makes unresolved symbols fail here and not in the middle of a test; RTLD_LOCAL
        // keeps the library's symbols out of the lookup for libraries loaded later.
        mHandle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (mHandle == nullptr)
            return;
// The left side is the member pointer, while ::name is the function declared in the header. That
// one is used only inside decltype, which is not evaluated, so the program needs no link-time
// reference to the library.
#define TARVO_PVI_RESOLVE(name) name = reinterpret_cast<decltype(&::name)>(::dlsym(mHandle, #name))
        TARVO_PVI_RESOLVE(PviInitialize);
        TARVO_PVI_RESOLVE(PviSetGlobEventMsg);
        TARVO_PVI_RESOLVE(PviDeinitialize);
        TARVO_PVI_RESOLVE(PviCreateRequest);
        TARVO_PVI_RESOLVE(PviLinkRequest);
        TARVO_PVI_RESOLVE(PviDeleteRequest);
        TARVO_PVI_RESOLVE(PviUnlinkRequest);
        TARVO_PVI_RESOLVE(PviReadRequest);
        TARVO_PVI_RESOLVE(PviWriteRequest);
        TARVO_PVI_RESOLVE(PviRead);
        TARVO_PVI_RESOLVE(PviGetResponseInfo);
        TARVO_PVI_RESOLVE(PviCreateResponse);
        TARVO_PVI_RESOLVE(PviLinkResponse);
        TARVO_PVI_RESOLVE(PviReadResponse);
        TARVO_PVI_RESOLVE(PviWriteResponse);
        TARVO_PVI_RESOLVE(PviDeleteResponse);
        TARVO_PVI_RESOLVE(PviUnlinkResponse);
#undef TARVO_PVI_RESOLVE
    }

    // Must deinitialise in the body: the slots, sinks and mutex that callbacks write to are
    // destroyed right after it. mInitialised keeps this from running a second time after an
    // explicit Deinitialize().
    ~PviTestClient() {
        if (PviDeinitialize != nullptr && mInitialised)
            PviDeinitialize();
        // The library stays loaded, as in the server: its thread has ended, nothing refers to it.
    }
    // Slots and sinks hold a raw pointer to this object, and the library holds the addresses of
    // the sinks, so a copy would point back into the original.
    PviTestClient(const PviTestClient&) = delete;
    PviTestClient& operator=(const PviTestClient&) = delete;

    // Ask this before Initialize(), which calls through its pointer without a check.
    bool Loaded() const {
        return mHandle != nullptr && PviUnlinkResponse != nullptr;
    }
    void* LibraryHandle() const {
        return mHandle;
    }

    // PviInitialize and the three global events.
    int32_t Initialize(const std::string& initText, int32_t connectTimeout = 30) {
        const int32_t result = PviInitialize(connectTimeout, 0, initText.c_str(), nullptr);
        if (result != 0)
            return result;
        // Set before the events are registered, so that a failed registration, though it returns
        // an error, still leads to PviDeinitialize later.
        mInitialised = true;
        for (int32_t event : {240, 241, 242}) {
            const int32_t registered = PviSetGlobEventMsg(event, &OnEvent, PVI_MODE_CALLBACK,
                                                          reinterpret_cast<uintptr_t>(&mGlobal));
            if (registered != 0)
                return registered;
        }
        return 0;
    }
    // Does nothing when not initialised. The stored CPU link and variable links are kept, so the
    // handles they return afterwards belong to the ended session.
    void Deinitialize() {
        if (mInitialised)
            PviDeinitialize();
        mInitialised = false;
    }

    // Waits (real time) until `count` events of a code have arrived on the global sink.
    bool WaitForEvent(int32_t code, int timeoutMs, int count = 1) {
        return mGlobal.WaitFor(code, timeoutMs, count);
    }
    int EventCount(int32_t code) {
        return mGlobal.Count(code);
    }
    // Events of data-change subscriptions made with Variable(..., true).
    bool WaitForDataEvent(int timeoutMs, int count) {
        return mData.WaitFor(11, timeoutMs, count);
    }
    std::vector<Event> DataEvents() {
        return mData.All();
    }

    // With changeEvents the object's events go to mData, apart from the global ones in mGlobal.
    // Without it the event callback is null, and the sink address passed beside it has no callback
    // to receive it.
    Answer Create(const std::string& path, int32_t type, const std::string& objectDescription,
                  const std::string& linkDescription, bool changeEvents = false,
                  int timeoutMs = 10000) {
        auto slot = NewSlot();
        const int32_t result = PviCreateRequest(
            path.c_str(), type, objectDescription.c_str(), changeEvents ? &OnEvent : nullptr,
            PVI_MODE_CALLBACK, reinterpret_cast<uintptr_t>(&mData), linkDescription.c_str(),
            &OnAnswer, PVI_MODE_CALLBACK, reinterpret_cast<uintptr_t>(slot));
        return Wait(slot, result, timeoutMs);
    }
    Answer Link(const std::string& path, int timeoutMs = 10000) {
        auto slot = NewSlot();
        const int32_t result =
            PviLinkRequest(path.c_str(), nullptr, PVI_MODE_CALLBACK, 0, "EV=", &OnAnswer,
                           PVI_MODE_CALLBACK, reinterpret_cast<uintptr_t>(slot));
        return Wait(slot, result, timeoutMs);
    }
    // Works by path and leaves mVariables alone, so VariableHandle() goes on returning the link id
    // of a deleted variable.
    Answer Delete(const std::string& path, int timeoutMs = 10000) {
        auto slot = NewSlot();
        const int32_t result = PviDeleteRequest(path.c_str(), &OnAnswer, PVI_MODE_CALLBACK,
                                                reinterpret_cast<uintptr_t>(slot));
        return Wait(slot, result, timeoutMs);
    }
    Answer Read(uint32_t link, int32_t access, int timeoutMs = 10000) {
        auto slot = NewSlot();
        const int32_t result = PviReadRequest(link, access, &OnAnswer, PVI_MODE_CALLBACK,
                                              reinterpret_cast<uintptr_t>(slot));
        return Wait(slot, result, timeoutMs);
    }
    Answer Write(uint32_t link, int32_t access, const std::vector<uint8_t>& data,
                 int timeoutMs = 10000) {
        auto slot = NewSlot();
        const int32_t result =
            PviWriteRequest(link, access, data.data(), static_cast<int32_t>(data.size()), &OnAnswer,
                            PVI_MODE_CALLBACK, reinterpret_cast<uintptr_t>(slot));
        return Wait(slot, result, timeoutMs);
    }

    // The object tree of the server's defaults; answers false when a step failed.
    static constexpr const char* kCpuPath = "@/Pvi/LNINA2/Tarvo/PLC1/CPU";
    // Creates from the outside in, each path extending the one before, and stops at the first step
    // that reports an error. Variable() relies on the CPU object made last.
    bool ConnectTree() {
        if (Link("@/Pvi").error != 0)
            return false;
        if (Create("@/Pvi/LNINA2", 1, "CD=LNINA2", "EV=").error != 0 ||
            Create("@/Pvi/LNINA2/Tarvo", 2, "CD=\"/IF=Tcpip /LOPO=11159 /SA=2\"", "EV=").error !=
                0 ||
            Create("@/Pvi/LNINA2/Tarvo/PLC1", 3, "CD=\"PLC1\"", "EV=").error != 0)
            return false;
        const Answer cpu =
            Create(kCpuPath, 4,
                   "CD=\"/DAIP=127.0.0.1 /REPO=11159 /RT=1000 /CKDA=0 /ANSL=1 /TA=i386\"", "EV=ep");
        mCpu = cpu.link;
        return cpu.error == 0 && cpu.link != 0;
    }
    uint32_t Cpu() const {
        return mCpu;
    }

    // A variable created as the server creates it; 0 when the create failed.
    uint32_t Variable(const std::string& name, int count, const std::string& type,
                      bool changeEvents = false, int refresh = -1) {
        const std::string object =
            "CD=\"" + name + "\" AT=rw RF=" + std::to_string(refresh) + " HY=0";
        // "VT=<type> VN=<count> {members}", the count only for arrays.
        std::string typeDescription = type;
        // The count goes right after the type word, ahead of any member list. With count 256,
        // "VT=i32" has no blank and becomes "VT=i32 VN=256"; "VT=struct {.Status VT=i32}" is split
        // at its first blank, position 9, and becomes "VT=struct VN=256 {.Status VT=i32}".
        if (count != 1) {
            const size_t blank = type.find(' ');
            const std::string vn = " VN=" + std::to_string(count);
            typeDescription = blank == std::string::npos
                                  ? type + vn
                                  : type.substr(0, blank) + vn + type.substr(blank);
        }
        const std::string link =
            std::string("EV=") + (changeEvents ? "ed" : "e") + " LT=prc " + typeDescription;
        const Answer answer =
            Create(std::string(kCpuPath) + "/" + name, 7, object, link, changeEvents);
        if (answer.error != 0)
            return 0;
        // Creating the same name again replaces the earlier link id; a create that reports an
        // error leaves the map as it was.
        mVariables[name] = answer.link;
        return answer.link;
    }
    // Gives 0 for a name not created through Variable(); the read and write helpers pass that 0 on
    // as the link.
    uint32_t VariableHandle(const std::string& name) const {
        const auto found = mVariables.find(name);
        return found == mVariables.end() ? 0 : found->second;
    }
    // The seventeen variables with their default counts.
    bool CreateAllVariables() {
        const struct {
            const char* name;
            int count;
            const char* type;
        } kVariables[] = {
            {"BRRequestSync", 1, "VT=i32"},
            {"BRRequest", 1, "VT=struct {.Request VT=i32} {.Param1 VT=i32} {.Param2 VT=f64}"},
            {"BRRequestStatus", 256, "VT=struct {.Status VT=i32} {.Result VT=i32}"},
            {"BRConfig", 256, "VT=i32"},
            {"BRTimer", 256, "VT=i32"},
            {"BRWatchDogTimer", 1, "VT=boolean"},
            {"BRInfo", 256, "VT=i32"},
            {"BRInput", 256, "VT=boolean"},
            {"BROutput", 256, "VT=boolean"},
            {"BRAnalogIn", 4, "VT=f64"},
            {"BRAnalogOut", 4, "VT=f64"},
            {"BRAchsenInfo", 16, "VT=struct"},
            {"BRErrorSync", 1, "VT=i32"},
            {"BRError", 1, "VT=struct"},
            {"BRProbeConfig", 64, "VT=f64"},
            {"BRAxesConfig", 64, "VT=i32"},
            {"BRToolConfig", 64, "VT=f64"},
        };
        // Stops at the first variable that fails; those before it stay created and in the map.
        for (const auto& v : kVariables) {
            if (Variable(v.name, v.count, v.type) == 0)
                return false;
        }
        return true;
    }

    // Reads a variable whole; empty on failure.
    std::vector<uint8_t> ReadVariable(const std::string& name) {
        const Answer answer = Read(VariableHandle(name), 11);
        return answer.arrived && answer.error == 0 ? answer.data : std::vector<uint8_t>{};
    }
    // Returns -1 when no answer came, whether the request was refused at once or timed out;
    // otherwise the error from the answer, 0 for success.
    int32_t WriteVariable(const std::string& name, const std::vector<uint8_t>& data) {
        const Answer answer = Write(VariableHandle(name), 11, data);
        return answer.arrived ? answer.error : -1;
    }
    // INT32_MIN marks a failed read or an index past the end, so a stored INT32_MIN looks the
    // same. Index 3 needs at least 16 bytes and reads bytes 12 to 15.
    int32_t ReadI32(const std::string& name, int index) {
        const std::vector<uint8_t> data = ReadVariable(name);
        if (data.size() < static_cast<size_t>(index + 1) * 4)
            return INT32_MIN;
        int32_t value = 0;
        std::memcpy(&value, data.data() + index * 4, 4);
        return value;
    }
    int32_t WriteI32(const std::string& name, int32_t value) {
        std::vector<uint8_t> data(4);
        std::memcpy(data.data(), &value, 4);
        return WriteVariable(name, data);
    }
    // {Status, Result} of a request code.
    std::pair<int32_t, int32_t> RequestStatus(int code) {
        const std::vector<uint8_t> data = ReadVariable("BRRequestStatus");
        // Entries are 8 bytes, status first. Code 3 needs at least 32 bytes: status at offset 24,
        // result at 28. A failed read comes back empty and ends here too.
        if (data.size() < static_cast<size_t>(code + 1) * 8)
            return {INT32_MIN, INT32_MIN};
        int32_t status = 0;
        int32_t result = 0;
        std::memcpy(&status, data.data() + code * 8, 4);
        std::memcpy(&result, data.data() + code * 8 + 4, 4);
        return {status, result};
    }

    // The request handshake as the server runs it: 0 taken, 1 refused, -1 no answer in time.
    int SendRequest(int32_t code, int32_t p1 = 0, double p2 = 0.0, const std::string& p3 = "",
                    int32_t p4 = 0, double p5 = 0.0, int timeoutMs = 5000) {
        // The record is packed without padding, so it is filled by offset and not through a
        // struct: code at 0, p1 at 4, p2 at 8, the text length at 16, 13 text bytes at 17 to 29,
        // p4 at 30 and p5 at 34 to 41, 42 bytes in all.
        std::vector<uint8_t> record(42, 0);
        std::memcpy(record.data(), &code, 4);
        std::memcpy(record.data() + 4, &p1, 4);
        std::memcpy(record.data() + 8, &p2, 8);
        // Longer text is cut to 13 bytes, or it would run into p4 at offset 30. Shorter text
        // leaves zeros behind it.
        const size_t length = std::min<size_t>(p3.size(), 13);
        record[16] = static_cast<uint8_t>(length);
        std::memcpy(record.data() + 17, p3.data(), length);
        std::memcpy(record.data() + 30, &p4, 4);
        std::memcpy(record.data() + 34, &p5, 8);
        // The record must be written before the sync value 2 announces it; the short-circuit also
        // keeps a failed record write from being announced.
        if (WriteVariable("BRRequest", record) != 0 || WriteI32("BRRequestSync", 2) != 0)
            return -1;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // There is no sleep because each read already blocks until its answer. The deadline is
        // checked only between reads, so a slow read can overrun timeoutMs. A failed read gives
        // INT32_MIN, which is neither 0 nor 1, and polling goes on.
        while (std::chrono::steady_clock::now() < deadline) {
            const int32_t sync = ReadI32("BRRequestSync", 0);
            if (sync == 0 || sync == 1)
                return sync;
        }
        return -1;
    }

    // Inside the class these members hide the header's functions of the same names, so an
    // unqualified call goes through the loaded library. They are null until the constructor
    // resolves them.
    decltype(&::PviInitialize) PviInitialize = nullptr;
    decltype(&::PviSetGlobEventMsg) PviSetGlobEventMsg = nullptr;
    decltype(&::PviDeinitialize) PviDeinitialize = nullptr;
    decltype(&::PviCreateRequest) PviCreateRequest = nullptr;
    decltype(&::PviLinkRequest) PviLinkRequest = nullptr;
    decltype(&::PviDeleteRequest) PviDeleteRequest = nullptr;
    decltype(&::PviUnlinkRequest) PviUnlinkRequest = nullptr;
    decltype(&::PviReadRequest) PviReadRequest = nullptr;
    decltype(&::PviWriteRequest) PviWriteRequest = nullptr;
    decltype(&::PviRead) PviRead = nullptr;
    decltype(&::PviGetResponseInfo) PviGetResponseInfo = nullptr;
    decltype(&::PviCreateResponse) PviCreateResponse = nullptr;
    decltype(&::PviLinkResponse) PviLinkResponse = nullptr;
    decltype(&::PviReadResponse) PviReadResponse = nullptr;
    decltype(&::PviWriteResponse) PviWriteResponse = nullptr;
    decltype(&::PviDeleteResponse) PviDeleteResponse = nullptr;
    decltype(&::PviUnlinkResponse) PviUnlinkResponse = nullptr;

private:
    // Its address travels through the library as the user word; owner lets the static callback
    // reach the mutex and the signal.
    struct Slot {
        PviTestClient* owner = nullptr;
        Answer answer;
    };
    struct EventSink {
        PviTestClient* owner = nullptr;
        std::vector<Event> events;
        // Counts all events since construction, as none are ever removed. After one event has
        // come, waiting for count 1 again returns at once; to wait for a further one, pass the
        // current count plus one.
        bool WaitFor(int32_t code, int timeoutMs, int count) {
            std::unique_lock<std::mutex> lock(owner->mLock);
            return owner->mSignal.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                           [&] { return CountLocked(code) >= count; });
        }
        int Count(int32_t code) {
            std::lock_guard<std::mutex> lock(owner->mLock);
            return CountLocked(code);
        }
        // The caller must hold mLock. The wait predicate runs with it held, and calling Count()
        // there would lock a non-recursive mutex twice.
        int CountLocked(int32_t code) const {
            int n = 0;
            for (const Event& e : events)
                n += e.code == code ? 1 : 0;
            return n;
        }
        std::vector<Event> All() {
            std::lock_guard<std::mutex> lock(owner->mLock);
            return events;
        }
    };

    // Slots are kept until the client is destroyed, even after a timeout, because a late answer
    // still writes through the slot's address. Each is allocated on its own, so that address holds
    // as the queue grows.
    Slot* NewSlot() {
        std::lock_guard<std::mutex> lock(mLock);
        mSlots.push_back(std::make_unique<Slot>());
        mSlots.back()->owner = this;
        return mSlots.back().get();
    }

    // The request's immediate result is stored under the lock: the answer may already be in.
    Answer Wait(Slot* slot, int32_t result, int timeoutMs) {
        std::unique_lock<std::mutex> lock(mLock);
        slot->answer.result = result;
        // A nonzero immediate result counts as a refusal, so there is no waiting for an answer.
        if (result != 0)
            return slot->answer;
        mSignal.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [&] { return slot->answer.arrived; });
        return slot->answer;
    }

    // Reads an answer the way the server does: its information, then the matching response.
    static Answer Take(PviTestClient& client, uintptr_t answer) {
        Answer a;
        uint8_t info[20] = {};
        uint32_t link = 0;
        if (client.PviGetResponseInfo(answer, &link, nullptr, info, 20) != 0)
            return a;
        // The information is five 32-bit values in 20 bytes. Field 1 is read from offset 4, field
        // 4 from offset 16; memcpy avoids any demand on the byte buffer's alignment.
        auto field = [&](int i) {
            int32_t v = 0;
            std::memcpy(&v, info + i * 4, 4);
            return v;
        };
        a.type = field(1);
        a.code = field(2);
        a.error = field(3);
        a.link = link;
        const int32_t length = field(4);
        // Sized before the switch, since the read response copies into this buffer; a negative
        // length gives an empty one.
        a.data.assign(static_cast<size_t>(std::max(0, length)), 0);
        switch (a.type) {
            case 4:
                client.PviCreateResponse(answer, &a.link);
                break;
            case 6:
                client.PviLinkResponse(answer, &a.link);
                break;
            case 1:
            case 2:
                client.PviReadResponse(answer, a.data.data(), length);
                break;
            case 3:
                client.PviWriteResponse(answer);
                break;
            case 5:
                client.PviDeleteResponse(answer);
                break;
            case 8:
                client.PviUnlinkResponse(answer);
                break;
            default:
                break;
        }
        // Reached for types without a response call too. Only the early return above leaves
        // arrived false, and then a waiting request sleeps on until its timeout.
        a.arrived = true;
        return a;
    }

    static void OnAnswer(uintptr_t answer, uintptr_t user) {
        auto* slot = reinterpret_cast<Slot*>(user);
        // The library is called before the lock is taken, so mLock is never held during a response
        // call and guards only the hand-over.
        Answer taken = Take(*slot->owner, answer);
        std::lock_guard<std::mutex> lock(slot->owner->mLock);
        taken.result = 0;  // a request with an answer was accepted
        slot->answer = std::move(taken);
        slot->owner->mSignal.notify_all();
    }

    // Serves both sinks; the user word given at registration decides which one records the event.
    static void OnEvent(uintptr_t answer, uintptr_t user) {
        auto* sink = reinterpret_cast<EventSink*>(user);
        Answer taken = Take(*sink->owner, answer);
        std::lock_guard<std::mutex> lock(sink->owner->mLock);
        sink->events.push_back({taken.code, taken.error, user, std::move(taken.data)});
        sink->owner->mSignal.notify_all();
    }

    void* mHandle = nullptr;
    bool mInitialised = false;
    uint32_t mCpu = 0;
    std::map<std::string, uint32_t> mVariables;
    // guards the slots' answers and the sinks' events
    std::mutex mLock;
    std::condition_variable mSignal;
    std::deque<std::unique_ptr<Slot>> mSlots;
    EventSink mGlobal{this, {}};
    EventSink mData{this, {}};
};

}  // namespace testsupport
