// The touch controls: numeric edits, touch button, soft-key bar, combo box, label, text edit and
// edge-shape box, through their public operations and the keys and taps a user gives them.

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QPixmap>
#include <QVBoxLayout>
#include <cmath>
#include <fstream>

#include "FormsTestSupport.h"
#include "server/forms/RandformBox.h"
#include "server/forms/SoftkeyList.h"
#include "server/forms/VdlButton.h"
#include "server/forms/VdlComboBox.h"
#include "server/forms/VdlCommon.h"
#include "server/forms/VdlEdit.h"
#include "server/forms/VdlLabel.h"

using namespace Corvan;
using formstest::BoxRecorder;

// --- numeric edits --------------------------------------------------------------------------

TEST(VdlEdit, WholeNumberReadingsKeepTheirRangeAndGiveZeroOutsideIt) {
    struct Case {
        double value;
        int32_t asInteger;
        bool fits;
        int asByte;
    };
    const Case cases[] = {
        {2147483647.4, 2147483647, true, 0},
        {-2147483648.0, 0, false, 0},
        {2147483648.0, 0, false, 0},
        {255.5, 256, true, 0},
        {254.5, 254, true, 254},
        {-1.0, -1, true, 0},
    };
    for (const Case& c : cases) {
        TVdlEdit e;
        e.SetNumericType(TNumericType::ntFloatVar);
        e.SetDecimals(3);
        e.SetValue(c.value);
        EXPECT_EQ(e.FitsInteger(), c.fits) << c.value;
        EXPECT_EQ(e.AsInteger(), c.asInteger) << c.value;
        EXPECT_EQ(e.AsByte(), c.asByte) << c.value;
    }
}

TEST(VdlEdit, ALengthInInchesGetsOneMoreDecimalAndReadsBackInMillimetres) {
    TVdlEdit e;
    e.SetValueType(TValueType::vtLen);
    e.SetNumericType(TNumericType::ntFloatFix);
    e.SetDecimals(1);
    e.SetMeasUnitFact(0.03937);
    e.SetValue(10.0);
    EXPECT_EQ(e.text(), "0.39");
    e.setText("0.39");
    EXPECT_NEAR(e.Value(), 0.39 / 0.03937, 1e-9);
}

TEST(VdlEdit, PlanoIsTakenFromTheTypedMarkerAndFromValuesAboveIt) {
    struct Case {
        double value;
        bool plano;
    };
    for (const Case c : {Case{9999999.0, true}, Case{9999997.0, false}, Case{9999997.5, true}}) {
        TVdlEdit e;
        e.SetNumericType(TNumericType::ntFloatVar);
        e.SetPlanoAllowed(true);
        e.SetValue(c.value);
        EXPECT_EQ(e.IsPlano(), c.plano) << c.value;
        if (c.plano) {
            EXPECT_EQ(e.text(), e.PlanoText()) << c.value;
        }
    }
}

TEST(VdlEdit, TheRangeCheckAllowsTheLeastDeltaAndFillsTheMessageSafely) {
    BoxRecorder boxes;
    struct Case {
        double value;
        bool ok;
    };
    for (const Case c : {Case{10.00005, true}, Case{10.001, false}, Case{-0.01, false}}) {
        TVdlEdit e;
        e.SetNumericType(TNumericType::ntFloatVar);
        e.SetDecimals(4);
        e.SetMinValue(0.0);
        e.SetMaxValue(10.0);
        // A language text with conversions that do not fit is filled, never run as a format.
        e.SetErrorMsg("Range %s to %s %n %d");
        e.SetValue(c.value);
        boxes.Clear();
        EXPECT_EQ(e.CheckValues(true), c.ok) << c.value;
        const auto shown = boxes.Boxes();
        ASSERT_EQ(shown.size(), c.ok ? 0u : 1u) << c.value;
        if (!c.ok) {
            EXPECT_NE(shown[0].text.find("Range 0"), std::string::npos) << shown[0].text;
            EXPECT_NE(shown[0].text.find("to 10"), std::string::npos) << shown[0].text;
        }
    }
}

