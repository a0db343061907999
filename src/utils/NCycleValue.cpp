#include "src/utils/NCycleValue.h"

#include <cmath>

#include "src/utils/NException.h"
#include "src/utils/NFormat.h"
#include "src/utils/NLog.h"

namespace NUtils {

namespace {
const NLogSource kLogSource("NCycle");
}  // namespace

std::string NCycleGroup::GetPath() const {
    std::lock_guard<std::mutex> hold(mPathLock);
    return (mParentPath.empty() ? std::string("/") : mParentPath) + mName + "/";
}

void NCycleGroup::SetParentPath(const std::string& parentPath) {
    std::lock_guard<std::mutex> hold(mPathLock);
    mParentPath = parentPath;
}

void NCycleGroup::AddValue(NCycleValueBase* value) {
    mValues.push_back(value);
}

NCycleValueBase* NCycleGroup::FindValue(const std::string& name) const {
    for (NCycleValueBase* value : mValues) {
        if (value->GetName() == name)
            return value;
    }
    return nullptr;
}

void NCycleGroup::Changed(const NCycleValueBase& value) const {
    if (NCycleRegistryLink* link = mLink.load())
        link->ValueChanged(value.GetPath(), value);
}

NCycleValueBase::NCycleValueBase(NCycleGroup& group, std::string name, int32_t typeCode)
    : mGroup(group), mName(std::move(name)), mTypeCode(typeCode) {
    mGroup.AddValue(this);
}

bool NCycleValueBase::IsEmpty() const {
    std::lock_guard<std::mutex> hold(mValueLock);
    return mEmpty;
}

void NCycleValueBase::SetEmpty(bool empty) {
    std::lock_guard<std::mutex> hold(mValueLock);
    mEmpty = empty;
    if (empty)
        mValid = false;
}

bool NCycleValueBase::GetValidFlag() const {
    std::lock_guard<std::mutex> hold(mValueLock);
    return mValid;
}

void NCycleValueBase::Publish(NHint hint) {
    SetChanged(true, hint);
    NotifyObservers(this, hint);
    mGroup.Changed(*this);
}

void NCycleValueBase::Write(NIoStream& stream) const {
    std::lock_guard<std::mutex> hold(mValueLock);
    stream.WriteInt(mTypeCode);
    stream.WriteBool(mValid);
    stream.WriteBool(mEmpty);
    stream.WriteBool(true);  // empty means invalid
    stream.WriteString(mName);
    WriteKindPart(stream);
}

void NCycleValueBase::Read(NIoStream& stream) {
    const int32_t typeCode = stream.ReadInt();
    if (typeCode != mTypeCode) {
        // The rest of the record would be read with the wrong layout.
        throw NException(NUtilsException::kStreamEmpty,
                         "value " + mName + " of type " + std::to_string(mTypeCode) +
                             " found a record of type " + std::to_string(typeCode));
    }
    const bool valid = stream.ReadBool();
    const bool empty = stream.ReadBool();
    stream.ReadBool();    // empty means invalid: always set for cycle values
    stream.ReadString();  // the name: this value keeps its own
    std::lock_guard<std::mutex> hold(mValueLock);
    mValid = valid;
    mEmpty = empty;
    ReadKindPart(stream);
}

NCycleBool::NCycleBool(NCycleGroup& group, const std::string& name, bool initial)
    : NCycleValueBase(group, name, kBool), mValue(initial) {}

bool NCycleBool::Get() const {
    std::lock_guard<std::mutex> hold(mValueLock);
    return mValue;
}

void NCycleBool::Set(bool value, NHint hint) {
    bool changed;
    {
        std::lock_guard<std::mutex> hold(mValueLock);
        changed = mValue != value;
        mValue = value;
        mEmpty = false;
    }
    if (changed)
        Publish(hint);
}

std::string NCycleBool::ToText() const {
    return Get() ? "true" : "false";
}

void NCycleBool::WriteKindPart(NIoStream& stream) const {
    stream.WriteBool(mValue);
}

void NCycleBool::ReadKindPart(NIoStream& stream) {
    mValue = stream.ReadBool();
}

NCycleInt::NCycleInt(NCycleGroup& group, const std::string& name, int32_t initial, int32_t minimum,
                     int32_t maximum, bool logChanges, bool empty)
    : NCycleValueBase(group, name, kInt),
      mValue(initial),
      mMin(minimum),
      mMax(maximum),
      mLogChanges(logChanges) {
    mValid = initial >= minimum && initial <= maximum;
    if (empty)
        SetEmpty(true);
}

int32_t NCycleInt::Get() const {
    std::lock_guard<std::mutex> hold(mValueLock);
    return mValid ? mValue : mMin;
}

int32_t NCycleInt::GetRaw() const {
    std::lock_guard<std::mutex> hold(mValueLock);
    return mValue;
}

void NCycleInt::Set(int32_t value, NHint hint) {
    int32_t old;
    {
        std::lock_guard<std::mutex> hold(mValueLock);
        old = mValue;
        mEmpty = false;
        mValue = value;
        mValid = value >= mMin && value <= mMax;
    }
    if (old == value)
        return;
    if (mLogChanges) {
        NLog::Write(kLogSource, NLogCategory::Params, 2, "%s changing to %d from %d",
                    GetName().c_str(), value, old);
    }
    Publish(hint);
}

std::string NCycleInt::ToText() const {
    return std::to_string(Get());
}

void NCycleInt::WriteKindPart(NIoStream& stream) const {
    stream.WriteInt(mMin);
    stream.WriteInt(mMax);
    stream.WriteInt(mValue);
}

void NCycleInt::ReadKindPart(NIoStream& stream) {
    mMin = stream.ReadInt();
    mMax = stream.ReadInt();
    mValue = stream.ReadInt();
}

NCycleDouble::NCycleDouble(NCycleGroup& group, const std::string& name, double initial,
                           double minimum, double maximum, bool empty)
    : NCycleValueBase(group, name, kDouble), mValue(initial), mMin(minimum), mMax(maximum) {
    mValid = initial >= minimum && initial <= maximum;
    if (empty)
        SetEmpty(true);
}

double NCycleDouble::Get() const {
    std::lock_guard<std::mutex> hold(mValueLock);
    return mValid ? mValue : mMin;
}

double NCycleDouble::GetRaw() const {
    std::lock_guard<std::mutex> hold(mValueLock);
    return mValue;
}

void NCycleDouble::Set(double value, NHint hint) {
    double old;
    {
        std::lock_guard<std::mutex> hold(mValueLock);
        old = mValue;
        mEmpty = false;
        mValue = value;
        mValid = value >= mMin && value <= mMax;  // false for a value that is not a number
    }
    if (!(std::fabs(old - value) > 1e-6))
        return;
    NLog::Write(kLogSource, NLogCategory::Params, 2, "%s changing to %s from %s", GetName().c_str(),
                FormatC("%0.3f", value).c_str(), FormatC("%0.3f", old).c_str());
    Publish(hint);
}

std::string NCycleDouble::ToText() const {
    return FormatC("%f", Get());
}

void NCycleDouble::WriteKindPart(NIoStream& stream) const {
    stream.WriteDouble(mMin);
    stream.WriteDouble(mMax);
    stream.WriteDouble(mValue);
}

void NCycleDouble::ReadKindPart(NIoStream& stream) {
    mMin = stream.ReadDouble();
    mMax = stream.ReadDouble();
    mValue = stream.ReadDouble();
}

NCycleString::NCycleString(NCycleGroup& group, const std::string& name, bool empty)
    : NCycleValueBase(group, name, kString) {
    if (empty)
        SetEmpty(true);
}

std::string NCycleString::Get() const {
    std::lock_guard<std::mutex> hold(mValueLock);
    return mValue;
}

void NCycleString::Set(const std::string& value, NHint hint) {
    {
        std::lock_guard<std::mutex> hold(mValueLock);
        mValue = value;
        mEmpty = false;
    }
    Publish(hint);
}

void NCycleString::WriteKindPart(NIoStream& stream) const {
    stream.WriteInt(mCarried);
    stream.WriteString(mValue);
}

void NCycleString::ReadKindPart(NIoStream& stream) {
    mCarried = stream.ReadInt();
    mValue = stream.ReadString();
}

}  // namespace NUtils
