#include "src/utils/NParam.h"

#include <cmath>
#include <limits>

#include "src/utils/NFormat.h"
#include "src/utils/NNumberText.h"

namespace {

constexpr int kChangeLogLevel = 2;
constexpr double kRealChangeThreshold = 1e-6;

}  // namespace

// ---- NParam ----

NParam::NParam(int32_t type) : mType(type) {}

std::string NParam::GetName() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mName;
}

void NParam::SetName(const std::string& name) {
    std::lock_guard<std::mutex> guard(mLock);
    mName = name;
}

int32_t NParam::GetType() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mType;
}

bool NParam::IsEmpty() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mEmpty;
}

void NParam::SetEmpty(bool empty) {
    std::lock_guard<std::mutex> guard(mLock);
    mEmpty = empty;
    if (empty && mEmptyMeansInvalid) {
        mValid = false;
    }
}

bool NParam::IsChanged() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mChanged;
}

void NParam::SetChanged(bool changed) {
    std::lock_guard<std::mutex> guard(mLock);
    if (changed) {
        MarkChangedLocked();
    } else {
        mChanged = false;
    }
}

void NParam::SetValid(bool valid) {
    std::lock_guard<std::mutex> guard(mLock);
    mValid = valid;
}

uint64_t NParam::GetChangeCount() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mChangeCount;
}

void NParam::ClearChangedIf(uint64_t changeCount) {
    std::lock_guard<std::mutex> guard(mLock);
    if (mChangeCount == changeCount) {
        mChanged = false;
    }
}

void NParam::MarkChangedLocked() {
    mChanged = true;
    ++mChangeCount;
}

void NParam::Announce(NHint hint, bool notify) {
    NObservable::SetChanged(true, hint);
    if (notify) {
        NotifyObservers(this, 0);
    }
}

void NParam::WriteCommonLocked(NUtils::NIoStream& stream) const {
    stream.WriteInt(mType);
    stream.WriteBool(mValid);
    stream.WriteBool(mEmpty);
    stream.WriteBool(mEmptyMeansInvalid);
    stream.WriteString(mName);
}

void NParam::ReadCommonLocked(NUtils::NIoStream& stream) {
    mType = stream.ReadInt();
    mValid = stream.ReadBool();
    mEmpty = stream.ReadBool();
    mEmptyMeansInvalid = stream.ReadBool();
    mName = stream.ReadString();
}

void NParam::Write(NUtils::NIoStream& stream) const {
    std::lock_guard<std::mutex> guard(mLock);
    WriteCommonLocked(stream);
}

void NParam::Read(NUtils::NIoStream& stream) {
    std::lock_guard<std::mutex> guard(mLock);
    ReadCommonLocked(stream);
}

// ---- NBoolParam ----

NBoolParam::NBoolParam(bool value) : NParam(NParamType::Bool), mValue(value) {
    mEmpty = false;
    mValid = true;
}

bool NBoolParam::GetValue() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mValue;
}

void NBoolParam::SetValue(bool value, bool silent, NHint hint, bool notify) {
    bool old = false;
    std::string name;
    {
        std::lock_guard<std::mutex> guard(mLock);
        old = mValue;
        mValue = value;
        mEmpty = false;
        MarkChangedLocked();
        name = mName;
    }
    if (value == old) {
        return;
    }
    if (!silent) {
        NLog::Write(mLog, NLogCategory::Params, kChangeLogLevel, "%s changing to %d from %d",
                    name.c_str(), value ? 1 : 0, old ? 1 : 0);
    }
    Announce(hint, notify);
}

void NBoolParam::Init(bool value, const std::string& name) {
    SetValue(value, true, 0, true);
    SetName(name);
}

NBoolParam& NBoolParam::operator=(bool value) {
    SetValue(value, false, 0, true);
    return *this;
}

bool NBoolParam::IsValid() const {
    return !IsEmpty();
}

