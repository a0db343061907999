// The maintenance screen (offscreen platform), reached through the registry over a fake
// machine: the grid's shares and counts, the material rows' scrolling, the columns by the
// holder's tools and the vacuum's picture, clearing counters and the material statistics behind
// the access lock, the lives as the keypad types them and where they land, and the layout.

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QtTest>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Items/PasswordScript.h"
#include "LanguageRows.h"
#include "LayoutCheck.h"
#include "Maintenance/MaintenanceFixture.h"
#include "Qt/QtTestMain.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/PasswordUnit.h"
#include "src/utils/core/NClock.h"

using maintenancetest::Catalogue;
using maintenancetest::MaintenanceRig;

namespace {

constexpr int kYes = 6;
constexpr int kNo = 7;

}  // namespace

class MaintenanceScreenTest : public QObject {
    Q_OBJECT

private slots:
    void init() { mSettings.Take(); }
    void cleanup() { mSettings.PutBack(); }

    // 30 uses of material 1 and 10 of material 2 by the tool at position 1; 20 of material 1 by
    // the tool at position 3: the shares per material, of all cycles, and the counts.
    void TheGridShowsSharesAndCounts() {
        Catalogue catalogue;
        NTool* first = catalogue.Install(1, NToolType::Cutter, 1);
        NTool* third = catalogue.Install(2, NToolType::Polish, 3);
        catalogue.FillMaterials(3);
        catalogue.Statistics(1, *first)->mCount.SetValue(30.0);
        catalogue.Statistics(2, *first)->mCount.SetValue(10.0);
        catalogue.Statistics(1, *third)->mCount.SetValue(20.0);
        first->mCount.SetValue(41.0);
        NSetup::Program().VacuumCount = 12.0f;
        NSetup::Program().ProbeTipCount = 7.0f;
        NSetup::Program().CycleTotalCount = 60;
        MaintenanceRig maintenance;
        TMaintenanceForm* screen = maintenance.Show();
        QVERIFY(screen != nullptr && screen->isVisible());
        QCOMPARE(screen->Counters().Cell(0, 1), QString("Material 1"));
        QCOMPARE(screen->Counters().Cell(0, 4), QString());
        QCOMPARE(screen->Counters().Cell(1, 1), QString("75.0"));
        QCOMPARE(screen->Counters().Cell(1, 2), QString("25.0"));
        QCOMPARE(screen->Counters().Cell(1, 3), QString("0.0"));
        QCOMPARE(screen->Counters().Cell(3, 1), QString("100.0"));
        // Of the 60 uses of every tool.
        QCOMPARE(screen->Counters().Cell(1, 11), QString("66.7"));
        QCOMPARE(screen->Counters().Cell(3, 11), QString("33.3"));
        QCOMPARE(screen->Counters().Cell(1, 12), QString("41"));
        QCOMPARE(screen->Counters().Cell(2, 12), QString());
        QCOMPARE(screen->Counters().Cell(8, 12), QString("12"));
        QCOMPARE(screen->Counters().Cell(9, 12), QString("7"));
        QCOMPARE(screen->Counters().GetTotalCycles()->text(), QString("60"));
        QCOMPARE(screen->Counters().Cell(0, 0), QString("Material / Position"));
        QCOMPARE(screen->Counters().Cell(8, 11), QString("Vacuum"));
    }