TEST(VdlEdit, AnEmptyFieldThatMayNotBeEmptyIsLeftAsZero) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* e = new TVdlEdit(&form);
    auto* next = new TVdlEdit(&form);
    layout->addWidget(e);
    layout->addWidget(next);
    form.show();
    QApplication::setActiveWindow(&form);
    e->setFocus();
    ASSERT_TRUE(formstest::SpinUntil([&] { return e->hasFocus(); }, 2000));
    e->setText("");
    next->setFocus();
    ASSERT_TRUE(formstest::SpinUntil([&] { return next->hasFocus(); }, 2000));
    EXPECT_EQ(e->text(), "0");
    EXPECT_EQ(e->Value(), 0.0);
}

TEST(VdlEdit, ALockedFieldTakesOnlyEnterAndCannotBeUnlockedWhenThatIsDisabled) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* e = new TVdlEdit(&form);
    auto* next = new TVdlEdit(&form);
    layout->addWidget(e);
    layout->addWidget(next);
    form.show();
    QApplication::setActiveWindow(&form);
    e->setFocus();
    e->SetValue(5.0);
    e->SetIsLocked(true);
    e->SetDisableUnlock(true);
    QTest::keyClicks(e, "7");
    QTest::keyClick(e, Qt::Key_Delete);
    EXPECT_EQ(e->Value(), 5.0) << "a locked field ignores digits and Delete";
    QTest::keyClick(e, Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(e->IsLocked()) << "Ctrl+L cannot unlock with DisableUnlock";
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_TRUE(formstest::SpinUntil([&] { return next->hasFocus(); }, 2000))
        << "Enter moves on from a locked field";
}

// --- touch button ---------------------------------------------------------------------------

TEST(VdlButton, GroupedButtonsLatchOneAtATime) {
    QWidget panel;
    TVdlButton* b[3];
    for (auto*& button : b) {
        button = new TVdlButton(&panel);
        button->SetGroupIndex(1);
    }
    b[0]->Click();
    EXPECT_TRUE(b[0]->Down());
    b[1]->Click();
    EXPECT_TRUE(b[1]->Down());
    EXPECT_FALSE(b[0]->Down()) << "the others of the group are released";
    b[1]->Click();
    EXPECT_TRUE(b[1]->Down()) << "a second click keeps it down";

    b[2]->SetRastend(true);
    EXPECT_EQ(b[2]->GroupIndex(), 0) << "latching alone leaves the group";
    b[2]->SetGroupIndex(-3);
    EXPECT_EQ(b[2]->GroupIndex(), 3);
    EXPECT_FALSE(b[2]->Rastend()) << "a group clears latching alone";
}

TEST(VdlButton, TheGlyphCountFollowsTheGlyphsShape) {
    TVdlButton b;
    b.SetGlyph(QPixmap(32, 16));
    EXPECT_EQ(b.GlyphNum(), 2);
    b.SetGlyph(QPixmap(20, 16));
    EXPECT_EQ(b.GlyphNum(), 2) << "a glyph that is no whole number of squares keeps the count";
}

TEST(VdlButton, WithoutFocusOnClickATapLeavesTheFocusWhereItWas) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* edit = new TVdlEdit(&form);
    auto* button = new TVdlButton(&form);
    layout->addWidget(edit);
    layout->addWidget(button);
    button->SetFocusedOnClick(false);
    int clicks = 0;
    button->SetOnClick([&](QObject*) { ++clicks; });
    form.show();
    QApplication::setActiveWindow(&form);
    edit->setFocus();
    ASSERT_TRUE(formstest::SpinUntil([&] { return edit->hasFocus(); }, 2000));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(edit->hasFocus());
}

// --- soft-key bar ---------------------------------------------------------------------------

