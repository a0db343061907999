// The frame chooser over a frame library answered from a table: the tree's levels and order, OK
// and Delete only on a frame, the selection with its eye size kept as data, deleting with the
// question first, OK saving "KeepExistingJobData", and its texts in another language.

#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "Qt/QtTestMain.h"
#include "UI/Dialogs/SelectFrameForm.h"
#include "UI/Items/Languageunit.h"
#include "UI/Settings/Setup.h"
#include "UiTestSupport.h"
#include "src/utils/core/NClock.h"

namespace {

// Runs the frame chooser against a small table in memory. The dialog reaches the table through two
// callbacks, one that copies the frames out and one that deletes a size, and the tests compare
// what the dialog shows with what the table recorded. The callbacks hold a pointer to the table,
// so a test declares the table before the form and the table outlives it. Tests address nodes by
// their index in the sorted tree, where top-level item 0 is Acme and 1 is Zeiss. Most call
// FillTree themselves to have the nodes at once.
struct TableLibrary {
    CFrameTree frames{{"Zeiss", {{"Alpha", {52}}, {"beta", {48, 50, 52, 100}}}},
                      {"Acme", {{"One", {44}}}}};
    // The arguments of the delete calls in call order; it stays empty as long as the dialog has
    // asked for no deletion.
    std::vector<std::tuple<std::string, std::string, int32_t>> deleted;
    // Counts the tree requests, so a test can tell a rebuilt tree from one that was merely left
    // standing.
    int builds = 0;

    // Both callbacks capture this, so the table must not be moved or destroyed while a form holds
    // the result.
    TFrameChooserLibrary Library() {
        TFrameChooserLibrary library;
        library.buildTree = [this](CFrameTree& tree) {
            ++builds;
            // The dialog gets a copy, so a later deletion in the table shows only after another
            // build.
            tree = frames;
        };
        library.deleteFrame = [this](const std::string& maker, const std::string& model,
                                     int32_t size) {
            deleted.emplace_back(maker, model, size);
            auto& sizes = frames[maker][model];
            sizes.erase(size);
            // A model goes with its last size: deleting Alpha's 52 removes Alpha, while deleting
            // beta's 50 leaves 48, 52 and 100. The manufacturer stays even without models. The
            // sizes reference is dead once the model is erased, so nothing may use it after that.
            if (sizes.empty()) {
                frames[maker].erase(model);
            }
        };
        return library;
    }
};

// Reads the direct children only, in display order; the tree's invisible root gives the
// manufacturers.
QStringList Captions(const QTreeWidgetItem* parent) {
    QStringList captions;
    for (int i = 0; i < parent->childCount(); ++i) {
        captions << parent->child(i)->text(0);
    }
    return captions;
}

}  // namespace

class SelectFrameFormTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    // The caption and buttons come from the dialog's own section of the tables.
    void TheDialogShowsTheTablesTexts() {
        // The language has to be in place before the form is made, because CLanguage::Current() is
        // read for the constructor call.
        uitest::LanguageScope german(2);
        TableLibrary table;
        TSelectFrameForm form(table.Library(), NSetup::Program(), CLanguage::Current());
        form.show();
        QCOMPARE(form.windowTitle(), QString("Fassung auswählen"));
        QCOMPARE(form.GetDeleteButton()->text(), QString("Löschen"));
        QCOMPARE(form.GetCancelButton()->text(), QString("Abbrechen"));
    }

    // Manufacturers, models and, only for a model of several sizes, "%d Eye" leaves; every
    // level in caption order, so 100 comes before 48.
    void TheTreeHasThreeLevelsInCaptionOrder() {
        TableLibrary table;
        QWidget owner;
        TSelectFrameForm form(table.Library(), NSetup::Program(), nullptr, &owner);
        QVERIFY(!form.GetOkButton()->isEnabled());
        QVERIFY(!form.GetDeleteButton()->isEnabled());
        // Nothing here shows the form or calls FillTree, so the test waits while events run until
        // the dialog has asked for the tree by itself.
        QTRY_COMPARE(table.builds, 1);
        QTreeWidget* tree = form.GetTree();
        QCOMPARE(Captions(tree->invisibleRootItem()), QStringList({"Acme", "Zeiss"}));
        QTreeWidgetItem* zeiss = tree->topLevelItem(1);
        QCOMPARE(Captions(zeiss), QStringList({"Alpha", "beta"}));
        // Alpha has the single size 52, so the model node is itself the frame and has no leaves.
        QCOMPARE(zeiss->child(0)->childCount(), 0);
        QCOMPARE(Captions(zeiss->child(1)), QStringList({"100 Eye", "48 Eye", "50 Eye", "52 Eye"}));
    }

    // The path holds child indices from the top level down, in caption order: {1, 1, 2} is Zeiss,
    // beta, "50 Eye". An empty maker marks a row where no selection is expected.
    void OkAndDeleteOnlyOnAFrame_data() {
        QTest::addColumn<QList<int>>("path");
        QTest::addColumn<bool>("frame");
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("size");
        QTest::newRow("a manufacturer") << QList<int>{1} << false << ""
                                        << "" << 0;
        QTest::newRow("a model of one size") << QList<int>{1, 0} << true << "Zeiss"
                                             << "Alpha" << 52;
        // The buttons stay off, yet the selection is filled with 48, the smallest size, and not
        // with 100, whose caption comes first.
        QTest::newRow("a model of several sizes") << QList<int>{1, 1} << false << "Zeiss"
                                                  << "beta" << 48;
        QTest::newRow("one of its sizes") << QList<int>{1, 1, 0} << true << "Zeiss"
                                          << "beta" << 100;
        QTest::newRow("another size") << QList<int>{1, 1, 2} << true << "Zeiss"
                                      << "beta" << 50;
    }
    void OkAndDeleteOnlyOnAFrame() {
        QFETCH(QList<int>, path);
        QFETCH(bool, frame);
        QFETCH(QString, maker);
        QFETCH(QString, model);
        QFETCH(int, size);
        TableLibrary table;
        TSelectFrameForm form(table.Library(), NSetup::Program(), nullptr);
        form.FillTree();
        QTreeWidgetItem* node = form.GetTree()->topLevelItem(path[0]);
        for (int i = 1; i < path.size(); ++i) {
            node = node->child(path[i]);
        }
        form.GetTree()->setCurrentItem(node);
        QCOMPARE(form.GetOkButton()->isEnabled(), frame);
        QCOMPARE(form.GetDeleteButton()->isEnabled(), frame);
        // The starting values show that a refused selection leaves the caller's manufacturer and
        // eye size untouched.
        TSelectFrameForm::TSelection selection{"kept", "kept", -1};
        QCOMPARE(form.GetSelection(selection), !maker.isEmpty());
        if (maker.isEmpty()) {
            QCOMPARE(selection.manufacturer, std::string("kept"));
            QCOMPARE(selection.eyeSize, -1);
            return;
        }
        QCOMPARE(QString::fromStdString(selection.manufacturer), maker);
        QCOMPARE(QString::fromStdString(selection.model), model);
        QCOMPARE(selection.eyeSize, size);
        // The text begins and ends with a line break; for Alpha the lines between are FMFR=Zeiss,
        // FRAM=Alpha and EYESIZ=52.
        QCOMPARE(form.SelectionAsHostText(), "\r\nFMFR=" + maker.toStdString() +
                                                 "\r\nFRAM=" + model.toStdString() +
                                                 "\r\nEYESIZ=" + std::to_string(size) + "\r\n");
    }

    // The eye size is the node's data, not its caption: a translated caption changes nothing.
    void TheEyeSizeDoesNotComeFromTheCaption() {
        TableLibrary table;
        TSelectFrameForm form(table.Library(), NSetup::Program(), nullptr);
        form.FillTree();
        // This is the "48 Eye" leaf; its new caption has no digits, so 48 can't be read back from
        // it.
        QTreeWidgetItem* leaf = form.GetTree()->topLevelItem(1)->child(1)->child(1);
        leaf->setText(0, "Brille Größe achtundvierzig");
        form.GetTree()->setCurrentItem(leaf);
        TSelectFrameForm::TSelection selection;
        QVERIFY(form.GetSelection(selection));
        QCOMPARE(selection.eyeSize, 48);
    }

    void DeleteAsksFirst_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("No") << 7 << false;
        QTest::newRow("Yes") << 6 << true;
    }
    void DeleteAsksFirst() {
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        TableLibrary table;
        uitest::ScriptedBoxes boxes;
        // The answer is queued before the click, since click() runs the button's handler before it
        // returns.
        boxes->QueueAnswer(answer);
        TSelectFrameForm form(table.Library(), NSetup::Program(), nullptr);
        form.FillTree();
        // Index 2 under beta is "50 Eye", after "100 Eye" and "48 Eye".
        form.GetTree()->setCurrentItem(form.GetTree()->topLevelItem(1)->child(1)->child(2));
        form.GetDeleteButton()->click();
        QCOMPARE(boxes.Shown().size(), size_t{1});
        QCOMPARE(boxes.Shown()[0].caption, std::string("Delete Frame?"));
        QCOMPARE(boxes.Shown()[0].flags, TSelectFrameForm::kDeleteBoxFlags);
        if (!deleted) {
            QVERIFY(table.deleted.empty());
            // Pending events run first, so a rebuild queued despite the No would raise the count
            // above the 1 from FillTree.
            QCoreApplication::processEvents();
            QCOMPARE(table.builds, 1);
            return;
        }
        QCOMPARE(table.deleted.size(), size_t{1});
        QCOMPARE(table.deleted[0], std::make_tuple(std::string("Zeiss"), std::string("beta"), 50));
        QTRY_COMPARE(table.builds, 2);
        // The node is looked up afresh, because a rebuild may replace the items.
        QCOMPARE(Captions(form.GetTree()->topLevelItem(1)->child(1)),
                 QStringList({"100 Eye", "48 Eye", "52 Eye"}));
    }

    // OK stores the check box into the settings and saves the settings file, the tree touched
    // or not; Cancel stores nothing.
    void OkSavesKeepExistingJobData() {
        TableLibrary table;
        NSetup& settings = NSetup::Program();
        std::filesystem::create_directories("setup");
        // The settings object is shared by the whole program, so the test starts from a known 0
        // and puts 0 back at the end.
        settings.KeepExistingJobData = 0;
        TSelectFrameForm form(table.Library(), settings, nullptr);
        form.show();
        QVERIFY(!form.GetKeepCheckBox()->isChecked());
        form.GetKeepCheckBox()->setChecked(true);
        form.GetCancelButton()->click();
        QCOMPARE(settings.KeepExistingJobData, 0);
        form.show();
        // The box is ticked again, so the result doesn't depend on whether a new showing reloads
        // it from the settings.
        form.GetKeepCheckBox()->setChecked(true);
        // The handler is called directly because no frame is chosen, and click() does nothing on a
        // disabled button.
        form.OkButtonClick();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(settings.KeepExistingJobData, 1);
        // The file is read right after the handler returns, so the save must be finished by then.
        std::ifstream file(settings.FilePath());
        std::stringstream text;
        text << file.rdbuf();
        QVERIFY2(text.str().find("KeepExistingJobData=1") != std::string::npos,
                 "the settings file holds the choice");
        settings.KeepExistingJobData = 0;
    }
};

TARVO_QT_TEST(SelectFrameFormTest)
#include "SelectFrameFormTest.moc"
