#pragma once
// The loader's bar-code reader: reads the job ticket's bar code on the tray in front of the arm.
// Each trigger switches the scanner on through the PLC and then either reads one line from the
// scanner's serial port or, in a cell driven by the automation controller, takes the number the
// PLC read. The result becomes the last bar code; observers learn 3011 (read) or 3012 (nothing
// read) on the reader's thread "BarCodeReader".
//
// Triggers are counted by a semaphore with at most one pending. A line is at most 79 characters;
// a longer one is refused whole (a cut bar code would name another job). Stop (also run by the
// destructor) ends the thread and joins it.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "src/machine/BnrInterface.h"
#include "src/machine/parts/NLoaderParts.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NObserver.h"
#include "src/utils/core/NSemaphore.h"
#include "src/utils/core/NThread.h"

class NBarCodeReader : public NObservable, public NThread, public NBarcodePart {
public:
    static constexpr NHint kBarcodeRead = 3011;
    static constexpr NHint kNoBarcode = 3012;
    static constexpr size_t kMaxLength = 79;
    static constexpr uint32_t kReadTimeOutMs = 3000;
    static constexpr uint32_t kReopenMs = 30000;
    // The scanner's port when the settings name none.
    static constexpr const char* kDefaultDevice = "/dev/ttyS0";

    // Starts the thread at once; it opens the port before anything else.
    NBarCodeReader(BnrInterface* link, std::string devicePath = kDefaultDevice);
    ~NBarCodeReader() override;

    void Trigger() override;
    NObservable& GetNotices() override { return *this; }
    std::string GetLastBarcode() const;
    void SetLastBarcode(std::string barcode);
    // True (the default): the serial scanner; false: the PLC's bar-code value.
    void SetSerialSource(bool serial) { mSerialSource.store(serial); }
    bool IsSerialSource() const { return mSerialSource.load(); }
    // Whether the port is open (the thread retries every 30 s until it is).
    bool IsPortOpen() const { return mPortOpen.load(); }
    // Ends the thread and joins it; answers whether it ended in time.
    bool Stop();

protected:
    void Run() override;
    void Wake() override { mTriggers.Release(); }

private:
    int OpenPort();
    // Sleeps in short steps; answers false once a stop is requested.
    bool Pause(uint32_t ms) const;
    void ReadFromPlc();
    void ReadFromPort(int fd);
    void Store(const std::string& barcode);

    BnrInterface* const mLink;
    NLogSource mLog{"NBarCodeReader"};
    const std::string mDevicePath;
    NSemaphore mTriggers{"BarcodeWait", 0, 1};
    std::atomic<bool> mSerialSource{true};
    std::atomic<bool> mPortOpen{false};
    // guards mLastBarcode
    mutable std::mutex mBarcodeLock;
    std::string mLastBarcode;
};
