#include "server/forms/VdlComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QTimer>

#include "server/base/ServerServices.h"
#include "server/forms/SoftkeyList.h"

namespace Corvan {

namespace {

constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kValueRole = Qt::UserRole + 2;
constexpr int kOrgIndexRole = Qt::UserRole + 3;

// Draws the items of the open list the way the box draws its own.
class TVdlComboDelegate : public QStyledItemDelegate {
public:
    explicit TVdlComboDelegate(TVdlComboBox* box) : QStyledItemDelegate(box), fBox(box) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        fBox->DrawItem(*painter, option.rect, index.row(),
                       option.state.testFlag(QStyle::State_Selected));
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        for (const QPixmap& image : fBox->ImageList())
            size.setHeight(std::max(size.height(), image.height() + 4));
        return size;
    }

private:
    TVdlComboBox* fBox;
};

}  // namespace

TVdlComboBox::TVdlComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    setItemDelegate(new TVdlComboDelegate(this));
    connect(this, &QComboBox::activated, this,
            [this](int) { GuardHandler("selection change", [this] { HandleChange(); }); });
}

int TVdlComboBox::AddItem(const QString& text, int imageIndex, int value) {
    const int index = count();
    InsertItem(index, text, imageIndex, value);
    return index;
}

void TVdlComboBox::InsertItem(int index, const QString& text, int imageIndex, int value) {
    insertItem(index, text);
    const int at = std::clamp(index, 0, count() - 1);
    setItemData(at, imageIndex, kImageRole);
    setItemData(at, value, kValueRole);
    setItemData(at, at, kOrgIndexRole);
}

void TVdlComboBox::DeleteItem(int index) {
    removeItem(index);
}

void TVdlComboBox::Clear() {
    clear();
}

TCbxObject TVdlComboBox::ItemObject(int index) const {
    TCbxObject object;
    object.f_Value = index;
    const QVariant image = itemData(index, kImageRole);
    const QVariant value = itemData(index, kValueRole);
    const QVariant org = itemData(index, kOrgIndexRole);
    if (image.isValid())
        object.f_ImageIndex = image.toInt();
    if (value.isValid())
        object.f_Value = value.toInt();
    if (org.isValid())
        object.f_OrgItemIndex = org.toInt();
    return object;
}

void TVdlComboBox::SetItemText(int index, const QString& text) {
    setItemText(index, text);
}

int TVdlComboBox::Value() const {
    const int index = currentIndex();
    return index < 0 ? kNoValue : ItemObject(index).f_Value;
}

void TVdlComboBox::SetValue(int value) {
    for (int i = 0; i < count(); ++i) {
        if (ItemObject(i).f_Value == value) {
            setCurrentIndex(i);
            return;
        }
    }
}

void TVdlComboBox::Toggle() {
    if (count() == 0)
        return;
    setCurrentIndex((currentIndex() + 1) % count());
    HandleChange();
}

void TVdlComboBox::AddValues(const TVdlComboBox& source, int min, int max) {
    const int sourceCount = source.count();
    if (min < 0 || max >= sourceCount) {
        ServerMessageBox(0, "Internal Text Error: " + S(source.objectName()), kMbIconError);
    }
    const int selected = currentIndex();
    QStringList texts;
    for (int i = 0; i < sourceCount; ++i)
        texts << source.itemText(i);
    clear();
    for (int i = std::max(min, 0); i <= std::min(max, sourceCount - 1); ++i)
        AddItem(texts[i], -1, i);
    setCurrentIndex(selected < count() ? selected : -1);
}

void TVdlComboBox::HandleChange() {
    if ((fReadOnly || fIsLocked) && fRemembered != -1 && currentIndex() != fRemembered) {
        setCurrentIndex(fRemembered);
        return;
    }
    if (OnChange)
        OnChange(this);
}

void TVdlComboBox::ApplyToggleButton() {
    if (fToggleButton != nullptr && Focused())
        fToggleButton->setEnabled(!(fReadOnly || fIsLocked));
}

void TVdlComboBox::SetReadOnly(bool value) {
    if (!fReadOnly)
        fRemembered = currentIndex();
    fReadOnly = value;
    ApplyToggleButton();
}

void TVdlComboBox::SetIsLocked(bool value) {
    if (!value && fDisableUnlock)
        return;
    if (!fIsLocked)
        fRemembered = currentIndex();
    fIsLocked = value;
    ApplyToggleButton();
    if (fIsLocked) {
        SetBoxColor(fLockedColor);
    } else if (Focused()) {
        SetBoxColor(FocusColor(fFocusedColor, ClWindow()));
    } else {
        SetBoxColor(ClWindow());
    }
    if (OnIsLockedChange)
        OnIsLockedChange(this);
}

void TVdlComboBox::SetAlignment(Qt::Alignment value) {
    fAlignment = value;
    update();
}

void TVdlComboBox::SetImageList(const std::vector<QPixmap>& images) {
    fImages = images;
    int height = minimumHeight();
    for (const QPixmap& image : images)
        height = std::max(height, image.height() + 4);
    setMinimumHeight(height);
    update();
}

void TVdlComboBox::SetTabStops(const QStringList& stops) {
    fTabStops.clear();
    for (const QString& stop : stops) {
        bool ok = false;
        const int value = stop.trimmed().toInt(&ok);
        if (ok)
            fTabStops.push_back(value);
    }
    update();
}

