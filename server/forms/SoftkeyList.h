#pragma once
// The soft-key bar of a touch form. TSoftkeyList is a panel that makes and arranges its
// TSoftkeyButtons in pages of equal-width buttons, turns pages with a "==>" button, and switches
// between four function levels, each level giving every button its own caption and click
// handler. A button can open a child bar in its bar's place; Esc goes back a level or to the
// parent bar. The soft-key hook (an application event filter) routes F1-F8 and Esc to the bar of
// the active window.

#include <array>
#include <functional>
#include <vector>

#include "server/forms/VdlButton.h"
#include "server/forms/VdlPanel.h"

namespace Corvan {

class TSoftkeyList;

enum class tSkFktLevel { skfl_00 = 0, skfl_01 = 1, skfl_02 = 2, skfl_03 = 3 };

struct tSkFlData {
    QString skfl_Caption;
    TVdlButton::TNotifyEvent skfl_OnClick;
};
using tSkFlDaten = std::array<tSkFlData, 4>;

class TSoftkeyButton : public TVdlButton {
public:
    // Made in `bar` (which becomes its parent) or free when `bar` is null.
    explicit TSoftkeyButton(QWidget* owner, TSoftkeyList* bar = nullptr);

    // With the bar's RemoveFKeyDesc a leading function-key name ("F1~", "F12") is cut; the
    // caption is stored as the active level's caption and shown.
    void SetSoftCaption(const QString& caption);
    QString CaptionFL(tSkFktLevel level) const;
    void SetCaptionFL(tSkFktLevel level, const QString& caption);
    TNotifyEvent OnClickFL(tSkFktLevel level) const;
    void SetOnClickFL(tSkFktLevel level, TNotifyEvent handler);
    // Stores the handler as the active level's handler and as the button's handler.
    void SetOnClick(TNotifyEvent handler) override;
    TNotifyEvent GetOnClick() const override;

    const tSkFlDaten& SKFLDaten() const { return fLevels; }
    void SetSKFLDaten(const tSkFlDaten& levels);

    TSoftkeyList* ChildSKList() const { return fChild; }
    void SetChildSKList(TSoftkeyList* child);
    TSoftkeyList* MySKList() const { return fBar; }
    bool TurnPageButton() const { return fTurnPage; }

    // Nothing when disabled; else the button's click, then a child bar opens and a page-turn
    // button turns the page.
    void Click() override;
    // No default-button look for soft keys.
    void SetButtonStyle(bool) override {}

private:
    friend class TSoftkeyList;
    tSkFktLevel ActiveLevel() const;
    void ApplyLevel(tSkFktLevel level);

    tSkFlDaten fLevels;
    TSoftkeyList* fBar = nullptr;
    TSoftkeyList* fChild = nullptr;
    bool fTurnPage = false;
    TNotifyEvent fCurrentClick;
};

class TSoftkeyList : public TVdlPanel {
public:
    using TOnActivateSkFktLevel = std::function<void(TSoftkeyList*, tSkFktLevel)>;

    explicit TSoftkeyList(QWidget* parent = nullptr);

    int ButtonCount() const { return static_cast<int>(fButtons.size()); }
    void SetButtonCount(int count);
    int ButtonsPerLine() const { return fPerLine; }
    int CurrentPage() const { return fPage; }
    TSoftkeyButton* Button(int index) const;
    int IndexOfButton(const TSoftkeyButton* button) const;

    bool RemoveFKeyDesc() const { return fRemoveFKeyDesc; }
    void SetRemoveFKeyDesc(bool value) { fRemoveFKeyDesc = value; }

    tSkFktLevel ActiveSkFktLevel() const { return fActiveLevel; }
    // Makes the level active with itself as its return level, and notifies.
    void SetActiveSkFktLevel(tSkFktLevel level);
    // Makes the level active with the current level as its return level, and notifies.
    void SetActiveSkFktLevelWithEscReturn(tSkFktLevel level);
    // Goes to the return level of the active level, and notifies.
    void ActiveSkFktLevelBack();
    // Esc: one level back (true when it changed), or back to the parent bar (true), else false.
    bool BtnEscClickBearbeitet();
    // F1 + position on the current page clicks that button; Esc as above. -1 when Esc was
    // handled, else 0.
    virtual int ExecuteFunctionKeyPressed(QObject* sender, int key, Qt::KeyboardModifiers shift);

    TSoftkeyList* ParentBar() const { return fParentBar; }
    void SetParentBar(TSoftkeyList* bar) { fParentBar = bar; }
    void SetOnActivateSkFktLevel(TOnActivateSkFktLevel handler) {
        fOnActivate = std::move(handler);
    }

    virtual void ArrangeButtons();
    void TurnPage();

    // Removes a function-key name from the front of a caption ("F1~Save" -> "Save").
    static QString RemoveFunctionKeyPrefix(const QString& caption);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ActivateLevel(tSkFktLevel level, tSkFktLevel returnLevel, bool notify);
    QString FreeButtonName(int position) const;

    std::vector<TSoftkeyButton*> fButtons;
    int fPerLine = 8;
    int fPage = 0;
    bool fArranging = false;
    bool fRemoveFKeyDesc = false;
    tSkFktLevel fActiveLevel = tSkFktLevel::skfl_00;
    std::array<tSkFktLevel, 4> fParentLevels{tSkFktLevel::skfl_00, tSkFktLevel::skfl_01,
                                             tSkFktLevel::skfl_02, tSkFktLevel::skfl_03};
    TSoftkeyList* fParentBar = nullptr;
    TOnActivateSkFktLevel fOnActivate;
};

// The first visible and enabled soft-key bar of a window, or null.
TSoftkeyList* FirstActiveSoftkeyList(QWidget* window);

// The soft-key hook: an application event filter that gives F1-F8 and Esc (first key-down, no
// Alt) to the soft-key bar of the active window. Esc that the bar handled is swallowed; function
// keys go on after the click. Installed once on the GUI thread; removed before the library goes.
void InstallSoftkeyHook();
void RemoveSoftkeyHook();

}  // namespace Corvan
