/*
 * Downloads one file on a worker thread while a small dialog shows the progress. Showing the
 * dialog queues RunDownload, which starts the worker; the worker posts its progress and then its
 * result back to the GUI thread, where Finished joins it, keeps the outcome and closes the dialog.
 * A joinable mWorker means a download is under way, and mCancel is how the GUI thread asks it to
 * stop. The server must be set before the dialog is shown.
 */
#include "UI/Backup/DownloadForm.h"

#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "Misc/ProgramErrors.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "src/utils/core/NLog.h"

namespace {

const NLogSource& DownloadLog() {
    static const NLogSource source("DownloadUnit");
    return source;
}

}  // namespace

TDownloadForm::TDownloadForm(CLanguage* language, QWidget* owner)
    : QDialog(owner), mLanguage(language) {
    setObjectName("DownloadForm");
    setWindowTitle("Download Progress");
    // The title bar has no close button: the operator leaves by Cancel or by Escape, which arrives
    // at reject.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(562, 90);
    QFont font("Tahoma");
    font.setPixelSize(16);
    setFont(font);
    mBar = new QProgressBar(this);
    mBar->setObjectName("DownloadProgressBar");
    mBar->setGeometry(8, 8, 546, 22);
    mBar->setTextVisible(false);
    mStatus = new QLabel(this);
    mStatus->setObjectName("DownloadStatusLabel");
    mStatus->setGeometry(8, 36, 546, 20);
    mCancelButton = new QPushButton("Cancel", this);
    mCancelButton->setObjectName("CancelButton");
    mCancelButton->setGeometry(236, 58, 90, 28);
    connect(mCancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
    mItems.push_back(new CFormItem("FRM_DOWNLOAD_PROGRESS", this, "Download Progress"));
    mDownloading = new CStringItem("STR_DOWNLOADING", "Downloading...", mStatus->width());
    mItems.push_back(mDownloading);
    mItems.push_back(new CButtonItem("BTN_CANCEL", mCancelButton, "Cancel"));
    for (CTextItem* item : mItems) {
        item->SetSection(kSection);
    }
}

// The worker holds a pointer to mCancel, and destroying a joinable std::thread ends the program,
// so it is told to stop and waited for before the members go.
TDownloadForm::~TDownloadForm() {
    mCancel = true;
    if (mWorker.joinable()) {
        mWorker.join();
    }
    CLanguage::DeleteItems(mItems);
}

void TDownloadForm::RegisterTexts() {
    if (mLanguage != nullptr) {
        mLanguage->ExportForm(kSection, mItems);
    }
}

void TDownloadForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Otherwise a cancel from an earlier showing would still stand when the new download starts.
    mCancel = false;
    mStatus->clear();
    // A range of 0 to 0 shows a busy bar until the first progress arrives.
    mBar->setRange(0, 0);
    // Once the window is up.
    QTimer::singleShot(0, this, [this] { RunDownload(); });
}

// While a download runs the dialog stays open and only the cancel is passed on; Finished closes it
// once the worker has ended.
void TDownloadForm::reject() {
    if (mWorker.joinable()) {
        CancelButtonClick();
        return;
    }
    QDialog::reject();
}

void TDownloadForm::RunDownload() {
    // Assigning a new thread over a joinable one would end the program.
    if (mWorker.joinable()) {
        return;
    }
    if (mLanguage != nullptr) {
        mLanguage->TranslateItems(kSection, mItems);
    }
    mStatus->setText(mDownloading->GetText());
    const std::string url = mServer + kPath;
    NLog::Write(DownloadLog(), NLogCategory::Ui, 3, "Downloading %s.", url.c_str());
    QPointer<TDownloadForm> self(this);
    mWorker = std::thread([this, self, url] {
        const NUtils::NHttpResult result = NUtils::HttpDownload(
            url, kTarget,
            [self](uint64_t received, uint64_t expected) {
                QMetaObject::invokeMethod(
                    self,
                    [self, received, expected] {
                        if (self == nullptr) {
                            return;
                        }
                        // The bar counts kilobytes, to stay within its range.
                        self->mBar->setRange(0, static_cast<int>(expected / 1024));
                        // With 2048000 bytes expected and 512000 received the bar stands at 500 of
                        // 2000. Fewer than 1024 expected bytes give the range 0 to 0, the busy bar
                        // again.
                        self->mBar->setValue(static_cast<int>(received / 1024));
                    },
                    Qt::QueuedConnection);
            },
            &mCancel);
        // Posted from the same thread as the progress calls, so it is handled after them. The
        // result is copied, as the worker's own ends with the thread.
        QMetaObject::invokeMethod(
            self,
            [self, result] {
                if (self != nullptr) {
                    self->Finished(result);
                }
            },
            Qt::QueuedConnection);
    });
}

void TDownloadForm::Finished(const NUtils::NHttpResult& result) {
    // Posting the result was the worker's last step, so this wait is short. Without the join,
    // mWorker would stay joinable and the next showing would start nothing.
    if (mWorker.joinable()) {
        mWorker.join();
    }
    mOutcome = result.outcome;
    if (result.outcome == NUtils::NHttpOutcome::Done) {
        NLog::Write(DownloadLog(), NLogCategory::Ui, 3, "Downloaded %s.", kTarget);
    } else {
        NLog::Write(DownloadLog(), NLogCategory::Ui, 1, "The download failed: %s.",
                    result.error.c_str());
        // A cancel is reported under its own code; every other failure shares kAborted, with the
        // details only in the log.
        NProgramErrors::Report(
            result.outcome == NUtils::NHttpOutcome::Canceled ? kCanceled : kAborted, 0,
            "UI\\DownloadUnit", __LINE__);
    }
    // The result is Cancel in every case; a caller learns of success from the file.
    QDialog::reject();
}
