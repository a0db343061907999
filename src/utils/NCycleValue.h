#pragma once
// The named values through which a utility cycle talks to the outside world: its command, its
// message and its status, each a group of values under the cycle's own group path
// ("/cycle/<name>/command/" ...). Each value is observable and serializes in the binary form of
// the program's typed parameters (type code, valid, empty, empty-means-invalid, name, kind part),
// so the groups can later be carried by those parameters without changing any byte.
//
// Publishing a group under its path is the parameter registry's task; until the registry takes
// these groups over, a cycle hands every value change and the removal of its message group to an
// NCycleRegistryLink, when one is set.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "src/utils/NIoStream.h"
#include "src/utils/NObserver.h"

namespace NUtils {

class NCycleValueBase;

// What the parameter registry does for a cycle's groups: it learns every change of a published
// value and forgets a group when its owner goes.
class NCycleRegistryLink {
public:
    virtual ~NCycleRegistryLink() = default;
    // A value changed; path is the group's path followed by the value's name.
    virtual void ValueChanged(const std::string& path, const NCycleValueBase& value) = 0;
    // The group at the path is going away.
    virtual void UnregisterGroup(const std::string& groupPath) = 0;
};

// One of a cycle's groups ("command", "message", "status"): an ordered list of its values and
// its place under the cycle's group. It neither owns nor deletes its values.
class NCycleGroup {
public:
    explicit NCycleGroup(std::string name) : mName(std::move(name)) {}
    virtual ~NCycleGroup() = default;

    NCycleGroup(const NCycleGroup&) = delete;
    NCycleGroup& operator=(const NCycleGroup&) = delete;

    const std::string& GetName() const { return mName; }
    // The parent's path followed by the name and "/"; "/" + name + "/" without parent path.
    std::string GetPath() const;
    void SetParentPath(const std::string& parentPath);
    void SetRegistryLink(NCycleRegistryLink* link) { mLink.store(link); }
    NCycleRegistryLink* GetRegistryLink() const { return mLink.load(); }

    void AddValue(NCycleValueBase* value);
    size_t GetValueCount() const { return mValues.size(); }
    NCycleValueBase* GetValue(size_t index) const { return mValues.at(index); }
    // The value of that name, or none.
    NCycleValueBase* FindValue(const std::string& name) const;

    // Called by the values after each change.
    void Changed(const NCycleValueBase& value) const;

private:
    std::string mName;
    // guards mParentPath
    mutable std::mutex mPathLock;
    std::string mParentPath;
    std::atomic<NCycleRegistryLink*> mLink{nullptr};
    // Filled at construction of the owner, read only afterwards.
    std::vector<NCycleValueBase*> mValues;
};

// A named, typed, observable value. The value itself is guarded, since the cycle's thread and
// the screens or the terminal read and write it at the same time; observers and the registry
// link are called on the thread that made the change, after the lock is left.
class NCycleValueBase : public NObservable, public NSerializable {
public:
    // Type codes of the binary form.
    static constexpr int32_t kBool = 0;
    static constexpr int32_t kInt = 1;
    static constexpr int32_t kDouble = 2;
    static constexpr int32_t kString = 3;

    NCycleValueBase(NCycleGroup& group, std::string name, int32_t typeCode);
    ~NCycleValueBase() override = default;

    const std::string& GetName() const { return mName; }
    int32_t GetTypeCode() const { return mTypeCode; }
    std::string GetPath() const { return mGroup.GetPath() + mName; }
    virtual std::string ToText() const = 0;

    bool IsEmpty() const;
    // Setting empty clears valid (empty means invalid for every cycle value).
    void SetEmpty(bool empty);
    // The stored valid flag.
    bool GetValidFlag() const;

    void Write(NIoStream& stream) const override;
    void Read(NIoStream& stream) override;

protected:
    virtual void WriteKindPart(NIoStream& stream) const = 0;
    virtual void ReadKindPart(NIoStream& stream) = 0;
    // After a change of value: notifies the observers with the hint and tells the group.
    void Publish(NHint hint);

    // guards the value of the derived kinds and the flags below
    mutable std::mutex mValueLock;
    bool mValid = true;
    bool mEmpty = false;

private:
    NCycleGroup& mGroup;
    std::string mName;
    int32_t mTypeCode;
};

class NCycleBool : public NCycleValueBase {
public:
    NCycleBool(NCycleGroup& group, const std::string& name, bool initial);
    bool Get() const;
    // Stores the value; observers hear of it when it differs.
    void Set(bool value, NHint hint = 0);
    std::string ToText() const override;

protected:
    void WriteKindPart(NIoStream& stream) const override;
    void ReadKindPart(NIoStream& stream) override;

private:
    bool mValue;
};

class NCycleInt : public NCycleValueBase {
public:
    NCycleInt(NCycleGroup& group, const std::string& name, int32_t initial, int32_t minimum,
              int32_t maximum, bool logChanges, bool empty = false);
    // The value when valid, else the minimum.
    int32_t Get() const;
    int32_t GetRaw() const;
    int32_t GetMin() const { return mMin; }
    int32_t GetMax() const { return mMax; }
    // Stores the value (valid when inside the limits); when it differs from the old one, logs
    // the change (when logging is on) and notifies.
    void Set(int32_t value, NHint hint = 0);
    std::string ToText() const override;

protected:
    void WriteKindPart(NIoStream& stream) const override;
    void ReadKindPart(NIoStream& stream) override;

private:
    int32_t mValue;
    int32_t mMin;
    int32_t mMax;
    bool mLogChanges;
};

class NCycleDouble : public NCycleValueBase {
public:
    NCycleDouble(NCycleGroup& group, const std::string& name, double initial, double minimum,
                 double maximum, bool empty = false);
    double Get() const;
    double GetRaw() const;
    // Stores the value; a change of more than 1e-6 is logged and notified.
    void Set(double value, NHint hint = 0);
    std::string ToText() const override;

protected:
    void WriteKindPart(NIoStream& stream) const override;
    void ReadKindPart(NIoStream& stream) override;

private:
    double mValue;
    double mMin;
    double mMax;
};

class NCycleString : public NCycleValueBase {
public:
    // The binary form carries a number that means nothing here but must be kept.
    static constexpr int32_t kCarriedNumber = 32;

    NCycleString(NCycleGroup& group, const std::string& name, bool empty = false);
    std::string Get() const;
    // Stores the text and notifies, also when the text stays the same.
    void Set(const std::string& value, NHint hint = 0);
    std::string ToText() const override { return Get(); }

protected:
    void WriteKindPart(NIoStream& stream) const override;
    void ReadKindPart(NIoStream& stream) override;

private:
    std::string mValue;
    int32_t mCarried = kCarriedNumber;
};

}  // namespace NUtils
