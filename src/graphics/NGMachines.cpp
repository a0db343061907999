/*
 * Supplies the default tools and machine models and finds entries in them. Each machine made by
 * Reset starts with the default toolbox. Pointers from FindById and GetCurrent lead into the
 * lists, so changing a list can invalidate them.
 */
#include "src/graphics/NGMachines.h"

void NGToolBox::FillDefaults() {
    mTools = {
        NGTool("None", 0, 0.0, 0),
        NGTool("Cutter", 14, 20.73, 1),
        NGTool("1/8\" (2 Flute)", 33, 6.35, 2),
        NGTool("Polish 20 mm SB.M", 11, 20.38, 3),
        NGTool("Polish 20 mm SB.F", 8, 10.287, 4),
        NGTool("Drill Mill", 4, 2.02, 5),
        NGTool("Groove", 30, 16.2, 6),
        NGTool("1/4\" (2 Flute)", 9, 12.44, 7),
    };
}

const NGTool* NGToolBox::FindById(int32_t id) const {
    for (const NGTool& tool : mTools) {
        if (tool.mId == id) {
            return &tool;
        }
    }
    return nullptr;
}

void NGMachines::Reset() {
    Clear();
    mCurrent = 0;
    mMachines.emplace_back("Tarvo");
    mMachines.emplace_back("K9");
}

NGMachine* NGMachines::GetCurrent() {
    const int32_t count = static_cast<int32_t>(mMachines.size());
    if (mCurrent >= 0 && mCurrent < count) {
        return &mMachines[static_cast<size_t>(mCurrent)];
    }
    if (count == 0) {
        return nullptr;
    }
    // The fallback is stored: with two machines, an index of 5 becomes 1 for later calls too.
    mCurrent = count - 1;
    return &mMachines.back();
}
