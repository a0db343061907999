// The recipe of docs/recipes/add-a-screen.md, followed for a throwaway screen: a main screen of
// one label that shows the current job's number, made from the screen context, and added to the
// program's screens by its one row (its own id, names, protect setting, factory and text export)
// and nothing else: it takes its place at the end of every full navigation column, its entry
// leads to it, the access lock guards it by its setting and the translation walk exports it.
// Built and shown through the registry on the screen rig, over FakeCycleMachine.

#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>
#include <algorithm>
#include <filesystem>

#include "Items/PasswordScript.h"
#include "JobScreen/JobScreenFixture.h"
#include "Qt/QtTestMain.h"
#include "Screens/ScreenRig.h"
#include "Screens/WalkFolder.h"
#include "UI/App/Splashscreen.h"
#include "UI/Files/Workbook.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/Languageunit.h"
#include "UI/Shell/Blankscreen.h"
#include "src/job/NJob.h"
#include "src/utils/core/NClock.h"
#include "support/FakeCycleMachine.h"
#include "support/TempDir.h"

namespace {

// 1. The screen: a TBlankForm over the context it is handed; no global.
class TJobNumberForm : public TBlankForm {
public:
    static constexpr const char* kSection = "Throwaway Screen";

    explicit TJobNumberForm(TScreenContext& context)
        : TBlankForm(nullptr, context.accessLock), mContext(context) {
        mNumber = new QLabel(this);
        mNumber->setObjectName("JobNumberLabel");
        mNumber->setGeometry(120, 20, 300, 30);
        mItems.push_back(new CFormItem("FRM_THROWAWAY_SCREEN", this, "Throwaway Screen"));
        if (context.navigator != nullptr) {
            context.navigator->BuildCaptionedColumn(this, kId, QRect(6, 8, 84, 65), 76, {}, mItems);
        }
        for (CTextItem* item : mItems) {
            item->SetSection(kSection);
        }
    }
    ~TJobNumberForm() override { CLanguage::DeleteItems(mItems); }

    void RegisterTexts() {
        if (CLanguage* language = mContext.Language()) {
            language->ExportForm(kSection, mItems);
        }
    }

    // The id its row declares; no other screen names it.
    static constexpr TScreenId kId{"Throwaway"};

protected:
    void showEvent(QShowEvent* event) override {
        TBlankForm::showEvent(event);
        mNumber->setText(QString(mContext.session->Job().GetNumber()));
    }

private:
    TScreenContext& mContext;
    QLabel* mNumber = nullptr;
    TItemList mItems;
};

// 2. Its row, as it stands in UI/App/MainScreens.cpp's kMainScreens (here after the last).
TScreenEntry ThrowawayScreen() {
    return {.id = TJobNumberForm::kId,
            .formName = "TJobNumberForm",
            .key = "BTN_THROWAWAY",
            .caption = "Throwaway",
            .control = "ThrowawayButton",
            .factory = [](TScreenContext& context) -> std::unique_ptr<QWidget> {
                return std::make_unique<TJobNumberForm>(context);
            },
            .exportTexts = [](TScreenContext& context) { TJobNumberForm(context).RegisterTexts(); },
            .protect = &NSetup::ProtectMaint};
}

}  // namespace

class ThrowawayScreenTest : public QObject {
    Q_OBJECT

private slots:
    void init() { mSettings.Take(); }
    void cleanup() { mSettings.PutBack(); }

