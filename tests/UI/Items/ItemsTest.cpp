// The edit items: numbers, choices, check boxes and typed texts, driven by key codes as the
// keypad sends them.

#include <sys/mman.h>
#include <unistd.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>
#include <cfloat>

#include "Qt/QtTestMain.h"
#include "UI/Items/CheckItems.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/ListEntries.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Items/TextItems.h"
#include "UiTestSupport.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/setup/NParam.h"

using uitest::Press;

namespace {
// The value that an item without a number returns and stores. The rows below pair it with the text
// "?" after AllowUnset and with a single space after AllowBlank.
constexpr double kUnset = NUtils::kUnsetReal;
}

// Qt Test runs the private slots as tests, and pairs a slot ending in _data with the slot of the
// same name without it. Renaming one without the other cuts the rows off from their test.
class NumberItemsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before each test function and again before each data row, so a clock
    // speed changed by one test does not carry over into the next.
    void init() { NUtils::NClock::SetSpeed(1.0); }

    // The columns here, the values streamed by row and the QFETCH lines in the test must agree in
    // type, and the stream must follow the order of the columns. A new column needs a change in
    // all three places.
    void KeySequencesGiveTextAndValue_data() {
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<int>("precision");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<double>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("stored");
        // In keys, '+' and '-' step, '~' is plus/minus, 'C' clears and '<' is exit. In flags, 'U'
        // allows unset, 'B' allows blank, 'S' turns the signed display on and 'N' adds its
        // negative default.
        auto row = [](const char* name, double min, double max, int precision, const char* flags,
                      double start, const char* keys, const char* text, double stored) {
            QTest::newRow(name) << min << max << precision << QString(flags) << start
                                << QString(keys) << QString(text) << stored;
        };
        // A digit multiplies the shown number by ten and lands in the last decimal: 0.01, 0.12,
        // 1.23, 12.34. The 5 would make 123.45, above the maximum of 100, so it is refused and
        // 12.34 stays.
        row("digits shift in at the last decimal", 0, 100, 2, "", 0, "12345", "12.34", 12.34);
        row("increment after typing", 0, 100, 2, "", 0, "1234+", "12.35", 12.35);
        row("positive values show a plus where both signs fit", -50, 50, 2, "", 0, "1234", "+12.34",
            12.34);
        row("plus/minus negates", -50, 50, 2, "", 0, "1234~", "-12.34", -12.34);
        row("a digit after clear starts from 0", -50, 50, 2, "", 7.5, "C3", "+0.03", 0.03);
        // The first digit replaces the 50.00; shifted into it, the 1 would give 500.01 and be
        // refused. The result lies below the minimum but must be taken, since 10.00 is typed by
        // way of 0.01, 0.10 and 1.00.
        row("a value on its way up to the minimum", 10, 100, 2, "", 50, "1", "0.01", 0.01);
        row("minimum 0: plus/minus flips only the sign of the next digit", 0, 100, 2, "", 0, "~5",
            "0.05", 0.05);
        row("increment at the maximum", 0, 100, 2, "", 100, "+", "100.00", 100);
        row("decrement at the minimum", 0, 100, 2, "", 0, "-", "0.00", 0);
        // No key is pressed, so the minus comes from the display flags alone; the stored number is
        // still zero.
        row("signed display with the negative default", -100, 100, 2, "SN", 0, "", "-0.00", 0);
        row("digits typed into a negative zero", -100, 100, 2, "SN", 0, "12", "-0.12", -0.12);
        row("clear gives 0 without unset", 0, 100, 2, "", 5, "C", "0.00", 0);
        row("clear allowing unset", 0, 100, 2, "U", 5, "C", "?", kUnset);
        // Blank and unset differ only in the text, a space or a question mark. Both store kUnset.
        row("clear allowing blank", 0, 100, 2, "B", 5, "C", " ", kUnset);
        row("exit restores the value from before the typing", 0, 100, 2, "", 5, "12<", "5.00", 5);
        row("maximum 0: the sign flag makes a digit negative", -100, 0, 1, "", 0, "~5", "-0.5",
            -0.5);
        // The maximum of 1e12 lies far above 2147483647, the largest signed 32-bit integer, so in
        // this row and the next the range cannot be what stops a digit.
        row("the largest 32-bit count is accepted", 0, 1e12, 0, "", 0, "2147483647", "2147483647",
            2147483647.0);
        // The nine digits before it are taken; the last 8 would pass the 32-bit limit by one and
        // is dropped, which leaves 214748364.
        row("a digit beyond the 32-bit count is refused", 0, 1e12, 0, "", 0, "2147483648",
            "214748364", 214748364.0);
        row("unset shows a question mark", 0, 100, 2, "U", kUnset, "", "?", kUnset);
        row("no value stays no value below a maximum of 0", -100, 0, 1, "U", -5, "C", "?", kUnset);
        row("a step from unset counts from 0", 0, 100, 2, "U", kUnset, "+", "0.01", 0.01);
        // A value left by arithmetic just below zero shows as zero, with no sign of its own.
        row("a value that shows as zero has no minus", 0, 100, 2, "", -1e-9, "", "0.00", 0);
        // At two decimals -0.004 rounds to zero, and the sign follows the rounded number, not the
        // one that was loaded.
        row("signed: a value that shows as zero takes the plus", -100, 100, 2, "S", -0.004, "",
            "+0.00", 0);
        // The half rounds away from zero, so -0.005 becomes -0.01 at two decimals. The rounded
        // number is also the one stored.
        row("a value of half a last decimal is not zero", -100, 100, 2, "", -0.005, "", "-0.01",
            -0.01);
    }
    void KeySequencesGiveTextAndValue() {
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(int, precision);
        QFETCH(QString, flags);
        QFETCH(double, start);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(double, stored);
        // The form owns the line edit as its parent. It is declared before the item so that the
        // item is destroyed first, while its control still exists.
        auto form = uitest::ShownForm();
        auto* edit = new QLineEdit(form.get());
        double value = start;
        // The item is bound to the address of this pointer, not to the number itself, so both
        // bound and value have to stay alive as long as the item is used.
        double* bound = &value;
        std::vector<uint16_t> callbacks;
        CDoubleEditItem item("EDT_VALUE", edit, &bound, minimum, maximum,
                             static_cast<uint8_t>(precision), nullptr, nullptr,
                             [&](QWidget* control, uint16_t key) {
                                 // A failed QCOMPARE returns from the lambda only, not from the
                                 // test. The failure is still recorded, and the missing push_back
                                 // then upsets the count of callbacks as well.
                                 QCOMPARE(control, edit);
                                 callbacks.push_back(key);
                             });
        // Both permissions are given before the load, so that a start value of kUnset can already
        // be shown as "?".
        if (flags.contains('U')) {
            item.AllowUnset();
        }
        if (flags.contains('B')) {
            item.AllowBlank();
        }
        item.LoadValue();
        // The flags come after the load, so the row without keys that expects "-0.00" also needs
        // the text to be redrawn by this call or by BeginEdit.
        if (flags.contains('S')) {
            item.SetDisplayFlags(true, flags.contains('N'));
        }
        item.BeginEdit();
        // Forgets whatever loading and beginning to edit reported, so that only the keys are
        // counted.
        callbacks.clear();
        Press(item, keys.toStdString());
        QCOMPARE(edit->text(), text);
        // A refused key is reported too: "12345" gives five callbacks although its last digit
        // changes nothing.
        QCOMPARE(callbacks.size(), static_cast<size_t>(keys.size()));
        // Storing does not check the range: the row with minimum 10 stores 0.01. Keeping such a
        // value out is the work of Validate.
        item.StoreValue();
        // QCOMPARE on doubles allows a tiny relative error, which shrinks to none when one side is
        // 0. The start of -1e-9 therefore passes only if the item really stores zero.
        QCOMPARE(value, stored);
    }

    // Here the item is bound to parameters directly, the first for the right eye and the second
    // for the left. Clearing marks the parameter invalid at the key itself; StoreValue is not
    // called.
    void ClearedFieldTellsItsBindingAtOnce() {
        auto form = uitest::ShownForm();
        auto* edit = new QLineEdit(form.get());
        NDoubleParam param;
        param.Init(5.0, 0.0, 100.0, "Depth");
        NDoubleParam other;
        other.Init(1.0, 0.0, 100.0, "Other");
        CDoubleEditItem item("EDT_DEPTH", edit, &param, &other, 0, 100, 2, nullptr, nullptr);
        item.AllowUnset();
        item.LoadValue();
        QCOMPARE(edit->text(), QString("5.00"));
        item.BeginEdit();
        Press(item, "C");
        QCOMPARE(param.IsValid(), false);
        QCOMPARE(item.GetValue(), kUnset);
        QVERIFY2(item.IsInRange(), "no value counts as in range");
    }

    void LeavingOutOfRangeWarnsWithTheFilledMessage() {
        uitest::ScriptedBoxes boxes;
        auto form = uitest::ShownForm();
        auto* edit = new QLineEdit(form.get());
        double value = 50;
        double* bound = &value;
        CDoubleEditItem item("EDT_VALUE", edit, &bound, 10, 100, 2, nullptr, nullptr);
        CStringItem title("STR_OUT_OF_RANGE", "Out of Range");
        // %%0.%df is a number whose decimals are filled in first: read as a printf format,
        // precision 2 turns it into %0.2f, and that shows the minimum 10 as 10.00.
        CStringItem message("STR_OUT_OF_RANGE_MSG",
                            "The value is outside the allowed range.\r\nCurrent Value:  "
                            "%%0.%df\r\nMinimum Value:  %%0.%df\r\nMaximum Value:  "
                            "%%0.%df\r\nPlease verify the entered value.\r\n");
        item.LoadValue();
        item.BeginEdit();
        Press(item, "1");
        // An accepted Validate ends the editing, so BeginEdit has to be called again before the
        // next key.
        QVERIFY2(item.Validate(), "without range texts every value is accepted");
        item.SetRangeTexts(&title, &message);
        item.BeginEdit();
        // The digit starts from zero again after BeginEdit. Shifted into the 0.01 left by the
        // first round it would give 0.11, and the message below expects 0.01.
        Press(item, "1");
        QVERIFY(!item.Validate());
        QVERIFY2(item.IsEditing(), "the item stays in editing");
        QVERIFY(NControls::IsEditing(edit));
        const auto shown = boxes.Shown();
        // Exactly one box also shows that the first Validate, made before the range texts were
        // set, raised none.
        QCOMPARE(shown.size(), size_t{1});
        QCOMPARE(shown[0].caption, std::string("Out of Range"));
        QCOMPARE(shown[0].text,
                 std::string("The value is outside the allowed range.\r\nCurrent Value:  "
                             "0.01\r\nMinimum Value:  10.00\r\nMaximum Value:  100.00\r\nPlease "
                             "verify the entered value.\r\n"));
        QCOMPARE(shown[0].flags, NMessageBox::kOk | NMessageBox::kIconWarning);
        // No BeginEdit is needed, as the refused item is still editing. Shifted into the 0.01, the
        // digits give 0.15, 1.50 and 15.00 with the last 0 refused; typed afresh they give 50.00.
        // Either result lies within 10 to 100.
        Press(item, "5000");
        QVERIFY(item.Validate());
        QVERIFY(!NControls::IsEditing(edit));
    }

    void TranslatedRangeMessageIsNeverAPrintfFormat() {
        uitest::ScriptedBoxes boxes;
        auto form = uitest::ShownForm();
        auto* edit = new QLineEdit(form.get());
        double value = 50;
        double* bound = &value;
        CDoubleEditItem item("EDT_VALUE", edit, &bound, 10, 100, 1, nullptr, nullptr);
        CStringItem title("STR_OUT_OF_RANGE", "Out of Range");
        // A translation with a conversion of its own must not read a value that is not there.
        CStringItem message("STR_OUT_OF_RANGE_MSG", "%s %n %%0.%df %d");
        item.SetRangeTexts(&title, &message);
        item.AllowUnset();
        item.LoadValue();
        item.BeginEdit();
        Press(item, "C");
        QVERIFY(!item.Validate());
        QCOMPARE(boxes.Shown().size(), size_t{1});
        // The %s must come out as plain text. Used as a printf format, it would read a pointer
        // that was not passed, and %n would write through one.
        QVERIFY(boxes.Shown()[0].text.find("%s") != std::string::npos);
    }

    void EyesStoreCopyAndShowTheOtherEye() {
        auto form = uitest::ShownForm();
        auto* edit = new QLineEdit(form.get());
        NDoubleParam right;
        right.Init(1.0, -20, 20, "Right");
        NDoubleParam left;
        left.Init(2.0, -20, 20, "Left");
        // The first parameter is the right eye's, the second the left eye's, and the item starts
        // on the right one.
        CDoubleEditItem item("EDT_BASE", edit, &right, &left, -20, 20, 2, nullptr, nullptr);
        item.SetCopyToOtherEye(true);
        item.LoadValue();
        item.BeginEdit();
        Press(item, "345");
        // Changing the eye stores the typed 3.45 in the eye being left, copies it to the other one
        // because copying is on, and then shows the new eye's value.
        item.SetEye('L');
        QCOMPARE(right.GetValue(), 3.45);
        QCOMPARE(left.GetValue(), 3.45);
        QCOMPARE(edit->text(), QString("+3.45"));
        item.SetCopyToOtherEye(false);
        // With copying off, the 0.07 typed for the left eye is stored there when the eye changes
        // back, and the right eye keeps its 3.45.
        Press(item, "C7");
        item.SetEye('R');
        QCOMPARE(left.GetValue(), 0.07);
        QCOMPARE(right.GetValue(), 3.45);

        double value = 9;
        double* bound = &value;
        CDoubleEditItem single("EDT_SINGLE", edit, &bound, 0, 20, 2, nullptr, nullptr);
        single.LoadValue();
        // An item bound to a single number has no second eye to change to, so it goes on showing
        // the same 9.00.
        single.SetEye('L');
        QCOMPARE(edit->text(), QString("9.00"));
        QCOMPARE(single.ClassName(), std::string("CDoubleEditItem"));
    }

    void ParameterBindingsLoadTheirOwnWay() {
        auto form = uitest::ShownForm();
        auto* edit = new QLineEdit(form.get());
        NDoubleParam invalid;
        // The value 1 lies below the parameter's own minimum of 2. The items' limits of 0 to 50
        // would admit it, so what they show comes from the parameter's state.
        invalid.Init(1.0, 2.0, 20.0, "Invalid");
        NDoubleParam* pointer = &invalid;
        // Bound through a pointer to the parameter's pointer, the item shows the parameter's
        // minimum in place of the invalid value. Bound to the parameter itself, as further down,
        // it shows "?".
        CDoubleEditItem byReference("EDT_A", edit, &pointer, 0, 50, 1, nullptr, nullptr);
        byReference.LoadValue();
        QCOMPARE(edit->text(), QString("2.0"));
        NDoubleParam other;
        CDoubleEditItem direct("EDT_B", edit, &invalid, &other, 0, 50, 1, nullptr, nullptr);
        direct.LoadValue();
        QCOMPARE(edit->text(), QString("?"));
    }

    void InactiveAndBlankedItemsLeaveTheirBindingAlone() {
        auto form = uitest::ShownForm();
        auto* edit = uitest::Shown(new QLineEdit(form.get()));
        double value = 4;
        double* bound = &value;
        CDoubleEditItem item("EDT_VALUE", edit, &bound, 0, 20, 1, nullptr, nullptr);
        item.LoadValue();
        item.SetActive(false);
        QCOMPARE(item.GetValue(), kUnset);
        QVERIFY(!item.IsFocused());
        // An inactive item ignores the key, and its StoreValue must write nothing: writing what
        // GetValue returns would replace the 4 with the unset mark.
        Press(item, "9");
        item.StoreValue();
        QCOMPARE(value, 4.0);
        item.SetActive(true);
        // Blanking empties and disables the control but keeps the number, unlike SetActive(false),
        // after which GetValue gives no value. That is why lifting the blank can bring "4.0" back.
        item.SetBlank(true);
        QVERIFY(!edit->isEnabled());
        QCOMPARE(edit->text(), QString());
        QCOMPARE(item.GetValue(), 4.0);
        item.SetBlank(false);
        QCOMPARE(edit->text(), QString("4.0"));
        QVERIFY(item.IsFocused());
        edit->hide();
        QVERIFY(!item.IsFocused());
    }

    // A setting row's number refuses a key that would take it out of its range, and says so
    // where the operator reads the row's hint: the range, in the row's own format. The next key
    // it takes brings the hint back.
    void FloatItemSaysItsRangeWhenItRefusesAKey() {
        auto form = uitest::ShownForm();
        auto* bar = new TStatusBar(2, form.get());
        auto* edit = new QLineEdit(form.get());
        CHintLine hint("HNT_EMPTY", bar);
        float value = 5.0f;
        CFloatEditItem item("EDT_LIMIT", edit, &value, 0.0f, 10.0f, 2, &hint, nullptr);
        item.LoadValue();
        item.BeginEdit();
        QCOMPARE(bar->GetPanelText(1), QString());
        Press(item, "12");
        QCOMPARE(edit->text(), QString("0.12"));
        Press(item, "3");
        QCOMPARE(edit->text(), QString("1.23"));
        // The 4 would make 12.34, above 10, so the text stays at 1.23 and the range goes to panel
        // 1, the one the hint line writes to.
        Press(item, "4");
        QCOMPARE(edit->text(), QString("1.23"));
        QCOMPARE(bar->GetPanelText(1), QString("Range: 0.00 to 10.00"));
        Press(item, "<");
        QCOMPARE(bar->GetPanelText(1), QString());
        hint.SetText("Enter the limit.");
        // Nothing was stored, so loading again gives 5.00 whatever was typed before. BeginEdit
        // then puts the new hint text on the bar.
        item.LoadValue();
        item.BeginEdit();
        // From 5.00 it takes 500 steps of 0.01 to reach 10.00. The other 100 are refused, so the
        // range message is still there after the last one.
        for (int i = 0; i < 600; ++i) {
            item.KeyPress(NKeyCode::Increment);
        }
        QCOMPARE(edit->text(), QString("10.00"));
        QCOMPARE(bar->GetPanelText(1), QString("Enter the limit.  Range: 0.00 to 10.00"));
    }

    void FloatItemWithNegativeEntryTypesNegativeValues() {
        auto form = uitest::ShownForm();
        auto* edit = new QLineEdit(form.get());
        float value = 0.0f;
        CFloatEditItem item("EDT_OFFSET", edit, &value, -10.0f, 10.0f, 2, nullptr, nullptr);
        // The same two flags make a CDoubleEditItem show zero as "+0.00". This item starts at
        // "-0.00" and takes digits as negative until plus/minus is pressed.
        item.SetDisplayFlags(true, false);
        item.LoadValue();
        QCOMPARE(edit->text(), QString("-0.00"));
        item.BeginEdit();
        Press(item, "12");
        QCOMPARE(edit->text(), QString("-0.12"));
        Press(item, "~");
        QCOMPARE(edit->text(), QString("+0.12"));
        item.StoreValue();
        QCOMPARE(value, 0.12f);
        QVERIFY(item.Validate());
        QCOMPARE(item.ClassName(), std::string());
    }
};

