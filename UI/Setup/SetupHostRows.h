#pragma once
// The host link's rows of the setup screen's Comm / Password page and its restart. The port
// decides which rows show; on TCP/IP the connection decides whether the address and device
// port are this computer's (Local) or the remote host's (Remote): the two rows are bound
// through pointers moved between those settings. Leaving the screen restarts the host link
// when a host setting differs from what it was when the screen was shown.

#include <cstdint>

#include "UI/Items/SettingRows.h"
#include "UI/Setup/HostSnapshot.h"
#include "UI/Setup/SetupLinks.h"

class CStringItem;
class NSetup;
class QTabWidget;
class TSetupTexts;
struct TScreenContext;

class TSetupHostRows {
public:
    // The context's settings, own address and host-link restart; `pages` tells whether the
    // Comm / Password page shows; `texts` the wait form's text.
    TSetupHostRows(TScreenContext& context, const NSettingRows::TRowBuilder& rows,
                   QTabWidget& pages, const TSetupTexts& texts, const TSetupLinks& links);

    // The pointers the device port and the address rows read through.
    float** DevicePortBinding() { return &mDevicePortBinding; }
    char** AddressBinding() { return &mHostAddressBinding; }
    // After the rows are built: the address is edited only for a remote host.
    void LockAddress();

    // The port changed: the rows it shows.
    void PortChanged();
    // The connection changed, or the page shows (`key` 0: this computer's address asked anew).
    void Update(uint16_t key);

    // What leaving compares with.
    void TakeSnapshot();
    const THostSnapshot& GetHostSnapshot() const { return mHostSnapshot; }
    // Restarts the host link when a host setting changed since the screen was shown; true when
    // it restarted.
    bool RestartHostLinkIfChanged();

private:
    const NSettingRows::TBuiltRow* Row(const char* key) const { return mRows.Find(key); }
    NSetup& Settings() const;

    TScreenContext& mContext;
    const TSetupLinks& mLinks;
    const NSettingRows::TRowBuilder& mRows;
    QTabWidget& mPages;
    const TSetupTexts& mTexts;
    THostSnapshot mHostSnapshot;
    char mLocalAddress[16] = {};
    char* mHostAddressBinding = nullptr;
    float* mDevicePortBinding = nullptr;
};