bool TVdlComboBox::Focused() const {
    return hasFocus() || (view() != nullptr && view()->hasFocus());
}

QColor TVdlComboBox::BoxColor() const {
    return palette().color(QPalette::Base);
}

void TVdlComboBox::SetBoxColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    p.setColor(QPalette::Button, color);
    setPalette(p);
}

void TVdlComboBox::keyPressEvent(QKeyEvent* event) {
    bool dropped = false;
    GuardHandler("selection box key", [&] {
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        const int key = event->key();
        const bool plain = mods == Qt::NoModifier;
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            dropped = true;
            return;
        }
        if (key == Qt::Key_PageUp && plain && (fExStyle & ces_VK_NEXT_DropDown) &&
            view()->isVisible()) {
            hidePopup();
            dropped = true;
            return;
        }
        if (key == Qt::Key_PageDown && plain && (fExStyle & ces_VK_NEXT_DropDown) &&
            !view()->isVisible()) {
            showPopup();
            dropped = true;
            return;
        }
        if (key == Qt::Key_L && mods == Qt::ControlModifier) {
            SetIsLocked(!fIsLocked);
            dropped = true;
            return;
        }
        if (key == Qt::Key_F4 && plain) {
            if (fExStyle & ces_VK_F4_DropDown)
                showPopup();
            dropped = true;
            return;
        }
        if (fToggleKey > 0 && plain &&
            (fToggleButton == nullptr || dynamic_cast<TSoftkeyButton*>(fToggleButton) == nullptr) &&
            VirtualKeyOf(*event) == kVkF1 + fToggleKey - 1) {
            Toggle();
        }
        // Nothing can be typed into the box.
        const QString text = event->text();
        if (!text.isEmpty() && text[0].isPrint() && !(mods & Qt::ControlModifier))
            dropped = true;
    });
    if (dropped) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TVdlComboBox::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    SetBoxColor(fIsLocked ? fLockedColor : FocusColor(fFocusedColor, ClWindow()));
    if (!fRegaining && !fEntered) {
        fRemembered = currentIndex();
        if (fToggleButton != nullptr) {
            fSavedToggleClick = fToggleButton->GetOnClick();
            fToggleButton->SetOnClick([this](QObject*) { Toggle(); });
            fToggleButton->setEnabled(!fReadOnly);
        }
        if (VK_enable && OnVKEnter)
            OnVKEnter(this);
    }
    fRegaining = false;
    fEntered = true;
}

void TVdlComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason)
        return;
    if (fToggleButton != nullptr && QApplication::focusWidget() == fToggleButton) {
        // A tap on the toggle button: the box keeps the focus; the button's click steps it.
        fRegaining = true;
        QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
        return;
    }
    fEntered = false;
    SetBoxColor(fIsLocked ? fLockedColor : ClWindow());
    if (fToggleButton != nullptr) {
        fToggleButton->SetOnClick(fSavedToggleClick);
        fToggleButton->setEnabled(!fDisableTBOnExit);
        fSavedToggleClick = nullptr;
    }
    if (VK_enable && !Focused() && OnVKExit)
        OnVKExit(this);
}

void TVdlComboBox::showPopup() {
    if (fIsLocked && VK_enable && OnVKEnter)
        OnVKEnter(this);
    QComboBox::showPopup();
}

void TVdlComboBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange)
        update();
    QComboBox::changeEvent(event);
}

void TVdlComboBox::DrawItem(QPainter& painter, const QRect& rect, int index, bool selected) const {
    painter.save();
    painter.fillRect(rect, selected ? palette().color(QPalette::Highlight) : BoxColor());
    QColor textColor = selected ? palette().color(QPalette::HighlightedText)
                                : palette().color(QPalette::Active, QPalette::Text);
    if (!isEnabled())
        textColor = ClGrayText();
    painter.setPen(textColor);
    int left = rect.left() + 4;
    if (!fImages.empty()) {
        const int imageIndex = index >= 0 ? ItemObject(index).f_ImageIndex : -1;
        int imageWidth = 0;
        for (const QPixmap& image : fImages)
            imageWidth = std::max(imageWidth, image.width());
        if (imageIndex >= 0 && imageIndex < static_cast<int>(fImages.size())) {
            const QPixmap& image = fImages[static_cast<size_t>(imageIndex)];
            painter.drawPixmap(rect.left() + 6, rect.top() + (rect.height() - image.height()) / 2,
                               image);
        }
        left = rect.left() + 6 + imageWidth + 4;
    }
    const QString text = index >= 0 ? itemText(index) : QString();
    if (fTabStops.empty()) {
        const QRect textRect(left, rect.top(), rect.right() - left, rect.height());
        painter.drawText(textRect, static_cast<int>(fAlignment) | Qt::AlignVCenter, text);
    } else {
        const QStringList pieces = text.split('\t');
        const int unit = fontMetrics().averageCharWidth();
        int x = left;
        for (int i = 0; i < pieces.size(); ++i) {
            painter.drawText(QRect(x, rect.top(), rect.right() - x, rect.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, pieces[i]);
            if (i >= static_cast<int>(fTabStops.size()))
                break;
            x = left + fTabStops[static_cast<size_t>(i)] * unit / 4;
        }
    }
    painter.restore();
}

void TVdlComboBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, this);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    DrawItem(painter, field, currentIndex(), false);
}

}  // namespace Corvan
