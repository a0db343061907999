#pragma once
// The group tree of the setup files: a group lists the parameters registered in it (not owned)
// and owns its subgroups; a setup file is the root group of one file. The setup system guards
// the tree with its lock.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class NParam;

class NSetupGroup {
public:
    explicit NSetupGroup(const std::string& name) : mName(name) {}
    virtual ~NSetupGroup() = default;

    NSetupGroup(const NSetupGroup&) = delete;
    NSetupGroup& operator=(const NSetupGroup&) = delete;

    const std::string& GetName() const { return mName; }

    // Appends the group and takes ownership of it.
    NSetupGroup* AddGroup(NSetupGroup* group);
    void AddParam(NParam* param) {
        mParams.push_back(param);
        ShapeChanged();
    }
    // The group the names lead to from here, each the first subgroup of its name, made where
    // missing.
    NSetupGroup* GetOrAddPath(const std::vector<std::string>& names);
    // The first subgroup whose name equals the text exactly; null when none.
    NSetupGroup* FindGroup(const std::string& name) const;
    // Removes (and deletes) the first subgroup with that name.
    void RemoveGroup(const std::string& name);
    // Takes the first entry of the parameter out of the list; nothing when absent.
    void RemoveParam(NParam* param);

    int GetParamCount() const { return static_cast<int>(mParams.size()); }
    NParam* GetParam(int index) const { return mParams[static_cast<size_t>(index)]; }
    int GetGroupCount() const { return static_cast<int>(mGroups.size()); }
    NSetupGroup* GetGroup(int index) const { return mGroups[static_cast<size_t>(index)].get(); }

    // Whether the changed flag of any parameter here or below is set.
    bool IsModified() const;

    // Counts the changes of the tree from here down (groups and parameters added or removed;
    // not the values), so that what was taken of its shape can tell whether it is still
    // current.
    uint64_t GetShapeVersion() const { return mShapeVersion; }

private:
    void ShapeChanged() {
        for (NSetupGroup* g = this; g != nullptr; g = g->mParent) {
            ++g->mShapeVersion;
        }
    }

    std::string mName;
    NSetupGroup* mParent = nullptr;
    uint64_t mShapeVersion = 0;
    std::vector<std::unique_ptr<NSetupGroup>> mGroups;
    // The first subgroup of each name, so that a lookup does not compare against every sibling
    // (a material catalogue has hundreds of them on a level).
    std::unordered_map<std::string, NSetupGroup*> mGroupIndex;
    std::vector<NParam*> mParams;
};

class NSetupFile : public NSetupGroup {
public:
    explicit NSetupFile(const std::string& fileName) : NSetupGroup("root"), mFileName(fileName) {}

    const std::string& GetFileName() const { return mFileName; }
    // Unique among the files of the process, so that what was made for one file is never taken
    // for another that came to the same place in memory.
    uint64_t GetSerial() const { return mSerial; }

    // Set when a load found the file on disk damaged: it is then kept until a value changes,
    // and moved aside before the first save replaces it.
    bool IsDamaged() const { return mDamaged.load(); }
    void SetDamaged(bool damaged) { mDamaged.store(damaged); }
    // Set while saves of the file fail, so a failure is reported once, not at every retry.
    bool IsFailing() const { return mFailing.load(); }
    void SetFailing(bool failing) { mFailing.store(failing); }

private:
    static uint64_t NextSerial() {
        static std::atomic<uint64_t> next{1};
        return next.fetch_add(1);
    }

    std::string mFileName;
    const uint64_t mSerial = NextSerial();
    // Changed by saves while they write, outside the setup lock (the setup system's write lock
    // orders those changes); atomic so that a look from another thread is always sound.
    std::atomic<bool> mDamaged{false};
    std::atomic<bool> mFailing{false};
};