    // Only positions holding a tool show a life, a picture and a "Clr Count"; only a polishing
    // wheel a "Clean"; the vacuum and probe-tip columns always show theirs.
    void TheColumnsFollowTheHoldersTools() {
        Catalogue catalogue;
        catalogue.Install(1, NToolType::Cutter, 1);
        catalogue.Install(2, NToolType::Polish, 4);
        MaintenanceRig maintenance;
        TMaintenanceForm* screen = maintenance.Show();
        for (int column = 1; column <= 9; ++column) {
            const bool held = column == 1 || column == 4 || column >= 8;
            QCOMPARE(!screen->Counters().LifeEdit(column)->isHidden(), held);
            QCOMPARE(!screen->Counters().ClearButton(column)->isHidden(), held);
            if (column <= 7) {
                QCOMPARE(!screen->Counters().CleanButton(column)->isHidden(), column == 4);
            }
        }
        // The first life of the holder is current and highlighted.
        QCOMPARE(screen->Counters().GetHighlightedColumn(), 1);
        maintenance.Keys({40});
        QCOMPARE(screen->Counters().GetHighlightedColumn(), 4);
        QCOMPARE(screen->Counters().GetToolTypeLabel()->text().isEmpty(), false);
        maintenance.Keys({40});
        QCOMPARE(screen->Counters().GetHighlightedColumn(), 8);
        QVERIFY(screen->Counters().GetToolTypeLabel()->text().isEmpty());
        // The total takes no edit: touching it keeps the current column.
        uitest::Touch(screen->Counters().GetTotalCycles());
        QCOMPARE(screen->Counters().GetHighlightedColumn(), 8);
    }

    // The vacuum column always shows its picture, the shipped "images/Vacuum.bmp" of the data
    // folder; a position without a tool shows none.
    void TheVacuumColumnShowsTheShippedPicture() {
        testsupport::TempDir data;
        std::filesystem::copy(
            std::filesystem::path(TARVO_FIXTURES_DIR) / ".." / ".." / "data" / "images",
            data / "images");
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(data.Path());
        const std::shared_ptr<void> back(nullptr,
                                         [&](void*) { std::filesystem::current_path(before); });
        Catalogue catalogue;
        catalogue.Install(1, NToolType::Cutter, 1);
        MaintenanceRig maintenance;
        TMaintenanceForm* screen = maintenance.Show();
        auto* vacuum = screen->findChild<QLabel*>("Picture8");
        QVERIFY(vacuum != nullptr);
        QVERIFY(!vacuum->isHidden());
        QVERIFY(!vacuum->pixmap().isNull());
        QVERIFY(vacuum->pixmap().width() <= vacuum->width());
        QVERIFY(vacuum->pixmap().height() <= vacuum->height());
        QVERIFY(screen->findChild<QLabel*>("Picture2")->isHidden());
        QDir().mkpath(QStringLiteral(TARVO_TEST_OUTPUT_DIR));
        screen->grab().save(QStringLiteral(TARVO_TEST_OUTPUT_DIR) + "/maintenance-pictures.png");
    }

    // A position holding a tool shows the picture the tool screen shows for its type and style,
    // from the data folder's "images", and the tool screen's type and style texts: a cutter's
    // bevel, and the Corvan tool the tool screen's lists lack under the catalogue's own names.
    void AToolsColumnShowsTheToolScreensPicture() {
        testsupport::TempDir data;
        std::filesystem::copy(
            std::filesystem::path(TARVO_FIXTURES_DIR) / ".." / ".." / "data" / "images",
            data / "images");
        NSetup::Program().SetDataFolder(data.Path());
        Catalogue catalogue;
        const NTool* cutter = catalogue.Install(5, NToolType::Cutter, 1);
        const NTool* corvan = catalogue.Install(9, NToolType::Corvan, 3);
        QVERIFY(cutter != nullptr && cutter->GetProfile() == 1);
        QVERIFY(corvan != nullptr && corvan->mTypeName.GetValue() == "Corvan");
        MaintenanceRig maintenance;
        TMaintenanceForm* screen = maintenance.Show();
        const auto picture = [&](int column) {
            return screen->findChild<QLabel*>(QString("Picture%1").arg(column));
        };
        // The picture fills its cell in the file's proportions.
        const auto shows = [&](int column, const char* file) {
            const QImage shipped(QString::fromStdString(data / "images/") + file);
            const QPixmap shown = picture(column)->pixmap();
            return !picture(column)->isHidden() && !shipped.isNull() && !shown.isNull() &&
                   std::abs(shown.width() * shipped.height() - shown.height() * shipped.width()) <=
                       shipped.width() + shipped.height();
        };
        QVERIFY(shows(1, "Tool Image 9001 - Standard Bevel.png"));
        QVERIFY(shows(3, "Tool Image 12001 - 0.375in 4 Flute Drill.png"));
        QVERIFY(picture(2)->isHidden());
        QVERIFY(picture(1)->pixmap().toImage() != picture(3)->pixmap().toImage());
        QCOMPARE(screen->Counters().GetHighlightedColumn(), 1);
        QCOMPARE(screen->Counters().GetToolTypeLabel()->text(), QString("Cutter 20mm"));
        QCOMPARE(screen->findChild<QLabel*>("ToolStyleLabel")->text(), QString("Bevel"));
        maintenance.Keys({40});
        QCOMPARE(screen->Counters().GetHighlightedColumn(), 3);
        QCOMPARE(screen->Counters().GetToolTypeLabel()->text(), QString("Corvan"));
        QCOMPARE(screen->findChild<QLabel*>("ToolStyleLabel")->text(), QString("Bevel"));
        QDir().mkpath(QStringLiteral(TARVO_TEST_OUTPUT_DIR));
        screen->grab().save(QStringLiteral(TARVO_TEST_OUTPUT_DIR) + "/maintenance-tools.png");
    }

