#pragma once
// The nodes of the remote terminal's tree: folders holding subfolders and objects, browsed like a
// file system by a connected device, and the parsed paths that name them. Folders list their
// entries without owning them.
//
// Every tree shares one lock (NTerminalFolder::GetTreeLock): registration adds and removes nodes
// on the threads that build the program's components while connections walk the tree on theirs.

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace NUtils {

class NIoStream;
class NTerminalConnection;
class NTerminalFolder;

// Kind codes of the nodes.
namespace NTerminalKind {
inline constexpr int32_t Object = 0;
inline constexpr int32_t Folder = 1;
inline constexpr int32_t Data = 2;
inline constexpr int32_t IntParam = 11;
inline constexpr int32_t DoubleParam = 12;
inline constexpr int32_t StringParam = 13;
inline constexpr int32_t BoolParam = 14;
inline constexpr int32_t ListParam = 15;
}  // namespace NTerminalKind

class NTerminalObject {
public:
    NTerminalObject(const std::string& name, int32_t kind);
    virtual ~NTerminalObject() = default;

    NTerminalObject(const NTerminalObject&) = delete;
    NTerminalObject& operator=(const NTerminalObject&) = delete;

    const std::string& GetName() const { return mName; }
    // Case-sensitive.
    bool HasName(const std::string& text) const { return mName == text; }
    int32_t GetType() const { return mKind; }
    void SetParent(NTerminalFolder* parent);
    NTerminalFolder* GetParentFolder() const;

    // "./name" for a node without a parent, "" for a root, else the parent's path, "/", name.
    std::string GetPath() const;

    // Runs the connection's current command line on this node. A plain object answers with the
    // message "Unknown command".
    virtual void Execute(NTerminalConnection& connection, NIoStream& output);
    // The node's text in a folder listing.
    virtual std::string Describe() const;

protected:
    // Appends blanks until the text is `width` characters long; a longer text is not cut.
    static void PadTo(std::string& text, size_t width);

private:
    const std::string mName;
    // guarded by the tree lock
    NTerminalFolder* mParent = nullptr;
    const int32_t mKind;
};

// A parsed path: up to 10 words separated by "/", and whether it starts at the root.
class NTerminalFolderLocation {
public:
    static constexpr uint32_t kMaxWords = 10;

    explicit NTerminalFolderLocation(const std::string& text = std::string());
    virtual ~NTerminalFolderLocation() = default;
    NTerminalFolderLocation(const NTerminalFolderLocation&) = default;
    NTerminalFolderLocation& operator=(const NTerminalFolderLocation&) = default;

    bool IsAbsolute() const { return mAbsolute; }
    uint32_t GetCount() const { return mCount; }
    // Empty past the words in use.
    std::string GetWord(uint32_t index) const;
    // The object name of an object path; empty for a path without words.
    std::string GetLastWord() const;
    // With the absolute flag set: clears it and answers "/". Otherwise answers the first word
    // and moves the others down (an empty text for a path without words).
    std::string PopFirst();
    // "/" and every word followed by "/": "/a/b/c/".
    std::string GetFolderText() const;

private:
    bool mAbsolute = false;
    std::array<std::string, kMaxWords> mWords;
    uint32_t mCount = 0;
};

class NTerminalFolder : public NTerminalObject {
public:
    // A new folder is its own parent: the root of a tree of its own until added to another.
    explicit NTerminalFolder(const std::string& name);
    // Frees the lists only: the folder owns neither its subfolders nor its objects.
    ~NTerminalFolder() override = default;

    // The one lock of all terminal trees. It guards every folder's lists and every node's
    // parent. Recursive, since registration and command lines hold it around whole steps made
    // of several folder operations.
    static std::recursive_mutex& GetTreeLock();

    // Appends the folder (and becomes its parent) unless one of that name is already held.
    void AddFolder(NTerminalFolder* folder);
    // Appends the object (and becomes its parent) unless one of that name is already held.
    void AddObject(NTerminalObject* object);
    bool ContainsFolder(const NTerminalFolder* folder) const;
    bool ContainsObject(const NTerminalObject* object) const;
    // Whether a subfolder or an object has the name.
    bool ContainsName(const std::string& name) const;
    NTerminalFolder* FindFolder(const std::string& name) const;
    NTerminalObject* FindObject(const std::string& name) const;
    NTerminalFolder* GetFolder(int index) const;
    int GetFolderCount() const;
    NTerminalObject* GetObject(int index) const;
    int GetObjectCount() const;
    // Removes that very node, clears its parent and, when asked, deletes it. Answers whether it
    // was found.
    bool RemoveObject(NTerminalObject* object, bool destroy);

    NTerminalFolder* GetParent() const { return GetParentFolder(); }
    bool IsRoot() const { return GetParentFolder() == this; }
    NTerminalFolder* GetRoot();

    // The folder a cd path names, or null.
    NTerminalFolder* Navigate(NTerminalFolderLocation location);
    // The folder that holds the object an object path names, or null (also for a path without
    // words, which names no object).
    NTerminalFolder* NavigateToOwner(NTerminalFolderLocation location);
    // The node an object path names, or null.
    NTerminalObject* FindVariable(const std::string& path);

    // The command interpreter: runs the connection's command line on this folder.
    void Execute(NTerminalConnection& connection, NIoStream& output) override;
    // " n folder(s) and m object(s)\r\n", a line per subfolder, then the objects' own lines.
    std::string Describe() const override;

private:
    NTerminalFolder* Step(const std::string& word);

    void ExecuteBinary(NTerminalConnection& connection, NIoStream& output);
    void ExecuteCd(NTerminalConnection& connection, NIoStream& output);
    void ExecuteExit(NTerminalConnection& connection, NIoStream& output);
    void ExecuteLs(NTerminalConnection& connection, NIoStream& output);
    void ExecuteVar(NTerminalConnection& connection, NIoStream& output);
    void ExecuteSetCommand(NTerminalConnection& connection, NIoStream& output);
    void ExecuteDelete(NTerminalConnection& connection, NIoStream& output);
    void ExecuteDevice(NTerminalConnection& connection, NIoStream& output);
    void ExecuteHelp(NTerminalConnection& connection, NIoStream& output);
    void ExecuteUpdate(NTerminalConnection& connection, NIoStream& output);
    void ExecuteNoPrompt(NTerminalConnection& connection, NIoStream& output);

    // guarded by the tree lock
    std::vector<NTerminalFolder*> mFolders;
    std::vector<NTerminalObject*> mObjects;
};

}  // namespace NUtils
