#pragma once
// TVdlComboBox: the touch library's selection box. Each item carries a value, an image index and
// its index at insertion, so that code selects by value rather than by position. It cannot be
// typed into; it is stepped with a toggle button or a function key, opened with Page Down or F4,
// locked with Ctrl+L, draws an optional image and tab-stop columns, and keeps its selection
// while read-only or locked.

#include <QComboBox>
#include <QPixmap>
#include <QStringList>
#include <functional>
#include <vector>

#include "server/forms/VdlCommon.h"

namespace Corvan {

class TVdlButton;

struct TCbxObject {
    int f_ImageIndex = -1;
    int f_Value = 0;
    int f_OrgItemIndex = -1;
};

class TVdlComboBox : public QComboBox {
public:
    using TNotifyEvent = std::function<void(QObject*)>;
    static constexpr int kNoValue = -2147483647;
    // ExStyle bits
    static constexpr int ces_VK_NEXT_DropDown = 1;
    static constexpr int ces_VK_F4_DropDown = 2;

    explicit TVdlComboBox(QWidget* parent = nullptr);

    int AddItem(const QString& text, int imageIndex, int value);
    void InsertItem(int index, const QString& text, int imageIndex, int value);
    void DeleteItem(int index);
    void Clear();
    // The item's object; an item without one reads image -1, value = its position, -1.
    TCbxObject ItemObject(int index) const;
    // Replaces an item's text, keeping its object.
    void SetItemText(int index, const QString& text);

    // The value of the selected item; kNoValue when none is selected.
    int Value() const;
    // Selects the first item with the value; no match keeps the selection.
    void SetValue(int value);

    // Selects the next item (after the last the first), then the change rule. Nothing without
    // items.
    void Toggle();
    // Fills this box with the source's items `min`..`max` (value = source position). Only items
    // the source has are copied; a range with either end outside is reported.
    void AddValues(const TVdlComboBox& source, int min, int max);

    bool ReadOnly() const { return fReadOnly; }
    void SetReadOnly(bool value);
    bool IsLocked() const { return fIsLocked; }
    void SetIsLocked(bool value);
    bool DisableUnlock() const { return fDisableUnlock; }
    void SetDisableUnlock(bool value) { fDisableUnlock = value; }
    QColor LockedColor() const { return fLockedColor; }
    void SetLockedColor(const QColor& color) { fLockedColor = color; }
    TFocusedColorType FocusedColor() const { return fFocusedColor; }
    void SetFocusedColor(TFocusedColorType value) { fFocusedColor = value; }
    int ExStyle() const { return fExStyle; }
    void SetExStyle(int style) { fExStyle = style; }
    TVdlButton* ToggleButton() const { return fToggleButton; }
    void SetToggleButton(TVdlButton* button) { fToggleButton = button; }
    // 0: none; 1..8: F1..F8
    int ToggleKey() const { return fToggleKey; }
    void SetToggleKey(int key) { fToggleKey = key; }
    bool DisableTBOnExit() const { return fDisableTBOnExit; }
    void SetDisableTBOnExit(bool value) { fDisableTBOnExit = value; }
    Qt::Alignment Alignment() const { return fAlignment; }
    void SetAlignment(Qt::Alignment value);
    const std::vector<QPixmap>& ImageList() const { return fImages; }
    void SetImageList(const std::vector<QPixmap>& images);
    const std::vector<int>& TabStops() const { return fTabStops; }
    // Entries that are not whole numbers are left out.
    void SetTabStops(const QStringList& stops);
    // The box, its list or its edit part has the focus.
    bool Focused() const;
    // The colour the box is filled with now.
    QColor BoxColor() const;

    bool VK_enable = false;
    TNotifyEvent OnVKEnter;
    TNotifyEvent OnVKExit;
    TNotifyEvent OnIsLockedChange;
    TNotifyEvent OnChange;

    // Draws one item as the list and the closed box show it.
    void DrawItem(QPainter& painter, const QRect& rect, int index, bool selected) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showPopup() override;
    void changeEvent(QEvent* event) override;

private:
    void HandleChange();
    void SetBoxColor(const QColor& color);
    void ApplyToggleButton();

    bool fReadOnly = false;
    bool fIsLocked = false;
    bool fDisableUnlock = false;
    QColor fLockedColor = ClLockedSilver();
    TFocusedColorType fFocusedColor = TFocusedColorType::fcLightYellow;
    int fExStyle = ces_VK_NEXT_DropDown;
    TVdlButton* fToggleButton = nullptr;
    int fToggleKey = 0;
    bool fDisableTBOnExit = true;
    Qt::Alignment fAlignment = Qt::AlignLeft;
    std::vector<QPixmap> fImages;
    std::vector<int> fTabStops;
    int fRemembered = -1;
    bool fRegaining = false;
    bool fEntered = false;
    std::function<void(QObject*)> fSavedToggleClick;
};

}  // namespace Corvan
