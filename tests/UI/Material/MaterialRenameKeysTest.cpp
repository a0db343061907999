// A material renamed on the on-screen keyboard under Xvfb, as the operator's devices give the
// keys and touches to the X server (XTest: each key and each touch a press and a release), on
// the shipped data folder: the setup screen's Material, a material's row, Clear, and the name
// touched key by key on the keyboard after a box was over the screen (the duplicate name's, or
// the access lock that Clear opens, the code typed on the keyboard). Every key touched is taken,
// Enter stores the whole name, and leaving the screen writes it to "setup/materials.xml".

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "JobScreen/JobScreenFixture.h"
#include "Misc/ProgramErrors.h"
#include "Qt/QtTestMain.h"
#include "Qt/XTestInput.h"
#include "Screens/ScreenRig.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/KeyboardUnit.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Items/QtMessageService.h"
#include "UI/Material/MaterialList.h"
#include "UI/Material/MaterialScreen.h"
#include "UI/Settings/Setup.h"
#include "UI/Setup/SetupScreen.h"
#include "UiTestSupport.h"
#include "errors/NErrorHandler.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/utils/core/NClock.h"
#include "src/utils/setup/NSetupSystem.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The code of a new machine.
constexpr const char* kCode = "640158";
// The shipped material renamed, and the name that is already another's.
constexpr const char* kRenamed = "Polycarb";
constexpr const char* kOther = "CR-39";

// The tool and material catalogue as the program's start-up builds it over its data folder.
struct DataFolderCatalogue {
    NSetupSystem files;
    std::unique_ptr<NListOfTools> tools;

    explicit DataFolderCatalogue(const fs::path& folder) {
        files.SetBaseFolder((folder / "setup").string() + "/");
        tools = std::make_unique<NListOfTools>(7, &files);
    }
    // The name on disk of the material at `row` of the list (from 0).
    std::string NameAt(int row) const {
        const NMaterial* material = tools->GetMaterials()->FindMaterial(row + 1);
        return material != nullptr ? material->mName.GetValue() : std::string("(none)");
    }
};

// The touches the operator made, and the releases of them the touched widgets were handed.
class Deliveries : public QObject {
public:
    void Touched(QWidget* widget) {
        ++touches;
        // Installed again, a filter is still called once.
        widget->installEventFilter(this);
    }
    // Every touch made has reached the widget it was made on.
    bool Arrived() const { return released >= touches; }
    int touches = 0;
    int released = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            ++released;
        }
        return false;
    }
};

// What the operator does, step by step on the GUI thread (the program runs its modal loops
// meanwhile): each step waits for the state it needs, then acts. A step that waits in vain for
// two minutes ends the walk, with whatever dialog is up left.
class Operator : public QObject {
public:
    struct TStep {
        std::string what;
        std::function<bool()> ready;
        std::function<void()> act;
    };

    explicit Operator(std::vector<TStep> steps) : mSteps(std::move(steps)) {
        connect(&mTimer, &QTimer::timeout, this, [this] { Step(); });
        mSince = TClock::now();
        mTimer.start(10);
    }

    bool Done() const { return mNext >= mSteps.size() || !stuck.empty(); }
    // The step waited for in vain, empty when every step was done.
    std::string stuck;

private:
    using TClock = std::chrono::steady_clock;
    void Step() {
        if (Done()) {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                dialog->reject();
            }
            return;
        }
        TStep& step = mSteps[mNext];
        if (step.ready()) {
            step.act();
            ++mNext;
            mSince = TClock::now();
        } else if (TClock::now() - mSince > std::chrono::seconds(120)) {
            stuck = step.what;
        }
    }

    std::vector<TStep> mSteps;
    size_t mNext = 0;
    QTimer mTimer;
    TClock::time_point mSince;
};

// The program's objects over the data folder (the current folder) as its start-up makes them:
// the catalogue, the boxes on the screen, the error handler, the access lock on the program's
// settings, and the main screens through the registry. What it changes of the program's state
// is put back when it goes.
struct ProgramOnDataFolder {
    explicit ProgramOnDataFolder(const fs::path& folder) : catalogue(folder) {
        NSetup::Program().SetToolCatalogue(catalogue.tools.get());
        NSetup::Program().LoadAll();
        NProgramErrors::SetHandler(&errors);
        rig.context.accessLock = &lock;
    }
    struct TPutBack {
        ~TPutBack() {
            NProgramErrors::SetHandler(nullptr);
            NSetup::Program().SetToolCatalogue(nullptr);
        }
    } putBack;
    DataFolderCatalogue catalogue;
    TQtMessageService messages;
    NErrorHandler errors{"logs/error.log", messages};
    TPasswordForm lock{NSetup::Program(), nullptr};
    jobtest::FakeEnvironment environment;
    screentest::ScreenRig rig{environment};
};

