/*
 * Builds the numeric keypad and brings touches and physical keys together into one stream of
 * posted key codes. A touch goes from the event filter, which notes its time, to the key's click
 * handler and on to Press; a physical key goes through TakeKeyPress and HandleKey, which folds
 * equivalent codes together before most of them reach Press. Press asks the access lock where
 * needed and posts to the parent widget. Separate caption items sit on the buttons for
 * translation, after which the captions are fitted to their keys again.
 */
#include "UI/Items/KeypadUnit.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <map>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/KeyEvents.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/PasswordUnit.h"

namespace {

constexpr int kKeyWidth = 60;
constexpr int kKeyHeight = 34;
// The property where a key keeps the time of its last press (ms; 0: none since its last click).
constexpr const char* kPressedMs = "pressedMs";

// The codes that change a value: these ask the access lock first.
// The field keys' caption font, beside their arrows.
QFont SmallCaptionFont() {
    QFont small("Tahoma");
    small.setPixelSize(11);
    return small;
}

// The shrinking of captions stops here even if the text is still too wide; only then does the icon
// give way.
constexpr int kSmallestCaptionPixels = 8;
constexpr int kIconPixels = 16;
constexpr int kSmallIconPixels = 10;

// The room a key gives its caption: inside its margins and frame, beside its icon.
int CaptionRoom(const QPushButton& key) {
    const QStyle* style = key.style();
    const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &key);
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &key);
    int room = key.width() - 2 * margin - 2 * frame;
    if (!key.icon().isNull()) {
        // The 4 pixels are a gap between icon and text, so a 16-pixel icon costs the caption 20
        // pixels.
        room -= key.iconSize().width() + 4;
    }
    return room;
}

bool CaptionFits(const QPushButton& key) {
    const QFontMetrics metrics(key.font());
    // The huge rectangle sets no limit of its own, so the result is the width the caption really
    // needs in the key's current font.
    return metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft, key.text()).width() <=
           CaptionRoom(key);
}

// Enter, Exit, Help and the field keys are left out, so a user can still move about and leave a
// locked screen. Letters and blanks are not covered here either; HandleKey asks for those itself.
bool AsksTheLock(uint16_t code) {
    return (code >= NKeyCode::Digit0 && code <= NKeyCode::Digit9) || code == NKeyCode::Decrement ||
           code == NKeyCode::Increment || code == NKeyCode::Clear || code == NKeyCode::PlusMinus;
}

}  // namespace

TKeypadFrame::TKeypadFrame(QWidget* parent, TPasswordForm* accessLock)
    : QFrame(parent), mAccessLock(accessLock) {
    setObjectName("Keypad");
    setFixedSize(kWidth, kHeight);
    const int rows[4] = {0, 46, 92, 138};
    const int columns[3] = {0, 66, 132};
    const int digits[3][3] = {{7, 8, 9}, {4, 5, 6}, {1, 2, 3}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const int d = digits[r][c];
            // Row 1, column 2 holds 6: it lands at 132, 46 and posts 48 + 6 = 54.
            AddKey(("Key" + std::to_string(d)).c_str(), QString::number(d), columns[c], rows[r],
                   kKeyWidth, static_cast<uint16_t>(NKeyCode::Digit0 + d));
        }
    }
    QPushButton* dec = AddKey("KeyDec", QString(), 0, 138, kKeyWidth, NKeyCode::Decrement);
    dec->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    AddKey("Key0", "0", 66, 138, kKeyWidth, NKeyCode::Digit0);
    QPushButton* inc = AddKey("KeyInc", QString(), 132, 138, kKeyWidth, NKeyCode::Increment);
    inc->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    QPushButton* exit = AddKey("KeyExit", "Exit", 198, 0, kKeyWidth, NKeyCode::Exit);
    QPushButton* clear = AddKey("KeyClear", "Clear", 198, 46, kKeyWidth, NKeyCode::Clear);
    QPushButton* plusMinus = AddKey("KeyPlusMinus", "+/-", 198, 92, kKeyWidth, NKeyCode::PlusMinus);
    QPushButton* enter = AddKey("KeyEnter", "Enter", 198, 138, 126, NKeyCode::Enter);
    QPushButton* up = AddKey("KeyFieldUp", "Field", 264, 0, kKeyWidth, NKeyCode::FieldUp);
    QPushButton* down = AddKey("KeyFieldDown", "Field", 264, 46, kKeyWidth, NKeyCode::FieldDown);
    QPushButton* help = AddKey("KeyHelp", "Help", 264, 92, kKeyWidth, NKeyCode::Help);
    for (QPushButton* field : {up, down}) {
        // FitKeyCaptions reads this mark to put these keys back to the small font before it fits
        // them.
        field->setProperty("smallCaption", true);
        field->setFont(SmallCaptionFont());
    }
    up->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    down->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));

    for (int d = 0; d <= 9; ++d) {
        // Key finds a button by the code AddKey stored on it, so all ten digit keys must exist
        // before this loop.
        mItems.push_back(new CButtonItem("BTN_" + std::to_string(d),
                                         Key(static_cast<uint16_t>(NKeyCode::Digit0 + d)),
                                         QString::number(d)));
    }
    mItems.push_back(new CBitBtnItem("BTN_EXIT", exit, "Exit"));
    mItems.push_back(new CBitBtnItem("BTN_CLEAR", clear, "Clear"));
    // This item and the plus/minus item share one button; SwapKeyCaptions gives them opposite
    // states so that they do not both claim its caption.
    mPeriodItem = new CBitBtnItem("BTN_PERIOD", plusMinus, ".");
    mItems.push_back(mPeriodItem);
    mPlusMinusItem = new CBitBtnItem("BTN_PLUS_MINUS", plusMinus, "+/-");
    mItems.push_back(mPlusMinusItem);
    mItems.push_back(new CBitBtnItem("BTN_ENTER", enter, "Enter"));
    mItems.push_back(new CBitBtnItem("BTN_FIELD_UP", up, "Field"));
    mItems.push_back(new CBitBtnItem("BTN_FIELD_DOWN", down, "Field"));
    mItems.push_back(new CBitBtnItem("BTN_HELP", help, "Help"));
    // The section must be the one TranslateTexts and ExportKeypadTexts pass along with these
    // items.
    for (CTextItem* item : mItems) {
        item->SetSection(kSection);
    }
}

