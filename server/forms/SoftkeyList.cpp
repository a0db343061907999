#include "server/forms/SoftkeyList.h"

#include <QApplication>
#include <QKeyEvent>

#include "server/forms/VdlCommon.h"

namespace Corvan {

namespace {

int LevelIndex(tSkFktLevel level) {
    return static_cast<int>(level);
}

bool IsDigit(QChar c, char from) {
    return c >= QChar(from) && c <= QChar('9');
}

}  // namespace

// ---------------------------------------------------------------- TSoftkeyButton

TSoftkeyButton::TSoftkeyButton(QWidget* owner, TSoftkeyList* bar)
    : TVdlButton(bar != nullptr ? bar : owner), fBar(bar) {
    setFocusPolicy(Qt::ClickFocus);
}

tSkFktLevel TSoftkeyButton::ActiveLevel() const {
    return fBar != nullptr ? fBar->ActiveSkFktLevel() : tSkFktLevel::skfl_00;
}

void TSoftkeyButton::SetSoftCaption(const QString& caption) {
    QString shown = caption;
    if (fBar != nullptr && fBar->RemoveFKeyDesc())
        shown = TSoftkeyList::RemoveFunctionKeyPrefix(shown);
    if (fBar != nullptr)
        fLevels[LevelIndex(ActiveLevel())].skfl_Caption = shown;
    setText(shown);
}

QString TSoftkeyButton::CaptionFL(tSkFktLevel level) const {
    return fLevels[LevelIndex(level)].skfl_Caption;
}

void TSoftkeyButton::SetCaptionFL(tSkFktLevel level, const QString& caption) {
    fLevels[LevelIndex(level)].skfl_Caption = caption;
    if (level == ActiveLevel())
        SetSoftCaption(caption);
}

TVdlButton::TNotifyEvent TSoftkeyButton::OnClickFL(tSkFktLevel level) const {
    return fLevels[LevelIndex(level)].skfl_OnClick;
}

void TSoftkeyButton::SetOnClickFL(tSkFktLevel level, TNotifyEvent handler) {
    fLevels[LevelIndex(level)].skfl_OnClick = handler;
    if (level == ActiveLevel())
        fCurrentClick = std::move(handler);
}

void TSoftkeyButton::SetOnClick(TNotifyEvent handler) {
    fLevels[LevelIndex(ActiveLevel())].skfl_OnClick = handler;
    fCurrentClick = std::move(handler);
}

TVdlButton::TNotifyEvent TSoftkeyButton::GetOnClick() const {
    return fCurrentClick;
}

void TSoftkeyButton::SetSKFLDaten(const tSkFlDaten& levels) {
    fLevels = levels;
    if (fBar == nullptr) {
        ApplyLevel(tSkFktLevel::skfl_00);
        return;
    }
    for (int i = 0; i < fBar->ButtonCount(); ++i)
        fBar->Button(i)->ApplyLevel(fBar->ActiveSkFktLevel());
}

void TSoftkeyButton::ApplyLevel(tSkFktLevel level) {
    SetSoftCaption(fLevels[LevelIndex(level)].skfl_Caption);
    fCurrentClick = fLevels[LevelIndex(level)].skfl_OnClick;
}

void TSoftkeyButton::SetChildSKList(TSoftkeyList* child) {
    fChild = child;
    if (child == nullptr)
        return;
    child->hide();
    if (fBar != nullptr) {
        child->SetParentBar(fBar);
        child->setGeometry(fBar->geometry());
    }
}

void TSoftkeyButton::Click() {
    if (!isEnabled())
        return;
    TVdlButton::Click();
    if (fBar == nullptr)
        return;
    if (fChild != nullptr) {
        fChild->SetParentBar(fBar);
        fChild->setGeometry(fBar->geometry());
        fChild->show();
    }
    if (fTurnPage)
        fBar->TurnPage();
}

// ---------------------------------------------------------------- TSoftkeyList

TSoftkeyList::TSoftkeyList(QWidget* parent) : TVdlPanel(parent) {
    QWidget* form = parent != nullptr ? parent->window() : nullptr;
    int width = form != nullptr ? form->width() : 640;
    int height = 60;
    if (form != nullptr) {
        for (QWidget* w : form->findChildren<QWidget*>()) {
            if (auto* other = dynamic_cast<TSoftkeyList*>(w); other != nullptr && other != this) {
                width = other->width();
                height = other->height();
                break;
            }
        }
    }
    setGeometry(0, parent != nullptr ? std::max(0, parent->height() - height) : 0, width, height);
    SetButtonCount(8);
}

TSoftkeyButton* TSoftkeyList::Button(int index) const {
    return index >= 0 && index < ButtonCount() ? fButtons[static_cast<size_t>(index)] : nullptr;
}

int TSoftkeyList::IndexOfButton(const TSoftkeyButton* button) const {
    for (size_t i = 0; i < fButtons.size(); ++i) {
        if (fButtons[i] == button)
            return static_cast<int>(i);
    }
    return -1;
}

QString TSoftkeyList::FreeButtonName(int position) const {
    QWidget* form = window();
    for (int n = position;; ++n) {
        const QString name = QString("btn_F%1").arg(n);
        if (form == nullptr || form->findChild<QObject*>(name) == nullptr)
            return name;
    }
}

void TSoftkeyList::SetButtonCount(int count) {
    fPerLine = count >= 9 && count <= 12 ? count : 8;
    const int current = ButtonCount();
    if (count != current) {
        count = fPerLine >= count ? fPerLine : fPerLine * (count / (fPerLine - 1) + 1);
    }
    if (count < current) {
        while (ButtonCount() > count) {
            delete fButtons.back();
            fButtons.pop_back();
        }
        fPage = 0;
        if (ButtonCount() == fPerLine) {
            TSoftkeyButton* last = fButtons.back();
            last->fTurnPage = false;
            last->SetSoftCaption(QString());
        }
    } else if (count > current) {
        if (current == fPerLine) {
            TSoftkeyButton* last = fButtons.back();
            last->fTurnPage = true;
            last->SetSoftCaption("==>");
        }
        for (int position = current + 1; position <= count; ++position) {
            auto* button = new TSoftkeyButton(window(), this);
            button->setObjectName(FreeButtonName(position));
            fButtons.push_back(button);
            if (count > fPerLine && position % fPerLine == 0) {
                button->fTurnPage = true;
                button->SetSoftCaption("==>");
            } else {
                button->SetSoftCaption(QString());
            }
            button->setVisible(true);
        }
    }
    ArrangeButtons();
}

void TSoftkeyList::ArrangeButtons() {
    if (fArranging)
        return;
    fArranging = true;
    const int border = frameWidth();
    const int available = width() - 2 * border;
    const int buttonWidth = available / fPerLine;
    const int remainder = available - buttonWidth * fPerLine;
    const int pages = ButtonCount() / fPerLine;
    for (int page = 0; page < pages; ++page) {
        int x = border;
        for (int i = 0; i < fPerLine; ++i) {
            TSoftkeyButton* button = fButtons[static_cast<size_t>(page * fPerLine + i)];
            const int w = buttonWidth + (i >= fPerLine - remainder ? 1 : 0);
            button->setGeometry(x, border, w, height() - 2 * border);
            button->setVisible(page == fPage);
            x += w;
        }
    }
    fArranging = false;
}

void TSoftkeyList::TurnPage() {
    const int pages = ButtonCount() / fPerLine;
    if (pages < 2)
        return;
    fPage = (fPage + 1) % pages;
    ArrangeButtons();
}

void TSoftkeyList::ActivateLevel(tSkFktLevel level, tSkFktLevel returnLevel, bool notify) {
    fParentLevels[LevelIndex(level)] = returnLevel;
    fActiveLevel = level;
    for (TSoftkeyButton* button : fButtons)
        button->ApplyLevel(level);
    if (notify && fOnActivate)
        fOnActivate(this, level);
}

void TSoftkeyList::SetActiveSkFktLevel(tSkFktLevel level) {
    ActivateLevel(level, level, true);
}

void TSoftkeyList::SetActiveSkFktLevelWithEscReturn(tSkFktLevel level) {
    ActivateLevel(level, fActiveLevel, true);
}

void TSoftkeyList::ActiveSkFktLevelBack() {
    const tSkFktLevel back = fParentLevels[LevelIndex(fActiveLevel)];
    ActivateLevel(back, fParentLevels[LevelIndex(back)], true);
}

bool TSoftkeyList::BtnEscClickBearbeitet() {
    if (fActiveLevel != tSkFktLevel::skfl_00) {
        const tSkFktLevel before = fActiveLevel;
        ActiveSkFktLevelBack();
        return fActiveLevel != before;
    }
    if (fParentBar != nullptr) {
        TSoftkeyList* parent = fParentBar;
        fParentBar = nullptr;
        parent->show();
        return true;
    }
    return false;
}

int TSoftkeyList::ExecuteFunctionKeyPressed(QObject*, int key, Qt::KeyboardModifiers) {
    if (key >= kVkF1 && key < kVkF1 + fPerLine) {
        if (TSoftkeyButton* button = Button(key - kVkF1 + fPage * fPerLine)) {
            button->fFunctionKey = true;
            button->Click();
            button->fFunctionKey = false;
        }
    }
    return key == kVkEscape && BtnEscClickBearbeitet() ? -1 : 0;
}

QString TSoftkeyList::RemoveFunctionKeyPrefix(const QString& caption) {
    if (caption.isEmpty() || (caption[0] != 'f' && caption[0] != 'F'))
        return caption;
    int k = 1;
    if (caption.size() > 1 && IsDigit(caption[1], '1'))
        ++k;
    if (caption.size() > 2 && IsDigit(caption[2], '0'))
        ++k;
    if (caption.size() > 3 && (caption[2] == '~' || caption[3] == '~'))
        ++k;
    return k >= 2 ? caption.mid(k) : caption;
}

void TSoftkeyList::resizeEvent(QResizeEvent* event) {
    TVdlPanel::resizeEvent(event);
    ArrangeButtons();
}

void TSoftkeyList::showEvent(QShowEvent* event) {
    TVdlPanel::showEvent(event);
    // One bar per form: the bar that shows hides the others.
    if (QWidget* form = window(); form != nullptr && form != this) {
        for (QWidget* w : form->findChildren<QWidget*>()) {
            auto* other = dynamic_cast<TSoftkeyList*>(w);
            if (other != nullptr && other != this && other->isVisible())
                other->hide();
        }
    }
    if (fOnActivate)
        fOnActivate(this, fActiveLevel);
}

void TSoftkeyList::hideEvent(QHideEvent* event) {
    TVdlPanel::hideEvent(event);
    if (fOnActivate)
        fOnActivate(this, fActiveLevel);
}

TSoftkeyList* FirstActiveSoftkeyList(QWidget* window) {
    if (window == nullptr)
        return nullptr;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        auto* bar = dynamic_cast<TSoftkeyList*>(w);
        if (bar != nullptr && bar->isVisible() && bar->isEnabled())
            return bar;
    }
    return nullptr;
}

