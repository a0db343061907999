#pragma once
// The contour of a shelf (a step cut into the lens edge). It is a frame shape in every respect
// and is saved as "Shelf" with the content of an "Edge" element.

#include "src/job/NEdge.h"

class NShelf : public NEdge {
public:
    NShelf() = default;
    ~NShelf() override = default;
};
