#include "UI/Setup/SetupRemoteSupport.h"

#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <string>

#include "UI/Backup/HandOver.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Setup/SetupControls.h"
#include "UI/Setup/SetupEditing.h"
#include "UI/Setup/SetupTexts.h"
#include "UI/Shell/Blankscreen.h"
#include "UI/Shell/Statusscreen.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NMessageService.h"
#include "src/utils/devices/NTopWindows.h"

using NSetupControls::Caption;

namespace {

const NLogSource& RemoteLog() {
    static const NLogSource source("SetupScreen");
    return source;
}

// The button's place in the screen's right column.
constexpr int kRightColumnLeft = 924;
constexpr int kButtonTop = 310;

}  // namespace

TSetupRemoteSupport::TSetupRemoteSupport(TScreenContext& context, TBlankForm& form,
                                         TSetupEditing& lock, const TSetupTexts& texts,
                                         const TSetupLinks& links)
    : mContext(context), mLinks(links), mForm(form), mLock(lock), mTexts(texts) {}

void TSetupRemoteSupport::Create(TItemList& items) {
    QPushButton* button =
        NSetupControls::MakeButton(&mForm, "LaunchRemoteSupport", Caption("Launch Remote Access"),
                                   QRect(kRightColumnLeft, kButtonTop, 80, 65));
    QObject::connect(button, &QPushButton::clicked, &mForm, [this] { LaunchRemoteSupportClick(); });
    items.push_back(
        new CButtonItem("BTN_LAUNCH_REMOTE_ACCESS", button, Caption("Launch Remote Access")));
}

bool TSetupRemoteSupport::LaunchRemoteSupportClick() {
    mForm.GetStatusBar()->setFocus();
    const std::string& program = mLinks.remoteSupport;
    std::error_code ec;
    if (program.empty() || !std::filesystem::exists(program, ec)) {
        NLog::Write(RemoteLog(), NLogCategory::Ui, 2, "No remote-support program%s%s.",
                    program.empty() ? "" : " at ", program.c_str());
        return false;
    }
    if (!mLock.HasAccess()) {
        return false;
    }
    // In a process group of its own: what it starts counts as the program, also once a
    // launcher has ended.
    const NHandOver::TStarted started = NHandOver::Start(program, {}, true);
    if (!started.started) {
        NLog::Write(RemoteLog(), NLogCategory::Ui, 1, "Remote support was not started: %s.",
                    started.error.c_str());
        mTexts.ShowBox("MSG_REMOTE_NOT_STARTED", NMessageBox::kOk | NMessageBox::kIconWarning);
        return false;
    }
    // Without a program of its own to wait for, the started program runs while its process or
    // one it started runs (a script's process is its shell's).
    const bool ownProcess = mLinks.remoteSupportProcess.empty();
    const std::string sought = ownProcess ? std::filesystem::path(program).filename().string()
                                          : mLinks.remoteSupportProcess;
    enum class TOutcome { Up, Ended, TimedOut };
    TOutcome outcome = TOutcome::TimedOut;
    const auto wait = [&outcome, &sought, ownProcess, pid = started.pid] {
        constexpr uint32_t kPollMs = 100;
        // A launcher may end just after starting the program it launches: once it has ended,
        // the program has this long to appear.
        constexpr uint32_t kAfterEndMs = 5000;
        uint32_t endedAt = 0;
        bool ended = false;
        bool listMissing = false;
        for (uint32_t waited = 0; waited < kRemoteSupportWaitMs; waited += kPollMs) {
            // Up once a top-level window of the program exists, hidden or not (while no other
            // process is named, of any process of its own group); where the desktop lists no
            // windows, once the program (or a process of its group) runs.
            const NTopWindows::TAnswer window = ownProcess
                                                    ? NTopWindows::FindTopWindowOfGroup(pid, false)
                                                    : NTopWindows::FindTopWindow(sought, false);
            if (window == NTopWindows::TAnswer::NoList && !listMissing) {
                listMissing = true;
                NLog::Write(RemoteLog(), NLogCategory::Ui, 3,
                            "The desktop lists no windows: remote support is up once %s runs.",
                            sought.c_str());
            }
            if (window == NTopWindows::TAnswer::Found ||
                (window == NTopWindows::TAnswer::NoList &&
                 (NHandOver::IsProgramRunning(sought) ||
                  (ownProcess && NHandOver::IsGroupRunning(pid))))) {
                outcome = TOutcome::Up;
                return;
            }
            if (!ended && NHandOver::HasEnded(pid)) {
                ended = true;
                endedAt = waited;
            }
            if (ended && waited - endedAt >= kAfterEndMs) {
                outcome = TOutcome::Ended;
                return;
            }
            NUtils::NClock::Sleep(kPollMs);
        }
    };
    TStatusForm* form = mContext.waitForm;
    if (form == nullptr) {
        wait();
    } else {
        form->GetStatus()->setText(mTexts.String("STR_LAUNCHING_REMOTE_ACCESS")->GetText());
        TStatusThread worker(form);
        worker.SetCallback([&wait](TStatusThread&) { wait(); });
        worker.Resume();
        form->exec();
    }
    if (outcome == TOutcome::Up) {
        NLog::Write(RemoteLog(), NLogCategory::Ui, 3, "Remote support is up.");
        return true;
    }
    NLog::Write(RemoteLog(), NLogCategory::Ui, 1, "Remote support %s before %s ran.",
                outcome == TOutcome::Ended ? "ended" : "timed out", sought.c_str());
    mTexts.ShowBox("MSG_REMOTE_NOT_STARTED", NMessageBox::kOk | NMessageBox::kIconWarning);
    return false;
}
