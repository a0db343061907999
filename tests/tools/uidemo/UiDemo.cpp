// A demonstration screen of the UI foundation: every kind of language-aware item on one form,
// the keypad and the keyboard driving them, the access lock's dialog beside it, and two OpenGL
// panels with a lens outline each. Keys and touches go the way the real screens route them.
//
//   tarvo_ui_demo [--language <id>] [--screenshot <file.png>]

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/CheckItems.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/KeyEvents.h"
#include "UI/Items/KeyboardUnit.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/ListEntries.h"
#include "UI/Items/ListItems.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NOpenGLPanel.h"
#include "UI/Items/NumberItems.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Items/StatusBar.h"
#include "UI/Items/TextItems.h"
#include "UI/Settings/Setup.h"
#include "platform/faces/ScreenFaces.h"
#include "src/utils/setup/NParam.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
const char* const kSection = "Demo Screen";

// A few German texts, so that "--language 2" shows a translated screen.
std::string DemoGerman(const std::string& section, const std::string& key) {
    if (section != kSection) {
        return std::string();
    }
    if (key == "GBX_RIGHT")
        return "Rechtes Glas";
    if (key == "GBX_LEFT")
        return "Linkes Glas";
    if (key == "LBL_BASE")
        return "Basiskurve";
    if (key == "LBL_SIZE")
        return "Gr\xc3\xb6\xc3\x9f"
               "e";
    if (key == "CHK_POLISH_CAPTION")
        return "Polieren";
    if (key == "BTN_SAVE")
        return "Speichern";
    return std::string();
}

// An eye's outlines: the frame shape, a cross-hair and a dashed reference circle.
std::vector<OpenGLPointArray> Outlines(double width, double height, uint32_t colour) {
    OpenGLPointArray frame;
    frame.kind = 2;  // line loop
    frame.colour = colour;
    for (int i = 0; i < 180; ++i) {
        const double a = 2 * kPi * i / 180;
        // A rounded rectangle of a frame: a superellipse.
        const double c = std::cos(a);
        const double s = std::sin(a);
        frame.points.push_back({width / 2 * std::copysign(std::pow(std::fabs(c), 0.6), c),
                                height / 2 * std::copysign(std::pow(std::fabs(s), 0.6), s), 0});
    }
    OpenGLPointArray horizontal{3, 0x00606060, {{-40, 0, 0}, {40, 0, 0}}};
    OpenGLPointArray vertical{3, 0x00606060, {{0, -35, 0}, {0, 35, 0}}};
    OpenGLPointArray circle;
    circle.kind = 1;  // separate dashes
    circle.colour = 0x0000A000;
    for (int i = 0; i < 72; i += 2) {
        for (int j = i; j <= i + 1; ++j) {
            const double a = 2 * kPi * j / 72;
            circle.points.push_back({30 * std::cos(a), 30 * std::sin(a), 0});
        }
    }
    return {frame, horizontal, vertical, circle};
}

class DemoScreen : public QWidget {
public:
    DemoScreen(NSetup& setup, TPasswordForm* accessLock) : mSetup(setup), mAccessLock(accessLock) {
        setWindowTitle("Demo Screen");
        setFixedSize(1014, 742);
        QFont tahoma("Tahoma");
        tahoma.setPixelSize(14);
        setFont(tahoma);
        Build();
    }
    ~DemoScreen() override { CLanguage::DeleteItems(mItems); }

    void Start() {
        if (mLanguage != nullptr) {
            mLanguage->TranslateItems(kSection, mItems);
        }
        mKeypad->TranslateTexts(mLanguage);
        CLanguage::LoadItems(mItems);
        CLanguage::FindFocusedItem(mItems, mCurrent, mIndex);
        if (mCurrent != nullptr) {
            mCurrent->BeginEdit();
        }
    }

