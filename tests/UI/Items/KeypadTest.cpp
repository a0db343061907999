// The keypad posts its codes to the widget that holds it, asking the access lock first for the
// keys that change a value; the keyboard frame's buttons map to their codes.

#include <QPushButton>
#include <QtTest>
#include <filesystem>

#include "PasswordScript.h"
#include "Qt/QtTestMain.h"
#include "UI/Items/KeyboardUnit.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Settings/Setup.h"
#include "UiTestSupport.h"
#include "src/utils/core/NClock.h"
#include "support/TempDir.h"

// These tests drive the on-screen keypad and keyboard frames by clicks, by mouse events with set
// times and by direct HandleKey calls. A KeyRecorder on the holding form collects what the keypad
// posts, and Take hands over the codes so far and empties the record, so each Take covers just the
// steps since the last one. A keypad built with a null lock posts value keys unasked; the lock
// test passes a real TPasswordForm instead. Keyboard buttons are checked through the static
// CodeOf, without a recorder.
class KeypadTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and before every data row, so each one starts
    // at normal clock speed whatever ran before it.
    void init() { NUtils::NClock::SetSpeed(1.0); }

    void EachKeyPostsItsCode() {
        auto form = uitest::ShownForm();
        TKeypadFrame keypad(form.get(), nullptr);
        uitest::KeyRecorder keys(form.get());
        // Nineteen codes, as many as the keypad has buttons. The comparison after the loop takes
        // the whole sequence at once, so a missing, doubled or reordered post fails it.
        const std::vector<int> codes = {55, 56, 57, 52, 53,  54, 49, 50, 51, 37,
                                        48, 39, 27, 46, 109, 13, 38, 40, 111};
        for (int code : codes) {
            QPushButton* key = keypad.Key(static_cast<uint16_t>(code));
            QVERIFY(key != nullptr);
            key->click();
        }
        QCOMPARE(keys.Take(), codes);
        QCOMPARE(keypad.Key(55)->geometry(), QRect(0, 0, 60, 34));
        // This key closes the bottom right corner: 198 + 126 = 324 and 138 + 34 = 172, which is
        // exactly the frame size checked next.
        QCOMPARE(keypad.Key(13)->geometry(), QRect(198, 138, 126, 34));
        QCOMPARE(keypad.size(), QSize(324, 172));
    }

    // A touch on a key carries the time of its press, as a physical key carries its own: a busy
    // screen that takes two touches together still sees them a hand's time apart. A click
    // without a press (and the next one after a touch) carries none.
    void ATouchCarriesTheTimeOfItsPress() {
        auto form = uitest::ShownForm();
        TKeypadFrame keypad(form.get(), nullptr);
        uitest::KeyRecorder keys(form.get());
        // Sends a press and a release at the middle of the key, so that the button counts them as
        // a click. sendEvent delivers at once and the timestamps are set by hand, so the times
        // don't depend on how fast the test runs.
        const auto touch = [](QPushButton* key, uint32_t ms) {
            const QPointF at(key->width() / 2.0, key->height() / 2.0);
            const QPointF global = key->mapToGlobal(at);
            QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            press.setTimestamp(ms);
            QApplication::sendEvent(key, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            // The release comes 40 ms after the press, so that 5000 in the result can only be the
            // press time; the release time would be 5040.
            release.setTimestamp(ms + 40);
            QApplication::sendEvent(key, &release);
        };
        touch(keypad.Key(53), 5000);
        touch(keypad.Key(49), 5150);
        // click() makes no mouse press, so this post must carry 0 and not the 5150 left over from
        // the touch just before on the same key.
        keypad.Key(49)->click();
        QCOMPARE(keys.Take(), (std::vector<int>{53, 49, 49}));
        QCOMPARE(keys.pressedMs, (std::vector<uint32_t>{5000, 5150, 0}));
    }

    void PhysicalKeysActAsTheirKeypadKeys_data() {
        QTest::addColumn<int>("code");
        // The codes expected on the form; an empty list means the key is swallowed. Numeric pad
        // digits are moved down by 48, so 103 becomes 55 and 96 becomes 48, the codes the
        // on-screen digits post.
        QTest::addColumn<std::vector<int>>("posted");
        QTest::newRow("numeric pad 7") << 103 << std::vector<int>{55};
        QTest::newRow("numeric pad 0") << 96 << std::vector<int>{48};
        QTest::newRow("main keyboard minus") << 189 << std::vector<int>{109};
        QTest::newRow("numeric pad minus") << 109 << std::vector<int>{109};
        QTest::newRow("slash") << 191 << std::vector<int>{111};
        QTest::newRow("enter") << 13 << std::vector<int>{13};
        QTest::newRow("arrow up") << 38 << std::vector<int>{38};
        QTest::newRow("delete") << 46 << std::vector<int>{46};
        QTest::newRow("a letter") << 65 << std::vector<int>{65};
        QTest::newRow("a space") << 32 << std::vector<int>{32};
        QTest::newRow("punctuation") << 186 << std::vector<int>{};
        QTest::newRow("numeric pad plus lies among the letter codes")
            << 107 << std::vector<int>{107};
    }
    void PhysicalKeysActAsTheirKeypadKeys() {
        QFETCH(int, code);
        QFETCH(std::vector<int>, posted);
        auto form = uitest::ShownForm();
        TKeypadFrame keypad(form.get(), nullptr);
        uitest::KeyRecorder keys(form.get());
        // The key goes straight into HandleKey and the keypad has no lock, so a row tests the
        // mapping alone.
        keypad.HandleKey(code);
        QCOMPARE(keys.Take(), posted);
    }

    void LockedScreenDropsValueKeysAndPassesTheOthers() {
        testsupport::TempDir dir;
        std::filesystem::create_directories(dir / "setup");
        NSetup setup;
        setup.SetDataFolder(dir.Path());
        setup.Load();
        TPasswordForm lock(setup, nullptr);
        uitest::PasswordScript script(lock);
        auto form = uitest::ShownForm();
        // From here the lock stands over the form, with ProtectSetup as the setting it goes by.
        // The keypad gets the same lock, so both must refer to one object that outlives the
        // keypad.
        lock.Guard(form.get(), &NSetup::ProtectSetup);
        TKeypadFrame keypad(form.get(), &lock);
        uitest::KeyRecorder keys(form.get());
        // A digit changes a value, so the password form comes up once; no password is entered and
        // the digit is dropped.
        keypad.Key(55)->click();
        QCOMPARE(script.GetShownCount(), 1);
        QCOMPARE(keys.Take(), std::vector<int>{});
        for (int code : {27, 13, 111, 38, 40}) {
            keypad.Key(static_cast<uint16_t>(code))->click();
        }
        QCOMPARE(keys.Take(), (std::vector<int>{27, 13, 111, 38, 40}));
        // Still 1: the five keys above went through without the lock being asked again.
        QCOMPARE(script.GetShownCount(), 1);
        // This code posts nothing even on an open screen, yet it brings up the password form. The
        // lock is therefore asked before the code is mapped.
        keypad.HandleKey(186);
        QCOMPARE(script.GetShownCount(), 2);
        QCOMPARE(keys.Take(), std::vector<int>{});
        script.Type("640158");
        // With the password supplied, a value key reaches the form, which shows that the lock and
        // not the keypad held back the digit above.
        keypad.Key(46)->click();
        QCOMPARE(keys.Take(), std::vector<int>{46});
    }

    void PlusMinusKeyShowsThePeriodOnRequest() {
        CLanguage language;
        language.SetLanguageSource([] { return 0; });
        auto form = uitest::ShownForm();
        TKeypadFrame keypad(form.get(), nullptr);
        uitest::KeyRecorder keys(form.get());
        keypad.TranslateTexts(&language);
        QPushButton* key = keypad.Key(109);
        QCOMPARE(key->text(), QString("+/-"));
        keypad.SwapKeyCaptions(true);
        QCOMPARE(key->text(), QString("."));
        // Translating again must not undo the swap: a language change while the period is shown
        // keeps the period.
        keypad.TranslateTexts(&language);
        QCOMPARE(key->text(), QString("."));
        key->click();
        // The caption is display only. The key posts 109 under either caption, and the receiver
        // has to know which meaning applies.
        QCOMPARE(keys.Take(), std::vector<int>{109});
        keypad.SwapKeyCaptions(false);
        QCOMPARE(key->text(), QString("+/-"));
        QCOMPARE(keypad.font().pointSize(), 12);
    }

    void EnableKeysCoversEveryKey() {
        auto form = uitest::ShownForm();
        TKeypadFrame keypad(form.get(), nullptr);
        keypad.EnableKeys(false);
        const auto keys = keypad.findChildren<QPushButton*>();
        // Without this count the loop below would pass on an empty list. The buttons are searched
        // as children rather than by code, so one without a code would be covered too.
        QCOMPARE(keys.size(), 19);
        for (QPushButton* key : keys) {
            QVERIFY(!key->isEnabled());
        }
    }

    void KeyboardButtonsMapToTheirCodes_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("code");
        QTest::newRow("digit") << "Button7" << false << 55;
        QTest::newRow("upper letter") << "ButtonQ" << true << 81;
        QTest::newRow("lower letter") << "ButtonQ" << false << 113;
        // N and O map to their letter code plus 1000: 'n' is 110, which the period button already
        // uses, so it becomes 1110, and 'N' (78) becomes 1078. The other letters keep their plain
        // code, as Q shows with 81 and 113.
        QTest::newRow("upper N") << "ButtonN" << true << 1078;
        QTest::newRow("lower n") << "ButtonN" << false << 1110;
        QTest::newRow("upper O") << "ButtonO" << true << 1079;
        QTest::newRow("lower o") << "ButtonO" << false << 1111;
        QTest::newRow("enter") << "ButtonEnter" << false << 13;
        QTest::newRow("cancel") << "ButtonCancel" << false << 27;
        QTest::newRow("back") << "ButtonBack" << false << 8;
        QTest::newRow("space") << "ButtonSpace" << false << 32;
        QTest::newRow("dash") << "ButtonDash" << false << 45;
        QTest::newRow("period") << "ButtonPeriod" << false << 110;
        QTest::newRow("caps") << "ButtonCaps" << false << TKeyboardfFrame::kCaps;
    }
    void KeyboardButtonsMapToTheirCodes() {
        QFETCH(QString, button);
        QFETCH(bool, shift);
        QFETCH(int, code);
        auto form = uitest::ShownForm();
        TKeyboardfFrame keyboard(form.get());
        QCOMPARE(keyboard.GetButtons().size(), size_t{43});
        // CodeOf needs just the button and the shift state. The Latin-1 copy of the name lives
        // until the end of the full expression, so the pointer stays valid during the lookup.
        QCOMPARE(TKeyboardfFrame::CodeOf(keyboard.Button(button.toLatin1().constData()), shift),
                 code);
        keyboard.ShowLetters(false);
        QCOMPARE(keyboard.Button("ButtonQ")->text(), QString("q"));
        QCOMPARE(keyboard.Button("ButtonEnter")->geometry(), QRect(472, 100, 61, 69));
    }
};

// A Q_OBJECT class defined in a .cpp file needs its moc output included in that same file, after
// the class; without the include below, the test does not link.
TARVO_QT_TEST(KeypadTest)

#include "KeypadTest.moc"
