/*
 * Takes two measured distances, X and Y, in a modal-style dialog and hands them on to two
 * parameters. The constructor builds one row per distance and reads the starting value and limits
 * from that row's parameter, and showing the dialog translates the texts and loads the entries.
 * Key codes reach HandleKey as events, and Enter walks from X to Y and then accepts. Typing
 * changes the dialog's own copies and sets an entered flag per row; the parameters are written by
 * HandMeasurements, which reads the entries through EnteredX and EnteredY.
 */
#include "UI/Calibration/SpindleRefToChuckForm.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/KeyEvents.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/Items/StatusBar.h"
#include "src/utils/setup/NParam.h"

namespace {

// The drawing: the chuck seen from above with the milled figure on the pattern, and the
// calliper's two distances X (across) and Y (along) drawn in.
class TMeasurementDrawing : public QWidget {
public:
    explicit TMeasurementDrawing(QWidget* parent) : QWidget(parent) { setObjectName("Image1"); }

protected:
    // Everything is placed from the widget's centre. At the 144 by 300 set by the dialog the
    // centre is (72, 150), so the figure spans 48 to 96 across and 126 to 174 down. The X line
    // then lies at 214, just under the circle's lower edge at 210, and the Y line at 116, inside
    // the circle.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), Qt::white);
        const QPointF centre(width() / 2.0, height() / 2.0);
        painter.setPen(QPen(Qt::darkGray, 2));
        painter.setBrush(QColor(220, 220, 220));
        painter.drawEllipse(centre, 60.0, 60.0);
        painter.setBrush(QColor(150, 150, 150));
        const QRectF figure(centre.x() - 24, centre.y() - 24, 48, 48);
        painter.drawRect(figure);
        painter.setPen(QPen(Qt::blue, 2));
        const double below = figure.bottom() + 40;
        painter.drawLine(QPointF(figure.left(), below), QPointF(figure.right(), below));
        painter.drawLine(QPointF(figure.left(), below - 6), QPointF(figure.left(), below + 6));
        painter.drawLine(QPointF(figure.right(), below - 6), QPointF(figure.right(), below + 6));
        painter.drawText(QPointF(centre.x() - 5, below + 22), "X");
        const double beside = figure.right() + 20;
        painter.drawLine(QPointF(beside, figure.top()), QPointF(beside, figure.bottom()));
        painter.drawLine(QPointF(beside - 6, figure.top()), QPointF(beside + 6, figure.top()));
        painter.drawLine(QPointF(beside - 6, figure.bottom()),
                         QPointF(beside + 6, figure.bottom()));
        painter.drawText(QPointF(beside + 8, centre.y() + 5), "Y");
    }
};

// The keys that change an entry's value (Enter, Esc, the field moves and help do not).
bool Edits(uint16_t code) {
    // Works by exclusion: a code not named here counts as an edit, so a new key that only
    // navigates has to be added to the list. Code 0 stands for no key.
    return code != 0 && code != NKeyCode::Enter && code != NKeyCode::Exit &&
           code != NKeyCode::FieldDown && code != NKeyCode::FieldUp && code != NKeyCode::Help;
}

}  // namespace

