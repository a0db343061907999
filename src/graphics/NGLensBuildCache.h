#pragma once
// What a lens build leaves for the next build that is handed the same cache: each stage's
// inputs exactly as the build compared them, and what the stage made of them. A later build
// compares its own inputs with them stage by stage and takes a stage's result only when they
// are equal, so a cached result never stands for a changed lens:
// - the face grids and their stitching, for equal edge rings (outline, bevel and thickness at
//   the edge), resolution and cylinder;
// - the lens as a solid with its shelf cut, for an equal body (the face heights included) and
//   equal shelf cross-sections (the shelf volume is made of them and the body's box);
// - the lens after its drill holes, welded and with its edge index, for equal hole prisms (a
//   lens without cuts: for an equal body).
// The surface heights, the skeleton and what a view fits are made anew on every build: they are
// cheap and read more of the lens than the stages' inputs show.
//
// One cache serves one thread at a time; it is not locked.

#include <memory>

class NGLensBuildCache {
public:
    NGLensBuildCache();
    ~NGLensBuildCache();
    NGLensBuildCache(const NGLensBuildCache&) = delete;
    NGLensBuildCache& operator=(const NGLensBuildCache&) = delete;

    // Forgets every stage: the next build makes all of them.
    void Clear();

    // The stages' inputs and results; BuildLens reads and writes them.
    struct State;
    State& Stages() { return *mState; }

private:
    std::unique_ptr<State> mState;
};
