#pragma once
// The collision shape of one tool, built from its profile: a tool shape of the collision model
// that keeps a copy of the profile it was built from. The same rule builds the spindle's shape of
// its installed tool (BuildToolShape).

#include <memory>
#include <vector>

#include "src/machine/NCdsSpindle.h"
#include "src/materials/NTool.h"

class NToolShape : public ozcollide::NCdsTool {
public:
    // The tool must not be null. A tool without profile points gets the body of its kind and no
    // sections.
    explicit NToolShape(const NTool* tool);

    const std::vector<ToolDataStruct>& GetLayout() const { return mLayout; }

private:
    std::vector<ToolDataStruct> mLayout;
};

// Adds one section per pair of consecutive profile points: the larger of the two radii, and the
// second point's height less the first's.
void AddProfileSections(ozcollide::NCdsTool& shape, const std::vector<ToolDataStruct>& layout);
// The radius of a tool's shape: the first coordinate of the profile's last point, 0 without one.
double ProfileRadius(const std::vector<ToolDataStruct>& layout);
// A plain shape of the tool by the same rule.
std::shared_ptr<ozcollide::NCdsTool> BuildToolShape(const NTool& tool);
