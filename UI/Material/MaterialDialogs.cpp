/*
 * Builds two small fixed-size dialogs and gives their English texts translation keys. The
 * constructors create the controls, wrap the translatable ones in text items and tag those with
 * the dialog's section; RegisterTexts exports the items, and showEvent translates them just before
 * the dialog appears. The caller reads the answer once the dialog has closed: the add dialog works
 * it out from the position in its list, the LMATID dialog from the number its clicked button
 * stored. With a null language the English texts stay.
 */
#include "UI/Material/MaterialDialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/Textitemunit.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NMaterial.h"

namespace {

// The material number the add dialog never lists.
constexpr int32_t kUnlisted = 10;

// The add dialog's two buttons side by side, and the most either may widen into the room on its
// outer side (OK to its left, Cancel to its right).
constexpr QRect kAddOkPlace(86, 70, 80, 30);
constexpr QRect kAddCancelPlace(183, 70, 80, 30);
// At the full 24 pixels OK starts at 62 and Cancel ends at 287, both inside the 349 pixel wide
// dialog, and the 17 pixel gap between them is untouched.
constexpr int kAddButtonWidening = 24;

void SetDialogFont(QDialog* dialog) {
    QFont font("Tahoma");
    font.setPixelSize(16);
    dialog->setFont(font);
}

}  // namespace

