#pragma once
// A status bar of text panels, as the screens have it: panel 1 shows the hint line of the item
// being edited.

#include <QStatusBar>
#include <vector>

class QLabel;

class TStatusBar : public QStatusBar {
public:
    static constexpr int kHintPanel = 1;

    explicit TStatusBar(int panels, QWidget* parent = nullptr);
    int GetPanelCount() const { return static_cast<int>(mPanels.size()); }
    // Nothing for a panel the bar does not have.
    void SetPanelText(int index, const QString& text);
    QString GetPanelText(int index) const;
    // Narrows panel `index` (of a fixed width) to what the bar's other shown panels and their
    // spacing leave of its width, so that no panel lies over the next; a panel that fits keeps
    // its width.
    void FitPanelToRest(int index);

private:
    std::vector<QLabel*> mPanels;
};
