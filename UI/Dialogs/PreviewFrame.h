#pragma once
// The preview frame: what the job screen's Preview panel shows. Two lens views of the preview
// job (a front view that switches between 2-D and 3-D, and a slice view) with the job's shelf
// and groove entries laid around them. It adopts the job screen's preview area (the entries
// there are the screen's, bound to the job by its items) and adds the views' panels, the 2-D
// and 3-D choice, the View/Hide toggle of the four shelf-height entries and Refresh.
//
// The frame owns the scene its two views share (drawing with the program's shared GL objects
// when it is given them). The views are made on the first CreateViews (the job screen calls it
// when it is shown) and live with the frame. Each view's panel passes its own mouse to its view;
// a panel whose view does not exist takes none. Before the first view the frame installs the
// views' editing side (an NGViewEditor as the scene's edit hooks, when none is installed); the
// preview switches none of its modes or passes on, and the frame takes it out again when it
// goes. The scene meshes on its worker; the finished mesh comes back through the application's
// event loop. GUI thread only.

#include <QColor>
#include <QPointer>
#include <functional>
#include <memory>

#include "UI/Items/Textitemunit.h"

class CLanguage;
class CStringItem;
class NGScene;
class NGViewEditor;
class NGViewResources;
class NJob;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;
class TLensViewPanel;

class TPreviewFrame {
public:
    static constexpr const char* kSection = "Shelf Adjustment";
    // View kinds and display options of the two views.
    static constexpr int kFrontKind2D = 1;
    static constexpr int kFrontKind3D = 0;
    static constexpr int kSliceKind = 2;
    static constexpr unsigned kFrontOptions = 0x8007;
    static constexpr unsigned kSliceOptions = 0x8003;
    static constexpr double kFrontScale = 0.9;
    static constexpr double kSliceScale = 0.85;

    // `area` is the job screen's preview frame (its entries found there by name); Refresh runs
    // `refresh` (the job screen's preview refresh), then disables itself. `resources`: the
    // program's shared GL objects (they outlive the frame); none: the scene keeps its own.
    TPreviewFrame(QWidget* area, std::function<void()> refresh,
                  NGViewResources* resources = nullptr);
    ~TPreviewFrame();
    TPreviewFrame(const TPreviewFrame&) = delete;
    TPreviewFrame& operator=(const TPreviewFrame&) = delete;

    void CreateViews();
    bool HasViews() const;
    // Asks for the lens mesh the views show from the job (the preview job): the job's lens is
    // copied now and meshed on the scene's worker, the views showing the last finished mesh
    // until the new one is in; false when the job gives none.
    bool SetJob(NJob* job);
    // Where the platform draws no OpenGL: a note in each view's place instead of the views.
    void ShowNoOpenGLNote();
    static constexpr const char* kNoOpenGLNote = "3-D view unavailable: no OpenGL";
    void RefreshViews();
    // Translates the frame's texts into its owner's language (none: they stay as they are).
    void Translate(CLanguage* language);
    // Writes the texts to the workbook of the language last translated into (none: nothing).
    void RegisterTexts();
    void EnableRefresh(bool enable);
    void UpdateShelfControls();
    // The job screen shows the View/Hide button (and the shelf modifier entry) only while the
    // right eye's finished lens has a shelf.
    void ShowShelfToggle(bool show);

    void ViewHideButtonClick();
    void Panel1Click();
    void Panel2Click();
    void RefreshButtonClick();

    bool GetShelfHeightToggle() const { return mShelfHeightToggle; }
    QPushButton* GetViewHideButton() const { return mViewHideButton; }
    QPushButton* GetRefreshButton() const { return mRefreshButton; }
    QLabel* GetPanel2D() const { return mPanel1; }
    QLabel* GetPanel3D() const { return mPanel2; }
    TLensViewPanel* GetFrontView() const;
    TLensViewPanel* GetSliceView() const;
    // The scene the two views show.
    NGScene& Scene() const { return *mScene; }
    // The editing side the frame installed; none before CreateViews or when another was there.
    NGViewEditor* GetEditor() const { return mEditor.get(); }
    QWidget* GetFrontViewPanel() const { return mFrontViewPanel; }
    QWidget* GetSliceViewPanel() const { return mSliceViewPanel; }
    TItemList& GetItems() { return mItems; }

    static QColor ChosenColor() { return QColor(0, 128, 0); }

private:
    QWidget* Entry(const char* name) const;
    void ShowEntry(const char* name, bool show) const;
    void ColourPanels(bool twoD);

    QWidget* mArea;
    std::function<void()> mRefresh;
    // Before the views and the editor, so it goes after them.
    std::unique_ptr<NGScene> mScene;
    TItemList mItems;
    CLanguage* mLanguage = nullptr;
    CStringItem* mStrView = nullptr;
    CStringItem* mStrHide = nullptr;
    bool mShelfHeightToggle = false;

    QGroupBox* mGroupBox = nullptr;
    QWidget* mFrontViewPanel = nullptr;
    QWidget* mSliceViewPanel = nullptr;
    QLabel* mPanel1 = nullptr;
    QLabel* mPanel2 = nullptr;
    QPushButton* mViewHideButton = nullptr;
    QPushButton* mRefreshButton = nullptr;
    // Children of their panels; gone already when the job screen went first.
    QPointer<TLensViewPanel> mFrontView;
    QPointer<TLensViewPanel> mSliceView;
    std::unique_ptr<NGViewEditor> mEditor;
};