TKeypadFrame::~TKeypadFrame() {
    // The items are deleted here while their buttons still exist, since Qt deletes the child
    // buttons only later, in the base class destructor. The period and plus/minus pointers refer
    // to entries of this list and need no delete of their own.
    for (CTextItem*& item : mItems) {
        delete item;
        item = nullptr;
    }
}

QPushButton* TKeypadFrame::AddKey(const char* name, const QString& caption, int left, int top,
                                  int width, uint16_t code) {
    auto* key = new QPushButton(caption, this);
    key->setObjectName(name);
    key->setGeometry(left, top, width, kKeyHeight);
    // A touch must not take the focus away from the item the key is meant for.
    key->setFocusPolicy(Qt::NoFocus);
    key->setProperty("keyCode", static_cast<int>(code));
    key->installEventFilter(this);
    // A touch carries the time it was pressed, as a physical key does: a busy screen that takes
    // two touches together still sees them a hand's time apart, not as a scanner's burst. A
    // click without a press of its own (a program's) carries none.
    connect(key, &QPushButton::clicked, this, [this, key, code] {
        const uint32_t pressedMs = key->property(kPressedMs).toUInt();
        // The time is used up by one click, so a later click made by the program cannot pick up an
        // old press.
        key->setProperty(kPressedMs, 0U);
        Press(code, pressedMs);
    });
    return key;
}

bool TKeypadFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchBegin) {
        // Both event types are input events, which makes the cast valid. The time is kept in 32
        // bits, so it starts again from 0 after about 49.7 days.
        watched->setProperty(kPressedMs,
                             static_cast<unsigned>(static_cast<QInputEvent*>(event)->timestamp()));
    }
    // The event is only observed: it goes on to the button, which still produces its click.
    return QFrame::eventFilter(watched, event);
}

// The result is null for a code that no button carries, such as Period, because the plus/minus key
// is stored under 109 whichever caption it shows.
QPushButton* TKeypadFrame::Key(uint16_t code) const {
    for (QPushButton* key : findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (key->property("keyCode").toInt() == code) {
            return key;
        }
    }
    return nullptr;
}

QObject* TKeypadFrame::Owner() const {
    return window();
}

// A refused key is dropped without a trace for the screen. An accepted one is only queued, so the
// screen has not yet acted on it when this returns.
void TKeypadFrame::Press(uint16_t code, uint32_t pressedMs) {
    if (AsksTheLock(code) && !PassesLock()) {
        return;
    }
    PostKeyCode(parentWidget(), code, pressedMs);
}

bool TKeypadFrame::PassesLock() {
    return mAccessLock == nullptr || mAccessLock->CheckAccess(Owner(), false);
}

