// The material screen's add and LMATID dialogs in each language of the built-in tables, as the
// operator's display draws them (Xvfb and the installed fonts), the add dialog listing the
// shipped materials: every text fits its control. The pictures go to the build's
// test-output/material/.

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QtTest>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "LanguageRows.h"
#include "LayoutCheck.h"
#include "Qt/QtTestMain.h"
#include "UI/Items/Languageunit.h"
#include "UI/Material/MaterialDialogs.h"
#include "UiTestSupport.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/utils/core/NClock.h"
#include "src/utils/setup/NSetupSystem.h"
#include "support/TempDir.h"

class MaterialDialogsLanguagesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void EveryDialogFitsInEachLanguage_data() { uitest::AddLanguageRows(); }
    void EveryDialogFitsInEachLanguage() {
        QFETCH(int, language);
        QFETCH(QString, tag);
        QVERIFY2(QGuiApplication::platformName() == "xcb",
                 "runs on the display's platform, with its fonts");
        // The shipped material defaults, as the program's catalogue reads them.
        testsupport::TempDir dir;
        for (const char* file : {"MaterialDefaults.xml", "tools.xml"}) {
            std::filesystem::copy_file(std::string(TARVO_SHIPPED_SETUP_DIR) + "/" + file,
                                       dir.Path() + "/" + file);
        }
        NSetupSystem setupSystem;
        setupSystem.SetBaseFolder(dir.Path() + "/");
        NListOfTools tools(7, &setupSystem);
        QVERIFY(tools.GetMaterials()->GetMaterialCount() > 0);

        uitest::LanguageScope current(language);
        TAddMaterialForm add(tools.GetMaterials(), CLanguage::Current());
        TLmatidForm lmatid(CLanguage::Current());
        QDir().mkpath(TARVO_TEST_OUTPUT_DIR);
        std::vector<uitest::TLayoutFinding> all;
        for (auto [form, name, english] :
             {std::tuple<QDialog*, const char*, const char*>{&add, "add", "Add Material"},
              {&lmatid, "lmatid", "Auto Fill LMATID?"}}) {
            form->show();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // Each dialog shows in the language asked for.
            QCOMPARE(form->windowTitle() == english, language == 0);
            form->grab().save(
                QString("%1/material-%2-%3.png").arg(TARVO_TEST_OUTPUT_DIR, name, tag));
            for (const uitest::TLayoutFinding& finding : uitest::CheckLayout(*form)) {
                all.push_back({std::string(name) + ": " + finding.control, finding.problem});
            }
            form->hide();
        }
        QVERIFY(add.GetList()->count() > 0);
        if (language == 0) {
            // English keeps the buttons where they were drawn.
            QCOMPARE(add.GetOkButton()->geometry(), QRect(86, 70, 80, 30));
            QCOMPARE(add.GetCancelButton()->geometry(), QRect(183, 70, 80, 30));
        }
        std::printf("%s: %s\n", qPrintable(tag), uitest::DescribeLayout(all).c_str());
        QVERIFY2(all.empty(), uitest::DescribeLayout(all).c_str());
    }
};

TARVO_QT_TEST(MaterialDialogsLanguagesTest)

#include "MaterialDialogsLanguagesTest.moc"