TEST(SoftkeyList, ButtonCountsMakePagesWithTurnButtons) {
    struct Case {
        int asked;
        int perLine;
        int made;
        std::vector<int> turnButtons;  // 1-based positions showing "==>"
    };
    const Case cases[] = {
        {10, 10, 10, {}},
        {16, 8, 24, {8, 16, 24}},
        {8, 8, 8, {}},
        {12, 12, 12, {}},
    };
    for (const Case& c : cases) {
        QWidget form;
        auto* bar = new TSoftkeyList(&form);
        bar->SetButtonCount(c.asked);
        EXPECT_EQ(bar->ButtonsPerLine(), c.perLine) << c.asked;
        ASSERT_EQ(bar->ButtonCount(), c.made) << c.asked;
        for (int position = 1; position <= c.made; ++position) {
            const bool turn = std::find(c.turnButtons.begin(), c.turnButtons.end(), position) !=
                              c.turnButtons.end();
            EXPECT_EQ(bar->Button(position - 1)->TurnPageButton(), turn)
                << c.asked << "/" << position;
            if (turn) {
                EXPECT_EQ(bar->Button(position - 1)->text(), "==>");
            }
        }
    }
}

TEST(SoftkeyList, TheLastButtonsTakeTheSparePixels) {
    QWidget form;
    auto* bar = new TSoftkeyList(&form);
    bar->SetButtonCount(8);
    bar->setFrameShape(QFrame::NoFrame);
    bar->resize(803, 40);
    bar->ArrangeButtons();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(bar->Button(i)->width(), i < 5 ? 100 : 101) << i;
}

TEST(SoftkeyList, FunctionKeyPrefixesAreRemovedOnlyWhenTheyAreOne) {
    const std::pair<const char*, const char*> cases[] = {
        {"F1~Open", "Open"}, {"F12~Save", "Save"}, {"FAB", "FAB"},
        {"f3Go", "Go"},      {"Hello", "Hello"},   {"", ""},
    };
    for (const auto& [caption, shown] : cases)
        EXPECT_EQ(TSoftkeyList::RemoveFunctionKeyPrefix(caption), shown) << caption;
}

TEST(SoftkeyList, EscReturnsOnlyToALevelEnteredWithReturn) {
    QWidget form;
    auto* bar = new TSoftkeyList(&form);
    bar->SetButtonCount(8);
    bar->SetActiveSkFktLevel(tSkFktLevel::skfl_01);
    bar->SetActiveSkFktLevelWithEscReturn(tSkFktLevel::skfl_02);
    EXPECT_TRUE(bar->BtnEscClickBearbeitet());
    EXPECT_EQ(bar->ActiveSkFktLevel(), tSkFktLevel::skfl_01);
    EXPECT_FALSE(bar->BtnEscClickBearbeitet()) << "a level entered without return stays";
    EXPECT_EQ(bar->ActiveSkFktLevel(), tSkFktLevel::skfl_01);
}

TEST(SoftkeyList, F9NeverReachesABarThroughTheKeys) {
    QWidget form;
    auto* bar = new TSoftkeyList(&form);
    bar->SetButtonCount(12);
    std::vector<int> clicked;
    for (int i = 0; i < 12; ++i)
        bar->Button(i)->SetOnClick([&clicked, i](QObject*) { clicked.push_back(i); });
    InstallSoftkeyHook();
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(formstest::SpinUntil([&] { return QApplication::activeWindow() == &form; }, 2000));
    const auto target = [&form]() -> QWidget* {
        return QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &form;
    };
    QTest::keyClick(target(), Qt::Key_F2);
    QTest::keyClick(target(), Qt::Key_F9);
    RemoveSoftkeyHook();
    EXPECT_EQ(clicked, std::vector<int>({1})) << "F2 clicks the second button, F9 nothing";
}

// --- combo box ------------------------------------------------------------------------------

TEST(VdlComboBox, ValuesSelectItemsAndAMissingValueKeepsTheSelection) {
    TVdlComboBox box;
    EXPECT_EQ(box.Value(), TVdlComboBox::kNoValue);
    box.AddItem("ten", -1, 10);
    box.AddItem("twenty", -1, 20);
    box.AddItem("thirty", -1, 30);
    box.setCurrentIndex(-1);
    EXPECT_EQ(box.Value(), -2147483647) << "no selection";
    box.SetValue(20);
    EXPECT_EQ(box.currentIndex(), 1);
    box.SetValue(25);
    EXPECT_EQ(box.currentIndex(), 1);
}

