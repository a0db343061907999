#pragma once
// The editing side of the lens views (view kinds 3 and 4): the editable points of the shown
// lens, the selection its scene's windows share, the point pick, the handlers of the editing modes
// (4-15), the lens edits they make, the commit after an edit, and the passes drawn around the
// lens in the edit views (selection, gesture and edit feedback, ring, reference image, text).
// An editor works on one scene; a window reaches it through NGViewEditHooks, the editor being
// installed as the scene's NGScene::mEditHooks.
//
// The pick runs on the CPU: the items the shape list names (drill holes 0 .. H-1, edge points
// H .. H+E-1, shelf points from H+E on) are projected with the window's matrices and tested
// against the pick box in drawing order, so the hits come in the order a selection-mode pick
// would give them.
//
// Edits act on the scene's lens in place and record nothing themselves; the handlers record the
// scene's edit history in before/after pairs and commit. Lens coordinates are mm,
// angles radians; window positions are pixels, y downwards. User-interface thread only; nothing
// here is locked (the host never calls two views at once).

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "src/graphics/NGClipboard.h"
#include "src/graphics/NGClipboardPoint.h"
#include "src/graphics/NGTypes.h"
#include "src/graphics/view/NGWindowGL.h"

struct FrameElementStruct;

class NGViewEditor : public NGViewEditHooks {
public:
    // Option bits of a window that the edit views read.
    static constexpr unsigned kOptionWire = 0x80;             // rebuild the mesh after edits
    static constexpr unsigned kOptionEdgePoints = 0x40000;    // edge points editable and named
    static constexpr unsigned kOptionShelfPoints = 0x80000;   // shelf points editable and named
    static constexpr unsigned kOptionDrillHoles = 0x100000;   // drill holes editable and named
    static constexpr unsigned kOptionWireFilled = 0x2000000;  // rebuild the mesh after edits
    // Half the side of the centre zone of the resize handles, pixels.
    static constexpr double kResizeCentreZone = 64.0;
    // Pick modes: the hover pick, and the two region picks that add to the selection.
    static constexpr int kPickHover = 7;
    static constexpr int kPickRectangle = 9;
    static constexpr int kPickFreeForm = 10;
    // History record kinds of points pairs.
    static constexpr int kRecordSelection = 1;
    static constexpr int kRecordDrag = 2;
    static constexpr int kRecordInserted = 3;
    static constexpr int kRecordInsert = 4;
    // Change hints handed to the observer: the lens (1) and the selection (4).
    static constexpr int kHintLens = 1;
    static constexpr int kHintSelection = 4;

    // The editor of the scene's views. Fills the point colour table from the line colours when
    // it is empty.
    explicit NGViewEditor(NGScene& scene);
    NGViewEditor(const NGViewEditor&) = delete;
    NGViewEditor& operator=(const NGViewEditor&) = delete;
    ~NGViewEditor() override = default;

    // ---- Hooks of the windows ----
    void OnModeHandler(NGWindowGL& w, int mode, int x, int y, int phase) override;
    void OnModeChanged(NGWindowGL& w, int mode) override;
    void PickPoints(NGWindowGL& w, int x, int y, int pickMode, int width, int height) override;
    void FinishFreeFormSelection(NGWindowGL& w) override;
    void FitToSelection(NGWindowGL& w) override;
    void RebuildEditablePoints() override;
    // Frees the reference image's texture; the next draw loads the picture again.
    void ReleaseSharedObjects() override;
    void BuildShapeList(NGWindowGL& w) override;
    void DrawBeforeLens(NGWindowGL& w) override;
    void DrawAfterLens(NGWindowGL& w) override;

