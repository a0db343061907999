#pragma once
// The collision display: a modal window that draws the machine's collision model in 3-D and
// says in its caption whether the model, at the display's position with the display's part
// states, collides. Mode 0 (the machine display) follows the machine: every second it takes the
// machine's axis positions and part states. Mode 1 (the collision display) shows the collision
// the coordinate system recorded last, taken at the first second; from then on the technician
// jogs the axes and switches the part states with the buttons, the keys and the popup menu.
// Nothing here moves the machine or changes a machine setting (TCollisionScene).
//
// The drawing is the view's own GL context (compatibility profile, fixed-function). Each frame
// copies the placed model under the model's lock and draws the copy, so the machine's checked
// moves on other threads never race it. GUI thread only.

#include <QDialog>
#include <QOpenGLWidget>
#include <array>
#include <cstdint>
#include <functional>

#include "UI/Diagnostics/CollisionScene.h"

class NCycleMachine;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;

namespace NShell {
class TFormTimer;
}

// The drawing area: draws the scene's frame and hands the mouse to the display.
class TCollisionView : public QOpenGLWidget {
public:
    TCollisionView(QWidget* owner, TCollisionScene& scene, CDS::NCollisionDetection* model);

    // Takes the projection from the view's size now; later sizes keep it.
    void SetupProjection();
    // One frame into the current context: the copy of the model, then the drawing.
    void PaintFrame();
    // The frame the last paint drew (its copy of the model).
    const TCollisionFrame& GetLastFrame() const { return mFrame; }

    std::function<void(QMouseEvent*)> onPress;
    std::function<void(QMouseEvent*)> onMove;
    std::function<void(QMouseEvent*)> onRelease;
    std::function<void(QWheelEvent*)> onWheel;

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void DrawScene();

    TCollisionScene& mScene;
    CDS::NCollisionDetection* mModel;
    TCollisionProjection mProjection;
    bool mProjectionSet = false;
    TCollisionFrame mFrame;
};

class TCollisionDisplay : public QDialog {
public:
    static constexpr int kClientWidth = 1016;
    static constexpr int kClientHeight = 734;
    static constexpr uint32_t kRefreshMs = 1000;
    // How far "Zoom", "Move" and "Exit" move up in the machine display: from the "In" button's
    // top to the X row's.
    static constexpr int kJogRowsHeight = 266;

    // The display of the machine's collision model in the mode (TCollisionScene::TMode); reads
    // the machine's current state at once.
    TCollisionDisplay(QWidget* owner, int32_t mode, NCycleMachine& machine);
    ~TCollisionDisplay() override;

    // The key handler: every key redraws; the jogs and part states test the model again.
    void FormKeyDown(int key, bool ctrl);
    // The wheel handler (and the zoom buttons').
    void FormMouseWheel(int delta, bool shift);
    // The refresh timer's tick: mode 0 reads the machine, mode 1 the recorded collision once.
    void RefreshTimerTimer();
    // Tests the display's position and part states: caption and status panels.
    void Refresh();
    // "Move to origin": scans the straight move to the origin; the display stays as it is.
    void MoveToOrigin();

    TCollisionScene& Scene() { return mScene; }
    TCollisionView* GetView() const { return mView; }
    NShell::TFormTimer* GetRefreshTimer() const { return mRefreshTimer; }
    QMenu* GetMenu() const { return mMenu; }
    QWidget* GetControlsPanel() const { return mControls; }
    QStatusBar* GetStatusBar() const { return mStatusBar; }
    QLabel* GetPanel(int index) const { return mPanels[static_cast<size_t>(index)]; }
    QPushButton* Button(const char* name) const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    void CreateMenu();
    QPushButton* NewButton(const char* name, QRect at, const char* caption,
                           const std::function<void()>& action);
    void Redraw();
    void RemoveJogControls();

    NCycleMachine& mMachine;
    CDS::NCollisionDetection* mModel;
    TCollisionScene mScene;
    TCollisionView* mView = nullptr;
    QWidget* mControls = nullptr;
    QStatusBar* mStatusBar = nullptr;
    std::array<QLabel*, 6> mPanels{};
    QMenu* mMenu = nullptr;
    NShell::TFormTimer* mRefreshTimer = nullptr;
    bool mShownOnce = false;
};
