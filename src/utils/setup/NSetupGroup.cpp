#include "src/utils/setup/NSetupGroup.h"

#include <algorithm>

#include "src/utils/setup/NParam.h"

NSetupGroup* NSetupGroup::AddGroup(NSetupGroup* group) {
    mGroups.emplace_back(group);
    group->mParent = this;
    // A later group of the same name stays behind the first one.
    mGroupIndex.try_emplace(group->GetName(), group);
    ShapeChanged();
    return group;
}

NSetupGroup* NSetupGroup::GetOrAddPath(const std::vector<std::string>& names) {
    NSetupGroup* group = this;
    for (const std::string& name : names) {
        NSetupGroup* sub = group->FindGroup(name);
        group = sub != nullptr ? sub : group->AddGroup(new NSetupGroup(name));
    }
    return group;
}

NSetupGroup* NSetupGroup::FindGroup(const std::string& name) const {
    const auto found = mGroupIndex.find(name);
    return found != mGroupIndex.end() ? found->second : nullptr;
}

void NSetupGroup::RemoveGroup(const std::string& name) {
    const auto found = mGroupIndex.find(name);
    if (found == mGroupIndex.end()) {
        return;
    }
    mGroupIndex.erase(found);
    auto it = std::find_if(mGroups.begin(), mGroups.end(),
                           [&name](const auto& g) { return g->GetName() == name; });
    if (it == mGroups.end()) {
        return;
    }
    it = mGroups.erase(it);
    ShapeChanged();
    // A further group of that name now comes first.
    auto next =
        std::find_if(it, mGroups.end(), [&name](const auto& g) { return g->GetName() == name; });
    if (next != mGroups.end()) {
        mGroupIndex.emplace(name, next->get());
    }
}

void NSetupGroup::RemoveParam(NParam* param) {
    auto it = std::find(mParams.begin(), mParams.end(), param);
    if (it != mParams.end()) {
        mParams.erase(it);
        ShapeChanged();
    }
}

bool NSetupGroup::IsModified() const {
    for (NParam* p : mParams) {
        if (p->IsChanged()) {
            return true;
        }
    }
    for (const auto& g : mGroups) {
        if (g->IsModified()) {
            return true;
        }
    }
    return false;
}
