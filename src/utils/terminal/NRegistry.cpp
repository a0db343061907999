#include "src/utils/terminal/NRegistry.h"

#include <mutex>

#include "src/utils/setup/NParam.h"
#include "src/utils/setup/NParamGroup.h"
#include "src/utils/terminal/NTerminalVariable.h"

namespace NUtils {

NRegistry::NRegistry() : NTerminalFolder("root") {}

NRegistry* NRegistry::Instance() {
    static NRegistry* const registry = new NRegistry();
    return registry;
}

void NRegistry::AddParam(const NRegistryFolder& path, NParam* param, int32_t masterId) {
    if (param == nullptr) {
        return;
    }
    // The registry is made before the lock is taken: its construction takes the lock itself
    // while another thread may be waiting for the construction to end.
    NTerminalFolder* folder = Instance();
    // Held across the whole step, so two registrations never create the same folder twice and
    // a connection never sees a half-made path.
    std::lock_guard<std::recursive_mutex> guard(GetTreeLock());
    for (uint32_t i = 0; i < path.GetCount(); ++i) {
        const std::string word = path.GetWord(i);
        NTerminalFolder* next = folder->FindFolder(word);
        if (next == nullptr) {
            // Lives until the program ends, like the registry.
            next = new NTerminalFolder(word);
            folder->AddFolder(next);
        }
        folder = next;
    }
    if (folder->ContainsName(param->GetName())) {
        return;
    }
    folder->AddObject(new NTerminalParam(param, masterId));
}

bool NRegistry::RemoveParam(const NRegistryFolder& path, NParam* param) {
    if (param == nullptr) {
        return false;
    }
    NTerminalFolder* folder = Instance();
    std::lock_guard<std::recursive_mutex> guard(GetTreeLock());
    for (uint32_t i = 0; i < path.GetCount(); ++i) {
        folder = folder->FindFolder(path.GetWord(i));
        if (folder == nullptr) {
            return false;
        }
    }
    // Found by name, not by the parameter it wraps.
    NTerminalObject* object = folder->FindObject(param->GetName());
    if (object == nullptr) {
        return false;
    }
    return folder->RemoveObject(object, true);
}

void NRegistry::RegisterGroup(NParamGroup* group, int32_t masterId) {
    if (group == nullptr) {
        return;
    }
    Instance();
    std::lock_guard<std::recursive_mutex> guard(GetTreeLock());
    for (int i = 0; i < group->GetGroupCount(); ++i) {
        RegisterGroup(group->GetGroup(i), -1);
    }
    const NRegistryFolder path(group->GetPath());
    for (int i = 0; i < group->GetParamCount(); ++i) {
        AddParam(path, group->GetParam(i), masterId);
    }
}

void NRegistry::UnregisterGroup(NParamGroup* group) {
    if (group == nullptr) {
        return;
    }
    Instance();
    std::lock_guard<std::recursive_mutex> guard(GetTreeLock());
    for (int i = 0; i < group->GetGroupCount(); ++i) {
        UnregisterGroup(group->GetGroup(i));
    }
    const NRegistryFolder path(group->GetPath());
    for (int i = 0; i < group->GetParamCount(); ++i) {
        RemoveParam(path, group->GetParam(i));
    }
}

}  // namespace NUtils