// ---------------------------------------------------------------- the hook

namespace {

class TSoftkeyHook : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Every event passes here, also the calls other threads posted for the GUI thread.
        SeePostedGuiJobs();
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->isAutoRepeat() || (key->modifiers() & Qt::AltModifier))
            return false;
        const int vk = VirtualKeyOf(*key);
        if (vk != kVkEscape && (vk < kVkF1 || vk > kVkF1 + 7))
            return false;
        QWidget* active = QApplication::activeWindow();
        if (active == nullptr)
            return false;
        // A key that no widget takes travels up to the window: act on its first delivery only.
        QWidget* first =
            QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : active;
        if (watched != first)
            return false;
        TSoftkeyList* bar = FirstActiveSoftkeyList(active);
        if (bar == nullptr)
            return false;
        const Qt::KeyboardModifiers shift =
            key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
        int result = 0;
        GuardHandler("soft key", [&] {
            QObject* owner = active->parent() != nullptr ? active->parent() : active;
            result = bar->ExecuteFunctionKeyPressed(owner, vk, shift);
        });
        return result != 0;
    }
};

// Used on the GUI thread only.
TSoftkeyHook* gHook = nullptr;

}  // namespace

void InstallSoftkeyHook() {
    if (gHook != nullptr || QCoreApplication::instance() == nullptr)
        return;
    gHook = new TSoftkeyHook(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(gHook);
}

void RemoveSoftkeyHook() {
    if (gHook == nullptr)
        return;
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(gHook);
    delete gHook;
    gHook = nullptr;
}

}  // namespace Corvan
