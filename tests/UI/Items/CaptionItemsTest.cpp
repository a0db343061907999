// Caption items, list entries and edit default texts: what they show after a translate.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include "Qt/QtTestMain.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/CheckItems.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/ListEntries.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/TextItems.h"
#include "UI/Items/Textitemunit.h"
#include "UiTestSupport.h"
#include "src/utils/core/NClock.h"

namespace {

// A German table of a few keys.
std::string German(const std::string& section, const std::string& key) {
    if (section != "Test Screen") {
        return std::string();
    }
    if (key == "BTN_START")
        return "Start!";
    if (key == "LBL_ONE")
        return "Eins";
    if (key == "LBL_TWO")
        return "Zwei";
    if (key == "GBX_LENS")
        return "Glas";
    if (key == "TAB_FRAME")
        return "Fassung";
    if (key == "TAB_NAV")
        return "Eins\nZwei";
    if (key == "LBL_PROBE_XY")
        return "X && Y der Sonde";
    if (key == "BTN_RESET_START")
        return "Reset && Start";
    if (key == "CHK_POLISH")
        return "Polieren";
    if (key == "LST_A")
        return "A-de";
    if (key == "EDT_NAME")
        return "Name-de";
    return std::string();
}

}  // namespace

class CaptionItemsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void CaptionsShowTheTranslationOrTheirEnglish() {
        auto form = uitest::ShownForm();
        form->setWindowTitle("Test");
        auto* start = new QPushButton("Start", form.get());
        auto* stop = new QPushButton("Stop", form.get());
        auto* box = new QGroupBox("Lens", form.get());
        auto* tabs = new QTabWidget(form.get());
        auto* page = new QWidget;
        tabs->addTab(page, "Frame");
        auto* bar = new QTabBar(form.get());
        auto* panel = new QLabel("Panel", form.get());
        CButtonItem startItem("BTN_START", start);
        CButtonItem stopItem("BTN_STOP", stop, "Stop");
        CFormItem formItem("FRM_TEST", form.get());
        CGroupBoxItem boxItem("GBX_LENS", box);
        CTabSheetItem pageItem("TAB_FRAME", page);
        CTabControlItem barItem("TAB_NAV", bar, "Nav");
        CPanelItem panelItem("PNL_X", panel);
        TItemList list = {&startItem, &stopItem, &formItem, &boxItem,
                          &pageItem,  &barItem,  &panelItem};
        for (CTextItem* item : list) {
            item->SetSection("Test Screen");
        }
        for (CTextItem* item : list) {
            item->Translate(German);
        }
        QCOMPARE(start->text(), QString("Start!"));
        QCOMPARE(stop->text(), QString("Stop"));
        QCOMPARE(form->windowTitle(), QString("Test"));
        QCOMPARE(box->title(), QString("Glas"));
        QCOMPARE(tabs->tabText(0), QString("Fassung"));
        QCOMPARE(bar->count(), 2);
        QCOMPARE(bar->tabText(1), QString("Zwei"));
        QCOMPARE(panel->text(), QString("Panel"));
        startItem.Translate(TLookup());
        QCOMPARE(start->text(), QString("Start!"));
    }

    // Tables write one ampersand as "&&". A button reads it so itself; a label without a buddy
    // would show both, so it is given the one.
    void ADoubledAmpersandShowsOneOnLabelsAndButtons() {
        auto form = uitest::ShownForm();
        auto* label = new QLabel(form.get());
        auto* button = new QPushButton(form.get());
        NControls::SetCaption(label, "Probe X && Y");
        QCOMPARE(label->text(), QString("Probe X & Y"));
        CLabelItem labelItem("LBL_PROBE_XY", label, "Probe X && Y");
        CButtonItem buttonItem("BTN_RESET_START", button, "Reset && Go");
        labelItem.SetSection("Test Screen");
        buttonItem.SetSection("Test Screen");
        labelItem.Translate(German);
        buttonItem.Translate(German);
        QCOMPARE(label->text(), QString("X & Y der Sonde"));
        QCOMPARE(button->text(), QString("Reset && Start"));
        auto* buddy = new QLabel(form.get());
        buddy->setBuddy(button);
        NControls::SetCaption(buddy, "&Reset && Start");
        QCOMPARE(buddy->text(), QString("&Reset && Start"));
    }

    void ButtonWithACaptionSourceCopiesItAndWritesNoRow() {
        auto form = uitest::ShownForm();
        auto* source = new QLabel("Source", form.get());
        auto* button = new QPushButton("x", form.get());
        CLabelItem sourceItem("LBL_ONE", source);
        CButtonItem copy("BTN_COPY", button, source);
        sourceItem.SetSection("Test Screen");
        copy.SetSection("Test Screen");
        sourceItem.Translate(German);
        copy.Translate(German);
        QCOMPARE(button->text(), QString("Eins"));
        int row = 5;
        CLanguage language;
        copy.ExportTexts(language, row);
        QCOMPARE(row, 5);
    }

    void OneLabelTwoItemsOneManaged() {
        auto form = uitest::ShownForm();
        auto* label = new QLabel("One", form.get());
        CLabelItem one("LBL_ONE", label, "One");
        CLabelItem two("LBL_TWO", label, "Two");
        one.SetSection("Test Screen");
        two.SetSection("Test Screen");
        two.SetAlternate(false);
        label->setText("One");
        one.Translate(German);
        two.Translate(German);
        QCOMPARE(label->text(), QString("Eins"));
        one.SetAlternate(false);
        two.SetAlternate(true);
        QCOMPARE(label->text(), QString("Two"));
        two.Translate(German);
        QCOMPARE(label->text(), QString("Zwei"));
        two.SetAlternate(false);
        label->setText("set by the screen");
        one.Translate(German);
        two.Translate(German);
        QCOMPARE(label->text(), QString("set by the screen"));
    }

    void CheckBoxCaptionItemOwnsItsBox() {
        auto form = uitest::ShownForm();
        QPointer<QCheckBox> box = new QCheckBox("Polish", form.get());
        {
            CCheckBoxItem item("CHK_POLISH", box);
            item.SetSection("Test Screen");
            item.Translate(German);
            QCOMPARE(box->text(), QString("Polieren"));
        }
        QVERIFY2(box.isNull(), "the item destroys its check box");
    }

    void EntriesAndEditTextsTranslate() {
        auto form = uitest::ShownForm();
        auto* edit = new QLineEdit("Plastic", form.get());
        CListGroup group;
        CListEntry a("LST_A", "A", 1, &group, edit);
        CListEntry empty("LST_EMPTY", "", 2, &group, edit);
        CEditItem name("EDT_NAME", edit, "Plastic");
        for (CTextItem* item : TItemList{&a, &empty, &name}) {
            item->SetSection("Test Screen");
            item->Translate(German);
        }
        QCOMPARE(a.GetText(), QString("A-de"));
        QCOMPARE(empty.GetText(), QString());
        QCOMPARE(edit->text(), QString("Plastic"));
        QCOMPARE(a.GetWidth(), edit->width());
    }

    void StringItemOfNoSectionKeepsItsEnglish() {
        CStringItem item("STR_X", "English");
        item.Translate([](const std::string& section, const std::string&) {
            return section.empty() ? std::string() : std::string("wrong");
        });
        QCOMPARE(item.GetText(), QString("English"));
        QCOMPARE(item.ClassName(), std::string());
    }
};

TARVO_QT_TEST(CaptionItemsTest)

#include "CaptionItemsTest.moc"
