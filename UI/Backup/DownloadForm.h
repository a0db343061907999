#pragma once
// The download window: fetches the setup installer over HTTP into "temp/CorvanSetup.exe" on a
// worker thread while it shows the progress (at most ten updates a second) and a Cancel button.
// A cancelled download reports 1007, any other failure (no network, an HTTP error, a body
// shorter than announced) 1008, and leaves no file; the window then closes by itself. Escape is
// Cancel. The server's address is a deployment value given by its owner.

#include <QDialog>
#include <atomic>
#include <string>
#include <thread>

#include "UI/Items/Textitemunit.h"
#include "src/utils/devices/NHttpDownload.h"

class CLanguage;
class QLabel;
class QProgressBar;
class QPushButton;

class TDownloadForm : public QDialog {
public:
    static constexpr const char* kSection = "Download Progress";
    static constexpr const char* kTarget = "temp/CorvanSetup.exe";
    static constexpr const char* kPath = "/download/Corvan/software/CorvanSetup.exe";
    static constexpr int32_t kCanceled = 1007;
    static constexpr int32_t kAborted = 1008;

    explicit TDownloadForm(CLanguage* language, QWidget* owner = nullptr);
    ~TDownloadForm() override;

    // The download server ("http://host:port"); the installer's path is appended.
    void SetServer(std::string server) { mServer = std::move(server); }
    void CancelButtonClick() { mCancel = true; }
    void RegisterTexts();
    // How the last download ended.
    NUtils::NHttpOutcome GetOutcome() const { return mOutcome; }
    QProgressBar* ProgressBar() const { return mBar; }

    // Escape: a download under way is cancelled, and the window closes when it has stopped.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void RunDownload();
    void Finished(const NUtils::NHttpResult& result);

    CLanguage* mLanguage;
    TItemList mItems;
    std::string mServer;
    std::atomic<bool> mCancel{false};
    std::thread mWorker;
    NUtils::NHttpOutcome mOutcome = NUtils::NHttpOutcome::Failed;
    QProgressBar* mBar = nullptr;
    QLabel* mStatus = nullptr;
    QPushButton* mCancelButton = nullptr;
    class CStringItem* mDownloading = nullptr;
};
