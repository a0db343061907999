/*
 * Lays out one row per folder and lets its button replace the path held in the settings. A click
 * runs through the access lock, the chooser and the length check before the path is copied into
 * the settings' fixed buffer, shown in the row's edit and saved. Create has to run before
 * ChooseFolder or FolderEdit is of use, because the edits are null until then.
 */
#include "UI/Setup/SetupFolders.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <cstring>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Settings/Setup.h"
#include "UI/Setup/SetupControls.h"
#include "UI/Setup/SetupEditing.h"
#include "UI/Setup/SetupTexts.h"
#include "UI/Shell/Blankscreen.h"
#include "src/utils/core/NLog.h"

using NSetupControls::Caption;

namespace {

const NLogSource& FoldersLog() {
    static const NLogSource source("SetupScreen");
    return source;
}

// Comes to 356, so the Jobs row starts at y 356 and the Frames row, 52 further down, at 408.
constexpr int kFolderTop = 14 + 38 * 9;

}  // namespace

TSetupFolders::TSetupFolders(TBlankForm& form, NSetup& settings, TSetupEditing& lock,
                             const TSetupTexts& texts)
    : mForm(form), mSettings(settings), mLock(lock), mTexts(texts) {
    // QFileDialog returns an empty string when the operator cancels; it becomes nullopt here so
    // that ChooseFolder has one sign for "nothing chosen". SetFolderChooser can replace this
    // default.
    mChooseFolder = [](QWidget* parent) -> std::optional<std::string> {
        const QString chosen = QFileDialog::getExistingDirectory(parent, QString(), "/");
        if (chosen.isEmpty()) {
            return std::nullopt;
        }
        return chosen.toStdString();
    };
}

void TSetupFolders::Create(QWidget* page, TItemList& items) {
    struct TFolderRow {
        const char* labelKey;
        const char* label;
        const char* name;
        const char* helpKey;
        const char* help;
        TFolder folder;
    };
    const TFolderRow rows[] = {
        {.labelKey = "LBL_JOBS_FOLDER",
         .label = "Jobs Folder",
         .name = "JobsFolder",
         .helpKey = "HLP_JOBS_FOLDER",
         .help = "Identifies the location of stored job files.",
         .folder = TFolder::Jobs},
        {.labelKey = "LBL_FRAMES_FOLDER",
         .label = "Frames Folder",
         .name = "FramesFolder",
         .helpKey = "HLP_FRAMES_FOLDER",
         .help = "Identifies the location of stored frame files.",
         .folder = TFolder::Frames},
    };
    int top = kFolderTop;
    for (const TFolderRow& row : rows) {
        auto* label = new QLabel(Caption(row.label), page);
        label->setObjectName(QString::fromLatin1(row.name) + "Label");
        label->setGeometry(8, top, 150, 21);
        items.push_back(new CLabelItem(row.labelKey, label, Caption(row.label)));
        auto* hint = new CHintLine("HNT_EMPTY", mForm.GetStatusBar());
        items.push_back(hint);
        hint->SetText(QString());
        auto* help = new CHelpBox(row.helpKey);
        items.push_back(help);
        help->SetTexts(Caption(row.label), Caption(row.help));
        QPushButton* button =
            NSetupControls::MakeButton(page, QString::fromLatin1(row.name) + "Button",
                                       QStringLiteral("..."), QRect(8, top + 24, 30, 21));
        // Copied out of the row because the click comes long after the local table is gone; a
        // captured reference to `row` would dangle.
        const TFolder folder = row.folder;
        // With the form as context the connection ends when the form is destroyed, but the lambda
        // also uses `this`, so this object must live as long as the button can be clicked.
        QObject::connect(button, &QPushButton::clicked, &mForm,
                         [this, folder] { ChooseFolder(folder); });
        auto* edit = new QLineEdit(page);
        edit->setObjectName(QString::fromLatin1(row.name) + "Edit");
        edit->setGeometry(42, top + 24, 250, 21);
        edit->setEnabled(false);
        edit->setFocusPolicy(Qt::NoFocus);
        const char* value =
            row.folder == TFolder::Jobs ? mSettings.JobsFolder : mSettings.FramesFolder;
        // The read stops at the terminator or after 256 bytes, the full size of the setting, so a
        // buffer without a terminator is not read past its end.
        edit->setText(QString::fromLocal8Bit(value, static_cast<int>(strnlen(value, 256))));
        (row.folder == TFolder::Jobs ? mJobsFolder : mFramesFolder) = edit;
        top += 52;
    }
}

QLineEdit* TSetupFolders::FolderEdit(TFolder folder) const {
    return folder == TFolder::Jobs ? mJobsFolder : mFramesFolder;
}

void TSetupFolders::ChooseFolder(TFolder folder) {
    if (!mLock.HasAccess()) {
        return;
    }
    // A chooser that was set to an empty function counts as a cancel.
    const std::optional<std::string> chosen = mChooseFolder ? mChooseFolder(&mForm) : std::nullopt;
    // Done before the early returns below, so the focus goes to the status bar after a cancel or a
    // refusal too.
    mForm.GetStatusBar()->setFocus();
    if (!chosen.has_value()) {
        return;
    }
    // The limit counts bytes, not characters: 255 bytes are taken and 256 refused, and a letter
    // that needs two bytes in UTF-8 counts twice.
    if (chosen->size() > kFolderLimit) {
        // The setting holds 255 bytes: a longer path is neither cut nor taken.
        NLog::Write(FoldersLog(), NLogCategory::Ui, 2, "A folder path of %d bytes was refused.",
                    static_cast<int>(chosen->size()));
        mTexts.Box("MSG_FOLDER_TOO_LONG")->ShowDefault();
        return;
    }
    char* setting = folder == TFolder::Jobs ? mSettings.JobsFolder : mSettings.FramesFolder;
    // Clears all 256 bytes first: the copy brings no terminator of its own, and without this a
    // shorter path would keep the tail of a longer one.
    std::memset(setting, 0, kFolderLimit + 1);
    std::memcpy(setting, chosen->data(), chosen->size());
    FolderEdit(folder)->setText(QString::fromStdString(*chosen));
    // A failed save is only logged; the new path stays in the settings in memory and in the edit.
    if (!mSettings.Save()) {
        NLog::Write(FoldersLog(), NLogCategory::Ui, 1, "The settings were not saved to %s",
                    mSettings.FilePath().c_str());
    }
}