    // 3. Built on the rig: the job screen's shorter column leads to Frame, whose full column
    // ends with the new screen's entry; the entry leads to it and its own column back.
    void TheScreenIsReachedFromTheColumnsAndLeadsBack() {
        jobtest::FakeEnvironment environment;
        testsupport::FakeCycleMachine machine;
        screentest::ScreenRig rig(environment, &machine);
        QVERIFY(rig.registry.Register(ThrowawayScreen()));
        QVERIFY(rig.context.machine == &machine);
        TJobForm* job = rig.Show<TJobForm>(TScreenId::Job);
        QVERIFY(job != nullptr);
        rig.session.Job().SetNumber("4711");
        QVERIFY(rig.registry.LogUnbuilt().empty());
        QVERIFY(job->findChild<QPushButton*>("ThrowawayButton") == nullptr);

        job->findChild<QPushButton*>("FrameButton")->click();
        QWidget* frame = rig.registry.Current();
        auto* entry = frame->findChild<QPushButton*>("ThrowawayButton");
        QVERIFY(entry != nullptr && entry->isEnabled());
        QCOMPARE(entry->text(), QString("Throwaway"));
        // After the eight screens', whose places stay.
        const QRect last = frame->findChild<QPushButton*>("DiagnosticsButton")->geometry();
        QCOMPARE(last.top(), 4 + 7 * 54);
        QCOMPARE(entry->geometry(), last.translated(0, 54));

        entry->click();
        QWidget* screen = rig.registry.Current();
        QVERIFY(dynamic_cast<TJobNumberForm*>(screen) != nullptr);
        QVERIFY(screen->isVisible() && !frame->isVisible());
        QCOMPARE(screen->findChild<QLabel*>("JobNumberLabel")->text(), QString("4711"));
        QCOMPARE(screen->findChild<QTabBar*>("ThrowawayButton")->tabText(0), QString("Throwaway"));
        QVERIFY(screen->findChild<QPushButton*>("MaterialButton")->isEnabled());

        screen->findChild<QPushButton*>("JobButton")->click();
        QVERIFY(job->isVisible() && !screen->isVisible());
    }

    // The access lock guards the screen by its row's setting while it lives.
    void TheScreenIsLockedWhileItsProtectSettingIsOn() {
        NSetup& settings = NSetup::Program();
        TPasswordForm lock(settings, nullptr);
        uitest::PasswordScript script(lock);
        jobtest::FakeEnvironment environment;
        screentest::ScreenRig rig(environment);
        rig.context.accessLock = &lock;
        QVERIFY(rig.registry.Register(ThrowawayScreen()));
        auto* screen = rig.Show<TJobNumberForm>(TJobNumberForm::kId);
        QVERIFY(screen != nullptr);
        settings.ProtectMaint = 1;
        // Escape: refused.
        QVERIFY(!lock.CheckAccess(screen, false));
        QCOMPARE(script.GetShownCount(), 1);
        settings.ProtectMaint = 0;
        QVERIFY(lock.CheckAccess(screen, false));
        QCOMPARE(script.GetShownCount(), 1);
    }

    // The translation walk visits the screen after the eight and exports its texts, and its entry
    // in every other screen's column under its key.
    void TheWalkExportsTheScreenAndItsEntryUnderItsKey() {
        screentest::TWalkFolder folder;
        {
            jobtest::FakeEnvironment environment;
            screentest::ScreenRig rig(environment);
            QVERIFY(rig.registry.Register(ThrowawayScreen()));
            screentest::RunWalk(rig.registry);
        }

        const std::vector<std::string> exported = TSplashForm::LastWalkExported();
        const auto diagnostics = std::find(exported.begin(), exported.end(), "TDiagnosticsForm");
        QVERIFY(diagnostics != exported.end() && diagnostics + 1 != exported.end());
        QCOMPARE(*(diagnostics + 1), std::string("TJobNumberForm"));
        TWorkbook book = TWorkbook::Load(folder.Workbook("German"));
        for (const char* section : {TJobNumberForm::kSection, "Frame Screen", "Setup Screen"}) {
            const TWorksheet* sheet = book.FindSheet(section);
            QVERIFY2(sheet != nullptr, section);
            bool found = false;
            for (int row = 2; row <= sheet->GetLastRow(); ++row) {
                found = found || (sheet->GetText(row, 1) == "BTN_THROWAWAY" &&
                                  sheet->GetText(row, 4) == "Throwaway");
            }
            QVERIFY2(found, section);
        }
    }

private:
    screentest::KeptSettings mSettings;
};

TARVO_QT_TEST(ThrowawayScreenTest)

#include "ThrowawayScreenTest.moc"