TEST(VdlComboBox, ToggleStepsAndWrapsAndDoesNothingOnAnEmptyBox) {
    TVdlComboBox empty;
    empty.Toggle();
    EXPECT_EQ(empty.currentIndex(), -1);
    TVdlComboBox box;
    box.AddItem("a", -1, 0);
    box.AddItem("b", -1, 1);
    box.setCurrentIndex(1);
    box.Toggle();
    EXPECT_EQ(box.currentIndex(), 0) << "after the last item the first";
}

TEST(VdlComboBox, AddValuesCopiesOnlyExistingItemsAndReportsARangeOutside) {
    TVdlComboBox source;
    source.setObjectName("cbx_Source");
    for (int i = 0; i < 4; ++i)
        source.AddItem(QString("item %1").arg(i), -1, i);
    struct Case {
        int min, max;
        QStringList items;
        bool reported;
    };
    const Case cases[] = {
        {1, 2, {"item 1", "item 2"}, false},
        {-1, 1, {"item 0", "item 1"}, true},
        {2, 9, {"item 2", "item 3"}, true},
        {5, 9, {}, true},
    };
    for (const Case& c : cases) {
        BoxRecorder boxes;
        TVdlComboBox box;
        box.AddValues(source, c.min, c.max);
        QStringList items;
        for (int i = 0; i < box.count(); ++i)
            items << box.itemText(i);
        EXPECT_EQ(items, c.items) << c.min << ".." << c.max;
        const auto shown = boxes.Boxes();
        ASSERT_EQ(shown.size(), c.reported ? 1u : 0u) << c.min << ".." << c.max;
        if (c.reported) {
            EXPECT_EQ(shown[0].text, "Internal Text Error: cbx_Source");
        }
    }
}

TEST(VdlComboBox, AReadOnlyBoxReturnsToItsItemWithoutAChange) {
    TVdlComboBox box;
    box.AddItem("a", -1, 0);
    box.AddItem("b", -1, 1);
    box.setCurrentIndex(0);
    int changes = 0;
    box.OnChange = [&](QObject*) { ++changes; };
    box.SetReadOnly(true);
    box.SetIsLocked(true);
    box.setCurrentIndex(1);  // as the list does when the user picks an item
    emit box.activated(1);
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_EQ(changes, 0);
}

TEST(VdlComboBox, TabStopsKeepOnlyNumbers) {
    TVdlComboBox box;
    box.SetTabStops({"40", "word", "80"});
    EXPECT_EQ(box.TabStops(), std::vector<int>({40, 80}));
}

// --- label and text edit --------------------------------------------------------------------

TEST(VdlLabel, AShortenedCaptionFitsWithItsEllipsis) {
    TVdlLabel label;
    label.resize(100, 20);
    const QFontMetrics metrics(label.font());
    QString caption = "A caption";
    while (metrics.horizontalAdvance(caption) < 180)
        caption += " word";
    label.SetCaption(caption);
    label.SetAdjustCaption(true);
    const QString shown = label.ShownCaption();
    ASSERT_TRUE(shown.endsWith("...")) << shown.toStdString();
    EXPECT_LT(metrics.horizontalAdvance(shown), 100);
    EXPECT_TRUE(caption.startsWith(shown.chopped(3)));
    // One more character would not fit.
    const QString longer = caption.left(shown.size() - 3 + 1) + "...";
    EXPECT_GE(metrics.horizontalAdvance(longer), 100);
}