class ChoiceItemsTest : public QObject {
    Q_OBJECT

private:
    // The group comes first because members are built in the order of declaration and the entries
    // add themselves to it. The order of a, b and c is also the order in which the items step
    // through them.
    struct Choices {
        CListGroup group;
        CListEntry a{"LST_A", "Alpha", 10, &group, 80, 20};
        CListEntry b{"LST_B", "Beta", 20, &group, 80, 20};
        CListEntry c{"LST_C", "Gamma", 30, &group, 80, 20};
    };

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void ListItemStepsAndWraps_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("forward") << 10 << "+"
                                 << "Beta" << 20;
        QTest::newRow("increment on the last wraps to the first") << 30 << "+"
                                                                  << "Alpha" << 10;
        QTest::newRow("decrement on the first wraps to the last") << 10 << "-"
                                                                  << "Gamma" << 30;
        // Two steps in one row: '~' goes from 10 to 20 and 'P' from 20 to 30.
        QTest::newRow("plus/minus and the touch's plus step forward") << 10 << "~P"
                                                                      << "Gamma" << 30;
        // Without a key the binding still changes from 99 to the unset mark, so it is the load
        // that writes it when no entry has the value.
        QTest::newRow("a value no entry has shows ?") << 99 << ""
                                                      << "?" << NUtils::kUnsetInt;
        QTest::newRow("the first step after ? takes the first entry, also backwards")
            << 99 << "-"
            << "Alpha" << 10;
        QTest::newRow("other keys do nothing") << 20 << "5CE"
                                               << "Beta" << 20;
    }
    void ListItemStepsAndWraps() {
        QFETCH(int, start);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(int, value);
        auto form = uitest::ShownForm();
        auto* edit = new QLineEdit(form.get());
        Choices choices;
        int32_t bound = start;
        int calls = 0;
        CListEditItem item("LST_KIND", edit, &bound, &choices.group, nullptr, nullptr,
                           [&](QWidget*, uint16_t) { ++calls; });
        item.LoadValue();
        Press(item, keys.toStdString());
        QCOMPARE(edit->text(), text);
        // StoreValue is not called: a step writes the new entry's value to the binding at once.
        QCOMPARE(bound, value);
    }

    void StepKeysOnAnEmptyOrUnboundListDoNothing() {
        auto form = uitest::ShownForm();
        auto* edit = new QLineEdit(form.get());
        CListGroup empty;
        int32_t bound = 5;
        CListEditItem item("LST_EMPTY", edit, &bound, &empty, nullptr, nullptr);
        item.LoadValue();
        // The load has already replaced the 5 by the unset mark, as an empty group has no entry
        // for it. The step keys then find nothing to step to and must leave it so.
        Press(item, "+-~");
        QCOMPARE(bound, NUtils::kUnsetInt);
        Choices choices;
        int32_t* nowhere = nullptr;
        // The pointer exists but points nowhere. The hand-set "x" shows that the keys neither
        // write through it nor touch the text.
        CListEditItem unbound("LST_UNBOUND", edit, &nowhere, &choices.group, nullptr, nullptr);
        edit->setText("x");
        Press(unbound, "+-");
        QCOMPARE(edit->text(), QString("x"));
        QComboBox* box = new QComboBox(form.get());
        CComboBoxItem combo("CBX_EMPTY", box, &bound, &empty, nullptr, nullptr);
        // A combo box item is filled by SetListGroup, which also shows the bound value. That is
        // why the combo tests call it and not LoadValue.
        combo.SetListGroup(&empty);
        Press(combo, "+-");
        QCOMPARE(bound, NUtils::kUnsetInt);
    }

    void ListItemOfOneEntryAndInactiveItem() {
        auto form = uitest::ShownForm();
        auto* edit = new QLineEdit(form.get());
        CListGroup one;
        CListEntry only("LST_ONLY", "Only", 4, &one, 80, 20);
        int32_t bound = 4;
        CListEditItem item("LST_ONE", edit, &bound, &one, nullptr, nullptr);
        item.LoadValue();
        // With one entry, the steps in both directions wrap round to the entry itself.
        Press(item, "++-");
        QCOMPARE(bound, 4);
        item.SetActive(false);
        QCOMPARE(item.GetValue(), NUtils::kUnsetInt);
        int32_t right = 4;
        int32_t left = 4;
        CListEditItem eyes("LST_EYES", edit, &right, &left, &one, nullptr, nullptr);
        CListEditItem none("LST_NONE", edit, &bound, &one, nullptr, nullptr);
        none.SetEye('L');
        QCOMPARE(bound, 4);
    }

    // A reload shows the job's values without writing them back, as a cycle's tool-path thread
    // may read the job meanwhile: the values lie on a read-only page, where a write would stop
    // the test.
    void AReloadLeavesTheJobsValuesUntouched() {
        auto form = uitest::ShownForm();
        auto* edit = new QLineEdit(form.get());
        auto* box = new QComboBox(form.get());
        Choices choices;
        const auto pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        // Protection works on whole pages, so the values get a page of their own; next to other
        // data, unrelated writes would stop the test too.
        void* page =
            mmap(nullptr, pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        QVERIFY(page != MAP_FAILED);
        auto* values = static_cast<int32_t*>(page);
        values[0] = 20;
        // Both values are ones a load has no need to change: 20 belongs to an entry, and this one
        // is unset already. A number without an entry, like the 99 above, would be replaced by the
        // unset mark.
        values[1] = NUtils::kUnsetInt;
        // The page is locked before the items are built, so their constructors are held to the
        // same rule as the loads.
        QCOMPARE(mprotect(page, pageSize, PROT_READ), 0);
        {
            // The inner block ends the items' lives before munmap takes away the page they are
            // bound to.
            CListEditItem chosen("LST_CHOSEN", edit, &values[0], &choices.group, nullptr, nullptr);
            CListEditItem unset("LST_UNSET", edit, &values[1], &choices.group, nullptr, nullptr);
            CComboBoxItem combo("CBX_CHOSEN", box, &values[0], &choices.group, nullptr, nullptr);
            chosen.LoadValue();
            QCOMPARE(chosen.GetValue(), 20);
            unset.LoadValue();
            QCOMPARE(edit->text(), QString("?"));
            combo.SetListGroup(&choices.group);
            QCOMPARE(box->currentText(), QString("Beta"));
        }
        munmap(page, pageSize);
    }

    void ComboShowsAQuestionMarkThatNeverAccumulates() {
        auto form = uitest::ShownForm();
        auto* box = new QComboBox(form.get());
        Choices choices;
        int32_t bound = 77;
        CComboBoxItem item("CBX_KIND", box, &bound, &choices.group, nullptr, nullptr);
        item.SetListGroup(&choices.group);
        // Three entries and the question mark, which is added because no entry has 77.
        QCOMPARE(box->count(), 4);
        QCOMPARE(box->currentText(), QString("?"));
        QCOMPARE(bound, NUtils::kUnsetInt);
        item.SetValue(66);
        QCOMPARE(box->count(), 4);
        // The first step away from "?" takes the first entry, also backwards, and removes the
        // question mark from the list.
        Press(item, "-");
        QCOMPARE(box->count(), 3);
        QCOMPARE(box->currentText(), QString("Alpha"));
        QCOMPARE(bound, 10);
        // The index is set on the widget itself, past the item. After KeyPress(0), and after
        // Toggle below, the binding must hold the entry the box now shows; index 2 is Gamma with
        // 30.
        box->setCurrentIndex(2);
        item.KeyPress(0);
        QCOMPARE(bound, 30);
        box->setCurrentIndex(1);
        item.Toggle();
        QCOMPARE(bound, 20);
    }

    void EntryAddedTwiceIsOfferedTwice() {
        auto form = uitest::ShownForm();
        auto* box = new QComboBox(form.get());
        Choices choices;
        // The entry joined the group when it was built, so the group now lists Alpha, Beta, Gamma,
        // Alpha. The bound 10 has an entry, so the count of 4 includes no question mark.
        choices.group.Add(&choices.a);
        int32_t bound = 10;
        CComboBoxItem item("CBX_TWICE", box, &bound, &choices.group, nullptr, nullptr);
        item.SetListGroup(&choices.group);
        QCOMPARE(box->count(), 4);
        QCOMPARE(box->itemText(3), QString("Alpha"));
        // An entry may be built without a group.
        CListEntry loose("LST_LOOSE", "", 1, nullptr, 10, 10);
        QCOMPARE(loose.GetText(), QString());
    }

    void CheckItemTogglesOnStepKeysAndTheTouch_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("checked");
        QTest::newRow("the touch's plus") << "P" << true;
        QTest::newRow("increment") << "+" << true;
        QTest::newRow("decrement") << "-" << true;
        QTest::newRow("plus/minus twice") << "~~" << false;
        QTest::newRow("clear changes nothing") << "C" << false;
        QTest::newRow("digits change nothing") << "15" << false;
    }
    void CheckItemTogglesOnStepKeysAndTheTouch() {
        QFETCH(QString, keys);
        QFETCH(bool, checked);
        auto form = uitest::ShownForm();
        auto* box = new QCheckBox("Polish", form.get());
        int32_t flag = 0;
        std::vector<uint16_t> calls;
        CCheckEditItem item("CHK_POLISH", box, &flag, nullptr, nullptr,
                            [&](QWidget*, uint16_t key) { calls.push_back(key); });
        item.LoadValue();
        calls.clear();
        Press(item, keys.toStdString());
        QCOMPARE(box->isChecked(), checked);
        // Keys that leave the box as it is are reported too: "15" gives two callbacks and no tick.
        QCOMPARE(calls.size(), static_cast<size_t>(keys.size()));
        item.StoreValue();
        QCOMPARE(flag, checked ? 1 : 0);
    }

    void CheckItemBindings() {
        auto form = uitest::ShownForm();
        auto* box = new QCheckBox("Polish", form.get());
        // A number other than 0 counts as ticked, but storing writes plain 1, so the original 2 is
        // not kept.
        int32_t two = 2;
        CCheckEditItem flagItem("CHK_FLAG", box, &two, nullptr, nullptr);
        flagItem.LoadValue();
        QVERIFY(box->isChecked());
        flagItem.StoreValue();
        QCOMPARE(two, 1);

        NBoolParam right;
        right.Init(true, "Right");
        NBoolParam left;
        left.Init(false, "Left");
        CCheckEditItem pair("CHK_PAIR", box, &right, &left, nullptr, nullptr);
        pair.LoadValue();
        Press(pair, "P");
        // A toggle reaches a bound NBoolParam at once, without StoreValue.
        QCOMPARE(right.GetValue(), false);
        pair.SetCopyToOtherEye(true);
        pair.SetEye('L');
        QCOMPARE(left.GetValue(), false);
        // Copying is on, yet the right eye stays false: the other eye is written when the eye
        // changes, not when the box is toggled.
        Press(pair, "P");
        QCOMPARE(left.GetValue(), true);
        QCOMPARE(right.GetValue(), false);

        NIntParam integer;
        integer.Init(5, 0, 10, "Integer", false);
        NIntParam* pointer = &integer;
        CCheckEditItem byInt("CHK_INT", box, &pointer, nullptr, nullptr);
        byInt.LoadValue();
        QVERIFY(box->isChecked());
        Press(byInt, "P");
        byInt.StoreValue();
        QCOMPARE(integer.GetValue(), 0);
    }

    void CheckItemHighlightIsTheStylesYellow() {
        auto form = uitest::ShownForm();
        auto* box = new QCheckBox("Polish", form.get());
        // A fixed geometry gives the pictures the same size, so that the last one can be compared
        // with the first as a whole.
        box->setGeometry(10, 10, 120, 24);
        int32_t flag = 0;
        CCheckEditItem item("CHK_POLISH", box, &flag, nullptr, nullptr);
        const QImage before = box->grab().toImage();
        item.BeginEdit();
        QVERIFY(item.IsHighlighted());
        const QImage lit = box->grab().toImage();
        int yellow = 0;
        for (int y = 0; y < lit.height(); ++y) {
            for (int x = 0; x < lit.width(); ++x) {
                const QColor c = lit.pixelColor(x, y);
                // Strong red and green with little blue counts as yellow. The limits leave room
                // for shades blended at the edges.
                yellow += c.red() > 200 && c.green() > 200 && c.blue() < 80 ? 1 : 0;
            }
        }
        QVERIFY2(yellow > 20, "the inside of the box is drawn yellow");
        item.Validate();
        QVERIFY(!item.IsHighlighted());
        // The whole picture must match, so ending the highlight has to restore the drawing exactly
        // and leave no trace around the box.
        QCOMPARE(box->grab().toImage(), before);
    }
};

class TextItemsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { NUtils::NClock::SetSpeed(1.0); }

    // The numbers are key codes. Here 46 is clear, not the ASCII period, so a period arrives as
    // 110. In turn the keyboard's n and o come as 1110 and 1111, 1000 above their ASCII codes, as
    // 111 is the help key.
    void NameItemKeySequences_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<std::vector<int>>("keys");
        QTest::addColumn<QString>("text");
        QTest::newRow("typing begins with clear and stops at the maximum")
            << "abc" << std::vector<int>{46, 49, 50, 51, 52, 53, 54, 55} << "123456";
        QTest::newRow("a letter before clear is dropped")
            << "ab" << std::vector<int>{88, 46, 88} << "X";
        QTest::newRow("the keyboard's o while typing, help does not type")
            << "" << std::vector<int>{46, 1111, 1079, 1110, 1078, 111} << "oOnN";
        QTest::newRow("plus/minus types m, the keyboard's period a point")
            << "" << std::vector<int>{46, 109, 110, 107} << "m.k";
        QTest::newRow("back on an empty text") << "" << std::vector<int>{46, 8, 8} << "";
        QTest::newRow("exit restores the text from before the clear")
            << "keep" << std::vector<int>{46, 49, 27} << "keep";
        QTest::newRow("enter ends the typing") << "" << std::vector<int>{46, 49, 13, 50} << "1";
        QTest::newRow("space, dash and other codes")
            << "" << std::vector<int>{46, 32, 45, 186, 200} << " -";
    }
    void NameItemKeySequences() {
        QFETCH(QString, start);
        QFETCH(std::vector<int>, keys);
        QFETCH(QString, text);
        uitest::ScriptedBoxes boxes;
        auto form = uitest::ShownForm();
        auto* edit = new QLineEdit(form.get());
        // Six characters, the item's maximum, and the closing null.
        char buffer[7] = {};
        CHelpBox help("HLP_NAME");
        help.SetTexts("Help", "Type a name.");
        CNameEditItem item("EDT_PASSWORD", edit, buffer, 6, nullptr, &help);
        // The start text is given to the item directly, as the bound buffer is still empty;
        // loading would show nothing.
        item.SetText(start.toStdString());
        item.BeginEdit();
        for (int k : keys) {
            item.KeyPress(static_cast<uint16_t>(k));
        }
        QCOMPARE(edit->text(), text);
        item.StoreValue();
        QCOMPARE(QString(buffer), text);
        // The help key types nothing but opens the help box once, so the number of boxes depends
        // on whether the row contains 111.
        const bool helped = std::find(keys.begin(), keys.end(), 111) != keys.end();
        QCOMPARE(boxes.Shown().size(), size_t{helped ? 1u : 0u});
    }

    void NameItemWritesAParameterOnlyWhenStored() {
        auto form = uitest::ShownForm();
        auto* edit = new QLineEdit(form.get());
        NStringParam name;
        name.Init("CR39", "Name");
        NStringParam* pointer = &name;
        std::vector<uint16_t> calls;
        CNameEditItem item("EDT_MATERIAL_NAME", edit, &pointer, 10, nullptr, nullptr,
                           [&](QWidget*, uint16_t key) { calls.push_back(key); });
        item.LoadValue();
        QCOMPARE(edit->text(), QString("CR39"));
        item.BeginEdit();
        calls.clear();
        for (int k : {46, 80, 1111, 110, 76}) {
            item.KeyPress(static_cast<uint16_t>(k));
        }
        QCOMPARE(name.GetValue(), std::string("CR39"));
        // The callback gets a translated code: the period's 110 is reported as 46 and the
        // keyboard's o, 1111, as 0. Both still type their character, as the stored "Po.L" shows.
        QCOMPARE(calls, (std::vector<uint16_t>{46, 80, 0, 46, 76}));
        item.StoreValue();
        QCOMPARE(name.GetValue(), std::string("Po.L"));
    }

    void AddressAndJobNumberReplaceTheOldTextFromTheFirstKey() {
        auto form = uitest::ShownForm();
        auto* edit = uitest::Shown(new QLineEdit(form.get()));
        edit->setEnabled(false);
        char address[17] = "10.0.0.1";
        char* pointer = address;
        CIPAddress ip("EDT_IP_ADDRESS", edit, &pointer, 16, nullptr, nullptr);
        ip.LoadValue();
        ip.BeginEdit();
        // No clear comes first: the 1 itself replaces the old address. The codes 109, 110 and 190
        // all type a point here, and 107 types nothing.
        for (int k : {49, 57, 50, 109, 49, 110, 190, 107}) {
            ip.KeyPress(static_cast<uint16_t>(k));
        }
        QCOMPARE(edit->text(), QString("192.1.."));
        ip.KeyPress(27);
        QCOMPARE(edit->text(), QString("10.0.0.1"));
        QVERIFY2(ip.IsFocused(), "the address takes the focus even when disabled");

        char number[21] = "A100";
        CJobNumber job("EDT_JOB_NUMBER", edit, number, 20, nullptr, nullptr);
        job.LoadValue();
        job.BeginEdit();
        // The same codes mean other things in a job number: of 107, 109, 110 and 190 only two type
        // a character, giving "n." between the 7 and the A.
        for (int k : {55, 107, 109, 110, 190, 65}) {
            job.KeyPress(static_cast<uint16_t>(k));
        }
        QCOMPARE(edit->text(), QString("7n.A"));
        // Storing leaves the buffer as it was. The new number stands in the field only.
        job.StoreValue();
        QCOMPARE(QString(number), QString("A100"));
    }

    void MessageBoxesShowTheirTranslationOrTheEnglish() {
        uitest::ScriptedBoxes boxes;
        CMsgBox box("MSG_NO_FILE");
        box.SetSection("Job Screen");
        box.SetTexts("No File", "No file selected.\nSelect one.");
        box.ShowDefault();
        QCOMPARE(boxes.Shown().back().flags, 0u);
        box.Translate([](const std::string& section, const std::string& key) {
            // A translation holds the title in its first line and the text after it. This one has
            // no text after the line break, so it is refused as a whole and the English title
            // stays.
            return section == "Job Screen" && key == "MSG_NO_FILE" ? "Kein\n" : "";
        });
        QCOMPARE(box.GetTitle(), QString("No File"));
        box.Translate([](const std::string&, const std::string&) {
            // The escapes are the UTF-8 bytes of one umlaut. A hex escape runs on through any hex
            // digits behind it; here the h ends it.
            return std::string("Keine Datei\nKeine Datei gew\xc3\xa4hlt.\nW\xc3\xa4hlen.");
        });
        QCOMPARE(box.GetTitle(), QString("Keine Datei"));
        QCOMPARE(box.GetText(), QString::fromUtf8("Keine Datei gew\xc3\xa4hlt.\nW\xc3\xa4hlen."));
        box.Show(NMessageBox::kYesNo);
        QCOMPARE(boxes.Shown().back().caption, std::string("Keine Datei"));
        // An empty lookup changes nothing, so the earlier translation stays.
        box.Translate(TLookup());
        QCOMPARE(box.GetTitle(), QString("Keine Datei"));
    }

    void HintLineShowsItsTextWhenItsItemBeginsEditing() {
        auto form = uitest::ShownForm();
        auto* bar = new TStatusBar(2, form.get());
        auto* edit = new QLineEdit(form.get());
        CHintLine hint("HNT_DEPTH", bar);
        hint.SetText("Enter the depth.");
        double value = 1;
        double* bound = &value;
        CDoubleEditItem item("EDT_DEPTH", edit, &bound, 0, 5, 1, &hint, nullptr);
        item.BeginEdit();
        QCOMPARE(bar->GetPanelText(1), QString("Enter the depth."));
        // Translating does not touch the status bar. The new text appears the next time the item
        // begins editing.
        hint.Translate([](const std::string&, const std::string&) { return "Tiefe."; });
        QCOMPARE(bar->GetPanelText(1), QString("Enter the depth."));
        item.BeginEdit();
        QCOMPARE(bar->GetPanelText(1), QString("Tiefe."));
    }
};

// The classes use Q_OBJECT inside a .cpp file, so the moc output has to be included here, after
// their definitions.
TARVO_QT_TEST(NumberItemsTest)
TARVO_QT_TEST(ChoiceItemsTest)
TARVO_QT_TEST(TextItemsTest)

#include "ItemsTest.moc"
