#pragma once
// The tools the lens view's tool simulation knows, per edger model: NGTool names a tool and
// gives its diameter, NGToolBox lists the tools of one model (NGMachine), and NGMachines lists
// the models with a current entry. The view keeps one NGMachines for the whole program; the
// tool simulation looks the job's tool up in the current model's toolbox by its id. This is the
// view's own description, independent of the machine's tool store. Names are UTF-8.
// User-interface thread only.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct NGTool {
    NGTool() = default;
    NGTool(std::string name, int32_t code, double diameter, int32_t id)
        : mName(std::move(name)), mCode(code), mId(id), mDiameter(diameter) {}

    std::string mName;
    int32_t mCode = 0;
    int32_t mId = 0;         // compared with the job's tool ids; 0 is no tool
    double mDiameter = 0.0;  // mm
};

class NGToolBox {
public:
    // The default tool list.
    NGToolBox() { FillDefaults(); }

    void Clear() { mTools.clear(); }
    void Add(const NGTool& tool) { mTools.push_back(tool); }
    void FillDefaults();
    void Assign(const NGToolBox& other) { mTools = other.mTools; }
    // The first tool with the id, or none.
    const NGTool* FindById(int32_t id) const;
    const std::vector<NGTool>& GetTools() const { return mTools; }

private:
    std::vector<NGTool> mTools;
};

struct NGMachine {
    explicit NGMachine(std::string name) : mName(std::move(name)) {}

    std::string mName;
    NGToolBox mToolBox;
};

class NGMachines {
public:
    NGMachines() { Reset(); }

    // The two models "Tarvo" and "K9", the first current.
    void Reset();
    void Clear() { mMachines.clear(); }
    // The current model; an index outside the list falls back to the last model (and becomes
    // its index); none when the list is empty.
    NGMachine* GetCurrent();

    int32_t mCurrent = 0;
    std::vector<NGMachine> mMachines;
};
