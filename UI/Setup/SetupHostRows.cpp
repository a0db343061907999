/*
 * Decides which host rows show and where the address and device port rows get their values, and
 * restarts the host link after a change. PortChanged handles the rows that depend on the port
 * alone and then calls Update, which handles the three that matter for port value 3. Update moves
 * the two binding pointers and reloads the rows through them. TakeSnapshot has to come before the
 * changes that RestartHostLinkIfChanged is meant to notice.
 */
#include "UI/Setup/SetupHostRows.h"

#include <QLabel>
#include <QTabWidget>
#include <cstring>
#include <string>

#include "UI/Items/ListItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "UI/Setup/SetupPages.h"
#include "UI/Setup/SetupTexts.h"
#include "UI/Shell/Statusscreen.h"
#include "src/utils/core/NLog.h"

namespace {

const NLogSource& HostRowsLog() {
    static const NLogSource source("SetupScreen");
    return source;
}

}  // namespace

// The context's settings must exist already, since both bindings take addresses inside them. They
// point at real settings from the start, so they are never null for a row that reads through them
// before the first Update.
TSetupHostRows::TSetupHostRows(TScreenContext& context, const NSettingRows::TRowBuilder& rows,
                               QTabWidget& pages, const TSetupTexts& texts,
                               const TSetupLinks& links)
    : mContext(context),
      mLinks(links),
      mRows(rows),
      mPages(pages),
      mTexts(texts),
      mHostAddressBinding(context.settings->RemoteIPAddress),
      mDevicePortBinding(&context.settings->HostDevicePort) {}

NSetup& TSetupHostRows::Settings() const {
    return *mContext.settings;
}

void TSetupHostRows::LockAddress() {
    if (const NSettingRows::TBuiltRow* address = Row("EDT_IP_ADDRESS")) {
        address->control->setEnabled(false);
    }
}

void TSetupHostRows::PortChanged() {
    const NSettingRows::TBuiltRow* port = Row("LST_HOST_PORT");
    // The init level row stands for the baud rate and trace rows as well: those two are used below
    // without a check, so they have to be built before it.
    if (port == nullptr || Row("LST_INIT_LEVEL") == nullptr) {
        return;  // still being built
    }
    QWidget* baud = Row("LST_BAUD_RATE")->control;
    QWidget* trace = Row("LST_MAX_TRCFMT")->control;
    QWidget* init = Row("LST_INIT_LEVEL")->control;
    // Values 1 and 2 show all three rows, 0 hides them, and 3 hides only the baud rate. Any other
    // value leaves them as they are.
    switch (static_cast<CListEditItem*>(port->item)->GetValue()) {
        case 0:
            baud->hide();
            trace->hide();
            init->hide();
            break;
        case 1:
        case 2:
            baud->show();
            trace->show();
            init->show();
            break;
        case 3:
            baud->hide();
            trace->show();
            init->show();
            break;
        default:
            break;
    }
    // Key 0 also makes Update ask for this computer's address again.
    Update(0);
}

void TSetupHostRows::Update(uint16_t key) {
    const NSettingRows::TBuiltRow* port = Row("LST_HOST_PORT");
    const NSettingRows::TBuiltRow* connection = Row("LST_HOST_CONNECTION");
    const NSettingRows::TBuiltRow* address = Row("EDT_IP_ADDRESS");
    const NSettingRows::TBuiltRow* devicePort = Row("EDT_HOST_DEVICE_PORT");
    if (port == nullptr || connection == nullptr || address == nullptr || devicePort == nullptr) {
        return;  // still being built
    }
    if (static_cast<CListEditItem*>(port->item)->GetValue() != 3) {
        connection->control->hide();
        address->control->hide();
        devicePort->control->hide();
        return;
    }
    // On another page neither the rows nor the bindings are touched, so Update has to be called
    // again once the Comm page shows.
    if (mPages.currentIndex() != NSetupPages::kCommPage) {
        return;
    }
    // Any other key reuses the address from the last call with key 0.
    if (key == 0 && mLinks.ownAddress) {
        std::memset(mLocalAddress, 0, sizeof mLocalAddress);
        const std::string own = mLinks.ownAddress();
        std::strncpy(mLocalAddress, own.c_str(), sizeof mLocalAddress - 1);
    }
    connection->control->show();
    switch (static_cast<CListEditItem*>(connection->item)->GetValue()) {
        case 0:
            address->control->hide();
            devicePort->control->hide();
            break;
        case 1:
            address->control->setEnabled(false);
            address->control->show();
            // The row shows the member buffer instead of the setting, so RemoteIPAddress keeps the
            // remote host's address while Local is chosen. The pointer moves before LoadValue,
            // which would otherwise load through the old one.
            mHostAddressBinding = mLocalAddress;
            address->item->LoadValue();
            devicePort->control->show();
            mDevicePortBinding = &Settings().HostDevicePort;
            devicePort->item->LoadValue();
            break;
        case 2:
            address->control->setEnabled(true);
            address->control->show();
            mHostAddressBinding = Settings().RemoteIPAddress;
            address->item->LoadValue();
            devicePort->control->show();
            mDevicePortBinding = &Settings().RemoteDevicePort;
            devicePort->item->LoadValue();
            break;
        default:
            break;
    }
}

void TSetupHostRows::TakeSnapshot() {
    mHostSnapshot = THostSnapshot::Of(Settings());
}

bool TSetupHostRows::RestartHostLinkIfChanged() {
    const THostSnapshot now = THostSnapshot::Of(Settings());
    if (now == mHostSnapshot) {
        return false;
    }
    // Moved forward before the restart, so a second call without further changes returns false,
    // also when there was no link to restart.
    mHostSnapshot = now;
    if (!mLinks.restartHostLink) {
        NLog::Write(HostRowsLog(), NLogCategory::Ui, 2,
                    "The host settings changed; there is no host link to restart.");
        return false;
    }
    NLog::Write(HostRowsLog(), NLogCategory::Ui, 3, "Restarting the host link.");
    TStatusForm* wait = mContext.waitForm;
    if (wait == nullptr) {
        // Without a wait form the restart runs on the calling thread, which blocks until it is
        // done.
        mLinks.restartHostLink();
        return true;
    }
    wait->GetStatus()->setText(mTexts.String("STR_INITIALIZING_COMMUNICATIONS")->GetText());
    TStatusThread worker(wait);
    worker.SetCallback([this](TStatusThread&) { mLinks.restartHostLink(); });
    // The worker has to run before exec, which does not return until the form closes. The callback
    // is set before that, so the worker finds it when it starts.
    worker.Resume();
    wait->exec();
    return true;
}
