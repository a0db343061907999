#pragma once
// The edit history of the lens view: each edit of the view (a turn, move or resize of the lens,
// a change or drag of points, an inserted point, an edited custom-frame element, a view reset)
// is kept as a pair of records, the state before and the state after, in two parallel lists,
// newest first, bounded by a capacity. Pairs that change nothing, or only repeat the pair before
// them, are dropped as they are recorded. Records are kept, never applied back to the view.
//
// Every record carries the camera of the view it was taken from (NGViewCamera). The history owns
// its records; what callers pass in is copied. User-interface thread only, no lock.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/graphics/NGClipboardPoint.h"
#include "src/graphics/NGTypes.h"

class NLens;
class NGClipboardDataLens;
class NGClipboardDataView;
class NGClipboardDataPoints;
class NGClipboardDataCustomEdge;

// The camera of a view window as the history copies it.
struct NGViewCamera {
    double mZoom = 1.0;
    double mZoomMin = 1.0;
    double mZoomReset = 1.0;
    NGPoint3D mRotation;
    NGPoint3D mPan;
    NGPoint3D mCenter;
};

class NGClipboardData {
public:
    NGClipboardData() = default;
    NGClipboardData(const NGClipboardData&) = default;
    NGClipboardData& operator=(const NGClipboardData&) = default;
    virtual ~NGClipboardData() = default;

    virtual bool IsEqual(const NGClipboardData& other) const = 0;
    virtual int32_t GetId() const = 0;
    virtual bool IsLens() const { return false; }
    virtual bool IsView() const { return false; }
    virtual bool IsPoints() const { return false; }
    virtual bool IsCustomEdge() const { return false; }
    virtual const NGClipboardDataLens* AsLens() const { return nullptr; }
    virtual NGClipboardDataLens* AsLens() { return nullptr; }
    virtual const NGClipboardDataView* AsView() const { return nullptr; }
    virtual const NGClipboardDataPoints* AsPoints() const { return nullptr; }
    virtual NGClipboardDataPoints* AsPoints() { return nullptr; }
    virtual const NGClipboardDataCustomEdge* AsCustomEdge() const { return nullptr; }
    virtual NGClipboardDataCustomEdge* AsCustomEdge() { return nullptr; }
};

// The camera alone (a view reset); it has no id.
class NGClipboardDataView : public NGClipboardData {
public:
    NGClipboardDataView() = default;
    explicit NGClipboardDataView(const NGViewCamera& camera) : mCamera(camera) {}

    bool IsEqual(const NGClipboardData& other) const override;
    int32_t GetId() const override { return 0; }
    bool IsView() const override { return true; }
    const NGClipboardDataView* AsView() const override { return this; }

    NGViewCamera mCamera;
};

// Placement (turn and shift) or shape lists of the lens.
class NGClipboardDataLens : public NGClipboardDataView {
public:
    NGClipboardDataLens(int32_t id, const NGViewCamera& camera, double angle, double shiftX,
                        double shiftY, const std::vector<NGPoint2D>& edgePoints,
                        const std::vector<NGPoint2D>& shelfPoints,
                        const std::vector<NGPoint2D>& holePoints, bool editEdge, bool editShelf,
                        bool editHoles);

    // Angle, shifts, the three lists (cartesian x and y) and the reserved values, exactly.
    bool IsEqual(const NGClipboardData& other) const override;
    int32_t GetId() const override { return mId; }
    bool IsLens() const override { return true; }
    const NGClipboardDataLens* AsLens() const override { return this; }
    NGClipboardDataLens* AsLens() override { return this; }

    int32_t mId = 0;
    double mAngle = 0.0;
    double mShiftX = 0.0;
    double mShiftY = 0.0;
    std::vector<NGPoint2D> mEdgePoints;
    std::vector<NGPoint2D> mShelfPoints;
    std::vector<NGPoint2D> mHolePoints;
    bool mEditEdge = true;
    bool mEditShelf = true;
    bool mEditHoles = true;
    std::array<double, 10> mReserved{};
};

// A deep copy of a list of view points; the list's id is the record's id.
class NGClipboardDataPoints : public NGClipboardDataView {
public:
    NGClipboardDataPoints(int32_t id, const NGViewCamera& camera, const NGClipboardPoints& points);

    // The very same point objects in the same order (so two records are equal only with empty
    // lists, each holding its own copies).
    bool IsEqual(const NGClipboardData& other) const override;
    int32_t GetId() const override { return mPoints.mId; }
    bool IsPoints() const override { return true; }
    const NGClipboardDataPoints* AsPoints() const override { return this; }
    NGClipboardDataPoints* AsPoints() override { return this; }

    NGClipboardPoints mPoints;
    NGClipboardPoints mExtraPoints;
};

// A picked custom-frame element; also used as a plain value by the view.
class NGClipboardDataCustomEdge : public NGClipboardDataView {
public:
    NGClipboardDataCustomEdge() = default;
    NGClipboardDataCustomEdge(int32_t elementType, int32_t elementIndex, char eye, bool nearStart,
                              double startAngle, double endAngle);
    NGClipboardDataCustomEdge(int32_t id, const NGViewCamera& camera,
                              const NGClipboardDataCustomEdge& element);

