/*
 * Asks how a closing main screen should end and carries the answer out. A button's handler does
 * its work while exec() still runs, then done() ends that loop with the code which the installed
 * close question turns into a TShutdownAnswer. Both ways out pass through LeaveTheProgram, which
 * the leave hook calls as well. The actions object and the busy box are not owned and must outlive
 * the dialog.
 */
#include "UI/Shell/Shutdownunit.h"

#include <QPushButton>
#include <filesystem>
#include <system_error>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/Languageunit.h"
#include "UI/Shell/Blankscreen.h"
#include "UI/Shell/Busyboxform.h"

TShutdownForm::TShutdownForm(TShutdownActions& actions, TBusyBoxScreen* busyBox,
                             CLanguage* language, QWidget* owner)
    : QDialog(owner), mActions(actions), mBusyBox(busyBox), mLanguage(language) {
    setWindowTitle("Shutdown");
    setFixedSize(418, 84);
    QFont font("Tahoma");
    font.setPixelSize(16);
    setFont(font);
    mShutDown = new QPushButton("Shut Down", this);
    mShutDown->setGeometry(16, 22, 120, 40);
    mExit = new QPushButton("Exit", this);
    mExit->setGeometry(149, 22, 120, 40);
    mCancel = new QPushButton("Cancel", this);
    mCancel->setGeometry(282, 22, 120, 40);
    connect(mShutDown, &QPushButton::clicked, this, [this] {
        ShutDownClick();
        done(kShutDown);
    });
    connect(mExit, &QPushButton::clicked, this, [this] {
        ExitClick();
        done(kExit);
    });
    connect(mCancel, &QPushButton::clicked, this, [this] { done(kCancel); });

    mItems.push_back(new CFormItem("FRM_SHUTDOWN", this));
    mItems.push_back(new CButtonItem("BTN_SHUTDOWN", mShutDown));
    mItems.push_back(new CButtonItem("BTN_EXIT", mExit));
    mItems.push_back(new CButtonItem("BTN_CANCEL", mCancel));
    // The items look their texts up under the form's own section.
    for (CTextItem* item : mItems) {
        item->SetSection(kSection);
    }
}

TShutdownForm::~TShutdownForm() {
    // Both hooks capture this dialog, so they must not outlast it. A dialog that was never
    // installed, such as one made to export its texts, leaves the hooks of another alone.
    if (mInstalled) {
        TBlankForm::SetCloseQuestion(nullptr);
        TBlankForm::SetLeave(nullptr);
    }
    // The items go while the buttons they were given still exist; QDialog deletes its child
    // widgets after this body.
    CLanguage::DeleteItems(mItems);
}

void TShutdownForm::RegisterTexts() {
    if (mLanguage != nullptr) {
        mLanguage->ExportForm(kSection, mItems);
    }
}

void TShutdownForm::InstallAsCloseQuestion() {
    mInstalled = true;
    TBlankForm::SetLeave([this] { LeaveTheProgram(); });
    TBlankForm::SetCloseQuestion([this](QWidget*) {
        // Escape ends exec() with 0, which matches no button's code and so counts as Cancel.
        switch (exec()) {
            case kShutDown:
                return TShutdownAnswer::ShutDown;
            case kExit:
                return TShutdownAnswer::Exit;
            default:
                return TShutdownAnswer::Cancel;
        }
    });
}

void TShutdownForm::showEvent(QShowEvent* event) {
    if (mLanguage != nullptr) {
        mLanguage->TranslateItems(kSection, mItems);
    }
    // Asked at every showing, so the button follows a link that came or went since the last one.
    mShutDown->setEnabled(mActions.HasMachineLink());
    QDialog::showEvent(event);
}

void TShutdownForm::LeaveTheProgram() {
    mActions.ResetTechnicianType();
    mActions.SaveSettings();
    EmptyTempFolder(mActions.GetDataFolder());
}

// Every step runs whatever the one before did; the power-off is asked for in any case.
void TShutdownForm::ShutDownClick() {
    mActions.SendCellShutdown();
    if (mBusyBox != nullptr) {
        mBusyBox->ShowWithoutLoop();
    }
    LeaveTheProgram();
    // The link is asked for again, as it may have gone since the dialog was shown.
    if (mActions.HasMachineLink()) {
        mActions.StopMachine();
    }
    mActions.ShutDownControl();
    mActions.PowerOff();
}

void TShutdownForm::ExitClick() {
    LeaveTheProgram();
}

void TShutdownForm::EmptyTempFolder(const std::string& dataFolder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path temp = fs::path(dataFolder) / "temp";
    // A missing or unreadable folder sets ec, so the loop does not start and nothing is thrown.
    for (fs::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileError;
        // A failure on one file goes to fileError, not ec, so the loop goes on to the next. A
        // symbolic link is removed itself and its target stays, even when that is a folder.
        if (it->is_regular_file(fileError) || it->is_symlink(fileError)) {
            fs::remove(it->path(), fileError);
        }
    }
}
