// The terminal's command interpreter: the text commands a connected device sends to the folder
// it is in.

#include <exception>

#include "src/utils/core/NFormat.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NNumberText.h"
#include "src/utils/io/NIoStream.h"
#include "src/utils/setup/NParam.h"
#include "src/utils/terminal/NTerminalObject.h"
#include "src/utils/terminal/NTerminalProtocol.h"
#include "src/utils/terminal/NTerminalVariable.h"

namespace NUtils {

namespace {

constexpr int kComm = NLogCategory::Comm;

const char* const kHelpText =
    "Help\n"
    "----------------------------\r\n"
    "binary : Switch connection to binary mode\r\n"
    "cd <DIRECTORY> : change directory.\r\n"
    "delete: delete a folder or an object\r\n"
    "device <DEVIDE ID>: set the client device id\r\n"
    "exit: terminate the current session\r\n"
    "ls: list directory content\r\n"
    "noprompt: doesn't display the prompt\r\n"
    "update <DEVICE ID>: request update for variable. DEVICE_ID of the device requesting the "
    "update\r\n"
    "var <VARIABLE NAME> <COMMANDS> <PARAMETERS>: select a variable and execute a command\r\n"
    "set <VARIABLE NAME> <VALUE>: equivalent to: var <VARIABLE NAME> set value <VALUE>\r\n"
    "\r\n";

void SendOk(NTerminalConnection& connection, NIoStream& output, const std::string& text) {
    NTerminalResponse(&connection.GetLogSource(), kComm, text, false).Send(output);
}

void SendError(NTerminalConnection& connection, NIoStream& output, const std::string& text) {
    NTerminalResponse(&connection.GetLogSource(), kComm, text, true).Send(output);
}

}  // namespace

void NTerminalFolder::Execute(NTerminalConnection& connection, NIoStream& output) {
    std::lock_guard<std::recursive_mutex> guard(GetTreeLock());
    const std::string command = connection.GetCommandLine().GetWord(0);
    if (command == "binary") {
        ExecuteBinary(connection, output);
    } else if (command == "cd") {
        ExecuteCd(connection, output);
    } else if (command == "exit") {
        ExecuteExit(connection, output);
    } else if (command == "ls") {
        ExecuteLs(connection, output);
    } else if (command == "var") {
        ExecuteVar(connection, output);
    } else if (command == "set") {
        ExecuteSetCommand(connection, output);
    } else if (command == "delete") {
        ExecuteDelete(connection, output);
    } else if (command == "device") {
        ExecuteDevice(connection, output);
    } else if (command == "help") {
        ExecuteHelp(connection, output);
    } else if (command == "update") {
        ExecuteUpdate(connection, output);
    } else if (command == "noprompt") {
        ExecuteNoPrompt(connection, output);
    } else {
        NTerminalUnknownCommand(&connection.GetLogSource(), kComm,
                                connection.GetCommandLine().GetLine())
            .Send(output);
    }
}

void NTerminalFolder::ExecuteBinary(NTerminalConnection& connection, NIoStream& output) {
    if (!connection.IsTextMode()) {
        NTerminalNullMessage(&connection.GetLogSource(), kComm).Send(output);
        return;
    }
    connection.SetBinaryMode();
    if (connection.GetCommandLine().GetWord(1) == "silent") {
        NTerminalNullMessage(&connection.GetLogSource(), kComm).Send(output);
    } else {
        // Asks a terminal on the other side to switch as well, without answering.
        NTerminalEventMessage(&connection.GetLogSource(), kComm, "binary silent").Send(output);
    }
}

void NTerminalFolder::ExecuteCd(NTerminalConnection& connection, NIoStream& output) {
    const NTerminalFolderLocation location(connection.GetCommandLine().GetWord(1));
    NTerminalFolder* folder = Navigate(location);
    if (folder == nullptr) {
        SendError(connection, output, "This folder doesn't exist");
        return;
    }
    connection.SetCurrentFolder(folder);
    connection.SetResolvedFolder(folder);
    SendOk(connection, output, std::string());
}

void NTerminalFolder::ExecuteExit(NTerminalConnection& connection, NIoStream& output) {
    connection.RequestClose();
    SendOk(connection, output, "Closing connection");
}

void NTerminalFolder::ExecuteLs(NTerminalConnection& connection, NIoStream& output) {
    SendOk(connection, output, Describe());
}

void NTerminalFolder::ExecuteVar(NTerminalConnection& connection, NIoStream& output) {
    const NTerminalFolderLocation location(connection.GetCommandLine().GetWord(1));
    NTerminalFolder* folder = NavigateToOwner(location);
    connection.SetResolvedFolder(folder);
    if (folder == nullptr) {
        SendError(connection, output, "The folder '" + location.GetFolderText() + "'doesn't exist");
        return;
    }
    const std::string name = location.GetLastWord();
    NTerminalObject* object = folder->FindObject(name);
    if (object == nullptr) {
        SendError(connection, output, "The object '" + name + "' doesn't exist");
        return;
    }
    auto* variable = dynamic_cast<NTerminalVariable*>(object);
    if (variable == nullptr || !variable->IsParam()) {
        SendOk(connection, output, "This object '" + name + "' is not a variable (NParam)");
        return;
    }
    variable->Execute(connection, output);
}

void NTerminalFolder::ExecuteSetCommand(NTerminalConnection& connection, NIoStream& output) {
    const NTerminalCommandLine& line = connection.GetCommandLine();
    // The words are escaped again, so a path or value holding a blank or a backslash reaches
    // var whole.
    const std::string rebuilt = "var " + NTerminalCommandLine::Escape(line.GetWord(1)) +
                                " set value " + NTerminalCommandLine::Escape(line.GetWord(2));
    connection.SetCommandLine(rebuilt);
    ExecuteVar(connection, output);
}

void NTerminalFolder::ExecuteDelete(NTerminalConnection& connection, NIoStream& output) {
    NTerminalObject* object = FindObject(connection.GetCommandLine().GetWord(1));
    if (object == nullptr || !RemoveObject(object, true)) {
        SendError(connection, output, "The object doesn't exist");
        return;
    }
    SendOk(connection, output, "Object deleted");
}

void NTerminalFolder::ExecuteDevice(NTerminalConnection& connection, NIoStream& output) {
    const int32_t id = ParseLeadingInt(connection.GetCommandLine().GetWord(1));
    NIntParam& deviceId = connection.GetDeviceIdParam();
    try {
        deviceId.SetValue(id, false, 0, true);
    } catch (const std::exception&) {
        deviceId.SetValue(connection.GetFallbackDeviceId(), true, 0, false);
    }
    SendOk(connection, output, FormatC("Hello device ID #%d", connection.GetDeviceId()));
}

void NTerminalFolder::ExecuteHelp(NTerminalConnection& connection, NIoStream& output) {
    SendOk(connection, output, kHelpText);
}

void NTerminalFolder::ExecuteUpdate(NTerminalConnection& connection, NIoStream& output) {
    NIntParam requester(0);
    requester.SetFromText(connection.GetCommandLine().GetWord(1), true, 0, false);
    const int32_t requesterId = requester.GetValue();

    std::string text = "\r\n";
    for (NTerminalObject* object : mObjects) {
        const int32_t kind = object->GetType();
        if (kind < NTerminalKind::IntParam || kind > NTerminalKind::BoolParam) {
            continue;
        }
        auto* variable = dynamic_cast<NTerminalVariable*>(object);
        if (variable == nullptr || variable->GetMasterId() == requesterId) {
            continue;
        }
        text +=
            "EVT: var " + variable->GetPath() + " set value " + variable->GetValueText() + "\r\n";
    }
    if (text == "\r\n") {
        text.clear();
    }
    SendOk(connection, output, text);
    for (NTerminalFolder* folder : mFolders) {
        folder->ExecuteUpdate(connection, output);
    }
}

void NTerminalFolder::ExecuteNoPrompt(NTerminalConnection& connection, NIoStream& output) {
    connection.SetPromptEnabled(false);
    SendOk(connection, output, "Prompt disabled");
}

}  // namespace NUtils