// Either parameter may be null: its row is still drawn, but gets no entry item and cannot be
// edited.
TSpindleRefToChuckForm::TSpindleRefToChuckForm(NDoubleParam* x, NDoubleParam* y,
                                               CLanguage* language, QWidget* owner,
                                               TPasswordForm* accessLock)
    : QDialog(owner), mLanguage(language) {
    setObjectName("SpindleRefToChuckForm");
    setWindowTitle("Calibrate Tool Size");
    setFixedSize(534, 374);
    QFont font("Tahoma");
    font.setPixelSize(16);
    setFont(font);
    mItems.push_back(new CFormItem("FRM_SPINDLE_REF_TO_CHUCK", this));

    auto* instructions = new QLabel(this);
    instructions->setObjectName("Instructions");
    instructions->setGeometry(8, 7, 518, 22);
    instructions->setText("Enter values as indicated in the drawing.");
    auto* drawing = new TMeasurementDrawing(this);
    drawing->setGeometry(32, 36, 144, 300);

    // The status bar and both edits have to exist before the AddRow calls, which give the bar to
    // the hint lines and compare the edit with mXEdit to name the label.
    mStatusBar = new TStatusBar(2, this);
    mStatusBar->setSizeGripEnabled(false);
    QFont barFont = mStatusBar->font();
    barFont.setPixelSize(12);
    mStatusBar->setFont(barFont);
    mStatusBar->setGeometry(0, height() - 22, width(), 22);
    mXEdit = new QLineEdit(this);
    mXEdit->setObjectName("XMeasurementEdit");
    mXEdit->setGeometry(405, 40, 121, 27);
    mYEdit = new QLineEdit(this);
    mYEdit->setObjectName("YMeasurementEdit");
    mYEdit->setGeometry(405, 77, 121, 27);
    mXItem = AddRow("X_MEASUREMENT", "X Measurement:", "Enter the X measurement.", "X Measurement",
                    mXEdit, &mX, x, &mXEntered, 43);
    mYItem = AddRow("Y_MEASUREMENT", "Y Measurement:", "Enter the Y measurement.", "Y Measurement",
                    mYEdit, &mY, y, &mYEntered, 80);
    mItems.push_back(new CLabelItem("LBL_INSTRUCTIONS", instructions));

    mKeypad = new TKeypadFrame(this, accessLock);
    mKeypad->setGeometry(202, 174, TKeypadFrame::kWidth, TKeypadFrame::kHeight);
    for (CTextItem* item : mItems) {
        item->SetSection(kSection);
    }
    // The first entry takes the keys from the start.
    mCurrentItem = mXItem != nullptr ? static_cast<CTextItem*>(mXItem) : mYItem;
    // The index and the pointer describe the same current item and are passed on together, so they
    // must agree from the start. With both parameters null the pointer is null and no item
    // matches.
    for (size_t i = 0; i < mItems.size(); ++i) {
        if (mItems[i] == mCurrentItem) {
            mCurrentItemIndex = static_cast<int>(i);
        }
    }
}

// The items go in the destructor's body, while the labels and edits they refer to still exist; Qt
// deletes those child widgets later, in the base class.
TSpindleRefToChuckForm::~TSpindleRefToChuckForm() {
    CLanguage::DeleteItems(mItems);
}

// Adds the label, hint and help items even without a parameter, so the row's texts are still
// exported and translated. A null return means that the row has no entry.
CFloatEditItem* TSpindleRefToChuckForm::AddRow(const char* name, const QString& caption,
                                               const QString& hint, const QString& helpTitle,
                                               QLineEdit* edit, float* value,
                                               NDoubleParam* parameter, bool* entered, int top) {
    const std::string key = name;
    auto* label = new QLabel(this);
    label->setObjectName(edit == mXEdit ? "XMeasurementLabel" : "YMeasurementLabel");
    label->setGeometry(202, top, 197, 22);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setText(caption);
    mItems.push_back(new CLabelItem("LBL_" + key, label));
    auto* hintLine = new CHintLine("HNT_" + key, mStatusBar);
    hintLine->SetText(hint);
    mItems.push_back(hintLine);
    auto* help = new CHelpBox("HLP_" + key);
    // The title's first letter picks the text, so the title must be passed untranslated and the X
    // row's must begin with a capital X.
    help->SetTexts(helpTitle, helpTitle.startsWith('X')
                                  ? "Enter the X measurement as indicated in the drawing.\n\nThis "
                                    "will be used to automatically set the cycle parameters."
                                  : "Enter the Y measurement as indicated in the drawing.\n\nThis "
                                    "will be used to automatically set the cycle parameters.");
    mItems.push_back(help);
    // The edits never hold the focus; keys go to the dialog, and a touch selects the entry through
    // the event filter.
    edit->setFocusPolicy(Qt::NoFocus);
    edit->installEventFilter(this);
    if (parameter == nullptr) {
        return nullptr;
    }
    *value = static_cast<float>(parameter->GetValue());
    // The item is bound to the dialog's own float, so a cancelled dialog leaves the parameter as
    // it was. The lambda keeps a pointer to a flag of the form, which must outlive the item.
    auto* item =
        new CFloatEditItem("EDT_" + key, edit, value, static_cast<float>(parameter->GetMin()),
                           static_cast<float>(parameter->GetMax()), 2, hintLine, help,
                           [entered](QWidget*, uint16_t code) {
                               if (Edits(code)) {
                                   *entered = true;
                               }
                           });
    mItems.push_back(item);
    return item;
}

