/*
 * Keeps a tree of groups, each holding its subgroups through owning pointers and its parameters
 * through plain ones. Searches and removals by name look at direct subgroups alone, while the
 * question whether something has changed goes down the whole branch.
 */
#include "src/utils/NSetupGroup.h"

#include <algorithm>

#include "src/utils/NParam.h"

// Takes over the group and hands the same pointer back for further use. Names are not compared: of
// two equal ones, FindGroup and RemoveGroup take the one added first.
NSetupGroup* NSetupGroup::AddGroup(NSetupGroup* group) {
    mGroups.emplace_back(group);
    return group;
}

NSetupGroup* NSetupGroup::FindGroup(const std::string& name) const {
    for (const auto& g : mGroups) {
        if (g->GetName() == name) {
            return g.get();
        }
    }
    return nullptr;
}

void NSetupGroup::RemoveGroup(const std::string& name) {
    auto it = std::find_if(mGroups.begin(), mGroups.end(),
                           [&name](const auto& g) { return g->GetName() == name; });
    if (it != mGroups.end()) {
        mGroups.erase(it);
    }
}

// Drops the entry from the list without deleting the parameter; a pointer that is not listed
// changes nothing.
void NSetupGroup::RemoveParam(NParam* param) {
    auto it = std::find(mParams.begin(), mParams.end(), param);
    if (it != mParams.end()) {
        mParams.erase(it);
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
