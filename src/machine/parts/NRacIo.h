#pragma once
// The edger's link to the controller of an automation cell (a robot cell that feeds several
// machines), through librac, the controller's client library. The library is loaded from an
// absolute path and its thirteen functions are bound by name; parameters are exchanged by path
// ("/io/..." for inputs and outputs, "/cycle/..." for the cell's and the edger's cycles).
//
// The link carries the controller's commands for the loader hardware to the automation system's
// parts and to the server link, checking every value before it drives anything; publishes the
// edger's inputs every 100 ms from its thread "NRacIo"; keeps the last command and status values
// the controller wrote for the machine and the cycles; and offers typed sends.
//
// Threads: its own thread publishes; librac's receive thread runs the watch callbacks (which
// store values and drive the loader parts); callers' threads send and poll commands. Numbers and
// flags are atomics, the strings are guarded by one lock. One link exists at a time (the
// library's callbacks carry only an identifier and a value).

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "src/machine/BnrInterface.h"
#include "src/machine/parts/NCellLink.h"
#include "src/machine/parts/NPart.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NThread.h"

class NAutomationSystem;

// Where the link finds the controller and its client library.
struct NRacIoSettings {
    // The cell controller's address on the machine's network (used unless the machine runs
    // without the server library, when the controller is looked for on the local host).
    static constexpr const char* kDefaultControllerAddress = "192.168.100.10";
    static constexpr const char* kDefaultPort = "5512";
    static constexpr const char* kLibraryFileName = "librac.so";
    static constexpr uint32_t kDefaultConnectTimeOutMs = 60000;

    std::string controllerAddress = kDefaultControllerAddress;
    std::string port = kDefaultPort;
    // Absolute; a relative path is refused (the link then never connects). Empty: the library
    // beside the running program.
    std::string libraryPath;
    // How long the thread waits for the connection before it gives up and reports it.
    uint32_t connectTimeOutMs = kDefaultConnectTimeOutMs;
};

class NRacIo : public NPart, public NThread, public NCellLink {
public:
    // Parameter identifiers of the watched paths.
    enum Id : unsigned {
        kResetTraysSensedCounters = 0,
        kBeltDirection,
        kStopBelt,
        kStopper1Raised,
        kStopper2Raised,
        kStopper3Raised,
        kInletStopperRaised,
        kMaxTraysStopper1,
        kMaxTraysStopper2,
        kMaxTraysStopper3,
        kMaxTraysInlet,  // 10
        kGripperAir0,
        kGripperVacuum0,
        kGripperAir1,
        kGripperVacuum1,
        kLockThreeCupGripper,
        kLockRotaryGripper,
        kLisMotorBrake,
        kTriggerBarcode,
        kMainCycleState,
        kEdgerCommandId,  // 20
        kEdgerNewCommand,
        kEdgerIntParameterA,
        kEdgerDoubleParameterA,
        kEdgerStringParameterA,
        kJobDataCommandId,
        kJobDataNewCommand,
        kJobDataStringParameterA,
        kIdCount
    };
    // The largest number of trays a stopper may be told to pass.
    static constexpr int kMaxTraysToPass = 10;
    static constexpr int32_t kResetCellCommand = 9998;

    // Starts the thread. The automation system may be null (automation not installed).
    NRacIo(BnrInterface* link, NAutomationSystem* automation, NRacIoSettings settings = {});
    // Requests the stop and joins the thread, however long the library takes to close.
    ~NRacIo() override;

    static std::string DefaultLibraryPath();
    // The path of a watched parameter.
    static const char* GetPath(unsigned id);

    void SendBool(const char* path, bool value) override;
    void SendInt(const char* path, int value) override;
    void SendDouble(const char* path, double value) override;
    void SendString(const char* path, std::string value) override;

    bool IsEdgerCommand(int command) const override;
    void AcknowledgeEdgerCommand() override;
    bool IsJobDataCommand(int command) const override;
    void AcknowledgeJobDataCommand() override;
    bool IsConnected() const override { return mConnected.load(); }
    // The controller was not reached within the connection time-out; the thread has ended.
    bool HasConnectionFailed() const { return mConnectionFailed.load(); }
    // The thread ends within one pass of its loop.
    void RequestStop();

    std::string GetMainCycleState() const;
    int GetEdgerCommandId() const override { return mEdgerCommandId.load(); }
    int GetEdgerIntParameterA() const override { return mEdgerIntParameterA.load(); }
    double GetEdgerDoubleParameterA() const override { return mEdgerDoubleParameterA.load(); }
    std::string GetEdgerStringParameterA() const override;
    int GetJobDataCommandId() const override { return mJobDataCommandId.load(); }
    std::string GetJobDataStringParameterA() const override;

    // The reset of the cell at the machine's start: when the main cycle last reported
    // "WAIT_FOR_RESET" or "READY", send the reset command, wait for the cell to leave
    // "WAIT_FOR_RESET" and to report "READY" (or "WAIT_FOR_RESET") again, then close the
    // automation door if it is open. Every wait is bounded by the time-out; answers false when
    // the cell did not answer in time (logged).
    bool ResetAutomationCell(uint32_t timeOutMs);

    // The link is not a unit that powers or moves.
    void PowerOn() override {}
    void PowerOff() override {}
    void Enable() override {}
    void Disable() override {}
    void Start() override {}
    void Stop() override {}
    void Reset() override {}

protected:
    void Run() override;

private:
    struct Library;

    static void OnBool(unsigned id, bool value);
    static void OnInt(unsigned id, int value);
    static void OnDouble(unsigned id, double value);
    static void OnString(unsigned id, const char* value);
    void HandleBool(unsigned id, bool value);
    void HandleInt(unsigned id, int value);
    void HandleDouble(unsigned id, double value);
    void HandleString(unsigned id, const char* value);
    // The automation system for a loader command, or null (logged) when there is none.
    NAutomationSystem* Loader(const char* command) const;

    bool Bind();
    // Watches a parameter with the callback of its type, or declares it (no callback).
    void Watch(const char* path, int type, unsigned id, bool withCallback);
    void Subscribe();
    void SendInitialValues();
    void Publish();
    void Unbind();
    bool IsOffline() const { return mLink == nullptr || !mLink->IsLoaded(); }

    NLogSource mLog{"RacIO"};
    BnrInterface* const mLink;
    NAutomationSystem* const mAutomation;
    const NRacIoSettings mSettings;
    // The library and its functions: written by the thread before it subscribes and cleared by
    // it after ShutDownDll (which joins the library's threads, so no callback runs then); the
    // callers' sends read them under mLibraryLock.
    std::unique_ptr<Library> mLibrary;
    mutable std::mutex mLibraryLock;
    std::atomic<bool> mConnected{false};
    std::atomic<bool> mConnectionFailed{false};

    std::atomic<int> mEdgerCommandId{0};
    std::atomic<bool> mEdgerNewCommand{false};
    std::atomic<int> mEdgerIntParameterA{0};
    std::atomic<double> mEdgerDoubleParameterA{0.0};
    std::atomic<int> mJobDataCommandId{0};
    std::atomic<bool> mJobDataNewCommand{false};
    // guards the three strings below
    mutable std::mutex mTextLock;
    std::string mMainCycleState;
    std::string mEdgerStringParameterA;
    std::string mJobDataStringParameterA;
};
