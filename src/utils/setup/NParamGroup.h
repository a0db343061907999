#pragma once
// A named tree of parameters, published under a path ("/cycle/Edger/status/"). The group only
// lists its members: it owns neither its parameters nor its subgroups.

#include <string>
#include <vector>

class NParam;

namespace NUtils {

class NParamGroup {
public:
    // The name may itself hold "/" ("cycle/Edger").
    explicit NParamGroup(const std::string& name, NParamGroup* parent = nullptr);
    virtual ~NParamGroup() = default;

    NParamGroup(const NParamGroup&) = delete;
    NParamGroup& operator=(const NParamGroup&) = delete;

    void AddParam(NParam* param);
    // Appends the group and makes this group its parent.
    void AddGroup(NParamGroup* group);
    void SetParent(NParamGroup* parent) { mParent = parent; }
    NParamGroup* GetParent() const { return mParent; }
    const std::string& GetName() const { return mName; }

    // Access in insertion order; the index is not checked.
    int GetParamCount() const { return static_cast<int>(mParams.size()); }
    NParam* GetParam(int index) const { return mParams[static_cast<size_t>(index)]; }
    int GetGroupCount() const { return static_cast<int>(mGroups.size()); }
    NParamGroup* GetGroup(int index) const { return mGroups[static_cast<size_t>(index)]; }

    // "/" + name + "/" for a root; the parent's path + name + "/" below it.
    std::string GetPath() const;

private:
    std::string mName;
    NParamGroup* mParent;
    std::vector<NParam*> mParams;
    std::vector<NParamGroup*> mGroups;
};

}  // namespace NUtils