    // 25 materials: the first row runs from 1 to 16, and nothing moves it further.
    void TwentyFiveMaterialsScrollFromOneToSixteen() {
        Catalogue catalogue;
        catalogue.Install(1, NToolType::Cutter, 1);
        catalogue.FillMaterials(25);
        MaintenanceRig maintenance;
        TMaintenanceForm* screen = maintenance.Show();
        QCOMPARE(screen->Counters().GetScrollBar()->minimum(), 1);
        QCOMPARE(screen->Counters().GetScrollBar()->maximum(), 16);
        screen->Counters().ScrollMaterials(30);
        QCOMPARE(screen->Counters().GetScrollBar()->value(), 16);
        QCOMPARE(screen->Counters().Cell(0, 1), QString("Material 16"));
        QCOMPARE(screen->Counters().Cell(0, 10), QString("Material 25"));
        // Another showing starts at the first material again.
        screen->hide();
        screen->show();
        QCOMPARE(screen->Counters().GetScrollBar()->value(), 1);
        QCOMPARE(screen->Counters().Cell(0, 1), QString("Material 1"));
    }

    void ClearingACounterAsksFirst_data() {
        QTest::addColumn<int>("counter");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("question");
        QTest::newRow("tool 3, Yes") << 3 << kYes << 1002;
        QTest::newRow("tool 3, No") << 3 << kNo << 1002;
        QTest::newRow("vacuum, Yes") << 8 << kYes << 1003;
        QTest::newRow("probe tips, Yes") << 9 << kYes << 1013;
    }
    void ClearingACounterAsksFirst() {
        QFETCH(int, counter);
        QFETCH(int, answer);
        QFETCH(int, question);
        Catalogue catalogue;
        NTool* tool = catalogue.Install(1, NToolType::Cutter, 3);
        catalogue.FillMaterials(1);
        catalogue.Statistics(1, *tool)->mCount.SetValue(5.0);
        tool->mCount.SetValue(5.0);
        tool->mToolLife.SetValue(900.0);
        NSetup::Program().VacuumCount = 5.0f;
        NSetup::Program().ProbeTipCount = 5.0f;
        MaintenanceRig maintenance;
        TMaintenanceForm* screen = maintenance.Show();
        maintenance.errors.answers = {answer};
        screen->Counters().ClearButton(counter)->click();
        QCOMPARE(maintenance.errors.codes, std::vector<int32_t>{question});
        const QString left = answer == kYes ? "0" : "5";
        QCOMPARE(screen->Counters().Cell(counter, 12), left);
        const auto counted = [&]() -> double {
            if (counter == 8) {
                return NSetup::Program().VacuumCount;
            }
            return counter == 9 ? NSetup::Program().ProbeTipCount : tool->mCount.GetValue();
        };
        QCOMPARE(counted(), answer == kYes ? 0.0 : 5.0);
        // The shares come from the statistics and the life stays.
        QCOMPARE(screen->Counters().Cell(3, 1), QString("100.0"));
        QCOMPARE(screen->Counters().Cell(3, 11), QString("100.0"));
        QCOMPARE(tool->mToolLife.GetValue(), 900.0);
    }

