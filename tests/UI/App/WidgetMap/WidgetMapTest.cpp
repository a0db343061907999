// The widget map a driver of the screens reads: every shown window with its shown widgets, their
// places on the screen and texts, the tabs of a tab bar and the rows of a list as entries of
// their own; hidden widgets are left out; the file is written whole while the map runs, and
// nothing is made without its setting.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

#include "Qt/QtTestMain.h"
#include "UI/App/WidgetMap.h"
#include "support/TempDir.h"

namespace {

// Gives the first window with this title, or an empty object when there is none, which the tests
// detect with isEmpty().
QJsonObject WindowTitled(const QJsonDocument& map, const QString& title) {
    for (const QJsonValue& window : map.object()["windows"].toArray()) {
        if (window.toObject()["title"].toString() == title) {
            return window.toObject();
        }
    }
    return {};
}

// An entry without the key reads as an empty string, so it is passed over for the non-empty values
// searched here.
QJsonObject Named(const QJsonArray& entries, const QString& key, const QString& value) {
    for (const QJsonValue& entry : entries) {
        if (entry.toObject()[key].toString() == value) {
            return entry.toObject();
        }
    }
    return {};
}

}  // namespace

// Describe returns the map's bytes directly, which lets the contents be checked without a file; a
// TWidgetMap object is made only where the writing itself is tested.
class WidgetMapTest : public QObject {
    Q_OBJECT

private slots:
    void ShownWidgetsTabsAndRowsStandWithTheirPlacesAndTexts() {
        QWidget window;
        window.setWindowTitle("Map Window");
        auto* layout = new QVBoxLayout(&window);
        auto* button = new QPushButton("Press Me", &window);
        button->setObjectName("PressButton");
        button->setEnabled(false);
        auto* hidden = new QPushButton("Hidden", &window);
        hidden->setObjectName("HiddenButton");
        auto* tabs = new QTabBar(&window);
        tabs->setObjectName("Pages");
        tabs->addTab("General");
        tabs->addTab("Roughing");
        auto* list = new QListWidget(&window);
        list->setObjectName("Materials");
        list->addItems({"CR-39", "Polycarb"});
        layout->addWidget(button);
        layout->addWidget(hidden);
        layout->addWidget(tabs);
        layout->addWidget(list);
        window.show();
        // The button stays a child of a shown window, so a shown parent alone must not bring a
        // widget into the map.
        hidden->hide();
        // The window system may still move or size the window until it is exposed; the places in
        // the map and those asked of the widgets below are compared only after that.
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The number passed in comes back as the map's "sequence".
        const QJsonDocument map = QJsonDocument::fromJson(TWidgetMap::Describe(7));
        QCOMPARE(map.object()["sequence"].toInt(), 7);
        const QJsonObject shown = WindowTitled(map, "Map Window");
        QVERIFY2(!shown.isEmpty(), "the shown window is in the map");
        const QJsonArray widgets = shown["widgets"].toArray();
        const QJsonObject press = Named(widgets, "name", "PressButton");
        QCOMPARE(press["text"].toString(), QString("Press Me"));
        QCOMPARE(press["enabled"].toBool(), false);
        // The widget's own corner is turned into screen coordinates, because the map's x and y
        // count from the screen and not from the window.
        const QPoint place = button->mapToGlobal(QPoint(0, 0));
        QCOMPARE(press["x"].toInt(), place.x());
        QCOMPARE(press["y"].toInt(), place.y());
        QCOMPARE(press["w"].toInt(), button->width());
        QVERIFY2(Named(widgets, "name", "HiddenButton").isEmpty(), "a hidden widget is left out");

        // Tabs and rows are no widgets of their own, so they stand in "parts", and a tab names its
        // bar's object name in "of".
        const QJsonArray parts = shown["parts"].toArray();
        const QJsonObject roughing = Named(parts, "text", "Roughing");
        QCOMPARE(roughing["kind"].toString(), QString("tab"));
        QCOMPARE(roughing["of"].toString(), QString("Pages"));
        // tabRect counts from 0 and answers in the bar's coordinates: 1 is "Roughing", the second
        // tab added.
        const QPoint tab = tabs->mapToGlobal(tabs->tabRect(1).topLeft());
        QCOMPARE(roughing["x"].toInt(), tab.x());
        const QJsonObject row = Named(parts, "text", "Polycarb");
        QCOMPARE(row["kind"].toString(), QString("row"));
        // Rows count from 0 as well: "CR-39" is 0 and "Polycarb" 1.
        QCOMPARE(row["index"].toInt(), 1);
    }

    void TheFileIsWrittenWholeWhileTheMapRuns() {
        testsupport::TempDir folder;
        const QString path = QString::fromStdString(folder.Path() + "/widgets.json");
        QWidget window;
        window.setWindowTitle("Written Window");
        window.show();
        // The window is shown before the map starts, so even the first file written has to list
        // it.
        TWidgetMap map(path, nullptr);
        // Events are processed while waiting, for at most 30 seconds. The file is read as soon as
        // it exists, so it must appear with its full contents.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 30000);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Text cut short does not parse and gives an empty document, in which the window is not
        // found.
        const QJsonDocument written = QJsonDocument::fromJson(file.readAll());
        QVERIFY2(!WindowTitled(written, "Written Window").isEmpty(), "the file holds the map");
    }

    void NothingIsMadeWithoutItsSetting() {
        // Removed so that a value set in the environment of the test run cannot start a map here.
        qunsetenv("TARVO_WIDGET_MAP");
        QVERIFY(TWidgetMap::StartFromEnvironment(nullptr) == nullptr);
    }
};

TARVO_QT_TEST(WidgetMapTest)
#include "WidgetMapTest.moc"
