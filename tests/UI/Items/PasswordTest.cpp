// The access lock: who is asked, which entries unlock, changing the password, and what is
// logged.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include <filesystem>

#include "PasswordScript.h"
#include "Qt/QtTestMain.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Settings/AccessCodes.h"
#include "UI/Settings/Setup.h"
#include "UiTestSupport.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NLog.h"
#include "support/LogFolder.h"
#include "support/TempDir.h"

namespace {

// A lock on settings of their own, with the setup screen and the tool screen registered.
struct Lock {
    testsupport::TempDir dir;
    testsupport::LogFolder logs;
    NSetup setup;
    std::unique_ptr<QWidget> setupScreen = uitest::ShownForm();
    std::unique_ptr<QWidget> toolScreen = uitest::ShownForm();
    std::unique_ptr<QWidget> jobScreen = uitest::ShownForm();
    std::unique_ptr<TPasswordForm> form;
    std::unique_ptr<uitest::PasswordScript> script;
    uitest::ScriptedBoxes boxes;

    // `language`: what the dialog translates into (none: its English texts).
    explicit Lock(CLanguage* language = nullptr) {
        std::filesystem::create_directories(dir / "setup");
        setup.SetDataFolder(dir.Path());
        setup.Load();
        form = std::make_unique<TPasswordForm>(setup, language);
        form->Guard(setupScreen.get(), &NSetup::ProtectSetup);
        form->Guard(toolScreen.get(), &NSetup::ProtectTool, true);
        script = std::make_unique<uitest::PasswordScript>(*form);
    }
    ~Lock() {
        script.reset();
        form.reset();
    }
    std::vector<std::string> Titles() const {
        std::vector<std::string> titles;
        for (const auto& box : boxes.Shown()) {
            titles.push_back(box.caption);
        }
        return titles;
    }
    std::string UiLog() const {
        NLog::Instance().FlushAll();
        return testsupport::ReadFile(logs / "ui.log");
    }
};

}  // namespace

class PasswordTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void DefaultPasswordOpensEveryScreenUntilLocked() {
        Lock lock;
        lock.script->Type("640158");
        QVERIFY(lock.form->CheckAccess(lock.setupScreen.get(), false));
        QVERIFY(lock.form->CheckAccess(lock.toolScreen.get(), false));
        QCOMPARE(lock.script->GetShownCount(), 1);
        QVERIFY2(lock.form->CheckAccess(lock.jobScreen.get(), false), "never locked");
        lock.form->Lock();
        QVERIFY(!lock.form->CheckAccess(lock.setupScreen.get(), false));
        QCOMPARE(lock.script->GetShownCount(), 2);
        QVERIFY(lock.Titles().empty());
        const std::string log = lock.UiLog();
        QVERIFY(log.find("Access granted by the password") != std::string::npos);
        QVERIFY(log.find("640158") == std::string::npos);
    }

    void WrongEntryIsRefusedWithAMessage() {
        Lock lock;
        lock.script->Type("123456");
        QVERIFY(!lock.form->CheckAccess(lock.setupScreen.get(), false));
        QCOMPARE(lock.Titles(), std::vector<std::string>{"Invalid Password"});
        QCOMPARE(lock.boxes.Shown()[0].text,
                 std::string("Invalid password entered.\nPlease reenter password."));
        QVERIFY(!lock.form->isVisible());
        const std::string log = lock.UiLog();
        QVERIFY(log.find("Access refused") != std::string::npos);
        QVERIFY(log.find("123456") == std::string::npos);
    }

    void FiveDigitsAndEscapeRefuseWithoutAMessage() {
        Lock lock;
        lock.script->Type("64015<");
        QVERIFY(!lock.form->CheckAccess(lock.setupScreen.get(), false));
        QVERIFY(lock.Titles().empty());
    }

    void EitherServiceResponseOpensTheLockWithAFreshChallenge() {
        Lock lock;
        const NAccessCodes::NServiceValues values = lock.setup.ServiceValues();
        TPasswordForm& form = *lock.form;
        lock.script->Add([&] {
            return uitest::PasswordScript::Codes(
                NAccessCodes::ResponseOne(form.GetChallenge(), values));
        });
        QVERIFY(form.CheckAccess(lock.setupScreen.get(), false));
        form.Lock();
        lock.script->Add([&] {
            return uitest::PasswordScript::Codes(
                NAccessCodes::ResponseTwo(form.GetChallenge(), values));
        });
        QVERIFY(form.CheckAccess(lock.toolScreen.get(), false));
        const auto& challenges = lock.script->GetChallenges();
        QCOMPARE(challenges.size(), size_t{2});
        QVERIFY(NAccessCodes::IsSixDigits(challenges[0]));
        QVERIFY(challenges[0] != challenges[1]);
        QVERIFY(lock.UiLog().find("Access granted by a service response") != std::string::npos);
    }

    void ChallengeIsShownThroughTheCheckedFormatter() {
        NTranslationTables::Install(
            "German", [](const std::string& section, const std::string& key) {
                return section == "Password Form" && key == "STR_CODE" ? "Kode: %s %s" : "";
            });
        CLanguage language;
        language.SetLanguageSource([] { return 2; });
        Lock lock(&language);
        TPasswordForm& form = *lock.form;
        // The code text is made before the dialog shows and translates itself: have it
        // translated by an earlier showing.
        form.show();
        form.hide();
        QCoreApplication::sendPostedEvents();
        std::string shown;
        lock.script->Add([&] {
            shown = form.GetPasswordCode()->text().toStdString();
            return uitest::PasswordScript::Codes("<");
        });
        QVERIFY(!form.CheckAccess(lock.setupScreen.get(), false));
        NTranslationTables::Clear();
        // A translation with a conversion more than its English text's is not used: the
        // English text stands in, and the checked formatter fills its one conversion.
        QCOMPARE(shown.substr(0, 6), std::string("Code: "));
        QVERIFY(NAccessCodes::IsSixDigits(shown.substr(6, 6)));
        QCOMPARE(shown.size(), size_t{12});
    }

    // The texts the dialog asks with are in the current language from its first showing on, and
    // follow a change of language at the next.
    void EachShowingAsksInTheCurrentLanguage() {
        NTranslationTables::Install("German",
                                    [](const std::string& section, const std::string& key) {
                                        if (section != "Password Form") {
                                            return "";
                                        }
                                        return key == "STR_ENTER_PASSWORD" ? "Passwort eingeben."
                                               : key == "STR_CODE"         ? "Kode: %s"
                                                                           : "";
                                    });
        NTranslationTables::Install(
            "French", [](const std::string& section, const std::string& key) {
                return section == "Password Form" && key == "STR_ENTER_PASSWORD"
                           ? "Saisir le mot de passe."
                           : "";
            });
        int id = 2;
        CLanguage language;
        language.SetLanguageSource([&id] { return id; });
        Lock lock(&language);
        std::vector<std::string> shown;
        const auto record = [&] {
            shown.push_back(lock.form->GetInstructions()->text().toStdString() + " | " +
                            lock.form->GetPasswordCode()->text().left(5).toStdString());
            return uitest::PasswordScript::Codes("<");
        };
        lock.script->Add(record);
        QVERIFY(!lock.form->CheckAccess(lock.setupScreen.get(), false));
        id = 1;
        lock.script->Add(record);
        QVERIFY(!lock.form->CheckAccess(lock.setupScreen.get(), false));
        NTranslationTables::Clear();
        QCOMPARE(shown, (std::vector<std::string>{"Passwort eingeben. | Kode:",
                                                  "Saisir le mot de passe. | Code:"}));
    }

    void UnprotectedScreensDoNotAskButAChangeAlwaysAsks() {
        Lock lock;
        lock.setup.ProtectSetup = 0;
        lock.setup.ProtectTool = 0;
        QVERIFY(lock.form->CheckAccess(lock.setupScreen.get(), false));
        QCOMPARE(lock.script->GetShownCount(), 0);
        lock.script->Type("640158");
        lock.script->Type("000000");
        lock.script->Type("000000");
        lock.form->ChangePassword(lock.setupScreen.get());
        QCOMPARE(lock.script->GetShownCount(), 3);
        QCOMPARE(lock.Titles(), std::vector<std::string>{"Password Changed"});
        QVERIFY(NAccessCodes::VerifyPassword(lock.setup.Password, "000000"));
        const std::string file = testsupport::ReadFile(lock.setup.FilePath());
        QVERIFY(file.find("Password=pbkdf2-sha256$") != std::string::npos);
        QVERIFY(file.find("000000") == std::string::npos);
        QVERIFY(lock.form->IsUnlocked());

        lock.form->Lock();
        lock.setup.ProtectSetup = 1;
        lock.script->Type("640158");
        QVERIFY2(!lock.form->CheckAccess(lock.setupScreen.get(), false),
                 "the default no longer opens");
        lock.script->Type("000000");
        QVERIFY(lock.form->CheckAccess(lock.setupScreen.get(), false));
        QVERIFY(lock.UiLog().find("000000") == std::string::npos);
    }

    void ComponentsOfTheToolScreenAreProtectedWithIt() {
        Lock lock;
        QDialog detail(lock.toolScreen.get());
        QDialog elsewhere(lock.jobScreen.get());
        QVERIFY(lock.form->CheckAccess(&elsewhere, false));
        QCOMPARE(lock.script->GetShownCount(), 0);
        QVERIFY(!lock.form->CheckAccess(&detail, false));
        QCOMPARE(lock.script->GetShownCount(), 1);
        lock.setup.ProtectTool = 0;
        QVERIFY(lock.form->CheckAccess(&detail, false));
    }

    void ChangeLeavesThePasswordOnEscapeOrMismatch_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("escape at the new password")
            << QStringList{"640158", "12<"} << QStringList{};
        QTest::newRow("escape at the confirmation")
            << QStringList{"640158", "123456", "<"} << QStringList{};
        QTest::newRow("entries that differ")
            << QStringList{"640158", "123456", "123457"} << QStringList{"Password Not Changed"};
        QTest::newRow("a new password that is not six digits")
            << QStringList{"640158", "12345A", "12345A"} << QStringList{"Password Not Changed"};
        QTest::newRow("a wrong current password")
            << QStringList{"111111"} << QStringList{"Invalid Password"};
    }
    void ChangeLeavesThePasswordOnEscapeOrMismatch() {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, titles);
        Lock lock;
        for (const QString& entry : entries) {
            lock.script->Type(entry.toStdString());
        }
        lock.form->ChangePassword(lock.setupScreen.get());
        std::vector<std::string> expected;
        for (const QString& t : titles) {
            expected.push_back(t.toStdString());
        }
        QCOMPARE(lock.Titles(), expected);
        QCOMPARE(std::string(lock.setup.Password), std::string("0"));
        lock.script->Type("640158");
        lock.form->Lock();
        QVERIFY(lock.form->CheckAccess(lock.setupScreen.get(), false));
    }

    void UnreadableStoredPasswordLeavesOnlyTheResponses() {
        Lock lock;
        NSetup::CopyText(lock.setup.Password, sizeof lock.setup.Password, "1234567890");
        lock.script->Type("640158");
        QVERIFY(!lock.form->CheckAccess(lock.setupScreen.get(), false));
        TPasswordForm& form = *lock.form;
        const NAccessCodes::NServiceValues values = lock.setup.ServiceValues();
        lock.script->Add([&] {
            return uitest::PasswordScript::Codes(
                NAccessCodes::ResponseOne(form.GetChallenge(), values));
        });
        QVERIFY(form.CheckAccess(lock.setupScreen.get(), false));
        QVERIFY(lock.UiLog().find("The stored password is not usable") != std::string::npos);
    }

    void DialogLayout() {
        Lock lock;
        QCOMPARE(lock.form->size(), QSize(347, 264));
        QCOMPARE(lock.form->GetPasswordEdit()->echoMode(), QLineEdit::Password);
        QCOMPARE(lock.form->windowTitle(), QString("Enter Password"));
        lock.script->Add([&] {
            QLabel* instructions = lock.form->GetInstructions();
            return uitest::PasswordScript::Codes(
                instructions->text() == "Enter password to continue." ? "640158" : "<");
        });
        QVERIFY(lock.form->CheckAccess(lock.setupScreen.get(), false));
    }
};

TARVO_QT_TEST(PasswordTest)

#include "PasswordTest.moc"
