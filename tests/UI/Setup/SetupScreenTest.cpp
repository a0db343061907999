// The setup screen (offscreen platform), reached through the registry over a fake machine: the
// number and list rows as their tables declare them, the access lock's guard of the protect
// rows and of the Automation box, the host rows by port and connection, which changes restart
// the host link, the angle modifiers, a language change, the folder rows and the layout of
// every page.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Items/PasswordScript.h"
#include "JobScreen/JobScreenFixture.h"
#include "LayoutCheck.h"
#include "Qt/QtTestMain.h"
#include "Screens/ScreenRig.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/ListEntries.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Settings/AccessCodes.h"
#include "UI/Settings/Setup.h"
#include "UI/Setup/SetupScreen.h"
#include "UiTestSupport.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NClock.h"
#include "src/utils/setup/NSetupSystem.h"
#include "support/TempDir.h"

namespace {

// The screen shown through the registry; its keys go straight to the screen, as the keypad
// posts them.
struct SetupRig {
    jobtest::FakeEnvironment environment;
    uitest::ScriptedBoxes boxes;
    screentest::ScreenRig rig{environment};
    TSetupForm* screen = nullptr;
    int restarts = 0;

    // `accessLock`: the lock the screen is handed (none: every change passes).
    explicit SetupRig(CLanguage* language = nullptr, TPasswordForm* accessLock = nullptr) {
        if (language != nullptr) {
            rig.context.language = [language] { return language; };
        }
        rig.context.accessLock = accessLock;
        rig.parts.setup.restartHostLink = [this] { ++restarts; };
        rig.parts.setup.ownAddress = [] { return std::string("10.1.2.3"); };
        screen = rig.Show<TSetupForm>(TScreenId::Setup);
    }
    QWidget* Control(const char* key) const { return screen->Row(key)->control; }
    QString Text(const char* key) const { return static_cast<QLineEdit*>(Control(key))->text(); }
    void Touch(const char* key) const {
        uitest::Touch(Control(key));
        QCoreApplication::sendPostedEvents(screen);
    }
    void Keys(const std::vector<uint16_t>& keys) const {
        for (uint16_t key : keys) {
            screen->HandleKey(key);
        }
    }
    void Page(TSetupForm::TPage page) const { screen->GetPages()->setCurrentIndex(page); }
};

bool Shown(QWidget* control) {
    return !control->isHidden();
}

constexpr int32_t kNone = NSetup::kUnsetProfile;

// A tool catalogue of the program's settings with nothing installed; Install puts a tool of a
// kind and profile at a position.
struct Catalogue {
    testsupport::TempDir dir;
    NSetupSystem setupSystem;
    std::unique_ptr<NListOfTools> tools;
    int32_t nextId = 1;

    Catalogue() {
        setupSystem.SetBaseFolder(dir.Path() + "/");
        tools = std::make_unique<NListOfTools>(7, &setupSystem);
        for (int32_t id = 1; id <= tools->GetHighestToolId(); ++id) {
            if (NTool* tool = tools->GetTool(id)) {
                tool->mPosition.SetValue(0);
            }
        }
        NSetup::Program().SetToolCatalogue(tools.get());
    }
    ~Catalogue() { NSetup::Program().SetToolCatalogue(nullptr); }
    void Install(int32_t type, int32_t profile, int32_t position) {
        NTool* tool = nullptr;
        while (tool == nullptr && nextId <= tools->GetHighestToolId()) {
            tool = tools->GetTool(nextId++);
        }
        QVERIFY(tool != nullptr);
        tool->mType.SetValue(type);
        tool->mProfile.SetValue(profile);
        tool->mPosition.SetValue(position);
    }
    // The listed choices: text and value.
    static std::vector<std::pair<QString, int32_t>> Entries(const NSettingRows::TBuiltRow* row) {
        std::vector<std::pair<QString, int32_t>> entries;
        for (int i = 0; i < row->group->GetCount(); ++i) {
            entries.emplace_back(row->group->GetEntry(i)->GetText(),
                                 row->group->GetEntry(i)->GetValue());
        }
        return entries;
    }
};

}  // namespace

class SetupScreenTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        NUtils::NClock::SetSpeed(1.0);
        mSaved = NSetup::Program();
    }
    void cleanup() { NSetup::Program() = mSaved; }

    // Its Job entry stores and leads back. Without a tool catalogue the material and tool
    // choices have nothing to list and their settings come back as they were.
    void TheScreenIsRegisteredAndLeadsBack() {
        NSetup::Program().DefaultMaterial = 4;
        NSetup::Program().DefaultSBTool = 3;
        NSetup::Program().CarvingTool = 5;
        SetupRig setup;
        QVERIFY(setup.screen != nullptr && setup.screen->isVisible());
        QCOMPARE(setup.screen->findChild<QTabBar*>("SetupButton")->tabText(0), QString("Setup"));
        NSetup::Program().EyeToggle = 0;
        setup.Touch("CHK_EYE_TOGGLE");
        QVERIFY(static_cast<QCheckBox*>(setup.Control("CHK_EYE_TOGGLE"))->isChecked());
        QCOMPARE(NSetup::Program().EyeToggle, 0);
        setup.screen->findChild<QPushButton*>("JobButton")->click();
        QVERIFY(!setup.screen->isVisible());
        QCOMPARE(NSetup::Program().EyeToggle, 1);
        QCOMPARE(NSetup::Program().DefaultMaterial, 4);
        QCOMPARE(NSetup::Program().DefaultSBTool, 3);
        QCOMPARE(NSetup::Program().CarvingTool, 5);
    }

    void NumberRowsTypeAndStepWithinTheirLimits_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<float>("start");
        QTest::addColumn<std::vector<uint16_t>>("keys");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("one decimal, 2 then 5")
            << "EDT_THIN_GROOVE_EDGE" << 0.0f << std::vector<uint16_t>{'2', '5'}
            << QStringList{"0.2", "2.5"};
        QTest::newRow("signed: +0.00 then one increment")
            << "EDT_TRACE_SIZE_ADJ" << 0.0f << std::vector<uint16_t>{39} << QStringList{"+0.01"};
        QTest::newRow("an increment at the maximum stays")
            << "EDT_MAX_TILT_BEVEL" << 60.0f << std::vector<uint16_t>{39} << QStringList{"60.0"};
        QTest::newRow("no decimals, a device port digit by digit")
            << "EDT_HOST_DEVICE_PORT" << 0.0f << std::vector<uint16_t>{'6', '5', '5', '3', '6'}
            << QStringList{"6", "65", "655", "6553", "6553"};
    }
    void NumberRowsTypeAndStepWithinTheirLimits() {
        QFETCH(QString, key);
        QFETCH(float, start);
        QFETCH(std::vector<uint16_t>, keys);
        QFETCH(QStringList, shown);
        const std::string rowKey = key.toStdString();
        NSetup::Program().ThinGrooveEdge = start;
        NSetup::Program().TraceSizeAdj = start;
        NSetup::Program().MaxTiltBevel = start;
        NSetup::Program().HostPort = 3;
        NSetup::Program().HostConnection = 1;
        NSetup::Program().HostDevicePort = start;
        SetupRig setup;
        const TSetupForm::TPage page =
            rowKey == "EDT_HOST_DEVICE_PORT" ? TSetupForm::kCommPage : TSetupForm::kSettingsPage;
        setup.Page(page);
        setup.Touch(rowKey.c_str());
        QCOMPARE(setup.screen->GetCurrentItem(), setup.screen->Row(rowKey)->item);
        if (rowKey == "EDT_TRACE_SIZE_ADJ") {
            QCOMPARE(setup.Text(rowKey.c_str()), QString("+0.00"));
        }
        for (int i = 0; i < static_cast<int>(keys.size()); ++i) {
            setup.Keys({keys[static_cast<size_t>(i)]});
            QCOMPARE(setup.Text(rowKey.c_str()), shown[std::min(i, int(shown.size()) - 1)]);
        }
    }

    // A list row steps forward and back with wrapping and writes its setting at every step;
    // touching the current list row again steps it too.
    void ListRowsStepWrapAndWriteAtEachStep() {
        NSetup::Program().MinSafetyBevelEdgeWarning = 1;
        NSetup::Program().HostPort = 0;
        SetupRig setup;
        setup.Page(TSetupForm::kSettingsPage);
        setup.Touch("LST_THIN_SB_EDGE");
        std::vector<int32_t> written;
        for (int i = 0; i < 2; ++i) {
            setup.Keys({39});
            written.push_back(NSetup::Program().MinSafetyBevelEdgeWarning);
        }
        setup.Touch("LST_THIN_SB_EDGE");
        written.push_back(NSetup::Program().MinSafetyBevelEdgeWarning);
        QCOMPARE(written, (std::vector<int32_t>{0, 1, 0}));
        QCOMPARE(setup.Text("LST_THIN_SB_EDGE"), QString("Don't Show"));

        // The page's first row becomes current; back from None wraps to TCP/IP.
        setup.Page(TSetupForm::kCommPage);
        QCOMPARE(setup.screen->GetCurrentItem(), setup.screen->Row("LST_HOST_PORT")->item);
        setup.Keys({37});
        QCOMPARE(NSetup::Program().HostPort, 3);
        QCOMPARE(setup.Text("LST_HOST_PORT"), QString("TCP/IP"));
        setup.Keys({39});
        QCOMPARE(NSetup::Program().HostPort, 0);
        // Changed and back again: leaving restarts nothing; a port left changed restarts once.
        QVERIFY(setup.screen->LeaveScreen());
        QCOMPARE(setup.restarts, 0);
        setup.Keys({39});
        QVERIFY(setup.screen->LeaveScreen());
        QCOMPARE(NSetup::Program().HostPort, 2);
        QCOMPARE(setup.restarts, 1);
    }

    void HostRowsFollowPortAndConnection_data() {
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("connection");
        // Shown: baud, trace format, init level, connection, address, device port.
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("devicePort");
        QTest::newRow("none") << 0 << 0 << "------"
                              << ""
                              << "";
        QTest::newRow("COM2") << 2 << 0 << "BTI---"
                              << ""
                              << "";
        QTest::newRow("TCP/IP, autoconnect") << 3 << 0 << "-TIC--"
                                             << ""
                                             << "";
        QTest::newRow("TCP/IP, local") << 3 << 1 << "-TICAD"
                                       << "10.1.2.3"
                                       << "50000";
        QTest::newRow("TCP/IP, remote") << 3 << 2 << "-TICAD"
                                        << "192.168.7.7"
                                        << "33512";
    }
    void HostRowsFollowPortAndConnection() {
        QFETCH(int, port);
        QFETCH(int, connection);
        QFETCH(QString, shown);
        QFETCH(QString, address);
        QFETCH(QString, devicePort);
        NSetup& settings = NSetup::Program();
        settings.HostPort = port;
        settings.HostConnection = connection;
        settings.HostDevicePort = 50000.0f;
        settings.RemoteDevicePort = 33512.0f;
        std::strcpy(settings.RemoteIPAddress, "192.168.7.7");
        SetupRig setup;
        setup.Page(TSetupForm::kCommPage);
        const char* keys[] = {"LST_BAUD_RATE",       "LST_MAX_TRCFMT", "LST_INIT_LEVEL",
                              "LST_HOST_CONNECTION", "EDT_IP_ADDRESS", "EDT_HOST_DEVICE_PORT"};
        const char marks[] = "BTICAD";
        QString seen;
        for (int i = 0; i < 6; ++i) {
            seen += Shown(setup.Control(keys[i])) ? QChar(marks[i]) : QChar('-');
        }
        QCOMPARE(seen, shown);
        if (!address.isEmpty()) {
            QCOMPARE(setup.Text("EDT_IP_ADDRESS"), address);
            QCOMPARE(setup.Text("EDT_HOST_DEVICE_PORT"), devicePort);
            // Local's own address cannot be touched; Remote's can.
            QCOMPARE(setup.Control("EDT_IP_ADDRESS")->isEnabled(), connection == 2);
        }
    }

    void WhichChangesRestartTheHostLink_data() {
        QTest::addColumn<std::function<void(NSetup&)>>("change");
        QTest::addColumn<bool>("restarts");
        using Change = std::function<void(NSetup&)>;
        QTest::newRow("nothing") << Change([](NSetup&) {}) << false;
        QTest::newRow("port") << Change([](NSetup& s) { s.HostPort = 2; }) << true;
        QTest::newRow("connection") << Change([](NSetup& s) { s.HostConnection = 2; }) << true;
        QTest::newRow("device port 50000 to 50001")
            << Change([](NSetup& s) { s.HostDevicePort = 50001.0f; }) << true;
        QTest::newRow("baud rate") << Change([](NSetup& s) { s.HostBaudRate = 19200; }) << true;
        QTest::newRow("trace format") << Change([](NSetup& s) { s.HostMaxTRCFMT = 4; }) << true;
        QTest::newRow("init level") << Change([](NSetup& s) { s.HostInitLevel = 0; }) << true;
        QTest::newRow("remote address")
            << Change([](NSetup& s) { std::strcpy(s.RemoteIPAddress, "10.0.0.9"); }) << true;
        QTest::newRow("remote port")
            << Change([](NSetup& s) { s.RemoteDevicePort = 4000.0f; }) << true;
    }
    // Compared with the settings as the screen was shown, also when a modal box activated the
    // screen again between the change and the leave.
    void WhichChangesRestartTheHostLink() {
        QFETCH(std::function<void(NSetup&)>, change);
        QFETCH(bool, restarts);
        NSetup& settings = NSetup::Program();
        settings.HostPort = 3;
        settings.HostConnection = 0;
        settings.HostDevicePort = 50000.0f;
        settings.HostBaudRate = 9600;
        settings.HostMaxTRCFMT = 1;
        settings.HostInitLevel = 2;
        std::strcpy(settings.RemoteIPAddress, "192.168.1.100");
        settings.RemoteDevicePort = 33512.0f;
        SetupRig setup;
        change(settings);
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(setup.screen, &activate);
        QCOMPARE(setup.screen->HostRows().RestartHostLinkIfChanged(), restarts);
        QCOMPARE(setup.restarts, restarts ? 1 : 0);
        // Asked once more with nothing changed since: no second restart.
        QVERIFY(!setup.screen->HostRows().RestartHostLinkIfChanged());
        QCOMPARE(setup.restarts, restarts ? 1 : 0);
    }

    // ProtectSetup on and the lock closed: a touch toggles Automation without the password,
    // any other box asks first. ProtectSetup off: a protect row asks all the same, and
    // ProtectSetup holds its own value again once the row is left.
    void TheProtectGuardAsksWhereItShould() {
        NSetup& settings = NSetup::Program();
        TPasswordForm lock(settings, nullptr);
        uitest::PasswordScript script(lock);
        settings.ProtectSetup = 1;
        settings.Automation = 0;
        settings.EyeToggle = 0;
        SetupRig setup(nullptr, &lock);
        auto* automation = static_cast<QCheckBox*>(setup.Control("CHK_AUTOMATION"));
        automation->show();
        setup.Touch("CHK_AUTOMATION");
        QCOMPARE(script.GetShownCount(), 0);
        QVERIFY(automation->isChecked());
        QCOMPARE(settings.ProtectSetup, 1);
        setup.Touch("CHK_EYE_TOGGLE");
        QCOMPARE(script.GetShownCount(), 1);
        QVERIFY(!static_cast<QCheckBox*>(setup.Control("CHK_EYE_TOGGLE"))->isChecked());

        settings.ProtectSetup = 0;
        setup.Page(TSetupForm::kCommPage);
        setup.Touch("CHK_PROTECT_TOOL");
        QCOMPARE(script.GetShownCount(), 2);
        QCOMPARE(settings.ProtectSetup, 1);
        QVERIFY(setup.screen->Editing().IsProtectRestorePending());
        setup.Touch("LST_HOST_PORT");
        QCOMPARE(settings.ProtectSetup, 0);
        QCOMPARE(script.GetShownCount(), 2);
        // The setup screen's own box: its state reaches the setting when the screen is left,
        // even when it is the current row then.
        script.Type("<");
        setup.Touch("CHK_PROTECT_SETUP");
        QCOMPARE(settings.ProtectSetup, 1);
        auto* own = static_cast<QCheckBox*>(setup.Control("CHK_PROTECT_SETUP"));
        own->setChecked(true);
        QVERIFY(setup.screen->LeaveScreen());
        QCOMPARE(settings.ProtectSetup, 1);
        setup.Touch("LST_HOST_PORT");
        QCOMPARE(settings.ProtectSetup, 1);
    }

    // A choice in the chuck drop-down is taken past the access lock only; refused, the
    // drop-down shows what the row held.
    void TheDropDownsChoiceNeedsTheAccessLock() {
        NSetup& settings = NSetup::Program();
        TPasswordForm lock(settings, nullptr);
        uitest::PasswordScript script(lock);
        settings.ProtectSetup = 1;
        SetupRig setup(nullptr, &lock);
        setup.Page(TSetupForm::kSettingsPage);
        const NSettingRows::TBuiltRow* row = setup.screen->Row("CBX_CHUCK_TYPE");
        auto* combo = static_cast<QComboBox*>(row->control);
        const int32_t before = setup.screen->MachineRows().GetChuckType();
        int other = 0;
        while (other < row->group->GetCount() &&
               row->group->GetEntry(other)->GetValue() == before) {
            ++other;
        }
        QVERIFY(other < row->group->GetCount());
        script.Type("<");
        combo->setCurrentIndex(other);
        emit combo->activated(other);
        QCOMPARE(script.GetShownCount(), 1);
        QCOMPARE(setup.screen->MachineRows().GetChuckType(), before);
        QVERIFY(combo->currentIndex() != other);

        settings.ProtectSetup = 0;
        combo->setCurrentIndex(other);
        emit combo->activated(other);
        QCOMPARE(script.GetShownCount(), 1);
        QCOMPARE(setup.screen->GetCurrentItem(), row->item);
        QCOMPARE(setup.screen->MachineRows().GetChuckType(),
                 row->group->GetEntry(other)->GetValue());
    }

    void AnglesShowTheirModifierOnlyWhenFixed() {
        NSetup::Program().DefaultEdgeAngle = 70;
        NSetup::Program().DefaultEdgeAngleModifier = 12.0f;
        SetupRig setup;
        QVERIFY(Shown(setup.Control("EDT_DEFAULT_EDGE_ANGLE_MODIFIER")));
        setup.Touch("LST_DEFAULT_EDGE_ANGLE");
        setup.Keys({39});
        QCOMPARE(NSetup::Program().DefaultEdgeAngle, 68);
        QVERIFY(!Shown(setup.Control("EDT_DEFAULT_EDGE_ANGLE_MODIFIER")));
        setup.Keys({39});
        QVERIFY(Shown(setup.Control("EDT_DEFAULT_EDGE_ANGLE_MODIFIER")));
        QCOMPARE(setup.Text("EDT_DEFAULT_EDGE_ANGLE_MODIFIER"), QString("12"));
    }

    // Stepping the language list translates the screen at once; the language's own label keeps
    // its English caption.
    void ALanguageChangeTranslatesAtOnce() {
        NSetup::Program().Language = 0;
        NTranslationTables::Install();
        CLanguage language;
        language.SetLanguageSource([] { return static_cast<int>(NSetup::Program().Language); });
        SetupRig setup(&language);
        setup.Touch("LST_LANGUAGE");
        setup.Keys({39});
        QCOMPARE(NSetup::Program().Language, 1);
        QCOMPARE(setup.Text("LST_LANGUAGE"), QString::fromUtf8("Français"));
        QCOMPARE(setup.screen->Row("LST_LANGUAGE")->label->text(), QString("Language"));
        setup.Keys({37});
        QCOMPARE(setup.Text("LST_LANGUAGE"), QString("English"));
    }

    // A language change shows the versions' names in the new language and leaves the settings
    // file alone: the versions it keeps are those the showing wrote.
    void ALanguageChangeLeavesTheSettingsFileAlone() {
        NSetup::Program().Language = 0;
        NTranslationTables::Install();
        CLanguage language;
        language.SetLanguageSource([] { return static_cast<int>(NSetup::Program().Language); });
        SetupRig setup(&language);
        const std::filesystem::path file = NSetup::Program().FilePath();
        std::filesystem::create_directories(file.parent_path());
        {
            std::ofstream out(file);
            out << "[Versions]\nTarvo=kept\n";
        }
        setup.Touch("LST_LANGUAGE");
        setup.Keys({39, 39});
        QCOMPARE(NSetup::Program().Language, 2);
        std::ifstream in(file);
        const std::string text{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        QVERIFY2(text.find("Tarvo=kept") != std::string::npos, text.c_str());
        QCOMPARE(setup.screen->findChild<QLabel*>("VersionItem2Label")->text(),
                 QString("Fassungseditor"));
    }

    // Choosing Spanish translates the open screen's language list at once: each language named
    // in Spanish, Korean's entry (which has no row) in English.
    void ChoosingSpanishNamesTheLanguagesInSpanish() {
        NSetup::Program().Language = 0;
        NTranslationTables::Install();
        CLanguage language;
        language.SetLanguageSource([] { return static_cast<int>(NSetup::Program().Language); });
        SetupRig setup(&language);
        setup.Touch("LST_LANGUAGE");
        setup.Keys({39, 39, 39, 39});
        QCOMPARE(NSetup::Program().Language, 4);
        QCOMPARE(setup.Text("LST_LANGUAGE"), QString::fromUtf8("Español"));
        QStringList entries;
        for (const char* key :
             {"LST_LANG_ENGLISH", "LST_LANG_FRENCH", "LST_LANG_GERMAN", "LST_LANG_ITALIAN",
              "LST_LANG_SPANISH", "LST_LANG_PORTUGUESE", "LST_LANG_CHINESE", "LST_LANG_KOREAN"}) {
            const auto* entry = dynamic_cast<CListEntry*>(setup.screen->FindItem(key));
            QVERIFY2(entry != nullptr, key);
            entries << entry->GetText();
        }
        QCOMPARE(entries,
                 QStringList({QString::fromUtf8("Inglés"), QString::fromUtf8("Francés"),
                              QString::fromUtf8("Alemán"), "Italiano", QString::fromUtf8("Español"),
                              QString::fromUtf8("Portugués"), "Chino", "Korean (Err Msg Only)"}));
    }

    // A value confirmed with Enter stays shown and kept through a language change on the same
    // visit, and reaches the settings file when the screen is left.
    void AConfirmedValueOutlivesALanguageChange() {
        NSetup::Program().Language = 0;
        NSetup::Program().FixedBevelDist = 1.5f;
        NTranslationTables::Install();
        CLanguage language;
        language.SetLanguageSource([] { return static_cast<int>(NSetup::Program().Language); });
        SetupRig setup(&language);
        setup.Touch("EDT_FIXED_BEVEL_DIST");
        setup.Keys({'2', NKeyCode::Period, '2', '5', NKeyCode::Enter});
        QCOMPARE(setup.Text("EDT_FIXED_BEVEL_DIST"), QString("2.25"));
        setup.Touch("LST_LANGUAGE");
        setup.Keys({NKeyCode::Increment, NKeyCode::Increment});
        QCOMPARE(NSetup::Program().Language, 2);
        QCOMPARE(setup.Text("EDT_FIXED_BEVEL_DIST"), QString("2.25"));
        QVERIFY(setup.screen->LeaveScreen());
        QCOMPARE(NSetup::Program().FixedBevelDist, 2.25f);
    }

    // A value confirmed with Enter is in the settings file at once, before the screen is left:
    // a power cut then (the program killed on the screen) keeps it.
    void AValueConfirmedWithEnterIsInTheSettingsFileAtOnce() {
        NSetup::Program().FixedBevelDist = 1.5f;
        std::filesystem::create_directories(
            std::filesystem::path(NSetup::Program().FilePath()).parent_path());
        QVERIFY(NSetup::Program().Save());
        SetupRig setup;
        setup.Touch("EDT_FIXED_BEVEL_DIST");
        setup.Keys({'2', NKeyCode::Period, '2', '5'});
        NSetup typed;
        typed.Load();
        QCOMPARE(typed.FixedBevelDist, 1.5f);
        setup.Keys({NKeyCode::Enter});
        QCOMPARE(setup.Text("EDT_FIXED_BEVEL_DIST"), QString("2.25"));
        NSetup confirmed;
        confirmed.Load();
        QCOMPARE(confirmed.FixedBevelDist, 2.25f);
    }

    // A second touch on the language row asks for the code before it would step the row: the
    // touch then steps nothing, and the keypad's arrow after the code steps its own way.
    void TheArrowAfterTheCodeStepsItsOwnWay_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("after");
        QTest::addRow("Spanish, back") << 4 << int(NKeyCode::Decrement) << 3;
        QTest::addRow("Chinese, back") << 6 << int(NKeyCode::Decrement) << 5;
        QTest::addRow("Spanish, forward") << 4 << int(NKeyCode::Increment) << 5;
    }
    void TheArrowAfterTheCodeStepsItsOwnWay() {
        QFETCH(int, before);
        QFETCH(int, key);
        QFETCH(int, after);
        NSetup& settings = NSetup::Program();
        TPasswordForm lock(settings, nullptr);
        uitest::PasswordScript script(lock);
        const NAccessCodes::NServiceValues values = settings.ServiceValues();
        script.Add([&] {
            return uitest::PasswordScript::Codes(
                NAccessCodes::ResponseOne(lock.GetChallenge(), values));
        });
        settings.ProtectSetup = 1;
        settings.Language = before;
        SetupRig setup(nullptr, &lock);
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(setup.screen, &activate);
        setup.Touch("LST_LANGUAGE");
        setup.Touch("LST_LANGUAGE");
        QCOMPARE(script.GetShownCount(), 1);
        QVERIFY(lock.IsUnlocked());
        QCOMPARE(int(settings.Language), before);
        setup.screen->GetKeypad()->HandleKey(key);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(int(settings.Language), after);
        // Unlocked, a second touch steps forward at once.
        setup.Touch("LST_LANGUAGE");
        QCOMPARE(int(settings.Language), after + 1);
        QCOMPARE(script.GetShownCount(), 1);
    }

    // A chosen folder is saved at once; a path over 255 bytes is refused with a message and
    // changes nothing.
    void FoldersAreSavedAtOnceAndOverlongOnesRefused() {
        SetupRig setup;
        std::filesystem::create_directories(
            std::filesystem::path(NSetup::Program().FilePath()).parent_path());
        std::strcpy(NSetup::Program().JobsFolder, "Jobs");
        std::string chosen = "/data/jobs";
        setup.screen->Folders().SetFolderChooser([&chosen](QWidget*) { return chosen; });
        setup.screen->Folders().ChooseFolder(TSetupForm::TFolder::Jobs);
        QCOMPARE(std::string(NSetup::Program().JobsFolder), chosen);
        QCOMPARE(setup.screen->Folders().FolderEdit(TSetupForm::TFolder::Jobs)->text(),
                 QString::fromStdString(chosen));
        QVERIFY(QFile::exists(QString::fromStdString(NSetup::Program().FilePath())));

        const std::string before = chosen;
        chosen = "/" + std::string(255, 'x');
        setup.screen->Folders().ChooseFolder(TSetupForm::TFolder::Jobs);
        QCOMPARE(std::string(NSetup::Program().JobsFolder), before);
        QCOMPARE(setup.boxes.Shown().size(), size_t{1});
        chosen = std::string(255, 'y');
        setup.screen->Folders().ChooseFolder(TSetupForm::TFolder::Frames);
        QCOMPARE(std::string(NSetup::Program().FramesFolder), chosen);
    }

    // Installed kinds as kind@position.
    void TheSafetyBevelAndCarvingListsFollowTheInstalledTools_data() {
        QTest::addColumn<QList<QPoint>>("installed");  // x: kind (8: a mill of profile y / 100)
        QTest::addColumn<int>("defaultTool");
        QTest::addColumn<int>("carvingTool");
        QTest::addColumn<bool>("safetyBevelShown");
        QTest::addColumn<int>("defaultAfter");
        QTest::addColumn<QStringList>("carvingTexts");
        QTest::addColumn<int>("carvingAfter");
        QTest::newRow("the polish wheel alone keeps the default")
            << QList<QPoint>{{3, 2}} << 5 << 0 << false << 5 << QStringList{} << kNone;
        QTest::newRow("the combined tool alone clears it")
            << QList<QPoint>{{12, 1}} << 5 << 0 << false << kNone << QStringList{} << kNone;
        QTest::newRow("two kinds, none chosen: the polish wheel")
            << QList<QPoint>{{13, 4}, {3, 2}} << kNone << 0 << true << 2 << QStringList{} << kNone;
        QTest::newRow("a polish wheel filed at the position of a cutter counts")
            << QList<QPoint>{{9, 2}, {3, 2}, {13, 4}} << kNone << 0 << true << 2 << QStringList{}
            << kNone;
        QTest::newRow("mills: the lowest one, a profile without a name")
            << QList<QPoint>{{8 + 500 * 100, 6}, {8 + 2 * 100, 5}} << 0 << 3 << false << kNone
            << QStringList{"1/4\" (2 Flute)", ""} << 5;
        QTest::newRow("the chosen mill stays")
            << QList<QPoint>{{8 + 10 * 100, 1}, {8 + 11 * 100, 6}} << 0 << 6 << false << kNone
            << QStringList{"1/4\" Stratum (2-Flute)", "1/8\" Stratum (2-Flute)"} << 6;
    }
    void TheSafetyBevelAndCarvingListsFollowTheInstalledTools() {
        QFETCH(QList<QPoint>, installed);
        QFETCH(int, defaultTool);
        QFETCH(int, carvingTool);
        QFETCH(bool, safetyBevelShown);
        QFETCH(int, defaultAfter);
        QFETCH(QStringList, carvingTexts);
        QFETCH(int, carvingAfter);
        Catalogue catalogue;
        for (const QPoint& tool : installed) {
            const int kind = tool.x() % 100;
            catalogue.Install(kind, kind == 8 ? tool.x() / 100 : 0, tool.y());
        }
        NSetup::Program().DefaultSBTool = defaultTool;
        NSetup::Program().CarvingTool = carvingTool;
        SetupRig setup;
        const NSettingRows::TBuiltRow* safetyBevel = setup.screen->Row("LST_DEFAULT_SB_TOOL");
        const NSettingRows::TBuiltRow* carving = setup.screen->Row("LST_CARVING_TOOL");
        QCOMPARE(Shown(safetyBevel->control), safetyBevelShown);
        QCOMPARE(Shown(safetyBevel->label), safetyBevelShown);
        QCOMPARE(NSetup::Program().DefaultSBTool, defaultAfter);
        QStringList texts;
        for (const auto& [text, value] : Catalogue::Entries(carving)) {
            texts << text;
        }
        QCOMPARE(texts, carvingTexts);
        QCOMPARE(Shown(carving->control), !carvingTexts.isEmpty());
        QCOMPARE(NSetup::Program().CarvingTool, carvingAfter);
        // The carving row takes the hidden row's place, or stands one row below it.
        QCOMPARE(carving->control->y(), safetyBevel->control->y() + (safetyBevelShown ? 38 : 0));
    }

    // The saves while the screen stays (the hand-overs, before an outside program may take the
    // data folder over, and Enter, which writes a confirmed value at once) write what is stored,
    // not what a tool list shows in place of a setting that names no tool of its kind (the
    // carving tool 0 on a machine whose mill stands at 3). The setting is still 0 when the
    // screen is left afterwards.
    void ASaveWhileTheScreenStaysWritesTheStoredCarvingToolNotTheShownOne_data() {
        QTest::addColumn<QString>("handOver");
        QTest::newRow("Upd SW") << QString("update");
        QTest::newRow("Restore System") << QString("restore");
        QTest::newRow("Internet Update") << QString("internet");
        QTest::newRow("Enter") << QString("enter");
    }
    void ASaveWhileTheScreenStaysWritesTheStoredCarvingToolNotTheShownOne() {
        QFETCH(QString, handOver);
        Catalogue catalogue;
        catalogue.Install(8, 8, 3);
        NSetup& settings = NSetup::Program();
        settings.CarvingTool = 0;
        std::filesystem::create_directories(
            std::filesystem::path(settings.FilePath()).parent_path());
        std::filesystem::create_directories("backups");
        std::ofstream("backups/TarvoBackup_2015-06-12_0900_SN1.zip") << "z";
        const auto stored = [&settings] {
            std::ifstream in(settings.FilePath());
            const std::string text((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            const size_t at = text.find("\nCarvingTool=");
            return at == std::string::npos ? std::string("none")
                                           : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
        };
        {
            SetupRig setup;
            QCOMPARE(NSetup::Program().CarvingTool, 3);
            // Whatever the hand-over opens is left at once.
            QTimer leave;
            QObject::connect(&leave, &QTimer::timeout, [] {
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    dialog->reject();
                }
            });
            leave.start(10);
            if (handOver == "update") {
                setup.screen->Backup().UpdateSoftwareClick();
            } else if (handOver == "restore") {
                setup.screen->Backup().RevertixClick();
            } else if (handOver == "enter") {
                setup.screen->HandleKey(NKeyCode::Enter);
            } else {
                setup.screen->Backup().InternetUpdateButtonClick();
            }
            QCOMPARE(stored(), std::string("CarvingTool=0"));
            setup.screen->findChild<QPushButton*>("JobButton")->click();
            QVERIFY(!setup.screen->isVisible());
        }
        QCOMPARE(settings.CarvingTool, 0);
        QVERIFY(settings.Save());
        QCOMPARE(stored(), std::string("CarvingTool=0"));
    }

    // The default-material list is made anew at every showing: a name stands for the material
    // of that id now.
    void TheDefaultMaterialsAreListedAnewAtEveryShowing() {
        Catalogue catalogue;
        NListOfMaterials& materials = *catalogue.tools->GetMaterials();
        auto expected = [&materials] {
            std::vector<std::pair<QString, int32_t>> entries;
            for (int32_t id = 1; id <= static_cast<int32_t>(materials.GetMaterialCount()); ++id) {
                const NMaterial* material = materials.FindMaterial(id);
                if (material != nullptr && !material->mName.GetValue().empty()) {
                    entries.emplace_back(QString::fromStdString(material->mName.GetValue()),
                                         id - 1);
                }
            }
            return entries;
        };
        const auto count = static_cast<int32_t>(materials.GetMaterialCount());
        materials.AddMaterial(std::make_unique<NMaterial>(
            count + 1, "Glass One", NMaterial::LoaderValues(), &catalogue.setupSystem));
        SetupRig setup;
        const NSettingRows::TBuiltRow* row = setup.screen->Row("LST_DEFAULT_MATERIAL");
        QCOMPARE(Catalogue::Entries(row), expected());
        QVERIFY(!Catalogue::Entries(row).empty());

        setup.screen->hide();
        materials.RemoveMaterial(count + 1);
        materials.AddMaterial(std::make_unique<NMaterial>(
            count + 1, "Glass Two", NMaterial::LoaderValues(), &catalogue.setupSystem));
        setup.screen->show();
        QCOMPARE(Catalogue::Entries(row), expected());
        QCOMPARE(Catalogue::Entries(row).back().first, QString("Glass Two"));
    }

    // "DefaultMaterial" holds a material's id minus one: 1 shows the second material's name,
    // and a visit leaves the setting as it was.
    void TheDefaultMaterialShowsItsName() {
        Catalogue catalogue;
        NListOfMaterials& materials = *catalogue.tools->GetMaterials();
        for (int32_t id : {1, 2}) {
            if (materials.FindMaterial(id) == nullptr) {
                materials.AddMaterial(std::make_unique<NMaterial>(id, id == 1 ? "CR-39" : "Poly",
                                                                  NMaterial::LoaderValues(),
                                                                  &catalogue.setupSystem));
            }
        }
        const NMaterial* second = materials.FindMaterial(2);
        QVERIFY(second != nullptr);
        NSetup::Program().DefaultMaterial = 1;
        SetupRig setup;
        QCOMPARE(setup.Text("LST_DEFAULT_MATERIAL"),
                 QString::fromStdString(second->mName.GetValue()));
        QVERIFY(setup.screen->LeaveScreen());
        QCOMPARE(NSetup::Program().DefaultMaterial, 1);
    }

    // Offline, the server's version comes from the settings file's [Versions], which keeps it;
    // the package version is written there without its leading letter.
    void OfflineTheVersionsPanelShowsTheLastKnownVersions() {
        const std::filesystem::path file = NSetup::Program().FilePath();
        std::filesystem::create_directories(file.parent_path());
        {
            std::ofstream out(file, std::ios::trunc);
            out << "[Versions]\nCorvanServer=4.01.02.03\n";
        }
        std::strcpy(NSetup::Program().MachineSoftwareVersion, "V1.23");
        NSetup::Program().UserInterfaceVersion = "= V4.02";
        SetupRig setup;
        QCOMPARE(setup.screen->findChild<QGroupBox*>("SoftwareVersionBox")->title(),
                 QString("Software Versions (V1.23)"));
        QCOMPARE(setup.screen->Versions().VersionValue(0)->text(), QString("= V4.02"));
        QCOMPARE(setup.screen->Versions().VersionValue(2)->text(), QString("= 4.01.02.03"));
        QCOMPARE(setup.screen->Versions().VersionValue(3)->text(), QString("= "));
        std::ifstream in(file);
        const std::string ini((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        QVERIFY2(ini.find("CorvanServer=4.01.02.03") != std::string::npos, ini.c_str());
        QVERIFY2(ini.find("Tarvo=1.23") != std::string::npos, ini.c_str());
        QVERIFY2(ini.find("UserInterface=4.02") != std::string::npos, ini.c_str());
    }

    void EveryPagePassesTheLayoutCheck() {
        NSetup::Program().HostPort = 3;
        NSetup::Program().HostConnection = 2;
        SetupRig setup;
        // Each page as the display draws it, for a person to look at.
        const QString output = QStringLiteral(TARVO_TEST_OUTPUT_DIR);
        QDir().mkpath(output);
        const char* names[] = {"preferences", "settings", "comm", "automation"};
        for (int page = 0; page < 4; ++page) {
            setup.screen->GetPages()->setTabVisible(page, true);
            setup.Page(static_cast<TSetupForm::TPage>(page));
            const std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(*setup.screen);
            QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
            setup.screen->grab().save(output + "/setup-" + names[page] + ".png");
        }
    }

private:
    NSetup mSaved;
};

TARVO_QT_TEST(SetupScreenTest)

#include "SetupScreenTest.moc"