    // Type, index, eye and the two angles; not the id, the near-start flag or the camera.
    bool IsEqual(const NGClipboardData& other) const override;
    int32_t GetId() const override { return mId; }
    bool IsCustomEdge() const override { return true; }
    const NGClipboardDataCustomEdge* AsCustomEdge() const override { return this; }
    NGClipboardDataCustomEdge* AsCustomEdge() override { return this; }
    void CopyElementFrom(const NGClipboardDataCustomEdge& other);

    int32_t mId = 16;
    int32_t mElementType = -1;
    int32_t mElementIndex = -1;
    char mEye = 0;
    bool mNearStart = false;
    double mStartAngle = 0.0;
    double mEndAngle = 0.0;
};

class NGClipboard {
public:
    explicit NGClipboard(int capacity) : mCapacity(capacity) {}
    NGClipboard(const NGClipboard&) = delete;
    NGClipboard& operator=(const NGClipboard&) = delete;
    ~NGClipboard() { Clear(); }

    // Process-wide: the debug lines are written only while on; the view sets it from its debug
    // indicator file. The output call defaults to the program log.
    static bool sDebugMode;
    using DebugOutputFn = void (*)(const std::string& line);
    static DebugOutputFn sDebugOutput;

    void Clear();
    void TrimToCurrent();

    bool AddBeforeLens(const NGViewCamera& camera, int32_t id, double angle, double shiftX,
                       double shiftY, bool editEdge, bool editShelf, bool editHoles);
    bool AddBeforeLensShape(const NGViewCamera& camera, int32_t id,
                            const std::vector<NGPoint2D>& edgePoints,
                            const std::vector<NGPoint2D>& shelfPoints,
                            const std::vector<NGPoint2D>& holePoints, bool editEdge, bool editShelf,
                            bool editHoles);
    bool AddBeforeView(const NGViewCamera& camera, int32_t id);
    bool AddBeforePoints(const NGViewCamera& camera, int32_t id, const NGClipboardPoints& points);
    bool AddBeforeCustomEdge(const NGViewCamera& camera, int32_t id,
                             const NGClipboardDataCustomEdge& element);
    bool AddAfterLens(const NGViewCamera& camera, int32_t id, double angle, double shiftX,
                      double shiftY, bool editEdge, bool editShelf, bool editHoles);
    bool AddAfterLensShape(const NGViewCamera& camera, int32_t id,
                           const std::vector<NGPoint2D>& edgePoints,
                           const std::vector<NGPoint2D>& shelfPoints,
                           const std::vector<NGPoint2D>& holePoints, bool editEdge, bool editShelf,
                           bool editHoles);
    bool AddAfterView(const NGViewCamera& camera, int32_t id);
    bool AddAfterPoints(const NGViewCamera& camera, int32_t id, const NGClipboardPoints& points);
    bool AddAfterCustomEdge(const NGViewCamera& camera, int32_t id,
                            const NGClipboardDataCustomEdge& element);

    // The records at the current index; false (nothing changed) when there is none or it is
    // not of the kind asked.
    bool SetBeforeLensValues(double angle, double shiftX, double shiftY);
    bool GetBeforeLensValues(double& angle, double& shiftX, double& shiftY) const;
    bool SetAfterLensValues(double angle, double shiftX, double shiftY);
    bool GetAfterLensValues(double& angle, double& shiftX, double& shiftY) const;
    // A deep copy of the list; the record keeps its id.
    bool SetAfterPoints(const NGClipboardPoints& points);
    // The element fields; the record's id and camera stay.
    bool SetAfterCustomEdge(const NGClipboardDataCustomEdge& element);

    // Drops the newest pair when it changed nothing or repeats the pair before it, or the
    // newest record of a longer list; true when a pair was dropped.
    bool Compact();

    // Edge and shelf shapes as cartesian points, each drill feature as its start and end.
    static bool CollectLensShape(const NLens& lens, bool withEdge, bool withShelf, bool withHoles,
                                 std::vector<NGPoint2D>& edgePoints,
                                 std::vector<NGPoint2D>& shelfPoints,
                                 std::vector<NGPoint2D>& holePoints);
    // The debug line of a lens record (name, its address, then its values).
    static std::string FormatLensRecord(const std::string& name, const NGClipboardDataLens& record);
    static void DumpLensRecord(const std::string& name, const NGClipboardDataLens& record);

    int GetCapacity() const { return mCapacity; }
    int GetCurrent() const { return mCurrent; }
    int BeforeCount() const { return static_cast<int>(mBefore.size()); }
    int AfterCount() const { return static_cast<int>(mAfter.size()); }
    const NGClipboardData* Before(int index) const {
        return mBefore[static_cast<size_t>(index)].get();
    }
    const NGClipboardData* After(int index) const {
        return mAfter[static_cast<size_t>(index)].get();
    }

private:
    using List = std::vector<std::unique_ptr<NGClipboardData>>;
    void Record(List& list, std::unique_ptr<NGClipboardData> record);
    NGClipboardDataLens* CurrentLens(const List& list) const;

    int mCapacity;
    int mCurrent = 0;
    List mBefore;
    List mAfter;
};
