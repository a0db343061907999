#pragma once
// The question the planning asks the machine model: does a tool reach a position without
// colliding? The machine model's collision-checker connector implements it; the cycle hands it to
// the tool-path queue before the planning starts, and the phases and processors that use it also
// work without one.
//
// Called on the planning thread.

#include <cstdint>

class NToolPathPoint;

class NToolPathCollisionChecker {
public:
    virtual ~NToolPathCollisionChecker() = default;

    // The tool at the holder position and the point: out is 0 when the tool reaches the point,
    // greater than 0 when it collides.
    virtual int32_t CheckPoint(int32_t toolPosition, NToolPathPoint* point, double& out) = 0;
    // A position of the machine model's coordinate system.
    virtual int32_t CheckPosition(int32_t position, double& out) = 0;
    // The travel of the axis ('A' or 'Z') in the direction (-1 or 1) that clears the tool at the
    // point; out is 0 when it is already clear.
    virtual int32_t FindClearance(int32_t toolPosition, NToolPathPoint* point, char axis,
                                  int32_t direction, double& out) = 0;
};
