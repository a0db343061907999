#pragma once
// Two small parts of the operator panel. The start button tells its observers of every press and
// release. The tower lights drive the signal tower's RED, YELLOW and GREEN lights, each off, on
// or blinking, and send their combined code to the PLC as one request.

#include <atomic>
#include <mutex>

#include "src/machine/parts/NCycleParts.h"
#include "src/machine/parts/NLinkedPart.h"

class NStartButton : public NLinkedPart {
public:
    // Without a link the button is left in its error state; nothing is thrown.
    explicit NStartButton(BnrInterface* link);
    ~NStartButton() override { Unwatch(); }

    bool IsPressed() const { return mPressed.load(); }

    // The flags notify every time, changed or not.
    void PowerOn() override { SetFlagAndNotify(true, true); }
    void PowerOff() override { SetFlagAndNotify(true, false); }
    void Enable() override { SetFlagAndNotify(false, true); }
    void Disable() override { SetFlagAndNotify(false, false); }
    void Start() override;
    void Stop() override;
    void Update(NObservable* source, NHint hint) override;

private:
    void SetFlagAndNotify(bool power, bool value);

    // The cached PLC state IsStartPressed, written by the polling thread.
    std::atomic<bool> mPressed{false};
};

class NTowerLights : public NPart, public NLightsPart {
public:
    // RED, YELLOW and GREEN come from NLightsPart.
    // The PLC request that takes the light code.
    static constexpr int32_t kLightsRequest = 126;

    explicit NTowerLights(BnrInterface* link);

    void SetLight(int32_t index, bool on, bool blinking) override;
    // Acts only while the part is operable and the index names a light.
    void LightOn(int32_t index, bool blinking);
    void LightOff(int32_t index);
    // All three lights get both values; acts in any state.
    void SetAll(bool on, bool blinking) override;
    bool IsBlinking(int32_t index) const override;
    bool IsOn(int32_t index) const override;
    // The code of the lights as the PLC takes it: per light 1, 4, 16 on, 2, 8, 32 blinking.
    int32_t GetLightCode() const;

    void PowerOn() override { ChangePowered(true); }
    void PowerOff() override { ChangePowered(false); }
    void Enable() override { ChangeEnabled(true); }
    void Disable() override { ChangeEnabled(false); }
    void Start() override;
    void Stop() override;
    // Stop, then Start; the error number stays.
    void Reset() override;

private:
    static bool IsLight(int32_t index) { return index >= RED && index <= GREEN; }
    // Logs each light, sends the code and notifies.
    void Send();

    BnrInterface* const mLink;
    NLogSource mLog{"TowerLights"};
    // guards mOn and mBlinking (the cycles, the screens and the host link set lights)
    mutable std::mutex mLock;
    bool mOn[3] = {};
    bool mBlinking[3] = {};
};
