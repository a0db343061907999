/*
 * Follows a growing log file and lists the lines that report PLC errors. A timer tick calls
 * UpdateErrorLog, which has the reader take the bytes past its last position, cut them into lines
 * and filter them, and then appends the result to the list. The reader's position and last seen
 * size are what it carries from tick to tick, so a new reader starts at the beginning of its file.
 * CreatePage must run before UpdateErrorLog or SetErrorLogPath, since it makes the list they write
 * to.
 */
#include "UI/Diagnostics/DiagnosticsErrorLog.h"

#include <QLabel>
#include <QListWidget>
#include <fstream>

#include "UI/Diagnostics/DiagnosticsControls.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Shell/FormTimer.h"
#include "src/utils/core/NLog.h"

bool TErrorLogReader::IsPlcError(const std::string& line) {
    return line.find("RUNTIME") != std::string::npos || line.find("CMD_ERROR") != std::string::npos;
}

TErrorLogReader::TRead TErrorLogReader::Read() {
    TRead read;
    std::ifstream file(mPath, std::ios::binary);
    int64_t size = 0;
    if (file) {
        file.seekg(0, std::ios::end);
        size = static_cast<int64_t>(file.tellg());
        if (size < 0) {
            size = 0;
        }
    }
    // With 800 bytes seen before, a size of 500 is a restart. A file that can no longer be opened
    // is one too, but only if something had been read from it, so a log that never existed does
    // not report a restart at each tick.
    if (size < mSizeSeen || (!file && mPosition > 0)) {
        read.restarted = true;
        mPosition = 0;
    }
    mSizeSeen = size;
    if (!file || size <= mPosition) {
        return read;
    }
    // With position 100 and size 130 the chunk has 30 bytes. If its last line feed is at index 24,
    // start ends at 25, the position moves to 125 and the 5 bytes after it are left for the next
    // read.
    file.seekg(mPosition);
    std::string chunk(static_cast<size_t>(size - mPosition), '\0');
    file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    // Keeps only the bytes really read, should the file have become shorter since its size was
    // taken.
    chunk.resize(static_cast<size_t>(file.gcount()));
    size_t start = 0;
    for (size_t end = chunk.find('\n'); end != std::string::npos; end = chunk.find('\n', start)) {
        std::string line = chunk.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (IsPlcError(line)) {
            read.lines.push_back(std::move(line));
        }
        start = end + 1;
    }
    // A line without its line feed yet is read again, whole, at the next tick.
    mPosition += static_cast<int64_t>(start);
    return read;
}

TErrorLogPage::~TErrorLogPage() = default;

void TErrorLogPage::CreatePage(QWidget* page, TDiagnosticsControls& controls) {
    auto* label = new QLabel(page);
    label->setObjectName("ErrorLogLabel");
    label->setGeometry(8, 8, 300, 24);
    label->setText("BnR Error Log");
    controls.Add<CLabelItem>("LBL_ERROR_LOG", label);
    mErrorLog = new QListWidget(page);
    mErrorLog->setObjectName("ErrorLog");
    mErrorLog->setGeometry(8, 36, 888, 430);
    mErrorLog->setFocusPolicy(Qt::NoFocus);
    mErrorLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont font = mErrorLog->font();
    font.setPointSize(10);
    mErrorLog->setFont(font);
    mErrorLogReader = std::make_unique<TErrorLogReader>(NLog::GetCategoryPath(NLogCategory::Sys));
    mErrorLogTimer = new NShell::TFormTimer(page, 5000);
    QObject::connect(mErrorLogTimer, &QTimer::timeout, page, [this] { UpdateErrorLog(); });
    mErrorLogTimer->Start();
}

void TErrorLogPage::Stop() {
    if (mErrorLogTimer != nullptr) {
        mErrorLogTimer->stop();
    }
}

void TErrorLogPage::SetErrorLogPath(const std::string& path) {
    mErrorLogReader = std::make_unique<TErrorLogReader>(path);
    mErrorLog->clear();
}

void TErrorLogPage::UpdateErrorLog() {
    const TErrorLogReader::TRead read = mErrorLogReader->Read();
    // The old lines must go first, because a read that reports a restart can already carry lines
    // of the new file.
    if (read.restarted) {
        mErrorLog->clear();
    }
    // The list widens its horizontal range to its longest line by itself.
    for (const std::string& line : read.lines) {
        mErrorLog->addItem(QString::fromStdString(line));
    }
}
