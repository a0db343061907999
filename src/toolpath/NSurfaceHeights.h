#pragma once
// The heights of a lens the drilling and carving paths follow: its front and back surface and
// the shelf's own height, at a polar point (radius mm, angle radians), in the lens's height
// frame (NBevel::GetFrontZ). The processors read them from the finished lens through
// NLensHeights; a test may give any surfaces it likes.

class NLens;
class NBevel;

class NSurfaceHeights {
public:
    virtual ~NSurfaceHeights() = default;
    virtual double FrontZ(double radius, double angle) const = 0;
    virtual double BackZ(double radius, double angle) const = 0;
    // The shelf's own height; false when the lens has no shelf.
    virtual bool ShelfZ(double radius, double angle, double& z) const = 0;
};

// The finished lens's surfaces through its bevel rule, and its shelf rule's position.
class NLensHeights : public NSurfaceHeights {
public:
    // The lens needs a bevel rule; it must outlive this object.
    explicit NLensHeights(const NLens& lens);

    double FrontZ(double radius, double angle) const override;
    double BackZ(double radius, double angle) const override;
    bool ShelfZ(double radius, double angle, double& z) const override;

private:
    const NBevel* mBevel;
    const NBevel* mShelfRule;
};