    // Types on the keypad as an operator would.
    void Type(const std::vector<uint16_t>& codes) {
        for (uint16_t code : codes) {
            PostKeyCode(this, code);
        }
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() == TKeyCodeEvent::EventType()) {
            CLanguage::DispatchKey(static_cast<TKeyCodeEvent*>(e)->GetCode(), mItems, mIndex,
                                   mCurrent);
            return true;
        }
        return QWidget::event(e);
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        // A touch on an item's control moves the focus the way the manager says; the control
        // itself does not react, except a combo box, which opens its list.
        if (e->type() == QEvent::MouseButtonPress) {
            auto* control = static_cast<QWidget*>(watched);
            if (mLanguage != nullptr) {
                mLanguage->FindItemOfControl(control, mItems, mIndex, mCurrent);
            }
            return qobject_cast<QComboBox*>(control) == nullptr;
        }
        return false;
    }
    void keyPressEvent(QKeyEvent* e) override {
        const int code = KeyCodeOfQtKey(e->key(), (e->modifiers() & Qt::KeypadModifier) != 0);
        if (code >= 0) {
            mKeypad->HandleKey(code);
        }
    }

public:
    CLanguage* mLanguage = nullptr;

private:
    template <typename T>
    T* Add(T* item) {
        item->SetSection(kSection);
        mItems.push_back(item);
        if (QWidget* control = item->GetControl()) {
            control->installEventFilter(this);
        }
        return item;
    }
    QLabel* Label(const char* text, int top) {
        auto* label = new QLabel(text, this);
        label->setGeometry(680, top, 130, 26);
        return label;
    }
    QLineEdit* Edit(int top, int width = 120) {
        auto* edit = new QLineEdit(this);
        edit->setGeometry(815, top, width, 26);
        return edit;
    }

    void Build() {
        mStatusBar = new TStatusBar(2, this);
        mStatusBar->setGeometry(0, 720, 1014, 22);
        mStatusBar->SetPanelText(0, "= V4.02");
        Add(new CFormItem("FRM_DEMO", this));

        auto* right = new QGroupBox("Right Lens", this);
        right->setGeometry(4, 4, 331, 320);
        auto* left = new QGroupBox("Left Lens", this);
        left->setGeometry(340, 4, 331, 320);
        Add(new CGroupBoxItem("GBX_RIGHT", right));
        Add(new CGroupBoxItem("GBX_LEFT", left));
        for (auto [box, width, colour] :
             {std::tuple{right, 52.0, 0x000000C0u}, std::tuple{left, 48.0, 0x00C00000u}}) {
            auto* panel = new NOpenGLPanel(box);
            panel->SetViewBounds(2, 34, 325, 282);
            panel->SetColour(0x00FFFFFF);
            panel->SetPointArrays(Outlines(width, 36.0, colour));
        }

        // Number, choice, check and text items.
        mRightBase.Init(-4.25, -20, 20, "RightBase");
        mLeftBase.Init(-4.0, -20, 20, "LeftBase");
        auto* hint = Add(new CHintLine("HNT_BASE", mStatusBar));
        hint->SetText("Base curve of the lens in diopters.");
        auto* help = Add(new CHelpBox("HLP_BASE"));
        help->SetTexts("Base Curve", "The front curve of the lens.");
        Add(new CLabelItem("LBL_BASE", Label("Base curve", 10)));
        auto* base = Add(new CDoubleEditItem("EDT_BASE", Edit(10), &mRightBase, &mLeftBase, -20, 20,
                                             2, hint, help));
        base->SetDisplayFlags(true, true);
        auto* rangeTitle = Add(new CStringItem("STR_OUT_OF_RANGE", "Out of Range"));
        auto* rangeText = Add(new CStringItem(
            "STR_OUT_OF_RANGE_MSG",
            "The value is outside the allowed range.\r\nCurrent Value:  %%0.%df\r\nMinimum "
            "Value:  %%0.%df\r\nMaximum Value:  %%0.%df\r\nPlease verify the entered value.\r\n"));
        Add(new CLabelItem("LBL_SIZE", Label("Size", 45)));
        auto* size = Add(
            new CDoubleEditItem("EDT_SIZE", Edit(45), &mSizePointer, 40, 80, 2, nullptr, nullptr));
        size->SetRangeTexts(rangeTitle, rangeText);
        Add(new CLabelItem("LBL_OFFSET", Label("Offset", 80)));
        Add(new CFloatEditItem("EDT_OFFSET", Edit(80), &mOffset, -5.0f, 5.0f, 2, nullptr, nullptr));

        Add(new CLabelItem("LBL_FRAME", Label("Frame type", 115)));
        int value = 0;
        for (const char* name : {"Plastic", "Metal", "Rimless", "Groove"}) {
            Add(new CListEntry("LST_FRAME_" + std::to_string(value), name, value, &mFrames, 120,
                               26));
            ++value;
        }
        Add(new CListEditItem("EDT_FRAME", Edit(115), &mFrameType, &mFrames, nullptr, nullptr));
        Add(new CLabelItem("LBL_LANGUAGE", Label("Language", 150)));
        value = 0;
        for (const char* name : {"English", "French", "German", "Italian", "Spanish", "Portuguese",
                                 "Chinese", "Korean (Err Msg Only)"}) {
            Add(new CListEntry("LST_LANGUAGE_" + std::to_string(value), name, value, &mLanguages,
                               180, 26));
            ++value;
        }
        auto* combo = new QComboBox(this);
        combo->setGeometry(815, 150, 190, 26);
        Add(new CComboBoxItem("CBX_LANGUAGE", combo, &mSetup.Language, &mLanguages, nullptr,
                              nullptr))
            ->SetListGroup(&mLanguages);
        for (auto [key, text, flag, top] :
             {std::tuple{"CHK_POLISH", "Polish", &mPolish, 185},
              std::tuple{"CHK_SAFETY", "Safety bevel", &mSafety, 215}}) {
            auto* box = new QCheckBox(text, this);
            box->setGeometry(815, top, 170, 26);
            Add(new CCheckEditItem(key, box, flag, nullptr, nullptr));
            Add(new CCheckBoxItem(std::string(key) + "_CAPTION", box));
        }
        Add(new CLabelItem("LBL_MATERIAL", Label("Material", 250)));
        Add(new CNameEditItem("EDT_MATERIAL_NAME", Edit(250), mMaterial, 10, nullptr, nullptr));
        Add(new CLabelItem("LBL_HOST", Label("Host address", 285)));
        Add(new CIPAddress("EDT_IP_ADDRESS", Edit(285, 150), &mAddressPointer, 15, nullptr,
                           nullptr));
        Add(new CLabelItem("LBL_JOB", Label("Job number", 320)));
        Add(new CJobNumber("EDT_JOB_NUMBER", Edit(320), mJob, 20, nullptr, nullptr));
        Add(new CLabelItem("LBL_FRAME_NAME", Label("Frame name", 355)));
        auto* frameName = Edit(355);
        frameName->setText("Plastic");
        Add(new CEditItem("EDT_FRAME1_NAME", frameName, "Plastic"));

        // Tabs, a panel and buttons.
        auto* tabs = new QTabWidget(this);
        tabs->setGeometry(4, 330, 667, 165);
        auto* settings = new QWidget;
        auto* counters = new QWidget;
        tabs->addTab(settings, "Settings");
        tabs->addTab(counters, "Counters");
        Add(new CTabSheetItem("TAB_SETTINGS", settings));
        Add(new CTabSheetItem("TAB_COUNTERS", counters));
        auto* panel = new QLabel("Vacuum: 12 of 300 cycles", settings);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setAlignment(Qt::AlignCenter);
        panel->setGeometry(10, 10, 300, 40);
        Add(new CPanelItem("PNL_VACUUM", panel));
        auto* save = new QPushButton("Save", settings);
        save->setGeometry(330, 10, 100, 40);
        Add(new CButtonItem("BTN_SAVE", save));
        auto* reset = new QPushButton("Reset", settings);
        reset->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
        reset->setGeometry(440, 10, 100, 40);
        Add(new CBitBtnItem("BTN_RESET", reset));
        auto* copy = new QPushButton(settings);
        copy->setGeometry(550, 10, 100, 40);
        Add(new CButtonItem("BTN_COPY", copy, save));
        auto* nav = new QTabBar(settings);
        nav->setGeometry(10, 60, 400, 30);
        Add(new CTabControlItem("BTN_NAV", nav, "Setup\nTool\nMaterial\nMaint."));
        auto* message = Add(new CMsgBox("MSG_SAVED"));
        message->SetTexts("Saved", "The settings were saved.");
        Add(new CStringItem("STR_TITLE", "Demo"));
        QObject::connect(save, &QPushButton::clicked, this, [this, message] {
            CLanguage::StoreItems(mItems);
            message->ShowDefault();
        });

        mKeyboard = new TKeyboardfFrame(this);
        mKeyboard->move(4, 498);
        for (QPushButton* button : mKeyboard->GetButtons()) {
            QObject::connect(button, &QPushButton::clicked, this, [this, button] {
                const int code = TKeyboardfFrame::CodeOf(button, mShift);
                if (code == TKeyboardfFrame::kCaps) {
                    mShift = !mShift;
                    mKeyboard->ShowLetters(mShift);
                } else if (code > 0) {
                    mKeypad->Press(static_cast<uint16_t>(code));
                }
            });
        }
        mKeypad = new TKeypadFrame(this, mAccessLock);
        mKeypad->move(686, 545);
    }

    NSetup& mSetup;
    TPasswordForm* mAccessLock;
    TItemList mItems;
    CTextItem* mCurrent = nullptr;
    int mIndex = 0;
    TStatusBar* mStatusBar = nullptr;
    TKeypadFrame* mKeypad = nullptr;
    TKeyboardfFrame* mKeyboard = nullptr;
    bool mShift = true;
    CListGroup mFrames;
    CListGroup mLanguages;
    NDoubleParam mRightBase;
    NDoubleParam mLeftBase;
    double mSize = 54.5;
    double* mSizePointer = &mSize;
    float mOffset = -1.25f;
    int32_t mFrameType = 1;
    int32_t mPolish = 1;
    int32_t mSafety = 0;
    char mMaterial[11] = "CR39";
    char mAddress[16] = "192.168.1.100";
    char* mAddressPointer = mAddress;
    char mJob[21] = "A10442";
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    NScreenFaces::Install();
    std::string screenshot;
    int languageId = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--screenshot") {
            screenshot = argv[++i];
        } else if (std::string(argv[i]) == "--language") {
            languageId = std::atoi(argv[++i]);
        }
    }
    NSetup& setup = NSetup::Program();
    std::error_code ec;
    std::filesystem::create_directories("setup", ec);
    setup.Load();
    setup.Language = languageId;
    NTranslationTables::Install("German", DemoGerman);
    CLanguage language;
    language.SetLanguageSource([&setup] { return static_cast<int>(setup.Language); });

    TPasswordForm lock(setup, &language);
    DemoScreen screen(setup, &lock);
    screen.mLanguage = &language;
    lock.Guard(&screen, &NSetup::ProtectSetup);
    screen.move(0, 0);
    screen.show();
    screen.Start();
    // The lock's dialog as it asks: beside the form, not modal, so both show at once.
    lock.move(1030, 60);
    lock.GetInstructions()->setText("Enter password to continue.");
    lock.GetPasswordCode()->setText("Code: 482913");
    lock.show();
    screen.activateWindow();
    // Some typing: the base curve, then on to the size field.
    screen.Type(
        {NKeyCode::Digit0 + 4, NKeyCode::Digit0 + 2, NKeyCode::Digit0 + 5, NKeyCode::FieldDown});

    if (screenshot.empty()) {
        return app.exec();
    }
    int result = 1;
    QTimer::singleShot(1500, [&] {
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        result = shot.save(QString::fromStdString(screenshot), "PNG") ? 0 : 1;
        std::printf("%s %dx%d\n", screenshot.c_str(), shot.width(), shot.height());
        app.quit();
    });
    app.exec();
    return result;
}
