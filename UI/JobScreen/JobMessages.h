#pragma once
// The job screen's own messages: everything another thread wants of the job screen, and
// whatever the screen wants done after the event it is handling, arrives as one of these,
// posted to the screen (or sent, for the few that wait for the screen). A message carries its
// number (the application range 0x8000 to 0x803C) and two plain values.

#include <QEvent>
#include <cstdint>

class QObject;

namespace NJobMessage {
inline constexpr uint32_t KeypadKey = 0x8000;
inline constexpr uint32_t RefreshViews = 0x8001;
inline constexpr uint32_t ShowToolScreen = 0x8002;
inline constexpr uint32_t AutomationBarcode = 0x8007;
inline constexpr uint32_t HostStatus = 0x800C;
inline constexpr uint32_t RedrawJob = 0x800D;
inline constexpr uint32_t StartCycle = 0x800E;
inline constexpr uint32_t StopCycle = 0x8010;
inline constexpr uint32_t CyclePaused = 0x8011;
inline constexpr uint32_t CycleComplete = 0x8012;
inline constexpr uint32_t StartAutomation = 0x8013;
inline constexpr uint32_t StopAutomation = 0x8014;
inline constexpr uint32_t CheckWarmup = 0x8018;
inline constexpr uint32_t CycleQuestion = 0x801B;
inline constexpr uint32_t HardwareError = 0x8023;
inline constexpr uint32_t ToggleEye = 0x8028;
inline constexpr uint32_t SelectEye = 0x8032;
inline constexpr uint32_t LoadNextJob = 0x8033;
inline constexpr uint32_t BuildPreviewJob = 0x803C;
// The range of the map; a number in it that has no handler goes to the base form.
inline constexpr uint32_t First = 0x8000;
inline constexpr uint32_t Last = 0x803C;
}  // namespace NJobMessage

class TJobMessageEvent : public QEvent {
public:
    TJobMessageEvent(uint32_t number, uintptr_t wParam, intptr_t lParam)
        : QEvent(EventType()), mNumber(number), mWParam(wParam), mLParam(lParam) {}
    uint32_t GetNumber() const { return mNumber; }
    uintptr_t GetWParam() const { return mWParam; }
    intptr_t GetLParam() const { return mLParam; }
    // The event type, registered with Qt once.
    static QEvent::Type EventType();

private:
    uint32_t mNumber;
    uintptr_t mWParam;
    intptr_t mLParam;
};

// Posts a message to the receiver (nothing without one); safe from any thread.
void PostJobMessage(QObject* receiver, uint32_t number, uintptr_t wParam = 0, intptr_t lParam = 0);
// Sends a message: handled before this returns. From the receiver's thread it is handled at
// once; from another thread the caller waits until the receiver's thread has handled it.
void SendJobMessage(QObject* receiver, uint32_t number, uintptr_t wParam = 0, intptr_t lParam = 0);