// The operator's walk from the setup screen to a renamed material and back: every touch made
// once the one before it has arrived and the program shows what the next one needs.
class RenameWalk {
public:
    RenameWalk(uitest::XTestInput& input, ProgramOnDataFolder& program, TSetupForm& setup,
               TMaterialForm& screen, int row)
        : mInput(input), mProgram(program), mSetup(setup), mScreen(screen), mRow(row) {}

    std::vector<Operator::TStep> Steps(bool duplicateFirst) {
        std::vector<Operator::TStep> steps;
        steps.push_back(Touch(
            "the setup screen's Material",
            [this] { return mSetup.findChild<QPushButton*>("MaterialButton"); },
            [this] { return mSetup.isActiveWindow(); }));
        steps.push_back(Touch(
            std::string("the row of ") + kRenamed, [this] { return List().NameEdit(mRow); },
            [this] {
                return mProgram.rig.registry.Current() == &mScreen && mScreen.isActiveWindow();
            }));
        steps.push_back(Touch(
            "the keypad's Clear", [this] { return mScreen.GetKeypad()->Key(NKeyCode::Clear); },
            [] { return true; }));
        if (duplicateFirst) {
            Append(steps, Keys(kOther));
            steps.push_back(Enter(std::string("Enter after ") + kOther));
            steps.push_back(Touch(
                "the OK of Duplicate Material Name",
                [] { return static_cast<QWidget*>(Box()->buttons().front()); },
                [] {
                    return Box() != nullptr && Box()->isVisible() &&
                           Box()->windowTitle() == "Duplicate Material Name" &&
                           Box()->buttons().size() == 1;
                }));
        } else {
            steps.push_back({"the access code on the keyboard",
                             [this] {
                                 return mSeen.Arrived() && mProgram.lock.isVisible() &&
                                        QApplication::activeModalWidget() == &mProgram.lock;
                             },
                             [this] {
                                 for (const char digit : std::string(kCode)) {
                                     mInput.Type(std::string(1, digit));
                                 }
                                 mInput.Type("Return");
                             }});
        }
        Append(steps, Keys("ABC"));
        steps.push_back(Enter("Enter after ABC"));
        steps.push_back(Touch(
            "the material screen's Setup",
            [this] {
                rowAfterEnter = List().NameEdit(mRow)->text();
                editingAfterEnter = List().IsEditingName();
                return mScreen.findChild<QPushButton*>("SetupButton");
            },
            [this] { return NoBox(); }));
        steps.push_back({"the setup screen again",
                         [this] {
                             return mSeen.Arrived() && mProgram.rig.registry.Current() == &mSetup &&
                                    !mScreen.isVisible();
                         },
                         [] {}});
        return steps;
    }

    // The name row and the rename's state when the name's Enter had been taken.
    QString rowAfterEnter;
    bool editingAfterEnter = true;

private:
    TMaterialList& List() const { return mScreen.List(); }
    static QMessageBox* Box() {
        return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    }
    bool NoBox() const {
        return QApplication::activeModalWidget() == nullptr && !mProgram.lock.isVisible();
    }
    bool Renaming() const {
        return NoBox() && List().IsEditingName() && List().Keyboard()->isVisible();
    }
    static void Append(std::vector<Operator::TStep>& steps, std::vector<Operator::TStep> more) {
        for (Operator::TStep& step : more) {
            steps.push_back(std::move(step));
        }
    }