void NBoolParam::SetFromText(const std::string& text, bool /*silent*/, NHint hint, bool notify) {
    const bool value =
        text == "1" || text == "true" || text == "yes" || text == "oui" || text == "ja";
    bool old = false;
    {
        std::lock_guard<std::mutex> guard(mLock);
        old = mValue;
        mValue = value;
        mEmpty = false;
        MarkChangedLocked();
    }
    if (value != old) {
        Announce(hint, notify);
    }
}

std::string NBoolParam::ToText() const {
    return GetValue() ? "true" : "false";
}

void NBoolParam::Write(NUtils::NIoStream& stream) const {
    std::lock_guard<std::mutex> guard(mLock);
    WriteCommonLocked(stream);
    stream.WriteBool(mValue);
}

void NBoolParam::Read(NUtils::NIoStream& stream) {
    std::lock_guard<std::mutex> guard(mLock);
    ReadCommonLocked(stream);
    mValue = stream.ReadBool();
}

// ---- NIntParam ----

NIntParam::NIntParam()
    : NParam(NParamType::Int),
      mMin(std::numeric_limits<int32_t>::min()),
      mMax(std::numeric_limits<int32_t>::max()),
      mValue(mMin) {
    mEmpty = true;
    mValid = false;
}

NIntParam::NIntParam(int32_t value) : NIntParam() {
    mValue = value;
    mEmpty = false;
    mValid = true;
}

int32_t NIntParam::GetValue() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mValid ? mValue : mMin;
}

void NIntParam::SetValue(int32_t value, bool silent, NHint hint, bool notify) {
    int32_t old = 0;
    bool logChanges = false;
    std::string name;
    {
        std::lock_guard<std::mutex> guard(mLock);
        old = mValue;
        mEmpty = false;
        mValue = value;
        mValid = mMin <= value && value <= mMax;
        MarkChangedLocked();
        logChanges = mLogChanges;
        name = mName;
    }
    if (value == old) {
        return;
    }
    if (!silent && logChanges) {
        NLog::Write(mLog, NLogCategory::Params, kChangeLogLevel, "%s changing to %d from %d",
                    name.c_str(), value, old);
    }
    Announce(hint, notify);
}

int32_t NIntParam::GetMin() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mMin;
}

int32_t NIntParam::GetMax() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mMax;
}

void NIntParam::SetLimits(int32_t minimum, int32_t maximum) {
    int32_t current = 0;
    {
        std::lock_guard<std::mutex> guard(mLock);
        mMin = minimum;
        mMax = maximum;
        current = mValue;
    }
    SetValue(current, true, 0, true);
}

void NIntParam::Init(int32_t value, int32_t minimum, int32_t maximum, const std::string& name,
                     bool logChanges) {
    {
        std::lock_guard<std::mutex> guard(mLock);
        mLogChanges = logChanges;
        mName = name;
    }
    SetLimits(minimum, maximum);
    SetValue(value, true, 0, true);
}

NIntParam& NIntParam::operator=(int32_t value) {
    SetValue(value, false, 0, true);
    return *this;
}

bool NIntParam::IsValid() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mValid;
}

void NIntParam::SetFromText(const std::string& text, bool silent, NHint hint, bool notify) {
    SetValue(NUtils::ParseLeadingInt(text), silent, hint, notify);
}

// The stored value, also when it is outside the limits, so that saving loses nothing.
std::string NIntParam::ToText() const {
    std::lock_guard<std::mutex> guard(mLock);
    return NUtils::FormatC("%d", mValue);
}

void NIntParam::Write(NUtils::NIoStream& stream) const {
    std::lock_guard<std::mutex> guard(mLock);
    WriteCommonLocked(stream);
    stream.WriteInt(mMin);
    stream.WriteInt(mMax);
    stream.WriteInt(mValue);
}

void NIntParam::Read(NUtils::NIoStream& stream) {
    std::lock_guard<std::mutex> guard(mLock);
    ReadCommonLocked(stream);
    mMin = stream.ReadInt();
    mMax = stream.ReadInt();
    mValue = stream.ReadInt();
}

// ---- NDoubleParam ----