    // The access lock comes first: refused, nothing is asked or cleared; open, the question.
    void ClearingTheMaterialStatisticsPassesTheLock() {
        Catalogue catalogue;
        NTool* tool = catalogue.Install(1, NToolType::Cutter, 1);
        catalogue.FillMaterials(2);
        catalogue.Statistics(1, *tool)->mCount.SetValue(30.0);
        catalogue.Statistics(1, *tool)->mTotalCount.SetValue(30.0);
        tool->mCount.SetValue(30.0);
        NSetup::Program().CycleTotalCount = 30;
        NSetup& settings = NSetup::Program();
        TPasswordForm lock(settings, nullptr);
        uitest::PasswordScript script(lock);
        settings.ProtectMaint = 1;
        MaintenanceRig maintenance;
        maintenance.rig->context.accessLock = &lock;
        TMaintenanceForm* screen = maintenance.Show();
        script.Type("<");
        screen->Counters().ClearMaterialStatsButton()->click();
        QCOMPARE(script.GetShownCount(), 1);
        QVERIFY(maintenance.errors.codes.empty());
        QCOMPARE(screen->Counters().Cell(1, 1), QString("100.0"));

        settings.ProtectMaint = 0;
        maintenance.errors.answers = {kYes};
        screen->Counters().ClearMaterialStatsButton()->click();
        QCOMPARE(script.GetShownCount(), 1);
        QCOMPARE(maintenance.errors.codes, std::vector<int32_t>{1004});
        QCOMPARE(catalogue.Statistics(1, *tool)->mCount.GetValue(), 0.0);
        QCOMPARE(catalogue.Statistics(1, *tool)->mTotalCount.GetValue(), 30.0);
        QCOMPARE(screen->Counters().Cell(1, 1), QString("0.0"));
        QCOMPARE(screen->Counters().Cell(1, 11), QString("0.0"));
        QCOMPARE(screen->Counters().Cell(1, 12), QString("30"));
        QCOMPARE(screen->Counters().GetTotalCycles()->text(), QString("30"));
    }

    // A life typed through the keypad shows as typed and reaches the tool and the settings when
    // the screen is left; the lives keep to the tool's own limits.
    void LivesAreTypedAndStoredWhenLeaving() {
        Catalogue catalogue;
        NTool* tool = catalogue.Install(1, NToolType::Cutter, 2);
        tool->mToolLife.SetValue(0.0);
        NSetup::Program().VacuumLife = 300.0f;
        NSetup::Program().ProtectMaint = 0;
        MaintenanceRig maintenance;
        TMaintenanceForm* screen = maintenance.Show();
        QCOMPARE(screen->Counters().GetHighlightedColumn(), 2);
        maintenance.Keys({46, '1', '5', '0', '0'});
        QCOMPARE(screen->Counters().LifeEdit(2)->text(), QString("1500"));
        maintenance.Keys({40, 46, '4', '5', '0', 13});
        QCOMPARE(screen->Counters().LifeEdit(8)->text(), QString("450"));
        screen->findChild<QPushButton*>("JobButton")->click();
        QVERIFY(!screen->isVisible());
        QCOMPARE(tool->mToolLife.GetValue(), 1500.0);
        QCOMPARE(NSetup::Program().VacuumLife, 450.0f);

        // Typed beyond the tool's limit, the life stays within it.
        maintenance.Show();
        maintenance.Keys({46, '9', '9', '9', '9', '9', '9', 13});
        screen->findChild<QPushButton*>("JobButton")->click();
        QVERIFY(tool->mToolLife.GetValue() <= 100000.0);
        QVERIFY(tool->mToolLife.IsValid());
    }