void TKeypadFrame::TakeKeyPress(QKeyEvent& event) {
    // The modifier tells the pad from the main row: a pad 5 becomes 101 here, and HandleKey turns
    // it into 53, the same as a touch on the 5 key.
    const int code = KeyCodeOfQtKey(event.key(), (event.modifiers() & Qt::KeypadModifier) != 0);
    if (code >= 0) {
        HandleKey(code, static_cast<uint32_t>(event.timestamp()));
    }
    // Accepted even when the key has no code, so that Qt does not pass it on to the parent widget.
    event.accept();
}

void TKeypadFrame::HandleKey(int code, uint32_t pressedMs) {
    // Maps onto codes the keypad's own buttons post, so main-row minus (189) becomes 109 and slash
    // (191) becomes Help (111).
    static const std::map<int, uint16_t> keys = {
        {NKeyCode::Enter, NKeyCode::Enter},         {NKeyCode::Exit, NKeyCode::Exit},
        {NKeyCode::Decrement, NKeyCode::Decrement}, {NKeyCode::FieldUp, NKeyCode::FieldUp},
        {NKeyCode::Increment, NKeyCode::Increment}, {NKeyCode::FieldDown, NKeyCode::FieldDown},
        {NKeyCode::Clear, NKeyCode::Clear},         {NKeyCode::PlusMinus, NKeyCode::PlusMinus},
        {NKeyCode::MainMinus, NKeyCode::PlusMinus}, {NKeyCode::Help, NKeyCode::Help},
        {NKeyCode::MainSlash, NKeyCode::Help}};
    if (code >= NKeyCode::Digit0 && code <= NKeyCode::Digit9) {
        Press(static_cast<uint16_t>(code), pressedMs);
        return;
    }
    // This test has to stay ahead of the letter test, whose small letters start at 97 and overlap
    // it: 97 is taken as digit 1 (49).
    if (code >= NKeyCode::Pad0 && code <= NKeyCode::Pad9) {
        Press(static_cast<uint16_t>(NKeyCode::Digit0 + (code - NKeyCode::Pad0)), pressedMs);
        return;
    }
    const auto mapped = keys.find(code);
    if (mapped != keys.end()) {
        Press(mapped->second, pressedMs);
        return;
    }
    // Letters and blanks are posted directly below, and Press would let them through unasked, so
    // the lock is asked here.
    if (mAccessLock != nullptr && !mAccessLock->CheckAccess(Owner(), false)) {
        return;
    }
    const bool letter = (code >= NKeyCode::LetterA && code <= NKeyCode::LetterZ) ||
                        (code >= NKeyCode::SmallA && code <= NKeyCode::SmallZ);
    if (letter || code == NKeyCode::Space) {
        PostKeyCode(parentWidget(), static_cast<uint16_t>(code), pressedMs);
    }
}

// Affects the buttons only; HandleKey does not look at whether they are enabled.
void TKeypadFrame::EnableKeys(bool enable) {
    for (QPushButton* key : findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        key->setEnabled(enable);
    }
}

void TKeypadFrame::SwapKeyCaptions(bool period) {
    mPlusMinusItem->SetAlternate(!period);
    mPeriodItem->SetAlternate(period);
}

void TKeypadFrame::TranslateTexts(CLanguage* language) {
    if (language != nullptr) {
        language->TranslateItems(kSection, mItems);
    }
    CLanguage::SetFrameFontSize(this, 12);
    // Comes last because it measures the translated texts and replaces the fonts of single keys.
    FitKeyCaptions();
}

void TKeypadFrame::FitKeyCaptions() {
    for (QPushButton* key : findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Each fit starts from the key's own font and arrow, as a language may be changed back.
        key->setFont(key->property("smallCaption").toBool() ? SmallCaptionFont() : QFont());
        key->setIconSize(QSize(kIconPixels, kIconPixels));
        // QFontInfo gives a real pixel size even for a font set in points, where QFont::pixelSize
        // would return -1.
        int pixels = QFontInfo(key->font()).pixelSize();
        // One pixel at a time, measured anew after each step; a field key starting at 11 pixels
        // takes at most three steps, to 10, 9 and 8.
        while (!CaptionFits(*key) && pixels > kSmallestCaptionPixels) {
            QFont smaller = key->font();
            smaller.setPixelSize(--pixels);
            key->setFont(smaller);
        }
        // The smaller icon is the last resort and frees 16 - 10 = 6 pixels; the font stays at the
        // size the loop reached.
        if (!CaptionFits(*key) && !key->icon().isNull()) {
            key->setIconSize(QSize(kSmallIconPixels, kSmallIconPixels));
        }
    }
}

void TKeypadFrame::ExportKeypadTexts(CLanguage& language) {
    language.ExportForm(kSection, mItems);
}
