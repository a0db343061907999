// The access code typed on a keyboard, under Xvfb, as the operator's keyboard gives it to the X
// server (XTest: each key a press and a release): the setup screen's Restore System, Upd SW and
// Internet Update behind the lock. The digits are typed as soon as the lock is on the screen,
// and the Return that the operator types after them is held until the next dialog is up (long
// enough for the keyboard to repeat it), then released. Every digit is taken, and the next
// dialog stays up until it is answered: the chooser, or for Internet Update with the update
// server unreachable the box that says the login failed, over the update window.

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <typeinfo>

#include "JobScreen/JobScreenFixture.h"
#include "Misc/ProgramErrors.h"
#include "Qt/QtTestMain.h"
#include "Qt/XTestInput.h"
#include "Screens/ScreenRig.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Items/QtMessageService.h"
#include "UI/Settings/AccessCodes.h"
#include "UI/Settings/Setup.h"
#include "UI/Setup/SetupScreen.h"
#include "UiTestSupport.h"
#include "errors/NErrorHandler.h"
#include "src/utils/core/NClock.h"
#include "src/utils/devices/NUsbDrive.h"
#include "support/ClosedPort.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The code of a new machine.
constexpr const char* kCode = "640158";

// The program's error boxes, as the operator sees them, for as long as this lives.
struct ProgramBoxes {
    TQtMessageService service;
    NErrorHandler handler{"logs/error.log", service};
    ProgramBoxes() { NProgramErrors::SetHandler(&handler); }
    ~ProgramBoxes() { NProgramErrors::SetHandler(nullptr); }
    ProgramBoxes(const ProgramBoxes&) = delete;
    ProgramBoxes& operator=(const ProgramBoxes&) = delete;
};

// What the operator does once the button is touched, step by step on the GUI thread (the
// program runs its modal loops meanwhile): the code typed as soon as the lock shows, Return
// pressed after it and held until the next dialog is up and a while longer, then released; the
// next dialog looked at and left. `box`: the next dialog is a message box (any window before it
// is passed by).
class Operator : public QObject {
public:
    Operator(uitest::XTestInput& input, TPasswordForm& lock, bool box)
        : mInput(input), mLock(lock), mBox(box) {
        connect(&mTimer, &QTimer::timeout, this, [this] { Step(); });
        mTimer.start(5);
    }
    enum class TState { WaitLock, WaitNext, Holding, Looking, Done };
    TState state = TState::WaitLock;
    // The dialog that came after the lock, its class, and whether it was still up after the
    // Return's repeats and release.
    QPointer<QWidget> next;
    std::string nextClass;
    bool stayedUp = false;
    bool covered = false;
    std::string coveredBy;
    // The lock was still waiting for digits when the operator had typed them all.
    bool lockStayed = false;
    // How many characters the lock took (where it stayed).
    int entered = 0;

private:
    using TClock = std::chrono::steady_clock;
    void Step() {
        switch (state) {
            case TState::WaitLock:
                if (mLock.isVisible()) {
                    for (const char digit : std::string(kCode)) {
                        mInput.Type(std::string(1, digit));
                    }
                    mInput.Press("Return");
                    mSince = TClock::now();
                    state = TState::WaitNext;
                }
                break;
            case TState::WaitNext: {
                QWidget* modal = QApplication::activeModalWidget();
                if (modal != nullptr && modal != &mLock && modal->isVisible() &&
                    !mLock.isVisible() && (!mBox || qobject_cast<QMessageBox*>(modal) != nullptr)) {
                    next = modal;
                    nextClass = typeid(*modal).name();
                    mSince = TClock::now();
                    state = TState::Holding;
                } else if (mLock.isVisible() &&
                           TClock::now() - mSince > std::chrono::seconds(120)) {
                    // A digit was lost: the lock waits for more. It is left so that the test
                    // can say so.
                    lockStayed = true;
                    entered = mLock.GetPasswordEdit()->text().size();
                    mInput.Release("Return");
                    mLock.reject();
                    state = TState::Done;
                }
                break;
            }
            case TState::Holding:
                Watch();
                // Held past the keyboard's repeat delay, as a slow finger does.
                if (TClock::now() - mSince > std::chrono::milliseconds(1500)) {
                    mInput.Release("Return");
                    mSince = TClock::now();
                    state = TState::Looking;
                }
                break;
            case TState::Looking:
                Watch();
                if (TClock::now() - mSince > std::chrono::milliseconds(300)) {
                    stayedUp = !covered && next != nullptr && next->isVisible() &&
                               QApplication::activeModalWidget() == next;
                    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                        dialog->reject();
                    }
                    state = TState::Done;
                }
                break;
            case TState::Done:
                // Whatever the hand-over shows after it is left as well.
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    dialog->reject();
                }
                break;
        }
    }

    // Another window came over the next dialog, or it went.
    void Watch() {
        if (QApplication::activeModalWidget() != next) {
            if (!covered) {
                QWidget* over = QApplication::activeModalWidget();
                coveredBy = over != nullptr ? typeid(*over).name() : "nothing";
            }
            covered = true;
        }
    }

    uitest::XTestInput& mInput;
    TPasswordForm& mLock;
    bool mBox;
    QTimer mTimer;
    TClock::time_point mSince;
};

}  // namespace

