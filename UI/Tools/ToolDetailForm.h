#pragma once
// The tool-detail dialog: the geometry of the tool at one tool-store position, one number row a
// value (shaft diameter, radii and widths of bevel and shelves, safety bevel, groove, diameter,
// flute length, the calibrated length and two safety-bevel corrections). The rows write straight
// into the tool's parameters; closing asks whether to keep what changed and saves the settings.
//
// The dialog comes in fifteen kinds, one a tool drawing: a kind is a row of the kinds table (its
// picture, the picture's area and the places of the value boxes on it), chosen by the tool's type
// and profile. Which rows show depends on the tool type only.

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "UI/Items/Textitemunit.h"

class CDoubleEditItem;
class CHelpBox;
class CHintLine;
class CMsgBox;
class NDoubleParam;
class NListOfTools;
class NTool;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TKeypadFrame;
class TStatusBar;
class TToolPicture;
struct TScreenContext;

// One kind of the dialog: its drawing and where the value boxes stand on it.
struct TToolDetailKind {
    const char* className;
    // The drawing's description (its file: "images/Tool Detail <number> - <picture>.png"); none
    // for the plain dialog.
    const char* number;
    const char* picture;
    QRect area;
    std::vector<std::pair<const char*, QPoint>> boxes;
};

namespace NToolDetailKinds {
// The kinds, the plain dialog first.
const std::vector<TToolDetailKind>& All();
// The kind for a tool type and profile; null for a mill whose profile has no drawing.
const TToolDetailKind* For(int32_t type, int32_t profile);
// The drawing's file relative to the data folder; "" for the plain dialog.
std::string PictureFile(const TToolDetailKind& kind);
}  // namespace NToolDetailKinds

class TToolDetailForm : public QDialog {
public:
    static constexpr const char* kSection = "Tool Details";
    static constexpr const char* kErrorSource = "UI\\ToolDetailScreen.cpp";
    static constexpr int kRows = 17;
    // The large-change question of the error catalogue.
    static constexpr int32_t kLargeChange = 3000;

    // The tool at `position` of the catalogue (none: the text export's dialog, every row plain).
    TToolDetailForm(TScreenContext& context, NListOfTools* tools, int position,
                    const TToolDetailKind& kind, QWidget* owner = nullptr);
    ~TToolDetailForm() override;

    void RegisterTexts();
    void HandleKey(uint16_t code);
    // A touch on a value box.
    void BoxTouched(QLineEdit* box);
    void RestoreDefaultsClick();
    // The checks and stores of a close; false: the dialog stays.
    bool CloseChecks();

    QLineEdit* Box(const char* name) const;
    CDoubleEditItem* RowItem(const char* key) const;
    CTextItem* GetCurrentItem() const { return mCurrentItem; }
    TItemList& GetItems() { return mItems; }
    const TToolDetailKind& Kind() const { return mKind; }
    TToolPicture* Picture() const { return mPicture; }
    QLabel* TypeLabel() const { return mTypeLabel; }
    QLabel* StyleLabel() const { return mStyleLabel; }
    bool IsFrontRadiusLinked() const { return mLinked; }
    // The activation step of every showing: the kind's drawing, then the layout, the rows the
    // tool type hides, the labels and the first row selected.
    void Activate();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    NTool* Tool() const;
    int32_t SettingsType() const;
    void CreateRows();
    void BindRows();
    bool CheckLargeChange(CDoubleEditItem* row);
    bool HasChanged() const;
    void MirrorFrontRadius();
    void SelectFirstRow();

    TScreenContext& mContext;
    NListOfTools* mTools;
    int mPosition;
    const TToolDetailKind& mKind;
    TItemList mItems;
    CTextItem* mCurrentItem = nullptr;
    int mCurrentIndex = -1;
    CMsgBox* mChangedBox = nullptr;
    CMsgBox* mRestoreBox = nullptr;
    CHintLine* mSafetyBevelAngleHint = nullptr;
    CHelpBox* mSafetyBevelAngleHelp = nullptr;
    std::array<NDoubleParam*, kRows> mBoundParams = {};
    std::array<double, kRows> mShownValues = {};
    // What each row showed when the dialog opened.
    std::array<double, kRows> mLoadedValues = {};
    std::array<CDoubleEditItem*, kRows> mRowItems = {};
    double mEntryValue = 0.0;
    bool mLinked = false;

    TToolPicture* mPicture = nullptr;
    QLabel* mTypeLabel = nullptr;
    QLabel* mStyleLabel = nullptr;
    QFrame* mShape = nullptr;
    QPushButton* mRestoreButton = nullptr;
    TStatusBar* mStatusBar = nullptr;
    TKeypadFrame* mKeypad = nullptr;
    std::vector<QLineEdit*> mBoxes;
    std::vector<QLabel*> mDepthLabels;
    // The drawing's boxes with the help boxes whose titles name them, and the names shown.
    std::vector<std::pair<QLineEdit*, CHelpBox*>> mBoxNames;
    std::vector<QLabel*> mValueNames;
    QLabel* mLengthLabel = nullptr;
};
