#pragma once
// The material screen's two small dialogs. The add-material dialog lets the operator pick the
// material a new one starts from. The LMATID dialog asks whether LMATID codes should be filled
// in automatically; no screen opens it (the material screen keeps the codes unique instead),
// but its texts belong to the translation tables.
#include <QDialog>
#include <cstdint>

#include "UI/Items/Textitemunit.h"

class CLanguage;
class NListOfMaterials;
class QComboBox;
class QLabel;
class QPushButton;

class TAddMaterialForm : public QDialog {
public:
    static constexpr const char* kSection = "Add Material";

    // `materials`: the catalogue listed (none: the list stays empty). `language`: what the
    // dialog translates into (none: its English texts).
    TAddMaterialForm(const NListOfMaterials* materials, CLanguage* language,
                     QWidget* owner = nullptr);
    ~TAddMaterialForm() override;

    void RegisterTexts();
    // The material chosen as template: its number, 0 when none is chosen. Material 10 is never
    // listed, so the entries from the tenth on stand one number further.
    int32_t ChosenTemplate() const;
    QComboBox* GetList() const { return mList; }
    QPushButton* GetOkButton() const { return mOk; }
    QPushButton* GetCancelButton() const { return mCancel; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    const NListOfMaterials* mMaterials;
    CLanguage* mLanguage;
    QLabel* mInstructions = nullptr;
    QComboBox* mList = nullptr;
    QPushButton* mOk = nullptr;
    QPushButton* mCancel = nullptr;
    TItemList mItems;
};

class TLmatidForm : public QDialog {
public:
    static constexpr const char* kSection = "LMATID";

    explicit TLmatidForm(CLanguage* language, QWidget* owner = nullptr);
    ~TLmatidForm() override;

    void RegisterTexts();
    // 0 or 1: fill in starting with CR-39 at that code; 2: keep custom codes. Closing the
    // dialog otherwise leaves 0.
    int32_t GetChoice() const { return mChoice; }
    QPushButton* Button(int choice) const { return mButtons[choice]; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    CLanguage* mLanguage;
    int32_t mChoice = 0;
    QPushButton* mButtons[3] = {};
    TItemList mItems;
};
