/*
 * Turns each trigger into one bar code and a notice to the observers. The constructor starts a
 * thread that first opens and configures the serial port, retrying until it succeeds, and then
 * waits on the trigger semaphore. A taken trigger leads to the PLC's number or to one line from
 * the port, whichever source is selected at that moment. A result passes through Store, which
 * saves it under the mutex before the observers hear of it.
 */
#include "src/machine/parts/NBarCodeReader.h"

#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "src/utils/core/NClock.h"

namespace {
constexpr int32_t kScannerOnMs = 500;
// The PLC source reads the PLC's value once the scanner had its time.
constexpr uint32_t kPlcReadDelayMs = 500;
constexpr uint32_t kByteSleepMs = 2;
constexpr uint32_t kPauseStepMs = 50;
constexpr uint32_t kTriggerPollMs = 200;
constexpr uint32_t kStopTimeOutMs = 10000;
}  // namespace

NBarCodeReader::NBarCodeReader(BnrInterface* link, std::string devicePath)
    : NThread(0, "BarCodeReader"), mLink(link), mDevicePath(std::move(devicePath)) {
    if (mLink != nullptr) {
        mLink->SetTimer(BnrTimer::ScannerOnTime, kScannerOnMs);
    } else {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Unable to obtain BnR interface.");
    }
    // Comes last because the thread may enter Run at once, and by then the timer has been sent.
    // The thread also starts without a link.
    Resume();
}

NBarCodeReader::~NBarCodeReader() {
    Stop();
}

bool NBarCodeReader::Stop() {
    return Terminate(kStopTimeOutMs) == 1;
}

void NBarCodeReader::Trigger() {
    if (mLink != nullptr) {
        mLink->CallAction(BnrAction::TriggerBarcode);
    }
    // The scanner is switched on before the thread is woken, so reading does not begin ahead of
    // the action.
    mTriggers.Release();
}

std::string NBarCodeReader::GetLastBarcode() const {
    const std::lock_guard<std::mutex> lock(mBarcodeLock);
    return mLastBarcode;
}

void NBarCodeReader::SetLastBarcode(std::string barcode) {
    const std::lock_guard<std::mutex> lock(mBarcodeLock);
    mLastBarcode = std::move(barcode);
}

bool NBarCodeReader::Pause(uint32_t ms) const {
    for (uint32_t slept = 0; slept < ms && !IsStopRequested(); slept += kPauseStepMs) {
        // The last step is cut to the remainder: 120 ms is slept as 50, 50 and 20. The loop
        // condition keeps slept below ms, so the unsigned subtraction cannot wrap.
        NUtils::NClock::Sleep(std::min(kPauseStepMs, ms - slept));
    }
    return !IsStopRequested();
}

// Answers the descriptor, which the caller must close, or the negated errno: a missing device
// gives -ENOENT.
int NBarCodeReader::OpenPort() {
    // An existing device only, not shared with another program, reads returning at once.
    const int fd = ::open(mDevicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return -errno;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        return -error;
    }
    termios tty{};
    if (::tcgetattr(fd, &tty) == 0) {
        // 9600 baud, 8 data bits, no parity, one stop bit, and no line discipline: the bytes
        // arrive as the scanner sends them.
        ::cfmakeraw(&tty);
        ::cfsetispeed(&tty, B9600);
        ::cfsetospeed(&tty, B9600);
        // The size bits are a field, so they are cleared before CS8 is set. CLOCAL makes the port
        // ignore the modem control lines.
        tty.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
        tty.c_cflag |= CS8 | CREAD | CLOCAL;
        ::tcsetattr(fd, TCSANOW, &tty);
    }
    return fd;
}

void NBarCodeReader::Run() {
    int fd = -1;
    bool reported = false;
    while (!IsStopRequested()) {
        fd = OpenPort();
        if (fd >= 0) {
            break;
        }
        // Only the first failure is logged; the later retries stay silent.
        if (!reported) {
            reported = true;
            const char* text = std::strerror(-fd);
            if (text != nullptr && *text != '\0') {
                NLog::Write(mLog, NLogCategory::Sys, 1,
                            "Unable to open barcode port Error Code: %d %s", -fd, text);
            } else {
                NLog::Write(mLog, NLogCategory::Sys, 1, "Unable to open barcode port.");
            }
        }
        if (!Pause(kReopenMs)) {
            return;
        }
    }
    // Reached with -1 when a stop was requested before the first attempt to open.
    if (fd < 0) {
        return;
    }
    mPortOpen.store(true);
    while (!IsStopRequested()) {
        // Wake releases the same semaphore to end this wait early, so a taken count may mean a
        // stop and not a trigger.
        if (mTriggers.WaitFor(kTriggerPollMs) != NSemaphore::kTaken || IsStopRequested()) {
            continue;
        }
        NLog::Write(mLog, NLogCategory::Automation, 7, "Barcode started reading");
        if (!mSerialSource.load()) {
            ReadFromPlc();
        } else {
            ReadFromPort(fd);
        }
    }
    mPortOpen.store(false);
    ::close(fd);
}

void NBarCodeReader::ReadFromPlc() {
    if (!Pause(kPlcReadDelayMs)) {
        return;
    }
    // Without a link the value is 0, which is stored and announced as the bar code "0".
    const int32_t value = mLink != nullptr ? mLink->GetBarcode() : 0;
    Store(std::to_string(value));
}

void NBarCodeReader::ReadFromPort(int fd) {
    std::string line;
    bool overflow = false;
    char last = 0;
    // Restarted by each character, so the time-out measures silence and not the length of the
    // whole read. Line ends do not restart it.
    uint32_t since = GetMilliseconds();
    while (!IsStopRequested()) {
        char byte = 0;
        if (::read(fd, &byte, 1) == 1) {
            last = byte;
            if (byte != '\r' && byte != '\n') {
                if (line.size() < kMaxLength) {
                    line.push_back(byte);
                } else {
                    overflow = true;
                }
                // Also runs for characters that are dropped, so an overlong line is consumed up to
                // its end and its tail is not left to start the next read.
                since = GetMilliseconds();
            } else if (!line.empty() || overflow) {
                break;
            }
        }
        if (GetElapsedMilliseconds(since) >= kReadTimeOutMs) {
            break;
        }
        NUtils::NClock::Sleep(kByteSleepMs);
    }
    NLog::Write(mLog, NLogCategory::Automation, 7, "No longer reading barcode data");
    // After a time-out in mid-line the last byte is an ordinary character, so the partial text is
    // not stored.
    const bool ended = last == '\r' || last == '\n';
    if (overflow) {
        NLog::Write(mLog, NLogCategory::Automation, 1, "Barcode longer than %d characters refused",
                    static_cast<int>(kMaxLength));
    } else if (ended && !line.empty()) {
        Store(line);
        return;
    }
    NLog::Write(mLog, NLogCategory::Automation, 7, "No barcode was read");
    // The last bar code keeps its earlier value here; only the notice tells that this read gave
    // nothing.
    SetChanged(true, kNoBarcode);
    Notify(kNoBarcode);
}

void NBarCodeReader::Store(const std::string& barcode) {
    NLog::Write(mLog, NLogCategory::Automation, 7, "Setting Last Barcode: %s", barcode.c_str());
    // Saved before the notice, so an observer that asks for the last bar code gets this one. The
    // mutex is free again when Notify runs.
    SetLastBarcode(barcode);
    SetChanged(true, kBarcodeRead);
    Notify(kBarcodeRead);
}
