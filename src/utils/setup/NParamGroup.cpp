#include "src/utils/setup/NParamGroup.h"

namespace NUtils {

NParamGroup::NParamGroup(const std::string& name, NParamGroup* parent)
    : mName(name), mParent(parent) {}

void NParamGroup::AddParam(NParam* param) {
    mParams.push_back(param);
}

void NParamGroup::AddGroup(NParamGroup* group) {
    mGroups.push_back(group);
    group->SetParent(this);
}

std::string NParamGroup::GetPath() const {
    if (mParent == nullptr) {
        return "/" + mName + "/";
    }
    return mParent->GetPath() + mName + "/";
}

}  // namespace NUtils
