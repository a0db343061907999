// The form base: captions, hints and item texts by tag from the language files, the text ranges
// of the common sections, the class-chain sections, and what a show does besides.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "FormsTestSupport.h"
#include "server/forms/SoftkeyList.h"
#include "server/forms/VdlButton.h"
#include "server/forms/VdlComboBox.h"
#include "server/forms/VdlCommon.h"
#include "server/forms/VdlEdit.h"
#include "server/forms/VdlForm.h"
#include "server/forms/VdlLabel.h"

using namespace Corvan;
using formstest::UseTexts;

// A form class chain: texts of the base class's section, then of the derived class's.
class TBaseTestForm : public TVdlForm {
    Q_OBJECT

public:
    using TVdlForm::TVdlForm;
};

// Its section has a text for tag 10 alone: tag 11 shows what the base section leaves behind, and
// the caption what a missing key does. Q_OBJECT gives the class a meta-object of its own; without
// it Qt would report the base class's name for it.
class TDerivedTestForm : public TBaseTestForm {
    Q_OBJECT

public:
    using TBaseTestForm::TBaseTestForm;
};

namespace {

// Keys are tags: a bare number is a caption, a negative number a hint, and number_index an item or
// a soft key level. Tags 16 to 18 have texts for items 0 and 1 while the form adds five, and tag
// 19 has none for level 2; these gaps are cases of their own in the table below. Tag 10 and
// Caption occur in several sections with different texts, so a result tells which section it came
// from.
const char* const kTexts =
    "[TestForm]\n"
    "Caption=Form caption\n"
    "10=Button text\n-10=Button hint~line two\n"
    "11=?\n-11=?\n"
    "12=Label text\n-12=Label hint\n"
    "13=Check text\n"
    "14=Group title\n"
    "15=Action text\n-15=Action hint\n"
    "16_0=Item zero\n16_1=Item one\n"
    "17_0=Vdl item zero\n17_1=Vdl item one\n"
    "18_0=List zero\n18_1=List one\n"
    "19=Soft key\n19_1=Level one\n19_3=Level three\n"
    "20=Panel caption\n"
    "21=Tool button\n"
    "22=Tab caption\n"
    "-85000=App hint\n"
    "[CommonAppText]\n85000=App text\n"
    "[CommonText]\n100001=Common text\n"
    "[Msg]\n2=Range %s .. %s\n"
    "[TBaseTestForm]\nCaption=Base caption\n10=Base button\n11=Base only\n"
    "[TDerivedTestForm]\n10=Derived button\n";

// The parent must already have a layout, as it is used unchecked. The parent owns the control, and
// the object name is what Find searches for later.
template <typename W>
W* Tagged(QWidget* parent, int tag, const QString& name) {
    auto* w = new W(parent);
    w->setObjectName(name);
    SetVdlTag(w, tag);
    parent->layout()->addWidget(w);
    return w;
}

// The value is a function of the form, not a stored text, so it is read when the case is checked,
// after SetupForm has run.
struct TextCase {
    const char* what;
    std::function<QString(TVdlForm&)> actual;
    const char* expected;
};

// findChild searches the whole object tree, so the action inside the menu and the page inside the
// tab control are found as well. A missing control is reported by name.
template <typename W>
W* Find(TVdlForm& form, const char* name) {
    auto* w = form.findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// One form with a control of every kind the form base knows.
std::unique_ptr<TVdlForm> MakeForm() {
    auto form = std::make_unique<TVdlForm>();
    form->setObjectName("TestForm");
    // Set before the first control, because Tagged adds each one to this layout.
    form->setLayout(new QVBoxLayout);
    Tagged<QPushButton>(form.get(), 10, "button")->setText("Design");
    auto* vdl = Tagged<TVdlButton>(form.get(), 11, "vdlButton");
    // Both keys of tag 11 are "?". Caption and hint are set here so that the different outcomes
    // show: "Keep" stays, "old hint" goes.
    vdl->setText("Keep");
    vdl->setToolTip("old hint");
    auto* label = Tagged<QLabel>(form.get(), 12, "label");
    // This label and the next share tag 12. Only this one has ShowHint, so the hint text of -12
    // reaches it and leaves the other's tool tip alone.
    SetVdlShowHint(label, true);
    auto* quiet = Tagged<QLabel>(form.get(), 12, "quietLabel");
    quiet->setToolTip("quiet hint");
    Tagged<QCheckBox>(form.get(), 13, "check");
    Tagged<QGroupBox>(form.get(), 14, "group");
    auto* menu = new QMenu(form.get());
    QAction* action = menu->addAction("Design action");
    action->setObjectName("action");
    // An action is no widget and goes into no layout, so Tagged cannot make it; name and tag are
    // set by hand.
    SetVdlTag(action, 15);
    auto* combo = Tagged<QComboBox>(form.get(), 16, "combo");
    auto* vdlCombo = Tagged<TVdlComboBox>(form.get(), 17, "vdlCombo");
    auto* list = Tagged<QListWidget>(form.get(), 18, "list");
    for (int i = 0; i < 5; ++i) {
        combo->addItem(QString("c%1").arg(i));
        // The value is ten times the index, so a Value of 40 proves that item 4 is still selected
        // and still has its own value.
        vdlCombo->AddItem(QString("v%1").arg(i), -1, i * 10);
        list->addItem(QString("l%1").arg(i));
    }
    // The selections are on items 3 and 4, past the items that have texts. Refilling a list
    // without restoring its selection would change these numbers.
    combo->setCurrentIndex(3);
    vdlCombo->setCurrentIndex(4);
    list->setCurrentRow(3);
    auto* bar = new TSoftkeyList(form.get());
    form->layout()->addWidget(bar);
    TSoftkeyButton* soft = bar->Button(0);
    soft->setObjectName("soft");
    SetVdlTag(soft, 19);
    // Level 2 is the level without a key in the file, so this caption must survive SetupForm.
    soft->SetCaptionFL(tSkFktLevel::skfl_02, "Design two");
    Tagged<TVdlPanel>(form.get(), 20, "panel");
    Tagged<QToolButton>(form.get(), 21, "tool");
    auto* tabs = Tagged<QTabWidget>(form.get(), 0, "tabs");
    auto* page = new QWidget;
    page->setObjectName("page");
    // The tag is on the page while the tab control itself has tag 0; the text of 22 is expected as
    // the caption of the page's tab.
    SetVdlTag(page, 22);
    tabs->addTab(page, "Design tab");
    // The number picks the section: the caption of 85000 comes from CommonAppText, but its hint
    // -85000 is read in the form's own section. 100001 below reads CommonText.
    auto* app = Tagged<QLabel>(form.get(), 85000, "appLabel");
    SetVdlShowHint(app, true);
    Tagged<QLabel>(form.get(), 100001, "commonLabel");
    Tagged<TVdlEdit>(form.get(), 0, "edit");
    auto* untexted = Tagged<QLabel>(form.get(), 30, "untexted");
    // Tag 30 has no key at all. The caption stays, while the hint, with ShowHint on, is emptied.
    untexted->setText("Design label");
    untexted->setToolTip("design hint");
    SetVdlShowHint(untexted, true);
    return form;
}

}  // namespace

// SetupForm runs once and the cases only read the form afterwards, so their order does not matter.
// They use EXPECT, so one wrong text does not hide the others.
TEST(FormTexts, EveryControlKindTakesItsTextsByTag) {
    UseTexts("form-texts", kTexts);
    std::unique_ptr<TVdlForm> form = MakeForm();
    form->SetupForm();

    const std::vector<TextCase> cases = {
        {"form caption", [](TVdlForm& f) { return f.windowTitle(); }, "Form caption"},
        {"button caption", [](TVdlForm& f) { return Find<QPushButton>(f, "button")->text(); },
         "Button text"},
        {"button hint, ~ a line break",
         [](TVdlForm& f) { return Find<QPushButton>(f, "button")->toolTip(); },
         "Button hint\nline two"},
        {"? keeps the design caption",
         [](TVdlForm& f) { return Find<TVdlButton>(f, "vdlButton")->text(); }, "Keep"},
        {"? as hint is no hint",
         [](TVdlForm& f) { return Find<TVdlButton>(f, "vdlButton")->toolTip(); }, ""},
        {"label caption", [](TVdlForm& f) { return Find<QLabel>(f, "label")->text(); },
         "Label text"},
        {"label hint with ShowHint",
         [](TVdlForm& f) { return Find<QLabel>(f, "label")->toolTip(); }, "Label hint"},
        {"label hint without ShowHint stays",
         [](TVdlForm& f) { return Find<QLabel>(f, "quietLabel")->toolTip(); }, "quiet hint"},
        {"check box", [](TVdlForm& f) { return Find<QCheckBox>(f, "check")->text(); },
         "Check text"},
        {"group box", [](TVdlForm& f) { return Find<QGroupBox>(f, "group")->title(); },
         "Group title"},
        {"menu item", [](TVdlForm& f) { return Find<QAction>(f, "action")->text(); },
         "Action text"},
        {"menu item hint", [](TVdlForm& f) { return Find<QAction>(f, "action")->toolTip(); },
         "Action hint"},
        {"combo item 1", [](TVdlForm& f) { return Find<QComboBox>(f, "combo")->itemText(1); },
         "Item one"},
        {"combo item 2 keeps its text past the first missing key",
         [](TVdlForm& f) { return Find<QComboBox>(f, "combo")->itemText(2); }, "c2"},
        {"combo keeps its selection",
         [](TVdlForm& f) { return QString::number(Find<QComboBox>(f, "combo")->currentIndex()); },
         "3"},
        {"touch combo item 1",
         [](TVdlForm& f) { return Find<TVdlComboBox>(f, "vdlCombo")->itemText(1); },
         "Vdl item one"},
        {"touch combo item 2 takes the missing text (empty)",
         [](TVdlForm& f) { return Find<TVdlComboBox>(f, "vdlCombo")->itemText(2); }, ""},
        {"touch combo keeps selection and value",
         [](TVdlForm& f) { return QString::number(Find<TVdlComboBox>(f, "vdlCombo")->Value()); },
         "40"},
        {"list item 0", [](TVdlForm& f) { return Find<QListWidget>(f, "list")->item(0)->text(); },
         "List zero"},
        {"list item 4 kept",
         [](TVdlForm& f) { return Find<QListWidget>(f, "list")->item(4)->text(); }, "l4"},
        {"list selection kept",
         [](TVdlForm& f) { return QString::number(Find<QListWidget>(f, "list")->currentRow()); },
         "3"},
        {"soft key level 0", [](TVdlForm& f) { return Find<TSoftkeyButton>(f, "soft")->text(); },
         "Soft key"},
        {"soft key level 1",
         [](TVdlForm& f) {
             // Reads the caption stored for a level without making that level active; text() in
             // the case of level 0 gives what the button shows.
             return Find<TSoftkeyButton>(f, "soft")->CaptionFL(tSkFktLevel::skfl_01);
         },
         "Level one"},
        {"soft key level 2 without a text keeps its caption",
         [](TVdlForm& f) {
             return Find<TSoftkeyButton>(f, "soft")->CaptionFL(tSkFktLevel::skfl_02);
         },
         "Design two"},
        {"soft key level 3",
         [](TVdlForm& f) {
             return Find<TSoftkeyButton>(f, "soft")->CaptionFL(tSkFktLevel::skfl_03);
         },
         "Level three"},
        {"panel caption", [](TVdlForm& f) { return Find<TVdlPanel>(f, "panel")->Caption(); },
         "Panel caption"},
        {"tool button", [](TVdlForm& f) { return Find<QToolButton>(f, "tool")->text(); },
         "Tool button"},
        {"tab page caption", [](TVdlForm& f) { return Find<QTabWidget>(f, "tabs")->tabText(0); },
         "Tab caption"},
        {"tag 85000 reads CommonAppText",
         [](TVdlForm& f) { return Find<QLabel>(f, "appLabel")->text(); }, "App text"},
        {"its hint stays in the form's section",
         [](TVdlForm& f) { return Find<QLabel>(f, "appLabel")->toolTip(); }, "App hint"},
        {"tag 100001 reads CommonText",
         [](TVdlForm& f) { return Find<QLabel>(f, "commonLabel")->text(); }, "Common text"},
        {"number field with tag 0 gets its range message",
         [](TVdlForm& f) { return Find<TVdlEdit>(f, "edit")->ErrorMsg(); }, "Range %s .. %s"},
        {"and the bare number 4 as plano text without a text",
         [](TVdlForm& f) { return Find<TVdlEdit>(f, "edit")->PlanoText(); }, "4"},
        {"a tag without text keeps the design caption",
         [](TVdlForm& f) { return Find<QLabel>(f, "untexted")->text(); }, "Design label"},
        {"and loses its design hint (name sections)",
         [](TVdlForm& f) { return Find<QLabel>(f, "untexted")->toolTip(); }, ""},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(c.actual(*form).toStdString(), c.expected) << c.what;
}

// The sections are applied one after the other to the same controls. Tag 10 has a text in both and
// ends as "Derived button"; tag 11 has one in the base section only and keeps "Base only".
TEST(FormTexts, ClassChainSectionsApplyBaseThenDerivedAndKeepDesignHints) {
    UseTexts("form-chain", kTexts);
    TDerivedTestForm form;
    form.setLayout(new QVBoxLayout);
    // Switches from the section named after the object to the sections named after the classes.
    // The form gets no object name in this test.
    form.SetTextSectionNameIsTypeName(true);
    auto* button = Tagged<QPushButton>(&form, 10, "button");
    auto* other = Tagged<QPushButton>(&form, 11, "other");
    button->setToolTip("design hint");
    // The chain begins with the class nearest to TVdlForm, which is itself left out, and ends with
    // the form's own class. This is also the order in which the texts are applied.
    EXPECT_EQ(form.ClassChain(), (QStringList{"TBaseTestForm", "TDerivedTestForm"}));
    EXPECT_EQ(form.TextSectionName(), "TDerivedTestForm");
    form.SetupForm();
    EXPECT_EQ(button->text(), "Derived button") << "the derived class's section comes last";
    EXPECT_EQ(other->text(), "Base only") << "what only the base section has stays";
    EXPECT_EQ(button->toolTip(), "design hint") << "class sections keep a hint without text";
    EXPECT_EQ(form.windowTitle(), "") << "the derived section has no caption: it ends empty";
}

// The section has no Caption key, so the title comes from the tag of the form itself: 44 gives
// "Tagged title".
TEST(FormTexts, AFormWithoutCaptionKeyTakesTheTextOfItsOwnTag) {
    UseTexts("form-tag", "[Untitled]\n44=Tagged title\n");
    TVdlForm form;
    form.setObjectName("Untitled");
    form.setWindowTitle("Design");
    SetVdlTag(&form, 44);
    form.SetupForm();
    EXPECT_EQ(form.windowTitle(), "Tagged title");
    SetVdlTag(&form, 45);
    // A second setup of the same form works from the new tag. Tag 45 has no text, and neither the
    // earlier title nor the design title comes back.
    form.SetupForm();
    EXPECT_EQ(form.windowTitle(), "") << "no caption and no text of the tag: empty";
}

TEST(FormTexts, ShowResetsSoftKeysSelectsTheFieldAndFiresFormReadyOnce) {
    UseTexts("form-show", kTexts);
    TVdlForm form;
    form.setObjectName("TestForm");
    form.resize(400, 200);
    auto* edit = new TVdlEdit(&form);
    edit->SetAsInteger(1234);
    auto* bar = new TSoftkeyList(&form);
    // Set before the show, so that level 0 afterwards can only be the result of a reset.
    bar->SetActiveSkFktLevel(tSkFktLevel::skfl_02);
    int ready = 0;
    form.OnFormReady = [&](QObject*) { ++ready; };
    form.Show();
    edit->setFocus();
    EXPECT_EQ(bar->ActiveSkFktLevel(), tSkFktLevel::skfl_00);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(form.windowTitle(), "Form caption");
    // OnFormReady comes through the event loop, not from within Show, so the test waits up to two
    // seconds for it. The further 300 ms give a second call time to appear.
    EXPECT_TRUE(formstest::SpinUntil([&] { return ready == 1; }, 2000));
    formstest::Spin(300);
    EXPECT_EQ(ready, 1) << "once per show";
    form.hide();
}

TEST(FormTexts, WhileGenerationIsOnFormsReadNoTexts) {
    UseTexts("form-gen", kTexts);
    // Installed before generation is switched on, so that the one box expected below is caught
    // here.
    formstest::BoxRecorder boxes;
    EnableStoreText("Hostde.txt", nullptr, false);
    TVdlForm form;
    form.setObjectName("TestForm");
    form.setWindowTitle("Design title");
    form.SetupForm();
    EXPECT_EQ(form.windowTitle(), "Design title");
    // The file does have "Caption=Form caption" for this form; the empty result shows that
    // generation bypasses it.
    EXPECT_EQ(form.ReadCaption().toStdString(), "");
    // Must come before the ASSERT: the switch is not part of the form, and an early return would
    // leave generation on for the tests that follow.
    DisableStoreText();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find("Press <CTRL> T to generate Textfiles!"),
              std::string::npos);
}

#include "FormTextsTest.moc"
