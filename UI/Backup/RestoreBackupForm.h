#pragma once
// The restore chooser: lists the backup archives of "backups/" newest first by the date in their
// names, and takes the operator's choice after asking whether the current configuration may be
// overwritten. Made for each use.

#include <QDialog>
#include <string>
#include <vector>

#include "UI/Items/Textitemunit.h"

class CLanguage;
class CMsgBox;
class QLabel;
class QListWidget;
class QPushButton;

// One archive of the chooser: its path relative to the data folder, and its date for display.
struct BackupFileStruct {
    std::string Path;
    std::string DateText;
};

// The date of an archive's name, cut out by the positions of "TarvoBackup_yyyy-mm-dd_hhmm":
// "2015-06-12 14:30". Pieces that run past the name's end are shortened, and short pieces
// padded with blanks in front.
std::string BackupDateText(const std::string& fileName);

class TRestoreBackupForm : public QDialog {
public:
    static constexpr const char* kSection = "Restore Backup";

    explicit TRestoreBackupForm(CLanguage* language, QWidget* owner = nullptr);
    ~TRestoreBackupForm() override;

    // Fills the list from "backups/TarvoBackup*.zip" of the current folder, newest name first;
    // true when it found one.
    bool FindBackups();
    const std::vector<BackupFileStruct>& Backups() const { return mBackups; }
    // The chosen archive's path (empty until Restore took a choice).
    const std::string& GetSelectedBackup() const { return mSelected; }
    void RestoreButtonClick();
    void RegisterTexts();

    QListWidget* FileList() const { return mFileList; }
    QPushButton* RestoreButton() const { return mRestore; }
    QPushButton* CancelButton() const { return mCancel; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    CLanguage* mLanguage;
    TItemList mItems;
    std::vector<BackupFileStruct> mBackups;
    std::string mSelected;
    QListWidget* mFileList = nullptr;
    QLabel* mInstructions = nullptr;
    QPushButton* mRestore = nullptr;
    QPushButton* mCancel = nullptr;
    CMsgBox* mNoFileSelected = nullptr;
    CMsgBox* mOverwrite = nullptr;
};