    // ---- Lens edits (on the scene's lens; true when the lens was there) ----
    // The switches choose the parts moved: edge shape, shelf shape, drill features. Shape
    // points of radius 0 (centre points) are never moved.
    bool MoveLensShapes(bool edge, bool shelf, bool holes, double dx, double dy);
    // Counter-clockwise about the lens centre; shape angles grow and are not reduced.
    bool RotateLensShapes(bool edge, bool shelf, bool holes, double angle);
    // A uniform factor other than exactly 1 scales everything; else each coordinate by the
    // factor of its side (x < 0 left, x >= 0 right, y < 0 bottom, y >= 0 top).
    bool ResizeLensShapes(bool edge, bool shelf, bool holes, double uniform, double bottom,
                          double top, double left, double right);
    // Moves the lens item behind the point.
    void MoveEditablePoint(const NGClipboardPoint* point, double dx, double dy);
    // Writes the point into its lens item; false when nothing changed (a shape point within
    // 0.0001 mm of its place) or there is no such item.
    bool ApplyEditablePoint(const NGClipboardPoint* point);
    // A new shape point at the point's position, before the shape point of its id.
    bool InsertShapePoint(const NGClipboardPoint* point);
    int CountPointsOfKind(const NGClipboardPoint* point);
    // Turns the held untyped point, whose id is a pick index, into the typed point of that
    // index, as far as the window's edit switches allow; else a fresh point with id 0.
    static bool ResolvePickedPoint(const NGWindowGL& w, NGClipboardPointPtr& holder);
    // The element of the lens's custom frame (a custom-frame job only), or none.
    FrameElementStruct* GetCustomFrameElement(int index);

    // ---- Selection ----
    int FindSelectedPoint(const NGClipboardPoint* point) const;
    bool AddToSelection(const NGClipboardPoint* point);
    bool SelectPointAtCursor(NGWindowGL& w, int x, int y);
    bool DragSelection(NGWindowGL& w, int x, int y, bool final);
    void FinishRectangleSelection(NGWindowGL& w);
    void FinishAngleSelection(NGWindowGL& w);
    // The entries of the source of the point's kind, in order, borrowed; position gets the
    // place of the entry with the point's id (unchanged when none has it).
    static void FilterSelectionByKind(const NGClipboardPoint& point,
                                      const NGClipboardPoints& source,
                                      std::vector<NGClipboardPoint*>& destination, int& position);
    void ClearSelection(NGWindowGL& w, bool edge, bool shelf, bool history, bool redraw,
                        bool holes);
    void SelectAllPoints(NGWindowGL& w, bool edge, bool shelf, bool history, bool redraw,
                         bool holes);
    // The pick with a region mesh (free form) or none.
    void PickPoints(NGWindowGL& w, int x, int y, const NGMesh* region, int pickMode, int width,
                    int height);

    // ---- Commit and change notification ----
    void CommitEdit(NGWindowGL& w, bool geometryChanged, bool rebuildNow);
    void AddChangeHint(bool changed, int bits);
    void NotifyChanges(NGWindowGL& w);
    // Called with the window and the hint bits when changes are handed on.
    std::function<void(NGWindowGL&, int)> mOnChanges;

    // ---- Mode handlers (phase 0 press, 1 drag or hover, 2 release) ----
    void OnMoveLens(NGWindowGL& w, int x, int y, int phase);
    void OnRotateLens(NGWindowGL& w, int x, int y, int phase);
    void OnResizeLens(NGWindowGL& w, int x, int y, int phase);
    void OnSelectPoint(NGWindowGL& w, int x, int y, int phase);
    void OnSelectByAngle(NGWindowGL& w, int x, int y, int phase);
    void OnSelectRectangle(NGWindowGL& w, int x, int y, int phase);
    void OnSelectFreeForm(NGWindowGL& w, int x, int y, int phase);
    void OnInsertPoint(NGWindowGL& w, int x, int y, int phase);
    void OnModifyEdge(NGWindowGL& w, int x, int y, int phase);
    void OnSmoothSelection(NGWindowGL& w, int x, int y, int phase);
    void OnToolSimulation(NGWindowGL& w, int x, int y, int phase);
    void BuildToolSimulationMesh();

