#include "src/utils/terminal/NTerminalObject.h"

#include "src/utils/core/NFormat.h"
#include "src/utils/core/NLog.h"
#include "src/utils/io/NIoStream.h"
#include "src/utils/terminal/NTerminalPacket.h"
#include "src/utils/terminal/NTerminalProtocol.h"

namespace NUtils {

// ---- NTerminalObject ----

NTerminalObject::NTerminalObject(const std::string& name, int32_t kind)
    : mName(name), mKind(kind) {}

void NTerminalObject::SetParent(NTerminalFolder* parent) {
    std::lock_guard<std::recursive_mutex> guard(NTerminalFolder::GetTreeLock());
    mParent = parent;
}

NTerminalFolder* NTerminalObject::GetParentFolder() const {
    std::lock_guard<std::recursive_mutex> guard(NTerminalFolder::GetTreeLock());
    return mParent;
}

std::string NTerminalObject::GetPath() const {
    std::lock_guard<std::recursive_mutex> guard(NTerminalFolder::GetTreeLock());
    if (mParent == nullptr) {
        return "./" + mName;
    }
    if (static_cast<const NTerminalObject*>(mParent) == this) {
        return std::string();
    }
    return mParent->GetPath() + "/" + mName;
}

void NTerminalObject::Execute(NTerminalConnection& connection, NIoStream& output) {
    NTerminalBinaryCommand_MSG answer(&connection.GetLogSource(), NLogCategory::Comm,
                                      "Unknown command");
    answer.Send(output, connection.GetConnectionType());
}

std::string NTerminalObject::Describe() const {
    std::string text = mName;
    PadTo(text, 20);
    return text + "<OBJECT>";
}

void NTerminalObject::PadTo(std::string& text, size_t width) {
    if (text.size() < width) {
        text.append(width - text.size(), ' ');
    }
}

// ---- NTerminalFolderLocation ----

NTerminalFolderLocation::NTerminalFolderLocation(const std::string& text) {
    const size_t length = text.size();
    size_t position = 0;
    while (mCount < kMaxWords && position < length) {
        while (position < length && text[position] == ' ') {
            ++position;
        }
        // A lone "/" is not absolute: it names no folder at all.
        if (mCount == 0 && position + 1 < length && text[position] == '/') {
            mAbsolute = true;
        }
        while (position < length && text[position] == '/') {
            ++position;
        }
        std::string& word = mWords[mCount];
        while (position < length && text[position] != '/') {
            word += text[position];
            ++position;
        }
        ++mCount;
    }
    // The empty word after a final slash is dropped.
    if (!text.empty() && text.back() == '/' && position >= length && mCount > 0) {
        --mCount;
        mWords[mCount].clear();
    }
}

std::string NTerminalFolderLocation::GetWord(uint32_t index) const {
    return index < mCount ? mWords[index] : std::string();
}

std::string NTerminalFolderLocation::GetLastWord() const {
    return mCount > 0 ? mWords[mCount - 1] : std::string();
}

std::string NTerminalFolderLocation::PopFirst() {
    if (mAbsolute) {
        mAbsolute = false;
        return "/";
    }
    if (mCount == 0) {
        return std::string();
    }
    std::string first = mWords[0];
    for (uint32_t i = 0; i + 1 < kMaxWords; ++i) {
        mWords[i] = mWords[i + 1];
    }
    mWords[kMaxWords - 1].clear();
    --mCount;
    return first;
}

std::string NTerminalFolderLocation::GetFolderText() const {
    std::string text = "/";
    for (uint32_t i = 0; i < mCount; ++i) {
        text += mWords[i];
        text += '/';
    }
    return text;
}

// ---- NTerminalFolder ----

NTerminalFolder::NTerminalFolder(const std::string& name)
    : NTerminalObject(name, NTerminalKind::Folder) {
    SetParent(this);
}

std::recursive_mutex& NTerminalFolder::GetTreeLock() {
    static std::recursive_mutex lock;
    return lock;
}

void NTerminalFolder::AddFolder(NTerminalFolder* folder) {
    std::lock_guard<std::recursive_mutex> guard(GetTreeLock());
    if (folder == nullptr || ContainsFolder(folder)) {
        return;
    }
    mFolders.push_back(folder);
    folder->SetParent(this);
}

void NTerminalFolder::AddObject(NTerminalObject* object) {
    std::lock_guard<std::recursive_mutex> guard(GetTreeLock());
    if (object == nullptr || ContainsObject(object)) {
        return;
    }
    mObjects.push_back(object);
    object->SetParent(this);
}

bool NTerminalFolder::ContainsFolder(const NTerminalFolder* folder) const {
    std::lock_guard<std::recursive_mutex> guard(GetTreeLock());
    for (const NTerminalFolder* held : mFolders) {
        if (held == folder || held->GetName() == folder->GetName()) {
            return true;
        }
    }
    return false;
}

bool NTerminalFolder::ContainsObject(const NTerminalObject* object) const {
    std::lock_guard<std::recursive_mutex> guard(GetTreeLock());
    for (const NTerminalObject* held : mObjects) {
        if (held == object || held->GetName() == object->GetName()) {
            return true;
        }
    }
    return false;
}

bool NTerminalFolder::ContainsName(const std::string& name) const {
    std::lock_guard<std::recursive_mutex> guard(GetTreeLock());
    return FindFolder(name) != nullptr || FindObject(name) != nullptr;
}

NTerminalFolder* NTerminalFolder::FindFolder(const std::string& name) const {
    std::lock_guard<std::recursive_mutex> guard(GetTreeLock());
    NTerminalFolder* found = nullptr;
    for (NTerminalFolder* held : mFolders) {
        if (held->HasName(name)) {
            found = held;
        }
    }
    return found;
}

NTerminalObject* NTerminalFolder::FindObject(const std::string& name) const {
    std::lock_guard<std::recursive_mutex> guard(GetTreeLock());
    NTerminalObject* found = nullptr;
    for (NTerminalObject* held : mObjects) {
        if (held->HasName(name)) {
            found = held;
        }
    }
    return found;
}

NTerminalFolder* NTerminalFolder::GetFolder(int index) const {
    std::lock_guard<std::recursive_mutex> guard(GetTreeLock());
    if (index < 0 || static_cast<size_t>(index) >= mFolders.size()) {
        return nullptr;
    }
    return mFolders[static_cast<size_t>(index)];
}

int NTerminalFolder::GetFolderCount() const {
    std::lock_guard<std::recursive_mutex> guard(GetTreeLock());
    return static_cast<int>(mFolders.size());
}

NTerminalObject* NTerminalFolder::GetObject(int index) const {
    std::lock_guard<std::recursive_mutex> guard(GetTreeLock());
    if (index < 0 || static_cast<size_t>(index) >= mObjects.size()) {
        return nullptr;
    }
    return mObjects[static_cast<size_t>(index)];
}

int NTerminalFolder::GetObjectCount() const {
    std::lock_guard<std::recursive_mutex> guard(GetTreeLock());
    return static_cast<int>(mObjects.size());
}

bool NTerminalFolder::RemoveObject(NTerminalObject* object, bool destroy) {
    std::lock_guard<std::recursive_mutex> guard(GetTreeLock());
    for (auto it = mObjects.begin(); it != mObjects.end(); ++it) {
        if (*it == object) {
            mObjects.erase(it);
            object->SetParent(nullptr);
            if (destroy) {
                delete object;
            }
            return true;
        }
    }
    return false;
}

NTerminalFolder* NTerminalFolder::GetRoot() {
    std::lock_guard<std::recursive_mutex> guard(GetTreeLock());
    NTerminalFolder* folder = this;
    while (!folder->IsRoot()) {
        folder = folder->GetParent();
    }
    return folder;
}

// One step of a path from this folder; null when the word names no subfolder.
NTerminalFolder* NTerminalFolder::Step(const std::string& word) {
    if (word == "/") {
        return GetRoot();
    }
    if (word == ".") {
        return this;
    }
    if (word == "..") {
        return GetParent();
    }
    return FindFolder(word);
}

NTerminalFolder* NTerminalFolder::Navigate(NTerminalFolderLocation location) {
    std::lock_guard<std::recursive_mutex> guard(GetTreeLock());
    NTerminalFolder* folder = this;
    // A path without words stays here, also an absolute one ("//").
    while (folder != nullptr && location.GetCount() > 0) {
        folder = folder->Step(location.PopFirst());
    }
    return folder;
}

NTerminalFolder* NTerminalFolder::NavigateToOwner(NTerminalFolderLocation location) {
    std::lock_guard<std::recursive_mutex> guard(GetTreeLock());
    // A path without words ("", "/", "//") names no object, so it has no owner either.
    if (location.GetCount() == 0) {
        return nullptr;
    }
    NTerminalFolder* folder = this;
    while (folder != nullptr) {
        const std::string word = location.PopFirst();
        if (location.GetCount() == 0) {
            // That word was the object's name.
            return folder;
        }
        folder = folder->Step(word);
    }
    return nullptr;
}

NTerminalObject* NTerminalFolder::FindVariable(const std::string& path) {
    std::lock_guard<std::recursive_mutex> guard(GetTreeLock());
    const NTerminalFolderLocation location(path);
    NTerminalFolder* owner = NavigateToOwner(location);
    if (owner == nullptr) {
        return nullptr;
    }
    return owner->FindObject(location.GetLastWord());
}

std::string NTerminalFolder::Describe() const {
    std::lock_guard<std::recursive_mutex> guard(GetTreeLock());
    std::string text =
        FormatC(" %d folder(s) and %d object(s)\r\n", static_cast<int>(mFolders.size()),
                static_cast<int>(mObjects.size()));
    for (const NTerminalFolder* folder : mFolders) {
        std::string line = folder->GetName();
        PadTo(line, 20);
        text += line + "<FOLDER>\r\n";
    }
    for (const NTerminalObject* object : mObjects) {
        text += object->Describe();
    }
    return text;
}

}  // namespace NUtils