class AccessCodeKeysTest : public QObject {
    Q_OBJECT

private slots:
    void init() { mSettings.Take(); }
    void cleanup() { mSettings.PutBack(); }

    void TheReturnAfterTheCodeLeavesTheNextDialogUp_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("Restore System") << QString("Revertix");
        QTest::newRow("Upd SW") << QString("UpdateSoftware");
        QTest::newRow("Internet Update") << QString("InternetUpdateButton");
    }
    void TheReturnAfterTheCodeLeavesTheNextDialogUp() {
        QFETCH(QString, button);
        const bool internet = button == "InternetUpdateButton";
        uitest::XTestInput input;
        QVERIFY2(input.IsOpen(), "the display has the XTest extension");
        testsupport::TempDir data;
        const fs::path previous = fs::current_path();
        const NUtils::NUsbDriveSettings usbBefore = NUtils::GetUsbDriveSettings();
        fs::current_path(data.Path());
        fs::create_directories("setup");
        fs::create_directories("backups");
        std::ofstream("backups/TarvoBackup_2015-06-12_0900_SN1.zip") << "z";
        // A stick with an installer on it, for Upd SW's chooser.
        const fs::path usb = fs::absolute("usb");
        fs::create_directories(usb / "media/stick");
        fs::create_directories(usb / "sys/sdb/sdb1");
        std::ofstream(usb / "sys/sdb/removable") << "1\n";
        std::ofstream(usb / "mounts")
            << "/dev/sdb1 " << (usb / "media/stick").string() << " vfat rw 0 0\n";
        std::ofstream(usb / "media/stick/TarvoSetup-V3.1.run") << "#!/bin/sh\n";
        NUtils::SetUsbDriveSettings(
            {(usb / "mounts").string(), (usb / "sys").string(), (usb / "media").string()});
        NSetup& settings = NSetup::Program();
        settings.ProtectSetup = 1;
        NSetup::CopyText(settings.Password, sizeof settings.Password,
                         NAccessCodes::HashPassword(kCode));
        Operator::TState ended = Operator::TState::WaitLock;
        bool unlocked = false;
        bool stayedUp = false;
        bool lockStayed = false;
        int entered = 0;
        std::string nextClass;
        {
            std::optional<ProgramBoxes> boxes;
            if (internet) {
                boxes.emplace();
            }
            TPasswordForm lock(settings, nullptr);
            jobtest::FakeEnvironment environment;
            screentest::ScreenRig rig(environment);
            rig.context.accessLock = &lock;
            // An update server that refuses the connection: the update window comes up and the
            // box that says its login failed comes over it.
            TUpdateServer& update = rig.parts.setup.updateServer;
            update.host = "127.0.0.1";
            update.port = static_cast<uint16_t>(testsupport::ClosedPort());
            update.downloadUser = "dl";
            update.downloadPassword = "pw1";
            update.allowPlain = true;
            auto* screen = rig.Show<TSetupForm>(TScreenId::Setup);
            QVERIFY(screen != nullptr);
            screen->Backup().SetQuit([] {});
            QVERIFY(QTest::qWaitForWindowActive(screen));
            auto* control = screen->findChild<QPushButton*>(button);
            QVERIFY(control != nullptr);
            Operator hand(input, lock, internet);
            const QPoint at = control->mapToGlobal(control->rect().center());
            input.Touch(at.x(), at.y());
            QTRY_VERIFY_WITH_TIMEOUT(hand.state == Operator::TState::Done, 300000);
            ended = hand.state;
            unlocked = lock.IsUnlocked();
            stayedUp = hand.stayedUp;
            lockStayed = hand.lockStayed;
            entered = hand.entered;
            nextClass = hand.nextClass + (hand.covered ? " covered by " + hand.coveredBy : "");
        }
        NUtils::SetUsbDriveSettings(usbBefore);
        fs::current_path(previous);
        QVERIFY2(!lockStayed, ("a digit typed as the lock showed was lost; it took " +
                               std::to_string(entered) + " of 6")
                                  .c_str());
        QVERIFY(ended == Operator::TState::Done);
        QVERIFY(unlocked);
        QVERIFY2(stayedUp, ("the Return closed or covered the next dialog, " + nextClass).c_str());
    }

private:
    screentest::KeptSettings mSettings;
};

TARVO_QT_TEST(AccessCodeKeysTest)

#include "AccessCodeKeysTest.moc"