TAddMaterialForm::TAddMaterialForm(const NListOfMaterials* materials, CLanguage* language,
                                   QWidget* owner)
    : QDialog(owner), mMaterials(materials), mLanguage(language) {
    setObjectName("AddMaterialForm");
    setWindowTitle("Add Material");
    setFixedSize(349, 107);
    SetDialogFont(this);
    mInstructions = new QLabel("Select material to use for default values:", this);
    mInstructions->setObjectName("InstructionsLabel");
    mInstructions->setGeometry(8, 8, 335, 22);
    mList = new QComboBox(this);
    mList->setObjectName("MaterialComboBox");
    mList->setGeometry(12, 34, 325, 27);
    mOk = new QPushButton("OK", this);
    mOk->setObjectName("OKButton");
    mOk->setGeometry(kAddOkPlace);
    mCancel = new QPushButton("Cancel", this);
    mCancel->setObjectName("CancelButton");
    mCancel->setGeometry(kAddCancelPlace);
    connect(mOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(mCancel, &QPushButton::clicked, this, &QDialog::reject);
    mItems.push_back(new CFormItem("FRM_ADD_MATERIAL", this));
    mItems.push_back(new CLabelItem("LBL_INSTRUCTIONS", mInstructions));
    mItems.push_back(new CButtonItem("BTN_OK", mOk));
    mItems.push_back(new CButtonItem("BTN_CANCEL", mCancel));
    for (CTextItem* item : mItems) {
        item->SetSection(kSection);
    }
}

TAddMaterialForm::~TAddMaterialForm() {
    // This body runs before QDialog deletes the child widgets, so the items go while the controls
    // they were built on still exist.
    CLanguage::DeleteItems(mItems);
}

void TAddMaterialForm::RegisterTexts() {
    if (mLanguage != nullptr) {
        mLanguage->ExportForm(kSection, mItems);
    }
}

void TAddMaterialForm::showEvent(QShowEvent* event) {
    if (mLanguage != nullptr) {
        mLanguage->TranslateItems(kSection, mItems);
    }
    // A translated caption wider than its control takes a smaller font; the buttons, where even
    // that is too wide, the few pixels beside them.
    CLanguage::FitCaptions(mItems);
    NControls::FitCaptionAt(mOk, kAddOkPlace, NControls::TWidenTo::Left, kAddButtonWidening);
    NControls::FitCaptionAt(mCancel, kAddCancelPlace, NControls::TWidenTo::Right,
                            kAddButtonWidening);
    QDialog::showEvent(event);
    if (mMaterials == nullptr) {
        return;
    }
    // Refilled on each show, so the list follows the catalogue as it then stands and an earlier
    // selection is dropped.
    mList->clear();
    for (int32_t id = 1; id <= static_cast<int32_t>(mMaterials->GetMaterialCount()); ++id) {
        const NMaterial* material = mMaterials->FindMaterial(id);
        if (id != kUnlisted && material != nullptr) {
            mList->addItem(QString::fromStdString(material->mName.GetValue()));
        }
    }
    // The -1 for an empty list is what makes ChosenTemplate return 0.
    mList->setCurrentIndex(mList->count() > 0 ? 0 : -1);
}

int32_t TAddMaterialForm::ChosenTemplate() const {
    const int entry = mList->currentIndex();
    if (entry < 0) {
        return 0;
    }
    // Works from the position alone, so it holds while kUnlisted is the only number left out
    // before the chosen entry. Entry 8 gives 9; entry 9 would give 10, the unlisted one, so it
    // gives 11.
    return entry + 1 < kUnlisted ? entry + 1 : entry + 2;
}

TLmatidForm::TLmatidForm(CLanguage* language, QWidget* owner)
    : QDialog(owner), mLanguage(language) {
    setObjectName("LmatidForm");
    setWindowTitle("Auto Fill LMATID?");
    setFixedSize(562, 159);
    SetDialogFont(this);
    auto* label = new QLabel(
        "The LMATID value for CR-39 has been modified.  Should the LMATID values on the screen "
        "be filled in automatically?",
        this);
    label->setObjectName("Label1");
    label->setWordWrap(true);
    label->setGeometry(12, 8, 538, 48);
    const char* names[] = {"Lmatid0Button", "Lmatid1Button", "LmatidCustomButton"};
    const char* captions[] = {"Yes, start with CR-39 LMATID = 0",
                              "Yes, start with CR-39 LMATID = 1", "No, use custom LMATIDs"};
    for (int choice = 0; choice < 3; ++choice) {
        auto* button = new QPushButton(captions[choice], this);
        button->setObjectName(names[choice]);
        // The buttons start at 12, 194 and 376; the last ends at 550, leaving the same 12 pixel
        // margin on the right of the 562 pixel dialog.
        button->setGeometry(12 + choice * 182, 70, 174, 76);
        // A button's caption wraps over its lines.
        button->setStyleSheet("text-align: center;");
        // QPushButton does not wrap its own text, so a child label carries the caption and the
        // button's text is emptied below.
        auto* wrap = new QLabel(captions[choice], button);
        wrap->setWordWrap(true);
        wrap->setAlignment(Qt::AlignCenter);
        wrap->setGeometry(6, 4, 162, 68);
        // Without this the label would take the clicks meant for the button under it.
        wrap->setAttribute(Qt::WA_TransparentForMouseEvents);
        button->setText(QString());
        mButtons[choice] = button;
        connect(button, &QPushButton::clicked, this, [this, choice] {
            // Stored before accept() closes the dialog, so GetChoice is already right when the
            // caller resumes.
            mChoice = choice;
            accept();
        });
    }
    mItems.push_back(new CFormItem("FRM_LMATID", this));
    mItems.push_back(new CLabelItem("LBL_INSTRUCTIONS", label));
    const char* keys[] = {"LBL_LMATID_0", "LBL_LMATID_1", "LBL_LMATID_CUSTOM"};
    for (int choice = 0; choice < 3; ++choice) {
        // The label is the button's only QLabel child, so the search needs no name. The item must
        // hold the label, since the button's own text is empty.
        auto* wrap = mButtons[choice]->findChild<QLabel*>();
        mItems.push_back(new CLabelItem(keys[choice], wrap));
    }
    for (CTextItem* item : mItems) {
        item->SetSection(kSection);
    }
}

TLmatidForm::~TLmatidForm() {
    CLanguage::DeleteItems(mItems);
}

void TLmatidForm::RegisterTexts() {
    if (mLanguage != nullptr) {
        mLanguage->ExportForm(kSection, mItems);
    }
}

void TLmatidForm::showEvent(QShowEvent* event) {
    if (mLanguage != nullptr) {
        mLanguage->TranslateItems(kSection, mItems);
    }
    // A translated text taller than its label takes a smaller font.
    CLanguage::FitCaptions(mItems);
    QDialog::showEvent(event);
    // Comes after the base call and leaves no answer focused, so a stray press of the space bar
    // picks nothing.
    if (QWidget* focused = focusWidget()) {
        focused->clearFocus();
    }
}
