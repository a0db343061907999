// The material screen (offscreen platform), reached through the registry, on the catalogues
// built from the shipped defaults (cutter at position 1, polisher 2, mill 3, drill 4; eight
// materials): the list's rows, scrolling, rename, LMATID rule, add and remove; the General page;
// the holder positions, the defaults-set selector and Restore; the dialogs and the layout.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Items/PasswordScript.h"
#include "JobScreen/JobScreenFixture.h"
#include "LayoutCheck.h"
#include "Qt/QtTestMain.h"
#include "Screens/ScreenRig.h"
#include "UI/Items/CheckItems.h"
#include "UI/Items/KeyboardUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Material/MaterialCyclePage.h"
#include "UI/Material/MaterialDialogs.h"
#include "UI/Material/MaterialGeneralPage.h"
#include "UI/Material/MaterialScreen.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/Blankscreen.h"
#include "UI/Shell/ToolPictures.h"
#include "UiTestSupport.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NMaterialSettings.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NClock.h"
#include "src/utils/setup/NSetupSystem.h"
#include "support/TempDir.h"

namespace {

// The shipped tools and material defaults in a fresh folder, as the program's catalogue.
struct Catalogue {
    // The members go in reverse order of declaration: the tools first, then the setup system whose
    // address they were given, and the folder last. Keep this order when a member is added, or the
    // tools could outlive what they point to.
    testsupport::TempDir dir;
    NSetupSystem setupSystem;
    std::unique_ptr<NListOfTools> tools;

    // Only the two shipped files are copied, and before the tools are built over the folder. The
    // program's settings then get the bare pointer of the tools, so a Catalogue has to exist
    // before the screen is shown and to stay alive until the screen has gone.
    Catalogue() {
        for (const char* file : {"MaterialDefaults.xml", "tools.xml"}) {
            std::filesystem::copy_file(std::string(TARVO_SHIPPED_SETUP_DIR) + "/" + file,
                                       dir.Path() + "/" + file);
        }
        // The base folder is given with its closing slash, unlike the data folder in WithPictures,
        // which is given without one.
        setupSystem.SetBaseFolder(dir.Path() + "/");
        tools = std::make_unique<NListOfTools>(7, &setupSystem);
        NSetup::Program().SetToolCatalogue(tools.get());
    }
    // The settings are one object for the whole process and outlive each case. The pointer is
    // cleared in the destructor's body, which runs before the members go, so the settings never
    // keep the address of a deleted list.
    ~Catalogue() { NSetup::Program().SetToolCatalogue(nullptr); }
    // The shipped tool pictures in the folder, which becomes the program's data folder.
    void WithPictures() const {
        // With no options given, the copy makes the "images" folder and takes the files directly
        // in it, but does not go into subfolders. The data folder is the parent of "images", not
        // "images" itself.
        std::filesystem::copy(TARVO_SHIPPED_IMAGES_DIR, dir.Path() + "/images");
        NSetup::Program().SetDataFolder(dir.Path());
    }
    // Places the tools as the tool screen's choices name them (type and style per position).
    void Install(const std::vector<std::pair<int32_t, int32_t>>& positions) const {
        // Entry 0 of the list is position 1 on the screen. All positions are written: those past
        // the end of a shorter list become type 0 and style 0, so nothing of an earlier placement
        // stays, and entries past the last position are ignored.
        NSetup& settings = NSetup::Program();
        for (int p = 0; p < NSetup::kPositions; ++p) {
            const bool named = p < static_cast<int>(positions.size());
            settings.ToolTypes[p] = named ? positions[static_cast<size_t>(p)].first : 0;
            settings.ToolProfiles[p] = named ? positions[static_cast<size_t>(p)].second : 0;
        }
        // The arrays above hold only the choices; this call carries them over to the tools of the
        // catalogue. It comes after the loop so that it sees the whole set at once.
        settings.ApplyToolPositions();
    }
    NListOfMaterials& Materials() const { return *tools->GetMaterials(); }
    // The ids run from 1 to the material count without gaps, also after a removal, which moves the
    // later materials down by one. The result is dereferenced unchecked, so the id must exist: row
    // 0 of an unscrolled list is Material(1).
    NMaterial& Material(int32_t id) const { return *Materials().FindMaterial(id); }
    // Grows the list to `count` materials, copies of material 1.
    void GrowTo(uint32_t count) const {
        // The list only ever grows here: GrowTo(12) adds four to the eight shipped materials,
        // while GrowTo(6) adds none and leaves eight. A case that needs fewer has to remove the
        // rest itself.
        while (Materials().GetMaterialCount() < count) {
            Materials().CreateMaterial(-1, 1);
        }
    }
};

// The screen over the catalogue, shown through the registry; boxes and reports are scripted.
struct MaterialRig {
    // The catalogue is only referred to, so it is declared before the rig in each case. The order
    // of the members counts as well: the environment is made before the rig built on it, and the
    // scripted boxes are in place before the constructor shows the screen.
    Catalogue& catalogue;
    jobtest::FakeEnvironment environment;
    jobtest::RecordingErrors errors;
    uitest::ScriptedBoxes boxes;
    screentest::ScreenRig rig{environment};
    TMaterialForm* screen = nullptr;
    int32_t addTemplate = 1;

    // The screen is shown already here, so whatever the first display depends on, such as a
    // material's type or the tools placed, is set in the catalogue before the rig is made. Values
    // changed later need ShowCurrentMaterial to reach the controls.
    explicit MaterialRig(Catalogue& shared) : catalogue(shared) {
        screen = rig.Show<TMaterialForm>(TScreenId::Material);
        // This stands in for running the add dialog modally, which would block the case: the
        // dialog is shown and hidden at once and the answer comes from addTemplate. The field is
        // read when Add is clicked, so a case may set it after the rig is made; 0 means that no
        // template was chosen. The handler captures this, so the rig must stay where it was built.
        screen->List().SetAddDialog([this](TAddMaterialForm& dialog) {
            dialog.show();
            dialog.hide();
            return addTemplate;
        });
    }
    // The keys go straight to the screen's handler, one after the other, without the event loop.
    // What a key posts for later is therefore not yet delivered when this returns.
    void Keys(const std::vector<uint16_t>& keys) const {
        for (uint16_t key : keys) {
            screen->HandleKey(key);
        }
    }
    // Types as the on-screen keyboard sends: "." as the period key, n and o by their own codes.
    void Type(const std::string& text) const {
        // Characters and key codes share one number range, so some characters can't be sent as
        // they are. The character "." is 46, which is Clear here, so it goes as 110; but 110 is
        // also the character "n", which therefore goes as 1110. The other three follow the same
        // pattern of adding 1000: "N" 78 to 1078, "o" 111 to 1111, "O" 79 to 1079. All other
        // characters are sent with their own value.
        for (char c : text) {
            uint16_t code = static_cast<uint16_t>(c);
            switch (c) {
                case '.':
                    code = 110;
                    break;
                case 'n':
                    code = 1110;
                    break;
                case 'N':
                    code = 1078;
                    break;
                case 'o':
                    code = 1111;
                    break;
                case 'O':
                    code = 1079;
                    break;
                default:
                    break;
            }
            screen->HandleKey(code);
        }
    }
    QString Row(int row) const { return screen->List().NameEdit(row)->text(); }
    TMaterialGeneralFrame& General() const { return *screen->Values().General(); }
    // The cast holds only for a cell whose control is a line edit. A cell may also be empty, and
    // then Control gives null, so callers name cells they know; row 0, column 0 is the rough
    // chuck.
    QLineEdit* Edit(int row, int column) const {
        return static_cast<QLineEdit*>(General().Control(row, column));
    }
    // A touch on a control; a touch on a box steps it through the keypad's posted key.
    void Focus(const char* key) const {
        // The posted key is delivered before this returns. Otherwise a check box touched here
        // would step at some later moment, and a CommitPages straight after the touch would still
        // store its old state.
        screen->PageControlTouched(Control(key));
        QCoreApplication::sendPostedEvents();
    }
    // Looks on the General page only. A control of a cycle page is reached through
    // Values().CyclePage(...) and handed to PageControlTouched by the case itself.
    QWidget* Control(const char* key) const { return General().FindItem(key)->GetControl(); }
    // Pages a tool has no use for are hidden, not taken out of the tab widget, so a page's index
    // is the same for every tool and the constants such as kFinishing stay usable. The texts come
    // in tab order.
    std::vector<QString> VisiblePages() const {
        std::vector<QString> pages;
        for (int page = 0; page < screen->Values().Pages()->count(); ++page) {
            if (screen->Values().Pages()->isTabVisible(page)) {
                pages.push_back(screen->Values().Pages()->tabText(page));
            }
        }
        return pages;
    }
    // Counts over all the boxes since the rig was made, not since the last call, so a second box
    // with the same caption is expected as 2.
    size_t Shown(const std::string& caption) const {
        size_t count = 0;
        for (const auto& box : boxes.Shown()) {
            count += box.caption == caption ? 1 : 0;
        }
        return count;
    }
};

// These are the keypad's codes as HandleKey takes them. They overlap with characters: 38 and 40
// are also "&" and "(", so a text given to Type must not contain those.
constexpr uint16_t kUp = 38;
constexpr uint16_t kDown = 40;
constexpr uint16_t kClear = 46;
constexpr uint16_t kEnter = 13;
constexpr uint16_t kEsc = 27;
constexpr uint16_t kBack = 8;

}  // namespace