    // A touch at the middle of what `target` answers, once the last touch has arrived and the
    // program is `ready`.
    Operator::TStep Touch(const std::string& what, std::function<QWidget*()> target,
                          std::function<bool()> ready) {
        return {what, [this, ready] { return mSeen.Arrived() && ready(); },
                [this, target] {
                    QWidget* widget = target();
                    mSeen.Touched(widget);
                    const QPoint at = widget->mapToGlobal(widget->rect().center());
                    mInput.Touch(at.x(), at.y());
                }};
    }
    // The on-screen keyboard's keys touched one after the other while a rename is on.
    std::vector<Operator::TStep> Keys(const std::string& names) {
        std::vector<Operator::TStep> steps;
        for (const char c : names) {
            const std::string name = c == '-' ? "Dash" : std::string(1, c);
            steps.push_back(Touch(
                name, [this, name] { return List().Keyboard()->Button(("Button" + name).c_str()); },
                [this] { return Renaming(); }));
        }
        return steps;
    }
    Operator::TStep Enter(const std::string& what) {
        return Touch(
            what, [this] { return List().Keyboard()->Button("ButtonEnter"); }, [] { return true; });
    }

    uitest::XTestInput& mInput;
    ProgramOnDataFolder& mProgram;
    TSetupForm& mSetup;
    TMaterialForm& mScreen;
    const int mRow;
    Deliveries mSeen;
};

}  // namespace

class MaterialRenameKeysTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        NUtils::NClock::SetSpeed(1.0);
        mSaved = NSetup::Program();
        mFolder = fs::current_path();
    }
    void cleanup() {
        fs::current_path(mFolder);
        NSetup::Program() = mSaved;
    }

    // The box over the screen before the name is touched: the duplicate name's (the lock left
    // open, as on a machine whose material screen is not protected, so that this box alone is
    // over it), or the access lock that Clear opens on the shipped settings.
    void EveryKeyTouchedAfterABoxIsTaken_data() {
        QTest::addColumn<bool>("duplicateFirst");
        QTest::newRow("after Duplicate Material Name and its OK") << true;
        QTest::newRow("after the access code asked by Clear") << false;
    }
    void EveryKeyTouchedAfterABoxIsTaken() {
        QFETCH(bool, duplicateFirst);
        uitest::XTestInput input;
        QVERIFY2(input.IsOpen(), "the display has the XTest extension");
        testsupport::TempDir data;
        const fs::path folder = data.Path();
        fs::copy(TARVO_SHIPPED_DATA_DIR, folder, fs::copy_options::recursive);
        fs::create_directories(folder / "logs");
        fs::current_path(folder);
        NSetup& settings = NSetup::Program();
        settings.SetDataFolder(folder.string());
        settings.LoadAndNormalize();
        QCOMPARE(settings.ProtectMaterial, 1);
        if (duplicateFirst) {
            settings.ProtectMaterial = 0;
        }
        std::string stuck;
        QString rowAfterEnter;
        bool editingAfterEnter = true;
        int row = -1;
        {
            ProgramOnDataFolder program(folder);
            for (int r = 0; r < TMaterialList::kRows; ++r) {
                if (program.catalogue.NameAt(r) == kRenamed) {
                    row = r;
                }
            }
            QVERIFY(row >= 0);
            QVERIFY(program.catalogue.tools->GetMaterials()->IsNameUsed(
                kOther, static_cast<uint32_t>(row)));
            auto* setup = program.rig.Show<TSetupForm>(TScreenId::Setup);
            QVERIFY(setup != nullptr);
            QVERIFY(QTest::qWaitForWindowActive(setup));
            auto* screen =
                dynamic_cast<TMaterialForm*>(program.rig.registry.Screen(TScreenId::Material));
            QVERIFY(screen != nullptr);
            RenameWalk walk(input, program, *setup, *screen, row);
            Operator hand(walk.Steps(duplicateFirst));
            QTRY_VERIFY_WITH_TIMEOUT(hand.Done(), 600000);
            stuck = hand.stuck;
            rowAfterEnter = walk.rowAfterEnter;
            editingAfterEnter = walk.editingAfterEnter;
        }
        QVERIFY2(stuck.empty(), ("the operator waited in vain before " + stuck).c_str());
        QCOMPARE(rowAfterEnter, QString("ABC"));
        QVERIFY(!editingAfterEnter);
        QVERIFY(fs::exists(folder / "setup/materials.xml"));
        const DataFolderCatalogue onDisk(folder);
        QCOMPARE(onDisk.NameAt(row), std::string("ABC"));
    }

private:
    NSetup mSaved;
    fs::path mFolder;
};

TARVO_QT_TEST(MaterialRenameKeysTest)

#include "MaterialRenameKeysTest.moc"
