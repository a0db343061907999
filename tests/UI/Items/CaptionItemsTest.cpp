// Caption items, list entries and edit default texts: what they show after a translate.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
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
    // An empty answer stands for a missing row, and the item then falls back to its English. Items
    // must therefore have their section set before they are translated, or nothing here matches.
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
    // The clock speed is set through a static call and so outlives a single test; setting it
    // before each one gives them all the same start.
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
        // The form and the panel items are given no English text and have no row in the table, so
        // the captions already on their widgets must survive the translation.
        CFormItem formItem("FRM_TEST", form.get());
        CGroupBoxItem boxItem("GBX_LENS", box);
        // The item knows only the page. The caption has to reach the tab that holds the page,
        // which is why the check below reads it from the tab widget.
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
        // The bar started without tabs. The translated text "Eins\nZwei" is split at its line
        // break, one tab for each line.
        QCOMPARE(bar->count(), 2);
        QCOMPARE(bar->tabText(1), QString("Zwei"));
        QCOMPARE(panel->text(), QString("Panel"));
        // A lookup built by default must neither fail nor bring the English back: the button keeps
        // the German of the pass before.
        startItem.Translate(TLookup());
        QCOMPARE(start->text(), QString("Start!"));
    }

    // A caption wider than its control: a label tall enough wraps it in its own font, a short
    // label or a button takes a smaller font (never below two thirds of its own); a caption
    // that fits again gets the control's own font and wrapping back.
    void FitCaptionWrapsOrShrinksAndGivesBack_data() {
        QTest::addColumn<QString>("kind");
        // The height decides the outcome for a label: 60 pixels leave space for a second line, 24
        // do not. The last two columns are the expected results, not input to the control.
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("wraps");
        QTest::addColumn<bool>("smaller");
        QTest::newRow("short label") << "label" << 24 << false << true;
        QTest::newRow("tall label") << "label" << 60 << true << false;
        QTest::newRow("button") << "button" << 32 << false << true;
        QTest::newRow("check box") << "check" << 26 << false << true;
    }
    void FitCaptionWrapsOrShrinksAndGivesBack() {
        QFETCH(QString, kind);
        QFETCH(int, height);
        QFETCH(bool, wraps);
        QFETCH(bool, smaller);
        QWidget form;
        QFont own = form.font();
        own.setPointSize(12);
        // The font is set on the form, so the control inherits it and carries no font of its own.
        // The checks on WA_SetFont depend on this.
        form.setFont(own);
        QWidget* control = nullptr;
        QLabel* label = nullptr;
        if (kind == "label") {
            control = label = new QLabel(&form);
        } else if (kind == "button") {
            control = new QPushButton(&form);
        } else {
            control = new QCheckBox(&form);
        }
        const QString english = "Size";
        const QString wide = "Regolazione della dimensione";
        NControls::SetCaption(control, english);
        // The room is four fifths of the wide caption, so one line needs about 0.8 of the font: 12
        // points become roughly 9.6. That lies above the floor of two thirds, which is 8 points,
        // so shrinking can succeed.
        const int room = QFontMetrics(own).horizontalAdvance(wide) * 4 / 5;
        // The control's width less its frame, margins or indicator is the room measured.
        const QStyle* style = control->style();
        // It stays 0 for a label, whose whole width is room for text. Adding the other controls'
        // own parts gives all kinds the same room.
        int extra = 0;
        if (kind == "button") {
            extra = 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, control) +
                    2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, control);
        } else if (kind == "check") {
            extra = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, control) +
                    style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, control);
        }
        control->setGeometry(0, 0, room + extra, height);
        NControls::FitCaption(control);
        QCOMPARE(control->font(), own);
        // Comparing fonts is not enough: a font set explicitly to the same value would look equal,
        // but would cut the control off from later font changes of its parent.
        QVERIFY(!control->testAttribute(Qt::WA_SetFont));

        NControls::SetCaption(control, wide);
        NControls::FitCaption(control);
        QCOMPARE(control->font().pointSize() < 12, smaller);
        QVERIFY(control->font().pointSize() >= 8);
        if (label != nullptr) {
            QCOMPARE(label->wordWrap(), wraps);
        }
        // The result is measured afresh with the font the control ended up with. The box is 1000
        // high so that height is not limited; for a single line it is 10000 wide, so the full
        // width shows instead of being cut to the room.
        const QFontMetrics metrics(control->font());
        const QRect need =
            wraps ? metrics.boundingRect(QRect(0, 0, room, 1000), Qt::TextWordWrap, wide)
                  : metrics.boundingRect(QRect(0, 0, 10000, 1000), Qt::AlignLeft, wide);
        QVERIFY2(need.width() <= room && need.height() <= height,
                 qPrintable(QString("%1x%2").arg(need.width()).arg(need.height())));

        // The geometry is unchanged, so only the shorter caption can bring the font and the
        // wrapping back.
        NControls::SetCaption(control, english);
        NControls::FitCaption(control);
        QCOMPARE(control->font(), own);
        QVERIFY(!control->testAttribute(Qt::WA_SetFont));
        if (label != nullptr) {
            QVERIFY(!label->wordWrap());
        }
    }

    // A button's caption is broken at its blanks; one that still does not fit takes a smaller
    // font, and a caption that fits on its lines keeps the button's own font.
    void WrapCaptionBreaksLinesThenShrinks() {
        QWidget form;
        QFont own = form.font();
        own.setPointSize(12);
        form.setFont(own);
        auto* button = new QPushButton(&form);
        const QStyle* style = button->style();
        const int frame = 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button) +
                          2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        const int word = QFontMetrics(own).horizontalAdvance("Salvataggio");
        // Checks the button as it stands, by its current font and text. One line break means two
        // lines, hence the one extra line height added to the count.
        const auto linesFit = [&] {
            const QFontMetrics metrics(button->font());
            for (const QString& line : button->text().split('\n')) {
                if (metrics.horizontalAdvance(line) > button->width() - frame) {
                    return false;
                }
            }
            return metrics.height() * button->text().count('\n') + metrics.height() <=
                   button->height();
        };
        // The width holds the longest word with a few pixels to spare, and "del sistema" fits
        // beside no other word but on a line of its own. Four lines of height leave the width as
        // the only limit, so two lines are expected in the unchanged font.
        button->setGeometry(0, 0, word + std::max(frame, 12) + 4, 4 * QFontMetrics(own).height());
        button->setText("Salvataggio del sistema");
        NControls::WrapCaption(button);
        QCOMPARE(button->text(), QString("Salvataggio\ndel sistema"));
        QCOMPARE(button->font(), own);

        // Nine tenths of the longest word: no break at a blank can make it fit, so the font has to
        // shrink, to about 10.8 points or less.
        button->setGeometry(0, 0, word * 9 / 10 + frame, 4 * QFontMetrics(own).height());
        button->setText("Salvataggio del sistema");
        NControls::WrapCaption(button);
        QVERIFY(button->font().pointSize() < 12);
        QVERIFY(linesFit());

        // The text is deliberately not set again. The button still holds the caption as the last
        // call left it, in a smaller font, and a new call must work out both lines and font afresh
        // from that.
        button->setGeometry(0, 0, word + std::max(frame, 12) + 4, 4 * QFontMetrics(own).height());
        NControls::WrapCaption(button);
        QCOMPARE(button->font(), own);
        QCOMPARE(button->text(), QString("Salvataggio\ndel sistema"));
    }

    // A Chinese caption breaks between its characters, never inside the Latin word it holds:
    // "查看V&&U" too wide for its button keeps "V&&U" whole on the second line.
    void WrapCaptionKeepsALatinWordOfAChineseCaptionWhole() {
        QWidget form;
        auto* button = new QPushButton(&form);
        const QFontMetrics metrics(button->font());
        const QString caption = QString::fromUtf8("查看V&&U");
        // Of the width, 12 pixels are counted as margin, so the room is two pixels short of the
        // whole caption. Breaking off just the last character would be enough to fit, which makes
        // this the case where a Latin word could be torn.
        button->setGeometry(0, 0, metrics.horizontalAdvance(caption) + 12 - 2,
                            4 * metrics.height());
        button->setText(caption);
        NControls::WrapCaption(button);
        QCOMPARE(button->text(), QString::fromUtf8("查看\nV&&U"));
    }

    // A Chinese caption one character too wide for its button breaks into even lines instead of
    // leaving a character alone on the second: "校正工具尺寸" in the room of five characters
    // reads "校正工" over "具尺寸", not "校正工具尺" over "寸".
    void WrapCaptionBreaksAChineseCaptionIntoEvenLines_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("characters");
        QTest::addColumn<QString>("wrapped");
        QTest::newRow("size, room of five")
            << QString::fromUtf8("校正工具尺寸") << 5 << QString::fromUtf8("校正工\n具尺寸");
        QTest::newRow("length, room of five")
            << QString::fromUtf8("校正工具长度") << 5 << QString::fromUtf8("校正工\n具长度");
    }
    void WrapCaptionBreaksAChineseCaptionIntoEvenLines() {
        QFETCH(QString, caption);
        QFETCH(int, characters);
        QFETCH(QString, wrapped);
        QWidget form;
        auto* button = new QPushButton(&form);
        const QFontMetrics metrics(button->font());
        const int room = metrics.horizontalAdvance(caption.left(characters));
        // Six lines of height keep the font out of play: only the width decides where the caption
        // breaks.
        button->setGeometry(0, 0, room + 12, 6 * metrics.height());
        button->setText(caption);
        NControls::WrapCaption(button);
        QCOMPARE(button->text(), wrapped);
    }

    // Tables write one ampersand as "&&". A button reads it so itself; a label without a buddy
    // would show both, so it is given the one.
    void ADoubledAmpersandShowsOneOnLabelsAndButtons() {
        auto form = uitest::ShownForm();
        auto* label = new QLabel(form.get());
        auto* button = new QPushButton(form.get());
        NControls::SetCaption(label, "Probe X && Y");
        QCOMPARE(label->text(), QString("Probe X & Y"));
        // The same rule must hold for a caption that arrives through an item, where the doubled
        // ampersand comes from the table and not from the caller.
        CLabelItem labelItem("LBL_PROBE_XY", label, "Probe X && Y");
        CButtonItem buttonItem("BTN_RESET_START", button, "Reset && Go");
        labelItem.SetSection("Test Screen");
        buttonItem.SetSection("Test Screen");
        labelItem.Translate(German);
        buttonItem.Translate(German);
        QCOMPARE(label->text(), QString("X & Y der Sonde"));
        QCOMPARE(button->text(), QString("Reset && Start"));
        auto* buddy = new QLabel(form.get());
        // The buddy is set before the caption because it changes how the label reads ampersands:
        // with a buddy, "&R" marks a shortcut and "&&" is already shown as one. The text must then
        // pass through untouched.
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
        // The source goes first, so that its label already shows "Eins" when the copying item
        // takes the text over. BTN_COPY has no row in the table, so the text can come from nowhere
        // else.
        sourceItem.Translate(German);
        copy.Translate(German);
        QCOMPARE(button->text(), QString("Eins"));
        int row = 5;
        CLanguage language;
        copy.ExportTexts(language, row);
        // The counter still stands at 5, so the copying item claimed no row in the export.
        QCOMPARE(row, 5);
    }

    void OneLabelTwoItemsOneManaged() {
        auto form = uitest::ShownForm();
        auto* label = new QLabel("One", form.get());
        CLabelItem one("LBL_ONE", label, "One");
        CLabelItem two("LBL_TWO", label, "Two");
        one.SetSection("Test Screen");
        two.SetSection("Test Screen");
        // Both items point at one label, and the one switched off must not write to it. Without
        // this, the later Translate of two would replace "Eins" with "Zwei".
        two.SetAlternate(false);
        // Puts the label back to a known text, whatever building the two items or switching one
        // off did to it.
        label->setText("One");
        one.Translate(German);
        two.Translate(German);
        QCOMPARE(label->text(), QString("Eins"));
        // The old item is switched off before the new one is switched on, so the label never has
        // two active items.
        one.SetAlternate(false);
        two.SetAlternate(true);
        // Switching on writes the text at once, without a Translate. It is the English one,
        // although two was already translated while it was off; the German appears with the next
        // Translate.
        QCOMPARE(label->text(), QString("Two"));
        two.Translate(German);
        QCOMPARE(label->text(), QString("Zwei"));
        // Now neither item is active, so the label belongs to the screen and both translations
        // must leave its text alone.
        two.SetAlternate(false);
        label->setText("set by the screen");
        one.Translate(German);
        two.Translate(German);
        QCOMPARE(label->text(), QString("set by the screen"));
    }

    void CheckBoxCaptionItemOwnsItsBox() {
        auto form = uitest::ShownForm();
        // QPointer turns null when its object is deleted. The form outlives the inner block, so a
        // null pointer after it shows that the item, not the parent, deleted the box.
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
        // With no English text and no row in the table, this entry must stay empty instead of
        // showing its key.
        CListEntry empty("LST_EMPTY", "", 2, &group, edit);
        CEditItem name("EDT_NAME", edit, "Plastic");
        for (CTextItem* item : TItemList{&a, &empty, &name}) {
            item->SetSection("Test Screen");
            item->Translate(German);
        }
        QCOMPARE(a.GetText(), QString("A-de"));
        QCOMPARE(empty.GetText(), QString());
        // The table has "Name-de" for EDT_NAME, yet the field keeps its contents: translating the
        // item does not overwrite what the edit shows.
        QCOMPARE(edit->text(), QString("Plastic"));
        // The entry was given the edit at construction and reports that control's width as its
        // own.
        QCOMPARE(a.GetWidth(), edit->width());
    }

    void StringItemOfNoSectionKeepsItsEnglish() {
        CStringItem item("STR_X", "English");
        // The item never had a section set. The lookup answers "wrong" for a section that is not
        // empty, so the English text survives only if no made-up section is passed.
        item.Translate([](const std::string& section, const std::string&) {
            return section.empty() ? std::string() : std::string("wrong");
        });
        QCOMPARE(item.GetText(), QString("English"));
        QCOMPARE(item.ClassName(), std::string());
    }
};

// The class with Q_OBJECT is declared in a source file, not a header, so its moc output has to be
// included here, after the class.
TARVO_QT_TEST(CaptionItemsTest)

#include "CaptionItemsTest.moc"