// Each case makes its own Catalogue and, where it needs the screen, a MaterialRig over it, acts
// through the screen's methods and then reads the materials, the records or the files. The
// program's settings are the one state the cases share, which is why they are taken before and put
// back after each.
class MaterialScreenTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before every case and again before every data row, and cleanup after each,
    // also after a failed one. A case may therefore change ProtectMaterial, DefaultMaterial or the
    // tool choices without putting them back.
    void init() { mSettings.Take(); }
    void cleanup() { mSettings.PutBack(); }

    // The material in a row has the id scroll position plus row. With fifteen materials and ten
    // rows the last useful position is 15 - 10 + 1 = 6, which shows materials 6 to 15.
    void RowsFollowTheScrollPositionWhichStopsAtTheEnd() {
        Catalogue catalogue;
        catalogue.GrowTo(15);
        MaterialRig m(catalogue);
        m.screen->RowTouched(0);
        // The maximum is raised before the value, because Qt's scroll bar cuts a value to the
        // range it has at that moment.
        m.screen->ScrollBar()->setMaximum(6);
        m.screen->ScrollBar()->setValue(6);
        QCOMPARE(m.Row(0), QString::fromStdString(catalogue.Material(6).mName.GetValue()));
        QCOMPARE(m.Row(9), QString::fromStdString(catalogue.Material(15).mName.GetValue()));
        // The wider range lets Qt itself accept 8, so it is the screen that has to bring the value
        // back to 6.
        m.screen->ScrollBar()->setMaximum(20);
        m.screen->ScrollBar()->setValue(8);
        QCOMPARE(m.screen->ScrollBar()->value(), 6);
    }

    // Eight shipped materials fill rows 0 to 7, so row 7 is the last one in use and rows 8 and 9
    // have no material behind them.
    void RowsBeyondTheCatalogueAreDisabled() {
        Catalogue catalogue;
        MaterialRig m(catalogue);
        QVERIFY(m.screen->List().NameEdit(7)->isEnabled());
        QVERIFY(!m.screen->List().NameEdit(8)->isEnabled());
        QVERIFY(!m.screen->List().NameEdit(9)->isEnabled());
    }

    // Twelve characters are typed in each row, and the name stops at ten including the type's name
    // it started from: "AR CR-39" has eight and takes two more, "Poly" has four and takes six, an
    // empty start takes ten. One Backspace then goes back to the type's name where there is one,
    // and takes off a single character where there is none.
    void RenameStartsFromTheTypesNameAndTakesTenCharacters_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("cpid");
        QTest::addColumn<QString>("started");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("afterBack");
        QTest::newRow("AR CR-39") << 1 << 1 << "AR CR-39"
                                  << "AR CR-39XY"
                                  << "AR CR-39";
        QTest::newRow("Poly") << 2 << 0 << "Poly"
                              << "PolyXYZXYZ"
                              << "Poly";
        QTest::newRow("no type name") << 3 << 0 << ""
                                      << "XYZXYZXYZX"
                                      << "XYZXYZXYZ";
    }
    void RenameStartsFromTheTypesNameAndTakesTenCharacters() {
        QFETCH(int, type);
        QFETCH(int, cpid);
        QFETCH(QString, started);
        QFETCH(QString, typed);
        QFETCH(QString, afterBack);
        Catalogue catalogue;
        // Type and cpid together choose the name that the rename starts from, so both are set
        // before Clear is sent.
        catalogue.Material(1).mLmattype.SetValue(type);
        catalogue.Material(1).mCpid.SetValue(cpid);
        MaterialRig m(catalogue);
        m.screen->RowTouched(0);
        m.Keys({kClear});
        QVERIFY(m.screen->List().IsEditingName());
        QVERIFY(m.screen->List().Keyboard()->isVisible());
        QCOMPARE(m.Row(0), started);
        m.Type("XYZXYZXYZXYZ");
        QCOMPARE(m.Row(0), typed);
        m.Keys({kBack});
        QCOMPARE(m.Row(0), afterBack);
        // Enter ends the rename and stores the text of the row, so the material gets the name as
        // it stood after the Backspace.
        m.Keys({kEnter});
        QVERIFY(!m.screen->List().IsEditingName());
        QCOMPARE(QString::fromStdString(catalogue.Material(1).mName.GetValue()), afterBack);
    }

    // A name already used by another material is reported as error 3047, the row is emptied and
    // the rename goes on. The material's own name is no duplicate of itself, so typing it again
    // ends the rename without a second report.
    void ARenameEndsOnlyWithAUniqueNameOrItsOwn() {
        Catalogue catalogue;
        MaterialRig m(catalogue);
        const std::string other = catalogue.Material(3).mName.GetValue();
        // A row takes ten characters, so the material's own name is cut to ten first. A longer one
        // could not be typed back in full, and the comparison after Enter would fail for that
        // reason alone.
        const std::string own = catalogue.Material(2).mName.GetValue().substr(0, 10);
        catalogue.Material(2).mName.SetValue(own);
        m.screen->ShowCurrentMaterial();
        m.screen->RowTouched(1);
        m.Keys({kClear});
        // The duplicate is found only if the row holds the whole other name, so that name has to
        // fit in ten characters and the rename of material 2 has to start from an empty row.
        m.Type(other);
        m.Keys({kEnter});
        QCOMPARE(m.errors.codes, std::vector<int32_t>{3047});
        QVERIFY(m.screen->List().IsEditingName());
        QCOMPARE(m.Row(1), QString());
        m.Type(own);
        m.Keys({kEnter});
        QVERIFY(!m.screen->List().IsEditingName());
        QCOMPARE(catalogue.Material(2).mName.GetValue(), own);
        QCOMPARE(m.errors.codes.size(), size_t(1));
        // Esc brings the name back.
        m.Keys({kClear});
        m.Type("ZZ");
        m.Keys({kEsc});
        QCOMPARE(m.Row(1), QString::fromStdString(own));
        QVERIFY(!m.screen->List().IsEditingName());
    }

    // The window system activates the screen again when a box over it has gone (the duplicate
    // name's, or the access lock opened by Clear), and with no window manager only at the
    // operator's next touch, which may be the first key of the name: every key typed after it
    // is taken, and Enter stores the whole name.
    void AnActivationDuringARenameKeepsTheKeysTyped_data() {
        // The two rows differ in what comes before the first key: a refused name, which leaves the
        // rename on with an empty row, or nothing but Clear.
        QTest::addColumn<bool>("duplicateFirst");
        QTest::newRow("after the duplicate name's box") << true;
        QTest::newRow("after the box opened by Clear") << false;
    }
    void AnActivationDuringARenameKeepsTheKeysTyped() {
        QFETCH(bool, duplicateFirst);
        Catalogue catalogue;
        MaterialRig m(catalogue);
        const std::string other = catalogue.Material(1).mName.GetValue();
        m.screen->ShowCurrentMaterial();
        m.screen->RowTouched(1);
        m.Keys({kClear});
        if (duplicateFirst) {
            m.Type(other);
            m.Keys({kEnter});
            QCOMPARE(m.errors.codes, std::vector<int32_t>{3047});
        }
        QVERIFY(m.screen->List().IsEditingName());
        // The event is sent, not posted, so the screen has handled it when the call returns and
        // the activation falls exactly between two keys. sendEvent does not take the event over,
        // so one on the stack will do.
        const auto activate = [&m] {
            QEvent activation(QEvent::WindowActivate);
            QCoreApplication::sendEvent(m.screen, &activation);
        };
        // One activation comes before the first key and one after "A". If an activation started
        // the rename afresh, the second would drop the "A" and the row would read "BC" in place of
        // "ABC".
        activate();
        m.Type("A");
        activate();
        m.Type("BC");
        QCOMPARE(m.Row(1), QString("ABC"));
        m.Keys({kEnter});
        QVERIFY(!m.screen->List().IsEditingName());
        QCOMPARE(catalogue.Material(2).mName.GetValue(), std::string("ABC"));
    }

    // Leaving is refused while a name is being edited: the click shows the "Editing Mode" box and
    // the material screen stays the current one. After Esc has ended the rename, the same button
    // leads to the job screen.
    void ARenameUnderWayKeepsTheScreen() {
        Catalogue catalogue;
        MaterialRig m(catalogue);
        m.screen->RowTouched(0);
        m.Keys({kClear});
        m.screen->findChild<QPushButton*>("JobButton")->click();
        QCOMPARE(m.Shown("Editing Mode"), size_t(1));
        QCOMPARE(m.rig.registry.Current(), static_cast<QWidget*>(m.screen));
        m.Keys({kEsc});
        m.screen->findChild<QPushButton*>("JobButton")->click();
        QCOMPARE(m.rig.registry.Current(), m.rig.registry.Screen(TScreenId::Job));
    }

    // A visit without an edit (shown, then left for the job screen) changes no byte of the
    // setup folder, whether the names fit the name rows or not: a name longer than a row holds is
    // shown cut and kept whole.
    void AVisitWithoutAnEditLeavesTheSetupFilesAsTheyWere_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("the shipped names") << QString();
        QTest::newRow("a name longer than a row") << "Polycarbonate";
    }
    void AVisitWithoutAnEditLeavesTheSetupFilesAsTheyWere() {
        QFETCH(QString, stored);
        Catalogue catalogue;
        // The program's own settings are saved in this case as well, so their data folder is moved
        // into the temporary folder. That keeps the writing away from other data and brings the
        // settings file under the comparison.
        NSetup::Program().SetDataFolder(catalogue.dir.Path());
        std::filesystem::create_directories(catalogue.dir.Path() + "/setup");
        if (!stored.isEmpty()) {
            catalogue.Material(2).mName.SetValue(stored.toStdString());
        }
        // Both stores are saved before the first snapshot. Files that come into being only with a
        // first save are then already there and are not counted as changes made by the visit.
        QVERIFY(catalogue.setupSystem.SaveFiles(true));
        QVERIFY(NSetup::Program().Save());
        // Takes the content of every regular file below the folder, keyed by its path, so that two
        // snapshots can be compared byte for byte.
        const auto files = [&catalogue] {
            std::map<std::string, std::string> bytes;
            for (const auto& entry :
                 std::filesystem::recursive_directory_iterator(catalogue.dir.Path())) {
                if (entry.is_regular_file()) {
                    std::ifstream in(entry.path(), std::ios::binary);
                    bytes[entry.path().string()] = std::string((std::istreambuf_iterator<char>(in)),
                                                               std::istreambuf_iterator<char>());
                }
            }
            return bytes;
        };
        const auto before = files();
        {
            // The rig lives in its own block, so the screen has been left and destroyed before the
            // second save, and anything it stores on its way out is part of what is compared.
            MaterialRig m(catalogue);
            if (!stored.isEmpty()) {
                // The row shows "Polycarbon", the first ten characters of "Polycarbonate". If the
                // page stored the row's text on leaving, the material would lose the last three
                // letters.
                QCOMPARE(m.Row(1), stored.left(10));
            }
            m.screen->findChild<QPushButton*>("JobButton")->click();
            QCOMPARE(m.rig.registry.Current(), m.rig.registry.Screen(TScreenId::Job));
        }
        // What the visit left changed in memory would be written by the next save.
        QVERIFY(catalogue.setupSystem.SaveFiles(true));
        const auto after = files();
        // The loop below goes through the earlier files only, so a file added by the visit would
        // escape it; the equal count rules that out.
        QCOMPARE(after.size(), before.size());
        for (const auto& [path, bytes] : before) {
            QVERIFY2(after.count(path) != 0 && after.at(path) == bytes, path.c_str());
        }
        if (!stored.isEmpty()) {
            QCOMPARE(QString::fromStdString(catalogue.Material(2).mName.GetValue()), stored);
        }
    }

    // The changed value passes through three places here: the control, the material in memory and
    // the file on disk. Leaving by the job button has to carry it through all of them without any
    // explicit save.
    void LeavingStoresThePageAndWritesTheChangedSetupFiles() {
        Catalogue catalogue;
        MaterialRig m(catalogue);
        const std::string file = catalogue.dir.Path() + "/materials.xml";
        // With the file removed, its presence afterwards can only come from leaving the screen.
        // Removing a file that isn't there is no error.
        std::filesystem::remove(file);
        m.Focus("EDT_FINISH_CHUCK");
        // Digits fill the value from its last decimal, so "75" in a field with one decimal is 7.5.
        // The file holds the same value with six decimals.
        m.Type("75");
        m.screen->findChild<QPushButton*>("JobButton")->click();
        QCOMPARE(m.rig.registry.Current(), m.rig.registry.Screen(TScreenId::Job));
        QCOMPARE(catalogue.Material(1).mFinishChuck.GetValue(), 7.5);
        std::ifstream written(file);
        const std::string text((std::istreambuf_iterator<char>(written)),
                               std::istreambuf_iterator<char>());
        QVERIFY(text.find(">7.500000</FinishChuck>") != std::string::npos);
    }

    // A close asks the shutdown question only when the screen may be left; the question's
    // Cancel keeps the screen, any other answer stores the pages and writes the changed files.
    void ACloseAsksOnlyWhenTheScreenMayBeLeft_data() {
        // The column "asked" counts the questions. In the first row the value is refused before
        // any question comes up, so the answer given there is never used.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("ended");
        QTest::newRow("value out of range") << "EDT_ROUGH_CHUCK"
                                            << "5" << int(TShutdownAnswer::Exit) << 0 << false;
        QTest::newRow("cancelled") << "EDT_FINISH_CHUCK"
                                   << "75" << int(TShutdownAnswer::Cancel) << 1 << false;
        QTest::newRow("exit") << "EDT_FINISH_CHUCK"
                              << "75" << int(TShutdownAnswer::Exit) << 1 << true;
    }
    void ACloseAsksOnlyWhenTheScreenMayBeLeft() {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(int, answer);
        QFETCH(int, asked);
        QFETCH(bool, ended);
        Catalogue catalogue;
        MaterialRig m(catalogue);
        const std::string file = catalogue.dir.Path() + "/materials.xml";
        // The file is removed first, so that whether it exists after the close tells whether
        // anything was written.
        std::filesystem::remove(file);
        int questions = 0;
        int terminated = 0;
        // The question and the end of the program are hooks shared by the whole process. Replaced
        // like this, the close runs through without a dialog and without ending the test program,
        // and both calls are counted.
        TBlankForm::SetCloseQuestion([&](QWidget*) {
            ++questions;
            return static_cast<TShutdownAnswer>(answer);
        });
        TBlankForm::SetTerminate([&terminated] { ++terminated; });
        m.Focus(key.toStdString().c_str());
        m.Type(typed.toStdString());
        m.screen->close();
        // The hooks refer to local variables, so they are taken back before the first comparison:
        // a failed QCOMPARE returns from the case at once and would leave hooks that point to
        // variables already gone.
        TBlankForm::SetCloseQuestion(nullptr);
        TBlankForm::SetTerminate(nullptr);
        QCOMPARE(questions, asked);
        QCOMPARE(terminated, ended ? 1 : 0);
        // The four results go together: only a close that is carried through ends the program,
        // hides the screen and writes the file. A refused or cancelled one leaves the screen up
        // and the folder without the file.
        QCOMPARE(m.screen->isVisible(), !ended);
        QCOMPARE(std::filesystem::exists(file), ended);
        if (ended) {
            QCOMPARE(catalogue.Material(1).mFinishChuck.GetValue(), 7.5);
        }
    }

    // The rename's keyboard covers what lies under it: between its rows of keys only its own
    // background shows, none of the page's texts and values.
    void TheKeyboardHidesThePageUnderIt() {
        Catalogue catalogue;
        MaterialRig m(catalogue);
        m.screen->RowTouched(0);
        m.Keys({kClear});
        TKeyboardfFrame* keyboard = m.screen->List().Keyboard();
        QVERIFY(keyboard->isVisible());
        // The whole screen is grabbed, not the keyboard alone, because only then would the
        // controls lying under or over the keyboard show up in the picture.
        const QImage shot = m.screen->grab().toImage();
        // Saving an image does not create folders, so the output folder is made first. The picture
        // is for looking at; the check below works on the image in memory.
        QDir().mkpath(QStringLiteral(TARVO_TEST_OUTPUT_DIR));
        shot.save(QStringLiteral(TARVO_TEST_OUTPUT_DIR) + "/material-rename-keyboard.png");
        // Positions on the keyboard are turned into positions on the screen, since the picture has
        // the screen's origin. They are multiplied by the device pixel ratio where a pixel is
        // read, because the picture is in device pixels and the widgets are laid out in logical
        // ones.
        const QPoint at = keyboard->mapTo(m.screen, QPoint(0, 0));
        const qreal ratio = shot.devicePixelRatio();
        // The band between the digits' row (down to 49) and the first letters' row (from 60).
        const QColor background = shot.pixelColor(QPoint(at.x() + 4, at.y() + 54) * ratio);
        int other = 0;
        for (int y = 52; y <= 57; ++y) {
            for (int x = 4; x < TKeyboardfFrame::kWidth - 4; ++x) {
                other += shot.pixelColor(QPoint(at.x() + x, at.y() + y) * ratio) != background;
            }
        }
        QCOMPARE(other, 0);
    }

    void TheKeyboardSendsNAndOAsTheirOwnCodes() {
        Catalogue catalogue;
        // With this type the rename starts from an empty name, so the row shows the touched keys
        // and nothing else.
        catalogue.Material(1).mLmattype.SetValue(3);
        MaterialRig m(catalogue);
        m.screen->RowTouched(0);
        m.Keys({kClear});
        TKeyboardfFrame* keyboard = m.screen->List().Keyboard();
        // The keyboard starts with capitals and the Caps key changes to small letters without
        // adding a character: eight touches give the seven characters "NOno.-7". N, O and the
        // period are the keys whose plain codes would be taken for one another.
        for (const char* name : {"ButtonN", "ButtonO", "ButtonCaps", "ButtonN", "ButtonO",
                                 "ButtonPeriod", "ButtonDash", "Button7"}) {
            keyboard->Button(name)->click();
        }
        QCOMPARE(m.Row(0), QString("NOno.-7"));
    }

    // Which field counts as the later one goes by the material first and by the field within it
    // second: material 8 comes after 3, the AR field after the regular one of the same material,
    // and the regular field of material 5 after the AR field of material 2.
    void ARepeatedLmatidStopsATouchAndFocusesTheLaterField_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<QString>("firstField");
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("secondField");
        QTest::addColumn<QString>("focused");
        QTest::newRow("3 and 8") << 3 << "Lmatid" << 8 << "Lmatid"
                                 << "EDT_LMATID";
        QTest::newRow("one material") << 4 << "Lmatid" << 4 << "ARLmatid"
                                      << "EDT_AR_LMATID";
        QTest::newRow("AR and regular") << 2 << "ARLmatid" << 5 << "Lmatid"
                                        << "EDT_LMATID";
    }
    void ARepeatedLmatidStopsATouchAndFocusesTheLaterField() {
        QFETCH(int, first);
        QFETCH(QString, firstField);
        QFETCH(int, second);
        QFETCH(QString, secondField);
        QFETCH(QString, focused);
        Catalogue catalogue;
        MaterialRig m(catalogue);
        // The same number is put into both fields directly in the catalogue, past the page's own
        // checks, so the repeat is first met when a row is touched.
        static_cast<NDoubleParam*>(catalogue.Material(first).FindValue(firstField.toStdString()))
            ->SetValue(5);
        static_cast<NDoubleParam*>(catalogue.Material(second).FindValue(secondField.toStdString()))
            ->SetValue(5);
        // The touch asks for the first material, but the screen shows its box and goes to the
        // material with the later of the two fields instead, with the focus on that field so that
        // the operator can change it.
        m.screen->RowTouched(0);
        QCOMPARE(m.Shown("Duplicate LMATIDs"), size_t(1));
        QCOMPARE(m.screen->CurrentMaterial(), &catalogue.Material(second));
        QCOMPARE(QString::fromStdString(m.screen->FocusedItem()->GetKey()), focused);
        // Moving off the field with a key is refused while the repeat stands.
        m.Keys({kUp});
        QCOMPARE(m.Shown("Duplicate LMATIDs"), size_t(2));
        QCOMPARE(QString::fromStdString(m.screen->FocusedItem()->GetKey()), focused);
    }

    // Two materials with all three ids at 0 make six equal values and still no repeat, since 0 is
    // left out of the comparison. The touch on row 2 therefore goes through to material 3.
    void ZeroLmatidsNeverRepeat() {
        Catalogue catalogue;
        for (int32_t id : {2, 3}) {
            catalogue.Material(id).mLmatid.SetValue(0);
            catalogue.Material(id).mARLmatid.SetValue(0);
            catalogue.Material(id).mThickLmatid.SetValue(0);
        }
        MaterialRig m(catalogue);
        m.screen->RowTouched(2);
        QCOMPARE(m.Shown("Duplicate LMATIDs"), size_t(0));
        QCOMPARE(m.screen->CurrentMaterial(), &catalogue.Material(3));
    }

    // With thirteen materials the list scrolls to 13 - 10 + 1 = 4, which puts the new one in the
    // last row: position 4 plus row 9 is id 13. Its rename is already on, so the name can be typed
    // without Clear.
    void AddingCopiesTheTemplateScrollsToItAndStartsItsRename() {
        Catalogue catalogue;
        catalogue.GrowTo(12);
        MaterialRig m(catalogue);
        m.screen->RowTouched(0);
        m.screen->List().AddMaterialClick();
        QCOMPARE(catalogue.Materials().GetMaterialCount(), 13u);
        QCOMPARE(m.screen->ScrollBar()->value(), 4);
        QCOMPARE(m.screen->FocusedItem()->GetControl(), m.screen->List().NameEdit(9));
        QVERIFY(m.screen->List().IsEditingName());
        // The row starts empty for typing, while the material itself already has a made-up name
        // beginning with "New", so it is never without a name if the rename is given up.
        QCOMPARE(m.screen->List().NameEdit(9)->text(), QString());
        NMaterial& added = catalogue.Material(13);
        QVERIFY(added.mName.GetValue().rfind("New", 0) == 0);
        QCOMPARE(added.mRoughChuck.GetValue(), catalogue.Material(1).mRoughChuck.GetValue());
        // The copy takes over the template's values but not its lens material id. It gets a number
        // of its own, or the next move on the screen would be stopped by the duplicate check.
        QVERIFY(added.mLmatid.GetValue() >= 11);
        m.Type("MINE");
        m.Keys({kEnter});
        QCOMPARE(added.mName.GetValue(), std::string("MINE"));
        QCOMPARE(m.Shown("Duplicate LMATIDs"), size_t(0));
    }

    // A choice of 0 from the add dialog ends the click before anything is created: the count stays
    // at eight and no rename starts.
    void NoTemplateAddsNothing() {
        Catalogue catalogue;
        MaterialRig m(catalogue);
        m.addTemplate = 0;
        m.screen->List().AddMaterialClick();
        QCOMPARE(catalogue.Materials().GetMaterialCount(), 8u);
        QVERIFY(!m.screen->List().IsEditingName());
    }

    // Materials 8 and 7 are removed from the end first, which leaves the ids of the others as they
    // are. Row 5 is then material 6, the last of six, and after its removal 5 is the last.
    void RemovingTheLastMaterialMakesTheNewLastCurrent() {
        Catalogue catalogue;
        catalogue.Materials().RemoveMaterial(8);
        catalogue.Materials().RemoveMaterial(7);
        MaterialRig m(catalogue);
        m.screen->RowTouched(5);
        m.screen->List().RemoveMaterialClick();
        QCOMPARE(catalogue.Materials().GetMaterialCount(), 5u);
        QCOMPARE(m.screen->CurrentMaterial(), &catalogue.Material(5));
    }

    // After a removal the up, up, down the screen sends itself move no focus onto another row:
    // up to ten materials left, the one now at the removed id (or the new last) is current, with
    // more the last. The key focus is on its row, which is the marked one, so CLEAR renames the
    // material on display, and the pages show its own values.
    void AfterARemovalTheFocusAndTheCurrentMaterialAgree_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("scroll");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("scrollAfter");
        QTest::addColumn<int>("focusRow");
        // The removed id is scroll plus row, here 1 + 2 = 3. Twelve materials are left, more than
        // the ten rows, so the last one becomes current: id 12, with the list at 12 - 9 = 3 and
        // the focus on row 12 - 3 = 9.
        QTest::newRow("twelve left, one near the top") << 13 << 1 << 2 << 12 << 3 << 9;
        QTest::newRow("twelve left, the last") << 13 << 4 << 9 << 12 << 3 << 9;
        QTest::newRow("ten left, the last") << 11 << 2 << 9 << 10 << 1 << 9;
        // Here the removed id is 2 + 3 = 5 and ten are left, which all fit. The list goes back to
        // position 1, and the material that has moved up to id 5 is current in row 5 - 1 = 4.
        QTest::newRow("ten left, one in the middle") << 11 << 2 << 3 << 5 << 1 << 4;
        QTest::newRow("seven left, the second") << 8 << 1 << 1 << 2 << 1 << 1;
        QTest::newRow("seven left, the first") << 8 << 1 << 0 << 1 << 1 << 0;
        QTest::newRow("ten left, the first shown") << 11 << 2 << 0 << 2 << 1 << 1;
        QTest::newRow("twelve left, the first shown") << 13 << 4 << 0 << 12 << 3 << 9;
        QTest::newRow("five left, the last") << 6 << 1 << 5 << 5 << 1 << 4;
    }
    void AfterARemovalTheFocusAndTheCurrentMaterialAgree() {
        QFETCH(int, count);
        QFETCH(int, scroll);
        QFETCH(int, row);
        QFETCH(int, current);
        QFETCH(int, scrollAfter);
        QFETCH(int, focusRow);
        Catalogue catalogue;
        // Growing gives at least eight materials, so for a count of six the loop after it removes
        // 8 and 7. It goes from the highest id down, because a removal renumbers those that
        // follow.
        catalogue.GrowTo(static_cast<uint32_t>(count));
        for (int32_t id = static_cast<int32_t>(catalogue.Materials().GetMaterialCount());
             id > count; --id) {
            catalogue.Materials().RemoveMaterial(id);
        }
        // Grown materials are copies of the first and would be alike. A rough chuck of its own for
        // each (1.5, 2.0, 2.5 and so on) shows later which material is really on display.
        for (int32_t id = 1; id <= count; ++id) {
            catalogue.Material(id).mCanDelete.SetValue(true);
            catalogue.Material(id).mRoughChuck.SetValue(1.0 + id * 0.5);
            // A rename starts from an empty name.
            catalogue.Material(id).mLmattype.SetValue(0);
        }
        // The value to be found later is read before the removal, when the ids are still the old
        // ones. Materials after the removed one move down by one: with 5 removed and 5 current, it
        // is that of the old material 6, 1.0 + 6 * 0.5 = 4.0.
        const int32_t removedId = scroll + row;
        const double kept =
            catalogue.Material(current < removedId ? current : current + 1).mRoughChuck.GetValue();
        MaterialRig m(catalogue);
        // The maximum is what the list needs for its count, 13 - 9 = 4 for thirteen materials, and
        // never less than 1, as eight would give -1. It is set before the value, which would
        // otherwise be cut to the old range.
        m.screen->ScrollBar()->setMaximum(std::max(1, count - 9));
        m.screen->ScrollBar()->setValue(scroll);
        m.screen->RowTouched(row);
        m.screen->List().RemoveMaterialClick();
        QCOMPARE(catalogue.Materials().GetMaterialCount(), static_cast<uint32_t>(count - 1));
        QCOMPARE(m.screen->CurrentMaterial(), &catalogue.Material(current));
        QCOMPARE(m.screen->ScrollBar()->value(), scrollAfter);
        QCOMPARE(m.Row(current - scrollAfter),
                 QString::fromStdString(catalogue.Material(current).mName.GetValue()));
        // The current material keeps its own values, and the pages show them.
        QCOMPARE(catalogue.Material(current).mRoughChuck.GetValue(), kept);
        QCOMPARE(m.Edit(0, 0)->text(), QString::number(kept, 'f', 1));
        QVERIFY(m.screen->FocusedItem() != nullptr);
        QCOMPARE(m.screen->FocusedItem()->GetControl(), m.screen->List().NameEdit(focusRow));
        // The focus row in the table has to agree with the other two columns: it is the current id
        // less the scroll position. A new row in the table that breaks this fails here.
        QCOMPARE(focusRow, current - scrollAfter);
        for (int r = 0; r < TMaterialForm::kRows; ++r) {
            QCOMPARE(m.screen->List().NameEdit(r)->styleSheet().contains("yellow"), r == focusRow);
        }
        // Clear acts on the row with the focus. That the new name arrives at the current material
        // shows that the focus, the marked row and the material on the pages are the same one.
        m.Keys({kClear});
        QVERIFY(m.screen->List().IsEditingName());
        m.Type("RENAMED");
        m.Keys({kEnter});
        QCOMPARE(catalogue.Material(current).mName.GetValue(), std::string("RENAMED"));
    }

    // A rename, an add and a remove as the operator makes them: at each step one row is marked
    // (yellow, by either the editing colour or the selection's), the one that has the focus.
    void ARenameAnAddAndARemoveLeaveOneRowMarked() {
        Catalogue catalogue;
        MaterialRig m(catalogue);
        // A row can be yellow in two ways, by its style sheet when selected or by the editing
        // colour, and both are collected. Two entries in the result mean that an earlier mark was
        // left standing.
        const auto marked = [&m] {
            std::vector<int> rows;
            for (int r = 0; r < TMaterialForm::kRows; ++r) {
                QLineEdit* edit = m.screen->List().NameEdit(r);
                if (edit->styleSheet().contains("yellow") || NControls::IsEditing(edit)) {
                    rows.push_back(r);
                }
            }
            return rows;
        };
        // Gives -1 when the focus is on no name row. The comparison with the marked rows then
        // fails too, as no row has that number.
        const auto focusedRow = [&m] {
            for (int r = 0; r < TMaterialForm::kRows; ++r) {
                if (m.screen->FocusedItem() != nullptr &&
                    m.screen->FocusedItem()->GetControl() == m.screen->List().NameEdit(r)) {
                    return r;
                }
            }
            return -1;
        };
        m.screen->RowTouched(2);
        m.Keys({kClear});
        // The name is exactly ten characters long, the most a row takes.
        m.Type("TRIVEX 153");
        m.Keys({kEnter});
        QCOMPARE(marked(), std::vector<int>{2});
        // The ninth material fits into the ten rows without scrolling and lands in row 8, so the
        // mark has to move there from row 2.
        m.screen->List().AddMaterialClick();
        m.Type("ADDED");
        m.Keys({kEnter});
        QCOMPARE(marked(), std::vector<int>{8});
        m.screen->RowTouched(8);
        QCOMPARE(marked(), std::vector<int>{8});
        m.screen->List().RemoveMaterialClick();
        QCOMPARE(catalogue.Materials().GetMaterialCount(), 8u);
        QCOMPARE(marked(), std::vector<int>{focusedRow()});
        m.screen->RowTouched(0);
        QCOMPARE(marked(), std::vector<int>{0});
    }

    // The default is kept as an index from 0, which equals the row while the list is not scrolled.
    // With default 4, removing row 1 moves it down to 3, removing row 6 leaves it, and removing
    // row 4 itself sets it back to the first material.
    void RemovingKeepsTheDefaultMaterialOnItsMaterial_data() {
        QTest::addColumn<int>("defaultIndex");
        QTest::addColumn<int>("removedRow");
        QTest::addColumn<int>("defaultAfter");
        QTest::newRow("before the default") << 4 << 1 << 3;
        QTest::newRow("after the default") << 4 << 6 << 4;
        QTest::newRow("the default itself") << 4 << 4 << 0;
    }
    void RemovingKeepsTheDefaultMaterialOnItsMaterial() {
        QFETCH(int, defaultIndex);
        QFETCH(int, removedRow);
        QFETCH(int, defaultAfter);
        Catalogue catalogue;
        NSetup::Program().DefaultMaterial = defaultIndex;
        MaterialRig m(catalogue);
        m.screen->RowTouched(removedRow);
        m.screen->List().RemoveMaterialClick();
        QCOMPARE(NSetup::Program().DefaultMaterial, defaultAfter);
    }

    void AMaterialThatCannotBeDeletedKeepsRemoveDisabled() {
        Catalogue catalogue;
        catalogue.Material(3).mCanDelete.SetValue(false);
        MaterialRig m(catalogue);
        m.screen->RowTouched(2);
        QVERIFY(!m.screen->Button("RemoveMaterialButton")->isEnabled());
        // The handler is called directly, past the disabled button, and has to refuse by itself:
        // the material is still there afterwards.
        m.screen->List().RemoveMaterialClick();
        QCOMPARE(catalogue.Materials().GetMaterialCount(), 8u);
        m.screen->RowTouched(3);
        QVERIFY(m.screen->Button("RemoveMaterialButton")->isEnabled());
    }

    // Twelve materials give eleven entries, so from material 10 on the place in the list no longer
    // gives the id: index 8 is material 9, and index 9 is material 11. The template has to be read
    // through ChosenTemplate, not as index plus one.
    void TheAddDialogLeavesMaterialTenOut() {
        Catalogue catalogue;
        catalogue.GrowTo(12);
        TAddMaterialForm dialog(&catalogue.Materials(), nullptr);
        dialog.show();
        QCOMPARE(dialog.GetList()->count(), 11);
        QCOMPARE(dialog.GetList()->itemText(8),
                 QString::fromStdString(catalogue.Material(9).mName.GetValue()));
        dialog.GetList()->setCurrentIndex(9);
        QCOMPARE(dialog.ChosenTemplate(), 11);
        dialog.GetList()->setCurrentIndex(0);
        QCOMPARE(dialog.ChosenTemplate(), 1);
        // Without a list of materials the dialog still opens and answers 0, which the screen takes
        // as no template.
        TAddMaterialForm none(nullptr, nullptr);
        none.show();
        QCOMPARE(none.ChosenTemplate(), 0);
    }

    // The choice is the number of the button clicked. A new dialog is made for each, so no choice
    // is carried over from the one before.
    void TheLmatidDialogKeepsTheButtonsChoice() {
        for (int choice = 0; choice < 3; ++choice) {
            TLmatidForm dialog(nullptr);
            dialog.show();
            dialog.Button(choice)->click();
            QCOMPARE(dialog.GetChoice(), choice);
        }
    }

    void TheGeneralPageShowsEveryValueAndWritesBackOnlyWhatChanged() {
        Catalogue catalogue;
        MaterialRig m(catalogue);
        NMaterial& material = catalogue.Material(1);
        for (const auto& row : NMaterialPages::GeneralRows()) {
            // Only the number rows have a line edit over a double parameter, and the two casts
            // below rely on that.
            if (row.kind != NSettingRows::TKind::Number) {
                continue;
            }
            auto* param = static_cast<NDoubleParam*>(material.FindValue(row.parameter));
            QVERIFY2(param != nullptr, row.parameter);
            auto* edit = static_cast<QLineEdit*>(m.Control(row.key));
            QCOMPARE(edit->text(), QString::number(param->GetValue(), 'f', row.decimals));
        }
        // A value with more decimals than its row shows stays as it is through commits.
        material.mRoughChuck.SetValue(6.04);
        m.screen->ShowCurrentMaterial();
        QCOMPARE(m.Edit(0, 0)->text(), QString("6.0"));
        m.Focus("EDT_FINISH_CHUCK");
        m.Type("75");
        m.screen->CommitPages();
        QCOMPARE(material.mRoughChuck.GetValue(), 6.04);
        QCOMPARE(material.mFinishChuck.GetValue(), 7.5);
        // A check box and the polishing method: Regular leads, AR and Thick follow.
        m.Focus("CHK_AR_POLISH");
        // Read after the touch but before the commit: the control has already stepped, while the
        // material still holds the old value to compare with.
        const int32_t arPolish = material.mARPolish.GetValue();
        m.screen->CommitPages();
        QCOMPARE(material.mARPolish.GetValue(), arPolish == 0 ? 1 : 0);
        m.Focus("LST_POLISH_METHOD");
        // Code 39 is the right arrow, which steps the list to its next choice.
        m.Keys({39});
        m.screen->CommitPages();
        QCOMPARE(material.mPolishMethod.GetValue(), 1);
        QCOMPARE(material.mARPolishMethod.GetValue(), 1);
        QCOMPARE(material.mThickPolishMethod.GetValue(), 1);
    }

    // The range of an edit may be narrower than that of its parameter but not wider. Otherwise the
    // operator could enter a value that the edit accepts and the parameter then treats as not
    // valid.
    void EveryGeneralEditAcceptsOnlyWhatItsParameterKeepsValid() {
        Catalogue catalogue;
        MaterialRig m(catalogue);
        const NMaterial& material = catalogue.Material(1);
        for (const auto& row : NMaterialPages::GeneralRows()) {
            if (row.kind != NSettingRows::TKind::Number) {
                continue;
            }
            auto* item = static_cast<CDoubleEditItem*>(m.General().FindItem(row.key));
            auto* param = static_cast<NDoubleParam*>(material.FindValue(row.parameter));
            QVERIFY2(item->GetMinimum() >= param->GetMin(), row.key);
            QVERIFY2(item->GetMaximum() <= param->GetMax(), row.key);
        }
        // Below the chuck's minimum the edit refuses the value and keeps the focus.
        m.Focus("EDT_ROUGH_CHUCK");
        m.Type("5");
        QVERIFY(!m.General().FindItem("EDT_ROUGH_CHUCK")->Validate());
        QCOMPARE(m.Shown("Out of Range"), size_t(1));
    }

    void EveryCycleEditAcceptsOnlyWhatItsParameterKeepsValid() {
        Catalogue catalogue;
        MaterialRig m(catalogue);
        struct Record {
            int position;
            int page;
            int32_t type;
        };
        // Each entry names the tool's position, the page and the kind of record which that page
        // edits for the tool. Together they cover an edging page, the safety bevel and the
        // drilling page.
        const Record records[] = {{1, TMaterialForm::kShelving, 7},
                                  {2, TMaterialForm::kSafetyBevelling, 10},
                                  {4, TMaterialForm::kDrilling, 3}};
        int checked = 0;
        for (const Record& r : records) {
            NTool* tool = catalogue.tools->GetToolAtPosition(r.position);
            NMaterialSettings* record = catalogue.Materials().FindSettings(
                1, tool->mTypeName.GetValue(), tool->mProfileName.GetValue(), r.type);
            QVERIFY(record != nullptr);
            for (const auto& [key, parameter] : NMaterialPages::CycleParameterKeys()) {
                // The key table covers all cycle pages at once. Drill keys are checked on the
                // drilling page only and all others on the other pages only, so a key is never
                // measured against a record it does not belong to.
                bool drillRow = false;
                for (const auto& row : NMaterialPages::DrillRows()) {
                    drillRow = drillRow || key == row.key;
                }
                if (drillRow != (r.page == TMaterialForm::kDrilling)) {
                    continue;
                }
                // A key may lead to a parameter that is not a double, to no item on this page, or
                // to an item of another class. All three are passed over, and the class name is
                // checked before the cast to a number edit.
                auto* param = dynamic_cast<NDoubleParam*>(record->FindKey(parameter));
                CTextItem* item = m.screen->Values().CyclePage(r.page)->FindItem(key);
                if (param == nullptr || item == nullptr || item->ClassName() != "CDoubleEditItem") {
                    continue;
                }
                auto* edit = static_cast<CDoubleEditItem*>(item);
                QVERIFY2(edit->GetMinimum() >= param->GetMin(), key.c_str());
                QVERIFY2(edit->GetMaximum() <= param->GetMax(), key.c_str());
                ++checked;
            }
        }
        // So much is skipped in the loop that it could pass without comparing anything; the count
        // makes sure that a fair number of edits was really measured.
        QVERIFY(checked > 40);
    }

    void TheDrillingRowsFollowTheirPullbackChoices() {
        Catalogue catalogue;
        MaterialRig m(catalogue);
        NTool* drill = catalogue.tools->GetToolAtPosition(4);
        NMaterialSettings* record = catalogue.Materials().FindSettings(
            1, drill->mTypeName.GetValue(), drill->mProfileName.GetValue(), 3);
        QVERIFY(record != nullptr);
        m.screen->SelectPosition(4);
        m.screen->Values().Pages()->setCurrentIndex(TMaterialForm::kDrilling);
        TMaterialCycleFrame* page = m.screen->Values().CyclePage(TMaterialForm::kDrilling);
        const auto list = [page](const char* key) {
            return static_cast<CListEditItem*>(page->FindItem(key));
        };
        // The depth of a bite has a meaning only while the drill pulls back between bites, so each
        // depth row is shown for pullback 1 and hidden for 0. The drilling and the widening have
        // separate choices, and setting one must not touch the other's row.
        QWidget* bite = page->FindItem("EDT_MATERIAL_DRILL_BITE_DEPTH")->GetControl();
        QWidget* wideBite = page->FindItem("EDT_MATERIAL_WIDENING_BITE_DEPTH")->GetControl();
        list("LST_DRILL_PULLBACK")->SetValue(1);
        list("LST_DRILL_WIDENING_PULLBACK")->SetValue(0);
        QVERIFY(!bite->isHidden());
        QVERIFY(wideBite->isHidden());
        list("LST_DRILL_PULLBACK")->SetValue(0);
        QVERIFY(bite->isHidden());
        // The change is made on the list and reaches the record only with the commit. Both
        // directions are stored in turn, so the result can't come from the value the record
        // happened to have.
        list("LST_DRILL_WIDENING_DIRECTION")->SetValue(0);
        m.screen->CommitPages();
        QCOMPARE(static_cast<NIntParam*>(record->FindKey("MillingType"))->GetValue(), 0);
        QCOMPARE(static_cast<NIntParam*>(record->FindKey("Pullback"))->GetValue(), 0);
        list("LST_DRILL_WIDENING_DIRECTION")->SetValue(1);
        m.screen->CommitPages();
        QCOMPARE(static_cast<NIntParam*>(record->FindKey("MillingType"))->GetValue(), 1);
    }

    // The name "Pattern" alone makes a material a pattern here. Its AR and thick columns, 1 and 2,
    // are switched off, and with the polisher chosen both polishing pages are hidden, which leaves
    // General and Safety bevelling.
    void APatternHasOnlyItsRegularValuesAndNoPolishingPages() {
        Catalogue catalogue;
        catalogue.Material(2).mName.SetValue("Pattern");
        MaterialRig m(catalogue);
        m.screen->SelectPosition(2);
        m.screen->RowTouched(1);
        for (int r = 0; r < TMaterialGeneralFrame::kRows; ++r) {
            for (int c = 1; c < 3; ++c) {
                // Some cells of the grid hold no control, and Control gives null for them.
                if (QWidget* control = m.General().Control(r, c)) {
                    QVERIFY(!control->isEnabled());
                }
            }
        }
        QVERIFY(!m.Edit(TMaterialGeneralFrame::kPolishMethodRow, 0)->isEnabled());
        QVERIFY(m.Edit(0, 0)->isEnabled());
        QCOMPARE(m.VisiblePages(), (std::vector<QString>{"General", "Safety bevelling"}));
        m.screen->RowTouched(0);
        QVERIFY(m.Edit(0, 1)->isEnabled());
        // Also for an ordinary material the AR polishing method can't be edited, as it follows the
        // regular one; only the other AR values open again.
        QVERIFY(!m.Edit(TMaterialGeneralFrame::kPolishMethodRow, 1)->isEnabled());
    }

    // A position's choice leaves the page the operator chose; a page the new tool has not gives
    // way to one it has.
    void APositionChoiceKeepsThePageShown() {
        Catalogue catalogue;
        MaterialRig m(catalogue);
        // The cutter and the mill both have a Finishing page, so the choice survives the change
        // from position 1 to 3. The drill at position 4 has none, so the current index has to move
        // to a page that is visible.
        m.screen->SelectPosition(1);
        m.screen->Values().Pages()->setCurrentIndex(TMaterialForm::kFinishing);
        m.screen->SelectPosition(3);
        QCOMPARE(m.screen->Values().Pages()->currentIndex(), int(TMaterialForm::kFinishing));
        m.screen->SelectPosition(4);
        QVERIFY(
            m.screen->Values().Pages()->isTabVisible(m.screen->Values().Pages()->currentIndex()));
        QVERIFY(m.screen->Values().Pages()->currentIndex() != TMaterialForm::kFinishing);
    }

    // The screen's minimise minimises every shown window of the program.
    void AMinimiseIsTheWholeProgramsMinimise() {
        Catalogue catalogue;
        MaterialRig m(catalogue);
        // The second window has no tie to the screen, neither parent nor registry, so it can be
        // minimised only by something that goes through all the program's windows.
        QWidget other;
        other.show();
        m.screen->showMinimized();
        QVERIFY(m.screen->isMinimized());
        QVERIFY(other.isMinimized());
    }

    // The tool decides which pages are shown, and for the polisher the material's polishing method
    // as well: 0 gives the dry page only, 2 the dry and the wet one. The mill has Carving where
    // the cutter has Roughing.
    void TheToolAtThePositionChoosesThePages_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("polishMethod");
        QTest::addColumn<QStringList>("pages");
        QTest::newRow("cutter") << 1 << 0
                                << QStringList{"General", "Roughing", "Finishing", "Shelving"};
        QTest::newRow("polisher dry")
            << 2 << 0 << QStringList{"General", "Dry polishing", "Safety bevelling"};
        QTest::newRow("polisher both")
            << 2 << 2
            << QStringList{"General", "Dry polishing", "Wet polishing", "Safety bevelling"};
        QTest::newRow("mill") << 3 << 0
                              << QStringList{"General", "Carving", "Finishing", "Shelving"};
        QTest::newRow("drill") << 4 << 0 << QStringList{"General", "Drilling"};
    }
    void TheToolAtThePositionChoosesThePages() {
        QFETCH(int, position);
        QFETCH(int, polishMethod);
        QFETCH(QStringList, pages);
        Catalogue catalogue;
        catalogue.Material(1).mPolishMethod.SetValue(polishMethod);
        MaterialRig m(catalogue);
        m.screen->SelectPosition(position);
        QCOMPARE(m.screen->Positions().SelectedPosition(), position);
        QCOMPARE(m.screen->CurrentTool()->GetPosition(), position);
        const std::vector<QString> shown = m.VisiblePages();
        QCOMPARE(QStringList(shown.begin(), shown.end()), pages);
    }

    // Each holder panel shows the tool screen's texts and picture of its tool: the catalogue's
    // own names for a tool the choices do not offer, no picture where its file is missing, "---"
    // that cannot be touched for a type without a style, and nothing for a position without one.
    void TheHolderPanelsShowTheToolScreensTextsAndPictures() {
        Catalogue catalogue;
        catalogue.WithPictures();
        catalogue.Install({{NToolType::Cutter, 15},
                           {NToolType::Polish, 103},
                           {NToolType::Corvan, 1},
                           {NToolType::DrillMill, 1},
                           {NToolType::Groove, 0},
                           {0, 0},
                           {NToolType::Mill, 8}});
        // The picture is removed from the temporary copy, not from the shipped ones, and before
        // the screen is made. The mill at position 7 then has its text but no picture.
        std::filesystem::remove(NToolPictures::Resolve(
            catalogue.dir.Path(), NToolPictures::GetToolImageFile(NToolType::Mill, 8)));
        MaterialRig m(catalogue);
        struct Panel {
            const char* text;
            int32_t pictureType;
            int32_t pictureStyle;
            bool shown;
            bool enabled;
        };
        const Panel panels[] = {
            {"Cutter 20mm Bevel Long \"11mm\"", NToolType::Cutter, 15, true, true},
            {"Polish 20mm Steep-Bend 2", NToolType::Polish, 103, true, true},
            {"Corvan Bevel", NToolType::Corvan, 1, true, true},
            {"Drill/Mill 1.0 mm", NToolType::DrillMill, 1, true, true},
            {"---", 0, 0, true, false},
            {"---", 0, 0, false, false},
            {"Mill 1/8\" (2 Flute)", 0, 0, true, true}};
        // Positions count from 1 and the table from 0. A picture type of 0 in the table means that
        // no picture may be shown, whatever the text says.
        for (int position = 1; position <= TMaterialForm::kPositions; ++position) {
            const Panel& panel = panels[position - 1];
            const QLabel* label = m.screen->Positions().ToolLabel(position);
            const TToolPicture* image = m.screen->Positions().ToolImage(position);
            QCOMPARE(label->text(), QString(panel.text));
            QCOMPARE(!label->isHidden(), panel.shown);
            QCOMPARE(label->isEnabled(), panel.enabled);
            QCOMPARE(!image->isHidden(), panel.pictureType != 0);
            if (panel.pictureType != 0) {
                QCOMPARE(image->GetFile(),
                         NToolPictures::Resolve(catalogue.dir.Path(),
                                                NToolPictures::GetToolImageFile(
                                                    panel.pictureType, panel.pictureStyle)));
                QVERIFY(!image->GetImage().isNull());
            }
        }
        // Another position chosen: the pictures stay.
        m.screen->SelectPosition(3);
        QVERIFY(!m.screen->Positions().ToolImage(1)->isHidden());
        QCOMPARE(m.screen->CurrentTool()->GetType(), NToolType::Corvan);
    }

    // A change of position first has to store the page. With a value it can't accept, it shows the
    // box and stops there, so the selection stays on position 1 and the value can still be
    // corrected.
    void ASelectorClickWithAValueOutOfRangeChangesNothing() {
        Catalogue catalogue;
        MaterialRig m(catalogue);
        m.Focus("EDT_ROUGH_CHUCK");
        m.Type("5");
        m.screen->SelectPosition(3);
        QCOMPARE(m.screen->Positions().SelectedPosition(), 1);
        QCOMPARE(m.Shown("Out of Range"), size_t(1));
    }

    // The result is the kind of record a page edits for a type of tool, and 0 where the tool has
    // no such page. A mill's carving uses the same kind, 5, as a cutter's roughing, so the page
    // alone does not tell the record.
    void EachPageEditsTheRecordOfItsToolAndKind_data() {
        QTest::addColumn<int>("toolType");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("settingsType");
        QTest::newRow("cutter roughing") << 9 << 0 << 5;
        QTest::newRow("cutter shelving") << 9 << 5 << 7;
        QTest::newRow("cutter carving") << 9 << 1 << 0;
        QTest::newRow("mill carving") << 8 << 1 << 5;
        QTest::newRow("mill roughing") << 8 << 0 << 0;
        QTest::newRow("polisher safety bevel") << 3 << 3 << 10;
        QTest::newRow("bevel tool safety bevel") << 13 << 3 << 10;
        QTest::newRow("polisher wet") << 3 << 8 << 9;
        QTest::newRow("groover") << 5 << 4 << 4;
        QTest::newRow("drill") << 6 << 6 << 3;
        QTest::newRow("drill-mill") << 7 << 6 << 3;
        QTest::newRow("combined finishing") << 12 << 2 << 6;
    }
    void EachPageEditsTheRecordOfItsToolAndKind() {
        QFETCH(int, toolType);
        QFETCH(int, kind);
        QFETCH(int, settingsType);
        QCOMPARE(TMaterialCycleFrame::SettingsTypeFor(toolType, kind), settingsType);
    }

    void CoolingStoresItsThreeValues_data() {
        // One choice in the list is spread over two flags and the method itself: Mister sets only
        // the mister flag, Air only the air flag, and None leaves both at 0.
        QTest::addColumn<int>("cooling");
        QTest::addColumn<int>("airOnly");
        QTest::addColumn<int>("mister");
        QTest::newRow("Mister") << 1 << 0 << 1;
        QTest::newRow("None") << 2 << 0 << 0;
        QTest::newRow("Air") << 0 << 1 << 0;
    }
    void CoolingStoresItsThreeValues() {
        QFETCH(int, cooling);
        QFETCH(int, airOnly);
        QFETCH(int, mister);
        Catalogue catalogue;
        MaterialRig m(catalogue);
        NTool* cutter = catalogue.tools->GetToolAtPosition(1);
        auto* record = static_cast<NEdgingMaterialSettings*>(catalogue.Materials().FindSettings(
            1, cutter->mTypeName.GetValue(), cutter->mProfileName.GetValue(), 5));
        QVERIFY(record != nullptr);
        // The record first gets a method other than the one to be chosen, 2 for choice 0 and 0 for
        // the others. The choice is then a real change, and a page that writes back only what
        // changed has to write it.
        record->mCoolingMethod.SetValue(cooling == 0 ? 2 : 0);
        m.screen->ShowCurrentMaterial();
        auto* list = static_cast<CListEditItem*>(m.screen->Values()
                                                     .CyclePage(TMaterialForm::kRoughing)
                                                     ->FindItem("LST_MATERIAL_COOLING"));
        list->SetValue(cooling);
        m.screen->CommitPages();
        QCOMPARE(record->mNeedAirOnly.GetValue(), airOnly);
        QCOMPARE(record->mNeedMister.GetValue(), mister);
        QCOMPARE(record->mCoolingMethod.GetValue(), cooling);
    }

    // A mill's roughing can only carve: the shipped record says so, and a record that says
    // otherwise (an older catalogue) is shown as carving without being changed, so a touch on
    // the mill's position writes nothing.
    void TheCarvingPageShowsCarvingWithoutChangingTheRecord_data() {
        // A stored value of -1 means that the record stays as shipped, where the spiral type has
        // to be 4 already. With 0 the page has to show "Carving" all the same and leave the 0 in
        // place.
        QTest::addColumn<int>("stored");
        QTest::newRow("as shipped") << -1;
        QTest::newRow("an older record") << 0;
    }
    void TheCarvingPageShowsCarvingWithoutChangingTheRecord() {
        QFETCH(int, stored);
        Catalogue catalogue;
        QVERIFY(catalogue.setupSystem.SaveFiles(false));
        MaterialRig m(catalogue);
        NTool* mill = catalogue.tools->GetToolAtPosition(3);
        QCOMPARE(mill->GetType(), 8);
        auto* record = static_cast<NEdgingMaterialSettings*>(catalogue.Materials().FindSettings(
            1, mill->mTypeName.GetValue(), mill->mProfileName.GetValue(), 5));
        QVERIFY(record != nullptr);
        if (stored < 0) {
            QCOMPARE(record->mSpiralType.GetValue(), 4);
        } else {
            record->mSpiralType.SetValue(stored);
            // The altered record is saved before the files are compared, so the only thing the
            // last save could still write is a change made by the visit.
            QVERIFY(catalogue.setupSystem.SaveFiles(true));
        }
        const auto files = uitest::FolderBytes(catalogue.dir.Path());
        m.screen->SelectPosition(3);
        auto* method = m.screen->Values()
                           .CyclePage(TMaterialForm::kCarving)
                           ->FindItem("LST_MATERIAL_SPIRAL_METHOD_CARVING_ONLY");
        QCOMPARE(static_cast<QLineEdit*>(method->GetControl())->text(), QString("Carving"));
        m.screen->CommitPages();
        QCOMPARE(record->mSpiralType.GetValue(), stored < 0 ? 4 : stored);
        QVERIFY(catalogue.setupSystem.SaveFiles(true));
        QVERIFY2(uitest::FolderBytes(catalogue.dir.Path()) == files, "the visit wrote a file");
    }

    // Storing the Carving page gives its feed row the help of a Z feed; the other pages keep
    // theirs.
    void StoringTheCarvingPageGivesItsFeedRowTheZFeedsHelp() {
        Catalogue catalogue;
        MaterialRig m(catalogue);
        // Choosing position 3 loads the mill into the Carving page, and choosing position 1 stores
        // that page before the cutter is loaded. It is this store which gives the row its help.
        m.screen->SelectPosition(3);
        m.screen->SelectPosition(1);
        // The same help key occurs on several pages, so the search is limited to the items of one
        // page. The null at the end is cast because all returns of a lambda must have the same
        // type.
        auto feedHelp = [&m](int kind) {
            TItemList items;
            m.screen->Values().CyclePage(kind)->AppendItems(items);
            for (CTextItem* item : items) {
                if (item->GetKey() == "HLP_SPIRAL_FEED") {
                    return dynamic_cast<CHelpBox*>(item);
                }
            }
            return static_cast<CHelpBox*>(nullptr);
        };
        QVERIFY(feedHelp(TMaterialForm::kCarving) != nullptr);
        QCOMPARE(feedHelp(TMaterialForm::kCarving)->GetTitle(), QString("Spiral Feed Z"));
        QVERIFY(feedHelp(TMaterialForm::kCarving)
                    ->GetText()
                    .startsWith("Specifies the depth of the cut per carving revolution."));
        QCOMPARE(feedHelp(TMaterialForm::kRoughing)->GetTitle(), QString("Spiral feed"));
    }

    // A polishing page's store makes a use flag that is not valid valid again, at the value it
    // read as, and leaves a valid one unmarked.
    void StoringAPolishingPageLeavesItsUseFlagValid() {
        Catalogue catalogue;
        NTool* polisher = catalogue.tools->GetToolAtPosition(2);
        auto record = [&](int32_t type) {
            return static_cast<NPolishingMaterialSettings*>(catalogue.Materials().FindSettings(
                1, polisher->mTypeName.GetValue(), polisher->mProfileName.GetValue(), type));
        };
        NPolishingMaterialSettings* dry = record(NSettingsType::DryPolish);
        NPolishingMaterialSettings* wet = record(NSettingsType::WetPolish);
        QVERIFY(dry != nullptr && wet != nullptr);
        // 5 is not a valid use flag and reads as 0, so the store has to leave a valid 0. The wet
        // flag is set to a valid 1, and its change mark is then cleared, so that a mark found
        // later can come only from the store.
        dry->mPolishUse.SetValue(5);
        wet->mPolishUse.SetValue(1);
        wet->mPolishUse.SetChanged(false);
        MaterialRig m(catalogue);
        // The first choice loads both polishing records into their pages, and the second leaves
        // the polisher and so stores them.
        m.screen->SelectPosition(2);
        m.screen->SelectPosition(1);
        QVERIFY(dry->mPolishUse.IsValid());
        QCOMPARE(dry->mPolishUse.GetValue(), 0);
        QVERIFY(!wet->mPolishUse.IsChanged());
        QCOMPARE(wet->mPolishUse.GetValue(), 1);
    }

    // All tools share the same page controls, so the order inside SelectPosition matters: the
    // entered value is stored to the cutter's record before the mill's values replace it. In the
    // other order it would be lost or end up with the mill.
    void ValuesGoToThePreviousToolBeforeTheNextLoads() {
        Catalogue catalogue;
        MaterialRig m(catalogue);
        NTool* cutter = catalogue.tools->GetToolAtPosition(1);
        auto* record = static_cast<NEdgingMaterialSettings*>(catalogue.Materials().FindSettings(
            1, cutter->mTypeName.GetValue(), cutter->mProfileName.GetValue(), 6));
        QVERIFY(record != nullptr);
        m.screen->Values().Pages()->setCurrentIndex(TMaterialForm::kFinishing);
        TMaterialCycleFrame* finishing = m.screen->Values().CyclePage(TMaterialForm::kFinishing);
        m.screen->PageControlTouched(
            finishing->FindItem("EDT_MATERIAL_SPIRAL_SPEED")->GetControl());
        // This field has two decimals, so the digits "1234" make 12.34.
        m.Type("1234");
        m.screen->SelectPosition(3);
        QCOMPARE(record->mFeedRate.GetValue(), 12.34);
        auto* speed =
            static_cast<QLineEdit*>(finishing->FindItem("EDT_MATERIAL_SPIRAL_SPEED")->GetControl());
        // The mill has a speed of its own, so the text has to change; back at position 1, the
        // cutter's stored 12.34 shows again.
        QVERIFY(speed->text() != QString("12.34"));
        m.screen->SelectPosition(1);
        QCOMPARE(speed->text(), QString("12.34"));
    }

    void TwoPhasesShowsItsGroupInPlaceOfFeedAndSpeed() {
        Catalogue catalogue;
        MaterialRig m(catalogue);
        m.screen->Values().Pages()->setCurrentIndex(TMaterialForm::kShelving);
        TMaterialCycleFrame* shelving = m.screen->Values().CyclePage(TMaterialForm::kShelving);
        QWidget* group = shelving->findChild<QWidget*>("TwoPhasesSpiralLabel");
        QWidget* feed = shelving->FindItem("EDT_MATERIAL_SPIRAL_FEED")->GetControl();
        QWidget* zOffset = shelving->FindItem("EDT_MATERIAL_SKIM_CUT_Z_OFFSET")->GetControl();
        auto* method =
            static_cast<CListEditItem*>(shelving->FindItem("LST_MATERIAL_SPIRAL_METHOD"));
        // Choice 3 is the two-phase method: its group takes the place of the single feed and
        // speed, and the segmented shelf's options come up with it. Choice 0 brings the single
        // feed back and hides the group.
        method->SetValue(3);
        QVERIFY(!group->isHidden());
        QVERIFY(feed->isHidden());
        QVERIFY(!zOffset->isHidden());
        QVERIFY(!shelving->findChild<QWidget*>("SegmentedShelfOptionsLabel")->isHidden());
        method->SetValue(0);
        QVERIFY(group->isHidden());
        QVERIFY(!feed->isHidden());
    }

    // On the General page the selector is disabled and displays entry 0, but that is display only:
    // the saved choice of 1 has to survive both this and the change to the polisher. Only a choice
    // made by the operator, here DefaultsChanged, is stored.
    void TheDefaultsSelectorOpensOnlyForACutterOrMillOnACyclePage() {
        Catalogue catalogue;
        catalogue.Materials().mMaterialDefaultsType.SetValue(1);
        MaterialRig m(catalogue);
        m.screen->SelectPosition(1);
        m.screen->Values().Pages()->setCurrentIndex(TMaterialForm::kRoughing);
        QVERIFY(m.screen->Values().Defaults()->isEnabled());
        QCOMPARE(m.screen->Values().Defaults()->currentIndex(), 1);
        m.screen->Values().Pages()->setCurrentIndex(TMaterialForm::kGeneral);
        QVERIFY(!m.screen->Values().Defaults()->isEnabled());
        QCOMPARE(m.screen->Values().Defaults()->currentIndex(), 0);
        // The saved choice stays.
        QCOMPARE(catalogue.Materials().mMaterialDefaultsType.GetValue(), 1);
        m.screen->SelectPosition(2);
        QCOMPARE(catalogue.Materials().mMaterialDefaultsType.GetValue(), 1);
        m.screen->Values().DefaultsChanged(0);
        QCOMPARE(catalogue.Materials().mMaterialDefaultsType.GetValue(), 0);
    }

    void RestoreTakesTheFocusedValueOrAllFromTheDefaults() {
        Catalogue catalogue;
        MaterialRig m(catalogue);
        NMaterial& material = catalogue.Material(1);
        // The shipped values are remembered before both are overwritten with 9.0. Restoring one
        // value and leaving the other at 9.0 is what tells Restore from Restore All.
        const double rough = material.mRoughChuck.GetValue();
        const double finish = material.mFinishChuck.GetValue();
        material.mRoughChuck.SetValue(9.0);
        material.mFinishChuck.SetValue(9.0);
        m.screen->ShowCurrentMaterial();
        m.Focus("EDT_ROUGH_CHUCK");
        // The answer is queued before the click, because the question comes up and is answered
        // inside it. 6 is Yes and 7 is No.
        m.boxes->QueueAnswer(6);
        m.screen->RestoreClick(false);
        QCOMPARE(material.mRoughChuck.GetValue(), rough);
        QCOMPARE(material.mFinishChuck.GetValue(), 9.0);
        QCOMPARE(m.Edit(0, 0)->text(), QString::number(rough, 'f', 1));
        m.boxes->QueueAnswer(7);
        material.mRoughChuck.SetValue(9.0);
        m.screen->ShowCurrentMaterial();
        m.screen->RestoreClick(true);
        QCOMPARE(material.mRoughChuck.GetValue(), 9.0);
        m.boxes->QueueAnswer(6);
        m.screen->RestoreClick(true);
        QCOMPARE(material.mRoughChuck.GetValue(), rough);
        QCOMPARE(material.mFinishChuck.GetValue(), finish);
    }

    // With "ProtectMaterial" on and the lock closed, Restore and Restore All ask for the code
    // before their question; answered with Exit they restore nothing, the files stay byte for
    // byte as they were, and a second touch asks again.
    void RestoreAsksTheClosedLockAndExitChangesNothing_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("Restore") << QString("RestoreButton");
        QTest::newRow("Restore All") << QString("RestoreAllButton");
    }
    void RestoreAsksTheClosedLockAndExitChangesNothing() {
        QFETCH(QString, button);
        Catalogue catalogue;
        NSetup& settings = NSetup::Program();
        // The rig is put together by hand here, because the lock has to be in the context before
        // the screen is shown, and MaterialRig shows its screen in its constructor.
        TPasswordForm lock(settings, nullptr);
        uitest::PasswordScript script(lock);
        settings.ProtectMaterial = 1;
        jobtest::FakeEnvironment environment;
        uitest::ScriptedBoxes boxes;
        screentest::ScreenRig rig{environment};
        rig.context.accessLock = &lock;
        auto* screen = rig.Show<TMaterialForm>(TScreenId::Material);
        QVERIFY(screen != nullptr);
        NMaterial& material = catalogue.Material(1);
        // A value other than the default is set and saved before the snapshot. A restore that went
        // through would change it in memory, and the save at the end would carry that into the
        // files.
        material.mRoughChuck.SetValue(9.0);
        QVERIFY(catalogue.setupSystem.SaveFiles(true));
        screen->ShowCurrentMaterial();
        const auto files = uitest::FolderBytes(catalogue.dir.Path());
        auto* control = screen->findChild<QPushButton*>(button);
        QVERIFY(control != nullptr);
        for (int touch = 1; touch <= 2; ++touch) {
            // The question's Yes, were it asked.
            boxes->QueueAnswer(6);
            control->click();
            QCoreApplication::sendPostedEvents();
            // The count has to rise with every touch: leaving the lock with Exit neither opens it
            // nor settles the question for the next touch.
            QCOMPARE(script.GetShownCount(), touch);
            QCOMPARE(material.mRoughChuck.GetValue(), 9.0);
        }
        QVERIFY(!lock.IsUnlocked());
        QVERIFY(catalogue.setupSystem.SaveFiles(true));
        QVERIFY2(uitest::FolderBytes(catalogue.dir.Path()) == files, "nothing was written");
    }

    void TheKeyMapNamesEveryGeneralControlsParameter() {
        Catalogue catalogue;
        MaterialRig m(catalogue);
        QCOMPARE(m.screen->Values().ParameterKeys().size(), size_t(83));
        for (const auto& [key, parameter] : m.screen->Values().ParameterKeys()) {
            // The map also holds the keys of the cycle pages, which have no control on the General
            // page and are passed over here.
            if (m.General().FindItem(key) == nullptr) {
                continue;
            }
            QVERIFY2(catalogue.Material(1).FindValue(parameter) != nullptr, parameter.c_str());
            QVERIFY2(m.General().FindItem(key) != nullptr, key.c_str());
            // A disabled control can't take the focus, so the key of the focused parameter is
            // asked only for those that are enabled.
            if (m.Control(key.c_str())->isEnabled()) {
                m.Focus(key.c_str());
                QCOMPARE(m.screen->Values().ParameterKeyOf(), parameter);
            }
        }
        // The keys are told apart by case: the small-letter form of an existing key finds nothing.
        QCOMPARE(m.screen->Values().ParameterKeys().count("edt_rough_chuck"), size_t(0));
        const std::pair<const char*, const char*> cycle[] = {
            {"EDT_MATERIAL_SKIM_CUT_Z_OFFSET", "FinalShapeZBuffer"},
            {"EDT_MATERIAL_SEGMENTED_SHELF_FEED_Z_OFFSET", "ZFeed"},
            {"EDT_MATERIAL_TAKE_OFF", "TakeOff"},
            {"LST_MATERIAL_SPIRAL_METHOD_CARVING_ONLY", "SpiralType"}};
        for (const auto& [key, parameter] : cycle) {
            QCOMPARE(m.screen->Values().ParameterKeys().at(key), std::string(parameter));
        }
        // One key, one parameter, on every page.
        for (int page : {TMaterialForm::kRoughing, TMaterialForm::kShelving}) {
            m.screen->Values().Pages()->setCurrentIndex(page);
            m.screen->PageControlTouched(m.screen->Values()
                                             .CyclePage(page)
                                             ->FindItem("EDT_MATERIAL_SPIRAL_FEED")
                                             ->GetControl());
            QCOMPARE(m.screen->Values().ParameterKeyOf(), std::string("Feed"));
        }
        // With the focus on a name row there is no parameter behind it, and the key is empty.
        m.screen->RowTouched(0);
        QCOMPARE(m.screen->Values().ParameterKeyOf(), std::string());
    }

    void EveryFormAndDialogPassesTheLayoutCheck() {
        Catalogue catalogue;
        catalogue.WithPictures();
        // A dry and wet polisher: the polisher shows both polishing sheets.
        catalogue.Material(1).mPolishMethod.SetValue(2);
        MaterialRig m(catalogue);
        const QString output = QStringLiteral(TARVO_TEST_OUTPUT_DIR);
        QDir().mkpath(output);
        const char* names[] = {"cutter", "polisher", "mill", "drill"};
        for (int position = 1; position <= 4; ++position) {
            m.screen->SelectPosition(position);
            const std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(*m.screen);
            QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
            m.screen->grab().save(output + "/material-" + names[position - 1] + ".png");
            if (position == 2) {
                const std::vector<QString> pages = m.VisiblePages();
                QVERIFY(std::find(pages.begin(), pages.end(), "Dry polishing") != pages.end());
                QVERIFY(std::find(pages.begin(), pages.end(), "Wet polishing") != pages.end());
            }
            // Page 0 was checked and saved just before, so the loop starts with the first cycle
            // page. Each page is made current first, as the check looks at the screen as it is
            // shown.
            for (int page = 1; page < m.screen->Values().Pages()->count(); ++page) {
                if (!m.screen->Values().Pages()->isTabVisible(page)) {
                    continue;
                }
                m.screen->Values().Pages()->setCurrentIndex(page);
                const auto pageFindings = uitest::CheckLayout(*m.screen);
                QVERIFY2(pageFindings.empty(), uitest::DescribeLayout(pageFindings).c_str());
                m.screen->grab().save(output + "/material-" + names[position - 1] + "-" +
                                      m.screen->Values().Pages()->tabText(page) + ".png");
            }
            // A change of position keeps the page that is shown, so the screen goes back to
            // General here. Otherwise the next tool's first picture would be of whatever page was
            // left open.
            m.screen->Values().Pages()->setCurrentIndex(0);
        }
        TAddMaterialForm add(&catalogue.Materials(), nullptr);
        add.show();
        std::vector<uitest::TLayoutFinding> findings = uitest::CheckLayout(add);
        QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
        add.grab().save(output + "/material-add.png");
        TLmatidForm lmatid(nullptr);
        lmatid.show();
        findings = uitest::CheckLayout(lmatid);
        QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
        lmatid.grab().save(output + "/material-lmatid.png");
    }

    // The tool kinds the shipped store lacks, each with all of its sheets, the seven positions
    // full.
    void TheOtherToolKindsPassTheLayoutCheck() {
        Catalogue catalogue;
        catalogue.WithPictures();
        catalogue.Install({{NToolType::Groove, 2},
                           {NToolType::SafetyBevel, 1},
                           {NToolType::Corvan, 1},
                           {NToolType::Cutter, 15},
                           {NToolType::Polish, 103},
                           {NToolType::Mill, 2},
                           {NToolType::DrillMill, 1}});
        MaterialRig m(catalogue);
        const QString output = QStringLiteral(TARVO_TEST_OUTPUT_DIR);
        QDir().mkpath(output);
        // Only the first three positions are walked through; the other four tools are there to
        // fill the holder panels, whose texts are part of each layout check.
        const char* names[] = {"groover", "safety-bevel", "corvan"};
        for (int position = 1; position <= 3; ++position) {
            m.screen->SelectPosition(position);
            QVERIFY(m.screen->CurrentTool() != nullptr);
            for (int page = 0; page < m.screen->Values().Pages()->count(); ++page) {
                if (!m.screen->Values().Pages()->isTabVisible(page)) {
                    continue;
                }
                m.screen->Values().Pages()->setCurrentIndex(page);
                const auto findings = uitest::CheckLayout(*m.screen);
                QVERIFY2(findings.empty(), uitest::DescribeLayout(findings).c_str());
                // The General page is saved under the tool's name alone, and the others get the
                // page's title added, so no picture overwrites another.
                m.screen->grab().save(
                    output + "/material-" + names[position - 1] +
                    (page == 0 ? QString() : "-" + m.screen->Values().Pages()->tabText(page)) +
                    ".png");
            }
            m.screen->Values().Pages()->setCurrentIndex(0);
        }
    }

private:
    // Holds the program's settings between init and cleanup, so it has to be a member and not a
    // local of a case.
    screentest::KeptSettings mSettings;
};

TARVO_QT_TEST(MaterialScreenTest)

#include "MaterialScreenTest.moc"