    // While "ProtectMaint" is set and the lock is closed, a keypad key asks for the password
    // first; refused, the life does not change.
    void TheKeypadAsksTheLockFirst() {
        Catalogue catalogue;
        NTool* tool = catalogue.Install(1, NToolType::Cutter, 1);
        tool->mToolLife.SetValue(300.0);
        NSetup& settings = NSetup::Program();
        TPasswordForm lock(settings, nullptr);
        uitest::PasswordScript script(lock);
        settings.ProtectMaint = 1;
        MaintenanceRig maintenance;
        maintenance.rig->context.accessLock = &lock;
        TMaintenanceForm* screen = maintenance.Show();
        script.Type("<");
        screen->GetKeypad()->HandleKey('5');
        QCoreApplication::sendPostedEvents();
        QCOMPARE(script.GetShownCount(), 1);
        QCOMPARE(screen->Counters().LifeEdit(1)->text(), QString("300"));
    }

    // A tool that left its position keeps its life: what is typed at the empty position lands
    // in no tool.
    void AToolMovedAwayKeepsItsLife() {
        Catalogue catalogue;
        NTool* tool = catalogue.Install(1, NToolType::Cutter, 2);
        tool->mToolLife.SetValue(700.0);
        NSetup::Program().ProtectMaint = 0;
        MaintenanceRig maintenance;
        TMaintenanceForm* screen = maintenance.Show();
        QCOMPARE(screen->Counters().GetLifeBinding(2), &tool->mToolLife);
        screen->findChild<QPushButton*>("JobButton")->click();

        // The tool leaves the holder; its position still counts as holding a tool.
        tool->mPosition.SetValue(0);
        maintenance.Show();
        QCOMPARE(screen->Counters().GetLifeBinding(2), nullptr);
        QCOMPARE(screen->Counters().LifeEdit(2)->text(), QString());
        uitest::Touch(screen->Counters().LifeEdit(2));
        maintenance.Keys({46, '5', '5', 13});
        screen->findChild<QPushButton*>("JobButton")->click();
        QCOMPARE(tool->mToolLife.GetValue(), 700.0);
    }

    void TheScreenPassesTheLayoutCheck_data() { uitest::AddLanguageRows(); }
    void TheScreenPassesTheLayoutCheck() {
        QFETCH(int, language);
        QFETCH(QString, tag);
        std::unique_ptr<uitest::LanguageScope> translated;
        if (language != 0) {
            translated = std::make_unique<uitest::LanguageScope>(language);
        }
        Catalogue catalogue;
        const int32_t types[] = {NToolType::Cutter,     NToolType::Polish,    NToolType::Mill,
                                 NToolType::Groove,     NToolType::DrillMill, NToolType::Polish,
                                 NToolType::SafetyBevel};
        for (int32_t position = 1; position <= 7; ++position) {
            NTool* tool = catalogue.Install(position, types[position - 1], position);
            QVERIFY(tool != nullptr);
        }
        catalogue.FillMaterials(25);
        for (int32_t position = 1; position <= 7; ++position) {
            const NTool* tool = catalogue.tools->GetToolAtPosition(position);
            for (int32_t material = 1; material <= 25; ++material) {
                catalogue.Statistics(material, *tool)->mCount.SetValue((material * position) % 9);
            }
        }
        MaintenanceRig maintenance;
        TMaintenanceForm* screen = maintenance.Show();
        // The navigation column and the keypad are the shared ones, checked with their owners.
        const std::set<std::string> shared = {
            "JobButton",         "SetupButton",      "ToolButton",
            "MaterialButton",    "FrameButton",      "CalibrationButton",
            "DiagnosticsButton", "ScrollLeftButton", "ScrollRightButton"};
        std::vector<uitest::TLayoutFinding> findings;
        for (const uitest::TLayoutFinding& finding : uitest::CheckLayout(*screen)) {
            if (shared.count(finding.control) == 0) {
                findings.push_back(finding);
            }
        }
        QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
        const QString output = QStringLiteral(TARVO_TEST_OUTPUT_DIR);
        QDir().mkpath(output);
        screen->grab().save(output + "/maintenance-" + tag + ".png");
    }

private:
    screentest::KeptSettings mSettings;
};

TARVO_QT_TEST(MaintenanceScreenTest)

#include "MaintenanceScreenTest.moc"