NDoubleParam::NDoubleParam()
    : NParam(NParamType::Double), mMin(-2147483648.0), mMax(2147483647.0), mValue(mMin) {
    mEmpty = true;
    mValid = false;
}

double NDoubleParam::GetValue() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mValid ? mValue : mMin;
}

void NDoubleParam::SetValue(double value, bool silent, NHint hint, bool notify) {
    double old = 0.0;
    std::string name;
    {
        std::lock_guard<std::mutex> guard(mLock);
        old = mValue;
        mEmpty = false;
        mValue = value;
        // Comparisons with a value that is not a number are false: such a value is not valid.
        mValid = mMin <= value && value <= mMax;
        MarkChangedLocked();
        name = mName;
    }
    if (!(std::fabs(old - value) > kRealChangeThreshold)) {
        return;
    }
    if (!silent) {
        NLog::Write(mLog, NLogCategory::Params, kChangeLogLevel, "%s changing to %0.3f from %0.3f",
                    name.c_str(), value, old);
    }
    Announce(hint, notify);
}

double NDoubleParam::GetMin() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mMin;
}

double NDoubleParam::GetMax() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mMax;
}

void NDoubleParam::SetLimits(double minimum, double maximum) {
    double current = 0.0;
    {
        std::lock_guard<std::mutex> guard(mLock);
        mMin = minimum;
        mMax = maximum;
        current = mValue;
    }
    SetValue(current, true, 0, true);
}

void NDoubleParam::Init(double value, double minimum, double maximum, const std::string& name) {
    SetName(name);
    SetLimits(minimum, maximum);
    SetValue(value, true, 0, true);
}

bool NDoubleParam::IsValid() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mValid;
}

void NDoubleParam::SetFromText(const std::string& text, bool silent, NHint hint, bool notify) {
    SetValue(NUtils::ParseLeadingDouble(text), silent, hint, notify);
}

std::string NDoubleParam::ToText() const {
    std::lock_guard<std::mutex> guard(mLock);
    return NUtils::FormatFixed(mValue);
}

void NDoubleParam::Write(NUtils::NIoStream& stream) const {
    std::lock_guard<std::mutex> guard(mLock);
    WriteCommonLocked(stream);
    stream.WriteDouble(mMin);
    stream.WriteDouble(mMax);
    stream.WriteDouble(mValue);
}

void NDoubleParam::Read(NUtils::NIoStream& stream) {
    std::lock_guard<std::mutex> guard(mLock);
    ReadCommonLocked(stream);
    mMin = stream.ReadDouble();
    mMax = stream.ReadDouble();
    mValue = stream.ReadDouble();
}

// ---- NStringParam ----

NStringParam::NStringParam() : NParam(NParamType::String) {
    mEmpty = true;
    mValid = true;
}

std::string NStringParam::GetValue() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mValue;
}

void NStringParam::SetValue(const std::string& text) {
    {
        std::lock_guard<std::mutex> guard(mLock);
        mValue = text;
        mEmpty = false;
    }
    Announce(0, true);
}

void NStringParam::Init(const std::string& text, const std::string& name) {
    SetValue(text);
    SetName(name);
}

bool NStringParam::IsValid() const {
    std::lock_guard<std::mutex> guard(mLock);
    return !mValue.empty();
}

void NStringParam::SetFromText(const std::string& text, bool /*silent*/, NHint hint, bool notify) {
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (text == mValue) {
            return;
        }
        mValue = text;
    }
    Announce(hint, notify);
}

std::string NStringParam::ToText() const {
    return GetValue();
}

void NStringParam::Write(NUtils::NIoStream& stream) const {
    std::lock_guard<std::mutex> guard(mLock);
    WriteCommonLocked(stream);
    stream.WriteInt(mNumber);
    stream.WriteString(mValue);
}

void NStringParam::Read(NUtils::NIoStream& stream) {
    std::lock_guard<std::mutex> guard(mLock);
    ReadCommonLocked(stream);
    mNumber = stream.ReadInt();
    mValue = stream.ReadString();
}