    // ---- Passes ----
    // The text at the point in the 9x15 bitmap font; nothing when the font cannot be had (no
    // X display behind the current context).
    static void DrawText3D(const std::string& text, double x, double y, double z);
    void DrawSelection(NGWindowGL& w);
    void DrawEditFeedback(NGWindowGL& w);
    void DrawRing(NGWindowGL& w);
    void DrawOverlayImage(NGWindowGL& w);
    // By the window's option bits: wire (0x80, 0x2000000), vertex dots (0x10, 0x200), their
    // numbers (0x20), ring dots (0x100), corner normals (0x400), face normals (0x800), ring
    // planes (0x1000), the skeleton (0x4000); and the resize handle in the ResizeLens mode.
    void DrawInspectionPasses(NGWindowGL& w);
    // View kind 0 (option 0x1000): a translucent white square in the meridian plane of every
    // edge ring whose first vertex is no drill vertex, from -3 to 6 mm in both directions of
    // the ring's frame; nothing without the lens mesh and the lens.
    static void DrawRingPlanes(NGWindowGL& w);
    static void DrawResizeHandle(NGWindowGL& w);
    // The millimetre grid (option 0x8), in the view plane through the pivot (the lens plane in
    // the reset views).
    static void DrawGrid(NGWindowGL& w);
    // The decimation step of the dot and label passes at a view scale (pixels per mm).
    static int DotStep(double referenceSize, double scale);
    // The segment of the edge (true) or the shelf (false) whose midpoint lies nearest the
    // cursor; a and b get its ends. False also when neither shape can take a point.
    bool FindInsertSegment(const NGPoint3D& cursor, NGClipboardPointPtr& a, NGClipboardPointPtr& b);
    // The custom-frame segment whose sector holds the cursor's direction.
    bool FindCustomEdgeAt(const NGPoint3D& cursor, NGClipboardDataCustomEdge& edge);

    // ---- State shared by the scene's windows ----
    // The point under the cursor (id -1: none), the selection, every editable item of the lens,
    // the gesture's scene points, the custom segment under the cursor and the one edited, and
    // the two shape points an insertion would go between.
    NGClipboardPointPtr mSelection;
    NGClipboardPoints mSelectedPoints;
    NGClipboardPoints mEditablePoints;
    std::vector<NGPoint3D> mFreeFormPath;
    NGClipboardDataCustomEdge mCustomEdge;
    NGClipboardDataCustomEdge mCustomEdge2;
    NGClipboardPointPtr mPointA;
    NGClipboardPointPtr mPointB;
    // Which tool-simulation mesh is built (0, 1, 2) and how the disc behaves (0 follows the
    // cursor where free, 1 stays at rest, 2 shows collisions); set only through this API.
    int mToolSimKind = 0;
    int mToolSimState = 0;
    // The reference image of view kind 3: a BMP file (a setting; empty: none), pixel size in
    // mm, turn in degrees, centre offset in mm (x applied negated); the loaded size in pixels
    // and its texture (0: not loaded).
    std::string mOverlayImagePath;
    bool mOverlayEnabled = true;
    NGPoint2D mOverlayScale{0.09, 0.09};
    double mOverlayAngle = 0.0;
    NGPoint2D mOverlayOffset{0.0, 0.0};
    NGPoint2D mOverlaySize{1.0, 1.0};
    uint32_t mOverlayTexture = 0;
    // The four corners of the reference image in model coordinates (x, y), as last drawn.
    static std::array<NGPoint2D, 4> OverlayCorners(const NGPoint2D& size, const NGPoint2D& scale,
                                                   double angleDegrees, const NGPoint2D& offset);

private:
    // The camera of the window for history records.
    static NGViewCamera Camera(const NGWindowGL& w) { return w.GetCamera(); }
    void RecordPointsBefore(const NGWindowGL& w, int kind);
    void RecordPointsAfter(const NGWindowGL& w, int kind);
    static void RedrawIfAllowed(NGWindowGL& w);
    // Scene point of a window position: the lens-plane point under it.
    static NGPoint3D ScenePoint(NGWindowGL& w, int x, int y);
    bool HasHovered() const { return mSelection.Get() != nullptr && mSelection.Get()->mId != -1; }
    void ResetHovered() { mSelection.MakeWithId(-1); }
    // The common end of the gesture selections.
    void FinishGesture(NGWindowGL& w);
    // The window rectangle of two scene points: centre and size in mouse pixels.
    static void WindowRectangle(const NGWindowGL& w, const NGPoint3D& a, const NGPoint3D& b,
                                int& cx, int& cy, int& width, int& height);
    void ApplyLensStep(NGWindowGL& w);

    NGScene& mScene;
    bool mChanged = false;
    int mHint = 0;
};