TEST(VdlLabel, DotsEndWithTheFirstDotThatReachesTheWidth) {
    for (const bool small : {false, true}) {
        TVdlLabel label;
        label.resize(120, 20);
        label.SetCaption("Name");
        label.SetDots(true);
        label.SetSmallDots(small);
        const QFontMetrics metrics(label.font());
        const QString shown = label.ShownCaption();
        EXPECT_GE(metrics.horizontalAdvance(shown), 120) << small;
        EXPECT_LT(metrics.horizontalAdvance(shown.chopped(small ? 1 : 2)), 120) << small;
    }
}

TEST(VdlStringEdit, ALockedEditIgnoresLettersAndDeleteButPassesEnterOn) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* e = new TVdlStringEdit(&form);
    auto* next = new TVdlStringEdit(&form);
    layout->addWidget(e);
    layout->addWidget(next);
    form.show();
    QApplication::setActiveWindow(&form);
    e->setFocus();
    e->setText("abc");
    e->SetIsLocked(true);
    QTest::keyClicks(e, "xy");
    QTest::keyClick(e, Qt::Key_Delete);
    EXPECT_EQ(e->text(), "abc");
    EXPECT_EQ(e->FieldColor(), e->LockedColor());
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_TRUE(formstest::SpinUntil([&] { return next->hasFocus(); }, 2000));
}

// --- edge-shape box -------------------------------------------------------------------------

TEST(RandformBox, AnOpenShapeIsClosedWithItsFirstRadiusAndScaledToFit) {
    TRandformBox box;
    box.resize(110, 110);
    box.SetFrameType(TRandformBox::TFrameType::ftNone);
    box.SetRandData("job", {"10", "20", "10", "20"});
    EXPECT_DOUBLE_EQ(box.Zoom(), 2.5);
    const auto& p = box.Points();
    ASSERT_EQ(p.size(), 5u);
    const QPoint centre(55, 55);
    const int expected[4] = {25, 50, 25, 25};
    for (int i = 0; i < 4; ++i) {
        const QPoint d = p[static_cast<size_t>(i)] - centre;
        EXPECT_EQ(static_cast<int>(std::lround(std::hypot(d.x(), d.y()))), expected[i]) << i;
    }
    EXPECT_EQ(p[4], p[0]) << "the outline closes on its first point";
    EXPECT_EQ(p[1], QPoint(55, 5)) << "90 degrees points up";
}

TEST(RandformBox, DecimalCommasAndPointsReadTheSameAndBadEntriesAreZero) {
    TRandformBox box;
    box.resize(110, 110);
    box.SetRandData("", {"1,5", "1.5", "", "x", "1,5"});
    EXPECT_DOUBLE_EQ(box.Radius(0), 1.5);
    EXPECT_DOUBLE_EQ(box.Radius(1), 1.5);
    EXPECT_DOUBLE_EQ(box.Radius(2), 0.0);
    EXPECT_DOUBLE_EQ(box.Radius(3), 0.0);
    EXPECT_DOUBLE_EQ(box.Radius(4), 1.5) << "a closed shape keeps its last entry";
}

TEST(RandformBox, AnEmptyBoxComputesNoPointsAndOffersNothing) {
    TRandformBox box;
    box.resize(110, 110);
    box.SetRandData("none", {});
    EXPECT_TRUE(box.Points().empty());
    EXPECT_FALSE(box.HasForm());
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), box.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&box, &menu);
    EXPECT_FALSE(box.SaveAction()->isEnabled());
    EXPECT_FALSE(box.ClearAction()->isEnabled());
    EXPECT_EQ(box.RadiusAtAngle(45.0), 0.0);
    QPixmap picture(box.size());
    box.render(&picture);  // draws the count "0" and no outline, without dividing by zero
    QString name;
    QStringList radii;
    EXPECT_FALSE(box.GetRandData(name, radii));
}

TEST(RandformBox, TheShapeIsSavedOneRadiusALine) {
    TRandformBox box;
    box.resize(110, 110);
    box.SetRandData("job7", {"10", "20", "30"});
    const QString file =
        QString::fromStdString((std::filesystem::current_path() / "job7.edg").string());
    ASSERT_TRUE(box.SaveToFile(file));
    std::ifstream in(file.toStdString());
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "10\n20\n30\n");
}
