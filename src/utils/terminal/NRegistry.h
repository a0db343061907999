#pragma once
// The one program-wide tree of live parameters that the remote terminal shows. Components that
// want their settings visible and changeable from outside register their parameter groups when
// they are built and unregister them before their parameters are destroyed. The registry does
// not copy values: each parameter is wrapped in an NTerminalParam that refers to it.
//
// The registry is itself the terminal tree's root folder, named "root". A group's path text
// gives the folders ("/cycle/Edger/status/" gives cycle, Edger, status), its parameters become
// the objects of the last one. Folders made by registration stay until the program ends.

#include <cstdint>

#include "src/utils/core/NLog.h"
#include "src/utils/terminal/NTerminalObject.h"

class NParam;

namespace NUtils {

class NParamGroup;

// A folder path made from a group's path text, split like a terminal path: at most 10 words,
// separated by "/", empty words dropped.
class NRegistryFolder : public NTerminalFolderLocation {
public:
    using NTerminalFolderLocation::NTerminalFolderLocation;
};

class NRegistry : public NTerminalFolder {
public:
    // The registry, created on the first call. It is never destroyed: components held in static
    // objects may still unregister while the program's static objects are being destroyed.
    static NRegistry* Instance();

    // Adds one parameter under the path (an absolute flag is ignored), creating the folders
    // along it. Nothing is added when the folder already holds a node of the parameter's name.
    static void AddParam(const NRegistryFolder& path, NParam* param, int32_t masterId);
    // Removes and deletes the object named like the parameter at the path; answers whether one
    // was removed. Folders are never removed.
    static bool RemoveParam(const NRegistryFolder& path, NParam* param);
    // Adds the subgroups' parameters (depth first, always with master ID -1), then the group's
    // own with the given master ID, each under its group's path.
    static void RegisterGroup(NParamGroup* group, int32_t masterId);
    // Removes what RegisterGroup added for the group tree.
    static void UnregisterGroup(NParamGroup* group);

private:
    NRegistry();

    NLogSource mLog{"Registry Records"};
};

}  // namespace NUtils
