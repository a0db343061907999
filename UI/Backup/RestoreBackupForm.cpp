/*
 * Offers the stored backup archives by date and hands back the path of the one the operator
 * confirms; the restore itself is left to the caller. FindBackups has to run before the dialog is
 * shown, because showEvent copies mBackups into the list widget row for row. RestoreButtonClick
 * then uses the row number as an index into mBackups, so the two must keep the same order and
 * length. An accepted dialog means that mSelected holds a path from that list.
 */
#include "UI/Backup/RestoreBackupForm.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <filesystem>

#include "UI/Backup/SystemBackup.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "src/utils/core/NFolders.h"
#include "src/utils/core/NMessageService.h"

namespace {

// The piece of `count` characters from the 1-based position, shortened at the name's end.
std::string Piece(const std::string& name, size_t position, size_t count) {
    // The test comes first because substr throws when it starts beyond the end of the string.
    // Positions count from 1, so position 13 reads from index 12.
    return position - 1 < name.size() ? name.substr(position - 1, count) : std::string();
}

// Keeps each part of the date at its full width even when the name is too short, so the separators
// stay in their columns.
std::string Padded(const std::string& piece, size_t width) {
    return piece.size() < width ? std::string(width - piece.size(), ' ') + piece : piece;
}

}  // namespace

std::string BackupDateText(const std::string& fileName) {
    constexpr size_t n = 11;  // the length of the prefix "TarvoBackup"
    // Position 12 is the underscore, so the year starts at 13 (n + 2), the month at 18, the day at
    // 21, the hour at 24 and the minutes at 26. "TarvoBackup_2015-06-12_1430_SN1234.zip" gives
    // "2015-06-12 14:30". Nothing checks that the pieces are digits.
    return Padded(Piece(fileName, n + 2, 4), 4) + "-" + Padded(Piece(fileName, n + 7, 2), 2) + "-" +
           Padded(Piece(fileName, n + 10, 2), 2) + " " + Padded(Piece(fileName, n + 13, 2), 2) +
           ":" + Padded(Piece(fileName, n + 15, 2), 2);
}

TRestoreBackupForm::TRestoreBackupForm(CLanguage* language, QWidget* owner)
    : QDialog(owner), mLanguage(language) {
    setObjectName("RestoreBackupForm");
    setWindowTitle("Restore Backup");
    // CustomizeWindowHint drops the default window decorations, so only the title and the close
    // button named here are asked for.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Wide enough for the longest translation of the two buttons' captions.
    setFixedSize(466, 286);
    QFont font("Tahoma");
    font.setPixelSize(16);
    setFont(font);
    mFileList = new QListWidget(this);
    mFileList->setObjectName("FileListBox");
    mFileList->setGeometry(8, 16, 177, 257);
    mFileList->setSelectionMode(QAbstractItemView::SingleSelection);
    mFileList->setUniformItemSizes(true);
    mInstructions = new QLabel(this);
    mInstructions->setObjectName("InstructionsLabel");
    mInstructions->setGeometry(202, 16, 252, 193);
    mInstructions->setWordWrap(true);
    mInstructions->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mRestore = new QPushButton("Restore", this);
    mRestore->setObjectName("RestoreButton");
    mRestore->setGeometry(202, 232, 120, 41);
    mCancel = new QPushButton("Cancel", this);
    mCancel->setObjectName("CancelButton");
    mCancel->setGeometry(334, 232, 120, 41);
    connect(mRestore, &QPushButton::clicked, this, [this] { RestoreButtonClick(); });
    connect(mCancel, &QPushButton::clicked, this, [this] { reject(); });
    // A double click takes the same path as the button, including the question about overwriting.
    connect(mFileList, &QListWidget::itemDoubleClicked, this, [this] { RestoreButtonClick(); });

    // The items are allocated here and owned by mItems; they point at the widgets, which belong to
    // the dialog as their Qt parent.
    mItems.push_back(new CButtonItem("BTN_RESTORE", mRestore, "Restore"));
    mItems.push_back(new CButtonItem("BTN_CANCEL", mCancel, "Cancel"));
    mItems.push_back(new CLabelItem("LBL_INSTRUCTIONS", mInstructions,
                                    "Select the backup that should be used to restore the "
                                    "system settings and select 'Restore'."));
    // The two message boxes are kept as members for showing, but mItems owns them as well, so they
    // must not be deleted separately.
    mNoFileSelected = new CMsgBox("MSG_NO_FILE_SELECTED");
    mNoFileSelected->SetTexts("Restore Backup",
                              "No backup was selected.\nPlease select a backup to restore.");
    mItems.push_back(mNoFileSelected);
    mOverwrite = new CMsgBox("MSG_OVERWRITE_CONFIG");
    mOverwrite->SetTexts("Restore Backup",
                         "The current configuration will be overwritten.\nDo you wish to proceed?");
    mItems.push_back(mOverwrite);
    // The section has to match the one passed to TranslateItems and ExportForm. An item added
    // after this loop would be left without it.
    for (CTextItem* item : mItems) {
        item->SetSection(kSection);
    }
}

TRestoreBackupForm::~TRestoreBackupForm() {
    // Runs before QDialog's destructor deletes the child widgets, so the items go while the
    // widgets they point at still exist.
    CLanguage::DeleteItems(mItems);
}

bool TRestoreBackupForm::FindBackups() {
    mBackups.clear();
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code, a missing folder ends the loop at once instead of throwing, and the
    // result is false. An error further on keeps the names found so far.
    for (std::filesystem::directory_iterator it(NFolders::kBackups, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (NBackup::IsArchiveName(name) && it->is_regular_file(ec)) {
            names.push_back(name);
        }
    }
    // Newest first: the stamp in the name sorts by date.
    std::sort(names.rbegin(), names.rend());
    // Path and date are stored together, so sorting the names beforehand is enough to order both.
    for (const std::string& name : names) {
        mBackups.push_back({std::string(NFolders::kBackups) + "/" + name, BackupDateText(name)});
    }
    return !mBackups.empty();
}

void TRestoreBackupForm::showEvent(QShowEvent* event) {
    // Without a language object the captions keep the texts set in the constructor.
    if (mLanguage != nullptr) {
        mLanguage->TranslateItems(kSection, mItems);
    }
    CLanguage::SetFormFontSize(this, 12);
    // Emptied first so that showing the dialog again does not double the rows.
    mFileList->clear();
    for (const BackupFileStruct& backup : mBackups) {
        mFileList->addItem(QString::fromStdString(backup.DateText));
    }
    QDialog::showEvent(event);
}

void TRestoreBackupForm::RestoreButtonClick() {
    mSelected.clear();
    const int row = mFileList->currentRow();
    // Qt can have a current row that is not selected, so both are asked for. The row is -1 when
    // there is none, and the range tests come first because item() returns null for a row outside
    // the list.
    if (row >= 0 && row < static_cast<int>(mBackups.size()) && mFileList->item(row)->isSelected()) {
        mSelected = mBackups[static_cast<size_t>(row)].Path;
    }
    if (mSelected.empty()) {
        mNoFileSelected->Show(NMessageBox::kOk);
        return;
    }
    if (mOverwrite->Show(NMessageBox::kYesNo | NMessageBox::kIconWarning) ==
        NMessageBox::kAnswerNo) {
        return;
    }
    accept();
}

void TRestoreBackupForm::RegisterTexts() {
    if (mLanguage != nullptr) {
        mLanguage->ExportForm(kSection, mItems);
    }
}