void TSpindleRefToChuckForm::RegisterTexts() {
    if (mLanguage != nullptr) {
        mLanguage->ExportForm(kSection, mItems);
    }
}

void TSpindleRefToChuckForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (mLanguage != nullptr) {
        mLanguage->TranslateItems(kSection, mItems);
    }
    mKeypad->TranslateTexts(mLanguage);
    // Loading comes before BeginEdit so that editing starts on the loaded value.
    CLanguage::LoadItems(mItems);
    if (mCurrentItem != nullptr) {
        mCurrentItem->BeginEdit();
    }
    mStatusBar->setFocus();
}

void TSpindleRefToChuckForm::HandleKey(uint16_t code) {
    // Noted before the dispatch, which is given the current item and index, so that Enter is
    // judged by the entry it was pressed on.
    const bool onX = mCurrentItem != nullptr && mCurrentItem == mXItem;
    CLanguage::DispatchKey(code, mItems, mCurrentItemIndex, mCurrentItem);
    mStatusBar->setFocus();
    if (code == NKeyCode::Exit) {
        reject();
        return;
    }
    if (code != NKeyCode::Enter) {
        return;
    }
    // With both rows editable, Enter on X moves to Y and a second Enter on Y validates and
    // accepts. With only one editable row, the first Enter validates it and accepts.
    if (onX && mYItem != nullptr) {
        CLanguage::FocusItemOfControl(mYItem, mItems, mCurrentItemIndex, mCurrentItem);
        return;
    }
    if (mCurrentItem != nullptr && !mCurrentItem->Validate()) {
        return;
    }
    accept();
}

// No value means that no editing key arrived, even though the edit shows the parameter's current
// value. An entry edited down to nothing returns an empty string instead.
std::optional<std::string> TSpindleRefToChuckForm::EnteredX() const {
    if (!mXEntered || mXItem == nullptr) {
        return std::nullopt;
    }
    return mXEdit->text().toStdString();
}

std::optional<std::string> TSpindleRefToChuckForm::EnteredY() const {
    if (!mYEntered || mYItem == nullptr) {
        return std::nullopt;
    }
    return mYEdit->text().toStdString();
}

bool TSpindleRefToChuckForm::event(QEvent* event) {
    if (event->type() == TKeyCodeEvent::EventType()) {
        HandleKey(static_cast<TKeyCodeEvent*>(event)->GetCode());
        return true;
    }
    return QDialog::event(event);
}

// QDialog's own handler is not called, so its built-in closing on Esc and default button on Enter
// do not bypass HandleKey.
void TSpindleRefToChuckForm::keyPressEvent(QKeyEvent* event) {
    // A physical key is a keypad key; Esc too goes through the keypad's handling.
    mKeypad->TakeKeyPress(*event);
}

bool TSpindleRefToChuckForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        CTextItem* touched =
            edit == mXEdit ? static_cast<CTextItem*>(mXItem) : static_cast<CTextItem*>(mYItem);
        // A null item is a row without a parameter: the touch is swallowed and the current entry
        // stays. Touching the current entry does not focus it again.
        if (touched != nullptr && touched != mCurrentItem) {
            CLanguage::FocusItemOfControl(touched, mItems, mCurrentItemIndex, mCurrentItem);
        }
        // The edit never sees the press, so a touch cannot move its caret or select text.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The dialog's result is not looked at here: text typed before a cancel would be handed on too, so
// the caller has to test for acceptance first.
void HandMeasurements(const TSpindleRefToChuckForm& dialog, NDoubleParam& x, NDoubleParam& y) {
    const auto hand = [](const std::optional<std::string>& entered, NDoubleParam& parameter) {
        if (entered.has_value()) {
            parameter.SetFromText(*entered);
        } else {
            // An untouched entry is marked by a value one below the parameter's minimum: with a
            // minimum of 10, SetValue is given 9.
            parameter.SetValue(parameter.GetMin() - 1.0);
        }
    };
    hand(dialog.EnteredX(), x);
    hand(dialog.EnteredY(), y);
}
