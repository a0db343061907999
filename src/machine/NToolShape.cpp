/*
 * Turns a tool's profile points into the stacked sections of a collision shape, for NToolShape and
 * for the plain shape of BuildToolShape() alike.
 */
#include "src/machine/NToolShape.h"

#include <algorithm>

double ProfileRadius(const std::vector<ToolDataStruct>& layout) {
    return layout.empty() ? 0.0 : layout.back().radius;
}

void AddProfileSections(ozcollide::NCdsTool& shape, const std::vector<ToolDataStruct>& layout) {
    // Written as i + 1 < size() because size() - 1 would wrap around on an empty profile.
    for (size_t i = 0; i + 1 < layout.size(); ++i) {
        // Points (radius 3, height 0), (5, 10) and (4, 25) give sections of radius 5, length 10
        // and radius 5, length 15.
        shape.AddSection(std::max(layout[i].radius, layout[i + 1].radius),
                         layout[i + 1].height - layout[i].height);
    }
}

NToolShape::NToolShape(const NTool* tool)
    : ozcollide::NCdsTool(tool->GetToolId(), tool->GetLength(), ProfileRadius(tool->GetLayout())),
      mLayout(tool->GetLayout()) {
    AddProfileSections(*this, mLayout);
}

std::shared_ptr<ozcollide::NCdsTool> BuildToolShape(const NTool& tool) {
    const std::vector<ToolDataStruct> layout = tool.GetLayout();
    auto shape = std::make_shared<ozcollide::NCdsTool>(tool.GetToolId(), tool.GetLength(),
                                                       ProfileRadius(layout));
    AddProfileSections(*shape, layout);
    return shape;
}
